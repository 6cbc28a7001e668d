/*
 * Checks the platform layer: argument quoting and names, reading a password line from a pipe or
 * terminal, and the process's event handler with its stop request. The password tests work on real
 * descriptors, which Pipe and Terminal close when they go out of scope. The event tests record
 * what the handler receives in a list under a mutex, because a stop request arrives on a watcher
 * thread. A process holds one handler at a time, so the fixture removes it after each test.
 */
#include "server/app/platform.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(PlatformText, QuoteArgumentFollowsTheWindowsSplittingRule)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"plain", "plain"},
        {"C:\\dir\\file", "C:\\dir\\file"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"C:\\with space\\", "\"C:\\with space\\\\\""},
        {"x y\\\\", "\"x y\\\\\\\\\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Platform::quoteArgument(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PlatformText, StopEventNameAndErrorText)
{
    EXPECT_EQ(Platform::stopEventName(QStringLiteral("Shop")), QStringLiteral("VellartServer.Shop.Stop"));
    // An empty instance name falls back to VellartServer, hence the doubled word.
    EXPECT_EQ(Platform::stopEventName(QString()), QStringLiteral("VellartServer.VellartServer.Stop"));
    EXPECT_EQ(Platform::stopEventName(QStringLiteral("a\\b/c")), QStringLiteral("VellartServer.a_b_c.Stop"));
    const QString text = Platform::systemErrorText(ENOENT);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" (error %1)").arg(ENOENT))) << text.toStdString();
    // The system's own message has to stand before the number, and the next check wants its final
    // full stop cut off. ENOENT is 2 on Linux, so the text ends in " (error 2)".
    EXPECT_FALSE(text.startsWith(QStringLiteral(" (error")));
    EXPECT_FALSE(text.contains(QStringLiteral(". (error")));
}

struct Pipe
{
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Nobody reads yet while the tests write, so the bytes have to fit the pipe's buffer; more
    // would block the test.
    void write(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(fds[1], bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Closing the writing end is what gives the reader its end of input. The -1 keeps the
    // destructor from closing the same number twice, when it might already belong to another
    // descriptor.
    void closeWriter()
    {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(PlatformPassword, FromAPipeReadsOneLineWithoutPrompt)
{
    Pipe input;
    Pipe prompt;
    // The literal is split because "c" is a hex digit: written in one piece, \xA9c would be read
    // as a single escape.
    input.write("s\xC3\xA9"
                "cret\r\nsecond\r\n");
    input.closeWriter();
    // Tells an empty line from the end of input, which both return an empty string.
    bool any = false;
    EXPECT_EQ(Platform::readPasswordFrom(input.fds[0], prompt.fds[1], QStringLiteral("Password: "), true, any),
              QStringLiteral("s\u00e9cret"));
    EXPECT_TRUE(any);
    // The second line must still be in the pipe, so the reader may not swallow bytes beyond the
    // line it returns.
    EXPECT_EQ(Platform::readPasswordFrom(input.fds[0], prompt.fds[1], QString(), true, any), QStringLiteral("second"));
    EXPECT_TRUE(any);
    EXPECT_EQ(Platform::readPasswordFrom(input.fds[0], prompt.fds[1], QString(), true, any), QString());
    EXPECT_FALSE(any); // end of input
    ::fcntl(prompt.fds[0], F_SETFL, O_NONBLOCK);
    char c;
    // The writing end is still open and the pipe does not block, so an empty pipe gives -1; a
    // written prompt would give 1.
    EXPECT_EQ(::read(prompt.fds[0], &c, 1), -1); // no prompt was written

    Pipe empty;
    empty.write("\n");
    EXPECT_EQ(Platform::readPasswordFrom(empty.fds[0], prompt.fds[1], QString(), true, any), QString());
    EXPECT_TRUE(any); // an empty line is something read
    EXPECT_EQ(Platform::readPasswordFrom(-1, prompt.fds[1], QString(), true, any), QString());
    EXPECT_FALSE(any);
}

// A terminal made for the test: what the reader echoes shows up on the controlling side.
struct Terminal
{
    // If a step fails, slave stays -1 and the test skips itself. O_NOCTTY keeps the new terminal
    // from becoming the controlling terminal of the test process.
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    // Leaves the master non-blocking, so the loop ends as soon as nothing more is waiting.
    QByteArray drain()
    {
        QByteArray all;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[256];
        ssize_t got;
        while ((got = ::read(master, buffer, sizeof buffer)) > 0)
            all.append(buffer, int(got));
        return all;
    }
    int master = -1;
    int slave = -1;
};

TEST(PlatformPassword, OnATerminalHidesTheInputOnlyWhenAsked)
{
    for (const bool hide : {true, false}) {
        Terminal terminal;
        if (terminal.slave < 0)
            GTEST_SKIP() << "no pseudo terminal available";
        termios before;
        ASSERT_EQ(::tcgetattr(terminal.slave, &before), 0);
        ASSERT_TRUE(before.c_lflag & ECHO);
        bool any = false;
        QString line;
        // The read blocks until a line is complete, so it runs on its own thread while this one
        // does the typing. The variables line and any may be looked at only after join().
        std::thread reader([&] {
            line = Platform::readPasswordFrom(terminal.slave, terminal.slave, QStringLiteral("Password for bob: "),
                                              hide, any);
        });
        // Type only once the reader has set the terminal up, as a person would after the prompt.
        QDeadlineTimer deadline(10000);
        QByteArray shown;
        while (!shown.contains("Password for bob: ") && !deadline.hasExpired()) {
            pollfd ready{terminal.master, POLLIN, 0};
            ::poll(&ready, 1, 10);
            termios now;
            ::tcgetattr(terminal.slave, &now);
            // With hide set, output is collected only while echo is off, so finding the prompt
            // also proves that typing may start. Without hide it is collected at once.
            if (!hide || !(now.c_lflag & ECHO))
                shown += terminal.drain();
        }
        // Seven bytes: p, w, two for the a-umlaut, a blank, 1 and the carriage return that the
        // Enter key sends.
        ASSERT_EQ(::write(terminal.master, "pw\xC3\xA4 1\r", 7), 7);
        reader.join();
        shown += terminal.drain();
        EXPECT_TRUE(any);
        EXPECT_EQ(line, QStringLiteral("pw\u00e4 1"));
        EXPECT_EQ(shown.contains("pw"), !hide) << shown.toStdString();
        termios after;
        ASSERT_EQ(::tcgetattr(terminal.slave, &after), 0);
        EXPECT_TRUE(after.c_lflag & ECHO) << "echo is switched on again";
    }
}

// The event handler of this test process: one instance name of its own, events recorded.
class PlatformEvents : public ::testing::Test
{
protected:
    // The handler captures this fixture, so it has to go before the mutex and the list are
    // destroyed. A test may already have removed it.
    void TearDown() override { Platform::removeEventHandler(); }

    bool install(QString &error)
    {
        return Platform::installEventHandler(
            [this](Platform::Event event) {
                std::lock_guard<std::mutex> lock(mutex);
                events.push_back(event);
            },
            name, error);
    }
    // Returns a copy, so callers compare it without holding the lock.
    std::vector<Platform::Event> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Keeps Qt's event loop running while it waits, for ten seconds at most, and counts once more
    // at the end.
    bool waitForEvents(size_t count)
    {
        QDeadlineTimer deadline(10000);
        while (received().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return received().size() >= count;
    }

    // Random for each test, so that test processes running side by side do not stop each other.
    const QString name = QStringLiteral("unit-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    std::mutex mutex;
    std::vector<Platform::Event> events;
};

TEST_F(PlatformEvents, OneHandlerPerProcessAndEventsReachIt)
{
    QString error;
    ASSERT_TRUE(install(error)) << error.toStdString();
    EXPECT_FALSE(install(error));
    EXPECT_EQ(error, QStringLiteral("event handler already installed"));

    Platform::raiseEvent(Platform::Event::Reload);
    // No waiting here: raiseEvent() has run the handler by the time it returns.
    EXPECT_EQ(received(), std::vector<Platform::Event>({Platform::Event::Reload}));

    // --stop from elsewhere reaches the handler through the watcher thread.
    QString message;
    ASSERT_TRUE(Platform::requestStop(name, QString(), message)) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("stop requested for instance '%1'").arg(name));
    // Two, because the Reload from above is still in the list.
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(received().back(), Platform::Event::Stop);
    EXPECT_TRUE(Platform::stopRequested());

    Platform::removeEventHandler();
    EXPECT_FALSE(Platform::requestStop(name, QString(), message));
    EXPECT_EQ(message, QStringLiteral("no running console/hidden instance named '%1' in this session (a service is "
                                      "stopped with: sc stop %1)")
                           .arg(name));
}

TEST_F(PlatformEvents, StopWithoutHandlerWaitsForTheNextInstall)
{
    Platform::raiseEvent(Platform::Event::Reload); // dropped: nobody to reload
    // A stop must not get lost while the program is still starting: it is kept, and install() has
    // delivered it by the time it returns.
    Platform::raiseEvent(Platform::Event::Stop);
    QString error;
    ASSERT_TRUE(install(error)) << error.toStdString();
    EXPECT_EQ(received(), std::vector<Platform::Event>({Platform::Event::Stop}));
}

} // namespace
