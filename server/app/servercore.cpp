#include "server/app/servercore.h"

#include "server/app/log.h"
#include "server/app/serverconfig.h"

#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcCore, "vellart.core")

int heartbeatIntervalMs(int seconds)
{
    const qint64 ms = qint64(seconds) * 1000;
    return int(qBound<qint64>(0, ms, qint64(std::numeric_limits<int>::max())));
}

ServerCore::ServerCore(const ServerConfig &serverConfig, QObject *parent)
    : QObject(parent)
    , config(serverConfig)
{
    connect(&heartbeatTimer, &QTimer::timeout, this, &ServerCore::heartbeat);
}

ServerCore::~ServerCore()
{
    stop();
}

bool ServerCore::start(QString &error)
{
    if (started)
        return true;
    uptime.start();
    if (!openDatabase(error))
        return false;
    // The API starts here once the server has one; its failure drops the database again and
    // fails the start.
    if (config.heartbeatSeconds >= 1)
        heartbeatTimer.start(heartbeatIntervalMs(config.heartbeatSeconds));
    // Then the backups and discovery.
    started = true;
    qCInfo(lcCore) << "server started";
    return true;
}

void ServerCore::stop()
{
    if (!started)
        return;
    heartbeatTimer.stop();
    // Backups, discovery and the API stop here, then the database is closed.
    started = false;
    qCInfo(lcCore).noquote() << QStringLiteral("server stopped after %1 s").arg(uptime.elapsed() / 1000);
}

void ServerCore::reload()
{
    qCInfo(lcCore) << "reload requested: reopening log file";
    Log::reopen();
}

void ServerCore::heartbeat()
{
    checkDatabase();
    qCInfo(lcCore).noquote() << QStringLiteral("alive, uptime %1 s%2").arg(uptime.elapsed() / 1000).arg(databaseStateText());
}

// The database connection is not part of this server yet: with a database settings file the
// server says so and runs without it.
bool ServerCore::openDatabase(QString &)
{
    if (config.databaseConfigFile.isEmpty()) {
        qCInfo(lcCore) << "no VellartDB.ini found - running without a database";
        return true;
    }
    qCWarning(lcCore).noquote() << QStringLiteral("%1 is not used yet: this server has no database connection - "
                                                  "running without a database")
                                       .arg(config.databaseConfigFile);
    return true;
}

bool ServerCore::initializeSchema(QString &)
{
    return true;
}

void ServerCore::checkDatabase() {}

QString ServerCore::databaseStateText() const
{
    return QString();
}
