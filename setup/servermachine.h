#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Everything of the setup tool that asks the operating system about a server instance's
// service, the firewall, the networks, ports, folders and rights. An interface, so the windows
// can be driven by a fake in tests; the rules that need no system are static and tested
// everywhere.
class ServerMachine
{
public:
    enum class ServiceState : int {
        NotInstalled = 0,
        Stopped = 1,
        Starting = 2,
        Running = 3,
        Stopping = 4,
        Unreadable = 5,
        // The instance's name is held by a server of another data folder: not this one's.
        OtherInstance = 6
    };

    // One instance's service: its name and, for systems where the service is the server
    // process itself, what starts it.
    struct Service
    {
        QString name;
        QString program;
        QString settingsPath;
        QString dataDir;
    };

    virtual ~ServerMachine() = default;

    virtual ServiceState serviceState(const Service &service) = 0;
    virtual bool startService(const Service &service, QString &error) = 0;
    virtual bool stopService(const Service &service, QString &error) = 0;
    virtual QString serviceProgram(const QString &serviceName) = 0;
    virtual bool allowThroughFirewall(int httpsPort, const QString &programPath, QString &error,
                                      const QString &serviceName) = 0;
    virtual bool firewallRuleExists(const QString &ruleName) = 0;
    // Whether this system has a firewall and network categories the tool can change at all.
    virtual bool firewallAvailable() = 0;
    virtual bool markNetworksPrivate(QString &error) = 0;
    virtual QStringList publicNetworks() = 0;
    virtual bool portInUse(int port) = 0;
    virtual bool folderUsableByService(const QString &folder) = 0;
    virtual bool isElevated() = 0;
    virtual bool relaunchElevated(const QStringList &arguments) = 0;
    virtual bool runElevated(const QString &program, const QStringList &arguments) = 0;

    // The machine this program runs on.
    static std::unique_ptr<ServerMachine> local();

    static QString serviceStateText(ServiceState state);
    static QString appsRuleName(const QString &serviceName);
    static QString discoveryRuleName();
    // A Windows service state number (stopped 1 ... paused 7) as one of ours.
    static ServiceState fromWindowsState(quint32 state);

    // Each argument quoted for a Windows command line; backslashes before a quote, and before
    // the closing quote, are doubled so that the splitter gives the argument back unchanged.
    static QString windowsCommandLine(const QStringList &arguments);
    // The sentence for a failed service operation; systemText gives the system's message for a
    // code (empty when it has none).
    static QString windowsErrorText(const QString &action, quint32 code,
                                    const std::function<QString(quint32)> &systemText);
    // The program file of a service's configured command line; empty for an empty line.
    static QString programOfCommandLine(const QString &commandLine);

    static QStringList addRuleArguments(const QString &ruleName, const QString &protocol, int port,
                                        const QString &programPath);
    static QStringList deleteRuleArguments(const QString &ruleName);
    static QStringList showRuleArguments(const QString &ruleName);
    // Both rules through a netsh runner (exit code, output out): each deleted, then made.
    static bool allowThroughFirewallWith(const std::function<int(const QStringList &, QString &)> &netsh, bool elevated,
                                         int httpsPort, const QString &programPath, QString &error,
                                         const QString &serviceName);
    static QString markNetworksPrivateCommand();
    static QString publicNetworksCommand();
    static QStringList parsePublicNetworks(const QString &output);

    // False for a path on a drive letter of the unknown (0), no-root (1) or remote (4) type;
    // driveType answers for a root such as "D:\".
    static bool folderUsableWith(const QString &folder, const std::function<int(const QString &)> &driveType);

    // Asks the state until it is the wanted one or the limit is spent, sleeping a step between
    // asks: true when it was reached. giveUp, when given, ends the wait early (checked after
    // each ask that did not reach the state).
    static bool waitForState(const std::function<int()> &query, int wanted, const std::function<void(int)> &sleep,
                             int limitMs = 30000, int stepMs = 250,
                             const std::function<bool()> &giveUp = std::function<bool()>());

    // True when a TCP socket holds the port on a wildcard address; false outside 1 to 65535.
    static bool tcpPortTaken(int port);
};

bool isWildcardAddress(const QString &address);
