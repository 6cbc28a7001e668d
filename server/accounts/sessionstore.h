#pragma once

#include "server/accounts/loginthrottle.h"
#include "server/accounts/userrights.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class IDatabaseConnection;

// One login: a bearer token and the user's rights as last read.
struct LoginSession
{
    QByteArray token; // 64 lower-case hexadecimal characters
    QString userName; // as stored, not as typed
    QString displayName;
    CDBUserRights rights;
    qint64 createdMs = 0;
    qint64 lastUsedMs = 0;
    qint32 changeCount = 0; // the store's count when the rights were read
};

// The server's memory of who is logged in, with the two login throttles. Sessions live in
// memory only and end by logout, idleness, age, dropSessions, or at their next use after a
// change of users or groups when their user is gone or disabled. Main thread only.
class SessionStore
{
public:
    enum LoginResult : int {
        LoggedIn = 0,
        WrongPassword = 1, // also an unknown user name
        AccountDisabled = 2,
        Throttled = 3,
        CheckFailed = 4, // database error, text in error
    };

    static constexpr qint64 maximumSessionAgeMs = 604800000;
    static constexpr int userNameKeyLength = 100;

    SessionStore(int userLimit = 5, int addressLimit = 20, qint64 idleMs = 28800000);

    // Milliseconds since the epoch; tests put in a clock of their own.
    void setClock(std::function<qint64()> clock);
    qint64 now() const;

    int login(IDatabaseConnection &connection, const QString &userName, const QString &password, const QString &address,
              LoginSession &session, QString &error);
    // The live session of the token, its last use set to now. After a change of users or
    // groups the user and rights are read again; without a connection, or when the user is
    // gone, disabled or unreadable, the session ends.
    std::optional<LoginSession> find(const QByteArray &token, IDatabaseConnection *connection);
    void logout(const QByteArray &token);
    // Ends every session of userName (of everybody when it is empty) but keepToken's.
    void dropSessions(const QString &userName, const QByteArray &keepToken);
    // Removes ended sessions and prunes both throttles.
    void purge(qint64 nowMs);

    // The throttle checks of a login, for other places where a password is guessed: how long
    // the name and address must still wait (0: they may try), and counting or clearing a failure.
    qint64 passwordWaitMs(const QString &userName, const QString &address, qint64 nowMs) const;
    void recordPasswordFailure(const QString &userName, const QString &address);
    void clearPasswordFailures(const QString &userName, const QString &address);

    // Counts a login attempt from the address: 0 when counted, else how long the address must
    // still wait (see LoginAttemptLimit).
    qint64 loginAttemptWaitMs(const QString &address);
    LoginAttemptLimit &attemptLimit() { return attempts; }

    qint64 idleMs() const { return idleTimeMs; }
    void setIdleMs(qint64 ms) { idleTimeMs = ms; }
    qint32 changeCount() const { return changes; }
    // Every stored change of a user or group; sessions re-read their rights at next use.
    void raiseChangeCount() { ++changes; }

    int sessionCount() const { return int(sessions.size()); }
    const LoginThrottle &userThrottle() const { return perUser; }
    const LoginThrottle &addressThrottle() const { return perAddress; }

    // 32 bytes of the system's secure random generator as 64 lower-case hex characters.
    static QByteArray newToken();

private:
    bool ended(const LoginSession &session, qint64 nowMs) const;

    QHash<QByteArray, LoginSession> sessions;
    LoginThrottle perUser;
    LoginThrottle perAddress;
    LoginAttemptLimit attempts;
    qint64 idleTimeMs;
    qint32 changes = 0;
    std::function<qint64()> clock;
};
