#include "qrreading.h"
#include "setup/linuxservermachine.h"
#include "setup/serversetup.h"
#include "shared/setupcode.h"
#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

// The real setup program, started as a user starts it: on a display of its own, over an
// instance with the real server program.

namespace {

const QString Title = QStringLiteral("Vellart Inventory Server");

QString configBinary()
{
    return QStringLiteral(VELLART_CONFIG_BINARY);
}

// The tests run no event loop, so a QProcess learns that its program ended, and takes in what
// the program wrote, only while it is waited for: this lets it, without waiting.
bool stillRuns(QProcess &process)
{
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(0);
    return process.state() != QProcess::NotRunning;
}

// What the program wrote to its sanitizer report (the sanitized build sends the reports to files
// named after the process), empty when there is none.
QString sanitizerReport(qint64 pid)
{
    QString report;
    for (const char *variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QRegularExpressionMatch path =
            QRegularExpression(QStringLiteral("(?:^|:)log_path=([^:]+)")).match(qEnvironmentVariable(variable));
        QFile file(QStringLiteral("%1.%2").arg(path.captured(1)).arg(pid));
        if (path.hasMatch() && file.open(QIODevice::ReadOnly))
            report += QString::fromLocal8Bit(file.read(8192));
    }
    return report;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// An X server of its own (1280 x 1024 unless the test says) for the test, gone with it.
class VirtualDisplay
{
public:
    bool start(QString &error, const QString &screen = QStringLiteral("1280x1024x24"))
    {
        // -noreset: by default the server resets whenever its last client goes, and a client
        // that is still connecting then (the program at its start, while xdotool comes and goes
        // looking for its window) loses its connection.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!xvfb.waitForStarted(10000)) {
            error = xvfb.errorString();
            return false;
        }
        // It writes its display number when it takes connections.
        QByteArray number;
        if (!waitUntil(
                [&] {
                    xvfb.waitForReadyRead(100);
                    number += xvfb.readAllStandardOutput();
                    return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
                },
                20000)
            || !number.contains('\n')) {
            error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb.readAllStandardError());
            return false;
        }
        name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    ~VirtualDisplay()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus on a display of the test's own; trying one anyway leaves an allocation
        // in libdbus that LeakSanitizer reports in the sanitized build.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return environment;
    }

    bool running() { return stillRuns(xvfb); }

    // A tool's output on this display, trimmed; empty when it failed.
    QString run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QString();
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // The first window whose name is exactly the text, waited for.
    QString findWindow(const QString &windowName, int timeoutMs = 60000) const
    {
        return findWindowMatching(QStringLiteral("^%1$").arg(QRegularExpression::escape(windowName)), timeoutMs);
    }

    // A dialog's window: its title, and the program's name after it when the title does not end
    // with that already.
    QString findDialog(const QString &title, int timeoutMs = 60000) const
    {
        return findWindowMatching(QStringLiteral("^%1( |$)").arg(QRegularExpression::escape(title)), timeoutMs);
    }

    // The visible windows whose names match the pattern, as they are now.
    QStringList windows(const QString &pattern) const
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString findWindowMatching(const QString &pattern, int timeoutMs) const
    {
        QString id;
        waitUntil(
            [&] {
                id = windows(pattern).value(0);
                return !id.isEmpty();
            },
            timeoutMs);
        return id;
    }

    // The process that shows the window (0 when unknown).
    qint64 windowPid(const QString &window) const
    {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}).toLongLong();
    }

    // Keys typed into the window, as a user types them.
    void press(const QString &window, const QStringList &keys) const
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        run(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
    }

    void type(const QString &window, const QString &text) const
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), text});
    }

    bool screenshot(const QString &path) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        return process.waitForFinished(30000) && process.exitCode() == 0 && QFile::exists(path);
    }

    // The window's place and size as the X server has them.
    QRect geometry(const QString &window) const
    {
        const QString text = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        const QRegularExpression pattern(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            return QRect();
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    }

    QString name;

private:
    QProcess xvfb;
};

// Not blank: far more than the one colour of an empty screen.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

QRect rectOf(const QJsonValue &value)
{
    const QJsonArray rect = value.toArray();
    return QRect(rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(), rect.at(3).toInt());
}

std::string describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

class ConfigProgram : public ::testing::Test
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool", "import", "zbarimg"}); }

    // Skips the test when a tool it needs is missing.
    void startDisplay(std::initializer_list<const char *> tools, const QString &screen = QStringLiteral("1280x1024x24"))
    {
        for (const char *tool : tools) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        }
        QString error;
        ASSERT_TRUE(display.start(error, screen)) << error.toStdString();
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    void startProgram(const QStringList &arguments)
    {
        program.setProcessEnvironment(display.environment());
        program.start(configBinary(), arguments);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Why a window waited for is not there: whether the program still runs, the windows that are
    // shown, and what the program wrote.
    std::string notShown()
    {
        const qint64 pid = program.processId();
        const bool runs = stillRuns(program);
        QString state = QStringLiteral("runs");
        if (!runs)
            state = program.exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("ended by signal %1").arg(program.exitCode())
                        : QStringLiteral("ended with %1").arg(program.exitCode());
        if (runs) {
            // Busy starting or waiting for something: its CPU so far and where it sleeps.
            const QString proc = QStringLiteral("/proc/%1/").arg(program.processId());
            QFile stat(proc + QStringLiteral("stat"));
            QFile wchan(proc + QStringLiteral("wchan"));
            if (stat.open(QIODevice::ReadOnly)) {
                // After the name in brackets: the state, and at 11 and 12 the user and system ticks.
                const QList<QByteArray> fields = stat.readAll().split(')').constLast().trimmed().split(' ');
                if (fields.size() > 12)
                    state += QStringLiteral(" (state %1, CPU %2 + %3 ticks)")
                                 .arg(QString::fromLatin1(fields.at(0)), QString::fromLatin1(fields.at(11)),
                                      QString::fromLatin1(fields.at(12)));
            }
            if (wchan.open(QIODevice::ReadOnly))
                state += QStringLiteral(", waiting in %1").arg(QString::fromLatin1(wchan.readAll()));
        }
        QStringList names;
        for (const QString &window : display.windows(QStringLiteral(".")))
            names << display.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
        return QStringLiteral("the program %1; the display %2; windows shown: %3; it wrote: %4%5")
            .arg(state, display.running() ? QStringLiteral("runs") : QStringLiteral("has ended"),
                 names.join(QStringLiteral(", ")), QString::fromLocal8Bit(program.readAllStandardError()),
                 sanitizerReport(pid))
            .toStdString();
    }

    // Screenshots until one passes the check, or the last one after 60 s.
    QImage screenshotUntil(const QString &name, const std::function<bool(const QString &)> &check)
    {
        const QString path = shots.filePath(name);
        waitUntil([&] { return display.screenshot(path) && check(path); }, 60000);
        return QImage(path);
    }

    // The program started with the probe that writes down where its widgets are.
    void startProbedProgram(const QStringList &arguments)
    {
        QProcessEnvironment environment = display.environment();
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VELLART_PROBE_PLUGINS));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                           QStringLiteral("vellartwindowprobe:") + shots.filePath(QStringLiteral("probe.json")));
        program.setProcessEnvironment(environment);
        program.start(configBinary(), arguments);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // The main window as the probe saw it last, once its layout has stopped changing (it is
    // fitted after it shows): the same three times in a row.
    QJsonObject settledWindow()
    {
        QJsonObject last;
        int same = 0;
        waitUntil(
            [&] {
                QFile file(shots.filePath(QStringLiteral("probe.json")));
                QJsonObject now;
                if (file.open(QIODevice::ReadOnly)) {
                    for (const QJsonValue window : QJsonDocument::fromJson(file.readAll()).array())
                        if (window[QStringLiteral("title")].toString() == Title)
                            now = window.toObject();
                }
                same = !now.isEmpty() && now == last ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            60000);
        return last;
    }

    // The main window as the probe sees it, waited for until the check passes (the last one seen
    // when it never does).
    QJsonObject probedWindowUntil(const std::function<bool(const QJsonObject &)> &check, int timeoutMs = 60000)
    {
        QJsonObject seen;
        waitUntil(
            [&] {
                QFile file(shots.filePath(QStringLiteral("probe.json")));
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                for (const QJsonValue window : QJsonDocument::fromJson(file.readAll()).array())
                    if (window[QStringLiteral("title")].toString() == Title)
                        seen = window.toObject();
                return !seen.isEmpty() && check(seen);
            },
            timeoutMs);
        return seen;
    }

    // Kept when the test failed, or always with VELLART_KEEP_SCREENSHOTS=1, so a person can look.
    void keepScreenshotsToLookAt()
    {
        if (!::testing::Test::HasFailure() && qEnvironmentVariableIntValue("VELLART_KEEP_SCREENSHOTS") != 1)
            return;
        shots.setAutoRemove(false);
        std::cout << "screenshots in " << shots.path().toStdString() << std::endl;
    }

    VirtualDisplay display;
    QProcess program;
    QTemporaryDir shots;
};

TEST_F(ConfigProgram, WindowShowsTheSetupCodeOfTheInstance)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess instance;
    QString error;
    ASSERT_TRUE(instance.useDatabase(testsupport::DbBackend::Sqlite, &error)) << error.toStdString();
    const quint16 port = testsupport::freeTcpPort();
    const QString name = QStringLiteral("ConfigProgramTest-%1").arg(QCoreApplication::applicationPid());
    instance.writeServerIni("[Server]\nName=" + name.toUtf8()
                            + "\nLogFile=logs/server.log\n[Https]\nAddress=0.0.0.0\nPort=" + QByteArray::number(port)
                            + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                            + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");

    startProgram(
        {QStringLiteral("--data-dir"), instance.folder(), QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();
    EXPECT_EQ(display.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}), Title);
    QStringList urls;
    for (const QHostAddress &address : usableAddresses()) {
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        urls << QStringLiteral("https://%1:%2").arg(host).arg(port);
    }
    if (urls.isEmpty()) {
        const QImage shot = screenshotUntil(QStringLiteral("window.png"),
                                            [](const QString &path) { return colourCount(QImage(path)) > 8; });
        EXPECT_GT(colourCount(shot), 8);
        GTEST_SKIP() << "this machine is in no network, so there is no setup code to show";
    }
    const QString fingerprint = sha256Hex(QSslCertificate::fromPath(certs.rsaChain).value(0).toDer());
    // On a busy machine the window may not have painted yet: look again until the code reads.
    QByteArray read;
    const QImage shot = screenshotUntil(QStringLiteral("window.png"),
                                        [&](const QString &path) { return readQrCodeFile(path, read, error); });
    ASSERT_FALSE(read.isEmpty()) << error.toStdString();
    EXPECT_EQ(shot.size(), QSize(1280, 1024));
    EXPECT_GT(colourCount(shot), 8);
    EXPECT_EQ(QString::fromUtf8(read), setupCode(urls, fingerprint));
}

TEST_F(ConfigProgram, UnreadableSettingsAreToldAndEndTheProgram)
{
    QTemporaryDir empty;
    startProgram({QStringLiteral("--data-dir"), empty.filePath(QStringLiteral("nothing")), QStringLiteral("--program"),
                  testsupport::serverBinary()});
    const QString box = display.findWindow(Title);
    ASSERT_FALSE(box.isEmpty()) << notShown();
    const QImage shot = screenshotUntil(QStringLiteral("message.png"),
                                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
    EXPECT_GT(colourCount(shot), 8);
    // A message box, not the main window.
    const QString geometry = display.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), box});
    EXPECT_FALSE(geometry.contains(QLatin1String("520x860"))) << geometry.toStdString();
    EXPECT_TRUE(stillRuns(program));

    display.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
}

// A small screen: the uninstall question for three servers with long names fits on it, and
// Escape ends the program with nothing removed.
class SmallScreenProgram : public ConfigProgram
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool", "import"}, QStringLiteral("640x400x24")); }

    // The window lies wholly inside the screen (the fitting runs after a dialog is shown: it is
    // waited for), and what it shows there is not blank.
    void expectInsideTheScreen(const QString &window, const QString &shotName)
    {
        const QRect screen(0, 0, 640, 400);
        QRect geometry;
        waitUntil(
            [&] {
                geometry = display.geometry(window);
                return screen.contains(geometry);
            },
            20000);
        EXPECT_TRUE(screen.contains(geometry)) << shotName.toStdString() << ": " << geometry.x() << "," << geometry.y()
                                               << " " << geometry.width() << "x" << geometry.height();
        if (!screen.contains(geometry))
            return;
        const QImage shot = screenshotUntil(shotName, [&](const QString &path) {
            return colourCount(QImage(path).copy(geometry)) > 8;
        });
        EXPECT_EQ(shot.size(), screen.size());
        EXPECT_GT(colourCount(shot.copy(geometry)), 8) << shotName.toStdString();
    }
};

TEST_F(SmallScreenProgram, UninstallQuestionFitsAndEscapeRemovesNothing)
{
    QTemporaryDir root;
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QString primary = root.filePath(QStringLiteral("Server"));
    const QString server = root.filePath(QStringLiteral("program/VellartServer"));
    ASSERT_TRUE(write(server, "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(write(root.filePath(QStringLiteral("program/Uninstall Vellart Inventory Server.exe")), "x"));
    const QByteArray longName = "A server with a rather long name for the workshop and the shop";
    ASSERT_TRUE(write(primary + QStringLiteral("/VellartServer.ini"),
                      "[Server]\nName=VellartServer\nServerName=" + longName + " one\n"));
    for (const char *folder : {"Two", "Three"})
        ASSERT_TRUE(write(root.filePath(QStringLiteral("Servers/%1/VellartServer.ini").arg(QLatin1String(folder))),
                          "[Server]\nName=" + QByteArray(folder) + "\nServerName=" + longName + " " + QByteArray(folder)
                              + "\n"));

    startProgram(
        {QStringLiteral("--uninstall"), QStringLiteral("--data-dir"), primary, QStringLiteral("--program"), server});
    const QString window = display.findWindow(QStringLiteral("Uninstall Vellart Inventory Server"));
    ASSERT_FALSE(window.isEmpty()) << notShown();
    // The fitting runs after the dialog is shown: wait until it lies inside.
    QRect geometry;
    waitUntil(
        [&] {
            geometry = display.geometry(window);
            return QRect(0, 0, 640, 400).contains(geometry);
        },
        20000);
    EXPECT_TRUE(QRect(0, 0, 640, 400).contains(geometry))
        << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x" << geometry.height();
    const QImage shot = screenshotUntil(QStringLiteral("uninstall.png"),
                                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
    EXPECT_EQ(shot.size(), QSize(640, 400));
    EXPECT_GT(colourCount(shot), 8);

    display.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(primary + QStringLiteral("/VellartServer.ini")));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("Servers/Two/VellartServer.ini"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("program/VellartServer"))));
    if (::testing::Test::HasFailure())
        shots.setAutoRemove(false);
}

// The main window's dialogs, opened from the keyboard as a user opens them: the advanced
// settings, and from there the Add Another Server dialog; Escape leaves that without adding.
TEST_F(SmallScreenProgram, AdvancedAndAddServerDialogsFit)
{
    QTemporaryDir root;
    const QString primary = root.filePath(QStringLiteral("Server"));
    const QString server = root.filePath(QStringLiteral("program/VellartServer"));
    testsupport::writeFile(server, "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    testsupport::writeFile(primary + QStringLiteral("/VellartServer.ini"),
                           "[Server]\nName=VellartServer\nServerName=The workshop\n");

    startProgram({QStringLiteral("--data-dir"), primary, QStringLiteral("--program"), server});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();

    display.press(window, {QStringLiteral("alt+d")});
    const QString advanced = display.findDialog(QStringLiteral("Advanced Server Settings"));
    ASSERT_FALSE(advanced.isEmpty()) << notShown();
    expectInsideTheScreen(advanced, QStringLiteral("advanced.png"));

    display.press(advanced, {QStringLiteral("alt+n")});
    const QString add = display.findDialog(QStringLiteral("Add Another Server"));
    ASSERT_FALSE(add.isEmpty()) << notShown();
    expectInsideTheScreen(add, QStringLiteral("add.png"));

    display.press(add, {QStringLiteral("Escape")});
    EXPECT_TRUE(
        waitUntil([&] { return display.windows(QStringLiteral("^Add Another Server( |$)")).isEmpty(); }, 20000));
    EXPECT_TRUE(stillRuns(program));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Servers"))));
    if (::testing::Test::HasFailure())
        shots.setAutoRemove(false);
}

// A server added through the window, over a real instance tree with the real installation
// script beside the built server program: its window opens for it, and started there it
// answers on its port.
class AddServerProgram : public ConfigProgram
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool"}); }

    void TearDown() override
    {
        // Never leave the added server or its window behind.
        if (added) {
            QString error;
            EXPECT_TRUE(
                LinuxServerMachine(LinuxServerMachine::Limits{30000, 100, 30000}).stopService(added->service(), error))
                << error.toStdString();
        }
        if (secondWindowPid > 0)
            ::kill(pid_t(secondWindowPid), SIGKILL);
        ConfigProgram::TearDown();
    }

    // The instance tree: a member, so that it is still there when the server is stopped.
    QTemporaryDir root;
    std::unique_ptr<ServerSetup> added;
    qint64 secondWindowPid = 0;
};

TEST_F(AddServerProgram, AddedServerStartsInItsOwnWindowAndAnswers)
{
    const QString setupScript =
        QFileInfo(testsupport::serverBinary()).absolutePath() + QStringLiteral("/setup-server.sh");
    ASSERT_TRUE(QFile::exists(setupScript)) << setupScript.toStdString();
    const QString primary = root.filePath(QStringLiteral("Server"));
    // "Only this PC" is then the last network choice of the dialog.
    testsupport::writeFile(primary + QStringLiteral("/VellartServer.ini"),
                           "[Server]\nName=VellartServer\n[Https]\nAddress=127.0.0.1\n");
    const quint16 port = testsupport::freeTcpPort();
    ASSERT_NE(port, 0);
    const QString name = QStringLiteral("Shop %1").arg(QCoreApplication::applicationPid());

    // The window it opens inherits the output: into a file, which outlives this program (a
    // pipe closed with it would end the new window at its first warning).
    const QString output = root.filePath(QStringLiteral("output.txt"));
    program.setStandardOutputFile(output);
    program.setStandardErrorFile(output, QIODevice::Append);
    const auto said = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    startProgram({QStringLiteral("--data-dir"), primary, QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << said();
    const qint64 firstPid = program.processId();

    display.press(window, {QStringLiteral("alt+d")});
    const QString advanced = display.findDialog(QStringLiteral("Advanced Server Settings"));
    ASSERT_FALSE(advanced.isEmpty()) << said();
    display.press(advanced, {QStringLiteral("alt+n")});
    const QString add = display.findDialog(QStringLiteral("Add Another Server"));
    ASSERT_FALSE(add.isEmpty()) << said();
    display.press(add, {QStringLiteral("alt+n")});
    display.type(add, name);
    display.press(add,
                  {QStringLiteral("alt+w"), QStringLiteral("End"), QStringLiteral("alt+p"), QStringLiteral("ctrl+a")});
    display.type(add, QString::number(port));
    display.press(add, {QStringLiteral("alt+a")});

    // The window opens the new server's window and ends.
    ASSERT_TRUE(program.waitForFinished(120000)) << said();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << said();
    const auto servers = ServerSetup::instances(primary);
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers.at(1).serverName, name);
    EXPECT_EQ(servers.at(1).port, int(port));
    const QString newDir = root.filePath(QStringLiteral("Servers/") + servers.at(1).serviceName);
    added = std::make_unique<ServerSetup>(newDir, testsupport::serverBinary());
    QString error;
    ASSERT_TRUE(added->load(error)) << error.toStdString();
    EXPECT_EQ(added->httpsSettings().address, QStringLiteral("127.0.0.1"));

    QString second;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString &id : display.windows(QStringLiteral("^%1$").arg(QRegularExpression::escape(Title)))) {
                const qint64 pid = display.windowPid(id);
                if (pid > 0 && pid != firstPid) {
                    second = id;
                    secondWindowPid = pid;
                    return true;
                }
            }
            return false;
        },
        60000))
        << said();
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(secondWindowPid));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    const qsizetype dataDirAt = arguments.indexOf("--data-dir");
    ASSERT_GE(dataDirAt, 0);
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(arguments.value(dataDirAt + 1))).canonicalFilePath().toStdString(),
              QFileInfo(newDir).canonicalFilePath().toStdString());

    display.press(second, {QStringLiteral("alt+s")});
    const QByteArray pem = added->certificatePem(error);
    ASSERT_FALSE(pem.isEmpty()) << error.toStdString();
    int status = 0;
    waitUntil(
        [&] {
            testsupport::HttpsClient client(port);
            client.setCaCertificates(QSslCertificate::fromData(pem));
            client.setPeerVerifyName(QStringLiteral("localhost"));
            status = client.get("/api/health").status;
            return status == 200;
        },
        120000);
    EXPECT_EQ(status, 200) << added->lastStartFailure().toStdString();
    EXPECT_EQ(LinuxServerMachine().serviceState(added->service()), ServerMachine::ServiceState::Running);
}

// The minimum size the window declares to the display (its size hints), invalid when none.
QSize declaredMinimum(const VirtualDisplay &display, const QString &window)
{
    const QString hints =
        display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// The window's geometry once it has stopped changing (the fitting runs after it is shown).
QRect settledGeometry(const VirtualDisplay &display, const QString &window)
{
    QRect last;
    int same = 0;
    waitUntil(
        [&] {
            const QRect now = display.geometry(window);
            same = now == last && now.isValid() ? same + 1 : 0;
            last = now;
            return same >= 3;
        },
        20000);
    return last;
}

// The dialogs whose problem line shows grow to hold it, and the main window at the minimum it
// declares still shows its setup code readably; the screenshots are kept for a look.
class ReadableProgram : public ConfigProgram
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool", "import", "xprop"}); }

    // A dialog opened by the keys, its name field given a text with a ";": the dialog is taller
    // afterwards than before, and lies within the screen.
    void expectGrowsForItsProblem(const QString &opener, const QStringList &openKeys, const QString &title,
                                  const QStringList &fieldKeys, const QString &shotName)
    {
        display.press(opener, openKeys);
        const QString dialog = display.findDialog(title);
        ASSERT_FALSE(dialog.isEmpty()) << title.toStdString();
        const QRect before = settledGeometry(display, dialog);
        display.press(dialog, fieldKeys);
        display.type(dialog, QStringLiteral("Shop; Two"));
        QRect after;
        waitUntil(
            [&] {
                after = display.geometry(dialog);
                return after.height() > before.height();
            },
            20000);
        after = settledGeometry(display, dialog);
        EXPECT_GT(after.height(), before.height())
            << title.toStdString() << ": " << before.width() << "x" << before.height() << " then " << after.width()
            << "x" << after.height();
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(after));
        const QImage shot =
            screenshotUntil(shotName, [](const QString &path) { return colourCount(QImage(path)) > 8; });
        EXPECT_GT(colourCount(shot.copy(after)), 8);
        display.press(dialog, {QStringLiteral("Escape")});
        waitUntil([&] { return display.windows(QStringLiteral("^%1( |$)").arg(title)).isEmpty(); }, 20000);
    }
};

TEST_F(ReadableProgram, DialogsGrowForTheirProblemLinesAndTheWindowAtItsMinimumShowsItsCode)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    QTemporaryDir root;
    const QString primary = root.filePath(QStringLiteral("Server"));
    const QString server = root.filePath(QStringLiteral("program/VellartServer"));
    testsupport::writeFile(server, "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    testsupport::writeFile(primary + QStringLiteral("/VellartServer.ini"),
                           "[Server]\nName=VellartServer\nServerName=The workshop\n[Https]\nAddress=0.0.0.0\n"
                           "Port=9443\nCertificate="
                               + certs.rsaChain.toUtf8() + "\n[Discovery]\nEnabled=false\n");
    startProgram({QStringLiteral("--data-dir"), primary, QStringLiteral("--program"), server});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();

    expectGrowsForItsProblem(window, {QStringLiteral("alt+n")}, QStringLiteral("Rename the Server"), {},
                             QStringLiteral("rename.png"));
    display.press(window, {QStringLiteral("alt+d")});
    const QString advanced = display.findDialog(QStringLiteral("Advanced Server Settings"));
    ASSERT_FALSE(advanced.isEmpty());
    expectGrowsForItsProblem(advanced, {QStringLiteral("alt+n")}, QStringLiteral("Add Another Server"),
                             {QStringLiteral("alt+n")}, QStringLiteral("add.png"));

    // The main window made as small as it says it may be.
    const QSize minimum = declaredMinimum(display, window);
    ASSERT_TRUE(minimum.isValid());
    EXPECT_LE(minimum.height(), 1024);
    display.run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window, QString::number(minimum.width()),
                                            QString::number(minimum.height())});
    waitUntil([&] { return display.geometry(window).size() == minimum; }, 20000);
    EXPECT_EQ(display.geometry(window).size(), minimum);
    if (usableAddresses().isEmpty()) {
        screenshotUntil(QStringLiteral("minimum.png"),
                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
    } else {
        QByteArray read;
        QString error;
        screenshotUntil(QStringLiteral("minimum.png"),
                        [&](const QString &path) { return readQrCodeFile(path, read, error) && !read.isEmpty(); });
        EXPECT_TRUE(read.startsWith(setupCodePrefix)) << error.toStdString();
    }
    keepScreenshotsToLookAt();
}

// The real program at its first start - a new instance with the real server program, no login
// yet - on the screens of laptops and of a desktop: the window and every button lie wholly on
// the screen, and every button, text and the setup code show whole. On the low screens the code
// stands beside its texts; on the high one below them, as it always did.
struct FirstStartScreen
{
    const char *name;
    QSize size;
    bool codeBeside;
};

void PrintTo(const FirstStartScreen &screen, std::ostream *out)
{
    *out << screen.name;
}

class FirstStartProgram : public ConfigProgram,
                          public ::testing::WithParamInterface<std::tuple<FirstStartScreen, testsupport::DbBackend>>
{
protected:
    const FirstStartScreen &screenCase() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        const QSize size = screenCase().size;
        startDisplay({"Xvfb", "xdotool", "import"}, QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()));
    }
};

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstStartProgram,
    ::testing::Combine(::testing::Values(FirstStartScreen{"Laptop1366x768", QSize(1366, 768), true},
                                         FirstStartScreen{"Laptop1024x768", QSize(1024, 768), true},
                                         FirstStartScreen{"Desktop1920x1080", QSize(1920, 1080), false}),
                       ::testing::ValuesIn(testsupport::AllBackends())),
    [](const ::testing::TestParamInfo<FirstStartProgram::ParamType> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + testsupport::BackendName(std::get<1>(info.param));
    });

TEST_P(FirstStartProgram, WindowAndEveryButtonOnTheScreen)
{
    VELLART_REQUIRE_BACKEND(std::get<1>(GetParam()));
    const QRect screen(QPoint(0, 0), screenCase().size);
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess instance;
    QString error;
    ASSERT_TRUE(instance.useDatabase(std::get<1>(GetParam()), &error)) << error.toStdString();
    const quint16 port = testsupport::freeTcpPort();
    instance.writeServerIni("[Server]\nName=FirstStart-" + QByteArray::number(QCoreApplication::applicationPid())
                            + "\nLogFile=logs/server.log\n[Https]\nAddress=0.0.0.0\nPort=" + QByteArray::number(port)
                            + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                            + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
    startProbedProgram(
        {QStringLiteral("--data-dir"), instance.folder(), QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();
    const QJsonObject seen = settledWindow();
    ASSERT_FALSE(seen.isEmpty()) << "the probe saw no window: " << notShown();

    // The window with its frame, as the X server and as the program have it.
    const QRect geometry = display.geometry(window);
    EXPECT_TRUE(screen.contains(geometry)) << "the window at " << describe(geometry);
    EXPECT_TRUE(screen.contains(rectOf(seen[QStringLiteral("frame")])))
        << "its frame at " << describe(rectOf(seen[QStringLiteral("frame")]));

    QStringList buttons;
    QRect connectText;
    QRect code;
    for (const QJsonValue widget : seen[QStringLiteral("widgets")].toArray()) {
        const QString kind = widget[QStringLiteral("class")].toString();
        const QString name = widget[QStringLiteral("name")].toString();
        const QString text = widget[QStringLiteral("text")].toString();
        const QRect rect = rectOf(widget[QStringLiteral("rect")]);
        const QRect shown = rectOf(widget[QStringLiteral("shown")]);
        const std::string what =
            (kind + QLatin1Char(' ') + name + QStringLiteral(" \"") + text.left(40) + QStringLiteral("\" at "))
                .toStdString()
            + describe(rect);
        const bool button = kind == QLatin1String("QPushButton") || kind == QLatin1String("QCheckBox");
        if (button)
            buttons << QString(text).remove(QLatin1Char('&'));
        if (kind == QLatin1String("QLabel") && text.isEmpty())
            continue;
        if (button || kind == QLatin1String("QLabel") || name == QLatin1String("setupCode")) {
            EXPECT_TRUE(screen.contains(rect)) << what << " is off the screen";
            EXPECT_EQ(shown, rect) << what << " shows only " << describe(shown);
        }
        if (kind == QLatin1String("QLabel")) {
            EXPECT_TRUE(widget[QStringLiteral("whole")].toBool()) << what << " is cut";
        }
        if (name == QLatin1String("connectText"))
            connectText = rect;
        if (name == QLatin1String("setupCode"))
            code = rect;
    }
    for (const char *expected : {"Save the Certificate for Another PC...", "Advanced...", "Close", "Rename...",
                                 "Start the Server", "Backup Folder...", "Create Login", "Show the password"})
        EXPECT_TRUE(buttons.contains(QLatin1String(expected)))
            << expected << " not shown; shown: " << buttons.join(QStringLiteral(", ")).toStdString();

    // A code when this machine is in a network: where it stands, and that it reads whole.
    if (usableAddresses().isEmpty()) {
        screenshotUntil(QStringLiteral("first-start.png"),
                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
    } else {
        ASSERT_TRUE(code.isValid() && connectText.isValid()) << "no setup code shown";
        if (screenCase().codeBeside)
            EXPECT_GT(code.left(), connectText.right())
                << "code " << describe(code) << ", text " << describe(connectText);
        else
            EXPECT_GT(code.top(), connectText.bottom())
                << "code " << describe(code) << ", text " << describe(connectText);
        QByteArray read;
        const QImage shot = screenshotUntil(QStringLiteral("first-start.png"), [&](const QString &path) {
            return readQrCodeFile(path, read, error) && !read.isEmpty();
        });
        EXPECT_EQ(shot.size(), screen.size());
        EXPECT_TRUE(read.startsWith(setupCodePrefix)) << error.toStdString();
    }
    keepScreenshotsToLookAt();
}

// The port named twice in the settings, and again under a key and in a section of another
// letter case, which the server's settings reader on this system takes for other ones: the
// window shows, puts into the setup code and changes the one the server uses. The server set to
// one address of this PC: that address is the one named for the desktop app here, and the
// server answers there after Save and Restart.
class ConfigProgramOnBackend : public ConfigProgram, public ::testing::WithParamInterface<testsupport::DbBackend>
{ };

INSTANTIATE_TEST_SUITE_P(Backends, ConfigProgramOnBackend, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(ConfigProgramOnBackend, PortNamedTwiceIsTheOneTheServerUses)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    const QList<QHostAddress> addresses = usableAddresses();
    if (addresses.isEmpty())
        GTEST_SKIP() << "this machine is in no network, so there is no setup code to read";
    const QHostAddress address = addresses.first();
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess instance;
    QString error;
    ASSERT_TRUE(instance.useDatabase(GetParam(), &error)) << error.toStdString();
    // Three ports, none of them taken, each another.
    const quint16 unused = testsupport::freeTcpPort();
    quint16 used = testsupport::freeTcpPort();
    while (used == unused)
        used = testsupport::freeTcpPort();
    quint16 chosen = testsupport::freeTcpPort();
    while (chosen == used || chosen == unused)
        chosen = testsupport::freeTcpPort();
    quint16 otherCase = testsupport::freeTcpPort();
    while (otherCase == used || otherCase == unused || otherCase == chosen)
        otherCase = testsupport::freeTcpPort();
    const QString name = QStringLiteral("PortTwiceTest-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QString::fromStdString(testsupport::BackendName(GetParam())));
    instance.writeServerIni("[Server]\nName=" + name.toUtf8() + "\nLogFile=logs/server.log\n[Https]\nAddress="
                            + address.toString().toUtf8() + "\nPort=" + QByteArray::number(unused)
                            + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                            + "\nPort=" + QByteArray::number(used) + "\nport=" + QByteArray::number(otherCase)
                            + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n[https]\nPort="
                            + QByteArray::number(otherCase) + "\n");
    ServerSetup setup(instance.folder(), testsupport::serverBinary());
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    ASSERT_TRUE(machine.startService(setup.service(), error)) << error.toStdString();
    // Never leave the server behind.
    const auto stopAtTheEnd = qScopeGuard([&] {
        QString ignored;
        machine.stopService(setup.service(), ignored);
    });
    const auto answers = [&](quint16 port) {
        testsupport::HttpsClient client(port, true, address);
        client.setCaCertificates(certs.rootCertificates());
        client.setPeerVerifyName(QStringLiteral("localhost"));
        return client.get("/api/health").status == 200;
    };
    ASSERT_TRUE(answers(used));
    const QString fingerprint = sha256Hex(QSslCertificate::fromPath(certs.rsaChain).value(0).toDer());
    const auto codeFor = [&](quint16 port) {
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        return setupCode({QStringLiteral("https://%1:%2").arg(host).arg(port)}, fingerprint);
    };

    startProgram(
        {QStringLiteral("--data-dir"), instance.folder(), QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();
    QByteArray read;
    screenshotUntil(QStringLiteral("before.png"), [&](const QString &path) {
        return readQrCodeFile(path, read, error) && QString::fromUtf8(read) == codeFor(used);
    });
    EXPECT_EQ(QString::fromUtf8(read), codeFor(used)) << error.toStdString();

    // Another port, saved and the server restarted from the advanced settings.
    display.press(window, {QStringLiteral("alt+d")});
    const QString advanced = display.findDialog(QStringLiteral("Advanced Server Settings"));
    ASSERT_FALSE(advanced.isEmpty());
    display.press(advanced, {QStringLiteral("alt+p"), QStringLiteral("ctrl+a")});
    display.type(advanced, QString::number(chosen));
    display.press(advanced, {QStringLiteral("alt+s")});
    display.press(advanced, {QStringLiteral("alt+r")});
    EXPECT_TRUE(waitUntil([&] { return answers(chosen); }, 60000)) << setup.lastStartFailure().toStdString();
    EXPECT_FALSE(answers(used));
    // What the dialog said, for a person to look at.
    if (::testing::Test::HasFailure())
        screenshotUntil(QStringLiteral("advanced.png"),
                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
    display.press(advanced, {QStringLiteral("Escape")});
    screenshotUntil(QStringLiteral("after.png"), [&](const QString &path) {
        return readQrCodeFile(path, read, error) && QString::fromUtf8(read) == codeFor(chosen);
    });
    EXPECT_EQ(QString::fromUtf8(read), codeFor(chosen)) << error.toStdString();
    keepScreenshotsToLookAt();
}

// The README's command, run from the checkout: the data folder and the server program named
// relative to it, as build/VellartServerConfig --data-dir data --program build-run/VellartServer
// names them. The first login is made and the server started with them.
TEST_P(ConfigProgramOnBackend, ReadmeCommandWithRelativePathsMakesTheLoginAndStartsTheServer)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    // The checkout: the server program in build-run/, the settings in data/ (the database's
    // beside the checkout, one folder up from them).
    testsupport::ServerProcess checkout;
    QString error;
    ASSERT_TRUE(checkout.useDatabase(GetParam(), &error)) << error.toStdString();
    ASSERT_TRUE(QDir(checkout.folder()).mkpath(QStringLiteral("build-run")));
    ASSERT_TRUE(QFile::link(testsupport::serverBinary(), checkout.filePath(QStringLiteral("build-run/VellartServer"))));
    const quint16 port = testsupport::freeTcpPort();
    const QString name = QStringLiteral("ReadmeCommandTest-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QString::fromStdString(testsupport::BackendName(GetParam())));
    testsupport::writeFile(checkout.filePath(QStringLiteral("data/VellartServer.ini")),
                           "[Server]\nName=" + name.toUtf8()
                               + "\nLogFile=logs/server.log\n[Https]\nAddress=127.0.0.1\nPort="
                               + QByteArray::number(port) + "\nCertificate=" + certs.rsaChain.toUtf8()
                               + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                               + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=../VellartDB.ini\n");
    ServerSetup setup(checkout.filePath(QStringLiteral("data")),
                      checkout.filePath(QStringLiteral("build-run/VellartServer")));
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    const auto stopAtTheEnd = qScopeGuard([&] {
        QString ignored;
        LinuxServerMachine(LinuxServerMachine::Limits{30000, 100, 30000}).stopService(setup.service(), ignored);
    });

    program.setWorkingDirectory(checkout.folder());
    startProgram({QStringLiteral("--data-dir"), QStringLiteral("data"), QStringLiteral("--program"),
                  QStringLiteral("build-run/VellartServer")});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();

    const QString password = QStringLiteral("a good password 7");
    display.press(window, {QStringLiteral("alt+u"), QStringLiteral("ctrl+a")});
    display.type(window, QStringLiteral("owner"));
    display.press(window, {QStringLiteral("alt+p")});
    display.type(window, password);
    display.press(window, {QStringLiteral("alt+a")});
    display.type(window, password);
    display.press(window, {QStringLiteral("alt+c")});
    QStringList admins;
    EXPECT_TRUE(
        waitUntil([&] { return setup.listAdmins(admins, error) && admins.contains(QStringLiteral("owner")); }, 60000))
        << admins.join(QStringLiteral(", ")).toStdString() << " " << error.toStdString();

    display.press(window, {QStringLiteral("alt+s")});
    int status = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            testsupport::HttpsClient client(port);
            client.setCaCertificates(certs.rootCertificates());
            client.setPeerVerifyName(QStringLiteral("localhost"));
            status = client.get("/api/health").status;
            return status == 200;
        },
        60000))
        << status << " " << setup.lastStartFailure().toStdString();
    EXPECT_EQ(LinuxServerMachine().serviceState(setup.service()), ServerMachine::ServiceState::Running);
    if (::testing::Test::HasFailure()) {
        screenshotUntil(QStringLiteral("window.png"),
                        [](const QString &path) { return colourCount(QImage(path)) > 8; });
        keepScreenshotsToLookAt();
    }
}

// The probed widget of that object name, empty when the window shows none.
QJsonObject probedWidget(const QJsonObject &window, const QString &name)
{
    for (const QJsonValue widget : window[QStringLiteral("widgets")].toArray())
        if (widget[QStringLiteral("name")].toString() == name)
            return widget.toObject();
    return QJsonObject();
}

// On a screen so low that the window's body scrolls, the service line that grows after the
// window was laid out (the log tells of a failed start, the line says it on its next refresh)
// shows whole: every line of it, as tall as its text and not cut by the scroll area.
class ScrollingProgram : public ConfigProgram
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool", "import"}, QStringLiteral("1024x600x24")); }
};

TEST_F(ScrollingProgram, StatusThatGrowsLaterShowsWhole)
{
    // With a certificate: the setup code makes the window too high for the screen.
    if (usableAddresses().isEmpty())
        GTEST_SKIP() << "this machine is in no network, so there is no setup code to make the window scroll";
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    QTemporaryDir root;
    const QString dataDir = root.filePath(QStringLiteral("Server"));
    const QString server = root.filePath(QStringLiteral("program/VellartServer"));
    testsupport::writeFile(server, "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray name = "ScrollingTest-" + QByteArray::number(QCoreApplication::applicationPid());
    testsupport::writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                           "[Server]\nName=" + name
                               + "\nServerName=The workshop\nLogFile=logs/server.log\n"
                                 "[Https]\nAddress=0.0.0.0\nPort=9443\nCertificate="
                               + certs.rsaChain.toUtf8() + "\n[Discovery]\nEnabled=false\n");
    testsupport::writeFile(dataDir + QStringLiteral("/logs/server.log"), "VellartServer 1.0 starting (pid 1)\n");
    startProbedProgram({QStringLiteral("--data-dir"), dataDir, QStringLiteral("--program"), server});
    ASSERT_FALSE(display.findWindow(Title).isEmpty()) << notShown();
    ASSERT_FALSE(settledWindow().isEmpty()) << "the probe saw no window: " << notShown();

    testsupport::writeFile(dataDir + QStringLiteral("/logs/server.log"),
                           "VellartServer 1.0 starting (pid 1)\nstart-up failed: cannot listen on HTTPS "
                           "192.0.2.7:9443: The address is not available - waited 120 s for it\n");
    probedWindowUntil([](const QJsonObject &window) {
        return probedWidget(window, QStringLiteral("serverStatus"))[QStringLiteral("text")].toString().contains(
            QLatin1String("did not have the address"));
    });
    const QJsonObject seen = settledWindow();
    const QJsonObject status = probedWidget(seen, QStringLiteral("serverStatus"));
    ASSERT_TRUE(status[QStringLiteral("text")].toString().contains(QLatin1String("did not have the address 192.0.2.7")))
        << status[QStringLiteral("text")].toString().toStdString();
    bool scrolls = false;
    for (const QJsonValue widget : seen[QStringLiteral("widgets")].toArray())
        scrolls = scrolls || widget[QStringLiteral("name")].toString() == QLatin1String("dialogFitScroll");
    EXPECT_TRUE(scrolls) << "the window's body does not scroll at this size";
    // Taller than one line, whole, and inside the scroll area's view at the window's top.
    const QRect rect = rectOf(status[QStringLiteral("rect")]);
    EXPECT_GT(rect.height(), 2 * QFontMetrics(QFont()).height()) << describe(rect);
    EXPECT_TRUE(status[QStringLiteral("whole")].toBool()) << "the status is cut: " << describe(rect);
    EXPECT_EQ(rectOf(status[QStringLiteral("shown")]), rect)
        << "the status shows only " << describe(rectOf(status[QStringLiteral("shown")])) << " of " << describe(rect);
    for (const QJsonValue widget : seen[QStringLiteral("widgets")].toArray()) {
        if (widget[QStringLiteral("class")].toString() == QLatin1String("QLabel")
            && !widget[QStringLiteral("text")].toString().isEmpty()) {
            EXPECT_TRUE(widget[QStringLiteral("whole")].toBool())
                << widget[QStringLiteral("name")].toString().toStdString() << " is cut";
        }
    }
    screenshotUntil(QStringLiteral("status.png"), [](const QString &path) { return colourCount(QImage(path)) > 8; });
    keepScreenshotsToLookAt();
}

// A real program on a display of its own with the probe in it, a screen of the usual size.
class ProbedProgram : public ConfigProgram
{
protected:
    void SetUp() override { startDisplay({"Xvfb", "xdotool", "import"}); }

    QString probedText(const QJsonObject &window, const char *name)
    {
        return probedWidget(window, QString::fromLatin1(name))[QStringLiteral("text")].toString();
    }
};

// The window of a second data folder whose settings took the instance name of the first (as
// every folder of the run script once did), opened while the first folder's server runs: it
// says that a server of another folder holds the name, not that its own runs, and its Advanced
// dialog's Stop does not stop that server.
TEST_F(ProbedProgram, ServerOfAnotherFolderIsNotTakenForThisOnes)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess first;
    QString error;
    ASSERT_TRUE(first.useDatabase(testsupport::DbBackend::Sqlite, &error)) << error.toStdString();
    const quint16 port = testsupport::freeTcpPort();
    const QByteArray name = "OtherFolderTest-" + QByteArray::number(QCoreApplication::applicationPid());
    first.writeServerIni("[Server]\nName=" + name
                         + "\nLogFile=logs/server.log\n[Https]\nAddress=127.0.0.1\nPort=" + QByteArray::number(port)
                         + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                         + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
    ServerSetup setup(first.folder(), testsupport::serverBinary());
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    ASSERT_TRUE(machine.startService(setup.service(), error)) << error.toStdString();
    const auto stopAtTheEnd = qScopeGuard([&] {
        QString ignored;
        machine.stopService(setup.service(), ignored);
    });
    const auto firstAnswers = [&] {
        testsupport::HttpsClient client(port);
        client.setCaCertificates(certs.rootCertificates());
        client.setPeerVerifyName(QStringLiteral("localhost"));
        return client.get("/api/health").status == 200;
    };
    ASSERT_TRUE(firstAnswers());

    QTemporaryDir second;
    testsupport::writeFile(second.filePath(QStringLiteral("VellartServer.ini")),
                           "[Server]\nName=" + name + "\nLogFile=logs/server.log\n[Https]\nAddress=127.0.0.1\nPort="
                               + QByteArray::number(testsupport::freeTcpPort()) + "\n[Discovery]\nEnabled=false\n");
    startProbedProgram(
        {QStringLiteral("--data-dir"), second.path(), QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();
    const QJsonObject seen = settledWindow();
    EXPECT_EQ(probedText(seen, "serverStatus"),
              ServerMachine::serviceStateText(ServerMachine::ServiceState::OtherInstance));

    display.press(window, {QStringLiteral("alt+d")});
    const QString advanced = display.findDialog(QStringLiteral("Advanced Server Settings"));
    ASSERT_FALSE(advanced.isEmpty()) << notShown();
    display.press(advanced, {QStringLiteral("alt+o")});
    display.press(advanced, {QStringLiteral("alt+r")});
    // What a stop would have done by now, had it been asked for.
    QThread::sleep(3);
    EXPECT_TRUE(firstAnswers()) << "the first folder's server was stopped from the second one's window";
    EXPECT_EQ(machine.serviceState(setup.service()), ServerMachine::ServiceState::Running);
    screenshotUntil(QStringLiteral("advanced.png"), [](const QString &path) { return colourCount(QImage(path)) > 8; });
    keepScreenshotsToLookAt();
}

// Set to an address this PC does not have: the window says so before the start, shows no setup
// code for it, and Start the Server says it again at once, the window answering all the while;
// it never says at once that the server is starting and that it did not start.
TEST_F(ProbedProgram, AddressThisPcDoesNotHaveIsToldBeforeTheStart)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess instance;
    QString error;
    ASSERT_TRUE(instance.useDatabase(testsupport::DbBackend::Sqlite, &error)) << error.toStdString();
    const QByteArray name = "MissingAddressTest-" + QByteArray::number(QCoreApplication::applicationPid());
    instance.writeServerIni("[Server]\nName=" + name + "\nLogFile=logs/server.log\n[Https]\nAddress=192.0.2.7\nPort="
                            + QByteArray::number(testsupport::freeTcpPort())
                            + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                            + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
    ServerSetup setup(instance.folder(), testsupport::serverBinary());
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    const QString problem = setup.addressProblem();
    ASSERT_TRUE(problem.contains(QLatin1String("192.0.2.7"))) << problem.toStdString();
    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    const auto stopAtTheEnd = qScopeGuard([&] {
        QString ignored;
        machine.stopService(setup.service(), ignored);
    });

    startProbedProgram(
        {QStringLiteral("--data-dir"), instance.folder(), QStringLiteral("--program"), testsupport::serverBinary()});
    const QString window = display.findWindow(Title);
    ASSERT_FALSE(window.isEmpty()) << notShown();
    const QJsonObject before = settledWindow();
    EXPECT_EQ(probedText(before, "serverStatus"), QStringLiteral("The server is stopped. ") + problem);
    EXPECT_EQ(probedText(before, "connectProblem"), problem);
    EXPECT_TRUE(probedWidget(before, QStringLiteral("setupCode")).isEmpty()) << "a setup code for the address";
    EXPECT_FALSE(probedText(before, "setupDetails").contains(QLatin1String("192.0.2.7")));

    display.press(window, {QStringLiteral("alt+s")});
    // The probe writes from the window's own thread: what it sees comes while the window answers.
    QDeadlineTimer deadline(10000);
    bool told = false;
    while (!deadline.hasExpired()) {
        const QJsonObject seen = probedWindowUntil([](const QJsonObject &) { return true; }, 1000);
        const QString status = probedText(seen, "serverStatus");
        const QString said = probedText(seen, "serverProblem");
        EXPECT_FALSE(status.startsWith(QLatin1String("The server is starting."))
                     && said.contains(QLatin1String("did not start")))
            << status.toStdString() << " / " << said.toStdString();
        told = told || said == problem;
        QThread::msleep(200);
    }
    EXPECT_TRUE(told) << "Start the Server did not say why it cannot start within 10 s";
    EXPECT_EQ(machine.serviceState(setup.service()), ServerMachine::ServiceState::Stopped);
    screenshotUntil(QStringLiteral("started.png"), [](const QString &path) { return colourCount(QImage(path)) > 8; });
    keepScreenshotsToLookAt();
}

TEST(ConfigProgramCommandLine, HelpAndUnknownOption)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run = [&](const QStringList &arguments, QByteArray &out, QByteArray &err) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(configBinary(), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        out = process.readAllStandardOutput();
        err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--help")}, out, err), 0);
    for (const char *line : {"Sets the Vellart Inventory Server on this PC up", "--data-dir <folder>",
                             "--program <file>", "--elevated", "--uninstall"})
        EXPECT_TRUE(out.contains(line)) << line << "\n" << out.constData();
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}, out, err), 1);
    EXPECT_TRUE(err.contains("Unknown option 'no-such-option'")) << err.constData();
    EXPECT_EQ(run({QStringLiteral("--data-dir")}, out, err), 1);
}

} // namespace
