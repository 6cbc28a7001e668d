// The answers made in slices read a state of the database of their own: writes sent behind one
// are answered between its slices, and the answer is byte for byte the one made on the state it
// began with. Over HTTPS, on each database.
#include "ordertestrows.h"

#include "server/api/httpresponse.h"
#include "server/api/slicedmakings.h"
#include "server/db/readsnapshot.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"
#include "server/sales/reorderlist.h"
#include "support/failingconnection.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <limits>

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
        const QString numbers = numbersSql(postgres, parts);
        const QString id = paddedIdSql(postgres, QStringLiteral("LP-"));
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

    // PR-WIDE of parts parts WP-0001 ... (names that repeat), two of each a piece, with a lot of
    // 5 (1 reserved) of every third part, WL-WP-0003 ...
    void seedWideProduct(int parts)
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const QString numbers = numbersSql(postgres, parts);
        const QString id = paddedIdSql(postgres, QStringLiteral("WP-"));
        const QStringList statements = {
            QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                           "DateAdded) VALUES ('PR-WIDE', 'Wide', '', '', '', '', '2024-01-01T00:00:00Z')"),
            QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit) SELECT %1, "
                           "'Wide ' || (I * 7919 % 500), '', '', '2024-01-01T00:00:00Z', 'pcs' FROM (%2) AS S")
                .arg(id, numbers),
            QStringLiteral("INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) SELECT "
                           "'WPP-' || %1, 'PR-WIDE', %1, '2', '', '2024-01-01T00:00:00Z' FROM (%2) AS S")
                .arg(id, numbers),
            QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, "
                           "Location1, Location2, Location3, Location4, Notes, DateAdded) SELECT 'WL-' || %1, %1, "
                           "'5', '1', '1', '', '', '', '', '', '2024-01-01T00:00:00Z' FROM (%2) AS S WHERE I % 3 = 0")
                .arg(id, numbers),
        };
        for (const QString &statement : statements) {
            const CDBQueryResult done = db->Exec(statement);
            ASSERT_TRUE(done.Ok) << done.Error.toStdString();
        }
    }

    void write(const QString &sql)
    {
        const CDBQueryResult done = db->Exec(sql);
        ASSERT_TRUE(done.Ok) << sql.toStdString() << ": " << done.Error.toStdString();
    }

    QByteArray listOf(IDatabaseConnection &connection)
    {
        QByteArray body;
        QString error;
        EXPECT_TRUE(WriteReorderList(connection, body, error)) << error.toStdString();
        return body;
    }

    // Counts the pages of parts the reorder lists read, each as long as a slice while slow is set
    // (so a list takes many slices), and notes each in events.
    void countPages()
    {
        faulty->hook = [this](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
            if (sql.startsWith(QLatin1String("SELECT P.PartID FROM VL_Parts P WHERE"))) {
                ++pages;
                events.append(QStringLiteral("page"));
                if (slow)
                    QThread::msleep(SlicedAnswer::sliceMs + 5);
            }
            return std::nullopt;
        };
    }

    // Each page of parts the reorder list reads takes a quarter of a millisecond a part while slow
    // is set (a slow disk: 31 ms for the 125 of a page made in slices, so the list takes many
    // slices, and the whole list made at once all of that), noted in events; makings counts the
    // lists begun (each reads what planned assemblies make first).
    void slowPagesByParts()
    {
        static const QRegularExpression limit(QStringLiteral("LIMIT (\\d+)"));
        faulty->hook = [this](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
            if (sql.startsWith(QLatin1String("SELECT P.PartID FROM VL_Parts P WHERE"))) {
                ++pages;
                events.append(QStringLiteral("page"));
                if (slow)
                    QThread::usleep(250 * limit.match(sql).captured(1).toULong());
            }
            // The first page of the planned assemblies.
            if (sql.startsWith(
                    QLatin1String("SELECT MAX(ID), COUNT(*) FROM (SELECT ID FROM VL_Assemblies WHERE ID >= ?"))) {
                ++makings;
                events.append(QStringLiteral("planned"));
            }
            return std::nullopt;
        };
    }

    // The levelled parts given a supplier, so that a draft orders them.
    void supplyLevelledParts()
    {
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        write(QStringLiteral("UPDATE VL_Parts SET SupplierID = 'S-1' WHERE PartID LIKE 'LP-%'"));
    }

    // What drafting from the whole list at once answers now, its writes taken back.
    QJsonObject draftAtOnce()
    {
        QString error;
        ReorderDraftOutcome outcome;
        {
            CDBTransaction held(*db); // not committed: rolled back as it ends
            EXPECT_TRUE(held.Ok()) << held.Error().toStdString();
            EXPECT_EQ(DraftPurchaseOrdersFromReorderList(*db, {}, UtcNowSeconds(), outcome, error),
                      ReorderDraftResult::Made)
                << error.toStdString();
        }
        return ReorderDraftOutcomeToJson(outcome);
    }

    int rowsOf(const char *table)
    {
        QString error;
        return CountRowsWhere(*db, QString::fromLatin1(table), QStringLiteral("1 = 1"), {}, error);
    }

    // How long a health request takes on a connection of its own, the fastest of a few.
    qint64 healthAlone(HttpsClient &client)
    {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(client.request(apiCall("GET", "/api/health")).status, 200);
            fastest = qMin(fastest, clock.elapsed());
        }
        return fastest;
    }

    std::unique_ptr<FailingConnection> faulty;
    int pages = 0;
    int makings = 0;
    bool slow = false;
    QStringList events;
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

    // Kept readers are dropped (as after the database came back), and no new one opens, neither
    // ahead nor for the list.
    faulty->readersOpen = false;
    server.api().databaseReopened();
    const HttpReply unavailable = server.send("GET", "/api/reorder-list", SnapshotAdminKey);
    EXPECT_EQ(unavailable.status, 503) << unavailable.body.constData();
    EXPECT_EQ(unavailable.errorMessage(), QStringLiteral("the database is unavailable"));
    faulty->readersOpen = true;
    EXPECT_EQ(server.send("GET", "/api/reorder-list", SnapshotAdminKey).body, whole);
}

// What making a product takes reads its parts' names and lots a group of keys at a time, each
// read here longer than a slice (a slow disk), so it is made over many slices. A rename of one of
// its parts and a lot's new quantity sent behind it are answered while it still reads, and it
// answers byte for byte what it answered before them; asked after them it shows both. A product
// that is not there is answered 404 with its sentence.
TEST_P(SnapshotAnswers, MakeNeedsIsThatOfItsFirstStateAndWritesBehindItAreAnsweredMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(seedWideProduct(1500));
    const QByteArray path = "/api/products/PR-WIDE/make-needs?quantity=2";
    const HttpReply first = server.send("GET", path, SnapshotAdminKey);
    ASSERT_EQ(first.status, 200) << first.body.left(300).constData();
    const QByteArray before = first.body;
    ASSERT_TRUE(before.contains("\"partId\":\"WP-0004\",\"partName\":\"Wide 176\"")) << before.left(300).constData();
    // Written and written back: the rows are as they were, at new versions of their tables, so
    // the next answer is made anew (the bill, the names and the lots) rather than read as kept.
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Parts SET Name = Name || 'x' WHERE PartID = 'WP-0004'"));
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Parts SET Name = 'Wide 176' WHERE PartID = 'WP-0004'"));
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_PartInventory SET Quantity = '6' WHERE InventoryID = 'WL-WP-0003'"));
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_PartInventory SET Quantity = '5' WHERE InventoryID = 'WL-WP-0003'"));

    QStringList events;
    faulty->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        const bool names = sql.contains(QLatin1String("JOIN VL_Parts P ON P.PartID = K.Key"));
        const bool lots = sql.contains(QLatin1String("JOIN VL_PartInventory I ON I.PartID = K.Key"));
        if (names || lots) {
            events.append(names ? QStringLiteral("names") : QStringLiteral("lots"));
            QThread::msleep(SlicedAnswer::sliceMs + 5);
        }
        return std::nullopt;
    };
    auto asker = server.httpsClient();
    auto writer = server.httpsClient();
    ASSERT_TRUE(asker->connectToServer()) << asker->lastError().toStdString();
    ASSERT_TRUE(writer->connectToServer()) << writer->lastError().toStdString();
    ASSERT_TRUE(asker->sendHead(apiCall("GET", path, SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("names")); }, 30000));

    const HttpReply renamed = writer->request(
        apiCall("PUT", "/api/parts/WP-0004", SnapshotAdminKey, R"({"name": "Aardvark", "unit": "pcs"})"));
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    const HttpReply counted =
        writer->request(apiCall("PUT", "/api/part-inventory/WL-WP-0003", SnapshotAdminKey, R"({"quantity": "9"})"));
    ASSERT_EQ(counted.status, 200) << counted.body.constData();
    events.append(QStringLiteral("writes answered"));
    const HttpReply made = asker->readReply();
    faulty->hook = nullptr;

    ASSERT_EQ(made.status, 200) << made.body.left(300).constData();
    EXPECT_EQ(made.body, before);
    // Lots were read after both writes were answered: the answer was still being made.
    EXPECT_LT(events.indexOf(QStringLiteral("writes answered")), events.lastIndexOf(QStringLiteral("lots")))
        << events.join(QLatin1Char(' ')).toStdString();

    const HttpReply after = server.send("GET", path, SnapshotAdminKey);
    ASSERT_EQ(after.status, 200) << after.body.left(300).constData();
    EXPECT_TRUE(after.body.contains("\"partId\":\"WP-0004\",\"partName\":\"Aardvark\""));
    EXPECT_TRUE(after.body.contains("{\"free\":\"8\",\"needed\":\"4\",\"partId\":\"WP-0003\""))
        << after.body.left(300).constData();
    EXPECT_TRUE(before.contains("{\"free\":\"4\",\"needed\":\"4\",\"partId\":\"WP-0003\""));

    const HttpReply missing = server.send("GET", "/api/products/PR-NONE/make-needs", SnapshotAdminKey);
    EXPECT_EQ(missing.status, 404) << missing.body.constData();
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("There is no product PR-NONE."));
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
        {"/api/products/PR-WIDE/make-needs", "JOIN VL_PartInventory I ON I.PartID",
         "That could not be done; nothing "
         "was changed.",
         "reading what product PR-WIDE takes failed: "},
    };
    ASSERT_NO_FATAL_FAILURE(seedWideProduct(30));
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

// Two askers of the reorder list at once, the second while the first's list is being made,
// and a HEAD beside them (curl): one making reads the pages once, and both GETs are answered the
// same bytes; the HEAD its head with the body's length, and no body.
TEST_P(SnapshotAnswers, AskersOfOneListAtOneStateShareOneMaking)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(4000));
    const QByteArray before = listOf(*db);
    countPages();
    // The pages of one making, slowed as the shared one below is (a page grows while its reads
    // are quick, so only slowed makings read the same pages); then a lot's notes written, which
    // the list does not show but which makes the next list anew (the tables it reads changed).
    slow = true;
    ASSERT_EQ(server.send("GET", "/api/reorder-list", SnapshotAdminKey).body, before);
    slow = false;
    const int pagesOfOne = std::exchange(pages, 0);
    ASSERT_GT(pagesOfOne, 10);
    const HttpReply noted =
        server.send("PUT", "/api/part-inventory/LL-LP-0003", SnapshotAdminKey, R"({"notes": "Counted"})");
    ASSERT_EQ(noted.status, 200) << noted.body.constData();
    const int sharedBefore = server.api().slicedMakings().shared();

    slow = true;
    auto first = server.httpsClient();
    auto second = server.httpsClient();
    ASSERT_TRUE(first->connectToServer()) << first->lastError().toStdString();
    ASSERT_TRUE(second->connectToServer()) << second->lastError().toStdString();
    ASSERT_TRUE(first->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return pages > 0; }, 30000));
    ASSERT_TRUE(second->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    QProcess head;
    head.start(curl, {QStringLiteral("-sS"), QStringLiteral("-I"), QStringLiteral("--max-time"), QStringLiteral("60"),
                      QStringLiteral("--cacert"), testCerts().rootCa, QStringLiteral("-H"),
                      QStringLiteral("Authorization: Bearer %1").arg(QString::fromLatin1(SnapshotAdminKey)),
                      QStringLiteral("https://127.0.0.1:%1/api/reorder-list").arg(server.httpsPort())});
    ASSERT_TRUE(waitUntil([&] { return server.api().slicedMakings().shared() == sharedBefore + 2; }, 30000))
        << server.api().slicedMakings().shared() - sharedBefore;
    events.append(QStringLiteral("both joined"));
    // Slowed to its end, so that its pages are those of the slowed making above.
    const HttpReply one = first->readReply();
    const HttpReply two = second->readReply();
    slow = false;
    ASSERT_TRUE(waitUntil([&] { return head.state() == QProcess::NotRunning; }, 30000));

    ASSERT_EQ(one.status, 200) << one.body.left(300).constData();
    EXPECT_EQ(one.body, before);
    EXPECT_EQ(two.body, one.body);
    EXPECT_EQ(pages, pagesOfOne);
    // The list was still being made when the others joined it.
    EXPECT_LT(events.indexOf(QStringLiteral("both joined")), events.lastIndexOf(QStringLiteral("page")));
    ASSERT_EQ(head.exitCode(), 0) << head.readAllStandardError().toStdString();
    const QByteArray headed = head.readAllStandardOutput();
    EXPECT_TRUE(headed.startsWith("HTTP/1.1 200 OK\r\n")) << headed.toStdString();
    EXPECT_TRUE(headed.contains("\r\nContent-Length: " + QByteArray::number(before.size()) + "\r\n"))
        << headed.toStdString();
    EXPECT_TRUE(headed.endsWith("\r\n\r\n")) << headed.toStdString();
}

// An asker that comes after a write, while the list of before it is still being made, is not
// given that list: it gets the state after the write, the first asker the state before.
TEST_P(SnapshotAnswers, AnAskerAfterAWriteGetsTheNewState)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(4000));
    const QByteArray before = listOf(*db);
    countPages();
    const int sharedBefore = server.api().slicedMakings().shared();
    slow = true;
    auto first = server.httpsClient();
    auto second = server.httpsClient();
    auto writer = server.httpsClient();
    ASSERT_TRUE(first->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return pages > 0; }, 30000));
    const HttpReply renamed = writer->request(apiCall("PUT", "/api/parts/LP-0007", SnapshotAdminKey,
                                                      R"({"name": "Aardvark", "unit": "pcs", "reorderLevel": "8"})"));
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    ASSERT_TRUE(second->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return server.api().slicedMakings().making() == 2; }, 30000));
    slow = false;
    const HttpReply one = first->readReply();
    const HttpReply two = second->readReply();

    ASSERT_EQ(one.status, 200) << one.body.left(300).constData();
    ASSERT_EQ(two.status, 200) << two.body.left(300).constData();
    EXPECT_EQ(one.body, before);
    EXPECT_EQ(two.body, listOf(*db));
    EXPECT_TRUE(two.body.contains("\"Aardvark\""));
    EXPECT_EQ(server.api().slicedMakings().shared(), sharedBefore);
}

// As many answers are made at once as snapshot readers are kept: a third different one asked
// meanwhile waits for its turn, and begins once one of them is made; a health request and a
// small write are answered while it waits.
TEST_P(SnapshotAnswers, AThirdAnswerWaitsItsTurnAndHealthAndWritesDoNot)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(4000));
    const QByteArray machineTime = server.send("GET", "/api/machine-time?year=2026", SnapshotAdminKey).body;
    countPages();
    const auto pageHook = faulty->hook;
    faulty->hook = [&](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        if (sql.contains(QLatin1String("VL_CustomerShipmentLines"))) {
            events.append(QStringLiteral("shipments"));
            if (slow)
                QThread::msleep(SlicedAnswer::sliceMs + 5);
        }
        if (sql.contains(QLatin1String("FROM VL_JobMachines")))
            events.append(QStringLiteral("machine time"));
        return pageHook(sql, values);
    };
    SlicedMakings &makings = server.api().slicedMakings();
    slow = true;
    auto list = server.httpsClient();
    auto sales = server.httpsClient();
    auto machines = server.httpsClient();
    auto other = server.httpsClient();
    ASSERT_TRUE(list->sendHead(apiCall("GET", "/api/reorder-list", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return pages > 0; }, 30000));
    ASSERT_TRUE(sales->sendHead(apiCall("GET", "/api/product-sales?year=2026", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("shipments")); }, 30000));
    ASSERT_TRUE(machines->sendHead(apiCall("GET", "/api/machine-time?year=2026", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return makings.waiting() == 1; }, 30000));
    EXPECT_EQ(makings.making(), CReadSnapshots::KeptReaders);

    const HttpReply health = other->request(apiCall("GET", "/api/health"));
    EXPECT_EQ(health.status, 200);
    const HttpReply category = other->request(
        apiCall("POST", "/api/categories", SnapshotAdminKey, R"({"categoryId": "C-TURN", "categoryName": "Turn"})"));
    EXPECT_EQ(category.status, 201) << category.body.constData();
    // Both were answered while the third still waited.
    EXPECT_EQ(makings.waiting(), 1);
    EXPECT_FALSE(events.contains(QStringLiteral("machine time"))) << events.join(QLatin1Char(' ')).toStdString();
    slow = false;

    const HttpReply listed = list->readReply();
    const HttpReply sold = sales->readReply();
    const HttpReply machined = machines->readReply();
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(sold.status, 200) << sold.body.left(300).constData();
    ASSERT_EQ(machined.status, 200) << machined.body.left(300).constData();
    EXPECT_EQ(machined.body, machineTime);
    EXPECT_EQ(makings.making(), 0);
    EXPECT_EQ(makings.waiting(), 0);
}

// Purchase orders drafted from the whole reorder list: the list is made in slices over a state of
// its own (each page of parts here longer than a slice), so a health request and a write sent
// behind the draft are answered while it reads; the orders are then written in one turn from the
// list of the state it began with, which nothing the list reads left since: the answer and the
// rows are those of the draft worked out at once.
TEST_P(SnapshotAnswers, TheWholeListsDraftIsMadeInSlicesAndWritesBehindItAreAnsweredMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(3000));
    ASSERT_NO_FATAL_FAILURE(supplyLevelledParts());
    const QJsonObject expected = draftAtOnce();
    const int orderLines = rowsOf("VL_PurchaseOrderLines");
    ASSERT_EQ(rowsOf("VL_PurchaseOrders"), 0);
    auto drafter = server.httpsClient();
    auto other = server.httpsClient();
    ASSERT_TRUE(drafter->connectToServer()) << drafter->lastError().toStdString();
    ASSERT_TRUE(other->connectToServer()) << other->lastError().toStdString();
    const qint64 baseline = healthAlone(*other);

    slowPagesByParts();
    slow = true;
    ASSERT_TRUE(drafter->sendHead(apiCall("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey)));
    QElapsedTimer clock;
    clock.start();
    const HttpReply health = other->request(apiCall("GET", "/api/health"));
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(health.status, 200);
    events.append(QStringLiteral("health answered"));
    const HttpReply category = other->request(
        apiCall("POST", "/api/categories", SnapshotAdminKey, R"({"categoryId": "C-DRAFT", "categoryName": "Draft"})"));
    EXPECT_EQ(category.status, 201) << category.body.constData();
    events.append(QStringLiteral("category answered"));
    const HttpReply drafted = drafter->readReply();
    slow = false;

    ASSERT_EQ(drafted.status, 201) << drafted.body.left(300).constData();
    EXPECT_EQ(drafted.json(), expected);
    EXPECT_LT(events.indexOf(QStringLiteral("category answered")), events.lastIndexOf(QStringLiteral("page")))
        << events.join(QLatin1Char(' ')).toStdString();
    // The draft had begun (its first read is of what planned assemblies make). Made at once, it
    // held the health request for all its pages (about a second here).
    EXPECT_LT(events.indexOf(QStringLiteral("planned")), events.indexOf(QStringLiteral("health answered")))
        << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(waited, 2 * baseline + 6 * SlicedAnswer::sliceMs) << "alone " << baseline << " ms";
    const int orders = int(expected.value(QStringLiteral("orders")).toArray().size());
    EXPECT_EQ(rowsOf("VL_PurchaseOrders"), orders);
    int lines = 0;
    for (const QJsonValue &order : expected.value(QStringLiteral("orders")).toArray())
        lines += int(order.toObject().value(QStringLiteral("parts")).toArray().size());
    EXPECT_EQ(rowsOf("VL_PurchaseOrderLines"), orderLines + lines);
}

// What planned assemblies make is read a page of assemblies at a time: 60,000 of them, each read
// here about as slow as a cold disk makes it at a million parts (all of them 0.36 s), hold a
// health request sent behind the whole list's draft no longer than a page does; the draft's
// answer and rows are those of the draft worked out at once.
TEST_P(SnapshotAnswers, TheWholeListsDraftReadsWhatPlannedAssembliesMakeInSlices)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(600));
    ASSERT_NO_FATAL_FAILURE(supplyLevelledParts());
    constexpr int assemblies = 60000;
    const bool postgres = db->DriverName() == QLatin1String("QPSQL");
    const QString numbers = numbersSql(postgres, assemblies);
    // Every tenth planned, making one of a levelled part.
    const QString part = postgres ? QStringLiteral("'LP-' || LPAD((I % 600 + 1)::text, 4, '0')")
                                  : QStringLiteral("'LP-' || SUBSTR('000' || (I % 600 + 1), -4)");
    write(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                         "BuiltLotID, Notes, DateAdded, DateBuilt) SELECT 'AS-' || I, '', 'T-NONE', %1, '1', "
                         "CASE WHEN I % 10 = 0 THEN 'Planned' ELSE 'Built' END, '', '', '', '2024-01-01T00:00:00Z', '' "
                         "FROM (%2) AS S")
              .arg(part, numbers));
    const QJsonObject expected = draftAtOnce();
    auto drafter = server.httpsClient();
    auto other = server.httpsClient();
    ASSERT_TRUE(drafter->connectToServer()) << drafter->lastError().toStdString();
    ASSERT_TRUE(other->connectToServer()) << other->lastError().toStdString();
    const qint64 baseline = healthAlone(*other);

    // 6 microseconds an assembly read, as many as a read of them takes (a page's LIMIT, about a
    // slice, or all of them at once: 0.36 s).
    faulty->hook = [&](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        if (!sql.contains(QLatin1String("FROM VL_Assemblies")))
            return std::nullopt;
        if (sql.contains(QLatin1String("LIMIT ?")))
            QThread::usleep(6 * qMin(values.value(1).toLongLong(), qint64(assemblies)));
        else if (sql.contains(QLatin1String("Status <> 'Built' GROUP BY")))
            QThread::usleep(6 * assemblies);
        else
            return std::nullopt;
        events.append(QStringLiteral("planned"));
        return std::nullopt;
    };
    ASSERT_TRUE(drafter->sendHead(apiCall("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey)));
    QElapsedTimer clock;
    clock.start();
    const HttpReply health = other->request(apiCall("GET", "/api/health"));
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(health.status, 200);
    events.append(QStringLiteral("health answered"));
    const HttpReply drafted = drafter->readReply();

    ASSERT_EQ(drafted.status, 201) << drafted.body.left(300).constData();
    EXPECT_EQ(drafted.json(), expected);
    // The draft had begun reading them.
    EXPECT_LT(events.indexOf(QStringLiteral("planned")), events.indexOf(QStringLiteral("health answered")))
        << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(waited, 2 * baseline + 6 * SlicedAnswer::sliceMs) << "alone " << baseline << " ms";
    int lines = 0;
    for (const QJsonValue &order : expected.value(QStringLiteral("orders")).toArray())
        lines += int(order.toObject().value(QStringLiteral("parts")).toArray().size());
    EXPECT_EQ(rowsOf("VL_PurchaseOrderLines"), lines);
}

// A write to what the list reads, answered while the draft's list is made, leaves that list
// behind: the draft is made again from a new state, and answers and writes what a draft worked
// out after the write does (the part renamed, its new level).
TEST_P(SnapshotAnswers, AWriteBehindTheWholeListsDraftMakesItAgain)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(1500));
    ASSERT_NO_FATAL_FAILURE(supplyLevelledParts());
    const QJsonObject before = draftAtOnce();
    slowPagesByParts();
    slow = true;
    auto drafter = server.httpsClient();
    auto writer = server.httpsClient();
    ASSERT_TRUE(drafter->connectToServer()) << drafter->lastError().toStdString();
    ASSERT_TRUE(writer->connectToServer()) << writer->lastError().toStdString();
    ASSERT_TRUE(drafter->sendHead(apiCall("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey)));
    ASSERT_TRUE(waitUntil([&] { return pages > 0; }, 30000));
    const HttpReply renamed =
        writer->request(apiCall("PUT", "/api/parts/LP-0007", SnapshotAdminKey,
                                R"({"name": "Aardvark", "unit": "pcs", "reorderLevel": "12", "supplierId": "S-1"})"));
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    events.append(QStringLiteral("rename answered"));
    const HttpReply drafted = drafter->readReply();
    slow = false;
    EXPECT_LT(events.indexOf(QStringLiteral("rename answered")), events.lastIndexOf(QStringLiteral("page")))
        << events.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(drafted.status, 201) << drafted.body.left(300).constData();
    EXPECT_EQ(makings, 2);
    EXPECT_NE(drafted.json(), before);
    EXPECT_TRUE(drafted.body.contains("\"Aardvark\"")) << drafted.body.left(300).constData();
    // The draft as it stands now, its own orders taken away first.
    write(QStringLiteral("DELETE FROM VL_PurchaseOrderLines"));
    write(QStringLiteral("DELETE FROM VL_PurchaseOrders"));
    EXPECT_EQ(drafted.json(), draftAtOnce());
}

// A draft of parts named reads what planned assemblies make of those parts alone, not of every
// planned assembly (a read that a cold disk at a million parts makes as slow as here, in the one
// turn the draft takes): it is answered in about the time a draft takes without that read, and
// its orders are those the whole list's rows give of the parts named.
TEST_P(SnapshotAnswers, ANamedDraftIsNotHeldByTheReadOfEveryPlannedAssembly)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(600));
    ASSERT_NO_FATAL_FAILURE(supplyLevelledParts());
    // LP-0001 is 2 below its level, 1 of it being made; LP-0002 3 below, all of it being made by
    // an assembly of a template that makes it; a built one makes nothing.
    row(QStringLiteral("VL_AssemblyTemplates"), {{"ID", "T-LP"}, {"Name", "Maker"}, {"PartID", "LP-0002"}});
    row(QStringLiteral("VL_AssemblyTemplateOutputs"),
        {{"ID", "T-LP-out"}, {"TemplateID", "T-LP"}, {"PartID", "LP-0002"}, {"Quantity", "3"}});
    row(QStringLiteral("VL_Assemblies"), {{"ID", "AS-1"},
                                          {"Name", "One"},
                                          {"TemplateID", "T-NONE"},
                                          {"PartID", "LP-0001"},
                                          {"Quantity", "1"},
                                          {"Status", "Planned"}});
    row(QStringLiteral("VL_Assemblies"), {{"ID", "AS-2"},
                                          {"Name", "Two"},
                                          {"TemplateID", "T-LP"},
                                          {"PartID", "LP-0004"},
                                          {"Quantity", "1"},
                                          {"Status", "Planned"}});
    row(QStringLiteral("VL_Assemblies"), {{"ID", "AS-3"},
                                          {"Name", "Three"},
                                          {"TemplateID", "T-NONE"},
                                          {"PartID", "LP-0004"},
                                          {"Quantity", "9"},
                                          {"Status", "Built"}});
    int wholeReads = 0;
    faulty->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        if (sql.contains(QLatin1String("Status <> 'Built' GROUP BY"))) {
            ++wholeReads;
            if (slow)
                QThread::msleep(600);
        }
        return std::nullopt;
    };
    const auto timedDraft = [&](const QByteArray &body, qint64 &ms) {
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = server.send("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey, body);
        ms = clock.elapsed();
        return reply;
    };
    qint64 baseline = 0;
    ASSERT_EQ(timedDraft(R"({"parts": ["LP-0010", "LP-0011"]})", baseline).status, 201);

    const QStringList named = {QStringLiteral("LP-0004"), QStringLiteral("LP-0002"), QStringLiteral("LP-0001")};
    QJsonObject expected;
    {
        CDBTransaction held(*db); // not committed: rolled back as it ends
        QList<ReorderListRow> rows;
        ReorderDraftOutcome outcome;
        QString error;
        ASSERT_TRUE(BuildReorderList(*db, rows, error)) << error.toStdString();
        ASSERT_EQ(DraftPurchaseOrdersFromRows(*db, rows, named, UtcNowSeconds(), outcome, error),
                  ReorderDraftResult::Made)
            << error.toStdString();
        expected = ReorderDraftOutcomeToJson(outcome);
    }
    wholeReads = 0;
    slow = true;
    qint64 took = 0;
    const HttpReply drafted = timedDraft(R"({"parts": ["LP-0004", "LP-0002", "LP-0001"]})", took);
    slow = false;
    ASSERT_EQ(drafted.status, 201) << drafted.body.left(300).constData();
    EXPECT_EQ(drafted.json(), expected);
    EXPECT_EQ(drafted.json().value(QStringLiteral("orders")).toArray().first()[QStringLiteral("parts")].toArray(),
              (QJsonArray{QStringLiteral("Levelled 676"), QStringLiteral("Levelled 919")}))
        << drafted.body.left(300).constData();
    EXPECT_EQ(wholeReads, 0);
    EXPECT_LT(took, 2 * baseline + 300) << "without the slow read " << baseline << " ms";
}

// A draft of the whole list whose writes fail midway answers 500 with its sentence and leaves no
// order or line behind; one with nothing to order answers 409 and writes nothing.
TEST_P(SnapshotAnswers, AWholeListsDraftThatFailsOrIsRefusedWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(seedLevelledParts(600));
    ASSERT_NO_FATAL_FAILURE(supplyLevelledParts());
    faulty->failOn(QStringLiteral("INTO VL_PurchaseOrderLines"), 1);
    const HttpReply failed = server.send("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey);
    EXPECT_EQ(failed.status, 500) << failed.body.constData();
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The purchase orders could not be made."));
    EXPECT_EQ(faulty->failureCount(), 1);
    faulty->heal();
    EXPECT_EQ(rowsOf("VL_PurchaseOrders"), 0);
    EXPECT_EQ(rowsOf("VL_PurchaseOrderLines"), 0);

    write(QStringLiteral("UPDATE VL_Parts SET ReorderLevel = '0.001' WHERE PartID LIKE 'LP-%'"));
    write(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '1' WHERE PartID LIKE 'LP-%'"));
    write(QStringLiteral("UPDATE VL_Parts SET SupplierID = '' WHERE PartID LIKE 'LP-%' AND "
                         "PartID NOT IN (SELECT PartID FROM VL_PartInventory)"));
    const HttpReply refused = server.send("POST", "/api/reorder-list/purchase-orders", SnapshotAdminKey, "{}");
    EXPECT_EQ(refused.status, 409) << refused.body.left(300).constData();
    EXPECT_TRUE(refused.errorMessage().startsWith(QStringLiteral("No purchase order was made. No supplier is said "
                                                                 "for: ")))
        << refused.body.left(300).constData();
    EXPECT_EQ(rowsOf("VL_PurchaseOrders"), 0);
    EXPECT_EQ(rowsOf("VL_PurchaseOrderLines"), 0);
}

} // namespace
