#pragma once

#include "server/db/queryresult.h"

#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class CDBTransaction;
class QSqlDatabase;
class QSqlError;
struct CDatabaseSettings;

// The one way the server talks to its database. Every data-access class, store and
// generic SQL helper takes it by reference; failures come back as texts, never thrown.
class IDatabaseConnection
{
public:
    virtual ~IDatabaseConnection() = default;

    virtual bool Open(QString &error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Ping() = 0;
    // Pings an open connection; reopens a closed or dropped one.
    virtual bool EnsureOpen(QString &error) = 0;
    virtual QString DriverName() const = 0;
    // A "SELECT ..." statement limited to at most limit rows in the driver's dialect.
    virtual QString LimitQuery(const QString &sql, int limit) const = 0;
    // Driver, user, host, port and database; never the password.
    virtual QString Description() const = 0;
    virtual CDBQueryResult Exec(const QString &sql, const QVariantList &values = {}) = 0;
    // Binds each entry under ":key" (a key that already starts with ':' is used as is).
    virtual CDBQueryResult ExecNamed(const QString &sql, const QVariantMap &values) = 0;
    // Runs a SELECT and hands its rows to visit one at a time, in the statement's order, without
    // keeping them: a reader that walks a large table holds one row at once. visit returns
    // false to stop early (that is no failure). False with the error text when the statement
    // fails. This default reads the rows whole through Exec.
    virtual bool ExecEach(const QString &sql, const QVariantList &values,
                          const std::function<bool(const QVariantList &row)> &visit, QString &error);
    virtual bool SupportsTransactions() const = 0;
    virtual bool BeginTransaction(QString &error) = 0;
    virtual bool Commit(QString &error) = 0;
    virtual bool Rollback(QString &error) = 0;
    // The user tables; empty while the connection is closed.
    virtual QStringList Tables() const = 0;
    // The steady clock (milliseconds) by which EnsureOpen spaces its reconnects to a
    // database on another host; tests put in one of their own.
    virtual void SetReconnectClock(std::function<qint64()>) { }
    // A new, unopened connection to the same database with the same settings (the same SQL
    // functions, options and InitSql once opened), for reads that keep a state of their own
    // beside this connection's writes (server/db/readsnapshot.h). Null where another
    // connection could not read beside this one: an SQLite database in memory, or a file
    // without its write-ahead log (a reader would hold every commit back).
    virtual std::unique_ptr<IDatabaseConnection> NewReaderConnection() const { return nullptr; }
    // Cuts the statement this connection runs short (it fails as interrupted); callable from
    // any thread, also while the connection is being closed. A statement that begins after
    // the call runs as usual. Does nothing where the driver cannot (only SQLite can).
    virtual void Interrupt() { }

private:
    // How deep the transaction guards on this connection are nested, and whether an inner
    // one failed; kept here so every guard on the connection sees the same transaction.
    friend class CDBTransaction;
    struct CTransactionNesting
    {
        int Depth = 0;
        bool Failed = false;
    };
    CTransactionNesting m_nesting;
};

// Seconds a PostgreSQL connect waits for the host, unless the settings' options name a
// connect_timeout: the server's one thread waits that long for a host that does not answer.
constexpr int PostgresConnectTimeoutSeconds = 2;
// The connection options as given, with connect_timeout added for PostgreSQL.
QString EffectiveConnectOptions(const QString &driverName, const QString &options);

// A new, unopened connection over Qt Sql. Destroying it closes it.
std::unique_ptr<IDatabaseConnection> CreateDatabaseConnection(const CDatabaseSettings &settings);

// The SQL function that every SQLite connection of CreateDatabaseConnection has: its text in
// lower case by Unicode's rules, as QString::toLower() makes it (SQLite's LOWER() changes the
// ASCII letters only). Case-blind searches fold with it; indexes and list orders keep LOWER(),
// so a file stays readable and checkable by SQLite's own tool.
extern const QString SqliteCaseFoldFunction;
// Gives an open SQLite connection of Qt's driver that function and the two below, for a
// program that writes the server's file through a connection of its own (the search
// index's triggers call them); false with the reason.
bool AddSqliteCaseFold(const QSqlDatabase &db, QString &error);

// The characters a search mask has a bit for, bit 0 first: the ASCII letters in lower case, the
// digits and the common signs (63 in all, so a mask is a positive 64-bit number).
extern const char SearchMaskAlphabet[];
// The search mask of a text (already folded): the bits of the alphabet's characters it holds,
// up to its first NUL (where SQLite's LIKE stops reading). A text that holds a word holds every
// one of the word's characters, so its mask has all of the word's bits.
qint64 SearchMask(QStringView text);
// The same as an SQL function of every SQLite connection of CreateDatabaseConnection (added
// with the case fold; NULL gives 0), and of a PostgreSQL database whose search index keeps
// masks, under the same name.
extern const QString SearchMaskFunction;
// And the function that joins texts into one for a search of them all: each up to its first
// NUL (where LIKE stops reading it), a NULL as an empty text, joined by blanks (a search word
// holds none, so it is found in the joined text exactly where it is found in one of them).
extern const QString SqliteSearchTextFunction;
// And the flag by which a connection holds its word index back during a write of many rows
// (see WriteWithWordIndexHeld): VL_HoldWordIndex(1 or 0) sets it, VL_WordIndexHeld() reads it.
// Direct calls only: a trigger or view can read it but not be made to set it.
extern const QString SqliteWordIndexHeldFunction;
extern const QString SqliteHoldWordIndexFunction;
// And the flag by which a connection queues the search index's work of the rows it deletes
// (see HoldSearchDeletes): VL_HoldSearchDeletes(n) sets it (0: not held, 1: queued, 2: the
// queue being applied), VL_SearchDeletesHeld() reads it. Direct calls only, as above.
extern const QString SqliteSearchDeletesHeldFunction;
extern const QString SqliteHoldSearchDeletesFunction;
// The expression that folds expression for a case-blind search on this connection's database.
QString CaseFoldSql(const IDatabaseConnection &connection, const QString &expression);

// The one rule by which a Qt Sql error becomes a line of text.
QString DatabaseErrorText(const QSqlError &error);

// The statement that checks a connection of the given Qt driver name.
QString DefaultPingSql(const QString &driverName);

// How a dialect limits the rows of a SELECT.
enum class CSqlLimitForm {
    Limit,      // "... LIMIT n"
    Top,        // "SELECT TOP n ..."
    First,      // "SELECT FIRST n ..."
    FetchFirst, // "... FETCH FIRST n ROWS ONLY"
};

// The form of a database type that Qt reports for an open connection.
CSqlLimitForm LimitFormForDbms(QSqlDriver::DbmsType type);
// The form assumed from the Qt driver name when Qt cannot tell (no connection yet, or a
// driver this Qt has no type for).
CSqlLimitForm LimitFormForDriverName(const QString &driverName);

// A "SELECT ..." statement limited to at most limit rows (negative counts as 0).
QString LimitQueryWithForm(CSqlLimitForm form, const QString &sql, int limit);
