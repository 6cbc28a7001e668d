// The bench's seeded business, small (2,000 parts), on SQLite and PostgreSQL: its rows keep
// what the areas promise together, as a business the server wrote itself would, so that the
// benchmark reads and writes a database the server could have made.
#include "support/businesschecks.h"
#include "support/pgtestdb.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace testsupport;

namespace {

class SeededBusinessTest : public ::testing::TestWithParam<DbBackend>
{ };

TEST_P(SeededBusinessTest, KeepsWhatTheAreasPromiseTogether)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    const std::unique_ptr<CTestDatabase> database = CTestDatabase::Create(GetParam());
    ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
    const CDatabaseSettings settings = database->Settings();
    QStringList arguments{database->Name(), QStringLiteral("--parts"), QStringLiteral("2000")};
    QProcess seeder;
    if (GetParam() == DbBackend::Postgres) {
        arguments << QStringLiteral("--driver") << QStringLiteral("postgres") << QStringLiteral("--host")
                  << settings.HostName << QStringLiteral("--port") << QString::number(settings.Port)
                  << QStringLiteral("--user") << settings.UserName;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELLART_BENCH_PG_PASSWORD"), settings.Password);
        seeder.setProcessEnvironment(environment);
    }
    seeder.start(QStringLiteral(VELLART_SEED_BINARY), arguments);
    ASSERT_TRUE(seeder.waitForFinished(300000)) << "the seeder did not finish";
    ASSERT_EQ(seeder.exitCode(), 0) << seeder.readAllStandardError().toStdString();

    QString error;
    const std::unique_ptr<IDatabaseConnection> db = database->Connect(error);
    ASSERT_TRUE(db) << error.toStdString();
    // The year's reports have a year to read: shipped orders with a return, received
    // purchases, machine time and waste of it.
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_CustomerShipments WHERE DateAdded LIKE '2025-%'")),
              QStringLiteral("100"));
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_CustomerReturns")), QStringLiteral("5"));
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_PurchaseReceipts WHERE DateAdded LIKE '2025-%'")),
              QStringLiteral("50"));
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines WHERE DateAdded LIKE '2025-%' "
                                            "AND OwnerTable = 'assemblies'")),
              QStringLiteral("200"));
    const struct
    {
        const char *name;
        QStringList faults;
    } checks[] = {
        {"lots", LotFaults(*db)},
        {"reservations", ReservationOwnerFaults(*db)},
        {"shipped", ShippedFaults(*db)},
        {"received", ReceivedFaults(*db)},
        {"document numbers", DocumentNumberFaults(*db)},
        {"integrity", IntegrityFaults(*db, GetParam())},
    };
    for (const auto &check : checks)
        EXPECT_TRUE(check.faults.isEmpty()) << check.name << ": " << check.faults.size() << " faults, the first:\n"
                                            << check.faults.mid(0, 10).join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SeededBusinessTest, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
