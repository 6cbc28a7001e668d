#pragma once

#include "setup/servermachine.h"

// This system has no service manager: an instance's service is its server process, started
// hidden with the instance's settings and stopped with --stop. Whether it runs is read from the
// claim the server holds for its instance name; a server that holds it but has not written its
// running mark yet is starting. There is no firewall or network category to change here.
class LinuxServerMachine : public ServerMachine
{
public:
    struct Limits
    {
        int waitMs = 30000;
        int stepMs = 250;
        int stopRunMs = 30000;
    };

    LinuxServerMachine() = default;
    explicit LinuxServerMachine(const Limits &limits) : limits(limits) { }

    ServiceState serviceState(const Service &service) override;
    bool startService(const Service &service, QString &error) override;
    bool stopService(const Service &service, QString &error) override;
    QString serviceProgram(const QString &serviceName) override;
    bool allowThroughFirewall(int httpsPort, const QString &programPath, QString &error,
                              const QString &serviceName) override;
    bool firewallRuleExists(const QString &ruleName) override;
    bool firewallAvailable() override;
    bool markNetworksPrivate(QString &error) override;
    QStringList publicNetworks() override;
    bool portInUse(int port) override;
    bool folderUsableByService(const QString &folder) override;
    bool isElevated() override;
    bool relaunchElevated(const QStringList &arguments) override;
    bool runElevated(const QString &program, const QStringList &arguments) override;

    static QString notAvailableText(const QString &action);

private:
    Limits limits;
};
