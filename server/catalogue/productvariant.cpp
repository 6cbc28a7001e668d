/*
 * Converts, checks, deletes and lists variant rows. The attributes text is the centre of it:
 * parsed into pairs, it yields the stored form, the "values" object and the variant key, so these
 * agree with each other. Text that does not parse is tolerated while reading and refused by
 * ValidateValues. Pictures live in a table of their own, so the deletions here remove them before
 * the variants they belong to. The products list joins variants and stock in memory from two
 * queries.
 */
#include "server/catalogue/productvariant.h"

#include "server/catalogue/image.h"
#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/stocklevelrule.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/rowsets.h"
#include "server/db/transaction.h"
#include "server/db/validators.h"

#include <QHash>

#include <optional>

namespace {

const QString KeyAttributes = QStringLiteral("attributes");
const QString KeyValues = QStringLiteral("values");
const QString KeyRetailPrice = QStringLiteral("retailPrice");
const QString KeyStockLevel = QStringLiteral("stockLevel");
const QString VariantProductsTable = QStringLiteral("products");

// Turns "Colour=Red, Size=L" into one member per attribute, Colour with Red and Size with L. A
// parse failure is dropped on purpose: a stored row with odd text must still be shown, so it gets
// an empty object.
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

// Stands in the field list where a member pointer would, so the key is worked out from the
// attributes at each write and cannot drift from them.
QVariant KeyOfVariant(const CDBRecord_ProductVariant &variant)
{
    return BindText(variant.ComputeKey());
}

const QString &VariantsTable()
{
    return CDBRecord_ProductVariant::Fields().Table;
}

} // namespace

CDBFieldTable<CDBRecord_ProductVariant> CDBRecord_ProductVariant::BindFields()
{
    return CDBFieldTable<R>(DescribedTable(QStringLiteral("VL_ProductVariants")),
                            {&R::id, &R::ownerTable, &R::ownerId, &R::attributes, &KeyOfVariant, &R::partNumber,
                             &R::retailPrice, &R::stockLevel, &R::notes, &R::dateAdded});
}

bool CDBRecord_ProductVariant::FromJson(const QJsonObject &json, CDBRecord_ProductVariant &out, QString &error)
{
    CDBRecord_ProductVariant read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    VariantAttributePairs pairs;
    QString parseError;
    // The parse error is dropped here because ValidateValues parses the text again and reports it.
    // Rebuilding the text from the pairs gives one stored form however the attributes were typed.
    if (ParseVariantAttributes(read.attributes, pairs, parseError))
        read.attributes = VariantAttributesText(pairs);
    else
        read.attributes = read.attributes.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_ProductVariant::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Added after the bound fields because it is derived from the attributes and has no column.
    json.insert(KeyValues, ValuesJson(attributes));
    return json;
}

bool CDBRecord_ProductVariant::ValidateValues(QString &error) const
{
    // The order decides which sentence a person sees when several values are wrong: stock level
    // first, then the attributes, then the general checks of the field table.
    const QString stockLevelError = StockLevelError(stockLevel);
    if (!stockLevelError.isEmpty()) {
        error = stockLevelError;
        return false;
    }
    VariantAttributePairs pairs;
    if (!ParseVariantAttributes(attributes, pairs, error))
        return false;
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}

QString CDBRecord_ProductVariant::ComputeKey() const
{
    VariantAttributePairs pairs;
    QString ignored;
    if (ParseVariantAttributes(attributes, pairs, ignored))
        return VariantKey(pairs);
    // Keeps a key available even for text that has no pairs, so writing or comparing such a row
    // needs no special case.
    return attributes.trimmed().toLower();
}

int CDBAccess_ProductVariants::DeleteWithImages(IDatabaseConnection &db, const QString &id, QString &error)
{
    // Reading the variant first lets a missing ID be answered with its own code before a
    // transaction is opened.
    Record existing;
    const int found = Get(db, id, existing, error);
    if (found != DBResult::Done)
        return found;
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return DBResult::Error;
    }
    // From here until Commit each failure returns with the transaction uncommitted, so the
    // pictures are not lost while the variant stays.
    if (CDBAccess_Images::DeleteByOwner(db, VariantImageOwnerTable(), id, error) != DBResult::Done)
        return DBResult::Error;
    // Anything but Done counts as Error, including a variant that disappeared after the Get above.
    if (Delete(db, id, error) != DBResult::Done)
        return DBResult::Error;
    if (!transaction.Commit()) {
        error = transaction.Error();
        return DBResult::Error;
    }
    return DBResult::Done;
}

int CDBAccess_ProductVariants::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                             QString &error)
{
    // Variants belong to products only, so an owner from another table has nothing to delete and
    // that is a success.
    if (ownerTable != VariantProductsTable)
        return DBResult::Done;
    // The pictures must go first: the subquery finds them through the variant rows, and once those
    // are deleted it would match nothing and the pictures would stay behind.
    if (ExecStatement(db,
                      QStringLiteral("DELETE FROM VL_Images WHERE OwnerTable = ? AND OwnerID IN "
                                     "(SELECT ID FROM %1 WHERE ProductID = ?)")
                          .arg(VariantsTable()),
                      {VariantImageOwnerTable(), BindText(ownerId)}, error)
        != DBResult::Done)
        return DBResult::Error;
    return CDBOwnedAccess::DeleteByOwner(db, ownerTable, ownerId, error);
}

int CDBAccess_ProductVariants::CountForProduct(IDatabaseConnection &db, const QString &productId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ProductID = ?").arg(VariantsTable()),
                    {BindText(productId)}, error);
}

int CDBAccess_ProductVariants::CountImagesOfProduct(IDatabaseConnection &db, const QString &productId, QString &error)
{
    // Uses the same condition as the picture step of DeleteByOwner, so it counts what that step
    // would remove. Change both together.
    return QueryInt(db,
                    QStringLiteral("SELECT COUNT(*) FROM VL_Images WHERE OwnerTable = ? AND OwnerID IN "
                                   "(SELECT ID FROM %1 WHERE ProductID = ?)")
                        .arg(VariantsTable()),
                    {VariantImageOwnerTable(), BindText(productId)}, error);
}

QString CDBAccess_ProductVariants::GetAttributes(IDatabaseConnection &db, const QString &id)
{
    if (id.isEmpty())
        return QString();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT Attributes FROM %1 WHERE ID = ?").arg(VariantsTable()), {BindText(id)});
    if (!result.Ok || result.Rows.isEmpty())
        return QString();
    return RowText(result, 0, 0);
}

QStringList CDBAccess_ProductVariants::AttributeNamesOf(const QList<Record> &variants)
{
    QStringList names;
    for (const Record &variant : variants) {
        VariantAttributePairs pairs;
        QString ignored;
        if (!ParseVariantAttributes(variant.attributes, pairs, ignored))
            continue;
        for (const auto &pair : std::as_const(pairs)) {
            // Compares without regard to case but keeps the spelling met first: "Colour" followed
            // by "colour" gives the single name "Colour". The names stay in order of first
            // appearance.
            if (!names.contains(pair.first, Qt::CaseInsensitive))
                names.append(pair.first);
        }
    }
    return names;
}

// The variants query is filled in twice. The first pass puts the literal "%1" in place of %4, and
// ReadForKeys then replaces that with the keys, as it does in the lots query. A product without
// variants, or without lots of its own, gets no entry in the matching map.
bool CDBAccess_ProductVariants::ListWithStockByProduct(IDatabaseConnection &db, const QStringList &productIds,
                                                       QMap<QString, QJsonArray> &variantsByProduct,
                                                       QMap<QString, CDBStockFigures> &productStock, QString &error)
{
    variantsByProduct.clear();
    productStock.clear();
    // Through the product indexes of both tables: a page of products reads its own rows only.
    const CDBQueryResult variants =
        ReadForKeys(db,
                    QStringLiteral("SELECT %1 FROM %2 WHERE ProductID IN (%4) ORDER BY ProductID, %3")
                        .arg(Record::Fields().Columns, VariantsTable(), CDBTable_ProductVariants::ListOrder(),
                             QStringLiteral("%1")),
                    productIds);
    // COALESCE puts lots with a null and with an empty VariantID in one group. As two groups, the
    // second would overwrite the first in productStock. Lots of 10 with 3 reserved and 5 with none
    // reserved give 15 in stock and 12 free.
    const CDBQueryResult lots =
        ReadForKeys(db,
                    QStringLiteral(
                        "SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity), SUM(Quantity - Reserved) FROM "
                        "VL_ProductInventory WHERE ProductID IN (%1) GROUP BY ProductID, COALESCE(VariantID, '')"),
                    productIds);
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
        // A variant without lots is missing from the hash and gets the default figures, 0 and 0.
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
        // The rows arrive in list order within each product, and appending keeps that order in the
        // JSON array.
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
