/*
 * Checks how the [Database] section of an INI file becomes a CDatabaseSettings, and which sentence
 * explains a refusal. The fixture's Read() writes raw lines to a new file, reads it back and
 * leaves path, settings and error for the test to compare. The next Read() overwrites all three,
 * so results have to be checked before it. The test for unreadable files calls
 * ReadDatabaseSettings itself, and the last two tests need no file at all.
 */
#include "server/db/databasesettings.h"

#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the counter starts again at 0 in an
// empty temporary folder, which is deleted with the fixture.
class DatabaseSettingsFile : public ::testing::Test
{
protected:
    // Writes VellartDB.ini with a [Database] section holding the given lines and reads it.
    bool Read(const QByteArray &lines)
    {
        // A fresh file each time: the INI reader caches by path and modification time.
        path = testsupport::writeFile(dir.filePath(QStringLiteral("conf/VellartDB-%1.ini").arg(++files)),
                                      "[Database]\n" + lines);
        // ReadDatabaseSettings fills objects handed in by the caller. Without this reset, a value
        // or message left by an earlier Read() could pass for a result of this one.
        settings = CDatabaseSettings();
        error.clear();
        return ReadDatabaseSettings(settings, path, error);
    }

    // Where relative SQLite names have to land: Read() puts its files into conf, so
    // data/stock.sqlite is expected as conf/data/stock.sqlite below the temporary folder.
    QString Folder() const { return QDir(dir.filePath(QStringLiteral("conf"))).absolutePath(); }

    QTemporaryDir dir;
    int files = 0;
    QString path;
    CDatabaseSettings settings;
    QString error;
};

TEST_F(DatabaseSettingsFile, EmptySectionKeepsDefaultsButNeedsADatabaseName)
{
    // A refused read still leaves the settings holding their defaults, which is what the lines
    // below rely on.
    EXPECT_FALSE(Read(""));
    EXPECT_EQ(error, path + QStringLiteral(": DatabaseName must be set"));
    EXPECT_TRUE(settings.Enabled);
    EXPECT_TRUE(settings.Required);
    EXPECT_FALSE(settings.InitializeSchema);
    EXPECT_EQ(settings.Driver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(settings.InitSql, QStringList{QStringLiteral("PRAGMA foreign_keys = ON")});
    EXPECT_EQ(settings.Port, 0);
}

TEST_F(DatabaseSettingsFile, FullFile)
{
    // The blanks around the values are deliberate, as the expected values are trimmed. The flags
    // use yes, off and TRUE to show that several words and any of these letter cases are
    // understood.
    ASSERT_TRUE(Read("Enabled=yes\nRequired=off\nInitializeSchema=TRUE\nDriver= Postgres \n"
                     "DatabaseName= stock \nHostName= db.local \nPort= 5433 \nUserName= app \n"
                     "Password= secret \nConnectOptions= connect_timeout=5 \nPingSql= SELECT 2 \n"))
        << error.toStdString();
    EXPECT_TRUE(settings.Enabled);
    EXPECT_FALSE(settings.Required);
    EXPECT_TRUE(settings.InitializeSchema);
    EXPECT_EQ(settings.Driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(settings.DatabaseName, QStringLiteral("stock"));
    EXPECT_EQ(settings.HostName, QStringLiteral("db.local"));
    EXPECT_EQ(settings.Port, 5433);
    EXPECT_EQ(settings.ConnectOptions, QStringLiteral("connect_timeout=5"));
    EXPECT_EQ(settings.PingSql, QStringLiteral("SELECT 2"));
    EXPECT_TRUE(settings.InitSql.isEmpty()); // no default statement for other drivers
    EXPECT_EQ(settings.SourceFile, path);
    EXPECT_EQ(settings.Description(), QStringLiteral("QPSQL app@db.local:5433/stock"));
    EXPECT_FALSE(settings.Description().contains(QStringLiteral("secret")));
}

TEST_F(DatabaseSettingsFile, BoolKeys)
{
    // A disabled database needs no name: this section has no DatabaseName and is still accepted,
    // while an enabled one without it is refused.
    EXPECT_TRUE(Read("Enabled=false\n"));
    EXPECT_FALSE(settings.Enabled);

    // The first two sections lack a DatabaseName as well, yet the message is about the flag, so
    // flags are judged before the name. A key with an empty value is refused too instead of
    // falling back to its default.
    const struct
    {
        const char *line;
        const char *key;
        const char *value;
    } refused[] = {
        {"Enabled=maybe\n", "Enabled", "maybe"},
        {"Required=2\n", "Required", "2"},
        {"DatabaseName=x\nInitializeSchema=\n", "InitializeSchema", ""},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(Read(c.line)) << c.line;
        // Passing three strings to one arg() call fills the markers in a single pass, so a percent
        // sign inside the path could not be taken for a marker.
        EXPECT_EQ(error, QStringLiteral("%1: invalid %2 '%3' (expected true or false)")
                             .arg(path, QString::fromLatin1(c.key), QString::fromLatin1(c.value)));
    }
}

TEST_F(DatabaseSettingsFile, DriverWords)
{
    // Letter case and outer blanks do not matter. A word without a mapping is taken as a Qt driver
    // name in upper case, so QNoSuch reads successfully as QNOSUCH; whether such a driver exists
    // is not decided here.
    const struct
    {
        const char *value;
        const char *driver;
    } cases[] = {
        {"sqlite", "QSQLITE"},  {"SQLite3", "QSQLITE"}, {" Postgres ", "QPSQL"}, {"postgresql", "QPSQL"},
        {"psql", "QPSQL"},      {"mysql", "QMYSQL"},    {"MariaDB", "QMARIADB"}, {"odbc", "QODBC"},
        {"sqlserver", "QODBC"}, {"mssql", "QODBC"},     {"tsql", "QODBC"},       {"oracle", "QOCI"},
        {"oci", "QOCI"},        {"firebird", "QIBASE"}, {"interbase", "QIBASE"}, {"db2", "QDB2"},
        {"mimer", "QMIMER"},    {"qodbc", "QODBC"},     {"qpsql", "QPSQL"},      {"QNoSuch", "QNOSUCH"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(Read("DatabaseName=db\nDriver=" + QByteArray(c.value) + "\n")) << c.value;
        EXPECT_EQ(settings.Driver, QString::fromLatin1(c.driver)) << c.value;
    }
    // A Driver of blanks only is refused. Leaving the key out is what selects SQLite.
    EXPECT_FALSE(Read("DatabaseName=db\nDriver=  \n"));
    EXPECT_EQ(error, path + QStringLiteral(": Driver must not be empty"));
}

TEST_F(DatabaseSettingsFile, SqliteFileNameIsTakenFromTheSettingsFolder)
{
    // Relative SQLite names are joined to the folder and cleaned, so ./a/../stock.sqlite ends as
    // stock.sqlite in conf. The memory name, the file: form and an absolute path stay as they are,
    // and so do names for other drivers, where data/stock need not be a file. Only texts are
    // compared; no database is opened.
    const struct
    {
        const char *lines;
        QString name;
    } cases[] = {
        {"DatabaseName=data/stock.sqlite\n", Folder() + QStringLiteral("/data/stock.sqlite")},
        {"DatabaseName=./a/../stock.sqlite\n", Folder() + QStringLiteral("/stock.sqlite")},
        {"DatabaseName=:memory:\n", QStringLiteral(":memory:")},
        {"DatabaseName=file:stock?mode=memory\n", QStringLiteral("file:stock?mode=memory")},
        {"DatabaseName=/var/lib/stock.sqlite\n", QStringLiteral("/var/lib/stock.sqlite")},
        {"Driver=psql\nDatabaseName=data/stock\n", QStringLiteral("data/stock")},
        // A backslash is kept as written, not read as an escape.
        {"Driver=odbc\nDatabaseName=srv\\inst\n", QStringLiteral("srv\\inst")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(Read(c.lines)) << c.lines << error.toStdString();
        EXPECT_EQ(settings.DatabaseName, c.name) << c.lines;
    }
}

TEST_F(DatabaseSettingsFile, Port)
{
    // An empty value reads as 0, the same as no port. 65535 is the last number accepted and 65536
    // the first refused; for refused values the port column is not looked at.
    const struct
    {
        const char *value;
        bool ok;
        int port;
    } cases[] = {{"", true, 0},       {"65535", true, 65535}, {"0", true, 0},
                 {"65536", false, 0}, {"-1", false, 0},       {"54a", false, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(Read("DatabaseName=db\nPort=" + QByteArray(c.value) + "\n"), c.ok) << c.value;
        if (c.ok)
            EXPECT_EQ(settings.Port, c.port);
        else
            EXPECT_EQ(error, path + QStringLiteral(": Port must be a number from 0 to 65535"));
    }
}

TEST_F(DatabaseSettingsFile, PasswordFromTheEnvironment)
{
    const QByteArray variable = "VELLART_TEST_DB_PASSWORD";
    qputenv(variable.constData(), "from env");
    // The environment wins over the Password in the file, and the blanks around the variable's
    // name are dropped.
    EXPECT_TRUE(Read("DatabaseName=db\nPassword=from file\nPasswordEnv= VELLART_TEST_DB_PASSWORD \n"));
    EXPECT_EQ(settings.Password, QStringLiteral("from env"));

    // Removes the variable from the whole process and at the same time sets up the next case: a
    // named variable that is not set is an error, not an empty password.
    qunsetenv(variable.constData());
    EXPECT_FALSE(Read("DatabaseName=db\nPasswordEnv=VELLART_TEST_DB_PASSWORD\n"));
    EXPECT_EQ(error, path
                         + QStringLiteral(": PasswordEnv names the environment variable 'VELLART_TEST_DB_PASSWORD', "
                                          "which is not set"));

    // An empty PasswordEnv counts as not given, so the file's password is used.
    EXPECT_TRUE(Read("DatabaseName=db\nPassword=from file\nPasswordEnv=\n"));
    EXPECT_EQ(settings.Password, QStringLiteral("from file"));
}

TEST_F(DatabaseSettingsFile, SecretsAndStatementsAreReadAsWritten)
{
    // The INI reader would cut these at ';' and turn ", " into a list.
    ASSERT_TRUE(Read("DatabaseName=db\nPassword=p;a, ss\nInitSql=PRAGMA a = 1; ; PRAGMA b = 2\n"));
    EXPECT_EQ(settings.Password, QStringLiteral("p;a, ss"));
    // The text is split at each semicolon and the pieces are trimmed. The blank piece between the
    // two statements is dropped rather than kept as an empty statement.
    EXPECT_EQ(settings.InitSql, (QStringList{QStringLiteral("PRAGMA a = 1"), QStringLiteral("PRAGMA b = 2")}));

    // Quotes around the whole value are removed before the split, so they do not end up in the
    // first and last statement.
    ASSERT_TRUE(Read("DatabaseName=db\nInitSql=\"PRAGMA a = 1; PRAGMA b = 2\"\n"));
    EXPECT_EQ(settings.InitSql, (QStringList{QStringLiteral("PRAGMA a = 1"), QStringLiteral("PRAGMA b = 2")}));

    // An InitSql that is present but empty switches off SQLite's default foreign_keys statement;
    // leaving the key out keeps it.
    ASSERT_TRUE(Read("DatabaseName=db\nInitSql=\n"));
    EXPECT_TRUE(settings.InitSql.isEmpty());
}

TEST_F(DatabaseSettingsFile, UnreadableFiles)
{
    const QString missing = dir.filePath(QStringLiteral("nowhere/VellartDB.ini"));
    EXPECT_FALSE(ReadDatabaseSettings(settings, missing, error));
    EXPECT_EQ(error, QStringLiteral("database config file not found: ") + missing);

    // The section header lacks its closing bracket, which makes the INI reader report a format
    // error instead of an empty section.
    const QString broken = testsupport::writeFile(dir.filePath(QStringLiteral("broken.ini")), "[Database\nDriver=x\n");
    EXPECT_FALSE(ReadDatabaseSettings(settings, broken, error));
    EXPECT_EQ(error, QStringLiteral("cannot read database config file %1 (format error)").arg(broken));
}

TEST(DatabaseSettingsDescription, Forms)
{
    // The port is shown only together with a host: db:5432/stock has it, while app@stock leaves
    // 5432 out. An ODBC name can be a whole connection string with a password inside, so a fixed
    // text takes its place.
    const struct
    {
        const char *driver;
        const char *user;
        const char *host;
        int port;
        const char *name;
        const char *text;
    } cases[] = {
        {"QSQLITE", "", "", 0, "/data/v.sqlite", "QSQLITE /data/v.sqlite"},
        {"QPSQL", "app", "db", 0, "stock", "QPSQL app@db/stock"},
        {"QPSQL", "", "db", 5432, "stock", "QPSQL db:5432/stock"},
        {"QPSQL", "app", "", 5432, "stock", "QPSQL app@stock"},
        {"QODBC", "", "", 0, "DRIVER={x};PWD=y", "QODBC (connection string)"},
    };
    for (const auto &c : cases) {
        CDatabaseSettings settings;
        settings.Driver = QString::fromLatin1(c.driver);
        settings.UserName = QString::fromLatin1(c.user);
        settings.HostName = QString::fromLatin1(c.host);
        settings.Port = c.port;
        settings.DatabaseName = QString::fromLatin1(c.name);
        // Set in each case although no expected text contains it, so a description that printed
        // the password would fail.
        settings.Password = QStringLiteral("hidden");
        EXPECT_EQ(settings.Description(), QString::fromLatin1(c.text));
    }
}

TEST(AvailableSqlDrivers, IncludesSqlite)
{
    // SQLite is the default driver; without its plugin the default settings could not open a
    // database.
    EXPECT_TRUE(AvailableSqlDrivers().contains(QStringLiteral("QSQLITE")));
}

} // namespace
