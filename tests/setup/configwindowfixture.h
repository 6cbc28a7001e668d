#pragma once

// The setup window's tests: a server instance in a folder of its own, with a stand-in server
// program, and the window over it on a fake machine.

#include "setup/configwindow.h"

#include "fakeservermachine.h"
#include "support/testcerts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using State = ServerMachine::ServiceState;

const QColor ErrorRed(176, 0, 32);

// Stands in for the server program: it answers --list-admins from admins.txt in the data
// folder, and fails as the server does when that file is missing. --add-admin adds the name to
// that file when it exists, keeps the password line in password.txt, and refuses with the words
// of refuse.txt when that file exists.
const QByteArray FakeServerProgram = "#!/bin/sh\n"
                                     "prev=\n"
                                     "for a in \"$@\"; do\n"
                                     "  if [ \"$prev\" = --add-admin ]; then\n"
                                     "    if [ -f refuse.txt ]; then cat refuse.txt >&2; exit 1; fi\n"
                                     "    IFS= read -r pw; printf '%s\\n' \"$pw\" > password.txt\n"
                                     "    if [ -f admins.txt ]; then printf '%s\\n' \"$a\" >> admins.txt; fi\n"
                                     "    exit 0\n"
                                     "  fi\n"
                                     "  if [ \"$a\" = --list-admins ]; then\n"
                                     "    if [ -f admins.txt ]; then cat admins.txt; exit 0; fi\n"
                                     "    echo 'VellartServer: the database cannot be opened' >&2; exit 1\n"
                                     "  fi\n"
                                     "  prev=$a\n"
                                     "done\n"
                                     "exit 0\n";

inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A setup-code reading with that many addresses (192.0.2.x, or host names of that length).
inline QJsonObject setupInfo(int addresses, const QString &fingerprint, int hostLength = 0)
{
    QJsonArray codes;
    for (int i = 1; i <= addresses; ++i) {
        const QString address = hostLength > 0 ? QString(hostLength, QLatin1Char('a')) + QString::number(i)
                                               : QStringLiteral("192.0.2.%1").arg(i);
        codes.append(QJsonObject{{QStringLiteral("address"), address},
                                 {QStringLiteral("url"), QStringLiteral("https://%1:9443").arg(address)}});
    }
    return QJsonObject{{QStringLiteral("codes"), codes},
                       {QStringLiteral("fingerprint"), fingerprint},
                       {QStringLiteral("reason"),
                        QStringLiteral("The server's machine is in no network at the moment.")}};
}

// A server instance in a folder of its own, with a stand-in server program, and the window over
// it on a fake machine.
class ConfigWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(certs.ok) << certs.error.toStdString();
        dataDir = folder.filePath(QStringLiteral("data"));
        program = folder.filePath(QStringLiteral("program/VellartServer"));
        ASSERT_TRUE(writeFile(program, FakeServerProgram));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeSettings("0.0.0.0", "Certificate=" + certs.rsaCert.toUtf8() + "\n");
        setup = std::make_unique<ServerSetup>(dataDir, program);
        QString error;
        ASSERT_TRUE(setup->load(error)) << error.toStdString();
        machine = std::make_shared<FakeServerMachine>();
        machine->states[QStringLiteral("WindowTest")] = State::Stopped;
    }

    void writeSettings(const QByteArray &address, const QByteArray &https)
    {
        ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                              "[Server]\nName=WindowTest\nLogFile=logs/server.log\n[Https]\nAddress=" + address
                                  + "\nPort=9443\n" + https + "[Discovery]\nEnabled=false\n"));
    }

    void setAdmins(const QByteArray &lines) { ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/admins.txt"), lines)); }

    ConfigWindow &window()
    {
        if (!configWindow)
            configWindow = std::make_unique<ConfigWindow>(setup.get(), machine);
        return *configWindow;
    }

    template <typename T = QLabel>
    T *child(const char *name)
    {
        T *found = window().findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString text(const char *name) { return child(name)->text(); }
    bool shown(const char *name) { return child<QWidget>(name)->isVisibleTo(&window()); }
    bool red(const char *name)
    {
        return child(name)->palette().color(QPalette::Active, QPalette::WindowText) == ErrorRed;
    }

    const testsupport::TestCerts &certs = testsupport::testCerts();
    QTemporaryDir folder;
    QString dataDir;
    QString program;
    std::unique_ptr<ServerSetup> setup;
    std::shared_ptr<FakeServerMachine> machine;
    std::unique_ptr<ConfigWindow> configWindow;
};

} // namespace
