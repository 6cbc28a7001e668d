/*
 * Drives the window and dialogs of the server's setup through their widgets and slots, then checks
 * the texts shown, the files written and the calls that reached the fake machine. WindowActions
 * tests act on the window from window(), AddServerTest puts a shell script in place of the
 * installation script, AdvancedTest makes its dialog directly over setup and machine, and
 * UninstallTest builds a folder tree of its own. Dialogs take settings and service state when they
 * are made, so a test prepares files and machine first and then opens or reopens. After a dialog
 * closes, flushDeletes() has to run before the next lookup by name.
 */
#include "setup/configadvanced.h"
#include "setup/configuninstall.h"
#include "setup/configwindow.h"

#include "configwindowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>

// The main window's actions on the login, the backups and the instances, and the advanced and
// uninstall dialogs, on the fake machine.

namespace {

// Delivers the pending deleteLater() calls of all objects. No event loop runs between the steps of
// a test, so without this a closed dialog would live on as a child of its window, and a lookup by
// name could find it instead of the next one.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window's fixture under a name of its own in this file.
class WindowActions : public ConfigWindowTest
{ };

// Most rows are wrong in more than one way, which is what proves the order of the checks. "short"
// with "other" is both too short and not repeated right, and the length is told; 201 characters
// with an empty repetition give the length again, not the difference.
TEST_F(WindowActions, LoginProblemsInTheirOrderOnlyWhenPressed)
{
    // The list has to be there, even if empty. Without it the listing itself fails and
    // loginProblem shows from the start, as LoginKeptWhenTheListCannotBeReadAndRefusalShown has
    // it, and the check ahead of the loop would not hold.
    setAdmins("");
    window();
    struct Case
    {
        // What goes into the three fields, and the one sentence expected after the press.
        QString name;
        QString password;
        QString again;
        QString problem;
    };
    const Case cases[] = {
        {QStringLiteral("  "), QString(), QString(), QStringLiteral("Choose a user name.")},
        {QStringLiteral("anna"), QString(), QStringLiteral("x"), QStringLiteral("Choose a password.")},
        {QStringLiteral("anna"), QStringLiteral("short"), QStringLiteral("other"),
         QStringLiteral("The password must have at least 8 characters.")},
        {QStringLiteral("anna"), QString(201, QLatin1Char('x')), QString(),
         QStringLiteral("The password is too long; the limit is 200 characters.")},
        {QStringLiteral("anna"), QStringLiteral("secret pass"), QStringLiteral("secret pasS"),
         QStringLiteral("The two passwords are not the same.")},
    };
    EXPECT_FALSE(shown("loginProblem"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.problem.toStdString());
        child<QLineEdit>("loginName")->setText(c.name);
        child<QLineEdit>("loginPassword")->setText(c.password);
        child<QLineEdit>("loginAgain")->setText(c.again);
        // The button asks only for three filled fields, the name counted without its blanks;
        // length and equality are left to the press. So it is enabled for the rows with "short"
        // and "secret pasS" and disabled for the other three.
        EXPECT_EQ(child<QPushButton>("createLogin")->isEnabled(),
                  !c.name.trimmed().isEmpty() && !c.password.isEmpty() && !c.again.isEmpty());
        // The slot is called directly because click() does nothing on a disabled button, and three
        // of the rows leave it disabled.
        window().createLogin();
        EXPECT_EQ(text("loginProblem"), c.problem);
        EXPECT_TRUE(red("loginProblem"));
    }
    // Typing the repetition right takes the problem away at once.
    child<QLineEdit>("loginAgain")->setText(QStringLiteral("secret pass"));
    // The name and "secret pass" still stand in the form from the last row, so this one edit
    // leaves nothing to complain of.
    EXPECT_FALSE(shown("loginProblem"));
    // None of the refused presses may have got as far as writing a login.
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("/password.txt")));
}

// Follows one login from the form to the files and back into the window. The blanks around the
// name and the one at the end of the password are there to show that the two are treated
// differently.
TEST_F(WindowActions, LoginMadeClearsTheFormAndNamesTheAdministrators)
{
    setAdmins("bob\n");
    window();
    // Once somebody can log in, the form is put away behind this button, as the last checks of
    // this test show; bob is in the list, so it has to be opened first.
    child<QPushButton>("anotherLogin")->click();
    child<QLineEdit>("loginName")->setText(QStringLiteral("  anna "));
    child<QLineEdit>("loginPassword")->setText(QStringLiteral("secret pass "));
    child<QLineEdit>("loginAgain")->setText(QStringLiteral("secret pass "));
    child<QCheckBox>("")->setChecked(true);
    ASSERT_TRUE(child<QPushButton>("createLogin")->isEnabled());
    child<QPushButton>("createLogin")->click();

    // The name trimmed, the password as typed.
    EXPECT_EQ(readFile(dataDir + QStringLiteral("/admins.txt")), QByteArray("bob\nanna\n"));
    EXPECT_EQ(readFile(dataDir + QStringLiteral("/password.txt")), QByteArray("secret pass \n"));
    EXPECT_EQ(window().administrators(), (QStringList{"bob", "anna"}));
    EXPECT_EQ(text("loginStatus"), QStringLiteral("Done: bob and anna can log in to the apps. Everybody else is added "
                                                  "in the desktop app, under Server > Users and Groups."));
    EXPECT_TRUE(child<QLineEdit>("loginPassword")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("loginAgain")->text().isEmpty());
    // The tick set above must not outlast the login. With the echo mode at Password, the next
    // password typed here is masked.
    EXPECT_EQ(child<QLineEdit>("loginPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(window().findChild<QCheckBox *>()->isChecked());
    EXPECT_FALSE(shown("loginProblem"));
    // With a login made, the form is out of sight again and the button that brings it back is
    // offered.
    EXPECT_FALSE(shown("loginName"));
    EXPECT_TRUE(shown("anotherLogin"));
}

// The window has to keep a login it has just made even though it cannot read the list back, and a
// refusal has to leave both that knowledge and the typed form alone.
TEST_F(WindowActions, LoginKeptWhenTheListCannotBeReadAndRefusalShown)
{
    // No admins.txt: listing fails, before and after the login.
    window();
    // The failed listing is told in the same line that later tells a refused login.
    EXPECT_TRUE(red("loginProblem"));
    // The same name goes in twice. The list stays unreadable, so the window has to go by the name
    // it has just made, and the second round shows that this does not enter carl a second time.
    for (int i = 0; i < 2; ++i) {
        child<QLineEdit>("loginName")->setText(QStringLiteral("carl"));
        child<QLineEdit>("loginPassword")->setText(QStringLiteral("secret pass"));
        child<QLineEdit>("loginAgain")->setText(QStringLiteral("secret pass"));
        window().createLogin();
        EXPECT_EQ(window().administrators(), QStringList{"carl"});
        EXPECT_FALSE(shown("loginProblem"));
        child<QPushButton>("anotherLogin")->click();
    }

    // The words of a refusal. The window shows them without the "VellartServer: " in front and
    // with a capital letter: "the name dora is taken" becomes "The name dora is taken".
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/refuse.txt"), "VellartServer: the name dora is taken\n"));
    child<QLineEdit>("loginName")->setText(QStringLiteral("dora"));
    child<QLineEdit>("loginPassword")->setText(QStringLiteral("secret pass"));
    child<QLineEdit>("loginAgain")->setText(QStringLiteral("secret pass"));
    window().createLogin();
    EXPECT_EQ(text("loginProblem"), QStringLiteral("The name dora is taken"));
    EXPECT_TRUE(red("loginProblem"));
    // After a refusal the password stays in its field, so that another name can be tried without
    // typing it again.
    EXPECT_EQ(child<QLineEdit>("loginPassword")->text(), QStringLiteral("secret pass"));
    // The refused dora must not join the list that is kept in memory.
    EXPECT_EQ(window().administrators(), QStringList{"carl"});
}

// The folder is saved first and the restart comes after it, so each case, the two failing ones
// included, ends with the new folder in the settings. What differs is which calls reach the
// machine and which sentence is shown.
TEST_F(WindowActions, BackupFolderRestartsOnlyARunningServer)
{
    // Makes the window before the cases change the machine's state under it.
    window();
    const QString target = folder.filePath(QStringLiteral("backups-elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString doneText = QStringLiteral("Done: backups go to %1 %2. If the server cannot write there - a folder "
                                            "on another computer may not let it in - the apps say so, and it keeps "
                                            "its backups on this PC meanwhile.");
    const QString done = doneText.arg(QDir::toNativeSeparators(target), QStringLiteral("from the server's next start"));
    // Restarted here, it has the setting already.
    const QString doneNow = doneText.arg(QDir::toNativeSeparators(target), QStringLiteral("now"));
    const QString saved = QStringLiteral("The setting is saved, but the server could not be started again: ");
    struct Case
    {
        const char *what;
        State state;
        bool stopWorks;
        bool startWorks;
        // The exact calls expected, in order; an empty list means that the service was not
        // touched.
        QStringList calls;
        QString message;
    };
    // When the stop fails, the start is not tried, so the list ends with the stop. Both failures
    // begin with the sentence that the setting is saved and go on with the reason.
    const Case cases[] = {
        {"stopped", State::Stopped, true, true, {}, done},
        {"running", State::Running, true, true, {"stop WindowTest", "start WindowTest"}, doneNow},
        // A server of another folder under this one's name is never stopped from here.
        {"another folder's server", State::OtherInstance, true, true, {}, done},
        {"stop fails",
         State::Running,
         false,
         true,
         {"stop WindowTest"},
         saved + QStringLiteral("The server did not stop in time.")},
        {"start fails",
         State::Running,
         true,
         false,
         {"stop WindowTest", "start WindowTest"},
         saved + QStringLiteral("The server did not start. Its log says why.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // Puts the setting back to the server's own folder. Otherwise the target left by the case
        // before would let the check of the folder pass without anything having been done.
        ASSERT_TRUE(setup->keepBackupsHere(error));
        machine->states[QStringLiteral("WindowTest")] = c.state;
        machine->stopWorks = c.stopWorks;
        machine->startWorks = c.startWorks;
        // The fake machine collects its calls across the cases, so each case starts with an empty
        // list.
        machine->calls.clear();
        window().useBackupFolder(target);
        EXPECT_EQ(setup->backupInfo().folder, target);
        EXPECT_EQ(machine->calls, c.calls);
        EXPECT_EQ(text("serverProblem"), c.message);
        // The two Done sentences are not red; a failed restart is, although the folder was saved.
        EXPECT_EQ(red("serverProblem"), c.message != done && c.message != doneNow);
    }
}

// The machine is asked about the folder before anything is changed: the setting stays empty, and
// the server, though it is running, is neither stopped nor started.
TEST_F(WindowActions, BackupFolderOnADriveLetterIsRefused)
{
    // The fake machine refuses just the folders named here, so no real network drive is needed.
    machine->unusableFolders = QStringList{"z:/Shared/Backups"};
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    window().useBackupFolder(QStringLiteral("z:/Shared/Backups"));
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("The server cannot use %1: Windows connects a drive letter like Z: for you, not for the "
                             "server. Choose the same folder under Network instead - by the name of the computer it "
                             "is on.")
                  .arg(QDir::toNativeSeparators(QStringLiteral("z:/Shared/Backups"))));
    EXPECT_TRUE(red("serverProblem"));
    EXPECT_TRUE(setup->backupInfo().folder.isEmpty());
    EXPECT_TRUE(machine->calls.isEmpty());
}

TEST_F(WindowActions, BackupFolderChosenInItsDialog)
{
    // Returns with the dialog still open, so the test can go on and play the user.
    window().chooseBackupFolder();
    auto *dialog = child<QFileDialog>("backupFolderDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Folder for the Server's Backups"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    // Stands in for the user's choice. The window takes the folder from this signal, so nothing
    // has to be picked in the dialog itself.
    emit dialog->fileSelected(folder.path());
    dialog->close();
    flushDeletes();
    EXPECT_EQ(setup->backupInfo().folder, folder.path());
}

// The same action gives two sentences: without database settings the message speaks of the
// server's own folder, and with an SQLite file it can name the place.
TEST_F(WindowActions, KeepBackupsHereNamesTheOwnFolderWhenKnown)
{
    QString error;
    // Starts from a folder set elsewhere, so that the empty folder checked below is a real change.
    ASSERT_TRUE(setup->setBackupFolder(folder.path(), error)) << error.toStdString();
    window();
    window().keepBackupsHere();
    EXPECT_TRUE(setup->backupInfo().folder.isEmpty());
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Done: the server keeps its backups in its own folder on this PC from its next start."));
    // The server is not running here, hence no restart and the words "from its next start".
    EXPECT_TRUE(machine->calls.isEmpty());

    // An SQLite database: its folder's backups, and a running server restarted.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartDB.ini"),
                          "[Database]\nDriver=QSQLITE\nDatabaseName=db/vellart.sqlite\n"));
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    window().keepBackupsHere();
    // DatabaseName is taken from the data folder on: db/vellart.sqlite lies in db, so the backups
    // go to db/backups. The server runs this time, so the sentence says "now" and the restart
    // shows in the calls.
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Done: the server keeps its backups in %1 now. It makes the first one within a minute.")
                  .arg(QDir::toNativeSeparators(dataDir + QStringLiteral("/db/backups"))));
    EXPECT_FALSE(red("serverProblem"));
    EXPECT_EQ(machine->calls, (QStringList{"stop WindowTest", "start WindowTest"}));
}

// Each slot shows the machine's refusal in serverProblem, and a slot that succeeds takes an
// earlier problem away.
TEST_F(WindowActions, FirewallAndNetworkReportTheMachinesAnswer)
{
    machine->firewall = false;
    window().allowThroughFirewall();
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Changing the firewall takes the rights of an administrator of this PC."));
    EXPECT_TRUE(red("serverProblem"));
    // The call carries the port, the program's path and the service name. value(0) gives an empty
    // string when no call was recorded, so a missing call fails the comparison and does not run
    // into an invalid index.
    EXPECT_EQ(machine->calls.value(0), QStringLiteral("firewall 9443 %1 WindowTest").arg(program));
    // From here the machine grants the rights, so the second slot succeeds and the red sentence of
    // the first one goes.
    machine->elevated = true;
    window().markNetworkPrivate();
    EXPECT_FALSE(shown("serverProblem"));
    // On a system without them the buttons stay hidden, whatever the slots did.
    EXPECT_FALSE(shown("allowFirewall"));
    EXPECT_FALSE(shown("ownNetwork"));
}

// Stands in for the installation script: it keeps its arguments in script.txt beside the data
// folder, fails with the words of script-fails.txt when that file exists, and else makes the
// settings of the instance it adds.
const QByteArray FakeSetupScript =
    "here=$(dirname \"$0\")/..\n"
    "printf '%s|' \"$@\" >> \"$here/script.txt\"; echo >> \"$here/script.txt\"\n"
    "if [ -f \"$here/script-fails.txt\" ]; then cat \"$here/script-fails.txt\"; exit 1; fi\n"
    "if [ \"$1\" = -Install ]; then\n"
    "  mkdir -p \"$VELLART_SETUP_DATA_DIR/../Servers/$3\"\n"
    "  printf '[Server]\\nName=%s\\n' \"$3\" > \"$VELLART_SETUP_DATA_DIR/../Servers/$3/VellartServer.ini\"\n"
    "fi\n"
    "exit 0\n";

// Sets up a PC with two servers, the fixture's own on port 9443 and First on 8443, and a setup
// script that does nothing but keep notes and write an ini file. A port that belongs to either
// server is not free for a new one.
class AddServerTest : public WindowActions
{
protected:
    void SetUp() override
    {
        WindowActions::SetUp();
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("program/setup-server.sh")), FakeSetupScript));
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("Servers/First/VellartServer.ini")),
                              "[Server]\nName=First\nServerName=First\n[Https]\nPort=8443\n"));
    }

    // The hook replaces the opening of another window and notes the data folder it would have been
    // for. It has to be set before the dialog is used, as a successful add calls it.
    QDialog *openDialog()
    {
        window().openWindowHook = [this](const QString &dir) { opened << dir; };
        window().askToAddServer();
        return child<QDialog>("addServerDialog");
    }

    // Gives one entry for each run of the script: it puts a bar after each argument and a line
    // break after each run, so "-Install|-Instance|…|" is one run. With no script.txt there the
    // list is empty.
    QStringList scriptRuns() const
    {
        return QString::fromUtf8(readFile(folder.filePath(QStringLiteral("script.txt"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The data folders that windows were asked for, in order.
    QStringList opened;
};

TEST_F(AddServerTest, DialogSuggestsAFreePortAndChecksAsTyped)
{
    // 8443 belongs to First and the machine reports the next two as taken, so the dialog has to
    // suggest 8446.
    machine->takenPorts = {QStringLiteral("8444"), QStringLiteral("8445")};
    QDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Another Server"));
    EXPECT_EQ(child("newServerAbout")->text(),
              QStringLiteral("A second server on this PC is a server of its own: its own data, its own logins, its "
                             "own setup code - for a second business, say, or for trying things out. It needs a name "
                             "and a port of its own."));
    auto *network = child<QComboBox>("newServerAddress");
    auto *port = child<QSpinBox>("newServerPort");
    auto *add = child<QPushButton>("newServerAdd");
    EXPECT_EQ(network->currentData().toString(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(network->count(), setup->networkChoices().size());
    EXPECT_EQ(port->minimum(), 1);
    EXPECT_EQ(port->maximum(), 65535);
    EXPECT_EQ(port->value(), 8446);
    EXPECT_EQ(child<QLineEdit>("newServerName")->maxLength(), 60);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(shown("newServerProblem"));

    // The double blank and the markup signs are deliberate. The name has to reach the script as
    // one argument with its blanks tidied, "Shop <&> Two", and has to show in the message as
    // typed.
    child<QLineEdit>("newServerName")->setText(QStringLiteral(" Shop  <&> Two "));
    EXPECT_TRUE(add->isEnabled());
    // A port can be typed that the dialog would not have suggested. It is checked again on each
    // change, and the sentence offers a free one.
    port->setValue(8444);
    EXPECT_EQ(text("newServerProblem"), QStringLiteral("Another program on this PC uses port 8444 already. Give this "
                                                       "server another port - 8446 is free."));
    EXPECT_FALSE(add->isEnabled());
    // 9443 is not among takenPorts; it is refused because the server of this window has it in its
    // settings. A stopped server's port is therefore taken too.
    port->setValue(9443);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(shown("newServerProblem"));
    port->setValue(8447);
    EXPECT_TRUE(add->isEnabled());
    // Chosen by the data behind the entry, not by its text or place, as the list of addresses
    // depends on the machine.
    network->setCurrentIndex(network->findData(QStringLiteral("127.0.0.1")));

    add->click();
    flushDeletes();
    EXPECT_EQ(window().findChild<QDialog *>(QStringLiteral("addServerDialog")), nullptr);
    // Worked out by the same function with no names taken, so that the test does not repeat its
    // rule.
    const QString service = newServiceName(QStringLiteral("Shop <&> Two"), {});
    EXPECT_EQ(scriptRuns(), QStringList{QStringLiteral("-Install|-Instance|%1|-ServerName|Shop <&> Two|-Address|"
                                                       "127.0.0.1|-HttpsPort|8447|")
                                            .arg(service)});
    EXPECT_EQ(text("serverProblem"), QStringLiteral("The server Shop <&> Two was added. Its window opens now: choose "
                                                    "its login there and connect the apps to it."));
    EXPECT_FALSE(red("serverProblem"));
    // The script takes its third argument, the value after -Instance, as the folder under Servers.
    // The window to open belongs to that folder, not to the one this window shows.
    EXPECT_EQ(opened, QStringList{folder.filePath(QStringLiteral("Servers/") + service)});
}

// Cancelling runs no script at all, and a failing script is run once and reported; neither opens a
// window.
TEST_F(AddServerTest, FailedAddAndCancelOpenNothing)
{
    // With this file there the script prints its words and exits with 1. The words become the end
    // of the sentence shown below.
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("script-fails.txt")), "the service could not be made.\n"));
    QDialog *dialog = openDialog();
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    // Clears the cancelled dialog away, so that the fields looked up next belong to the second
    // one.
    flushDeletes();
    EXPECT_TRUE(scriptRuns().isEmpty());

    openDialog();
    child<QLineEdit>("newServerName")->setText(QStringLiteral("Shop"));
    child<QPushButton>("newServerAdd")->click();
    EXPECT_EQ(scriptRuns().size(), 1);
    EXPECT_EQ(text("serverProblem"), QStringLiteral("Adding the server did not work: the service could not be made."));
    EXPECT_TRUE(red("serverProblem"));
    EXPECT_TRUE(opened.isEmpty());
}

// Goes through the question three times: cancelled, confirmed with a failing script, and confirmed
// with one that works. The script's notes are appended, so their number tells which answers led to
// a run.
TEST_F(WindowActions, RemoveThisServer)
{
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("program/setup-server.sh")), FakeSetupScript));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("script-fails.txt")), "it is busy.\n"));
    // Each run of the script ends in one line break, so counting these counts the runs; nothing in
    // the arguments used here contains one.
    const auto removals = [&] {
        return QString::fromUtf8(readFile(folder.filePath(QStringLiteral("script.txt")))).count(QLatin1Char('\n'));
    };
    QStringList opened;
    window().openWindowHook = [&](const QString &dir) { opened << dir; };
    // Clears the box of the round before first, since the new one has the same name and child()
    // has to find that one.
    const auto ask = [&] {
        flushDeletes();
        window().askToRemoveServer();
        return child<QMessageBox>("removeServerBox");
    };

    QMessageBox *box = ask();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Remove This Server"));
    EXPECT_EQ(box->text(), QStringLiteral("Take the server %1 off this PC?").arg(setup->displayName()));
    // A server's name is free text, so the box must show signs such as < or & as they are.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("It stops, and the apps cannot connect to it any more. Its data is kept, in %1.\n\nThe "
                             "other servers of this PC are not touched.")
                  .arg(QDir::toNativeSeparators(dataDir)));
    // Pressing Enter without reading must not take the server away.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    box->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(removals(), 0);

    ask()->findChild<QPushButton *>(QStringLiteral("removeServerYes"))->click();
    // Compares the whole file, not a part of it, so it also proves that this was the first run and
    // that the service name went along.
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("script.txt"))), "-RemoveInstance|-Instance|WindowTest|\n");
    EXPECT_EQ(text("serverProblem"), QStringLiteral("Taking the server away did not work: it is busy."));
    EXPECT_TRUE(red("serverProblem"));
    // After a failed removal the window stays with its server and asks for no other.
    EXPECT_TRUE(opened.isEmpty());

    // Without this file the script leaves with 0; -RemoveInstance is not -Install, so it makes no
    // folder either.
    QFile::remove(folder.filePath(QStringLiteral("script-fails.txt")));
    ask()->findChild<QPushButton *>(QStringLiteral("removeServerYes"))->click();
    EXPECT_EQ(removals(), 2);
    // This window's server is gone, so a window on the first server of the PC takes its place.
    EXPECT_EQ(opened, QStringList{setup->primaryDataDir()});
}

// The advanced dialog over the fixture's instance, made afresh.
class AdvancedTest : public WindowActions
{
protected:
    // The dialog is made on the first call and kept until reopen(). Files and machine state
    // written before that call are what it is built from; later changes need a reopen().
    AdvancedDialog &dialog()
    {
        if (!advanced)
            advanced = std::make_unique<AdvancedDialog>(setup.get(), machine);
        return *advanced;
    }

    // Finds a widget of the dialog by its object name, a label if no type is given. It uses EXPECT
    // because ASSERT works only in functions that return nothing; a wrong name shows up in the
    // failure's text.
    template <typename T = QLabel>
    T *part(const char *name)
    {
        T *found = dialog().findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // For buttons looked up by their text. The comparison is exact, so the & that marks the
    // shortcut letter belongs to it, as in "St&op".
    QPushButton *button(const QString &text)
    {
        for (QPushButton *b : dialog().findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    // Drops the dialog and reads the settings from disk; the next dialog() builds a new one from
    // them. Pointers taken from part() or button() before this call are dangling after it and have
    // to be fetched again.
    void reopen()
    {
        advanced.reset();
        QString error;
        ASSERT_TRUE(setup->load(error));
    }

    // Works on setup through a plain pointer and so has to go first. As a member of the derived
    // class it is destroyed before the members of the base.
    std::unique_ptr<AdvancedDialog> advanced;
};

TEST_F(AdvancedTest, BuiltFromTheSettings)
{
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Advanced Server Settings"));
    // Gives this name only if the class has Q_OBJECT and is in no namespace; without the macro it
    // would be that of the base class. QByteArray makes it a comparison of the characters, not of
    // two pointers.
    EXPECT_EQ(dialog().metaObject()->className(), QByteArray("AdvancedDialog"));
    EXPECT_EQ(dialog().size(), QSize(480, 420));
    EXPECT_EQ(part<QComboBox>("networkAddress")->currentData().toString(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(part<QSpinBox>("networkPort")->value(), 9443);
    EXPECT_EQ(part<QSpinBox>("networkPort")->minimum(), 1);
    EXPECT_FALSE(part<QCheckBox>("networkDiscovery")->isChecked());
    // Nothing differs from the stored settings yet, so there is nothing to save.
    EXPECT_FALSE(part<QPushButton>("saveNetwork")->isEnabled());
    // No version from the stand-in program; the folder as it is.
    EXPECT_EQ(part("advancedAbout")->text(), QStringLiteral("Data folder: ") + QDir::toNativeSeparators(dataDir));
    // The dialog is not shown in these tests, so isVisible() would be false for each of its parts.
    // isVisibleTo() asks whether the part would be seen if the dialog were.
    EXPECT_FALSE(part("advancedMessage")->isVisibleTo(&dialog()));
    EXPECT_TRUE(part<QPushButton>("removeThisServer")->isVisibleTo(&dialog()));
    EXPECT_FALSE(button(QStringLiteral("Open the &Log"))->isEnabled());

    // A log that is there; the first server of the PC, which cannot be removed on its own.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"), "started\n"));
    // The name VellartServer marks the first server here, which hides the button for removing it.
    // The address is from a range reserved for documentation, so a PC that runs the tests should
    // not have it.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                          "[Server]\nName=VellartServer\nLogFile=logs/server.log\n[Https]\nAddress=192.0.2.99\n"));
    reopen();
    EXPECT_TRUE(button(QStringLiteral("Open the &Log"))->isEnabled());
    EXPECT_FALSE(part<QPushButton>("removeThisServer")->isVisibleTo(&dialog()));
    // An address that is none of the PC's is offered as itself, and chosen.
    auto *address = part<QComboBox>("networkAddress");
    EXPECT_EQ(address->currentData().toString(), QStringLiteral("192.0.2.99"));
    EXPECT_EQ(address->currentText(), QStringLiteral("192.0.2.99"));
}

// Save depends on a comparison with the stored values, not on whether something was touched:
// putting the port or the tick back disables it again. The cases then check how the sentence is
// put together from the service's state and what was changed.
TEST_F(AdvancedTest, SaveStateAndItsMessages)
{
    auto *save = part<QPushButton>("saveNetwork");
    auto *port = part<QSpinBox>("networkPort");
    port->setValue(9444);
    EXPECT_TRUE(save->isEnabled());
    port->setValue(9443);
    EXPECT_FALSE(save->isEnabled());
    part<QCheckBox>("networkDiscovery")->setChecked(true);
    EXPECT_TRUE(save->isEnabled());
    part<QCheckBox>("networkDiscovery")->setChecked(false);
    EXPECT_FALSE(save->isEnabled());

    const QString restart =
        QStringLiteral("Saved. The server uses the new settings once it is restarted: press Restart.");
    const QString next = QStringLiteral("Saved. The server uses the new settings the next time it starts.");
    const QString portSentence = QStringLiteral(" The port changed: the apps have to be connected again, and the "
                                                "firewall allowed again for the new port.");
    const QString addressSentence = QStringLiteral(" The phones may have to scan the setup code again.");
    // Where this program cannot change the firewall, it does not say to.
    const QString noFirewallSentence = QStringLiteral(" The port changed: the apps have to be connected again. If "
                                                      "this PC has a firewall, it has to let the new port through.");
    // The three flags say what a case changes before it saves. The last member has a default, so
    // only the rows without a firewall need to give it.
    struct Case
    {
        const char *what;
        State state;
        bool port;
        bool address;
        bool discovery;
        QString message;
        bool firewall = true;
    };
    // A running server needs the restart, any other state here uses the settings at its next
    // start. When port and address both change, only the port's sentence follows, and the firewall
    // makes a difference to that sentence alone.
    const Case cases[] = {
        {"port, running", State::Running, true, false, false, restart + portSentence},
        {"port and address, stopped", State::Stopped, true, true, false, next + portSentence},
        {"address, not installed", State::NotInstalled, false, true, false, next + addressSentence},
        {"discovery only", State::Running, false, false, true, restart},
        {"port, no firewall here", State::Running, true, false, false, restart + noFirewallSentence, false},
        {"address, no firewall here", State::Stopped, false, true, false, next + addressSentence, false},
    };
    // Each case saves, and the next one loads what it saved, so the port is counted on: the three
    // cases that change it leave 9444, 9445 and 9446. The others must find it unchanged.
    int portValue = 9443;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        machine->states[QStringLiteral("WindowTest")] = c.state;
        machine->firewall = c.firewall;
        auto *address = part<QComboBox>("networkAddress");
        if (c.port)
            part<QSpinBox>("networkPort")->setValue(++portValue);
        if (c.address)
            address->setCurrentIndex(address->currentData().toString() == QLatin1String("127.0.0.1")
                                         ? 0
                                         : address->findData(QStringLiteral("127.0.0.1")));
        if (c.discovery)
            part<QCheckBox>("networkDiscovery")->toggle();
        ASSERT_TRUE(part<QPushButton>("saveNetwork")->isEnabled());
        part<QPushButton>("saveNetwork")->click();
        EXPECT_TRUE(dialog().saved);
        // After saving, the dialog compares with the new values, so Save is disabled without a
        // reopen.
        EXPECT_FALSE(part<QPushButton>("saveNetwork")->isEnabled());
        EXPECT_EQ(part("advancedMessage")->text(), c.message);
        EXPECT_NE(part("advancedMessage")->palette().color(QPalette::WindowText), ErrorRed);
        EXPECT_EQ(setup->httpsSettings().port, portValue);
    }
}

// An address that is none can stand in the file, but must not be saved again along with a good
// port.
TEST_F(AdvancedTest, RefusedSettingsAreToldAndNotSaved)
{
    writeSettings("not an address", QByteArray());
    reopen();
    part<QSpinBox>("networkPort")->setValue(9500);
    EXPECT_FALSE(part<QPushButton>("saveNetwork")->isEnabled());
    // Save is disabled in spite of the changed port, so the slot is called directly to show that
    // it refuses on its own account as well.
    dialog().save();
    EXPECT_FALSE(dialog().saved);
    EXPECT_FALSE(part("advancedMessage")->text().isEmpty());
    EXPECT_EQ(part("advancedMessage")->palette().color(QPalette::WindowText), ErrorRed);
    // Neither the flag nor the settings in memory may have moved: the refusal comes before
    // anything is taken over.
    EXPECT_EQ(setup->httpsSettings().port, 9443);
}

// Save warns of a new port that another program holds, as Add Another Server does, and is not
// offered then; the server's own port is no other program's. A server only this PC reaches is
// found by no other device: its discovery shows unticked and cannot be ticked.
TEST_F(AdvancedTest, TakenPortAndDiscoveryOfAServerOnlyThisPcReaches)
{
    // 9443 is this server's own port, reported as taken just as it would be while the server runs,
    // and must bring no warning. 8443 is in the list so that the free port offered further down is
    // 8444.
    machine->takenPorts = QStringList{QStringLiteral("9443"), QStringLiteral("9500"), QStringLiteral("8443")};
    reopen();
    auto *problem = part("networkProblem");
    auto *save = part<QPushButton>("saveNetwork");
    EXPECT_FALSE(problem->isVisibleTo(&dialog()));
    part<QSpinBox>("networkPort")->setValue(9500);
    EXPECT_TRUE(problem->isVisibleTo(&dialog()));
    // Checked twice on purpose: against the function that makes the sentence, which ties the
    // dialog to it, and against the words themselves.
    EXPECT_EQ(problem->text(), portTakenText(*machine, 9500, ServerSetup::instances(setup->primaryDataDir())));
    EXPECT_EQ(problem->text(), QStringLiteral("Another program on this PC uses port 9500 already. Give this server "
                                              "another port - 8444 is free."));
    EXPECT_EQ(problem->palette().color(QPalette::WindowText), ErrorRed);
    EXPECT_FALSE(save->isEnabled());
    part<QSpinBox>("networkPort")->setValue(9501);
    EXPECT_FALSE(problem->isVisibleTo(&dialog()));
    EXPECT_TRUE(save->isEnabled());

    // Made as the add script once made it: discovery left on.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                          "[Server]\nName=WindowTest\n[Https]\nAddress=127.0.0.1\nPort=9443\n"));
    reopen();
    auto *discovery = part<QCheckBox>("networkDiscovery");
    EXPECT_FALSE(discovery->isChecked());
    EXPECT_FALSE(discovery->isEnabled());
    // The box shows unticked although the file leaves discovery on. That difference alone must not
    // count as a change by the user and enable Save.
    EXPECT_FALSE(part<QPushButton>("saveNetwork")->isEnabled());
    auto *address = part<QComboBox>("networkAddress");
    address->setCurrentIndex(address->findData(QStringLiteral("0.0.0.0")));
    // The box follows the address chosen in the dialog at once, before anything is saved.
    EXPECT_TRUE(discovery->isEnabled());
    discovery->setChecked(true);
    address->setCurrentIndex(address->findData(QStringLiteral("127.0.0.1")));
    // Going back to the address that only this PC reaches takes away the tick just set, so it
    // cannot be saved unseen.
    EXPECT_FALSE(discovery->isChecked());
}

// Checks first which buttons each state allows, then presses them on a running server and follows
// the state and the message from press to press.
TEST_F(AdvancedTest, ServiceButtonsByState)
{
    struct Case
    {
        State state;
        bool start;
        bool stop;
        bool restart;
    };
    // A starting server can be stopped (one waiting for its address, say); one of another data
    // folder under this one's name is not this one's to start, stop or restart.
    const Case cases[] = {{State::Stopped, true, false, false},       {State::Running, false, true, true},
                          {State::Starting, false, true, false},      {State::Stopping, false, false, false},
                          {State::NotInstalled, false, false, false}, {State::Unreadable, false, false, false},
                          {State::OtherInstance, false, false, false}};
    for (const Case &c : cases) {
        // The state has no text of its own for the trace, so its number names the failing case.
        SCOPED_TRACE(int(c.state));
        machine->states[QStringLiteral("WindowTest")] = c.state;
        // The buttons and the status are set when the dialog is made, so the state has to be in
        // place before this.
        reopen();
        EXPECT_EQ(part("advancedStatus")->text(), ServerMachine::serviceStateText(c.state));
        EXPECT_EQ(button(QStringLiteral("S&tart"))->isEnabled(), c.start);
        EXPECT_EQ(button(QStringLiteral("St&op"))->isEnabled(), c.stop);
        EXPECT_EQ(part<QPushButton>("restartServer")->isEnabled(), c.restart);
    }
    // The status quotes the log's reason for the last failed start, as the main window's does.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"),
                          "VellartServer 1.0 starting (pid 1)\nstart-up failed: cannot open the database\n"));
    machine->states[QStringLiteral("WindowTest")] = State::Stopped;
    reopen();
    EXPECT_EQ(part("advancedStatus")->text(), QStringLiteral("The server is stopped. It did not start the last time. "
                                                             "Its log says: cannot open the database"));
    // Empties the log, so that the failed start is not quoted in the rest of the test.
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"), QByteArray()));

    machine->states[QStringLiteral("WindowTest")] = State::Running;
    reopen();
    button(QStringLiteral("St&op"))->click();
    EXPECT_EQ(part("advancedMessage")->text(),
              QStringLiteral("The server is stopped: the apps cannot be used until it is started again."));
    // The buttons follow the press without a reopen: the stop makes Start available in the same
    // dialog.
    EXPECT_TRUE(button(QStringLiteral("S&tart"))->isEnabled());
    button(QStringLiteral("S&tart"))->click();
    // A start that works has nothing to tell, and it takes away the sentence left by the stop.
    EXPECT_FALSE(part("advancedMessage")->isVisibleTo(&dialog()));
    part<QPushButton>("restartServer")->click();
    EXPECT_EQ(part("advancedMessage")->text(), QStringLiteral("The server was restarted."));
    machine->stopWorks = false;
    // The presses above are in the list too; only what this restart does is of interest.
    machine->calls.clear();
    part<QPushButton>("restartServer")->click();
    // A failed stop ends the restart: no start follows, and the reason is shown as it is.
    EXPECT_EQ(machine->calls, QStringList{"stop WindowTest"});
    EXPECT_EQ(part("advancedMessage")->text(), QStringLiteral("The server did not stop in time."));
    EXPECT_EQ(part("advancedMessage")->palette().color(QPalette::WindowText), ErrorRed);
}

// The window opens the next dialog itself after the advanced one has closed, and how much it reads
// again depends on that dialog's saved flag. The list of administrators serves as the sign of a
// full reading.
TEST_F(WindowActions, AdvancedRequestsCloseItAndOpenTheNextDialog)
{
    setAdmins("anna\n");
    window();
    // Changes the file behind the window's back. As long as the window names only anna, it has not
    // read the list again.
    setAdmins("anna\nbob\n");
    // Closed without saving: only the service line is read again.
    window().openAdvanced();
    window().findChild<AdvancedDialog *>()->reject();
    flushDeletes();
    EXPECT_EQ(window().administrators(), QStringList{"anna"});

    window().openAdvanced();
    auto *advanced = window().findChild<AdvancedDialog *>();
    ASSERT_NE(advanced, nullptr);
    advanced->findChild<QSpinBox *>(QStringLiteral("networkPort"))->setValue(9600);
    // Sets the saved flag. The dialog then closes through its uninstall button, so the window has
    // both to read everything again and to open the next dialog.
    advanced->save();
    advanced->findChild<QPushButton *>(QStringLiteral("uninstallServer"))->click();
    flushDeletes();
    EXPECT_EQ(window().findChild<AdvancedDialog *>(), nullptr);
    // Saved: the whole window read again.
    EXPECT_EQ(window().administrators(), (QStringList{"anna", "bob"}));
    auto *uninstall = window().findChild<UninstallDialog *>();
    ASSERT_NE(uninstall, nullptr);
    EXPECT_TRUE(uninstall->isVisible());

    uninstall->reject();
    flushDeletes();
    // The dialog was deleted after it closed, so each request needs a new one and a new lookup.
    window().openAdvanced();
    window().findChild<AdvancedDialog *>()->findChild<QPushButton *>(QStringLiteral("addAnotherServer"))->click();
    flushDeletes();
    EXPECT_NE(window().findChild<QDialog *>(QStringLiteral("addServerDialog")), nullptr);
    window().openAdvanced();
    window().findChild<AdvancedDialog *>()->findChild<QPushButton *>(QStringLiteral("removeThisServer"))->click();
    flushDeletes();
    EXPECT_NE(window().findChild<QMessageBox *>(QStringLiteral("removeServerBox")), nullptr);
}

// The answer given in the dialog goes to the hook, and the hook's error comes back into the main
// window.
TEST_F(WindowActions, UninstallFromTheWindowPassesTheAnswer)
{
    QList<bool> asked;
    // Stands in for the uninstalling itself: it notes whether the data was to go and reports a
    // failure, so nothing is removed.
    window().uninstallHook = [&](bool removeData, QString &error) {
        asked << removeData;
        error = QStringLiteral("Uninstalling is not available on this system. Nothing was removed.");
        return false;
    };
    // The dialog looks for the installer's uninstaller beside the program; without it the choices
    // are disabled, as NotPutHereByTheInstaller shows. Its presence is enough here, the content
    // does not matter.
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("program/Uninstall Vellart Inventory Server.exe")), "x"));
    window().askToUninstall();
    auto *dialog = window().findChild<UninstallDialog *>();
    ASSERT_NE(dialog, nullptr);
    // Deleting needs both the choice and the confirmation. Without the tick the button is disabled
    // and the click would do nothing.
    dialog->findChild<QRadioButton *>(QStringLiteral("uninstallDelete"))->setChecked(true);
    dialog->findChild<QCheckBox *>(QStringLiteral("uninstallConfirm"))->setChecked(true);
    dialog->findChild<QPushButton *>(QStringLiteral("uninstallButton"))->click();
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Uninstalling is not available on this system. Nothing was removed."));
    EXPECT_TRUE(red("serverProblem"));
}

// A PC's tree of servers: the first one in Server, further ones in Servers, and folders kept of
// servers taken away.
class UninstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        primary = root.filePath(QStringLiteral("Server"));
        program = root.filePath(QStringLiteral("program/VellartServer"));
        ASSERT_TRUE(writeFile(program, "#!/bin/sh\nexit 0\n"));
        ASSERT_TRUE(writeFile(primary + QStringLiteral("/VellartServer.ini"),
                              "[Server]\nName=VellartServer\nServerName=First\n[Https]\nPort=8443\n"));
    }

    // Writes the settings of one further server. The folder's name doubles as its service name,
    // while name is the one people see and may hold any signs.
    void addServer(const QString &folder, const QByteArray &name, int port)
    {
        ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("Servers/%1/VellartServer.ini").arg(folder)),
                              "[Server]\nName=" + folder.toUtf8() + "\nServerName=" + name
                                  + "\n[Https]\nPort=" + QByteArray::number(port) + "\n"));
    }

    // Makes the folders from Gone0 on, so count is the total afterwards, not an addition: calls
    // with 0, 1 and 4 on the same tree leave 0, 1 and 4 folders. The file server-removed.txt is
    // what marks them.
    void addRemoved(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("Servers/Gone%1/server-removed.txt").arg(i)), "x"));
    }

    // Puts a file where the installer's uninstaller would be; tests that leave this out see the
    // dialog with nothing to uninstall.
    void installed()
    {
        ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("program/Uninstall Vellart Inventory Server.exe")), "x"));
    }

    // The setup lives only as long as this function, so the dialog has to take what it needs from
    // it in its constructor. Servers and kept folders must be in place before the call.
    std::unique_ptr<UninstallDialog> make()
    {
        ServerSetup setup(primary, program);
        QString error;
        EXPECT_TRUE(setup.load(error));
        return std::make_unique<UninstallDialog>(setup);
    }

    // A missing label gives a text that no expectation matches, so the check fails with a readable
    // reason and no null pointer is followed.
    static QString labelText(QDialog &dialog, const char *name)
    {
        auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(missing)");
    }

    // A new temporary folder for each test, removed with the fixture.
    QTemporaryDir root;
    QString primary;
    QString program;
};

// One server, so the texts name neither a number nor other servers. The rest goes from keeping to
// deleting and back, and follows the button, the confirmation and removeData() at each step.
TEST_F(UninstallTest, OneServerAndTheChoiceRules)
{
    installed();
    auto dialog = make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Uninstall Vellart Inventory Server"));
    EXPECT_EQ(dialog->metaObject()->className(), QByteArray("UninstallDialog"));
    EXPECT_EQ(dialog->width(), 480);
    EXPECT_EQ(labelText(*dialog, "uninstallHeading"),
              QStringLiteral("<b>Remove the Vellart Inventory Server from this PC?</b><br>The apps cannot be used any "
                             "more until a server is installed again."));
    EXPECT_EQ(labelText(*dialog, "uninstallKeepText"),
              QStringLiteral("The database, the backups and the settings stay in %1. A server that is installed again "
                             "carries on with them.")
                  .arg(QDir::toNativeSeparators(primary)));
    EXPECT_EQ(labelText(*dialog, "uninstallDeleteText"),
              QStringLiteral("Everything goes: parts, stock, orders, the users, the backups and the settings."));
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("uninstallProblem"))->isVisibleTo(dialog.get()));

    auto *keep = dialog->findChild<QRadioButton *>(QStringLiteral("uninstallKeep"));
    auto *remove = dialog->findChild<QRadioButton *>(QStringLiteral("uninstallDelete"));
    auto *confirm = dialog->findChild<QCheckBox *>(QStringLiteral("uninstallConfirm"));
    auto *uninstall = dialog->findChild<QPushButton *>(QStringLiteral("uninstallButton"));
    auto *cancel = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    EXPECT_TRUE(cancel->isDefault());
    // Push buttons in a dialog are autoDefault unless told otherwise and then answer to Enter when
    // they have the focus. Turned off here, and with Cancel as the default, Enter does not start
    // the uninstalling.
    EXPECT_FALSE(uninstall->autoDefault());
    EXPECT_TRUE(keep->isChecked());
    EXPECT_TRUE(uninstall->isEnabled());
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(dialog->removeData());

    remove->setChecked(true);
    // Choosing to delete takes the button away until the confirmation is ticked.
    EXPECT_FALSE(uninstall->isEnabled());
    EXPECT_TRUE(confirm->isEnabled());
    confirm->setChecked(true);
    EXPECT_TRUE(uninstall->isEnabled());
    EXPECT_TRUE(dialog->removeData());
    keep->setChecked(true);
    // Going back to keeping also clears the tick, so a later change to deleting has to be
    // confirmed anew.
    EXPECT_FALSE(confirm->isChecked());
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(uninstall->isEnabled());
    EXPECT_FALSE(dialog->removeData());
}

// Servers that are there and folders kept of removed ones are counted apart: the heading says 3
// throughout, and the kept folders change only the text about deleting.
TEST_F(UninstallTest, ThreeServersNamedAsTypedAndRemovedOnesCounted)
{
    installed();
    // The name holds real tags and an ampersand, while the heading is itself rich text with tags
    // of its own.
    addServer(QStringLiteral("Shop"), "Shop <b>&</b> Test", 8444);
    addServer(QStringLiteral("Work"), "Work & Co", 8445);
    const QString servers = QDir::toNativeSeparators(root.filePath(QStringLiteral("Servers")));
    const QString first = QStringLiteral("Everything goes, of all 3 servers: parts, stock, orders, the users, the "
                                         "backups and the settings.");
    struct Case
    {
        int removed;
        QString deleteText;
    };
    // No sentence for none, one in the singular without a number, and one with the number for
    // several.
    const Case cases[] = {
        {0, first},
        {1, first + QStringLiteral(" The data that was kept of a server taken away earlier goes too.")},
        {4, first + QStringLiteral(" The data that was kept of 4 servers taken away earlier goes too.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.removed);
        addRemoved(c.removed);
        auto dialog = make();
        const QString heading = labelText(*dialog, "uninstallHeading");
        EXPECT_TRUE(heading.contains(QStringLiteral("This PC has 3 servers, and <b>all of them are removed</b>: ")))
            << heading.toStdString();
        // The names read as typed, not as markup.
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("uninstallHeading"));
        // Reads the heading as a label would show it. Had the name gone in unescaped, its <b>
        // would be taken as markup and be missing from the plain text.
        QTextDocument document;
        document.setHtml(label->text());
        EXPECT_TRUE(
            document.toPlainText().contains(QStringLiteral(": First, Shop <b>&</b> Test, Work & Co. Their apps")))
            << document.toPlainText().toStdString();
        EXPECT_EQ(labelText(*dialog, "uninstallKeepText"),
                  QStringLiteral("Every server's database, backups and settings stay, in %1 and %2. A server that is "
                                 "installed again carries on with them - and brings the other servers back.")
                      .arg(QDir::toNativeSeparators(primary), servers));
        EXPECT_EQ(labelText(*dialog, "uninstallDeleteText"), c.deleteText);
    }
}

// The tree has no uninstaller because installed() is not called. The dialog still opens and says
// why; its choices and its button are disabled, and Cancel is left as the way out.
TEST_F(UninstallTest, NotPutHereByTheInstaller)
{
    auto dialog = make();
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("uninstallProblem"));
    EXPECT_EQ(problem->text(),
              QStringLiteral("This server was not put here by its installer, so there is nothing to uninstall."));
    EXPECT_EQ(problem->palette().color(QPalette::WindowText), ErrorRed);
    EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("uninstallKeep"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("uninstallDelete"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QCheckBox *>(QStringLiteral("uninstallConfirm"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("uninstallButton"))->isEnabled());
    EXPECT_TRUE(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->isEnabled());
}

} // namespace
