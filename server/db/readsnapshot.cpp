#include "server/db/readsnapshot.h"

#include "server/db/databaseconnection.h"
#include "server/db/transaction.h"

#include <utility>
#include <vector>

namespace {

// The page cache of an SQLite reader, in KiB.
constexpr int ReaderCacheKiB = 8192;

bool IsSqlite(const IDatabaseConnection &connection)
{
    return connection.DriverName() == QLatin1String("QSQLITE");
}

} // namespace

struct CReadSnapshot::CPool
{
    IDatabaseConnection &Main;
    std::vector<std::unique_ptr<IDatabaseConnection>> Idle;
    // Known to read the main connection: no reader can be had beside it.
    bool MainOnly = false;
};

CReadSnapshot::CReadSnapshot(std::shared_ptr<CPool> pool, std::unique_ptr<IDatabaseConnection> reader)
    : pool(std::move(pool)), reader(std::move(reader))
{ }

CReadSnapshot::~CReadSnapshot()
{
    // The read ends before its connection waits for the next one.
    read.reset();
    if (!reader || !reader->IsOpen() || pool->Idle.size() >= size_t(CReadSnapshots::KeptReaders))
        return;
    // The reader given back last keeps its page cache and is the next one taken: while nothing
    // is written, SQLite reads the next snapshot's pages from it (every page read anew from the
    // file cost the reorder list of 100,000 parts half as much again as its reads on the main
    // connection); after a write SQLite drops that cache itself. The others' caches go, so the
    // idle readers hold one cache at most.
    if (!pool->Idle.empty() && IsSqlite(*pool->Idle.back()))
        pool->Idle.back()->Exec(QStringLiteral("PRAGMA shrink_memory"), {});
    pool->Idle.push_back(std::move(reader));
}

IDatabaseConnection &CReadSnapshot::Db() const
{
    return reader ? *reader : pool->Main;
}

CReadSnapshots::CReadSnapshots(IDatabaseConnection &main)
    : pool(std::make_shared<CReadSnapshot::CPool>(CReadSnapshot::CPool{main, {}, false}))
{ }

CReadSnapshots::~CReadSnapshots() = default;

namespace {

// Begins the read of a snapshot on reader and reads once, which fixes its state: SQLite's
// deferred BEGIN and PostgreSQL's transaction both take their state at the first read.
bool BeginRead(IDatabaseConnection &reader, std::unique_ptr<CDBTransaction> &read, QString &error)
{
    read = std::make_unique<CDBTransaction>(reader);
    if (!read->Ok()) {
        error = read->Error();
        read.reset();
        return false;
    }
    const bool sqlite = IsSqlite(reader);
    if (!sqlite) {
        const CDBQueryResult level =
            reader.Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"), {});
        if (!level.Ok) {
            error = level.Error;
            read.reset();
            return false;
        }
    }
    const CDBQueryResult first =
        reader.Exec(sqlite ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master") : QStringLiteral("SELECT 1"), {});
    if (!first.Ok) {
        error = first.Error;
        read.reset();
        return false;
    }
    return true;
}

// Whether an SQLite reader reads beside the writes: in the write-ahead log, and not in the
// main connection's memory. Another mode would hold every commit back while it reads. It then
// only reads, as PostgreSQL's READ ONLY transaction does.
bool ReadsBeside(IDatabaseConnection &reader)
{
    if (!IsSqlite(reader))
        return true;
    const CDBQueryResult mode = reader.Exec(QStringLiteral("PRAGMA journal_mode"), {});
    return mode.Ok && mode.Value(0, 0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
           && reader.Exec(QStringLiteral("PRAGMA query_only = 1"), {}).Ok;
}

// A reader opened anew beside the pool's main connection; null with the pool marked MainOnly
// where none can read beside it, or null with the error text where it cannot be opened.
std::unique_ptr<IDatabaseConnection> OpenReader(CReadSnapshot::CPool &pool, QString &error)
{
    std::unique_ptr<IDatabaseConnection> reader = pool.Main.NewReaderConnection();
    if (!reader) {
        pool.MainOnly = true;
        return nullptr;
    }
    if (!reader->Open(error))
        return nullptr;
    if (!ReadsBeside(*reader)) {
        pool.MainOnly = true;
        return nullptr;
    }
    // A reader reads an answer's tables about once, in order, and the file's pages stay in the
    // system's cache: a page cache of the main connection's size (32 MB) for each would add
    // that much to every answer made beside it.
    if (IsSqlite(*reader))
        reader->Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(ReaderCacheKiB), {});
    return reader;
}

} // namespace

std::shared_ptr<CReadSnapshot> CReadSnapshots::Take(QString &error)
{
    CReadSnapshot::CPool &shared = *pool;
    // A kept reader that fails to begin (its database was lost since) is dropped, and one
    // opened anew.
    for (;;) {
        if (shared.MainOnly)
            return std::make_shared<CReadSnapshot>(pool, nullptr);
        const bool kept = !shared.Idle.empty();
        std::unique_ptr<IDatabaseConnection> reader;
        if (kept) {
            reader = std::move(shared.Idle.back());
            shared.Idle.pop_back();
        } else {
            reader = OpenReader(shared, error);
            if (!reader) {
                if (shared.MainOnly)
                    continue;
                return nullptr;
            }
        }
        std::unique_ptr<CDBTransaction> read;
        if (BeginRead(*reader, read, error)) {
            auto snapshot = std::make_shared<CReadSnapshot>(pool, std::move(reader));
            snapshot->read = std::move(read);
            return snapshot;
        }
        if (!kept)
            return nullptr;
    }
}

bool CReadSnapshots::OpenAhead(QString &error)
{
    CReadSnapshot::CPool &shared = *pool;
    while (!shared.MainOnly && shared.Idle.size() < size_t(KeptReaders)) {
        std::unique_ptr<IDatabaseConnection> reader = OpenReader(shared, error);
        if (!reader)
            return shared.MainOnly;
        // Given back as the last snapshot's is: the pages cached go to the one before.
        shared.Idle.insert(shared.Idle.begin(), std::move(reader));
    }
    return true;
}

void CReadSnapshots::CloseIdle()
{
    pool->Idle.clear();
}

int CReadSnapshots::IdleReaders() const
{
    return int(pool->Idle.size());
}
