/*
 * Keeps two kinds of rows: what one build of a template is set to make, and what a finished
 * assembly really made. Template lines pass through Validate or ValidateValues, which share their
 * quantity rule with OutputQuantityPerBuild, and are listed and counted by SQL over the templates.
 * Built rows travel as CDBMadePart values: WriteBuilt replaces an assembly's set, while ListBuilt
 * and ListBuiltOfTemplate read it back through one shared column list and row reader. Small
 * helpers turn such lists into JSON, display text or cost weights. Failures come back as a false
 * or a status with error text, except in PartNameById, which drops them.
 */
#include "server/production/assemblyoutput.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/schemadatamoves.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"

#include <QUuid>

namespace {

// Validate and ValidateValues both pass this key to the shared checks, so the two must go on
// naming the same field.
const QString OutputKeyPartId = QStringLiteral("partId");
// The upper bound in OutputQuantityPerBuild and the number shown in the message of ValidateValues,
// so rule and text move together.
constexpr int MaxPiecesPerBuild = 99999;
constexpr int MaterialDigits = 6;
// Also the scale of the parsed amounts: 12.5 becomes 12500 thousandths. The message in
// ValidateValues spells out "three decimals" by hand and would have to change with it.
constexpr int MaterialDecimals = 3;

// A query using this list must alias the lines table as O. ListByOwner hands the rows straight to
// Record::ReadRow, so columns and order must stay what that reads.
const QString OutputOwnerColumns =
    QStringLiteral("O.ID, O.TemplateID, O.PartID, O.Quantity, O.Material, O.Notes, O.DateAdded");

QString NewRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

CDBFieldTable<CDBRecord_AssemblyOutput> CDBRecord_AssemblyOutput::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_AssemblyTemplateOutputs"),
                              {&R::PartID, &R::Quantity, &R::Material, &R::Notes});
}

bool CDBRecord_AssemblyOutput::Validate(QString &error) const
{
    // The identity check runs first and the && stops there on failure, so its error text is not
    // overwritten by one about the values.
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, OutputKeyPartId,
                                    QStringLiteral("Choose the part that is made."), error)
           && ValidateValues(error);
}

bool CDBRecord_AssemblyOutput::ValidateValues(QString &error) const
{
    // A blank quantity would also give 0 in the next check; testing it first gives it a message of
    // its own.
    if (Quantity.trimmed().isEmpty()) {
        error = QStringLiteral("Say how many of it one build makes.");
        return false;
    }
    // Zero stands for both unreadable and out of range, so "2.5", "-3", "0" and "100000" all end
    // here.
    if (OutputQuantityPerBuild(*this) == 0) {
        error = QStringLiteral("How many one build makes is a whole number from 1 to %1.").arg(MaxPiecesPerBuild);
        return false;
    }
    const QString material = Material.trimmed();
    qint64 thousandths = 0;
    // Blank means unknown and passes. Other text must have the right form, parse, and be above 0:
    // "0" is well formed but is refused by the last test.
    if (!material.isEmpty()
        && (!IsFixedDecimalText(material, MaterialDigits, MaterialDecimals)
            || !ParseFixedDecimal(material, MaterialDecimals, thousandths) || thousandths <= 0)) {
        error = QStringLiteral("The material a piece takes is an amount above 0 with at most three decimals, like "
                               "12.5 - or nothing, if it is not known.");
        return false;
    }
    // The general field checks come last, so the more specific messages above win.
    return CheckOwnedValues(Fields(), Owner(), *this, error, {OutputKeyPartId});
}

QJsonObject MadePartToJson(const CDBMadePart &made)
{
    return QJsonObject{
        {QStringLiteral("partId"), made.partId},
        {QStringLiteral("partName"), NameOrId(made.partName, made.partId)},
        {QStringLiteral("quantity"), made.quantity},
        {QStringLiteral("material"), made.material},
        {QStringLiteral("main"), made.main},
        {QStringLiteral("lotId"), made.lotId},
        {QStringLiteral("productLotId"), made.productLotId},
        {QStringLiteral("unitCost"), made.unitCost},
    };
}

QString MadePartsText(const QList<CDBMadePart> &made, int builds)
{
    // A 64-bit factor, never below 1: a part with quantity 3 shows as 12 for 4 builds and as 3 for
    // 0 builds.
    const qint64 times = builds < 2 ? 1 : builds;
    QStringList pieces;
    for (const CDBMadePart &part : made) {
        pieces.append(
            QStringLiteral("%1 %2").arg(QString::number(part.quantity * times), NameOrId(part.partName, part.partId)));
    }
    return pieces.join(QStringLiteral(", "));
}

QList<qint64> MadePartCostWeights(const QList<CDBMadePart> &made, bool &allMaterial)
{
    // An empty list has no material to go by, so it reports false and returns no weights.
    allMaterial = !made.isEmpty();
    QList<qint64> materials;
    // The first pass only collects, because one part without a material changes the weight of all
    // the others. With 2 pieces at 12.5 and 4 at 5 the weights are 2 * 12500 = 25000 and 4 * 5000
    // = 20000; if the second material is blank they are 2 and 4.
    for (const CDBMadePart &part : made) {
        qint64 thousandths = 0;
        if (!ParseFixedDecimal(part.material.trimmed(), MaterialDecimals, thousandths) || thousandths < 1) {
            allMaterial = false;
            // The zero is still appended, which keeps materials at the same positions as made for
            // the second pass.
            thousandths = 0;
        }
        materials.append(thousandths);
    }
    QList<qint64> weights;
    for (qsizetype at = 0; at < made.size(); ++at)
        weights.append(allMaterial ? made.at(at).quantity * materials.at(at) : made.at(at).quantity);
    return weights;
}

QString PartNameById(IDatabaseConnection &db, const QString &partId)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT Name FROM VL_Parts WHERE PartID = ?"), {BindText(partId)});
    return result.Ok && !result.Rows.isEmpty() ? RowText(result, 0, 0) : QString();
}

int OutputQuantityPerBuild(const CDBRecord_AssemblyOutput &line)
{
    const QString text = line.Quantity.trimmed();
    // Nine digits at most always fit an int, so toInt cannot overflow. The limit is on length, not
    // value: "0000000005" has ten characters and gives 0.
    if (text.isEmpty() || text.size() > 9)
        return 0;
    // toInt alone would take a sign, as in "+5"; here only the digits 0 to 9 pass. Leading zeros
    // do no harm: "007" gives 7.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const int value = text.toInt();
    return value >= 1 && value <= MaxPiecesPerBuild ? value : 0;
}

CDatabaseTableTemplate CDBAccess_AssemblyOutputs::TableTemplate()
{
    return DescribedTable(QStringLiteral("VL_AssemblyTemplateOutputs")).Table;
}

CDatabaseTableTemplate CDBAccess_AssemblyOutputs::BuiltTableTemplate()
{
    return DescribedTable(QStringLiteral("VL_AssemblyOutputs")).Table;
}

int CDBAccess_AssemblyOutputs::GetByPart(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                                         Record &out, QString &error)
{
    return FindOfOwner(db, templateId, QStringLiteral("PartID"), partId, out, error);
}

int CDBAccess_AssemblyOutputs::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                           QList<Record> &out, QString &error)
{
    // Cleared before the owner test, so a foreign owner word yields an empty list and Done rather
    // than the caller's old rows.
    out.clear();
    if (!IsOwnerTable(ownerTable))
        return DBResult::Done;
    // The left joins keep a line whose part or template row is missing. Without a template the
    // comparison is NULL, so the line sorts with the by-products. The line ID comes last to make
    // the order the same on each call.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_AssemblyTemplateOutputs O LEFT JOIN VL_AssemblyTemplates T ON T.ID = "
                               "O.TemplateID LEFT JOIN VL_Parts P ON P.PartID = O.PartID WHERE O.TemplateID = ? ORDER "
                               "BY CASE WHEN O.PartID = T.PartID THEN 0 ELSE 1 END, LOWER(P.Name), O.PartID, O.ID")
                    .arg(OutputOwnerColumns),
                {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &Record::ReadRow, error);
}

int CDBAccess_AssemblyOutputs::CountForPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    // The ID is bound twice, once for the line's part and once to rule out templates that have it
    // as main part. If a template for X also makes Y, its lines add 1 for Y and nothing for X.
    return QueryInt(db,
                    QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateOutputs O WHERE O.PartID = ? AND "
                                   "O.TemplateID IN (SELECT T.ID FROM VL_AssemblyTemplates T WHERE T.PartID <> ?)"),
                    {BindText(partId), BindText(partId)}, error);
}

bool CDBAccess_AssemblyOutputs::CountForParts(IDatabaseConnection &db, const QStringList &partIds,
                                              QHash<QString, int> &counts, QString &error)
{
    // The same condition as in CountForPart, with K.Key in place of both bound values; change the
    // two together or the single and the bulk count will differ.
    return CountForEachKey(db,
                           QStringLiteral(
                               "SELECT COUNT(*) FROM VL_AssemblyTemplateOutputs O WHERE O.PartID = K.Key AND "
                               "O.TemplateID IN (SELECT T.ID FROM VL_AssemblyTemplates T WHERE T.PartID <> "
                               "K.Key)"),
                           partIds, {}, counts, error);
}

bool CDBAccess_AssemblyOutputs::AddMainOutputs(IDatabaseConnection &db, const QString &dateAdded, int &count,
                                               QString &error)
{
    count = 0;
    const CDBQueryResult templates =
        db.Exec(QStringLiteral("SELECT ID, PartID FROM VL_AssemblyTemplates WHERE ID NOT IN (SELECT TemplateID FROM "
                               "VL_AssemblyTemplateOutputs)"));
    if (!templates.Ok) {
        error = templates.Error;
        return false;
    }
    for (int row = 0; row < templates.Rows.size(); ++row) {
        const QString partId = RowText(templates, row, 1);
        // A template without a main part has nothing to add. It is not counted and is picked up
        // again on the next run.
        if (partId.isEmpty())
            continue;
        // The first failure ends the run, with count holding the lines added so far; undoing those
        // is up to the caller's transaction.
        if (!CDBAccess_AssemblyTemplates::AddMainOutput(db, RowText(templates, row, 0), partId, dateAdded, error))
            return false;
        ++count;
    }
    return true;
}

// The schema build runs the repair through this name: the build lies below this data access.
bool AssemblyOutputsAddMainOutputs(IDatabaseConnection &connection, const QString &dateAdded, int &count,
                                   QString &error)
{
    return CDBAccess_AssemblyOutputs::AddMainOutputs(connection, dateAdded, count, error);
}

namespace {

// The columns of ListBuilt, from the assembly's ID on: what it made and the part's name joined.
const char *const BuiltColumns =
    "O.AssemblyID, O.PartID, O.Quantity, O.Material, O.LotID, O.ProductLotID, O.UnitCost, A.PartID, P.Name FROM "
    "VL_AssemblyOutputs O LEFT JOIN VL_Assemblies A ON A.ID = O.AssemblyID LEFT JOIN VL_Parts P ON P.PartID = "
    "O.PartID";
// The main part first, then by name.
const char *const BuiltOrder = "ORDER BY CASE WHEN O.PartID = A.PartID THEN 0 ELSE 1 END, LOWER(P.Name), O.PartID";

// Reads by position, so the numbers must follow the order of BuiltColumns. Column 0, the assembly
// ID, is left to ListBuiltOfTemplate.
CDBMadePart MadePartOfRow(const CDBQueryResult &result, int row)
{
    CDBMadePart made;
    made.partId = RowText(result, row, 1);
    made.quantity = RowInt(result, row, 2);
    made.material = RowText(result, row, 3);
    made.lotId = RowText(result, row, 4);
    made.productLotId = RowText(result, row, 5);
    made.unitCost = RowText(result, row, 6);
    // The NULL test keeps a row from counting as main when its assembly, or that assembly's part,
    // is missing and both IDs would read as empty text.
    made.main = made.partId == RowText(result, row, 7) && !result.Value(row, 7).isNull();
    made.partName = RowText(result, row, 8);
    return made;
}

} // namespace

bool CDBAccess_AssemblyOutputs::ListBuilt(IDatabaseConnection &db, const QString &assemblyId, QList<CDBMadePart> &out,
                                          QString &error)
{
    out.clear();
    // BuiltColumns already holds the FROM and the joins, so the WHERE has to stand between it and
    // BuiltOrder.
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1 WHERE O.AssemblyID = ? %2")
                                              .arg(QLatin1String(BuiltColumns), QLatin1String(BuiltOrder)),
                                          {BindText(assemblyId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        out.append(MadePartOfRow(result, row));
    return true;
}

bool CDBAccess_AssemblyOutputs::ListBuiltOfTemplate(IDatabaseConnection &db, const QString &templateId,
                                                    QHash<QString, QList<CDBMadePart>> &out, QString &error)
{
    out.clear();
    // The order runs across all assemblies, not one by one, yet each assembly's rows keep their
    // relative order when grouped, so its main part still comes first.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 WHERE O.AssemblyID IN (SELECT ID FROM VL_Assemblies WHERE TemplateID = ? "
                               "AND Status = ?) %2")
                    .arg(QLatin1String(BuiltColumns), QLatin1String(BuiltOrder)),
                {BindText(templateId), AssemblyStatusBuilt()});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    // An assembly without rows gets no entry in out, so a caller must allow for a missing key.
    for (int row = 0; row < result.Rows.size(); ++row)
        out[RowText(result, row, 0)].append(MadePartOfRow(result, row));
    return true;
}

bool CDBAccess_AssemblyOutputs::WriteBuilt(IDatabaseConnection &db, const QString &assemblyId,
                                           const QList<CDBMadePart> &made, QString &error)
{
    // The old rows go and the new come in one unit: a crash or a failure between the two
    // must not leave the assembly without a record of what it made.
    return RunAsOneUnitOk(db, error, [&] {
        // With an empty made list this is the whole effect: the assembly's rows are cleared.
        if (!DeleteBuilt(db, assemblyId, error))
            return false;
        for (const CDBMadePart &part : made) {
            // Each row gets a fresh ID, so row IDs do not survive a rewrite. Any status but Done
            // gives up the whole unit.
            if (ExecStatement(db,
                              QStringLiteral(
                                  "INSERT INTO VL_AssemblyOutputs (ID, AssemblyID, PartID, Quantity, "
                                  "Material, LotID, ProductLotID, UnitCost) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              {NewRowId(), BindText(assemblyId), BindText(part.partId), QString::number(part.quantity),
                               BindText(part.material), BindText(part.lotId), BindText(part.productLotId),
                               BindText(part.unitCost)},
                              error)
                != DBResult::Done)
                return false;
        }
        return true;
    });
}

bool CDBAccess_AssemblyOutputs::DeleteBuiltOfMany(IDatabaseConnection &db, const QStringList &assemblyIds,
                                                  QString &error)
{
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_AssemblyOutputs WHERE AssemblyID IN (SELECT Key FROM K)"),
                         assemblyIds, {}, error);
}

bool CDBAccess_AssemblyOutputs::DeleteBuilt(IDatabaseConnection &db, const QString &assemblyId, QString &error)
{
    // WriteBuilt runs this as its first step, so a false here stops it before any new row is
    // added.
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_AssemblyOutputs WHERE AssemblyID = ?"),
                         {BindText(assemblyId)}, error)
           == DBResult::Done;
}
