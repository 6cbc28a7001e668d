#include "server/catalogue/partsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/tables.h"
#include "server/db/validators.h"

#include <QJsonValue>

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeySupplierId = QStringLiteral("supplierId");
const QString KeySupplierPartNumber = QStringLiteral("supplierPartNumber");
const QString KeyPackQuantity = QStringLiteral("packQuantity");
const QString KeyPackPrice = QStringLiteral("packPrice");
const QString KeyPackUnitCost = QStringLiteral("packUnitCost");
const QString KeyNotes = QStringLiteral("notes");
const QString KeyPreferred = QStringLiteral("preferred");

const QString Columns =
    QStringLiteral("ID, PartID, SupplierID, SupplierPartNumber, PackQuantity, PackPrice, Notes, DateAdded");

// A flag that older apps send as text is taken when it says true or yes.
bool PreferredValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (!value.isString())
        return false;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList &CDBRecord_PartSupplier::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("parts")};
    return tables;
}

bool CDBRecord_PartSupplier::FromJson(const QJsonObject &json, CDBRecord_PartSupplier &out, QString &error)
{
    CDBRecord_PartSupplier read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, KeySupplierId, read.SupplierID, error)
        || !ReadOptionalString(json, KeySupplierPartNumber, read.SupplierPartNumber, error)
        || !ReadOptionalString(json, KeyPackQuantity, read.PackQuantity, error)
        || !ReadOptionalString(json, KeyPackPrice, read.PackPrice, error)
        || !ReadOptionalString(json, KeyNotes, read.Notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.PackQuantity = BindText(read.PackQuantity.trimmed());
    read.PackPrice = BindText(read.PackPrice.trimmed());
    if (json.contains(KeyPreferred)) {
        read.PreferredGiven = true;
        read.Preferred = PreferredValue(json.value(KeyPreferred));
    }
    out = read;
    return true;
}

QJsonObject CDBRecord_PartSupplier::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {KeySupplierId, SupplierID},
        {KeySupplierPartNumber, SupplierPartNumber},
        {KeyPackQuantity, PackQuantity},
        {KeyPackPrice, PackPrice},
        {KeyPackUnitCost, PackUnitCostText(PackQuantity.trimmed(), PackPrice.trimmed())},
        {KeyNotes, Notes},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_PartSupplier::Validate(QString &error) const
{
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A supplier of this kind belongs to a part.");
        return false;
    }
    return CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error)
        && CheckNameText(OwnerID, QStringLiteral("Part"), CatalogueLimits::Id, error)
        && CheckNameText(SupplierID, QStringLiteral("Supplier"), CatalogueLimits::Id, error)
        && ValidateValues(error);
}

bool CDBRecord_PartSupplier::ValidateValues(QString &error) const
{
    return CheckPackQuantity(PackQuantity.trimmed(), error)
        && CheckAmountText(PackPrice.trimmed(), QStringLiteral("Price per pack"), error)
        && CheckMaxLength(SupplierPartNumber, QStringLiteral("Supplier's part number"), 200, error)
        && CheckMaxLength(Notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

CDBRecord_PartSupplier CDBRecord_PartSupplier::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_PartSupplier line;
    line.ID = RowText(result, row, 0);
    line.OwnerTable = OwnerTables().first();
    line.OwnerID = RowText(result, row, 1);
    line.SupplierID = RowText(result, row, 2);
    line.SupplierPartNumber = RowText(result, row, 3);
    line.PackQuantity = RowText(result, row, 4);
    line.PackPrice = RowText(result, row, 5);
    line.Notes = RowText(result, row, 6);
    line.DateAdded = RowText(result, row, 7);
    return line;
}

bool CheckWholePackQuantity(const CDBRecord_PartSupplier &line, bool wholeUnits, QString &error)
{
    return CheckWholePacks(line.PackQuantity.trimmed(), wholeUnits, error);
}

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

int CDBAccess_PartSuppliers::Get(IDatabaseConnection &db, const QString &id, CDBRecord_PartSupplier &out,
                                 QString &error)
{
    return DBAccess::GetRecord(
        db, QStringLiteral("SELECT %1 FROM VL_PartSuppliers WHERE ID = ?").arg(Columns), id, out, error);
}

int CDBAccess_PartSuppliers::Find(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                                  CDBRecord_PartSupplier &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PartSuppliers WHERE PartID = ? AND SupplierID = ?").arg(Columns),
              {BindText(partId), BindText(supplierId)})
        .ReadFirst(out, &CDBRecord_PartSupplier::ReadRow, error);
}

int CDBAccess_PartSuppliers::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                         QList<CDBRecord_PartSupplier> &out, QString &error)
{
    out.clear();
    if (!CDBRecord_PartSupplier::OwnerTables().contains(ownerTable))
        return 0;
    const CDBQueryResult result = db.Exec(
        QStringLiteral("SELECT L.ID, L.PartID, L.SupplierID, L.SupplierPartNumber, L.PackQuantity, L.PackPrice, "
                       "L.Notes, L.DateAdded FROM VL_PartSuppliers L LEFT JOIN VL_Suppliers S ON S.ID = L.SupplierID "
                       "WHERE L.PartID = ? ORDER BY LOWER(COALESCE(S.Name, L.SupplierID)), "
                       "COALESCE(S.Name, L.SupplierID), L.ID"),
        {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_PartSupplier::ReadRow, error);
}

int CDBAccess_PartSuppliers::Insert(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, QString &error)
{
    CDBRecord_PartSupplier existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_PartSuppliers (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(line.ID), BindText(line.OwnerID), BindText(line.SupplierID), BindText(line.SupplierPartNumber),
         BindText(line.PackQuantity.trimmed()), BindText(line.PackPrice.trimmed()), BindText(line.Notes),
         BindText(line.DateAdded)},
        error);
}

int CDBAccess_PartSuppliers::Update(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, QString &error)
{
    CDBRecord_PartSupplier existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::WriteWhenPresent(
        found, db,
        QStringLiteral(
            "UPDATE VL_PartSuppliers SET SupplierPartNumber = ?, PackQuantity = ?, PackPrice = ?, Notes = ? WHERE ID = ?"),
        {BindText(line.SupplierPartNumber), BindText(line.PackQuantity.trimmed()), BindText(line.PackPrice.trimmed()),
         BindText(line.Notes), BindText(line.ID)},
        error);
}

int CDBAccess_PartSuppliers::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_PartSupplier existing;
    const int found = Get(db, id, existing, error);
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_PartSuppliers WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_PartSuppliers::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                           QString &error)
{
    if (!CDBRecord_PartSupplier::OwnerTables().contains(ownerTable))
        return 0;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_PartSuppliers WHERE PartID = ?"), {BindText(ownerId)},
                         error);
}

int CDBAccess_PartSuppliers::CountForPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = ?"), {BindText(partId)},
                    error);
}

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
