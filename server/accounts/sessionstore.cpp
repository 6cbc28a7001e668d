/*
 * Checks logins against the user tables and keeps the resulting sessions in a hash keyed by token.
 * login first removes ended sessions, then asks both failure throttles, then compares the
 * password, and only after that reads the rights and makes a session. find serves later requests
 * from the hash and goes back to the database only when the change count has moved since the
 * rights were read. The limit on attempts per address stands apart: login does not count them, so
 * its caller must ask loginAttemptWaitMs first.
 */
#include "server/accounts/sessionstore.h"

#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/db/results.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// Checked against when the user name is unknown, so that answer takes as long as a
// wrong password does. Made once, on first need.
const QString &dummyHash()
{
    // Made with the round count that new hashes get, because verifyPassword runs as many rounds as
    // the stored text names; a smaller count here would answer faster for unknown names.
    static const QString hash = hashPassword(QStringLiteral("no such user, no such password"), PasswordIterations);
    return hash;
}

// Trimmed before it is cut, so leading spaces use up none of the 100 characters. The throttle keys
// and the look-up in login both go through here and so work on the same cut name.
QString throttleName(const QString &typed)
{
    return typed.trimmed().left(SessionStore::userNameKeyLength);
}

} // namespace

SessionStore::SessionStore(int userLimit, int addressLimit, qint64 idleMs)
    : perUser(userLimit), perAddress(addressLimit), idleTimeMs(idleMs)
{ }

void SessionStore::setClock(std::function<qint64()> newClock)
{
    clock = std::move(newClock);
}

qint64 SessionStore::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

QByteArray SessionStore::newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
}

bool SessionStore::ended(const LoginSession &session, qint64 nowMs) const
{
    // Both comparisons are strict: with the default of 28800000 ms a session idle for exactly 8
    // hours still lives, and one millisecond more ends it. Use renews lastUsedMs but not
    // createdMs, so even a busy session ends after 7 days.
    return nowMs - session.lastUsedMs > idleTimeMs || nowMs - session.createdMs > maximumSessionAgeMs;
}

// Either table may block; the longer wait is the one until neither does.
qint64 SessionStore::passwordWaitMs(const QString &userName, const QString &address, qint64 nowMs) const
{
    return qMax(perUser.waitMs(loginThrottleKey(throttleName(userName), address), nowMs),
                perAddress.waitMs(address, nowMs));
}

void SessionStore::recordPasswordFailure(const QString &userName, const QString &address)
{
    perUser.recordFailure(loginThrottleKey(throttleName(userName), address), now());
    perAddress.recordFailure(address, now());
}

void SessionStore::clearPasswordFailures(const QString &userName, const QString &address)
{
    perUser.clear(loginThrottleKey(throttleName(userName), address));
    perAddress.clear(address);
}

int SessionStore::login(IDatabaseConnection &connection, const QString &userName, const QString &password,
                        const QString &address, LoginSession &session, QString &error)
{
    const qint64 startMs = now();
    purge(startMs);
    if (passwordWaitMs(userName, address, startMs) > 0)
        return Throttled;

    QString storedName;
    const int found = FindUserName(connection, throttleName(userName), storedName, error);
    if (found == DBResult::NotFound) {
        verifyPassword(password, dummyHash());
        recordPasswordFailure(userName, address);
        return WrongPassword;
    }
    // A database error returns before any failure is counted, so an outage does not push users
    // towards a block.
    if (found != DBResult::Done)
        return CheckFailed;

    CDBRecord_User user;
    const int read = GetUser(connection, storedName, user, error);
    if (read != DBResult::Done) {
        if (read == DBResult::NotFound)
            error = QStringLiteral("the user %1 is gone").arg(storedName);
        return CheckFailed;
    }
    if (!verifyPassword(password, user.PasswordHash)) {
        recordPasswordFailure(userName, address);
        return WrongPassword;
    }
    // Comes before the check for a disabled account: the password was right, so the failures are
    // cleared either way, and only a caller who knows the password is told that the account is
    // disabled.
    clearPasswordFailures(userName, address);
    if (user.Disabled)
        return AccountDisabled;

    CDBUserRights rights;
    const int rightsRead = GetUserRights(connection, user.UserName, rights, error);
    if (rightsRead != DBResult::Done) {
        if (rightsRead == DBResult::NotFound)
            error = QStringLiteral("the user %1 is gone").arg(user.UserName);
        return CheckFailed;
    }

    LoginSession made;
    made.token = newToken();
    made.userName = user.UserName;
    made.displayName = user.DisplayName;
    made.rights = rights;
    made.createdMs = made.lastUsedMs = now();
    made.changeCount = changes;
    sessions.insert(made.token, made);
    session = made;
    return LoggedIn;
}

std::optional<LoginSession> SessionStore::find(const QByteArray &token, IDatabaseConnection *connection)
{
    if (token.isEmpty())
        return std::nullopt;
    auto it = sessions.find(token);
    if (it == sessions.end())
        return std::nullopt;

    const qint64 nowMs = now();
    if (ended(*it, nowMs)) {
        sessions.erase(it);
        return std::nullopt;
    }
    // After raiseChangeCount takes changes from 3 to 4, a session holding 3 is read again at its
    // next use, takes 4, and is then served from memory until the next change.
    if (it->changeCount != changes) {
        CDBRecord_User user;
        CDBUserRights rights;
        QString error;
        if (!connection || GetUser(*connection, it->userName, user, error) != DBResult::Done || user.Disabled
            || GetUserRights(*connection, it->userName, rights, error) != DBResult::Done) {
            sessions.erase(it);
            return std::nullopt;
        }
        it->displayName = user.DisplayName;
        it->rights = rights;
        it->changeCount = changes;
    }
    it->lastUsedMs = nowMs;
    return *it;
}

void SessionStore::logout(const QByteArray &token)
{
    sessions.remove(token);
}

void SessionStore::dropSessions(const QString &userName, const QByteArray &keepToken)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        const bool ofUser = userName.isEmpty() || it->userName == userName;
        // An empty keepToken spares no session. erase already returns the next entry, so only the
        // other branch steps on.
        if (ofUser && (keepToken.isEmpty() || it.key() != keepToken))
            it = sessions.erase(it);
        else
            ++it;
    }
}

qint64 SessionStore::loginAttemptWaitMs(const QString &address)
{
    const qint64 nowMs = now();
    // allow counts the attempt when it lets it through. The floor of 1 keeps a refusal apart from
    // 0, which tells the caller that the attempt was counted.
    return attempts.allow(address, nowMs) ? 0 : qMax<qint64>(1, attempts.waitMs(address, nowMs));
}

void SessionStore::purge(qint64 nowMs)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (ended(*it, nowMs))
            it = sessions.erase(it);
        else
            ++it;
    }
    perUser.prune(nowMs);
    perAddress.prune(nowMs);
    attempts.prune(nowMs);
}
