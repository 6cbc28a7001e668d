#include "server/records/decorations.h"

#include "server/catalogue/partlist.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/results.h"
#include "server/production/averagecosts.h"
#include "server/records/recordlog.h"
#include "server/stock/stocktotals.h"
#include "shared/jsontext.h"

#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QStringList>

namespace {

const QString DecorationKeyPartId = QStringLiteral("partId");
const QString KeyAverageCost = QStringLiteral("averageCost");
const QString KeyPreferredSupplier = QStringLiteral("preferredSupplier");
const QString KeyBuyQuantity = QStringLiteral("buyQuantity");
const QString KeyBuyUnitCost = QStringLiteral("buyUnitCost");

const QString DecorationKeyId = QStringLiteral("id");
const QString KeyInStock = QStringLiteral("inStock");
const QString KeyFree = QStringLiteral("free");
const QString KeyVariants = QStringLiteral("variants");
const QString KeyStockByVariant = QStringLiteral("stockByVariant");
const QString DecorationKeyAttributes = QStringLiteral("attributes");

// The supplier's name as the part list shows it: as stored, the ID when the name is blank,
// an empty text when the supplier is gone or the part names none.
QString PreferredSupplierText(const CPartListEntry &entry)
{
    const QString &supplierId = entry.Part.SupplierID;
    if (supplierId.isEmpty() || !entry.SupplierFound)
        return QStringLiteral("");
    return entry.SupplierName.trimmed().isEmpty() ? supplierId : entry.SupplierName;
}

// The average cost a part shows: a stored one is the production code's; only a blank one
// is filled in from the lots.
QString ShownAverageCost(const QString &stored, const QString &partId, const PartAverageCosts &averages)
{
    if (!stored.trimmed().isEmpty())
        return stored;
    const QString average = averages.value(partId);
    return average.isEmpty() ? stored : average;
}

// The figures of one part added to its JSON.
void AddPartFigures(QJsonObject &part, const CPartListEntry &entry, const PartAverageCosts &averages)
{
    part.insert(KeyPreferredSupplier, PreferredSupplierText(entry));
    const QString stored = part.value(KeyAverageCost).toString();
    const QString shown = ShownAverageCost(stored, entry.Part.PartID, averages);
    if (shown != stored)
        part.insert(KeyAverageCost, shown);
    part.insert(KeyBuyQuantity, BindText(entry.Pack.PackQuantity));
    part.insert(KeyBuyUnitCost, BindText(entry.Pack.PackUnitCost));
}

// The average costs of the given parts; false (logged) when the lots cannot be read.
bool ReadAverageCosts(IDatabaseConnection &db, const QStringList &partIds, PartAverageCosts &averages)
{
    QString error;
    if (CDBAccess_Assemblies::AveragePartCosts(db, partIds, averages, error))
        return true;
    qCWarning(lcRecords).noquote() << QStringLiteral("working out the parts' average costs failed: %1").arg(error);
    return false;
}

// "Red M" for "Colour=Red, Size=M"; empty when the text does not parse.
QString VariantValuesText(const QString &attributes)
{
    VariantAttributePairs pairs;
    QString error;
    if (!ParseVariantAttributes(attributes, pairs, error))
        return QStringLiteral("");
    QStringList values;
    for (const auto &pair : pairs)
        values.append(pair.second);
    return values.join(QLatin1Char(' '));
}

} // namespace

void decorateParts(IDatabaseConnection &db, QJsonArray &parts)
{
    QStringList partIds;
    partIds.reserve(parts.size());
    for (const QJsonValue &part : std::as_const(parts))
        partIds.append(part.toObject().value(DecorationKeyPartId).toString());

    // Without the lots no part gets any figure.
    PartAverageCosts averages;
    if (!ReadAverageCosts(db, partIds, averages))
        return;

    // The other figures come from the stored parts, read as the list reads them.
    QList<CPartListEntry> entries;
    QString error;
    if (CDBAccess_PartList::Read(db, partIds, entries, error) != DBResult::Done) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading how the parts are bought failed: %1").arg(error);
        entries.clear();
    }
    QHash<QString, CPartListEntry> byId;
    for (const CPartListEntry &entry : std::as_const(entries))
        byId.insert(entry.Part.PartID, entry);

    for (int i = 0; i < parts.size(); ++i) {
        QJsonObject part = parts.at(i).toObject();
        CPartListEntry entry = byId.value(partIds.at(i));
        entry.Part.PartID = partIds.at(i);
        AddPartFigures(part, entry, averages);
        parts.replace(i, part);
    }
}

namespace {

// One part of the list with its figures, as ToJson and AddPartFigures would give it, in
// the sorted key order QJsonDocument writes.
void WritePart(CJsonText &json, const CPartListEntry &entry, const PartAverageCosts &averages, bool figures)
{
    const CDBRecord_Part &part = entry.Part;
    json.beginObject();
    json.stringField("averageCost",
                     figures ? ShownAverageCost(part.AverageCost, part.PartID, averages) : part.AverageCost);
    if (figures) {
        json.stringField("buyQuantity", BindText(entry.Pack.PackQuantity));
        json.stringField("buyUnitCost", BindText(entry.Pack.PackUnitCost));
    }
    json.stringField("categoryId", part.CategoryID);
    json.stringField("dateAdded", part.DateAdded);
    json.stringField("description", part.Description);
    json.stringField("manufacturerId", part.ManufacturerID);
    json.stringField("name", part.Name);
    json.stringField("packPrice", part.PackPrice);
    json.stringField("packQuantity", part.PackQuantity);
    json.stringField("packUnitCost", part.PackUnitCost());
    json.stringField("partId", part.PartID);
    json.stringField("partNumber", part.PartNumber);
    if (figures)
        json.stringField("preferredSupplier", PreferredSupplierText(entry));
    json.stringField("reorderLevel", part.ReorderLevel);
    json.booleanField("splitLots", part.SplitLots);
    json.stringField("supplierId", part.SupplierID);
    json.stringField("unit", part.Unit);
    json.booleanField("wholeUnits", part.WholeUnits);
    json.endObject();
}

} // namespace

int listPartsAnswer(IDatabaseConnection &db, const QString &jsonKey, bool paged, const QString &search, int limit,
                    QByteArray &body, QString &error)
{
    QList<CPartListEntry> entries;
    int total = 0;
    const int read = paged ? CDBAccess_PartList::Search(db, search, limit, entries, total, error)
                           : CDBAccess_PartList::List(db, entries, error, limit);
    if (read != DBResult::Done)
        return read;

    QStringList partIds;
    partIds.reserve(entries.size());
    for (const CPartListEntry &entry : std::as_const(entries))
        partIds.append(entry.Part.PartID);
    PartAverageCosts averages;
    const bool figures = ReadAverageCosts(db, partIds, averages);

    // Written straight as text: building the objects first cost as much as reading them.
    CJsonText json;
    json.reserve(512 * (entries.size() + 1));
    json.beginObject();
    if (paged) {
        json.key(QLatin1StringView("limit"));
        json.integer(limit);
    }
    json.key(QLatin1StringView(jsonKey.toLatin1()));
    json.beginArray();
    for (const CPartListEntry &entry : std::as_const(entries))
        WritePart(json, entry, averages, figures);
    json.endArray();
    if (paged) {
        json.key(QLatin1StringView("total"));
        json.integer(total);
    }
    json.endObject();
    body = json.take();
    return DBResult::Done;
}

void decorateProducts(IDatabaseConnection &db, QJsonArray &products)
{
    // Only the given products' figures: a list adds them a batch of products at a time.
    QStringList productIds;
    productIds.reserve(products.size());
    for (const QJsonValue &product : std::as_const(products))
        productIds.append(product.toObject().value(DecorationKeyId).toString());
    QString error;
    ProductStockTotals totals;
    if (!CDBAccess_ProductInventory::TotalsByProduct(db, productIds, totals, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading the stock of the products failed: %1").arg(error);
        return;
    }
    QMap<QString, QJsonArray> variantsByProduct;
    QMap<QString, CDBStockFigures> withoutVariant;
    if (!CDBAccess_ProductVariants::ListWithStockByProduct(db, productIds, variantsByProduct, withoutVariant, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading the variants of the products failed: %1").arg(error);
        variantsByProduct.clear();
        withoutVariant.clear();
    }

    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        const QString id = product.value(DecorationKeyId).toString();
        const CDBProductStockTotals stock = totals.value(id);
        product.insert(KeyInStock, QString::number(stock.InStock));
        product.insert(KeyFree, QString::number(stock.Free));

        const QJsonArray variants = variantsByProduct.value(id);
        QStringList lines;
        for (const QJsonValue &value : variants) {
            const QJsonObject variant = value.toObject();
            const qint64 inStock = variant.value(KeyInStock).toInteger();
            if (inStock > 0)
                lines.append(
                    QStringLiteral("%1: %2").arg(VariantValuesText(variant.value(DecorationKeyAttributes).toString()),
                                                 QString::number(inStock)));
        }
        // Pieces without a variant are worth a mention only beside pieces with one.
        const qint64 plainPieces = withoutVariant.value(id).InStock;
        if (!variants.isEmpty() && plainPieces > 0)
            lines.append(QStringLiteral("no variant: %1").arg(plainPieces));

        product.insert(KeyVariants, variants);
        product.insert(KeyStockByVariant, lines.join(QStringLiteral(", ")));
        products.replace(i, product);
    }
}
