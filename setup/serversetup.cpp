/*
 * Reads and changes the settings file of one server instance and derives from it what a setup
 * window shows: names, address, port and what is wrong with them. load() fills the settings that
 * most getters answer from, while the configured server name is read from the file each time. The
 * saving methods all go through writeSettings(), which saves the file and then swaps the copy in
 * memory. Other functions look across the PC: they collect the first server and those in the
 * "Servers" folder beside it, and that list serves to check or suggest names and ports.
 */
#include "setup/serversetup.h"

#include "shared/inivalues.h"
#include "shared/passwordrules.h"
#include "shared/servername.h"
#include "shared/setupcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSet>
#include <QSysInfo>

#include <algorithm>

namespace {

const QString SettingsFileName = QStringLiteral("VellartServer.ini");
// A further server's folder that holds this file counts as removed: readInstance() skips it and
// removedServerFolders() lists it.
const QString RemovedMarker = QStringLiteral("server-removed.txt");
const QString PortRangeProblem = QStringLiteral("The port is a number from 1 to 65535.");
// The same number stands as text in httpsSettings() and as the default of HttpsSettings::port, so
// a change has to be made in all three places.
constexpr int DefaultPort = 8443;

// Gives bare names, not paths. A folder that does not exist gives an empty list, so callers need
// not test for it.
QStringList subfolderNames(const QString &folder, bool sorted)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, sorted ? QDir::Name : QDir::Unsorted);
}

} // namespace

// Only stores the paths; the settings file is not read until load() is called.
ServerSetup::ServerSetup(const QString &dataDir, const QString &program)
    : dataDir(QDir::cleanPath(dataDir)), program(program)
{ }

QString ServerSetup::settingsPath() const
{
    return QDir(dataDir).absoluteFilePath(SettingsFileName);
}

bool ServerSetup::load(QString &error)
{
    if (!QFileInfo::exists(settingsPath())) {
        error = QStringLiteral("There are no server settings in %1 (VellartServer.ini). Is the server installed on "
                               "this PC?")
                    .arg(QDir::toNativeSeparators(dataDir));
        return false;
    }
    return settings.load(settingsPath(), error);
}

// An empty path stays empty, since absoluteFilePath() would turn it into the data folder itself. A
// relative one starts at the data folder and an absolute one is kept.
QString ServerSetup::resolvePath(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(dataDir).absoluteFilePath(path));
}

// Reading and writing both ask here, so a key is written for the same reader that later takes it.
// Section and key are compared without case.
IniDocument::Reader serverReader(const QString &section, const QString &key)
{
    const auto is = [&](const char *s, const char *k) {
        return section.compare(QLatin1String(s), Qt::CaseInsensitive) == 0
               && key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    };
    return is("Server", "ServerName") || is("Https", "Pkcs12Passphrase") ? IniDocument::Reader::Lines
                                                                         : IniDocument::Reader::Settings;
}

QString ServerSetup::serverValue(const QString &section, const QString &key, const QString &fallback) const
{
    return settings.value(section, key, fallback, serverReader(section, key));
}

QString ServerSetup::serviceName() const
{
    return serverValue(QStringLiteral("Server"), QStringLiteral("Name"), defaultServiceName()).trimmed();
}

QString ServerSetup::configuredServerName() const
{
    bool found = false;
    // Reads the file and not the loaded settings, so a name changed since load() is seen.
    const QString raw = readIniValue(settingsPath(), QStringLiteral("Server"), QStringLiteral("ServerName"), &found);
    return found ? trimmedServerName(raw) : QString();
}

QString ServerSetup::displayName() const
{
    return productDisplayName(configuredServerName(), QSysInfo::machineHostName());
}

// The service name decides, not the folder. A settings file without a Name key falls back to the
// default and so counts as the first server.
bool ServerSetup::isFirstServer() const
{
    return serviceName().compare(defaultServiceName(), Qt::CaseInsensitive) == 0;
}

// Finds the first server's folder from a further one: /x/Servers/Shop goes up to /x/Servers, then
// to /x, and tries /x/Server. A folder whose parent is not called "Servers" cannot be placed this
// way, so it is returned as it is.
QString ServerSetup::primaryDataDir() const
{
    const QString own = QDir::cleanPath(dataDir);
    if (isFirstServer())
        return own;
    QDir parent(own);
    if (!parent.cdUp() || parent.dirName().compare(QLatin1String("Servers"), Qt::CaseInsensitive) != 0)
        return own;
    QDir grandparent = parent;
    if (!grandparent.cdUp())
        return own;
    const QString named = QDir::cleanPath(grandparent.absoluteFilePath(QStringLiteral("Server")));
    if (QFileInfo::exists(QDir(named).absoluteFilePath(SettingsFileName)))
        return named;
    // The first server's folder may have another name: the one beside "Servers" whose settings
    // name the first server's service.
    for (const QString &folder : subfolderNames(grandparent.absolutePath(), true)) {
        if (folder.compare(parent.dirName(), Qt::CaseInsensitive) == 0)
            continue;
        // The program path can stay empty, because the candidate is only used to read settings.
        ServerSetup candidate(grandparent.absoluteFilePath(folder), QString());
        QString error;
        if (QFileInfo::exists(candidate.settingsPath()) && candidate.load(error) && candidate.isFirstServer())
            return candidate.dataDir;
    }
    // Nothing matched: the usual folder is returned although no settings were found in it, so a
    // caller must expect load() to fail there.
    return named;
}

ServerSetup::HttpsSettings ServerSetup::httpsSettings() const
{
    HttpsSettings https;
    const QString address =
        serverValue(QStringLiteral("Https"), QStringLiteral("Address"), QStringLiteral("0.0.0.0")).trimmed().toLower();
    if (address.isEmpty() || address == QLatin1String("*") || address == QLatin1String("any"))
        https.address = QStringLiteral("0.0.0.0");
    else if (address == QLatin1String("localhost"))
        https.address = QStringLiteral("127.0.0.1");
    else
        https.address = address;
    bool ok = false;
    const int port = serverValue(QStringLiteral("Https"), QStringLiteral("Port"), QStringLiteral("8443")).toInt(&ok);
    // Text that is no number gives the default, but a number out of range, such as 70000, is kept
    // here and refused by checkHttpsSettings() on saving.
    https.port = ok ? port : DefaultPort;
    https.discovery = parseSettingsBool(serverValue(QStringLiteral("Discovery"), QStringLiteral("Enabled")), true);
    return https;
}

QList<QPair<QString, QString>> ServerSetup::networkChoices() const
{
    QList<QPair<QString, QString>> choices;
    choices.append({QStringLiteral("Every network this PC is in (recommended)"), QStringLiteral("0.0.0.0")});
    const QList<QHostAddress> addresses = usableAddresses();
    for (const QHostAddress &address : addresses)
        choices.append({QStringLiteral("Only the network of %1").arg(address.toString()), address.toString()});
    choices.append({QStringLiteral("Only this PC (no other device can connect)"), QStringLiteral("127.0.0.1")});
    const QString current = httpsSettings().address;
    const bool listed =
        std::any_of(choices.cbegin(), choices.cend(), [&](const auto &c) { return c.second == current; });
    // The configured address may be missing from the list, for instance when the PC has moved to
    // another network. It is added as its own label, so the list can still show the present
    // setting.
    if (!listed)
        choices.append({current, current});
    return choices;
}

ServerMachine::Service ServerSetup::service() const
{
    return ServerMachine::Service{serviceName(), program, settingsPath(), dataDir};
}

QString ServerSetup::addressProblem() const
{
    const QString address = httpsSettings().address;
    const QHostAddress wanted(address);
    // A wildcard or loopback address does not depend on the network the PC is in, and text that is
    // no address is not judged here.
    if (wanted.isNull() || isWildcardAddress(address) || wanted.isLoopback())
        return QString();
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    const bool held = std::any_of(own.cbegin(), own.cend(), [&](QHostAddress held) {
        // Link-local IPv6 addresses of an interface carry a scope, as in fe80::1%eth0. It is
        // cleared on the copy so that the address equals a configured fe80::1; the tolerant
        // comparison also matches an IPv4 address with its IPv6-mapped form.
        held.setScopeId(QString());
        return held.isEqual(wanted, QHostAddress::TolerantConversion);
    });
    if (held)
        return QString();
    return QStringLiteral("This PC does not have the address %1, which the server is set to use, so the server "
                          "cannot start: the PC is in another network now, or has another address in it. Choose the "
                          "address again under Advanced.")
        .arg(address);
}

// Each entry is a section with a pair of key and value. All values are checked before the file is
// touched, so one bad value means that none is written.
bool ServerSetup::writeSettings(const QList<QPair<QString, QPair<QString, QString>>> &values, QString &error)
{
    // A line break in a value would add lines, and so keys, to the server's settings.
    for (const auto &entry : values) {
        if (hasControlCharacter(entry.second.second)) {
            error = QStringLiteral("A setting is one line of text without control characters: nothing was written.");
            return false;
        }
    }
    // Starting from the file and not from the settings in memory keeps changes made to it since
    // load().
    IniDocument document;
    if (!document.load(settingsPath(), error))
        return false;
    for (const auto &entry : values)
        document.setValue(entry.first, entry.second.first, entry.second.second,
                          serverReader(entry.first, entry.second.first));
    if (!document.save(settingsPath(), error))
        return false;
    settings = document;
    return true;
}

bool ServerSetup::saveHttpsSettings(const HttpsSettings &https, QString &error)
{
    const QString problem = checkHttpsSettings(https);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    return writeSettings({{QStringLiteral("Https"), {QStringLiteral("Address"), https.address}},
                          {QStringLiteral("Https"), {QStringLiteral("Port"), QString::number(https.port)}},
                          {QStringLiteral("Discovery"),
                           {QStringLiteral("Enabled"),
                            https.discovery ? QStringLiteral("true") : QStringLiteral("false")}}},
                         error);
}

bool ServerSetup::setServerName(const QString &name, QString &error)
{
    const QString problem = checkServerName(name);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    // Simplifying trims the name and folds runs of blanks, so "Main   Shop " is stored as "Main
    // Shop". checkNewServer() treats a typed name the same way before comparing.
    return writeSettings({{QStringLiteral("Server"), {QStringLiteral("ServerName"), name.simplified()}}}, error);
}

bool ServerSetup::setBackupFolder(const QString &folder, QString &error)
{
    QString path = folder.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) {
        error = QStringLiteral("Choose the folder the backups are to go to.");
        return false;
    }
    if (QDir::isRelativePath(path)) {
        error = QStringLiteral("%1 is not a whole path: choose a folder of this PC, or one on the network by its "
                               "network name.")
                    .arg(folder.trimmed());
        return false;
    }
    return writeSettings({{QStringLiteral("Backup"), {QStringLiteral("Folder"), QDir::cleanPath(path)}}}, error);
}

// Sets the folder to the empty value that setBackupFolder() refuses, so going back to the server's
// own place takes this separate call.
bool ServerSetup::keepBackupsHere(QString &error)
{
    return writeSettings({{QStringLiteral("Backup"), {QStringLiteral("Folder"), QString()}}}, error);
}

// Expects the first server's data folder: /x/Server gives /x/Servers. From a further server's
// folder, /x/Servers/Shop, the result would be /x/Servers/Servers, so primaryDataDir() has to be
// asked first.
QString ServerSetup::serversFolder(const QString &dataDir)
{
    return QDir::cleanPath(dataDir + QStringLiteral("/../Servers"));
}

// Adds nothing when the folder has no settings file or the file cannot be loaded, so one broken
// instance does not stop the listing. The removal marker counts only for further servers; the
// primary one is listed even with it.
void ServerSetup::readInstance(QList<Instance> &list, const QString &folder, bool primary)
{
    const QDir dir(folder);
    if (!dir.exists(SettingsFileName))
        return;
    if (!primary && dir.exists(RemovedMarker))
        return;
    ServerSetup setup(QDir::cleanPath(folder), QString());
    QString error;
    if (!setup.load(error))
        return;
    const HttpsSettings https = setup.httpsSettings();
    list.append(Instance{setup.serviceName(), setup.displayName(), setup.dataDir, https.address, https.port, primary});
}

QList<ServerSetup::Instance> ServerSetup::instances(const QString &primaryDataDir)
{
    QList<Instance> result;
    readInstance(result, primaryDataDir, true);
    QList<Instance> further;
    const QString servers = serversFolder(primaryDataDir);
    const QStringList names = subfolderNames(servers, true);
    for (const QString &name : names)
        readInstance(further, QDir(servers).absoluteFilePath(name), false);
    // The primary server stays out of the sort and comes first. The folders arrive in name order
    // and the sort is stable, so servers with equal names keep that order.
    std::stable_sort(further.begin(), further.end(), [](const Instance &a, const Instance &b) {
        return a.serverName.compare(b.serverName, Qt::CaseInsensitive) < 0;
    });
    return result + further;
}

// Goes by the marker alone, whether or not settings are left in the folder, and returns folder
// names rather than paths.
QStringList ServerSetup::removedServerFolders(const QString &dataDir)
{
    QStringList result;
    const QString servers = serversFolder(dataDir);
    const QStringList names = subfolderNames(servers, true);
    for (const QString &name : names) {
        if (QDir(servers).exists(name + QLatin1Char('/') + RemovedMarker))
            result.append(name);
    }
    return result;
}

// A port counts as used whatever address its server has: with 8443 and 8444 in the list the result
// is 8445. Only the listed servers are considered, not other programs. When no port up to 65534 is
// left the default comes back, so the result still needs checking.
int ServerSetup::suggestedPort(const QList<Instance> &instances)
{
    QSet<int> used;
    for (const Instance &instance : instances)
        used.insert(instance.port);
    for (int port = DefaultPort; port < 65535; ++port) {
        if (!used.contains(port))
            return port;
    }
    return DefaultPort;
}

// Windows sets USERNAME and Unix systems USER. The name is lowered and stripped to letters,
// digits, "-", "." and "_", so "Front Desk" becomes "frontdesk"; if nothing remains, "admin" is
// offered.
QString ServerSetup::suggestedUserName()
{
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    QString result;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_'))
            result.append(c);
    }
    return result.isEmpty() ? QStringLiteral("admin") : result;
}

// Returns the first problem found, or an empty text when the server can be added. The name and the
// port range are checked before the comparison with the other servers.
QString ServerSetup::checkNewServer(const QString &name, const QString &address, int port,
                                    const QList<Instance> &instances)
{
    const QString simple = name.simplified();
    if (simple.isEmpty())
        return QStringLiteral("Give the server a name: it is how it is told apart from the other on this PC.");
    const QString problem = checkServerName(simple);
    if (!problem.isEmpty())
        return problem;
    if (port < 1 || port > 65535)
        return PortRangeProblem;
    for (const Instance &instance : instances) {
        if (instance.serverName.compare(simple, Qt::CaseInsensitive) == 0)
            return QStringLiteral("A server of this PC is called %1 already. Give this one another name.")
                .arg(instance.serverName);
        if (instance.port == port
            && (isWildcardAddress(instance.address) || isWildcardAddress(address) || instance.address == address))
            return QStringLiteral("The server %1 uses port %2 already. Give this one another port - %3 is free.")
                .arg(instance.serverName)
                .arg(port)
                .arg(suggestedPort(instances));
    }
    return QString();
}

QString ServerSetup::checkHttpsSettings(const HttpsSettings &https)
{
    if (https.port < 1 || https.port > 65535)
        return PortRangeProblem;
    if (https.address == QLatin1String("0.0.0.0") || https.address == QLatin1String("::"))
        return QString();
    // Only numeric addresses pass. Words such as "localhost" are translated by httpsSettings()
    // when reading, not here.
    if (QHostAddress(https.address).isNull())
        return QStringLiteral("%1 is not a network address.").arg(https.address);
    return QString();
}

// Reports one problem at a time, and compares the repeated password last, so a password that
// breaks the rules is named as such before a mismatch is.
QString ServerSetup::checkLogin(const QString &userName, const QString &password, const QString &repeated)
{
    if (userName.trimmed().isEmpty())
        return QStringLiteral("Choose a user name.");
    if (password.isEmpty())
        return QStringLiteral("Choose a password.");
    QString message;
    if (!checkPasswordRules(password, message))
        return message;
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        return QStringLiteral("A password is one line.");
    if (repeated != password)
        return QStringLiteral("The two passwords are not the same.");
    return QString();
}

bool parseSettingsBool(const QString &text, bool fallback)
{
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return fallback;
    // The fallback serves only for empty text. Another word, such as "off" or a misspelt "ture",
    // is false even when the fallback is true.
    return word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("on")
           || word == QLatin1String("1");
}

QString defaultServiceName()
{
    return QStringLiteral("VellartServer");
}

// Keeps ASCII letters and digits and raises the first letter of each word: "Kid's shop 2" becomes
// "KidsShop2". An apostrophe does not start a new word, but other characters left out do. The
// result has at most 24 characters and is empty for a name without ASCII letters or digits.
QString serviceNameSlug(const QString &serverName)
{
    QString slug;
    bool wordStart = true;
    for (const QChar c : serverName.simplified()) {
        if (slug.size() >= 24)
            break;
        const char16_t u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        const bool digit = u >= '0' && u <= '9';
        if (letter || digit) {
            slug.append(letter && wordStart ? c.toUpper() : c);
            wordStart = false;
        } else if (c != QLatin1Char('\'')) {
            wordStart = true;
        }
    }
    return slug;
}

// "Main Shop" gives VellartServer-MainShop, or VellartServer-MainShop2 if that is taken. Names are
// compared without case, as Windows does with service names.
QString newServiceName(const QString &serverName, const QStringList &namesTaken)
{
    const QString base = defaultServiceName() + QLatin1Char('-');
    const QString slug = serviceNameSlug(serverName);
    const auto taken = [&](const QString &name) { return namesTaken.contains(name, Qt::CaseInsensitive); };
    if (!slug.isEmpty() && !taken(base + slug))
        return base + slug;
    // An empty slug comes straight here and gives VellartServer-2. The loop ends because the list
    // of taken names is finite and each round tries a new one.
    for (int n = 2;; ++n) {
        const QString name = base + slug + QString::number(n);
        if (!taken(name))
            return name;
    }
}

QString defaultDataDir()
{
    // Windows sets ProgramData; where it is missing or empty, the Unix folder is used.
    QString programData = qEnvironmentVariable("ProgramData");
    if (programData.isEmpty())
        return QStringLiteral("/var/lib/VellartInventory/Server");
    return QDir::cleanPath(programData + QStringLiteral("/VellartInventory/Server"));
}

// The server program is expected in the same folder as the running setup tool, whatever the
// current directory is.
QString defaultProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("VellartServer"));
}
