/*
 * Prepares what the route tests stand on: a database with a running server in front of it, users
 * with chosen rights, and rows stored by hand. SetUp comes first, since it starts the server that
 * send talks to. Groups and users are written straight to the database, but a token comes from a
 * real login, so what a user may do is decided by the server from the stored group. Rows go in
 * through insert, which fills the columns a test leaves out from the table's description.
 */
#include "recordserver.h"

#include "server/accounts/sessionstore.h"
#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/db/results.h"
#include "server/db/tabledescription.h"
#include "support/storedpasswords.h"

#include <QJsonDocument>

#include <algorithm>

namespace recordstest {

namespace {
const QString AddedAt = QStringLiteral("2024-01-01T00:00:00Z");
} // namespace

void RecordRoutesTest::SetUp()
{
    RecordsDbTest::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so it is tested here
    // before a server is started on a database that may not be there.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The server has to exist before the next statement reaches into its session store.
    ASSERT_NO_FATAL_FAILURE(startServer());
    // The suites log in a user per owner collection and per right from this one address,
    // more often than the limit per address lets a real client.
    server->api().sessionStore().attemptLimit() = LoginAttemptLimit(1000000, LoginAttemptLimit::defaultWindowMs);
    QString error;

    // An administrator first, as the first user made through the routes would be, so the
    // users of the tests get only the rights of their groups. Stored directly, with a quick
    // hash: the account routes have tests of their own.
    CDBRecord_UserGroup administrators;
    administrators.GroupName = QStringLiteral("Administrators");
    administrators.IsAdmin = true;
    administrators.DateAdded = AddedAt;
    ASSERT_EQ(AddGroup(*db, administrators, error), DBResult::Done) << error.toStdString();
    addUser(QStringLiteral("owner"), QStringLiteral("owner password 1"), administrators.GroupName);
}

void RecordRoutesTest::addUser(const QString &name, const QString &password, const QString &group)
{
    CDBRecord_User user;
    user.UserName = name;
    user.DisplayName = name;
    user.PasswordHash = testsupport::quickPasswordHash(password);
    user.Groups = QStringList{group};
    user.DateAdded = AddedAt;
    QString error;
    // ASSERT returns from this function alone; the caller carries on, and its own login then shows
    // the missing user.
    ASSERT_EQ(AddUser(*db, user, error), DBResult::Done) << error.toStdString();
}

QJsonObject RecordRoutesTest::rights(const QString &area, bool read, bool add, bool change, bool remove)
{
    return QJsonObject{{QStringLiteral("table"), area},
                       {QStringLiteral("read"), read},
                       {QStringLiteral("add"), add},
                       {QStringLiteral("change"), change},
                       {QStringLiteral("delete"), remove}};
}

// The order is fixed: store the group, store the user that names it, then log in. A call stores a
// new group and user and does not look for existing ones.
QByteArray RecordRoutesTest::userWith(const QString &name, const QJsonArray &permissions)
{
    // The group is read from the same body the group route takes.
    const QString groupName = name + QStringLiteral(" group");
    const QJsonObject groupBody{{QStringLiteral("groupName"), groupName}, {QStringLiteral("permissions"), permissions}};
    CDBRecord_UserGroup group;
    QString message;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(CDBRecord_UserGroup::FromJson(groupBody, group, message)) << message.toStdString();
    group.DateAdded = AddedAt;
    QString error;
    EXPECT_EQ(AddGroup(*db, group, error), DBResult::Done) << error.toStdString();

    const QString password = name + QStringLiteral(" password 1");
    addUser(name, password, groupName);

    const QJsonObject loginBody{{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}};
    const testsupport::HttpReply loggedIn =
        send("POST", "/api/login", QByteArray(), QJsonDocument(loginBody).toJson(QJsonDocument::Compact));
    EXPECT_EQ(loggedIn.status, 200) << loggedIn.body.constData();
    // A failed login has no token in its answer, so this gives an empty one and the requests that
    // follow go out without a session.
    return loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();
}

QByteArray RecordRoutesTest::clerk()
{
    return userWith(QStringLiteral("clerk"), QJsonArray{rights(QStringLiteral("*"), true, true, true, true)});
}

testsupport::HttpReply RecordRoutesTest::send(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                                              const QByteArray &body)
{
    return server->send(method, path, token, body);
}

void RecordRoutesTest::insert(const QString &table, const Row &columns)
{
    const QPair<QString, QVariantList> statement = describedInsert(table, columns);
    run(statement.first, statement.second);
}

QPair<QString, QVariantList> describedInsert(const QString &table, const Row &columns)
{
    QStringList names;
    QVariantList values;
    for (const CDatabaseTableColumn &column : DescribedTable(table).Table.Columns) {
        // Names are compared exactly. The walk follows the described columns, so the order of the
        // given pairs does not matter.
        const auto given =
            std::find_if(columns.cbegin(), columns.cend(), [&](const auto &pair) { return pair.first == column.Name; });
        if (given == columns.cend() && column.Nullable)
            continue;
        // From here names and values grow together, one value for each name, so the placeholders
        // line up. The fillers are empty but not null, since these columns take no NULL.
        names.append(column.Name);
        if (given != columns.cend())
            values.append(given->second);
        else if (column.Type == CDBColumnWholeNumber || column.Type == CDBColumnRealNumber)
            values.append(0);
        else if (column.Type == CDBColumnDateText)
            values.append(QStringLiteral("2024-01-01T00:00:00Z"));
        else if (column.Type == CDBColumnBinary)
            values.append(QByteArray(""));
        else
            values.append(QStringLiteral(""));
    }
    // For a table T with the columns A and B this gives INSERT INTO T (A, B) VALUES (?, ?), with
    // the two values beside it.
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QStringLiteral(", ")),
                     QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            values};
}

QStringList valuesOf(const QJsonArray &array, const QString &key)
{
    QStringList values;
    for (const QJsonValue &element : array)
        values.append(element.toObject().value(key).toString());
    // An element without the key, or with a value that is no text, adds an empty text, so
    // positions still match the array.
    return values;
}

} // namespace recordstest
