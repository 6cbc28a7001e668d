/*
 * Works out three money reports: the margins of products and variants, the value of the finished
 * stock, and the sales of a year by month. Prices are parsed into whole cents, summed in 64 bits
 * that stop at the limits instead of wrapping, and turned back into text for the rows. Margins and
 * sales each run as a state object whose Unit does one stage or one batch and then moves the stage
 * on, so a caller can spread the work; ProductMargins and ProductSalesOfYear step the same objects
 * to the end in one call. Margins and finished stock both build on SumProductStock, which adds up
 * the lots per product and variant and per product.
 */
#include "server/sales/moneyreports.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/machinetexts.h"
#include "server/production/costviews.h"
#include "server/sales/currency.h"
#include "server/stock/billofparts.h"
#include "server/stock/productlots.h"
#include "shared/jsontext.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();

// Stands between product ID and name in the keys of SalesRows, so that two pairs whose joined
// texts would be alike, such as "A" with "BC" and "AB" with "C", keep separate rows.
const QChar MoneyKeySeparator(0x1F);

// Sums that cannot wrap: figures this large are nonsense, but they must not be undefined.
void AddSaturated(qint64 &sum, qint64 value)
{
    // The builtin stores the wrapped sum even when it reports an overflow, so the next line must
    // replace it. An addition overflows only when both sides have the same sign, so the sign of
    // value tells which limit was passed.
    if (__builtin_add_overflow(sum, value, &sum))
        sum = value > 0 ? Largest : Smallest;
}

qint64 Clamped(__int128 value)
{
    return value > Largest ? Largest : value < Smallest ? Smallest : qint64(value);
}

// (2 × total + count) / (2 × count): the share of one, rounded half up.
qint64 HalfUpShare(qint64 total, qint64 count)
{
    // A total of 250 over 4 is (500 + 4) / 8 = 63, for 62.5. The count must be above zero, so
    // callers test it first. The division cuts towards zero, so this rounds half up for totals of
    // zero or more; a signed sum goes in as its magnitude and gets its sign back afterwards.
    return Clamped((2 * __int128(total) + count) / (2 * __int128(count)));
}

bool MoneyCaseBlindLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// A read that failed names its error; the first of several in the order given.
bool FirstFailure(std::initializer_list<const CDBQueryResult *> reads, QString &error)
{
    // Returns true when a read failed, the opposite sense of the reading functions here, so
    // callers return false on true. The error text is left alone when all reads went well.
    for (const CDBQueryResult *read : reads) {
        if (!read->Ok) {
            error = read->Error;
            return true;
        }
    }
    return false;
}

QString BasisShelf()
{
    return QStringLiteral("the stock on the shelf");
}

QString BasisParts()
{
    return QStringLiteral("its parts, as they cost now");
}

// The costs of parts bought in, as the estimate of one part's cost values them: the sums of
// the costed lots of the parts that the products without costed stock of their own take,
// read once for all of them (no other part's lots).
class PartCosts
{
public:
    explicit PartCosts(IDatabaseConnection &db) : db(db), bill(db) { }

    // Reads the bills of the products that Need will break down, and of what they are made
    // of, at once: no other product's.
    bool ReadBills(const QStringList &productIds, QString &error) { return bill.ReadFor(productIds, error); }

    // Breaks the product down into what one piece of it takes, for CostOfOne, from the bills
    // ReadBills read. A bill that names no part, or is too large to count, leaves its cost
    // not known.
    void Need(const QString &productId)
    {
        // One piece is broken down, so the quantities kept are those for a single product and
        // CostOfOne needs no division.
        PartQuantities needs;
        QStringList path;
        QString overflow;
        if (!bill.Add(productId, 1, path, needs, overflow) || needs.isEmpty())
            return;
        // A set, because several products may take the same part and its lots should be read and
        // summed once.
        for (auto need = needs.cbegin(); need != needs.cend(); ++need)
            wanted.insert(need.key());
        // Reached only by a usable breakdown. CostOfOne takes a product without an entry here as
        // one whose cost is not known.
        kept.insert(productId, needs);
    }

    // The parts the products Need broke down take, each once.
    QStringList Wanted() const { return QStringList(wanted.cbegin(), wanted.cend()); }

    // The costed lots of those of the wanted parts given.
    bool ReadLots(const QStringList &partIds, QString &error)
    {
        return ExecWithKeyList(
            db, QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory WHERE PartID IN (%1)"), partIds,
            [this](const QVariantList &row) {
                const QString quantityText = BindText(row.value(1).toString());
                const QString unitCost = BindText(row.value(2).toString());
                // Quantities are held in thousandths: "2.5" becomes 2500. A text that cannot be
                // read counts as zero, and the lot is then passed over below.
                qint64 quantity = 0;
                if (!ParseFixedDecimal(quantityText, 3, quantity))
                    quantity = 0;
                qint64 cents = 0;
                // A lot without a cost, a quantity or a value that can be worked out is left out
                // of both sums. Adding its quantity alone would pull the average cost of the part
                // down.
                if (unitCost.isEmpty() || quantity <= 0 || !LineValueCents(quantityText, unitCost, cents))
                    return true;
                CDBPartLots &sums = lots[BindText(row.value(0).toString())];
                AddSaturated(sums.costedQuantity, quantity);
                AddSaturated(sums.costedValue, cents);
                return true;
            },
            error);
    }

    // What one piece of a product Need broke down costs made of its parts at their current
    // cost: known only when every part it takes has costed stock.
    void CostOfOne(const QString &productId, qint64 &cents, bool &known) const
    {
        // The result is set to "not known" first and to known only after the last part, so each
        // early return leaves zero cents and false.
        cents = 0;
        known = false;
        const auto needs = kept.constFind(productId);
        if (needs == kept.cend())
            return;
        qint64 sum = 0;
        for (auto need = needs->cbegin(); need != needs->cend(); ++need) {
            qint64 value = 0;
            // A negative need counts as zero. A part without costed lots gets empty sums from the
            // look-up, and one such part makes the whole cost unknown. An overflow does the same
            // here, rather than stopping at the limit: a cut-off cost would look like a real one.
            if (!CostAtAverage(qMax<qint64>(need.value(), 0), lots.value(need.key()), value)
                || __builtin_add_overflow(sum, value, &sum))
                return;
        }
        cents = sum;
        known = true;
    }

private:
    IDatabaseConnection &db;
    CBillOfParts bill;
    QSet<QString> wanted;
    // Parts and quantities for one piece, by product ID; filled by Need and read by CostOfOne.
    QHash<QString, PartQuantities> kept;
    QHash<QString, CDBPartLots> lots; // the sums only
};

// A variant as read for the margins. An empty retailPrice means that the product's price applies.
struct VariantRow
{
    QString id;
    QString productId;
    QString attributes;
    QString retailPrice;
};

// Adds one row per variant, in the order given. The product's price and cost stand in where the
// variant has none of its own. The product passed must not be an element of rows, because
// appending can move the elements; MakeRows passes its local row.
void AppendVariantRows(const QList<VariantRow> &variants, const ProductMarginRow &product, bool costKnown, qint64 cost,
                       const QString &basis, const ProductStockSumsByKey &byKey, QList<ProductMarginRow> &rows,
                       const QString &productName)
{
    for (const VariantRow &variant : variants) {
        ProductMarginRow row;
        row.productId = product.productId;
        row.variantId = variant.id;
        row.name = ProductVariantDisplayName(productName, variant.attributes);
        row.retailPrice = variant.retailPrice.isEmpty() ? product.retailPrice : variant.retailPrice;
        row.vendorPrice = product.vendorPrice;
        // A variant without any lot is not in the map and gets empty sums, which leads to the
        // product's cost.
        const ProductStockSums own = byKey.value(MakeProductVariantKey(product.productId, variant.id));
        // The variant's own shelf cost goes before the product's: 3 costed pieces worth 1000 cents
        // give (2000 + 3) / 6 = 333 cents each. Otherwise the cost and its basis are taken over
        // from the product, known or not.
        if (own.costedPieces > 0)
            FillMarginRow(row, true, HalfUpShare(own.cost, own.costedPieces), BasisShelf());
        else
            FillMarginRow(row, costKnown, cost, basis);
        rows.append(row);
    }
}

// The signed tenths of a percent text ("-12.5" is -125); false for an empty text.
bool PercentTenths(const QString &percent, qint64 &tenths)
{
    // The minus is taken off before the parse and put back on the result, the reverse of what
    // TenthsText does.
    const bool negative = percent.startsWith(QLatin1Char('-'));
    if (!ParseFixedDecimal(negative ? percent.mid(1) : percent, 1, tenths))
        return false;
    tenths = negative ? -tenths : tenths;
    return true;
}

// Takes the magnitude and the sign apart, because the whole part of a small negative figure is 0
// and would lose the sign: true with 5 gives "-0.5". The tenths must not be negative.
QString TenthsText(bool negative, qint64 tenths)
{
    return QStringLiteral("%1%2.%3").arg(negative ? QStringLiteral("-") : QString()).arg(tenths / 10).arg(tenths % 10);
}

} // namespace

QString ProductsAndVariantsText(qint64 count)
{
    return CountText(count, QStringLiteral("product or variant"), QStringLiteral("products and variants"));
}

QString ProductVariantDisplayName(const QString &name, const QString &attributes)
{
    return attributes.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, attributes);
}

QString FormatSignedCents(qint64 cents)
{
    if (cents >= 0)
        return FormatCents(cents);
    // The smallest 64-bit number has no positive counterpart, so negating it would overflow. It is
    // shown as the largest number with a minus, one cent off.
    return QLatin1Char('-') + FormatCents(cents == Smallest ? Largest : -cents);
}

// One pass over the lots fills both maps: each lot counts under its product and variant and again
// under its product alone, so a product's sums take in those of its variants. Both maps are
// emptied first, and they hold the full sums only when this returns true.
bool SumProductStock(IDatabaseConnection &db, ProductStockSumsByKey &byKey, ProductStockSumsByKey &byProduct,
                     QString &error)
{
    byKey.clear();
    byProduct.clear();
    return db.ExecEach(
        QStringLiteral("SELECT ProductID, VariantID, Quantity, Reserved, UnitCost FROM VL_ProductInventory"), {},
        [&](const QVariantList &row) {
            const QString productId = BindText(row.value(0).toString());
            const qint64 quantity = WholeNumberOrZero(row.value(2).toString());
            const qint64 reserved = WholeNumberOrZero(row.value(3).toString());
            const QString unitCost = row.value(4).toString().trimmed();
            qint64 value = 0;
            // Costed means that the lot has a unit cost and that its value could be worked out; a
            // cost text that cannot be read is treated like a missing one.
            const bool costed = !unitCost.isEmpty() && LineValueCents(QString::number(quantity), unitCost, value);
            // The two pointers lead into different hashes, so making the second entry cannot move
            // the first. Either entry is made here when its first lot comes by.
            for (ProductStockSums *sums :
                 {&byKey[MakeProductVariantKey(productId, BindText(row.value(1).toString()))], &byProduct[productId]}) {
                AddSaturated(sums->pieces, quantity);
                // Subtracted in 128 bits so that extreme figures cannot overflow. The result is
                // negative when more is reserved than the lot holds.
                AddSaturated(sums->free, Clamped(__int128(quantity) - reserved));
                // Pieces and value go up together, so cost over costedPieces is an average of
                // costed lots alone. With 10 pieces at 2.50 and 4 without a cost, pieces is 14,
                // costedPieces 10 and cost 2500, which makes 250 cents each, and complete turns
                // false. An empty lot without a cost does not spoil complete.
                if (costed) {
                    AddSaturated(sums->costedPieces, quantity);
                    AddSaturated(sums->cost, value);
                } else if (quantity >= 1) {
                    sums->complete = false;
                }
            }
            return true;
        },
        error);
}

// Needs retailPrice set beforehand; the fields it works out are cleared first, so a row can be
// filled again. It goes as far as the figures allow: a known cost is shown even without a price,
// and the note names the first thing missing, the price before the cost.
void FillMarginRow(ProductMarginRow &row, bool costKnown, qint64 cost, const QString &basis)
{
    row.cost.clear();
    row.basis.clear();
    row.margin.clear();
    row.percent.clear();
    row.note.clear();
    if (costKnown) {
        row.cost = FormatSignedCents(cost);
        row.basis = basis;
    }
    qint64 retail = 0;
    if (!ParseFixedDecimal(row.retailPrice.trimmed(), 2, retail)) {
        row.note = QStringLiteral("It has no retail price.");
        return;
    }
    if (!costKnown) {
        row.note = QStringLiteral(
            "What it costs is not known: none is on the shelf with a cost, and its parts do not say one.");
        return;
    }
    // Worked out in 128 bits, as the difference of two 64-bit figures may not fit in one. The
    // margin text is cut to the limits, while the percent below uses the full figure.
    const __int128 margin = __int128(retail) - cost;
    row.margin = FormatSignedCents(Clamped(margin));
    // A price of zero still has a margin in money, but the percent divides by the price and stays
    // empty.
    if (retail <= 0)
        return;
    const __int128 magnitude = margin < 0 ? -margin : margin;
    // The share of the retail price in tenths of a percent, half up. At 30.00 retail and 10.00
    // cost the magnitude is 2000, so (4000000 + 3000) / 6000 = 667, shown as "66.7".
    const qint64 tenths = Clamped((magnitude * 2000 + retail) / (2 * __int128(retail)));
    // The minus is dropped when the loss rounds to zero tenths, which would otherwise read "-0.0".
    row.percent = TenthsText(margin < 0 && tenths > 0, tenths);
}

// The work behind the margins, one stage after the other: products with their variants, stock
// sums, bills, part lots, rows. The order matters, as the stock tells which products need a bill,
// the bills tell which parts need their lots, and the rows need all of it. The position at is
// shared by the batched stages and must be back at zero when one begins.
struct ProductMarginsState
{
    enum class Stage { Products, Stock, Bills, Lots, Rows, Done };

    ProductMarginsState(IDatabaseConnection &db, const QString &currency) : db(db), currency(currency), parts(db) { }

    // One read, batch of bills, of lots or of rows; false with the failing read's error text.
    bool Unit(int /*ms*/, QString &error)
    {
        switch (stage) {
        case Stage::Products:
            return ReadProducts(error);
        case Stage::Stock:
            if (!SumProductStock(db, byKey, byProduct, error))
                return false;
            for (int row = 0; row < products.Rows.size(); ++row) {
                const QString productId = RowText(products, row, 0);
                // Products with a costed piece on the shelf take their cost from there, so no bill
                // is read for them.
                if (byProduct.value(productId).costedPieces <= 0)
                    uncosted.append(productId);
            }
            stage = Stage::Bills;
            return true;
        case Stage::Bills:
            return ReadBills(error);
        case Stage::Lots:
            return ReadLots(error);
        case Stage::Rows:
            MakeRows();
            return true;
        case Stage::Done:
            return true;
        }
        return true;
    }

    bool ReadProducts(QString &error)
    {
        // This order is the order of the rows in the answer. Name and ID after the lower-case name
        // settle ties, so equal data gives the same list each time.
        products = db.Exec(QStringLiteral(
            "SELECT ID, Name, RetailPrice, VendorPrice FROM VL_Products ORDER BY LOWER(Name), Name, ID"));
        const CDBQueryResult variants =
            db.Exec(QStringLiteral("SELECT ID, ProductID, Attributes, RetailPrice FROM VL_ProductVariants ORDER BY "
                                   "LOWER(Attributes), Attributes, ID"));
        if (FirstFailure({&products, &variants}, error))
            return false;
        // The variants of each product in their read order: one pass instead of one per product.
        for (int row = 0; row < variants.Rows.size(); ++row) {
            const QString productId = RowText(variants, row, 1);
            // A variant whose product ID is not among the products ends up here too, but gets no
            // row, because MakeRows looks variants up by the products it goes through.
            variantsOf[productId].append(
                {RowText(variants, row, 0), productId, RowText(variants, row, 2), RowText(variants, row, 3).trimmed()});
        }
        rows.reserve(products.Rows.size() + variants.Rows.size());
        stage = Stage::Stock;
        return true;
    }

    // The products without costed stock are costed from their parts: their bills a batch of
    // products at a time, then the lots of the parts they take, a batch of parts at a time.
    bool ReadBills(QString &error)
    {
        // The local list hides the member of the same name already in its own initializer, hence
        // this->. With no uncosted products the batch is empty and the stage moves on after one
        // pass.
        const QStringList batch = uncosted.mid(at, this->batch);
        if (!parts.ReadBills(batch, error))
            return false;
        for (const QString &productId : batch)
            parts.Need(productId);
        at += batch.size();
        if (at >= uncosted.size()) {
            uncosted = QStringList();
            // Taken only after the last batch of bills, when the set of parts is complete; asking
            // after each batch would read a shared part's lots more than once.
            wanted = parts.Wanted();
            at = 0;
            stage = Stage::Lots;
        }
        return true;
    }

    bool ReadLots(QString &error)
    {
        if (!parts.ReadLots(wanted.mid(at, batch), error))
            return false;
        // May step past the end of the list; the test below allows for that, and at goes back to
        // zero for the rows.
        at += batch;
        if (at >= wanted.size()) {
            wanted = QStringList();
            at = 0;
            stage = Stage::Rows;
            // The JSON is opened here, once, before the first batch of rows. MakeRows adds to the
            // open array and closes it after the last product. The keys go in sorted order:
            // currency, rows, summary.
            if (write) {
                // Only a guess at the size, so that the text seldom has to grow; a longer body is
                // still written in full.
                json.reserve(320 * (products.Rows.size() + 1));
                json.beginObject();
                json.key(QLatin1StringView("currency"));
                json.string(currency);
                json.key(QLatin1StringView("rows"));
                json.beginArray();
            }
        }
        return true;
    }

    // The rows of a batch of products, each followed by its variants'.
    void MakeRows()
    {
        // Marks where this batch begins in rows, which holds the rows of earlier batches as well,
        // so that each row is written to the JSON once.
        const qsizetype first = rows.size();
        const int end = qMin(products.Rows.size(), at + batch);
        for (; at < end; ++at) {
            ProductMarginRow row;
            row.productId = RowText(products, at, 0);
            row.name = NameOrId(RowText(products, at, 1), row.productId);
            row.retailPrice = RowText(products, at, 2).trimmed();
            row.vendorPrice = RowText(products, at, 3).trimmed();
            const ProductStockSums stock = byProduct.value(row.productId);
            bool known = stock.costedPieces > 0;
            qint64 cost = 0;
            QString basis = BasisShelf();
            if (known) {
                cost = HalfUpShare(stock.cost, stock.costedPieces);
            } else {
                // Sets both cost and known. When the parts give no cost, known stays false and
                // FillMarginRow leaves out the basis chosen here.
                parts.CostOfOne(row.productId, cost, known);
                basis = BasisParts();
            }
            FillMarginRow(row, known, cost, basis);
            rows.append(row);
            // Called after the product's own row is filled, since the variants fall back on its
            // prices, and right after it is appended, so that they follow it in the list.
            AppendVariantRows(variantsOf.value(row.productId), row, known, cost, basis, byKey, rows, row.name);
        }
        if (write) {
            for (qsizetype row = first; row < rows.size(); ++row)
                WriteProductMarginRow(json, rows.at(row));
        }
        // Products are left: the stage stays at Rows and the next unit goes on from at.
        if (at < products.Rows.size())
            return;
        if (write) {
            json.endArray();
            json.key(QLatin1StringView("summary"));
            // The summary needs the rows of all batches, which is why they are kept in the list
            // even after they are written.
            json.string(ProductMarginsSummary(rows));
            json.endObject();
            body = json.take();
        }
        stage = Stage::Done;
    }

    IDatabaseConnection &db;
    const QString currency;
    // False when only the rows are wanted, as in ProductMargins. It must be set before the first
    // step: the Lots stage opens the JSON and the Rows stage goes on with it, so a change in
    // between would leave it half written.
    bool write = true;
    Stage stage = Stage::Products;
    int batch = 512; // products whose bills or rows, or parts whose lots, a unit reads or makes
    int at = 0;      // where the batches have come to
    CDBQueryResult products;
    QHash<QString, QList<VariantRow>> variantsOf;
    ProductStockSumsByKey byKey;
    ProductStockSumsByKey byProduct;
    PartCosts parts;
    QStringList uncosted;
    QStringList wanted;
    QList<ProductMarginRow> rows;
    CJsonText json;
    QByteArray body;
};

// Stands below ProductMarginsState because the template's members work on the complete type.
template class CBodyWriter<ProductMarginsState>;

CProductMarginsWriter::CProductMarginsWriter(IDatabaseConnection &db, const QString &currency)
    : CBodyWriter(std::make_unique<ProductMarginsState>(db, currency))
{ }

void CProductMarginsWriter::SetBatch(int size)
{
    // At least one: with a batch of zero, at would never move and the stages would never end.
    state->batch = qMax(1, size);
}

// Runs the writer's stages without making JSON, so both ways give the same rows; the currency is
// used only in the JSON and stays empty here. On failure rows is empty and error holds the text of
// the failed read.
bool ProductMargins(IDatabaseConnection &db, QList<ProductMarginRow> &rows, QString &error)
{
    rows.clear();
    CProductMarginsWriter margins(db, QString());
    margins.state->write = false;
    while (!margins.Done()) {
        if (!margins.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    error.clear();
    // Moved rather than copied, as the writer ends with this function.
    rows = std::move(margins.state->rows);
    return true;
}

// The average is a plain one over the rows with a percent: a product and each of its variants
// count alike, whatever their prices. "25.0" and "-10.0" sum to 150 tenths, and half of that is
// 75, shown as "7.5%".
QString ProductMarginsSummary(const QList<ProductMarginRow> &rows)
{
    if (rows.isEmpty())
        return QStringLiteral("There are no products.");
    qint64 withPercent = 0;
    qint64 sum = 0;
    for (const ProductMarginRow &row : rows) {
        qint64 tenths = 0;
        if (row.percent.isEmpty() || !PercentTenths(row.percent, tenths))
            continue;
        ++withPercent;
        AddSaturated(sum, tenths);
    }
    const QString counted = ProductsAndVariantsText(rows.size());
    if (withPercent == 0)
        return QStringLiteral("%1; none has both a price and a known cost.").arg(counted);
    // Averaged as a magnitude, because HalfUpShare rounds properly from zero up; TenthsText puts
    // the minus back unless the average rounds to zero.
    const qint64 average = HalfUpShare(sum < 0 ? -sum : sum, withPercent);
    return QStringLiteral("%1; %2 a price and a known cost - on average a margin of %3%.")
        .arg(counted, withPercent == 1 ? QStringLiteral("1 has") : QStringLiteral("%1 have").arg(withPercent),
             TenthsText(sum < 0 && average > 0, average));
}

// Has the same fields as WriteProductMarginRow below; a field added to one belongs in the other
// too.
QJsonObject ProductMarginRowToJson(const ProductMarginRow &row)
{
    return QJsonObject{{QStringLiteral("productId"), row.productId},
                       {QStringLiteral("variantId"), row.variantId},
                       {QStringLiteral("name"), row.name},
                       {QStringLiteral("retailPrice"), row.retailPrice},
                       {QStringLiteral("vendorPrice"), row.vendorPrice},
                       {QStringLiteral("cost"), row.cost},
                       {QStringLiteral("basis"), row.basis},
                       {QStringLiteral("margin"), row.margin},
                       {QStringLiteral("percent"), row.percent},
                       {QStringLiteral("note"), row.note}};
}

void WriteProductMarginRow(CJsonText &json, const ProductMarginRow &row)
{
    // The keys in sorted order, as a QJsonObject writes them.
    const std::pair<const char *, const QString *> fields[] = {
        {"basis", &row.basis},         {"cost", &row.cost},
        {"margin", &row.margin},       {"name", &row.name},
        {"note", &row.note},           {"percent", &row.percent},
        {"productId", &row.productId}, {"retailPrice", &row.retailPrice},
        {"variantId", &row.variantId}, {"vendorPrice", &row.vendorPrice},
    };
    json.beginObject();
    for (const auto &[key, value] : fields)
        json.stringField(key, *value);
    json.endObject();
}

namespace {

struct PricedName
{
    QString name; // of a product; the attributes of a variant
    QString retailPrice;
};

bool ReadPricedNames(IDatabaseConnection &db, QHash<QString, PricedName> &products,
                     QHash<QString, PricedName> &variants, QString &error)
{
    // Row by row: no copy of the tables is held beside the two look-ups.
    const auto into = [](QHash<QString, PricedName> &names) {
        // The inner lambda is used after into has returned. That holds because names is a
        // reference, so what is captured is the caller's hash and not something local to into.
        return [&names](const QVariantList &row) {
            names.insert(BindText(row.value(0).toString()),
                         {BindText(row.value(1).toString()), BindText(row.value(2).toString()).trimmed()});
            return true;
        };
    };
    // The variants are read only when the products were, so error belongs to the first read that
    // failed.
    return db.ExecEach(QStringLiteral("SELECT ID, Name, RetailPrice FROM VL_Products"), {}, into(products), error)
           && db.ExecEach(QStringLiteral("SELECT ID, Attributes, RetailPrice FROM VL_ProductVariants"), {},
                          into(variants), error);
}

} // namespace

// Makes a row for each product and variant with pieces in stock and adds up the totals. The report
// is reset first, and its rows and totals count only when this returns true.
bool FinishedStockValue(IDatabaseConnection &db, FinishedStockReport &report, QString &error)
{
    report = FinishedStockReport();
    QHash<QString, PricedName> products;
    QHash<QString, PricedName> variants;
    if (!ReadPricedNames(db, products, variants, error))
        return false;
    ProductStockSumsByKey byKey;
    ProductStockSumsByKey byProduct;
    if (!SumProductStock(db, byKey, byProduct, error))
        return false;
    qint64 costTotal = 0;
    qint64 retailTotal = 0;
    for (auto entry = byKey.cbegin(); entry != byKey.cend(); ++entry) {
        const ProductStockSums &sums = entry.value();
        // A product or variant whose lots add up to nothing gets no row, and neither its cost nor
        // a missing price touches the totals.
        if (sums.pieces <= 0)
            continue;
        FinishedStockRow row;
        SplitProductVariantKey(entry.key(), row.productId, row.variantId);
        const auto product = products.constFind(row.productId);
        const auto variant = variants.constFind(row.variantId);
        const bool productKnown = product != products.cend();
        const bool variantKnown = variant != variants.cend();
        // Stock can outlast its records: a product not found is named by its ID, and a variant not
        // found leaves the product's name alone.
        row.name = ProductVariantDisplayName(NameOrId(productKnown ? product->name : QString(), row.productId),
                                             variantKnown ? variant->name : QString());
        row.inStock = sums.pieces;
        row.free = sums.free;
        // The cost of the costed lots only; costComplete beside it tells whether pieces without a
        // cost were left out.
        row.costValue = FormatSignedCents(sums.cost);
        row.costComplete = sums.complete;
        // The variant's own price goes first, then the product's, as in the margins. With neither,
        // the price is empty and the parse below fails.
        const QString price = variantKnown && !variant->retailPrice.isEmpty()
                                  ? variant->retailPrice
                                  : (productKnown ? product->retailPrice : QString());
        qint64 cents = 0;
        if (ParseFixedDecimal(price, 2, cents)) {
            // All pieces count, reserved ones too: 5 pieces at "12.50" are 5 × 1250 = 6250 cents,
            // "62.50". Multiplied in 128 bits and cut to the limits.
            const qint64 retail = Clamped(__int128(sums.pieces) * cents);
            row.retailValue = FormatSignedCents(retail);
            AddSaturated(retailTotal, retail);
        } else {
            // The row's retail value is left unset and the total goes without it; this flag brings
            // the matching sentence into FinishedStockSummary.
            report.retailComplete = false;
        }
        AddSaturated(report.pieces, row.inStock);
        AddSaturated(costTotal, sums.cost);
        report.costComplete = report.costComplete && row.costComplete;
        report.rows.append(row);
    }
    // By name; equal names by product, then variant, so the order never depends on the read.
    std::sort(report.rows.begin(), report.rows.end(), [](const FinishedStockRow &a, const FinishedStockRow &b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        if (a.productId != b.productId)
            return a.productId < b.productId;
        return a.variantId < b.variantId;
    });
    report.costValue = FormatSignedCents(costTotal);
    report.retailValue = FormatSignedCents(retailTotal);
    return true;
}

QString FinishedStockSummary(const FinishedStockReport &report, const QString &currency)
{
    if (report.rows.isEmpty())
        return QStringLiteral("No finished product is in stock.");
    QString text = QStringLiteral("The finished stock - %1 of %2 - cost %3 and is %4 at retail prices.")
                       .arg(PiecesText(report.pieces), ProductsAndVariantsText(report.rows.size()),
                            FormatMoney(report.costValue, currency), FormatMoney(report.retailValue, currency));
    if (!report.costComplete)
        text += QStringLiteral(" A lot whose cost is not known counts for nothing.");
    if (!report.retailComplete)
        text += QStringLiteral(" What has no retail price counts for nothing at retail prices.");
    return text;
}

// Counts go out as numbers and money as text, which keeps the cents exact for whoever reads the
// JSON.
void WriteFinishedStockRow(CJsonText &json, const FinishedStockRow &row)
{
    // The keys in sorted order, as a QJsonObject writes them.
    json.beginObject();
    json.key(QLatin1StringView("costComplete"));
    json.boolean(row.costComplete);
    json.key(QLatin1StringView("costValue"));
    json.string(row.costValue);
    json.key(QLatin1StringView("free"));
    json.integer(row.free);
    json.key(QLatin1StringView("inStock"));
    json.integer(row.inStock);
    json.key(QLatin1StringView("name"));
    json.string(row.name);
    json.key(QLatin1StringView("productId"));
    json.string(row.productId);
    json.key(QLatin1StringView("retailValue"));
    json.string(row.retailValue);
    json.key(QLatin1StringView("variantId"));
    json.string(row.variantId);
    json.endObject();
}

namespace {

// The rows of the sales of a year as they are added up: by product and display name in the
// map, and by product and variant text as read, so that a line finds its row without making
// its name again.
struct SalesRows
{
    QHash<QString, QString> productNames;
    QMap<QString, ProductSalesRow> rows;
    // Points at the values in rows. Adding entries to a QMap does not move the others, so the
    // pointers stay good while rows is neither copied nor cleared; a copy would share the data,
    // and the next write would then go to a detached map.
    QHash<QString, QHash<QString, ProductSalesRow *>> byVariant;
    qint64 returned = 0;

    ProductSalesRow &RowOf(const QString &productId, const QString &variant)
    {
        // A reference to the slot itself, null when the pair is new, so setting known below fills
        // the look-up. Later lines of the same product and variant skip the building of the name
        // and the search in the map.
        ProductSalesRow *&known = byVariant[productId][variant];
        if (!known) {
            const auto named = productNames.constFind(productId);
            // A product that no longer exists is shown by the ID that its lines carry.
            const QString name =
                ProductVariantDisplayName(named == productNames.cend() ? productId : named.value(), variant);
            ProductSalesRow &row = rows[productId + MoneyKeySeparator + name];
            row.productId = productId;
            row.name = name;
            known = &row;
        }
        return *known;
    }
};

// Adds the lines (product ID, variant text, quantity, unit price, date) with their sign, row by
// row as the database gives them.
bool AddSalesLines(IDatabaseConnection &db, const QString &sql, const QVariantList &bounds, int sign, SalesRows &sales,
                   QString &error)
{
    return db.ExecEach(
        sql, bounds,
        [sign, &sales](const QVariantList &cells) {
            bool monthRead = false;
            // The month is the two characters after the year and its dash: "2024-03-15" gives
            // "03", so 3, and the cell at index 2.
            const int month = BindText(cells.value(4).toString()).mid(5, 2).toInt(&monthRead, 10);
            bool quantityRead = false;
            const qint64 quantity = BindText(cells.value(2).toString()).trimmed().toLongLong(&quantityRead, 10);
            // A line without a readable month or a quantity above zero is passed over as a whole:
            // it makes no row and does not mark one incomplete.
            if (!monthRead || month < 1 || month > 12 || !quantityRead || quantity <= 0)
                return true;
            ProductSalesRow &row =
                sales.RowOf(BindText(cells.value(0).toString()), BindText(cells.value(1).toString()));
            // A return counts in the month of its own date, not in that of the shipment. With 5
            // shipped in March and 2 back in April, the months show 5 and -2 and the total is 3.
            const qint64 signedQuantity = sign * quantity;
            AddSaturated(row.quantities[month - 1], signedQuantity);
            AddSaturated(row.total, signedQuantity);
            // Kept as a positive count of its own, because the totals hold shipments less returns
            // and no longer show how much came back.
            if (sign < 0)
                AddSaturated(sales.returned, quantity);
            const QString price = BindText(cells.value(3).toString()).trimmed();
            qint64 value = 0;
            // The value is worked out from the positive quantity and gets its sign afterwards.
            // Without a usable price the pieces still count, the amount does not, and the row is
            // marked incomplete.
            if (!price.isEmpty() && LineValueCents(QString::number(quantity), price, value)) {
                AddSaturated(row.amounts[month - 1], sign * value);
                AddSaturated(row.amount, sign * value);
            } else {
                row.complete = false;
            }
            return true;
        },
        error);
}

QString YearStart(int year)
{
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

// Takes a whole number from 1900 to 9999; otherwise it returns false and leaves year as it was.
bool ReadSalesYear(const QString &text, int &year)
{
    bool ok = false;
    const int read = text.toInt(&ok, 10);
    if (!ok || read < 1900 || read > 9999)
        return false;
    year = read;
    return true;
}

// The work behind the sales of a year: product names first, as the rows are named while lines are
// added, then the shipments, then the returns, both over the same date windows and into the same
// rows. Finish turns them into the report once, when the returns are through.
struct CProductSalesOfYear::State
{
    enum class Stage { Products, Shipments, Returns, Done };
    IDatabaseConnection &db;
    ProductSalesReport report;
    CDateWindows windows;
    SalesRows sales;
    Stage stage = Stage::Products;

    // The year 9999 has no next year that an ISO date could reach: it runs to the end.
    State(IDatabaseConnection &db, int year)
        : db(db), windows(YearStart(year), year >= 9999 ? QString() : YearStart(year + 1))
    {
        report.year = year;
    }

    // The lines of a window of the year, shipped or (sign -1) returned.
    bool ReadLines(int ms, const QString &table, int sign, Stage after, QString &error)
    {
        // Each window takes dates from its start up to, but not including, its end, so a line on
        // the border of two windows counts once, and a time of day on 31 December still falls in
        // the year.
        const bool read = windows.Step(ms, [&](const QString &from, const QString &to) {
            QVariantList bounds{from};
            QString sql = QStringLiteral("SELECT ProductID, Variant, Quantity, UnitPrice, DateAdded FROM %1 WHERE "
                                         "DateAdded >= ?")
                              .arg(table);
            // An empty end means that the window is open, as for the year 9999, and the upper
            // bound is left out of the statement.
            if (!to.isEmpty()) {
                sql += QStringLiteral(" AND DateAdded < ?");
                bounds.append(to);
            }
            return AddSalesLines(db, sql, bounds, sign, sales, error);
        });
        if (read && windows.Done()) {
            // The same windows serve the next table, so they go back to the start of the year
            // before the stage moves on. Without this the returns would find them already used up.
            windows.Restart();
            stage = after;
        }
        return read;
    }

    bool Unit(int ms, QString &error)
    {
        switch (stage) {
        case Stage::Products: {
            const CDBQueryResult products = db.Exec(QStringLiteral("SELECT ID, Name FROM VL_Products"));
            if (FirstFailure({&products}, error))
                return false;
            for (int at = 0; at < products.Rows.size(); ++at)
                sales.productNames.insert(RowText(products, at, 0),
                                          NameOrId(RowText(products, at, 1), RowText(products, at, 0)));
            stage = Stage::Shipments;
            return true;
        }
        case Stage::Shipments:
            return ReadLines(ms, QStringLiteral("VL_CustomerShipmentLines"), 1, Stage::Returns, error);
        case Stage::Returns:
            if (!ReadLines(ms, QStringLiteral("VL_CustomerReturnLines"), -1, Stage::Done, error))
                return false;
            // ReadLines sets this stage after the last window of returns; until then the rows are
            // still growing and must not be summed.
            if (stage == Stage::Done)
                Finish();
            return true;
        case Stage::Done:
            return true;
        }
        return true;
    }

    void Finish()
    {
        report.returned = sales.returned;
        // Read through a const reference, so that the map is not detached and copied.
        const QMap<QString, ProductSalesRow> &rows = sales.rows;
        for (const ProductSalesRow &row : std::as_const(rows)) {
            AddSaturated(report.pieces, row.total);
            AddSaturated(report.amount, row.amount);
            report.complete = report.complete && row.complete;
            report.rows.append(row);
        }
        // Largest amount first, then by name without regard to case. The sort is stable, so rows
        // equal in both keep the order of the map, by product ID, and the result is the same on
        // each run.
        std::stable_sort(report.rows.begin(), report.rows.end(),
                         [](const ProductSalesRow &a, const ProductSalesRow &b) {
                             if (a.amount != b.amount)
                                 return a.amount > b.amount;
                             return MoneyCaseBlindLess(a.name, b.name);
                         });
        // Drops the working rows together with the pointers into them; the report has its own
        // copies by now.
        sales = SalesRows();
    }
};

CProductSalesOfYear::CProductSalesOfYear(IDatabaseConnection &db, int year) : state(std::make_unique<State>(db, year))
{ }

// Defined here and not in the class, because destroying the state needs the complete State type.
CProductSalesOfYear::~CProductSalesOfYear() = default;

bool CProductSalesOfYear::Step(int ms, QString &error)
{
    // The time is given both to the loop and to the unit, since a unit that reads lines goes
    // through date windows and needs to know its limit as well.
    return RunUnitsFor(
        ms, [this, ms, &error] { return state->Unit(ms, error); }, [this] { return Done(); });
}

bool CProductSalesOfYear::Done() const
{
    return state->stage == State::Stage::Done;
}

// Moves the report out, so it is to be called once, and after Done: the rows and totals are filled
// in only by the last unit.
ProductSalesReport CProductSalesOfYear::TakeReport()
{
    return std::move(state->report);
}

// On failure the report holds the year and no rows, as nothing is taken from the unfinished state.
bool ProductSalesOfYear(IDatabaseConnection &db, int year, ProductSalesReport &report, QString &error)
{
    report = ProductSalesReport();
    report.year = year;
    CProductSalesOfYear sales(db, year);
    while (!sales.Done()) {
        if (!sales.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    report = sales.TakeReport();
    return true;
}

// A year that had only returns still has rows, so it gets the full sentence with figures below
// zero, not the one for nothing shipped.
QString ProductSalesSummary(const ProductSalesReport &report, const QString &currency)
{
    if (report.rows.isEmpty())
        return QStringLiteral("Nothing was shipped in %1.").arg(report.year);
    QString text =
        QStringLiteral("In %1 %2 of %3 %4 shipped, for %5.")
            .arg(QString::number(report.year), PiecesText(report.pieces), ProductsAndVariantsText(report.rows.size()),
                 report.pieces == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                 FormatMoney(FormatSignedCents(report.amount), currency));
    if (report.returned > 0)
        text +=
            QStringLiteral(" %1 that came back %2 taken off.")
                .arg(PiecesText(report.returned), report.returned == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    if (!report.complete)
        text += QStringLiteral(" A line that had no price counts for nothing.");
    return text;
}

QJsonObject ProductSalesRowToJson(const ProductSalesRow &row)
{
    QJsonArray quantities;
    QJsonArray amounts;
    for (int month = 0; month < 12; ++month) {
        quantities.append(row.quantities[month]);
        // A month whose pieces come to zero gets an empty text instead of "0.00", so that months
        // without sales can stay blank; its quantity is still sent as 0.
        amounts.append(row.quantities[month] != 0 ? FormatSignedCents(row.amounts[month]) : QString());
    }
    return QJsonObject{{QStringLiteral("productId"), row.productId},
                       {QStringLiteral("name"), row.name},
                       {QStringLiteral("quantities"), quantities},
                       {QStringLiteral("amounts"), amounts},
                       {QStringLiteral("total"), row.total},
                       {QStringLiteral("amount"), FormatSignedCents(row.amount)},
                       {QStringLiteral("complete"), row.complete}};
}
