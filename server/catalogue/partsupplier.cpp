/*
 * Reads, checks and writes a part's supplier lines, and answers counts and names over them. A
 * line's columns go through its field table, while the preferred flag is handled beside it and
 * exists only as JSON input. Pack rules and the unit cost are borrowed from the part's code, so a
 * line and a part with the same figures get the same answer. Whether a part is counted in whole
 * units is not known to a line, so that check is a separate call.
 */
#include "server/catalogue/partsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/validators.h"

#include <QJsonValue>

namespace {

// Not a column of the line, so FromJson and JsonKeys each have to deal with it by hand.
const QString KeyPreferred = QStringLiteral("preferred");

// A flag that older apps send as text is taken when it says true or yes.
bool PreferredValue(const QJsonValue &value)
{
    // Text is trimmed and compared without regard to case, so " Yes " counts as true. Other text,
    // numbers and null count as false and raise no error.
    if (value.isBool())
        return value.toBool();
    if (!value.isString())
        return false;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

} // namespace

CDBFieldTable<CDBRecord_PartSupplier> CDBRecord_PartSupplier::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_PartSuppliers"),
                              {&R::SupplierID, &R::SupplierPartNumber, &R::PackQuantity, &R::PackPrice, &R::Notes});
}

QList<QPair<QString, QString>> CDBRecord_PartSupplier::JsonKeys()
{
    return JsonKeysOf(Fields().Fields)
           + QList<QPair<QString, QString>>{
               {KeyPreferred, QStringLiteral("true/false (or the text \"true\" or \"yes\")")}};
}

// Reads into a local record, so out is unchanged when a field fails. PreferredGiven records that
// the key was present, which lets a caller tell an explicit false from a request that did not
// mention it.
bool CDBRecord_PartSupplier::FromJson(const QJsonObject &json, CDBRecord_PartSupplier &out, QString &error)
{
    CDBRecord_PartSupplier read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    if (json.contains(KeyPreferred)) {
        read.PreferredGiven = true;
        read.Preferred = PreferredValue(json.value(KeyPreferred));
    }
    out = read;
    return true;
}

QJsonObject CDBRecord_PartSupplier::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    json.insert(CatalogueKeys::PackUnitCost, PackUnitCostText(PackQuantity.trimmed(), PackPrice.trimmed()));
    return json;
}

// Checks what identifies the line first, then leaves the rest to ValidateValues, which can also be
// called alone.
bool CDBRecord_PartSupplier::Validate(QString &error) const
{
    // The owner collection comes before the ID here.
    const QStringList identity = {CatalogueKeys::Id, CatalogueKeys::OwnerId, CatalogueKeys::SupplierId};
    return CheckOwnerTable(Fields(), Owner(), *this, error) && Fields().CheckFields(*this, error, &identity)
           && ValidateValues(error);
}

bool CDBRecord_PartSupplier::ValidateValues(QString &error) const
{
    return CheckPackQuantity(PackQuantity.trimmed(), error)
           && CheckAmountText(PackPrice.trimmed(), QStringLiteral("Price per pack"), error)
           && CheckOwnedValues(Fields(), Owner(), *this, error, {CatalogueKeys::SupplierId});
}

// The caller supplies wholeUnits from the part, and Validate does not make this check.
bool CheckWholePackQuantity(const CDBRecord_PartSupplier &line, bool wholeUnits, QString &error)
{
    return CheckWholePacks(line.PackQuantity.trimmed(), wholeUnits, error);
}

// Fills a temporary part with just the two pack fields to reuse its parsing, rounding and overflow
// limits. The result is empty when either text is missing or unusable.
QString PackUnitCostText(const QString &packQuantity, const QString &packPrice)
{
    CDBRecord_Part pack;
    pack.PackQuantity = packQuantity;
    pack.PackPrice = packPrice;
    return pack.PackUnitCost();
}

CDatabaseTableTemplate CDBAccess_PartSuppliers::TableTemplate()
{
    return PartSuppliersTableTemplate();
}

int CDBAccess_PartSuppliers::CountForPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = ?"), {BindText(partId)},
                    error);
}

// K.Key is not defined in this statement; it relies on CountForEachKey to supply it, so the text
// cannot be run by itself.
bool CDBAccess_PartSuppliers::CountForParts(IDatabaseConnection &db, const QStringList &partIds,
                                            QHash<QString, int> &counts, QString &error)
{
    return CountForEachKey(db, QStringLiteral("SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = K.Key"), partIds,
                           {}, counts, error);
}

// A line whose part does not exist shows the part ID in place of a name, and ORDER BY 1 sorts by
// whichever text is shown. There is one entry per line, so a part with two lines from this
// supplier appears twice.
bool CDBAccess_PartSuppliers::PartNamesOfSupplier(IDatabaseConnection &db, const QString &supplierId,
                                                  QStringList &names, QString &error)
{
    names.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT COALESCE((SELECT P.Name FROM VL_Parts P WHERE P.PartID = L.PartID), L.PartID) "
                               "FROM VL_PartSuppliers L WHERE L.SupplierID = ? ORDER BY 1"),
                {BindText(supplierId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        names.append(RowText(result, row, 0));
    return true;
}
