#include "server/db/databaseconnection.h"

#include "server/db/databasesettings.h"
#include "server/db/privatefiles.h"
#include "server/db/reconnectgate.h"
#include "server/db/search/shortpieces.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const QString NotConnectedText = QStringLiteral("the database is not connected");

// Statements kept prepared per connection. A list page runs the same few statements at every
// request; compiling them again each time cost SQLite about as much as running them, and
// PostgreSQL a PREPARE and a DEALLOCATE round trip each.
constexpr int KeptStatements = 64;

// Queries and row changes are kept; anything else runs once.
bool IsKeptStatement(const QString &sql)
{
    const QStringView head = QStringView(sql).trimmed().left(7);
    for (const char *verb : {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "REPLACE"}) {
        if (head.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A change of the schema: PostgreSQL refuses a kept plan whose result columns changed.
bool ChangesSchema(const QString &sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    for (const char *verb : {"CREATE", "DROP", "ALTER"}) {
        if (head.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::atomic<quint64> g_connectionCounter{0};

// SqliteCaseFoldFunction: NULL stays NULL; ASCII text, the usual case, is folded without Qt,
// and given back as it is when it holds no capital. Otherwise only the text from its first
// other character on goes through Qt: case changes one character at a time, and an ASCII
// byte is a whole character in UTF-8, so the ASCII start folds alone (a long text whose one
// accent is near its end is not copied to UTF-16 and back whole at every row of a search).
void CaseFoldSqlite(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int bytes = sqlite3_value_bytes(arguments[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    int asciiBytes = 0;
    bool capitals = false;
    // Eight bytes at a time while all are ASCII: a search runs this over every row's text.
    constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
    // 0x80 in each byte of eight ASCII ones that is a capital: below 0x80 a byte plus 0x3f
    // reaches 0x80 from 'A' on, plus 0x25 from past 'Z' on, and neither sum carries into the
    // next byte.
    const auto capitalBits = [](std::uint64_t word) {
        return (word + 0x3f3f3f3f3f3f3f3fULL) & ~(word + 0x2525252525252525ULL) & HighBits;
    };
    for (; asciiBytes + 8 <= bytes; asciiBytes += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + asciiBytes, sizeof word);
        if (word & HighBits)
            break;
        capitals = capitals || capitalBits(word) != 0;
    }
    for (; asciiBytes < bytes; ++asciiBytes) {
        const unsigned char c = static_cast<unsigned char>(text[asciiBytes]);
        if (c >= 0x80)
            break;
        capitals = capitals || (c >= 'A' && c <= 'Z');
    }
    if (asciiBytes == bytes && !capitals) {
        sqlite3_result_text(context, text, bytes, SQLITE_TRANSIENT);
        return;
    }
    // Eight bytes at a time too: the flag bit of a capital, moved to 0x20, makes it small.
    const auto foldAscii = [text, capitals, capitalBits](char *into, int count) {
        if (!capitals) {
            std::memcpy(into, text, size_t(count));
            return;
        }
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + i, sizeof word);
            word |= capitalBits(word) >> 2;
            std::memcpy(into + i, &word, sizeof word);
        }
        for (; i < count; ++i) {
            const char c = text[i];
            into[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
    };
    if (asciiBytes == bytes) {
        // Folded straight into a block SQLite takes over, without a copy.
        char *folded = static_cast<char *>(sqlite3_malloc(bytes));
        if (!folded) {
            sqlite3_result_error_nomem(context);
            return;
        }
        foldAscii(folded, bytes);
        sqlite3_result_text(context, folded, bytes, sqlite3_free);
        return;
    }
    QByteArray folded(asciiBytes, Qt::Uninitialized);
    foldAscii(folded.data(), asciiBytes);
    folded += QString::fromUtf8(text + asciiBytes, bytes - asciiBytes).toLower().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// SearchMaskFunction.
void SearchMaskSqlite(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    qint64 mask = 0;
    for (const char *at = text; at && *at; ++at) {
        if (const char *found = std::strchr(SearchMaskAlphabet, *at))
            mask |= qint64(1) << (found - SearchMaskAlphabet);
    }
    sqlite3_result_int64(context, mask);
}

// SqliteSearchTextFunction.
void SearchTextSqlite(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    QByteArray joined;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            joined.append(' ');
        if (const char *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[i])))
            joined.append(text);
    }
    sqlite3_result_text(context, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
}

// The distinct pieces of one and two characters of texts, sorted. A character is what SQLite's
// substr() counts as one: a byte that is no UTF-8 continuation byte and those that follow it.
// Each text is read up to its first NUL, as length() reads it; a NULL has none.
std::vector<std::string_view> SearchPiecesOf(sqlite3_value **texts, int count)
{
    std::vector<std::string_view> pieces;
    std::vector<size_t> starts;
    for (int i = 0; i < count; ++i) {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(texts[i]));
        if (!text)
            continue;
        const std::string_view whole(text, std::strlen(text));
        starts.clear();
        for (size_t at = 0; at < whole.size(); ++at) {
            if ((static_cast<unsigned char>(whole[at]) & 0xC0) != 0x80)
                starts.push_back(at);
        }
        starts.push_back(whole.size());
        for (size_t c = 0; c + 1 < starts.size(); ++c) {
            pieces.push_back(whole.substr(starts[c], starts[c + 1] - starts[c]));
            if (c + 2 < starts.size())
                pieces.push_back(whole.substr(starts[c], starts[c + 2] - starts[c]));
        }
    }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    return pieces;
}

// Pieces as a JSON array of strings.
void ResultPieces(sqlite3_context *context, const std::vector<std::string_view> &pieces)
{
    std::string json = "[";
    for (const std::string_view piece : pieces) {
        if (json.size() > 1)
            json += ',';
        json += '"';
        for (const char c : piece) {
            if (c == '"' || c == '\\') {
                json += '\\';
                json += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            } else {
                json += c;
            }
        }
        json += '"';
    }
    json += ']';
    sqlite3_result_text(context, json.data(), int(json.size()), SQLITE_TRANSIENT);
}

// searchindex::SqlitePiecesFunction: the distinct pieces of its texts (SearchPiecesOf), as a
// JSON array of strings.
void SearchPiecesSqlite(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    ResultPieces(context, SearchPiecesOf(arguments, count));
}

// searchindex::SqliteMovedPiecesFunction(side, old texts..., new texts...): the pieces the new
// texts gained (side 1) or lost (side -1) against the old ones, as SqlitePiecesFunction gives
// them; the texts are two halves of the same size.
void MovedPiecesSqlite(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    const int texts = (count - 1) / 2;
    if (count < 1 || count % 2 == 0) {
        sqlite3_result_error(context, "the old and the new texts are as many", -1);
        return;
    }
    const bool gained = sqlite3_value_int(arguments[0]) > 0;
    const std::vector<std::string_view> before = SearchPiecesOf(arguments + 1, texts);
    const std::vector<std::string_view> after = SearchPiecesOf(arguments + 1 + texts, texts);
    std::vector<std::string_view> moved;
    if (gained)
        std::set_difference(after.cbegin(), after.cend(), before.cbegin(), before.cend(), std::back_inserter(moved));
    else
        std::set_difference(before.cbegin(), before.cend(), after.cbegin(), after.cend(), std::back_inserter(moved));
    ResultPieces(context, moved);
}

} // namespace

const char SearchMaskAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789-./_#,+:()*&'\"=%@![];<>?$~^";
static_assert(sizeof(SearchMaskAlphabet) == 64, "63 characters: a mask stays a positive 64-bit number");

const QString SearchMaskFunction = QStringLiteral("VL_SearchMask");
const QString SqliteSearchTextFunction = QStringLiteral("VL_SearchText");
const QString SqliteWordIndexHeldFunction = QStringLiteral("VL_WordIndexHeld");
const QString SqliteHoldWordIndexFunction = QStringLiteral("VL_HoldWordIndex");
const QString SqliteSearchDeletesHeldFunction = QStringLiteral("VL_SearchDeletesHeld");
const QString SqliteHoldSearchDeletesFunction = QStringLiteral("VL_HoldSearchDeletes");

qint64 SearchMask(QStringView text)
{
    qint64 mask = 0;
    for (const QChar c : text) {
        if (c.unicode() == 0)
            break;
        if (c.unicode() >= 0x80)
            continue;
        if (const char *found = std::strchr(SearchMaskAlphabet, char(c.unicode())))
            mask |= qint64(1) << (found - SearchMaskAlphabet);
    }
    return mask;
}

namespace {

// VL_HoldWordIndex(1 or 0) sets this connection's flag; VL_WordIndexHeld() reads it (the same for
// VL_HoldSearchInserts and VL_SearchInsertsHeld with a flag of their own).
void HoldWordIndexSqlite(sqlite3_context *context, int, sqlite3_value **arguments)
{
    *static_cast<int *>(sqlite3_user_data(context)) = sqlite3_value_int(arguments[0]) != 0 ? 1 : 0;
    sqlite3_result_int(context, *static_cast<int *>(sqlite3_user_data(context)));
}

// VL_HoldSearchDeletes(0, 1 or 2) sets the connection's other flag; read by the same reader.
void HoldSearchDeletesSqlite(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const int state = sqlite3_value_int(arguments[0]);
    *static_cast<int *>(sqlite3_user_data(context)) = state >= 0 && state <= 2 ? state : 0;
    sqlite3_result_int(context, *static_cast<int *>(sqlite3_user_data(context)));
}

void WordIndexHeldSqlite(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, *static_cast<int *>(sqlite3_user_data(context)));
}

} // namespace

namespace {

// The SQLite connection under Qt's; null for another driver.
sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

} // namespace

bool AddSqliteCaseFold(const QSqlDatabase &db, QString &error)
{
    sqlite3 *connection = SqliteHandle(db);
    if (!connection) {
        error = QStringLiteral("the SQLite driver gives no connection handle");
        return false;
    }
    using Function = void (*)(sqlite3_context *, int, sqlite3_value **);
    constexpr int Pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Whether this connection holds the word index back: one flag a connection, freed with the
    // function that reads it (first, so that SQLite owns the flag from the first call on, also
    // when that call fails). Not deterministic, so that SQLite asks at every row; the triggers
    // read it, and only a statement of the server's own (not a trigger or view) can set it.
    int *held = new int(0);
    int *deletesHeld = new int(0);
    int *insertsHeld = new int(0);
    const struct
    {
        const QString &name;
        int arguments; // -1: any number
        int flags;
        Function function;
        void *data;
        void (*destroy)(void *);
    } functions[] = {{SqliteWordIndexHeldFunction, 0, SQLITE_UTF8, &WordIndexHeldSqlite, held,
                      [](void *flag) { delete static_cast<int *>(flag); }},
                     {SqliteHoldWordIndexFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &HoldWordIndexSqlite, held,
                      nullptr},
                     {SqliteSearchDeletesHeldFunction, 0, SQLITE_UTF8, &WordIndexHeldSqlite, deletesHeld,
                      [](void *flag) { delete static_cast<int *>(flag); }},
                     {SqliteHoldSearchDeletesFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &HoldSearchDeletesSqlite,
                      deletesHeld, nullptr},
                     {searchindex::SqliteSearchInsertsHeldFunction, 0, SQLITE_UTF8, &WordIndexHeldSqlite, insertsHeld,
                      [](void *flag) { delete static_cast<int *>(flag); }},
                     {searchindex::SqliteHoldSearchInsertsFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                      &HoldWordIndexSqlite, insertsHeld, nullptr},
                     {SqliteCaseFoldFunction, 1, Pure, &CaseFoldSqlite, nullptr, nullptr},
                     {SearchMaskFunction, 1, Pure, &SearchMaskSqlite, nullptr, nullptr},
                     {SqliteSearchTextFunction, -1, Pure, &SearchTextSqlite, nullptr, nullptr},
                     {searchindex::SqlitePiecesFunction, -1, Pure, &SearchPiecesSqlite, nullptr, nullptr},
                     {searchindex::SqliteMovedPiecesFunction, -1, Pure, &MovedPiecesSqlite, nullptr, nullptr}};
    for (const auto &each : functions) {
        const QByteArray name = each.name.toUtf8();
        const int made = sqlite3_create_function_v2(connection, name.constData(), each.arguments, each.flags, each.data,
                                                    each.function, nullptr, nullptr, each.destroy);
        if (made != SQLITE_OK) {
            error =
                QStringLiteral("cannot add the function %1: %2").arg(each.name, QString::fromUtf8(sqlite3_errstr(made)));
            return false;
        }
    }
    return true;
}

namespace {

// One named Qt Sql connection. No QSqlDatabase handle is kept between calls, so that
// removeDatabase never runs while a copy is still alive.
class CQtDatabaseConnection final : public IDatabaseConnection
{
public:
    explicit CQtDatabaseConnection(const CDatabaseSettings &settings)
        : Settings(settings), ConnectionName(QStringLiteral("vellart-db-%1").arg(g_connectionCounter.fetch_add(1) + 1))
    { }

    ~CQtDatabaseConnection() override { Close(); }

    bool Open(QString &error) override
    {
        if (Connected)
            Close();
        Kept.clear();

        if (!QSqlDatabase::isDriverAvailable(Settings.Driver)) {
            error = QStringLiteral("database driver '%1' is not available (available: %2). Deploy Qt's sqldrivers "
                                   "plugin for it and install the database's client library.")
                        .arg(Settings.Driver, QSqlDatabase::drivers().join(QStringLiteral(", ")));
            return false;
        }

        // SQLite makes the file but not its folder. The file is made here first, readable by
        // the server's account only; SQLite gives its -wal and -journal files the mode of
        // the database file.
        if (Settings.Driver == QLatin1String("QSQLITE") && Settings.DatabaseName != QLatin1String(":memory:")
            && !Settings.DatabaseName.startsWith(QLatin1String("file:")) && !Settings.DatabaseName.isEmpty()) {
            MakePrivateFolder(QFileInfo(Settings.DatabaseName).absolutePath());
            if (CreatePrivateFile(Settings.DatabaseName))
                MakeFilePrivate(Settings.DatabaseName);
        }

        {
            QSqlDatabase db = QSqlDatabase::addDatabase(Settings.Driver, ConnectionName);
            db.setDatabaseName(Settings.DatabaseName);
            if (!Settings.HostName.isEmpty())
                db.setHostName(Settings.HostName);
            if (Settings.Port > 0)
                db.setPort(Settings.Port);
            if (!Settings.UserName.isEmpty())
                db.setUserName(Settings.UserName);
            if (!Settings.Password.isEmpty())
                db.setPassword(Settings.Password);
            const QString options = EffectiveConnectOptions(Settings.Driver, Settings.ConnectOptions);
            if (!options.isEmpty())
                db.setConnectOptions(options);
            if (!db.open()) {
                error =
                    QStringLiteral("cannot connect to %1: %2").arg(Description(), DatabaseErrorText(db.lastError()));
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(ConnectionName);
                return false;
            }
            // The search index's triggers call it: without it no searched row could be written.
            if (Settings.Driver == QLatin1String("QSQLITE") && !AddSqliteCaseFold(db, error)) {
                error = QStringLiteral("cannot connect to %1: %2").arg(Description(), error);
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(ConnectionName);
                return false;
            }
            if (Settings.Driver == QLatin1String("QSQLITE")) {
                const std::lock_guard<std::mutex> locked(InterruptLock);
                Interruptible = SqliteHandle(db);
            }
        }
        Connected = true;

        // A kept statement is planned again for every run, with its values, exactly as one
        // prepared anew: a plan made once for any value would read a whole table for a word
        // search that its index serves. Older servers without the setting plan so anyway.
        if (IsPostgres())
            Exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"), {});
        // No statement of the server runs long enough to win back a JIT compile (hundreds of
        // ms): the planner's guesses of a trigger's transition tables and of generate_series
        // reach its thresholds, and a one-row write then waited seconds for the compiler.
        if (IsPostgres())
            Exec(QStringLiteral("SET jit = off"), {});

        // SQLite keeps 2 MB of the file in memory by default, too little for lists that read
        // thousands of rows of a large catalogue: their pages were read from the file again
        // at every request. A size in InitSql, run next, still wins.
        if (Settings.Driver == QLatin1String("QSQLITE"))
            Exec(QStringLiteral("PRAGMA cache_size = -32768"), {});

        // A rollback journal costs every commit two to four waits for the disk and a copy of
        // every page it changes: a delete of 500 records, each committed on its own, waited
        // about 2,000 times. In WAL mode a commit appends the pages it changed to the log and
        // waits for nothing; with synchronous NORMAL the log is made durable at each
        // checkpoint. A killed server loses nothing it committed (the log is in the system's
        // cache and is read back at the next open), a lost power supply may lose the last
        // commits but never leaves the file damaged, and a backup ("VACUUM INTO") reads one
        // consistent state and writes a file of its own in rollback mode. The mode stays with
        // the file; in memory it has no log and keeps its own. A mode in InitSql still wins. A
        // large transaction (an index made again over a million rows) grows the log to its size;
        // the checkpoint after it gives back all but 64 MB of that.
        if (Settings.Driver == QLatin1String("QSQLITE") && Settings.WriteAheadLog) {
            Exec(QStringLiteral("PRAGMA journal_mode = WAL"), {});
            Exec(QStringLiteral("PRAGMA synchronous = NORMAL"), {});
            Exec(QStringLiteral("PRAGMA journal_size_limit = 67108864"), {});
        }

        for (const QString &statement : Settings.InitSql) {
            const CDBQueryResult result = Exec(statement, {});
            if (!result.Ok) {
                error = QStringLiteral("InitSql \"%1\" failed: %2").arg(statement, result.Error);
                Close();
                return false;
            }
        }
        return true;
    }

    void Close() override
    {
        if (!Connected)
            return;
        // Before the connection goes: a kept query still uses it.
        Kept.clear();
        {
            const std::lock_guard<std::mutex> locked(InterruptLock);
            Interruptible = nullptr;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
        Connected = false;
        InTransaction = false;
    }

    bool IsOpen() const override
    {
        if (!Connected)
            return false;
        return QSqlDatabase::database(ConnectionName, false).isOpen();
    }

    bool Ping() override
    {
        if (!IsOpen())
            return false;
        return Exec(PingStatement(), {}).Ok;
    }

    bool EnsureOpen(QString &error) override
    {
        if (IsOpen() && Exec(PingStatement(), {}).Ok) {
            Gate.Reset();
            return true;
        }
        QString host;
        quint16 port = 0;
        if (!NetworkEndpoint(host, port))
            return Open(error);
        QString reason;
        if (!Gate.MayOpen(host, port, reason)) {
            Close();
            error = QStringLiteral("cannot connect to %1: %2").arg(Description(), reason);
            return false;
        }
        if (Open(error)) {
            Gate.Reset();
            return true;
        }
        Gate.OpenFailed();
        return false;
    }

    void SetReconnectClock(std::function<qint64()> clock) override { Gate.SetClock(std::move(clock)); }

    std::unique_ptr<IDatabaseConnection> NewReaderConnection() const override
    {
        if (Settings.Driver == QLatin1String("QPSQL"))
            return std::make_unique<CQtDatabaseConnection>(Settings);
        if (Settings.Driver != QLatin1String("QSQLITE") || !Settings.WriteAheadLog || IsSqliteInMemory())
            return nullptr;
        // A journal mode of InitSql's own wins over the log (see Open).
        for (const QString &statement : Settings.InitSql) {
            if (statement.contains(QLatin1String("journal_mode"), Qt::CaseInsensitive))
                return nullptr;
        }
        return std::make_unique<CQtDatabaseConnection>(Settings);
    }

    void Interrupt() override
    {
        const std::lock_guard<std::mutex> locked(InterruptLock);
        if (Interruptible)
            sqlite3_interrupt(Interruptible);
    }

    QString DriverName() const override { return Settings.Driver; }

    QString LimitQuery(const QString &sql, int limit) const override
    {
        if (Connected) {
            const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            if (db.isValid() && db.driver() && db.driver()->dbmsType() != QSqlDriver::UnknownDbms)
                return LimitQueryWithForm(LimitFormForDbms(db.driver()->dbmsType()), sql, limit);
        }
        return LimitQueryWithForm(LimitFormForDriverName(Settings.Driver), sql, limit);
    }

    QString Description() const override { return Settings.Description(); }

    CDBQueryResult Exec(const QString &sql, const QVariantList &values) override
    {
        if (HoldsNul(values))
            return NulRefused();
        return Run(sql, values.isEmpty(), [this, &values](QSqlQuery &query) {
            for (const QVariant &value : values)
                query.addBindValue(BindableValue(value));
        });
    }

    CDBQueryResult ExecNamed(const QString &sql, const QVariantMap &values) override
    {
        if (HoldsNul(values.values()))
            return NulRefused();
        return Run(sql, values.isEmpty(), [this, &values](QSqlQuery &query) {
            for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
                const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
                query.bindValue(name, BindableValue(it.value()));
            }
        });
    }

    bool ExecEach(const QString &sql, const QVariantList &values,
                  const std::function<bool(const QVariantList &row)> &visit, QString &error) override
    {
        if (!Connected) {
            error = NotConnectedText;
            return false;
        }
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (!db.isOpen()) {
            error = NotConnectedText;
            return false;
        }
        // Never a kept statement: a walk stopped early leaves its read open until finish().
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            error = DatabaseErrorText(query.lastError());
            return false;
        }
        for (const QVariant &value : values)
            query.addBindValue(BindableValue(value));
        if (!query.exec()) {
            error = DatabaseErrorText(query.lastError());
            return false;
        }
        const int columnCount = query.record().count();
        QVariantList row;
        row.reserve(columnCount);
        while (query.next()) {
            row.clear();
            for (int i = 0; i < columnCount; ++i)
                row.append(query.value(i));
            if (!visit(row)) {
                query.finish();
                return true;
            }
        }
        if (query.lastError().isValid()) {
            error = DatabaseErrorText(query.lastError());
            return false;
        }
        query.finish();
        return true;
    }

    bool SupportsTransactions() const override
    {
        if (!Connected)
            return false;
        const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        return db.driver() && db.driver()->hasFeature(QSqlDriver::Transactions);
    }

    bool BeginTransaction(QString &error) override
    {
        // PostgreSQL only warns on a BEGIN inside a transaction; refuse it as SQLite does, so
        // that an inner guard can never commit or roll back its caller's work.
        if (Connected && IsPostgres() && InTransaction) {
            error = QStringLiteral("there is already a transaction in progress");
            return false;
        }
        const bool begun = RunTransactionStep(error, [](QSqlDatabase &db) { return db.transaction(); });
        if (begun)
            InTransaction = true;
        return begun;
    }

    bool Commit(QString &error) override
    {
        const bool committed = RunTransactionStep(error, [](QSqlDatabase &db) { return db.commit(); });
        // A failed commit may still leave the transaction open: the guard rolls it back.
        if (committed)
            InTransaction = false;
        return committed;
    }

    bool Rollback(QString &error) override
    {
        const bool rolledBack = RunTransactionStep(error, [](QSqlDatabase &db) { return db.rollback(); });
        if (rolledBack)
            InTransaction = false;
        return rolledBack;
    }

    QStringList Tables() const override
    {
        if (!IsOpen())
            return {};
        return QSqlDatabase::database(ConnectionName, false).tables(QSql::Tables);
    }

private:
    // PostgreSQL's driver writes the values into the statement it sends, which then ends at a
    // NUL: the server would refuse a cut statement with its text, values and all, in the error.
    // SQLite would store the NUL and its text functions stop there. Such a value is never sent.
    static bool HoldsNul(const QVariantList &values)
    {
        for (const QVariant &value : values) {
            if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
                return true;
        }
        return false;
    }

    static CDBQueryResult NulRefused()
    {
        CDBQueryResult result;
        result.Error = QStringLiteral("a text value holds a NUL character, which is not stored");
        return result;
    }

    QString PingStatement() const
    {
        return Settings.PingSql.isEmpty() ? DefaultPingSql(Settings.Driver) : Settings.PingSql;
    }

    bool IsPostgres() const { return Settings.Driver == QLatin1String("QPSQL"); }

    // A database of SQLite's that lives in this connection's memory alone (a name of none, which
    // is a temporary file of the connection's own, counts as one).
    bool IsSqliteInMemory() const
    {
        const QString &name = Settings.DatabaseName;
        return name.isEmpty() || name == QLatin1String(":memory:")
               || (name.startsWith(QLatin1String("file:"))
                   && (name.contains(QLatin1String(":memory:")) || name.contains(QLatin1String("mode=memory"))));
    }

    // The host and port of a database reached over TCP; false for a file, or for a server
    // on this PC reached through a local socket (no host name, or a socket folder).
    bool NetworkEndpoint(QString &host, quint16 &port) const
    {
        quint16 defaultPort = 0;
        if (Settings.Driver == QLatin1String("QPSQL"))
            defaultPort = 5432;
        else if (Settings.Driver == QLatin1String("QMYSQL") || Settings.Driver == QLatin1String("QMARIADB"))
            defaultPort = 3306;
        if (defaultPort == 0 || Settings.HostName.isEmpty() || Settings.HostName.startsWith(QLatin1Char('/')))
            return false;
        host = Settings.HostName;
        port = Settings.Port > 0 && Settings.Port <= 65535 ? quint16(Settings.Port) : defaultPort;
        return true;
    }

    // Flags are integer columns. SQLite stores a bound bool as 0 or 1; PostgreSQL has no
    // implicit cast from boolean to integer, so it gets the number.
    QVariant BindableValue(const QVariant &value) const
    {
        if (IsPostgres() && value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? 1 : 0);
        return value;
    }

    template <typename Binder>
    CDBQueryResult Run(const QString &sql, bool noValues, Binder bind)
    {
        CDBQueryResult result;
        if (!Connected) {
            result.Error = NotConnectedText;
            return result;
        }
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (!db.isOpen()) {
            result.Error = NotConnectedText;
            return result;
        }
        if (ChangesSchema(sql))
            Kept.clear();
        const bool keep = IsKeptStatement(sql);
        std::unique_ptr<QSqlQuery> owned;
        QSqlQuery *kept = keep ? KeptQuery(sql) : nullptr;
        if (!kept) {
            owned = std::make_unique<QSqlQuery>(db);
            owned->setForwardOnly(true);
        }
        QSqlQuery &query = kept ? *kept : *owned;
        // A failed statement is not kept: it is prepared anew next time (a table another
        // program made again may have changed under it). Inside a PostgreSQL transaction,
        // which the failure has ended, the server would refuse to forget it: it stays kept
        // until it fails outside one.
        const auto fail = [&](CDBQueryResult &failed) -> CDBQueryResult & {
            failed.Error = DatabaseErrorText(query.lastError());
            if (kept && !(IsPostgres() && InTransaction))
                Kept.erase(sql);
            return failed;
        };
        if (noValues && IsPostgres() && !keep) {
            // PostgreSQL prepares only queries and row changes, so a statement without
            // values (CREATE TABLE, ALTER TABLE, ...) is sent as it is.
            if (!query.exec(sql))
                return fail(result);
        } else {
            if (!kept && !query.prepare(sql))
                return fail(result);
            bind(query);
            if (!query.exec())
                return fail(result);
        }
        if (query.isSelect()) {
            const QSqlRecord record = query.record();
            const int columnCount = record.count();
            result.Columns.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                result.Columns.append(record.fieldName(i));
            while (query.next()) {
                QVariantList row;
                row.reserve(columnCount);
                for (int i = 0; i < columnCount; ++i)
                    row.append(query.value(i));
                result.Rows.append(std::move(row));
            }
            if (query.lastError().isValid())
                return fail(result);
        } else {
            result.RowsAffected = query.numRowsAffected();
            // PostgreSQL's driver asks "SELECT lastval()", which fails where no sequence was
            // used (no table here has one) and so aborts the caller's transaction.
            if (!IsPostgres())
                result.LastInsertId = query.lastInsertId();
        }
        // A kept statement is reset, so it holds no read of SQLite's file open (which would
        // keep a COMMIT or another writer waiting), nor a large value bound to it (a file's
        // content would stay in memory until the statement's next use).
        if (kept) {
            query.finish();
            ReleaseLargeValues(query);
        }
        result.Ok = true;
        return result;
    }

    static void ReleaseLargeValues(QSqlQuery &query)
    {
        constexpr qsizetype largeValueBytes = 64 * 1024;
        const QVariantList values = query.boundValues();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            const int type = value.typeId();
            if ((type == QMetaType::QByteArray && value.toByteArray().size() > largeValueBytes)
                || (type == QMetaType::QString && value.toString().size() > largeValueBytes))
                query.bindValue(int(i), QVariant(value.metaType()));
        }
    }

    // The kept prepared query of sql, prepared now when it is new; null when it does not
    // prepare (the caller prepares it itself and gets the error).
    QSqlQuery *KeptQuery(const QString &sql)
    {
        const auto found = Kept.find(sql);
        if (found != Kept.end()) {
            found->second.LastUse = ++Uses;
            return found->second.Query.get();
        }
        auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(ConnectionName, false));
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            return nullptr;
        if (Kept.size() >= KeptStatements) {
            Kept.erase(std::min_element(Kept.begin(), Kept.end(), [](const auto &a, const auto &b) {
                return a.second.LastUse < b.second.LastUse;
            }));
        }
        KeptStatement &entry = Kept[sql];
        entry.Query = std::move(query);
        entry.LastUse = ++Uses;
        return entry.Query.get();
    }

    template <typename Step>
    bool RunTransactionStep(QString &error, Step step)
    {
        if (!Connected) {
            error = NotConnectedText;
            return false;
        }
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (!step(db)) {
            error = DatabaseErrorText(db.lastError());
            return false;
        }
        return true;
    }

    const CDatabaseSettings Settings;
    const QString ConnectionName;
    bool Connected = false;
    CReconnectGate Gate;
    bool InTransaction = false; // begun through this object and not yet ended

    struct KeptStatement
    {
        std::unique_ptr<QSqlQuery> Query;
        quint64 LastUse = 0;
    };
    std::unordered_map<QString, KeptStatement> Kept;
    quint64 Uses = 0;
    // The SQLite connection while it is open, for Interrupt from another thread: the lock
    // keeps it from being closed under the interrupt.
    std::mutex InterruptLock;
    sqlite3 *Interruptible = nullptr;
};

} // namespace

std::unique_ptr<IDatabaseConnection> CreateDatabaseConnection(const CDatabaseSettings &settings)
{
    return std::make_unique<CQtDatabaseConnection>(settings);
}

QString EffectiveConnectOptions(const QString &driverName, const QString &options)
{
    if (driverName != QLatin1String("QPSQL") || options.contains(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
        return options;
    const QString timeout = QStringLiteral("connect_timeout=%1").arg(PostgresConnectTimeoutSeconds);
    return options.trimmed().isEmpty() ? timeout : options + QLatin1Char(';') + timeout;
}

const QString SqliteCaseFoldFunction = QStringLiteral("VL_CaseFold");

QString CaseFoldSql(const IDatabaseConnection &connection, const QString &expression)
{
    if (connection.DriverName() == QLatin1String("QSQLITE"))
        return QStringLiteral("%1(%2)").arg(SqliteCaseFoldFunction, expression);
    return QStringLiteral("LOWER(%1)").arg(expression);
}

QString DatabaseErrorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unknown database error");
    const QString code = error.nativeErrorCode();
    if (!code.isEmpty())
        text += QStringLiteral(" (code %1)").arg(code);
    return text;
}

bool IDatabaseConnection::ExecEach(const QString &sql, const QVariantList &values,
                                   const std::function<bool(const QVariantList &row)> &visit, QString &error)
{
    const CDBQueryResult result = Exec(sql, values);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (const QVariantList &row : result.Rows) {
        if (!visit(row))
            break;
    }
    return true;
}

QString DefaultPingSql(const QString &driverName)
{
    // Some servers cannot select without a table; each has its own one-row table.
    if (driverName == QLatin1String("QOCI"))
        return QStringLiteral("SELECT 1 FROM DUAL");
    if (driverName == QLatin1String("QIBASE"))
        return QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    if (driverName == QLatin1String("QDB2"))
        return QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    if (driverName == QLatin1String("QMIMER"))
        return QStringLiteral("SELECT 1 FROM SYSTEM.ONEROW");
    return QStringLiteral("SELECT 1");
}

CSqlLimitForm LimitFormForDbms(QSqlDriver::DbmsType type)
{
    switch (type) {
    case QSqlDriver::MSSqlServer:
    case QSqlDriver::Sybase:
        return CSqlLimitForm::Top;
    case QSqlDriver::Interbase:
        return CSqlLimitForm::First;
    case QSqlDriver::Oracle:
    case QSqlDriver::DB2:
        return CSqlLimitForm::FetchFirst;
    default:
        return CSqlLimitForm::Limit;
    }
}

CSqlLimitForm LimitFormForDriverName(const QString &driverName)
{
    // This Qt has no type for Mimer SQL, so its driver is only known by name.
    if (driverName == QLatin1String("QOCI") || driverName == QLatin1String("QDB2")
        || driverName == QLatin1String("QMIMER"))
        return CSqlLimitForm::FetchFirst;
    if (driverName == QLatin1String("QIBASE"))
        return CSqlLimitForm::First;
    return CSqlLimitForm::Limit;
}

QString LimitQueryWithForm(CSqlLimitForm form, const QString &sql, int limit)
{
    const QString n = QString::number(limit < 0 ? 0 : limit);
    const QString rest = sql.mid(7); // after "SELECT "
    switch (form) {
    case CSqlLimitForm::Top:
        return QStringLiteral("SELECT TOP %1 %2").arg(n, rest);
    case CSqlLimitForm::First:
        return QStringLiteral("SELECT FIRST %1 %2").arg(n, rest);
    case CSqlLimitForm::FetchFirst:
        return QStringLiteral("%1 FETCH FIRST %2 ROWS ONLY").arg(sql, n);
    case CSqlLimitForm::Limit:
        break;
    }
    return QStringLiteral("%1 LIMIT %2").arg(sql, n);
}
