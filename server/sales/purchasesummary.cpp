/*
 * Builds the view of one purchase order that its routes answer with. Summary loads the order and
 * its lines, has each line named from the catalogue by one of two helpers, and then adds up the
 * figures. Quantities are compared as whole thousandths and money is summed as whole cents, and
 * both become text only when stored in the result. The ToJson methods then lay the finished
 * figures out and work out nothing new except each line's kind.
 */
#include "server/sales/purchasesummary.h"

#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/sales/purchaseorder.h"

#include <QJsonArray>

namespace {

// Anything below zero is shown as zero: with 10 ordered and 12 received, the outstanding -2000
// thousandths come out as 0.
QString Formatted(qint64 thousandths)
{
    return FormatFixedDecimal(qMax(thousandths, qint64(0)), 3);
}

// Fills the naming fields of a product line. Unit and WholeUnits keep their defaults, since a
// product line has no unit.
void NameProductLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line, PurchaseOrderSummaryLine &entry)
{
    entry.PartID.clear();
    entry.ProductID = line.ProductID;
    entry.VariantID = line.VariantID;
    // The variant's attributes as the catalogue has them now come first; the text kept on the line
    // serves when there is no variant ID or the lookup gives nothing.
    if (!line.VariantID.isEmpty())
        entry.Variant = CDBAccess_ProductVariants::GetAttributes(db, line.VariantID);
    if (entry.Variant.isEmpty())
        entry.Variant = line.Variant;
    const auto withVariant = [&entry](const QString &name) {
        return entry.Variant.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, entry.Variant);
    };
    CDBRecord_Product product;
    QString error;
    if (CDBAccess_Products::Get(db, line.ProductID, product, error) == DBResult::Done) {
        entry.Name = withVariant(product.Name);
        entry.PartNumber = product.PartNumber;
    }
    // Without a readable product the ID stands in for the name, so product P7 in variant Red shows
    // as "P7, Red".
    if (entry.Name.isEmpty())
        entry.Name = withVariant(line.ProductID);
}

// A part that cannot be read is no failure of the summary: the line keeps its PartID and its
// figures, with name, number and unit left empty.
void NamePartLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line, PurchaseOrderSummaryLine &entry)
{
    CDBRecord_Part part;
    QString error;
    if (CDBAccess_Parts::Get(db, line.PartID, part, error) != DBResult::Done)
        return;
    entry.Name = part.Name;
    entry.PartNumber = part.PartNumber;
    entry.Unit = part.Unit;
    entry.WholeUnits = part.WholeUnits;
}

} // namespace

QJsonObject PurchaseOrderSummaryLine::ToJson() const
{
    return {{QStringLiteral("lineId"), LineID},
            {QStringLiteral("partId"), PartID},
            {QStringLiteral("partName"), Name},
            {QStringLiteral("partNumber"), PartNumber},
            {QStringLiteral("unit"), Unit},
            {QStringLiteral("wholeUnits"), WholeUnits},
            {QStringLiteral("ordered"), Ordered},
            {QStringLiteral("received"), Received},
            {QStringLiteral("outstanding"), Outstanding},
            {QStringLiteral("unitCost"), UnitCost},
            {QStringLiteral("lineTotal"), LineTotal},
            {QStringLiteral("productId"), ProductID},
            {QStringLiteral("variantId"), VariantID},
            {QStringLiteral("variant"), Variant},
            {QStringLiteral("kind"), ProductID.isEmpty() ? QStringLiteral("part") : QStringLiteral("product")}};
}

QJsonObject PurchaseOrderSummary::ToJson() const
{
    QJsonArray lines;
    for (const PurchaseOrderSummaryLine &line : Lines)
        lines.append(line.ToJson());
    return {{QStringLiteral("status"), Status},
            {QStringLiteral("total"), Total},
            {QStringLiteral("totalComplete"), TotalComplete},
            {QStringLiteral("outstandingLines"), OutstandingLines},
            {QStringLiteral("anyReceived"), AnyReceived},
            {QStringLiteral("lines"), lines}};
}

// Check the result against the size of Lines before using it as an index.
qsizetype PurchaseOrderSummary::LinePosition(const PurchaseOrderSummary &summary, const QString &lineId)
{
    for (qsizetype at = 0; at < summary.Lines.size(); ++at) {
        if (summary.Lines.at(at).LineID == lineId)
            return at;
    }
    return summary.Lines.size();
}

int CDBAccess_PurchaseOrders::Summary(IDatabaseConnection &db, const QString &orderId, PurchaseOrderSummary &summary,
                                      QString &error)
{
    summary = PurchaseOrderSummary();
    CDBRecord_PurchaseOrder order;
    // Load's own result is passed on, so that an unknown order can be told from a failed read.
    const int found = Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    summary.Status = order.Status;
    QList<CDBRecord_PurchaseOrderLine> lines;
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, error) != DBResult::Done)
        return DBResult::Error;
    qint64 cents = 0;
    for (const CDBRecord_PurchaseOrderLine &line : std::as_const(lines)) {
        PurchaseOrderSummaryLine entry;
        entry.LineID = line.ID;
        entry.PartID = line.PartID;
        if (line.IsProductLine())
            NameProductLine(db, line, entry);
        else
            NamePartLine(db, line, entry);
        // In thousandths, 2.5 ordered and 1 received are 2500 and 1000, which leaves 1500, or 1.5
        // outstanding.
        const qint64 ordered = ThousandthsOrZero(line.Quantity);
        const qint64 received = ThousandthsOrZero(line.Received);
        entry.Ordered = Formatted(ordered);
        entry.Received = Formatted(received);
        entry.Outstanding = Formatted(ordered - received);
        entry.UnitCost = line.UnitCost;
        // The plain difference is tested, so a line delivered in full or beyond does not count as
        // outstanding.
        if (ordered - received > 0)
            ++summary.OutstandingLines;
        if (received > 0)
            summary.AnyReceived = true;
        qint64 value = 0;
        if (!line.UnitCost.isEmpty() && LineValueCents(line.Quantity, line.UnitCost, value)) {
            entry.LineTotal = FormatCents(value);
            cents += value;
        } else {
            // One line without a cost or a value is enough to mark the total as incomplete; Total
            // then covers only the other lines.
            summary.TotalComplete = false;
        }
        summary.Lines.append(entry);
    }
    summary.Total = FormatCents(cents);
    return DBResult::Done;
}
