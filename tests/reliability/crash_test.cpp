// The real program killed with SIGKILL while it takes a stream of writes over HTTPS: after
// a restart the database is sound and every write that was answered 201 is there. On
// SQLite and on PostgreSQL.
#include "support/httpsclient.h"
#include "support/killedserver.h"
#include "support/pgtestdb.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using testsupport::DbBackend;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::HttpsClient;
using testsupport::ServerProcess;

// Writes in flight at once, each on a connection of its own.
constexpr int kCrashClients = 4;
// Rounds of answered writes before each kill, and kills in one test.
constexpr int kBatchesPerRun = 5;
constexpr int kKills = 3;

// The writes of the stream take turns: a group with two permission rows (one write changes
// two tables and the audit log) and a category (a main record type).
struct Write
{
    bool group = false;
    QString id;
};

QByteArray groupBody(const QString &name)
{
    const QJsonObject group{
        {QStringLiteral("groupName"), name},
        {QStringLiteral("description"), QStringLiteral("written before a crash")},
        {QStringLiteral("permissions"),
         QJsonArray{QJsonObject{{QStringLiteral("table"), QStringLiteral("parts")}, {QStringLiteral("read"), true}},
                    QJsonObject{{QStringLiteral("table"), QStringLiteral("categories")},
                                {QStringLiteral("read"), true},
                                {QStringLiteral("add"), true}}}},
    };
    return QJsonDocument(group).toJson(QJsonDocument::Compact);
}

QByteArray categoryBody(const QString &id)
{
    const QJsonObject category{{QStringLiteral("categoryId"), id},
                               {QStringLiteral("categoryName"), QStringLiteral("Category ") + id},
                               {QStringLiteral("categoryDescription"), QStringLiteral("written before a crash")}};
    return QJsonDocument(category).toJson(QJsonDocument::Compact);
}

class CrashSafety : public KilledServerTest
{
protected:
    HttpCall writeCall(const Write &write) const
    {
        HttpCall call{"POST", write.group ? "/api/groups" : "/api/categories", {}, {}, true};
        return call.bearer(adminKey).json(write.group ? groupBody(write.id) : categoryBody(write.id));
    }

    Write nextWrite()
    {
        ++written;
        return Write{written % 2 == 1, QStringLiteral("crash-%1").arg(written, 4, 10, QLatin1Char('0'))};
    }

    // Batches of writes, all answered; then one more write on every connection, and the
    // program is killed as soon as the first of them is answered, with the rest in flight.
    void writeThenKill()
    {
        std::vector<std::unique_ptr<HttpsClient>> clients;
        for (int i = 0; i < kCrashClients; ++i) {
            clients.push_back(client());
            ASSERT_TRUE(clients.back()->connectToServer())
                << clients.back()->lastError().toStdString() << server.allText().toStdString();
        }
        for (int batch = 0; batch < kBatchesPerRun; ++batch) {
            QList<Write> writes;
            for (auto &https : clients) {
                writes << nextWrite();
                const HttpCall call = writeCall(writes.last());
                ASSERT_TRUE(https->sendHead(call, call.body));
            }
            for (int i = 0; i < kCrashClients; ++i) {
                const HttpReply reply = clients[size_t(i)]->readReply();
                ASSERT_EQ(reply.status, 201) << reply.error.toStdString() << reply.body.toStdString();
                answered << writes[i];
            }
        }

        QList<Write> inFlight;
        for (auto &https : clients) {
            inFlight << nextWrite();
            const HttpCall call = writeCall(inFlight.last());
            ASSERT_TRUE(https->sendHead(call, call.body));
        }
        const HttpReply reply = clients.front()->readReply();
        server.sendSignal(SIGKILL);
        ASSERT_EQ(reply.status, 201) << reply.error.toStdString();
        answered << inFlight.first();
        ASSERT_TRUE(server.waitForExit());
    }

    int written = 0;
    QList<Write> answered;
};

TEST_P(CrashSafety, AnsweredWritesSurviveSigkillAndTheDatabaseStaysSound)
{
    for (int kill = 0; kill < kKills; ++kill) {
        startServer();
        if (HasFatalFailure())
            return;
        writeThenKill();
        if (HasFatalFailure())
            return;
    }

    // The program starts on what the kills left behind: no stale lock, socket or journal
    // stops it, and it goes on taking writes.
    startServer();
    ASSERT_FALSE(HasFatalFailure());
    auto https = client();
    const Write after = nextWrite();
    const HttpReply reply = https->request(writeCall(after));
    EXPECT_EQ(reply.status, 201) << reply.body.toStdString();
    answered << after;
    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    ASSERT_TRUE(server.waitForExit());

    QString error;
    const auto connection = database->Connect(error);
    ASSERT_TRUE(connection) << error.toStdString();
    if (GetParam() == DbBackend::Sqlite) {
        EXPECT_EQ(testsupport::QueryRows(*connection, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    for (const Write &write : answered) {
        // A group is there with both of its permission rows; a category with its name.
        const QString stored =
            write.group
                ? testsupport::QueryRows(*connection,
                                         QStringLiteral(
                                             "SELECT COUNT(*) FROM VL_UserGroupPermissions WHERE GroupName = ?"),
                                         {write.id})
                : testsupport::QueryRows(*connection,
                                         QStringLiteral("SELECT CategoryName FROM VL_Categories WHERE CategoryID = ?"),
                                         {write.id});
        EXPECT_EQ(stored, write.group ? QStringLiteral("2") : QStringLiteral("Category ") + write.id)
            << write.id.toStdString() << " was answered 201";
    }
    // No write is half there: every stored group has both permission rows.
    EXPECT_EQ(testsupport::QueryRows(
                  *connection, QStringLiteral("SELECT COUNT(*) FROM VL_UserGroups g WHERE g.GroupName LIKE 'crash-%' "
                                              "AND (SELECT COUNT(*) FROM VL_UserGroupPermissions p "
                                              "WHERE p.GroupName = g.GroupName) <> 2")),
              QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashSafety, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
