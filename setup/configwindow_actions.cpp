/*
 * Carries out what the window's buttons ask for and tells the user how it went. The work itself is
 * done by setup and machine, which report a failure through an error string; the methods here
 * check the input, show the outcome in a label and refresh the parts of the window that may have
 * changed. Questions are put in dialogs opened with open(), which returns at once, so the rest of
 * such an action runs later in a connected lambda or slot. Changes to the backup folder that
 * concern a running server end in restartAfterSetting.
 */
#include "setup/configadvanced.h"
#include "setup/configuninstall.h"
#include "setup/configwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The window's actions on the login, the firewall, the network, the backups, the advanced
// settings and the instances of this PC.

namespace {

// The longest name the field for a new server takes. The rename dialog has a constant of its own
// with the same value, so the two have to be changed together.
constexpr int ServerNameMaxLength = 60;

} // namespace

// Nothing is made until checkLogin has no objection. After a failure the fields keep what was
// typed, so that it can be corrected; they are emptied only once the login exists.
void ConfigWindow::createLogin()
{
    // The trimmed name is used for the check, the login and the list alike, so " anna " becomes
    // "anna" throughout. The password is taken exactly as typed, spaces included.
    const QString userName = loginName->text().trimmed();
    const QString password = loginPassword->text();
    const QString problem = ServerSetup::checkLogin(userName, password, loginAgain->text());
    if (!problem.isEmpty()) {
        showMessage(loginProblem, problem, true);
        return;
    }
    QString error;
    bool made = false;
    {
        // The inner block gives the normal cursor back as soon as the call returns, before any
        // message appears.
        WaitCursor wait;
        made = setup->createLogin(userName, password, error);
    }
    if (!made) {
        showMessage(loginProblem, error, true);
        return;
    }
    loginPassword->clear();
    loginAgain->clear();
    showPassword->setChecked(false);
    addingAnotherLogin = false;
    QStringList names;
    QString listError;
    // The login is made either way; when the list cannot be read the new name still counts.
    if (setup->listAdmins(names, listError))
        admins = names;
    else if (!admins.contains(userName))
        admins.append(userName);
    refreshLogin();
    // The empty text replaces the problem left by an earlier try.
    showMessage(loginProblem, QString(), false);
}

// The port is read from the settings at each call, and goes to machine with the program and the
// service name of this very server, so that several servers on one PC can be told apart.
void ConfigWindow::allowThroughFirewall()
{
    QString error;
    bool done = false;
    {
        WaitCursor wait;
        done = machine->allowThroughFirewall(setup->httpsSettings().port, setup->program, error, setup->serviceName());
    }
    // Success empties the message, failure fills it. The refresh follows in both cases.
    showMessage(serverProblem, done ? QString() : error, !done);
    refreshNetwork();
}

// Unlike the firewall call, this one passes nothing that names a server: the change concerns the
// networks of the PC, not one instance.
void ConfigWindow::markNetworkPrivate()
{
    QString error;
    bool done = false;
    {
        WaitCursor wait;
        done = machine->markNetworksPrivate(error);
    }
    showMessage(serverProblem, done ? QString() : error, !done);
    refreshNetwork();
}

// To be called once the setting is stored. A running server is restarted and doneNow is shown; a
// stopped one stays stopped and doneAtNextStart is shown. If the restart fails, neither text
// appears, and the message says that the setting is saved all the same.
void ConfigWindow::restartAfterSetting(const QString &doneNow, const QString &doneAtNextStart)
{
    QString restartError;
    // A stopped server takes the setting at its next start.
    const bool restart = serverRunning();
    // The outcome is read from restartError and not from the returned bool: the string stays empty
    // when no restart was tried, and that counts as success below.
    if (restart)
        stopAndStart(restartError);
    // Both refreshes come before the message, so that nothing they show can cover it.
    refreshService();
    refreshBackups();
    if (restartError.isEmpty())
        showMessage(serverProblem, restart ? doneNow : doneAtNextStart, false);
    else
        showMessage(
            serverProblem,
            QStringLiteral("The setting is saved, but the server could not be started again: %1").arg(restartError),
            true);
}

// Goes back from a chosen backup folder to the server's own one, then lets restartAfterSetting
// bring the change to the server.
void ConfigWindow::keepBackupsHere()
{
    // Taken before the setting changes; the first text below names the folder from this state.
    const ServerSetup::BackupInfo before = setup->backupInfo();
    QString error;
    if (!setup->keepBackupsHere(error)) {
        showMessage(serverProblem, error, true);
        return;
    }
    QString done;
    QString doneAtNextStart;
    // The text depends on what is known: the path if there is one to name, an explanation if the
    // server does not back up this kind of database, and otherwise a wording without a path.
    if (!before.ownFolder.isEmpty())
        done = QStringLiteral("Done: the server keeps its backups in %1 now. It makes the first one within a minute.")
                   .arg(QDir::toNativeSeparators(before.ownFolder));
    else if (!setup->backsUpItsDatabase())
        done = QStringLiteral("Done: no backup folder is set any more. ") + noBackupsText(setup->databaseDriver());
    else {
        done = QStringLiteral("Done: the server keeps its backups in its own folder on this PC now.");
        doneAtNextStart =
            QStringLiteral("Done: the server keeps its backups in its own folder on this PC from its next start.");
    }
    restartAfterSetting(done, doneAtNextStart.isEmpty() ? done : doneAtNextStart);
}

// Only opens the dialog. useBackupFolder does the work when a folder is picked; after a cancel
// nothing has changed.
void ConfigWindow::chooseBackupFolder()
{
    const ServerSetup::BackupInfo info = setup->backupInfo();
    // The dialog starts in the folder now set, but only while that exists. If it lies on a drive
    // that is unplugged, isDir() is false and the server's own folder is the start.
    const QString start = !info.folder.isEmpty() && QFileInfo(info.folder).isDir() ? info.folder : info.ownFolder;
    auto *dialog = new QFileDialog(this, QStringLiteral("Folder for the Server's Backups"), start);
    dialog->setObjectName(QStringLiteral("backupFolderDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &ConfigWindow::useBackupFolder);
    dialog->open();
}

// Ends in one of three ways: refused with the old setting kept, saved without a restart, or saved
// and passed on to restartAfterSetting.
void ConfigWindow::useBackupFolder(const QString &folder)
{
    // For the messages only. Qt writes "D:/Backups", which Windows users know as "D:\Backups";
    // setup gets the path as Qt gave it.
    const QString shown = QDir::toNativeSeparators(folder);
    // Asked before anything is stored. A connected drive letter belongs to the user's logon
    // session, while a service runs in another one. For "z:/shop" the message names "Z:".
    if (!machine->folderUsableByService(folder)) {
        showMessage(serverProblem,
                    QStringLiteral("The server cannot use %1: Windows connects a drive letter like %2 for you, not for "
                                   "the server. Choose the same folder under Network instead - by the name of the "
                                   "computer it is on.")
                        .arg(shown, folder.left(2).toUpper()),
                    true);
        return;
    }
    QString error;
    if (!setup->setBackupFolder(folder, error)) {
        showMessage(serverProblem, error, true);
        return;
    }
    // The server copies only a database that is a file: it promises no backups of any other, and
    // restarting it would change nothing.
    if (!setup->backsUpItsDatabase()) {
        refreshBackups();
        showMessage(serverProblem,
                    QStringLiteral("Saved: the backup folder is %1 now. ").arg(shown)
                        + noBackupsText(setup->databaseDriver()),
                    false);
        return;
    }
    // %2 takes the words that tell when the change counts. Both arguments go into one arg() call,
    // which fills the places in a single pass, so a folder name that itself contains "%2" stays as
    // it is.
    const QString done = QStringLiteral("Done: backups go to %1 %2. If the server cannot write there - a folder on "
                                        "another computer may not let it in - the apps say so, and it keeps its "
                                        "backups on this PC meanwhile.");
    restartAfterSetting(done.arg(shown, QStringLiteral("now")),
                        done.arg(shown, QStringLiteral("from the server's next start")));
}

// The dialog does not uninstall, add or remove servers itself but asks for it by signal; the
// window then closes it and opens the dialog for that step.
void ConfigWindow::openAdvanced()
{
    auto *dialog = new AdvancedDialog(setup, machine, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the dialog ends. The dialog still exists here, because deletion on close waits
    // for the event loop, so saved can be read. Only saved settings call for the full refresh.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (dialog->saved)
            refresh();
        else
            refreshService();
    });
    // Closing ends the dialog first, so its refresh runs before the next dialog opens.
    connect(dialog, &AdvancedDialog::uninstallRequested, this, [this, dialog] {
        dialog->close();
        askToUninstall();
    });
    connect(dialog, &AdvancedDialog::addServerRequested, this, [this, dialog] {
        dialog->close();
        askToAddServer();
    });
    connect(dialog, &AdvancedDialog::removeServerRequested, this, [this, dialog] {
        dialog->close();
        askToRemoveServer();
    });
    dialog->open();
}

// Collects the widgets in input, which checkAddServerInput gets at every change, and calls
// addServer once the dialog is accepted.
void ConfigWindow::askToAddServer()
{
    AddServerInput input;
    // Read once when the dialog is built; the same list serves the search for a free port and goes
    // along to the checks.
    input.instances = instances();

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addServerDialog"));
    dialog->setWindowTitle(QStringLiteral("Add Another Server"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    QLabel *about = makeWrappedLabel(QStringLiteral("newServerAbout"), dialog);
    about->setText(QStringLiteral("A second server on this PC is a server of its own: its own data, its own logins, "
                                  "its own setup code - for a second business, say, or for trying things out. It "
                                  "needs a name and a port of its own."));
    layout->addWidget(about);

    auto *form = new QFormLayout;
    input.name = new QLineEdit(dialog);
    input.name->setObjectName(QStringLiteral("newServerName"));
    input.name->setMaxLength(ServerNameMaxLength);
    input.network = new QComboBox(dialog);
    input.network->setObjectName(QStringLiteral("newServerAddress"));
    int selected = 0;
    for (const auto &choice : setup->networkChoices()) {
        input.network->addItem(choice.first, choice.second);
        if (choice.second == QLatin1String("0.0.0.0") && selected == 0)
            selected = input.network->count() - 1;
    }
    input.network->setCurrentIndex(selected);
    input.port = new QSpinBox(dialog);
    input.port->setObjectName(QStringLiteral("newServerPort"));
    // The range has to come before the value: a QSpinBox ends at 99 by default and would cut a
    // larger port down to that. Port 0 is left out because it asks the system for any free port.
    input.port->setRange(1, 65535);
    input.port->setValue(findFreePort(input.instances));
    form->addRow(QStringLiteral("&Name:"), input.name);
    form->addRow(QStringLiteral("Net&work:"), input.network);
    form->addRow(QStringLiteral("&Port:"), input.port);
    layout->addLayout(form);

    input.problem = makeWrappedLabel(QStringLiteral("newServerProblem"), dialog);
    layout->addWidget(input.problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    input.add = buttons->addButton(QStringLiteral("&Add the Server"), QDialogButtonBox::AcceptRole);
    input.add->setObjectName(QStringLiteral("newServerAdd"));
    layout->addWidget(buttons);

    // Captures input by value, since the local variable is gone when the signals arrive. The copy
    // holds pointers to widgets of the dialog, and with the dialog as context the connections end
    // together with it.
    const auto check = [this, input] { checkAddServerInput(input); };
    // Called by hand once, as the first values were set before any signal was connected.
    check();
    connect(input.name, &QLineEdit::textChanged, dialog, check);
    connect(input.network, &QComboBox::currentIndexChanged, dialog, check);
    connect(input.port, &QSpinBox::valueChanged, dialog, check);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, dialog, input] {
        // Read before the dialog closes: it deletes itself then.
        const QString name = input.name->text();
        const QString address = input.network->currentData().toString();
        const int port = input.port->value();
        dialog->accept();
        addServer(name, address, port);
    });
    dialog->open();
}

// addInstance fills newDataDir, and that folder is how openWindowHook learns which server to show.
// After a failure no window is opened.
void ConfigWindow::addServer(const QString &name, const QString &address, int port)
{
    QString newDataDir;
    QString error;
    bool added = false;
    {
        WaitCursor wait;
        added = setup->addInstance(name, address, port, newDataDir, error);
    }
    if (!added) {
        showMessage(serverProblem, error, true);
        return;
    }
    // simplified() tidies the name for this message only: "Shop   Test" reads "Shop Test".
    // addInstance was given the name as typed.
    showMessage(serverProblem,
                QStringLiteral("The server %1 was added. Its window opens now: choose its login there and connect the "
                               "apps to it.")
                    .arg(name.simplified()),
                false);
    refreshServer();
    if (openWindowHook)
        openWindowHook(newDataDir);
}

// Removes the server this window belongs to, so on success openWindowHook is given the folder of
// the primary server.
void ConfigWindow::askToRemoveServer()
{
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Remove This Server"),
                                QStringLiteral("Take the server %1 off this PC?").arg(setup->displayName()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("removeServerBox"));
    // A server's name and its folder, as they are.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("It stops, and the apps cannot connect to it any more. Its data is kept, in "
                                           "%1.\n\nThe other servers of this PC are not touched.")
                                .arg(QDir::toNativeSeparators(setup->dataDir)));
    // setTextFormat covers only the main text, so the label of the informative text is looked up
    // by the name Qt gives it. The label exists only after setInformativeText, hence the order. If
    // it is not found, Qt goes on guessing whether the text is rich.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton *yes = box->addButton(QStringLiteral("&Remove It"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("removeServerYes"));
    // With Cancel as the default, pressing Enter keeps the server.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // An added button has no standard code to test, so the pointer is compared. Cancel and Escape
    // end at the first return.
    connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton *clicked) {
        if (clicked != yes)
            return;
        QString error;
        bool removed = false;
        {
            WaitCursor wait;
            removed = setup->removeInstance(error);
        }
        if (!removed) {
            showMessage(serverProblem, error, true);
            return;
        }
        if (openWindowHook)
            openWindowHook(setup->primaryDataDir());
    });
    box->open();
}

// The dialog asks whether the data goes too; uninstallHook does the work and gets that answer.
void ConfigWindow::askToUninstall()
{
    auto *dialog = new UninstallDialog(*setup, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Read first, while the dialog is sure to exist, and before the hook starts its work.
        const bool removeData = dialog->removeData();
        QString error;
        if (!uninstallHook || !uninstallHook(removeData, error))
            showMessage(serverProblem, error, true);
    });
    dialog->open();
}
