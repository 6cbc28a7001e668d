#include "server/catalogue/productpart.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyPartId = QStringLiteral("partId");
const QString KeyQuantity = QStringLiteral("quantity");
const QString KeyNotes = QStringLiteral("notes");

constexpr int QuantityDigits = 6;
constexpr int QuantityDecimals = 3;

const QString Columns = QStringLiteral("ID, ProductID, PartID, Quantity, Notes, DateAdded");

} // namespace

bool CDBPartLineLayout::FromJson(const QJsonObject &json, CDBPartLineLayout &out, QString &error)
{
    CDBPartLineLayout read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, KeyPartId, read.PartID, error)
        || !ReadOptionalString(json, KeyQuantity, read.Quantity, error)
        || !ReadOptionalString(json, KeyNotes, read.Notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.Quantity = read.Quantity.trimmed();
    out = read;
    return true;
}

QJsonObject CDBPartLineLayout::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {KeyPartId, PartID},
        {KeyQuantity, Quantity},
        {KeyNotes, Notes},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBPartLineLayout::ValidateValues(QString &error) const
{
    if (!IsFixedDecimalText(Quantity, QuantityDigits, QuantityDecimals)) {
        error = QStringLiteral("Quantity must be a number such as 4 or 0.25 (at most %1 digits, and at most %2 "
                               "decimals).")
                    .arg(QuantityDigits)
                    .arg(QuantityDecimals);
        return false;
    }
    qint64 scaled = 0;
    if (!ParseFixedDecimal(Quantity, QuantityDecimals, scaled) || scaled <= 0) {
        error = QStringLiteral("Quantity must be more than 0.");
        return false;
    }
    return CheckMaxLength(Notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

const QStringList &CDBRecord_ProductPart::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("products")};
    return tables;
}

bool CDBRecord_ProductPart::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A part list belongs to a product (ownerTable: \"products\").");
        return false;
    }
    // Only a part not sent at all is told to choose one; blanks get the ID rules below.
    if (PartID.isEmpty()) {
        error = QStringLiteral("Choose the part.");
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error)
        && CheckNameText(PartID, QStringLiteral("Part"), CatalogueLimits::Id, error) && ValidateValues(error);
}

CDBRecord_ProductPart CDBRecord_ProductPart::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_ProductPart line;
    line.ID = RowText(result, row, 0);
    line.OwnerTable = OwnerTables().constFirst();
    line.OwnerID = RowText(result, row, 1);
    line.PartID = RowText(result, row, 2);
    line.Quantity = RowText(result, row, 3);
    line.Notes = RowText(result, row, 4);
    line.DateAdded = RowText(result, row, 5);
    return line;
}

CDBUsedInRow CDBUsedInRow::ReadRow(const CDBQueryResult &result, int row)
{
    CDBUsedInRow used;
    used.ID = RowText(result, row, 0);
    used.ProductID = RowText(result, row, 1);
    used.ProductName = RowText(result, row, 2);
    used.ProductPartNumber = RowText(result, row, 3);
    used.Quantity = RowText(result, row, 4);
    used.Notes = RowText(result, row, 5);
    return used;
}

QJsonObject UsedInRowToJson(const CDBUsedInRow &row)
{
    return QJsonObject{
        {CatalogueKeys::Id, row.ID},
        {QStringLiteral("productId"), row.ProductID},
        {QStringLiteral("productName"), row.ProductName},
        {QStringLiteral("productPartNumber"), row.ProductPartNumber},
        {KeyQuantity, row.Quantity},
        {KeyNotes, row.Notes},
    };
}

int CDBAccess_ProductParts::Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductPart &out,
                                QString &error)
{
    return DBAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM VL_ProductParts WHERE ID = ?").arg(Columns),
                                      id, out, error);
}

int CDBAccess_ProductParts::Find(IDatabaseConnection &db, const QString &productId, const QString &partId,
                                 CDBRecord_ProductPart &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_ProductParts WHERE ProductID = ? AND PartID = ?").arg(Columns),
              {BindText(productId), BindText(partId)})
        .ReadFirst(out, &CDBRecord_ProductPart::ReadRow, error);
}

int CDBAccess_ProductParts::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        QList<CDBRecord_ProductPart> &out, QString &error)
{
    out.clear();
    if (!CDBRecord_ProductPart::OwnerTables().contains(ownerTable))
        return 0;
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_ProductParts WHERE ProductID = ? ORDER BY LOWER((SELECT P.Name FROM "
                               "VL_Parts P WHERE P.PartID = VL_ProductParts.PartID)), LOWER(PartID), ID")
                    .arg(Columns),
                {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_ProductPart::ReadRow, error);
}

int CDBAccess_ProductParts::ListUsedIn(IDatabaseConnection &db, const QString &partId, QList<CDBUsedInRow> &out,
                                       QString &error)
{
    out.clear();
    // A left join, so a line whose product has gone still shows, with an empty name.
    const CDBQueryResult result = db.Exec(
        QStringLiteral("SELECT U.ID, U.ProductID, P.Name, P.PartNumber, U.Quantity, U.Notes FROM VL_ProductParts U "
                       "LEFT JOIN VL_Products P ON P.ID = U.ProductID WHERE U.PartID = ? "
                       "ORDER BY LOWER(P.Name), P.Name, U.ProductID, U.ID"),
        {BindText(partId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBUsedInRow::ReadRow, error);
}

int CDBAccess_ProductParts::Insert(IDatabaseConnection &db, const CDBRecord_ProductPart &line, QString &error)
{
    CDBRecord_ProductPart existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_ProductParts (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(line.ID), BindText(line.OwnerID), BindText(line.PartID), BindText(line.Quantity),
         BindText(line.Notes), BindText(line.DateAdded)},
        error);
}

int CDBAccess_ProductParts::Update(IDatabaseConnection &db, const CDBRecord_ProductPart &line, QString &error)
{
    CDBRecord_ProductPart existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::WriteWhenPresent(
        found, db, QStringLiteral("UPDATE VL_ProductParts SET Quantity = ?, Notes = ? WHERE ID = ?"),
        {BindText(line.Quantity), BindText(line.Notes), BindText(line.ID)}, error);
}

int CDBAccess_ProductParts::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_ProductPart existing;
    const int found = Get(db, id, existing, error);
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_ProductParts WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_ProductParts::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                          QString &error)
{
    if (!CDBRecord_ProductPart::OwnerTables().contains(ownerTable))
        return 0;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductParts WHERE ProductID = ?"), {BindText(ownerId)},
                         error);
}

int CDBAccess_ProductParts::DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductParts WHERE PartID = ?"), {BindText(partId)},
                         error);
}
