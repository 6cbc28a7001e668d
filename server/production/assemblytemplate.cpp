/*
 * Stores assembly templates and answers what they make. A part can be made by a template as its
 * main part, held in the row, or by an output line, so the searches here look in both places.
 * Insert writes the row and then its main line through AddMainOutput; Delete removes the row and
 * then the output lines. Whether built goods go into product stock is worked out from the product
 * whenever a row is read.
 */
#include "server/production/assemblytemplate.h"

#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/validators.h"
#include "server/db/writeunit.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace {

const QString TemplateKeyPartId = QStringLiteral("partId");
const QString KeyIntoProductStock = QStringLiteral("intoProductStock");
constexpr int TemplateVariantLimit = 1000;

} // namespace

CDBFieldTable<CDBRecord_AssemblyTemplate> CDBRecord_AssemblyTemplate::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_AssemblyTemplates"),
                              {&R::PartID, &R::ProductID, &R::VariantID, &R::Variant})
        .ReadInOrder({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("description"), TemplateKeyPartId,
                      QStringLiteral("productId"), QStringLiteral("variantId"), QStringLiteral("variant"),
                      QStringLiteral("dateAdded")});
}

// The flag has no column and so is missing from the field table; it is added by hand.
QList<QPair<QString, QString>> CDBRecord_AssemblyTemplate::JsonKeys()
{
    return JsonKeysOf(Fields().Fields)
           + QList<QPair<QString, QString>>{
               {KeyIntoProductStock, QStringLiteral("true/false (true when a product is named)")}};
}

bool CDBRecord_AssemblyTemplate::FromJson(const QJsonObject &json, CDBRecord_AssemblyTemplate &out, QString &error)
{
    CDBRecord_AssemblyTemplate read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    // Cut within the limit, never through a pair of UTF-16 halves, and trimmed again so that
    // what is stored reads back as itself.
    QString variant = read.Variant.trimmed().left(TemplateVariantLimit);
    // With 1001 units whose last two form one character, the cut at 1000 leaves half of it at the
    // end; that half is dropped and 999 units stay.
    if (variant.size() == TemplateVariantLimit && variant.back().isHighSurrogate())
        variant.chop(1);
    read.Variant = variant.trimmed();
    // The product sets the default before the key is read. A productId sent with intoProductStock
    // false is dropped below, and built goods then go into part stock.
    read.IntoProductStock = !read.ProductID.isEmpty();
    if (!ReadOptionalBool(json, KeyIntoProductStock, read.IntoProductStock, error))
        return false;
    if (!read.IntoProductStock)
        read.ProductID = QStringLiteral("");
    out = read;
    return true;
}

QJsonObject CDBRecord_AssemblyTemplate::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Taken from the product and not from the member, so the answer agrees with what ReadRow makes
    // of the stored row.
    json.insert(KeyIntoProductStock, !ProductID.isEmpty());
    return json;
}

CDBRecord_AssemblyTemplate CDBRecord_AssemblyTemplate::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_AssemblyTemplate record = Fields().ReadRow(result, row);
    record.IntoProductStock = !record.ProductID.isEmpty();
    return record;
}

int CDBAccess_AssemblyTemplates::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    // A template that makes nothing is never left behind: the row goes with its line.
    return RunAsOneUnit(db, error, [&] {
        const int inserted = CDBRecordAccess::Insert(db, record, error);
        if (inserted != DBResult::Done)
            return inserted;
        // AddMainOutput answers only true or false, so its failure is turned into a code that
        // makes the unit undo the row as well.
        return AddMainOutput(db, record.ID, record.PartID, record.DateAdded, error) ? int(DBResult::Done)
                                                                                    : int(DBResult::Error);
    });
}

int CDBAccess_AssemblyTemplates::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    return RunAsOneUnit(db, error, [&] {
        const int deleted = CDBRecordAccess::Delete(db, id, error);
        if (deleted != DBResult::Done)
            return deleted;
        return CDBAccess_AssemblyOutputs::DeleteByOwner(db, TableKey::AssemblyTemplates, id, error);
    });
}

// Searches breadth first from candidate through the inputs of the templates that make each part.
// For madePart A and candidate B, where B is made from C and C from A, the first round finds C,
// the second finds A, and the path is A, B, C, A.
int CDBAccess_AssemblyTemplates::CheckNoCycle(IDatabaseConnection &db, const QString &madePart,
                                              const QString &candidate, QStringList &path, QString &error)
{
    path.clear();
    if (candidate == madePart) {
        path = QStringList{madePart, madePart};
        return TemplateCycle::Loop;
    }
    QSet<QString> visited{candidate};
    QHash<QString, QString> parentOf;
    QStringList frontier{candidate};
    while (!frontier.isEmpty()) {
        QStringList next;
        for (const QString &part : frontier) {
            // A part counts as made by a template whether it is the main part or only an output
            // line, so a loop through a by-product is found too.
            const CDBQueryResult inputs =
                db.Exec(QStringLiteral(
                            "SELECT DISTINCT L.PartID FROM VL_AssemblyTemplateParts L JOIN VL_AssemblyTemplates T ON "
                            "T.ID = L.TemplateID WHERE T.PartID = ? OR L.TemplateID IN (SELECT O.TemplateID FROM "
                            "VL_AssemblyTemplateOutputs O WHERE O.PartID = ?)"),
                        {BindText(part), BindText(part)});
            if (!inputs.Ok) {
                error = inputs.Error;
                return TemplateCycle::Error;
            }
            for (int row = 0; row < inputs.Rows.size(); ++row) {
                const QString input = RowText(inputs, row, 0);
                if (input == madePart) {
                    // parentOf leads from the part back to candidate, so the chain is built from
                    // its end to its front.
                    QStringList chain{part};
                    while (chain.first() != candidate)
                        chain.prepend(parentOf.value(chain.first()));
                    path = QStringList{madePart} + chain + QStringList{madePart};
                    return TemplateCycle::Loop;
                }
                // A part is expanded once. That ends the search even when stored templates already
                // form a loop among themselves, and the first parent kept lies on a shortest
                // chain.
                if (visited.contains(input))
                    continue;
                visited.insert(input);
                parentOf.insert(input, part);
                next.append(input);
            }
        }
        frontier = next;
    }
    return TemplateCycle::None;
}

bool CDBAccess_AssemblyTemplates::GetMadeParts(IDatabaseConnection &db, const QString &templateId,
                                               QList<CDBMadePart> &out, QString &error)
{
    out.clear();
    const CDBQueryResult found =
        db.Exec(QStringLiteral("SELECT PartID FROM VL_AssemblyTemplates WHERE ID = ?"), {BindText(templateId)});
    if (!found.Ok) {
        error = found.Error;
        return false;
    }
    // A missing template is a success with an empty list, so true does not prove that the template
    // exists.
    if (found.Rows.isEmpty())
        return true;
    const QString mainPart = RowText(found, 0, 0);
    QList<CDBRecord_AssemblyOutput> lines;
    if (CDBAccess_AssemblyOutputs::ListByOwner(db, TableKey::AssemblyTemplates, templateId, lines, error)
        != DBResult::Done)
        return false;
    for (const CDBRecord_AssemblyOutput &line : lines) {
        CDBMadePart made;
        made.partId = line.PartID;
        made.partName = PartNameById(db, line.PartID);
        // A line counts for at least one piece per build, also when its quantity reads as zero or
        // less.
        made.quantity = qMax(1, OutputQuantityPerBuild(line));
        made.material = line.Material;
        made.main = line.PartID == mainPart;
        out.append(made);
    }
    if (lines.isEmpty() && !mainPart.isEmpty()) {
        CDBMadePart made;
        made.partId = mainPart;
        made.partName = PartNameById(db, mainPart);
        made.main = true;
        out.append(made);
    }
    return true;
}

// Writes nothing when the part has its line already, so it may be called again for the same
// template. An empty template or part ID is a success without a write too.
bool CDBAccess_AssemblyTemplates::AddMainOutput(IDatabaseConnection &db, const QString &templateId,
                                                const QString &partId, const QString &dateAdded, QString &error)
{
    if (templateId.isEmpty() || partId.isEmpty())
        return true;
    CDBRecord_AssemblyOutput line;
    const int found = CDBAccess_AssemblyOutputs::GetByPart(db, templateId, partId, line, error);
    if (found == DBResult::Done)
        return true;
    if (found != DBResult::NotFound)
        return false;
    line = CDBRecord_AssemblyOutput();
    line.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.OwnerTable = TableKey::AssemblyTemplates;
    line.OwnerID = templateId;
    line.PartID = partId;
    line.Quantity = QStringLiteral("1");
    line.DateAdded = dateAdded;
    const int inserted = CDBAccess_AssemblyOutputs::Insert(db, line, error);
    if (inserted == DBResult::Exists)
        error = QStringLiteral("an output line with the ID %1 is there already").arg(line.ID);
    return inserted == DBResult::Done;
}

bool CDBAccess_AssemblyTemplates::ListMakingPart(IDatabaseConnection &db, const QString &partId,
                                                 QList<QPair<QString, QString>> &out, QString &error)
{
    out.clear();
    // The subselect, unlike a join, lists a template once when the part is both its main part and
    // on an output line. Names are sorted without regard to case, and the ID settles equal ones.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT T.ID, T.Name FROM VL_AssemblyTemplates T WHERE T.PartID = ? OR T.ID IN (SELECT "
                               "O.TemplateID FROM VL_AssemblyTemplateOutputs O WHERE O.PartID = ?) ORDER BY "
                               "LOWER(T.Name), T.ID"),
                {BindText(partId), BindText(partId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        out.append({RowText(result, row, 0), RowText(result, row, 1)});
    return true;
}
