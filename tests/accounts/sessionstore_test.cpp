/*
 * Tests the session store: logging in against the account tables, counting wrong passwords per
 * name and per address, and keeping, refreshing and ending sessions. The fixture creates two
 * groups and the user alice, and drives the store with a clock that moves only when a test says
 * so, which lets limits be probed to the millisecond. Its login() leaves the new session in
 * lastSession, whose token the tests then give to find(), logout() or dropSessions(). Account
 * changes go through changeUser(), which also raises the store's change count so that open
 * sessions notice them. The last test needs no database, nor does the one on waits.
 */
#include "accountstestdb.h"

#include "server/accounts/passwords.h"
#include "server/accounts/sessionstore.h"
#include "server/accounts/userstore.h"
#include "support/storedpasswords.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using accountstest::AccountsDbTest;
using accountstest::FaultyConnection;

namespace {

// Both come from a range reserved for documentation. Nothing connects to them; the store only uses
// them as texts to count by.
const QString address = QStringLiteral("192.0.2.10");
const QString otherAddress = QStringLiteral("192.0.2.11");
const QString password = QStringLiteral("correct horse");
const QString wrongPassword = QStringLiteral("wrong horse!");

// A session store on a fresh account database, with a clock the test moves.
class Sessions : public AccountsDbTest
{
protected:
    void SetUp() override
    {
        AccountsDbTest::SetUp();
        // Leaving the base's SetUp early does not leave this one, so the fixture asks before it
        // touches the database.
        if (Stopped())
            return;
        db.createAccountTables();
        store.setClock([this] { return clockMs; });
        // The first two flags are reading and adding: staff may do both with parts, readers may
        // only read. The test that moves alice between the groups rests on that difference.
        addGroup(QStringLiteral("staff"), false, {{QStringLiteral("parts"), CDBTableRights{true, true, false, false}}});
        addGroup(QStringLiteral("readers"), false,
                 {{QStringLiteral("parts"), CDBTableRights{true, false, false, false}}});
        addUser(QStringLiteral("alice"), {QStringLiteral("staff")});
    }

    IDatabaseConnection &conn() { return *db.connection; }

    void addGroup(const QString &name, bool admin, const QList<CDBGroupPermission> &permissions)
    {
        // The ASSERT below ends only this helper, not the calling test; the same holds for
        // addUser() and changeUser().
        CDBRecord_UserGroup group;
        group.GroupName = name;
        group.IsAdmin = admin;
        group.Permissions = permissions;
        QString error;
        ASSERT_EQ(AddGroup(conn(), group, error), DBResult::Done) << error.toStdString();
    }
    void addUser(const QString &name, const QStringList &groups, bool disabled = false)
    {
        CDBRecord_User user;
        user.UserName = name;
        // Differs from the user name so that a test can tell which of the two a session carries.
        user.DisplayName = name + QStringLiteral(" shown");
        user.PasswordHash = passwordHash();
        user.Disabled = disabled;
        user.Groups = groups;
        QString error;
        ASSERT_EQ(AddUser(conn(), user, error), DBResult::Done) << error.toStdString();
    }
    void changeUser(const QString &name, const QStringList &groups, bool disabled)
    {
        // Reads the record first and changes two fields, so that the password hash and the display
        // name are written back as they were.
        CDBRecord_User user;
        QString error;
        ASSERT_EQ(GetUser(conn(), name, user, error), DBResult::Done);
        user.Groups = groups;
        user.Disabled = disabled;
        ASSERT_EQ(UpdateUser(conn(), user, error), DBResult::Done) << error.toStdString();
        // Without this the store would have no sign of the change, and open sessions would keep
        // the rights they have.
        store.raiseChangeCount();
    }
    // One hash for every user: each one costs a full derivation.
    static const QString &passwordHash()
    {
        // Made at the first call and kept for the rest of the process, across tests and backends.
        static const QString hash = testsupport::storedPasswordHash(password);
        return hash;
    }

    int login(const QString &name, const QString &typed, const QString &from = address)
    {
        QString error;
        // Emptied before every attempt, so a refused login cannot leave the previous token to be
        // taken for a new one.
        lastSession = LoginSession();
        return store.login(conn(), name, typed, from, lastSession, error);
    }

    // Built with the default limits, which the tests below expect to be 5 failures for a name at
    // an address and 20 for an address.
    SessionStore store;
    qint64 clockMs = 1700000000000;
    LoginSession lastSession;
};

ACCOUNTS_ON_EVERY_BACKEND(Sessions);

} // namespace

TEST_P(Sessions, LoginFindsTheStoredSpellingAndMakesIndependentTokens)
{
    // Typed with spaces and capitals; the session must still carry the name as it is stored.
    ASSERT_EQ(login(QStringLiteral("  ALICE "), password), SessionStore::LoggedIn);
    const LoginSession first = lastSession;
    EXPECT_EQ(first.userName, QStringLiteral("alice"));
    EXPECT_EQ(first.displayName, QStringLiteral("alice shown"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(first.token)).hasMatch());
    EXPECT_TRUE(first.rights.Allows(QStringLiteral("parts"), CDBRightAdd));
    EXPECT_EQ(first.createdMs, clockMs);

    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    // A second login of the same user opens a second session beside the first, and ending one
    // leaves the other usable.
    EXPECT_NE(lastSession.token, first.token);
    EXPECT_EQ(store.sessionCount(), 2);

    store.logout(first.token);
    EXPECT_FALSE(store.find(first.token, &conn()));
    EXPECT_TRUE(store.find(lastSession.token, &conn()));
}

TEST_P(Sessions, ResultsOfWrongUnknownAndDisabled)
{
    addUser(QStringLiteral("bob"), {}, true);
    struct Case
    {
        const char *what;
        QString name;
        QString typed;
        int result;
        bool counted; // the failure was counted, else the counts were cleared
    };
    // That an account is disabled is told only to someone who gives its right password. With a
    // wrong one the answer is the same as for an unknown name.
    const Case cases[] = {
        {"wrong password", QStringLiteral("alice"), wrongPassword, SessionStore::WrongPassword, true},
        {"unknown name", QStringLiteral("nobody"), password, SessionStore::WrongPassword, true},
        {"disabled, wrong password", QStringLiteral("bob"), wrongPassword, SessionStore::WrongPassword, true},
        {"disabled, right password", QStringLiteral("bob"), password, SessionStore::AccountDisabled, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each row, so that the counts of one row do not reach the next.
        SessionStore fresh;
        QString error;
        LoginSession session;
        // One earlier failure, so a right password shows that it clears the counts.
        fresh.recordPasswordFailure(c.name, address);
        EXPECT_EQ(fresh.login(conn(), c.name, c.typed, address, session, error), c.result);
        // The failure recorded above and the one from this login make 2; a right password clears
        // both counts to 0, even though the account is disabled.
        EXPECT_EQ(fresh.userThrottle().failures(loginThrottleKey(c.name, address)), c.counted ? 2 : 0);
        EXPECT_EQ(fresh.addressThrottle().failures(address), c.counted ? 2 : 0);
        EXPECT_EQ(fresh.sessionCount(), 0);
    }
}

TEST_P(Sessions, FiveWrongPasswordsBlockTheNameAtThatAddressForHalfAMinute)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login(QStringLiteral("alice"), wrongPassword), SessionStore::WrongPassword) << i;
    clockMs += 29999;
    // Another spelling of the name meets the same block, since the key trims and folds it. Even
    // the right password is not looked at.
    EXPECT_EQ(login(QStringLiteral("Alice "), password), SessionStore::Throttled);
    EXPECT_EQ(store.userThrottle().failures(loginThrottleKey(QStringLiteral("alice"), address)), 5)
        << "a refused attempt counts nothing";
    // The block belongs to the pair of name and address, and the address's own count is only 5 of
    // 20, so alice gets in from elsewhere.
    EXPECT_EQ(login(QStringLiteral("alice"), password, otherAddress), SessionStore::LoggedIn);

    clockMs += 1;
    // Exactly 30000 ms after the last failure the block is over, and the successful login removes
    // the entry.
    EXPECT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    EXPECT_FALSE(store.userThrottle().contains(loginThrottleKey(QStringLiteral("alice"), address)));
}

TEST_P(Sessions, TwentyFailuresFromOneAddressBlockEveryName)
{
    // Twenty different names keep each name's count at 1, so only the address's throttle can be
    // what blocks.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(login(QStringLiteral("guess%1").arg(i), password), SessionStore::WrongPassword);
    // Alice has no failure of her own here; she is held up by the others from her address.
    EXPECT_EQ(login(QStringLiteral("alice"), password), SessionStore::Throttled);
    clockMs += 30000;
    EXPECT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    EXPECT_FALSE(store.addressThrottle().contains(address));
}

// A login may go on only when neither throttle blocks it, so its wait is the longer of the two.
TEST(SessionStoreWait, ThePasswordWaitIsTheLongerOfTheTwoThrottles)
{
    qint64 clockMs = 1700000000000;
    const qint64 start = clockMs;
    // The limits are spelled out because the numbers below depend on them: 5 for a name at an
    // address, 20 for an address.
    SessionStore store(5, 20);
    store.setClock([&clockMs] { return clockMs; });
    const QString here = QStringLiteral("192.0.2.7");
    const QString alice = QStringLiteral("alice");
    for (int i = 0; i < 5; ++i)
        store.recordPasswordFailure(alice, here);
    EXPECT_EQ(store.passwordWaitMs(alice, here, start), 30000);
    // The five failures count towards the address as well, but 5 of 20 do not block it for bob.
    EXPECT_EQ(store.passwordWaitMs(QStringLiteral("bob"), here, start), 0);

    // Fifteen more names ten seconds later block the address half a minute from then.
    clockMs += 10000;
    // With alice's five these make twenty, and the last one sets the address's half minute.
    for (int i = 0; i < 15; ++i)
        store.recordPasswordFailure(QStringLiteral("guess%1").arg(i), here);
    // Alice's own block has 20000 ms left and the address's 30000, so the longer one is the
    // answer.
    EXPECT_EQ(store.passwordWaitMs(alice, here, clockMs), 30000);
    EXPECT_EQ(store.passwordWaitMs(QStringLiteral("bob"), here, clockMs), 30000);
    EXPECT_EQ(store.passwordWaitMs(alice, QStringLiteral("192.0.2.8"), clockMs), 0);

    // Without the address's block, the name's own is what is left.
    store.clearPasswordFailures(QStringLiteral("bob"), here);
    EXPECT_EQ(store.passwordWaitMs(alice, here, clockMs), 20000);
    EXPECT_EQ(store.passwordWaitMs(QStringLiteral("bob"), here, clockMs), 0);
}

TEST_P(Sessions, LoginForgetsFailuresOlderThanAnHour)
{
    store.recordPasswordFailure(QStringLiteral("old"), otherAddress);
    clockMs += 3600000;
    store.recordPasswordFailure(QStringLiteral("edge"), QStringLiteral("192.0.2.12"));
    // The first failure is now 3600001 ms old, just over the hour, while the second is 1 ms old.
    clockMs += 1;
    // The login's result does not matter here: it is called because logging in also clears out old
    // entries, whoever logs in.
    login(QStringLiteral("alice"), wrongPassword);
    EXPECT_FALSE(store.addressThrottle().contains(otherAddress));
    EXPECT_TRUE(store.addressThrottle().contains(QStringLiteral("192.0.2.12")));
}

TEST_P(Sessions, DatabaseErrorAnswersFourAndCountsNothing)
{
    FaultyConnection faulty(conn());
    // Each text picks out one of the queries a login makes, so the error strikes at a different
    // step each time.
    for (const char *statement :
         {"SELECT UserName FROM VL_Users", "SELECT UserName, DisplayName", "SELECT GroupName FROM VL_UsersToGroups",
          "SELECT COUNT(*) FROM VL_UsersToGroups M", "SELECT P.TableName"}) {
        SCOPED_TRACE(statement);
        SessionStore fresh;
        faulty.failAt(QString::fromLatin1(statement));
        QString error;
        LoginSession session;
        EXPECT_EQ(fresh.login(faulty, QStringLiteral("alice"), password, address, session, error),
                  SessionStore::CheckFailed);
        // Shows that the chosen statement was really reached, so a row cannot pass for some other
        // reason.
        EXPECT_TRUE(faulty.failed());
        EXPECT_EQ(error, FaultyConnection::injectedError());
        // The password was right and the database was at fault, so neither throttle may hold it
        // against the user. A sum of zero means that both tables are empty.
        EXPECT_EQ(fresh.userThrottle().size() + fresh.addressThrottle().size(), 0);
        EXPECT_EQ(fresh.sessionCount(), 0);
    }
}

TEST_P(Sessions, IdleAndAgeEndSessions)
{
    store.setIdleMs(60000);
    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    const QByteArray token = lastSession.token;

    clockMs += 60000; // exactly the idle time: still alive
    ASSERT_TRUE(store.find(token, &conn()));
    // Used every minute, it still ends seven days after the login.
    const qint64 loginMs = lastSession.createdMs;
    // Steps a minute at a time as long as the next step stays within the maximum age. Seven days
    // are 10080 minutes and one has passed already, so the loop runs 10079 times and its last use
    // falls exactly on the limit, where the session must still be alive.
    while (clockMs + 60000 - loginMs <= SessionStore::maximumSessionAgeMs) {
        clockMs += 60000;
        ASSERT_TRUE(store.find(token, &conn())) << (clockMs - loginMs);
    }
    // The session was used 1 ms ago, so only its age can end it, not idleness.
    clockMs = loginMs + SessionStore::maximumSessionAgeMs + 1;
    EXPECT_FALSE(store.find(token, &conn()));
    // The failed find() has also removed the session from the store.
    EXPECT_EQ(store.sessionCount(), 0);

    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    // One millisecond more than the idle time, against the exact 60000 that was still accepted
    // above.
    clockMs += 60001;
    EXPECT_FALSE(store.find(lastSession.token, &conn()));
}

TEST_P(Sessions, ChangesReachSessionsAtTheirNextUse)
{
    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    const QByteArray token = lastSession.token;

    changeUser(QStringLiteral("alice"), {QStringLiteral("readers")}, false);
    // The same token, without a new login, now brings the rights of the new group.
    std::optional<LoginSession> found = store.find(token, &conn());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->rights.Allows(QStringLiteral("parts"), CDBRightRead));
    EXPECT_FALSE(found->rights.Allows(QStringLiteral("parts"), CDBRightAdd));

    // Without a connection a stale session cannot be brought up to date, so it ends.
    store.raiseChangeCount();
    EXPECT_FALSE(store.find(token, nullptr));

    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    // Disabling the account ends the session that is already open, at its next use.
    changeUser(QStringLiteral("alice"), {QStringLiteral("readers")}, true);
    EXPECT_FALSE(store.find(lastSession.token, &conn()));
}

TEST_P(Sessions, DropSessionsKeepsOnlyTheGivenToken)
{
    // The name begins with "alice", so a match on the beginning of the name would wrongly end this
    // session too.
    addUser(QStringLiteral("Alice2"), {});
    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    const QByteArray mine = lastSession.token;
    ASSERT_EQ(login(QStringLiteral("alice"), password), SessionStore::LoggedIn);
    const QByteArray other = lastSession.token;
    ASSERT_EQ(login(QStringLiteral("alice2"), password), SessionStore::LoggedIn);
    const QByteArray someoneElse = lastSession.token;

    store.dropSessions(QStringLiteral("alice"), mine);
    EXPECT_TRUE(store.find(mine, &conn()));
    EXPECT_FALSE(store.find(other, &conn()));
    EXPECT_TRUE(store.find(someoneElse, &conn()));

    // Given neither a name nor a token to keep, it ends the two sessions that are left.
    store.dropSessions(QString(), QByteArray());
    EXPECT_EQ(store.sessionCount(), 0);
}

TEST_P(Sessions, UnknownNameCostsAboutAsMuchAsAWrongPassword)
{
    login(QStringLiteral("nobody"), password); // makes the stand-in hash once
    // The quickest of a few tries of each, so a busy machine does not decide the outcome.
    qint64 known = std::numeric_limits<qint64>::max();
    qint64 unknown = std::numeric_limits<qint64>::max();
    QElapsedTimer timer;
    // Three tries stay below the limits: nobody reaches 4 failures with the one above, alice 3,
    // and the address 7 of 20. With five tries nobody would run into the block, and a refused
    // login says nothing about the cost of a check.
    for (int i = 0; i < 3; ++i) {
        timer.start();
        login(QStringLiteral("alice"), wrongPassword);
        // restart() returns the time so far and starts anew, so the unknown name is timed from
        // here.
        known = qMin(known, timer.restart());
        login(QStringLiteral("nobody"), password);
        unknown = qMin(unknown, timer.elapsed());
    }
    // Fails only if the unknown name is answered more than four times faster: with 40 ms for the
    // known one, 10 ms still pass. Without a comparable cost, the time alone would tell which
    // names exist.
    EXPECT_GE(unknown * 4, known) << "known " << known << " ms, unknown " << unknown << " ms";
}

TEST(SessionToken, SixtyFourLowerCaseHexCharacters)
{
    // 64 hex digits stand for 32 bytes, and two calls must not give the same ones.
    const QByteArray a = SessionStore::newToken();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(a)).hasMatch());
    EXPECT_NE(a, SessionStore::newToken());
}
