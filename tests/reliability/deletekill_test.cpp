// The real program killed with SIGKILL while it deletes several parts with their dependents
// (lots and template lines), all keys and the search index's work of them after the last key in
// one transaction. After every restart each part is either there with all
// it owned or gone with nothing left naming it, and the searches of parts and lots find
// exactly the rows there are. On SQLite and on PostgreSQL.
#include "support/businesschecks.h"
#include "support/httpsclient.h"
#include "support/killedserver.h"
#include "support/pgtestdb.h"
#include "support/seeding.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace {

using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::QueryRows;

// One batch is deleted untimed by a kill to learn how long a delete takes; each later one is
// killed somewhere inside that time (or a little after).
constexpr int kBatches = 6;
constexpr int kPartsPerBatch = 40;

QString partId(int batch, int n)
{
    return QStringLiteral("KB-%1-%2").arg(batch).arg(n, 2, 10, QLatin1Char('0'));
}

QStringList batchKeys(int batch)
{
    QStringList keys;
    for (int n = 0; n < kPartsPerBatch; ++n)
        keys.append(partId(batch, n));
    return keys;
}

class DeleteKills : public KilledServerTest
{
protected:
    QByteArray apiSettings() const override { return "RequestsPerSecond=100000\n"; }

    HttpCall deleteCall(int batch) const
    {
        const QJsonObject body{{"keys", QJsonArray::fromStringList(batchKeys(batch))}, {"cascade", true}};
        return HttpCall{"POST", "/api/parts/delete-several", {}, {}, true}.bearer(adminKey).json(
            testsupport::jsonText(body));
    }

    // Each part has a lot found by the two-letter word "zq" and a line in its batch's template,
    // whose own part stays.
    void seed(IDatabaseConnection &db)
    {
        testsupport::SeedRows rows(db, QStringLiteral("2024-01-01T00:00:00Z"));
        rows.part(QStringLiteral("KMAIN"), QStringLiteral("Kill Frame"), QStringLiteral("pcs"), true, false);
        for (int batch = 0; batch < kBatches; ++batch) {
            const QString templateId = QStringLiteral("KT-%1").arg(batch);
            rows.assemblyTemplate(templateId, QStringLiteral("Frame %1").arg(batch), QStringLiteral("KMAIN"));
            for (int n = 0; n < kPartsPerBatch; ++n) {
                const QString id = partId(batch, n);
                rows.part(id, QStringLiteral("Kill Bracket %1 %2").arg(batch).arg(n), QStringLiteral("pcs"), true,
                          false);
                rows.templatePart(QStringLiteral("KTP-") + id, templateId, id, QStringLiteral("1"));
                const CDBQueryResult lot =
                    db.Exec(QStringLiteral(
                                "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, "
                                "Location3, Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES "
                                "(?, ?, 'zq', '', '', '', '5', '0', '1.00', '', '2024-01-01T00:00:00Z')"),
                            {QStringLiteral("KL-") + id, id});
                ASSERT_TRUE(lot.Ok) << lot.Error.toStdString();
            }
        }
    }

    // The ids a search answers, in its order (the list's key and each row's id key).
    QStringList found(const QByteArray &path, const char *listKey, const char *idKey)
    {
        auto https = client();
        const HttpReply reply = https->request(HttpCall{"GET", path, {}, {}, true}.bearer(adminKey));
        EXPECT_EQ(reply.status, 200) << path.constData() << ": " << reply.body.constData();
        QStringList ids;
        for (const QJsonValue &row : reply.json().value(QLatin1String(listKey)).toArray())
            ids.append(row.toObject().value(QLatin1String(idKey)).toString());
        EXPECT_EQ(reply.json().value("total").toInt(), ids.size()) << path.constData();
        ids.sort();
        return ids;
    }

    // Each part of the batches whole or wholly gone; the searches agree with the rows.
    void expectWholeKeys(IDatabaseConnection &db, const char *when)
    {
        SCOPED_TRACE(when);
        QStringList parts;
        QStringList lots;
        for (int batch = 0; batch < kBatches; ++batch) {
            for (const QString &id : batchKeys(batch)) {
                const QString owned =
                    QueryRows(db,
                              QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts WHERE PartID = ?), (SELECT "
                                             "COUNT(*) FROM VL_PartInventory WHERE PartID = ?), (SELECT COUNT(*) "
                                             "FROM VL_AssemblyTemplateParts WHERE PartID = ?)"),
                              {id, id, id});
                if (owned == QStringLiteral("1|1|1")) {
                    parts.append(id);
                    lots.append(QStringLiteral("KL-") + id);
                    continue;
                }
                EXPECT_EQ(owned.toStdString(), "0|0|0") << id.toStdString();
                EXPECT_EQ(testsupport::RowsNamingFaults(db, QStringLiteral("parts"), id, QStringLiteral("VL_Parts"),
                                                        QStringLiteral("PartID"))
                              .join(QLatin1Char('\n'))
                              .toStdString(),
                          "")
                    << id.toStdString();
            }
        }
        EXPECT_EQ(found("/api/parts?search=kill%20bracket&limit=1000", "parts", "partId"), parts);
        EXPECT_EQ(found("/api/part-inventory?search=zq&limit=1000", "partInventory", "id"), lots);
        EXPECT_EQ(testsupport::IntegrityFaults(db, GetParam()).join(QLatin1Char('\n')).toStdString(), "");
    }
};

TEST_P(DeleteKills, EachPartIsWholeOrGoneAndTheSearchesAgreeAfterAKillInADelete)
{
    std::unique_ptr<IDatabaseConnection> db;
    startSeeded([this](IDatabaseConnection &connection) { seed(connection); }, db);
    ASSERT_FALSE(HasFatalFailure());

    QElapsedTimer timer;
    timer.start();
    const HttpReply whole = client()->request(deleteCall(0));
    const qint64 deleteUs = timer.nsecsElapsed() / 1000;
    ASSERT_EQ(whole.status, 200) << whole.body.constData();
    EXPECT_EQ(whole.json().value("deleted").toArray().size(), kPartsPerBatch) << whole.body.constData();
    expectWholeKeys(*db, "after a delete answered");

    QRandomGenerator random(6107);
    int partway = 0;
    for (int batch = 1; batch < kBatches && !HasFailure(); ++batch) {
        auto https = client();
        ASSERT_TRUE(https->connectToServer()) << https->lastError().toStdString();
        const HttpCall call = deleteCall(batch);
        ASSERT_TRUE(https->sendHead(call, call.body));
        QThread::usleep(static_cast<unsigned long>(random.bounded(deleteUs + deleteUs / 4 + 1)));
        server.sendSignal(SIGKILL);
        ASSERT_TRUE(server.waitForExit());
        startServer();
        ASSERT_FALSE(HasFatalFailure());
        expectWholeKeys(*db, qPrintable(QStringLiteral("after the kill in batch %1").arg(batch)));
        const int left = QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts WHERE PartID LIKE ?"),
                                   {QStringLiteral("KB-%1-%%").arg(batch)})
                             .toInt();
        partway += left > 0 && left < kPartsPerBatch ? 1 : 0;
    }

    // What a kill left is deleted by the next request as if nothing had happened.
    const HttpReply rest = client()->request(deleteCall(kBatches - 1));
    EXPECT_EQ(rest.status, 200) << rest.body.constData();
    expectWholeKeys(*db, "after the last batch deleted again");
    ASSERT_EQ(server.requestStop().exitCode, 0);
    ASSERT_TRUE(server.waitForExit());
    std::cout << "[ deletes  ] " << kBatches - 1 << " kills, " << partway << " inside a delete, one delete "
              << deleteUs / 1000 << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Backends, DeleteKills, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
