/*
 * Builds the working view of one customer order and turns it into JSON. Summary loads the order
 * and its lines, makes an entry for each line while adding up a total in cents, then uses the same
 * lines to find what the order needs from stock. For a reserved order that is what is set aside
 * for it; for another status a trial plan works it out against the free stock. A name that cannot
 * be read leaves a gap or the ID in its place, while a failed read of lines, reservations, lots or
 * free stock ends the summary with an error.
 */
#include "server/sales/ordersummary.h"

#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/sales/customerorder.h"
#include "server/sales/orderneeds.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace {

// The line's entry; adds its value to cents, or says there is none.
CustomerOrderSummaryLine SummaryLine(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line,
                                     QHash<QString, CDBRecord_Product> &products, qint64 &cents, bool &valued)
{
    // The cache is shared by the lines of one order, so a product on several lines is read once. A
    // failed read is not cached, so the next line with that product tries again, and its error
    // text is dropped because the line is still shown with its product ID.
    auto product = products.find(line.ProductID);
    bool read = product != products.end();
    if (!read) {
        CDBRecord_Product stored;
        QString error;
        read = CDBAccess_Products::Get(db, line.ProductID, stored, error) == DBResult::Done;
        if (read)
            product = products.insert(line.ProductID, stored);
    }
    CustomerOrderSummaryLine entry;
    entry.lineId = line.ID;
    entry.productId = line.ProductID;
    // The variant's present attributes come before the text kept on the line, which is used only
    // when the lookup gives nothing. A line without a variant ID shows no variant, even if it
    // holds such text.
    if (!line.VariantID.isEmpty()) {
        entry.variant = CDBAccess_ProductVariants::GetAttributes(db, line.VariantID);
        if (entry.variant.isEmpty())
            entry.variant = line.Variant;
    }
    const QString name = read ? product->Name : QString();
    // Without a variant, an unread product leaves the name empty. Beside a variant the ID stands
    // in, so that the text does not start with a bare comma: "P1, Red".
    if (entry.variant.isEmpty())
        entry.productName = name;
    else
        entry.productName = QStringLiteral("%1, %2").arg(NameOrId(name, line.ProductID), entry.variant);
    entry.productNumber = read ? product->PartNumber : QString();
    entry.ordered = line.OrderedCount();
    entry.shipped = line.ShippedCount();
    entry.outstanding = line.Outstanding();
    entry.unitPrice = line.UnitPrice;
    qint64 value = 0;
    // The value is of the whole quantity ordered, shipped or not. Without a price, or when
    // LineValueCents gives no value, lineTotal stays empty, cents is left alone and the caller
    // learns it through valued.
    valued = !line.UnitPrice.isEmpty() && LineValueCents(line.Quantity, line.UnitPrice, value);
    if (valued) {
        entry.lineTotal = FormatCents(value);
        cents += value;
    }
    return entry;
}

// A product that cannot be read costs only its name, so there is no error to return. A key missing
// from reserved or free counts as 0.
CustomerOrderNeed FinishedNeed(IDatabaseConnection &db, const QString &key, qint64 needed,
                               const ProductVariantQuantities &reserved, const ProductVariantQuantities &free)
{
    QString productId;
    QString variantId;
    SplitProductVariantKey(key, productId, variantId);
    CDBRecord_Product product;
    QString error;
    const bool read = CDBAccess_Products::Get(db, productId, product, error) == DBResult::Done;
    CustomerOrderNeed need;
    need.partId = productId;
    need.partName = QStringLiteral("%1 (finished product)").arg(NameOrId(read ? product.Name : QString(), productId));
    const QString attributes =
        variantId.isEmpty() ? QString() : CDBAccess_ProductVariants::GetAttributes(db, variantId);
    if (!attributes.isEmpty())
        need.partName += QStringLiteral(", ") + attributes;
    need.needed = QString::number(needed);
    need.reserved = QString::number(reserved.value(key));
    need.free = QString::number(free.value(key));
    need.finished = true;
    return need;
}

bool PartNeed(IDatabaseConnection &db, const QString &partId, qint64 needed, const PartNeeds &reserved,
              CustomerOrderNeed &need, QString &error)
{
    QList<CDBRecord_PartInventory> lots;
    if (!CDBAccess_PartInventory::ListByPartOldestFirst(db, partId, lots, error))
        return false;
    // Added up in whole thousandths, so that decimals add exactly: lots with 1.25 and 0.5 free
    // give 1250 + 500 = 1750, which is 1.75.
    qint64 free = 0;
    for (const CDBRecord_PartInventory &lot : std::as_const(lots))
        free += ThousandthsOrZero(lot.FreeQuantity());
    need.partId = partId;
    PartNameAndUnit(db, partId, need.partName, need.unit);
    need.needed = FormatFixedDecimal(needed, 3);
    need.reserved = FormatFixedDecimal(reserved.value(partId), 3);
    need.free = FormatFixedDecimal(free, 3);
    need.finished = false;
    return true;
}

void SortNeeds(QList<CustomerOrderNeed> &needs)
{
    std::stable_sort(needs.begin(), needs.end(), [](const CustomerOrderNeed &a, const CustomerOrderNeed &b) {
        // Finished products come before parts, and names are compared only within one kind. The
        // sort is stable, so rows whose names differ only in case keep the order in which they
        // were added.
        if (a.finished != b.finished)
            return a.finished;
        const QString &left = NameOrId(a.partName, a.partId);
        const QString &right = NameOrId(b.partName, b.partId);
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    });
}

// What reserving the lines now would take. A line whose bill is too large to count is needed
// as the finished product (reserving it is refused), and its product is listed in notCounted.
bool PlanLines(IDatabaseConnection &db, const QList<CDBRecord_CustomerOrderLine> &lines, ProductVariantQuantities &free,
               COrderPlan &plan, QList<CustomerOrderNotCounted> &notCounted, QString &error)
{
    // One planner, one free and one plan serve all the lines, because they draw on the same stock:
    // what one line takes is no longer there for the next.
    COrderNeedsPlanner planner(db);
    for (const CDBRecord_CustomerOrderLine &line : lines) {
        const LinePlan planned = planner.PlanLine(line, line.Outstanding(), free, plan, error);
        if (planned == LinePlan::Failed)
            return false;
        // Neither failed nor planned means the bill is too large to count. The reason in error
        // then becomes the message in notCounted instead of ending the plan.
        if (planned == LinePlan::Planned)
            continue;
        // Beside what other lines leave unmet of it, which may itself be past counting.
        qint64 &unmet = plan.unmet[MakeProductVariantKey(line.ProductID, line.VariantID)];
        qint64 sum = 0;
        // A sum that does not fit 64 bits is dropped and unmet keeps its earlier value. Otherwise
        // it grows: 4 unmet from earlier lines and 3 outstanding here give 7.
        if (!__builtin_add_overflow(unmet, qint64(line.Outstanding()), &sum))
            unmet = sum;
        // Compared without the variant: two variants of one product make two entries in unmet but
        // one here, with the message of the first line.
        if (std::none_of(notCounted.cbegin(), notCounted.cend(),
                         [&line](const CustomerOrderNotCounted &named) { return named.productId == line.ProductID; }))
            notCounted.append({line.ProductID, error});
        error.clear();
    }
    return true;
}

// What the order needs: what it holds when reserved, else what reserving it now would take.
// False with the error text.
bool OrderNeeds(IDatabaseConnection &db, const QString &orderId, const QString &status,
                const QList<CDBRecord_CustomerOrderLine> &lines, QList<CustomerOrderNeed> &needs,
                QList<CustomerOrderNotCounted> &notCounted, QString &error)
{
    QList<CDBRecord_StockReservation> reservations;
    if (!CDBAccess_StockReservations::ListByOwner(db, CustomerOrdersTableKey, orderId, reservations, error))
        return false;
    PartNeeds reservedParts;
    for (const CDBRecord_StockReservation &reservation : std::as_const(reservations))
        reservedParts[reservation.PartID] += ThousandthsOrZero(reservation.Quantity);
    ProductVariantQuantities reservedProducts;
    ProductVariantQuantities free;
    if (!CDBAccess_ProductInventory::ReservedByProductVariant(db, CustomerOrdersTableKey, orderId, reservedProducts,
                                                              error)
        || !CDBAccess_ProductInventory::FreeByProductVariant(db, free, error))
        return false;

    ProductCounts productNeeds;
    PartNeeds partNeeds;
    // A reserved order needs just what is set aside for it, so its lines are not planned and
    // notCounted stays empty.
    if (status == CustomerOrderStatus::Reserved) {
        for (auto held = reservedProducts.cbegin(); held != reservedProducts.cend(); ++held)
            productNeeds.insert(held.key(), held.value());
        partNeeds = reservedParts;
    } else {
        // Planned on a copy, because the rows made below show free as it was read, not what the
        // plan leaves of it.
        ProductVariantQuantities working = free;
        COrderPlan plan;
        if (!PlanLines(db, lines, working, plan, notCounted, error))
            return false;
        // What nothing in stock covers is still needed of the finished product.
        productNeeds = plan.takes;
        // Added to what the plan takes under the same key, so that one product variant makes one
        // row: 2 taken from stock and 3 unmet show as 5 needed.
        for (auto unmet = plan.unmet.cbegin(); unmet != plan.unmet.cend(); ++unmet)
            productNeeds[unmet.key()] += unmet.value();
        partNeeds = plan.parts;
    }
    for (auto product = productNeeds.cbegin(); product != productNeeds.cend(); ++product)
        needs.append(FinishedNeed(db, product.key(), product.value(), reservedProducts, free));
    for (auto part = partNeeds.cbegin(); part != partNeeds.cend(); ++part) {
        CustomerOrderNeed need;
        if (!PartNeed(db, part.key(), part.value(), reservedParts, need, error))
            return false;
        needs.append(need);
    }
    SortNeeds(needs);
    return true;
}

} // namespace

QJsonObject CustomerOrderSummaryLine::ToJson() const
{
    return {{QStringLiteral("lineId"), lineId},
            {QStringLiteral("productId"), productId},
            {QStringLiteral("productName"), productName},
            {QStringLiteral("productNumber"), productNumber},
            {QStringLiteral("variant"), variant},
            {QStringLiteral("ordered"), QString::number(ordered)},
            {QStringLiteral("shipped"), QString::number(shipped)},
            {QStringLiteral("outstanding"), QString::number(outstanding)},
            {QStringLiteral("unitPrice"), unitPrice},
            {QStringLiteral("lineTotal"), lineTotal}};
}

QJsonObject CustomerOrderNeed::ToJson() const
{
    return {{QStringLiteral("partId"), partId},     {QStringLiteral("partName"), partName},
            {QStringLiteral("unit"), unit},         {QStringLiteral("needed"), needed},
            {QStringLiteral("reserved"), reserved}, {QStringLiteral("free"), free},
            {QStringLiteral("finished"), finished}};
}

QJsonObject CustomerOrderNotCounted::ToJson() const
{
    return {{QStringLiteral("productId"), productId}, {QStringLiteral("message"), message}};
}

QJsonObject CustomerOrderSummary::ToJson() const
{
    QJsonArray lineList;
    for (const CustomerOrderSummaryLine &line : lines)
        lineList.append(line.ToJson());
    QJsonArray needList;
    for (const CustomerOrderNeed &need : needs)
        needList.append(need.ToJson());
    QJsonArray notCountedList;
    for (const CustomerOrderNotCounted &named : notCounted)
        notCountedList.append(named.ToJson());
    return {{QStringLiteral("status"), status},
            {QStringLiteral("lines"), lineCount},
            {QStringLiteral("outstandingLines"), outstandingLines},
            {QStringLiteral("anyShipped"), anyShipped},
            {QStringLiteral("lineList"), lineList},
            {QStringLiteral("total"), total},
            {QStringLiteral("totalComplete"), totalComplete},
            {QStringLiteral("needs"), needList},
            {QStringLiteral("notCounted"), notCountedList}};
}

int CDBAccess_CustomerOrders::Summary(IDatabaseConnection &db, const QString &orderId, CustomerOrderSummary &summary,
                                      QString &error)
{
    summary = CustomerOrderSummary();
    CDBRecord_CustomerOrder order;
    // The result is passed on as it came, so that an order that is not there can be told from a
    // failed read.
    const int found = Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    summary.status = order.Status;
    QList<CDBRecord_CustomerOrderLine> lines;
    if (!ListLines(db, orderId, lines, error))
        return DBResult::Error;
    summary.lineCount = int(lines.size());
    QHash<QString, CDBRecord_Product> products;
    qint64 cents = 0;
    for (const CDBRecord_CustomerOrderLine &line : std::as_const(lines)) {
        bool valued = false;
        summary.lines.append(SummaryLine(db, line, products, cents, valued));
        const CustomerOrderSummaryLine &entry = summary.lines.constLast();
        summary.outstandingLines += entry.outstanding > 0 ? 1 : 0;
        summary.anyShipped = summary.anyShipped || entry.shipped > 0;
        // One line without a value makes the total incomplete for good, and the total is then the
        // sum of the other lines. An order without lines has a complete total of 0 cents.
        summary.totalComplete = summary.totalComplete && valued;
    }
    summary.total = FormatCents(cents);
    return OrderNeeds(db, orderId, summary.status, lines, summary.needs, summary.notCounted, error)
               ? int(DBResult::Done)
               : int(DBResult::Error);
}
