// The lines of customer and purchase orders through their owned-record routes, over HTTPS on
// each database: the order's status, the variant a line is of, duplicates, what was shipped,
// whole-unit parts, the supplier's price, the decorations, the supplier's offers beside a
// purchase order's part lines, and checks that cannot read the database.
#include "recordserver.h"

#include "support/logcapture.h"

#include <QJsonDocument>

using namespace recordstest;
using testsupport::HttpReply;
using testsupport::jsonText;

namespace {

// This path also decides the owner: tests and helpers compare with it to choose between
// customerOrders and purchaseOrders.
const QByteArray CustomerLines = "/api/customer-order-lines";
// Part lines and product lines are two routes over one table, VL_PurchaseOrderLines, so a count of
// that table takes in both kinds.
const QByteArray PartLines = "/api/purchase-order-lines";
const QByteArray ProductLines = "/api/purchase-order-product-lines";
const QByteArray BillLines = "/api/product-parts";

// The ID is appended without escaping, so it must hold nothing that has a meaning in a path.
QByteArray onePath(const QByteArray &path, const QString &id)
{
    return path + '/' + id.toUtf8();
}

// A key that is missing or not a string gives an empty text, so comparing with QString() does not
// tell an absent key from an empty one. Tests that need the difference look at the QJsonValue
// itself.
QString text(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toString();
}

// A customer C1 with order CO1; supplier S1 (a pack of P1 and a price of Stand) with order
// PO1, and PO2 without a supplier; Bolt counted in whole units, Wire not; Shade in red (its own
// part number) and blue, Stand without variants, Ten in ten sizes and Eight in eight.
class OrderLinesTest : public RecordRoutesTest
{
protected:
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        // A skip or a fatal failure in the base returns from its SetUp only, so it has to be
        // looked at again before the seeding.
        if (IsSkipped() || HasFatalFailure())
            return;
        token = clerk();
        using testsupport::part;
        // Records come after those they refer to: customers and suppliers before orders, products
        // before their variants. The pack of 10 for 5.00 gives P1 a price of 0.5 a piece, which
        // the offers test expects.
        QList<testsupport::SeedRecord> records = {
            {"/api/customers", {{"id", "C1"}, {"name", "Acme"}}},
            {"/api/suppliers", {{"id", "S1"}, {"name", "Bolts Ltd"}}},
            part("P1", "Bolt", {{"unit", "pcs"}, {"wholeUnits", true}, {"partNumber", "B-1"}}),
            part("P2", "Wire", {{"unit", "kg"}, {"wholeUnits", false}}),
            {"/api/part-suppliers",
             {{"ownerTable", "parts"},
              {"ownerId", "P1"},
              {"supplierId", "S1"},
              {"packQuantity", "10"},
              {"packPrice", "5.00"}}},
            {"/api/products", {{"id", "PR2"}, {"name", "Shade"}, {"partNumber", "SHD"}}},
            {"/api/products", {{"id", "PR3"}, {"name", "Stand"}}},
            {"/api/products", {{"id", "PR-TEN"}, {"name", "Ten"}}},
            {"/api/products", {{"id", "PR-EIGHT"}, {"name", "Eight"}}},
            variant("V-RED", "PR2", "Colour=Red", "SH-R"),
            variant("V-BLUE", "PR2", "Colour=Blue"),
            {"/api/product-suppliers",
             {{"ownerTable", "products"}, {"ownerId", "PR3"}, {"supplierId", "S1"}, {"price", "7.25"}}},
            {"/api/customer-orders", {{"id", "CO1"}, {"name", "Spring"}, {"customerId", "C1"}}},
            {"/api/purchase-orders", {{"id", "PO1"}, {"name", "Bolts in"}, {"supplierId", "S1"}}},
            {"/api/purchase-orders", {{"id", "PO2"}, {"name", "Loose"}, {"supplierId", "S1"}}},
        };
        // The size in the attributes has two digits, so sorting as text gives the order of the
        // numbers: Size=02 comes before Size=10. The IDs are not padded: V-T1 to V-T10.
        for (int size = 1; size <= 10; ++size) {
            const QByteArray attributes = QStringLiteral("Size=%1").arg(size, 2, 10, QLatin1Char('0')).toUtf8();
            records.append(variant(("V-T" + QByteArray::number(size)).constData(), "PR-TEN", attributes.constData()));
            // Eight gets just as many variants as a refusal lists in full, and Ten gets two more,
            // so the two products sit on either side of that limit.
            if (size <= 8)
                records.append(
                    variant(("V-E" + QByteArray::number(size)).constData(), "PR-EIGHT", attributes.constData()));
        }
        // Stops here when a record could not be seeded, since the tests count on all of them.
        ASSERT_NO_FATAL_FAILURE(seed(records, token));
        // PO2 was added with supplier S1; the column is emptied directly, which leaves an order
        // that has no supplier to take a price or offers from.
        run(QStringLiteral("UPDATE VL_PurchaseOrders SET SupplierID = '' WHERE ID = 'PO2'"));
    }

    // Without a part number of its own, a variant is given an empty one, and its lines then show
    // the product's number.
    static testsupport::SeedRecord variant(const char *id, const char *product, const char *attributes,
                                           const char *partNumber = "")
    {
        return {"/api/product-variants",
                {{"id", id},
                 {"ownerTable", "products"},
                 {"ownerId", product},
                 {"attributes", attributes},
                 {"partNumber", partNumber}}};
    }

    HttpReply post(const QByteArray &path, const QJsonObject &body)
    {
        return send("POST", path, token, jsonText(body));
    }
    HttpReply put(const QByteArray &path, const QString &id, const QJsonObject &body)
    {
        return send("PUT", onePath(path, id), token, jsonText(body));
    }
    HttpReply remove(const QByteArray &path, const QString &id) { return send("DELETE", onePath(path, id), token); }

    // A line added as the clerk; its answer.
    QJsonObject added(const QByteArray &path, const QString &order, QJsonObject body)
    {
        // The owner table follows from the path: customer lines belong to customer orders and
        // whatever else is passed is taken for a purchase order's line. Lines of other owners,
        // such as a bill's, must therefore be posted directly. The body is a copy, so the caller's
        // object is not changed.
        body.insert(QStringLiteral("ownerTable"),
                    path == CustomerLines ? QStringLiteral("customerOrders") : QStringLiteral("purchaseOrders"));
        body.insert(QStringLiteral("ownerId"), order);
        const HttpReply reply = post(path, body);
        // A helper that returns a value cannot use ASSERT. A refused add is recorded, and the
        // caller then gets the error's JSON, in which text finds no ID.
        EXPECT_EQ(reply.status, 201) << path.constData() << ": " << reply.body.constData();
        return reply.json();
    }

    // Returns the array under the given key of the answer. The status is not checked: a failed
    // read gives an empty array, so callers compare its size or expect a row in it.
    QJsonArray listed(const QByteArray &path, const QString &table, const QString &order, const char *key)
    {
        return get(path + "?table=" + table.toUtf8() + "&key=" + order.toUtf8(), token)
            .json()
            .value(QLatin1String(key))
            .toArray();
    }

    QByteArray token;
};

// Sets an order's status directly, then tries an add, a change and a delete on it, and expects the
// same 409 and message from all three.
TEST_P(OrderLinesTest, LinesOfAnOrderThatIsNoLongerOpenStayAsTheyAre)
{
    // The lines are added first, while the orders are still open; afterwards the routes would
    // refuse them.
    const QString customerLine = text(added(CustomerLines, "CO1", {{"productId", "PR3"}, {"quantity", "2"}}), "id");
    const QString partLine = text(added(PartLines, "PO1", {{"partId", "P2"}, {"quantity", "1"}}), "id");
    const QString productLine = text(added(ProductLines, "PO1", {{"productId", "PR3"}, {"quantity", "1"}}), "id");
    struct Case
    {
        // The table of the order, whose status is set, not the table of the line.
        const char *table;
        const char *status;
        QByteArray path;
        QString line;
        // The body of the add also tells which order the row is about, through its ownerId.
        QJsonObject added;
        QString refusal;
    };
    // The new lines name a product or part that the order does not have yet. A duplicate is
    // answered with 409 as well, so with a repeated one the status alone would not show which rule
    // refused it.
    QList<Case> all = {
        {"VL_CustomerOrders",
         "Reserved",
         CustomerLines,
         customerLine,
         {{"ownerTable", "customerOrders"},
          {"ownerId", "CO1"},
          {"productId", "PR2"},
          {"variant", "red"},
          {"quantity", "1"}},
         QStringLiteral("The order's stock is reserved: release it before changing the lines.")},
        {"VL_CustomerOrders",
         "Shipped",
         CustomerLines,
         customerLine,
         {{"ownerTable", "customerOrders"},
          {"ownerId", "CO1"},
          {"productId", "PR2"},
          {"variant", "red"},
          {"quantity", "1"}},
         QStringLiteral("The order is shipped: its lines cannot be changed any more.")},
    };
    const QJsonObject newPartLine{{"ownerTable", "purchaseOrders"},
                                  {"ownerId", "PO1"},
                                  {"partId", "P1"},
                                  {"quantity", "1"}};
    const QJsonObject newProductLine{{"ownerTable", "purchaseOrders"},
                                     {"ownerId", "PO1"},
                                     {"productId", "PR2"},
                                     {"variant", "blue"},
                                     {"quantity", "1"}};
    // An order that is placed can be opened again and its message says so; received and closed
    // ones are final, and their status goes into the message in lower case, as in "The order is
    // received".
    for (const char *status : {"Ordered", "Received", "Closed"}) {
        const QString refusal = QLatin1String(status) == QLatin1String("Ordered")
                                    ? QStringLiteral("The order is placed: open it again before changing the lines.")
                                    : QStringLiteral("The order is %1: its lines cannot be changed any more.")
                                          .arg(QString::fromLatin1(status).toLower());
        all.append({"VL_PurchaseOrders", status, PartLines, partLine, newPartLine, refusal});
        all.append({"VL_PurchaseOrders", status, ProductLines, productLine, newProductLine, refusal});
        // The part-line routes delete a product line under the same check.
        all.append({"VL_PurchaseOrders", status, PartLines, productLine, newPartLine, refusal});
    }
    for (const auto &row : all) {
        SCOPED_TRACE(std::string(row.path.constData()) + " " + row.status + " " + row.line.toStdString());
        // Read from the body so that the status is set on the very order the add goes to.
        const QString order = row.added.value(QStringLiteral("ownerId")).toString();
        // The table name has to be put into the text, since a placeholder can stand for a value
        // but not for a name.
        run(QStringLiteral("UPDATE %1 SET Status = ? WHERE ID = ?").arg(QLatin1String(row.table)),
            {QString::fromLatin1(row.status), order});
        const HttpReply add = post(row.path, row.added);
        EXPECT_EQ(add.status, 409) << add.body.constData();
        EXPECT_EQ(add.errorMessage(), row.refusal);
        // Even a change of the notes alone is refused, though it touches neither quantity nor
        // price.
        const HttpReply change = put(row.path, row.line, {{"notes", "late"}});
        EXPECT_EQ(change.status, 409) << change.body.constData();
        EXPECT_EQ(change.errorMessage(), row.refusal);
        const HttpReply gone = remove(row.path, row.line);
        EXPECT_EQ(gone.status, 409) << gone.body.constData();
        EXPECT_EQ(gone.errorMessage(), row.refusal);
        // Rows share their orders, so each puts its order back to Open. The checks above do not
        // end the test when they fail, and this line is reached all the same.
        run(QStringLiteral("UPDATE %1 SET Status = 'Open' WHERE ID = ?").arg(QLatin1String(row.table)), {order});
    }
    // The counts are those from before the loop, one customer line and two purchase lines: no add
    // was stored and no delete went through.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_CustomerOrderLines")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines WHERE Notes = 'late'")),
              QStringLiteral("0"));

    // An order that is gone holds nothing up: its lines still change and go.
    run(QStringLiteral("DELETE FROM VL_CustomerOrders"));
    run(QStringLiteral("DELETE FROM VL_PurchaseOrders"));
    // The lines outlive their orders, which were deleted directly. Each is changed before it is
    // removed, since the change needs the line to be there.
    for (const auto &[path, line] : {std::make_pair(CustomerLines, customerLine), std::make_pair(PartLines, partLine),
                                     std::make_pair(ProductLines, productLine)}) {
        EXPECT_EQ(put(path, line, {{"notes", "orphan"}}).status, 200) << path.constData();
        EXPECT_EQ(remove(path, line).status, 200) << path.constData();
    }
}

// Runs the same steps on a customer order and on a purchase order, because both routes are to
// choose and keep variants by the same rules, down to the wording.
TEST_P(OrderLinesTest, AProductLineNamesOneVariantOfItsProductOnce)
{
    for (const QByteArray &path : {CustomerLines, ProductLines}) {
        SCOPED_TRACE(path.constData());
        const QString order = path == CustomerLines ? QStringLiteral("CO1") : QStringLiteral("PO1");
        const QString table =
            path == CustomerLines ? QStringLiteral("customerOrders") : QStringLiteral("purchaseOrders");
        // Completes a line for the current order with a fixed quantity of 2, which replaces a
        // quantity given in the fields.
        const auto body = [&](const QJsonObject &fields) {
            QJsonObject line = fields;
            line.insert(QStringLiteral("ownerTable"), table);
            line.insert(QStringLiteral("ownerId"), order);
            line.insert(QStringLiteral("quantity"), QStringLiteral("2"));
            return line;
        };
        // The variants as a refusal lists them: sorted, and cut off after eight. Ten has ten
        // variants, so its message ends with "and 2 more"; Eight has exactly eight and gets no
        // such ending.
        const QString eight = QStringLiteral("Size=01; Size=02; Size=03; Size=04; Size=05; Size=06; Size=07; Size=08");
        // Besides the two missing choices: a variant that exists but belongs to another product
        // (V-RED is one of PR2's), and a product that does not exist.
        const struct
        {
            QJsonObject fields;
            int status;
            QString message;
        } refusals[] = {
            {{{"productId", "PR-TEN"}},
             400,
             QStringLiteral("Ten comes in variants: say which one the customer wants - %1; and 2 more.").arg(eight)},
            {{{"productId", "PR-EIGHT"}},
             400,
             QStringLiteral("Eight comes in variants: say which one the customer wants - %1.").arg(eight)},
            {{{"productId", "PR-TEN"}, {"variantId", "V-RED"}},
             400,
             QStringLiteral("That variant is not one of Ten's.")},
            {{{"productId", "NOPE"}}, 400, QStringLiteral("There is no product NOPE.")},
        };
        for (const auto &refusal : refusals) {
            const HttpReply reply = post(path, body(refusal.fields));
            EXPECT_EQ(reply.status, refusal.status) << jsonText(refusal.fields).constData();
            EXPECT_EQ(reply.errorMessage(), refusal.message);
        }

        // The text wins over the ID, and the line keeps the variant's own text.
        const QJsonObject red =
            added(path, order,
                  {{"productId", "PR2"}, {"variantId", "V-BLUE"}, {"variant", "colour=red"}, {"quantity", "2"}});
        // The ID sent was V-BLUE and the text colour=red; the text decides, and its letter case
        // does not matter.
        EXPECT_EQ(text(red, "variantId"), QStringLiteral("V-RED"));
        EXPECT_EQ(text(red, "variant"), QStringLiteral("Colour=Red"));
        // The first line was chosen by text and this one by ID. Both lead to V-RED, so it is a
        // duplicate.
        const HttpReply again = post(path, body({{"productId", "PR2"}, {"variantId", "V-RED"}}));
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.errorMessage(),
                  QStringLiteral("The order already has Shade, Colour=Red (2). Change its quantity instead."));
        // Another variant of the same product is not a duplicate and gets a line of its own. With
        // no text given, the ID decides.
        EXPECT_EQ(text(added(path, order, {{"productId", "PR2"}, {"variantId", "V-BLUE"}, {"quantity", "1"}}),
                       "variant"),
                  QStringLiteral("Colour=Blue"));
        const QJsonObject plain = added(path, order, {{"productId", "PR3"}, {"quantity", "1"}});
        EXPECT_EQ(text(plain, "variantId"), QString());
        EXPECT_EQ(text(plain, "variant"), QString());
        // The request asks for 2 and the message says 1: it shows the quantity of the line that is
        // there, not of the one refused.
        const HttpReply plainAgain = post(path, body({{"productId", "PR3"}}));
        EXPECT_EQ(plainAgain.errorMessage(),
                  QStringLiteral("The order already has Stand (1). Change its quantity instead."));

        // A change keeps the variant: as it was stored, or as it is now, in any letter case.
        EXPECT_EQ(put(path, text(red, "id"), {{"quantity", "3"}}).status, 200);
        // Sending the variant a line already has is not a change of variant, so a client may send
        // back the whole line.
        EXPECT_EQ(put(path, text(red, "id"), {{"variant", "COLOUR=RED"}}).status, 200);
        const struct
        {
            QString line;
            QString variant;
            // What the message calls the kept variant; a line that was added without one says
            // none.
            QString kept;
        } changes[] = {{text(red, "id"), QStringLiteral("Colour=Blue"), QStringLiteral("Colour=Red")},
                       {text(plain, "id"), QStringLiteral("Colour=Red"), QStringLiteral("none")}};
        // Neither another variant of the same product nor a variant on a line without one can be
        // set by a change.
        for (const auto &change : changes) {
            const HttpReply reply = put(path, change.line, {{"variant", change.variant}});
            EXPECT_EQ(reply.status, 409) << reply.body.constData();
            EXPECT_EQ(reply.errorMessage(), QStringLiteral("A line keeps the variant it was added for (%1). For "
                                                           "another variant, add a line of its own.")
                                                .arg(change.kept));
        }
    }
    // Renamed since: the current attributes pass and name the kept variant.
    ASSERT_EQ(send("PUT", "/api/product-variants/V-RED", token, R"({"attributes":"Colour=Crimson"})").status, 200);
    // The ID is looked up because the lines added above are known only inside the loop. The
    // customer order has a single line of V-RED, so one row answers.
    const QString redLine = value(QStringLiteral("SELECT ID FROM VL_CustomerOrderLines WHERE VariantID = 'V-RED'"));
    EXPECT_EQ(put(CustomerLines, redLine, {{"variant", "colour=crimson"}}).status, 200);
    // The message gives the variant's present attributes, Colour=Crimson, not the Colour=Red
    // stored when the line was added.
    const HttpReply other = put(CustomerLines, redLine, {{"variant", "Colour=Blue"}});
    EXPECT_EQ(other.errorMessage(), QStringLiteral("A line keeps the variant it was added for (Colour=Crimson). For "
                                                   "another variant, add a line of its own."));
}

// A variant text of blanks only is a text, and a text decides over the ID: it counts as no
// variant at all, so a product with variants asks which one and a product without takes none.
TEST_P(OrderLinesTest, AVariantTextOfBlanksHidesTheVariantId)
{
    // Blue is named before red although red was seeded first: the variants are listed in sorted
    // order.
    const QString shade =
        QStringLiteral("Shade comes in variants: say which one the customer wants - Colour=Blue; Colour=Red.");
    // The first two rows name a variant that would be valid by its ID, so only the blank text can
    // cause the refusal. In the third the ID belongs to another product and would be refused if it
    // were looked at.
    const struct
    {
        const char *name;
        QJsonObject fields;
        int status;
        QString message; // of a refusal
    } cases[] = {
        {"blanks beside the product's own variant",
         {{"productId", "PR2"}, {"variantId", "V-RED"}, {"variant", "   "}},
         400,
         shade},
        {"a tab and a line end beside it",
         {{"productId", "PR2"}, {"variantId", "V-BLUE"}, {"variant", "\t\n"}},
         400,
         shade},
        {"blanks beside another product's variant, of a product without variants",
         {{"productId", "PR3"}, {"variantId", "V-RED"}, {"variant", " "}},
         201,
         {}},
    };
    for (const QByteArray &path : {CustomerLines, ProductLines}) {
        const QString order = path == CustomerLines ? QStringLiteral("CO1") : QStringLiteral("PO1");
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(path.constData()) + ": " + c.name);
            QJsonObject body = c.fields;
            body.insert(QStringLiteral("ownerTable"),
                        path == CustomerLines ? QStringLiteral("customerOrders") : QStringLiteral("purchaseOrders"));
            body.insert(QStringLiteral("ownerId"), order);
            body.insert(QStringLiteral("quantity"), QStringLiteral("1"));
            const HttpReply reply = post(path, body);
            // Ends the test on an unexpected status, since the checks below read the answer as a
            // refusal or as a stored line depending on it.
            ASSERT_EQ(reply.status, c.status) << reply.body.constData();
            if (c.status != 201) {
                EXPECT_EQ(reply.errorMessage(), c.message);
                // A refusal carries no line, so there is nothing more to look at.
                continue;
            }
            // V-RED was sent with the request, yet neither its ID nor its text is on the line.
            EXPECT_EQ(text(reply.json(), "variantId"), QString());
            EXPECT_EQ(text(reply.json(), "variant"), QString());
        }
    }
    // The refusals stored nothing; the accepted lines hold no variant.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_CustomerOrderLines")), QStringLiteral("1"));
    // Two of the three rows are refused, so each order holds the one line that was accepted.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines")), QStringLiteral("1"));
    // A comparison with NULL is not true in SQL, so this counts lines that hold some text; both
    // NULL and an empty text pass as no variant.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_CustomerOrderLines WHERE VariantID <> '' OR Variant <> "
                                   "''")),
              QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines WHERE VariantID <> '' OR Variant <> "
                                   "''")),
              QStringLiteral("0"));
}

// A shipped count sets a lower limit for the quantity and holds back the delete of the line.
TEST_P(OrderLinesTest, WhatWasShippedStaysOnTheLine)
{
    const QString line = text(added(CustomerLines, "CO1", {{"productId", "PR3"}, {"quantity", "5"}}), "id");
    // The count is written directly, which spares the test a shipment.
    run(QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = '2' WHERE ID = ?"), {line});
    const HttpReply below = put(CustomerLines, line, {{"quantity", "1"}});
    EXPECT_EQ(below.status, 409);
    EXPECT_EQ(below.errorMessage(),
              QStringLiteral("2 of this line have been shipped already: the quantity cannot be less than that."));
    // The limit itself is allowed: with 2 ordered and 2 shipped, nothing is outstanding.
    const HttpReply exactly = put(CustomerLines, line, {{"quantity", "2"}});
    EXPECT_EQ(exactly.status, 200) << exactly.body.constData();
    EXPECT_EQ(text(exactly.json(), "outstanding"), QStringLiteral("0"));
    // A delete is refused even when nothing is outstanding, because the line records what was
    // shipped.
    const HttpReply kept = remove(CustomerLines, line);
    EXPECT_EQ(kept.status, 409);
    EXPECT_EQ(kept.errorMessage(), QStringLiteral("2 of this line have been shipped already: it cannot be deleted. "
                                                  "Change its quantity to what was shipped instead."));
    // A shipped count that is no number counts nothing.
    run(QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = 'x' WHERE ID = ?"), {line});
    EXPECT_EQ(remove(CustomerLines, line).status, 200);
}

TEST_P(OrderLinesTest, PurchaseLinesTakeWholeUnitsAndTheSuppliersPrice)
{
    // Bolt is counted in whole units and Wire is not. The value decides, not the way it is
    // written: 2.000 is a whole number and passes, 2.5 does not.
    const struct
    {
        const char *part;
        const char *quantity;
        int status;
    } parts[] = {{"P1", "2.5", 400}, {"P1", "2.000", 201}, {"P2", "2.5", 201}};
    // The rows add to one order without a clash: the first P1 is refused, so the second is the
    // only one stored.
    for (const auto &row : parts) {
        const HttpReply reply = post(PartLines, {{"ownerTable", "purchaseOrders"},
                                                 {"ownerId", "PO1"},
                                                 {"partId", row.part},
                                                 {"quantity", row.quantity}});
        EXPECT_EQ(reply.status, row.status) << row.part << " " << row.quantity << ": " << reply.body.constData();
        if (row.status == 400) {
            EXPECT_EQ(reply.errorMessage(),
                      QStringLiteral("This part is counted in whole units: the quantity must be a whole number."));
        }
    }
    const QString bolts = value(QStringLiteral("SELECT ID FROM VL_PurchaseOrderLines WHERE PartID = 'P1'"));
    // The rule for whole units holds for a change as well as for an add.
    EXPECT_EQ(put(PartLines, bolts, {{"quantity", "1.5"}}).status, 400);
    // The quantity is whole, so only the duplicate can refuse this one. The message gives the
    // stored quantity as it was written, 2.000.
    const HttpReply twice =
        post(PartLines, {{"ownerTable", "purchaseOrders"}, {"ownerId", "PO1"}, {"partId", "P1"}, {"quantity", "3"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.errorMessage(), QStringLiteral("The order already has Bolt (2.000). Change its quantity instead."));

    // An empty cost is the order supplier's price; a given one stays; no supplier, no price.
    EXPECT_EQ(text(added(ProductLines, "PO1", {{"productId", "PR3"}, {"quantity", "1"}}), "unitCost"),
              QStringLiteral("7.25"));
    // PO2 has no supplier, so the cost on the line can only be the one sent.
    EXPECT_EQ(text(added(ProductLines, "PO2", {{"productId", "PR3"}, {"quantity", "1"}, {"unitCost", "6.00"}}),
                   "unitCost"),
              QStringLiteral("6.00"));
    // Makes room for the next add: a second line of PR3 on PO2 would be refused as a duplicate.
    run(QStringLiteral("DELETE FROM VL_PurchaseOrderLines WHERE OrderID = 'PO2'"));
    EXPECT_EQ(text(added(ProductLines, "PO2", {{"productId", "PR3"}, {"quantity", "1"}}), "unitCost"), QString());
    // PO1 has a supplier, but S1 has no price for PR2, so the cost stays empty and does not become
    // zero.
    EXPECT_EQ(text(added(ProductLines, "PO1", {{"productId", "PR2"}, {"variant", "red"}, {"quantity", "1"}}),
                   "unitCost"),
              QString());
}

// Follows the shown values of a line from its add through later changes to what it names. The
// direct updates make it possible to tell what is stored on the line from what is looked up when
// it is listed.
TEST_P(OrderLinesTest, LinesShowWhatIsOutstandingAndWhatTheyAreWorth)
{
    const QJsonObject red = added(CustomerLines, "CO1",
                                  {{"productId", "PR2"}, {"variant", "red"}, {"quantity", "3"}, {"unitPrice", "4.99"}});
    EXPECT_EQ(text(red, "productName"), QStringLiteral("Shade"));
    // The red variant has a part number of its own, which goes before the product's SHD.
    EXPECT_EQ(text(red, "productPartNumber"), QStringLiteral("SH-R"));
    EXPECT_EQ(text(red, "outstanding"), QStringLiteral("3"));
    // 3 at 4.99 is 14.97.
    EXPECT_EQ(text(red, "lineTotal"), QStringLiteral("14.97"));
    const QJsonObject blue =
        added(CustomerLines, "CO1", {{"productId", "PR2"}, {"variant", "blue"}, {"quantity", "5"}});
    // Blue has no part number, so the product's is shown.
    EXPECT_EQ(text(blue, "productPartNumber"), QStringLiteral("SHD"));
    // Without a unit price there is no total: the text is empty, not 0.00.
    EXPECT_EQ(text(blue, "lineTotal"), QString());
    // More is shipped than was ordered, 7 of 5, to show below that what is outstanding stops at 0
    // and does not become negative.
    run(QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = '7' WHERE ID = ?"), {text(blue, "id")});
    run(QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = '1' WHERE ID = ?"), {text(red, "id")});
    // The line was stored with Colour=Red, so the new text can only come from reading the variant
    // again.
    run(QStringLiteral("UPDATE VL_ProductVariants SET Attributes = 'Colour=Scarlet' WHERE ID = 'V-RED'"));
    run(QStringLiteral("DELETE FROM VL_ProductVariants WHERE ID = 'V-BLUE'"));
    // Kept by ID, so that the checks do not depend on the order of the list.
    QHash<QString, QJsonObject> rows;
    for (const QJsonValue &row : listed(CustomerLines, "customerOrders", "CO1", "customerOrderLines"))
        rows.insert(text(row.toObject(), "id"), row.toObject());
    // 3 ordered less 1 shipped.
    EXPECT_EQ(text(rows.value(text(red, "id")), "outstanding"), QStringLiteral("2"));
    EXPECT_EQ(text(rows.value(text(red, "id")), "variant"), QStringLiteral("Colour=Scarlet"));
    EXPECT_EQ(text(rows.value(text(blue, "id")), "outstanding"), QStringLiteral("0"));
    // A variant that is gone: the stored text and the product's part number.
    EXPECT_EQ(text(rows.value(text(blue, "id")), "variant"), QStringLiteral("Colour=Blue"));
    EXPECT_EQ(text(rows.value(text(blue, "id")), "productPartNumber"), QStringLiteral("SHD"));

    // Part lines: quantities to the thousandth, money half up.
    const QJsonObject wire = added(PartLines, "PO1", {{"partId", "P2"}, {"quantity", "10"}, {"unitCost", "4.99"}});
    EXPECT_EQ(text(wire, "partName"), QStringLiteral("Wire"));
    EXPECT_EQ(text(wire, "unit"), QStringLiteral("kg"));
    // 10 at 4.99, written with two decimals.
    EXPECT_EQ(text(wire, "lineTotal"), QStringLiteral("49.90"));
    // Totals are rounded once, at the end: 2.5 at 4.99 is 12.475 and becomes 12.48, 10 at 0.005 is
    // 0.05 exactly, and 7 at 0.015 is 0.105 and becomes 0.11. Rounding the cost first would give
    // 0.10 and 0.14 for the last two.
    const struct
    {
        const char *quantity;
        const char *unitCost;
        // An empty text counts as nothing received, so all of 2.5 is outstanding in the first row.
        const char *received;
        // Quantity less received, but not below zero: 10 less 2.25 is 7.75, and 10 less 10.5 shows
        // 0. The quantity 1.2345 has more than three decimals and is not taken as an amount, so
        // nothing is outstanding.
        const char *outstanding;
        // Empty when the quantity or the cost is missing or not taken as an amount, as with 1.2345
        // and 0.0049999. What was received plays no part in it.
        const char *lineTotal;
    } amounts[] = {
        {"2.5", "4.99", "", "2.5", "12.48"}, {"10", "0.005", "2.25", "7.75", "0.05"}, {"10", "", "10.5", "0", ""},
        {"1.2345", "1", "0", "0", ""},       {"3", "0.0049999", "1", "2", ""},        {"7", "0.015", "7", "0", "0.11"},
    };
    for (const auto &row : amounts) {
        SCOPED_TRACE(std::string(row.quantity) + " at " + row.unitCost + ", " + row.received + " in");
        // The values are written straight into the one wire line, so the list meets them as they
        // stand in the table.
        run(QStringLiteral("UPDATE VL_PurchaseOrderLines SET Quantity = ?, UnitCost = ?, Received = ? WHERE ID = ?"),
            {QString::fromLatin1(row.quantity), QString::fromLatin1(row.unitCost), QString::fromLatin1(row.received),
             text(wire, "id")});
        // Wire is the only part line of PO1 in this test, so the first row is the one just
        // updated.
        const QJsonObject line = listed(PartLines, "purchaseOrders", "PO1", "purchaseOrderLines").first().toObject();
        EXPECT_EQ(text(line, "outstanding"), QLatin1String(row.outstanding));
        EXPECT_EQ(text(line, "lineTotal"), QLatin1String(row.lineTotal));
    }

    // The variant was renamed above, and an add finds it by its present text.
    const QJsonObject shade =
        added(ProductLines, "PO1",
              {{"productId", "PR2"}, {"variant", "scarlet"}, {"quantity", "5"}, {"unitCost", "3.00"}});
    // A product line's name is made of the product's name and the variant's text.
    EXPECT_EQ(text(shade, "name"), QStringLiteral("Shade, Colour=Scarlet"));
    EXPECT_EQ(text(shade, "productPartNumber"), QStringLiteral("SH-R"));
    EXPECT_EQ(text(shade, "outstanding"), QStringLiteral("5"));
    EXPECT_EQ(text(shade, "lineTotal"), QStringLiteral("15.00"));
    run(QStringLiteral("UPDATE VL_PurchaseOrderLines SET Received = '2' WHERE ID = ?"), {text(shade, "id")});
    // The product is deleted directly while the line still refers to it; the line has to remain
    // listed.
    run(QStringLiteral("DELETE FROM VL_Products WHERE ID = 'PR2'"));
    const QJsonObject shown =
        listed(ProductLines, "purchaseOrders", "PO1", "purchaseOrderProductLines").first().toObject();
    // The product's ID takes the place of the missing name, while productName itself is empty.
    EXPECT_EQ(text(shown, "name"), QStringLiteral("PR2, Colour=Scarlet"));
    EXPECT_EQ(text(shown, "productName"), QString());
    // 5 ordered less the 2 received.
    EXPECT_EQ(text(shown, "outstanding"), QStringLiteral("3"));
}

// The list of part lines carries an object of the supplier's offers beside the lines. The cases
// here tell an empty object from a missing key: empty when the order has no supplier, missing when
// the order does not exist or could not be read.
TEST_P(OrderLinesTest, ThePartLinesOfAnOrderComeWithItsSuppliersOffers)
{
    added(PartLines, "PO1", {{"partId", "P1"}, {"quantity", "10"}});
    // A product line on the same order, to show that the list of part lines leaves it out.
    const QString productLine = text(added(ProductLines, "PO1", {{"productId", "PR3"}, {"quantity", "1"}}), "id");
    const HttpReply list = get(PartLines + "?table=purchaseOrders&key=PO1", token);
    ASSERT_EQ(list.status, 200) << list.body.constData();
    EXPECT_EQ(list.json().value(QStringLiteral("purchaseOrderLines")).toArray().size(), 1);
    // The price is for one piece: a pack of 10 for 5.00 makes 0.5. S1 also has a price for the
    // product Stand, which does not appear among the offers for parts.
    EXPECT_EQ(jsonText(list.json().value(QStringLiteral("supplierOffers")).toObject()),
              QByteArray(R"({"P1":{"pack":"10","price":"0.5"}})"));
    EXPECT_EQ(get(PartLines + "?table=purchaseOrders&key=PO2", token).json().value(QStringLiteral("supplierOffers")),
              QJsonValue(QJsonObject()));
    EXPECT_FALSE(get(PartLines + "?table=purchaseOrders&key=NOPE", token).json().contains("supplierOffers"));
    // Makes the reads of the order fail until heal is called. The text does not match the
    // statements on VL_PurchaseOrderLines, so the lines themselves can still be read.
    faulty->failOn(QStringLiteral("FROM VL_PurchaseOrders WHERE"));
    const HttpReply unread = get(PartLines + "?table=purchaseOrders&key=PO1", token);
    faulty->heal();
    // The offers are an extra: when they cannot be worked out, the lines are still answered with
    // 200 and the key is left out.
    EXPECT_EQ(unread.status, 200);
    EXPECT_FALSE(unread.json().contains("supplierOffers"));
    EXPECT_FALSE(get(ProductLines + "?table=purchaseOrders&key=PO1", token).json().contains("supplierOffers"));

    // The product-line routes know product lines only; the part-line routes delete either kind.
    const QString partLine = value(QStringLiteral("SELECT ID FROM VL_PurchaseOrderLines WHERE PartID = 'P1'"));
    // The line exists, but as a part line. The product-line route answers as if there were none,
    // with the ID in the message.
    const HttpReply notProduct = remove(ProductLines, partLine);
    EXPECT_EQ(notProduct.status, 404);
    EXPECT_EQ(notProduct.errorMessage(), QStringLiteral("There is no order line %1.").arg(partLine));
    const HttpReply deleted = remove(PartLines, productLine);
    EXPECT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines WHERE ID = ?"), {productLine}),
              QStringLiteral("0"));
}

// A list (of an order's lines, of a bill's) reads the parts, products and variants its lines name
// once for all of them, and shows each line as the line's own answer does, byte for byte: also
// where what it names is gone, renamed or shared with another line.
TEST_P(OrderLinesTest, AListShowsEachLineAsItsOwnAnswerReadingWhatTheyNameOnce)
{
    // P3 is added for this test so that it can be deleted later, while an order line and a bill
    // line still name it.
    ASSERT_NO_FATAL_FAILURE(seed({testsupport::part("P3", "Nut", {{"unit", "pcs"}})}, token));
    // Red will be renamed and blue deleted further down, so both kinds of list meet a changed and
    // a missing variant.
    for (const char *variant : {"red", "blue"}) {
        added(CustomerLines, "CO1", {{"productId", "PR2"}, {"variant", variant}, {"quantity", "2"}});
        added(ProductLines, "PO1", {{"productId", "PR2"}, {"variant", variant}, {"quantity", "2"}});
    }
    // Two lines that share a product but not a variant: reading per line would fetch Ten twice.
    for (const char *variant : {"Size=01", "Size=07"})
        added(CustomerLines, "CO1", {{"productId", "PR-TEN"}, {"variant", variant}, {"quantity", "1"}});
    added(CustomerLines, "CO1", {{"productId", "PR3"}, {"quantity", "4"}, {"unitPrice", "2.50"}});
    added(ProductLines, "PO1", {{"productId", "PR3"}, {"quantity", "4"}});
    for (const char *partId : {"P1", "P2", "P3"}) {
        added(PartLines, "PO1", {{"partId", partId}, {"quantity", "3"}, {"unitCost", "1.25"}});
        // Posted directly because added would set an order as the owner, and a bill line belongs
        // to a product.
        const HttpReply billed =
            post(BillLines, {{"ownerTable", "products"}, {"ownerId", "PR2"}, {"partId", partId}, {"quantity", "2"}});
        EXPECT_EQ(billed.status, 201) << billed.body.constData();
    }
    // What the lines name is changed only now that they exist. The routes would refuse to add a
    // line for something missing.
    run(QStringLiteral("UPDATE VL_ProductVariants SET Attributes = 'Colour=Scarlet' WHERE ID = 'V-RED'"));
    run(QStringLiteral("DELETE FROM VL_ProductVariants WHERE ID = 'V-BLUE'"));
    run(QStringLiteral("DELETE FROM VL_Products WHERE ID = 'PR3'"));
    run(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'P3'"));
    // A name that JSON must escape, and text beyond ASCII, on a part the lines name.
    run(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = 'P2'"),
        {QStringLiteral("M\u00fctter \"6\"\\ \u00e9\t\u20ac \U0001F529")});

    const struct
    {
        QByteArray path;
        QString table;
        QString order;
        const char *key;
        // The number of lines the set-up gives each list: customer lines are 2 of Shade, 2 of Ten
        // and 1 of Stand; the other lists have 3.
        int lines;
    } lists[] = {
        {CustomerLines, "customerOrders", "CO1", "customerOrderLines", 5},
        {ProductLines, "purchaseOrders", "PO1", "purchaseOrderProductLines", 3},
        {PartLines, "purchaseOrders", "PO1", "purchaseOrderLines", 3},
        {BillLines, "products", "PR2", "productParts", 3},
    };
    // (A bill's list orders its lines by their parts' names: FROM VL_Parts P in its own statement.)
    const QStringList named = {"FROM VL_Parts WHERE", "FROM VL_Products ", "FROM VL_ProductVariants "};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.path.toStdString());
        // A change's answer is the line decorated alone, as stored.
        QHash<QString, QByteArray> alone;
        // The changes have to come before the list that is compared. They set the notes to seen,
        // and an earlier reading of the list would differ from the answers in that field.
        for (const QJsonValue &row : listed(list.path, list.table, list.order, list.key)) {
            const QString id = text(row.toObject(), "id");
            const HttpReply changed = put(list.path, id, {{"notes", "seen"}});
            EXPECT_EQ(changed.status, 200) << changed.body.constData();
            alone.insert(id, jsonText(changed.json()));
        }
        // Marks the end of the statement log, so that only what the next request runs is counted,
        // not the changes above.
        const qsizetype first = faulty->statements.size();
        const HttpReply reply = get(list.path + "?table=" + list.table.toUtf8() + "&key=" + list.order.toUtf8(), token);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonArray rows = reply.json().value(QLatin1String(list.key)).toArray();
        // Ends the test on a wrong number of lines; with an empty list the comparison loop below
        // would check nothing.
        ASSERT_EQ(rows.size(), list.lines);
        for (const QJsonValue &row : rows)
            EXPECT_EQ(jsonText(row.toObject()), alone.value(text(row.toObject(), "id")));
        // The whole answer, byte for byte, holds the lines' own answers in the list's order
        // (beside what else the list adds).
        QJsonArray ownAnswers;
        // The expected answer is the real one with its rows replaced by the lines' own answers.
        // Other keys, such as the supplier's offers, thereby stay as they are and do not disturb
        // the comparison.
        for (const QJsonValue &row : rows)
            ownAnswers.append(QJsonDocument::fromJson(alone.value(text(row.toObject(), "id"))).object());
        QJsonObject expected = reply.json();
        expected.insert(QLatin1String(list.key), ownAnswers);
        EXPECT_EQ(reply.body, jsonText(expected));
        // At most one read, not exactly one, because a list need not touch a table that its lines
        // name nothing from: part lines, for example, name no product.
        for (const QString &table : named) {
            int reads = 0;
            for (qsizetype i = first; i < faulty->statements.size(); ++i)
                reads += faulty->statements.at(i).sql.contains(table) ? 1 : 0;
            EXPECT_LE(reads, 1) << table.toStdString();
        }
    }

    // Parts that cannot be read show as a part that is gone, on every line.
    faulty->failOn(QStringLiteral("FROM VL_Parts "));
    const QJsonArray unread = listed(PartLines, "purchaseOrders", "PO1", "purchaseOrderLines");
    // Healed before the checks, since a failing ASSERT leaves the function at once.
    faulty->heal();
    ASSERT_EQ(unread.size(), 3);
    for (const QJsonValue &row : unread) {
        // Compared as a JSON value: the key has to be there with an empty text, and a missing key
        // would fail.
        for (const char *key : {"partName", "partNumber", "unit"})
            EXPECT_EQ(row.toObject().value(QLatin1String(key)), QJsonValue(QString())) << key;
        // 3 at 1.25. The total needs only what the line itself holds, so it survives the failed
        // read of the parts.
        EXPECT_EQ(text(row.toObject(), "lineTotal"), QStringLiteral("3.75"));
    }
    // The bill's lines alike (its list's order reads the names in a statement of its own, which
    // fails here too; the list's own read of its rows is left to go through).
    faulty->failOn(QStringLiteral("SELECT PartID, Name, PartNumber, Unit FROM VL_Parts "));
    const QJsonArray unreadBill = listed(BillLines, "products", "PR2", "productParts");
    faulty->heal();
    // Without the rows the loop below would pass unchecked.
    ASSERT_EQ(unreadBill.size(), 3);
    for (const QJsonValue &row : unreadBill) {
        for (const char *key : {"partName", "partNumber", "unit"})
            EXPECT_EQ(row.toObject().value(QLatin1String(key)), QJsonValue(QString())) << key;
    }
}

// The same product holds the same component twice, in two variants, and both lines have to appear.
TEST_P(OrderLinesTest, UsedInListsEachComponentLineByItsId)
{
    // UC-B is seeded before UC-A. The holding product's name is the same for both, so the ID
    // decides the order and the answer starts with UC-A.
    ASSERT_NO_FATAL_FAILURE(seed({{"/api/products", {{"id", "PR1"}, {"name", "Lamp"}}},
                                  {"/api/product-components",
                                   {{"id", "UC-B"},
                                    {"ownerTable", "products"},
                                    {"ownerId", "PR1"},
                                    {"componentId", "PR2"},
                                    {"variantId", "V-RED"},
                                    {"quantity", "1"}}},
                                  {"/api/product-components",
                                   {{"id", "UC-A"},
                                    {"ownerTable", "products"},
                                    {"ownerId", "PR1"},
                                    {"componentId", "PR2"},
                                    {"variantId", "V-BLUE"},
                                    {"quantity", "2"}}}},
                                 token));
    const HttpReply reply = get("/api/products/PR2/used-in", token);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonArray rows = reply.json().value(QStringLiteral("usedIn")).toArray();
    EXPECT_EQ(valuesOf(rows, QStringLiteral("id")), (QStringList{"UC-A", "UC-B"}));
    // The quantities follow their own rows: 2 belongs to UC-A and 1 to UC-B.
    EXPECT_EQ(valuesOf(rows, QStringLiteral("quantity")), (QStringList{"2", "1"}));
    EXPECT_EQ(valuesOf(rows, QStringLiteral("productName")), (QStringList{"Lamp", "Lamp"}));
}

// A line whose holding product is gone has an empty name, and sorts as that empty name, first,
// on every database; the others by name without case, then as stored.
TEST_P(OrderLinesTest, UsedInSortsALineWhoseProductIsGoneAsAnEmptyName)
{
    // The products are seeded in an order other than the expected one, so a list that came back as
    // it was stored would fail.
    QList<testsupport::SeedRecord> records;
    for (const auto &[id, name] : {std::pair{"PR-Z", "zeta"}, std::pair{"PR-GONE", "Gone"}, std::pair{"PR-A", "Alpha"}})
        records.append({"/api/products", {{"id", id}, {"name", name}}});
    // Every holder gets a component line for PR3 and a part line for P2, so one set-up serves both
    // used-in routes.
    for (const char *holder : {"PR-Z", "PR-GONE", "PR-A"}) {
        records.append({"/api/product-components",
                        {{"id", QStringLiteral("UC-%1").arg(QLatin1String(holder))},
                         {"ownerTable", "products"},
                         {"ownerId", holder},
                         {"componentId", "PR3"},
                         {"quantity", "1"}}});
        records.append({"/api/product-parts",
                        {{"id", QStringLiteral("UP-%1").arg(QLatin1String(holder))},
                         {"ownerTable", "products"},
                         {"ownerId", holder},
                         {"partId", "P2"},
                         {"quantity", "1"}}});
    }
    ASSERT_NO_FATAL_FAILURE(seed(records, token));
    // Deleted directly, which leaves the two lines of PR-GONE without their product.
    run(QStringLiteral("DELETE FROM VL_Products WHERE ID = 'PR-GONE'"));

    // Databases differ in whether a missing value sorts first or last, so a name that is simply
    // NULL would give different orders. Taken as an empty text it comes first on all of them.
    for (const QByteArray &path : {QByteArray("/api/products/PR3/used-in"), QByteArray("/api/parts/P2/used-in")}) {
        SCOPED_TRACE(path.constData());
        const HttpReply reply = get(path, token);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonArray rows = reply.json().value(QStringLiteral("usedIn")).toArray();
        // The line still gives the ID of its product although there is no name for it any more.
        EXPECT_EQ(valuesOf(rows, QStringLiteral("productId")), (QStringList{"PR-GONE", "PR-A", "PR-Z"}));
        EXPECT_EQ(valuesOf(rows, QStringLiteral("productName")), (QStringList{"", "Alpha", "zeta"}));
    }
}

// A check that cannot read what it judges by stores and deletes nothing: the order of a line,
// the template of a part line, a substitute or a made part.
TEST_P(OrderLinesTest, AChecksDatabaseFailureAnswers500AndWritesNothing)
{
    using testsupport::part;
    // Template T1 makes P1 and, through TO-2, also P2, and uses P3. P4 stays unused, so that it
    // can be offered as a new template part and as a substitute.
    ASSERT_NO_FATAL_FAILURE(seed(
        {part("P3", "Nut"),
         part("P4", "Pin"),
         testsupport::assemblyTemplate("T1", "Bolt build", "P1"),
         testsupport::templatePart("T1", "P3", "1"),
         {"/api/assembly-template-outputs",
          {{"id", "TO-2"}, {"ownerTable", "assemblyTemplates"}, {"ownerId", "T1"}, {"partId", "P2"}, {"quantity", "1"}}}},
        token));
    const QString customerLine = text(added(CustomerLines, "CO1", {{"productId", "PR3"}, {"quantity", "2"}}), "id");
    const QString partLine = text(added(PartLines, "PO1", {{"partId", "P2"}, {"quantity", "1"}}), "id");
    // The output for P1 came with the template and its ID is not given here, so it is looked up.
    const QString mainOutput =
        value(QStringLiteral("SELECT ID FROM VL_AssemblyTemplateOutputs WHERE TemplateID = 'T1' AND PartID = 'P1'"));
    // One sum over the five tables that the cases could write to.
    const QString counts = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM VL_CustomerOrderLines) + (SELECT COUNT(*) FROM VL_PurchaseOrderLines) + "
        "(SELECT COUNT(*) FROM VL_AssemblyTemplateParts) + (SELECT COUNT(*) FROM VL_AssemblyTemplateSubstitutes) + "
        "(SELECT COUNT(*) FROM VL_AssemblyTemplateOutputs)");
    // Taken after the seeding and before the first failure, as the value to come back to.
    const QString before = value(counts);
    // Each row lets one read fail, sends a request that needs it, and gives the message for the
    // client and the text the log must contain.
    const struct
    {
        // Part of the SQL text; a statement that contains it is the one to fail.
        const char *failing;
        int skip; // statements of that text that pass first (the owner look-up of an add)
        QByteArray method;
        QByteArray target;
        QJsonObject body;
        QString message;
        QString logged;
    } cases[] = {
        {"FROM VL_CustomerOrders WHERE",
         1,
         "POST",
         CustomerLines,
         {{"ownerTable", "customerOrders"},
          {"ownerId", "CO1"},
          {"productId", "PR2"},
          {"variant", "red"},
          {"quantity", "1"}},
         QStringLiteral("The order line could not be stored."),
         QStringLiteral("looking up customer order CO1 failed: ")},
        {"FROM VL_CustomerOrders WHERE",
         0,
         "PUT",
         onePath(CustomerLines, customerLine),
         {{"notes", "x"}},
         QStringLiteral("The order line could not be stored."),
         QStringLiteral("looking up customer order CO1")},
        {"FROM VL_CustomerOrders WHERE",
         0,
         "DELETE",
         onePath(CustomerLines, customerLine),
         {},
         QStringLiteral("The order line could not be deleted."),
         QStringLiteral("looking up customer order CO1")},
        {"FROM VL_PurchaseOrders WHERE",
         1,
         "POST",
         ProductLines,
         {{"ownerTable", "purchaseOrders"}, {"ownerId", "PO1"}, {"productId", "PR3"}, {"quantity", "1"}},
         QStringLiteral("The order line could not be stored."),
         QStringLiteral("looking up purchase order PO1")},
        {"FROM VL_PurchaseOrders WHERE",
         0,
         "PUT",
         onePath(PartLines, partLine),
         {{"notes", "x"}},
         QStringLiteral("The order line could not be stored."),
         QStringLiteral("looking up purchase order PO1")},
        {"FROM VL_PurchaseOrders WHERE",
         0,
         "DELETE",
         onePath(PartLines, partLine),
         {},
         QStringLiteral("The order line could not be deleted."),
         QStringLiteral("looking up purchase order PO1")},
        {"FROM VL_AssemblyTemplates WHERE",
         0,
         "DELETE",
         onePath("/api/assembly-template-outputs", mainOutput),
         {},
         QStringLiteral("The made part could not be deleted."),
         QStringLiteral("looking up assembly template T1")},
        {"FROM VL_AssemblyTemplates WHERE",
         1,
         "POST",
         "/api/assembly-template-parts",
         {{"ownerTable", "assemblyTemplates"}, {"ownerId", "T1"}, {"partId", "P4"}, {"quantity", "1"}},
         QStringLiteral("The template part could not be stored."),
         QStringLiteral("looking up assembly template T1")},
        {"VL_AssemblyTemplateOutputs",
         0,
         "POST",
         "/api/assembly-template-parts",
         {{"ownerTable", "assemblyTemplates"}, {"ownerId", "T1"}, {"partId", "P4"}, {"quantity", "1"}},
         QStringLiteral("The template part could not be stored."),
         QStringLiteral("reading what template T1 makes")},
        {"FROM VL_AssemblyTemplates WHERE",
         1,
         "POST",
         "/api/assembly-template-substitutes",
         {{"ownerTable", "assemblyTemplates"}, {"ownerId", "T1"}, {"partId", "P3"}, {"substituteId", "P4"}},
         QStringLiteral("The substitute could not be stored."),
         QStringLiteral("looking up assembly template T1")},
    };
    for (const auto &failure : cases) {
        SCOPED_TRACE(failure.method.toStdString() + " " + failure.target.toStdString());
        // A new capture for each row, made before the request, so that a message logged for an
        // earlier row cannot satisfy this one.
        testsupport::LogCapture log;
        // With a skip of 1, the look-up of the owner in an add succeeds and the next read of that
        // table, made by the check, fails. Changes and deletes have no such look-up first and use
        // 0.
        faulty->failOn(QLatin1String(failure.failing), 1, failure.skip);
        const HttpReply reply = send(failure.method, failure.target, token,
                                     failure.method == "DELETE" ? QByteArray() : jsonText(failure.body));
        // The later counts and requests need a working database, so the fault is taken away before
        // anything is checked.
        faulty->heal();
        // The client is told only what could not be done; which look-up failed goes into the log.
        EXPECT_EQ(reply.status, 500) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), failure.message);
        EXPECT_FALSE(log.matching(failure.logged).isEmpty()) << log.lines().join('\n').toStdString();
    }
    // Shows that nothing was added or deleted. It cannot show a change to an existing line, hence
    // the look at the notes that follows.
    EXPECT_EQ(value(counts), before);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseOrderLines WHERE Notes = 'x'")),
              QStringLiteral("0"));
    // A template that is gone still passes: nothing is left to guard.
    run(QStringLiteral("DELETE FROM VL_AssemblyTemplates WHERE ID = 'T1'"));
    // The output is still there to be deleted, because the delete that failed above left it in
    // place.
    EXPECT_EQ(send("DELETE", onePath("/api/assembly-template-outputs", mainOutput), token).status, 200);
}

} // namespace

// The tests above run through this instantiation; without it TEST_P has no parameters to run them
// with.
RECORDS_ON_EVERY_BACKEND(OrderLinesTest);
