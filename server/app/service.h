#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

#include "server/app/platform.h"

// What --install-service registers: the service's names, its start type and the arguments
// of its command line, in command-line order.
struct ServiceInstallSpec
{
    QString serviceName;
    QString displayName;
    QString description;
    bool autoStart = false;
    QStringList arguments;
};

namespace Platform {

// The service control manager's own numbers, so status reports read as it reads them.
enum class ServiceState : quint32 { Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };
enum ServiceAccept : quint32 { AcceptStop = 0x1, AcceptShutdown = 0x4, AcceptParamChange = 0x8 };
enum ServiceControl : quint32 {
    ControlStop = 1,
    ControlInterrogate = 4,
    ControlShutdown = 5,
    ControlParamChange = 6,
};
constexpr quint32 ServiceOwnProcess = 0x10;
constexpr quint32 ServiceSpecificError = 1066;
// What the control handler answers the manager.
enum ControlAnswer : quint32 { ControlHandled = 0, ControlNotImplemented = 120 };
constexpr quint32 ServicePendingWaitHintMs = 30000;

struct ServiceStatus
{
    quint32 serviceType = ServiceOwnProcess;
    ServiceState currentState = ServiceState::Stopped;
    quint32 controlsAccepted = 0;
    quint32 win32ExitCode = 0;
    quint32 serviceSpecificExitCode = 0;
    quint32 checkPoint = 0;
    quint32 waitHint = 0;
};

// Where status reports go (the service control manager's status handle).
class IServiceStatusSink
{
public:
    virtual ~IServiceStatusSink() = default;
    virtual void setServiceStatus(const ServiceStatus &status) = 0;
};

// The status record and the rules that fill it: check points count up while a state is
// pending and are 0 once it is reached; a pending start and a stopped service accept no
// controls; a non-zero exit code is reported as the service's own error. Reports are made
// under the status mutex, and only once a sink is set.
class ServiceStatusReporter
{
public:
    void setSink(IServiceStatusSink *sink);
    void reportStatus(ServiceState state, quint32 waitHintMs, int exitCode);
    // Renews a pending start (while the server waits for its address); nothing otherwise.
    void reportStartPending();
    ServiceStatus status() const;

private:
    void reportLocked(ServiceState state, quint32 waitHintMs, int exitCode);

    mutable std::mutex mutex;
    ServiceStatus current;
    IServiceStatusSink *sink = nullptr;
};

// The run of the service body: gets a callable that reports the service as running and
// returns the run's exit code.
using ServiceBody = std::function<int(const std::function<void()> &reportRunning)>;

// The service's main function once its control handler is registered (no sink: the
// registration failed, -1 and no report): start pending, the body, stopped with its result.
int serviceMain(ServiceStatusReporter &reporter, IServiceStatusSink *sink, const ServiceBody &body);
// The service's control handler: ControlHandled, or ControlNotImplemented.
quint32 serviceControlHandler(ServiceStatusReporter &reporter, quint32 control,
                              const std::function<void(Event)> &raise = raiseEvent);

bool installService(const ServiceInstallSpec &spec, QString &message);
bool uninstallService(const QString &serviceName, QString &message);
// Runs the process as the service; -1 with the error when it cannot.
int runService(const QString &serviceName, const ServiceBody &body, QString &error);
void reportServiceStatus(ServiceState state, quint32 waitHintMs, int exitCode);
void reportStartPending();

} // namespace Platform
