#include "accountstestdb.h"

#include "server/accounts/userstore.h"
#include "server/db/schemabuild.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

using accountstest::AccountsDbTest;

namespace {

// The server program itself, run the way the setup tool runs it: a settings file that names
// the database settings, the password piped in on two lines.
class ConsoleToolsProgram : public AccountsDbTest
{
protected:
    void SetUp() override
    {
        AccountsDbTest::SetUp();
        if (Stopped())
            return;
        testsupport::writeFile(db.dir.filePath(QStringLiteral("VellartDB.ini")), db.iniText(true));
        settingsPath = testsupport::writeFile(db.dir.filePath(QStringLiteral("VellartServer.ini")),
                                              "[Database]\nConfigFile=VellartDB.ini\n[Discovery]\nEnabled=false\n");
    }

    testsupport::ProcessResult run(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        auto result = testsupport::runProgram(testsupport::serverBinary(),
                                              QStringList{QStringLiteral("--config"), settingsPath} + arguments,
                                              db.dir.path(), input);
        EXPECT_TRUE(result.finished);
        return result;
    }

    QString settingsPath;
};
ACCOUNTS_ON_EVERY_BACKEND(ConsoleToolsProgram);

TEST_P(ConsoleToolsProgram, AddAdminThenListAdmins)
{
    auto added = run({QStringLiteral("--add-admin"), QStringLiteral("chief")}, "password1\npassword1\n");
    EXPECT_EQ(added.exitCode, 0) << added.err.constData();
    EXPECT_EQ(added.out,
              QByteArray("chief is an administrator now. Log in with that name and password from an app.\n"));

    QString error;
    CDBUserRights rights;
    ASSERT_EQ(GetUserRights(*db.connection, QStringLiteral("chief"), rights, error), DBResult::Done)
        << error.toStdString();
    EXPECT_TRUE(rights.isAdmin);
    const CDBQueryResult audit =
        db.connection->Exec(QStringLiteral("SELECT UserName, Address, Action, Subject, Details FROM VL_AuditLog"));
    ASSERT_EQ(audit.Rows.size(), 1);
    EXPECT_EQ(audit.Value(0, 0).toString(), QStringLiteral("(server console)"));
    EXPECT_EQ(audit.Value(0, 2).toString(), QStringLiteral("user added"));
    EXPECT_EQ(audit.Value(0, 3).toString(), QStringLiteral("chief"));

    // A second, disabled administrator is not listed.
    auto second = run({QStringLiteral("--add-admin"), QStringLiteral("Deputy")}, "password2\r\npassword2\r\n");
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    db.connection->Exec(QStringLiteral("UPDATE VL_Users SET Disabled = 1 WHERE UserName = 'Deputy'"));
    auto third = run({QStringLiteral("--add-admin"), QStringLiteral("boss")}, "password3\npassword3\n");
    EXPECT_EQ(third.exitCode, 0) << third.err.constData();

    auto listed = run({QStringLiteral("--list-admins")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_EQ(listed.out, QByteArray("boss\nchief\n"));
}

TEST_P(ConsoleToolsProgram, RefusalsPrintTheirMessageAndChangeNothing)
{
    auto first = run({QStringLiteral("--add-admin"), QStringLiteral("alice")}, "password1\npassword1\n");
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    const QString before = db.dump(QStringLiteral("VL_Users")) + db.dump(QStringLiteral("VL_AuditLog"))
                           + db.dump(QStringLiteral("VL_UsersToGroups"));

    struct Case
    {
        const char *name;
        QByteArray input;
        const char *message;
    };
    const Case cases[] = {
        {"bob", "password1\npassword2\n", "the two passwords are not the same. Nothing was changed."},
        {"ALICE", "password1\npassword1\n", "there already is a user alice. Nothing was changed."},
        {"bad name", "password1\npassword1\n", "User name must not contain spaces."},
        {"bob", "", "no password was entered. Nothing was changed."},
    };
    for (const Case &c : cases) {
        auto result = run({QStringLiteral("--add-admin"), QString::fromUtf8(c.name)}, c.input);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_EQ(result.err, QByteArray("VellartServer: ") + c.message + '\n');
        EXPECT_TRUE(result.out.isEmpty()) << "no prompt from a pipe: " << result.out.constData();
        EXPECT_EQ(db.dump(QStringLiteral("VL_Users")) + db.dump(QStringLiteral("VL_AuditLog"))
                      + db.dump(QStringLiteral("VL_UsersToGroups")),
                  before)
            << c.message;
    }
}

TEST_P(ConsoleToolsProgram, ListAdminsWithoutUserTablesPrintsNothing)
{
    auto listed = run({QStringLiteral("--list-admins")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_TRUE(listed.out.isEmpty());
}

} // namespace
