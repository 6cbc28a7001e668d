#include "server/accounts/loginthrottle.h"

QString loginThrottleKey(const QString &userName, const QString &address)
{
    return userName.trimmed().toLower() + QChar(0x1F) + address;
}

LoginThrottle::LoginThrottle(int limit)
    : maximumFailures(limit)
{
}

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
