#include "server/records/decorations.h"

#include "server/catalogue/customer.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
#include "server/production/averagecosts.h"
#include "server/records/recordlog.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QMap>
#include <QStringList>

namespace {

const QString KeyPartId = QStringLiteral("partId");
const QString KeySupplierId = QStringLiteral("supplierId");
const QString KeyAverageCost = QStringLiteral("averageCost");
const QString KeyPreferredSupplier = QStringLiteral("preferredSupplier");
const QString KeyBuyQuantity = QStringLiteral("buyQuantity");
const QString KeyBuyUnitCost = QStringLiteral("buyUnitCost");

const QString KeyId = QStringLiteral("id");
const QString KeyInStock = QStringLiteral("inStock");
const QString KeyFree = QStringLiteral("free");
const QString KeyVariants = QStringLiteral("variants");
const QString KeyStockByVariant = QStringLiteral("stockByVariant");
const QString KeyAttributes = QStringLiteral("attributes");

// The supplier names as the part list shows them, for every supplier the parts name, read
// in one go: a name as stored, the ID when the name is blank, an empty text when the supplier
// is gone or cannot be read.
QHash<QString, QString> SupplierNamesFor(IDatabaseConnection &db, const QJsonArray &parts)
{
    QStringList ids;
    for (const QJsonValue &part : parts) {
        const QString id = part.toObject().value(KeySupplierId).toString();
        if (!id.isEmpty())
            ids.append(id);
    }
    QHash<QString, QString> stored;
    QString error;
    if (!CDBAccess_Suppliers::NamesOf(db, ids, stored, error))
        stored.clear();
    QHash<QString, QString> shown;
    for (const QString &id : std::as_const(ids)) {
        const auto found = stored.constFind(id);
        if (found == stored.cend())
            shown.insert(id, QStringLiteral(""));
        else
            shown.insert(id, found->trimmed().isEmpty() ? id : *found);
    }
    return shown;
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
    // The figures of the listed parts only: reading every part's lots and supplier line for
    // one page cost far more than the page itself.
    QStringList partIds;
    partIds.reserve(parts.size());
    for (const QJsonValue &part : std::as_const(parts))
        partIds.append(part.toObject().value(KeyPartId).toString());

    QString error;
    PartAverageCosts averages;
    if (!CDBAccess_Assemblies::AveragePartCosts(db, partIds, averages, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("working out the parts' average costs failed: %1").arg(error);
        return;
    }
    PackCostsByPart packs;
    if (!CDBAccess_PartSuppliers::MainPackUnitCosts(db, partIds, packs, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading how the parts are bought failed: %1").arg(error);
        packs.clear();
    }

    const QHash<QString, QString> supplierNames = SupplierNamesFor(db, parts);
    for (int i = 0; i < parts.size(); ++i) {
        QJsonObject part = parts.at(i).toObject();
        const QString partId = part.value(KeyPartId).toString();
        const QString supplierId = part.value(KeySupplierId).toString();

        part.insert(KeyPreferredSupplier,
                    supplierId.isEmpty() ? QStringLiteral("") : supplierNames.value(supplierId));

        // A stored average cost is the production code's; only a blank one is filled in.
        const QString average = averages.value(partId);
        if (!average.isEmpty() && part.value(KeyAverageCost).toString().trimmed().isEmpty())
            part.insert(KeyAverageCost, average);

        const CPackCost pack = packs.value(partId);
        part.insert(KeyBuyQuantity, BindText(pack.PackQuantity));
        part.insert(KeyBuyUnitCost, BindText(pack.PackUnitCost));
        parts.replace(i, part);
    }
}

void decorateProducts(IDatabaseConnection &db, QJsonArray &products)
{
    QString error;
    ProductStockTotals totals;
    if (!CDBAccess_ProductInventory::TotalsByProduct(db, totals, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading the stock of the products failed: %1").arg(error);
        return;
    }
    QMap<QString, QJsonArray> variantsByProduct;
    QMap<QString, CDBStockFigures> withoutVariant;
    if (!CDBAccess_ProductVariants::ListWithStockByProduct(db, variantsByProduct, withoutVariant, error)) {
        qCWarning(lcRecords).noquote() << QStringLiteral("reading the variants of the products failed: %1").arg(error);
        variantsByProduct.clear();
        withoutVariant.clear();
    }

    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        const QString id = product.value(KeyId).toString();
        const CDBProductStockTotals stock = totals.value(id);
        product.insert(KeyInStock, QString::number(stock.InStock));
        product.insert(KeyFree, QString::number(stock.Free));

        const QJsonArray variants = variantsByProduct.value(id);
        QStringList lines;
        for (const QJsonValue &value : variants) {
            const QJsonObject variant = value.toObject();
            const qint64 inStock = variant.value(KeyInStock).toInteger();
            if (inStock > 0)
                lines.append(QStringLiteral("%1: %2").arg(VariantValuesText(variant.value(KeyAttributes).toString()),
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
