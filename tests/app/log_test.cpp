/*
 * Checks how the server's log escapes message text and how it creates, appends to, reopens, shares
 * and closes its file. The file tests install the log into a temporary folder, send messages
 * through the ordinary Qt logging calls and read the file back from disk. The log is state of the
 * whole process, so a test has to install it before logging, and the fixture shuts it down again
 * before the next test runs.
 */
#include "server/app/log.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// A file that cannot be opened gives the same empty string as an empty one, so a test that needs
// the file to exist has to look for text in it.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tab, newline and carriage return get their short names; other escaped characters become \x and
// at least two lowercase hex digits, so 0x07 gives \x07 and 0x2028 gives \x2028. A backslash, a
// no-break space and an emoji stay. U+E0041 and the emoji each take two QChars, so escaping has to
// go by whole code points: a single surrogate does not tell which of the two it belongs to.
TEST(LogEscape, EveryMessageStaysOnOneLine)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain \\ text"), QStringLiteral("plain \\ text")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\\tb\\nc\\rd")},
        {QStringLiteral("bell") + QChar(0x07), QStringLiteral("bell\\x07")},
        {QString(QChar(0x00)) + QChar(0x0b) + QChar(0x0c) + QChar(0x1f) + QChar(0x7f),
         QStringLiteral("\\x00\\x0b\\x0c\\x1f\\x7f")},
        {QString(QChar(0x85)) + QChar(0x2028) + QChar(0x2029), QStringLiteral("\\x85\\x2028\\x2029")},
        {QStringLiteral("ä€") + QChar(0xa0), QStringLiteral("ä€") + QChar(0xa0)},
        // Invisible and direction-changing characters would make a line read as it is not.
        {QStringLiteral("user ") + QChar(0x202e) + QStringLiteral("gpj.exe"), QStringLiteral("user \\x202egpj.exe")},
        {QString(QChar(0x200b)) + QChar(0x200f) + QChar(0x2066) + QChar(0x2069) + QChar(0xfeff),
         QStringLiteral("\\x200b\\x200f\\x2066\\x2069\\xfeff")},
        {QStringLiteral("tag ") + QString::fromUcs4(U"\U000E0041"), QStringLiteral("tag \\xe0041")},
        {QString::fromUcs4(U"emoji \U0001F600 kept"), QString::fromUcs4(U"emoji \U0001F600 kept")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeLogText(c.in), c.out) << c.in.toStdString();
}

class LogFile : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the log lets go of its file while the temporary
    // folder still exists. It also follows tests that shut the log down themselves or whose
    // install failed, so a shutdown without an open log must be harmless.
    void TearDown() override { Log::shutdown(); }
    QString install(const QString &name)
    {
        path = dir.filePath(name);
        QString error;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(Log::install(LogOptions{false, path}, error)) << error.toStdString();
        return path;
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(LogFile, WritesOneLinePerMessageWithTimeAndLevel)
{
    // Neither "new" nor "new/folder" exists yet, so install has to create both levels.
    install(QStringLiteral("new/folder/server.log"));
    qDebug("debug text");
    qInfo("two\nlines");
    qWarning("warned");
    qCritical("failed");
    // Skipping empty parts drops the piece after the last newline; four lines would otherwise
    // count as five.
    const QStringList lines = readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The level is captured as exactly five characters, which is why INFO and WARN carry a
    // trailing blank in the table below.
    const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(.{5})\] (.*)$)"));
    const struct
    {
        const char *level;
        const char *text;
    } expected[] = {{"DEBUG", "debug text"}, {"INFO ", "two\\nlines"}, {"WARN ", "warned"}, {"ERROR", "failed"}};
    for (int i = 0; i < 4; ++i) {
        const auto match = shape.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), QString::fromUtf8(expected[i].level));
        EXPECT_EQ(match.captured(2), QString::fromUtf8(expected[i].text));
    }
}

TEST_F(LogFile, IsReadableByTheServersAccountOnlyAndEscapesFormatCharacters)
{
    install(QStringLiteral("made/server.log"));
    // Without noquote() QDebug would add quotes and escape the character itself, and the log's own
    // escaping would not be tested.
    qWarning().noquote() << QStringLiteral("name ") + QChar(0x202e) + QStringLiteral("cba");
    EXPECT_TRUE(readText(path).endsWith(QStringLiteral("] name \\x202ecba\n")));
    // Qt can also report flags for the current user; the mask leaves just owner, group and others
    // to compare.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther
                                              | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The owner needs the execute bit on the folder to reach files inside it.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("made"))).permissions() & everyone,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(LogFile, AppendsToAnExistingFile)
{
    path = dir.filePath(QStringLiteral("server.log"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\n");
    // Closing flushes the earlier line to disk before the log opens the same file.
    old.close();
    install(QStringLiteral("server.log"));
    qInfo("later");
    const QString text = readText(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("earlier line\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("] later\n")));
}

TEST_F(LogFile, ReopenStartsANewFileAfterARename)
{
    install(QStringLiteral("server.log"));
    qInfo("before");
    const QString moved = dir.filePath(QStringLiteral("server.log.1"));
    ASSERT_TRUE(QFile::rename(path, moved));
    // The open file follows the rename, so this line still goes to server.log.1 until reopen()
    // opens the old path afresh.
    qInfo("still old");
    Log::reopen();
    qInfo("after");
    EXPECT_TRUE(readText(moved).contains(QStringLiteral("still old")));
    EXPECT_FALSE(readText(moved).contains(QStringLiteral("after")));
    const QString fresh = readText(path);
    EXPECT_TRUE(fresh.contains(QStringLiteral("] after\n")));
    EXPECT_FALSE(fresh.contains(QStringLiteral("before")));
}

TEST_F(LogFile, UnopenableFileFailsWithItsReason)
{
    const QString blocked = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file where the folder should be: no user can make the log there.
    const QString wanted = blocked + QStringLiteral("/server.log");
    QString error;
    EXPECT_FALSE(Log::install(LogOptions{false, wanted}, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot open log file %1: ").arg(wanted))) << error.toStdString();
    // Something must follow the prefix: the system's reason, whose wording is left open.
    EXPECT_GT(error.size(), QStringLiteral("cannot open log file %1: ").arg(wanted).size());
}

TEST_F(LogFile, ConcurrentLinesNeverMix)
{
    install(QStringLiteral("server.log"));
    const QString a(200, QLatin1Char('a'));
    const QString b(200, QLatin1Char('b'));
    auto writer = [](const QString &text) {
        for (int i = 0; i < 200; ++i)
            qInfo().noquote() << text;
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    first.join();
    second.join();
    const QStringList lines = readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 400);
    // Each line must end in 200 equal letters right after the level, so a line cut or interleaved
    // by the other thread fails here, even if the count of 400 is right.
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("] ") + a) || line.endsWith(QStringLiteral("] ") + b));
}

TEST_F(LogFile, ShutdownStopsWriting)
{
    install(QStringLiteral("server.log"));
    Log::shutdown();
    qInfo("not logged");
    EXPECT_FALSE(readText(path).contains(QStringLiteral("not logged")));
}

} // namespace
