// The real program killed with SIGKILL while it takes a stream of writes over HTTPS: after
// a restart the database is sound and every write that was answered 201 is there.
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"

#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::HttpsClient;
using testsupport::ServerProcess;

// Writes in flight at once, each on a connection of its own.
constexpr int kClients = 4;
// Rounds of answered writes before each kill, and kills in one test.
constexpr int kBatchesPerRun = 5;
constexpr int kKills = 3;

// A group with two permission rows: one write changes two tables and the audit log.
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

class CrashSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto &certs = testsupport::testCerts();
        ASSERT_TRUE(certs.ok) << certs.error.toStdString();
        port = testsupport::freeTcpPort();
        ASSERT_NE(port, 0);
        adminKey = QUuid::createUuid().toString(QUuid::Id128).toLatin1()
            + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
        server.writeServerIni("[Https]\nEnabled=true\nAddress=127.0.0.1\nPort=" + QByteArray::number(port)
                              + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                              + "\n[Http]\nEnabled=false\n[Discovery]\nEnabled=false\n[Api]\nAuthToken=" + adminKey
                              + "\n");
        server.writeDatabaseIni("[Database]\nDriver=QSQLITE\nDatabaseName=crash.sqlite\nInitializeSchema=true\n"
                                "Required=true\n");
    }

    // Starts the program and waits for its API; runs counts the starts so far.
    void startServer()
    {
        ASSERT_TRUE(server.start());
        ++runs;
        ASSERT_TRUE(server.waitUntil(
            [&] { return server.logText().count(QStringLiteral("JSON API listening on")) >= runs; }, 30000))
            << server.allText().toStdString();
    }

    std::unique_ptr<HttpsClient> client()
    {
        auto https = std::make_unique<HttpsClient>(port);
        https->setCaCertificates(testsupport::testCerts().rootCertificates());
        https->setTimeoutMs(20000);
        return https;
    }

    HttpCall writeCall(const QString &name) const
    {
        return HttpCall{"POST", "/api/groups", {}, {}, true}.bearer(adminKey).json(groupBody(name));
    }

    QString nextName() { return QStringLiteral("crash-%1").arg(++written, 4, 10, QLatin1Char('0')); }

    // Batches of writes, all answered; then one more write on every connection, and the
    // program is killed as soon as the first of them is answered, with the rest in flight.
    void writeThenKill()
    {
        std::vector<std::unique_ptr<HttpsClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(client());
            ASSERT_TRUE(clients.back()->connectToServer()) << clients.back()->lastError().toStdString() << server.allText().toStdString();
        }
        for (int batch = 0; batch < kBatchesPerRun; ++batch) {
            QStringList names;
            for (auto &https : clients) {
                names << nextName();
                ASSERT_TRUE(https->sendHead(writeCall(names.last()), writeCall(names.last()).body));
            }
            for (int i = 0; i < kClients; ++i) {
                const HttpReply reply = clients[size_t(i)]->readReply();
                ASSERT_EQ(reply.status, 201) << reply.error.toStdString() << reply.body.toStdString();
                answered << names[i];
            }
        }

        QString first;
        for (auto &https : clients) {
            const QString name = nextName();
            if (first.isEmpty())
                first = name;
            ASSERT_TRUE(https->sendHead(writeCall(name), writeCall(name).body));
        }
        const HttpReply reply = clients.front()->readReply();
        server.sendSignal(SIGKILL);
        ASSERT_EQ(reply.status, 201) << reply.error.toStdString();
        answered << first;
        ASSERT_TRUE(server.waitForExit());
    }

    ServerProcess server;
    quint16 port = 0;
    QByteArray adminKey;
    int runs = 0;
    int written = 0;
    QStringList answered;
};

TEST_F(CrashSafety, AnsweredWritesSurviveSigkillAndTheDatabaseStaysSound)
{
    for (int kill = 0; kill < kKills; ++kill) {
        startServer();
        if (HasFatalFailure())
            return;
        writeThenKill();
        if (HasFatalFailure())
            return;
    }

    // The program starts on what the kills left behind: no stale lock, socket or journal stops it.
    startServer();
    ASSERT_FALSE(HasFatalFailure());
    auto https = client();
    const HttpReply list = https->get("/api/groups", {{"Authorization", "Bearer " + adminKey}});
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    QSet<QString> listed;
    for (const QJsonValue &entry : list.json().value(QStringLiteral("groups")).toArray()) {
        const QJsonObject group = entry.toObject();
        const QString name = group.value(QStringLiteral("groupName")).toString();
        listed.insert(name);
        if (answered.contains(name)) {
            EXPECT_EQ(group.value(QStringLiteral("permissions")).toArray().size(), 2) << name.toStdString();
        }
    }
    for (const QString &name : answered)
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " was answered 201 but is gone";
    // One more write after the kills works as any other.
    const HttpReply after = https->request(writeCall(nextName()));
    EXPECT_EQ(after.status, 201) << after.body.toStdString();

    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    ASSERT_TRUE(server.waitForExit());

    CDatabaseSettings settings;
    settings.DatabaseName = server.filePath(QStringLiteral("crash.sqlite"));
    auto connection = CreateDatabaseConnection(settings);
    QString error;
    ASSERT_TRUE(connection->Open(error)) << error.toStdString();
    const CDBQueryResult check = connection->Exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.Ok) << check.Error.toStdString();
    ASSERT_EQ(check.Rows.size(), 1);
    EXPECT_EQ(check.Rows.first().value(0).toString(), QStringLiteral("ok"));
    // Every stored group has both of its permission rows: no write is half there.
    const CDBQueryResult halves = connection->Exec(QStringLiteral(
        "SELECT COUNT(*) FROM VL_UserGroups g WHERE g.GroupName LIKE 'crash-%' AND "
        "(SELECT COUNT(*) FROM VL_UserGroupPermissions p WHERE p.GroupName = g.GroupName) <> 2"));
    ASSERT_TRUE(halves.Ok) << halves.Error.toStdString();
    EXPECT_EQ(halves.Rows.first().value(0).toInt(), 0);
}

} // namespace
