// A step of a big job (clone, reserve, release) holds the one thread not much longer than the
// job's view, which reads the same assemblies and answers each step: a health request sent again and
// again on a connection of its own while a step runs waits no longer than some times what it
// waits beside the view of the same job, judged in the same run.

#include "framerows.h"
#include "server/db/transaction.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    JobStepsHeld() : FrameRowsTest("FRAME") { }

    void SetUp() override
    {
        FrameRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(seedJob());
        startServer();
    }

    // J1 of planned frames, each with its needs, a required attribute and machine time; lots of
    // tube and bolts that cover them all, one lot for each few frames.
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
        for (int at = 1; at <= Assemblies; ++at) {
            const QString id = QStringLiteral("A%1").arg(at, 4, 10, QLatin1Char('0'));
            run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                               "BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, 'T1', 'FRAME', '1', "
                               "'Planned', '', '', '', ?, '', 'J1')"),
                {id, QStringLiteral("Frame %1").arg(id), Added});
            run(QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, SubstitutesFor) "
                               "VALUES (?, ?, 'TUBE', '0.5', '', ''), (?, ?, 'BOLT', '2', '', '')"),
                {id + QStringLiteral("-T"), id, id + QStringLiteral("-B"), id});
            run(QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) VALUES "
                               "(?, ?, 'Required', 'Colour', 'red', ?)"),
                {id + QStringLiteral("-C"), id, Added});
            run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                               "SetupHours, RunHours, TeardownHours) VALUES (?, 'assemblies', ?, 'M1', '', ?, '0.5', "
                               "'1', '0.25')"),
                {id + QStringLiteral("-M"), id, Added});
        }
        ASSERT_TRUE(transaction.Commit()) << transaction.Error().toStdString();
    }

    // The longest a health request waited while the request ran: health requests one after
    // the other on a connection of their own, on a thread of their own, from before it was
    // sent until it was answered.
    qint64 longestHealthBeside(const QByteArray &method, const QByteArray &path, int expectedStatus)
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
        const HttpReply reply = send(method, path, "{}");
        EXPECT_EQ(reply.status, expectedStatus) << path.constData() << ": " << reply.body.constData();
        const int before = answered;
        // One more answered after it: one that waited behind it, if it held the thread.
        EXPECT_TRUE(testsupport::waitUntil([&] { return answered > before + 1; }, 30000));
        stop = true;
        while (!prober->wait(10))
            QCoreApplication::processEvents();
        return longest;
    }
};

TEST_P(JobStepsHeld, AHealthRequestBesideAStepOfABigJobWaitsNotMuchLongerThanBesideItsView)
{
#ifdef VELLART_SANITIZED
    // The steps and the view weigh differently when only our code is instrumented: the ratio is
    // the product's, which a plain build shows.
    GTEST_SKIP() << "the instrumented program's speed says nothing of the product's";
#endif
    // The baseline: the view of the same job, the slowest of three.
    qint64 view = 0;
    for (int round = 0; round < 3; ++round)
        view = qMax(view, longestHealthBeside("GET", "/api/jobs/J1/assemblies", 200));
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

INSTANTIATE_TEST_SUITE_P(Backends, JobStepsHeld, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
