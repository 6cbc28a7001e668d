// Every answer made in slices answers a read that fails in one of its slices with its own
// sentence and logs what it was doing with the database's error, on each database.
#include "ordertestrows.h"

#include "support/failingconnection.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

using namespace testsupport;

namespace {

const QByteArray SlicedFailuresAdminKey = "sliced-failures-admin-key";

class SlicedFailures : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        faulty = std::make_unique<FailingConnection>(*db);
        server.api().setDatabase(faulty.get());
        server.config().authToken = QString::fromLatin1(SlicedFailuresAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }
    // The readers the server keeps pass through faulty: they go before it does.
    void TearDown() override
    {
        server.stop();
        server.api().setDatabase(db);
    }

    std::unique_ptr<FailingConnection> faulty;
};

INSTANTIATE_TEST_SUITE_P(Backends, SlicedFailures, ::testing::ValuesIn(AllBackends()), BackendTestName);

TEST_P(SlicedFailures, EachAnswersItsSentenceAndLogsWhatItWasDoing)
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
        const HttpReply failed = server.send("GET", c.path, SlicedFailuresAdminKey);
        faulty->heal();
        EXPECT_EQ(failed.status, 500) << failed.body.constData();
        EXPECT_EQ(failed.errorMessage(), QString::fromLatin1(c.sentence));
        const QString logged = QString::fromLatin1(c.logged) + FailingConnection::injectedError();
        EXPECT_EQ(log.matching(logged).size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        // The same answer reads again once the database does.
        EXPECT_EQ(server.send("GET", c.path, SlicedFailuresAdminKey).status, 200);
    }
}

} // namespace
