// The attribute routes end to end: the real server over HTTPS on a port the OS picks, a
// throwaway database, the admin key and users who log in with rights of their own groups.

#include "varianttestrows.h"

#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/catalogue/attribute.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace testsupport;

namespace {

// Doubles as a key of Tokens: SetUp stores it under its own text, so a case can name it where it
// would otherwise name a role such as "viewer".
const QByteArray AdminKey = "s3cret";
// Shared by the three users: AddUser stores its hash and Login sends the text itself, so both must
// use this one constant.
const QString Password = QStringLiteral("a password of the test");

// Starts from a default CDBTableRights and sets two flags, so anything else the type holds keeps
// its default.
CDBTableRights Rights(bool read, bool change)
{
    CDBTableRights rights;
    rights.CanRead = read;
    rights.CanChange = change;
    return rights;
}

// One request and the answer it must get. The rows are brace-initialised by position, so a field
// added or moved here shifts the meaning of the rows in each test; a new field belongs at the end
// with a default, as check has.
struct RouteCase
{
    const char *name;
    // This is a key into Tokens ("viewer", "editor", "nobody" or AdminKey), not the token itself.
    // A key that Tokens lacks yields an empty value, so a misspelt role behaves like a request
    // without a login and shows up as a 401.
    QByteArray token; // a user who logged in (or the admin key); empty: no Authorization header
    QByteArray method;
    // Sent as written, so special characters must already be percent-encoded here: the ID "A 4" is
    // written A%204.
    QByteArray path;
    QByteArray body; // sent as JSON unless null
    int status;
    // Compared in full, and just for a status of 400 or more; a text given with a success status
    // would go unnoticed.
    QString message; // the error message, for error answers
    // Called with the parsed answer once the status has matched. The default is an empty function,
    // which RunCases skips, so error rows can end at the message.
    std::function<void(const QJsonObject &)> check = {};
};

// Flattens a list answer to "name/groupName" texts in the order received, so one comparison covers
// order, names and group names. An attribute without a group name ends in a bare slash, as in
// "Finish/"; a missing key looks the same as an empty text.
QStringList NamesIn(const QJsonArray &attributes)
{
    QStringList names;
    for (const QJsonValue &value : attributes) {
        const QJsonObject attribute = value.toObject();
        names.append(attribute.value("name").toString() + QLatin1Char('/') + attribute.value("groupName").toString());
    }
    return names;
}

} // namespace

// The fixture builds a fresh server, database and set of logins for each test and backend, so a
// test may change rows, drop tables or take the database away without touching the next one. The
// tests are mostly tables of RouteCase rows given to RunCases.
class AttributeRoutes : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        QString error;
        // The database has to be chosen before anything is inserted, because Db is the connection
        // the server itself uses: rows written through it are the ones the routes read.
        ASSERT_TRUE(Server.useDatabase(GetParam(), &error)) << error.toStdString();
        Db = Server.database();

        InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P1"}, {"Name", "Bolt"}});
        // The space in the ID is there for the percent-encoding case, where key=P%202 must find
        // this part.
        InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P 2"}, {"Name", "Nut"}});
        InsertFixtureRow(*Db, "VL_Products", {{"ID", "PR1"}, {"Name", "Bike"}});
        InsertFixtureRow(*Db, "VL_PartAttributeGroups", {{"ID", "PG1"}, {"Name", "Sizes"}});
        InsertFixtureRow(*Db, "VL_ProductAttributeGroups", {{"ID", "QG1"}, {"Name", "Looks"}});
        AddAttribute("A1", "parts", "P1", "thread", "PG1");
        AddAttribute("A2", "parts", "P1", "Colour", "PG1");
        // No row is inserted for the group PG-gone. The attribute therefore refers to a group that
        // cannot be found, which must neither hide it from a listing nor block changes to its
        // other fields.
        AddAttribute("A3", "parts", "P1", "Finish", "PG-gone");
        // Differs from A2's "Colour" in case and by a trailing space, and belongs to another part.
        // The names route must fold the two into one name. The empty group ID keeps it out of the
        // names listed for PG1.
        AddAttribute("A 4", "parts", "P 2", "colour ", "");
        AddAttribute("A5", "products", "PR1", "Gloss", "QG1");

        // The rights cover parts only, so the same users also serve for refusals on products: vera
        // may view parts, eddie may view and change them, and nina has no group and so no rights.
        AddUser("vera", "viewers", Rights(true, false));
        AddUser("eddie", "editors", Rights(true, true));
        AddUser("nina", QString(), {});
        Server.config().authToken = QString::fromLatin1(AdminKey);
        // The users must be stored by now and the server must be running before the logins below,
        // since Login is a real request to /api/login.
        ASSERT_TRUE(Server.start(&error)) << error.toStdString();
        // The keys are the roles that cases name, while refusals speak of the user: a case for
        // "viewer" expects "vera may not ...", one for "nobody" expects "nina may not ...".
        Tokens.insert("viewer", Login("vera"));
        Tokens.insert("editor", Login("eddie"));
        Tokens.insert("nobody", Login("nina"));
        Tokens.insert(AdminKey, AdminKey);
    }

    // A user in a group of its own with these rights on parts (no group when empty).
    void AddUser(const QString &name, const QString &groupName, const CDBTableRights &partRights)
    {
        QString error;
        CDBRecord_User user;
        user.UserName = name;
        user.DisplayName = name;
        user.PasswordHash = hashPassword(Password, 1000);
        // With an empty group name the user is stored without any group and partRights is ignored,
        // which is how nina ends up with no rights.
        if (!groupName.isEmpty()) {
            CDBRecord_UserGroup group;
            group.GroupName = groupName;
            group.Permissions.append(CDBGroupPermission{QStringLiteral("parts"), partRights});
            // The group is stored first, and the user is then tied to it by its name alone.
            ASSERT_EQ(::AddGroup(*Db, group, error), DBResult::Done) << error.toStdString();
            user.Groups.append(groupName);
        }
        // The leading :: is needed: inside the class, AddUser means this method and hides the free
        // function that writes the record.
        ASSERT_EQ(::AddUser(*Db, user, error), DBResult::Done) << error.toStdString();
    }

    // Logs in over HTTPS without a token and returns the one the server issues. A failed login is
    // recorded as a test failure but does not stop the test; the token is then likely empty, and
    // the cases that use it get answers for someone not logged in.
    QByteArray Login(const QString &name)
    {
        const QJsonObject body{{"userName", name}, {"password", Password}};
        const HttpReply reply =
            Send(QByteArray(), "POST", "/api/login", QJsonDocument(body).toJson(QJsonDocument::Compact));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json().value("token").toString().toLatin1();
    }

    // Goes through the access class rather than a raw row. Insert accepts the group ID as given,
    // which is what lets SetUp store A3 with a group that does not exist; the checks on groups
    // belong to the routes.
    void AddAttribute(const QString &id, const QString &ownerTable, const QString &ownerId, const QString &name,
                      const QString &groupId)
    {
        QString error;
        ASSERT_EQ(CDBAccess_Attributes::Insert(*Db, Attribute(id, ownerTable, ownerId, name, groupId), error),
                  DBResult::Done)
            << error.toStdString();
    }

    // Puts the token first, unlike TestServer::send, which takes it third. Both are byte arrays,
    // so a swapped order would still compile. Without a body argument a null body is passed, which
    // means none is sent.
    HttpReply Send(const QByteArray &token, const QByteArray &method, const QByteArray &path,
                   const QByteArray &body = QByteArray())
    {
        return Server.send(method, path, token, body);
    }

    // Runs the rows in order against the same server and database, so a row sees what earlier rows
    // changed: the second DELETE of "A 4" gets a 404 because the first one succeeded.
    void RunCases(const QList<RouteCase> &cases)
    {
        for (const RouteCase &c : cases) {
            // Adds the row's name to any failure in this round, including those raised inside
            // check, whose line numbers alone would not tell which row failed.
            SCOPED_TRACE(c.name);
            const HttpReply reply = Send(Tokens.value(c.token), c.method, c.path, c.body);
            // A wrong status ends this list, since later rows may build on this one. It leaves
            // RunCases only; the calling test goes on with its next statement.
            ASSERT_EQ(reply.status, c.status) << reply.error.toStdString() << reply.body.toStdString();
            if (c.status >= 400) {
                EXPECT_EQ(reply.errorMessage().toStdString(), c.message.toStdString());
            }
            if (c.check)
                c.check(reply.json());
        }
    }

    // Runs raw SQL on the server's own connection, so a dropped table is gone for the next
    // request.
    void Run(const QString &sql)
    {
        const CDBQueryResult result = Db->Exec(sql);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    }

    TestServer Server;
    IDatabaseConnection *Db = nullptr; // the server's
    QHash<QByteArray, QByteArray> Tokens;
};
CATALOGUE_ON_EVERY_BACKEND(AttributeRoutes);

// The rows fix the order of the checks: login, then query, then rights. A bad query without a
// token gets 401, and one from nina, who has no rights, gets 400 rather than 403. An owner or a
// group that matches nothing is no error but an empty list.
TEST_P(AttributeRoutes, ListingAttributesAndNames)
{
    const QString sayWhose = QStringLiteral("Say whose attributes: ?table=parts (or products) &key=<its ID>.");
    const QString sayWhoseNames = QStringLiteral("Say whose attribute names: ?table=parts or ?table=products.");
    RunCases({
        {"no token before the query", {}, "GET", "/api/attributes?table=Parts", {}, 401, "You are not logged in."},
        {"no key", "viewer", "GET", "/api/attributes?table=parts", {}, 400, sayWhose},
        {"owner table with a capital", "viewer", "GET", "/api/attributes?table=Parts&key=P1", {}, 400, sayWhose},
        {"the query is checked before the rights",
         "nobody",
         "GET",
         "/api/attributes?table=machines&key=M1",
         {},
         400,
         sayWhose},
        {"no right to view", "nobody", "GET", "/api/attributes?table=parts&key=P1", {}, 403, "nina may not view parts."},
        {"another owner kind",
         "viewer",
         "GET",
         "/api/attributes?table=products&key=PR1",
         {},
         403,
         "vera may not view products."},
        {"a part's attributes with their group names",
         "viewer",
         "GET",
         "/api/attributes?table=parts&key=P1",
         {},
         200,
         {},
         [](const QJsonObject &json) {
             const QJsonArray list = json.value("attributes").toArray();
             // A3 stays in the list although its group PG-gone has no row; it just has no group
             // name.
             EXPECT_EQ(NamesIn(list), (QStringList{"Colour/Sizes", "Finish/", "thread/Sizes"}));
             EXPECT_EQ(list.at(0).toObject().value("ownerTable").toString(), "parts");
             EXPECT_EQ(list.at(0).toObject().value("groupId").toString(), "PG1");
         }},
        {"a percent-encoded key",
         "viewer",
         "GET",
         "/api/attributes?table=parts&key=P%202",
         {},
         200,
         {},
         [](const QJsonObject &json) {
             // The key arrives decoded as "P 2", and the name comes back as stored, trailing space
             // included.
             EXPECT_EQ(NamesIn(json.value("attributes").toArray()), QStringList{"colour /"});
         }},
        {"no such owner",
         "viewer",
         "GET",
         "/api/attributes?table=parts&key=nothing",
         {},
         200,
         {},
         [](const QJsonObject &json) { EXPECT_EQ(json.value("attributes").toArray(), QJsonArray()); }},
        {"names: no token", {}, "GET", "/api/attribute-names?table=parts", {}, 401, "You are not logged in."},
        {"names: no table", "viewer", "GET", "/api/attribute-names", {}, 400, sayWhoseNames},
        {"names: owner table with a capital",
         "nobody",
         "GET",
         "/api/attribute-names?table=Parts",
         {},
         400,
         sayWhoseNames},
        {"names: no right",
         "viewer",
         "GET",
         "/api/attribute-names?table=products",
         {},
         403,
         "vera may not view products."},
        {"names: one written form each, case-blind",
         "viewer",
         "GET",
         "/api/attribute-names?table=parts",
         {},
         200,
         {},
         [](const QJsonObject &json) {
             const QJsonArray names = json.value("names").toArray();
             // Parts have four attributes but three names, because "Colour" and "colour " count as
             // one.
             ASSERT_EQ(names.size(), 3) << QJsonDocument(json).toJson().toStdString();
             // Either spelling may stand for the pair, so case is levelled before comparing. The
             // trailing space must be gone, though: "colour " would still differ from "colour".
             EXPECT_EQ(names.at(0).toString().toLower(), "colour");
             EXPECT_EQ(names.at(1).toString(), "Finish");
             EXPECT_EQ(names.at(2).toString(), "thread");
         }},
        {"names of one group",
         "viewer",
         "GET",
         "/api/attribute-names?table=parts&group=PG1",
         {},
         200,
         {},
         [](const QJsonObject &json) {
             // Only A1 and A2 are in PG1. "Finish" has another group and "colour " has none, so
             // the exact spelling "Colour" is certain here.
             EXPECT_EQ(json.value("names").toArray(), QJsonArray({"Colour", "thread"}));
         }},
        {"names of a group nobody uses",
         "viewer",
         "GET",
         "/api/attribute-names?table=parts&group=QG1",
         {},
         200,
         {},
         [](const QJsonObject &json) { EXPECT_EQ(json.value("names").toArray(), QJsonArray()); }},
        {"names with the admin key",
         AdminKey,
         "GET",
         "/api/attribute-names?table=products",
         {},
         200,
         {},
         [](const QJsonObject &json) { EXPECT_EQ(json.value("names").toArray(), QJsonArray({"Gloss"})); }},
    });
}

// The order the rows pin down is login, shape of the body, owner table and name, rights, and last
// what the database knows: owner, group and ID. So nina gets 403 for the unknown part P9, while
// eddie gets 404. IDs are shared by both owner kinds: A5 belongs to a product, yet a part's
// attribute cannot take it.
TEST_P(AttributeRoutes, AddingAnAttribute)
{
    // The answer's date has whole seconds, so it can lie up to a second before the request. A post
    // at 12:00:00.7 may be dated 12:00:00, which is still later than 11:59:59.7.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    RunCases({
        {"no token", {}, "POST", "/api/attributes", R"({"ownerTable":"parts"})", 401, "You are not logged in."},
        {"not an object", "editor", "POST", "/api/attributes", "[1]", 400, "the request body must be a JSON object"},
        {"a number for a text", "editor", "POST", "/api/attributes", R"({"ownerTable":"parts","name":5})", 400,
         "\"name\" must be a string."},
        {"a wrong owner table even without rights", "nobody", "POST", "/api/attributes",
         R"({"ownerTable":"widgets","ownerId":"W1","name":"Colour"})", 400,
         "An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\")."},
        {"a blank name even without rights", "nobody", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P1","name":" "})", 400, "Name is required."},
        {"no right to change the owner kind", "nobody", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P9","name":"Colour"})", 403, "nina may not change parts."},
        {"viewing is not enough", "viewer", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P1","name":"Colour"})", 403, "vera may not change parts."},
        {"no such owner, after the checks", "editor", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P9","name":"Colour"})", 404,
         "There is no record P9 in parts to give the attribute to."},
        {"a product group for a part", "editor", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P1","name":"Colour","groupId":"QG1"})", 400,
         "There is no part attribute group QG1."},
        {"a part group for a product", AdminKey, "POST", "/api/attributes",
         R"({"ownerTable":"products","ownerId":"PR1","name":"Colour","groupId":"PG1"})", 400,
         "There is no product attribute group PG1."},
        {"an ID a product attribute has", "editor", "POST", "/api/attributes",
         R"({"id":"A5","ownerTable":"parts","ownerId":"P1","name":"Colour"})", 409,
         "There already is an attribute A5."},
        {"added with a new ID and the server's time",
         "editor",
         "POST",
         "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P1","name":"Pitch","value":"1.25","groupId":"PG1",
             "dateAdded":"1999-01-01T00:00:00Z"})",
         201,
         {},
         [before](const QJsonObject &json) {
             // 36 characters is the length of a UUID with its hyphens but without braces; with
             // braces it would be 38.
             EXPECT_EQ(json.value("id").toString().size(), 36);
             EXPECT_FALSE(json.value("id").toString().contains('{'));
             EXPECT_EQ(json.value("groupName").toString(), "Sizes");
             EXPECT_EQ(json.value("value").toString(), "1.25");
             const QString date = json.value("dateAdded").toString();
             EXPECT_TRUE(date.endsWith('Z')) << date.toStdString();
             // The body sends a date in 1999, so this fails unless the server puts its own time in
             // its place.
             EXPECT_GE(QDateTime::fromString(date, Qt::ISODate), before);
         }},
        {"a product attribute with the admin key",
         AdminKey,
         "POST",
         "/api/attributes",
         R"({"id":"B1","ownerTable":"products","ownerId":"PR1","name":"Seat","groupId":"QG1"})",
         201,
         {},
         [](const QJsonObject &json) {
             // An ID that is sent and still free is kept; only a missing one is made up by the
             // server.
             EXPECT_EQ(json.value("id").toString(), "B1");
             EXPECT_EQ(json.value("groupName").toString(), "Looks");
         }},
    });
    const HttpReply list = Send(Tokens.value("viewer"), "GET", "/api/attributes?table=parts&key=P1");
    // Of the posts for P1 just "Pitch" got in. The refused ones were named "Colour", so a row
    // stored in spite of its error would appear here as a second Colour.
    EXPECT_EQ(NamesIn(list.json().value("attributes").toArray()),
              (QStringList{"Colour/Sizes", "Finish/", "Pitch/Sizes", "thread/Sizes"}));
}

// The attribute is looked up before the rights are checked, because its stored owner kind decides
// which right is needed: eddie may change A1 of a part but not A5 of a product. An unknown ID is
// thus a 404 even for nina. The rows share one database, and the listing at the end checks their
// combined effect.
TEST_P(AttributeRoutes, ChangingAndDeletingAnAttribute)
{
    // One sentence serves four fields, and a JSON null counts as not being text, just as a number
    // does.
    const QString mustBeText = QStringLiteral("name, value, description and groupId must be text.");
    RunCases({
        {"no token", {}, "PUT", "/api/attributes/A1", R"({"value":"M8"})", 401, "You are not logged in."},
        {"a missing ID before the rights", "nobody", "PUT", "/api/attributes/ZZ", R"({"value":"M8"})", 404,
         "There is no attribute ZZ."},
        {"no right to change", "nobody", "PUT", "/api/attributes/A1", R"({"value":"M8"})", 403,
         "nina may not change parts."},
        {"the owner kind decides", "editor", "PUT", "/api/attributes/A5", R"({"value":"high"})", 403,
         "eddie may not change products."},
        {"a null name", "editor", "PUT", "/api/attributes/A1", R"({"name":null})", 400, mustBeText},
        {"a number for the group", "editor", "PUT", "/api/attributes/A1", R"({"value":"x","groupId":3})", 400,
         mustBeText},
        {"an empty name", "editor", "PUT", "/api/attributes/A1", R"({"name":""})", 400, "Name is required."},
        {"a group of the other kind", "editor", "PUT", "/api/attributes/A1", R"({"groupId":"QG1"})", 400,
         "There is no part attribute group QG1."},
        {"only the value changes",
         "editor",
         "PUT",
         "/api/attributes/A1",
         R"({"value":"M8","id":"other","ownerId":"P 2","ownerTable":"products","dateAdded":"x"})",
         200,
         {},
         [](const QJsonObject &json) {
             // The body also sends another id, ownerId, ownerTable and an unreadable date. These
             // are ignored, not refused, so an attribute cannot move to another owner this way.
             // The name was not sent and keeps its value.
             EXPECT_EQ(json.value("id").toString(), "A1");
             EXPECT_EQ(json.value("name").toString(), "thread");
             EXPECT_EQ(json.value("value").toString(), "M8");
             EXPECT_EQ(json.value("ownerId").toString(), "P1");
             EXPECT_EQ(json.value("ownerTable").toString(), "parts");
             EXPECT_EQ(json.value("dateAdded").toString(), "2024-03-01T10:00:00Z");
             EXPECT_EQ(json.value("groupName").toString(), "Sizes");
         }},
        {"out of its group",
         "editor",
         "PUT",
         "/api/attributes/A2",
         R"({"groupId":""})",
         200,
         {},
         [](const QJsonObject &json) {
             // An empty groupId takes the attribute out of its group, whereas leaving the key out,
             // as in the case before, keeps the group.
             EXPECT_EQ(json.value("groupId").toString(), "");
             EXPECT_EQ(json.value("groupName").toString(), "");
         }},
        {"a stored group that is gone is let through",
         "editor",
         "PUT",
         "/api/attributes/A3",
         R"({"description":"matt"})",
         200,
         {},
         [](const QJsonObject &json) {
             // A group is refused as unknown when the body names it. Here just the description is
             // sent, so the dangling PG-gone stays as it is; the next case sends the same ID and
             // gets 400.
             EXPECT_EQ(json.value("groupId").toString(), "PG-gone");
             EXPECT_EQ(json.value("groupName").toString(), "");
         }},
        {"but not when it is sent", "editor", "PUT", "/api/attributes/A3", R"({"groupId":"PG-gone"})", 400,
         "There is no part attribute group PG-gone."},
        {"delete: no token", {}, "DELETE", "/api/attributes/A1", QByteArray(), 401, "You are not logged in."},
        {"delete: a missing ID before the rights", "nobody", "DELETE", "/api/attributes/ZZ", QByteArray(), 404,
         "There is no attribute ZZ."},
        {"delete: no right", "viewer", "DELETE", "/api/attributes/A1", QByteArray(), 403, "vera may not change parts."},
        {"delete: the ID of the path",
         "editor",
         "DELETE",
         "/api/attributes/A%204",
         QByteArray(),
         200,
         {},
         [](const QJsonObject &json) {
             // The whole answer is compared, so it may hold nothing but the deleted ID, in its
             // decoded form.
             EXPECT_EQ(json, QJsonObject({{"deleted", "A 4"}}));
         }},
        {"delete: gone", "editor", "DELETE", "/api/attributes/A%204", QByteArray(), 404, "There is no attribute A 4."},
    });
    const HttpReply list = Send(Tokens.value("viewer"), "GET", "/api/attributes?table=parts&key=P1");
    const QJsonArray attributes = list.json().value("attributes").toArray();
    // A1 survives the refused deletes and keeps its group, A2 has lost its group, and A3 is still
    // listed.
    EXPECT_EQ(NamesIn(attributes), (QStringList{"Colour/", "Finish/", "thread/Sizes"}));
    // Index 1 is "Finish", the attribute A3 whose description was changed above.
    EXPECT_EQ(attributes.at(1).toObject().value("description").toString(), "matt");
}

// Breaks the database in two steps, the group table first and the attribute table second, since
// with the attributes gone a listing would fail before any group is looked up. Clients get one
// general sentence; the details go to the log.
TEST_P(AttributeRoutes, DatabaseFailuresAreLoggedAndAnsweredWithoutDetail)
{
    // Created before the first failing request, so that the lines checked below are captured.
    LogCapture log;
    Run("DROP TABLE VL_PartAttributeGroups");
    // A failed group lookup while listing is only logged.
    RunCases(
        {{"group lookup fails",
          "viewer",
          "GET",
          "/api/attributes?table=parts&key=P1",
          {},
          200,
          {},
          [](const QJsonObject &json) {
              EXPECT_EQ(NamesIn(json.value("attributes").toArray()), (QStringList{"Colour/", "Finish/", "thread/"}));
          }}});
    // A1 and A2 are both in PG1 but leave one log line, so a listing looks up each group once, not
    // once per attribute.
    EXPECT_EQ(log.matching("looking up attribute group PG1 failed: ").size(), 1);
    EXPECT_EQ(log.matching("looking up attribute group PG-gone failed: ").size(), 1);

    // Writing is stricter than listing: a group that cannot be looked up is a 500. A1 is in PG1,
    // so even a PUT that sends just a value fails without the group table.
    RunCases({
        {"adding with a group", "editor", "POST", "/api/attributes",
         R"({"ownerTable":"parts","ownerId":"P1","name":"x","groupId":"PG1"})", 500,
         "The attribute could not be stored."},
        {"changing with a group", "editor", "PUT", "/api/attributes/A1", R"({"value":"x"})", 500,
         "The attribute could not be stored."},
    });
    // The part P1 still exists and the last body below names no group, so that post gets past
    // those checks and fails at the attribute table itself.
    Run("DROP TABLE VL_PartAttributes");
    RunCases({
        {"listing", "viewer", "GET", "/api/attributes?table=parts&key=P1", {}, 500, "The attributes could not be read."},
        {"names", "viewer", "GET", "/api/attribute-names?table=parts", {}, 500, "The attribute names could not be read."},
        {"loading", "editor", "DELETE", "/api/attributes/A1", QByteArray(), 500, "The attribute could not be read."},
        {"adding", "editor", "POST", "/api/attributes", R"({"ownerTable":"parts","ownerId":"P1","name":"x"})", 500,
         "The attribute could not be stored."},
    });
    // The database's own words, after the server's.
    const QString listingFailed = log.matching("listing attributes failed: ").join('\n');
    // SQLite and PostgreSQL word a missing table differently, so the expected text depends on the
    // backend under test.
    EXPECT_TRUE(listingFailed.contains(MissingTableText(GetParam(), "VL_PartAttributes")))
        << listingFailed.toStdString();
    EXPECT_TRUE(log.contains("listing attribute names failed: "));
    EXPECT_TRUE(log.contains("loading attribute A1 failed: "));
    // The posted bodies carry no ID, so the test cannot know one and matches just the start of the
    // line.
    EXPECT_TRUE(log.contains("adding attribute "));
}

TEST_P(AttributeRoutes, NoDatabaseIsAnswered503AfterTheChecks)
{
    // Taken away after SetUp, which needed the database for its rows and logins. A wrong owner
    // table can be judged from the body alone and still gets its 400; requests that need stored
    // data get 503.
    Server.api().setDatabase(nullptr);
    RunCases({
        {"listing",
         AdminKey,
         "GET",
         "/api/attributes?table=parts&key=P1",
         {},
         503,
         "no database is configured on this server"},
        {"a wrong owner table first", AdminKey, "POST", "/api/attributes", R"({"ownerTable":"x"})", 400,
         "An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\")."},
        {"changing", AdminKey, "PUT", "/api/attributes/A1", R"({})", 503, "no database is configured on this server"},
    });
}
