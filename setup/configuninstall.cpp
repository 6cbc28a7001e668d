/*
 * Asks one question with two answers, keeping or deleting the data, and hands the answer back
 * without acting on it. The constructor looks up the servers of the PC, words the texts for one or
 * for several of them, and ties the choices, the confirmation and the Uninstall button together
 * through updateButtons, which runs after every change of those controls. The caller runs the
 * dialog and reads removeData once it was accepted, while the dialog still exists.
 */
#include "setup/configuninstall.h"

#include "setup/configwindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Indents the explaining texts and the confirmation's row alike, so they line up below the
// choices.
constexpr int TextIndent = 22;
constexpr int Gap = 8;
constexpr int DialogWidth = 480;

QLabel *indentedText(const QString &objectName, const QString &text, QWidget *parent)
{
    // Paths, shown as they are.
    QLabel *label = makeWrappedLabel(objectName, parent);
    label->setIndent(TextIndent);
    label->setText(text);
    return label;
}

} // namespace

UninstallDialog::UninstallDialog(const ServerSetup &setup, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Uninstall Vellart Inventory Server"));
    // Looked up from the primary folder, so the question covers the whole installation even when
    // setup stands for another of its servers.
    const QString primary = setup.primaryDataDir();
    const QList<ServerSetup::Instance> instances = ServerSetup::instances(primary);
    QStringList names;
    for (const ServerSetup::Instance &instance : instances)
        names << instance.serverName;
    // None found is worded like one: several is true only from 2 on.
    const qsizetype count = names.size();
    const bool several = count > 1;
    // Both folders go in with one arg call, so a percent sign and digit in the first path are not
    // taken for a placeholder.
    const QString location = several ? QStringLiteral("%1 and %2")
                                           .arg(QDir::toNativeSeparators(primary),
                                                QDir::toNativeSeparators(ServerSetup::serversFolder(primary)))
                                     : QDir::toNativeSeparators(primary);
    const qsizetype removed = ServerSetup::removedServerFolders(primary).size();
    const bool installed = setup.installedByInstaller();

    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("uninstallHeading"));
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    // The heading is rich text, so the server names are escaped before they go in.
    heading->setText(
        several ? QStringLiteral("<b>Remove the Vellart Inventory Server from this PC?</b><br>This PC has %1 servers, "
                                 "and <b>all of them are removed</b>: %2. Their apps cannot be used any more until a "
                                 "server is installed again. (To take only one of them away, use Remove This "
                                 "Server... in its own window.)")
                      .arg(QString::number(count), names.join(QStringLiteral(", ")).toHtmlEscaped())
                : QStringLiteral("<b>Remove the Vellart Inventory Server from this PC?</b><br>The apps cannot be used "
                                 "any more until a server is installed again."));

    // Both choices have the same parent, which makes them exclude each other: checking one
    // unchecks the other.
    keepButton = new QRadioButton(QStringLiteral("&Keep my data (recommended)"), this);
    keepButton->setObjectName(QStringLiteral("uninstallKeep"));
    keepButton->setChecked(true);
    QLabel *keepText = indentedText(
        QStringLiteral("uninstallKeepText"),
        (several ? QStringLiteral("Every server's database, backups and settings stay, in %1. A server that is "
                                  "installed again carries on with them - and brings the other servers back.")
                 : QStringLiteral("The database, the backups and the settings stay in %1. A server that is installed "
                                  "again carries on with them."))
            .arg(location),
        this);

    deleteButton = new QRadioButton(QStringLiteral("&Delete my data too"), this);
    deleteButton->setObjectName(QStringLiteral("uninstallDelete"));
    QString deleteSentences =
        several ? QStringLiteral("Everything goes, of all %1 servers: parts, stock, orders, the users, the backups and "
                                 "the settings.")
                      .arg(count)
                : QStringLiteral("Everything goes: parts, stock, orders, the users, the backups and the settings.");
    // Nothing is added for 0, a sentence without a number for 1, and for 3 it speaks of 3 servers.
    if (removed == 1)
        deleteSentences += QStringLiteral(" The data that was kept of a server taken away earlier goes too.");
    else if (removed > 1)
        deleteSentences +=
            QStringLiteral(" The data that was kept of %1 servers taken away earlier goes too.").arg(removed);
    QLabel *deleteText = indentedText(QStringLiteral("uninstallDeleteText"), deleteSentences, this);

    confirmBox = new QCheckBox(QStringLiteral("I &understand that the data cannot be brought back"), this);
    confirmBox->setObjectName(QStringLiteral("uninstallConfirm"));
    QLabel *problem = makeWrappedLabel(QStringLiteral("uninstallProblem"), this);
    showMessage(problem,
                installed ? QString()
                          : QStringLiteral("This server was not put here by its installer, so there is nothing to "
                                           "uninstall."),
                true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    uninstallButton = buttons->addButton(QStringLiteral("Uninstall"), QDialogButtonBox::AcceptRole);
    uninstallButton->setObjectName(QStringLiteral("uninstallButton"));
    // A push button in a dialog is auto-default unless told otherwise. With that off and Cancel
    // the default, Enter does not start the removal, even with the focus on this button.
    uninstallButton->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(Gap);
    layout->addWidget(keepButton);
    layout->addWidget(keepText);
    layout->addSpacing(Gap);
    layout->addWidget(deleteButton);
    layout->addWidget(deleteText);
    auto *confirmRow = new QHBoxLayout;
    confirmRow->addSpacing(TextIndent);
    confirmRow->addWidget(confirmBox, 1);
    layout->addLayout(confirmRow);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    // The height its wrapped texts need at that width; a height of 0 alone gives the height of
    // texts wrapped at their narrowest, which cuts them off.
    layout->activate();
    resize(DialogWidth, hasHeightForWidth() ? heightForWidth(DialogWidth) : 0);

    keepButton->setEnabled(installed);
    deleteButton->setEnabled(installed);
    connect(keepButton, &QRadioButton::toggled, this, &UninstallDialog::updateButtons);
    connect(deleteButton, &QRadioButton::toggled, this, &UninstallDialog::updateButtons);
    connect(confirmBox, &QCheckBox::toggled, this, &UninstallDialog::updateButtons);
    // The keep choice stays checked while it is disabled, so the checks alone would enable
    // Uninstall. updateButtons reads this property to prevent that, and an unset property counts
    // as false: it has to be set before the first call.
    uninstallButton->setProperty("installed", installed);
    updateButtons();
}

// Tells what is selected, after Cancel too, so the dialog's result has to be looked at first.
bool UninstallDialog::removeData() const
{
    return deleteButton->isChecked() && confirmBox->isChecked();
}

void UninstallDialog::updateButtons()
{
    confirmBox->setEnabled(deleteButton->isChecked() && deleteButton->isEnabled());
    // Going back to Keep takes the tick away, so choosing Delete again needs a new confirmation.
    // Unticking calls this method once more through toggled; the inner call finds no tick and goes
    // no deeper.
    if (!deleteButton->isChecked() && confirmBox->isChecked())
        confirmBox->setChecked(false);
    // With Delete chosen and no tick, both sides of the "or" are false and the button is off; the
    // tick turns it on. Keep needs no tick.
    uninstallButton->setEnabled(uninstallButton->property("installed").toBool()
                                && (keepButton->isChecked() || confirmBox->isChecked()));
}
