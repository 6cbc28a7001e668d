#pragma once

#include "support/pgtestdb.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testsupport {

// A loopback TCP port that was free a moment ago (bound to port 0, then released).
quint16 freeTcpPort();

// The real VellartServer program, run in a temporary folder of its own.
//
// By default it is started as
//   VellartServer --config <folder>/VellartServer.ini --name <unique name> --log-file <folder>/logs/server.log
// (--config only when a VellartServer.ini was written; --name and --log-file unless switched off),
// so instances of parallel tests never meet, and every log line can be waited for, whatever
// the run mode. A VellartDB.ini written into the folder is found beside VellartServer.ini.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess(); // kills a program that still runs

    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    QString folder() const;
    QString filePath(const QString &name) const;

    void writeServerIni(const QByteArray &content);
    void writeDatabaseIni(const QByteArray &content);
    // A new database of its own on the backend, named in VellartDB.ini (the PostgreSQL password
    // stays in the environment); dropped when this object goes. Call VELLART_REQUIRE_BACKEND first.
    bool useDatabase(DbBackend backend, QString *error = nullptr, bool initializeSchema = true);
    const CTestDatabase *testDatabase() const { return ownDatabase.get(); }

    // Empty: no --name is passed (the settings file or the default names the instance).
    void setInstanceName(const QString &name);
    QString instanceName() const;
    // Off: no --log-file is passed; in console mode the log then goes to standard error only.
    void setLogToFile(bool on);
    QString logFilePath() const;

    // Runs the program through another one, such as {"ip", "netns", "exec", NAME}, which must
    // end by executing it (so pid() and signals reach the server); empty runs it directly.
    void setLauncher(const QStringList &launcher);

    // Starts the program with the default arguments followed by the given ones.
    bool start(const QStringList &arguments = QStringList());
    // Waits until a line of the log, standard error or standard output contains the text (or
    // matches the expression), or the deadline passes, or the program ends without it.
    bool waitForLog(const QString &text, int timeoutMs = 15000);
    bool waitForLog(const QRegularExpression &pattern, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    // Waits until the condition holds (looked at whenever output comes, and on a short tick).
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000);
    bool isRunning() const;
    qint64 pid() const;
    void sendSignal(int signalNumber);
    int exitCode() const;

    QString standardOutput();
    QString standardError();
    QString logText() const;
    // Log file, standard error and standard output together.
    QString allText();

    // Runs another VellartServer in the same folder to its end (e.g. --stop); the arguments
    // are passed as given.
    ProcessResult runProgram(const QStringList &arguments, const QByteArray &input = QByteArray(),
                             int timeoutMs = 30000) const;
    // --stop for this instance.
    ProcessResult requestStop() const;

private:
    void collect();

    QTemporaryDir dir;
    std::unique_ptr<CTestDatabase> ownDatabase;
    QString name;
    bool logToFile = true;
    QStringList launcherCommand;
    QProcess process;
    QByteArray out;
    QByteArray err;
};

} // namespace testsupport
