/*
 * Runs the server's life cycle: opens the database, builds its schema, starts the listeners, then
 * backups and discovery, and takes them down on stop. The connection is owned here while the API
 * and the backup manager get plain pointers, so start and stop withdraw those pointers before they
 * free it. The flag schemaPending links the steps: openDatabase sets it from the settings,
 * runSchemaBuild clears it on success, and until then the heartbeat or the API's callback can try
 * the build again. A database that is not required may be down at start, and the heartbeat then
 * reopens it.
 */
#include "server/app/servercore.h"

#include "server/api/apiserver.h"
#include "server/api/discoveryresponder.h"
#include "server/api/listeners.h"
#include "server/app/log.h"
#include "server/app/platform.h"
#include "server/app/service.h"
#include "server/config/serverconfig.h"
#include "server/db/backupmanager.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"
#include "server/db/tables.h"
#include "server/stock/stocklevels.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcCore, "vellart.core")

int heartbeatIntervalMs(int seconds)
{
    // Multiplied in 64 bits, as 3,000,000 s is 3,000,000,000 ms, more than an int holds; that is
    // clamped to 2,147,483,647. A negative value becomes 0.
    const qint64 ms = qint64(seconds) * 1000;
    return int(qBound<qint64>(0, ms, qint64(std::numeric_limits<int>::max())));
}

// Keeps a reference to serverConfig, so the caller's object must outlive this one.
ServerCore::ServerCore(const ServerConfig &serverConfig, QObject *parent)
    : QObject(parent), config(serverConfig), api(std::make_unique<ApiServer>(serverConfig)),
      backups(std::make_unique<BackupManager>()), discovery(std::make_unique<DiscoveryResponder>(serverConfig))
{
    connect(&heartbeatTimer, &QTimer::timeout, this, &ServerCore::heartbeat);
    // Connects signal to signal: the backup manager's notice is emitted again as this object's
    // own.
    connect(backups.get(), &BackupManager::endedBeside, this, &ServerCore::freedBeside);
}

ServerCore::~ServerCore()
{
    // Does nothing after an explicit stop or a failed start, because started is false then.
    stop();
}

// A failed start leaves the database null and started false, so a later call begins afresh.
// Calling it on a running server changes nothing and returns true.
bool ServerCore::start(QString &error)
{
    if (started)
        return true;
    uptime.start();
    if (!openDatabase(error))
        return false;
    workOutKeptAnswers();
    // Null when no database is configured. Database, backups and schema callback are all handed
    // over before api->start, so the first request finds them in place.
    api->setDatabase(database.get());
    api->setBackups(backups.get());
    api->setSchemaInitializer([this](QString &schemaError) { return initializeSchema(schemaError); });
    // While a listener waits for its address, a pending service start is reported again and
    // a stop request ends the wait.
    setPlatformListenHooks([] { Platform::reportStartPending(); }, [] { return Platform::stopRequested(); });
    if (!api->start(error)) {
        // The pointers are withdrawn before the connection is freed; otherwise both parts would
        // keep a dangling one.
        api->setDatabase(nullptr);
        backups->setDatabase(nullptr);
        database.reset();
        return false;
    }
    if (config.heartbeatSeconds >= 1)
        heartbeatTimer.start(heartbeatIntervalMs(config.heartbeatSeconds));
    // Backups and discovery start only once the listeners are up, so the failure path above has
    // neither of them to stop.
    backups->start();
    discovery->start();
    started = true;
    qCInfo(lcCore) << "server started";
    return true;
}

void ServerCore::stop()
{
    if (!started)
        return;
    // The timer goes first, so that no heartbeat reopens the database while it is being taken
    // down.
    heartbeatTimer.stop();
    backups->stop();
    backups->setDatabase(nullptr);
    discovery->stop();
    // The API is stopped before its database pointer is withdrawn and the connection closed.
    api->stop();
    api->setDatabase(nullptr);
    if (database) {
        database->Close();
        database.reset();
        qCInfo(lcCore) << "database closed";
    }
    started = false;
    qCInfo(lcCore).noquote() << QStringLiteral("server stopped after %1 s").arg(uptime.elapsed() / 1000);
}

void ServerCore::reload()
{
    // Only the log file is affected: the settings are not read again.
    qCInfo(lcCore) << "reload requested: reopening log file";
    Log::reopen();
}

void ServerCore::heartbeat()
{
    // Checked before the line is composed, so the logged state already shows a reconnect made by
    // this same heartbeat.
    checkDatabase();
    qCInfo(lcCore).noquote()
        << QStringLiteral("alive, uptime %1 s%2").arg(uptime.elapsed() / 1000).arg(databaseStateText());
}

// Returns true without an open connection in three cases: no settings file, a disabled database,
// or a failed one with Required=false. Only the last keeps the connection object, which the
// heartbeat goes on retrying. It returns false when the settings cannot be read, or when a
// required database cannot be opened or its schema built.
bool ServerCore::openDatabase(QString &error)
{
    database.reset();
    if (config.databaseConfigFile.isEmpty()) {
        qCInfo(lcCore) << "no VellartDB.ini found - running without a database";
        return true;
    }
    CDatabaseSettings settings;
    if (!ReadDatabaseSettings(settings, config.databaseConfigFile, error, QStringLiteral("Database")))
        return false;
    if (!settings.Enabled) {
        qCInfo(lcCore).noquote() << QStringLiteral("database disabled in %1").arg(settings.SourceFile);
        return true;
    }
    database = CreateDatabaseConnection(settings);
    // Kept in a member because the settings are local to this method, while the build may have to
    // run later, after a reconnect.
    schemaPending = settings.InitializeSchema;

    // Backups of an SQLite file go beside it by default; an in-memory database has no folder.
    QString defaultFolder;
    // For example, /srv/data/stock.db gives /srv/data/backups.
    if (database->DriverName() == QLatin1String("QSQLITE") && !settings.DatabaseName.isEmpty()
        && !settings.DatabaseName.startsWith(QLatin1Char(':')))
        defaultFolder = QFileInfo(settings.DatabaseName).absoluteDir().absoluteFilePath(QStringLiteral("backups"));
    // A configured folder wins, but the default is still passed on as the fallback. Both are empty
    // when nothing is configured and the database is not an SQLite file.
    const QString backupFolder = config.backupFolder.isEmpty() ? defaultFolder : config.backupFolder;
    backups->setDatabase(database.get());
    backups->setFolder(backupFolder);
    backups->setFallbackFolder(defaultFolder);
    if (!backupFolder.isEmpty())
        qCInfo(lcCore).noquote()
            << QStringLiteral("database backups go to %1").arg(QDir::toNativeSeparators(backupFolder));

    // Held apart from error, which is filled only if the failure ends the start.
    QString openError;
    if (database->Open(openError)) {
        qCInfo(lcCore).noquote() << QStringLiteral("database connected: %1").arg(database->Description());
        if (!schemaPending)
            return true;
        QString stepError;
        if (runSchemaBuild(stepError))
            return true;
        openError = QStringLiteral("database initialization failed: %1").arg(stepError);
        // Closed so that the server does not work on an unfinished schema. The flag schemaPending
        // stays set, so a later reopen runs the build again.
        database->Close();
    }
    if (settings.Required) {
        error = openError;
        backups->setDatabase(nullptr);
        database.reset();
        return false;
    }
    qCWarning(lcCore).noquote()
        << QStringLiteral("%1 - continuing without it (Required=false); will retry").arg(openError);
    return true;
}

bool ServerCore::initializeSchema(QString &error)
{
    // True here means only that there is nothing to do; it also covers a server without a
    // database.
    if (!schemaPending || !database)
        return true;
    QString stepError;
    if (runSchemaBuild(stepError))
        return true;
    error = QStringLiteral("database initialization failed: %1").arg(stepError);
    return false;
}

// Builds or upgrades the schema and logs each applied step; clears schemaPending on success.
bool ServerCore::runSchemaBuild(QString &error)
{
    QStringList applied;
    const bool ok = PrepareDatabaseSchema(*database, error, &applied);
    // Logged before the result is looked at, so after a failure the log still shows how far the
    // build got.
    for (const QString &step : applied)
        qCInfo(lcCore).noquote() << QStringLiteral("database schema step applied - %1").arg(step);
    if (!ok)
        return false;
    // Cleared before the indexes are made: their failure is only logged and must not cause the
    // whole build to run again.
    schemaPending = false;
    if (applied.isEmpty())
        qCInfo(lcCore) << "database schema is up to date";
    // The indexes only speed the statements up: without them every answer is the same, so a
    // failure is reported and the server goes on.
    QString indexError;
    if (!CreateSecondaryIndexes(*database, indexError))
        qCWarning(lcCore).noquote() << QStringLiteral("making the database indexes failed: %1").arg(indexError);
    return true;
}

// Before the listeners open: the make list is the one answer that every new server would
// otherwise work out at its first request, reading the whole catalogue's bills and the stock
// of their parts from a cold cache while every other request waited. It is kept from here on
// as that request keeps it; a failure only costs that request its time again.
void ServerCore::workOutKeptAnswers()
{
    // With the schema still pending the tables may be missing or outdated, so the make list is
    // left to its first request.
    if (!database || !database->IsOpen() || schemaPending)
        return;
    QElapsedTimer timer;
    timer.start();
    QByteArray answer;
    QString error;
    if (!MakeListAnswer(*database, answer, error)) {
        qCWarning(lcCore).noquote() << QStringLiteral("working out the make list at start failed: %1").arg(error);
        return;
    }
    qCInfo(lcCore).noquote() << QStringLiteral("make list worked out in %1 ms").arg(timer.elapsed());
}

void ServerCore::checkDatabase()
{
    if (!database)
        return;
    QString error;
    if (database->Ping()) {
        // The connection can be up with the schema still unbuilt, when a reconnect succeeded but
        // the build after it failed. Each heartbeat then tries the build again.
        if (schemaPending && !initializeSchema(error))
            qCWarning(lcCore).noquote() << error;
        return;
    }
    // Read before Open is called, since that call may change the state. It decides whether the
    // warning speaks of a connection just lost or one that was already down.
    const bool wasOpen = database->IsOpen();
    if (database->Open(error)) {
        qCInfo(lcCore).noquote() << QStringLiteral("database reconnected: %1").arg(database->Description());
        api->databaseReopened();
        if (!initializeSchema(error))
            qCWarning(lcCore).noquote() << error;
        return;
    }
    qCWarning(lcCore).noquote() << (wasOpen ? QStringLiteral("database connection lost: %1")
                                            : QStringLiteral("database still unavailable: %1"))
                                       .arg(error);
}

QString ServerCore::databaseStateText() const
{
    // The text is appended to the heartbeat line, hence the leading comma: "alive, uptime 60 s,
    // database ok". Without a database nothing is added.
    if (!database)
        return QString();
    return database->IsOpen() ? QStringLiteral(", database ok") : QStringLiteral(", database DOWN");
}
