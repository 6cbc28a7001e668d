// The real program killed with SIGKILL while it makes the reorder list of a large catalogue in
// slices from a state of its own and answers the writes sent behind it meanwhile: after the
// restart every write it answered is there, and the list answers. On SQLite and on PostgreSQL.
#include "support/httpsclient.h"
#include "support/killedserver.h"
#include "support/pgtestdb.h"
#include "support/seeding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::apiCall;
using testsupport::HttpReply;
using testsupport::QueryRows;

// Enough parts that the list takes many slices, also on a fast machine.
constexpr int kParts = 40000;
// Writes answered before the kill.
constexpr int kWrites = 4;

class SlicedAnswerKills : public KilledServerTest
{
protected:
    QByteArray apiSettings() const override { return "RequestsPerSecond=100000\n"; }

    void seed(IDatabaseConnection &db)
    {
        const bool postgres = db.DriverName() == QLatin1String("QPSQL");
        const QString numbers = numbersSql(postgres, kParts);
        const CDBQueryResult added =
            db.Exec(QStringLiteral(
                        "INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, ReorderLevel) "
                        "SELECT 'KP-' || I, 'Kept ' || (I * 7919 % 10007), '', '', '2024-01-01T00:00:00Z', 'pcs', "
                        "'' || (I % 9 + 1) FROM (%1) AS S")
                        .arg(numbers));
        ASSERT_TRUE(added.Ok) << added.Error.toStdString();
    }
};

TEST_P(SlicedAnswerKills, NoAnsweredWriteIsLostToAKillWhileTheReorderListIsMade)
{
    std::unique_ptr<IDatabaseConnection> db;
    startSeeded([this](IDatabaseConnection &connection) { seed(connection); }, db);
    ASSERT_FALSE(HasFatalFailure());

    auto lister = client();
    ASSERT_TRUE(lister->connectToServer()) << lister->lastError().toStdString();
    ASSERT_TRUE(lister->sendHead(apiCall("GET", "/api/reorder-list", adminKey)));
    auto writer = client();
    QStringList answered;
    for (int n = 0; n < kWrites; ++n) {
        const QString name = QStringLiteral("Written behind %1").arg(n);
        const HttpReply reply = writer->request(
            apiCall("POST", "/api/categories", adminKey,
                    testsupport::jsonText({{"categoryId", QStringLiteral("C-%1").arg(n)}, {"categoryName", name}})));
        ASSERT_EQ(reply.status, 201) << reply.body.constData() << reply.error.toStdString();
        answered.append(name);
    }
    server.sendSignal(SIGKILL);
    ASSERT_TRUE(server.waitForExit());
    // The list was still being made: the writes were answered beside it, not after it.
    const HttpReply unanswered = lister->readReply();
    EXPECT_EQ(unanswered.status, 0) << "the list was answered before the kill";

    startServer();
    ASSERT_FALSE(HasFatalFailure());
    for (const QString &name : std::as_const(answered))
        EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_Categories WHERE CategoryName = ?"), {name}),
                  QStringLiteral("1"))
            << name.toStdString();
    // The whole list of 40,000 parts, made while nothing else runs: on a loaded machine under
    // the sanitizers it takes longer than a request is usually given, and only its answer counts.
    auto patient = client();
    patient->setTimeoutMs(180000);
    const HttpReply listed = patient->request(apiCall("GET", "/api/reorder-list", adminKey));
    EXPECT_EQ(listed.status, 200) << listed.body.left(300).constData();
    EXPECT_EQ(listed.json().value("parts").toArray().size(), kParts);
    ASSERT_EQ(server.requestStop().exitCode, 0);
    ASSERT_TRUE(server.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Backends, SlicedAnswerKills, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
