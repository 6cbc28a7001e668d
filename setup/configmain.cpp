#include "setup/configfit.h"
#include "setup/configprogram.h"
#include "setup/configuninstall.h"
#include "setup/configwindow.h"
#include "setup/servermachine.h"
#include "setup/serversetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMessageBox>

// The setup tool: decides which server instance it works on, gets an administrator's rights
// when that instance's settings need them, and shows the one main window.

namespace {

const QString DisplayName = QStringLiteral("Vellart Inventory Server");

void warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, DisplayName, text, QMessageBox::Ok);
    // Paths and the server's own words, shown as they are.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ConfigOptions readCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets the Vellart Inventory Server on this PC up: the first login, the firewall, connecting "
                       "the apps."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("The server's data folder (default: the installed server's)."),
                                     QStringLiteral("folder"));
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("The server program (default: beside this one)."),
                                     QStringLiteral("file"));
    const QCommandLineOption elevated(
        QStringLiteral("elevated"),
        QStringLiteral("Started again with an administrator's rights (not asked for a second time)."));
    const QCommandLineOption uninstall(
        QStringLiteral("uninstall"),
        QStringLiteral("Ask whether the server is to be uninstalled, with or without its data, and do it."));
    parser.addOptions({dataDir, program, elevated, uninstall});
    // Ends the program after the help (0) or an unknown option or a missing value (1).
    parser.process(app);

    // A relative path counts from the folder the tool was started in, taken once here: the
    // server program runs in its data folder, and the desktop opens whole paths only.
    const QDir startFolder = QDir::current();
    const auto whole = [&](const QString &path) { return QDir::cleanPath(startFolder.absoluteFilePath(path)); };
    ConfigOptions options;
    options.dataDirGiven = parser.isSet(dataDir);
    options.dataDir = options.dataDirGiven ? whole(parser.value(dataDir)) : defaultDataDir();
    options.programGiven = parser.isSet(program);
    options.program = options.programGiven ? whole(parser.value(program)) : defaultProgramPath();
    options.elevated = parser.isSet(elevated);
    options.uninstall = parser.isSet(uninstall);
    return options;
}

// The question on its own, for the uninstall entry of the system's program list: cancelled
// removes nothing; accepted starts the uninstall, which waits for this program to end.
int askToUninstall(ServerSetup &setup)
{
    UninstallDialog dialog(setup);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    QString error;
    if (!setup.uninstall(dialog.removeData(), error)) {
        warn(error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VellartServerConfig"));
    QApplication::setApplicationDisplayName(DisplayName);
    installDialogFitter();

    const ConfigOptions options = readCommandLine(app);
    ServerSetup setup(options.dataDir, options.program);
    if (options.uninstall)
        return askToUninstall(setup);

    QFile settingsFile(setup.settingsPath());
    const bool opened = settingsFile.open(QIODevice::ReadOnly);
    settingsFile.close();
    const std::unique_ptr<ServerMachine> machine = ServerMachine::local();
    // The copy started with rights shows the window; this one ends.
    if (!opened && !options.elevated && !machine->isElevated() && machine->relaunchElevated(elevatedArguments(options)))
        return 0;

    QString error;
    if (!setup.load(error)) {
        // Other rights help only to open a file that is there, and root has them all.
        warn(settingsProblemText(!opened && settingsFile.exists() && !machine->isElevated(), error));
        return 1;
    }
    ConfigWindow window(&setup);
    window.show();
    return QApplication::exec();
}
