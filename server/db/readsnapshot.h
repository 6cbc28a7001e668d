#pragma once

#include <QString>

#include <memory>

class CDBTransaction;
class IDatabaseConnection;

// One state of the database, held for an answer that reads it over many turns of the server's
// one thread (an answer made in slices) while writes go on: a read transaction on a connection
// of its own beside the main one. SQLite in its write-ahead log keeps the state a reader began
// with while the main connection commits (the log is copied back into the file only as far as
// the oldest reader's state, so it grows by what is written meanwhile and is copied back at the
// first checkpoint after the reader ends); PostgreSQL runs a REPEATABLE READ, READ ONLY
// transaction. Where no such connection can be had (IDatabaseConnection::NewReaderConnection:
// an SQLite database in memory, or a file without its log) it reads the main connection itself,
// and holds its state only while nothing writes there (Shared()).
class CReadSnapshot
{
public:
    struct CPool;
    // reader null: the pool's main connection, read as it is.
    CReadSnapshot(std::shared_ptr<CPool> pool, std::unique_ptr<IDatabaseConnection> reader);
    // Ends the read and keeps its connection for the next snapshot.
    ~CReadSnapshot();
    CReadSnapshot(const CReadSnapshot &) = delete;
    CReadSnapshot &operator=(const CReadSnapshot &) = delete;

    // The connection that reads the state; every read of the answer goes through it.
    IDatabaseConnection &Db() const;
    // It reads the main connection: its state holds only while nothing writes there.
    bool Shared() const { return !reader; }

private:
    std::shared_ptr<CPool> pool;
    std::unique_ptr<IDatabaseConnection> reader;
    // The read, joined by the transaction guards of what reads through it.
    std::unique_ptr<CDBTransaction> read;

    friend class CReadSnapshots;
};

// The snapshots of one main connection, their connections kept between them (a few, the one
// given back last with its page cache, the others without). A reader that fails to begin is
// opened again once; after the main connection was opened again (the database was lost),
// CloseIdle drops those kept, so the next snapshots follow it.
class CReadSnapshots
{
public:
    // Readers kept between snapshots: an answer or two made back to back opens none. As many
    // answers are made at once (SlicedMakings), so none opens one of its own either.
    static constexpr int KeptReaders = 2;

    explicit CReadSnapshots(IDatabaseConnection &main);
    ~CReadSnapshots();
    CReadSnapshots(const CReadSnapshots &) = delete;
    CReadSnapshots &operator=(const CReadSnapshots &) = delete;

    // A snapshot of the database as it is now; null with the error text when its connection
    // cannot be opened or its read cannot begin.
    std::shared_ptr<CReadSnapshot> Take(QString &error);
    // Opens readers until as many are kept as may be (false with the error text when one cannot
    // be opened), so the first answers made in slices open none in a request's turn: a
    // PostgreSQL reader is a new server process, which took 35 to 60 ms to open under load.
    bool OpenAhead(QString &error);
    void CloseIdle();
    // How many readers are kept for the next snapshots (for tests).
    int IdleReaders() const;

private:
    std::shared_ptr<CReadSnapshot::CPool> pool;
};
