/*
 * Shows the state of one server in three steps and offers, beside each state, the buttons that
 * change it. The widgets are built once; after that the refresh methods read the setup and the
 * machine again and set texts and visibility from them, so what shows follows from what was read
 * last. A timer repeats the service's part alone. Show and layout events lead to fitToScreen,
 * which places the setup code below or beside its texts before the window is fitted. The free
 * functions at the end look for a port and word the answer for the input of a new server.
 */
#include "setup/configwindow.h"

#include "setup/configfit.h"
#include "setup/qrcodewidget.h"
#include "shared/setupcode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString WindowTitle = QStringLiteral("Vellart Inventory Server");
// How often refreshService runs by itself. The other refresh methods are not on the timer.
constexpr int RefreshIntervalMs = 2000;
// Bounds findFreePort, which asks the machine about one port per round.
constexpr int PortSearchLimit = 200;

QPushButton *makeButton(const QString &text, const QString &objectName, const QString &toolTip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

// A row of a label that takes the room and the buttons after it. The stretch keeps the buttons
// at their size on the right while the label is hidden.
QHBoxLayout *labelRow(QLabel *label, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label, 1);
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

// Where the desktop app on this PC reaches the server: localhost when the server listens on
// every address, else the one address it listens on, as its setup code names it.
QString thisPcUrl(const QString &address, int port, const QStringList &urls)
{
    if (isWildcardAddress(address) || urls.isEmpty())
        return QStringLiteral("https://localhost:%1").arg(port);
    return urls.first();
}

// Splits the fingerprint into groups of four for reading aloud or comparing: "AB12CD34EF" becomes
// "AB12 CD34 EF". The last group may be shorter, since mid stops at the end, and an empty
// fingerprint stays empty.
QString fingerprintGroups(const QString &fingerprint)
{
    QStringList groups;
    for (int i = 0; i < fingerprint.size(); i += 4)
        groups << fingerprint.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

} // namespace

// The one way a message line is set: text, colour and visibility change together. An empty text
// hides the label, so callers clear a message by passing an empty string.
void showMessage(QLabel *label, const QString &text, bool error)
{
    // A palette with nothing set in it takes all colours from the parent again, so a label that
    // was red before loses the red when the next message is no error.
    QPalette palette;
    if (error) {
        // A red that reads on the theme's window colour, light or dark.
        const bool light = QApplication::palette().color(QPalette::Active, QPalette::Window).lightness() >= 128;
        const QColor red = light ? QColor(176, 0, 32) : QColor(255, 138, 128);
        // All three groups are set, so the message stays red when the window loses the focus or
        // the label is disabled.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, red);
    }
    label->setPalette(palette);
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Plain text is the default here because most of these labels show names, paths or error texts
// from outside, which must not be read as markup. A label with markup of its own sets the format
// afterwards, as connectText does.
QLabel *makeWrappedLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Gives "A" for one name, "A and B" for two, "A, B and C" for three. value(0) makes the empty list
// an empty string, where first() would need an element.
QString joinNames(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// Takes the machine of this PC, turns its unique pointer into a shared one and leaves the rest to
// the other constructor.
ConfigWindow::ConfigWindow(ServerSetup *setup, QWidget *parent)
    : ConfigWindow(setup, std::shared_ptr<ServerMachine>(ServerMachine::local()), parent)
{ }

// The window shares the machine but only points to the setup, which has to outlive it. In this
// body the name machine means the parameter, already moved from, so the machine is reached through
// the methods called here and not directly.
ConfigWindow::ConfigWindow(ServerSetup *setup, std::shared_ptr<ServerMachine> machine, QWidget *parent)
    : QWidget(parent), machine(std::move(machine)), setup(setup)
{
    setWindowTitle(WindowTitle);
    resize(520, 860);
    // Comes before everything that follows: the refresh methods, and the signals that setting the
    // user name sends, use the widgets without checking for null.
    buildLayout();

    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(RefreshIntervalMs);
    connect(refreshTimer, &QTimer::timeout, this, &ConfigWindow::refreshService);
    refreshTimer->start();

    bindHooks();
    // activated, not currentIndexChanged: choosing this window's own server again only selects it.
    connect(serverChoice, &QComboBox::activated, this, &ConfigWindow::chooseServer);
    // Only a suggestion the user can overwrite. Setting it already runs updateLoginButton through
    // textChanged.
    loginName->setText(ServerSetup::suggestedUserName());
    refresh();
    // refresh has just filled admins, so this tells whether a first login is still to be made. The
    // name is suggested already, so typing starts at the password.
    if (admins.isEmpty())
        loginPassword->setFocus();
}

ConfigWindow::~ConfigWindow() = default;

bool ConfigWindow::event(QEvent *event)
{
    // The base class goes first, so that the fitting below works on a window that has already
    // handled the event.
    const bool handled = QWidget::event(event);
    const bool show = event->type() == QEvent::Show;
    // Its size before the window is first drawn, so it opens fitted; its place once the window
    // system has placed it.
    if (show)
        fitToScreen(false);
    if ((show || (event->type() == QEvent::LayoutRequest && isVisible())) && !fitPending) {
        // After the event, as dialogs are fitted; once for a burst of requests.
        fitPending = true;
        // A zero timer runs once the events at hand are done. Five layout requests in a row find
        // the flag set after the first and lead to one fit. With this window as its context, the
        // call is dropped if the window is destroyed before.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the fit, so a layout request delivered while fitting can still queue
            // another pass.
            fitPending = false;
            fitToScreen();
        });
    }
    return handled;
}

void ConfigWindow::bindHooks()
{
    // A local copy of the pointer, so the uninstall hook holds the setup itself and not this
    // window.
    ServerSetup *const setup = this->setup;
    uninstallHook = [setup](bool removeData, QString &error) {
        if (!setup->uninstall(removeData, error))
            return false;
        // Quits only when the uninstall has started, because it waits for this program to end.
        // After a failure the window stays and the caller has the error. quit does not break off
        // this function, so the caller still gets its result.
        QCoreApplication::quit();
        return true;
    };
    openWindowHook = [this](const QString &dataDir) { openServerWindow(dataDir); };
}

// Starts from the primary folder, not from this window's own, so every server's window lists the
// same servers.
QList<ServerSetup::Instance> ConfigWindow::instances() const
{
    return ServerSetup::instances(setup->primaryDataDir());
}

// A service that is still starting does not count as running here, unlike in refreshService.
bool ConfigWindow::serverRunning() const
{
    return machine->serviceState(setup->service()) == ServerMachine::ServiceState::Running;
}

// Builds the window from top to bottom. What is shown or hidden is decided later by the refresh
// methods; nothing here depends on the state of the server.
void ConfigWindow::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("<b>Setting up the Vellart Inventory Server</b><br>Three steps, and the "
                                              "apps can be used."),
                               this);
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    serverChoiceLabel = new QLabel(QStringLiteral("Ser&ver:"), this);
    serverChoice = new QComboBox(this);
    serverChoice->setObjectName(QStringLiteral("serverChoice"));
    serverChoice->setToolTip(QStringLiteral("This PC has several servers: choose the one to set up."));
    // The buddy makes the letter marked in the label, pressed with Alt, move the focus to the
    // choice.
    serverChoiceLabel->setBuddy(serverChoice);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(serverChoiceLabel);
    choiceRow->addWidget(serverChoice, 1);
    layout->addLayout(choiceRow);

    layout->addWidget(buildServerStep());
    layout->addWidget(buildLoginStep());
    // The only step with a stretch: spare height goes to the setup code and the other steps keep
    // their own.
    layout->addWidget(buildConnectStep(), 1);

    auto *bottomRow = new QHBoxLayout;
    QPushButton *advanced = makeButton(QStringLiteral("A&dvanced..."), QStringLiteral("advanced"), QString(), this);
    connect(advanced, &QPushButton::clicked, this, &ConfigWindow::openAdvanced);
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    bottomRow->addWidget(advanced);
    bottomRow->addStretch();
    bottomRow->addWidget(closeButton);
    layout->addLayout(bottomRow);
}

// Each row pairs a status text with the buttons that act on it. The labels are created empty, and
// refreshServer, refreshService, refreshNetwork and refreshBackups fill them and choose the
// buttons that fit the state.
QGroupBox *ConfigWindow::buildServerStep()
{
    auto *box = new QGroupBox(QStringLiteral("1. The server"), this);
    auto *layout = new QVBoxLayout(box);

    serverNameLabel = makeWrappedLabel(QStringLiteral("serverName"), box);
    QPushButton *rename = makeButton(QStringLiteral("Re&name..."), QStringLiteral("renameServer"),
                                     QStringLiteral("What the apps call this server. Where there are several servers, "
                                                    "it is how they are told apart."),
                                     box);
    connect(rename, &QPushButton::clicked, this, &ConfigWindow::renameServer);
    layout->addLayout(labelRow(serverNameLabel, {rename}));

    serverStatus = makeWrappedLabel(QStringLiteral("serverStatus"), box);
    startButton = makeButton(QStringLiteral("&Start the Server"), QStringLiteral("startServer"), QString(), box);
    connect(startButton, &QPushButton::clicked, this, &ConfigWindow::startServer);
    repairButton = makeButton(QStringLiteral("&Repair"), QStringLiteral("repairServer"),
                              QStringLiteral("Sets the server up again for this installation and starts it. Your "
                                             "settings and your data are kept."),
                              box);
    connect(repairButton, &QPushButton::clicked, this, &ConfigWindow::repair);
    layout->addLayout(labelRow(serverStatus, {startButton, repairButton}));

    firewallStatus = makeWrappedLabel(QStringLiteral("firewallStatus"), box);
    allowFirewallButton = makeButton(QStringLiteral("Allow Through the &Firewall"), QStringLiteral("allowFirewall"),
                                     QStringLiteral("Lets the apps on other devices in your own network reach the "
                                                    "server. Networks marked as public stay closed."),
                                     box);
    connect(allowFirewallButton, &QPushButton::clicked, this, &ConfigWindow::allowThroughFirewall);
    ownNetworkButton = makeButton(QStringLiteral("This Is My &Own Network"), QStringLiteral("ownNetwork"),
                                  QStringLiteral("Tells Windows that this PC's network is your own - at home or at "
                                                 "work - and not a public one. Only for a network you trust."),
                                  box);
    connect(ownNetworkButton, &QPushButton::clicked, this, &ConfigWindow::markNetworkPrivate);
    layout->addLayout(labelRow(firewallStatus, {allowFirewallButton, ownNetworkButton}));

    backupStatus = makeWrappedLabel(QStringLiteral("backupStatus"), box);
    backupsHereButton =
        makeButton(QStringLiteral("Keep &Backups on This PC"), QStringLiteral("backupsHere"), QString(), box);
    connect(backupsHereButton, &QPushButton::clicked, this, &ConfigWindow::keepBackupsHere);
    backupFolderButton =
        makeButton(QStringLiteral("Bac&kup Folder..."), QStringLiteral("backupFolder"), QString(), box);
    connect(backupFolderButton, &QPushButton::clicked, this, &ConfigWindow::chooseBackupFolder);
    layout->addLayout(labelRow(backupStatus, {backupsHereButton, backupFolderButton}));

    // Shared by several sources, such as a failed load and a window that could not be opened.
    // refreshService therefore compares its text before clearing it.
    serverProblem = makeWrappedLabel(QStringLiteral("serverProblem"), box);
    // A message line takes room only with a message in it.
    serverProblem->hide();
    layout->addWidget(serverProblem);
    return box;
}

QGroupBox *ConfigWindow::buildLoginStep()
{
    auto *box = new QGroupBox(QStringLiteral("2. Your login"), this);
    auto *layout = new QVBoxLayout(box);
    loginStatus = makeWrappedLabel(QStringLiteral("loginStatus"), box);
    layout->addWidget(loginStatus);

    // The fields sit in a widget of their own, so refreshLogin shows or hides the whole form with
    // one call.
    loginForm = new QWidget(box);
    auto *form = new QFormLayout(loginForm);
    form->setContentsMargins(0, 0, 0, 0);
    loginName = new QLineEdit(loginForm);
    loginName->setObjectName(QStringLiteral("loginName"));
    loginPassword = new QLineEdit(loginForm);
    loginPassword->setObjectName(QStringLiteral("loginPassword"));
    loginPassword->setEchoMode(QLineEdit::Password);
    loginPassword->setPlaceholderText(QStringLiteral("at least 8 characters"));
    loginAgain = new QLineEdit(loginForm);
    loginAgain->setObjectName(QStringLiteral("loginAgain"));
    loginAgain->setEchoMode(QLineEdit::Password);
    showPassword = new QCheckBox(QStringLiteral("Sho&w the password"), loginForm);
    createLoginButton =
        makeButton(QStringLiteral("&Create Login"), QStringLiteral("createLogin"), QString(), loginForm);
    createLoginButton->setDefault(true);
    connect(createLoginButton, &QPushButton::clicked, this, &ConfigWindow::createLogin);
    form->addRow(QStringLiteral("&User name:"), loginName);
    form->addRow(QStringLiteral("&Password:"), loginPassword);
    form->addRow(QStringLiteral("Password &again:"), loginAgain);
    form->addRow(QString(), showPassword);
    form->addRow(QString(), createLoginButton);
    layout->addWidget(loginForm);

    loginProblem = makeWrappedLabel(QStringLiteral("loginProblem"), box);
    layout->addWidget(loginProblem);
    anotherLoginButton = makeButton(QStringLiteral("Add Another &Login..."), QStringLiteral("anotherLogin"),
                                    QStringLiteral("For a second person who looks after the server - or when a "
                                                   "password was forgotten. Everybody else is added in the desktop "
                                                   "app, under Server > Users and Groups."),
                                    box);
    layout->addWidget(anotherLoginButton, 0, Qt::AlignLeft);

    // The flag is set first because refreshLogin decides by it whether the form shows, and the
    // focus comes last because a hidden field cannot take it.
    connect(anotherLoginButton, &QPushButton::clicked, this, [this] {
        addingAnotherLogin = true;
        loginName->clear();
        refreshLogin();
        loginName->setFocus();
    });
    // Both password fields switch together, so they can be compared by eye.
    connect(showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        loginPassword->setEchoMode(mode);
        loginAgain->setEchoMode(mode);
    });
    for (QLineEdit *field : {loginName, loginPassword, loginAgain}) {
        connect(field, &QLineEdit::textChanged, this, &ConfigWindow::updateLoginButton);
        // This window is not a dialog, so Enter in a field does not press a default button by
        // itself. click does nothing while the button is disabled, so Enter with a field still
        // empty is harmless.
        connect(field, &QLineEdit::returnPressed, createLoginButton, &QPushButton::click);
    }
    return box;
}

QGroupBox *ConfigWindow::buildConnectStep()
{
    auto *box = new QGroupBox(QStringLiteral("3. Connect the apps"), this);
    // The texts in a column; the code in it below the first text, or beside the column where the
    // screen is too low for it there (arrangeConnectStep).
    connectRow = new QHBoxLayout(box);
    connectColumn = new QVBoxLayout;
    connectRow->addLayout(connectColumn, 1);
    connectText = makeWrappedLabel(QStringLiteral("connectText"), box);
    // Its own words in bold; the only thing in it from outside is the port number.
    connectText->setTextFormat(Qt::RichText);
    connectColumn->addWidget(connectText);
    setupCodeWidget = new QrCodeWidget(box);
    setupCodeWidget->setObjectName(QStringLiteral("setupCode"));
    // The code is the second item of the column, index 1, and arrangeConnectStep puts it back at
    // that index. A widget added above it would have to change that number too.
    connectColumn->addWidget(setupCodeWidget, 1);
    setupDetails = makeWrappedLabel(QStringLiteral("setupDetails"), box);
    setupDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connectColumn->addWidget(setupDetails);
    connectProblem = makeWrappedLabel(QStringLiteral("connectProblem"), box);
    connectColumn->addWidget(connectProblem);
    saveCertificateButton =
        makeButton(QStringLiteral("Save the C&ertificate for Another PC..."), QStringLiteral("saveCertificate"),
                   QStringLiteral("The desktop app on another PC is given this file once, under "
                                  "Server > Server Settings > Trusted certificate."),
                   box);
    connect(saveCertificateButton, &QPushButton::clicked, this, &ConfigWindow::saveCertificate);
    connectColumn->addWidget(saveCertificateButton, 0, Qt::AlignLeft);
    return box;
}

// The layout itself is the record of the arrangement, with no flag to keep in step. indexOf looks
// only at the row's direct items, so it gives -1 while the code is inside the nested column.
bool ConfigWindow::connectCodeBeside() const
{
    return connectRow->indexOf(setupCodeWidget) >= 0;
}

void ConfigWindow::arrangeConnectStep(bool beside)
{
    // More than a shortcut: a second pass in the same direction would add another stretch, or take
    // away an item that is not the stretch.
    if (beside == connectCodeBeside())
        return;
    if (beside) {
        connectColumn->removeWidget(setupCodeWidget);
        // The texts keep to the top of the column, beside the code.
        connectColumn->addStretch(1);
        connectRow->addWidget(setupCodeWidget);
    } else {
        connectRow->removeWidget(setupCodeWidget);
        // Removes the stretch added when the code went beside. Text, details, problem, button and
        // stretch make 5 items, so index 4 is taken. takeAt hands the item over, so it is deleted
        // here. This holds only while nothing else is added after the stretch.
        delete connectColumn->takeAt(connectColumn->count() - 1);
        connectColumn->insertWidget(1, setupCodeWidget, 1);
    }
    // The window's layout asks the step for its sizes anew, at once, not after the next layout.
    setupCodeWidget->parentWidget()->updateGeometry();
}

// Decides the arrangement of the setup code, then leaves size and place to fitWindow. With place
// false it also widens the window, which is meant for the moment before it is first drawn.
void ConfigWindow::fitToScreen(bool place)
{
    const QSize space = fitSpace(this, fitArea);
    // On a screen of its own the code starts below its text again.
    if (space != arrangedFor) {
        // Going back below happens only when the space changes. Within one space the code stays
        // beside once it went there, so repeated layout requests do not move it to and fro.
        arrangedFor = space;
        arrangeConnectStep(false);
    }
    // Beside the texts, which takes far less height, once everything no longer fits with the code
    // below them. A window that opens so keeps the width of its texts: it is wider by the code.
    if (!connectCodeBeside()) {
        // A width of 0 asks from the layout's own minimum width. If the space is 1000 by 700 and
        // everything needs 500 by 820, the height does not fit and the code goes beside.
        const QSize whole = readableMinimumSize(this, 0, space);
        if (whole.height() > space.height() || whole.width() > space.width()) {
            arrangeConnectStep(true);
            if (!place)
                resize(std::min(width() + setupCodeWidget->sizeHint().width() + connectRow->spacing(), space.width()),
                       height());
        }
    }
    // Runs in either arrangement, since even with the code beside the texts the content may need a
    // scroll area.
    fitWindow(this, fitArea, place);
}

// Reads everything again. A failed load is reported but does not stop the rest, so the other lines
// still show what can be told.
void ConfigWindow::refresh()
{
    QString error;
    if (!setup->load(error))
        showMessage(serverProblem, error, true);
    refreshService();
    refreshServer();
    refreshNetwork();
    refreshBackups();
    // Read into a list of its own, so a failure leaves the admins known before in place and the
    // login step does not fall back to asking for a first login.
    QStringList names;
    if (setup->listAdmins(names, error)) {
        admins = names;
        showMessage(loginProblem, QString(), false);
    } else {
        showMessage(loginProblem, error, true);
    }
    // After the list is updated, because the texts and the form depend on it.
    refreshLogin();
    refreshConnect();
}

// Only a stopped service gets a reason added. Every other state is told by its name alone, even if
// a start failed earlier.
QString serviceStatusText(const ServerSetup &setup, ServerMachine::ServiceState state)
{
    QString text = ServerMachine::serviceStateText(state);
    if (state != ServerMachine::ServiceState::Stopped)
        return text;
    // An address the PC does not have now tells more than a start that failed for it before.
    QString why = setup.addressProblem();
    if (why.isEmpty())
        why = startFailureText(setup.lastStartFailure());
    if (!why.isEmpty())
        text += QLatin1Char(' ') + why;
    return text;
}

// Runs with every tick of the timer as well as from refresh. A service that is not set up for this
// installation comes first: then only Repair is offered, and its state is not asked for.
void ConfigWindow::refreshService()
{
    const QString problem = setup->serviceProblem(machine->serviceProgram(setup->serviceName()));
    repairButton->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        serverStatus->setText(problem + QStringLiteral(" Press Repair."));
        startButton->setVisible(false);
        return;
    }
    const ServerMachine::ServiceState state = machine->serviceState(setup->service());
    serverStatus->setText(serviceStatusText(*setup, state));
    startButton->setVisible(state == ServerMachine::ServiceState::Stopped);
    const bool started =
        state == ServerMachine::ServiceState::Starting || state == ServerMachine::ServiceState::Running;
    // A failed start is no longer news once the service starts or runs. The message goes only if
    // the line still shows that very text, so another problem shown since then stays.
    if (started && !startError.isEmpty() && serverProblem->text() == startError)
        showMessage(serverProblem, QString(), false);
    // Comes after the comparison above, which needs the old text. While the service is stopped and
    // the line still shows the error, it is remembered; once another message has replaced it, it
    // is forgotten.
    if (started || serverProblem->text() != startError)
        startError.clear();
}

void ConfigWindow::refreshServer()
{
    const QString configured = setup->configuredServerName();
    serverNameLabel->setText(
        configured.isEmpty() ? QStringLiteral("This server is called %1, after this PC. The apps show that name.")
                                   .arg(setup->displayName())
                             : QStringLiteral("This server is called %1. The apps show that name.").arg(configured));

    const QList<ServerSetup::Instance> instances = this->instances();
    // The list is rebuilt without its signals reaching anyone. The former state is put back
    // afterwards, not simply false, so a block set by a caller survives.
    const bool wasBlocked = serverChoice->blockSignals(true);
    serverChoice->clear();
    const QString own = QDir::cleanPath(setup->dataDir);
    for (const ServerSetup::Instance &instance : instances) {
        serverChoice->addItem(QStringLiteral("%1  (port %2)").arg(instance.serverName).arg(instance.port),
                              instance.dataDir);
        // Both paths are cleaned, so "D:/data/" and "D:/data" count as the same folder.
        if (QDir::cleanPath(instance.dataDir) == own)
            serverChoice->setCurrentIndex(serverChoice->count() - 1);
    }
    serverChoice->blockSignals(wasBlocked);
    // With one server there is nothing to choose, so the choice and its label show from two on.
    serverChoice->setVisible(instances.size() > 1);
    serverChoiceLabel->setVisible(instances.size() > 1);
}

void ConfigWindow::chooseServer(int index)
{
    const QString dataDir = serverChoice->itemData(index).toString();
    // Opens a window only for another server. An index without data gives an empty string and is
    // passed over.
    if (!dataDir.isEmpty() && QDir::cleanPath(dataDir) != QDir::cleanPath(setup->dataDir) && openWindowHook)
        openWindowHook(dataDir);
    // Puts the selection back on this window's own server, since the window never changes servers
    // itself: the chosen one gets a new window, or could not be opened.
    refreshServer();
}

// The first case that applies wins: the server listens on this PC only, the firewall cannot be
// handled here, the rule is missing, the network counts as public, or all is open. Each case sets
// both buttons, so none is left over from the refresh before.
void ConfigWindow::refreshNetwork()
{
    if (QHostAddress(setup->httpsSettings().address).isLoopback()) {
        showMessage(firewallStatus, QStringLiteral("Only the apps on this PC can connect (see Advanced)."), false);
        allowFirewallButton->setVisible(false);
        ownNetworkButton->setVisible(false);
        return;
    }
    if (!machine->firewallAvailable()) {
        showMessage(firewallStatus,
                    QStringLiteral("Allowing the server through the firewall is not available on this system."), false);
        allowFirewallButton->setVisible(false);
        ownNetworkButton->setVisible(false);
        return;
    }
    const bool ruleExists = machine->firewallRuleExists(ServerMachine::appsRuleName(setup->serviceName()));
    // Networks are asked for only when the rule exists. Without it the missing rule is the
    // message, and the network's turn comes at the next refresh.
    const QStringList publicNetworks = ruleExists ? machine->publicNetworks() : QStringList();
    if (!ruleExists)
        showMessage(firewallStatus, QStringLiteral("The firewall of this PC keeps other devices from reaching it."),
                    true);
    else if (!publicNetworks.isEmpty())
        showMessage(firewallStatus,
                    QStringLiteral("Windows treats this PC's network (%1) as a public one, like a caf\u00e9's, and "
                                   "keeps other devices - the phones, other PCs - from reaching the server.")
                        .arg(publicNetworks.join(QStringLiteral(", "))),
                    true);
    else
        showMessage(firewallStatus, QStringLiteral("Other devices in your network can reach it."), false);
    allowFirewallButton->setVisible(!ruleExists);
    // Needs the rule, while the other button needs its absence, so at most one of the two shows.
    ownNetworkButton->setVisible(ruleExists && !publicNetworks.isEmpty());
}

void ConfigWindow::refreshBackups()
{
    const ServerSetup::BackupInfo info = setup->backupInfo();
    // An empty folder means the server's own one, which counts as usable without asking the
    // machine.
    const bool usable = info.folder.isEmpty() || machine->folderUsableByService(info.folder);
    // A server that makes no backups of its database has none to miss and no folder to mend.
    const bool backsUp = setup->backsUpItsDatabase();
    showMessage(backupStatus, backsUp ? backupStatusText(info, usable, QDateTime::currentDateTimeUtc()) : QString(),
                true);
    backupsHereButton->setVisible(backsUp && backupFolderUnusable(info.folder, usable));
    // The tool tips have to match: for a database the server does not back up they say so, and the
    // return keeps the texts about backup folders from replacing them.
    if (!backsUp) {
        const QString none = noBackupsText(setup->databaseDriver());
        backupsHereButton->setToolTip(QStringLiteral("Takes the backup folder out of the settings. ") + none);
        backupFolderButton->setToolTip(none + QStringLiteral(" A folder set here changes nothing for it."));
        return;
    }
    backupsHereButton->setToolTip(QStringLiteral("The server then keeps its backups in its own folder on this PC, "
                                                 "where it can always write them."));
    backupFolderButton->setToolTip(
        info.folder.isEmpty()
            ? QStringLiteral("The server keeps its backups in its own folder on this PC. Choose another folder - on "
                             "another disk, or on the network - to have them somewhere else as well as safe.")
            : QStringLiteral("Backups go to %1. Choose another folder here.")
                  .arg(QDir::toNativeSeparators(info.folder)));
}

void ConfigWindow::refreshLogin()
{
    loginStatus->setText(admins.isEmpty()
                             ? QStringLiteral("Choose a user name and a password. You log in with them in the apps, "
                                              "and you add the other users there.")
                             : QStringLiteral("Done: %1 can log in to the apps. Everybody else is added in the desktop "
                                              "app, under Server > Users and Groups.")
                                   .arg(joinNames(admins)));
    // The form and the button for another login are exact opposites: with no admin or while one is
    // being added the form shows, otherwise the button.
    loginForm->setVisible(admins.isEmpty() || addingAnotherLogin);
    anotherLoginButton->setVisible(!admins.isEmpty() && !addingAnotherLogin);
    updateLoginButton();
}

void ConfigWindow::updateLoginButton()
{
    // Asks only for something in each field; the real check is left to the press of the button.
    // The name is trimmed, so blanks alone count as empty, but blanks in a password belong to it.
    createLoginButton->setEnabled(!loginName->text().trimmed().isEmpty() && !loginPassword->text().isEmpty()
                                  && !loginAgain->text().isEmpty());
    // A problem is shown only when Create Login is pressed, and goes as soon as the input is right.
    if (ServerSetup::checkLogin(loginName->text().trimmed(), loginPassword->text(), loginAgain->text()).isEmpty())
        showMessage(loginProblem, QString(), false);
}

void ConfigWindow::refreshConnect()
{
    showSetupInfo(setup->setupInfo());
}

// Fills the third step from the setup information. Without a code the step explains itself in one
// sentence and gives the reason below.
void ConfigWindow::showSetupInfo(const QJsonObject &info)
{
    setupInfo = info;
    QStringList addresses;
    QStringList urls;
    const QJsonArray codes = info.value(QStringLiteral("codes")).toArray();
    for (const QJsonValue &value : codes) {
        const QJsonObject code = value.toObject();
        addresses << code.value(QStringLiteral("address")).toString();
        urls << code.value(QStringLiteral("url")).toString();
    }
    // Both lists are cut to the same length, so the addresses listed in the details are the ones
    // in the code, in the same order.
    addresses = addresses.mid(0, setupCodeMaxUrls);
    urls = urls.mid(0, setupCodeMaxUrls);
    const QString fingerprint = info.value(QStringLiteral("fingerprint")).toString();

    QString certificateError;
    // The certificate can be saved even when there is no code to show. Only whether there is one
    // matters here, so the error text is not used.
    saveCertificateButton->setEnabled(!setup->certificatePem(certificateError).isEmpty());
    if (urls.isEmpty())
        showMessage(connectProblem, info.value(QStringLiteral("reason")).toString(), true);
    else
        showMessage(connectProblem, QString(), false);
    setupCodeWidget->setText(urls.isEmpty() ? QString() : setupCode(urls, fingerprint));
    // Asked after the text is set, because it tells whether that text gave a code that can be
    // drawn. The code and its details show or hide together.
    const bool hasCode = setupCodeWidget->hasSymbol();
    setupCodeWidget->setVisible(hasCode);
    setupDetails->setVisible(hasCode);

    const ServerSetup::HttpsSettings https = setup->httpsSettings();
    const int port = https.port;
    // The details are hidden by now, so whatever text they had can stay.
    if (!hasCode) {
        connectText->setText(QStringLiteral("The phones are connected with a code that is shown here."));
        return;
    }
    connectText->setText(
        QStringLiteral("<b>A phone:</b> in the phone app open Server Settings, tap Scan Setup Code and point the "
                       "camera at this code. Then tap Save and log in. The phone has to be in the same network "
                       "(Wi-Fi) as this PC.<br><b>This PC:</b> the desktop app finds the server at %1.")
            .arg(thisPcUrl(https.address, port, urls).toHtmlEscaped()));
    // The first arg call fills %1 and %2 together; the later ones take the lowest number left, so
    // the port goes to %3 and the fingerprint to %4.
    setupDetails->setText(QStringLiteral("%1 of this PC: %2 (port %3)\nCertificate fingerprint: %4")
                              .arg(addresses.size() == 1 ? QStringLiteral("Address") : QStringLiteral("Addresses"),
                                   addresses.join(QStringLiteral(", ")))
                              .arg(port)
                              .arg(fingerprintGroups(fingerprint)));
}

// Starts a new copy of this program for the other server and ends this one. The copy gets
// "--elevated", so it does not ask for rights again, and the same server program as this window.
void ConfigWindow::openServerWindow(const QString &dataDir)
{
    const QStringList arguments{QStringLiteral("--elevated"), QStringLiteral("--data-dir"),
                                QDir::toNativeSeparators(dataDir), QStringLiteral("--program"),
                                QDir::toNativeSeparators(setup->program)};
    // Each argument is an item of its own, so folders with blanks need no quotes. This window
    // closes only once the copy has started; otherwise it stays and says so.
    if (QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath())) {
        QCoreApplication::quit();
        return;
    }
    showMessage(serverProblem,
                QStringLiteral("The window for that server could not be opened. Start Vellart Inventory Server again "
                               "from the Start menu."),
                true);
}

// Finds a port that neither a known server nor another program uses. It relies on suggestedPort
// passing over the ports in its list.
int findFreePort(ServerMachine &machine, const QList<ServerSetup::Instance> &instances)
{
    QList<ServerSetup::Instance> taken = instances;
    for (int inUse = 0; inUse < PortSearchLimit; ++inUse) {
        const int port = ServerSetup::suggestedPort(taken);
        if (!machine.portInUse(port))
            return port;
        // A port in use is added as if a server had it, so the next round gets another suggestion.
        // The list is a copy, and the caller's stays as it was.
        ServerSetup::Instance placeholder;
        placeholder.port = port;
        taken.append(placeholder);
    }
    // After 200 ports in use the search ends with the plain suggestion, so the caller always gets
    // a number, though this one was not found free.
    return ServerSetup::suggestedPort(instances);
}

// Empty when the port can be used. The search for another port runs only when it cannot, since it
// may ask the machine many times.
QString portTakenText(ServerMachine &machine, int port, const QList<ServerSetup::Instance> &instances)
{
    if (!machine.portInUse(port))
        return QString();
    return QStringLiteral("Another program on this PC uses port %1 already. Give this server another port - %2 is "
                          "free.")
        .arg(port)
        .arg(findFreePort(machine, instances));
}

int ConfigWindow::findFreePort(const QList<ServerSetup::Instance> &instances) const
{
    // The leading colons are needed: inside the class the plain name finds this method, which
    // takes one argument, and the call would not compile.
    return ::findFreePort(*machine, instances);
}

void ConfigWindow::checkAddServerInput(const AddServerInput &input) const
{
    const int port = input.port->value();
    QString problem =
        ServerSetup::checkNewServer(input.name->text(), input.network->currentData().toString(), port, input.instances);
    // The machine is asked about the port only when the input itself is in order, so a wrong input
    // is reported first.
    if (problem.isEmpty())
        problem = portTakenText(*machine, port, input.instances);
    // While the name is still blank the message stays hidden, so a form just opened does not begin
    // with a complaint. The button follows the problem itself, shown or not.
    showMessage(input.problem, input.name->text().trimmed().isEmpty() ? QString() : problem, true);
    input.add->setEnabled(problem.isEmpty());
}
