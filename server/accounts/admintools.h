#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class IDatabaseConnection;

// What the console user tools read and write. The program's entry passes the real console;
// tests pass their own.
struct CAdminConsole
{
    // (prompt, echo off, read out) -> the line without its line end; read is false only at
    // the end of input.
    std::function<QString(const QString &, bool, bool &)> readPassword;
    std::function<void(const QByteArray &)> writeOut;
    std::function<void(const QByteArray &)> writeErr;

    // "VellartServer: " + message on the error output; answers ExitCode::Failure.
    int error(const QString &message) const;
};

// Runs the schema build and upgrade on an open connection, as the server does at start.
using CSchemaBuilder = std::function<bool(IDatabaseConnection &, QString &)>;

// Makes userName an administrator in the database named by the database settings file.
// ExitCode::Success when stored, Failure after a message on the error output. Nothing is
// written before both passwords were read and matched.
int AddAdministrator(const QString &databaseConfigFile, const QString &userName, const CAdminConsole &console,
                     const CSchemaBuilder &prepareSchema);

// Prints the enabled administrators, one per line; ExitCode::Success also when there are
// none or the database has no user tables yet, Failure after a message on the error output.
int ListAdministrators(const QString &databaseConfigFile, const CAdminConsole &console);
