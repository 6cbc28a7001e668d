/*
 * Renames, starts, restarts and repairs the server and writes its certificate to a file. Settings
 * are kept by setup, while machine stops and starts the service. Every restart in this code goes
 * through stopAndStart, which also serves the backup settings and tells its caller whether the
 * server was stopped before something failed. A failed start is kept in startError as well as
 * shown; other failures are only shown.
 */
#include "setup/configwindow.h"

#include "shared/servername.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVBoxLayout>

// The window's actions on the server itself: its name, its service, its repair and its
// certificate.

namespace {

// Limits typing in the edit field only; whether a name is acceptable is decided by
// checkServerName.
constexpr int ServerNameMaxLength = 60;

} // namespace

// Shows the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// one scope may lie inside another.
WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// Takes back the one cursor the constructor added. As a destructor it runs on each way out of the
// scope, early returns included.
WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// Only asks for the name; useServerName stores it after the dialog is accepted.
void ConfigWindow::renameServer()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("renameServerDialog"));
    dialog->setWindowTitle(QStringLiteral("Rename the Server"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *about = new QLabel(QStringLiteral("What the apps call this server - \"Workshop\", \"Shop - Test\". Where "
                                            "there are several servers, it is how they are told apart. Left empty, "
                                            "the server is called after this PC."),
                             dialog);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto *edit = new QLineEdit(setup->configuredServerName(), dialog);
    edit->setObjectName(QStringLiteral("serverNameEdit"));
    edit->setMaxLength(ServerNameMaxLength);
    // Shows in the empty field the name the server would have if none is given.
    edit->setPlaceholderText(productDisplayName(QString(), QSysInfo::machineHostName()));
    layout->addWidget(edit);
    QLabel *problem = makeWrappedLabel(QStringLiteral("serverNameProblem"), dialog);
    layout->addWidget(problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);

    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // Runs at every change. OK stays disabled as long as checkServerName has an objection, so a
    // refused name does not get as far as useServerName.
    const auto check = [edit, problem, ok] {
        const QString sentence = checkServerName(edit->text());
        showMessage(problem, sentence, true);
        ok->setEnabled(sentence.isEmpty());
    };
    // The field got its text before the signal was connected, so the first check is made by hand.
    check();
    connect(edit, &QLineEdit::textChanged, dialog, check);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, dialog, edit] {
        // Read before the dialog closes: it deletes itself then.
        const QString name = edit->text();
        dialog->accept();
        useServerName(name);
    });
    dialog->open();
}

// Returns true only when the server was both stopped and started. When it returns false, *stopped
// tells the two failures apart: true means the server is down now and error comes from the start;
// false means it was not stopped. Callers that do not need this pass no pointer.
bool ConfigWindow::stopAndStart(QString &error, bool *stopped)
{
    if (stopped)
        *stopped = false;
    // Not stopped for a start that cannot work.
    error = setup->addressProblem();
    if (!error.isEmpty())
        return false;
    // Lasts to the end of the function and so covers the stop and the start.
    WaitCursor wait;
    if (!machine->stopService(setup->service(), error))
        return false;
    if (stopped)
        *stopped = true;
    return machine->startService(setup->service(), error);
}

// Keeps the text in startError besides showing it. An empty text clears both.
void ConfigWindow::showStartError(const QString &error)
{
    startError = error;
    showMessage(serverProblem, error, !error.isEmpty());
}

// The name is stored first and the server restarted afterwards, if it runs. A failed restart does
// not undo the name, and the message says so.
void ConfigWindow::useServerName(const QString &name)
{
    QString error;
    if (!setup->setServerName(name, error)) {
        showMessage(serverProblem, error, true);
        return;
    }
    QString restartError;
    if (serverRunning())
        stopAndStart(restartError);
    refreshService();
    refreshServer();
    refreshConnect();
    // The message uses displayName() and not the text typed, because the field may have been left
    // empty.
    if (restartError.isEmpty())
        showMessage(serverProblem,
                    QStringLiteral("Done: the server is called %1. The apps show the name from the next time they "
                                   "connect.")
                        .arg(setup->displayName()),
                    false);
    else
        showMessage(serverProblem,
                    QStringLiteral("The name is saved, but the server could not be started again: %1").arg(restartError),
                    true);
}

// No start is tried while the address has a problem. That reason and a failed start both arrive in
// error and are shown the same way; success clears an older start error.
void ConfigWindow::startServer()
{
    QString error = setup->addressProblem();
    bool started = false;
    if (error.isEmpty()) {
        WaitCursor wait;
        started = machine->startService(setup->service(), error);
    }
    showStartError(started ? QString() : error);
    refreshService();
}

void ConfigWindow::restartServer()
{
    QString error;
    bool stopped = false;
    const bool restarted = stopAndStart(error, &stopped);
    // If the stop worked and the start did not, restarted is false and stopped true, so the error
    // is kept as a start error. If the stop was refused both are false, and the other branch runs.
    if (restarted || stopped)
        showStartError(restarted ? QString() : error);
    else {
        // Not a start's error: the stop's, or why no start was tried.
        startError.clear();
        showMessage(serverProblem, error, true);
    }
    refreshService();
}

void ConfigWindow::repair()
{
    QString error;
    bool repaired = false;
    {
        WaitCursor wait;
        repaired = setup->repair(error);
    }
    refresh();
    // After the refresh, so that nothing it shows covers the outcome.
    showMessage(serverProblem, repaired ? QString() : error, !repaired);
}

void ConfigWindow::saveCertificate()
{
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .absoluteFilePath(QStringLiteral("vellartserver.crt"));
    auto *dialog = new QFileDialog(this, QStringLiteral("Save the Server's Certificate"), start,
                                   QStringLiteral("Certificates (*.crt)"));
    dialog->setObjectName(QStringLiteral("certificateFile"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types no suffix: "server" is saved as "server.crt".
    dialog->setDefaultSuffix(QStringLiteral("crt"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &ConfigWindow::writeCertificate);
    dialog->open();
}

// The certificate is fetched now and not when the dialog opened. An empty result counts as
// failure, and the file at path is then not touched.
void ConfigWindow::writeCertificate(const QString &path)
{
    QString error;
    const QByteArray pem = setup->certificatePem(error);
    if (pem.isEmpty()) {
        showMessage(connectProblem, error, true);
        return;
    }
    // Replaces the file only when every byte was written.
    QSaveFile file(path);
    // The order matters: commit() is reached only after a complete write. Otherwise QSaveFile
    // drops its temporary file and an older certificate at path stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size() && file.commit()) {
        showMessage(connectProblem, QString(), false);
        return;
    }
    showMessage(connectProblem,
                QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), file.errorString()),
                true);
}
