/*
 * Starts child processes and turns their results into a bool and a sentence for display.
 * runServerProgram hands back raw output and an exit code, which createLogin and listAdmins judge;
 * programVersion starts the program by itself. Adding and taking away a server go through
 * runSetupScript, while repair calls runScript directly, and both end in the same three outcomes.
 * The functions that parse output or build argument lists start nothing.
 */
#include "setup/serversetup.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

// Runs of the server program and of the installation script beside it. Every run blocks the
// caller until the program ends or its time runs out; a program that runs out of time is
// killed, never left behind.

namespace {

const QString UninstallerName = QStringLiteral("Uninstall Vellart Inventory Server.exe");

// kill() only asks the system to end the process. The wait gives it up to waitMs to be gone before
// the caller's QProcess is destroyed.
void killAndWait(QProcess &process, int waitMs)
{
    process.kill();
    process.waitForFinished(waitMs);
}

} // namespace

QString setupScriptName()
{
    return QStringLiteral("setup-server.sh");
}

QString ServerSetup::programFolder() const
{
    return QFileInfo(program).absolutePath();
}

// True means that the program ran to an end, not that it succeeded: callers must look at exitCode,
// which is -1 after a crash. error is then the raw error output. On false, error is a finished
// sentence, and output and exitCode are left as they were.
bool ServerSetup::runServerProgram(const QStringList &arguments, const QByteArray &input, QString &output,
                                   QString &error, int &exitCode) const
{
    if (!QFileInfo::exists(program)) {
        error = QStringLiteral("The server program was not found (%1).").arg(QDir::toNativeSeparators(program));
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(dataDir);
    process.setProgram(program);
    process.setArguments(QStringList{QStringLiteral("--config"), settingsPath()} + arguments);
    process.start();
    if (!process.waitForStarted(limits.programStartMs)) {
        // The error text is taken before the kill, which can put another error in its place.
        error = QStringLiteral("The server program could not be started: %1").arg(process.errorString());
        killAndWait(process, limits.programKillWaitMs);
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Closed even without input: a program that reads its standard input then sees the end of it
    // instead of waiting until its time runs out. Bytes still queued are written first.
    process.closeWriteChannel();
    if (!process.waitForFinished(limits.programFinishMs)) {
        killAndWait(process, limits.programKillWaitMs);
        error = QStringLiteral("The server program did not answer.");
        return false;
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    error = QString::fromUtf8(process.readAllStandardError());
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

// Makes a sentence for the window out of command line output: "VellartServer: name is taken",
// followed by a line that begins "Try --help", becomes "Name is taken". Text of nothing but blanks
// gives an empty string, for which the callers have their own wording.
QString cleanServerError(const QString &text)
{
    QString result = text.trimmed();
    const QString prefix = QStringLiteral("VellartServer: ");
    if (result.startsWith(prefix))
        result.remove(0, prefix.size());
    const int hint = result.indexOf(QLatin1String("\nTry --help"));
    if (hint >= 0)
        result.truncate(hint);
    if (!result.isEmpty())
        result[0] = result.at(0).toUpper();
    return result;
}

bool ServerSetup::createLogin(const QString &userName, const QString &password, QString &message) const
{
    // The password goes in by standard input, as the same line twice, and not as an argument,
    // since other processes can often read a command line.
    const QByteArray line = password.toUtf8() + '\n';
    QString output;
    QString errorOutput;
    int exitCode = -1;
    if (!runServerProgram({QStringLiteral("--add-admin"), userName.trimmed()}, line + line, output, errorOutput,
                          exitCode)) {
        // Already a finished sentence from runServerProgram, so it is not put through
        // cleanServerError.
        message = errorOutput;
        return false;
    }
    if (exitCode != 0) {
        message = cleanServerError(errorOutput);
        if (message.isEmpty())
            message = QStringLiteral("The login was not made.");
        return false;
    }
    message = output.trimmed();
    return true;
}

// One name per line, in the order printed. Trimming takes off the carriage return of Windows line
// ends, and the second test drops lines that held nothing else.
QStringList parseAdminList(const QString &output)
{
    QStringList names;
    const QStringList parts = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// names is emptied first, so a failed run leaves no old names in it. An empty list together with
// true means that the program printed no names.
bool ServerSetup::listAdmins(QStringList &names, QString &error) const
{
    names.clear();
    QString output;
    QString errorOutput;
    int exitCode = -1;
    if (!runServerProgram({QStringLiteral("--list-admins")}, QByteArray(), output, errorOutput, exitCode)) {
        error = errorOutput;
        return false;
    }
    if (exitCode != 0) {
        error = cleanServerError(errorOutput);
        if (error.isEmpty())
            error = QStringLiteral("The server program could not read its users.");
        return false;
    }
    names = parseAdminList(output);
    return true;
}

// Takes what stands between the program's name and the build note: "VellartServer 2.1 (built
// here)" gives 2.1. The note is cut first, so that "VellartServer (built here)" has no blank left
// and gives an empty string.
QString parseProgramVersion(const QString &output)
{
    QString text = output.trimmed();
    const int built = text.indexOf(QLatin1String(" (built"));
    if (built >= 0)
        text.truncate(built);
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : text.mid(blank + 1).trimmed();
}

QString ServerSetup::programVersion() const
{
    if (!QFileInfo::exists(program))
        return QString();
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    process.closeWriteChannel();
    // Also false when the program could not be started, so this one limit covers both the start
    // and the run.
    if (!process.waitForFinished(limits.versionMs)) {
        killAndWait(process, limits.programKillWaitMs);
        return QString();
    }
    return parseProgramVersion(QString::fromUtf8(process.readAllStandardOutput()));
}

// Walks backwards, so earlier progress lines do not hide the final message. The fallback is worded
// to follow "did not work: " in the callers' sentences.
QString scriptFailureReason(const QString &output)
{
    const QStringList parts = output.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QStringLiteral("no reason was given.");
}

namespace {

// NotRun stands for a script that did not start and for one that ran out of time. Failed means
// that it ended with a crash or a code other than 0, and only then is reason filled.
enum class ScriptRun { Done, NotRun, Failed };

// The script by /bin/sh, output merged; the reason is its last line that is not blank.
ScriptRun runScript(const QString &script, const QStringList &arguments, const QString &primaryDataDir,
                    const ScriptLimits &limits, QString &reason)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Begins with a copy of this process's environment, because setProcessEnvironment replaces the
    // whole set and the script would otherwise lose PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!primaryDataDir.isEmpty())
        environment.insert(QLatin1String(setupDataDirVariable), QDir::toNativeSeparators(primaryDataDir));
    process.setProcessEnvironment(environment);
    // The script is an argument to the shell, so its file needs no execute permission.
    process.start(QStringLiteral("/bin/sh"), QStringList{QDir::toNativeSeparators(script)} + arguments);
    if (!process.waitForStarted(limits.startMs) || !process.waitForFinished(limits.finishMs)) {
        killAndWait(process, 5000);
        return ScriptRun::NotRun;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        reason = scriptFailureReason(QString::fromUtf8(process.readAll()));
        return ScriptRun::Failed;
    }
    return ScriptRun::Done;
}

QString missingScriptText(const QString &script)
{
    return QStringLiteral("The installation is not complete (%1 is missing): install the server again.")
        .arg(QDir::toNativeSeparators(script));
}

} // namespace

// actionName begins the error sentence, so it must read as its subject: "Adding the server" gives
// "Adding the server could not be run." On success error is left untouched.
bool runSetupScript(const QString &programFolder, const QStringList &arguments, const QString &actionName,
                    QString &error, const QString &primaryDataDir, const ScriptLimits &limits)
{
    const QString script = QDir(programFolder).absoluteFilePath(setupScriptName());
    if (!QFileInfo::exists(script)) {
        error = missingScriptText(script);
        return false;
    }
    QString reason;
    switch (runScript(script, arguments, primaryDataDir, limits, reason)) {
    case ScriptRun::NotRun:
        error = QStringLiteral("%1 could not be run.").arg(actionName);
        return false;
    case ScriptRun::Failed:
        error = QStringLiteral("%1 did not work: %2").arg(actionName, reason);
        return false;
    case ScriptRun::Done:
        break;
    }
    return true;
}

// Each value is a list entry of its own, so a name with blanks stays one argument. simplified()
// also folds blanks and line breaks inside it: "  Main   Store " becomes "Main Store".
QStringList addInstanceArguments(const QString &serviceName, const QString &name, const QString &address, int port)
{
    return {QStringLiteral("-Install"), QStringLiteral("-Instance"), serviceName, QStringLiteral("-ServerName"),
            name.simplified(),          QStringLiteral("-Address"),  address,     QStringLiteral("-HttpsPort"),
            QString::number(port)};
}

QStringList removeInstanceArguments(const QString &serviceName)
{
    return {QStringLiteral("-RemoveInstance"), QStringLiteral("-Instance"), serviceName};
}

// Checks the wishes against the servers already there, picks a service name, runs the script and
// then looks for the result. Callers must go by the return value: newDataDir is already set when
// the last check fails.
bool ServerSetup::addInstance(const QString &name, const QString &address, int port, QString &newDataDir,
                              QString &error) const
{
    const QString primary = primaryDataDir();
    const QList<Instance> servers = instances(primary);
    const QString problem = checkNewServer(name, address, port, servers);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    QStringList taken;
    for (const Instance &instance : servers)
        taken.append(instance.serviceName);
    // A folder kept from a server taken away is never used again.
    taken += QDir(serversFolder(primary)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Chosen against both services and folders, because the same name serves for the service and
    // for its data folder below.
    const QString service = newServiceName(name, taken);
    if (!runSetupScript(programFolder(), addInstanceArguments(service, name, address, port),
                        QStringLiteral("Adding the server"), error, primary,
                        ScriptLimits{limits.scriptStartMs, limits.scriptFinishMs}))
        return false;
    newDataDir = QDir(serversFolder(primary)).absoluteFilePath(service);
    // An exit code of 0 is not enough: the server counts as added once its settings file is in the
    // folder worked out here.
    if (!QFileInfo::exists(QDir(newDataDir).absoluteFilePath(QStringLiteral("VellartServer.ini")))) {
        error = QStringLiteral("The server was not added: its settings are not in %1.")
                    .arg(QDir::toNativeSeparators(newDataDir));
        return false;
    }
    return true;
}

// The first server is refused before any script runs. For the others, the script is told the
// service name as an argument and the first server's data folder through the environment.
bool ServerSetup::removeInstance(QString &error) const
{
    if (isFirstServer()) {
        error = QStringLiteral("This is the first server of this PC: it goes when Vellart Inventory Server is "
                               "uninstalled.");
        return false;
    }
    return runSetupScript(programFolder(), removeInstanceArguments(serviceName()),
                          QStringLiteral("Taking the server away"), error, primaryDataDir(),
                          ScriptLimits{limits.scriptStartMs, limits.scriptFinishMs});
}

// Runs the same -Install as adding a server, but with this server's own data folder and service
// name in place of a new name, address and port.
bool ServerSetup::repair(QString &error) const
{
    const QString script = QDir(programFolder()).absoluteFilePath(setupScriptName());
    if (!QFileInfo::exists(script)) {
        error = missingScriptText(script);
        return false;
    }
    const QStringList arguments{QStringLiteral("-Install"), QStringLiteral("-DataDir"),
                                QDir::toNativeSeparators(dataDir), QStringLiteral("-Instance"), serviceName()};
    QString reason;
    switch (runScript(script, arguments, primaryDataDir(), ScriptLimits{limits.scriptStartMs, limits.scriptFinishMs},
                      reason)) {
    case ScriptRun::NotRun:
        error = QStringLiteral("The repair could not be run.");
        return false;
    case ScriptRun::Failed:
        error = QStringLiteral("The repair did not work: %1").arg(reason);
        return false;
    case ScriptRun::Done:
        break;
    }
    return true;
}

bool ServerSetup::installedByInstaller() const
{
    return QFileInfo::exists(QDir(programFolder()).absoluteFilePath(UninstallerName));
}

// serviceProgram is the program path that the service is registered with, empty if there is no
// such service. An empty result means no problem, or a copy that no installer put here and that
// needs no service.
QString ServerSetup::serviceProblem(const QString &serviceProgram) const
{
    if (!installedByInstaller())
        return QString();
    if (serviceProgram.isEmpty())
        return QStringLiteral(
            "The server is installed, but Windows does not know it as a service, so it cannot start.");
    // Both paths are cleaned and compared without regard to case, as Windows treats them, so a
    // different spelling of one path is not reported as another installation.
    if (QDir::cleanPath(serviceProgram).compare(QDir::cleanPath(program), Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("Windows would start the server from %1 - an installation that is not there any more - so "
                          "it cannot start.")
        .arg(QDir::toNativeSeparators(QFileInfo(serviceProgram).path()));
}

// Returns false on both ways through and removes nothing; only the reason differs. The flag for
// the data is therefore not read.
bool ServerSetup::uninstall(bool, QString &error) const
{
    if (!installedByInstaller()) {
        error = QStringLiteral("This server was not put here by its installer, so there is nothing to uninstall.");
        return false;
    }
    // This system has no installer that could take the installation away again.
    error = QStringLiteral("Uninstalling is not available on this system. Nothing was removed.");
    return false;
}

// The order matters: PowerShell hands everything after -File and its path to the script, so its
// own switches must stand before that. The data folder is passed in either case, and -RemoveData
// alone tells whether its removal is wanted. A processId of 0 or less leaves out the wait.
QStringList uninstallArguments(const QString &scriptCopy, bool removeData, qint64 processId,
                               const QString &programFolder, const QString &primaryDataDir)
{
    QStringList arguments{QStringLiteral("-NoProfile"),
                          QStringLiteral("-ExecutionPolicy"),
                          QStringLiteral("Bypass"),
                          QStringLiteral("-WindowStyle"),
                          QStringLiteral("Hidden"),
                          QStringLiteral("-File"),
                          QDir::toNativeSeparators(scriptCopy),
                          QStringLiteral("-UninstallProgram"),
                          QStringLiteral("-InstallDir"),
                          QDir::toNativeSeparators(programFolder),
                          QStringLiteral("-DataDir"),
                          QDir::toNativeSeparators(primaryDataDir)};
    if (removeData)
        arguments << QStringLiteral("-RemoveData");
    if (processId > 0)
        arguments << QStringLiteral("-WaitForProcess") << QString::number(processId);
    return arguments;
}
