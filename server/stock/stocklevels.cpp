#include "server/stock/stocklevels.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/stock/billofparts.h"
#include "server/stock/partlot.h"
#include "server/stock/productlots.h"
#include "server/stock/stocklog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr int LevelQuantityScale = 3;
constexpr qint64 OneThousandth = 1000;
// No more pieces are said to be makeable than a lot can hold.
constexpr qint64 MaxMakeable = 999999;
const QString NoParts = QStringLiteral("it is made of no parts");

int toInt(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

qint64 readThousandths(const QVariant &value)
{
    qint64 parsed = 0;
    return ParseFixedDecimal(value.toString(), LevelQuantityScale, parsed) ? parsed : 0;
}

// The pieces one unbuilt assembly makes: its quantity times its template's output of its
// own part (1 without one). Worked out here, not in SQL, because the amounts are text: a
// database multiplying them refuses or answers a real such as "3.0".
qint64 piecesBeingMade(const QVariant &quantity, const QVariant &output)
{
    const qint64 made = readThousandths(quantity);
    const qint64 each = output.isNull() ? OneThousandth : readThousandths(output);
    qint64 product = 0;
    if (__builtin_mul_overflow(made, each, &product))
        return 0;
    constexpr qint64 Whole = OneThousandth * OneThousandth;
    return product % Whole == 0 ? product / Whole : 0;
}

struct MakeNeed
{
    QString PartName;
    qint64 Needed = 0;
    qint64 Free = 0;
};

// The catalogue side of what products take of the part stock: each product's bill of parts
// for one piece (by the bill's part numbers) and the parts' names. It reads no stock, so it
// is kept through stock movements, and the list then reads only the lots again.
class MakeStructure
{
public:
    using Bill = CBillOfParts::NumberedQuantities;
    struct Breakdown
    {
        Bill perPiece;
        QString overflow; // the sentence when it passes what can be counted
    };

    // Breaks down every product of productIds that there is (of products) and reads the names
    // of the parts they take, by ID, so the list reads no more of the catalogue than the
    // products take, however many parts there are.
    bool read(IDatabaseConnection &db, const QHash<QString, QString> &products, const QStringList &productIds,
              QString &error)
    {
        CBillOfParts bill(db);
        for (const QString &productId : productIds) {
            if (!products.contains(productId) || bills.contains(productId))
                continue;
            if (!bill.ReadAll(error))
                return false;
            QStringList path;
            Breakdown breakdown;
            if (!bill.AddNumbered(productId, 1, path, breakdown.perPiece, error)) {
                if (error != PartOverflowText() && error != ProductOverflowText())
                    return false;
                breakdown = {Bill(), error};
                error.clear();
            }
            bills.insert(productId, std::move(breakdown));
        }
        const int count = bill.PartCount();
        partIds.reserve(count);
        for (int number = 0; number < count; ++number)
            partIds.append(bill.PartId(number));
        partNames = partIds; // a part that is missing is named by its ID
        const auto named = [&](const QVariantList &row) {
            const int number = bill.PartNumber(row.value(0).toString());
            if (number >= 0)
                partNames[number] = row.value(1).toString();
            return true;
        };
        return partIds.isEmpty()
               || ExecWithKeyList(db, QStringLiteral("SELECT PartID, Name FROM VL_Parts WHERE PartID IN (%1)"), partIds,
                                  named, error);
    }

    qsizetype bytes() const
    {
        qsizetype total = 0;
        for (const QList<QVariantList> *rows : {&products, &variants}) {
            for (const QVariantList &row : *rows) {
                for (const QVariant &value : row)
                    total += 32 + 2 * value.toString().size();
            }
        }
        for (const QString &id : partIds)
            total += 64 + 2 * id.size();
        for (const QString &name : partNames)
            total += 32 + 2 * name.size();
        for (auto it = bills.cbegin(); it != bills.cend(); ++it)
            total += 96 + 2 * it.key().size() + qsizetype(it->perPiece.size() * sizeof(Bill::value_type));
        return total;
    }

    // null for a product that is missing.
    const Breakdown *billOf(const QString &productId) const
    {
        const auto found = bills.constFind(productId);
        return found == bills.constEnd() ? nullptr : &found.value();
    }

    QList<QVariantList> products; // ID, Name, StockLevel
    QList<QVariantList> variants; // ID, ProductID, Attributes, StockLevel
    QStringList partIds;          // by the bill's numbers
    QStringList partNames;        // the part's Name; its ID when there is no such part
    QHash<QString, Breakdown> bills;
};

// The free stock of one lot in thousandths, from its quantity and what of it is reserved.
qint64 lotFreeThousandths(const QVariant &quantity, const QVariant &reserved)
{
    CDBRecord_PartInventory partLot;
    partLot.Quantity = quantity.toString();
    partLot.Reserved = reserved.toString();
    return QuantityThousandths(partLot.FreeQuantity());
}

// What the free part stock makes of the products, from a structure and the free stock of its
// parts.
class MakeCapacity
{
public:
    MakeCapacity(const MakeStructure &structure, const QHash<QString, qint64> &freeById) : structure(structure)
    {
        freeByPart.reserve(size_t(structure.partIds.size()));
        for (const QString &partId : structure.partIds)
            freeByPart.push_back(freeById.value(partId));
    }

    // The pieces the free part stock makes of the product: 0 for a product that is missing
    // or made of no parts.
    bool makeable(const QString &productId, qint64 &pieces, QString &error) const
    {
        pieces = 0;
        const MakeStructure::Breakdown *found = structure.billOf(productId);
        if (!found)
            return true;
        if (!found->overflow.isEmpty()) {
            error = found->overflow;
            return false;
        }
        qint64 fewest = -1;
        for (const auto &[part, perPiece] : found->perPiece) {
            if (perPiece <= 0)
                continue;
            const qint64 allows = freeByPart.at(size_t(part)) / perPiece;
            fewest = fewest < 0 ? allows : qMin(fewest, allows);
        }
        pieces = fewest < 0 ? 0 : qMin(fewest, MaxMakeable);
        return true;
    }

    // The parts of which count pieces take more than is free, by part name; madeOfParts false
    // for a product that is missing or has an empty bill.
    bool shortages(const QString &productId, qint64 count, bool &madeOfParts, QList<MakeNeed> &lines,
                   QString &error) const
    {
        lines.clear();
        madeOfParts = false;
        const MakeStructure::Breakdown *found = structure.billOf(productId);
        if (!found)
            return true;
        if (!found->overflow.isEmpty()) {
            error = found->overflow;
            return false;
        }
        madeOfParts = !found->perPiece.empty();
        for (const auto &[part, perPiece] : found->perPiece) {
            MakeNeed line;
            if (!MultiplyChecked(perPiece, qMax<qint64>(count, 0), line.Needed)) {
                error = PartOverflowText();
                return false;
            }
            line.Free = freeByPart.at(size_t(part));
            if (line.Free >= line.Needed)
                continue;
            line.PartName = structure.partNames.at(part);
            lines.append(line);
        }
        std::stable_sort(lines.begin(), lines.end(), [](const MakeNeed &a, const MakeNeed &b) {
            return a.PartName.compare(b.PartName, Qt::CaseInsensitive) < 0;
        });
        return true;
    }

private:
    const MakeStructure &structure;
    std::vector<qint64> freeByPart;
};

// Whole pieces that open purchase orders still bring, by product and variant key.
bool onOrderProductQuantities(IDatabaseConnection &db, QHash<QString, qint64> &onOrder, QString &error)
{
    onOrder.clear();
    const CDBQueryResult lines =
        db.Exec(QStringLiteral(
                    "SELECT ProductID, COALESCE(VariantID, ''), Quantity, Received FROM VL_PurchaseOrderLines "
                    "WHERE ProductID IS NOT NULL AND ProductID <> '' AND OrderID IN (SELECT ID FROM "
                    "VL_PurchaseOrders WHERE Status = ?)"),
                {QStringLiteral("Ordered")});
    if (!lines.Ok) {
        error = lines.Error;
        return false;
    }
    for (const QVariantList &line : lines.Rows) {
        const qint64 outstanding = readThousandths(line.value(2)) - readThousandths(line.value(3));
        if (outstanding <= 0)
            continue;
        onOrder[MakeProductVariantKey(line.value(0).toString(), line.value(1).toString())] +=
            outstanding / OneThousandth;
    }
    return true;
}

struct Template
{
    QString ID;
    QString Name;
};

struct Totals
{
    QHash<QString, qint64> inStock;
    QHash<QString, qint64> free;
    QHash<QString, qint64> beingMade;
    QHash<QString, qint64> onOrder;

    void fill(MakeListRow &row, const QString &key) const
    {
        row.InStock = toInt(inStock.value(key));
        row.Free = toInt(free.value(key));
        row.BeingMade = toInt(beingMade.value(key));
        row.OnOrder = toInt(onOrder.value(key));
    }
};

// A product whose parts count beyond what can be counted spoils its own row only: the row
// says nothing of what the parts make, and the log names the product once per list.
void leaveUncounted(MakeListRow &row, QSet<QString> &uncounted, const QString &reason)
{
    if (!uncounted.contains(row.ProductID)) {
        qCWarning(lcStock).noquote()
            << QStringLiteral("the make list cannot count the parts of product %1: %2").arg(row.ProductID, reason);
        uncounted.insert(row.ProductID);
    }
    row.PartsCounted = false;
    row.CanMake = 0;
    row.ShortOf.clear();
}

bool finishRow(MakeListRow &row, const MakeCapacity &capacity, QHash<QString, qint64> &canMake,
               QSet<QString> &uncounted, QString &error)
{
    row.Below = qMax(row.Level - row.Free, 0);
    row.ToMake = toInt(qMax<qint64>(qint64(row.Below) - row.OnOrder - row.BeingMade, 0));
    // Any other failure (the database's) stays the whole list's.
    const auto overflowed = [&] {
        if (error != PartOverflowText() && error != ProductOverflowText())
            return false;
        leaveUncounted(row, uncounted, error);
        error.clear();
        return true;
    };
    if (uncounted.contains(row.ProductID)) {
        leaveUncounted(row, uncounted, QString());
        return true;
    }
    auto known = canMake.constFind(row.ProductID);
    if (known == canMake.constEnd()) {
        qint64 pieces = 0;
        if (!capacity.makeable(row.ProductID, pieces, error))
            return overflowed();
        known = canMake.insert(row.ProductID, pieces);
    }
    row.CanMake = toInt(known.value());
    if (row.CanMake >= row.ToMake)
        return true;
    QList<MakeNeed> needs;
    bool madeOfParts = false;
    if (!capacity.shortages(row.ProductID, row.ToMake, madeOfParts, needs, error))
        return overflowed();
    if (!madeOfParts) {
        row.ShortOf = NoParts;
        return true;
    }
    QStringList shortOf;
    for (const MakeNeed &need : needs) {
        shortOf.append(QStringLiteral("%1 (needs %2, %3 free)")
                           .arg(need.PartName, FormatFixedDecimal(need.Needed, LevelQuantityScale),
                                FormatFixedDecimal(need.Free, LevelQuantityScale)));
    }
    row.ShortOf = shortOf.join(QStringLiteral(", "));
    return true;
}

} // namespace

struct CMakeListStructure
{
    MakeStructure read;
};

struct CMakeListPartStock
{
    // Thousandths, for every part of the bills (0 for one without a lot).
    QHash<QString, qint64> freeByPart;
};

QString MakeListRow::DisplayName() const
{
    const QString name = NameOrId(ProductName, ProductID);
    return Variant.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, Variant);
}

QJsonObject MakeListRow::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("productId"), ProductID},
        {QStringLiteral("variantId"), VariantID},
        {QStringLiteral("name"), DisplayName()},
        {QStringLiteral("productName"), ProductName},
        {QStringLiteral("variant"), Variant},
        {QStringLiteral("level"), Level},
        {QStringLiteral("inStock"), InStock},
        {QStringLiteral("free"), Free},
        {QStringLiteral("below"), Below},
        {QStringLiteral("beingMade"), BeingMade},
        {QStringLiteral("onOrder"), OnOrder},
        {QStringLiteral("toMake"), ToMake},
        {QStringLiteral("canMake"), PartsCounted ? QJsonValue(CanMake) : QJsonValue(QString())},
        {QStringLiteral("availableToSell"), PartsCounted ? QJsonValue(qint64(CanMake) + Free) : QJsonValue(QString())},
        {QStringLiteral("shortOf"), ShortOf},
        {QStringLiteral("templateId"), TemplateID},
        {QStringLiteral("templateName"), TemplateName},
    };
}

std::shared_ptr<const CMakeListStructure> ReadMakeListStructure(IDatabaseConnection &db, QString &error)
{
    auto structure = std::make_shared<CMakeListStructure>();
    MakeStructure &read = structure->read;
    const CDBQueryResult products = db.Exec(QStringLiteral("SELECT ID, Name, StockLevel FROM VL_Products"));
    const CDBQueryResult variants =
        db.Exec(QStringLiteral("SELECT ID, ProductID, Attributes, StockLevel FROM VL_ProductVariants"));
    for (const CDBQueryResult *result : {&products, &variants}) {
        if (!result->Ok) {
            error = result->Error;
            return nullptr;
        }
    }
    read.products = products.Rows;
    read.variants = variants.Rows;
    QHash<QString, QString> productNames;
    QStringList withLevel;
    for (const QVariantList &row : products.Rows) {
        productNames.insert(row.value(0).toString(), row.value(1).toString());
        if (WholeNumberOrZero(row.value(2).toString()) > 0)
            withLevel.append(row.value(0).toString());
    }
    for (const QVariantList &row : variants.Rows) {
        if (WholeNumberOrZero(row.value(3).toString()) > 0)
            withLevel.append(row.value(1).toString());
    }
    if (!read.read(db, productNames, withLevel, error))
        return nullptr;
    return structure;
}

std::shared_ptr<const CMakeListStructure> RenamedInMakeListStructure(IDatabaseConnection &db,
                                                                     const CMakeListStructure &kept,
                                                                     const QStringList &partIds, QString &error)
{
    auto renamed = std::make_shared<CMakeListStructure>(kept);
    MakeStructure &read = renamed->read;
    // The bills' numbers of the parts named, in one pass over the bills' parts (thousands).
    const QSet<QString> named(partIds.cbegin(), partIds.cend());
    QStringList billed;
    QList<qsizetype> numbers;
    for (qsizetype number = 0; number < read.partIds.size(); ++number) {
        if (named.contains(read.partIds.at(number))) {
            billed.append(read.partIds.at(number));
            numbers.append(number);
        }
    }
    // One statement for all of them: a run of renames can name a few hundred parts.
    QHash<QString, QString> names;
    const auto nameOf = [&names](const QVariantList &row) {
        names.insert(row.value(0).toString(), row.value(1).toString());
        return true;
    };
    if (!ExecOverKeyTable(db, QStringLiteral("SELECT P.PartID, P.Name FROM K JOIN VL_Parts P ON P.PartID = K.Key"),
                          billed, {}, nameOf, error))
        return nullptr;
    for (qsizetype i = 0; i < billed.size(); ++i)
        read.partNames[numbers.at(i)] = names.value(billed.at(i), billed.at(i));
    return renamed;
}

qsizetype MakeListStructureBytes(const CMakeListStructure &structure)
{
    return structure.read.bytes();
}

const QStringList &MakeListStructureTables()
{
    static const QStringList tables = {QStringLiteral("VL_Products"), QStringLiteral("VL_ProductVariants"),
                                       QStringLiteral("VL_ProductParts"), QStringLiteral("VL_ProductComponents"),
                                       PartNamesVersion};
    return tables;
}

std::shared_ptr<const CMakeListPartStock> ReadMakeListPartStock(IDatabaseConnection &db,
                                                                const CMakeListStructure &structure, QString &error)
{
    auto stock = std::make_shared<CMakeListPartStock>();
    QHash<QString, qint64> &freeByPart = stock->freeByPart;
    const QStringList &partIds = structure.read.partIds;
    freeByPart.reserve(partIds.size());
    for (const QString &partId : partIds)
        freeByPart.insert(partId, 0);
    const auto lot = [&](const QVariantList &row) {
        const auto part = freeByPart.find(row.value(0).toString());
        if (part != freeByPart.end())
            *part += lotFreeThousandths(row.value(1), row.value(2));
        return true;
    };
    if (!ExecOverSortedKeys(
            db,
            QStringLiteral(
                "SELECT I.PartID, I.Quantity, I.Reserved FROM K JOIN VL_PartInventory I ON I.PartID = K.Key"),
            partIds, lot, error))
        return nullptr;
    return stock;
}

std::shared_ptr<const CMakeListPartStock> LotsChangedInMakeListPartStock(IDatabaseConnection &db,
                                                                         const CMakeListPartStock &kept,
                                                                         const QList<CRowChange> &changes,
                                                                         QString &error)
{
    // Each lot as it was when the stock was kept: the columns before its first change, when that
    // change was of the lot under this key (not one added, nor given this key).
    QStringList lots;
    QHash<QString, QVariantList> wasByLot;
    for (const CRowChange &change : changes) {
        QStringList keys = {change.RowKey};
        if (!change.Before.isEmpty())
            keys.append(change.Before.constFirst().toString());
        for (const QString &lot : std::as_const(keys)) {
            if (lots.contains(lot))
                continue;
            lots.append(lot);
            if (change.Before.size() >= 4 && change.Before.constFirst().toString() == lot)
                wasByLot.insert(lot, change.Before);
        }
    }
    auto changed = std::make_shared<CMakeListPartStock>(kept);
    QHash<QString, qint64> &freeByPart = changed->freeByPart;
    const auto add = [&freeByPart](const QVariant &partId, const QVariant &quantity, const QVariant &reserved,
                                   int sign) {
        const auto part = freeByPart.find(partId.toString());
        if (part != freeByPart.end())
            *part += sign * lotFreeThousandths(quantity, reserved);
    };
    // The lots as they were out, as they are (none of those removed) in.
    for (const QVariantList &was : std::as_const(wasByLot))
        add(was.at(1), was.at(2), was.at(3), -1);
    const auto now = [&add](const QVariantList &row) {
        add(row.value(0), row.value(1), row.value(2), 1);
        return true;
    };
    if (!ExecOverKeyTable(db,
                          QStringLiteral("SELECT I.PartID, I.Quantity, I.Reserved FROM K JOIN VL_PartInventory I ON "
                                         "I.InventoryID = K.Key"),
                          lots, {}, now, error))
        return nullptr;
    return changed;
}

qsizetype MakeListPartStockBytes(const CMakeListPartStock &stock)
{
    qsizetype total = 0;
    for (auto part = stock.freeByPart.cbegin(); part != stock.freeByPart.cend(); ++part)
        total += 64 + 2 * part.key().size();
    return total;
}

const QStringList &MakeListPartStockTables()
{
    // The bills name the parts; the parts' names play no part.
    static const QStringList tables = {QStringLiteral("VL_Products"), QStringLiteral("VL_ProductVariants"),
                                       QStringLiteral("VL_ProductParts"), QStringLiteral("VL_ProductComponents"),
                                       PartStockVersion};
    return tables;
}

bool BuildMakeList(IDatabaseConnection &db, QList<MakeListRow> &rows, QString &error)
{
    const std::shared_ptr<const CMakeListStructure> structure = ReadMakeListStructure(db, error);
    if (!structure)
        return false;
    const std::shared_ptr<const CMakeListPartStock> stock = ReadMakeListPartStock(db, *structure, error);
    return stock && BuildMakeList(db, *structure, *stock, rows, error);
}

bool BuildMakeList(IDatabaseConnection &db, const CMakeListStructure &kept, const CMakeListPartStock &partStock,
                   QList<MakeListRow> &rows, QString &error)
{
    rows.clear();
    const MakeStructure &structure = kept.read;
    const CDBQueryResult stock = db.Exec(
        QStringLiteral("SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity), SUM(Quantity - Reserved) FROM "
                       "VL_ProductInventory GROUP BY ProductID, COALESCE(VariantID, '')"));
    // From the few templates that make a product to their assemblies through the assemblies'
    // index of templates: SQLite, left to choose, read every assembly (CROSS JOIN keeps its order).
    const CDBQueryResult beingMade = db.Exec(
        QStringLiteral("SELECT T.ProductID, COALESCE(T.VariantID, ''), A.Quantity, (SELECT O.Quantity FROM "
                       "VL_AssemblyTemplateOutputs O WHERE O.TemplateID = T.ID AND O.PartID = T.PartID) FROM "
                       "VL_AssemblyTemplates T %1 VL_Assemblies A ON A.TemplateID = T.ID WHERE A.Status <> ? AND "
                       "T.ProductID IS NOT NULL AND T.ProductID <> ''")
            .arg(db.DriverName() == QLatin1String("QSQLITE") ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN")),
        {QStringLiteral("Built")});
    const CDBQueryResult templates =
        db.Exec(QStringLiteral("SELECT ID, Name, ProductID, COALESCE(VariantID, '') FROM VL_AssemblyTemplates WHERE "
                               "ProductID IS NOT NULL AND ProductID <> '' ORDER BY LOWER(Name), ID"));
    for (const CDBQueryResult *result : {&stock, &beingMade, &templates}) {
        if (!result->Ok) {
            error = result->Error;
            return false;
        }
    }

    Totals byKey;
    Totals byProduct;
    for (const QVariantList &row : stock.Rows) {
        const QString productId = row.value(0).toString();
        const QString key = MakeProductVariantKey(productId, row.value(1).toString());
        const qint64 inStock = WholeNumberOrZero(row.value(2).toString());
        const qint64 free = WholeNumberOrZero(row.value(3).toString());
        byKey.inStock[key] += inStock;
        byKey.free[key] += free;
        byProduct.inStock[productId] += inStock;
        byProduct.free[productId] += free;
    }
    for (const QVariantList &row : beingMade.Rows) {
        const QString productId = row.value(0).toString();
        const qint64 pieces = piecesBeingMade(row.value(2), row.value(3));
        byKey.beingMade[MakeProductVariantKey(productId, row.value(1).toString())] += pieces;
        byProduct.beingMade[productId] += pieces;
    }
    if (!onOrderProductQuantities(db, byKey.onOrder, error))
        return false;
    for (auto line = byKey.onOrder.cbegin(); line != byKey.onOrder.cend(); ++line) {
        QString productId, variantId;
        SplitProductVariantKey(line.key(), productId, variantId);
        byProduct.onOrder[productId] += line.value();
    }

    QHash<QString, QString> productNames;
    for (const QVariantList &row : structure.products)
        productNames.insert(row.value(0).toString(), row.value(1).toString());
    // The first template by name that makes each product and variant.
    QHash<QString, Template> templateOf;
    for (const QVariantList &row : templates.Rows) {
        const QString key = MakeProductVariantKey(row.value(2).toString(), row.value(3).toString());
        if (!templateOf.contains(key))
            templateOf.insert(key, {row.value(0).toString(), row.value(1).toString()});
    }

    const MakeCapacity capacity(structure, partStock.freeByPart);
    QHash<QString, qint64> canMake;
    QSet<QString> uncounted;
    const auto addRow = [&](MakeListRow row, const QString &key, const Totals &totals) {
        totals.fill(row, key);
        const Template found = templateOf.value(MakeProductVariantKey(row.ProductID, row.VariantID));
        row.TemplateID = found.ID;
        row.TemplateName = found.Name;
        if (!finishRow(row, capacity, canMake, uncounted, error))
            return false;
        rows.append(row);
        return true;
    };
    for (const QVariantList &product : structure.products) {
        MakeListRow row;
        row.Level = toInt(WholeNumberOrZero(product.value(2).toString()));
        if (row.Level <= 0)
            continue;
        row.ProductID = product.value(0).toString();
        row.ProductName = product.value(1).toString();
        if (!addRow(row, row.ProductID, byProduct))
            return false;
    }
    for (const QVariantList &variant : structure.variants) {
        MakeListRow row;
        row.Level = toInt(WholeNumberOrZero(variant.value(3).toString()));
        if (row.Level <= 0)
            continue;
        row.VariantID = variant.value(0).toString();
        row.ProductID = variant.value(1).toString();
        row.ProductName = productNames.value(row.ProductID);
        row.Variant = variant.value(2).toString();
        if (!addRow(row, MakeProductVariantKey(row.ProductID, row.VariantID), byKey))
            return false;
    }

    // Each row's name made once, not at each of the thousands of comparisons.
    struct Place
    {
        bool below;
        QString name;
        qsizetype row;
    };
    std::vector<Place> order;
    order.reserve(size_t(rows.size()));
    for (qsizetype row = 0; row < rows.size(); ++row)
        order.push_back({rows.at(row).Below > 0, rows.at(row).DisplayName(), row});
    std::stable_sort(order.begin(), order.end(), [](const Place &a, const Place &b) {
        if (a.below != b.below)
            return a.below;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<MakeListRow> sorted;
    sorted.reserve(rows.size());
    for (const Place &place : order)
        sorted.append(std::move(rows[place.row]));
    rows = std::move(sorted);
    return true;
}

const QStringList &MakeListTables()
{
    // The make list reads the products and their bills of parts, the names of the parts and
    // the free stock of the lots these name, and what is on order or being made: every
    // versioned table but the parts' other columns, the lots' places and notes and the parts'
    // suppliers.
    static const QStringList tables = [] {
        QStringList read = VersionedTables();
        read.removeAll(QStringLiteral("VL_Parts"));
        read.removeAll(QStringLiteral("VL_PartInventory"));
        read.removeAll(QStringLiteral("VL_Suppliers"));
        read.removeAll(QStringLiteral("VL_PartSuppliers"));
        return read + QStringList{PartNamesVersion, PartStockVersion};
    }();
    return tables;
}

QString MakeListSummaryText(const QList<MakeListRow> &rows)
{
    if (rows.isEmpty())
        return QStringLiteral("No product has a stock level.");
    const qsizetype below =
        std::count_if(rows.cbegin(), rows.cend(), [](const MakeListRow &row) { return row.Below > 0; });
    const bool one = rows.size() == 1;
    const QString first =
        one ? QStringLiteral("1 product has a stock level")
            : QStringLiteral("%1 products and variants have a stock level").arg(QString::number(rows.size()));
    QString second;
    if (below == 0)
        second = one ? QStringLiteral("there are enough of it") : QStringLiteral("there are enough of all of them");
    else if (below == 1)
        second = one ? QStringLiteral("it is below it") : QStringLiteral("1 is below it");
    else
        second = QStringLiteral("%1 are below it").arg(QString::number(below));
    return QStringLiteral("%1; %2.").arg(first, second);
}

namespace {

// What the make list reads of the catalogue, kept through the writes of the stock. Parts renamed
// (or of another key, added or gone) since: the kept one with the names of those parts' keys
// read again, not every bill and the names of all their parts.
std::shared_ptr<const CMakeListStructure> keptMakeListStructure(IDatabaseConnection &db, QString &error)
{
    const auto renamed = [&](const CMakeListStructure &before, const QList<CRowChange> &changes) {
        QStringList partIds;
        for (const CRowChange &change : changes) {
            partIds.append(change.RowKey);
            if (!change.Before.isEmpty())
                partIds.append(change.Before.constFirst().toString());
        }
        partIds.removeDuplicates();
        return RenamedInMakeListStructure(db, before, partIds, error);
    };
    return KeptOrCarried<CMakeListStructure>(
        db, KeptAnswerKey::MakeListStructure, MakeListStructureTables(), PartNamesVersion, renamed,
        [&] { return ReadMakeListStructure(db, error); }, &MakeListStructureBytes);
}

// The free stock of the bills' parts, the list's widest read, kept on its own too: through parts
// renamed and every write of the product side. Changes of a few lots bring it up to date with
// those lots alone, not the lots of thousands of parts.
std::shared_ptr<const CMakeListPartStock> keptMakeListPartStock(IDatabaseConnection &db,
                                                                const CMakeListStructure &structure, QString &error)
{
    const auto lotsChanged = [&](const CMakeListPartStock &before, const QList<CRowChange> &changes) {
        return LotsChangedInMakeListPartStock(db, before, changes, error);
    };
    return KeptOrCarried<CMakeListPartStock>(
        db, KeptAnswerKey::MakeListPartStock, MakeListPartStockTables(), PartStockVersion, lotsChanged,
        [&] { return ReadMakeListPartStock(db, structure, error); }, &MakeListPartStockBytes);
}

} // namespace

bool MakeListAnswer(IDatabaseConnection &db, QByteArray &answer, QString &error)
{
    // The list reads every product with a stock level and all it takes: worked out once per
    // version of those tables, not at every request.
    CKeptAnswer kept(db, KeptAnswerKey::MakeList, MakeListTables());
    const QVariant known = kept.Kept();
    if (known.isValid()) {
        answer = known.toByteArray();
        return true;
    }
    const std::shared_ptr<const CMakeListStructure> structure = keptMakeListStructure(db, error);
    if (!structure)
        return false;
    const std::shared_ptr<const CMakeListPartStock> stock = keptMakeListPartStock(db, *structure, error);
    if (!stock)
        return false;
    QList<MakeListRow> rows;
    if (!BuildMakeList(db, *structure, *stock, rows, error))
        return false;
    QJsonArray list;
    int below = 0;
    for (const MakeListRow &row : rows) {
        list.append(row.ToJson());
        if (row.Below > 0)
            ++below;
    }
    answer = QJsonDocument(QJsonObject{
                               {QStringLiteral("rows"), list},
                               {QStringLiteral("below"), below},
                               {QStringLiteral("summary"), MakeListSummaryText(rows)},
                           })
                 .toJson(QJsonDocument::Compact);
    kept.Keep(answer, answer.size());
    return true;
}
