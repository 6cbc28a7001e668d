#include "pgtestdb.h"

#include "server/db/schemabuild.h"
#include "support/testsupport.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStringList>

namespace testsupport {

namespace {

QString Env(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

// The server the PostgreSQL cases use, from the environment.
CDatabaseSettings PostgresServer(const QString &database)
{
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QPSQL");
    settings.HostName = Env("VELLART_TEST_PG_HOST");
    settings.Port = Env("VELLART_TEST_PG_PORT").toInt();
    settings.UserName = Env("VELLART_TEST_PG_USER");
    settings.Password = qEnvironmentVariable("VELLART_TEST_PG_PASSWORD");
    settings.DatabaseName = database;
    settings.InitSql.clear();
    // The server's own wait for a host (2 s, counted in whole seconds by libpq) is too short for
    // a new backend and its password exchange on a test machine whose every CPU is busy.
    settings.ConnectOptions = QStringLiteral("connect_timeout=10");
    return settings;
}

QString AdminDatabase()
{
    const QString name = Env("VELLART_TEST_PG_DB");
    return name.isEmpty() ? QStringLiteral("postgres") : name;
}

// One connection to the server's admin database for the whole test program: every new
// connection costs the server a process and a password exchange, and a test makes and drops
// its database through it. It closes with the application object.
IDatabaseConnection *AdminConnection(QString &error)
{
    static IDatabaseConnection *admin = nullptr;
    if (admin && admin->IsOpen())
        return admin;
    if (!admin) {
        admin = CreateDatabaseConnection(PostgresServer(AdminDatabase())).release();
        qAddPostRoutine([] {
            delete admin;
            admin = nullptr;
        });
    }
    if (!admin->Open(error))
        return nullptr;
    return admin;
}

// Runs one statement on the server's admin database.
bool RunOnServer(const QString &sql, QString &error)
{
    IDatabaseConnection *admin = AdminConnection(error);
    if (!admin)
        return false;
    CDBQueryResult result = admin->Exec(sql);
    if (!result.Ok) {
        // The kept connection may have been ended by the server meanwhile: once more on a new one.
        admin->Close();
        admin = AdminConnection(error);
        if (!admin)
            return false;
        result = admin->Exec(sql);
    }
    if (!result.Ok) {
        error = QStringLiteral("\"%1\" failed: %2").arg(sql, result.Error);
        return false;
    }
    return true;
}

QString NewDatabaseName()
{
    static QAtomicInt counter;
    // Lower case, as PostgreSQL folds bare names; unique across parallel test programs.
    return QStringLiteral("vellart_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The schema comes from the server library that every test program links: one template per
// build of that library, told apart by its path and time, so the programs of a build tree
// share it instead of each building its own.
QString SchemaKey()
{
    const QString library = QStringLiteral(VELLART_SERVER_LIBRARY);
    const QString stamp =
        library + QLatin1Char('|') + QString::number(QFileInfo(library).lastModified().toMSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString CacheFolder()
{
    const QString folder = QStringLiteral(VELLART_TEST_CACHE_DIR "/schema");
    QDir().mkpath(folder);
    return folder;
}

bool BuildSchema(const CDatabaseSettings &settings, QString &error)
{
    std::unique_ptr<IDatabaseConnection> connection = CreateDatabaseConnection(settings);
    return connection->Open(error) && PrepareDatabaseSchema(*connection, error);
}

// The SQLite file with the whole schema, made on first use; test programs started together
// wait for the one that makes it.
QString SqliteSchemaFile(QString &error)
{
    static QString made;
    static QString problem;
    if (!made.isEmpty() || !problem.isEmpty()) {
        error = problem;
        return made;
    }
    const QString file = CacheFolder() + QStringLiteral("/schema-%1.sqlite").arg(SchemaKey());
    // The file is made under another name and renamed into place: once there it is whole.
    if (QFileInfo::exists(file)) {
        made = file;
        return made;
    }
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!takeSharedLock(lock)) {
        problem = error = QStringLiteral("cannot lock %1").arg(file);
        return QString();
    }
    if (!QFileInfo::exists(file)) {
        const QString partial = file + QStringLiteral(".part");
        QFile::remove(partial);
        CDatabaseSettings settings;
        settings.Driver = QStringLiteral("QSQLITE");
        settings.DatabaseName = partial;
        if (!BuildSchema(settings, problem) || !QFile::rename(partial, file)) {
            if (problem.isEmpty())
                problem = QStringLiteral("cannot make %1").arg(file);
            error = problem;
            return QString();
        }
    }
    made = file;
    return made;
}

// The name of the PostgreSQL database with the whole schema, made on first use. Nobody stays
// connected to it, as CREATE DATABASE ... TEMPLATE requires.
QString PostgresSchemaTemplate(QString &error)
{
    static QString made;
    static QString problem;
    if (!made.isEmpty() || !problem.isEmpty()) {
        error = problem;
        return made;
    }
    const CDatabaseSettings server = PostgresServer(AdminDatabase());
    const QString name = QStringLiteral("vellart_schema_%1").arg(SchemaKey());
    IDatabaseConnection *admin = AdminConnection(problem);
    if (!admin) {
        error = problem;
        return QString();
    }
    // The template is built under another name and renamed when whole, so once its name is
    // there it is used without the lock.
    auto exists = [admin, &name] {
        const CDBQueryResult found =
            admin->Exec(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name});
        if (!found.Ok)
            problem = found.Error;
        return found.Ok && found.Value(0, 0).toInt() > 0;
    };
    if (exists()) {
        made = name;
        return made;
    }
    if (!problem.isEmpty()) {
        error = problem;
        return QString();
    }
    // One lock per server and schema, so parallel programs make the template once.
    QLockFile lock(CacheFolder() + QStringLiteral("/%1-%2-%3.lock").arg(server.HostName).arg(server.Port).arg(name));
    if (!takeSharedLock(lock)) {
        problem = error = QStringLiteral("cannot lock the template of %1").arg(name);
        return QString();
    }
    const bool there = exists();
    if (!problem.isEmpty()) {
        error = problem;
        return QString();
    }
    if (!there) {
        const QString partial = name + QStringLiteral("_part");
        admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(partial));
        const CDBQueryResult created =
            admin->Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                       "LC_COLLATE 'C' LC_CTYPE 'C'")
                            .arg(partial));
        if (!created.Ok) {
            problem = error = created.Error;
            return QString();
        }
        if (!BuildSchema(PostgresServer(partial), problem)) {
            error = problem;
            return QString();
        }
        const CDBQueryResult renamed = admin->Exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(partial, name));
        if (!renamed.Ok) {
            problem = error = renamed.Error;
            return QString();
        }
    }
    made = name;
    return made;
}

} // namespace

bool CopySchemaDatabase(const QString &file, QString &error)
{
    const QString schema = SqliteSchemaFile(error);
    if (schema.isEmpty())
        return false;
    QFile::remove(file);
    if (!QFile::copy(schema, file)) {
        error = QStringLiteral("cannot copy %1 to %2").arg(schema, file);
        return false;
    }
    // The copy keeps the cache's read-only bits on some systems; the tests write to it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

const std::vector<DbBackend> &AllBackends()
{
    static const std::vector<DbBackend> backends{DbBackend::Sqlite, DbBackend::Postgres};
    return backends;
}

std::string BackendName(DbBackend backend)
{
    return backend == DbBackend::Postgres ? "Postgres" : "Sqlite";
}

std::string BackendTestName(const ::testing::TestParamInfo<DbBackend> &info)
{
    return BackendName(info.param);
}

QString BackendDriver(DbBackend backend)
{
    return backend == DbBackend::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString BackendUnavailable(DbBackend backend)
{
    if (backend == DbBackend::Sqlite)
        return QString();
    if (Env("VELLART_TEST_PG_HOST").isEmpty()) {
        return QStringLiteral("PostgreSQL not configured: set VELLART_TEST_PG_HOST, VELLART_TEST_PG_PORT, "
                              "VELLART_TEST_PG_USER, VELLART_TEST_PG_PASSWORD (or run the tests through "
                              "scripts/with-postgres.sh)");
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("PostgreSQL: Qt's QPSQL driver is not installed (libqt6sql6-psql)");
    return QString();
}

bool PostgresRequired()
{
    return Env("VELLART_TEST_PG_REQUIRED") == QLatin1String("1");
}

std::unique_ptr<CTestDatabase> CTestDatabase::Create(DbBackend backend)
{
    return std::unique_ptr<CTestDatabase>(new CTestDatabase(backend));
}

std::unique_ptr<CTestDatabase> CTestDatabase::CreateWithUnicodeCase(DbBackend backend)
{
    return std::unique_ptr<CTestDatabase>(new CTestDatabase(backend, QString(), QStringLiteral("C.UTF-8")));
}

std::unique_ptr<CTestDatabase> CTestDatabase::CreateWithSchema(DbBackend backend)
{
    QString problem = BackendUnavailable(backend);
    if (!problem.isEmpty() || backend == DbBackend::Sqlite) {
        std::unique_ptr<CTestDatabase> database(new CTestDatabase(backend));
        if (database->Made && !CopySchemaDatabase(database->Name(), database->Problem))
            database->Made = false;
        return database;
    }
    const QString pgTemplate = PostgresSchemaTemplate(problem);
    if (pgTemplate.isEmpty()) {
        std::unique_ptr<CTestDatabase> database(new CTestDatabase(backend));
        database->Made = false;
        database->Problem = problem;
        return database;
    }
    return std::unique_ptr<CTestDatabase>(new CTestDatabase(backend, pgTemplate));
}

CTestDatabase::CTestDatabase(DbBackend backend, const QString &pgTemplate, const QString &pgCharacterType)
    : Kind(backend)
{
    Problem = BackendUnavailable(backend);
    if (!Problem.isEmpty())
        return;
    if (backend == DbBackend::Sqlite) {
        Folder = std::make_unique<QTemporaryDir>();
        Made = Folder->isValid();
        if (!Made)
            Problem = QStringLiteral("no temporary folder: %1").arg(Folder->errorString());
        return;
    }
    const QString name = NewDatabaseName();
    // Template0 with the C locale: a clean start, and texts sort and fold as on SQLite. A
    // schema template was made that way too, and its copies keep its locale.
    // Copied file by file: logging every page of the copy costs the server far more, and
    // most of all while other test programs make theirs.
    Made = RunOnServer(pgTemplate.isEmpty()
                           ? QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                            "LC_COLLATE 'C' LC_CTYPE '%2' STRATEGY FILE_COPY")
                                 .arg(name, pgCharacterType)
                           : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, pgTemplate),
                       Problem);
    if (Made)
        DatabaseName = name;
}

CTestDatabase::~CTestDatabase()
{
    if (Kind == DbBackend::Postgres && !DatabaseName.isEmpty()) {
        QString error;
        if (!RunOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(DatabaseName), error))
            ADD_FAILURE() << "dropping the test database: " << error.toStdString();
    }
}

QString CTestDatabase::Name() const
{
    if (Kind == DbBackend::Postgres)
        return DatabaseName;
    return Folder ? Folder->filePath(QStringLiteral("test.sqlite")) : QString();
}

CDatabaseSettings CTestDatabase::Settings() const
{
    if (Kind == DbBackend::Postgres)
        return PostgresServer(DatabaseName);
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.DatabaseName = Name();
    return settings;
}

std::unique_ptr<IDatabaseConnection> CTestDatabase::Connect(QString &error) const
{
    if (!Made) {
        error = Problem;
        return nullptr;
    }
    std::unique_ptr<IDatabaseConnection> connection = CreateDatabaseConnection(Settings());
    if (!connection->Open(error))
        return nullptr;
    return connection;
}

QByteArray CTestDatabase::IniText(bool initializeSchema) const
{
    const CDatabaseSettings settings = Settings();
    QStringList lines{QStringLiteral("[Database]"), QStringLiteral("Driver=%1").arg(settings.Driver),
                      QStringLiteral("DatabaseName=%1").arg(settings.DatabaseName)};
    if (Kind == DbBackend::Postgres) {
        lines << QStringLiteral("HostName=%1").arg(settings.HostName) << QStringLiteral("Port=%1").arg(settings.Port)
              << QStringLiteral("UserName=%1").arg(settings.UserName)
              << QStringLiteral("PasswordEnv=VELLART_TEST_PG_PASSWORD");
    }
    lines << QStringLiteral("InitializeSchema=%1")
                 .arg(initializeSchema ? QStringLiteral("true") : QStringLiteral("false"))
          << QStringLiteral("Required=true");
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

bool CTestDatabase::Clear(QString &error)
{
    std::unique_ptr<IDatabaseConnection> connection = Connect(error);
    if (!connection)
        return false;
    for (const QString &table : connection->Tables()) {
        // A search index's own tables go with it, so they may be gone by their turn.
        const CDBQueryResult dropped = connection->Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        if (!dropped.Ok) {
            error = QStringLiteral("dropping %1: %2").arg(table, dropped.Error);
            return false;
        }
    }
    return true;
}

bool OpenTestDatabase(DbBackend backend, std::unique_ptr<CTestDatabase> &database,
                      std::unique_ptr<IDatabaseConnection> &connection, bool withSchema)
{
    connection.reset();
    // The checks skip or fail the test and leave this lambda, not the caller.
    [&] {
        VELLART_REQUIRE_BACKEND(backend);
        database = withSchema ? CTestDatabase::CreateWithSchema(backend) : CTestDatabase::Create(backend);
        ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
        QString error;
        connection = database->Connect(error);
        ASSERT_TRUE(connection) << error.toStdString();
    }();
    return connection != nullptr;
}

QString QueryRows(IDatabaseConnection &db, const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db.Exec(sql, values);
    if (!result.Ok)
        return QStringLiteral("error: ") + result.Error;
    QStringList rows;
    for (const QVariantList &row : result.Rows) {
        QStringList texts;
        for (const QVariant &value : row) {
            if (value.isNull())
                texts.append(QStringLiteral("NULL"));
            else if (value.typeId() == QMetaType::Bool)
                texts.append(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            else
                texts.append(value.toString());
        }
        rows.append(texts.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char(';'));
}

bool InsertRows(IDatabaseConnection &db, const QString &head, const QString &row, int width, const QVariantList &values,
                QString &error)
{
    const int perStatement = 200 * width;
    for (int at = 0; at < values.size(); at += perStatement) {
        const QVariantList some = values.mid(at, perStatement);
        QStringList rows;
        for (int i = 0; i < some.size(); i += width)
            rows.append(row);
        const CDBQueryResult result = db.Exec(head + rows.join(QLatin1String(", ")), some);
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

QString MissingTableText(DbBackend backend, const QString &table)
{
    if (backend == DbBackend::Postgres)
        return QStringLiteral("relation \"%1\" does not exist").arg(table.toLower());
    return QStringLiteral("no such table: %1").arg(table);
}

} // namespace testsupport
