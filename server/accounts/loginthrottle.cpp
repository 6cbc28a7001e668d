/*
 * Slows down repeated logins with two bounded tables. LoginThrottle counts failures per user name
 * and address and blocks for a while after the last one; LoginAttemptLimit counts attempts per
 * address within a time window. Neither reads a clock, so callers must pass nowMs from one
 * consistent source. A full table gives up its oldest entry to take a new key.
 */
#include "server/accounts/loginthrottle.h"

namespace {

// Removes every entry that stale(entry) says is out of date.
template <typename Table, typename Stale>
void RemoveStale(Table &entries, Stale stale)
{
    for (auto it = entries.begin(); it != entries.end();) {
        // erase already returns the next entry, so only the other branch advances; doing both
        // would skip entries.
        if (stale(*it))
            it = entries.erase(it);
        else
            ++it;
    }
}

// Removes the entry of the earliest time(entry). One pass over the table; it runs only when a
// new key meets a full table.
template <typename Table, typename Time>
void RemoveOldest(Table &entries, Time time)
{
    auto oldest = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (time(*it) < time(*oldest))
            oldest = it;
    }
    // In an empty table oldest equals end(), which must not be erased.
    if (oldest != entries.end())
        entries.erase(oldest);
}

} // namespace

QString loginThrottleKey(const QString &userName, const QString &address)
{
    // Case and outer spaces are dropped, so "Anna " and "anna" share one count. The control
    // character keeps name and address apart: "ab" with "c" differs from "a" with "bc".
    return userName.trimmed().toLower() + QChar(0x1F) + address;
}

LoginThrottle::LoginThrottle(int limit) : maximumFailures(limit) { }

bool LoginThrottle::isBlocked(const QString &key, qint64 nowMs) const
{
    return waitMs(key, nowMs) > 0;
}

qint64 LoginThrottle::waitMs(const QString &key, qint64 nowMs) const
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd() || it->count < maximumFailures)
        return 0;
    // With a window of 60000 and the last failure 20000 ms ago, 40000 remain. The count survives
    // the end of the block, so one more failure blocks again at once, until clear or prune removes
    // the entry.
    return qMax<qint64>(0, blockWindowMs - (nowMs - it->lastFailureMs));
}

void LoginThrottle::recordFailure(const QString &key, qint64 nowMs)
{
    auto it = entries.find(key);
    if (it == entries.end()) {
        while (entries.size() >= tableSize)
            dropOldest();
        it = entries.insert(key, Entry());
    }
    ++it->count;
    // Each failure restarts the wait, since it is measured from the latest one.
    it->lastFailureMs = nowMs;
}

void LoginThrottle::clear(const QString &key)
{
    entries.remove(key);
}

void LoginThrottle::prune(qint64 nowMs)
{
    // Removing an entry also forgets its count, so forgetAgeMs must not be shorter than
    // blockWindowMs, or blocks would end early.
    RemoveStale(entries, [&](const Entry &entry) { return nowMs - entry.lastFailureMs > forgetAgeMs; });
}

// Every failure it follows has already cost a password derivation, which is far dearer.
void LoginThrottle::dropOldest()
{
    RemoveOldest(entries, [](const Entry &entry) { return entry.lastFailureMs; });
}

LoginAttemptLimit::LoginAttemptLimit(int limit, qint64 windowMs) : maximumAttempts(limit), window(windowMs) { }

// Counts the attempts it lets through; refused ones neither count nor lengthen the window. With a
// limit of 3 and a window of 1000, calls at 0, 10 and 20 pass, 30 is refused, and 1000 starts
// afresh.
bool LoginAttemptLimit::allow(const QString &address, qint64 nowMs)
{
    auto it = entries.find(address);
    if (it == entries.end()) {
        // Ended windows go first, as they cost nothing to forget. A running one is dropped only if
        // the table is still full.
        if (entries.size() >= tableSize)
            prune(nowMs);
        while (entries.size() >= tableSize)
            dropOldest();
        it = entries.insert(address, Entry{0, nowMs});
    } else if (windowEnded(*it, nowMs)) {
        *it = Entry{0, nowMs};
    }
    if (it->count >= maximumAttempts)
        return false;
    ++it->count;
    return true;
}

qint64 LoginAttemptLimit::waitMs(const QString &address, qint64 nowMs) const
{
    const auto it = entries.constFind(address);
    if (it == entries.constEnd() || it->count < maximumAttempts || windowEnded(*it, nowMs))
        return 0;
    // Always positive here, because an ended window has already returned 0.
    return it->windowStartMs + window - nowMs;
}

bool LoginAttemptLimit::windowEnded(const Entry &entry, qint64 nowMs) const
{
    // A start in the future means the clock was set back; without the second test the address
    // could stay refused until the clock caught up.
    return nowMs - entry.windowStartMs >= window || nowMs < entry.windowStartMs;
}

void LoginAttemptLimit::prune(qint64 nowMs)
{
    RemoveStale(entries, [&](const Entry &entry) { return nowMs - entry.windowStartMs >= window; });
}

void LoginAttemptLimit::dropOldest()
{
    RemoveOldest(entries, [](const Entry &entry) { return entry.windowStartMs; });
}
