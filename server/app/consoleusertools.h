#pragma once

#include <QString>

struct ServerConfig;

// The console user tools of --add-admin and --list-admins; each returns the process's exit code
// (0 done, 1 failed) and prints its own output.
int addAdminFromConsole(const ServerConfig &config, const QString &userName);
int listAdmins(const ServerConfig &config);
