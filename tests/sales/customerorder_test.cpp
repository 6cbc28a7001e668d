/*
 * Checks customer orders and their lines in two layers. The plain tests build records from JSON
 * with FromJson and run Validate on them, comparing the exact message and needing no database. The
 * CustomerOrderRows tests then store, read, change and delete rows through the two access classes
 * on each backend, and look at the tables with direct SQL where the access classes would hide or
 * refuse a value. Between them they fix which fields a caller may set and which are written only
 * through SetStatus and SetShipped.
 */
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/customerorder.h"

#include <QJsonDocument>

using namespace testsupport;

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. After a failed parse the line is
// still returned, so the caller goes on and its own checks may fail too.
CDBRecord_CustomerOrderLine LineFrom(const QJsonObject &json)
{
    CDBRecord_CustomerOrderLine line;
    QString error;
    EXPECT_TRUE(CDBRecord_CustomerOrderLine::FromJson(json, line, error)) << error.toStdString();
    return line;
}

// A line that passes Validate; the tests change or remove single fields of it. The quantity is
// text, as FromJson demands, and there is no price or shipped count.
QJsonObject LineJson()
{
    return {{"id", "L1"}, {"ownerTable", "customerOrders"}, {"ownerId", "O1"}, {"productId", "P1"}, {"quantity", "2"}};
}

// FromJson accepts these texts and Validate judges them. Leading zeros pass, as in 0007, but a
// sign or a decimal point in a quantity does not. For prices 1234567.89 is the longest form, seven
// digits and two decimals, while 12345678 has one digit too many.
TEST(CustomerOrderLine, QuantitiesAndPricesAreCheckedAsTexts)
{
    const QString quantityMessage = QStringLiteral("Quantity must be a whole number from 1 to 999999.");
    const QString priceMessage = QStringLiteral(
        "Unit price must be an amount such as 12.50 (at most 7 digits, and at most 2 decimals), or left empty.");
    struct Case
    {
        const char *quantity;
        const char *price;
        QString error;
    };
    const Case cases[] = {
        {" 5 ", "", {}},
        {"999999", "0", {}},
        {"0007", "12.5", {}},
        {"1", "1234567.89", {}},
        {"0", "", quantityMessage},
        {"1000000", "", quantityMessage},
        {"2.0", "", quantityMessage},
        {"-1", "", quantityMessage},
        {"+3", "", quantityMessage},
        {"abc", "", quantityMessage},
        {"", "", quantityMessage},
        {"1", "12.345", priceMessage},
        {"1", "12345678", priceMessage},
        {"1", ".5", priceMessage},
        {"1", "5.", priceMessage},
        {"1", "1,50", priceMessage},
    };
    for (const Case &c : cases) {
        // Names the case in failures reported from inside LineFrom as well.
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.price);
        QJsonObject json = LineJson();
        json["quantity"] = QLatin1String(c.quantity);
        json["unitPrice"] = QLatin1String(c.price);
        QString error;
        EXPECT_EQ(LineFrom(json).Validate(error), c.error.isEmpty());
        // A valid line must leave the error empty, not merely return true.
        EXPECT_EQ(error, c.error);
    }
}

TEST(CustomerOrderLine, ReadsTextsOnlyTrimsAndIgnoresTheShippedCount)
{
    QJsonObject json = LineJson();
    // A JSON number is refused by FromJson itself, before Validate is reached.
    json["quantity"] = 5;
    CDBRecord_CustomerOrderLine line;
    QString error;
    EXPECT_FALSE(CDBRecord_CustomerOrderLine::FromJson(json, line, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));

    json = LineJson();
    json["quantity"] = " 5 ";
    json["shipped"] = "4";
    // Trimming comes before the cut to 1000 characters: cutting first would keep the two blanks
    // and leave 998 after the trim.
    json["variant"] = QString(QStringLiteral("  ") + QString(1200, QLatin1Char('v')));
    line = LineFrom(json);
    EXPECT_EQ(line.Quantity, QStringLiteral("5"));
    EXPECT_EQ(line.Shipped, QString());
    EXPECT_EQ(line.Variant.size(), 1000);
    // The empty shipped count left by FromJson is written out as "0".
    EXPECT_EQ(line.ToJson().value("shipped").toString(), QStringLiteral("0"));

    struct Case
    {
        QJsonObject change;
        QString error;
    };
    QJsonObject otherCase = LineJson();
    // The owner table is compared with its case, so a capital C is enough to be refused.
    otherCase["ownerTable"] = "CustomerOrders";
    QJsonObject noProduct = LineJson();
    noProduct.remove("productId");
    // With the owner missing too, the message is still the one about the product.
    noProduct.remove("ownerId");
    for (const Case &c :
         {Case{otherCase, "An order line belongs to a customer order (ownerTable: \"customerOrders\")."},
          Case{noProduct, "Choose the product."}}) {
        EXPECT_FALSE(LineFrom(c.change).Validate(error));
        EXPECT_EQ(error, c.error);
    }
}

// Names and customers made of blanks count as empty. The status "Shipped" passes here although a
// caller cannot store it; Insert and Update are what disregard it.
TEST(CustomerOrder, ChecksItsNameAndCustomer)
{
    struct Case
    {
        QJsonObject json;
        QString error;
    };
    const Case cases[] = {
        {{{"id", "O1"}, {"name", "Seven"}, {"customerId", "C1"}, {"status", "Shipped"}}, {}},
        {{{"id", "O1"}, {"name", " "}, {"customerId", "C1"}}, "Order is required."},
        {{{"id", "O1"}, {"name", "Seven"}, {"customerId", " "}}, "Choose the customer."},
        {{{"id", "O1"}, {"name", "Seven"}, {"customerId", "C1"}, {"status", QString(21, 'x')}},
         "Status is 21 characters; the limit is 20."},
    };
    for (const Case &c : cases) {
        CDBRecord_CustomerOrder order;
        QString error;
        ASSERT_TRUE(CDBRecord_CustomerOrder::FromJson(c.json, order, error)) << error.toStdString();
        EXPECT_EQ(order.Validate(error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
}

// Adds nothing to OrderRowsTest; it gives these tests a suite name of their own to be instantiated
// under.
class CustomerOrderRows : public OrderRowsTest
{ };

TEST_P(CustomerOrderRows, TheEnginesAloneWriteStatusDateAndShippedCounts)
{
    // This local, and line further down, hide the fixture's row helpers of the same names within
    // this test.
    CDBRecord_CustomerOrder order;
    QString error;
    ASSERT_TRUE(CDBRecord_CustomerOrder::FromJson(
        {{"id", "O1"}, {"name", "Seven"}, {"customerId", "C1"}, {"status", "Shipped"}, {"dateShipped", "x"}}, order,
        error));
    ASSERT_EQ(CDBAccess_CustomerOrders::Insert(*db, order, error), DBResult::Done) << error.toStdString();
    CDBRecord_CustomerOrder stored;
    ASSERT_EQ(CDBAccess_CustomerOrders::Get(*db, "O1", stored, error), DBResult::Done);
    EXPECT_EQ(stored.Status, QStringLiteral("Open"));
    EXPECT_EQ(stored.DateShipped, QString());
    // Update takes over the new name but leaves the stored status alone, so one call shows both.
    order.Status = "Reserved";
    order.Name = "Eight";
    ASSERT_EQ(CDBAccess_CustomerOrders::Update(*db, order, error), DBResult::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_CustomerOrders::Get(*db, "O1", stored, error), DBResult::Done);
    EXPECT_EQ(stored.Status, QStringLiteral("Open"));
    EXPECT_EQ(stored.Name, QStringLiteral("Eight"));
    EXPECT_EQ(CDBAccess_CustomerOrders::SetStatus(*db, "O9", "Open", "", error), DBResult::NotFound);

    // A stored empty status reads as open.
    db->Exec(QStringLiteral("UPDATE VL_CustomerOrders SET Status = ''"));
    ASSERT_EQ(CDBAccess_CustomerOrders::Get(*db, "O1", stored, error), DBResult::Done);
    EXPECT_EQ(stored.Status, QStringLiteral("Open"));

    CDBRecord_CustomerOrderLine line = LineFrom(LineJson());
    // Set on the record directly because FromJson drops a shipped count; Insert must still store
    // 0.
    line.Shipped = "3";
    ASSERT_EQ(CDBAccess_CustomerOrderLines::Insert(*db, line, error), DBResult::Done) << error.toStdString();
    CDBRecord_CustomerOrderLine read;
    // The empty text is the variant, which is part of what identifies a line within its order.
    ASSERT_EQ(CDBAccess_CustomerOrderLines::FindByOrderAndProduct(*db, "O1", "P1", "", read, error), DBResult::Done);
    EXPECT_EQ(read.Shipped, QStringLiteral("0"));
    // A negative or unreadable count reads as 0. A count of 7 is given as it stands, even though
    // the line's quantity is only 2.
    for (const char *stored : {"-2", "x", "7"}) {
        db->Exec(QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = ?"), {QLatin1String(stored)});
        ASSERT_EQ(CDBAccess_CustomerOrderLines::Get(*db, "L1", read, error), DBResult::Done);
        EXPECT_EQ(read.Shipped, QLatin1String(stored) == "7" ? QStringLiteral("7") : QStringLiteral("0")) << stored;
    }
    ASSERT_EQ(CDBAccess_CustomerOrderLines::SetShipped(*db, "L1", 2, error), DBResult::Done);
    ASSERT_EQ(CDBAccess_CustomerOrderLines::Get(*db, "L1", read, error), DBResult::Done);
    // Quantity 2 less 2 shipped leaves nothing outstanding.
    EXPECT_EQ(read.Outstanding(), 0);
    EXPECT_EQ(CDBAccess_CustomerOrderLines::SetShipped(*db, "L9", 2, error), DBResult::NotFound);
}

TEST_P(CustomerOrderRows, DeletionHelpersKeepWhatWasShippedAndLetGoOfCustomers)
{
    order("O1", "Open one", "Open", "C1");
    order("O2", "Held", "Reserved", "C1");
    order("O3", "Sent", "Shipped", "C2");
    line("L1", "O1", "P1", "1", "2024-01-01T00:00:00Z");
    line("L2", "O2", "P1", "1", "2024-01-01T00:00:00Z");
    line("L3", "O3", "P1", "1", "2024-01-01T00:00:00Z");
    line("L4", "O1", "P2", "1", "2024-01-01T00:00:00Z");
    // A fatal failure inside a helper returns from that helper alone, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    // L1 and L2 belong to an open and a reserved order and go. L3 stays because its order is
    // shipped, and L4 because it is another product's, which leaves two lines.
    ASSERT_EQ(CDBAccess_CustomerOrderLines::DeleteUnshippedOfProduct(*db, "P1", error), DBResult::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_CustomerOrderLines WHERE ProductID = 'P1'").toInt(), 1);
    EXPECT_EQ(value("SELECT OrderID FROM VL_CustomerOrderLines WHERE ProductID = 'P1'"), QStringLiteral("O3"));
    EXPECT_EQ(count("VL_CustomerOrderLines"), 2);

    ASSERT_EQ(CDBAccess_CustomerOrders::ClearCustomer(*db, "C1", error), DBResult::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_CustomerOrders WHERE CustomerID = ''").toInt(), 2);
    EXPECT_EQ(value("SELECT CustomerID FROM VL_CustomerOrders WHERE ID = 'O3'"), QStringLiteral("C2"));

    // Starts with one entry so that the empty list afterwards proves ListByOwner clears its
    // output.
    QList<CDBRecord_CustomerOrderLine> lines{CDBRecord_CustomerOrderLine()};
    EXPECT_EQ(CDBAccess_CustomerOrderLines::ListByOwner(*db, "purchaseOrders", "O1", lines, error), DBResult::Done);
    EXPECT_TRUE(lines.isEmpty());
    // O1 still has line L4. A foreign owner table succeeds without touching it, so the count stays
    // at 2.
    EXPECT_EQ(CDBAccess_CustomerOrderLines::DeleteByOwner(*db, "purchaseOrders", "O1", error), DBResult::Done);
    EXPECT_EQ(count("VL_CustomerOrderLines"), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomerOrderRows, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
