#pragma once

#include "setup/servermachine.h"
#include "setup/serversetup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QUrl;

// The "Advanced Server Settings" dialog: where the server answers and whether the apps find it,
// its service, its folders, and the requests to uninstall, add a server or remove this one,
// which the main window carries out.
class AdvancedDialog : public QDialog
{
    Q_OBJECT

public:
    // The setup is the caller's and outlives the dialog.
    AdvancedDialog(ServerSetup *setup, std::shared_ptr<ServerMachine> machine, QWidget *parent = nullptr);

    // The settings as the fields show them.
    ServerSetup::HttpsSettings currentSettings() const;

    ServerSetup *setup = nullptr;
    // Opens a folder or a file with the desktop's program for it; false when there is none.
    // Tests put another in.
    std::function<bool(const QUrl &url)> openUrlHook;
    // Set once settings were written; the main window then reads everything again.
    bool saved = false;

signals:
    void uninstallRequested();
    void addServerRequested();
    void removeServerRequested();

public slots:
    void save();
    void startServer();
    void stopServer();
    void restartServer();

private:
    QWidget *buildNetworkGroup();
    QWidget *buildServerGroup();
    void updateSaveButton();
    void refreshStatus();
    // Shows a failed start's error in the message line, taken back by refreshStatus once the
    // server starts after all.
    void showStartError(const QString &error);
    // Opens the folder or file; says so when nothing on this system opens it.
    void openPath(const QString &path, const QString &what);

    std::shared_ptr<ServerMachine> machine;
    QComboBox *addressBox = nullptr;
    QSpinBox *portBox = nullptr;
    QCheckBox *discoveryBox = nullptr;
    QPushButton *saveButton = nullptr;
    // Why the settings shown cannot be saved: a port another program holds.
    QLabel *networkProblem = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *restartButton = nullptr;
    QLabel *messageLabel = nullptr;
    QString startError;
};
