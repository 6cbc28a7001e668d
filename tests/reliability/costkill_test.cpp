// Built assemblies whose machines change their rates while the real program is killed with
// SIGKILL at random points: after every restart each built assembly's stored total is its
// cost worked out again from its parts, machines and waste, every lot a build made is priced
// as its output row says, and no output row is lost. On SQLite and on PostgreSQL.
//
// Seeded and bounded: VELLART_COST_KILLS kills (30 by default) from VELLART_COST_SEED.
#include "support/builtcosts.h"
#include "support/httpsclient.h"
#include "support/killedserver.h"
#include "support/pgtestdb.h"
#include "support/seeding.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include "server/db/amounts.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using testsupport::DbBackend;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::HttpsClient;
using testsupport::ServerProcess;

// Rate changes in flight at once, each on a connection of its own.
constexpr int kClients = 3;
constexpr int kAssemblies = 6;
// The longest wait between sending the rate changes and the kill: a re-costing of every
// assembly takes a few milliseconds, so the kills fall before, inside and after them.
constexpr int kLongestWaitUs = 20000;

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

class CostKills : public KilledServerTest
{
protected:
    QByteArray apiSettings() const override { return "RequestsPerSecond=100000\n"; }

    HttpCall call(const QByteArray &method, const QByteArray &path, const QJsonObject &body) const
    {
        return HttpCall{method, path, {}, {}, true}.bearer(adminKey).json(testsupport::jsonText(body));
    }

    // One request that must be answered with status.
    void expect(HttpsClient &https, const QByteArray &method, const QByteArray &path, const QJsonObject &body,
                int status)
    {
        const HttpReply reply = https.request(call(method, path, body));
        ASSERT_EQ(reply.status, status) << method.constData() << ' ' << path.constData() << ": "
                                        << reply.body.constData() << reply.error.toStdString();
    }

    static QJsonObject machine(const QString &id, const QString &rate)
    {
        return QJsonObject{{"id", id}, {"name", QStringLiteral("Machine ") + id}, {"hourlyRate", rate}};
    }

    // Parts, a template, two machines, a job and the assemblies, built with machine time of
    // their own and of their job.
    void seedAndBuild(IDatabaseConnection &db)
    {
        auto https = client();
        using namespace testsupport;
        for (const SeedRecord &record :
             {part("FRAME", "Bike frame"), part("TUBE", "Steel tube", {{"wholeUnits", false}}),
              assemblyTemplate("T1", "Frame welding", "FRAME"), templatePart("T1", "TUBE", "0.5"),
              job("J1", "Week 12")}) {
            ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", record.path, record.body, 201));
        }
        ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", "/api/machines", machine("M1", "12.50"), 201));
        ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", "/api/machines", machine("M2", "40.00"), 201));
        insertPartLots(db, {{"L-1", "TUBE", "100", "2.00", "2024-01-01"}});
        QStringList rows{QStringLiteral("('JJ', 'jobs', 'J1', 'M2', '', '', '0.5', '1.25', '')")};
        for (int n = 1; n <= kAssemblies; ++n) {
            const QString id = QStringLiteral("A%1").arg(n);
            QJsonObject body{{"id", id}, {"name", id}, {"templateId", "T1"}, {"quantity", QString::number(n % 3 + 1)}};
            if (n <= 4)
                body.insert("jobId", "J1");
            ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", "/api/assemblies", body, 201));
            rows.append(QStringLiteral("('J%1', 'assemblies', '%1', '%2', '', '', '0.25', '%3', '0.1')")
                            .arg(id, n % 2 ? QStringLiteral("M1") : QStringLiteral("M2"), QString::number(n)));
        }
        const CDBQueryResult inserted =
            db.Exec(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES ")
                    + rows.join(QStringLiteral(", ")));
        ASSERT_TRUE(inserted.Ok) << inserted.Error.toStdString();
        for (int n = 1; n <= kAssemblies; ++n) {
            const QByteArray path = "/api/assemblies/A" + QByteArray::number(n);
            ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", path + "/reserve", {}, 200));
            ASSERT_NO_FATAL_FAILURE(expect(*https, "POST", path + "/build", {}, 200));
        }
    }

    // Rate changes on every connection, the kill after a random wait, and the program back.
    void changeRatesThenKill(QRandomGenerator &random)
    {
        std::vector<std::unique_ptr<HttpsClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(client());
            ASSERT_TRUE(clients.back()->connectToServer())
                << clients.back()->lastError().toStdString() << server.allText().toStdString();
        }
        for (auto &https : clients) {
            const QString id = random.bounded(2) == 0 ? QStringLiteral("M1") : QStringLiteral("M2");
            const QString rate = FormatCents(random.bounded(1, 1000000));
            const HttpCall change = call("PUT", "/api/machines/" + id.toLatin1(), machine(id, rate));
            ASSERT_TRUE(https->sendHead(change, change.body));
        }
        // Some answers first, or none; then a wait that lands anywhere in the next ones.
        const int answersFirst = random.bounded(kClients);
        for (int i = 0; i < answersFirst; ++i) {
            const HttpReply reply = clients[size_t(i)]->readReply();
            ASSERT_EQ(reply.status, 200) << reply.body.constData() << reply.error.toStdString();
        }
        QThread::usleep(random.bounded(kLongestWaitUs));
        server.sendSignal(SIGKILL);
        ASSERT_TRUE(server.waitForExit());
        ++kills;
        startServer();
    }

    // What the kills must leave as it was: every built assembly's costs true and its output
    // rows all there.
    void expectCostsTrue(IDatabaseConnection &db, const QString &outputRows)
    {
        QString error;
        const QStringList faults = testsupport::BuiltCostFaults(db, error);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(faults.join(QLatin1Char('\n')), QString()) << "after kill " << kills;
        EXPECT_EQ(testsupport::QueryRows(db, QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyOutputs")), outputRows)
            << "after kill " << kills;
    }

    int kills = 0;
};

TEST_P(CostKills, BuiltCostsStayTrueWhileMachineRatesChangeUnderSigkill)
{
    const int wanted = fromEnvironment("VELLART_COST_KILLS", 30);
    QRandomGenerator random(quint32(fromEnvironment("VELLART_COST_SEED", 6301)));
    QElapsedTimer timer;
    timer.start();

    startServer();
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    const auto db = database->Connect(error);
    ASSERT_TRUE(db) << error.toStdString();
    seedAndBuild(*db);
    ASSERT_FALSE(HasFatalFailure());
    const QString outputRows = testsupport::QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyOutputs"));
    ASSERT_EQ(outputRows, QString::number(kAssemblies));
    ASSERT_NO_FATAL_FAILURE(expectCostsTrue(*db, outputRows));

    while (kills < wanted && !HasFailure()) {
        changeRatesThenKill(random);
        ASSERT_FALSE(HasFatalFailure());
        expectCostsTrue(*db, outputRows);
    }

    // The costs still follow a rate change once the kills are over.
    auto https = client();
    ASSERT_NO_FATAL_FAILURE(expect(*https, "PUT", "/api/machines/M1", machine("M1", "7.77"), 200));
    expectCostsTrue(*db, outputRows);
    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    ASSERT_TRUE(server.waitForExit());
    if (GetParam() == DbBackend::Sqlite) {
        EXPECT_EQ(testsupport::QueryRows(*db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    std::cout << "[ costs    ] " << kills << " kills, " << runs << " runs, " << timer.elapsed() / 100 / 10.0 << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Backends, CostKills, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
