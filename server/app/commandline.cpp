/*
 * Turns the program's arguments into a filled ServerConfig, or into a text and a result code for
 * the caller to act on. parseCommandLine drives the helpers in a fixed order: settings file, then
 * the options that overwrite its values, then the search for the database file, then the action,
 * and the checks last, because each step reads what earlier ones left in config. A helper that
 * refuses puts its reason in message and returns false, which ends the run with ParseRefused;
 * config may then be half filled. Along the way, options that an installed service must be started
 * with are collected in config.serviceArguments.
 */
#include "server/app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// Shared by the --mode help and its error message, so that both list the same words.
const QString RunModeWords = QStringLiteral("console, hidden or service");

// False for a folder as well as for a path that does not exist, so a directory named like a
// settings file is not taken for one.
bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The parser runs before the application object exists, so Qt cannot name the program in the
// usage line and writes a placeholder there: put in the name it was started by.
QString helpTextFor(const QCommandLineParser &parser, const QStringList &arguments)
{
    // The replacement is limited to the first line, the usage line, so the same characters in a
    // later option description stay as they are. Started as C:/srv/VellartServer.exe, the line
    // shows VellartServer.exe. With no arguments the text is returned unchanged.
    QString text = parser.helpText();
    const QString placeholder = QStringLiteral("<executable_name>");
    const QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.constFirst()).fileName();
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    const int at = text.indexOf(placeholder);
    if (!program.isEmpty() && at >= 0 && (lineEnd < 0 || at < lineEnd))
        text.replace(at, placeholder.size(), program);
    return text;
}

// The settings file: the one named, or VellartServer.ini beside the program where there is one.
bool readConfigFile(const QCommandLineParser &parser, const QCommandLineOption &configOption,
                    const QString &programFolder, const QString &currentFolder, ServerConfig &config, QString &message)
{
    // A file named with --config must exist, while a missing default file is no error: config then
    // keeps the values it came in with. A file that is found but cannot be read refuses in both
    // cases, with the message readConfigFile set.
    if (parser.isSet(configOption)) {
        const QString path = resolveConfigPath(parser.value(configOption), currentFolder);
        if (!isFile(path)) {
            message = QStringLiteral("config file not found: %1").arg(path);
            return false;
        }
        if (!config.readConfigFile(path, message))
            return false;
    } else {
        const QString candidate = QDir(programFolder).filePath(QStringLiteral("VellartServer.ini"));
        if (isFile(candidate) && !config.readConfigFile(candidate, message))
            return false;
    }
    return true;
}

// The run mode: --mode or one of its switches.
bool parseRunModeOptions(const QCommandLineParser &parser, const QCommandLineOption &modeOption,
                         const QCommandLineOption &consoleOption, const QCommandLineOption &hiddenOption,
                         const QCommandLineOption &serviceOption, ServerConfig &config, QString &message)
{
    // Counts the options given, not the different modes: --mode hidden together with --hidden
    // makes two and is refused, although both ask for the same. With none given, config.mode stays
    // as the settings file or the default left it.
    int modeSelections = 0;
    if (parser.isSet(modeOption)) {
        ++modeSelections;
        const QString text = parser.value(modeOption);
        if (!parseRunMode(text, config)) {
            message = QStringLiteral("invalid --mode '%1' (expected %2)").arg(text, RunModeWords);
            return false;
        }
    }
    const struct
    {
        // Points at the caller's option objects, which outlive this call; the table only pairs
        // each switch with its mode.
        const QCommandLineOption *option;
        RunMode mode;
    } modeSwitches[] = {
        {&consoleOption, RunMode::Console},
        {&hiddenOption, RunMode::Hidden},
        {&serviceOption, RunMode::Service},
    };
    for (const auto &entry : modeSwitches) {
        if (parser.isSet(*entry.option)) {
            ++modeSelections;
            config.mode = entry.mode;
        }
    }
    // Checked after the loop, when config.mode already holds the last switch found; the caller
    // gives up on false, so that value is not used.
    if (modeSelections > 1) {
        message = QStringLiteral("choose only one run mode");
        return false;
    }
    return true;
}

// The database settings file: the one named, or VellartDB.ini beside the settings file or the
// program.
bool findDatabaseConfigFile(ServerConfig &config, const QString &programFolder, QString &message)
{
    // An empty path means nobody named a file, so the usual places are searched; a path that was
    // named is only checked and never replaced by a search.
    if (config.databaseConfigFile.isEmpty()) {
        QStringList candidates;
        if (!config.configFile.isEmpty())
            candidates << QFileInfo(config.configFile).absoluteDir().filePath(QStringLiteral("VellartDB.ini"));
        candidates << QDir(programFolder).filePath(QStringLiteral("VellartDB.ini"));
        // The first hit wins, so the settings file's folder goes before the program's. Finding
        // none is not refused here: the path stays empty and the result is still true.
        for (const QString &candidate : candidates) {
            if (isFile(candidate)) {
                config.databaseConfigFile = QDir::cleanPath(candidate);
                break;
            }
        }
    } else if (!isFile(config.databaseConfigFile)) {
        message = QStringLiteral("database config file not found: %1").arg(config.databaseConfigFile);
        return false;
    }
    return true;
}

// An option that makes the program do one thing and exit.
struct ActionSwitch
{
    const QCommandLineOption *option;
    CommandAction action;
};

// The one action asked for among actionSwitches, with the user name --add-admin brings and
// --auto-start.
bool parseAction(const QCommandLineParser &parser, const ActionSwitch (&actionSwitches)[6],
                 const QCommandLineOption &addAdminOption, const QCommandLineOption &autoStartOption,
                 ServerConfig &config, QString &message)
{
    // The array parameter has a fixed size of six, so adding an action to the caller's table does
    // not compile until the size here is changed too. The list of names in the error text below
    // has to be extended by hand.
    int actions = 0;
    for (const auto &entry : actionSwitches) {
        if (parser.isSet(*entry.option)) {
            ++actions;
            config.action = entry.action;
        }
    }
    if (parser.isSet(addAdminOption))
        config.addAdminUser = parser.value(addAdminOption);
    // The switch can only turn automatic start on; without it the value already in config stands.
    if (parser.isSet(autoStartOption))
        config.autoStart = true;
    if (actions > 1) {
        message = QStringLiteral("choose only one of --stop, --list-db-drivers, --add-admin, --list-admins, "
                                 "--install-service, --uninstall-service");
        return false;
    }
    return true;
}

// What the settings and options together must hold before the server starts.
bool checkConfig(const ServerConfig &config, QString &message)
{
    // Decides whether the messages below can name the settings file that was read, so the reader
    // knows which one to edit.
    const bool fileRead = !config.configFile.isEmpty();
    if (config.name.isEmpty()) {
        message = QStringLiteral("the instance name must not be empty");
        return false;
    }
    // The name becomes part of a file name, as in logs/<name>.log under the program folder: a name
    // like a/b would put the log in a subfolder a.
    if (config.name.contains(QLatin1Char('/')) || config.name.contains(QLatin1Char('\\'))) {
        message = QStringLiteral("the instance name must not contain '/' or '\\'");
        return false;
    }
    // Unlike the checks below, this one and the name checks also hold for actions such as --stop
    // or --install-service.
    if (config.mode == RunMode::Daemon) {
        message = QStringLiteral("daemon mode is for Linux; on Windows use service or hidden mode%1")
                      .arg(fileRead ? QStringLiteral(" (Mode in %1)").arg(config.configFile) : QString());
        return false;
    }

    // Actions do not open the listeners, so stopping an instance or adding an administrator works
    // before a certificate or token has been set up.
    if (config.action == CommandAction::None) {
        // Either Pkcs12 alone or Certificate and PrivateKey together will do; a certificate
        // without its key is refused. Only whether the settings are filled in is looked at, not
        // whether the files can be loaded.
        if (config.httpsEnabled && config.pkcs12.isEmpty()
            && (config.certificate.isEmpty() || config.privateKey.isEmpty())) {
            message = QStringLiteral("HTTPS is enabled but no certificate is configured: set [Https] Pkcs12, or "
                                     "Certificate and PrivateKey%1 (or disable it with --https-port 0)")
                          .arg(fileRead ? QStringLiteral(" in ") + config.configFile
                                        : QStringLiteral(" in VellartServer.ini"));
            return false;
        }
        // Ignores case, so change-me is refused as well. An empty token passes.
        if (config.authToken.compare(QLatin1String("CHANGE-ME"), Qt::CaseInsensitive) == 0) {
            message = QStringLiteral("[Api] AuthToken%1 is still the placeholder CHANGE-ME: set a token of your own "
                                     "(e.g. openssl rand -hex 32), or leave it empty to run without authentication")
                          .arg(fileRead ? QStringLiteral(" in ") + config.configFile : QString());
            return false;
        }
    }
    return true;
}

} // namespace

// An option that is absent leaves enabled, port and serviceArguments alone and counts as success.
// The callers pass fields of the same config as enabled and port, so a change through those
// references is a change to config.
bool parsePortOption(const QCommandLineParser &parser, const QCommandLineOption &option, bool &enabled, int &port,
                     ServerConfig &config, QString &message)
{
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    // Base 10 only: 0x50, 80a and an empty value all fail, as do -1 and 65536 by range, while 0
    // and 65535 are taken.
    const int number = text.toInt(&ok, 10);
    if (!ok || number < 0 || number > 65535) {
        message = QStringLiteral("invalid port '%1'").arg(text);
        return false;
    }
    // Zero turns the listener off but keeps the port number that was configured.
    enabled = number != 0;
    if (number != 0)
        port = number;
    // Takes the option's last name, so an option with a short and a long form must list the long
    // one last. --https-port 08443 is stored as --https-port and 8443, the parsed number rather
    // than the text typed.
    config.serviceArguments << QStringLiteral("--") + option.names().constLast() << QString::number(number);
    return true;
}

// The ParseResult values are returned as int. message is meaningful for ParseRefused and
// ParseShowText; on ParseOk, config is what the caller goes on with.
int parseCommandLine(ServerConfig &config, const QStringList &arguments, const QString &programPath, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vellart Inventory server.\nSettings come from the [Server] section of "
                       "VellartServer.ini; command-line options override them."));
    // Makes -console mean --console. In Qt's default mode it would be read as -c with the value
    // onsole, that is, as a config file name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption configOption(
        {QStringLiteral("c"), QStringLiteral("config")},
        QStringLiteral("Config file to use (default: VellartServer.ini next to the executable)."),
        QStringLiteral("file"));
    const QCommandLineOption modeOption({QStringLiteral("m"), QStringLiteral("mode")},
                                        QStringLiteral("Run mode: %1 (default: console).").arg(RunModeWords),
                                        QStringLiteral("mode"));
    const QCommandLineOption consoleOption(QStringLiteral("console"),
                                           QStringLiteral(
                                               "Same as --mode console: run in the foreground with console output."));
    const QCommandLineOption hiddenOption(QStringLiteral("hidden"),
                                          QStringLiteral("Same as --mode hidden: run without a visible console."));
    const QCommandLineOption serviceOption(
        QStringLiteral("service"),
        QStringLiteral("Same as --mode service. Used by the Service Control Manager; not for interactive use."));
    const QCommandLineOption nameOption({QStringLiteral("n"), QStringLiteral("name")},
                                        QStringLiteral("Instance / service name (default: VellartServer)."),
                                        QStringLiteral("name"));
    const QCommandLineOption logFileOption(QStringLiteral("log-file"), QStringLiteral("Write the log to this file."),
                                           QStringLiteral("file"));
    const QCommandLineOption workingDirOption(QStringLiteral("working-dir"),
                                              QStringLiteral("Working directory for the server."),
                                              QStringLiteral("dir"));
    const QCommandLineOption httpsPortOption(QStringLiteral("https-port"),
                                             QStringLiteral("HTTPS port for the JSON API (0 = HTTPS off)."),
                                             QStringLiteral("port"));
    const QCommandLineOption httpPortOption(
        QStringLiteral("http-port"),
        QStringLiteral("Plain-HTTP port (0 = off, the default). Plain HTTP is unencrypted - localhost or behind a "
                       "TLS proxy only."),
        QStringLiteral("port"));
    const QCommandLineOption dbConfigOption(
        QStringLiteral("db-config"),
        QStringLiteral("Database settings file (default: VellartDB.ini next to VellartServer.ini or the executable)."),
        QStringLiteral("file"));
    const QCommandLineOption listDriversOption(
        QStringLiteral("list-db-drivers"),
        QStringLiteral("Print the database drivers this installation can load, then exit."));
    const QCommandLineOption addAdminOption(
        QStringLiteral("add-admin"),
        QStringLiteral("Make an administrator with this user name, then exit. The password is asked for; no app and "
                       "no admin key is needed. For a new server's first user, or when nobody can log in."),
        QStringLiteral("user name"));
    const QCommandLineOption listAdminsOption(
        QStringLiteral("list-admins"),
        QStringLiteral("Print the user names of the administrators who can log in, one per line, then exit."));
    const QCommandLineOption stopOption(QStringLiteral("stop"),
                                        QStringLiteral(
                                            "Ask a running instance with the same name to stop, then exit."));
    const QCommandLineOption installOption(QStringLiteral("install-service"),
                                           QStringLiteral(
                                               "Install as a Windows service (needs Administrator), then exit."));
    const QCommandLineOption uninstallOption(
        QStringLiteral("uninstall-service"),
        QStringLiteral("Stop and remove the Windows service (needs Administrator), then exit."));
    const QCommandLineOption autoStartOption(QStringLiteral("auto-start"),
                                             QStringLiteral("With --install-service: start the service with Windows."));

    // An option that is declared above but left out of this list is unknown to the parser, and
    // using it is refused as an error. addOption stores a copy, so the pointers are needed only
    // during the loop.
    for (const QCommandLineOption *option : {&help,           &version,           &configOption,    &modeOption,
                                             &consoleOption,  &hiddenOption,      &serviceOption,   &nameOption,
                                             &logFileOption,  &workingDirOption,  &httpsPortOption, &httpPortOption,
                                             &dbConfigOption, &listDriversOption, &addAdminOption,  &listAdminsOption,
                                             &stopOption,     &installOption,     &uninstallOption, &autoStartOption})
        parser.addOption(*option);

    // parse() reports a bad option through its result, where process() would print the error and
    // exit the program itself.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return ParseRefused;
    }
    // Help and version are answered before any file is read, so they work with a missing or broken
    // settings file. An unknown option beside them has already been refused above.
    if (parser.isSet(help)) {
        message = helpTextFor(parser, arguments);
        return ParseShowText;
    }
    if (parser.isSet(version)) {
        message = QStringLiteral("VellartServer %1 (built %2)").arg(QLatin1String(VellartVersionText), dateTimeText());
        return ParseShowText;
    }
    // The server takes no bare arguments; one usually is a value whose option is missing, as in
    // --console 8443. Only the first is named.
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst());
        return ParseRefused;
    }

    // Two different bases: default files are looked for beside the program, while paths typed in
    // options count from the folder the user is in. The latter is read here, before the server
    // changes to its working directory.
    const QString programFolder = QFileInfo(programPath).absolutePath();
    const QString currentFolder = QDir::currentPath();

    // Has to come before the options are applied, or the file's values would overwrite them.
    if (!readConfigFile(parser, configOption, programFolder, currentFolder, config, message))
        return ParseRefused;

    if (!parseRunModeOptions(parser, modeOption, consoleOption, hiddenOption, serviceOption, config, message))
        return ParseRefused;

    // A name of nothing but spaces is empty after trimming and is refused by checkConfig.
    if (parser.isSet(nameOption))
        config.name = parser.value(nameOption).trimmed();
    // The resolved path, not the typed one, goes into the service's arguments, since a service
    // does not start in the folder the user typed it in. The --name, --config and --db-config
    // options are not added here because performServiceAction writes them itself.
    if (parser.isSet(logFileOption)) {
        config.logFile = resolveConfigPath(parser.value(logFileOption), currentFolder);
        config.serviceArguments << QStringLiteral("--log-file") << QDir::toNativeSeparators(config.logFile);
    }
    if (parser.isSet(workingDirOption)) {
        config.workingDirectory = resolveConfigPath(parser.value(workingDirOption), currentFolder);
        config.serviceArguments << QStringLiteral("--working-dir") << QDir::toNativeSeparators(config.workingDirectory);
    }
    // The second port is not looked at once the first is refused, so message holds the first
    // error.
    if (!parsePortOption(parser, httpsPortOption, config.httpsEnabled, config.httpsPort, config, message)
        || !parsePortOption(parser, httpPortOption, config.httpEnabled, config.httpPort, config, message))
        return ParseRefused;
    if (parser.isSet(dbConfigOption))
        config.databaseConfigFile = resolveConfigPath(parser.value(dbConfigOption), currentFolder);

    // Runs after --db-config has been applied, so a file named there ends the search, and after
    // the settings file was read, whose folder is the first place searched.
    if (!findDatabaseConfigFile(config, programFolder, message))
        return ParseRefused;

    // Must hold every option that counts as an action: one left out would neither set
    // config.action nor be caught when combined with another.
    const ActionSwitch actionSwitches[] = {
        {&stopOption, CommandAction::Stop},
        {&listDriversOption, CommandAction::ListDbDrivers},
        {&listAdminsOption, CommandAction::ListAdmins},
        {&addAdminOption, CommandAction::AddAdmin},
        {&installOption, CommandAction::InstallService},
        {&uninstallOption, CommandAction::UninstallService},
    };
    if (!parseAction(parser, actionSwitches, addAdminOption, autoStartOption, config, message))
        return ParseRefused;

    // Last, so that it judges the final values: --https-port 0, for example, lifts the need for a
    // certificate that the settings file alone would have.
    if (!checkConfig(config, message))
        return ParseRefused;
    return ParseOk;
}
