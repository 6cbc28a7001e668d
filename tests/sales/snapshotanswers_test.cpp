// The answers made in slices read a state of the database of their own: writes sent behind one
// are answered between its slices, and the answer is byte for byte the one made on the state it
// began with. Over HTTPS, on each database.
#include "ordertestrows.h"

#include "server/api/httpresponse.h"
#include "server/sales/reorderlist.h"
#include "support/failingconnection.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

#include <QThread>

using namespace testsupport;

namespace {

const QByteArray SnapshotAdminKey = "snapshot-answers-admin-key";

class SnapshotAnswers : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        faulty = std::make_unique<FailingConnection>(*db);
        server.api().setDatabase(faulty.get());
        server.config().authToken = QString::fromLatin1(SnapshotAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }
    // The readers the server keeps pass through faulty: they go before it does.
    void TearDown() override
    {
        server.stop();
        server.api().setDatabase(db);
    }

    // parts parts LP-0001 ... with reorder levels, a third of them with a lot below theirs.
    void seedLevelledParts(int parts)
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const QString numbers = postgres ? QStringLiteral("SELECT g AS I FROM generate_series(1, %1) g").arg(parts)
                                         : QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 "
                                                          "FROM N WHERE I < %1) SELECT I FROM N")
                                               .arg(parts);
        const QString id = postgres ? QStringLiteral("'LP-' || LPAD(I::text, 4, '0')")
                                    : QStringLiteral("'LP-' || SUBSTR('000' || I, -4)");
        const CDBQueryResult added =
            db->Exec(QStringLiteral(
                         "INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, ReorderLevel) "
                         "SELECT %1, 'Levelled ' || (I * 7919 % 1000), '', '', '2024-01-01T00:00:00Z', 'pcs', "
                         "'' || (I % 9 + 1) FROM (%2) AS S")
                         .arg(id, numbers));
        ASSERT_TRUE(added.Ok) << added.Error.toStdString();
        const CDBQueryResult lots =
            db->Exec(QStringLiteral(
                         "INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Location1, "
                         "Location2, Location3, Location4, Notes, DateAdded) SELECT 'LL-' || %1, %1, '' || (I % 4), "
                         "'0', '1', '', '', '', '', '', '2024-01-01T00:00:00Z' FROM (%2) AS S WHERE I % 3 = 0")
                         .arg(id, numbers));
        ASSERT_TRUE(lots.Ok) << lots.Error.toStdString();
    }

    QByteArray listOf(IDatabaseConnection &connection)
    {
        QByteArray body;
        QString error;
        EXPECT_TRUE(WriteReorderList(connection, body, error)) << error.toStdString();
        return body;
    }

    std::unique_ptr<FailingConnection> faulty;
};

INSTANTIATE_TEST_SUITE_P(Backends, SnapshotAnswers, ::testing::ValuesIn(AllBackends()), BackendTestName);

// The reorder list reads its parts a page at a time, each page here longer than a slice (a slow
// disk), so it is made over many slices. A rename of a listed part and a new category sent
// behind it are answered while it still reads pages, and it answers what it answered before
// them; the list asked after them shows the rename.
TEST_P(SnapshotAnswers, TheReorderListIsThatOfItsFirstStateAndWritesBehindItAreAnsweredMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(1500));
    const QByteArray before = listOf(*db);
    ASSERT_TRUE(before.contains("\"LP-0007\"")) << before.left(200).constData();

    QStringList events;
    const QString pageRead = QStringLiteral("SELECT P.PartID FROM VL_Parts P WHERE");
    faulty->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        if (sql.startsWith(pageRead)) {
            events.append(QStringLiteral("page"));
            QThread::msleep(SlicedAnswer::sliceMs + 5);
        }
        return std::nullopt;
    };
    auto lister = server.httpsClient();
    auto writer = server.httpsClient();
    ASSERT_TRUE(lister->connectToServer()) << lister->lastError().toStdString();
    ASSERT_TRUE(writer->connectToServer()) << writer->lastError().toStdString();
    ASSERT_TRUE(lister->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("page")); }, 30000));

    const HttpReply renamed = writer->request(apiCall("PUT", "/api/parts/LP-0007", SnapshotAdminKey,
                                                      R"({"name": "Aardvark", "unit": "pcs", "reorderLevel": "8"})"));
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    events.append(QStringLiteral("rename answered"));
    const HttpReply category = writer->request(apiCall("POST", "/api/categories", SnapshotAdminKey,
                                                       R"({"categoryId": "C-BEHIND", "categoryName": "Behind"})"));
    ASSERT_EQ(category.status, 201) << category.body.constData();
    events.append(QStringLiteral("category answered"));
    const HttpReply listed = lister->readReply();
    events.append(QStringLiteral("list answered"));
    faulty->hook = nullptr;

    ASSERT_EQ(listed.status, 200) << listed.body.left(300).constData();
    EXPECT_EQ(listed.body, before);
    // Pages were read after both writes were answered: the list was still being made.
    EXPECT_LT(events.indexOf(QStringLiteral("category answered")), events.lastIndexOf(QStringLiteral("page")))
        << events.join(QLatin1Char(' ')).toStdString();

    const QByteArray after = listOf(*db);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains("\"Aardvark\""));
    EXPECT_EQ(server.send("GET", "/api/reorder-list", SnapshotAdminKey).body, after);
}

// A list whose reads fail midway answers 500 with its sentence, nothing of a half list, and the
// writes beside it go on; a state that cannot be read at all (its connection does not open)
// answers 503; both come back once the database does.
TEST_P(SnapshotAnswers, AListWhoseStateFailsAnswersAnErrorAndNoHalfList)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(600));
    const QByteArray whole = listOf(*db);
    const QString pageRead = QStringLiteral("SELECT P.PartID FROM VL_Parts P WHERE");
    faulty->failOn(pageRead, 1, 2);
    const HttpReply failed = server.send("GET", "/api/reorder-list", SnapshotAdminKey);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The stock could not be read.")) << failed.body.constData();
    EXPECT_EQ(faulty->failureCount(), 1);
    faulty->heal();
    const HttpReply written =
        server.send("POST", "/api/categories", SnapshotAdminKey, R"({"categoryId": "C-1", "categoryName": "One"})");
    EXPECT_EQ(written.status, 201) << written.body.constData();

    // Kept readers are dropped (as after the database came back), and no new one opens.
    server.api().databaseReopened();
    faulty->readersOpen = false;
    const HttpReply unavailable = server.send("GET", "/api/reorder-list", SnapshotAdminKey);
    EXPECT_EQ(unavailable.status, 503) << unavailable.body.constData();
    EXPECT_EQ(unavailable.errorMessage(), QStringLiteral("the database is unavailable"));
    faulty->readersOpen = true;
    EXPECT_EQ(server.send("GET", "/api/reorder-list", SnapshotAdminKey).body, whole);
}

// Every answer made in slices answers a read that fails in one of its slices with its own
// sentence and logs what it was doing with the database's error.
TEST_P(SnapshotAnswers, AReadFailingInASliceAnswersTheRoutesSentenceAndWarning)
{
    struct Case
    {
        const char *path;
        const char *failingRead; // a read made in the answer's slices
        const char *sentence;
        const char *logged; // followed by the database's error
    };
    const Case cases[] = {
        {"/api/product-margins", "FROM VL_Products", "The products could not be read.",
         "working out the margins failed: "},
        {"/api/order-shortages", "FROM VL_CustomerOrders", "The orders could not be read.",
         "working out what the open orders are short of failed: "},
        {"/api/reorder-list", "FROM VL_Parts", "The stock could not be read.", "working out the reorder list failed: "},
        {"/api/product-sales?year=2026", "SELECT ID, Name FROM VL_Products", "The shipments could not be read.",
         "working out the sales of 2026 failed: "},
        {"/api/waste-report?year=2026", "FROM VL_JobWaste", "The waste could not be read.",
         "the waste report of 2026 failed: "},
        {"/api/machine-time?year=2026", "FROM VL_JobMachines", "The machine time could not be read.",
         "the machine time of 2026 failed: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        faulty->failOn(QString::fromLatin1(c.failingRead));
        const HttpReply failed = server.send("GET", c.path, SnapshotAdminKey);
        faulty->heal();
        EXPECT_EQ(failed.status, 500) << failed.body.constData();
        EXPECT_EQ(failed.errorMessage(), QString::fromLatin1(c.sentence));
        const QString logged = QString::fromLatin1(c.logged) + FailingConnection::injectedError();
        EXPECT_EQ(log.matching(logged).size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        // The same answer reads again once the database does.
        EXPECT_EQ(server.send("GET", c.path, SnapshotAdminKey).status, 200);
    }
}

} // namespace
