/*
 * Drives the server's configuration window and its dialogs against a fake machine and a temporary
 * data folder, and checks the exact texts, colours, visibility and enabled state a user would
 * meet. A test prepares its inputs first: the ini, log and administrator files, and the fake's
 * service states, firewall and ports. It then lets the window read them, either by building it
 * with the first use of window() or by calling a refresh method, so inputs set after building need
 * a refresh or a wait. Widgets are looked up by object name, which makes those names part of the
 * contract. The fake records service calls and system reads, so tests can also prove that nothing
 * was done.
 */
#include "setup/configadvanced.h"
#include "setup/configprogram.h"
#include "setup/configwindow.h"
#include "setup/qrcodewidget.h"

#include "configwindowfixture.h"
#include "fakeservermachine.h"
#include "qrreading.h"
#include "shared/servername.h"
#include "shared/setupcode.h"
#include "support/testcerts.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Pins the window's title, size and class name and its complete list of own meta-methods. Adding,
// removing, renaming or moving a slot, or changing its parameter types, makes this fail until the
// table is changed as well.
TEST_F(ConfigWindowTest, BuiltWithTitleAndEmptyLabels)
{
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Vellart Inventory Server"));
    EXPECT_EQ(window().size(), QSize(520, 860));
    EXPECT_EQ(window().metaObject()->className(), QByteArray("ConfigWindow"));
    // The slot table, in its order.
    const QByteArrayList slotTable = {"refresh()",
                                      "createLogin()",
                                      "startServer()",
                                      "restartServer()",
                                      "allowThroughFirewall()",
                                      "markNetworkPrivate()",
                                      "keepBackupsHere()",
                                      "chooseBackupFolder()",
                                      "useBackupFolder(QString)",
                                      "repair()",
                                      "saveCertificate()",
                                      "openAdvanced()",
                                      "renameServer()",
                                      "useServerName(QString)",
                                      "askToAddServer()",
                                      "addServer(QString,QString,int)",
                                      "askToRemoveServer()",
                                      "askToUninstall()"};
    // methodOffset() skips what the base classes bring, so the difference counts the methods
    // ConfigWindow declares itself, signals included. The count is asserted first because the loop
    // below would otherwise compare a shifted or shorter table line by line.
    const QMetaObject *meta = window().metaObject();
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), slotTable.size());
    for (int i = 0; i < slotTable.size(); ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), slotTable[i]) << i;
    EXPECT_EQ(child<QLineEdit>("loginName")->text(), ServerSetup::suggestedUserName());
}

// Runs the service line and its two buttons through the combinations of installation,
// registration, service state and log. With the installer's uninstaller present, a missing or
// foreign registration outranks the state: the first two rows have State::Running and still expect
// the Repair text.
TEST_F(ConfigWindowTest, ServiceLineForEachState)
{
    const QString uninstaller = folder.filePath(QStringLiteral("program/Uninstall Vellart Inventory Server.exe"));
    const QString failed = QStringLiteral("cannot open the database: disk I/O error");
    struct Case
    {
        const char *what;
        // True puts the uninstaller into the program folder, which is how the window is made to
        // see an installation done by the installer.
        bool byInstaller;
        // The program path under which the service is registered; empty stands for a service
        // Windows does not know.
        QString registered;
        State state;
        QByteArray log;
        QString status;
        bool start;
        bool repair;
    };
    const QString notKnown = QStringLiteral("The server is installed, but Windows does not know it as a service, so "
                                            "it cannot start. Press Repair.");
    // The two log rows hold the same lines in opposite order. With "starting" first and "start-up
    // failed" after it, the failure belongs to the last start and its reason is quoted. With the
    // failure first, a later start follows it, so the line is plainly "The server is stopped."
    const Case cases[] = {
        {"not registered, by installer", true, QString(), State::Running, {}, notKnown, false, true},
        {"registered elsewhere",
         true,
         QStringLiteral("/old/VellartServer"),
         State::Running,
         {},
         QStringLiteral("Windows would start the server from /old - an installation that is not there any more - so "
                        "it cannot start. Press Repair."),
         false,
         true},
        {"registered here", true, program, State::Running, {}, QStringLiteral("The server is running."), false, false},
        {"not installed",
         false,
         QString(),
         State::NotInstalled,
         {},
         QStringLiteral("The server is not installed as a service on this PC."),
         false,
         false},
        {"stopped", false, QString(), State::Stopped, {}, QStringLiteral("The server is stopped."), true, false},
        {"stopped after a failed start", false, QString(), State::Stopped,
         "VellartServer 0.2.4 starting (console)\nstart-up failed: " + failed.toUtf8() + "\n",
         QStringLiteral("The server is stopped. It did not start the last time. Its log says: ") + failed, true, false},
        {"failure before the last start", false, QString(), State::Stopped,
         "start-up failed: " + failed.toUtf8() + "\nVellartServer 0.2.4 starting (console)\n",
         QStringLiteral("The server is stopped."), true, false},
        {"starting", false, QString(), State::Starting, {}, QStringLiteral("The server is starting."), false, false},
        {"running", false, QString(), State::Running, {}, QStringLiteral("The server is running."), false, false},
        {"another folder's server under this name",
         false,
         QString(),
         State::OtherInstance,
         {},
         QStringLiteral("A server of another data folder runs under this server's name, so this one cannot start "
                        "while that one runs. Give this one a name of its own: [Server] Name in its "
                        "VellartServer.ini."),
         false,
         false},
        {"unreadable",
         false,
         QString(),
         State::Unreadable,
         {},
         QStringLiteral("Whether the server is running cannot be read."),
         false,
         false},
    };
    // All rows share one window and one data folder, so every round sets or removes each input
    // again. An uninstaller or a log left over from the row before would change the expected text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The result of the removal is not checked, since from the second such row on there is no
        // file left to remove.
        if (c.byInstaller)
            ASSERT_TRUE(writeFile(uninstaller, "x"));
        else
            QFile::remove(uninstaller);
        ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"), c.log));
        machine->serviceProgramPath = c.registered;
        machine->states[QStringLiteral("WindowTest")] = c.state;
        window().refreshService();
        EXPECT_EQ(text("serverStatus"), c.status);
        EXPECT_EQ(shown("startServer"), c.start);
        EXPECT_EQ(shown("repairServer"), c.repair);
    }
}

// Nothing is refreshed by hand here: the window has to notice the new state itself within three
// seconds.
TEST_F(ConfigWindowTest, ServiceLineFollowsTheStateOnItsOwn)
{
    // Built before the state changes; otherwise the first reading would already find the server
    // running and prove nothing about later updates.
    window();
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    EXPECT_TRUE(waitFor([&] { return text("serverStatus") == QStringLiteral("The server is running."); }, 3000));
    EXPECT_FALSE(shown("startServer"));
}

// The choice of servers is hidden while there is one server, and lists this window's own server
// first once there are more. Choosing another one asks for a window on that server's folder and
// leaves this window on its own.
TEST_F(ConfigWindowTest, ServerChoice)
{
    QStringList opened;
    // Collects the folders the window asks to open, so the test can tell "nothing asked" from "the
    // right folder asked".
    window().openWindowHook = [&](const QString &dir) { opened << dir; };
    window().refreshServer();
    EXPECT_FALSE(shown("serverChoice"));

    // A further server beside this one, and a folder kept of one taken away.
    const QString other = folder.filePath(QStringLiteral("Servers/Shop"));
    // The name contains characters that mean something in markup; the list must show them
    // unchanged.
    ASSERT_TRUE(writeFile(other + QStringLiteral("/VellartServer.ini"),
                          "[Server]\nName=Shop\nServerName=Shop <&> Test\n[Https]\nPort=8444\n"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("Servers/Gone/VellartServer.ini")),
                          "[Server]\nName=Gone\n[Https]\nPort=8445\n"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("Servers/Gone/server-removed.txt")), "x"));
    // The name is appended under a [Server] heading of its own, which leaves the rest of the file
    // as it was. The first item below, "Workshop  (port 9443)", needs both the new name and the
    // port that was there already.
    ASSERT_TRUE(
        writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                  readFile(dataDir + QStringLiteral("/VellartServer.ini")) + "[Server]\nServerName=Workshop\n"));
    window().refreshServer();
    auto *choice = child<QComboBox>("serverChoice");
    EXPECT_TRUE(shown("serverChoice"));
    // Three folders hold settings, but the one with server-removed.txt does not count, so two
    // items remain. This is an ASSERT because the item texts below are meaningless with another
    // count.
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("Workshop  (port 9443)"));
    EXPECT_EQ(choice->itemText(1), QStringLiteral("Shop <&> Test  (port 8444)"));
    EXPECT_EQ(choice->currentIndex(), 0);

    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it. Choosing the server this window already shows opens nothing.
    emit choice->activated(0);
    EXPECT_TRUE(opened.isEmpty());
    // The index is moved first, as a real choice would do. Afterwards it must be back at 0,
    // because this window still belongs to its own server and the box would otherwise name the
    // wrong one.
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_EQ(opened, QStringList{other});
    EXPECT_EQ(choice->currentIndex(), 0);
}

// A server name is free text. With QLabel's automatic text format "<b>A & B</b>" could be rendered
// as bold type, so the label has to be set to plain text.
TEST_F(ConfigWindowTest, ServerNameLineShowsTheNameAsTyped)
{
    ASSERT_TRUE(
        writeFile(dataDir + QStringLiteral("/VellartServer.ini"),
                  readFile(dataDir + QStringLiteral("/VellartServer.ini")) + "[Server]\nServerName=<b>A & B</b>\n"));
    window();
    EXPECT_EQ(text("serverName"), QStringLiteral("This server is called <b>A & B</b>. The apps show that name."));
    EXPECT_EQ(child("serverName")->textFormat(), Qt::PlainText);
}

// Checks the line about reachability together with the questions asked to get there. They go from
// cheap to needless: a loopback address asks nothing, a missing rule ends the matter before the
// networks are read, and the networks are read once the rule exists.
TEST_F(ConfigWindowTest, FirewallAndNetworkLine)
{
    const QString rule = QStringLiteral("rule ") + ServerMachine::appsRuleName(QStringLiteral("WindowTest"));
    struct Case
    {
        const char *what;
        QByteArray address;
        bool rule;
        QStringList networks;
        QString text;
        bool red;
        bool allow;
        bool own;
        // The exact reads expected, in order; a question too many fails the row just like a wrong
        // text.
        QStringList asked;
    };
    // The loopback row has to stay first. The window is built during the first round, after the
    // reads are cleared, and building it fills this line too. Loopback asks nothing either way,
    // whereas another row in its place could record its questions twice.
    const Case cases[] = {
        {"loopback",
         "127.0.0.1",
         false,
         {},
         QStringLiteral("Only the apps on this PC can connect (see Advanced)."),
         false,
         false,
         false,
         {}},
        {"rule missing",
         "0.0.0.0",
         false,
         {QStringLiteral("Ethernet")},
         QStringLiteral("The firewall of this PC keeps other devices from reaching it."),
         true,
         true,
         false,
         {rule}},
        {"public networks",
         "0.0.0.0",
         true,
         {QStringLiteral("Ethernet"), QStringLiteral("Wi-Fi")},
         QStringLiteral("Windows treats this PC's network (Ethernet, Wi-Fi) as a public one, like a caf\u00e9's, and "
                        "keeps other devices - the phones, other PCs - from reaching the server."),
         true,
         false,
         true,
         {rule, QStringLiteral("networks")}},
        {"open",
         "192.0.2.7",
         true,
         {},
         QStringLiteral("Other devices in your network can reach it."),
         false,
         false,
         false,
         {rule, QStringLiteral("networks")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The window works from the loaded settings object, so writing the ini is not enough:
        // load() has to follow before the refresh.
        writeSettings(c.address, QByteArray());
        QString error;
        ASSERT_TRUE(setup->load(error));
        machine->firewallRules =
            c.rule ? QStringList{ServerMachine::appsRuleName(QStringLiteral("WindowTest"))} : QStringList();
        machine->networksPublic = c.networks;
        // Drops the reads of the round before, so that the comparison at the end covers this row's
        // refresh.
        machine->reads.clear();
        window().refreshNetwork();
        EXPECT_EQ(text("firewallStatus"), c.text);
        EXPECT_EQ(red("firewallStatus"), c.red);
        EXPECT_EQ(shown("allowFirewall"), c.allow);
        EXPECT_EQ(shown("ownNetwork"), c.own);
        EXPECT_EQ(machine->reads, c.asked);
    }
}

TEST_F(ConfigWindowTest, FirewallNotAvailableOnThisSystem)
{
    // Set before the window is built, since building it already fills the firewall line. The
    // missing firewall is a plain statement, not an error: the line is visible, not red, and
    // offers no button.
    machine->firewall = false;
    window();
    // Nothing is asked of a firewall that is not there.
    EXPECT_TRUE(machine->reads.isEmpty());
    EXPECT_EQ(text("firewallStatus"),
              QStringLiteral("Allowing the server through the firewall is not available on this system."));
    EXPECT_FALSE(red("firewallStatus"));
    EXPECT_TRUE(shown("firewallStatus"));
    EXPECT_FALSE(shown("allowFirewall"));
    EXPECT_FALSE(shown("ownNetwork"));
}

// With no administrator the window shows the form for the first login; with at least one it names
// them and hides the form behind "another login". The last part separates an empty list from a
// list that could not be read.
TEST_F(ConfigWindowTest, LoginStep)
{
    struct Case
    {
        const char *what;
        QByteArray admins;
        QString status;
    };
    // The third row has an empty line between bob and carl, which must not become a name: the
    // expected text joins three names as "anna, bob and carl".
    const Case cases[] = {
        {"none", "",
         QStringLiteral("Choose a user name and a password. You log in with them in the apps, and you add "
                        "the other users there.")},
        {"one", "anna\n",
         QStringLiteral("Done: anna can log in to the apps. Everybody else is added in the desktop "
                        "app, under Server > Users and Groups.")},
        {"three", "anna\nbob\n\ncarl\n",
         QStringLiteral("Done: anna, bob and carl can log in to the apps. Everybody else is added in the desktop app, "
                        "under Server > Users and Groups.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setAdmins(c.admins);
        // Throws the old window away so that the next lookup builds a new one. Each row thus tests
        // the first display, with no form opened or text typed in an earlier round.
        configWindow.reset();
        EXPECT_EQ(text("loginStatus"), c.status);
        const bool none = c.admins.isEmpty();
        EXPECT_EQ(shown("loginName"), none);
        EXPECT_EQ(shown("anotherLogin"), !none);
        EXPECT_FALSE(shown("loginProblem"));
        // Disabled even where the form is shown: the name is filled in beforehand, but both
        // password fields are still empty.
        EXPECT_FALSE(child<QPushButton>("createLogin")->isEnabled());
        // The name already holds a suggestion, so typing starts at the password. focusWidget() is
        // asked because it also answers for a window that is not the active one, which hasFocus()
        // on the field would not.
        if (none) {
            EXPECT_EQ(window().focusWidget(), child<QWidget>("loginPassword"));
        }
    }

    // Another login: the form with an empty name, the status as it was.
    const QString status = text("loginStatus");
    // Starts from the window of the last row, with three administrators. The suggested name is for
    // the first login; for a further one the name is left empty and gets the focus.
    child<QPushButton>("anotherLogin")->click();
    EXPECT_TRUE(shown("loginName"));
    EXPECT_TRUE(child<QLineEdit>("loginName")->text().isEmpty());
    EXPECT_EQ(window().focusWidget(), child<QWidget>("loginName"));
    EXPECT_FALSE(shown("anotherLogin"));
    EXPECT_EQ(text("loginStatus"), status);

    // The server program cannot list them: its words in red, the administrators from before kept.
    QFile::remove(dataDir + QStringLiteral("/admins.txt"));
    // Without admins.txt the listing fails, which differs from the empty file of the first row. A
    // failure must not be taken for "nobody yet", or the window would ask for a first login
    // although three exist.
    window().refresh();
    EXPECT_EQ(text("loginProblem"), QStringLiteral("The database cannot be opened"));
    EXPECT_TRUE(red("loginProblem"));
    EXPECT_EQ(window().administrators(), (QStringList{"anna", "bob", "carl"}));
    EXPECT_EQ(text("loginStatus"), status);
}

// A name of spaces counts as empty, while spaces around a real name do not matter. The button has
// to follow changes made by setText, which emits textChanged but not textEdited.
TEST_F(ConfigWindowTest, LoginButtonNeedsAllThreeFields)
{
    window();
    auto *button = child<QPushButton>("createLogin");
    child<QLineEdit>("loginName")->setText(QStringLiteral("   "));
    child<QLineEdit>("loginPassword")->setText(QStringLiteral("secret pass"));
    child<QLineEdit>("loginAgain")->setText(QStringLiteral("secret pass"));
    EXPECT_FALSE(button->isEnabled());
    child<QLineEdit>("loginName")->setText(QStringLiteral(" anna "));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ConfigWindowTest, SetupDetailsAndCode)
{
    const QString fingerprint = QStringLiteral("0123456789abcdef").repeated(4);
    const QString groups = QStringLiteral("0123 4567 89ab cdef 0123 4567 89ab cdef 0123 4567 89ab cdef 0123 4567 89ab "
                                          "cdef");
    struct Case
    {
        int addresses;
        QString details;
    };
    const Case cases[] = {
        {1, QStringLiteral("Address of this PC: 192.0.2.1 (port 9443)\nCertificate fingerprint: ") + groups},
        {2,
         QStringLiteral("Addresses of this PC: 192.0.2.1, 192.0.2.2 (port 9443)\nCertificate fingerprint: ") + groups},
        {5, QStringLiteral("Addresses of this PC: 192.0.2.1, 192.0.2.2, 192.0.2.3, 192.0.2.4 (port 9443)\nCertificate "
                           "fingerprint: ")
                + groups},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addresses);
        window().showSetupInfo(setupInfo(c.addresses, fingerprint));
        EXPECT_TRUE(shown("setupCode"));
        EXPECT_TRUE(shown("setupDetails"));
        EXPECT_EQ(text("setupDetails"), c.details);
        EXPECT_FALSE(shown("connectProblem"));
        EXPECT_TRUE(text("connectText")
                        .endsWith(QStringLiteral(
                            "<b>This PC:</b> the desktop app finds the server at https://localhost:9443.")));
        // Without the zbar reader the picture cannot be decoded. Going on with the next row,
        // instead of skipping the test, keeps the text checks of the remaining rows and the cases
        // after the loop.
        if (!zbarAvailable())
            continue;
        // The widget is painted into an image and read back, so this covers the drawing as well as
        // the content. The size gives the reader enough pixels per module.
        auto *code = child<QrCodeWidget>("setupCode");
        code->resize(400, 400);
        QByteArray read;
        QString error;
        ASSERT_TRUE(readQrCode(code->grab().toImage(), read, error)) << error.toStdString();
        QStringList urls;
        // The same limit of four as in the details: for five addresses the loop ends at 4, and a
        // fifth URL in the code would make the comparison fail.
        for (int i = 1; i <= qMin(c.addresses, 4); ++i)
            urls << QStringLiteral("https://192.0.2.%1:9443").arg(i);
        EXPECT_EQ(QString::fromUtf8(read), setupCode(urls, fingerprint));
    }

    // Too long for a QR code: no code, no details, and no problem either.
    window().showSetupInfo(setupInfo(4, fingerprint, 40));
    EXPECT_FALSE(child<QrCodeWidget>("setupCode")->hasSymbol());
    EXPECT_FALSE(shown("setupCode"));
    EXPECT_FALSE(shown("setupDetails"));
    EXPECT_FALSE(shown("connectProblem"));
    EXPECT_EQ(text("connectText"), QStringLiteral("The phones are connected with a code that is shown here."));

    // No URL at all: the reason in red.
    window().showSetupInfo(setupInfo(0, fingerprint));
    EXPECT_FALSE(shown("setupCode"));
    EXPECT_EQ(text("connectProblem"), QStringLiteral("The server's machine is in no network at the moment."));
    EXPECT_TRUE(red("connectProblem"));
}

// Goes through the rename dialog from its empty start to the stored name. renameServer() has to
// return while the dialog is open; a dialog that blocked would keep the test from ever reaching
// its fields.
TEST_F(ConfigWindowTest, RenameDialog)
{
    window().renameServer();
    auto *dialog = child<QDialog>("renameServerDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename the Server"));
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("serverNameEdit"));
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("serverNameProblem"));
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(edit && problem && ok);
    // No configured name: empty, called after the PC, and acceptable.
    EXPECT_TRUE(edit->text().isEmpty());
    // The placeholder comes from the same function with an empty name and the PC's host name, so
    // it shows what the server is called as long as nothing is configured.
    EXPECT_EQ(edit->placeholderText(), productDisplayName(QString(), QSysInfo::machineHostName()));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(dialog));

    // One character over the limit: the field itself cuts 61 down to 60, so a longer name never
    // reaches the check.
    edit->setText(QString(61, QLatin1Char('x')));
    EXPECT_EQ(edit->text().size(), 60);
    // One name for each refused kind: semicolon, quotation marks, backslash and control character.
    // In the last one the escape ends at "h", which is no hexadecimal digit, so the string holds
    // the character 7 followed by "here".
    for (const QString &bad : {QStringLiteral("Shop; Test"), QStringLiteral("A \"B\""), QStringLiteral("C:\\D"),
                               QStringLiteral("Bell\x07here")}) {
        edit->setText(bad);
        EXPECT_FALSE(ok->isEnabled()) << bad.toStdString();
        // The dialog must give the wording of checkServerName itself, so that a name is refused
        // with the same words wherever it is entered.
        EXPECT_EQ(problem->text(), checkServerName(bad));
        EXPECT_FALSE(problem->text().isEmpty());
        EXPECT_EQ(problem->palette().color(QPalette::WindowText), ErrorRed);
    }
    // Surrounding spaces are accepted and removed before storing; the characters <, & and > are
    // allowed and kept. The valid text also has to hide the problem left by the bad names.
    edit->setText(QStringLiteral("  Shop <&> Test "));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(dialog));
    ok->click();
    EXPECT_EQ(setup->configuredServerName(), QStringLiteral("Shop <&> Test"));
    EXPECT_EQ(text("serverProblem"), QStringLiteral("Done: the server is called Shop <&> Test. The apps show the "
                                                    "name from the next time they connect."));
    EXPECT_FALSE(red("serverProblem"));
    EXPECT_EQ(text("serverName"), QStringLiteral("This server is called Shop <&> Test. The apps show that name."));
    // Stopped: left stopped.
    EXPECT_TRUE(machine->calls.isEmpty());
}

// A running server is stopped and started so that it takes up the new name. The name is saved
// first, which is why a failed start still leaves it stored.
TEST_F(ConfigWindowTest, RenameRestartsOnlyARunningServer)
{
    window();
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    window().useServerName(QStringLiteral("Workshop"));
    EXPECT_EQ(machine->calls, (QStringList{"stop WindowTest", "start WindowTest"}));
    EXPECT_FALSE(red("serverProblem"));

    // The first rename left the server running, so this one stops it and then fails to start it.
    // The message has to say both things, that the name is saved and that the server is down, and
    // the service line must already show the stop.
    machine->calls.clear();
    machine->startWorks = false;
    window().useServerName(QStringLiteral("Shop"));
    EXPECT_EQ(setup->configuredServerName(), QStringLiteral("Shop"));
    EXPECT_EQ(text("serverProblem"), QStringLiteral("The name is saved, but the server could not be started again: "
                                                    "The server did not start. Its log says why."));
    EXPECT_TRUE(red("serverProblem"));
    EXPECT_EQ(text("serverStatus"), QStringLiteral("The server is stopped."));

    // A refused name stores nothing and touches no service.
    machine->calls.clear();
    window().useServerName(QStringLiteral("Bad; name"));
    EXPECT_EQ(text("serverProblem"), checkServerName(QStringLiteral("Bad; name")));
    EXPECT_TRUE(red("serverProblem"));
    EXPECT_EQ(setup->configuredServerName(), QStringLiteral("Shop"));
    EXPECT_TRUE(machine->calls.isEmpty());
}

// Follows one window through a failed start, a successful one, a restart that cannot stop and one
// that works. A success has to clear the message of the failure before it.
TEST_F(ConfigWindowTest, StartAndRestart)
{
    window();
    machine->startWorks = false;
    child<QPushButton>("startServer")->click();
    EXPECT_EQ(text("serverProblem"), QStringLiteral("The server did not start. Its log says why."));
    EXPECT_TRUE(red("serverProblem"));
    // After a failed start the button stays, so the user can try again.
    EXPECT_TRUE(shown("startServer"));

    machine->startWorks = true;
    child<QPushButton>("startServer")->click();
    EXPECT_FALSE(shown("serverProblem"));
    EXPECT_EQ(text("serverStatus"), QStringLiteral("The server is running."));
    EXPECT_FALSE(shown("startServer"));

    // The two clicks above were recorded as well, so the list is emptied before the order of the
    // restart is compared.
    machine->calls.clear();
    machine->stopWorks = false;
    window().restartServer();
    // A stop that fails ends the restart: no start may follow while the old process could still be
    // running.
    EXPECT_EQ(machine->calls, QStringList{"stop WindowTest"});
    EXPECT_EQ(text("serverProblem"), QStringLiteral("The server did not stop in time."));
    EXPECT_TRUE(red("serverProblem"));

    machine->calls.clear();
    machine->stopWorks = true;
    window().restartServer();
    EXPECT_EQ(machine->calls, (QStringList{"stop WindowTest", "start WindowTest"}));
    EXPECT_FALSE(shown("serverProblem"));
}

// A failed start's error goes once the server turns out to be starting or running after all:
// the window never says both that it starts and that it did not start.
TEST_F(ConfigWindowTest, StartErrorGoesWhenTheServerStartsAfterAll)
{
    window();
    machine->startWorks = false;
    child<QPushButton>("startServer")->click();
    EXPECT_EQ(text("serverProblem"), QStringLiteral("The server did not start. Its log says why."));
    // The first refresh finds the state the failed start left behind, the second finds the server
    // starting. The texts are read after the second.
    for (const State state : {State::Stopped, State::Starting}) {
        machine->states[QStringLiteral("WindowTest")] = state;
        window().refreshService();
    }
    EXPECT_EQ(text("serverStatus"), QStringLiteral("The server is starting."));
    EXPECT_FALSE(shown("serverProblem"));
    // Another message stays.
    machine->states[QStringLiteral("WindowTest")] = State::Stopped;
    // Put into the label directly, as if another action had reported it. A running server outdates
    // the start error but not this text, so the window has to tell its own start error from other
    // messages instead of clearing the label.
    showMessage(child("serverProblem"), QStringLiteral("Something else."), true);
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    window().refreshService();
    EXPECT_EQ(text("serverProblem"), QStringLiteral("Something else."));
}

// Set to an address this PC does not have (any more): the window says so before any start, in
// the service line and where the setup code would be, and neither starts nor stops the server
// for it, in the window and in the Advanced dialog alike.
TEST_F(ConfigWindowTest, AddressThisPcDoesNotHave)
{
    writeSettings("192.0.2.7", "Certificate=" + certs.rsaCert.toUtf8() + "\n");
    QString error;
    ASSERT_TRUE(setup->load(error)) << error.toStdString();
    const QString problem = setup->addressProblem();
    EXPECT_EQ(problem, QStringLiteral("This PC does not have the address 192.0.2.7, which the server is set to use, "
                                      "so the server cannot start: the PC is in another network now, or has another "
                                      "address in it. Choose the address again under Advanced."));
    EXPECT_EQ(text("serverStatus"), QStringLiteral("The server is stopped. ") + problem);
    EXPECT_FALSE(shown("setupCode"));
    EXPECT_FALSE(shown("setupDetails"));
    EXPECT_EQ(text("connectProblem"), problem);

    child<QPushButton>("startServer")->click();
    EXPECT_EQ(text("serverProblem"), problem);
    EXPECT_TRUE(red("serverProblem"));
    // A server that is still running is the delicate case: stopping it would take it away with no
    // way to start it again on this address. The empty call list covers the click on Start above
    // as well as this restart.
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    window().restartServer();
    EXPECT_TRUE(machine->calls.isEmpty());
    EXPECT_EQ(text("serverProblem"), problem);

    machine->states[QStringLiteral("WindowTest")] = State::Stopped;
    // The dialog works on the same settings and the same machine as the window. The state goes
    // back to stopped first, since its status line is compared with the text for a stopped server.
    AdvancedDialog advanced(setup.get(), machine);
    advanced.startServer();
    EXPECT_EQ(advanced.findChild<QLabel *>(QStringLiteral("advancedMessage"))->text(), problem);
    EXPECT_EQ(advanced.findChild<QLabel *>(QStringLiteral("advancedStatus"))->text(),
              QStringLiteral("The server is stopped. ") + problem);
    EXPECT_TRUE(machine->calls.isEmpty());
}

// Repair ends with a refresh, and a refresh can bring errors of its own. The message of the repair
// must survive it, as it answers what the user just did.
TEST_F(ConfigWindowTest, RepairKeepsItsErrorAfterTheRefresh)
{
    window();
    QString expected;
    // Runs the repair directly to get its exact error text for the comparison. It fails as long as
    // the program folder has no setup-server.sh, which the last part of the test adds.
    EXPECT_FALSE(setup->repair(expected));
    // The refresh reloads the settings, which cannot be loaded any more: the repair's outcome wins.
    QFile::rename(dataDir + QStringLiteral("/VellartServer.ini"), dataDir + QStringLiteral("/moved.ini"));
    // A change the window can learn of through the refresh alone. Finding anna afterwards proves
    // that the refresh went on to the logins although the settings could not be loaded.
    setAdmins("anna\n");
    child<QPushButton>("repairServer")->click();
    EXPECT_EQ(text("serverProblem"), expected);
    EXPECT_TRUE(red("serverProblem"));
    EXPECT_EQ(window().administrators(), QStringList{"anna"});

    // With the settings back and a script that ends with 0 the repair succeeds, and the old error
    // has to go.
    QFile::rename(dataDir + QStringLiteral("/moved.ini"), dataDir + QStringLiteral("/VellartServer.ini"));
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("program/setup-server.sh")), "exit 0\n"));
    window().repair();
    EXPECT_FALSE(shown("serverProblem"));
}

// Saves the certificate to a chosen file and then to an impossible one. The file dialog is left
// open by saveCertificate(), and the test emits fileSelected in the user's place.
TEST_F(ConfigWindowTest, CertificateSaved)
{
    window().saveCertificate();
    auto *dialog = child<QFileDialog>("certificateFile");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("crt"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Certificates (*.crt)"});
    const QString path = folder.filePath(QStringLiteral("out/server.crt"));
    // Creates the folder "out" beforehand, so that this first save has a place to write to.
    QDir().mkpath(QFileInfo(path).absolutePath());
    emit dialog->fileSelected(path);
    // Closed before the second save opens another dialog with the same object name, by which the
    // test looks it up.
    dialog->close();
    QString error;
    const QByteArray pem = setup->certificatePem(error);
    // An empty PEM text has to stop the test here; compared with a file that was never written it
    // could look like a match.
    ASSERT_FALSE(pem.isEmpty());
    EXPECT_EQ(readFile(path), pem);
    EXPECT_EQ(QSslCertificate::fromPath(path), QSslCertificate::fromPath(certs.rsaCert));
    EXPECT_FALSE(shown("connectProblem"));

    // A folder that cannot be: a file stands where it would be.
    const QString blocked = folder.filePath(QStringLiteral("out/server.crt/again.crt"));
    // A path below a regular file cannot be created by any user, root included, so this failure
    // does not depend on the rights the tests run with.
    window().saveCertificate();
    dialog = child<QFileDialog>("certificateFile");
    emit dialog->fileSelected(blocked);
    dialog->close();
    // Only the beginning is compared, because the reason after the colon comes from the system and
    // differs between platforms. The file saved before must be untouched.
    EXPECT_TRUE(text("connectProblem").startsWith(QStringLiteral("%1 could not be written: ").arg(blocked)))
        << text("connectProblem").toStdString();
    EXPECT_TRUE(red("connectProblem"));
    EXPECT_EQ(readFile(path), pem);
}

// With no certificate in the settings the button is disabled. The slot is called directly all the
// same: it has to report the reason by itself and must not leave an empty file behind.
TEST_F(ConfigWindowTest, NoCertificateToSave)
{
    writeSettings("0.0.0.0", QByteArray());
    window();
    EXPECT_FALSE(child<QPushButton>("saveCertificate")->isEnabled());
    window().saveCertificate();
    const QString path = folder.filePath(QStringLiteral("server.crt"));
    auto *dialog = child<QFileDialog>("certificateFile");
    emit dialog->fileSelected(path);
    dialog->close();
    EXPECT_EQ(text("connectProblem"), QStringLiteral("The server's settings name no certificate."));
    EXPECT_TRUE(red("connectProblem"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ConfigWindowTest, FreePortAndAddServerCheck)
{
    // A reference into the fake, so each assignment below changes at once which ports the window
    // finds taken.
    QStringList &taken = machine->takenPorts;
    ServerSetup::Instance first;
    first.serverName = QStringLiteral("First");
    first.address = QStringLiteral("0.0.0.0");
    first.port = 8443;
    const QList<ServerSetup::Instance> instances{first};
    // The first server has 8443, so the search gives 8444. With 8444 and 8445 taken by other
    // programs it goes on to 8446.
    EXPECT_EQ(window().findFreePort(instances), 8444);
    taken = QStringList{"8444", "8445"};
    EXPECT_EQ(window().findFreePort(instances), 8446);
    // Takes the 200 ports from 8444 to 8643. The search gives up and returns 8444, the port it
    // would have offered first, so a caller gets a usable number but no promise that it is free.
    // Ports listed twice do no harm.
    for (int port = 8444; port < 8444 + 200; ++port)
        taken << QString::number(port);
    EXPECT_EQ(window().findFreePort(instances), 8444);

    // Plain widgets stand in for the real dialog, so the check can run without opening one. The
    // values are given by position: name, network, port, problem, add button and the known
    // servers. The dialog is their parent and deletes them.
    QWidget dialog;
    AddServerInput input{new QLineEdit(&dialog),   new QComboBox(&dialog),
                         new QSpinBox(&dialog),    makeWrappedLabel(QStringLiteral("newServerProblem"), &dialog),
                         new QPushButton(&dialog), instances};
    // The visible text is only for the user; the address travels as the item's data.
    input.network->addItem(QStringLiteral("Every network"), QStringLiteral("0.0.0.0"));
    // Has to come before setValue: a QSpinBox goes up to 99 by default and would turn 9000 into
    // 99.
    input.port->setRange(1, 65535);
    taken = QStringList{"9000"};
    input.port->setValue(9000);
    // Port 9000 is taken, yet no problem is shown while the name is empty. An unfinished form is
    // not complained about; its button just stays disabled.
    window().checkAddServerInput(input);
    EXPECT_TRUE(input.problem->text().isEmpty());
    EXPECT_FALSE(input.add->isEnabled());

    // With a name the port is judged. Only 9000 is taken now and the first server has 8443, so the
    // proposal is 8444.
    input.name->setText(QStringLiteral("Shop"));
    window().checkAddServerInput(input);
    EXPECT_EQ(input.problem->text(), QStringLiteral("Another program on this PC uses port 9000 already. Give this "
                                                    "server another port - 8444 is free."));
    EXPECT_FALSE(input.add->isEnabled());
    input.port->setValue(9001);
    window().checkAddServerInput(input);
    EXPECT_TRUE(input.problem->text().isEmpty());
    EXPECT_TRUE(input.add->isEnabled());
}

// Helpers that need neither a window nor the fixture, hence a plain TEST.
TEST(ConfigProgramHelpers, JoinNamesElevationAndSettingsText)
{
    EXPECT_EQ(joinNames({}), QString());
    EXPECT_EQ(joinNames({"anna"}), QStringLiteral("anna"));
    EXPECT_EQ(joinNames({"anna", "bob"}), QStringLiteral("anna and bob"));
    EXPECT_EQ(joinNames({"anna", "bob", "carl"}), QStringLiteral("anna, bob and carl"));

    // Only options the user gave are handed to the elevated process. The program path is set here
    // but not marked as given, so it is missing from the first list; after the flags are swapped
    // it is passed and the data folder is not.
    ConfigOptions options;
    options.dataDir = QStringLiteral("/srv/D");
    options.dataDirGiven = true;
    options.program = QStringLiteral("/opt/default/VellartServer");
    EXPECT_EQ(elevatedArguments(options), (QStringList{"--elevated", "--data-dir", "/srv/D"}));
    options.programGiven = true;
    options.dataDirGiven = false;
    EXPECT_EQ(elevatedArguments(options), (QStringList{"--elevated", "--program", "/opt/default/VellartServer"}));

    // A file that is missing, or that root cannot open either, needs no other user.
    EXPECT_EQ(settingsProblemText(false, QStringLiteral("Missing.")), QStringLiteral("Missing."));
    // True means another user could help, so the advice comes first and the original reason
    // follows it; false passes the reason on alone.
    EXPECT_EQ(settingsProblemText(true, QStringLiteral("Denied.")),
              QStringLiteral("The server's settings cannot be opened. Start this program as a user who may read and "
                             "change them - the one the server runs as, or root.\n\nDenied."));
}

} // namespace

// A main of its own is needed because widgets can be created only once a QApplication exists, and
// it must outlive all tests.
int main(int argc, char **argv)
{
    // The window is driven without a display; the program's own tests start a display of their own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is picked while this object is constructed, so the environment variable has to
    // be set before it. Qt takes its own arguments out of argv here and leaves the rest to
    // GoogleTest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
