#pragma once

#include "setup/servermachine.h"
#include "setup/serversetup.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QEvent;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QrCodeWidget;

// The widgets of the Add Another Server dialog that its live check reads and sets, and the
// instances the dialog was opened with.
struct AddServerInput
{
    QLineEdit *name = nullptr;
    QComboBox *network = nullptr;
    QSpinBox *port = nullptr;
    QLabel *problem = nullptr;
    QPushButton *add = nullptr;
    QList<ServerSetup::Instance> instances;
};

// The setup tool's main window for one server instance: three steps (the server, the first
// login, connecting the apps), each read again from the PC by its refresh. It reaches the
// service manager, the firewall, the networks, ports and folders only through its
// ServerMachine, so tests can drive it on a fake one.
class ConfigWindow : public QWidget
{
    Q_OBJECT

public:
    // The setup lives in the caller and must outlive the window.
    explicit ConfigWindow(ServerSetup *setup, QWidget *parent = nullptr);
    // The same over another machine's operations (tests give a fake one).
    ConfigWindow(ServerSetup *setup, std::shared_ptr<ServerMachine> machine, QWidget *parent = nullptr);
    ~ConfigWindow() override;

    // What ends this program (uninstalling, opening another instance's window), bound by the
    // constructor; tests replace them. What the window asks of or does to the service, the
    // firewall, the networks, the ports and the folders goes to its machine.
    std::function<bool(bool removeData, QString &error)> uninstallHook;
    std::function<void(const QString &dataDir)> openWindowHook;

    // Each reads one part of the window again.
    void refreshService();
    void refreshServer();
    void refreshNetwork();
    void refreshBackups();
    void refreshLogin();
    void refreshConnect();
    // What refreshConnect shows of a setup-code reading.
    void showSetupInfo(const QJsonObject &info);
    // Create Login enabled when all three login fields hold something.
    void updateLoginButton();

    QStringList administrators() const { return admins; }

    // Starts this program for another instance's data folder and quits; says why not in the
    // server step when it cannot.
    void openServerWindow(const QString &dataDir);
    // The first port from 8443 up that no instance uses and no other program holds.
    int findFreePort(const QList<ServerSetup::Instance> &instances) const;
    // The Add Another Server dialog's live check of its name, network and port.
    void checkAddServerInput(const AddServerInput &input) const;
    // The area the window is fitted into; an invalid one, as it starts, means the available area
    // of its screen. Tests give one.
    QRect fitArea;
    // Fits the window into that area: every text whole at its declared minimum, as far as the
    // area allows, the setup code beside its texts where the area is too low for it below them,
    // and what still does not fit in a scroll area above the Advanced and Close buttons; moved
    // into the area too unless place is false.
    void fitToScreen(bool place = true);

    // The slot table: the order is the slots' index in the meta-object, kept as it is.
public slots:
    void refresh();
    void createLogin();
    void startServer();
    void restartServer();
    void allowThroughFirewall();
    void markNetworkPrivate();
    void keepBackupsHere();
    void chooseBackupFolder();
    void useBackupFolder(const QString &folder);
    void repair();
    void saveCertificate();
    void openAdvanced();
    void renameServer();
    void useServerName(const QString &name);
    void askToAddServer();
    void addServer(const QString &name, const QString &address, int port);
    void askToRemoveServer();
    void askToUninstall();

protected:
    // Fits the window as it opens and whenever its content asks for room again.
    bool event(QEvent *event) override;

private:
    void bindHooks();
    // The server instances of this PC, read from their folders.
    QList<ServerSetup::Instance> instances() const;
    bool serverRunning() const;
    void buildLayout();
    QGroupBox *buildServerStep();
    QGroupBox *buildLoginStep();
    QGroupBox *buildConnectStep();
    // The setup code below the first text of its step, or beside the texts.
    void arrangeConnectStep(bool beside);
    bool connectCodeBeside() const;
    void chooseServer(int index);
    void writeCertificate(const QString &path);
    // Stopped tells whether the stop worked, where the start then failed.
    bool stopAndStart(QString &error, bool *stopped = nullptr);
    // After a backup setting was written: restarts a running server, refreshes, and reports the
    // one of the two messages that is true: taken now, or at the server's next start.
    void restartAfterSetting(const QString &doneNow, const QString &doneAtNextStart);
    // Shows a failed start's error; the service line takes it back once the server starts after
    // all, so that "starting" and "did not start" never show at once.
    void showStartError(const QString &error);

    std::shared_ptr<ServerMachine> machine;
    ServerSetup *setup = nullptr;
    QStringList admins;
    bool addingAnotherLogin = false;
    QJsonObject setupInfo;
    QTimer *refreshTimer = nullptr;
    // The space the connect step was arranged for, and a fit waiting to run.
    QSize arrangedFor;
    bool fitPending = false;
    // The failed start's error shown in the server step, if it still is.
    QString startError;

    QLabel *serverChoiceLabel = nullptr;
    QComboBox *serverChoice = nullptr;
    QLabel *serverNameLabel = nullptr;
    QLabel *serverStatus = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *repairButton = nullptr;
    QLabel *firewallStatus = nullptr;
    QPushButton *allowFirewallButton = nullptr;
    QPushButton *ownNetworkButton = nullptr;
    QLabel *backupStatus = nullptr;
    QPushButton *backupsHereButton = nullptr;
    QPushButton *backupFolderButton = nullptr;
    QLabel *serverProblem = nullptr;
    QLabel *loginStatus = nullptr;
    QWidget *loginForm = nullptr;
    QLineEdit *loginName = nullptr;
    QLineEdit *loginPassword = nullptr;
    QLineEdit *loginAgain = nullptr;
    QCheckBox *showPassword = nullptr;
    QPushButton *createLoginButton = nullptr;
    QLabel *loginProblem = nullptr;
    QPushButton *anotherLoginButton = nullptr;
    QHBoxLayout *connectRow = nullptr;
    QVBoxLayout *connectColumn = nullptr;
    QLabel *connectText = nullptr;
    QrCodeWidget *setupCodeWidget = nullptr;
    QLabel *setupDetails = nullptr;
    QLabel *connectProblem = nullptr;
    QPushButton *saveCertificateButton = nullptr;
};

// The wait cursor for as long as a blocking call runs, gone again however it ends.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Shows a text in a message or status label, red for an error; hides the label when the text
// is empty. Every window and dialog of the tool reports this way.
void showMessage(QLabel *label, const QString &text, bool error);
// A new word-wrapped label, empty, with that object name. It shows its text as typed, not as
// markup, because it shows names, paths and the output of other programs.
QLabel *makeWrappedLabel(const QString &objectName, QWidget *parent);
// "a", "a and b", "a, b and c".
QString joinNames(const QStringList &names);
// The service line of the window and of the Advanced dialog: the state and, while the server is
// stopped, why it cannot start or why it did not start the last time.
QString serviceStatusText(const ServerSetup &setup, ServerMachine::ServiceState state);
// The first port from 8443 up that no instance uses and no other program of the machine holds.
int findFreePort(ServerMachine &machine, const QList<ServerSetup::Instance> &instances);
// The warning for a port that another program holds, naming a free one; empty when it is free.
QString portTakenText(ServerMachine &machine, int port, const QList<ServerSetup::Instance> &instances);
