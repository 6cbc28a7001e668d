/*
 * Ties the part lines of products to their table, checks them, and lists the lines that name a
 * given part or product. ListUsedInRows joins a line table with VL_Products, ReadRow turns each
 * result row into a CDBUsedInRow, and UsedInRowToJson gives such a row its JSON keys.
 */
#include "server/catalogue/productpart.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

CDBFieldTable<CDBRecord_ProductPart> CDBRecord_ProductPart::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_ProductParts"), {&R::PartID, &R::Quantity, &R::Notes});
}

bool CDBRecord_ProductPart::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, CatalogueKeys::PartId, QStringLiteral("Choose the part."),
                                    error)
           && ValidateValues(error);
}

bool CDBRecord_ProductPart::ValidateValues(QString &error) const
{
    return CheckLineQuantity(Quantity, error)
           && CheckOwnedValues(Fields(), Owner(), *this, error, {CatalogueKeys::PartId});
}

CDBUsedInRow CDBUsedInRow::ReadRow(const CDBQueryResult &result, int row)
{
    // The numbers follow the SELECT list of ListUsedInRows: 0 is U.ID, 3 is P.PartNumber, 5 is
    // U.Notes. A column moved there must move here too, or texts land in the wrong fields.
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
        {CatalogueKeys::Quantity, row.Quantity},
        {CatalogueKeys::Notes, row.Notes},
    };
}

int ListUsedInRows(IDatabaseConnection &db, const QString &table, const QString &column, const QString &id,
                   QList<CDBUsedInRow> &out, QString &error)
{
    out.clear();
    // A placeholder can stand only for a value, so table and column are put into the text itself
    // and must be names fixed in code; id is bound.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT U.ID, U.ProductID, P.Name, P.PartNumber, U.Quantity, U.Notes FROM %1 U "
                               "LEFT JOIN VL_Products P ON P.ID = U.ProductID WHERE U.%2 = ? "
                               "ORDER BY LOWER(COALESCE(P.Name, '')), COALESCE(P.Name, ''), U.ProductID, U.ID")
                    .arg(table, column),
                {BindText(id)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBUsedInRow::ReadRow, error);
}
