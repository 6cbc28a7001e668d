#include "setup/configadvanced.h"
#include "setup/configfit.h"
#include "setup/configuninstall.h"
#include "setup/configwindow.h"
#include "setup/linuxservermachine.h"
#include "setup/qrcodewidget.h"
#include "shared/setupcode.h"

#include "configwindowfixture.h"
#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSslCertificate>
#include <QUrl>

// What a user meets of the window and its dialogs: every text whole at the sizes they take and
// declare, each action's access key its own, the address named for this PC one that answers.

namespace {

// Everything visible in the window shows whole: a label at least as tall as its text needs at
// its width, a field, box or button no lower than it has to be, the setup code at its least.
void expectAllWhole(QWidget *window, const std::string &where)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed)
            << where << ": " << label->objectName().toStdString() << " \"" << label->text().left(40).toStdString()
            << "\" " << label->width() << "x" << label->height();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << where << ": " << label->text().toStdString();
        }
    }
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool field = qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
                           || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QAbstractButton *>(widget);
        if (!field || !widget->isVisibleTo(window) || widget->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
            << where << ": " << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    for (QrCodeWidget *code : window->findChildren<QrCodeWidget *>()) {
        if (!code->isVisibleTo(window))
            continue;
        EXPECT_GE(std::min(code->width(), code->height()), 180)
            << where << ": the setup code " << code->width() << "x" << code->height();
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// The access keys of a window: the letter after a single "&" of each button, check box, group
// box and label with a buddy, counted whether the widget shows now or not.
QMap<QChar, QStringList> accessKeys(QWidget *window)
{
    static const QRegularExpression key(QStringLiteral("(?<!&)&([^&\\s])"));
    QMap<QChar, QStringList> keys;
    const auto add = [&](const QString &text) {
        const QRegularExpressionMatch match = key.match(QString(text).replace(QStringLiteral("&&"), QString()));
        if (match.hasMatch())
            keys[match.captured(1).at(0).toLower()] << text;
    };
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        add(button->text());
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        add(group->title());
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            add(label->text());
    return keys;
}

void expectOwnKeys(QWidget *window, const std::string &where)
{
    const QMap<QChar, QStringList> keys = accessKeys(window);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << where << ": Alt+" << QString(it.key()).toStdString() << " is "
                                        << it.value().join(QStringLiteral(", ")).toStdString();
}

class Readable : public ConfigWindowTest
{
protected:
    void SetUp() override
    {
        ConfigWindowTest::SetUp();
        // As the program does: its dialogs are fitted.
        installDialogFitter();
    }
};

TEST_F(Readable, RenameDialogGrowsForItsProblemLine)
{
    window().show();
    window().renameServer();
    auto *dialog = child<QDialog>("renameServerDialog");
    ASSERT_NE(dialog, nullptr);
    settle();
    expectAllWhole(dialog, "without the problem");
    const int before = dialog->height();

    child<QLineEdit>("serverNameEdit")->setText(QStringLiteral("Shop; Two"));
    settle();
    ASSERT_TRUE(shown("serverNameProblem"));
    EXPECT_EQ(text("serverNameProblem"), QStringLiteral("A server's name cannot have ; in it."));
    EXPECT_GT(dialog->height(), before);
    expectAllWhole(dialog, "with the problem");
    // Its declared minimum is readable too.
    dialog->resize(1, 1);
    settle();
    expectAllWhole(dialog, "at its minimum");
    dialog->reject();
}

TEST_F(Readable, AddServerDialogGrowsForItsProblemLine)
{
    window().show();
    window().askToAddServer();
    auto *dialog = child<QDialog>("addServerDialog");
    ASSERT_NE(dialog, nullptr);
    settle();
    expectAllWhole(dialog, "without the problem");
    const int before = dialog->height();

    child<QLineEdit>("newServerName")->setText(QStringLiteral("Shop; Two"));
    settle();
    ASSERT_TRUE(shown("newServerProblem"));
    EXPECT_GT(dialog->height(), before);
    expectAllWhole(dialog, "with the problem");
    dialog->resize(1, 1);
    settle();
    expectAllWhole(dialog, "at its minimum");
    dialog->reject();
}

TEST_F(Readable, MainWindowAtItsDeclaredMinimum)
{
    window().show();
    settle();
    expectAllWhole(&window(), "as it opens");
    // As small as it lets itself be made, with and without a problem line.
    for (const bool problem : {false, true}) {
        if (problem) {
            // Made small once the window has made room for the problem line.
            window().useServerName(QStringLiteral("no;good"));
            settle();
        }
        window().resize(1, 1);
        settle();
        EXPECT_EQ(window().size(), window().minimumSize());
        expectAllWhole(&window(), problem ? "at its minimum with a problem" : "at its minimum");
    }
}

// A widget wholly shown where it is: not cut off by the scroll area or the window around it.
bool wholeShown(const QWidget *widget)
{
    return widget->visibleRegion().boundingRect() == widget->rect();
}

// The window opened on screens of the sizes people have, the largest setup code in it: it and
// every button lie inside the screen; on the screens that hold it all every button shows as it
// opens, and on smaller ones what does not fit scrolls above Advanced and Close, every button
// reachable there; every text whole. The code stands below its text where that fits, else beside.
TEST_F(Readable, WindowFitsTheScreenItOpensOn)
{
    struct Case
    {
        QSize screen;
        bool codeBeside;
        bool scrolls;
    };
    const Case cases[] = {{QSize(1920, 1080), false, false},
                          {QSize(1366, 768), true, false},
                          {QSize(1024, 768), true, false},
                          {QSize(800, 600), true, true},
                          {QSize(640, 400), true, true}};
    for (const Case &c : cases) {
        const QRect area(QPoint(0, 0), c.screen);
        const std::string where = QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height()).toStdString();
        SCOPED_TRACE(where);
        ConfigWindow window(setup.get(), machine);
        window.showSetupInfo(setupInfo(4, QStringLiteral("0123456789abcdef").repeated(4)));
        window.fitArea = area;
        window.show();
        settle();

        EXPECT_TRUE(area.contains(window.frameGeometry()));
        const QSize space = fitSpace(&window, area);
        EXPECT_LE(window.width(), space.width());
        EXPECT_LE(window.height(), space.height());
        EXPECT_LE(window.minimumHeight(), space.height());
        expectAllWhole(&window, where);

        auto *code = window.findChild<QWidget *>(QStringLiteral("setupCode"));
        auto *text = window.findChild<QWidget *>(QStringLiteral("connectText"));
        const QRect codeAt(code->mapTo(&window, QPoint(0, 0)), code->size());
        const QRect textAt(text->mapTo(&window, QPoint(0, 0)), text->size());
        if (c.codeBeside)
            EXPECT_GT(codeAt.left(), textAt.right());
        else
            EXPECT_GT(codeAt.top(), textAt.bottom());

        auto *scroll = window.findChild<FitScrollArea *>(QStringLiteral("dialogFitScroll"));
        EXPECT_EQ(scroll != nullptr, c.scrolls);
        // It opens at its top.
        if (scroll) {
            EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        }
        const QList<QAbstractButton *> buttons = window.findChildren<QAbstractButton *>();
        int outside = 0;
        for (QAbstractButton *button : buttons) {
            if (!button->isVisible())
                continue;
            const std::string name = button->text().toStdString();
            if (scroll && scroll->widget()->isAncestorOf(button)) {
                // Scrolled to, it shows whole.
                scroll->ensureWidgetVisible(button, 0, 0);
                settle();
            } else {
                ++outside;
            }
            EXPECT_TRUE(wholeShown(button)) << name;
            EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << name;
        }
        // Advanced and Close at least stay on screen with a body that scrolls.
        EXPECT_GE(outside, 2);
        EXPECT_GE(buttons.size(), 9);
    }
}

// Where the window's body scrolls, a status or message that appears or grows after the window
// was laid out is whole at once: the start failure in the service line (on its timer, as the
// log says it), a long message, and a message that grows.
TEST_F(Readable, MessagesThatComeLaterAreWholeWhereTheWindowScrolls)
{
    for (const QSize screen : {QSize(1024, 600), QSize(800, 600)}) {
        const std::string where = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString();
        SCOPED_TRACE(where);
        ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"), QByteArray()));
        ConfigWindow window(setup.get(), machine);
        window.showSetupInfo(setupInfo(4, QStringLiteral("0123456789abcdef").repeated(4)));
        window.fitArea = QRect(QPoint(0, 0), screen);
        window.show();
        settle();
        ASSERT_NE(window.findChild<FitScrollArea *>(QStringLiteral("dialogFitScroll")), nullptr);
        expectAllWhole(&window, where + " as it opens");

        ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"),
                              "VellartServer 1.0 starting (pid 1)\nstart-up failed: cannot listen on HTTPS "
                              "192.0.2.7:9443: The address is not available - waited 120 s for it\n"));
        window.refreshService();
        settle();
        expectAllWhole(&window, where + " with the start failure");

        auto *problem = window.findChild<QLabel *>(QStringLiteral("serverProblem"));
        showMessage(problem,
                    QStringLiteral("Done: backups go to /a/folder/on/another/disk from the server's next "
                                   "start."),
                    false);
        settle();
        expectAllWhole(&window, where + " with a message");
        showMessage(problem, problem->text().repeated(4), false);
        settle();
        expectAllWhole(&window, where + " with a message that grew");
    }
}

TEST_F(Readable, EachActionHasAnAccessKeyOfItsOwn)
{
    expectOwnKeys(&window(), "the main window");
    EXPECT_GT(accessKeys(&window()).size(), 15);

    AdvancedDialog advanced(setup.get(), machine);
    expectOwnKeys(&advanced, "Advanced Server Settings");

    window().askToAddServer();
    expectOwnKeys(child<QDialog>("addServerDialog"), "Add Another Server");
    child<QDialog>("addServerDialog")->reject();

    window().renameServer();
    expectOwnKeys(child<QDialog>("renameServerDialog"), "Rename the Server");
    child<QDialog>("renameServerDialog")->reject();

    UninstallDialog uninstall(*setup);
    expectOwnKeys(&uninstall, "Uninstall");
}

TEST_F(Readable, OpeningTheDataFolderOrTheLogSaysWhenNothingOpensThem)
{
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/logs/server.log"), "started\n"));
    AdvancedDialog advanced(setup.get(), machine);
    QList<QUrl> asked;
    bool opens = false;
    advanced.openUrlHook = [&](const QUrl &url) {
        asked << url;
        return opens;
    };
    const auto press = [&](const QString &text) {
        for (QPushButton *button : advanced.findChildren<QPushButton *>())
            if (button->text() == text)
                button->click();
    };
    auto *message = advanced.findChild<QLabel *>(QStringLiteral("advancedMessage"));
    press(QStringLiteral("Open the &Data Folder"));
    EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(dataDir)});
    EXPECT_TRUE(message->isVisibleTo(&advanced));
    EXPECT_EQ(message->text(), QStringLiteral("The data folder could not be opened: no program on this system is set "
                                              "to open it. It is %1.")
                                   .arg(QDir::toNativeSeparators(dataDir)));
    press(QStringLiteral("Open the &Log"));
    EXPECT_EQ(message->text(), QStringLiteral("The log could not be opened: no program on this system is set to open "
                                              "it. It is %1.")
                                   .arg(QDir::toNativeSeparators(dataDir + QStringLiteral("/logs/server.log"))));
    opens = true;
    press(QStringLiteral("Open the &Log"));
    EXPECT_FALSE(message->isVisibleTo(&advanced));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(Readable, KeepingBackupsHereOnAnotherDatabasePromisesNone)
{
    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartDB.ini"), "[Database]\nDriver=QPSQL\nDatabaseName=shop\n"));
    QString error;
    ASSERT_TRUE(setup->setBackupFolder(folder.filePath(QStringLiteral("gone")), error)) << error.toStdString();
    window().keepBackupsHere();
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Done: no backup folder is set any more. This server's database (QPSQL) is not a file "
                             "the server can copy, so it makes no backups of it: back it up with the database's own "
                             "tools."));
}

// A backup folder that is not there: for a file database the window says it in red and offers
// to keep the backups on this PC; for one the server makes no backups of, there is no backup to
// miss, so neither shows.
TEST_F(Readable, MissingBackupFolderIsToldOnlyWhereTheServerMakesBackups)
{
    struct Case
    {
        const char *what;
        QByteArray database;
        bool told;
    };
    const Case cases[] = {{"SQLite", "[Database]\nDriver=QSQLITE\nDatabaseName=vellart.sqlite\n", true},
                          {"PostgreSQL", "[Database]\nDriver=QPSQL\nDatabaseName=shop\n", false}};
    QString error;
    ASSERT_TRUE(setup->setBackupFolder(folder.filePath(QStringLiteral("gone")), error)) << error.toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartDB.ini"), c.database));
        window().refreshBackups();
        EXPECT_EQ(shown("backupStatus"), c.told);
        EXPECT_EQ(shown("backupsHere"), c.told);
        if (c.told) {
            EXPECT_TRUE(text("backupStatus").contains(QLatin1String("that folder is not there")))
                << text("backupStatus").toStdString();
            EXPECT_TRUE(red("backupStatus"));
        }
    }
}

// A backup folder for a database that is no file: the window says the server makes no backups
// of it, when the folder is chosen and on both backup buttons, and a running server is left
// running. A file database's buttons say where its backups go.
TEST_F(Readable, BackupFolderOnAnotherDatabasePromisesNoBackups)
{
    const QString none = QStringLiteral("This server's database (QPSQL) is not a file the server can copy, so it makes "
                                        "no backups of it: back it up with the database's own tools.");
    const QString target = folder.filePath(QStringLiteral("backups-elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    // The driver named by one of the words the server takes for it.
    ASSERT_TRUE(
        writeFile(dataDir + QStringLiteral("/VellartDB.ini"), "[Database]\nDriver=postgres\nDatabaseName=shop\n"));
    machine->states[QStringLiteral("WindowTest")] = State::Running;
    const auto tips = [&] {
        return QStringList{child<QPushButton>("backupFolder")->toolTip(), child<QPushButton>("backupsHere")->toolTip()};
    };
    const QStringList noneTips{none + QStringLiteral(" A folder set here changes nothing for it."),
                               QStringLiteral("Takes the backup folder out of the settings. ") + none};
    EXPECT_EQ(tips(), noneTips);

    window().useBackupFolder(target);
    EXPECT_EQ(setup->backupInfo().folder, target);
    EXPECT_EQ(text("serverProblem"),
              QStringLiteral("Saved: the backup folder is %1 now. ").arg(QDir::toNativeSeparators(target)) + none);
    EXPECT_FALSE(red("serverProblem"));
    EXPECT_TRUE(machine->calls.isEmpty());
    EXPECT_EQ(tips(), noneTips);

    ASSERT_TRUE(writeFile(dataDir + QStringLiteral("/VellartDB.ini"),
                          "[Database]\nDriver=sqlite3\nDatabaseName=db/vellart.sqlite\n"));
    window().refresh();
    EXPECT_EQ(tips(), (QStringList{QStringLiteral("Backups go to %1. Choose another folder here.")
                                       .arg(QDir::toNativeSeparators(target)),
                                   QStringLiteral("The server then keeps its backups in its own folder on this PC, "
                                                  "where it can always write them.")}));
}

// The desktop app on this PC is sent to an address the server listens on: the real server,
// bound to one address of this PC only, answers at the address the window names.
class ThisPcAddress : public ::testing::TestWithParam<testsupport::DbBackend>
{ };

INSTANTIATE_TEST_SUITE_P(Backends, ThisPcAddress, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(ThisPcAddress, NamedAddressAnswers)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    const QList<QHostAddress> addresses = usableAddresses();
    if (addresses.isEmpty())
        GTEST_SKIP() << "this machine is in no network";
    const QHostAddress address = addresses.first();
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    testsupport::ServerProcess instance;
    QString error;
    ASSERT_TRUE(instance.useDatabase(GetParam(), &error)) << error.toStdString();
    const quint16 port = testsupport::freeTcpPort();
    const QString name = QStringLiteral("ThisPcTest-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QString::fromStdString(testsupport::BackendName(GetParam())));
    instance.writeServerIni("[Server]\nName=" + name.toUtf8() + "\nLogFile=logs/server.log\n[Https]\nAddress="
                            + address.toString().toUtf8() + "\nPort=" + QByteArray::number(port)
                            + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                            + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
    ServerSetup setup(instance.folder(), testsupport::serverBinary());
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    ASSERT_TRUE(machine.startService(setup.service(), error)) << error.toStdString();
    const auto stopAtTheEnd = qScopeGuard([&] {
        QString ignored;
        machine.stopService(setup.service(), ignored);
    });

    ConfigWindow window(&setup, std::make_shared<FakeServerMachine>());
    const QString text = window.findChild<QLabel *>(QStringLiteral("connectText"))->text();
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("the desktop app finds the server at (https://\\S+):(\\d+)\\.$")).match(text);
    ASSERT_TRUE(named.hasMatch()) << text.toStdString();
    const QUrl url(named.captured(1));
    EXPECT_EQ(named.captured(2).toInt(), int(port));
    EXPECT_EQ(QHostAddress(url.host()), address) << text.toStdString();

    testsupport::HttpsClient client(quint16(named.captured(2).toInt()), true, QHostAddress(url.host()));
    client.setCaCertificates(certs.rootCertificates());
    client.setPeerVerifyName(QStringLiteral("localhost"));
    EXPECT_EQ(client.get("/api/health").status, 200) << text.toStdString();
}

} // namespace
