#include "server/app/service.h"

// This system has no Windows service control manager: installing and removing answer so, and a
// run as a service is always a run "started by hand". The status logic in service.cpp is what a
// service control manager would be fed.

namespace Platform {
namespace {

const QString NoServiceManager = QStringLiteral(
    "cannot open the Service Control Manager: this system has none (Windows services only) - run the server "
    "with --console or --hidden instead");

ServiceStatusReporter &processReporter()
{
    static ServiceStatusReporter reporter;
    return reporter;
}

} // namespace

bool installService(const ServiceInstallSpec &, QString &message)
{
    message = NoServiceManager;
    return false;
}

bool uninstallService(const QString &, QString &message)
{
    message = NoServiceManager;
    return false;
}

int runService(const QString &serviceName, const ServiceBody &, QString &error)
{
    setServiceMode(true);
    error = QStringLiteral("--service is used by the Service Control Manager. Install with --install-service, "
                           "then start with: sc start ")
            + serviceName;
    return -1;
}

void reportServiceStatus(ServiceState state, quint32 waitHintMs, int exitCode)
{
    processReporter().reportStatus(state, waitHintMs, exitCode);
}

void reportStartPending()
{
    processReporter().reportStartPending();
}

} // namespace Platform
