#include "server/catalogue/productvariant.h"

#include "server/catalogue/image.h"
#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/transaction.h"
#include "server/db/validators.h"
#include "server/stock/stocklevel.h"

#include <QHash>

#include <limits>

#include <optional>

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyAttributes = QStringLiteral("attributes");
const QString KeyValues = QStringLiteral("values");
const QString KeyRetailPrice = QStringLiteral("retailPrice");
const QString KeyStockLevel = QStringLiteral("stockLevel");
const QString KeyNotes = QStringLiteral("notes");
const QString ProductsTable = QStringLiteral("products");

QJsonObject ValuesJson(const QString &attributes)
{
    QJsonObject values;
    VariantAttributePairs pairs;
    QString ignored;
    if (ParseVariantAttributes(attributes, pairs, ignored)) {
        for (const auto &pair : std::as_const(pairs))
            values.insert(pair.first, pair.second);
    }
    return values;
}

} // namespace

const QString CDBAccess_ProductVariants::Table = QStringLiteral("VL_ProductVariants");
const QString CDBAccess_ProductVariants::Columns =
    QStringLiteral("ID, ProductID, Attributes, VariantKey, PartNumber, RetailPrice, Notes, DateAdded, StockLevel");

bool CDBRecord_ProductVariant::FromJson(const QJsonObject &json, CDBRecord_ProductVariant &out, QString &error)
{
    CDBRecord_ProductVariant read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.id, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.ownerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.ownerId, error)
        || !ReadOptionalString(json, KeyAttributes, read.attributes, error)
        || !ReadOptionalString(json, CatalogueKeys::PartNumber, read.partNumber, error)
        || !ReadOptionalString(json, KeyRetailPrice, read.retailPrice, error)
        || !ReadOptionalString(json, KeyStockLevel, read.stockLevel, error)
        || !ReadOptionalString(json, KeyNotes, read.notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.dateAdded, error))
        return false;
    VariantAttributePairs pairs;
    QString parseError;
    if (ParseVariantAttributes(read.attributes, pairs, parseError))
        read.attributes = VariantAttributesText(pairs);
    else
        read.attributes = read.attributes.trimmed();
    read.partNumber = read.partNumber.trimmed();
    read.retailPrice = read.retailPrice.trimmed();
    read.stockLevel = read.stockLevel.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_ProductVariant::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, id},
        {KeyOwnerTable, ownerTable},
        {KeyOwnerId, ownerId},
        {KeyAttributes, attributes},
        {KeyValues, ValuesJson(attributes)},
        {CatalogueKeys::PartNumber, partNumber},
        {KeyRetailPrice, retailPrice},
        {KeyStockLevel, stockLevel},
        {KeyNotes, notes},
        {CatalogueKeys::DateAdded, dateAdded},
    };
}

bool CDBRecord_ProductVariant::Validate(QString &error) const
{
    if (!CheckNameText(id, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(ownerTable)) {
        error = QStringLiteral("A variant belongs to a product (ownerTable: \"products\").");
        return false;
    }
    return CheckNameText(ownerId, QStringLiteral("Owner ID"), CatalogueLimits::Id, error) && ValidateValues(error);
}

bool CDBRecord_ProductVariant::ValidateValues(QString &error) const
{
    const QString stockLevelError = StockLevelError(stockLevel);
    if (!stockLevelError.isEmpty()) {
        error = stockLevelError;
        return false;
    }
    VariantAttributePairs pairs;
    if (!ParseVariantAttributes(attributes, pairs, error))
        return false;
    return CheckMaxLength(attributes, QStringLiteral("Attributes"), 1000, error)
        && CheckMaxLength(partNumber, QStringLiteral("Part number"), 200, error)
        && CheckAmountText(retailPrice, QStringLiteral("Retail price"), error)
        && CheckMaxLength(notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

const QStringList &CDBRecord_ProductVariant::OwnerTables()
{
    static const QStringList tables{ProductsTable};
    return tables;
}

CDBRecord_ProductVariant CDBRecord_ProductVariant::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_ProductVariant variant;
    variant.id = RowText(result, row, 0);
    variant.ownerId = RowText(result, row, 1);
    variant.attributes = RowText(result, row, 2);
    // Column 3 is the key, which is no field.
    variant.partNumber = RowText(result, row, 4);
    variant.retailPrice = RowText(result, row, 5);
    variant.notes = RowText(result, row, 6);
    variant.dateAdded = RowText(result, row, 7);
    variant.stockLevel = RowText(result, row, 8);
    variant.ownerTable = ProductsTable;
    return variant;
}

QString CDBRecord_ProductVariant::ComputeKey() const
{
    VariantAttributePairs pairs;
    QString ignored;
    if (ParseVariantAttributes(attributes, pairs, ignored))
        return VariantKey(pairs);
    return attributes.trimmed().toLower();
}

int CDBAccess_ProductVariants::Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
{
    return DBAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(Columns, Table), id,
                                      out, error);
}

int CDBAccess_ProductVariants::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                           const QString &ownerId, QList<Record> &out, QString &error)
{
    out.clear();
    if (ownerTable != ProductsTable)
        return 0;
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE ProductID = ? ORDER BY LOWER(Attributes), Attributes, ID")
                  .arg(Columns, Table),
              {BindText(ownerId)})
        .ReadAll(out, std::numeric_limits<int>::max(), &Record::ReadRow, error);
}

int CDBAccess_ProductVariants::FindByKey(IDatabaseConnection &db, const QString &productId, const QString &key,
                                         Record &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE ProductID = ? AND VariantKey = ?").arg(Columns, Table),
              {BindText(productId), BindText(key)})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_ProductVariants::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    Record existing;
    const int found = Get(db, record.id, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(Table, Columns),
        {BindText(record.id), BindText(record.ownerId), BindText(record.attributes), BindText(record.ComputeKey()),
         BindText(record.partNumber), BindText(record.retailPrice), BindText(record.notes),
         BindText(record.dateAdded), BindText(record.stockLevel)},
        error);
}

int CDBAccess_ProductVariants::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    Record existing;
    const int found = Get(db, record.id, existing, error);
    return DBAccess::WriteWhenPresent(
        found, db,
        QStringLiteral("UPDATE %1 SET Attributes = ?, VariantKey = ?, PartNumber = ?, RetailPrice = ?, Notes = ?, "
                       "StockLevel = ? WHERE ID = ?")
            .arg(Table),
        {BindText(record.attributes), BindText(record.ComputeKey()), BindText(record.partNumber),
         BindText(record.retailPrice), BindText(record.notes), BindText(record.stockLevel), BindText(record.id)},
        error);
}

int CDBAccess_ProductVariants::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    Record existing;
    const int found = Get(db, id, existing, error);
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(Table),
                                             {BindText(id)}, error);
}

int CDBAccess_ProductVariants::DeleteWithImages(IDatabaseConnection &db, const QString &id, QString &error)
{
    Record existing;
    const int found = Get(db, id, existing, error);
    if (found != 0)
        return found;
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return 3;
    }
    if (CDBAccess_Images::DeleteByOwner(db, VariantImageOwnerTable(), id, error) != 0)
        return 3;
    if (Delete(db, id, error) != 0)
        return 3;
    if (!transaction.Commit()) {
        error = transaction.Error();
        return 3;
    }
    return 0;
}

int CDBAccess_ProductVariants::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                             const QString &ownerId, QString &error)
{
    if (ownerTable != ProductsTable)
        return 0;
    if (ExecStatement(db,
                      QStringLiteral("DELETE FROM VL_Images WHERE OwnerTable = ? AND OwnerID IN "
                                     "(SELECT ID FROM %1 WHERE ProductID = ?)")
                          .arg(Table),
                      {VariantImageOwnerTable(), BindText(ownerId)}, error)
        != 0)
        return 3;
    return ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE ProductID = ?").arg(Table), {BindText(ownerId)},
                         error);
}

int CDBAccess_ProductVariants::CountForProduct(IDatabaseConnection &db, const QString &productId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ProductID = ?").arg(Table),
                    {BindText(productId)}, error);
}

int CDBAccess_ProductVariants::CountImagesOfProduct(IDatabaseConnection &db, const QString &productId,
                                                    QString &error)
{
    return QueryInt(db,
                    QStringLiteral("SELECT COUNT(*) FROM VL_Images WHERE OwnerTable = ? AND OwnerID IN "
                                   "(SELECT ID FROM %1 WHERE ProductID = ?)")
                        .arg(Table),
                    {VariantImageOwnerTable(), BindText(productId)}, error);
}

QString CDBAccess_ProductVariants::GetAttributes(IDatabaseConnection &db, const QString &id)
{
    if (id.isEmpty())
        return QString();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT Attributes FROM %1 WHERE ID = ?").arg(Table), {BindText(id)});
    if (!result.Ok || result.Rows.isEmpty())
        return QString();
    return RowText(result, 0, 0);
}

bool CDBAccess_ProductVariants::AttributeNamesOfProduct(IDatabaseConnection &db, const QString &productId,
                                                        QStringList &names, QString &error)
{
    names.clear();
    QList<Record> variants;
    if (ListByOwner(db, ProductsTable, productId, variants, error) != 0)
        return false;
    for (const Record &variant : std::as_const(variants)) {
        VariantAttributePairs pairs;
        QString ignored;
        if (!ParseVariantAttributes(variant.attributes, pairs, ignored))
            continue;
        for (const auto &pair : std::as_const(pairs)) {
            if (!names.contains(pair.first, Qt::CaseInsensitive))
                names.append(pair.first);
        }
    }
    return true;
}

bool CDBAccess_ProductVariants::ListWithStockByProduct(IDatabaseConnection &db,
                                                       QMap<QString, QJsonArray> &variantsByProduct,
                                                       QMap<QString, CDBStockFigures> &productStock, QString &error)
{
    variantsByProduct.clear();
    productStock.clear();
    const CDBQueryResult variants = db.Exec(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY ProductID, LOWER(Attributes), Attributes, ID").arg(Columns, Table));
    const CDBQueryResult lots = db.Exec(QStringLiteral(
        "SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity), SUM(Quantity - Reserved) FROM VL_ProductInventory "
        "GROUP BY ProductID, COALESCE(VariantID, '')"));
    if (!variants.Ok || !lots.Ok) {
        error = !variants.Ok ? variants.Error : lots.Error;
        return false;
    }
    QHash<QString, CDBStockFigures> variantStock;
    for (int row = 0; row < lots.Rows.size(); ++row) {
        CDBStockFigures figures;
        figures.InStock = lots.Value(row, 2).toLongLong();
        figures.Free = lots.Value(row, 3).toLongLong();
        const QString variantId = RowText(lots, row, 1);
        if (variantId.isEmpty())
            productStock.insert(RowText(lots, row, 0), figures);
        else
            variantStock.insert(variantId, figures);
    }
    for (int row = 0; row < variants.Rows.size(); ++row) {
        const Record variant = Record::ReadRow(variants, row);
        const CDBStockFigures figures = variantStock.value(variant.id);
        QJsonObject entry{
            {CatalogueKeys::Id, variant.id},
            {KeyAttributes, variant.attributes},
            {KeyValues, ValuesJson(variant.attributes)},
            {CatalogueKeys::PartNumber, variant.partNumber},
            {KeyRetailPrice, variant.retailPrice},
            {KeyStockLevel, variant.stockLevel},
            {QStringLiteral("inStock"), figures.InStock},
            {QStringLiteral("free"), figures.Free},
        };
        variantsByProduct[variant.ownerId].append(entry);
    }
    return true;
}

QString ProductNameOf(IDatabaseConnection &db, const QString &productId)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT Name FROM VL_Products WHERE ID = ?"), {BindText(productId)});
    if (result.Ok && !result.Rows.isEmpty()) {
        const QString name = RowText(result, 0, 0);
        if (!name.isEmpty())
            return name;
    }
    return productId;
}
