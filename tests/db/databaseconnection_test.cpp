/*
 * Exercises the database connection through real databases: opening, closing and reconnecting,
 * statement results, error texts, kept statements, row limits per dialect and the SQLite case
 * fold. A connection object starts closed and needs Open or EnsureOpen before it runs statements.
 * Tests of one driver build their own connection, mostly on a file in a temporary folder; that
 * folder is declared first, so the connection is destroyed before the folder is removed. The
 * parameterised tests run once per backend, each on the fixture's connection with a fresh table T.
 */
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/sqlhelpers.h"

#include "support/backendtest.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

CDatabaseSettings SqliteSettings(const QString &file)
{
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.DatabaseName = file;
    settings.InitSql = QStringList{QStringLiteral("PRAGMA foreign_keys = ON")};
    return settings;
}

// An open connection to a new database of its own, with one table T.
class Connection : public testsupport::BackendDbTest
{
protected:
    Connection() : BackendDbTest(false) { }
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, not from this
        // one. Without this check the statement below would run with no usable connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The names are unquoted, so PostgreSQL reports them as t, id and name. With a TEXT key,
        // SQLite still numbers the rows itself, and that number is what LastInsertId gives.
        run(QStringLiteral("CREATE TABLE T (ID TEXT PRIMARY KEY, Name TEXT, N INTEGER)"));
    }

    // For the places where the backends rightly differ: the case of names and the ID of an
    // inserted row.
    bool IsPostgres() const { return GetParam() == testsupport::DbBackend::Postgres; }
};

INSTANTIATE_TEST_SUITE_P(Backends, Connection, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST(DatabaseConnection, ClosedConnectionRunsNothing)
{
    QTemporaryDir dir;
    auto connection = CreateDatabaseConnection(SqliteSettings(dir.filePath(QStringLiteral("a.sqlite"))));
    const QString notConnected = QStringLiteral("the database is not connected");

    // Run before the first opening and again after Close, because both states must answer alike:
    // no rows, no transaction and the same error text.
    const auto expectNotConnected = [&] {
        const CDBQueryResult result = connection->Exec(QStringLiteral("SELECT 1"));
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, notConnected);
        EXPECT_TRUE(result.Columns.isEmpty());
        EXPECT_TRUE(result.Rows.isEmpty());
        // -1 means that there is no count, which keeps it apart from a statement that changed 0
        // rows.
        EXPECT_EQ(result.RowsAffected, -1);
        EXPECT_FALSE(result.LastInsertId.isValid());
        EXPECT_FALSE(connection->IsOpen());
        EXPECT_FALSE(connection->Ping());
        EXPECT_TRUE(connection->Tables().isEmpty());
        EXPECT_FALSE(connection->SupportsTransactions());
        QString error;
        EXPECT_FALSE(connection->BeginTransaction(error));
        EXPECT_EQ(error, notConnected);
        // Cleared so that the text left by BeginTransaction cannot pass for Rollback's own.
        error.clear();
        EXPECT_FALSE(connection->Rollback(error));
        EXPECT_EQ(error, notConnected);
    };
    expectNotConnected();

    QString error;
    EXPECT_TRUE(connection->EnsureOpen(error)) << error.toStdString();
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_TRUE(connection->Ping());
    connection->Close();
    expectNotConnected();
}

TEST(DatabaseConnection, OpenMakesTheFolderOfTheFile)
{
    QTemporaryDir dir;
    // SQLite creates a missing file but not a missing folder, so Open has to make both levels
    // before the driver is asked.
    const QString file = dir.filePath(QStringLiteral("deeper/still/db.sqlite"));
    auto connection = CreateDatabaseConnection(SqliteSettings(file));
    QString error;
    ASSERT_TRUE(connection->Open(error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(connection->DriverName(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(connection->Description(), QStringLiteral("QSQLITE ") + file);
}

TEST(DatabaseConnection, MemoryDatabaseMakesNoFolder)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // The working directory becomes an empty folder, where a file or folder wrongly made from the
    // name ":memory:" would show up.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        auto connection = CreateDatabaseConnection(SqliteSettings(QStringLiteral(":memory:")));
        QString error;
        // EXPECT and not ASSERT: returning here would leave the whole process in the temporary
        // directory.
        EXPECT_TRUE(connection->Open(error)) << error.toStdString();
    }
    // The working directory is shared by the process, so it is put back before the result is
    // judged and before the temporary folder is removed.
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(DatabaseConnection, MissingDriverListsTheLoadableOnes)
{
    CDatabaseSettings settings = SqliteSettings(QStringLiteral(":memory:"));
    settings.Driver = QStringLiteral("QNOSUCHDRIVER");
    auto connection = CreateDatabaseConnection(settings);
    QString error;
    EXPECT_FALSE(connection->Open(error));
    // The list of drivers differs between machines, so the expected text is built from what Qt
    // reports at run time.
    EXPECT_EQ(error, QStringLiteral("database driver 'QNOSUCHDRIVER' is not available (available: %1). Deploy "
                                    "Qt's sqldrivers plugin for it and install the database's client library.")
                         .arg(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    EXPECT_FALSE(connection->IsOpen());
}

TEST(DatabaseConnection, UnopenableFileGivesTheConnectMessage)
{
    QTemporaryDir dir;
    // A folder where the file should be cannot be opened as a database.
    const QString file = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(file));
    auto connection = CreateDatabaseConnection(SqliteSettings(file));
    QString error;
    EXPECT_FALSE(connection->Open(error));
    // Only the start is compared, since the rest is the driver's own wording.
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot connect to QSQLITE %1: ").arg(file))) << error.toStdString();
    EXPECT_FALSE(connection->IsOpen());
}

TEST(DatabaseConnection, FailingInitStatementLeavesItClosed)
{
    QTemporaryDir dir;
    CDatabaseSettings settings = SqliteSettings(dir.filePath(QStringLiteral("i.sqlite")));
    settings.InitSql.append(QStringLiteral("SELECT * FROM Missing"));
    auto connection = CreateDatabaseConnection(settings);
    QString error;
    EXPECT_FALSE(connection->Open(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("InitSql \"SELECT * FROM Missing\" failed: no such table: Missing")))
        << error.toStdString();
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_FALSE(connection->Exec(QStringLiteral("SELECT 1")).Ok);
}

TEST(DatabaseConnection, EachObjectHasItsOwnConnection)
{
    QTemporaryDir dir;
    auto first = CreateDatabaseConnection(SqliteSettings(dir.filePath(QStringLiteral("1.sqlite"))));
    auto second = CreateDatabaseConnection(SqliteSettings(dir.filePath(QStringLiteral("2.sqlite"))));
    QString error;
    ASSERT_TRUE(first->Open(error));
    ASSERT_TRUE(second->Open(error));

    // Qt registers connections by name for the whole process, so finding exactly two also requires
    // that earlier tests have left none behind.
    QStringList names = QSqlDatabase::connectionNames().filter(QStringLiteral("vellart-db-"));
    ASSERT_EQ(names.size(), 2);
    // The number starts at index 11, the length of the prefix. Sorting by number matters once the
    // digits grow: as text, "vellart-db-10" comes before "vellart-db-9".
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.mid(11).toInt() < b.mid(11).toInt(); });
    EXPECT_EQ(names.at(1).mid(11).toInt(), names.at(0).mid(11).toInt() + 1);

    first->Close();
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(second->IsOpen());
    EXPECT_TRUE(second->Ping());
    // Close must take the name out of Qt's register as well as close the database; destroying the
    // object, as done next, must do the same.
    EXPECT_EQ(QSqlDatabase::connectionNames().filter(QStringLiteral("vellart-db-")).size(), 1);
    second.reset();
    EXPECT_TRUE(QSqlDatabase::connectionNames().filter(QStringLiteral("vellart-db-")).isEmpty());
}

TEST_P(Connection, StatementResults)
{
    CDBQueryResult insert = db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (?, ?)"),
                                     {QStringLiteral("a"), QStringLiteral("Bolt")});
    ASSERT_TRUE(insert.Ok) << insert.Error.toStdString();
    EXPECT_EQ(insert.RowsAffected, 1);
    EXPECT_TRUE(insert.Columns.isEmpty());
    EXPECT_TRUE(insert.Rows.isEmpty());
    // PostgreSQL's tables here have no sequence, so there is no ID to tell.
    if (IsPostgres())
        EXPECT_FALSE(insert.LastInsertId.isValid());
    else
        EXPECT_EQ(insert.LastInsertId.toLongLong(), 1);

    // A number is bound against a TEXT column, which both backends have to accept. No row matches,
    // yet the column names are still reported.
    const CDBQueryResult empty = db->Exec(QStringLiteral("SELECT ID, Name FROM T WHERE ID = ?"), {42});
    ASSERT_TRUE(empty.Ok) << empty.Error.toStdString();
    // PostgreSQL folds bare names to lower case.
    const QStringList columns = IsPostgres() ? QStringList{QStringLiteral("id"), QStringLiteral("name")}
                                             : QStringList{QStringLiteral("ID"), QStringLiteral("Name")};
    EXPECT_EQ(empty.Columns, columns);
    EXPECT_TRUE(empty.Rows.isEmpty());
    // A SELECT has no affected rows, so it gives -1 like a closed connection; Ok tells the two
    // apart.
    EXPECT_EQ(empty.RowsAffected, -1);

    // Names may be given with or without the leading colon; this call mixes both forms.
    const CDBQueryResult named =
        db->ExecNamed(QStringLiteral("SELECT ID, Name FROM T WHERE Name = :name AND ID = :id"),
                      {{QStringLiteral("name"), QStringLiteral("Bolt")}, {QStringLiteral(":id"), QStringLiteral("a")}});
    ASSERT_TRUE(named.Ok) << named.Error.toStdString();
    ASSERT_EQ(named.Rows.size(), 1);
    EXPECT_EQ(named.Value(0, 1).toString(), QStringLiteral("Bolt"));

    // The whole list is compared, so system tables must not appear in it.
    EXPECT_EQ(db->Tables(), QStringList{IsPostgres() ? QStringLiteral("t") : QStringLiteral("T")});
    EXPECT_TRUE(db->SupportsTransactions());
    EXPECT_TRUE(db->Ping());
}

// Flags are integer columns; a bound bool is stored as 1 or 0 on every database.
TEST_P(Connection, BoolBindsAsANumber)
{
    // PostgreSQL does not turn a boolean into an integer on its own here, so the flag has to reach
    // it as a number, both when stored and when compared in the WHERE clause.
    for (const bool flag : {true, false}) {
        const QString id = flag ? QStringLiteral("yes") : QStringLiteral("no");
        const CDBQueryResult insert =
            db->Exec(QStringLiteral("INSERT INTO T (ID, Name, N) VALUES (?, '', ?)"), {id, flag});
        ASSERT_TRUE(insert.Ok) << insert.Error.toStdString();
        const CDBQueryResult read = db->ExecNamed(QStringLiteral("SELECT N FROM T WHERE ID = :id AND N = :n"),
                                                  {{QStringLiteral("id"), id}, {QStringLiteral("n"), flag}});
        ASSERT_TRUE(read.Ok) << read.Error.toStdString();
        EXPECT_EQ(read.Value(0, 0).toInt(), flag ? 1 : 0);
    }
}

// Rows handed over one at a time in the statement's order, also through ExecWithKeyList' groups; a
// walk stopped early ends the statement, so a write right after it is not kept waiting.
TEST_P(Connection, RowsOneAtATime)
{
    // Keys are padded to four digits, k0000 to k1202, so that text order equals number order. Both
    // the "greater than k1199" query and the sorted comparison depend on it.
    QStringList ids;
    // One transaction around the inserts spares a commit for each of the 1203 rows.
    ASSERT_TRUE(db->Exec(QStringLiteral("BEGIN")).Ok);
    for (int i = 0; i < 1203; ++i) {
        ids.append(QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (?, 'x')"), {ids.last()}).Ok);
    }
    ASSERT_TRUE(db->Exec(QStringLiteral("COMMIT")).Ok);
    QStringList seen;
    QString error;
    // Returning true asks for the next row; false ends the walk.
    const auto keep = [&seen](const QVariantList &row) {
        seen.append(row.value(0).toString());
        return true;
    };
    ASSERT_TRUE(db->ExecEach(QStringLiteral("SELECT ID FROM T WHERE ID > ? ORDER BY ID"), {QStringLiteral("k1199")},
                             keep, error))
        << error.toStdString();
    EXPECT_EQ(seen, (QStringList{"k1200", "k1201", "k1202"}));

    seen.clear();
    // The added key has no row and is simply absent from the result, without an error.
    ASSERT_TRUE(ExecWithKeyList(*db, QStringLiteral("SELECT ID FROM T WHERE ID IN (%1)"), ids + QStringList{"none"},
                                keep, error))
        << error.toStdString();
    // The query has no ORDER BY and the keys go out in groups, so the rows are sorted before they
    // are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, ids);

    int visited = 0;
    // The first call returns 1 < 2 and goes on, the second returns 2 < 2 and stops. A walk stopped
    // this way still counts as success.
    ASSERT_TRUE(db->ExecEach(
        QStringLiteral("SELECT ID FROM T ORDER BY ID"), {}, [&visited](const QVariantList &) { return ++visited < 2; },
        error));
    EXPECT_EQ(visited, 2);
    EXPECT_TRUE(db->Exec(QStringLiteral("DELETE FROM T")).Ok);

    EXPECT_FALSE(db->ExecEach(QStringLiteral("SELECT Nothing FROM T"), {}, keep, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PostgresConnection, DescriptionAndUnreachableServer)
{
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QPSQL");
    settings.HostName = QStringLiteral("127.0.0.1");
    settings.Port = 1; // nothing listens there
    settings.UserName = QStringLiteral("vellart");
    settings.Password = QStringLiteral("secret");
    settings.DatabaseName = QStringLiteral("stock");
    auto connection = CreateDatabaseConnection(settings);
    // The description names user, host, port and database and leaves the password out. It and
    // LimitQuery work without opening, so both are checked before the test may be skipped for lack
    // of the driver.
    EXPECT_EQ(connection->Description(), QStringLiteral("QPSQL vellart@127.0.0.1:1/stock"));
    EXPECT_EQ(connection->LimitQuery(QStringLiteral("SELECT ID FROM T"), 5),
              QStringLiteral("SELECT ID FROM T LIMIT 5"));
    if (!QSqlDatabase::isDriverAvailable(settings.Driver))
        GTEST_SKIP() << "Qt's QPSQL driver is not installed";
    QString error;
    EXPECT_FALSE(connection->Open(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot connect to QPSQL vellart@127.0.0.1:1/stock: ")))
        << error.toStdString();
    // The driver's own text follows the prefix, so the whole message is searched for the password.
    EXPECT_FALSE(error.contains(QStringLiteral("secret")));
    EXPECT_FALSE(connection->IsOpen());
}

TEST_P(Connection, NullAndEmptyTextsStayApart)
{
    // A null QString has to arrive as SQL NULL, and the empty one in the next statement as an
    // empty text.
    ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES ('n', ?)"), {QString()}).Ok);
    ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES ('e', ?)"), {QStringLiteral("")}).Ok);
    // Asking IS NULL in SQL shows what was really stored, apart from how the driver hands the
    // value back. The order puts 'e' before 'n'.
    const CDBQueryResult result = db->Exec(QStringLiteral("SELECT ID, Name IS NULL, Name FROM T ORDER BY ID"));
    ASSERT_TRUE(result.Ok);
    ASSERT_EQ(result.Rows.size(), 2);
    EXPECT_EQ(result.Value(0, 1).toInt(), 0); // 'e'
    EXPECT_FALSE(result.Value(0, 2).isNull());
    EXPECT_EQ(result.Value(1, 1).toInt(), 1); // 'n'
    EXPECT_TRUE(result.Value(1, 2).isNull());
}

// A text with a NUL is never sent: PostgreSQL's driver cut the statement there and the
// error it logged held the other values; SQLite stored it. Bytes may hold any value.
TEST_P(Connection, ATextWithANulIsRefusedWithoutItsValues)
{
    const QString secret = QStringLiteral("secret-value");
    // The NUL sits inside a text here and is the whole text in the named call below, so both ways
    // of binding are covered.
    const CDBQueryResult positional = db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (?, ?)"),
                                               {secret, QStringLiteral("z") + QChar(0) + QStringLiteral("z")});
    const CDBQueryResult named =
        db->ExecNamed(QStringLiteral("INSERT INTO T (ID, Name) VALUES (:id, :name)"),
                      {{QStringLiteral("id"), secret}, {QStringLiteral("name"), QString(QChar(0))}});
    for (const CDBQueryResult &refused : {positional, named}) {
        EXPECT_FALSE(refused.Ok);
        EXPECT_FALSE(refused.Error.contains(secret)) << refused.Error.toStdString();
        EXPECT_TRUE(refused.Error.contains(QStringLiteral("NUL"))) << refused.Error.toStdString();
    }
    // The count shows that neither statement reached the table.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
}

TEST_P(Connection, FailedStatementsFollowTheErrorRule)
{
    ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES ('a', 'x')")).Ok);
    // The empty list runs a statement with its values written in the SQL, the other binds one.
    // Both break the primary key and must report it in the same form.
    for (const QVariantList &values : {QVariantList{}, QVariantList{QStringLiteral("y")}}) {
        const CDBQueryResult duplicate =
            db->Exec(values.isEmpty() ? QStringLiteral("INSERT INTO T (ID, Name) VALUES ('a', 'y')")
                                      : QStringLiteral("INSERT INTO T (ID, Name) VALUES ('a', ?)"),
                     values);
        EXPECT_FALSE(duplicate.Ok);
        // The native code: SQLite's extended or primary one, PostgreSQL's SQLSTATE.
        EXPECT_TRUE(duplicate.Error.endsWith(QStringLiteral(" (code 1555)"))
                    || duplicate.Error.endsWith(QStringLiteral(" (code 19)"))
                    || duplicate.Error.endsWith(QStringLiteral(" (code 23505)")))
            << duplicate.Error.toStdString();
        // No white space may be left around the message, whatever the driver put there.
        EXPECT_EQ(duplicate.Error, duplicate.Error.trimmed());
    }

    const CDBQueryResult missing = db->Exec(QStringLiteral("SELECT X FROM Missing"));
    EXPECT_FALSE(missing.Ok);
    // Case is ignored because PostgreSQL reports the unquoted name in lower case.
    EXPECT_TRUE(missing.Error.contains(QStringLiteral("Missing"), Qt::CaseInsensitive)) << missing.Error.toStdString();
}

// Statements are kept prepared between calls: a kept one must still see other connections'
// writes, let a transaction commit, follow a table made again with other columns, and be made
// again after it failed.
TEST_P(Connection, KeptStatementsFollowTheDatabase)
{
    // The same text is run again after each change below, so that a kept statement is what has to
    // answer.
    const QString read = QStringLiteral("SELECT * FROM T ORDER BY ID");
    ASSERT_TRUE(db->Exec(read).Ok);
    QString error;
    const std::unique_ptr<IDatabaseConnection> other = database->Connect(error);
    ASSERT_TRUE(other) << error.toStdString();
    const CDBQueryResult written = other->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES ('a', 'Bolt')"));
    ASSERT_TRUE(written.Ok) << written.Error.toStdString();
    CDBQueryResult rows = db->Exec(read);
    ASSERT_TRUE(rows.Ok) << rows.Error.toStdString();
    ASSERT_EQ(rows.Rows.size(), 1);

    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    // Reading first, inside the transaction, makes the kept SELECT part of it; one left unfinished
    // could stand in the way of the commit.
    ASSERT_TRUE(db->Exec(read).Ok);
    ASSERT_TRUE(
        db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (?, ?)"), {QStringLiteral("b"), QString()}).Ok);
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    // The other connection sees a row only once it is committed: 'a' is its own, 'b' comes from
    // the transaction just ended.
    EXPECT_EQ(other->Exec(read).Rows.size(), 2);

    // The old table had three columns and the new one has two. PostgreSQL refuses a prepared
    // statement whose result columns have changed, so it must be prepared again without the caller
    // noticing.
    run(QStringLiteral("DROP TABLE T"));
    run(QStringLiteral("CREATE TABLE T (ID TEXT PRIMARY KEY, Extra TEXT)"));
    run(QStringLiteral("INSERT INTO T (ID, Extra) VALUES ('c', 'x')"));
    rows = db->Exec(read);
    ASSERT_TRUE(rows.Ok) << rows.Error.toStdString();
    ASSERT_EQ(rows.Columns.size(), 2);
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Value(0, 1).toString(), QStringLiteral("x"));

    const QString later = QStringLiteral("SELECT Extra FROM Later WHERE ID = ?");
    // Later does not exist yet, so this fails. Once the other connection has made the table, the
    // very same text must work.
    EXPECT_FALSE(db->Exec(later, {QStringLiteral("d")}).Ok);
    ASSERT_TRUE(other->Exec(QStringLiteral("CREATE TABLE Later (ID TEXT PRIMARY KEY, Extra TEXT)")).Ok);
    ASSERT_TRUE(other->Exec(QStringLiteral("INSERT INTO Later (ID, Extra) VALUES ('d', 'y')")).Ok);
    rows = db->Exec(later, {QStringLiteral("d")});
    ASSERT_TRUE(rows.Ok) << rows.Error.toStdString();
    EXPECT_EQ(rows.Value(0, 0).toString(), QStringLiteral("y"));

    // One that failed inside a transaction answers again once the transaction is over.
    const QString insert = QStringLiteral("INSERT INTO T (ID, Extra) VALUES (?, ?)");
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    // 'c' is already in the table. After such an error PostgreSQL refuses further statements until
    // the transaction is rolled back.
    EXPECT_FALSE(db->Exec(insert, {QStringLiteral("c"), QStringLiteral("again")}).Ok);
    ASSERT_TRUE(db->Rollback(error)) << error.toStdString();
    const CDBQueryResult inserted = db->Exec(insert, {QStringLiteral("e"), QStringLiteral("z")});
    EXPECT_TRUE(inserted.Ok) << inserted.Error.toStdString();
    // Leaves 'c' as the only row, which the final count of 1 relies on.
    ASSERT_TRUE(db->Exec(QStringLiteral("DELETE FROM T WHERE ID = ?"), {QStringLiteral("e")}).Ok);

    // More statements than are kept: the oldest give way, every one still answers.
    for (int i = 0; i < 100; ++i) {
        // Each number makes a different text and so a statement of its own. The one remaining row
        // gives the number back.
        const CDBQueryResult each = db->Exec(QStringLiteral("SELECT %1 FROM T").arg(i));
        ASSERT_TRUE(each.Ok) << each.Error.toStdString();
        EXPECT_EQ(each.Value(0, 0).toInt(), i);
    }
    EXPECT_EQ(db->Exec(read).Rows.size(), 1);
}

TEST(DatabaseErrorText, TrimsAndAddsTheNativeCode)
{
    // The brackets appear only when there is a native code, and a missing message is replaced by a
    // general one. Trimming comes before the code is added, so "  disk full \n" with code 1
    // becomes "disk full (code 1)".
    EXPECT_EQ(DatabaseErrorText(QSqlError()), QStringLiteral("unknown database error"));
    EXPECT_EQ(DatabaseErrorText(QSqlError(QStringLiteral("  disk full \n"), QString(), QSqlError::StatementError,
                                          QStringLiteral("1"))),
              QStringLiteral("disk full (code 1)"));
    EXPECT_EQ(DatabaseErrorText(QSqlError(QString(), QString(), QSqlError::StatementError, QStringLiteral("2067"))),
              QStringLiteral("unknown database error (code 2067)"));
}

TEST(LimitQuery, EachDialectHasItsForm)
{
    const QString sql = QStringLiteral("SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC");
    // TOP and FIRST go right behind SELECT, the other forms at the end, after ORDER BY. An unknown
    // database gets LIMIT.
    const struct
    {
        QSqlDriver::DbmsType type;
        const char *expected;
    } cases[] = {
        {QSqlDriver::SQLite, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC LIMIT 50"},
        {QSqlDriver::PostgreSQL, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC LIMIT 50"},
        {QSqlDriver::MySqlServer, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC LIMIT 50"},
        {QSqlDriver::UnknownDbms, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC LIMIT 50"},
        {QSqlDriver::MSSqlServer, "SELECT TOP 50 ID FROM VL_AuditLog ORDER BY DateAdded DESC"},
        {QSqlDriver::Sybase, "SELECT TOP 50 ID FROM VL_AuditLog ORDER BY DateAdded DESC"},
        {QSqlDriver::Interbase, "SELECT FIRST 50 ID FROM VL_AuditLog ORDER BY DateAdded DESC"},
        {QSqlDriver::Oracle, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC FETCH FIRST 50 ROWS ONLY"},
        {QSqlDriver::DB2, "SELECT ID FROM VL_AuditLog ORDER BY DateAdded DESC FETCH FIRST 50 ROWS ONLY"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LimitQueryWithForm(LimitFormForDbms(c.type), sql, 50), QString::fromLatin1(c.expected)) << c.type;

    // Before a connection exists the driver name decides.
    const struct
    {
        const char *driver;
        const char *expected;
    } byName[] = {
        {"QOCI", "SELECT 1 FETCH FIRST 3 ROWS ONLY"},
        {"QDB2", "SELECT 1 FETCH FIRST 3 ROWS ONLY"},
        {"QMIMER", "SELECT 1 FETCH FIRST 3 ROWS ONLY"},
        {"QIBASE", "SELECT FIRST 3 1"},
        {"QODBC", "SELECT 1 LIMIT 3"},
        {"QPSQL", "SELECT 1 LIMIT 3"},
    };
    for (const auto &c : byName) {
        CDatabaseSettings settings;
        settings.Driver = QString::fromLatin1(c.driver);
        auto connection = CreateDatabaseConnection(settings);
        EXPECT_EQ(connection->LimitQuery(QStringLiteral("SELECT 1"), 3), QString::fromLatin1(c.expected)) << c.driver;
    }
}

TEST_P(Connection, LimitQueryRunsOnTheOpenDatabase)
{
    // A negative limit becomes 0. Passed on as it is, SQLite would take it as no limit and
    // PostgreSQL would refuse it.
    EXPECT_EQ(db->LimitQuery(QStringLiteral("SELECT ID FROM T"), -5), QStringLiteral("SELECT ID FROM T LIMIT 0"));
    for (const char *id : {"a", "b", "c"})
        ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (?, '')"), {QString::fromLatin1(id)}).Ok);
    const CDBQueryResult result = db->Exec(db->LimitQuery(QStringLiteral("SELECT ID FROM T ORDER BY ID"), 2));
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Rows.size(), 2);
}

TEST(DefaultPingSql, ByDriverName)
{
    // Some databases want a FROM clause even for a constant, hence the one-row system tables. The
    // names are matched with case, so "qoci" falls through to the plain form.
    EXPECT_EQ(DefaultPingSql(QStringLiteral("QOCI")), QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(DefaultPingSql(QStringLiteral("QIBASE")), QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    EXPECT_EQ(DefaultPingSql(QStringLiteral("QDB2")), QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1"));
    EXPECT_EQ(DefaultPingSql(QStringLiteral("QMIMER")), QStringLiteral("SELECT 1 FROM SYSTEM.ONEROW"));
    EXPECT_EQ(DefaultPingSql(QStringLiteral("QSQLITE")), QStringLiteral("SELECT 1"));
    EXPECT_EQ(DefaultPingSql(QStringLiteral("qoci")), QStringLiteral("SELECT 1"));
}

TEST(DatabaseConnection, FailingPingMakesEnsureOpenReconnect)
{
    QTemporaryDir other;
    CDatabaseSettings settings = SqliteSettings(other.filePath(QStringLiteral("p.sqlite")));
    // The table is not there yet, so the ping fails on a connection that is open. Opening succeeds
    // all the same, which shows that it does not depend on this statement.
    settings.PingSql = QStringLiteral("SELECT COUNT(*) FROM Marker");
    auto pinged = CreateDatabaseConnection(settings);
    QString error;
    ASSERT_TRUE(pinged->Open(error));
    EXPECT_FALSE(pinged->Ping());
    // A marker text: when EnsureOpen succeeds, it must leave the caller's error as it was, even
    // though the ping inside it failed.
    error = QStringLiteral("kept");
    EXPECT_TRUE(pinged->EnsureOpen(error)); // reopens; the reopen succeeds
    EXPECT_EQ(error, QStringLiteral("kept"));
    // Runs only if the connection is open again, and gives the ping its table.
    ASSERT_TRUE(pinged->Exec(QStringLiteral("CREATE TABLE Marker (X INTEGER)")).Ok);
    EXPECT_TRUE(pinged->Ping());
}

} // namespace

// SQLite's fold of a text, as the server's searches call it: ASCII is folded eight bytes at a
// time up to the first other byte, so capitals and the first non-ASCII letter sit at each
// place of such a block and after it, and every fold equals Qt's of the whole text.
TEST(SqliteCaseFold, EqualsQtsFoldWhereverTheCapitalsAndTheFirstOtherLetterAre)
{
    QTemporaryDir dir;
    auto connection = CreateDatabaseConnection(SqliteSettings(dir.filePath(QStringLiteral("f.sqlite"))));
    QString error;
    ASSERT_TRUE(connection->EnsureOpen(error)) << error.toStdString();
    // '@', '[', '`' and '{' are the direct neighbours of A, Z, a and z, so a range that is off by
    // one would change them. The nine-character texts fill one block of eight and leave one byte
    // over.
    QStringList texts = {QString(),
                         QStringLiteral(""),
                         QStringLiteral("@[`{AZaz"),
                         QStringLiteral("@[`{@[`{@"),
                         QStringLiteral("ÉCROU"),
                         QStringLiteral("abcdefgh\x7f")};
    // The lengths lie just below, at and just above one block, and at and just above two.
    for (int length : {7, 8, 9, 16, 17}) {
        for (int at = 0; at < length; ++at) {
            // The filler is a lower-case letter, which the fold leaves alone, so only the letter
            // placed at this position can change.
            QString accent(length, QLatin1Char('m'));
            accent[at] = QChar(0x00C9); // É
            texts.append(accent);
            for (char letter : {'A', 'Z'}) {
                QString capital(length, QLatin1Char('m'));
                capital[at] = QLatin1Char(letter);
                texts.append(capital);
                // The Greek letter goes directly before the capital, so the capital must also be
                // folded once the ASCII run has ended.
                texts.append(capital.left(at) + QStringLiteral("Ω") + capital.mid(at));
            }
        }
    }
    for (const QString &text : texts) {
        const CDBQueryResult result = connection->Exec(QStringLiteral("SELECT VL_CaseFold(?)"), {text});
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        // A null text must stay null. The comparison of the texts below cannot tell, because null
        // and empty QStrings are equal.
        EXPECT_EQ(result.Value(0, 0).isNull(), text.isNull()) << text.toStdString();
        EXPECT_EQ(result.Value(0, 0).toString(), text.toLower()) << text.toStdString();
    }
}
