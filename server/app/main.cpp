/*
 * Starts the process and picks what this run does. Main reads the command line into one
 * ServerConfig; a refused line, a text request or a one-off action ends there with its exit code,
 * and the rest becomes a service run or a console or hidden run. Both kinds install the log first,
 * then change the working folder, log a start line and hand over to runServer, whose report
 * callback tells the platform side that the server is up. Each run logs its exit code before it
 * shuts the log down.
 */
#include "server/api/socketsystem.h"
#include "server/app/commandline.h"
#include "server/app/consoleusertools.h"
#include "server/app/entry.h"
#include "server/app/log.h"
#include "server/app/platform.h"
#include "server/app/service.h"
#include "server/config/exitcode.h"
#include "server/db/databasesettings.h"
#include "shared/sanitizedopenssl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(lcMain, "vellart.main")

namespace {

// Puts the console's previous icons back on every way out of a console run.
struct ConsoleIconGuard
{
    ConsoleIconGuard() { Platform::setConsoleIcon(); }
    ~ConsoleIconGuard() { Platform::restoreConsoleIcon(); }
};

QString startLine(const ServerConfig &config)
{
    // The markers are filled by number, not by place: %4, the last argument, is the second one in
    // the text. applicationPid is static, so it works here although runServer has not made the
    // application yet.
    return QStringLiteral("VellartServer %1 (built %4) starting (%2, pid %3)")
        .arg(QLatin1String(VellartVersionText), config.effectiveSettingsText(),
             QString::number(QCoreApplication::applicationPid()), dateTimeText());
}

int runConsoleOrHidden(int &argc, char **argv, const ServerConfig &config, const QString &programFolder)
{
    const bool console = config.mode == RunMode::Console;
    if (!console)
        Platform::detachConsole();
    // True ends this process at once, so the question comes before the icon is changed, the log
    // opened or the instance name claimed.
    if (console && Platform::relaunchInClassicConsole())
        return ExitCode::Success;
    // Declared at function level, so the guard lives until the function returns; in a hidden run
    // it stays null and the icon is left alone.
    std::unique_ptr<ConsoleIconGuard> icon;
    if (console)
        icon = std::make_unique<ConsoleIconGuard>();

    QString error;
    if (!Log::install(logOptionsFor(config, programFolder), error)) {
        printError(QStringLiteral("cannot open the log file: %1").arg(error));
        // A console run goes on without its log file; a hidden run ends here.
        if (!console) {
            Log::shutdown();
            return ExitCode::Failure;
        }
    }
    Platform::writePidFile(config.pidFile, error);
    if (!changeToWorkingDirectory(config.workingDirectory)) {
        Log::shutdown();
        return ExitCode::Failure;
    }
    qCInfo(lcMain).noquote() << startLine(config);
    // The callback comes just before the event loop, when runServer has done its start-up; a
    // failed start leaves the instance unmarked and shows only in the result.
    const int result = runServer(argc, argv, config, [](bool started, const QString &) {
        if (started)
            Platform::markInstanceStarted();
    });
    qCInfo(lcMain).noquote() << QStringLiteral("VellartServer exiting with code %1").arg(result);
    Log::shutdown();
    return result;
}

int runAsService(int &argc, char **argv, const ServerConfig &config, const QString &programFolder)
{
    QString error;
    if (!Log::install(logOptionsFor(config, programFolder), error)) {
        printError(QStringLiteral("cannot open the log file: %1").arg(error));
        Log::shutdown();
        return ExitCode::Failure;
    }
    // A service starts in the system folder.
    if (!changeToWorkingDirectory(config.workingDirectory.isEmpty() ? programFolder : config.workingDirectory)) {
        Log::shutdown();
        return ExitCode::Failure;
    }
    qCInfo(lcMain).noquote() << startLine(config);
    // The body holds references to this function's parameters, so it must not be called after
    // runAsService has returned.
    const Platform::ServiceBody body = [&](const std::function<void()> &reportRunning) {
        return runServer(argc, argv, config, [&reportRunning](bool started, const QString &) {
            if (started)
                reportRunning();
        });
    };
    QString serviceError;
    const int result = Platform::runService(config.name, body, serviceError);
    if (!serviceError.isEmpty()) {
        qCCritical(lcMain).noquote() << serviceError;
        printError(serviceError);
    }
    qCInfo(lcMain).noquote() << QStringLiteral("VellartServer exiting with code %1").arg(result);
    Log::shutdown();
    // A negative result is no exit code of the server: -1, for example, becomes Failure, while 0
    // and above pass unchanged. The log line above shows the raw value.
    return result < 0 ? int(ExitCode::Failure) : result;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any other thread is started.
    keepEveryThreadOnOneHeap();
    KeepOpenSslOutOfTheSanitizerHeap();
#ifdef Q_OS_UNIX
    // Everything the server makes (database, journals, backups, log, certificates, its
    // folders) holds business records or secrets: none of it is for other local accounts.
    umask(077);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("VellartServer"));
    QCoreApplication::setApplicationVersion(QLatin1String(VellartVersionText));
    // Asked of the platform layer because QCoreApplication can give its own path only once an
    // application object exists.
    const QString programPath = Platform::executablePath();
    const QString programFolder = QFileInfo(programPath).absolutePath();
    const QStringList arguments = Platform::commandLineArguments(argc, argv);

    ServerConfig config;
    QString message;
    switch (parseCommandLine(config, arguments, programPath, message)) {
    case ParseRefused:
        printError(message + QStringLiteral("\nTry --help."));
        return ExitCode::Refused;
    case ParseShowText:
        printOut(message);
        return ExitCode::Success;
    default:
        break;
    }

    // An action wins over the run mode: only None gets past this switch.
    switch (config.action) {
    case CommandAction::ListDbDrivers: {
        // Qt needs an application object to find and load driver plugins. It is local to the case
        // because only one may exist at a time and runServer makes its own.
        QCoreApplication app(argc, argv);
        const QStringList drivers = AvailableSqlDrivers();
        if (drivers.isEmpty()) {
            printOut(QStringLiteral("No database drivers found. Deploy Qt's sqldrivers folder next to the executable "
                                    "(windeployqt does this)."));
            return ExitCode::Failure;
        }
        printOut(QStringLiteral("Database drivers available: %1").arg(drivers.join(QStringLiteral(", "))));
        return ExitCode::Success;
    }
    case CommandAction::AddAdmin:
    case CommandAction::ListAdmins: {
        QCoreApplication app(argc, argv);
        if (!config.workingDirectory.isEmpty())
            QDir::setCurrent(config.workingDirectory);
        return config.action == CommandAction::AddAdmin ? addAdminFromConsole(config, config.addAdminUser)
                                                        : listAdmins(config);
    }
    case CommandAction::InstallService:
    case CommandAction::UninstallService:
    case CommandAction::Stop:
        return performServiceAction(config);
    case CommandAction::None:
        break;
    }

    if (config.mode == RunMode::Service)
        return runAsService(argc, argv, config, programFolder);
    return runConsoleOrHidden(argc, argv, config, programFolder);
}
