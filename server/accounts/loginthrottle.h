#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// The per-user key: the user name trimmed and lower-cased, U+001F, then the address text,
// so spellings of one name from one address share a key.
QString loginThrottleKey(const QString &userName, const QString &address);

// Counts failed logins per key and says when a key must wait. Once a key reaches the limit
// it stays blocked while its last failure is less than blockWindowMs old; every further
// failure renews the block. Times are milliseconds since the epoch, given by the caller.
class LoginThrottle
{
public:
    static constexpr qint64 blockWindowMs = 30000;
    static constexpr qint64 forgetAgeMs = 3600000;
    static constexpr int tableSize = 10000;

    explicit LoginThrottle(int limit);

    bool isBlocked(const QString &key, qint64 nowMs) const;
    // How long the key must still wait; 0 when it is not blocked.
    qint64 waitMs(const QString &key, qint64 nowMs) const;
    // A new key in a full table pushes out the entry whose last failure is oldest: refusing
    // new keys would let anybody switch the throttle off by filling the table.
    void recordFailure(const QString &key, qint64 nowMs);
    void clear(const QString &key);
    // Forgets every entry whose last failure is more than forgetAgeMs old.
    void prune(qint64 nowMs);

    int limit() const { return maximumFailures; }
    int size() const { return int(entries.size()); }
    bool contains(const QString &key) const { return entries.contains(key); }
    int failures(const QString &key) const { return entries.value(key).count; }

private:
    struct Entry
    {
        qint32 count = 0;
        qint64 lastFailureMs = 0;
    };

    void dropOldest();

    int maximumFailures;
    QHash<QString, Entry> entries;
};

// Counts login attempts of any outcome per address in windows of windowMs that start at an
// address's first attempt. Every attempt costs one password derivation on the server's only
// thread, so a few clients looping even a valid login would slow every other caller down.
// Ten logins in ten seconds from one address is far more than the people of an office, who
// log in a few times a day, or a program that keeps its token, ever make.
class LoginAttemptLimit
{
public:
    static constexpr int defaultLimit = 10;
    static constexpr qint64 defaultWindowMs = 10000;
    static constexpr int tableSize = 10000;

    explicit LoginAttemptLimit(int limit = defaultLimit, qint64 windowMs = defaultWindowMs);

    // Counts an attempt from the address; false (and not counted) when the address has made
    // limit attempts in its current window. A new address in a full table first drops the
    // ended windows, then the oldest one.
    bool allow(const QString &address, qint64 nowMs);
    // How long the address must still wait for its window to end; 0 when it may try now.
    qint64 waitMs(const QString &address, qint64 nowMs) const;
    // Forgets the addresses whose window has ended.
    void prune(qint64 nowMs);

    int limit() const { return maximumAttempts; }
    qint64 windowMs() const { return window; }
    int size() const { return int(entries.size()); }
    bool contains(const QString &address) const { return entries.contains(address); }

private:
    struct Entry
    {
        qint32 count = 0;
        qint64 windowStartMs = 0;
    };

    void dropOldest();
    // Whether the entry's window has ended at nowMs (or lies ahead of a clock set back).
    bool windowEnded(const Entry &entry, qint64 nowMs) const;

    int maximumAttempts;
    qint64 window;
    QHash<QString, Entry> entries;
};
