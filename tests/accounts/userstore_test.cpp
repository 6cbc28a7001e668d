/*
 * Exercises the functions that store users, groups, memberships and table permissions, over a
 * connection supplied by the shared test base. The UserStore fixture creates the account tables
 * before each test, while UserTables starts without them to see how their absence is reported.
 * Tests add groups first, because a user may only name groups that exist, then add users and read
 * the result back through the store or as a text dump of the tables. Each store call reports
 * through its result code and an error text, and a refused or broken write is checked by comparing
 * dumps taken before and after it.
 */
#include "accountstestdb.h"

#include "server/accounts/userstore.h"

#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

using accountstest::AccountsDbTest;
using accountstest::FaultyConnection;

namespace {

// The other texts are derived from the name, so a value read back can be traced to its user.
// DateAdded stays unset, which leaves it to the store to fill in.
CDBRecord_User makeUser(const QString &name, const QStringList &groups = {}, bool disabled = false)
{
    CDBRecord_User user;
    user.UserName = name;
    user.DisplayName = name + QStringLiteral(" shown");
    user.PasswordHash = QStringLiteral("hash-of-") + name;
    user.Disabled = disabled;
    user.Groups = groups;
    return user;
}

CDBRecord_UserGroup makeGroup(const QString &name, bool admin, const QList<CDBGroupPermission> &permissions = {})
{
    CDBRecord_UserGroup group;
    group.GroupName = name;
    group.Description = name + QStringLiteral(" group");
    group.IsAdmin = admin;
    group.Permissions = permissions;
    return group;
}

// With every right false this makes a permission that grants nothing, which the store is expected
// to leave out.
CDBGroupPermission permission(const char *area, bool read, bool add = false, bool change = false, bool del = false)
{
    return {QString::fromUtf8(area), CDBTableRights{read, add, change, del}};
}

class UserStore : public AccountsDbTest
{
protected:
    // The base goes first because it provides db. A GoogleTest failure or skip inside the base
    // SetUp ends only that function, hence the question to Stopped() before the tables are
    // created.
    void SetUp() override
    {
        AccountsDbTest::SetUp();
        if (!Stopped())
            db.createAccountTables();
    }

    IDatabaseConnection &conn() { return *db.connection; }

    // ASSERT_EQ needs a function returning void and leaves only this helper. After a failed add
    // the calling test is marked as failed but still runs on.
    void addGroup(const CDBRecord_UserGroup &group)
    {
        QString error;
        ASSERT_EQ(AddGroup(conn(), group, error), DBResult::Done) << error.toStdString();
    }
    void addUser(const CDBRecord_User &user)
    {
        QString error;
        ASSERT_EQ(AddUser(conn(), user, error), DBResult::Done) << error.toStdString();
    }
    // Covers all four account tables, so a row left behind in any of them changes the text. Two
    // equal snapshots are the proof used below that a write had no effect.
    QString snapshot()
    {
        QString all;
        for (const char *table : {"VL_Users", "VL_UserGroups", "VL_UsersToGroups", "VL_UserGroupPermissions"})
            all += QLatin1String(table) + QStringLiteral(":\n") + db.dump(QLatin1String(table)) + QStringLiteral("\n");
        return all;
    }
};
ACCOUNTS_ON_EVERY_BACKEND(UserStore);

using UserTables = AccountsDbTest;
// UserTables is an alias of the base fixture, so its tests start with no account tables.
ACCOUNTS_ON_EVERY_BACKEND(UserTables);

TEST_P(UserTables, ExistOnlyWhenAllFourAre)
{
    EXPECT_FALSE(UserTablesExist(*db.connection));
    QString error;
    // -1 marks a failed count and can't be mistaken for an empty table, which counts 0 below.
    EXPECT_EQ(CountUsers(*db.connection, error), -1);
    EXPECT_FALSE(error.isEmpty());
    db.createAccountTables();
    EXPECT_TRUE(UserTablesExist(*db.connection));
    EXPECT_EQ(CountUsers(*db.connection, error), 0);
    // Losing one table of the four is enough for the answer to become false, so a partly created
    // set doesn't pass as usable.
    db.connection->Exec(QStringLiteral("DROP TABLE VL_UserGroupPermissions"));
    EXPECT_FALSE(UserTablesExist(*db.connection));
}

TEST_P(UserStore, UserNamesAreUniqueCaseBlindButLookedUpExactly)
{
    addUser(makeUser(QStringLiteral("alice")));
    QString error;
    EXPECT_EQ(AddUser(conn(), makeUser(QStringLiteral("Alice")), error), DBResult::Exists);

    QString stored;
    // FindUserName ignores case and hands back the stored spelling. That turns "ALICE" into the
    // "alice" which the exact look-ups below require.
    EXPECT_EQ(FindUserName(conn(), QStringLiteral("ALICE"), stored, error), DBResult::Done);
    EXPECT_EQ(stored, QStringLiteral("alice"));
    EXPECT_EQ(FindUserName(conn(), QStringLiteral("bob"), stored, error), DBResult::NotFound);

    CDBRecord_User user;
    CDBUserRights rights;
    const QString upper = QStringLiteral("ALICE");
    // Reading, changing and deleting all take the name exactly as stored. The count of 1
    // afterwards shows that DeleteUser didn't remove alice under another spelling.
    EXPECT_EQ(GetUser(conn(), upper, user, error), DBResult::NotFound);
    EXPECT_EQ(UpdateUser(conn(), makeUser(upper), error), DBResult::NotFound);
    EXPECT_EQ(SetUserPassword(conn(), upper, QStringLiteral("x"), error), DBResult::NotFound);
    EXPECT_EQ(DeleteUser(conn(), upper, error), DBResult::NotFound);
    EXPECT_EQ(GetUserRights(conn(), upper, rights, error), DBResult::NotFound);
    EXPECT_EQ(CountUsers(conn(), error), 1);

    ASSERT_EQ(GetUser(conn(), QStringLiteral("alice"), user, error), DBResult::Done);
    EXPECT_EQ(user.PasswordHash, QStringLiteral("hash-of-alice"));
    // makeUser gave no date, so this one was set by the store: UTC to the second, in the form
    // 2020-01-02T03:04:05Z.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(user.DateAdded)
                    .hasMatch())
        << user.DateAdded.toStdString();
}

TEST_P(UserStore, GroupNamesAreUniqueOnlyAsExactTexts)
{
    // Unlike user names, group names that differ only in case are separate groups. The third add
    // repeats "staff" exactly and is refused even though its admin flag differs.
    addGroup(makeGroup(QStringLiteral("staff"), false));
    addGroup(makeGroup(QStringLiteral("Staff"), false));
    QString error;
    EXPECT_EQ(AddGroup(conn(), makeGroup(QStringLiteral("staff"), true), error), DBResult::Exists);
    QList<CDBRecord_UserGroup> groups;
    ASSERT_EQ(ListGroups(conn(), groups, error), DBResult::Done);
    EXPECT_EQ(groups.size(), 2);
}

TEST_P(UserStore, MissingGroupStoresNothing)
{
    addGroup(makeGroup(QStringLiteral("staff"), false));
    const QString before = snapshot();
    QString error;
    // One group exists and one doesn't. The equal snapshots show that neither the user row nor the
    // membership in "staff" was kept.
    EXPECT_EQ(AddUser(conn(), makeUser(QStringLiteral("carol"), {QStringLiteral("staff"), QStringLiteral("nobody")}),
                      error),
              DBResult::NotFound);
    EXPECT_EQ(error, QStringLiteral("There is no group nobody."));
    EXPECT_EQ(snapshot(), before);

    addUser(makeUser(QStringLiteral("carol"), {QStringLiteral("staff")}));
    const QString withCarol = snapshot();
    // Disabled changes along with the group, so a user row updated before the group turned out to
    // be missing would show in the snapshot.
    CDBRecord_User changed = makeUser(QStringLiteral("carol"), {QStringLiteral("ghost")}, true);
    // UpdateUser answers NotFound for an unknown user and for an unknown group alike; the error
    // text tells which group was missing.
    EXPECT_EQ(UpdateUser(conn(), changed, error), DBResult::NotFound);
    EXPECT_EQ(error, QStringLiteral("There is no group ghost."));
    EXPECT_EQ(snapshot(), withCarol);
}

TEST_P(UserStore, UpdateKeepsHashAndDateAndRewritesMemberships)
{
    addGroup(makeGroup(QStringLiteral("staff"), false));
    addGroup(makeGroup(QStringLiteral("office"), false));
    CDBRecord_User dave = makeUser(QStringLiteral("dave"), {QStringLiteral("staff")});
    // A date that is already set is stored as given, as the read further down confirms.
    dave.DateAdded = QStringLiteral("2020-01-02T03:04:05Z");
    addUser(dave);
    // Ages the membership rows behind the store's back, so that rows written anew can be told from
    // rows left in place.
    conn().Exec(QStringLiteral("UPDATE VL_UsersToGroups SET DateAdded = '2000-01-01T00:00:00Z'"));

    CDBRecord_User changed =
        makeUser(QStringLiteral("dave"), {QStringLiteral("office"), QStringLiteral("staff")}, true);
    // This hash and the date below must not reach the table, because UpdateUser leaves both
    // columns as they were.
    changed.PasswordHash = QStringLiteral("ignored");
    changed.DateAdded = QStringLiteral("1999-01-01T00:00:00Z");
    changed.DisplayName = QStringLiteral("Dave D.");
    QString error;
    ASSERT_EQ(UpdateUser(conn(), changed, error), DBResult::Done) << error.toStdString();

    CDBRecord_User read;
    ASSERT_EQ(GetUser(conn(), QStringLiteral("dave"), read, error), DBResult::Done);
    EXPECT_EQ(read.PasswordHash, QStringLiteral("hash-of-dave"));
    EXPECT_EQ(read.DateAdded, QStringLiteral("2020-01-02T03:04:05Z"));
    EXPECT_EQ(read.DisplayName, QStringLiteral("Dave D."));
    EXPECT_TRUE(read.Disabled);
    EXPECT_EQ(read.Groups, (QStringList{QStringLiteral("office"), QStringLiteral("staff")}));
    const CDBQueryResult dates = conn().Exec(QStringLiteral("SELECT DISTINCT DateAdded FROM VL_UsersToGroups"));
    // dave was in "staff" before and stays in it. Had that row been kept, there would be two
    // distinct dates, the one from 2000 and a new one; a single newer date means that both
    // memberships were written again.
    ASSERT_EQ(dates.Rows.size(), 1);
    EXPECT_NE(dates.Value(0, 0).toString(), QStringLiteral("2000-01-01T00:00:00Z"));

    // The password hash has its own function, so editing a user's details can't replace it by
    // accident.
    ASSERT_EQ(SetUserPassword(conn(), QStringLiteral("dave"), QStringLiteral("new-hash"), error), DBResult::Done);
    ASSERT_EQ(GetUser(conn(), QStringLiteral("dave"), read, error), DBResult::Done);
    EXPECT_EQ(read.PasswordHash, QStringLiteral("new-hash"));
}

TEST_P(UserStore, ListsAreOrderedCaseBlindThenExactly)
{
    addGroup(makeGroup(QStringLiteral("b"), false));
    // Given out of order on purpose. They must come back as "*", "orders", "Parts"; a plain
    // comparison by character code would put "Parts" before "orders".
    addGroup(makeGroup(QStringLiteral("A"), false,
                       {permission("orders", true), permission("Parts", true), permission("*", false, true)}));
    addGroup(makeGroup(QStringLiteral("a"), false));
    addUser(makeUser(QStringLiteral("bob"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("A")}));
    addUser(makeUser(QStringLiteral("Anna")));
    addUser(makeUser(QStringLiteral("carl")));

    QString error;
    QList<CDBRecord_User> users;
    ASSERT_EQ(ListUsers(conn(), users, error), DBResult::Done);
    QStringList names;
    for (const auto &user : users)
        names.append(user.UserName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Anna"), QStringLiteral("bob"), QStringLiteral("carl")}));
    // "A" and "a" are equal when case is ignored, so the exact comparison decides between them and
    // puts the capital first.
    EXPECT_EQ(users[1].Groups, (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));

    CDBRecord_UserGroup group;
    ASSERT_EQ(GetGroup(conn(), QStringLiteral("A"), group, error), DBResult::Done);
    QStringList areas;
    for (const auto &p : group.Permissions)
        areas.append(p.TableName);
    EXPECT_EQ(areas, (QStringList{QStringLiteral("*"), QStringLiteral("orders"), QStringLiteral("Parts")}));

    QStringList members;
    ASSERT_EQ(ListGroupMembers(conn(), QStringLiteral("b"), members, error), DBResult::Done);
    EXPECT_EQ(members, QStringList{QStringLiteral("bob")});
}

TEST_P(UserStore, PermissionsWithoutRightsAreNotStored)
{
    // "orders" grants nothing and gets no row, so only "parts" is read back.
    addGroup(makeGroup(QStringLiteral("staff"), false, {permission("parts", true), permission("orders", false)}));
    QString error;
    CDBRecord_UserGroup group;
    ASSERT_EQ(GetGroup(conn(), QStringLiteral("staff"), group, error), DBResult::Done);
    ASSERT_EQ(group.Permissions.size(), 1);
    EXPECT_EQ(group.Permissions[0].TableName, QStringLiteral("parts"));

    // The new list replaces the stored one as a whole: "parts" isn't in it and is gone after the
    // update.
    group.Permissions = {permission("orders", false, false, true)};
    group.Description = QStringLiteral("changed");
    ASSERT_EQ(UpdateGroup(conn(), group, error), DBResult::Done);
    ASSERT_EQ(GetGroup(conn(), QStringLiteral("staff"), group, error), DBResult::Done);
    EXPECT_EQ(group.Description, QStringLiteral("changed"));
    ASSERT_EQ(group.Permissions.size(), 1);
    EXPECT_EQ(group.Permissions[0].TableName, QStringLiteral("orders"));
    EXPECT_TRUE(group.Permissions[0].Rights.CanChange);
}

TEST_P(UserStore, RightsOfSeveralGroupsAreJoined)
{
    addGroup(makeGroup(QStringLiteral("A"), false, {permission("parts", true)}));
    // The delete right on "parts" here and the read right from group A must add up for erin, while
    // the add right on "*" reaches every area.
    addGroup(makeGroup(QStringLiteral("B"), false,
                       {permission("*", false, true), permission("parts", false, false, false, true)}));
    addGroup(makeGroup(QStringLiteral("C"), false, {permission("Orders", true, true, true, true)}));
    addGroup(makeGroup(QStringLiteral("Admins"), true));
    addUser(makeUser(QStringLiteral("erin"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    addUser(makeUser(QStringLiteral("boss"), {QStringLiteral("Admins"), QStringLiteral("A")}));
    addUser(makeUser(QStringLiteral("nobody")));

    QString error;
    CDBUserRights rights;
    ASSERT_EQ(GetUserRights(conn(), QStringLiteral("erin"), rights, error), DBResult::Done);
    EXPECT_FALSE(rights.isAdmin);
    struct Case
    {
        const char *area;
        int action;
        bool allowed;
    };
    // Traced for erin: "parts" has read from A, delete from B and add from "*", but change from
    // nowhere. "orders" and "customers" have only the add right of "*". "Orders" is a separate
    // name with all four rights from C.
    const Case cases[] = {
        {"parts", CDBRightRead, true},    {"parts", CDBRightAdd, true},     {"parts", CDBRightDelete, true},
        {"parts", CDBRightChange, false}, {"orders", CDBRightAdd, true},    {"orders", CDBRightRead, false},
        {"Orders", CDBRightChange, true}, {"customers", CDBRightAdd, true}, {"customers", CDBRightRead, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rights.Allows(QString::fromUtf8(c.area), c.action), c.allowed) << c.area << " " << c.action;
    // Find returns the joined entry of that exact name without mixing in "*". CanAdd is therefore
    // false here, although Allows has just granted the same action.
    const CDBTableRights parts = rights.Find(QStringLiteral("parts"));
    EXPECT_TRUE(parts.CanRead && parts.CanDelete && !parts.CanAdd);

    ASSERT_EQ(GetUserRights(conn(), QStringLiteral("boss"), rights, error), DBResult::Done);
    EXPECT_TRUE(rights.isAdmin);
    EXPECT_TRUE(rights.Find(QStringLiteral("parts")).CanRead) << "table rights are read for administrators too";
    // "anything" appears in no group, so for an administrator the answer doesn't depend on the
    // stored permissions.
    for (const char *area : {"parts", "orders", "anything", "*"})
        for (int action = CDBRightRead; action <= CDBRightDelete; ++action)
            EXPECT_TRUE(rights.Allows(QString::fromUtf8(area), action));

    // rights still holds what was read for boss, so the two checks below also show that each call
    // starts from an empty result.
    ASSERT_EQ(GetUserRights(conn(), QStringLiteral("nobody"), rights, error), DBResult::Done);
    EXPECT_FALSE(rights.isAdmin);
    EXPECT_TRUE(rights.tables.isEmpty());
}

TEST_P(UserStore, AdministratorCounts)
{
    addGroup(makeGroup(QStringLiteral("Admins"), true));
    addGroup(makeGroup(QStringLiteral("Owners"), true));
    addGroup(makeGroup(QStringLiteral("Staff"), false));
    // ann is an administrator through two groups and ben through one. cat is one too but disabled,
    // and dan belongs to no administrator group.
    addUser(makeUser(QStringLiteral("ann"), {QStringLiteral("Admins"), QStringLiteral("Owners")}));
    addUser(makeUser(QStringLiteral("ben"), {QStringLiteral("Owners")}));
    addUser(makeUser(QStringLiteral("cat"), {QStringLiteral("Admins")}, true));
    addUser(makeUser(QStringLiteral("dan"), {QStringLiteral("Staff")}));

    QString error;
    // An empty name leaves nobody out. ann counts once despite her two groups, ben counts, and cat
    // is passed over as disabled, which makes 2. Without ann only ben remains.
    EXPECT_EQ(CountEnabledAdminsExceptUser(conn(), QString(), error), 2);
    EXPECT_EQ(CountEnabledAdminsExceptUser(conn(), QStringLiteral("ann"), error), 1);
    // Counts who would still be an administrator without this group. Without "Owners" ben drops
    // out and ann stays through "Admins", so 1; without "Admins" both stay through "Owners", so 2.
    EXPECT_EQ(CountEnabledAdminsExceptGroup(conn(), QStringLiteral("Owners"), error), 1);
    EXPECT_EQ(CountEnabledAdminsExceptGroup(conn(), QStringLiteral("Admins"), error), 2);
}

TEST_P(UserStore, DeletingAGroupKeepsItsMembers)
{
    addGroup(makeGroup(QStringLiteral("staff"), false, {permission("parts", true)}));
    // Holds the same permission as "staff", so the two groups differ only by name and the checks
    // below depend on the right one being deleted.
    addGroup(makeGroup(QStringLiteral("office"), false, {permission("parts", true)}));
    addUser(makeUser(QStringLiteral("fay"), {QStringLiteral("staff"), QStringLiteral("office")}));
    QString error;
    ASSERT_EQ(DeleteGroup(conn(), QStringLiteral("staff"), error), DBResult::Done);
    EXPECT_EQ(DeleteGroup(conn(), QStringLiteral("staff"), error), DBResult::NotFound);
    // Looks for the group's name in the dumped text, because a permission row left behind would
    // apply again to a later group of that name.
    EXPECT_EQ(db.dump(QStringLiteral("VL_UserGroupPermissions")).count(QStringLiteral("staff")), 0);
    CDBRecord_User fay;
    ASSERT_EQ(GetUser(conn(), QStringLiteral("fay"), fay, error), DBResult::Done);
    EXPECT_EQ(fay.Groups, QStringList{QStringLiteral("office")});

    ASSERT_EQ(DeleteUser(conn(), QStringLiteral("fay"), error), DBResult::Done);
    // The table held one last row, fay in "office"; deleting the user must take it along.
    EXPECT_TRUE(db.dump(QStringLiteral("VL_UsersToGroups")).isEmpty());
    EXPECT_EQ(CountUsers(conn(), error), 0);
}

// Every write breaks at each of its statements in turn; the tables must come out exactly
// as they went in, with the statement's error text.
TEST_P(UserStore, AFailingStepLeavesNothingHalfWritten)
{
    addGroup(makeGroup(QStringLiteral("staff"), false, {permission("parts", true)}));
    addGroup(makeGroup(QStringLiteral("office"), false, {permission("orders", true)}));
    addUser(makeUser(QStringLiteral("gus"), {QStringLiteral("staff"), QStringLiteral("office")}));
    // Undoing the statements already run relies on a transaction, so the test has no meaning on a
    // connection without them.
    ASSERT_TRUE(conn().SupportsTransactions());

    // failingStatement is the text that picks the statement to break, and occurrence says which
    // match of it, counted from 1.
    struct Step
    {
        const char *operation;
        const char *failingStatement;
        int occurrence;
        std::function<int(IDatabaseConnection &, QString &)> run;
    };
    // Two groups, so that the second membership insert can fail after the first has gone through.
    // The two permissions in newGroup and changedGroup serve the same purpose.
    const CDBRecord_User newUser = makeUser(QStringLiteral("hal"), {QStringLiteral("staff"), QStringLiteral("office")});
    const CDBRecord_User changedUser = makeUser(QStringLiteral("gus"), {QStringLiteral("office")}, true);
    const CDBRecord_UserGroup newGroup =
        makeGroup(QStringLiteral("sales"), true, {permission("orders", true), permission("customers", true)});
    CDBRecord_UserGroup changedGroup =
        makeGroup(QStringLiteral("staff"), true, {permission("stock", true), permission("parts", false, true)});
    // The space after "DELETE FROM VL_Users " matters: without it the text would also match the
    // start of a delete from VL_UsersToGroups. The second row expects AddUser to clear memberships
    // even for a new user.
    const Step steps[] = {
        {"add user", "INSERT INTO VL_Users", 1,
         [&](IDatabaseConnection &c, QString &e) { return AddUser(c, newUser, e); }},
        {"add user", "DELETE FROM VL_UsersToGroups", 1,
         [&](IDatabaseConnection &c, QString &e) { return AddUser(c, newUser, e); }},
        {"add user", "INSERT INTO VL_UsersToGroups", 2,
         [&](IDatabaseConnection &c, QString &e) { return AddUser(c, newUser, e); }},
        {"update user", "UPDATE VL_Users", 1,
         [&](IDatabaseConnection &c, QString &e) { return UpdateUser(c, changedUser, e); }},
        {"update user", "DELETE FROM VL_UsersToGroups", 1,
         [&](IDatabaseConnection &c, QString &e) { return UpdateUser(c, changedUser, e); }},
        {"update user", "INSERT INTO VL_UsersToGroups", 1,
         [&](IDatabaseConnection &c, QString &e) { return UpdateUser(c, changedUser, e); }},
        {"delete user", "DELETE FROM VL_Users ", 1,
         [&](IDatabaseConnection &c, QString &e) { return DeleteUser(c, QStringLiteral("gus"), e); }},
        {"add group", "INSERT INTO VL_UserGroupPermissions", 2,
         [&](IDatabaseConnection &c, QString &e) { return AddGroup(c, newGroup, e); }},
        {"update group", "DELETE FROM VL_UserGroupPermissions", 1,
         [&](IDatabaseConnection &c, QString &e) { return UpdateGroup(c, changedGroup, e); }},
        {"update group", "INSERT INTO VL_UserGroupPermissions", 2,
         [&](IDatabaseConnection &c, QString &e) { return UpdateGroup(c, changedGroup, e); }},
        {"delete group", "DELETE FROM VL_UsersToGroups", 1,
         [&](IDatabaseConnection &c, QString &e) { return DeleteGroup(c, QStringLiteral("staff"), e); }},
        {"delete group", "DELETE FROM VL_UserGroups", 1,
         [&](IDatabaseConnection &c, QString &e) { return DeleteGroup(c, QStringLiteral("staff"), e); }},
    };
    // Taken once for all steps. Since every step must restore this state, each one also starts
    // from the same rows as the first.
    const QString before = snapshot();
    for (const Step &step : steps) {
        // A new wrapper for each step, so no fault or count carries over. Only the write goes
        // through it; the snapshot reads over the plain connection.
        FaultyConnection faulty(conn());
        faulty.failAt(QString::fromUtf8(step.failingStatement), step.occurrence);
        QString error;
        EXPECT_EQ(step.run(faulty, error), 3) << step.operation << " / " << step.failingStatement;
        // Shows that the chosen statement was really reached, so a step whose text no longer
        // matches anything can't pass unnoticed.
        EXPECT_TRUE(faulty.failed()) << step.operation << " / " << step.failingStatement;
        EXPECT_EQ(error, FaultyConnection::injectedError()) << step.operation << " / " << step.failingStatement;
        EXPECT_EQ(snapshot(), before) << step.operation << " / " << step.failingStatement;
    }
    // Without the fault the same writes go through.
    QString error;
    // Success here also shows that the broken writes left the connection usable. "office" is
    // deleted last because both hal and the changed gus are put into it first.
    EXPECT_EQ(AddUser(conn(), newUser, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(UpdateUser(conn(), changedUser, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(UpdateGroup(conn(), changedGroup, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(DeleteGroup(conn(), QStringLiteral("office"), error), DBResult::Done) << error.toStdString();
    EXPECT_NE(snapshot(), before);
}

} // namespace
