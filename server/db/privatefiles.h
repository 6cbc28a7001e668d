#pragma once

#include <QString>

// Files and folders that only the server's own account may read: the database, its
// backups and the log hold every record and user name. On POSIX files are 0600 and folders
// 0700; elsewhere the folder's own access rules apply and these do nothing more.

// Makes the file empty with mode 0600 unless it exists. False when it could not be made.
bool CreatePrivateFile(const QString &path);
// Sets an existing file to mode 0600; false when that failed (for instance not our file).
bool MakeFilePrivate(const QString &path);
// Makes the folder and its missing parents; the folders made here get mode 0700.
bool MakePrivateFolder(const QString &path);
