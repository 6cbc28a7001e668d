#pragma once

#include "server/db/databasesettings.h"
#include "shared/databasedriver.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// How the bench's programs that open the seeded database are told which: the SQLite file or
// PostgreSQL database is their argument, --driver (sqlite), --host, --port (5432) and --user
// say the rest, and the PostgreSQL password comes from VELLART_BENCH_PG_PASSWORD.
struct BenchDatabaseOptions
{
    QCommandLineOption driver{QStringLiteral("driver"), QStringLiteral("sqlite or postgres"), QStringLiteral("driver"),
                              QStringLiteral("sqlite")};
    QCommandLineOption host{QStringLiteral("host"), QStringLiteral("PostgreSQL host"), QStringLiteral("host")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port"),
                            QStringLiteral("5432")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("PostgreSQL user"), QStringLiteral("user")};

    QList<QCommandLineOption> options() const { return {driver, host, port, user}; }

    CDatabaseSettings settings(const QCommandLineParser &parser, const QString &database) const
    {
        CDatabaseSettings settings;
        settings.Driver = DriverNameFromWord(parser.value(driver));
        settings.DatabaseName = database;
        settings.HostName = parser.value(host);
        settings.Port = parser.value(port).toInt();
        settings.UserName = parser.value(user);
        settings.Password = qEnvironmentVariable("VELLART_BENCH_PG_PASSWORD");
        return settings;
    }
};
