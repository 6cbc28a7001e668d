// A step of a big job (clone, reserve, release) holds the one thread not much longer than the
// job's view, which reads the same assemblies: a health request sent again and again on a
// connection of its own while a step runs waits no longer than some times the view of the same
// job takes, judged in the same run. The view is made in slices from a snapshot (the steps'
// answer too, taken after their write): a health request beside it waits a slice, not all of it,
// and a step answers what the view asked after it shows.

#include "framerows.h"
#include "server/db/transaction.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>

namespace {

using testsupport::HttpReply;

// Big enough that a statement or more for each of its rows held the thread for seconds on a
// busy machine, small enough to seed in a few seconds.
constexpr int Assemblies = 600;

class JobStepsHeld : public FrameRowsTest
{
protected:
    explicit JobStepsHeld(int assemblies = Assemblies) : FrameRowsTest("FRAME"), assemblies(assemblies) { }

    void SetUp() override
    {
        FrameRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(seedJob());
        startServer();
    }

    // J1 of planned frames (A10001 on), each with its needs, a required attribute and machine
    // time, each kind of row in one statement; lots of tube and bolts that cover the first
    // Assemblies, one lot for each few frames.
    void seedJob()
    {
        seedRows().job("J1", "Big week");
        CDBTransaction transaction(*db);
        ASSERT_TRUE(transaction.Ok()) << transaction.Error().toStdString();
        for (int lot = 1; lot <= Assemblies / 4; ++lot) {
            const QString date = QStringLiteral("2024-01-%1").arg(1 + lot % 28, 2, 10, QLatin1Char('0'));
            testsupport::insertPartLots(*db, {{QStringLiteral("L-T%1").arg(lot), "TUBE", "2", "4", date, "shelf"},
                                              {QStringLiteral("L-B%1").arg(lot), "BOLT", "8", "0.5", date, "bin"}});
        }
        // The numbers 1 to assemblies, and each one's assembly key.
        const QString each = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                            "%1), k(i, id) AS (SELECT i, 'A' || (10000 + i) FROM n) ")
                                 .arg(assemblies);
        run(each
                + QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                                 "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) SELECT id, 'Frame ' || "
                                 "id, 'T1', 'FRAME', '1', 'Planned', '', '', '', ?, '', 'J1' FROM k ORDER BY i"),
            {Added});
        run(each
            + QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, SubstitutesFor) "
                             "SELECT id || '-T', id, 'TUBE', '0.5', '', '' FROM k UNION ALL SELECT id || '-B', id, "
                             "'BOLT', '2', '', '' FROM k"));
        run(each
                + QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) SELECT "
                                 "id || '-C', id, 'Required', 'Colour', 'red', ? FROM k"),
            {Added});
        run(each
                + QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                 "SetupHours, RunHours, TeardownHours) SELECT id || '-M', 'assemblies', id, 'M1', '', "
                                 "?, '0.5', '1', '0.25' FROM k"),
            {Added});
        ASSERT_TRUE(transaction.Commit()) << transaction.Error().toStdString();
    }

    // The longest a health request waited while the request ran: health requests one after
    // the other on a connection of their own, on a thread of their own, from before it was
    // sent until it was answered. took: how long the request itself took.
    qint64 longestHealthBeside(const QByteArray &method, const QByteArray &path, int expectedStatus,
                               qint64 *took = nullptr)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::atomic<qint64> longest{0};
        std::unique_ptr<QThread> prober(QThread::create([&] {
            const auto client = server->httpsClient();
            client->setTimeoutMs(120000);
            while (!stop) {
                QElapsedTimer clock;
                clock.start();
                const HttpReply reply = client->get("/api/health");
                const qint64 ms = clock.elapsed();
                if (reply.status != 200) {
                    longest = 1000000;
                    return;
                }
                if (ms > longest)
                    longest = ms;
                ++answered;
                QThread::msleep(2);
            }
        }));
        prober->start();
        // Its connection made and a few answered before the request goes.
        EXPECT_TRUE(testsupport::waitUntil([&] { return answered >= 3; }, 30000));
        longest = 0;
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = send(method, path, "{}");
        if (took)
            *took = clock.elapsed();
        EXPECT_EQ(reply.status, expectedStatus) << path.constData() << ": " << reply.body.constData();
        const int before = answered;
        // One more answered after it: one that waited behind it, if it held the thread.
        EXPECT_TRUE(testsupport::waitUntil([&] { return answered > before + 1; }, 30000));
        stop = true;
        while (!prober->wait(10))
            QCoreApplication::processEvents();
        return longest;
    }

    const int assemblies;
};

TEST_P(JobStepsHeld, AHealthRequestBesideAStepOfABigJobWaitsNotMuchLongerThanBesideItsView)
{
#ifdef VELLART_SANITIZED
    // The steps and the view weigh differently when only our code is instrumented: the ratio is
    // the product's, which a plain build shows.
    GTEST_SKIP() << "the instrumented program's speed says nothing of the product's";
#endif
    // The baseline: how long the view of the same job takes, the slowest of three.
    qint64 view = 0;
    for (int round = 0; round < 3; ++round) {
        qint64 took = 0;
        longestHealthBeside("GET", "/api/jobs/J1/assemblies", 200, &took);
        view = qMax(view, took);
    }
    struct Step
    {
        const char *name;
        QByteArray path;
        int status;
    };
    const Step steps[] = {{"clone", "/api/jobs/J1/clone", 201},
                          {"reserve", "/api/jobs/J1/reserve", 200},
                          {"release", "/api/jobs/J1/release", 200}};
    for (const Step &step : steps) {
        const qint64 held = longestHealthBeside("POST", step.path, step.status);
        // Each step reads and writes the job's rows a few statements at a time, and answers its
        // view; the search index's triggers run for every row it writes (in a build without
        // optimisation, several times the view's time on SQLite). A statement or more for each
        // assembly held the thread thirty times as long as the view on PostgreSQL, and more the
        // bigger the job.
        const qint64 bound = 10 * view + 300;
        std::cout << step.name << " of " << Assemblies << " assemblies: health waited " << held << " ms, beside the "
                  << "view " << view << " ms, bound " << bound << " ms" << std::endl;
        EXPECT_LE(held, bound) << step.name;
    }
}

// A job whose view takes long enough, even on a fast machine, for a health request beside it to
// tell a slice from the whole of it.
class BigJobView : public JobStepsHeld
{
protected:
    BigJobView() : JobStepsHeld(5000) { }
};

// Made in slices, the view holds the thread a slice at a time: a health request beside it waits
// a small part of the time it takes (made at once, all of it).
TEST_P(BigJobView, AHealthRequestBesideItWaitsASliceOfIt)
{
    // The round where the machine's other work weighed least: a timing is judged against the
    // view's own time in the same round.
    qint64 bestHeld = 0;
    qint64 bestTook = 1;
    for (int round = 0; round < 3; ++round) {
        qint64 took = 0;
        const qint64 held = longestHealthBeside("GET", "/api/jobs/J1/assemblies", 200, &took);
        std::cout << "view of " << assemblies << " assemblies: " << took << " ms, health waited " << held << " ms"
                  << std::endl;
        if (round == 0 || held * bestTook < bestHeld * took) {
            bestHeld = held;
            bestTook = took;
        }
    }
    EXPECT_LE(bestHeld * 2, bestTook) << "health waited " << bestHeld << " ms beside a view of " << bestTook << " ms";
}

// Each step answers the job's view as it stands after the step's write, the same as the view
// asked right after it; a refused step writes nothing and answers no view.
TEST_P(JobStepsHeld, AStepAnswersTheViewAskedAfterIt)
{
    struct Step
    {
        QByteArray path;
        int status;
    };
    const Step steps[] = {{"/api/jobs/J1/reserve", 200},
                          {"/api/jobs/J1/release", 200},
                          {"/api/jobs/J1/reserve", 200},
                          {"/api/jobs/J1/build", 200}};
    QByteArray before = get("/api/jobs/J1/assemblies").body;
    for (const Step &step : steps) {
        const HttpReply reply = send("POST", step.path, "{}");
        ASSERT_EQ(reply.status, step.status) << step.path.constData() << ": " << reply.body.constData();
        const HttpReply after = get("/api/jobs/J1/assemblies");
        ASSERT_EQ(after.status, 200);
        const QJsonObject answered = QJsonDocument::fromJson(reply.body).object();
        EXPECT_EQ(answered, QJsonDocument::fromJson(after.body).object()) << step.path.constData();
        EXPECT_NE(after.body, before) << step.path.constData() << " changed nothing the view shows";
        EXPECT_EQ(answered.value(QStringLiteral("assemblies")).toArray().size(), Assemblies);
        before = after.body;
    }
    const QJsonObject built = QJsonDocument::fromJson(before).object();
    EXPECT_EQ(built.value(QStringLiteral("built")).toInt(), Assemblies);
    // Nothing left to build: refused, and the view as it was.
    const HttpReply refused = send("POST", "/api/jobs/J1/reserve", "{}");
    EXPECT_EQ(refused.status, 409) << refused.body.constData();
    EXPECT_EQ(get("/api/jobs/J1/assemblies").body, before);
    EXPECT_EQ(send("POST", "/api/jobs/NOJOB/reserve", "{}").status, 404);
    EXPECT_EQ(get("/api/jobs/NOJOB/assemblies").status, 404);
}

INSTANTIATE_TEST_SUITE_P(Backends, JobStepsHeld, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, BigJobView, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
