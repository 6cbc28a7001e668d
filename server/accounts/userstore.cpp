/*
 * Reads and writes users, groups, memberships and group permissions over the connection the caller
 * passes in; nothing is remembered between calls. Reading a record takes two steps: its own row
 * first, then the rows keyed by its name, which are the groups of a user or the permissions of a
 * group. Writing looks up the key first, then changes the row and replaces its dependent rows
 * inside one transaction. DBResult codes travel up unchanged through the shared templates, so a
 * code other than Done both prevents the commit and reaches the caller. FindUserName ignores
 * letter case; the other look-ups compare the name as given.
 */
#include "server/accounts/userstore.h"

#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"

namespace {

// The order is shared: ReadUserRow reads these columns by the numbers 0 to 4, and AddUser binds
// five values in the same order. A new or moved column has to be changed in all three places.
const QString UserColumns = QStringLiteral("UserName, DisplayName, PasswordHash, Disabled, DateAdded");
// Same rule as for UserColumns, here with ReadGroupRow (0 to 3) and the four values AddGroup
// binds.
const QString GroupColumns = QStringLiteral("GroupName, Description, IsAdmin, DateAdded");

// Ends in "AND " because the caller must append the last condition. The joins give one row per
// administrators' group of a user, so DISTINCT is what makes someone in two such groups count
// once.
const QString AdminCountSql = QStringLiteral("SELECT COUNT(DISTINCT U.UserName) FROM VL_Users U "
                                             "JOIN VL_UsersToGroups M ON M.UserName = U.UserName "
                                             "JOIN VL_UserGroups G ON G.GroupName = M.GroupName "
                                             "WHERE U.Disabled = 0 AND G.IsAdmin <> 0 AND ");

// Flags go in as 1 and 0: some drivers would send a bound bool as TRUE, which an
// INTEGER column refuses.
int Flag(bool value)
{
    return value ? 1 : 0;
}

// Any number but 0 is true. A NULL column converts to 0 and so reads as false.
bool ReadFlag(const QVariant &value)
{
    return value.toLongLong() != 0;
}

// A NULL column becomes an empty text in toString(); the result then takes the same BindText step
// as values on their way into a statement.
QString ReadText(const QVariant &value)
{
    return BindText(value.toString());
}

// The row must come from a SELECT of UserColumns. Groups is left empty here and filled by
// ReadUserGroups.
CDBRecord_User ReadUserRow(const CDBQueryResult &result, int row)
{
    CDBRecord_User user;
    user.UserName = ReadText(result.Value(row, 0));
    user.DisplayName = ReadText(result.Value(row, 1));
    user.PasswordHash = ReadText(result.Value(row, 2));
    user.Disabled = ReadFlag(result.Value(row, 3));
    user.DateAdded = ReadText(result.Value(row, 4));
    return user;
}

// The row must come from a SELECT of GroupColumns. Permissions is left empty here and filled by
// ReadGroupPermissions.
CDBRecord_UserGroup ReadGroupRow(const CDBQueryResult &result, int row)
{
    CDBRecord_UserGroup group;
    group.GroupName = ReadText(result.Value(row, 0));
    group.Description = ReadText(result.Value(row, 1));
    group.IsAdmin = ReadFlag(result.Value(row, 2));
    group.DateAdded = ReadText(result.Value(row, 3));
    return group;
}

// The four flags must stand side by side in the order read, add, change, delete. Both callers
// select the area name first and so pass 1, which reads columns 1 to 4.
CDBTableRights ReadRightsAt(const CDBQueryResult &result, int row, int firstColumn)
{
    CDBTableRights rights;
    rights.CanRead = ReadFlag(result.Value(row, firstColumn));
    rights.CanAdd = ReadFlag(result.Value(row, firstColumn + 1));
    rights.CanChange = ReadFlag(result.Value(row, firstColumn + 2));
    rights.CanDelete = ReadFlag(result.Value(row, firstColumn + 3));
    return rights;
}

// Inside the caller's transaction. Every named group is checked before anything changes.
int WriteUserGroups(IDatabaseConnection &connection, const CDBRecord_User &user, QString &error)
{
    for (const QString &group : user.Groups) {
        const int exists = KeyExists(connection, "VL_UserGroups", "GroupName", group, error);
        // UpdateUser gives the same code when the user itself is missing, so the text set here is
        // what points to the group.
        if (exists == DBResult::NotFound) {
            error = QStringLiteral("There is no group %1.").arg(group);
            return DBResult::NotFound;
        }
        if (exists != DBResult::Done)
            return DBResult::Error;
    }
    // The memberships are replaced as a whole: with A and B stored and B and C given, both old
    // rows go and two new ones come. An empty Groups list therefore takes the user out of all
    // groups.
    if (ExecStatement(connection, QStringLiteral("DELETE FROM VL_UsersToGroups WHERE UserName = ?"),
                      {BindText(user.UserName)}, error)
        != DBResult::Done)
        return DBResult::Error;
    // Taken once, so the new rows share one time. A membership that was there before gets this new
    // date as well.
    const QString now = UtcNowSeconds();
    for (const QString &group : user.Groups) {
        if (ExecStatement(connection,
                          QStringLiteral(
                              "INSERT INTO VL_UsersToGroups (UserName, GroupName, DateAdded) VALUES (?, ?, ?)"),
                          {BindText(user.UserName), BindText(group), now}, error)
            != DBResult::Done)
            return DBResult::Error;
    }
    return DBResult::Done;
}

// Inside the caller's transaction. A permission without any right is not stored.
int WriteGroupPermissions(IDatabaseConnection &connection, const CDBRecord_UserGroup &group, QString &error)
{
    // Permissions must hold the group's complete new set, because an area left out of it loses its
    // row here.
    if (ExecStatement(connection, QStringLiteral("DELETE FROM VL_UserGroupPermissions WHERE GroupName = ?"),
                      {BindText(group.GroupName)}, error)
        != DBResult::Done)
        return DBResult::Error;
    const QString now = UtcNowSeconds();
    for (const CDBGroupPermission &permission : group.Permissions) {
        // Skipping the row also withdraws an area's earlier rights, since its old row was deleted
        // above. Four false flags would add nothing to the OR in GetUserRights anyway.
        if (!permission.Rights.Any())
            continue;
        if (ExecStatement(connection,
                          QStringLiteral("INSERT INTO VL_UserGroupPermissions (GroupName, TableName, CanRead, CanAdd, "
                                         "CanChange, CanDelete, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {BindText(group.GroupName), BindText(permission.TableName), Flag(permission.Rights.CanRead),
                           Flag(permission.Rights.CanAdd), Flag(permission.Rights.CanChange),
                           Flag(permission.Rights.CanDelete), now},
                          error)
            != DBResult::Done)
            return DBResult::Error;
    }
    return DBResult::Done;
}

// Runs the body inside one transaction and commits when it answered 0.
template <typename Body>
int InTransaction(IDatabaseConnection &connection, QString &error, Body body)
{
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        error = transaction.Reason();
        return DBResult::Error;
    }
    const int result = body();
    // Returns without a commit and hands the body's code on, so a NotFound from WriteUserGroups
    // reaches the caller of AddUser as NotFound. The body has to set the error text itself.
    if (result != DBResult::Done)
        return result;
    // The commit can fail although each statement succeeded, so Done is answered only after it.
    if (!transaction.Commit()) {
        error = transaction.Reason();
        return DBResult::Error;
    }
    return DBResult::Done;
}

// The row of the statement's one key, with the rows that go with it (a user's groups, a
// group's permissions) read by readMore.
template <typename R>
int GetWithMore(IDatabaseConnection &connection, const QString &sql, const QString &key,
                R (*readRow)(const CDBQueryResult &, int), int (*readMore)(IDatabaseConnection &, R &, QString &),
                R &out, QString &error)
{
    const CDBQueryResult result = connection.Exec(sql, {BindText(key)});
    R read;
    // A missing row is not an Error: its NotFound goes back to the caller as it is.
    const int found = result.ReadFirst(read, readRow, error);
    if (found != DBResult::Done)
        return found;
    if (readMore(connection, read, error) != DBResult::Done)
        return DBResult::Error;
    // Assigned last, so the caller's record keeps its old content when either step fails.
    out = read;
    return DBResult::Done;
}

// Every row of the statement, each with the rows that go with it.
template <typename R>
int ListWithMore(IDatabaseConnection &connection, const QString &sql, R (*readRow)(const CDBQueryResult &, int),
                 int (*readMore)(IDatabaseConnection &, R &, QString &), QList<R> &out, QString &error)
{
    // Unlike GetWithMore, a failure leaves the caller with an empty list, not with the old one.
    out.clear();
    const CDBQueryResult result = connection.Exec(sql);
    QList<R> read;
    if (result.ReadAll(read, static_cast<int>(result.Rows.size()), readRow, error) != DBResult::Done)
        return DBResult::Error;
    // Runs one more statement per record, so listing 50 users takes 51 statements. The reference
    // is not const because readMore fills the record in place.
    for (R &record : read) {
        if (readMore(connection, record, error) != DBResult::Done)
            return DBResult::Error;
    }
    out = read;
    return DBResult::Done;
}

// The row's statement, then then() for the rows that go with it (a user's groups, a group's
// permissions), in one transaction.
template <typename Then>
int WriteRowThen(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error,
                 Then then)
{
    return InTransaction(connection, error, [&]() -> int {
        // The row goes first so that the rows written by then() belong to a key that exists. If
        // then() fails, this row is not committed either.
        if (ExecStatement(connection, sql, values, error) != DBResult::Done)
            return DBResult::Error;
        return then();
    });
}

} // namespace

// There is no condition on Disabled, so disabled users count too.
int CountUsers(IDatabaseConnection &connection, QString &error)
{
    return QueryInt(connection, QStringLiteral("SELECT COUNT(*) FROM VL_Users"), {}, error);
}

// 0 means that without this user no enabled administrator would be left. A failed count is -1, so
// test for that separately.
int CountEnabledAdminsExceptUser(IDatabaseConnection &connection, const QString &userName, QString &error)
{
    return QueryInt(connection, AdminCountSql + QStringLiteral("U.UserName <> ?"), {BindText(userName)}, error);
}

// The condition drops the group's rows before users are counted. If Ann is in administrators'
// group A and Bob in A and B, leaving out A gives 1: Bob still counts through B.
int CountEnabledAdminsExceptGroup(IDatabaseConnection &connection, const QString &groupName, QString &error)
{
    return QueryInt(connection, AdminCountSql + QStringLiteral("G.GroupName <> ?"), {BindText(groupName)}, error);
}

// SQL has no placeholders for table and column names, so these two become part of the statement
// text; the value is bound.
int KeyExists(IDatabaseConnection &connection, const char *table, const char *column, const QString &value,
              QString &error)
{
    const int count =
        QueryInt(connection,
                 QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(column)),
                 {BindText(value)}, error);
    // Must come before the test for 0: a failed count taken for NotFound would let AddGroup go on
    // to its INSERT.
    if (count < 0)
        return DBResult::Error;
    return count > 0 ? DBResult::Done : DBResult::NotFound;
}

// Counting serves as the test for existence: an empty table gives 0 and passes, a missing one
// makes the statement fail and gives -1. Any other failure answers false as well, and its reason
// is dropped.
bool UserTablesExist(IDatabaseConnection &connection)
{
    for (const char *table : {"VL_Users", "VL_UserGroups", "VL_UsersToGroups", "VL_UserGroupPermissions"}) {
        QString ignored;
        if (QueryInt(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)), {}, ignored) < 0)
            return false;
    }
    return true;
}

// The database folds both sides with its own LOWER, so its rules for letters are not mixed with
// Qt's. With "Ann" stored, "ann" gives "Ann", the spelling the other functions need.
int FindUserName(IDatabaseConnection &connection, const QString &userName, QString &storedName, QString &error)
{
    const CDBQueryResult result =
        connection.Exec(QStringLiteral("SELECT UserName FROM VL_Users WHERE LOWER(UserName) = LOWER(?)"),
                        {BindText(userName)});
    return result.ReadFirst(
        storedName, [](const CDBQueryResult &r, int row) { return ReadText(r.Value(row, 0)); }, error);
}

// Expects the stored spelling of the name, which FindUserName supplies.
int GetUser(IDatabaseConnection &connection, const QString &userName, CDBRecord_User &user, QString &error)
{
    return GetWithMore(connection, QStringLiteral("SELECT %1 FROM VL_Users WHERE UserName = ?").arg(UserColumns),
                       userName, ReadUserRow, ReadUserGroups, user, error);
}

// Sorting by LOWER keeps capitals from coming before small letters, as "Zoe" before "ann" would in
// plain byte order.
int ListUsers(IDatabaseConnection &connection, QList<CDBRecord_User> &users, QString &error)
{
    return ListWithMore(connection,
                        QStringLiteral("SELECT %1 FROM VL_Users ORDER BY LOWER(UserName), UserName").arg(UserColumns),
                        ReadUserRow, ReadUserGroups, users, error);
}

// Uses UserName as the key, so the record's own row must have been read before.
int ReadUserGroups(IDatabaseConnection &connection, CDBRecord_User &user, QString &error)
{
    const CDBQueryResult result = connection.Exec(
        QStringLiteral(
            "SELECT GroupName FROM VL_UsersToGroups WHERE UserName = ? ORDER BY LOWER(GroupName), GroupName"),
        {BindText(user.UserName)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    // Cleared after the check, so a failed statement leaves the old groups in place; without
    // clearing, a second read would list them twice.
    user.Groups.clear();
    for (int row = 0; row < result.Rows.size(); ++row)
        user.Groups.append(ReadText(result.Value(row, 0)));
    return DBResult::Done;
}

int GetGroup(IDatabaseConnection &connection, const QString &groupName, CDBRecord_UserGroup &group, QString &error)
{
    return GetWithMore(connection, QStringLiteral("SELECT %1 FROM VL_UserGroups WHERE GroupName = ?").arg(GroupColumns),
                       groupName, ReadGroupRow, ReadGroupPermissions, group, error);
}

// AddGroup lets "Ops" and "ops" exist side by side; the second sort key gives such names a fixed
// order.
int ListGroups(IDatabaseConnection &connection, QList<CDBRecord_UserGroup> &groups, QString &error)
{
    return ListWithMore(
        connection,
        QStringLiteral("SELECT %1 FROM VL_UserGroups ORDER BY LOWER(GroupName), GroupName").arg(GroupColumns),
        ReadGroupRow, ReadGroupPermissions, groups, error);
}

// Uses GroupName as the key. The area name is column 0 and the flags follow from column 1, as
// ReadRightsAt is told below.
int ReadGroupPermissions(IDatabaseConnection &connection, CDBRecord_UserGroup &group, QString &error)
{
    const CDBQueryResult result =
        connection.Exec(QStringLiteral(
                            "SELECT TableName, CanRead, CanAdd, CanChange, CanDelete FROM VL_UserGroupPermissions "
                            "WHERE GroupName = ? ORDER BY LOWER(TableName), TableName"),
                        {BindText(group.GroupName)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    group.Permissions.clear();
    for (int row = 0; row < result.Rows.size(); ++row)
        group.Permissions.append({ReadText(result.Value(row, 0)), ReadRightsAt(result, row, 1)});
    return DBResult::Done;
}

// The group itself is not looked up: an unknown name answers Done with an empty list, just like a
// group without members.
int ListGroupMembers(IDatabaseConnection &connection, const QString &groupName, QStringList &names, QString &error)
{
    names.clear();
    const CDBQueryResult result = connection.Exec(
        QStringLiteral("SELECT UserName FROM VL_UsersToGroups WHERE GroupName = ? ORDER BY LOWER(UserName), UserName"),
        {BindText(groupName)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        names.append(ReadText(result.Value(row, 0)));
    return DBResult::Done;
}

int AddUser(IDatabaseConnection &connection, const CDBRecord_User &user, QString &error)
{
    QString stored;
    // The look-up ignores case so that "ann" cannot be added beside "Ann". Here Done is the bad
    // case, as it means the name is taken.
    const int found = FindUserName(connection, user.UserName, stored, error);
    if (found == DBResult::Done)
        return DBResult::Exists;
    if (found != DBResult::NotFound)
        return DBResult::Error;
    // A date the record brings is kept; the current time stands in for an empty one.
    const QString dateAdded = user.DateAdded.isEmpty() ? UtcNowSeconds() : user.DateAdded;
    return WriteRowThen(connection, QStringLiteral("INSERT INTO VL_Users (%1) VALUES (?, ?, ?, ?, ?)").arg(UserColumns),
                        {BindText(user.UserName), BindText(user.DisplayName), BindText(user.PasswordHash),
                         Flag(user.Disabled), dateAdded},
                        error, [&] { return WriteUserGroups(connection, user, error); });
}

// Groups must hold the complete list, because memberships missing from it are removed. The name is
// the key and is not written, so this cannot rename a user.
int UpdateUser(IDatabaseConnection &connection, const CDBRecord_User &user, QString &error)
{
    // An UPDATE that matches no row is no failure in SQL, so an unknown user has to be found out
    // beforehand.
    const int exists = KeyExists(connection, "VL_Users", "UserName", user.UserName, error);
    if (exists != DBResult::Done)
        return exists;
    return WriteRowThen(connection,
                        QStringLiteral("UPDATE VL_Users SET DisplayName = ?, Disabled = ? WHERE UserName = ?"),
                        {BindText(user.DisplayName), Flag(user.Disabled), BindText(user.UserName)}, error,
                        [&] { return WriteUserGroups(connection, user, error); });
}

// Stores the hash as given. One statement is enough here, so it needs no transaction around it.
int SetUserPassword(IDatabaseConnection &connection, const QString &userName, const QString &passwordHash,
                    QString &error)
{
    const int exists = KeyExists(connection, "VL_Users", "UserName", userName, error);
    if (exists != DBResult::Done)
        return exists;
    return ExecStatement(connection, QStringLiteral("UPDATE VL_Users SET PasswordHash = ? WHERE UserName = ?"),
                         {BindText(passwordHash), BindText(userName)}, error);
}

int DeleteUser(IDatabaseConnection &connection, const QString &userName, QString &error)
{
    const int exists = KeyExists(connection, "VL_Users", "UserName", userName, error);
    if (exists != DBResult::Done)
        return exists;
    return InTransaction(connection, error, [&]() {
        // Memberships go before the user, so no membership is left naming a user who is gone. The
        // || skips the second DELETE when the first fails.
        if (ExecStatement(connection, QStringLiteral("DELETE FROM VL_UsersToGroups WHERE UserName = ?"),
                          {BindText(userName)}, error)
                != DBResult::Done
            || ExecStatement(connection, QStringLiteral("DELETE FROM VL_Users WHERE UserName = ?"),
                             {BindText(userName)}, error)
                   != DBResult::Done)
            return DBResult::Error;
        return DBResult::Done;
    });
}

int AddGroup(IDatabaseConnection &connection, const CDBRecord_UserGroup &group, QString &error)
{
    // Compared without LOWER, unlike the check in AddUser, so names that differ in case count as
    // two groups.
    const int exists = KeyExists(connection, "VL_UserGroups", "GroupName", group.GroupName, error);
    if (exists == DBResult::Done)
        return DBResult::Exists;
    if (exists != DBResult::NotFound)
        return DBResult::Error;
    const QString dateAdded = group.DateAdded.isEmpty() ? UtcNowSeconds() : group.DateAdded;
    return WriteRowThen(connection,
                        QStringLiteral("INSERT INTO VL_UserGroups (%1) VALUES (?, ?, ?, ?)").arg(GroupColumns),
                        {BindText(group.GroupName), BindText(group.Description), Flag(group.IsAdmin), dateAdded}, error,
                        [&] { return WriteGroupPermissions(connection, group, error); });
}

// Replaces the group's permissions as a whole along with its row; the name is the key and stays as
// it is.
int UpdateGroup(IDatabaseConnection &connection, const CDBRecord_UserGroup &group, QString &error)
{
    const int exists = KeyExists(connection, "VL_UserGroups", "GroupName", group.GroupName, error);
    if (exists != DBResult::Done)
        return exists;
    return WriteRowThen(connection,
                        QStringLiteral("UPDATE VL_UserGroups SET Description = ?, IsAdmin = ? WHERE GroupName = ?"),
                        {BindText(group.Description), Flag(group.IsAdmin), BindText(group.GroupName)}, error,
                        [&] { return WriteGroupPermissions(connection, group, error); });
}

int DeleteGroup(IDatabaseConnection &connection, const QString &groupName, QString &error)
{
    const int exists = KeyExists(connection, "VL_UserGroups", "GroupName", groupName, error);
    if (exists != DBResult::Done)
        return exists;
    return InTransaction(connection, error, [&]() {
        // The group's own row comes last, after the rows that name it. One statement text serves
        // the three tables because the key column is GroupName in each.
        for (const char *table : {"VL_UserGroupPermissions", "VL_UsersToGroups", "VL_UserGroups"}) {
            if (ExecStatement(connection,
                              QStringLiteral("DELETE FROM %1 WHERE GroupName = ?").arg(QLatin1String(table)),
                              {BindText(groupName)}, error)
                != DBResult::Done)
                return DBResult::Error;
        }
        return DBResult::Done;
    });
}

int GetUserRights(IDatabaseConnection &connection, const QString &userName, CDBUserRights &rights, QString &error)
{
    // Without this check an unknown name would look like a user who has no rights, with the answer
    // Done. Disabled is not looked at: a disabled user gets the same rights as an enabled one.
    const int exists = KeyExists(connection, "VL_Users", "UserName", userName, error);
    if (exists != DBResult::Done)
        return exists;
    CDBUserRights read;
    const int adminGroups =
        QueryInt(connection,
                 QStringLiteral("SELECT COUNT(*) FROM VL_UsersToGroups M JOIN VL_UserGroups G "
                                "ON G.GroupName = M.GroupName WHERE M.UserName = ? AND G.IsAdmin <> 0"),
                 {BindText(userName)}, error);
    if (adminGroups < 0)
        return DBResult::Error;
    // One administrators' group is enough. The area rights are still read for administrators,
    // although CDBUserRights::Allows does not need them.
    read.isAdmin = adminGroups > 0;
    const CDBQueryResult result = connection.Exec(
        QStringLiteral(
            "SELECT P.TableName, P.CanRead, P.CanAdd, P.CanChange, P.CanDelete FROM VL_UserGroupPermissions P "
            "JOIN VL_UsersToGroups M ON M.GroupName = P.GroupName WHERE M.UserName = ?"),
        {BindText(userName)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    // Each row is one group's entry for one area; the index operator creates an entry without
    // rights the first time an area appears. If one group may read "Orders" and another may change
    // it, the entry ends with both flags set. "*" stays an entry of its own.
    for (int row = 0; row < result.Rows.size(); ++row)
        read.tables[ReadText(result.Value(row, 0))].Merge(ReadRightsAt(result, row, 1));
    // Assigned at the end, so a failure leaves the caller's rights untouched and not half filled.
    rights = read;
    return DBResult::Done;
}
