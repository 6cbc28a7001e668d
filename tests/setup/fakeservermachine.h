/*
 * Answers the ServerMachine interface from plain public fields: a test sets the machine's
 * condition beforehand and afterwards reads what was asked of it. A start or stop that works
 * writes back into states, so a later serviceState call sees the change, while the firewall and
 * network changes only report success or refusal. Requests that change something add a line to
 * calls even when they then fail, and two of the queries add one to reads, both in the order they
 * came.
 */
#pragma once

#include "setup/servermachine.h"

#include <QMap>

// A machine for tests of what drives ServerMachine: service states as set, every change recorded
// in calls, the firewall's and the networks' answers as configured and their readings recorded
// in reads.
class FakeServerMachine : public ServerMachine
{
public:
    // Keyed by service name; a name missing from the map reads as NotInstalled.
    QMap<QString, ServiceState> states;
    bool startWorks = true;
    bool stopWorks = true;
    // Decides whether the firewall and network changes succeed. relaunchElevated and runElevated
    // return true whatever it holds and leave it as it is.
    bool elevated = false;
    bool firewall = true;
    QString serviceProgramPath;
    // Port numbers as decimal text, since portInUse compares strings: the entry "9443" marks port
    // 9443 as taken.
    QStringList takenPorts;
    QStringList unusableFolders;
    QStringList firewallRules;
    QStringList networksPublic;
    QStringList calls;
    QStringList reads;

    ServiceState serviceState(const Service &service) override
    {
        return states.value(service.name, ServiceState::NotInstalled);
    }
    bool startService(const Service &service, QString &error) override
    {
        // Recorded before the outcome is decided, so a refused start still shows in calls while
        // states keeps its old value.
        calls << QStringLiteral("start ") + service.name;
        if (!startWorks) {
            error = QStringLiteral("The server did not start. Its log says why.");
            return false;
        }
        states[service.name] = ServiceState::Running;
        return true;
    }
    bool stopService(const Service &service, QString &error) override
    {
        calls << QStringLiteral("stop ") + service.name;
        if (!stopWorks) {
            error = QStringLiteral("The server did not stop in time.");
            return false;
        }
        states[service.name] = ServiceState::Stopped;
        return true;
    }
    QString serviceProgram(const QString &) override { return serviceProgramPath; }
    bool allowThroughFirewall(int httpsPort, const QString &programPath, QString &error,
                              const QString &serviceName) override
    {
        // Both strings go in through one arg call, so a percent sign and digit inside programPath
        // are not taken for a place marker.
        calls << QStringLiteral("firewall %1 %2 %3").arg(httpsPort).arg(programPath, serviceName);
        if (!elevated)
            error = QStringLiteral("Changing the firewall takes the rights of an administrator of this PC.");
        // Success adds nothing to firewallRules, so firewallRuleExists answers as before until the
        // test changes that list.
        return elevated;
    }
    bool firewallRuleExists(const QString &ruleName) override
    {
        reads << QStringLiteral("rule ") + ruleName;
        return firewallRules.contains(ruleName);
    }
    bool firewallAvailable() override { return firewall; }
    bool markNetworksPrivate(QString &error) override
    {
        calls << QStringLiteral("networks private");
        if (!elevated)
            error = QStringLiteral("Changing the network takes the rights of an administrator of this PC.");
        return elevated;
    }
    QStringList publicNetworks() override
    {
        reads << QStringLiteral("networks");
        return networksPublic;
    }
    bool portInUse(int port) override { return takenPorts.contains(QString::number(port)); }
    bool folderUsableByService(const QString &folder) override { return !unusableFolders.contains(folder); }
    bool isElevated() override { return elevated; }
    bool relaunchElevated(const QStringList &arguments) override
    {
        calls << QStringLiteral("relaunch ") + arguments.join(QLatin1Char(' '));
        return true;
    }
    bool runElevated(const QString &program, const QStringList &arguments) override
    {
        calls << QStringLiteral("run elevated %1 %2").arg(program, arguments.join(QLatin1Char(' ')));
        return true;
    }
};
