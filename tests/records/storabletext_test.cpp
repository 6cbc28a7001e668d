#include "recordserver.h"

#include "support/logcapture.h"

#include <QJsonDocument>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

// Requests whose texts no database can store as sent: a NUL (PostgreSQL cut the statement at
// it and logged the values; SQLite stored it, and a search for it matched every row) and half
// of a surrogate pair (its UTF-8 form took the next character with it). Each is refused with
// 400 before any statement, on both databases.
class StorableTextTest : public RecordRoutesTest
{
protected:
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        token = clerk();
        ASSERT_NO_FATAL_FAILURE(seed({testsupport::part("P1", "Bolt", {{"unit", "pcs"}}),
                                      {"/api/products", {{"id", "PR1"}, {"name", "Lamp"}}}},
                                     token));
    }

    QString count(const char *table) { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); }

    QByteArray token;
};

TEST_P(StorableTextTest, ANulOrAHalfSurrogateIsRefusedBeforeAnyStatement)
{
    const QString nul = QStringLiteral("must not contain the NUL character (U+0000).");
    const QString half = QStringLiteral("must not contain half of a UTF-16 surrogate pair.");
    const struct
    {
        QByteArray method;
        QByteArray path;
        QByteArray body; // raw JSON, so the escapes go out exactly as written; empty for none
        QString message;
    } cases[] = {
        {"POST", "/api/parts", R"({"partId":"Z1","name":"z\u0000"})", QStringLiteral("\"name\" ") + nul},
        {"POST", "/api/parts", R"({"partId":"Z\u00001","name":"z"})", QStringLiteral("\"partId\" ") + nul},
        {"PUT", "/api/parts/P1", R"({"description":"a\u0000b"})", QStringLiteral("\"description\" ") + nul},
        {"POST", "/api/parts", R"({"partId":"Z1","name":"z","x\u0000":1})", QStringLiteral("A key ") + nul},
        // "5\u0000" is no quantity 5.
        {"POST", "/api/product-inventory", R"({"productId":"PR1","quantity":"5\u0000"})",
         QStringLiteral("\"quantity\" ") + nul},
        {"POST", "/api/product-inventory", R"({"productId":"PR1","quantity":1,"notes":["a","\u0000"]})",
         QStringLiteral("\"notes\" ") + nul},
        {"GET", "/api/parts?search=%00", "", QStringLiteral("\"search\" ") + nul},
        {"GET", "/api/parts?search=a%00b", "", QStringLiteral("\"search\" ") + nul},
        {"GET", "/api/stock-movements?part=%00", "", QStringLiteral("\"part\" ") + nul},
        {"GET", "/api/product-inventory?product=PR1%00", "", QStringLiteral("\"product\" ") + nul},
        {"GET", "/api/products/PR1/make-needs?quantity=5%00", "", QStringLiteral("\"quantity\" ") + nul},
        {"PUT", "/api/parts/P1%00", R"({"name":"n"})", QStringLiteral("The ID in the path ") + nul},
        {"POST", "/api/parts", R"({"partId":"x\ud800y","name":"z"})", QStringLiteral("\"partId\" ") + half},
        {"POST", "/api/parts", R"({"partId":"Z1","name":"z\udc00"})", QStringLiteral("\"name\" ") + half},
        {"POST", "/api/parts", R"({"partId":"Z1","name":"\ude00\ud83d"})", QStringLiteral("\"name\" ") + half},
    };
    const QString partsBefore = count("VL_Parts");
    const QString lotsBefore = count("VL_ProductInventory");
    testsupport::LogCapture log;
    for (const auto &c : cases) {
        const HttpReply reply = send(c.method, c.path, token, c.body.isEmpty() ? QByteArray() : c.body);
        EXPECT_EQ(reply.status, 400) << c.method.constData() << ' ' << c.path.constData() << ' ' << c.body.constData()
                                     << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.path.constData() << ' ' << c.body.constData();
    }
    EXPECT_EQ(count("VL_Parts"), partsBefore);
    EXPECT_EQ(count("VL_ProductInventory"), lotsBefore);
    EXPECT_EQ(value("SELECT Description FROM VL_Parts WHERE PartID = 'P1'"), QString());
    // Nothing reached the database, so nothing failed there and no value was written to the log.
    EXPECT_TRUE(log.lines(QtWarningMsg).isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines(QtCriticalMsg).isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_P(StorableTextTest, WholeSurrogatePairsAndOtherControlTextStillPass)
{
    // A character beyond the first plane travels as a pair and comes back the same.
    const HttpReply made = send("POST", "/api/parts", token, R"({"partId":"Z1","name":"smile \ud83d\ude00"})");
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value(QStringLiteral("name")).toString(), QStringLiteral("smile \U0001F600"));
    EXPECT_EQ(value("SELECT Name FROM VL_Parts WHERE PartID = 'Z1'"), QStringLiteral("smile \U0001F600"));
    const HttpReply found = send("GET", "/api/parts?search=%F0%9F%98%80", token);
    ASSERT_EQ(found.status, 200) << found.body.constData();
    EXPECT_EQ(valuesOf(found.json().value(QStringLiteral("parts")).toArray(), QStringLiteral("partId")),
              QStringList{QStringLiteral("Z1")});
}

// "." and ".." as IDs could never be named again in a URL: clients drop such path segments.
TEST_P(StorableTextTest, DotAndDotDotAreNoIds)
{
    const struct
    {
        QByteArray path;
        QByteArray body;
        QString message;
    } cases[] = {
        {"/api/parts", R"({"partId":".","name":"n"})", QStringLiteral("Part ID must not be \".\" or \"..\".")},
        {"/api/parts", R"({"partId":"..","name":"n"})", QStringLiteral("Part ID must not be \".\" or \"..\".")},
        {"/api/products", R"({"id":"..","name":"n"})", QStringLiteral("ID must not be \".\" or \"..\".")},
        {"/api/customers", R"({"id":".","name":"n"})", QStringLiteral("ID must not be \".\" or \"..\".")},
        {"/api/part-suppliers", R"({"id":"..","ownerTable":"parts","ownerId":"P1","supplierId":"S1"})",
         QStringLiteral("ID must not be \".\" or \"..\".")},
    };
    for (const auto &c : cases) {
        const HttpReply reply = send("POST", c.path, token, c.body);
        EXPECT_EQ(reply.status, 400) << c.body.constData() << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.body.constData();
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Parts WHERE PartID IN ('.', '..')"), QStringLiteral("0"));
    // Dots elsewhere in an ID are fine.
    const HttpReply dotted = send("POST", "/api/parts", token, R"({"partId":"...","name":"n"})");
    EXPECT_EQ(dotted.status, 201) << dotted.body.constData();
    const HttpReply versioned = send("POST", "/api/parts", token, R"({"partId":"v1.2","name":"n"})");
    EXPECT_EQ(versioned.status, 201) << versioned.body.constData();
}

RECORDS_ON_EVERY_BACKEND(StorableTextTest);

} // namespace
