#include "setup/configwindow.h"

// The window's actions on the login, the firewall, the network, the backups, the advanced
// settings and the instances of this PC. Their buttons are wired already; the actions
// themselves do nothing yet.

void ConfigWindow::createLogin() { }

void ConfigWindow::allowThroughFirewall() { }

void ConfigWindow::markNetworkPrivate() { }

void ConfigWindow::keepBackupsHere() { }

void ConfigWindow::chooseBackupFolder() { }

void ConfigWindow::useBackupFolder(const QString &) { }

void ConfigWindow::openAdvanced() { }

void ConfigWindow::askToAddServer() { }

void ConfigWindow::addServer(const QString &, const QString &, int) { }

void ConfigWindow::askToRemoveServer() { }

void ConfigWindow::askToUninstall() { }
