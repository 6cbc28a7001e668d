#pragma once

#include "shared/databasedriver.h"

#include <QString>
#include <QStringList>

// Which database the server uses and how it reaches it, as read from the database
// settings file. The defaults are those of a freshly made value.
struct CDatabaseSettings
{
    bool Enabled = true;
    bool Required = true;
    QString Driver = QStringLiteral("QSQLITE");
    QString DatabaseName;
    QString HostName;
    int Port = 0;
    QString UserName;
    QString Password;
    QString ConnectOptions;
    QStringList InitSql;
    // SQLite: the file keeps its changes in a write-ahead log (journal_mode WAL, synchronous
    // NORMAL) instead of a rollback journal, so that a commit appends to one file without
    // waiting for the disk; see CQtDatabaseConnection::Open. Off for a connection that only
    // checks a file which must stay one file on its own, such as a backup copy.
    bool WriteAheadLog = true;
    QString PingSql;
    bool InitializeSchema = false;
    QString SourceFile;

    // Driver, user, host, port and database name for logs; never the password.
    QString Description() const;
};

// Reads the section of the file at path over settings (absent keys keep their values).
// On failure writes one message into error and returns false.
bool ReadDatabaseSettings(CDatabaseSettings &settings, const QString &path, QString &error,
                          const QString &section = QStringLiteral("Database"));

// The Qt Sql drivers that can be loaded.
QStringList AvailableSqlDrivers();
