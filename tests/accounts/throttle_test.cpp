/*
 * Tests the two counters behind the login limits, without a server or a database. LoginThrottle
 * counts failures under a key and blocks for half a minute from the latest one; LoginAttemptLimit
 * counts every attempt of an address in a window that starts with the first. Times are passed in
 * as plain numbers, so each limit is tested at its exact millisecond. Both tables have a fixed
 * size, and the tests fill them to see which entry gives way to a new one.
 */
#include "server/accounts/loginthrottle.h"

#include <gtest/gtest.h>

namespace {

// The literal is split because a hex escape takes in every hex digit that follows: written in one
// piece, the digits of the address would become part of the separator.
const QString key = QStringLiteral("alice\x1f"
                                   "192.0.2.7");

// Records all the failures at the same moment, so that moment is also the time of the last one.
void fail(LoginThrottle &throttle, const QString &k, int times, qint64 at)
{
    for (int i = 0; i < times; ++i)
        throttle.recordFailure(k, at);
}

} // namespace

TEST(LoginThrottleKey, NameIsTrimmedAndFoldedButAddressIsKept)
{
    struct Case
    {
        QString name;
        QString address;
        QString expected;
    };
    // Folding must reach beyond ASCII, as the accented capital shows, and trimming removes tabs as
    // well as spaces. An empty name still gets its separator.
    const Case cases[] = {
        {QStringLiteral("alice"), QStringLiteral("192.0.2.7"), key},
        {QStringLiteral("  ALICE\t"), QStringLiteral("192.0.2.7"), key},
        {QStringLiteral("Alice"), QStringLiteral("192.0.2.8"),
         QStringLiteral("alice\x1f"
                        "192.0.2.8")},
        {QStringLiteral("\u00c9MILE"), QStringLiteral("::1"), QStringLiteral("\u00e9mile\x1f::1")},
        {QString(), QStringLiteral("::1"), QStringLiteral("\x1f::1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(loginThrottleKey(c.name, c.address), c.expected) << c.name.toStdString();
}

TEST(LoginThrottle, BlocksAtTheLimitForHalfAMinuteAfterTheLastFailure)
{
    struct Case
    {
        const char *what;
        int failures;
        qint64 askedAfterMs; // after the last failure
        bool blocked;
        qint64 waitMs;
    };
    // The wait is 30000 less the time since the last failure: 30000 - 12345 = 17655. At 29999 one
    // millisecond is left and at 30000 the block is over. Failures past the limit do not lengthen
    // it.
    const Case cases[] = {
        {"below the limit", 4, 0, false, 0},           {"at the limit", 5, 0, true, 30000},
        {"just inside the window", 5, 29999, true, 1}, {"window over", 5, 30000, false, 0},
        {"past the limit", 9, 12345, true, 17655},     {"no entry", 0, 0, false, 0},
    };
    for (const Case &c : cases) {
        LoginThrottle throttle(5);
        const qint64 t0 = 1700000000000;
        fail(throttle, key, c.failures, t0);
        EXPECT_EQ(throttle.isBlocked(key, t0 + c.askedAfterMs), c.blocked) << c.what;
        EXPECT_EQ(throttle.waitMs(key, t0 + c.askedAfterMs), c.waitMs) << c.what;
    }
}

TEST(LoginThrottle, FailureAfterTheWindowRenewsTheBlockAndClearForgets)
{
    LoginThrottle throttle(5);
    const qint64 t0 = 1000000;
    fail(throttle, key, 5, t0);
    // The block has ended but the count stays at 5, which is why the next line needs just one more
    // failure to block again.
    ASSERT_FALSE(throttle.isBlocked(key, t0 + 30000));
    throttle.recordFailure(key, t0 + 30000);
    // The half minute now runs from the sixth failure, up to but not including t0 + 60000.
    EXPECT_TRUE(throttle.isBlocked(key, t0 + 59999));
    EXPECT_EQ(throttle.failures(key), 6);

    throttle.clear(key);
    // Without the clear this moment would lie inside the renewed block.
    EXPECT_FALSE(throttle.isBlocked(key, t0 + 30001));
    EXPECT_FALSE(throttle.contains(key));
    throttle.recordFailure(key, t0 + 30002);
    // Counting starts again at 1 instead of going on to 7.
    EXPECT_EQ(throttle.failures(key), 1);
}

TEST(LoginThrottle, KeysAreExactTexts)
{
    LoginThrottle throttle(2);
    fail(throttle, key, 2, 0);
    EXPECT_TRUE(throttle.isBlocked(key, 1));
    // The throttle itself does not fold case; keys must come ready-made from loginThrottleKey().
    EXPECT_FALSE(throttle.isBlocked(key.toUpper(), 1));
    // This address only begins with the blocked one, so a comparison by prefix would block it by
    // mistake.
    EXPECT_FALSE(throttle.isBlocked(QStringLiteral("alice\x1f"
                                                   "192.0.2.70"),
                                    1));
}

TEST(LoginThrottle, PruneForgetsEntriesOlderThanAnHour)
{
    LoginThrottle throttle(5);
    const qint64 now = 10000000;
    // One millisecond over the hour is forgotten, while the next entry, exactly an hour old,
    // stays.
    throttle.recordFailure(QStringLiteral("old"), now - 3600001);
    throttle.recordFailure(QStringLiteral("edge"), now - 3600000);
    throttle.recordFailure(QStringLiteral("new"), now - 1);
    throttle.prune(now);
    EXPECT_FALSE(throttle.contains(QStringLiteral("old")));
    EXPECT_TRUE(throttle.contains(QStringLiteral("edge")));
    EXPECT_TRUE(throttle.contains(QStringLiteral("new")));
    EXPECT_EQ(throttle.size(), 2);
}

// Filling the table must not switch the throttle off for the keys that come after.
TEST(LoginThrottle, FullTableMakesRoomByDroppingTheOldestEntry)
{
    LoginThrottle throttle(5);
    const qint64 t0 = 5000000;
    // Each entry is a millisecond younger than the one before, so it is certain which is the
    // oldest.
    for (int i = 0; i < LoginThrottle::tableSize; ++i)
        throttle.recordFailure(QStringLiteral("filler%1").arg(i), t0 + i);
    ASSERT_EQ(throttle.size(), LoginThrottle::tableSize);

    const qint64 later = t0 + LoginThrottle::tableSize;
    // Only the first of these five failures needs a place, and it costs filler0 its own; the other
    // four find the key there. That is why filler1 is still present.
    fail(throttle, key, 5, later);
    EXPECT_TRUE(throttle.isBlocked(key, later + 1));
    EXPECT_EQ(throttle.size(), LoginThrottle::tableSize);
    EXPECT_FALSE(throttle.contains(QStringLiteral("filler0")));
    EXPECT_TRUE(throttle.contains(QStringLiteral("filler1")));

    // A key already there still counts without pushing anybody out.
    throttle.recordFailure(QStringLiteral("filler1"), later + 2);
    EXPECT_EQ(throttle.failures(QStringLiteral("filler1")), 2);
    EXPECT_TRUE(throttle.contains(QStringLiteral("filler2")));
    EXPECT_EQ(throttle.size(), LoginThrottle::tableSize);

    // The next new key pushes out the oldest left, which is filler2 now, not the renewed filler1.
    throttle.recordFailure(QStringLiteral("another"), later + 3);
    // Age goes by the last failure: filler1 was renewed at later + 2, which leaves filler2 as the
    // oldest.
    EXPECT_FALSE(throttle.contains(QStringLiteral("filler2")));
    EXPECT_TRUE(throttle.contains(QStringLiteral("filler1")));
    EXPECT_TRUE(throttle.isBlocked(key, later + 4));
}

TEST(LoginAttemptLimit, CountsEveryAttemptPerAddressInItsWindow)
{
    // Three attempts in 1000 ms.
    LoginAttemptLimit limit(3, 1000);
    const qint64 start = 50000;
    for (int i = 0; i < 3; ++i) {
        // Asking for the wait must not count as an attempt, or the loop would run out before its
        // third allow().
        EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.1"), start + i * 100), 0) << i;
        EXPECT_TRUE(limit.allow(QStringLiteral("192.0.2.1"), start + i * 100)) << i;
    }
    EXPECT_FALSE(limit.allow(QStringLiteral("192.0.2.1"), start + 300));
    // Reckoned from the first attempt: 1000 - 300 = 700, although the latest one allowed was only
    // 100 ms ago.
    EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.1"), start + 300), 700);
    // Refusals do not stretch the window, and other addresses have their own.
    EXPECT_FALSE(limit.allow(QStringLiteral("192.0.2.1"), start + 999));
    EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.1"), start + 999), 1);
    EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.2"), start + 999), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.allow(QStringLiteral("192.0.2.2"), start + 999)) << i;
    EXPECT_FALSE(limit.allow(QStringLiteral("192.0.2.2"), start + 999));
    // This address began at start + 999, so its full 1000 ms lie ahead while the other's window is
    // about to end.
    EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.2"), start + 999), 1000);
    EXPECT_EQ(limit.waitMs(QStringLiteral("192.0.2.1"), start + 1000), 0) << "its window has ended";
    // The window starts at the first attempt; after it the address starts afresh.
    EXPECT_TRUE(limit.allow(QStringLiteral("192.0.2.1"), start + 1000));
    EXPECT_TRUE(limit.allow(QStringLiteral("192.0.2.1"), start + 1001));
    EXPECT_TRUE(limit.allow(QStringLiteral("192.0.2.1"), start + 1002));
    EXPECT_FALSE(limit.allow(QStringLiteral("192.0.2.1"), start + 1003));

    // The second address's window began at start + 999 and is over after exactly 1000 ms; the
    // first one's new window began 1 ms later and has 1 ms to go.
    limit.prune(start + 1999);
    EXPECT_TRUE(limit.contains(QStringLiteral("192.0.2.1")));
    EXPECT_FALSE(limit.contains(QStringLiteral("192.0.2.2")));
    EXPECT_EQ(limit.size(), 1);
}

TEST(LoginAttemptLimit, AFullTableDropsEndedWindowsThenTheOldest)
{
    // With a single attempt allowed, a second allow() is refused exactly when the address is still
    // in the table with a live window.
    LoginAttemptLimit limit(1, 1000);
    const int size = LoginAttemptLimit::tableSize;
    // Half the table in windows that have ended, half in live ones ("live 0" the oldest).
    for (int i = 0; i < size / 2; ++i)
        ASSERT_TRUE(limit.allow(QStringLiteral("old %1").arg(i), 0));
    // The first one starts a millisecond before the rest, which makes it the only oldest; the
    // others share their times in groups of ten.
    for (int i = 0; i < size / 2; ++i)
        ASSERT_TRUE(limit.allow(QStringLiteral("live %1").arg(i), i == 0 ? 4999 : 5000 + i / 10));
    ASSERT_EQ(limit.size(), size);
    // At 5900 the windows begun at 0 ended long ago, while the one from 4999 is 901 ms old and
    // still running.
    EXPECT_TRUE(limit.allow(QStringLiteral("new"), 5900));
    // All the ended windows go at once, not just one to make room: the live half and the newcomer
    // remain.
    EXPECT_EQ(limit.size(), size / 2 + 1);
    EXPECT_FALSE(limit.contains(QStringLiteral("old 0")));
    EXPECT_FALSE(limit.allow(QStringLiteral("live 0"), 5900)); // still counted

    // With only live windows left, a new address pushes out the oldest one.
    for (int i = 0; limit.size() < size; ++i)
        ASSERT_TRUE(limit.allow(QStringLiteral("more %1").arg(i), 5950));
    // At 5960 the oldest window is 961 ms old, so none has ended and a live one has to give way.
    EXPECT_TRUE(limit.allow(QStringLiteral("newest"), 5960));
    EXPECT_EQ(limit.size(), size);
    EXPECT_FALSE(limit.contains(QStringLiteral("live 0")));
    EXPECT_TRUE(limit.contains(QStringLiteral("live 1")));
}
