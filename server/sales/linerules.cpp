/*
 * Decides whether lines may be added to, changed on or deleted from customer and purchase orders,
 * fills in the variant and cost of new product lines, and builds the JSON that shows lines. A
 * check returns an empty CRuleResponse to let the line pass; a filled one is the refusal, and
 * callers hand it on unchanged. The validating functions look at the order's status first and at
 * the product, variant or part after that. The resolvers change only the line record they are
 * given. The decorating functions refuse nothing: a product, variant or offer that cannot be read
 * is left blank or out.
 */
#include "server/sales/linerules.h"

#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productrules.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/rulehelpers.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <optional>

using namespace CatalogueRule;

namespace {

const QString LineNoProduct = QStringLiteral("There is no product %1.");
// The first place takes the product or part as the user knows it, the second the quantity already
// on the order.
const QString AlreadyHas = QStringLiteral("The order already has %1 (%2). Change its quantity instead.");
const QString LineNotAdded = QStringLiteral("The line could not be added.");

// The status of an order as the guards judge it: found (status set), gone (empty status, the
// line passes) or unreadable (the answer, after a warning).
template <typename Access, typename Order>
CRuleResponse ReadOrderStatus(IDatabaseConnection &db, const QString &orderId, const QString &kind,
                              const QString &failedSentence, QString &status)
{
    // Cleared first, so that an order that is not found hands back an empty status and not what
    // the caller's variable held before.
    status.clear();
    Order order;
    QString error;
    const int found = Access::Get(db, orderId, order, error);
    if (found == DBResult::Done)
        status = order.Status;
    else if (found != DBResult::NotFound)
        return FailAfterWarning(QStringLiteral("looking up %1 %2 failed: %3").arg(kind, orderId, error),
                                failedSentence);
    return {};
}

// "lineTotal": quantity times the unit amount in cents, half up; empty without an amount or
// with a text that is none.
QString LineTotalText(const QString &quantity, const QString &unitAmount)
{
    // No amount means the price is unknown, which must not look like a total of zero. With one, 3
    // pieces at 2.50 come to 750 cents.
    if (unitAmount.isEmpty())
        return QString();
    qint64 cents = 0;
    return LineValueCents(quantity, unitAmount, cents) ? FormatCents(cents) : QString();
}

// What a line shows of the product and the variant it names: an empty product when it cannot
// be read; no variant when the line names none or it cannot be read.
struct ShownProduct
{
    CDBRecord_Product product;
    std::optional<CDBRecord_ProductVariant> variant;
};

ShownProduct ReadShownProduct(IDatabaseConnection &db, const QString &productId, const QString &variantId)
{
    ShownProduct shown;
    QString error;
    // Whatever a failed read left in the record is thrown away, so the line shows an empty product
    // and not a partly filled one. The error text is dropped on purpose of display: the line
    // itself is still shown.
    if (CDBAccess_Products::Get(db, productId, shown.product, error) != DBResult::Done)
        shown.product = CDBRecord_Product();
    CDBRecord_ProductVariant variant;
    // A line without a variant costs no second lookup, and its variant stays unset, which
    // DecorateProductOfLine tells apart from a variant with empty attributes.
    if (!variantId.isEmpty() && CDBAccess_ProductVariants::Get(db, variantId, variant, error) == DBResult::Done)
        shown.variant = variant;
    return shown;
}

// The products and variants the lines of a list name, one statement each; a failed read
// shows them as records that cannot be read, as a line read alone does.
class ShownProducts
{
public:
    // Works for any line type with ProductID and VariantID, which customer order lines and
    // purchase product lines both have. All reading happens here; Of only looks things up in the
    // two maps.
    template <typename Line>
    ShownProducts(IDatabaseConnection &db, const QList<Line> &lines)
    {
        QStringList productIds;
        QStringList variantIds;
        for (const Line &line : lines) {
            productIds.append(line.ProductID);
            if (!line.VariantID.isEmpty())
                variantIds.append(line.VariantID);
        }
        // One product can stand on several lines with different variants, so each ID is asked for
        // once.
        productIds.removeDuplicates();
        variantIds.removeDuplicates();
        QString error;
        // Only the name and the part number are filled; the other fields of these records keep
        // their defaults. They are fit for DecorateProductOfLine, and a new use that needs another
        // field must add it to the SELECT and to the lambda. On a failure the rows already read
        // are dropped too, so that one list does not show some products and miss others.
        if (!ExecWithKeyList(
                db, QStringLiteral("SELECT ID, Name, PartNumber FROM VL_Products WHERE ID IN (%1)"), productIds,
                [this](const QVariantList &row) {
                    CDBRecord_Product &product = products[row.value(0).toString()];
                    product.Name = row.value(1).toString();
                    product.PartNumber = row.value(2).toString();
                    return true;
                },
                error))
            products.clear();
        // Read apart from the products: if this fails, the lines still show their product names
        // and only lose what comes from the variants.
        if (!ExecWithKeyList(
                db, QStringLiteral("SELECT ID, Attributes, PartNumber FROM VL_ProductVariants WHERE ID IN (%1)"),
                variantIds,
                [this](const QVariantList &row) {
                    CDBRecord_ProductVariant &variant = variants[row.value(0).toString()];
                    variant.attributes = row.value(1).toString();
                    variant.partNumber = row.value(2).toString();
                    return true;
                },
                error))
            variants.clear();
    }

    // Gives the same kind of result as ReadShownProduct, without touching the database. An unknown
    // product ID yields a default record, since value() neither fails nor adds an entry.
    ShownProduct Of(const QString &productId, const QString &variantId) const
    {
        ShownProduct shown;
        shown.product = products.value(productId);
        const auto variant = variants.constFind(variantId);
        if (!variantId.isEmpty() && variant != variants.cend())
            shown.variant = *variant;
        return shown;
    }

private:
    QHash<QString, CDBRecord_Product> products;
    QHash<QString, CDBRecord_ProductVariant> variants;
};

// The product's name and the product's or variant's part number, and the variant's attributes
// as they are now where the line's variant can still be read. The variant text the line shows
// comes back in variantText.
void DecorateProductOfLine(QJsonObject &json, const ShownProduct &shown, QString &variantText)
{
    json.insert(QStringLiteral("productName"), shown.product.Name);
    json.insert(QStringLiteral("productPartNumber"), shown.product.PartNumber);
    // Leaves variantText as the caller set it. PurchaseProductLineJson relies on that to fall back
    // on the text stored with the line.
    if (!shown.variant)
        return;
    variantText = shown.variant->attributes;
    json.insert(QStringLiteral("variant"), shown.variant->attributes);
    // Inserting an existing key replaces its value, so the variant's own part number takes the
    // place of the product's. A variant without one keeps the product's number on show.
    if (!shown.variant->partNumber.isEmpty())
        json.insert(QStringLiteral("productPartNumber"), shown.variant->partNumber);
}

QJsonObject CustomerLineJson(const CDBRecord_CustomerOrderLine &line, const ShownProduct &shown)
{
    QJsonObject json = line.ToJson();
    // Needed only for the call: a customer line has no combined name to build from it.
    QString variantText;
    DecorateProductOfLine(json, shown, variantText);
    json.insert(QStringLiteral("outstanding"), QString::number(line.Outstanding()));
    json.insert(QStringLiteral("lineTotal"), LineTotalText(line.Quantity, line.UnitPrice));
    return json;
}

// A part line's figures beside its part's keys.
QJsonObject WithPurchaseLineFigures(QJsonObject json, const CDBRecord_PurchaseOrderLine &line)
{
    // A line with nothing received yet may hold an empty text, which is counted as 0 here.
    // Quantities of parts can be fractions, so the subtraction works on decimals with up to 3
    // places: 10 ordered and 2.5 received leave 7.5. If it reports failure, the line shows 0
    // outstanding.
    QString outstanding;
    const QString received = line.Received.isEmpty() ? QStringLiteral("0") : line.Received;
    if (!SubtractFixedDecimal(line.Quantity, received, 3, outstanding))
        outstanding = QStringLiteral("0");
    json.insert(QStringLiteral("outstanding"), outstanding);
    json.insert(QStringLiteral("lineTotal"), LineTotalText(line.Quantity, line.UnitCost));
    return json;
}

QJsonObject PurchaseProductLineJson(const CDBRecord_PurchaseOrderProductLine &line, const ShownProduct &shown)
{
    QJsonObject json = line.ToJson();
    // Starts with the text stored in the line, so a variant that can no longer be read is still
    // named in the line. A readable one overwrites it with its present attributes.
    QString variantText = line.Variant;
    DecorateProductOfLine(json, shown, variantText);
    // The ID stands in when the product has no name or could not be read. A product "Mug" with the
    // variant text "Colour=Red" is shown as "Mug, Colour=Red".
    QString name = NameOrId(shown.product.Name, line.ProductID);
    if (!variantText.isEmpty())
        name += QStringLiteral(", ") + variantText;
    json.insert(QStringLiteral("name"), name);
    // Receiving more than was ordered leaves nothing outstanding: 12 received of 10 gives 0, not
    // -2. Product lines count whole pieces, so integers are enough here, unlike in
    // WithPurchaseLineFigures.
    json.insert(QStringLiteral("outstanding"),
                QString::number(qMax(WholeNumberOrZero(line.Quantity) - WholeNumberOrZero(line.Received), qint64(0))));
    json.insert(QStringLiteral("lineTotal"), LineTotalText(line.Quantity, line.UnitCost));
    return json;
}

// The add steps a line of a product shares: the product exists, its variant is chosen and the
// order has no line of that product and variant yet (findLine looks for it).
template <typename FindLine>
CRuleResponse CheckNewProductLine(IDatabaseConnection &db, const QString &orderId, const QString &productId,
                                  const QString &variantId, const QString &variantText, const QString &orderKind,
                                  FindLine findLine)
{
    CDBRecord_Product product;
    QString error;
    // A missing product is the request's mistake and is refused with 400; any other result but
    // Done is a failed lookup, which is logged as a warning and answered with a general sentence.
    const int found = CDBAccess_Products::Get(db, productId, product, error);
    if (found == DBResult::NotFound)
        return Refuse(400, LineNoProduct.arg(productId));
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up product %1 failed: %2").arg(productId, error),
                                QStringLiteral("The product could not be looked up."));
    const QString name = NameOrId(product.Name, productId);
    CDBRecord_ProductVariant chosen;
    // Must come before the search for an existing line. The request may name its variant by text
    // alone, and only the chosen record has the ID that findLine compares. An empty chosen.id
    // afterwards stands for the product without a variant.
    if (CRuleResponse answer = checkProductVariant(db, productId, name, variantId, variantText, true, chosen))
        return answer;

    QString quantity;
    const int listed = findLine(chosen.id, quantity, error);
    if (listed == DBResult::Done) {
        const QString named = chosen.id.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, chosen.attributes);
        // Both places are filled by one arg() call, so a product name that happens to contain "%2"
        // is not replaced by the quantity.
        return Refuse(409, AlreadyHas.arg(named, quantity));
    }
    // Only NotFound lets the line through. After a failed search it is unknown whether the order
    // already has the product, so adding is refused.
    if (listed != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking for product %1 in %2 %3 failed: %4").arg(productId, orderKind, orderId, error),
            LineNotAdded);
    return {};
}

// A change keeps the line's variant: the text sent (or the stored one, which the change body
// carries when it leaves the variant out) names the stored variant as it was or as it is now.
CRuleResponse CheckVariantStays(IDatabaseConnection &db, const QString &newText, const QString &storedVariantId,
                                const QString &storedText)
{
    // The common case, settled without a database read. Two empty texts match as well, so a line
    // without a variant passes.
    if (newText.compare(storedText, Qt::CaseInsensitive) == 0)
        return {};
    // A line added for "Colour=Red" whose variant now reads "Colour=Crimson" may be sent with
    // either text, in any letter case; "Colour=Blue" is refused.
    const QString current = CDBAccess_ProductVariants::GetAttributes(db, storedVariantId);
    if (newText.compare(current, Qt::CaseInsensitive) == 0)
        return {};
    // Picks the text that the refusal names: "none" for a line without a variant, otherwise the
    // variant's present attributes, or the text stored in the line when those come back empty.
    QString kept = storedVariantId.isEmpty() ? QStringLiteral("none") : current;
    if (kept.isEmpty())
        kept = storedText;
    return Refuse(409, QStringLiteral("A line keeps the variant it was added for (%1). For another variant, add a line "
                                      "of its own.")
                           .arg(kept));
}

// The variant ID a new line's request leaves standing: a variant text, even one of blanks only,
// decides over it, so the ID counts only where no text was sent.
template <typename Line>
QString StandingVariantId(const Line &line)
{
    return line.VariantNamed ? QString() : line.VariantID;
}

// A product line of either order, once its order is open: a new line passes CheckNewProductLine
// (Access finds the order's line of the product and variant); a changed line passes
// keepsStored, the order's own check against the stored line, and keeps its variant. A line
// that cannot be read is left to the write that follows.
template <typename Access, typename Line, typename KeepsStored>
CRuleResponse CheckProductLine(IDatabaseConnection &db, const Line &line, bool adding, const QString &orderKind,
                               KeepsStored keepsStored)
{
    // The lambda hides the line type from CheckNewProductLine, which needs only the result code
    // and the quantity. OwnerID is the order's ID for both kinds of line. The captured references
    // are good because the lambda is called before this statement ends.
    if (adding)
        return CheckNewProductLine(db, line.OwnerID, line.ProductID, StandingVariantId(line), line.Variant, orderKind,
                                   [&db, &line](const QString &variantId, QString &quantity, QString &error) {
                                       Line existing;
                                       const int found = Access::FindByOrderAndProduct(db, line.OwnerID, line.ProductID,
                                                                                       variantId, existing, error);
                                       quantity = existing.Quantity;
                                       return found;
                                   });
    Line stored;
    QString error;
    if (Access::Get(db, line.ID, stored, error) != DBResult::Done)
        return {};
    // The order's own rule comes first, so when both the quantity and the variant are wrong the
    // answer is about the quantity.
    if (CRuleResponse refused = keepsStored(stored))
        return refused;
    return CheckVariantStays(db, line.Variant, stored.VariantID, stored.Variant);
}

// The variant the resolvers write into a new line.
CRuleResponse ChooseVariant(IDatabaseConnection &db, const QString &productId, const QString &variantId,
                            const QString &variantText, QString &chosenId, QString &chosenText)
{
    // The product ID is passed as its name too, because this step does not read the product. Both
    // results are written only after the check has succeeded. The resolvers depend on this, since
    // they pass line.Variant both as the text to look up and as the place for the answer, and a
    // refused line keeps its values.
    CDBRecord_ProductVariant chosen;
    if (CRuleResponse answer = checkProductVariant(db, productId, productId, variantId, variantText, true, chosen))
        return answer;
    chosenId = BindText(chosen.id);
    chosenText = BindText(chosen.attributes);
    return {};
}

} // namespace

// Shared by adding, changing and deleting; failedSentence is what the user reads when the status
// cannot be looked up, so each caller passes the one that fits its action.
CRuleResponse checkCustomerOrderOpen(IDatabaseConnection &db, const QString &orderId, const QString &failedSentence)
{
    QString status;
    if (CRuleResponse failed = ReadOrderStatus<CDBAccess_CustomerOrders, CDBRecord_CustomerOrder>(
            db, orderId, QStringLiteral("customer order"), failedSentence, status))
        return failed;
    // An empty status means that the order was not found. It passes here, so a caller must not
    // take an empty answer as proof that the order exists.
    if (status.isEmpty() || status == CustomerOrderStatus::Open)
        return {};
    if (status == CustomerOrderStatus::Shipped)
        return Refuse(409, QStringLiteral("The order is shipped: its lines cannot be changed any more."));
    // Reached by every status other than open and shipped, so a new customer order status would
    // get this sentence until it has a branch of its own.
    return Refuse(409, QStringLiteral("The order's stock is reserved: release it before changing the lines."));
}

CRuleResponse checkPurchaseOrderOpen(IDatabaseConnection &db, const QString &orderId, const QString &failedSentence)
{
    QString status;
    if (CRuleResponse failed = ReadOrderStatus<CDBAccess_PurchaseOrders, CDBRecord_PurchaseOrder>(
            db, orderId, QStringLiteral("purchase order"), failedSentence, status))
        return failed;
    if (status.isEmpty() || status == PurchaseOrderStatus::Open)
        return {};
    if (status == PurchaseOrderStatus::Ordered)
        return Refuse(409, QStringLiteral("The order is placed: open it again before changing the lines."));
    // The remaining statuses are put into the sentence in lower case, so their stored text has to
    // read well there.
    return Refuse(409, QStringLiteral("The order is %1: its lines cannot be changed any more.").arg(status.toLower()));
}

CRuleResponse validateCustomerOrderLine(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line, bool adding)
{
    if (CRuleResponse closed = checkCustomerOrderOpen(db, line.OwnerID, LineNotStored))
        return closed;
    return CheckProductLine<CDBAccess_CustomerOrderLines>(
        db, line, adding, QStringLiteral("order"), [&line](const CDBRecord_CustomerOrderLine &stored) {
            // The count comes from the stored line and not from the request. With 4 of 10 shipped,
            // a new quantity of 4 is accepted and 3 is refused. A text that is no whole number
            // counts as 0, and so is refused once anything has been shipped.
            const int shipped = stored.ShippedCount();
            if (WholeNumberOrZero(line.Quantity) >= shipped)
                return CRuleResponse();
            return Refuse(409, QStringLiteral("%1 of this line have been shipped already: the quantity cannot be less "
                                              "than that.")
                                   .arg(shipped));
        });
}

CRuleResponse validatePurchaseOrderLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line, bool adding)
{
    if (CRuleResponse closed = checkPurchaseOrderOpen(db, line.OwnerID, LineNotStored))
        return closed;
    // A change never moves a line to another part: it is judged by the stored line's.
    QString partId = line.PartID;
    // If the stored line cannot be read, the part named in the request is used instead, and this
    // error is not reported.
    QString error;
    CDBRecord_PurchaseOrderLine stored;
    if (!adding && CDBAccess_PurchaseOrderLines::Get(db, line.ID, stored, error) == DBResult::Done)
        partId = stored.PartID;

    CDBRecord_Part part;
    const int found = CDBAccess_Parts::Get(db, partId, part, error);
    // A new line needs an existing part. A changed line may outlive its part: without the record
    // there is no whole-units rule to apply, so the change passes.
    if (found == DBResult::NotFound)
        return adding ? Refuse(400, QStringLiteral("There is no part %1.").arg(partId)) : CRuleResponse();
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up part %1 failed: %2").arg(partId, error),
                                QStringLiteral("The part could not be looked up."));
    // For such a part "3" passes and "2.5" is refused. This holds for new and changed lines alike,
    // which is why it stands before the early return for changes.
    if (part.WholeUnits && !IsWholeNumberText(line.Quantity.trimmed()))
        return Refuse(400, QStringLiteral("This part is counted in whole units: the quantity must be a whole number."));
    // A change keeps its part, so it cannot create a second line for one. Searching anyway would
    // find the line itself and refuse every change.
    if (!adding)
        return {};

    CDBRecord_PurchaseOrderLine existing;
    // As with products, only NotFound lets the new line pass; a failed search refuses it, because
    // a duplicate cannot be ruled out.
    const int listed = CDBAccess_PurchaseOrderLines::FindByOrderAndPart(db, line.OwnerID, partId, existing, error);
    if (listed == DBResult::Done)
        return Refuse(409, AlreadyHas.arg(NameOrId(part.Name, partId), existing.Quantity));
    if (listed != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking for part %1 in purchase order %2 failed: %3").arg(partId, line.OwnerID, error),
            LineNotAdded);
    return {};
}

CRuleResponse validatePurchaseOrderProductLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderProductLine &line,
                                               bool adding)
{
    if (CRuleResponse closed = checkPurchaseOrderOpen(db, line.OwnerID, LineNotStored))
        return closed;
    // The lambda accepts every stored line, so a change is held only to the rule that its variant
    // stays. New lines go through the same product, variant and duplicate checks as those of
    // customer orders.
    return CheckProductLine<CDBAccess_PurchaseOrderProductLines>(db, line, adding, QStringLiteral("purchase order"),
                                                                 [](const CDBRecord_PurchaseOrderProductLine &) {
                                                                     return CRuleResponse();
                                                                 });
}

CRuleResponse resolveOrderLineVariant(IDatabaseConnection &db, CDBRecord_CustomerOrderLine &line)
{
    // The line is both source and target: its variant ID and text are replaced by those of the
    // chosen variant.
    return ChooseVariant(db, line.ProductID, StandingVariantId(line), line.Variant, line.VariantID, line.Variant);
}

CRuleResponse resolvePurchaseProductLineVariant(IDatabaseConnection &db, CDBRecord_PurchaseOrderProductLine &line)
{
    if (CRuleResponse answer =
            ChooseVariant(db, line.ProductID, StandingVariantId(line), line.Variant, line.VariantID, line.Variant))
        return answer;
    // A cost that came with the line wins over the supplier's price.
    if (!line.UnitCost.isEmpty())
        return {};
    // No supplier, no price or a failed read all leave the cost unknown.
    CDBRecord_PurchaseOrder order;
    // The offer is looked up by product and supplier, without the variant, so all variants of a
    // product start from the same price. The conditions run from left to right: the search for an
    // offer happens only once the order has been read and names a supplier.
    CDBRecord_ProductSupplier offer;
    QString error;
    if (CDBAccess_PurchaseOrders::Get(db, line.OwnerID, order, error) == DBResult::Done && !order.SupplierID.isEmpty()
        && CDBAccess_ProductSuppliers::Find(db, line.ProductID, order.SupplierID, offer, error) == DBResult::Done)
        line.UnitCost = offer.Price;
    return {};
}

CRuleResponse checkShippedLineStays(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line)
{
    // The order's status comes first, so a line of a shipped or reserved order is refused for that
    // reason, whatever its own count says.
    if (CRuleResponse closed = checkCustomerOrderOpen(db, line.OwnerID, LineNotDeleted))
        return closed;
    // Read from the line passed in, not looked up again as in validateCustomerOrderLine. The
    // caller therefore has to pass the stored line and not one built from a request.
    const int shipped = line.ShippedCount();
    if (shipped < 1)
        return {};
    return Refuse(409, QStringLiteral("%1 of this line have been shipped already: it cannot be deleted. Change its "
                                      "quantity to what was shipped instead.")
                           .arg(shipped));
}

CRuleResponse checkPurchaseLineGoes(IDatabaseConnection &db, const QString &orderId)
{
    // The order's status alone decides here; the line itself is not looked at.
    return checkPurchaseOrderOpen(db, orderId, LineNotDeleted);
}

QJsonObject decorateCustomerOrderLine(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line)
{
    return CustomerLineJson(line, ReadShownProduct(db, line.ProductID, line.VariantID));
}

QJsonArray decorateCustomerOrderLines(IDatabaseConnection &db, const QList<CDBRecord_CustomerOrderLine> &lines)
{
    // Names and variants are read once for the whole list, where calling decorateCustomerOrderLine
    // for each line would read them line by line. The rows keep the order of lines.
    const ShownProducts shown(db, lines);
    QJsonArray rows;
    for (const CDBRecord_CustomerOrderLine &line : lines)
        rows.append(CustomerLineJson(line, shown.Of(line.ProductID, line.VariantID)));
    return rows;
}

QJsonObject decoratePurchaseOrderLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line)
{
    return WithPurchaseLineFigures(decoratePartLine(db, line.ToJson(), line.PartID), line);
}

QJsonArray decoratePurchaseOrderLines(IDatabaseConnection &db, const QList<CDBRecord_PurchaseOrderLine> &lines)
{
    // rows and partIds are filled side by side: entry i of both belongs to line i.
    // decoratePartLines gets them as a pair, and the loop after it matches rows to lines by the
    // same index, so none may be skipped or reordered.
    QList<QJsonObject> rows;
    QStringList partIds;
    rows.reserve(lines.size());
    partIds.reserve(lines.size());
    for (const CDBRecord_PurchaseOrderLine &line : lines) {
        rows.append(line.ToJson());
        partIds.append(line.PartID);
    }
    decoratePartLines(db, rows, partIds);
    QJsonArray decorated;
    // Each row is moved out and not copied, so rows must not be used after this loop.
    for (qsizetype i = 0; i < lines.size(); ++i)
        decorated.append(WithPurchaseLineFigures(std::move(rows[i]), lines.at(i)));
    return decorated;
}

QJsonObject decoratePurchaseOrderProductLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderProductLine &line)
{
    return PurchaseProductLineJson(line, ReadShownProduct(db, line.ProductID, line.VariantID));
}

QJsonArray decoratePurchaseOrderProductLines(IDatabaseConnection &db,
                                             const QList<CDBRecord_PurchaseOrderProductLine> &lines)
{
    // Both kinds of product line share ShownProducts; what differs is the JSON function that each
    // row goes through.
    const ShownProducts shown(db, lines);
    QJsonArray rows;
    for (const CDBRecord_PurchaseOrderProductLine &line : lines)
        rows.append(PurchaseProductLineJson(line, shown.Of(line.ProductID, line.VariantID)));
    return rows;
}

// Adds to the answer what the order's supplier asks for each part, as an object keyed by part ID
// with "pack" and "price". If the order or the offers cannot be read, the answer stays without
// "supplierOffers" and no error is reported, so a reader must cope with the missing key. A
// supplier without offers gives an empty object.
void decoratePurchaseLineOffers(IDatabaseConnection &db, const QString &, const QString &ownerId, QJsonObject &answer)
{
    CDBRecord_PurchaseOrder order;
    PackCostsByPart offers;
    QString error;
    if (CDBAccess_PurchaseOrders::Get(db, ownerId, order, error) != DBResult::Done
        || !CDBAccess_PartSuppliers::PackUnitCostsOfSupplier(db, order.SupplierID, offers, error))
        return;
    // In key order, each part goes at the end of the object: inserted as the hash lists them,
    // each moved the ones after it (hundreds of parts a supplier).
    QStringList partIds = offers.keys();
    std::sort(partIds.begin(), partIds.end());
    QJsonObject byPart;
    for (const QString &partId : std::as_const(partIds)) {
        // The iterator can be used without a test because partIds came from this same hash, which
        // has not changed since.
        const CPackCost &offer = *offers.constFind(partId);
        byPart.insert(partId, QJsonObject{{QStringLiteral("pack"), offer.PackQuantity},
                                          {QStringLiteral("price"), offer.PackUnitCost}});
    }
    answer.insert(QStringLiteral("supplierOffers"), byPart);
}
