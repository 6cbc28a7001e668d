/*
 * Builds the dialog for one server's network settings and service, and acts through two objects:
 * ServerSetup, which holds the settings, and ServerMachine, which starts and stops the service.
 * The constructor creates the widgets, fills the fields and only then connects the signals. From
 * then on a changed field runs updateSaveButton, which compares the fields with the saved settings
 * and decides whether Save can be pressed. A timer runs refreshStatus to keep the status text and
 * the service buttons current. Results of the actions share one message line, and startError
 * remembers whether that line holds a failed start.
 */
#include "setup/configadvanced.h"

#include "setup/configwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The service can change state without this dialog, so its state is polled, here every two
// seconds.
constexpr int StatusIntervalMs = 2000;

bool onlyThisPc(const QString &address)
{
    return QHostAddress(address).isLoopback();
}

// Whether other devices find the server as the settings have it: its discovery runs only where
// they can reach it.
bool findable(const ServerSetup::HttpsSettings &https)
{
    // A saved discovery flag counts for nothing beside a loopback address, and the dialog shows
    // its box unticked in that case.
    return https.discovery && !onlyThisPc(https.address);
}

// An empty objectName or toolTip leaves that property unset. The row only places the button;
// parent owns it.
QPushButton *addButton(QHBoxLayout *row, const QString &text, const QString &objectName, const QString &toolTip,
                       QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    row->addWidget(button);
    return button;
}

} // namespace

// The parameters hide the members of the same name in the body. The parameter machine has been
// moved from by then and is empty, so code added here has to use this->machine; the methods called
// below see the member.
AdvancedDialog::AdvancedDialog(ServerSetup *setup, std::shared_ptr<ServerMachine> machine, QWidget *parent)
    : QDialog(parent), setup(setup), openUrlHook(&QDesktopServices::openUrl), machine(std::move(machine))
{
    setWindowTitle(QStringLiteral("Advanced Server Settings"));
    auto *layout = new QVBoxLayout(this);
    // The two build methods create the widgets that the rest of the constructor fills and
    // connects, so they have to run first.
    layout->addWidget(buildNetworkGroup());
    layout->addWidget(buildServerGroup());
    messageLabel = makeWrappedLabel(QStringLiteral("advancedMessage"), this);
    messageLabel->hide();
    layout->addWidget(messageLabel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 420);

    const ServerSetup::HttpsSettings https = setup->httpsSettings();
    const int index = addressBox->findData(https.address, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findData gives -1 for an address that is not among the choices, and the first choice is
    // shown instead. The fields then differ from the saved address, so Save can be offered without
    // any edit.
    addressBox->setCurrentIndex(index > 0 ? index : 0);
    portBox->setValue(https.port);
    discoveryBox->setChecked(findable(https));
    discoveryBox->setEnabled(!onlyThisPc(https.address));

    // Connected only after the fields are filled, so that filling them does not run the handlers.
    connect(saveButton, &QPushButton::clicked, this, &AdvancedDialog::save);
    connect(startButton, &QPushButton::clicked, this, &AdvancedDialog::startServer);
    connect(stopButton, &QPushButton::clicked, this, &AdvancedDialog::stopServer);
    connect(restartButton, &QPushButton::clicked, this, &AdvancedDialog::restartServer);
    connect(addressBox, &QComboBox::currentIndexChanged, this, [this] {
        // No other device finds a server that only this PC reaches.
        const bool local = onlyThisPc(addressBox->currentData().toString());
        if (local)
            discoveryBox->setChecked(false);
        // Going back to an address that others reach enables the box again but leaves it unticked;
        // an earlier tick is not restored.
        discoveryBox->setEnabled(!local);
        updateSaveButton();
    });
    connect(portBox, &QSpinBox::valueChanged, this, &AdvancedDialog::updateSaveButton);
    connect(discoveryBox, &QCheckBox::toggled, this, &AdvancedDialog::updateSaveButton);

    auto *timer = new QTimer(this);
    timer->setInterval(StatusIntervalMs);
    connect(timer, &QTimer::timeout, this, &AdvancedDialog::refreshStatus);
    timer->start();
    // The timer first fires after a full interval, and no field has changed yet, so both are run
    // once by hand to give the buttons and the status their first state.
    updateSaveButton();
    refreshStatus();
}

QWidget *AdvancedDialog::buildNetworkGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Network"), this);
    auto *form = new QFormLayout(group);
    addressBox = new QComboBox(group);
    addressBox->setObjectName(QStringLiteral("networkAddress"));
    // The text is for the user; the address travels as the item's data, which currentSettings and
    // the constructor's findData read.
    for (const auto &choice : setup->networkChoices())
        addressBox->addItem(choice.first, choice.second);
    portBox = new QSpinBox(group);
    portBox->setObjectName(QStringLiteral("networkPort"));
    // Port 0 cannot be entered, and setValue clamps to this range: a saved 0 would show as 1 and
    // count as a change.
    portBox->setRange(1, 65535);
    portBox->setToolTip(
        QStringLiteral("8443 unless another program on this PC uses it. The apps have to be given the new number."));
    discoveryBox = new QCheckBox(QStringLiteral("Let the apps find the server (&Find on Network)"), group);
    discoveryBox->setObjectName(QStringLiteral("networkDiscovery"));
    saveButton = new QPushButton(QStringLiteral("&Save"), group);
    saveButton->setObjectName(QStringLiteral("saveNetwork"));
    form->addRow(QStringLiteral("The server &answers on:"), addressBox);
    form->addRow(QStringLiteral("&Port:"), portBox);
    form->addRow(QString(), discoveryBox);
    networkProblem = makeWrappedLabel(QStringLiteral("networkProblem"), group);
    networkProblem->hide();
    form->addRow(networkProblem);
    form->addRow(QString(), saveButton);
    return group;
}

QWidget *AdvancedDialog::buildServerGroup()
{
    auto *group = new QGroupBox(QStringLiteral("The server"), this);
    auto *layout = new QVBoxLayout(group);
    statusLabel = makeWrappedLabel(QStringLiteral("advancedStatus"), group);
    layout->addWidget(statusLabel);

    auto *serviceRow = new QHBoxLayout;
    startButton = addButton(serviceRow, QStringLiteral("S&tart"), QString(), QString(), group);
    stopButton = addButton(serviceRow, QStringLiteral("St&op"), QString(), QString(), group);
    restartButton =
        addButton(serviceRow, QStringLiteral("&Restart"), QStringLiteral("restartServer"), QString(), group);
    serviceRow->addStretch();
    layout->addLayout(serviceRow);

    const QString version = setup->programVersion();
    // A path, shown as it is.
    QLabel *about = makeWrappedLabel(QStringLiteral("advancedAbout"), group);
    // Both values go in with one arg call, so a percent sign and digit inside the path are not
    // taken for a placeholder. Without a version the text starts at "Data folder".
    about->setText(QStringLiteral("%1Data folder: %2")
                       .arg(version.isEmpty() ? QString() : QStringLiteral("Version %1. ").arg(version),
                            QDir::toNativeSeparators(setup->dataDir)));
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(about);

    auto *folderRow = new QHBoxLayout;
    QPushButton *openData =
        addButton(folderRow, QStringLiteral("Open the &Data Folder"), QString(),
                  QStringLiteral("Where the server keeps its settings, its database, the backups and its log."), group);
    QPushButton *openLog = addButton(folderRow, QStringLiteral("Open the &Log"), QString(), QString(), group);
    folderRow->addStretch();
    QPushButton *uninstall =
        addButton(folderRow, QStringLiteral("&Uninstall the Server..."), QStringLiteral("uninstallServer"),
                  QStringLiteral("Takes the server off this PC. You are asked whether its data is kept."), group);
    layout->addLayout(folderRow);

    auto *serversRow = new QHBoxLayout;
    QPushButton *another =
        addButton(serversRow, QStringLiteral("Add A&nother Server..."), QStringLiteral("addAnotherServer"),
                  QStringLiteral("A second server on this PC, with its own name, data and logins - "
                                 "for a second business, or for trying things out."),
                  group);
    QPushButton *remove =
        addButton(serversRow, QStringLiteral("Remo&ve This Server..."), QStringLiteral("removeThisServer"),
                  QStringLiteral("Takes this server off this PC. Its data is kept."), group);
    serversRow->addStretch();
    layout->addLayout(serversRow);
    remove->setVisible(!setup->isFirstServer());

    const QString logPath = setup->logFilePath();
    // Looked at once, while the dialog is built: a log that first appears later leaves the button
    // disabled until the dialog is opened anew.
    openLog->setEnabled(!logPath.isEmpty() && QFileInfo::exists(logPath));
    connect(openData, &QPushButton::clicked, this,
            [this] { openPath(this->setup->dataDir, QStringLiteral("The data folder")); });
    connect(openLog, &QPushButton::clicked, this,
            [this] { openPath(this->setup->logFilePath(), QStringLiteral("The log")); });
    connect(uninstall, &QPushButton::clicked, this, &AdvancedDialog::uninstallRequested);
    connect(another, &QPushButton::clicked, this, &AdvancedDialog::addServerRequested);
    connect(remove, &QPushButton::clicked, this, &AdvancedDialog::removeServerRequested);
    return group;
}

void AdvancedDialog::openPath(const QString &path, const QString &what)
{
    // An empty hook counts as a failure to open. Success clears the message line, so an earlier
    // failure does not stay on show.
    if (openUrlHook && openUrlHook(QUrl::fromLocalFile(path))) {
        showMessage(messageLabel, QString(), false);
        return;
    }
    showMessage(messageLabel,
                QStringLiteral("%1 could not be opened: no program on this system is set to open it. It is %2.")
                    .arg(what, QDir::toNativeSeparators(path)),
                true);
}

ServerSetup::HttpsSettings AdvancedDialog::currentSettings() const
{
    ServerSetup::HttpsSettings https;
    https.address = addressBox->count() > 0 ? addressBox->currentData().toString() : QString();
    https.port = portBox->value();
    https.discovery = discoveryBox->isChecked();
    return https;
}

void AdvancedDialog::updateSaveButton()
{
    // The saved settings are asked for anew on each call, so after save() the fields are compared
    // with what was just written.
    const ServerSetup::HttpsSettings inFile = setup->httpsSettings();
    const ServerSetup::HttpsSettings shown = currentSettings();
    // A port the server holds itself is in use too: only a new one is looked at.
    const QString taken = shown.port == inFile.port
                              ? QString()
                              : portTakenText(*machine, shown.port, ServerSetup::instances(setup->primaryDataDir()));
    showMessage(networkProblem, taken, true);
    if (inFile.address == shown.address && inFile.port == shown.port && findable(inFile) == shown.discovery) {
        saveButton->setEnabled(false);
        return;
    }
    saveButton->setEnabled(taken.isEmpty() && ServerSetup::checkHttpsSettings(shown).isEmpty());
}

void AdvancedDialog::refreshStatus()
{
    using State = ServerMachine::ServiceState;
    const State state = machine->serviceState(setup->service());
    statusLabel->setText(serviceStatusText(*setup, state));
    // Start needs Stopped, the other two need a service that is up; in a state that is none of
    // those named here all three buttons are disabled.
    startButton->setEnabled(state == State::Stopped);
    // A server still starting (waiting for its address, say) can be stopped.
    stopButton->setEnabled(state == State::Running || state == State::Starting);
    restartButton->setEnabled(state == State::Running);
    const bool started = state == State::Starting || state == State::Running;
    // The line is cleared only while it still shows the start's error. Another message that has
    // replaced it, such as the one from save(), stays, and the test below then forgets startError.
    if (started && !startError.isEmpty() && messageLabel->text() == startError)
        showMessage(messageLabel, QString(), false);
    if (started || messageLabel->text() != startError)
        startError.clear();
}

void AdvancedDialog::showStartError(const QString &error)
{
    startError = error;
    showMessage(messageLabel, error, !error.isEmpty());
}

void AdvancedDialog::startServer()
{
    QString error = setup->addressProblem();
    bool started = false;
    if (error.isEmpty()) {
        WaitCursor wait;
        started = machine->startService(setup->service(), error);
    }
    // The error is stored before refreshStatus looks at the service: if that is starting despite
    // the reported failure, the message is taken back at once.
    showStartError(started ? QString() : error);
    refreshStatus();
}

void AdvancedDialog::stopServer()
{
    QString error;
    bool stopped = false;
    {
        WaitCursor wait;
        stopped = machine->stopService(setup->service(), error);
    }
    // Written without showStartError, so refreshStatus does not take a failed stop's message for a
    // start's error and withdraw it.
    showMessage(messageLabel,
                stopped ? QStringLiteral("The server is stopped: the apps cannot be used until it is started again.")
                        : error,
                !stopped);
    refreshStatus();
}

// Ends in one of three ways. If both steps work, the restart is reported. If only the stop works,
// the server is down and the error is handled like that of a failed start. If nothing was stopped,
// error holds the address problem or the reason the stop failed.
void AdvancedDialog::restartServer()
{
    // Not stopped for a start that cannot work.
    QString error = setup->addressProblem();
    bool stopped = false;
    bool restarted = false;
    if (error.isEmpty()) {
        WaitCursor wait;
        stopped = machine->stopService(setup->service(), error);
        restarted = stopped && machine->startService(setup->service(), error);
    }
    if (restarted)
        showMessage(messageLabel, QStringLiteral("The server was restarted."), false);
    else if (stopped)
        showStartError(error);
    else {
        // Not a start's error: the stop's, or why no start was tried.
        startError.clear();
        // With an old startError of the same text left in place, refreshStatus would find the
        // server running and remove this message straight away.
        showMessage(messageLabel, error, true);
    }
    refreshStatus();
}

void AdvancedDialog::save()
{
    // Taken before the write, because afterwards setup answers with the new settings and the
    // changes could not be told.
    const ServerSetup::HttpsSettings before = setup->httpsSettings();
    const ServerSetup::HttpsSettings wanted = currentSettings();
    QString error;
    if (!setup->saveHttpsSettings(wanted, error)) {
        showMessage(messageLabel, error, true);
        return;
    }
    saved = true;
    updateSaveButton();
    QString text = machine->serviceState(setup->service()) == ServerMachine::ServiceState::Running
                       ? QStringLiteral("Saved. The server uses the new settings once it is restarted: press Restart.")
                       : QStringLiteral("Saved. The server uses the new settings the next time it starts.");
    // One hint at most is added, and the port goes first: if both port and address changed, only
    // the port's text appears, which already asks for the apps to be connected again.
    if (wanted.port != before.port && machine->firewallAvailable())
        text += QStringLiteral(" The port changed: the apps have to be connected again, and the firewall allowed "
                               "again for the new port.");
    else if (wanted.port != before.port)
        // This program changes no firewall here: one the PC has is set up with its own tools.
        text += QStringLiteral(" The port changed: the apps have to be connected again. If this PC has a firewall, "
                               "it has to let the new port through.");
    else if (wanted.address != before.address)
        text += QStringLiteral(" The phones may have to scan the setup code again.");
    showMessage(messageLabel, text, false);
}
