/*
 * Keeps the status that a service reports and turns the service manager's control codes into
 * events. In serviceMain the sink is set, a pending start reported and the body run; the body
 * reports running through the callable it gets, and its result goes out with the stopped state.
 * Reports reach the sink while the status mutex is held, so a sink must not call back into the
 * reporter: the mutex is not recursive.
 */
#include "server/app/service.h"

namespace Platform {

void ServiceStatusReporter::setSink(IServiceStatusSink *newSink)
{
    std::lock_guard<std::mutex> lock(mutex);
    sink = newSink;
}

void ServiceStatusReporter::reportStatus(ServiceState state, quint32 waitHintMs, int exitCode)
{
    std::lock_guard<std::mutex> lock(mutex);
    reportLocked(state, waitHintMs, exitCode);
}

void ServiceStatusReporter::reportStartPending()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Tested under the same lock as the report, so a renewal cannot overwrite a stop that another
    // thread has just reported.
    if (current.currentState == ServiceState::StartPending)
        reportLocked(ServiceState::StartPending, ServicePendingWaitHintMs, 0);
}

ServiceStatus ServiceStatusReporter::status() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void ServiceStatusReporter::reportLocked(ServiceState state, quint32 waitHintMs, int exitCode)
{
    // Without a sink the record stays unchanged too, so status() keeps its earlier value.
    if (!sink)
        return;
    const bool settled = state == ServiceState::Running || state == ServiceState::Stopped;
    current.serviceType = ServiceOwnProcess;
    current.currentState = state;
    current.controlsAccepted = state == ServiceState::StartPending || state == ServiceState::Stopped
                                   ? 0
                                   : AcceptStop | AcceptShutdown | AcceptParamChange;
    // An exit code of 3 goes out as 1066 with 3 in the specific field; 0 leaves both at 0.
    current.win32ExitCode = exitCode != 0 ? ServiceSpecificError : 0;
    current.serviceSpecificExitCode = quint32(exitCode);
    // Two pending reports followed by running give 1, 2, 0.
    current.checkPoint = settled ? 0 : current.checkPoint + 1;
    current.waitHint = waitHintMs;
    sink->setServiceStatus(current);
}

int serviceMain(ServiceStatusReporter &reporter, IServiceStatusSink *sink, const ServiceBody &body)
{
    if (!sink)
        return -1;
    reporter.setSink(sink);
    reporter.reportStatus(ServiceState::StartPending, ServicePendingWaitHintMs, 0);
    const int result = body([&reporter] { reporter.reportStatus(ServiceState::Running, 0, 0); });
    reporter.reportStatus(ServiceState::Stopped, 0, result);
    return result;
}

quint32 serviceControlHandler(ServiceStatusReporter &reporter, quint32 control, const std::function<void(Event)> &raise)
{
    switch (control) {
    case ControlStop:
    case ControlShutdown:
        // The status mutex is released before the event takes the platform mutex.
        reporter.reportStatus(ServiceState::StopPending, ServicePendingWaitHintMs, 0);
        raise(Event::Stop);
        return ControlHandled;
    case ControlInterrogate:
        return ControlHandled;
    case ControlParamChange:
        raise(Event::Reload);
        return ControlHandled;
    default:
        return ControlNotImplemented;
    }
}

} // namespace Platform
