#pragma once

#include "setup/serversetup.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

// Asks whether the installation - every server of this PC - is taken away, and whether the
// data goes too. It only asks: the caller uninstalls with the answer.
class UninstallDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads through the setup while it is built; keeps nothing of it.
    explicit UninstallDialog(const ServerSetup &setup, QWidget *parent = nullptr);

    // "Delete my data too" chosen and its confirmation ticked.
    bool removeData() const;

private:
    void updateButtons();

    QRadioButton *keepButton = nullptr;
    QRadioButton *deleteButton = nullptr;
    QCheckBox *confirmBox = nullptr;
    QPushButton *uninstallButton = nullptr;
};
