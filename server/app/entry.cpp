#include "server/app/entry.h"
#include "server/api/httpserver.h"

#include "server/app/platform.h"
#include "server/app/servercore.h"
#include "server/app/service.h"
#include "server/config/exitcode.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "vellart.app")

namespace {

// A pass of the event loop this long may have freed much memory: see runServer.
constexpr qint64 LongStretchMs = 50;
// How long the loop must have nothing to do before that memory is given back.
constexpr int IdleBeforeTrimMs = 250;

} // namespace

void printOut(const QString &text)
{
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString &text)
{
    const QByteArray bytes = QStringLiteral("VellartServer: %1\n").arg(text).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool changeToWorkingDirectory(const QString &path)
{
    if (path.isEmpty())
        return true;
    if (QDir::setCurrent(path))
        return true;
    qCCritical(lcApp).noquote() << QStringLiteral("cannot change to working directory %1").arg(path);
    return false;
}

LogOptions logOptionsFor(const ServerConfig &config, const QString &programFolder)
{
    LogOptions options;
    options.console = config.mode == RunMode::Console;
    options.file = config.logFile;
    if (options.file.isEmpty() && config.mode != RunMode::Console)
        options.file = QDir(programFolder).filePath(QStringLiteral("logs/%1.log").arg(config.name));
    return options;
}

int performServiceAction(const ServerConfig &config)
{
    QString message;
    bool done = false;
    switch (config.action) {
    case CommandAction::InstallService: {
        ServiceInstallSpec spec;
        spec.serviceName = config.name;
        spec.displayName = config.displayName;
        spec.description = config.description;
        spec.autoStart = config.autoStart;
        spec.arguments << QStringLiteral("--service") << QStringLiteral("--name") << config.name;
        if (!config.configFile.isEmpty())
            spec.arguments << QStringLiteral("--config") << QDir::toNativeSeparators(config.configFile);
        if (!config.databaseConfigFile.isEmpty())
            spec.arguments << QStringLiteral("--db-config") << QDir::toNativeSeparators(config.databaseConfigFile);
        spec.arguments << config.serviceArguments;
        done = Platform::installService(spec, message);
        break;
    }
    case CommandAction::UninstallService:
        done = Platform::uninstallService(config.name, message);
        break;
    case CommandAction::Stop:
        done = Platform::requestStop(config.name, config.pidFile, message);
        break;
    default:
        return ExitCode::Failure;
    }
    if (done) {
        printOut(message);
        return ExitCode::Success;
    }
    printError(message);
    return ExitCode::Failure;
}

int runServer(int &argc, char **argv, const ServerConfig &config, const StartReport &report)
{
    // No GUI here: Qt's own poll loop wakes once per pass where the GLib loop writes a
    // wake-up for every queued call, which is several per answered request.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    ServerCore core(config);

    // Runs on a platform thread under the platform mutex: only a log line and queued calls.
    auto onEvent = [&core](Platform::Event event) {
        if (event == Platform::Event::Stop) {
            qCInfo(lcApp) << "stop requested";
            QMetaObject::invokeMethod(
                &core, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(&core, &ServerCore::reload, Qt::QueuedConnection);
        }
    };
    QString error;
    if (!Platform::installEventHandler(onEvent, config.name, error, config.configFile)) {
        qCCritical(lcApp).noquote() << error;
        report(false, error);
        return ExitCode::AlreadyRunning;
    }
    if (!core.start(error)) {
        const QString failure = QStringLiteral("start-up failed: %1").arg(error);
        qCCritical(lcApp).noquote() << failure;
        report(false, failure);
        Platform::removeEventHandler();
        return ExitCode::Failure;
    }
    report(true, QString());
    // What a long request freed (a large answer, read and written) stays with the allocator,
    // which keeps it (and keeps the top of its heap within a request: see HttpServer): it is
    // given back once the loop has waited IdleBeforeTrimMs with nothing to do after a pass of
    // at least LongStretchMs. Giving it back at once made the next request take it from the
    // system again, page by page; a stream of requests postpones it until the stream ends.
    // Every pass pays two clock readings; a pass while a hand-back is due restarts its timer.
    QElapsedTimer clock;
    clock.start();
    qint64 wokeAt = 0;
    bool trimDue = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(IdleBeforeTrimMs);
    QObject::connect(&idle, &QTimer::timeout, &core, [&clock, &wokeAt, &trimDue] {
        trimDue = false;
        returnFreeMemory();
        wokeAt = clock.elapsed();
    });
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection woke = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &core,
                                                          [&clock, &wokeAt] { wokeAt = clock.elapsed(); });
    // A backup frees what it read on a thread of its own, in passes of the loop that are short.
    const QMetaObject::Connection beside = QObject::connect(&core, &ServerCore::freedBeside, &core, [&] {
        trimDue = true;
        idle.start();
    });
    const QMetaObject::Connection blocks =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &core, [&] {
            if (clock.elapsed() - wokeAt >= LongStretchMs)
                trimDue = true;
            if (trimDue)
                idle.start();
        });
    const int result = QCoreApplication::exec();
    // The stop may still run the loop: the timer and the clock above go before the core does.
    QObject::disconnect(woke);
    QObject::disconnect(beside);
    QObject::disconnect(blocks);
    idle.stop();
    core.stop();
    Platform::removeEventHandler();
    return result;
}
