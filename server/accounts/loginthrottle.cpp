#include "server/accounts/loginthrottle.h"

QString loginThrottleKey(const QString &userName, const QString &address)
{
    return userName.trimmed().toLower() + QChar(0x1F) + address;
}

LoginThrottle::LoginThrottle(int limit) : maximumFailures(limit) { }

bool LoginThrottle::isBlocked(const QString &key, qint64 nowMs) const
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return false;
    return it->count >= maximumFailures && nowMs - it->lastFailureMs < blockWindowMs;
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
    it->lastFailureMs = nowMs;
}

void LoginThrottle::clear(const QString &key)
{
    entries.remove(key);
}

void LoginThrottle::prune(qint64 nowMs)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (nowMs - it->lastFailureMs > forgetAgeMs)
            it = entries.erase(it);
        else
            ++it;
    }
}

// One pass over the table; it runs only when a new key meets a full table, and every
// failure it follows has already cost a password derivation, which is far dearer.
void LoginThrottle::dropOldest()
{
    auto oldest = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->lastFailureMs < oldest->lastFailureMs)
            oldest = it;
    }
    if (oldest != entries.end())
        entries.erase(oldest);
}

LoginAttemptLimit::LoginAttemptLimit(int limit, qint64 windowMs) : maximumAttempts(limit), window(windowMs) { }

bool LoginAttemptLimit::allow(const QString &address, qint64 nowMs)
{
    auto it = entries.find(address);
    if (it == entries.end()) {
        if (entries.size() >= tableSize)
            prune(nowMs);
        while (entries.size() >= tableSize)
            dropOldest();
        it = entries.insert(address, Entry{0, nowMs});
    } else if (nowMs - it->windowStartMs >= window || nowMs < it->windowStartMs) {
        *it = Entry{0, nowMs};
    }
    if (it->count >= maximumAttempts)
        return false;
    ++it->count;
    return true;
}

void LoginAttemptLimit::prune(qint64 nowMs)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (nowMs - it->windowStartMs >= window)
            it = entries.erase(it);
        else
            ++it;
    }
}

void LoginAttemptLimit::dropOldest()
{
    auto oldest = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->windowStartMs < oldest->windowStartMs)
            oldest = it;
    }
    if (oldest != entries.end())
        entries.erase(oldest);
}
