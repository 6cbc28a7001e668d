#include "accountstestdb.h"

#include "server/accounts/admintools.h"
#include "server/accounts/auditlog.h"
#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/db/schemabuild.h"

#include "support/testsupport.h"

#include <QQueue>

#include <gtest/gtest.h>

using accountstest::AccountsDbTest;

namespace {

// Feeds lines as if typed and keeps what the tool wrote.
struct FakeConsole
{
    QQueue<QString> lines;
    QStringList prompts;
    QByteArray out;
    QByteArray err;

    CAdminConsole console()
    {
        CAdminConsole c;
        c.readPassword = [this](const QString &prompt, bool echoOff, bool &read) {
            EXPECT_TRUE(echoOff);
            prompts.append(prompt);
            read = !lines.isEmpty();
            return read ? lines.dequeue() : QString();
        };
        c.writeOut = [this](const QByteArray &bytes) { out += bytes; };
        c.writeErr = [this](const QByteArray &bytes) { err += bytes; };
        return c;
    }
};

class AdminTools : public AccountsDbTest
{
protected:
    void SetUp() override
    {
        AccountsDbTest::SetUp();
        if (!Stopped())
            writeSettings(false);
    }

    void writeSettings(bool initializeSchema, const QByteArray &extra = QByteArray())
    {
        iniPath = testsupport::writeFile(db.dir.filePath(QStringLiteral("VellartDB.ini")),
                                         db.iniText(initializeSchema) + extra);
    }

    int addAdmin(const QString &name, const QStringList &lines)
    {
        console = FakeConsole();
        for (const QString &line : lines)
            console.lines.enqueue(line);
        return AddAdministrator(iniPath, name, console.console(), [this](IDatabaseConnection &c, QString &e) {
            ++schemaRuns;
            return PrepareDatabaseSchema(c, e);
        });
    }

    int listAdmins()
    {
        console = FakeConsole();
        return ListAdministrators(iniPath, console.console());
    }

    QString snapshot()
    {
        QString all;
        for (const char *table :
             {"VL_Users", "VL_UserGroups", "VL_UsersToGroups", "VL_UserGroupPermissions", "VL_AuditLog"})
            all += db.dump(QLatin1String(table)) + QStringLiteral("\n--\n");
        return all;
    }

    QString iniPath;
    FakeConsole console;
    int schemaRuns = 0;
};
ACCOUNTS_ON_EVERY_BACKEND(AdminTools);

TEST_P(AdminTools, AddsAnEnabledAdministratorWithAuditEntry)
{
    db.createAccountTables();
    const QString password = QStringLiteral(" Grün 1234 ");
    ASSERT_EQ(addAdmin(QStringLiteral("  Chief "), {password, password}), 0) << console.err.constData();
    EXPECT_EQ(console.out,
              QByteArray("Chief is an administrator now. Log in with that name and password from an app.\n"));
    EXPECT_TRUE(console.err.isEmpty());
    EXPECT_EQ(console.prompts,
              (QStringList{QStringLiteral("Password for Chief: "), QStringLiteral("The same password again: ")}));
    EXPECT_EQ(schemaRuns, 0);

    QString error;
    CDBRecord_User user;
    ASSERT_EQ(GetUser(*db.connection, QStringLiteral("Chief"), user, error), DBResult::Done);
    EXPECT_FALSE(user.Disabled);
    EXPECT_TRUE(user.DisplayName.isEmpty());
    EXPECT_EQ(user.Groups, QStringList{QStringLiteral("Administrators")});
    EXPECT_TRUE(verifyPassword(password, user.PasswordHash));
    EXPECT_EQ(user.PasswordHash.size(), 90);

    CDBRecord_UserGroup group;
    ASSERT_EQ(GetGroup(*db.connection, QStringLiteral("Administrators"), group, error), DBResult::Done);
    EXPECT_TRUE(group.IsAdmin);
    EXPECT_EQ(group.Description, QStringLiteral("May do everything, and manage users and groups."));
    EXPECT_EQ(group.DateAdded, user.DateAdded);

    QList<CDBRecord_AuditEntry> entries;
    int total = 0;
    ASSERT_TRUE(CDBAccess_AuditLog::ReadPage(*db.connection, 10, entries, total, error));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].UserName, QStringLiteral("(server console)"));
    EXPECT_EQ(entries[0].Address, QStringLiteral("local"));
    EXPECT_EQ(entries[0].Action, QStringLiteral("user added"));
    EXPECT_EQ(entries[0].Subject, QStringLiteral("Chief"));
    EXPECT_EQ(entries[0].Details, QStringLiteral("Groups: Administrators. Made at the server itself (--add-admin)."));
    EXPECT_EQ(entries[0].DateAdded.size(), 24);

    EXPECT_EQ(listAdmins(), 0);
    EXPECT_EQ(console.out, QByteArray("Chief\n"));
}

TEST_P(AdminTools, RefusalsChangeNothing)
{
    db.createAccountTables();
    ASSERT_EQ(addAdmin(QStringLiteral("alice"), {QStringLiteral("password1"), QStringLiteral("password1")}), 0);
    const QString before = snapshot();

    struct Case
    {
        const char *name;
        QStringList lines;
        const char *message;
        int prompts;
    };
    const Case cases[] = {
        {"bob",
         {QStringLiteral("password1"), QStringLiteral("Password1")},
         "the two passwords are not the same. Nothing was changed.",
         2},
        {"bob", {QStringLiteral("password1")}, "the two passwords are not the same. Nothing was changed.", 2},
        {"bob", {}, "no password was entered. Nothing was changed.", 1},
        {"bob", {QString(), QString()}, "The password must have at least 8 characters. Nothing was changed.", 1},
        {"bob",
         {QString(201, QLatin1Char('p'))},
         "The password is too long; the limit is 200 characters. Nothing was changed.",
         1},
        {"ALICE",
         {QStringLiteral("password1"), QStringLiteral("password1")},
         "there already is a user alice. Nothing was changed.",
         0},
        {"bo b", {QStringLiteral("password1"), QStringLiteral("password1")}, "User name must not contain spaces.", 0},
        {"bo/b",
         {QStringLiteral("password1"), QStringLiteral("password1")},
         "User name must not contain any of / \\ ? # %",
         0},
        {"   ", {}, "User name is required.", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(addAdmin(QString::fromUtf8(c.name), c.lines), 1) << c.message;
        EXPECT_EQ(console.err, QByteArray("VellartServer: ") + c.message + '\n');
        EXPECT_TRUE(console.out.isEmpty()) << c.message;
        EXPECT_EQ(console.prompts.size(), c.prompts) << c.message;
        EXPECT_EQ(snapshot(), before) << c.message;
    }
}

TEST_P(AdminTools, DatabaseProblemsAreReported)
{
    struct Case
    {
        const char *settings; // null: no settings file at all; else added to it
        const char *message;
    };
    const QString ini = db.dir.filePath(QStringLiteral("VellartDB.ini"));
    const Case cases[] = {
        {nullptr, "no VellartDB.ini was found: this server has no database to keep users in."},
        {"Enabled=false\n", "the database is switched off in %1."},
        {"", "the database has no tables for users yet: start the server once with InitializeSchema=true in "
             "VellartDB.ini."},
    };
    for (const Case &c : cases) {
        if (c.settings)
            writeSettings(false, c.settings);
        else
            iniPath.clear();
        const QByteArray expected = "VellartServer: " + QString::fromUtf8(c.message).arg(ini).toLocal8Bit() + '\n';
        EXPECT_EQ(addAdmin(QStringLiteral("bob"), {QStringLiteral("password1"), QStringLiteral("password1")}), 1);
        EXPECT_EQ(console.err, expected);
        EXPECT_TRUE(console.prompts.isEmpty());
        if (QByteArray(c.message).contains("no tables"))
            continue; // listing a database without user tables is no error
        EXPECT_EQ(listAdmins(), 1);
        EXPECT_EQ(console.err, expected);
    }
    EXPECT_EQ(listAdmins(), 0);
    EXPECT_TRUE(console.out.isEmpty());
    EXPECT_TRUE(console.err.isEmpty());
}

TEST_P(AdminTools, BuildsTheTablesFirstWhenAsked)
{
    writeSettings(true);
    ASSERT_EQ(addAdmin(QStringLiteral("root"), {QStringLiteral("password1"), QStringLiteral("password1")}), 0)
        << console.err.constData();
    EXPECT_EQ(schemaRuns, 1);
    EXPECT_TRUE(UserTablesExist(*db.connection));
    EXPECT_EQ(listAdmins(), 0);
    EXPECT_EQ(console.out, QByteArray("root\n"));
}

TEST_P(AdminTools, ExistingGroupIsMadeAnAdministratorsGroup)
{
    db.createAccountTables();
    QString error;
    CDBRecord_UserGroup group;
    group.GroupName = QStringLiteral("Administrators");
    group.Description = QStringLiteral("kept");
    group.Permissions = {{QStringLiteral("parts"), CDBTableRights{true, false, false, false}}};
    ASSERT_EQ(AddGroup(*db.connection, group, error), DBResult::Done);
    CDBRecord_User old;
    old.UserName = QStringLiteral("old");
    old.PasswordHash = hashPassword(QStringLiteral("password1"), 1);
    old.Groups = {QStringLiteral("Administrators")};
    ASSERT_EQ(AddUser(*db.connection, old, error), DBResult::Done);
    CDBRecord_User off = old;
    off.UserName = QStringLiteral("Off");
    off.Disabled = true;
    ASSERT_EQ(AddUser(*db.connection, off, error), DBResult::Done);
    CDBRecord_User plain;
    plain.UserName = QStringLiteral("plain");
    ASSERT_EQ(AddUser(*db.connection, plain, error), DBResult::Done);

    EXPECT_EQ(listAdmins(), 0);
    EXPECT_TRUE(console.out.isEmpty());

    ASSERT_EQ(addAdmin(QStringLiteral("New"), {QStringLiteral("password1"), QStringLiteral("password1")}), 0);
    ASSERT_EQ(GetGroup(*db.connection, QStringLiteral("Administrators"), group, error), DBResult::Done);
    EXPECT_TRUE(group.IsAdmin);
    EXPECT_EQ(group.Description, QStringLiteral("kept"));
    EXPECT_EQ(group.Permissions.size(), 1);

    EXPECT_EQ(listAdmins(), 0);
    EXPECT_EQ(console.out, QByteArray("New\nold\n"));
}

} // namespace
