#include "server/catalogue/productsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeySupplierId = QStringLiteral("supplierId");
const QString KeySupplierPartNumber = QStringLiteral("supplierPartNumber");
const QString KeyPrice = QStringLiteral("price");
const QString KeyNotes = QStringLiteral("notes");

const QString Columns = QStringLiteral("ID, ProductID, SupplierID, SupplierPartNumber, Price, Notes, DateAdded");

} // namespace

const QStringList &CDBRecord_ProductSupplier::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("products")};
    return tables;
}

bool CDBRecord_ProductSupplier::FromJson(const QJsonObject &json, CDBRecord_ProductSupplier &out, QString &error)
{
    CDBRecord_ProductSupplier read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, KeySupplierId, read.SupplierID, error)
        || !ReadOptionalString(json, KeySupplierPartNumber, read.SupplierPartNumber, error)
        || !ReadOptionalString(json, KeyPrice, read.Price, error)
        || !ReadOptionalString(json, KeyNotes, read.Notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.SupplierPartNumber = read.SupplierPartNumber.trimmed();
    read.Price = read.Price.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_ProductSupplier::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {KeySupplierId, SupplierID},
        {KeySupplierPartNumber, SupplierPartNumber},
        {KeyPrice, Price},
        {KeyNotes, Notes},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_ProductSupplier::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A list of suppliers belongs to a product (ownerTable: \"products\").");
        return false;
    }
    // Only a supplier not sent at all is told to choose one; blanks get the ID rules below.
    if (SupplierID.isEmpty()) {
        error = QStringLiteral("Choose the supplier.");
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error)
        && CheckNameText(SupplierID, QStringLiteral("Supplier"), CatalogueLimits::Id, error) && ValidateValues(error);
}

bool CDBRecord_ProductSupplier::ValidateValues(QString &error) const
{
    return CheckMaxLength(SupplierPartNumber, QStringLiteral("Supplier's number"), 200, error)
        && CheckAmountText(Price, QStringLiteral("Price"), error)
        && CheckMaxLength(Notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

CDBRecord_ProductSupplier CDBRecord_ProductSupplier::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_ProductSupplier line;
    line.ID = RowText(result, row, 0);
    line.OwnerTable = OwnerTables().constFirst();
    line.OwnerID = RowText(result, row, 1);
    line.SupplierID = RowText(result, row, 2);
    line.SupplierPartNumber = RowText(result, row, 3);
    line.Price = RowText(result, row, 4);
    line.Notes = RowText(result, row, 5);
    line.DateAdded = RowText(result, row, 6);
    return line;
}

int CDBAccess_ProductSuppliers::Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductSupplier &out,
                                    QString &error)
{
    return CatalogueAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM VL_ProductSuppliers WHERE ID = ?").arg(Columns),
                                      id, out, error);
}

int CDBAccess_ProductSuppliers::Find(IDatabaseConnection &db, const QString &productId, const QString &supplierId,
                                     CDBRecord_ProductSupplier &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_ProductSuppliers WHERE ProductID = ? AND SupplierID = ?").arg(Columns),
              {BindText(productId), BindText(supplierId)})
        .ReadFirst(out, &CDBRecord_ProductSupplier::ReadRow, error);
}

int CDBAccess_ProductSuppliers::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                            const QString &ownerId, QList<CDBRecord_ProductSupplier> &out,
                                            QString &error)
{
    out.clear();
    if (!CDBRecord_ProductSupplier::OwnerTables().contains(ownerTable))
        return 0;
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_ProductSuppliers WHERE ProductID = ? ORDER BY LOWER((SELECT S.Name "
                               "FROM VL_Suppliers S WHERE S.ID = VL_ProductSuppliers.SupplierID)), LOWER(SupplierID), ID")
                    .arg(Columns),
                {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_ProductSupplier::ReadRow, error);
}

int CDBAccess_ProductSuppliers::Insert(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, QString &error)
{
    CDBRecord_ProductSupplier existing;
    const int found = Get(db, line.ID, existing, error);
    return CatalogueAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_ProductSuppliers (%1) VALUES (?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(line.ID), BindText(line.OwnerID), BindText(line.SupplierID), BindText(line.SupplierPartNumber),
         BindText(line.Price), BindText(line.Notes), BindText(line.DateAdded)},
        error);
}

int CDBAccess_ProductSuppliers::Update(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, QString &error)
{
    CDBRecord_ProductSupplier existing;
    const int found = Get(db, line.ID, existing, error);
    return CatalogueAccess::WriteWhenPresent(
        found, db,
        QStringLiteral("UPDATE VL_ProductSuppliers SET SupplierPartNumber = ?, Price = ?, Notes = ? WHERE ID = ?"),
        {BindText(line.SupplierPartNumber), BindText(line.Price), BindText(line.Notes), BindText(line.ID)}, error);
}

int CDBAccess_ProductSuppliers::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_ProductSupplier existing;
    const int found = Get(db, id, existing, error);
    return CatalogueAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_ProductSuppliers WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_ProductSuppliers::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                              const QString &ownerId, QString &error)
{
    if (!CDBRecord_ProductSupplier::OwnerTables().contains(ownerTable))
        return 0;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductSuppliers WHERE ProductID = ?"),
                         {BindText(ownerId)}, error);
}

int CDBAccess_ProductSuppliers::DeleteBySupplier(IDatabaseConnection &db, const QString &supplierId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductSuppliers WHERE SupplierID = ?"),
                         {BindText(supplierId)}, error);
}
