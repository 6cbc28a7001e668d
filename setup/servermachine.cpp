/*
 * Works out the parts of service, firewall, network and port handling that follow fixed rules:
 * sentences to show, rule names, netsh argument lists, PowerShell commands, and parsers for text
 * that comes back. Where a step needs the system, the caller passes in a function that does it, so
 * the same logic runs against a real machine or a fake. Only tcpPortTaken() reaches the system
 * itself, by binding sockets. No state is kept between calls; the firewall path has a fixed order,
 * each rule deleted before it is added.
 */
#include "setup/servermachine.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

const QString AppsRuleBase = QStringLiteral("Vellart Inventory Server (apps)");

} // namespace

QString ServerMachine::serviceStateText(ServiceState state)
{
    switch (state) {
    case ServiceState::NotInstalled:
        return QStringLiteral("The server is not installed as a service on this PC.");
    case ServiceState::Stopped:
        return QStringLiteral("The server is stopped.");
    case ServiceState::Starting:
        return QStringLiteral("The server is starting.");
    case ServiceState::Running:
        return QStringLiteral("The server is running.");
    case ServiceState::Stopping:
        return QStringLiteral("The server is stopping.");
    case ServiceState::OtherInstance:
        return QStringLiteral("A server of another data folder runs under this server's name, so this one cannot "
                              "start while that one runs. Give this one a name of its own: [Server] Name in its "
                              "VellartServer.ini.");
    default:
        return QStringLiteral("Whether the server is running cannot be read.");
    }
}

// The default service name, compared without case, and an empty name get the plain rule name.
// Another service gets its own, such as "Vellart Inventory Server (apps) - VellartServer-Shop".
// Adding, deleting and showing a rule must use this same text, because netsh finds the rule by its
// name.
QString ServerMachine::appsRuleName(const QString &serviceName)
{
    if (serviceName.isEmpty() || serviceName.compare(QLatin1String("VellartServer"), Qt::CaseInsensitive) == 0)
        return AppsRuleBase;
    return AppsRuleBase + QStringLiteral(" - ") + serviceName;
}

QString ServerMachine::discoveryRuleName()
{
    return QStringLiteral("Vellart Inventory Server (Find on Network)");
}

// Paused (7) counts as stopped, continue pending (5) as starting and pause pending (6) as
// stopping. NotInstalled and OtherInstance cannot come from here, since a state number does not
// tell them.
ServerMachine::ServiceState ServerMachine::fromWindowsState(quint32 state)
{
    switch (state) {
    case 1:
    case 7:
        return ServiceState::Stopped;
    case 2:
    case 5:
        return ServiceState::Starting;
    case 4:
        return ServiceState::Running;
    case 3:
    case 6:
        return ServiceState::Stopping;
    default:
        return ServiceState::Unreadable;
    }
}

QString ServerMachine::windowsCommandLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments) {
        QString text = QStringLiteral("\"");
        int backslashes = 0;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            if (c == QLatin1Char('"')) {
                // Backslashes before a quote are halved by the splitter, and one more escapes it.
                text += QString(backslashes * 2 + 1, QLatin1Char('\\')) + QLatin1Char('"');
            } else {
                text += QString(backslashes, QLatin1Char('\\')) + c;
            }
            backslashes = 0;
        }
        // Before the closing quote they are halved too.
        text += QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
        quoted.append(text);
    }
    return quoted.join(QLatin1Char(' '));
}

QString ServerMachine::windowsErrorText(const QString &action, quint32 code,
                                        const std::function<QString(quint32)> &systemText)
{
    // Code 5 is Windows' access denied; it gets advice in place of the system's message.
    if (code == 5)
        return QStringLiteral("%1 takes the rights of an administrator of this PC.").arg(action);
    QString text = systemText ? systemText(code).trimmed() : QString();
    if (text.isEmpty())
        text = QStringLiteral("error %1").arg(code);
    // Both texts go into one arg() call, so a %1 inside the system's message is not replaced.
    return QStringLiteral("%1 did not work: %2").arg(action, text);
}

QString ServerMachine::programOfCommandLine(const QString &commandLine)
{
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return QString();
    QString path;
    if (line.startsWith(QLatin1Char('"'))) {
        const int end = line.indexOf(QLatin1Char('"'), 1);
        path = end < 0 ? line.mid(1) : line.mid(1, end - 1);
    } else {
        // An unquoted path may hold blanks, so ".exe" is looked for before the first blank is
        // taken as the end: C:\Program Files\V\srv.exe --run gives C:/Program Files/V/srv.exe.
        const int exe = line.indexOf(QLatin1String(".exe"), 0, Qt::CaseInsensitive);
        if (exe >= 0) {
            path = line.left(exe + 4);
        } else {
            const int blank = line.indexOf(QLatin1Char(' '));
            path = blank < 0 ? line : line.left(blank);
        }
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(path);
}

// The rule lets in traffic for one program on one port, and only on private and domain networks.
// On a network marked public it does not apply, which is what markNetworksPrivateCommand() is
// there to change.
QStringList ServerMachine::addRuleArguments(const QString &ruleName, const QString &protocol, int port,
                                            const QString &programPath)
{
    QString program = programPath;
    program.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return {QStringLiteral("advfirewall"),
            QStringLiteral("firewall"),
            QStringLiteral("add"),
            QStringLiteral("rule"),
            QStringLiteral("name=%1").arg(ruleName),
            QStringLiteral("dir=in"),
            QStringLiteral("action=allow"),
            QStringLiteral("protocol=%1").arg(protocol),
            QStringLiteral("localport=%1").arg(port),
            QStringLiteral("profile=private,domain"),
            QStringLiteral("program=%1").arg(program)};
}

QStringList ServerMachine::deleteRuleArguments(const QString &ruleName)
{
    return {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("delete"), QStringLiteral("rule"),
            QStringLiteral("name=%1").arg(ruleName)};
}

QStringList ServerMachine::showRuleArguments(const QString &ruleName)
{
    return {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("show"), QStringLiteral("rule"),
            QStringLiteral("name=%1").arg(ruleName)};
}

// Makes the TCP rule for the apps, then the UDP rule for discovery, and stops at the first that
// cannot be added; a rule made before that stays.
bool ServerMachine::allowThroughFirewallWith(const std::function<int(const QStringList &, QString &)> &netsh,
                                             bool elevated, int httpsPort, const QString &programPath, QString &error,
                                             const QString &serviceName)
{
    const struct
    {
        QString name;
        QString protocol;
        int port;
    } rules[] = {{appsRuleName(serviceName), QStringLiteral("TCP"), httpsPort},
                 {discoveryRuleName(), QStringLiteral("UDP"), 1900}};
    for (const auto &rule : rules) {
        QString output;
        // Deleting first replaces an older rule instead of piling up copies.
        netsh(deleteRuleArguments(rule.name), output);
        // Only adding decides the outcome. The exit code of the delete is passed over, because
        // netsh also fails when no rule has that name, as on a first setup.
        if (netsh(addRuleArguments(rule.name, rule.protocol, rule.port, programPath), output) != 0) {
            error = elevated ? QStringLiteral("The firewall rule could not be made: %1").arg(output)
                             : QStringLiteral("Changing the firewall takes the rights of an administrator of this PC.");
            return false;
        }
    }
    return true;
}

QString ServerMachine::markNetworksPrivateCommand()
{
    // With 'Stop' a refused change ends the command as an error; otherwise PowerShell would report
    // it and carry on.
    return QStringLiteral("$ErrorActionPreference = 'Stop'; Get-NetConnectionProfile | Where-Object { "
                          "$_.NetworkCategory -eq 'Public' } | Set-NetConnectionProfile -NetworkCategory Private");
}

QString ServerMachine::publicNetworksCommand()
{
    return QStringLiteral("Get-NetConnectionProfile | Where-Object { $_.NetworkCategory -eq 'Public' } | "
                          "ForEach-Object { $_.InterfaceAlias }");
}

QStringList ServerMachine::parsePublicNetworks(const QString &output)
{
    QStringList result;
    const QStringList parts = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Trimming also takes off the carriage return that Windows puts before each line feed.
        const QString alias = part.trimmed();
        if (!alias.isEmpty())
            result.append(alias);
    }
    return result;
}

bool ServerMachine::folderUsableWith(const QString &folder, const std::function<int(const QString &)> &driveType)
{
    QString path = folder.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a path that begins with a drive letter is judged; \\nas\share or /srv/data passes
    // without asking driveType.
    if (path.size() < 2 || !path.at(0).isLetter() || path.at(1) != QLatin1Char(':'))
        return true;
    const int type = driveType(path.left(2) + QLatin1Char('\\'));
    return type != 0 && type != 1 && type != 4;
}

bool ServerMachine::waitForState(const std::function<int()> &query, int wanted, const std::function<void(int)> &sleep,
                                 int limitMs, int stepMs, const std::function<bool()> &giveUp)
{
    // Time is the sum of the steps slept, not a clock, so slow queries lengthen the wait. With a
    // limit of 1000 and a step of 250 it asks and sleeps four times, then asks once more, so a
    // state reached during the last sleep still counts. stepMs must be above 0, or the limit is
    // never reached.
    int spent = 0;
    do {
        if (query() == wanted)
            return true;
        if (giveUp && giveUp())
            return false;
        sleep(stepMs);
        spent += stepMs;
    } while (spent < limitMs);
    return query() == wanted;
}

bool ServerMachine::tcpPortTaken(int port)
{
    if (port < 1 || port > 65535)
        return false;
    for (const QHostAddress &address : {QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QHostAddress::AnyIPv6)}) {
        QTcpSocket socket;
        // The bind asks for the port exclusively and is given up when the socket goes out of
        // scope. Only "address in use" counts as taken; a failure for another reason, such as a PC
        // without IPv6, says nothing about the port.
        if (!socket.bind(address, quint16(port), QAbstractSocket::DontShareAddress)
            && socket.error() == QAbstractSocket::AddressInUseError)
            return true;
    }
    return false;
}

bool isWildcardAddress(const QString &address)
{
    return address == QLatin1String("0.0.0.0") || address == QLatin1String("*") || address == QLatin1String("::");
}
