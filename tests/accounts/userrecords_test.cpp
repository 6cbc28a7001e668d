/*
 * Checks how user and group records are read from JSON, validated and written back, and how a set
 * of rights answers whether an action is allowed. Several tests are tables of JSON texts: each
 * text is parsed, given to FromJson, and the outcome compared with an expected message. Reading
 * judges types and shape while Validate judges the values, so a record can be read without
 * complaint and still be invalid. Everything works on values built inside the tests, with no
 * database.
 */
#include "server/accounts/userrecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that isn't valid JSON, or whose top level isn't an object, gives an empty object here. A
// typo in a test row therefore shows up as missing fields and not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

struct ReadCase
{
    const char *json;
    const char *message; // empty when reading succeeds
};

TEST(GroupJson, ReadingRefusesWrongTypes)
{
    // The last row is the tolerant side: a null permissions value reads like an absent list, and a
    // text in "admin" doesn't refuse the record.
    const ReadCase cases[] = {
        {R"({"groupName": 5})", "\"groupName\" must be a string."},
        {R"({"groupName": "a", "description": true})", "\"description\" must be a string."},
        {R"({"groupName": "a", "permissions": "parts"})", "permissions must be a list."},
        {R"({"groupName": "a", "permissions": [3]})", "each permission must name a table."},
        {R"({"groupName": "a", "permissions": [{"table": 1, "read": true}]})", "\"table\" must be a string."},
        {R"({"groupName": "a", "permissions": null, "admin": "yes"})", ""},
    };
    for (const auto &c : cases) {
        CDBRecord_UserGroup group;
        // A value that no row contains. In the "description" row the group name "a" is already
        // good when the failure comes, so a reader that filled the record as it went would leave
        // "a" here.
        group.GroupName = QStringLiteral("kept");
        QString message;
        const bool ok = CDBRecord_UserGroup::FromJson(parse(c.json), group, message);
        EXPECT_EQ(ok, *c.message == '\0') << c.json;
        if (!ok) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.json;
            EXPECT_EQ(group.GroupName, QStringLiteral("kept")) << "a failed read leaves the record";
        }
    }
}

TEST(GroupJson, PermissionsKeepOrderAndDropEmptyRights)
{
    CDBRecord_UserGroup group;
    QString message;
    // Each entry tries one rule. "delete": 1 and "read": "true" aren't JSON booleans and count as
    // false; "orders" grants nothing and is dropped; the last entry has a right but no table and
    // is kept.
    ASSERT_TRUE(CDBRecord_UserGroup::FromJson(parse(R"({"groupName": "Staff", "admin": true,
        "permissions": [{"table": "parts", "read": true, "delete": 1},
                        {"table": "orders"},
                        {"table": "*", "read": "true", "add": true},
                        {"read": true}]})"),
                                              group, message));
    EXPECT_TRUE(group.IsAdmin);
    // Four entries less "orders" leave three. This has to be an ASSERT, because the lines below
    // index the list.
    ASSERT_EQ(group.Permissions.size(), 3);
    EXPECT_EQ(group.Permissions[0].TableName, QStringLiteral("parts"));
    EXPECT_TRUE(group.Permissions[0].Rights.CanRead);
    EXPECT_FALSE(group.Permissions[0].Rights.CanDelete);
    EXPECT_EQ(group.Permissions[1].TableName, QStringLiteral("*"));
    EXPECT_FALSE(group.Permissions[1].Rights.CanRead);
    EXPECT_TRUE(group.Permissions[1].Rights.CanAdd);
    // An entry with a right but no name stays in the list, so that Validate can refuse it and the
    // right doesn't vanish unnoticed.
    EXPECT_TRUE(group.Permissions[2].TableName.isEmpty());
    EXPECT_FALSE(group.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Table name is required."));

    const QJsonObject json = group.ToJson();
    EXPECT_EQ(json.value(QStringLiteral("groupName")).toString(), QStringLiteral("Staff"));
    EXPECT_TRUE(json.value(QStringLiteral("admin")).toBool());
    const QJsonObject first = json.value(QStringLiteral("permissions")).toArray().at(0).toObject();
    // Rights that are false are written out too, so a reader of the JSON finds all four keys. The
    // order of keys plays no part in the comparison.
    EXPECT_EQ(first, parse(R"({"table": "parts", "read": true, "add": false, "change": false, "delete": false})"));
}

struct ValidateCase
{
    const char *json;
    const char *message; // empty when the record is valid
};

TEST(GroupJson, Validation)
{
    // One character over the limit of 100.
    const QString longName(101, QLatin1Char('g'));
    // Table names are compared exactly: "parts" with "Parts" passes, "parts" twice doesn't. A
    // table name made only of spaces counts as missing.
    const ValidateCase cases[] = {
        {R"({"groupName": "Staff", "permissions": [{"table": "parts", "read": true}, {"table": "Parts", "add": true}]})",
         ""},
        {R"({"groupName": ""})", "Group name is required."},
        {R"({"groupName": " Staff"})", "Group name must not start or end with a space."},
        {R"({"groupName": "a/b"})", "Group name must not contain any of / \\ ? # %"},
        {R"({"groupName": "Staff", "permissions": [{"table": "parts", "read": true}, {"table": "parts", "add": true}]})",
         "Table parts is listed twice."},
        {R"({"groupName": "Staff", "permissions": [{"table": "  ", "read": true}]})", "Table name is required."},
    };
    for (const auto &c : cases) {
        CDBRecord_UserGroup group;
        QString message;
        // Each row must be readable, so that the message checked below comes from Validate and not
        // from FromJson.
        ASSERT_TRUE(CDBRecord_UserGroup::FromJson(parse(c.json), group, message)) << c.json;
        EXPECT_EQ(group.Validate(message), *c.message == '\0') << c.json;
        if (*c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.json;
        }
    }
    CDBRecord_UserGroup group;
    group.GroupName = longName;
    QString message;
    EXPECT_FALSE(group.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Group name is 101 characters; the limit is 100."));
    // The name is made valid again so that the description is the only thing wrong; further down
    // the description is cleared for the same reason.
    group.GroupName = QStringLiteral("Staff");
    group.Description = QString(201, QLatin1Char('d'));
    EXPECT_FALSE(group.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Description is 201 characters; the limit is 200."));
    group.Description.clear();
    group.Permissions.append({QString(101, QLatin1Char('t')), CDBTableRights{true, false, false, false}});
    EXPECT_FALSE(group.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Table name is 101 characters; the limit is 100."));
}

TEST(UserJson, ReadingAndValidation)
{
    // Every row here must fail to read. The last one shows that a single wrong element refuses the
    // whole list instead of being skipped.
    const ValidateCase reads[] = {
        {R"({"userName": 1})", "\"userName\" must be a string."},
        {R"({"userName": "a", "groups": "Staff"})", "groups must be a list of group names."},
        {R"({"userName": "a", "groups": ["Staff", 2]})", "groups must be a list of group names."},
    };
    for (const auto &c : reads) {
        CDBRecord_User user;
        QString message;
        EXPECT_FALSE(CDBRecord_User::FromJson(parse(c.json), user, message)) << c.json;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.json;
    }

    // Group names inside a user follow the rules of a group's own name and give the same messages.
    // " alice" also contains a space, but the message about the ends wins over the general one.
    const ValidateCase checks[] = {
        {R"({"userName": "alice", "groups": ["Staff"]})", ""},
        {R"({"userName": "al ice"})", "User name must not contain spaces."},
        {R"({"userName": " alice"})", "User name must not start or end with a space."},
        {R"({"userName": "alice", "groups": ["Sta#ff"]})", "Group name must not contain any of / \\ ? # %"},
        {R"({"userName": "alice", "groups": [""]})", "Group name is required."},
    };
    for (const auto &c : checks) {
        CDBRecord_User user;
        QString message;
        ASSERT_TRUE(CDBRecord_User::FromJson(parse(c.json), user, message)) << c.json;
        EXPECT_EQ(user.Validate(message), *c.message == '\0') << c.json;
        if (*c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.json;
        }
    }

    CDBRecord_User user;
    user.UserName = QStringLiteral("bob");
    user.DisplayName = QString(201, QLatin1Char('x'));
    QString message;
    EXPECT_FALSE(user.Validate(message));
    EXPECT_EQ(message, QStringLiteral("Display name is 201 characters; the limit is 200."));
}

TEST(UserJson, GroupsDedupedAndHashNeverWritten)
{
    CDBRecord_User user;
    // Set beforehand to show that reading clears an old hash and doesn't merely leave it alone.
    user.PasswordHash = QStringLiteral("earlier");
    QString message;
    ASSERT_TRUE(CDBRecord_User::FromJson(parse(R"({"userName": "alice", "disabled": true,
        "groups": ["Staff", "staff", "Staff", "Office"], "passwordHash": "x", "password": "y"})"),
                                         user, message));
    // Only exact repeats are dropped and the first occurrence keeps its place, so "staff" survives
    // next to "Staff".
    EXPECT_EQ(user.Groups, (QStringList{QStringLiteral("Staff"), QStringLiteral("staff"), QStringLiteral("Office")}));
    EXPECT_TRUE(user.Disabled);
    EXPECT_TRUE(user.PasswordHash.isEmpty());

    user.PasswordHash = QStringLiteral("pbkdf2-sha256$1$c2FsdA==$a2V5");
    const QJsonObject json = user.ToJson();
    // keys() returns the names sorted, hence the alphabetical list. Comparing the whole list makes
    // any newly written field fail here until it is added on purpose.
    EXPECT_EQ(json.keys(),
              (QStringList{QStringLiteral("dateAdded"), QStringLiteral("disabled"), QStringLiteral("displayName"),
                           QStringLiteral("groups"), QStringLiteral("userName")}));
    // Searches the whole text, so a hash placed inside the value of a permitted key would be found
    // as well.
    EXPECT_FALSE(QJsonDocument(json).toJson().contains("pbkdf2"));
}

TEST(UserRights, AllowsJoinsAreaAndEveryArea)
{
    CDBUserRights rights;
    rights.tables.insert(QStringLiteral("parts"), CDBTableRights{true, false, false, false});
    rights.tables.insert(QStringLiteral("*"), CDBTableRights{false, true, false, false});
    rights.tables.insert(QStringLiteral("Orders"), CDBTableRights{true, true, true, true});
    struct Case
    {
        const char *area;
        int action;
        bool allowed;
    };
    // "parts" may be added to because the "*" entry joins its own. "orders" doesn't match "Orders"
    // and gets only the add right of "*". Action 7 is none of the four rights and is refused.
    const Case cases[] = {
        {"parts", CDBRightRead, true},    {"parts", CDBRightAdd, true},  {"parts", CDBRightChange, false},
        {"orders", CDBRightRead, false},  {"orders", CDBRightAdd, true}, {"orders", CDBRightDelete, false},
        {"Orders", CDBRightDelete, true}, {"parts", 7, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rights.Allows(QString::fromUtf8(c.area), c.action), c.allowed) << c.area << " " << c.action;

    // A default-constructed object grants nothing, so forgetting to fill it denies access.
    EXPECT_FALSE(CDBUserRights().Allows(QStringLiteral("parts"), CDBRightRead));
    const CDBUserRights admin = CDBUserRights::Administrator();
    for (int action = CDBRightRead; action <= CDBRightDelete; ++action)
        EXPECT_TRUE(admin.Allows(QStringLiteral("anything"), action));

    const QJsonObject json = rights.ToJson();
    EXPECT_FALSE(json.value(QStringLiteral("admin")).toBool());
    EXPECT_EQ(json.value(QStringLiteral("tables")).toObject().value(QStringLiteral("*")).toObject(),
              parse(R"({"read": false, "add": true, "change": false, "delete": false})"));
}

} // namespace
