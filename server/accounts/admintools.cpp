/*
 * Creates and lists administrators straight in the database, without going through the account
 * routes. Both tools open it through OpenedDatabase, whose destructor closes it on every return
 * path, and hand back the result of CAdminConsole::error as their exit code. AddAdministrator
 * finishes its checks and prompts before it stores the group and then the user, while
 * ListAdministrators works out the rights of each enabled user.
 */
#include "server/accounts/admintools.h"

#include "server/accounts/auditlog.h"
#include "server/accounts/passwords.h"
#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/config/exitcode.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"

#include <QDateTime>

#include <memory>

namespace {

const QString AdministratorsGroup = administratorsGroupName();
// Begins with a space because it is appended to a message that already ends its sentence.
const QString AdminNothingChanged = QStringLiteral(" Nothing was changed.");

// Opens the connection of the database settings file, or says why not.
struct OpenedDatabase
{
    // Null until open() has read settings that are switched on, so it may be dereferenced only
    // after open() returned true.
    std::unique_ptr<IDatabaseConnection> connection;
    // Kept after opening because AddAdministrator still needs InitializeSchema from it.
    CDatabaseSettings settings;

    ~OpenedDatabase()
    {
        // A connection whose Open failed is closed here too, since it was already assigned by
        // then.
        if (connection)
            connection->Close();
    }

    // Sets message only when it returns false. The checks run from cheapest to dearest: file name,
    // settings, Enabled switch, then the connection itself.
    bool open(const QString &databaseConfigFile, QString &message)
    {
        if (databaseConfigFile.isEmpty()) {
            message = QStringLiteral("no VellartDB.ini was found: this server has no database to keep users in.");
            return false;
        }
        QString error;
        if (!ReadDatabaseSettings(settings, databaseConfigFile, error, QStringLiteral("Database"))) {
            message = error;
            return false;
        }
        if (!settings.Enabled) {
            // Names the file the settings report as their source, which need not be the one passed
            // in, so the reader edits the right one.
            const QString file = settings.SourceFile.isEmpty() ? databaseConfigFile : settings.SourceFile;
            message = QStringLiteral("the database is switched off in %1.").arg(file);
            return false;
        }
        connection = CreateDatabaseConnection(settings);
        if (!connection->Open(error)) {
            message = QStringLiteral("the database could not be opened: %1").arg(error);
            return false;
        }
        return true;
    }
};

} // namespace

// Converts to the local 8-bit encoding for the terminal. Returning the exit code lets a caller
// report and leave in one statement.
int CAdminConsole::error(const QString &message) const
{
    writeErr((QStringLiteral("VellartServer: ") + message + QLatin1Char('\n')).toLocal8Bit());
    return ExitCode::Failure;
}

int AddAdministrator(const QString &databaseConfigFile, const QString &userName, const CAdminConsole &console,
                     const CSchemaBuilder &prepareSchema)
{
    // Taken once, so that the user and a newly made group carry the same DateAdded.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    CDBRecord_User user;
    // Trimmed before anything else uses it: " anna " is checked, looked up, stored and logged as
    // "anna".
    user.UserName = userName.trimmed();
    user.DisplayName = QStringLiteral("");
    user.Groups = {AdministratorsGroup};
    user.DateAdded = started.toString(Qt::ISODate);

    QString message;
    // Runs before the database is opened and while PasswordHash is still empty, so Validate cannot
    // demand a hash.
    if (!user.Validate(message))
        return console.error(message);

    OpenedDatabase db;
    if (!db.open(databaseConfigFile, message))
        return console.error(message);
    IDatabaseConnection &connection = *db.connection;

    QString error;
    // The schema is built only if the settings ask for it. Otherwise the table check below decides
    // whether the work can go on.
    if (db.settings.InitializeSchema && !prepareSchema(connection, error))
        return console.error(QStringLiteral("the database's tables could not be made: %1").arg(error));
    if (!UserTablesExist(connection))
        return console.error(QStringLiteral("the database has no tables for users yet: start the server once with "
                                            "InitializeSchema=true in VellartDB.ini."));

    QString storedName;
    // Only NotFound lets the work continue. Done means the name is taken, and the message then
    // shows the stored spelling instead of the typed one. Any other result is a read failure and
    // must not pass for a free name.
    const int found = FindUserName(connection, user.UserName, storedName, error);
    if (found == DBResult::Done)
        return console.error(QStringLiteral("there already is a user %1. Nothing was changed.").arg(storedName));
    if (found != DBResult::NotFound)
        return console.error(QStringLiteral("the users could not be read: %1").arg(error));

    bool read = false;
    // Asked for only after the name proved free, so nobody types a password for an account that
    // cannot be made.
    const QString password = console.readPassword(QStringLiteral("Password for %1: ").arg(user.UserName), true, read);
    if (!read)
        return console.error(QStringLiteral("no password was entered.") + AdminNothingChanged);
    // Checked before the repeat prompt, so an unacceptable password is refused after being typed
    // once.
    if (!checkPasswordRules(password, message))
        return console.error(message + AdminNothingChanged);
    bool readAgain = false;
    const QString again = console.readPassword(QStringLiteral("The same password again: "), true, readAgain);
    // End of input at the second prompt counts as a mismatch, whatever text came back.
    if (!readAgain || again != password)
        return console.error(QStringLiteral("the two passwords are not the same.") + AdminNothingChanged);

    // Only the hash enters the record; the plain password stays in this function's local
    // variables.
    user.PasswordHash = hashPassword(password, PasswordIterations);

    CDBRecord_UserGroup group;
    // The group must exist and carry IsAdmin before the user is stored, or the new user would
    // belong to a group that gives no administrator rights. A missing group is created, and a read
    // failure stops the work.
    const int groupFound = GetGroup(connection, AdministratorsGroup, group, error);
    if (groupFound == DBResult::NotFound) {
        group = CDBRecord_UserGroup();
        group.GroupName = AdministratorsGroup;
        group.Description = administratorsGroupDescription();
        group.IsAdmin = true;
        group.DateAdded = user.DateAdded;
        if (AddGroup(connection, group, error) != DBResult::Done)
            return console.error(QStringLiteral("the group %1 could not be made: %2").arg(AdministratorsGroup, error));
    } else if (groupFound != DBResult::Done) {
        return console.error(QStringLiteral("the groups could not be read: %1").arg(error));
    } else if (!group.IsAdmin) {
        // An existing group of this name is switched on, keeping its other fields as read. The
        // flag sits on the group, so its effect is not limited to the new user.
        group.IsAdmin = true;
        if (UpdateGroup(connection, group, error) != DBResult::Done)
            return console.error(QStringLiteral("the group %1 could not be made an administrators' group: %2")
                                     .arg(AdministratorsGroup, error));
    }

    if (AddUser(connection, user, error) != DBResult::Done)
        return console.error(QStringLiteral("the user could not be stored: %1").arg(error));

    // Best effort: the administrator exists whether or not the entry could be written.
    QString auditError;
    // No logged-in caller exists here, so fixed texts fill the user name and address columns. The
    // result and auditError are deliberately ignored.
    CDBAccess_AuditLog::Insert(
        connection, QStringLiteral("(server console)"), QStringLiteral("local"), QStringLiteral("user added"),
        user.UserName, QStringLiteral("Groups: %1. Made at the server itself (--add-admin).").arg(AdministratorsGroup),
        UtcNowMilliseconds(), auditError);

    console.writeOut(QStringLiteral("%1 is an administrator now. Log in with that name and password from an app.\n")
                         .arg(user.UserName)
                         .toLocal8Bit());
    return ExitCode::Success;
}

int ListAdministrators(const QString &databaseConfigFile, const CAdminConsole &console)
{
    QString message;
    OpenedDatabase db;
    if (!db.open(databaseConfigFile, message))
        return console.error(message);
    IDatabaseConnection &connection = *db.connection;
    if (!UserTablesExist(connection))
        return ExitCode::Success;

    QList<CDBRecord_User> users;
    QString error;
    if (ListUsers(connection, users, error) != DBResult::Done)
        return console.error(QStringLiteral("the users could not be read: %1").arg(error));
    for (const CDBRecord_User &user : users) {
        // Skipped before the rights lookup, which saves a query for accounts that would not be
        // printed.
        if (user.Disabled)
            continue;
        CDBUserRights rights;
        // Rights are looked up user by user. A user whose rights cannot be read is left out and
        // the listing goes on, still ending in Success. Names are written as UTF-8, unlike the
        // messages, which use the local encoding.
        if (GetUserRights(connection, user.UserName, rights, error) == DBResult::Done && rights.isAdmin)
            console.writeOut(user.UserName.toUtf8() + '\n');
    }
    return ExitCode::Success;
}
