/*
 * Sends HTTP requests to the routes of records that belong to another record, and checks status,
 * message and stored rows. A table of types carries an owner, a valid body and one field to change
 * for each type, so the general tests run one body of checks over the table, while the tests of
 * single rules pick a type by its index. The base fixture seeds the owners and hands out tokens
 * with narrow rights, which lets a status code show which check spoke first. A second fixture
 * restarts the server with a further route on the address table whose hooks report back to the
 * test. Most tests remove the rows they add, because lists are compared with exact contents.
 */
#include "recordserver.h"
#include "registeredcases.h"

#include "server/catalogue/address.h"
#include "server/records/collections.h"
#include "server/records/ownedroutes.h"
#include "support/logcapture.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

// One registered owned type: an owner it may belong to, the body of a record of it, and a
// field that a change alters.
struct OwnedType
{
    // Base of each request target: listPath adds the owner query to it, onePath adds a slash and
    // the ID, and an add posts to it as it stands.
    QByteArray path;
    // Used in two ways: as the key of the row array in a list answer, and as the name by which
    // FindCollection looks up the owner tables the type takes. It must fit both.
    QString jsonKey;
    // The wording the server's messages use for one record, compared letter for letter, as in
    // "There is no made part X." Three order line types share the same wording, so it does not
    // identify a type.
    QString singular;
    QString ownerTable;
    // Must be the ID of a row that SetUp seeds in ownerTable, as an add for an unknown owner is
    // answered 404.
    QString ownerId;
    // The body without its owner: bodyOf adds ownerTable and ownerId. Numbers are written as text,
    // since the routes refuse a JSON number where they expect a string.
    QJsonObject fields;
    // Must name a text field, because one test sends the number 5 in it and expects a refusal. It
    // need not occur in fields: a contact is added without a phone and gets one by the change.
    QString changedKey;
    QString changedValue;
    // An owner table the type does not take.
    QString wrongOwner = QStringLiteral("jobs");
    // Whether its list answers keys of its own beside the rows.
    bool listKeysOfItsOwn = false;
};

// The order matters to the tests that index this table: 0 is addresses, 1 contacts, 2 product
// parts, 3 part suppliers and 6 product components. Put new types after those. The chosen owner
// must have no rows of the type after SetUp, since a list is expected to hold just the one row
// added. Entries that set the last flag have to spell out wrongOwner too, because the values are
// given by position.
const OwnedType OwnedTypes[] = {
    {"/api/addresses",
     "addresses",
     "address",
     "customers",
     "C1",
     {{"label", "Works"}, {"city", "Leeds"}},
     "city",
     "York"},
    {"/api/contacts", "contacts", "contact", "suppliers", "S1", {{"name", "Ann Lee"}}, "phone", "0113 496 0000"},
    {"/api/product-parts",
     "productParts",
     "product part",
     "products",
     "PR1",
     {{"partId", "P1"}, {"quantity", "2"}},
     "quantity",
     "3"},
    {"/api/part-suppliers",
     "partSuppliers",
     "supplier of a part",
     "parts",
     "P1",
     {{"supplierId", "S1"}, {"packQuantity", "10"}, {"packPrice", "5.00"}},
     "notes",
     "by post"},
    {"/api/product-suppliers",
     "productSuppliers",
     "supplier of a product",
     "products",
     "PR1",
     {{"supplierId", "S1"}, {"price", "9.50"}},
     "price",
     "8.00"},
    {"/api/product-variants",
     "productVariants",
     "variant of a product",
     "products",
     "PR1",
     {{"attributes", "Colour=Red"}},
     "notes",
     "bright"},
    {"/api/product-components",
     "productComponents",
     "product in a product",
     "products",
     "PR1",
     {{"componentId", "PR2"}, {"quantity", "1"}},
     "quantity",
     "2"},
    {"/api/machine-group-attributes",
     "machineGroupAttributes",
     "group attribute",
     "machineGroups",
     "MG1",
     {{"name", "Voltage"}},
     "description",
     "mains"},
    {"/api/machine-attributes",
     "machineAttributes",
     "machine attribute",
     "machines",
     "MC1",
     {{"name", "Speed"}, {"value", "1200"}},
     "value",
     "1500"},
    {"/api/job-template-lines",
     "jobTemplateLines",
     "assembly of a job template",
     "jobTemplates",
     "JT1",
     {{"templateId", "T1"}, {"quantity", "2"}, {"count", "3"}},
     "quantity",
     "5"},
    // T3 has no rows yet: its lists hold only what a test adds.
    {"/api/assembly-template-outputs",
     "assemblyTemplateOutputs",
     "made part",
     "assemblyTemplates",
     "T3",
     {{"partId", "P5"}, {"quantity", "2"}},
     "quantity",
     "4"},
    {"/api/assembly-template-substitutes",
     "assemblyTemplateSubstitutes",
     "substitute",
     "assemblyTemplates",
     "T1",
     {{"partId", "P2"}, {"substituteId", "P5"}},
     "notes",
     "only in a pinch"},
    {"/api/assembly-template-parts",
     "assemblyTemplateParts",
     "template part",
     "assemblyTemplates",
     "T3",
     {{"partId", "P4"}, {"quantity", "2"}},
     "quantity",
     "3"},
    {"/api/customer-order-lines",
     "customerOrderLines",
     "order line",
     "customerOrders",
     "CO1",
     {{"productId", "PR1"}, {"quantity", "2"}, {"unitPrice", "4.99"}},
     "quantity",
     "3"},
    {"/api/purchase-order-lines",
     "purchaseOrderLines",
     "order line",
     "purchaseOrders",
     "PO1",
     {{"partId", "P1"}, {"quantity", "2"}},
     "notes",
     "by post"},
    {"/api/purchase-order-product-lines",
     "purchaseOrderProductLines",
     "order line",
     "purchaseOrders",
     "PO1",
     {{"productId", "PR1"}, {"quantity", "2"}},
     "quantity",
     "4"},
    {"/api/job-required-attributes",
     "jobRequiredAttributes",
     "required attribute",
     "assemblies",
     "AS1",
     {{"name", "Colour"}, {"value", "Red"}},
     "value",
     "Blue"},
    {"/api/job-preferred-attributes",
     "jobPreferredAttributes",
     "preferred attribute",
     "assemblies",
     "AS1",
     {{"name", "Finish"}, {"value", "Matt"}},
     "value",
     "Gloss"},
    {"/api/machine-requirements",
     "machineRequirements",
     "required machine attribute",
     "parts",
     "P1",
     {{"name", "Voltage"}, {"value", "400"}},
     "value",
     "230"},
    {"/api/template-machines",
     "templateMachines",
     "machine model of a template",
     "assemblyTemplates",
     "T3",
     {{"machineModel", "P-200"}, {"setupHours", "1"}},
     "runHours",
     "2",
     "jobs",
     true},
    {"/api/template-waste",
     "templateWaste",
     "expected waste of a template",
     "assemblyTemplates",
     "T3",
     {{"wasteTypeId", "WT1"}, {"quantity", "1.5"}},
     "quantity",
     "2",
     "jobs",
     true},
    {"/api/job-machines",
     "jobMachines",
     "machine of an assembly",
     "assemblies",
     "AS1",
     {{"machineId", "MC1"}, {"setupHours", "1"}},
     "runHours",
     "2.5",
     "manufacturers",
     true},
    {"/api/job-waste",
     "jobWaste",
     "waste",
     "assemblies",
     "AS1",
     {{"wasteTypeId", "WT1"}, {"quantity", "2"}},
     "quantity",
     "3",
     "manufacturers",
     true},
};

// A well-formed date that differs from the present, sent in add and change bodies. If it came back
// in an answer, the server would have taken the caller's date in place of its own.
const QString OwnedOldDate = QStringLiteral("1999-01-01T00:00:00Z");

using testsupport::jsonText;

// Copies the type's fields and sets the owner last, so the shared table entry is not altered. The
// owner is a parameter so that a test can name a table the type does not take, an ID that does not
// exist, or a second valid owner.
QJsonObject bodyOf(const OwnedType &type, const QString &ownerTable, const QString &ownerId)
{
    QJsonObject body = type.fields;
    body.insert(QStringLiteral("ownerTable"), ownerTable);
    body.insert(QStringLiteral("ownerId"), ownerId);
    return body;
}

QJsonObject bodyOf(const OwnedType &type)
{
    return bodyOf(type, type.ownerTable, type.ownerId);
}

// Joins the values without percent-encoding them, so a key with reserved characters must arrive
// encoded: the test for a blank owner passes "%20%20" and not two spaces. An empty key gives
// "&key=" with nothing after it, which the server treats as no owner named.
QByteArray listPath(const OwnedType &type, const QString &table, const QString &key)
{
    return type.path + "?table=" + table.toUtf8() + "&key=" + key.toUtf8();
}

// The ID goes into the path unencoded. The IDs used here, UUIDs and short names such as X-1, need
// no encoding.
QByteArray onePath(const OwnedType &type, const QString &id)
{
    return type.path + '/' + id.toUtf8();
}

// The owners the types of the table belong to, and a second product to put in one.
class OwnedRoutesTest : public RecordRoutesTest
{
protected:
    // The base runs first because it provides the server used below. A skip or a fatal failure
    // there ends only the base's own function, so it has to be asked for here, or the seeding
    // would go on without a usable server.
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two users for each owner collection log in from this one address.
        server->api().sessionStore().attemptLimit() = LoginAttemptLimit(1000, LoginAttemptLimit::defaultWindowMs);
        // The limit on login attempts is raised before this first login, and the token is needed
        // by the seeding just below, so these steps keep their order.
        clerkToken = clerk();
        using testsupport::part, testsupport::assemblyTemplate, testsupport::templatePart;
        // Rows come after the rows they name: P1 before template T1, C1 before order CO1, S1
        // before order PO1, and both T1 and J1 before assembly AS1. Keep to this when adding a
        // row. The wrapper stops SetUp at a failed seed, which would otherwise surface as
        // confusing 404 answers in the tests.
        ASSERT_NO_FATAL_FAILURE(seed(
            {
                {"/api/manufacturers", {{"id", "M1"}, {"name", "Maker"}}},
                {"/api/customers", {{"id", "C1"}, {"name", "Acme"}}},
                {"/api/suppliers", {{"id", "S1"}, {"name", "Bolts Ltd"}}},
                part("P1", "Bolt", {{"unit", "pcs"}}),
                {"/api/products", {{"id", "PR1"}, {"name", "Lamp"}}},
                {"/api/products", {{"id", "PR2"}, {"name", "Shade"}}},
                part("P2", "Nut", {{"unit", "pcs"}}),
                {"/api/products", {{"id", "PR3"}, {"name", "Stand"}}},
                {"/api/machine-groups", {{"id", "MG1"}, {"name", "Presses"}}},
                {"/api/machines", {{"id", "MC1"}, {"name", "Lathe"}}},
                {"/api/machine-groups", {{"id", "MG2"}, {"name", "Saws"}}},
                {"/api/machines", {{"id", "MC2"}, {"name", "Mill"}}},
                part("P3", "Washer"),
                part("P4", "Pin"),
                part("P5", "Offcut"),
                assemblyTemplate("T1", "Bolt build", "P1"),
                assemblyTemplate("T2", "Washer build", "P3"),
                assemblyTemplate("T3", "Old bolt build", "P1"),
                templatePart("T1", "P2", "1"),
                templatePart("T2", "P2", "1"),
                {"/api/job-templates", {{"id", "JT1"}, {"name", "Weekly"}}},
                {"/api/job-templates", {{"id", "JT2"}, {"name", "Monthly"}}},
                {"/api/customer-orders", {{"id", "CO1"}, {"name", "Spring"}, {"customerId", "C1"}}},
                {"/api/customer-orders", {{"id", "CO2"}, {"name", "Autumn"}, {"customerId", "C1"}}},
                {"/api/purchase-orders", {{"id", "PO1"}, {"name", "Bolts in"}, {"supplierId", "S1"}}},
                {"/api/purchase-orders", {{"id", "PO2"}, {"name", "More bolts"}, {"supplierId", "S1"}}},
                {"/api/machines", {{"id", "MC3"}, {"name", "Press"}, {"model", "P-200"}}},
                {"/api/waste-types", {{"id", "WT1"}, {"name", "Swarf"}, {"unit", "kg"}}},
                testsupport::job("J1", "Batch"),
                testsupport::assembly("AS1", "First run", "T1", "2", "J1"),
                testsupport::assembly("AS2", "Second run", "T1", "1"),
            },
            clerkToken));
        // A template from before templates said what they make.
        run(QStringLiteral("DELETE FROM VL_AssemblyTemplateOutputs WHERE TemplateID = 'T3'"));
    }

    // Takes an object, so the body sent is well-formed JSON. A test that needs something else,
    // such as the array "[1]", calls send with the raw text.
    HttpReply post(const QByteArray &path, const QByteArray &token, const QJsonObject &body)
    {
        return send("POST", path, token, jsonText(body));
    }
    HttpReply put(const QByteArray &path, const QByteArray &token, const QJsonObject &body)
    {
        return send("PUT", path, token, jsonText(body));
    }
    HttpReply remove(const QByteArray &path, const QByteArray &token) { return send("DELETE", path, token); }

    // A user whose only rights are these on one area, made once per name.
    QByteArray userOn(const QString &name, const QString &area, bool read, bool change)
    {
        // The name alone is the key: a second call with the same name and other rights gets the
        // first user's token back, and its rights arguments are ignored. Callers therefore put the
        // kind of right in the name, as in "customers-viewer" and "customers-clerk". Keeping the
        // token also avoids making the same user twice when several types share an owner table.
        if (!tokens.contains(name))
            tokens.insert(name, userWith(name, QJsonArray{rights(area, read, false, change, false)}));
        return tokens.value(name);
    }
    // May view and change the owner table and nothing else: no right on the owned type.
    QByteArray ownerClerk(const QString &ownerTable)
    {
        // The user name is built from the table, so a refusal can be predicted word for word: for
        // customers it starts with "customers-clerk may not".
        return userOn(ownerTable + QStringLiteral("-clerk"), ownerTable, true, true);
    }

    // Adds a record of the type as the clerk; its ID.
    QString added(const OwnedType &type, QJsonObject body)
    {
        // Uses EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that
        // returns a value. After a failed add the caller goes on with an empty ID, so look at this
        // failure first when later ones follow it.
        const HttpReply reply = post(type.path, clerkToken, body);
        EXPECT_EQ(reply.status, 201) << type.path.constData() << ": " << reply.body.constData();
        return reply.json().value(QStringLiteral("id")).toString();
    }

    // Set before the seeding and used by it. The derived fixture replaces it after its restart, so
    // read it at the time of a request and do not keep a copy from before.
    QByteArray clerkToken;
    // Tokens by user name for the length of one test, since the framework builds a new fixture
    // object for each test. The derived fixture restarts the server while this is still empty, so
    // no ended session stays in it.
    QHash<QString, QByteArray> tokens;
};

// Takes each type through its whole life with a user whose one right is on the owner table. Since
// every step succeeds with that token, the test shows that no right on the owned type itself is
// asked for.
TEST_P(OwnedRoutesTest, EveryTypeIsAddedListedChangedAndDeletedThroughItsOwnersRights)
{
    // The add sends no ID, so the server has to make one: a UUID in lower case, without braces.
    // Upper case letters would not match.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    static const QRegularExpression utcSeconds(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    // Waste is stamped to the millisecond, as the stock changes it makes.
    static const QRegularExpression utcMilliseconds(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    for (const OwnedType &type : RegisteredCases(OwnedTypes, true)) {
        SCOPED_TRACE(type.path.toStdString());
        // Types with the same owner table share this user, for instance the four types owned by
        // products, so the login happens once for them.
        const QByteArray token = ownerClerk(type.ownerTable);

        QJsonObject body = bodyOf(type);
        body.insert(QStringLiteral("dateAdded"), OwnedOldDate);
        const HttpReply addedReply = post(type.path, token, body);
        ASSERT_EQ(addedReply.status, 201) << addedReply.body.constData();
        const QJsonObject stored = addedReply.json();
        const QString id = stored.value(QStringLiteral("id")).toString();
        EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
        const QString dateAdded = stored.value(QStringLiteral("dateAdded")).toString();
        // Only job waste takes the millisecond form. Template waste, though similar in name, is
        // stamped to the second like the remaining types.
        const QRegularExpression &dateForm = type.jsonKey == QLatin1String("jobWaste") ? utcMilliseconds : utcSeconds;
        EXPECT_TRUE(dateForm.match(dateAdded).hasMatch()) << dateAdded.toStdString();
        EXPECT_NE(dateAdded, OwnedOldDate);
        EXPECT_EQ(stored.value(QStringLiteral("ownerTable")).toString(), type.ownerTable);
        EXPECT_EQ(stored.value(QStringLiteral("ownerId")).toString(), type.ownerId);

        // Compared with a list of exactly one ID, so a row left over from an earlier type or from
        // the seeding would fail here as well as a missing one.
        const HttpReply listed = get(listPath(type, type.ownerTable, type.ownerId), token);
        ASSERT_EQ(listed.status, 200) << listed.body.constData();
        EXPECT_EQ(valuesOf(listed.json().value(type.jsonKey).toArray(), QStringLiteral("id")), QStringList{id});

        // The four kept keys stay whatever the body says; the right is the stored owner's.
        const QJsonObject change{{type.changedKey, type.changedValue},
                                 {QStringLiteral("id"), QStringLiteral("other")},
                                 {QStringLiteral("ownerTable"), QStringLiteral("manufacturers")},
                                 {QStringLiteral("ownerId"), QStringLiteral("M1")},
                                 {QStringLiteral("dateAdded"), OwnedOldDate}};
        // The body names manufacturers and M1, a table this user has no right on. A 200 therefore
        // shows that the body's owner played no part in the check of rights, and the comparisons
        // below show that it was not stored either.
        const HttpReply changed = put(onePath(type, id), token, change);
        ASSERT_EQ(changed.status, 200) << changed.body.constData();
        const QJsonObject after = changed.json();
        EXPECT_EQ(after.value(type.changedKey).toString(), type.changedValue);
        EXPECT_EQ(after.value(QStringLiteral("id")).toString(), id);
        EXPECT_EQ(after.value(QStringLiteral("ownerTable")).toString(), type.ownerTable);
        EXPECT_EQ(after.value(QStringLiteral("ownerId")).toString(), type.ownerId);
        EXPECT_EQ(after.value(QStringLiteral("dateAdded")).toString(), dateAdded);
        // Read again in a separate request, because the answer to the change could echo the body
        // without the row having been written.
        const QJsonArray relisted =
            get(listPath(type, type.ownerTable, type.ownerId), token).json().value(type.jsonKey).toArray();
        EXPECT_EQ(valuesOf(relisted, type.changedKey), QStringList{type.changedValue});

        const HttpReply deleted = remove(onePath(type, id), token);
        ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
        EXPECT_EQ(deleted.json(), (QJsonObject{{QStringLiteral("deleted"), id}}));
        EXPECT_TRUE(
            get(listPath(type, type.ownerTable, type.ownerId), token).json().value(type.jsonKey).toArray().isEmpty());
        // The second delete finds no row and must say so. For an address the message reads "There
        // is no address" followed by the ID and a full stop.
        const HttpReply again = remove(onePath(type, id), token);
        EXPECT_EQ(again.status, 404);
        EXPECT_EQ(again.errorMessage(), QStringLiteral("There is no %1 %2.").arg(type.singular, id));
    }
}

// Fixes the order in which a request is judged, by sending requests that fail in more than one way
// and looking at which failure is answered.
TEST_P(OwnedRoutesTest, TheOwnerCheckAndTheBodyComeBeforeTheRight)
{
    // Logged in but without rights. When this user gets a 400 or a 404 in place of a 403, the
    // check behind that answer ran before the right was asked.
    const QByteArray nobody = userWith(QStringLiteral("nobody"), QJsonArray{});
    for (const OwnedType &type : RegisteredCases(OwnedTypes, true)) {
        SCOPED_TRACE(type.path.toStdString());
        // The tables are taken from the collection's own definition and joined by a bar, so a type
        // that gains an owner table needs no edit here.
        const QString sayWhose = QStringLiteral("Say whose they are: ?table=%1&key=<its ID>.")
                                     .arg(FindCollection(type.jsonKey)->OwnerTables.join(QLatin1Char('|')));
        // The right table with a capital first letter, for instance "Customers" for "customers".
        // It must be refused like an unknown table, so table names are matched with regard to
        // case.
        const QString upper = type.ownerTable.left(1).toUpper() + type.ownerTable.mid(1);
        // The rows go from the earliest check to the latest. Without a token even an unknown table
        // gives 401, so login comes first. Then a missing table, a table in the wrong case or an
        // empty key gives 400 to a user without rights, and a well-formed request from that user
        // gives 403. In the last row the key decodes to two spaces: that is not empty, so it
        // passes as an owner and the list is merely empty.
        const struct
        {
            QByteArray target;
            QByteArray token;
            int status;
            QString message;
        } lists[] = {
            {listPath(type, QStringLiteral("nowhere"), type.ownerId), QByteArray(), 401, QString()},
            {type.path, nobody, 400, sayWhose},
            {type.path + "?key=" + type.ownerId.toUtf8(), nobody, 400, sayWhose},
            {listPath(type, upper, type.ownerId), nobody, 400, sayWhose},
            {listPath(type, type.ownerTable, QString()), nobody, 400, sayWhose},
            {listPath(type, type.ownerTable, type.ownerId), nobody, 403,
             QStringLiteral("nobody may not view %1.").arg(type.ownerTable)},
            // An owner that does not exist has no records.
            {listPath(type, type.ownerTable, QStringLiteral("%20%20")), ownerClerk(type.ownerTable), 200, QString()},
        };
        for (const auto &list : lists) {
            const HttpReply reply = get(list.target, list.token);
            EXPECT_EQ(reply.status, list.status) << list.target.constData() << ": " << reply.body.constData();
            // An empty expected message means that the text is not checked, not that the answer
            // must be without one.
            if (!list.message.isEmpty()) {
                EXPECT_EQ(reply.errorMessage(), list.message) << list.target.constData();
            }
            // Types with keys of their own can only have their row array compared. For the others
            // the whole answer must equal the one key with an empty array, which also catches a
            // key that should not be there.
            if (list.status == 200 && type.listKeysOfItsOwn) {
                EXPECT_EQ(reply.json().value(type.jsonKey), QJsonArray());
            } else if (list.status == 200) {
                EXPECT_EQ(reply.json(), (QJsonObject{{type.jsonKey, QJsonArray()}}));
            }
        }

        // May view the owner table but not change it, which separates the two rights: reading
        // would be allowed, so a 403 on a write comes from the missing right to change.
        const QByteArray viewer = userOn(type.ownerTable + QStringLiteral("-viewer"), type.ownerTable, true, false);
        QJsonObject wrongOwner = bodyOf(type, type.wrongOwner, type.ownerId);
        QJsonObject notText = bodyOf(type);
        // Replaces the text ID set by bodyOf with a number, to reach the check on the kind of
        // value before any lookup of the owner.
        notText.insert(QStringLiteral("ownerId"), 5);
        // Same idea for adds: a table the type does not take and a value of the wrong kind are
        // answered 400 even to a user without rights, then the right is asked, and only a user who
        // has it learns with a 404 that the owner does not exist. In the viewer's message the
        // table fills both places, giving "customers-viewer may not change customers."
        const struct
        {
            QJsonObject body;
            QByteArray token;
            int status;
            QString message;
        } adds[] = {
            {wrongOwner, nobody, 400, QString()},
            {notText, nobody, 400, QStringLiteral("\"ownerId\" must be a string.")},
            {bodyOf(type), nobody, 403, QStringLiteral("nobody may not change %1.").arg(type.ownerTable)},
            {bodyOf(type), viewer, 403, QStringLiteral("%1-viewer may not change %1.").arg(type.ownerTable)},
            {bodyOf(type, type.ownerTable, QStringLiteral("NOPE")), ownerClerk(type.ownerTable), 404,
             QStringLiteral("There is no record NOPE in %1 to give the %2 to.").arg(type.ownerTable, type.singular)},
        };
        for (const auto &add : adds) {
            const HttpReply reply = post(type.path, add.token, add.body);
            EXPECT_EQ(reply.status, add.status) << jsonText(add.body).constData() << ": " << reply.body.constData();
            if (!add.message.isEmpty()) {
                EXPECT_EQ(reply.errorMessage(), add.message);
            }
        }

        // A stored record is looked up before its owner's right is asked.
        const QString id = added(type, bodyOf(type));
        // A change needs a parseable body, since the body is judged before the record is looked
        // up. The empty object passes that step and leaves the lookup and the right as the things
        // under test.
        for (const QByteArray &method : {QByteArray("PUT"), QByteArray("DELETE")}) {
            const QByteArray body = method == "PUT" ? QByteArray("{}") : QByteArray();
            // An unknown ID gives 404 even to a user without rights. It has to be so, because the
            // table whose right is needed is known only from the stored row.
            const HttpReply missing = send(method, onePath(type, QStringLiteral("NOPE")), nobody, body);
            EXPECT_EQ(missing.status, 404) << method.constData();
            EXPECT_EQ(missing.errorMessage(), QStringLiteral("There is no %1 NOPE.").arg(type.singular));
            const HttpReply refused = send(method, onePath(type, id), viewer, body);
            EXPECT_EQ(refused.status, 403) << method.constData();
            EXPECT_EQ(refused.errorMessage(), QStringLiteral("%1-viewer may not change %1.").arg(type.ownerTable));
        }
        // A body that is no JSON is refused before the record is looked for.
        EXPECT_EQ(send("PUT", onePath(type, QStringLiteral("NOPE")), nobody, "[1]").status, 400);
        EXPECT_EQ(remove(onePath(type, id), clerkToken).status, 200);
    }
}

// Shows that a caller may choose the ID of a new record, that the ID must be unique across owners,
// and that neither a refused change nor an empty one alters the stored row.
TEST_P(OwnedRoutesTest, ARepeatedIdIsRefusedAndARefusedChangeWritesNothing)
{
    for (const OwnedType &type : RegisteredCases(OwnedTypes, true)) {
        SCOPED_TRACE(type.path.toStdString());
        QJsonObject body = bodyOf(type);
        body.insert(QStringLiteral("id"), QStringLiteral("X-1"));
        ASSERT_EQ(added(type, body), QStringLiteral("X-1"));
        // The same ID for a row of another owner, so that no rule of the type about rows of
        // one owner speaks first.
        const QHash<QString, QPair<QString, QString>> otherOwner = {
            {QStringLiteral("customers"), {QStringLiteral("suppliers"), QStringLiteral("S1")}},
            {QStringLiteral("suppliers"), {QStringLiteral("customers"), QStringLiteral("C1")}},
            {QStringLiteral("parts"), {QStringLiteral("parts"), QStringLiteral("P2")}},
            {QStringLiteral("products"), {QStringLiteral("products"), QStringLiteral("PR3")}},
            {QStringLiteral("machineGroups"), {QStringLiteral("machineGroups"), QStringLiteral("MG2")}},
            {QStringLiteral("machines"), {QStringLiteral("machines"), QStringLiteral("MC2")}},
            {QStringLiteral("assemblyTemplates"), {QStringLiteral("assemblyTemplates"), QStringLiteral("T2")}},
            {QStringLiteral("jobTemplates"), {QStringLiteral("jobTemplates"), QStringLiteral("JT2")}},
            {QStringLiteral("customerOrders"), {QStringLiteral("customerOrders"), QStringLiteral("CO2")}},
            {QStringLiteral("purchaseOrders"), {QStringLiteral("purchaseOrders"), QStringLiteral("PO2")}},
            {QStringLiteral("assemblies"), {QStringLiteral("assemblies"), QStringLiteral("AS2")}},
        };
        // Looks up a second owner by table: an address of C1 is repeated for supplier S1, a
        // product's row for PR3. PR3 is used and not PR2, because the component body names PR2,
        // and PR2 would then hold itself. A type with an owner table not in the map gets an empty
        // owner here, since a missing key yields a default value, so add an entry along with the
        // type.
        QJsonObject again =
            bodyOf(type, otherOwner.value(type.ownerTable).first, otherOwner.value(type.ownerTable).second);
        again.insert(QStringLiteral("id"), QStringLiteral("X-1"));
        const HttpReply twice = post(type.path, clerkToken, again);
        EXPECT_EQ(twice.status, 409) << twice.body.constData();
        EXPECT_EQ(twice.errorMessage(), QStringLiteral("There already is a record X-1."));

        // The whole row as listed, kept to be compared after both the refused and the empty
        // change, so that a field altered by the way is noticed too.
        const QJsonObject before = get(listPath(type, type.ownerTable, type.ownerId), clerkToken)
                                       .json()
                                       .value(type.jsonKey)
                                       .toArray()
                                       .first()
                                       .toObject();
        // A number for a text field. For a contact the expected message is "phone" in quotes
        // followed by "must be a string."
        const HttpReply notText = put(onePath(type, QStringLiteral("X-1")), clerkToken, {{type.changedKey, 5}});
        EXPECT_EQ(notText.status, 400);
        EXPECT_EQ(notText.errorMessage(), QStringLiteral("\"%1\" must be a string.").arg(type.changedKey));
        // An empty body writes the stored values again.
        EXPECT_EQ(put(onePath(type, QStringLiteral("X-1")), clerkToken, {}).status, 200);
        const QJsonObject after = get(listPath(type, type.ownerTable, type.ownerId), clerkToken)
                                      .json()
                                      .value(type.jsonKey)
                                      .toArray()
                                      .first()
                                      .toObject();
        EXPECT_EQ(after, before);
        EXPECT_EQ(remove(onePath(type, QStringLiteral("X-1")), clerkToken).status, 200);
    }
}

TEST_P(OwnedRoutesTest, TheStoredOwnerTableDecidesTheRight)
{
    // Index 0, addresses, a type that takes more than one owner table, which this test needs.
    const OwnedType &addresses = OwnedTypes[0];
    const QString ofCustomer = added(addresses, bodyOf(addresses, QStringLiteral("customers"), QStringLiteral("C1")));
    const QString ofSupplier = added(addresses, bodyOf(addresses, QStringLiteral("suppliers"), QStringLiteral("S1")));
    const QByteArray customersClerk = ownerClerk(QStringLiteral("customers"));

    // Same owner ID under another table: a list of its own.
    EXPECT_EQ(valuesOf(get(listPath(addresses, QStringLiteral("suppliers"), QStringLiteral("S1")), clerkToken)
                           .json()
                           .value(addresses.jsonKey)
                           .toArray(),
                       QStringLiteral("id")),
              QStringList{ofSupplier});
    // The body claims the address for customers, a table this user may change. The answer still
    // names suppliers, so a caller cannot gain the right by renaming the owner in the body.
    const HttpReply refused = put(onePath(addresses, ofSupplier), customersClerk,
                                  {{QStringLiteral("ownerTable"), QStringLiteral("customers")}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("customers-clerk may not change suppliers."));
    EXPECT_EQ(remove(onePath(addresses, ofSupplier), customersClerk).status, 403);
    // The same user may delete the customer's address, so the refusals above come from the owner
    // table and not from the user or the method.
    EXPECT_EQ(remove(onePath(addresses, ofCustomer), customersClerk).status, 200);
}

// A part-supplier row shows the supplier's phone and e-mail only to a caller who may view
// suppliers: in the list and in the answers of an add and a change.
TEST_P(OwnedRoutesTest, SupplierContactsShowOnlyToThoseWhoMayViewSuppliers)
{
    // The seeded supplier has neither phone nor e-mail. With both filled in, their absence from a
    // row can be put down to the caller's rights.
    ASSERT_EQ(put("/api/suppliers/S1", clerkToken,
                  {{"name", "Bolts Ltd"}, {"phone", "0113 496 0001"}, {"email", "sales@bolts.example"}})
                  .status,
              200);
    const OwnedType &partSuppliers = OwnedTypes[3];
    const QByteArray partsOnly = ownerClerk(QStringLiteral("parts"));
    // May view and change parts, but only view suppliers. Viewing is enough to see the contact
    // details.
    const QByteArray partsAndSuppliers =
        userWith(QStringLiteral("buyer"), QJsonArray{rights(QStringLiteral("parts"), true, false, true, false),
                                                     rights(QStringLiteral("suppliers"), true, false, false, false)});
    const struct
    {
        const char *who;
        QByteArray token;
        bool sees;
    } callers[] = {{"parts only", partsOnly, false}, {"parts and suppliers", partsAndSuppliers, true}};
    // Each caller adds, changes, lists and deletes a row of its own, so the second starts from the
    // same state as the first.
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.who);
        // Asks whether the keys are present and not just whether they are empty: a caller without
        // the right must not get the keys at all. The supplier's name is expected for both
        // callers.
        const auto expectContacts = [&](const QJsonObject &row) {
            EXPECT_EQ(row.value(QStringLiteral("supplierName")).toString(), QStringLiteral("Bolts Ltd"));
            EXPECT_EQ(row.contains(QStringLiteral("supplierPhone")), caller.sees);
            EXPECT_EQ(row.contains(QStringLiteral("supplierEmail")), caller.sees);
            if (caller.sees) {
                EXPECT_EQ(row.value(QStringLiteral("supplierEmail")).toString(), QStringLiteral("sales@bolts.example"));
            }
        };
        const HttpReply addedReply = post(partSuppliers.path, caller.token, bodyOf(partSuppliers));
        ASSERT_EQ(addedReply.status, 201) << addedReply.body.constData();
        expectContacts(addedReply.json());
        const QString id = addedReply.json().value(QStringLiteral("id")).toString();
        const HttpReply changed = put(onePath(partSuppliers, id), caller.token, {{"notes", "by post"}});
        ASSERT_EQ(changed.status, 200) << changed.body.constData();
        expectContacts(changed.json());
        const QJsonArray listed =
            get(listPath(partSuppliers, QStringLiteral("parts"), QStringLiteral("P1")), caller.token)
                .json()
                .value(partSuppliers.jsonKey)
                .toArray();
        // Without this an empty list would pass, since the loop below would have nothing to check.
        ASSERT_FALSE(listed.isEmpty());
        for (const QJsonValue &row : listed)
            expectContacts(row.toObject());
        ASSERT_EQ(remove(onePath(partSuppliers, id), caller.token).status, 200);
    }
}

// The rules of the catalogue's types speak through the routes: a component that would make a
// product contain itself is refused with the path, and the main supplier passes on when its
// line goes.
TEST_P(OwnedRoutesTest, TheCatalogueRulesAnswerThroughTheRoutes)
{
    const OwnedType &components = OwnedTypes[6];
    ASSERT_EQ(post(components.path, clerkToken, bodyOf(components)).status, 201); // Lamp holds Shade
    ASSERT_EQ(post(components.path, clerkToken,
                   {{"ownerTable", "products"}, {"ownerId", "PR2"}, {"componentId", "PR3"}, {"quantity", "1"}})
                  .status,
              201); // Shade holds Stand
    // Closes the ring. Lamp holds Shade and Shade holds Stand, so putting Lamp into Stand leads
    // from Stand through Lamp and Shade back to Stand. The message gives that path by product
    // name, starting at the owner of the refused row.
    const HttpReply loop =
        post(components.path, clerkToken,
             {{"ownerTable", "products"}, {"ownerId", "PR3"}, {"componentId", "PR1"}, {"quantity", "1"}});
    EXPECT_EQ(loop.status, 400) << loop.body.constData();
    EXPECT_EQ(loop.errorMessage(), QStringLiteral("Stand would contain itself: Stand > Lamp > Shade > Stand. A product "
                                                  "cannot contain itself anywhere in what it contains."));
    // The refusal must come before the insert: Stand still holds nothing.
    EXPECT_EQ(get(listPath(components, QStringLiteral("products"), QStringLiteral("PR3")), clerkToken)
                  .json()
                  .value(components.jsonKey)
                  .toArray()
                  .size(),
              0);

    ASSERT_EQ(post("/api/suppliers", clerkToken, {{"id", "S2"}, {"name", "Acorn Fixings"}}).status, 201);
    const OwnedType &partSuppliers = OwnedTypes[3];
    QJsonObject first = bodyOf(partSuppliers);
    // Sent as a JSON boolean, unlike the quantities and prices, which are text.
    first.insert(QStringLiteral("preferred"), true);
    const QString mainLine = added(partSuppliers, first);
    QJsonObject second = bodyOf(partSuppliers);
    second.insert(QStringLiteral("supplierId"), QStringLiteral("S2"));
    added(partSuppliers, second);
    // Collects every line marked as preferred and not just the first, so two main suppliers at
    // once, or none, would fail the comparison.
    const auto preferredSupplier = [&] {
        QStringList preferred;
        for (const QJsonValue &row :
             get(listPath(partSuppliers, QStringLiteral("parts"), QStringLiteral("P1")), clerkToken)
                 .json()
                 .value(partSuppliers.jsonKey)
                 .toArray()) {
            if (row.toObject().value(QStringLiteral("preferred")).toBool())
                preferred.append(row.toObject().value(QStringLiteral("supplierId")).toString());
        }
        return preferred;
    };
    EXPECT_EQ(preferredSupplier(), QStringList{QStringLiteral("S1")});
    // The second line was added without asking for the role. Once the main line is gone, S2 must
    // hold it with no further request.
    ASSERT_EQ(remove(onePath(partSuppliers, mainLine), clerkToken).status, 200);
    EXPECT_EQ(preferredSupplier(), QStringList{QStringLiteral("S2")});
}

// A line keeps its supplier: a "supplierId" in a change body moves neither the line nor the
// part's main supplier, whatever "preferred" says.
TEST_P(OwnedRoutesTest, ASupplierChangeKeepsTheStoredSupplierWhateverTheBodyNames)
{
    ASSERT_EQ(post("/api/suppliers", clerkToken, {{"id", "S2"}, {"name", "Acorn Fixings"}}).status, 201);
    const OwnedType &partSuppliers = OwnedTypes[3];
    QJsonObject first = bodyOf(partSuppliers);
    first.insert(QStringLiteral("preferred"), true);
    const QString lineS1 = added(partSuppliers, first);
    QJsonObject second = bodyOf(partSuppliers);
    second.insert(QStringLiteral("supplierId"), QStringLiteral("S2"));
    const QString lineS2 = added(partSuppliers, second);
    // Reads the main supplier from the part itself, not from the "preferred" mark on its lines, so
    // the test would notice if the two came apart. The text returned when P1 is not found equals
    // no supplier ID and so cannot pass by chance.
    const auto mainSupplier = [&] {
        for (const QJsonValue &part : get("/api/parts", clerkToken).json().value(QStringLiteral("parts")).toArray()) {
            if (part.toObject().value(QStringLiteral("partId")).toString() == QLatin1String("P1"))
                return part.toObject().value(QStringLiteral("supplierId")).toString();
        }
        return QStringLiteral("(no part)");
    };
    const auto lineRows = [&] {
        return get(listPath(partSuppliers, QStringLiteral("parts"), QStringLiteral("P1")), clerkToken)
            .json()
            .value(partSuppliers.jsonKey)
            .toArray();
    };
    // Sorted, so the comparison does not depend on the order in which the server lists the lines.
    const auto lines = [&] {
        QStringList suppliers = valuesOf(lineRows(), QStringLiteral("supplierId"));
        suppliers.sort();
        return suppliers.join(QLatin1Char(','));
    };
    // The cases below start from S1 as the main supplier, so there is no point in going on if this
    // does not hold.
    ASSERT_EQ(mainSupplier(), QStringLiteral("S1"));

    // The cases run in order and each starts from the state the last one left, so they cannot be
    // moved or dropped singly. The main supplier after them is S1, S1, S2 and S2: only the third,
    // where S2's line asks for the role, moves it. In each the answer names the line's own
    // supplier, not the one in the body.
    const struct
    {
        QString line;
        QJsonObject body;
        QString answeredSupplier;
        bool answeredPreferred;
        QString mainAfter;
    } cases[] = {
        // A supplier that does not exist: S1's line is made the main one, as it asks.
        {lineS1, {{"supplierId", "NOSUCH"}, {"preferred", true}}, "S1", true, "S1"},
        // Naming the main supplier on S2's line and giving up the role: S2 is not the main
        // one, so nothing moves.
        {lineS2, {{"supplierId", "S1"}, {"preferred", false}}, "S2", false, "S1"},
        // S2's line taking the role while naming S1.
        {lineS2, {{"supplierId", "S1"}, {"preferred", true}}, "S2", true, "S2"},
        // S1's line, not main now, naming S2 and giving up: S2 keeps the role.
        {lineS1, {{"supplierId", "S2"}, {"preferred", false}, {"notes", "kept"}}, "S1", false, "S2"},
    };
    for (const auto &row : cases) {
        const QByteArray body = jsonText(row.body);
        const HttpReply changed = put(onePath(partSuppliers, row.line), clerkToken, row.body);
        ASSERT_EQ(changed.status, 200) << body.constData() << ": " << changed.body.constData();
        EXPECT_EQ(changed.json().value(QStringLiteral("supplierId")).toString(), row.answeredSupplier)
            << body.constData();
        EXPECT_EQ(changed.json().value(QStringLiteral("preferred")).toBool(), row.answeredPreferred)
            << body.constData();
        EXPECT_EQ(mainSupplier(), row.mainAfter) << body.constData();
        // Checked after each case: still one line for each supplier, so naming another supplier
        // has neither moved a line nor made a new one.
        EXPECT_EQ(lines(), QStringLiteral("S1,S2")) << body.constData();
    }
    // The last case also sent a note. Finding it on S1's line shows that the rest of the body is
    // applied while its "supplierId" is passed over.
    QString notes;
    for (const QJsonValue &row : lineRows()) {
        if (row.toObject().value(QStringLiteral("id")).toString() == lineS1)
            notes = row.toObject().value(QStringLiteral("notes")).toString();
    }
    EXPECT_EQ(notes, QStringLiteral("kept"));
}

TEST_P(OwnedRoutesTest, DatabaseFailuresAreLoggedAndAnswered500)
{
    // Index 1, contacts, stands for the owned types here. The expected statements and log texts
    // below are those of its table.
    const OwnedType &contacts = OwnedTypes[1];
    const QString id = added(contacts, bodyOf(contacts));
    // Each case names a piece of statement text that is made to fail, and so picks one step of a
    // request. "WHERE OwnerTable" hits the list and "WHERE ID" the load of one row; failing
    // VL_Suppliers stops an add at the lookup of its owner, before the insert. The empty change
    // body still reaches the UPDATE, because it writes the stored values again. The log text for
    // the failed insert ends before the ID, which the server makes up itself.
    const struct
    {
        QString failing; // statement text
        QByteArray method;
        QByteArray target;
        QByteArray body;
        QString message;
        QString logged;
    } cases[] = {
        {QStringLiteral("FROM VL_Contacts WHERE OwnerTable"),
         "GET",
         listPath(contacts, "suppliers", "S1"),
         {},
         QStringLiteral("The records could not be read."),
         QStringLiteral("listing the contact records of suppliers S1 failed: ")},
        {QStringLiteral("FROM VL_Suppliers"), "POST", contacts.path, jsonText(bodyOf(contacts)),
         QStringLiteral("The contact could not be stored."),
         QStringLiteral("looking up the owner of a new contact failed: ")},
        {QStringLiteral("INSERT INTO VL_Contacts"), "POST", contacts.path, jsonText(bodyOf(contacts)),
         QStringLiteral("The contact could not be stored."), QStringLiteral("adding contact ")},
        {QStringLiteral("FROM VL_Contacts WHERE ID"), "PUT", onePath(contacts, id), "{}",
         QStringLiteral("The contact could not be read."), QStringLiteral("loading contact %1 failed: ").arg(id)},
        {QStringLiteral("UPDATE VL_Contacts"), "PUT", onePath(contacts, id), "{}",
         QStringLiteral("The contact could not be stored."), QStringLiteral("changing contact %1 failed: ").arg(id)},
        {QStringLiteral("DELETE FROM VL_Contacts"),
         "DELETE",
         onePath(contacts, id),
         {},
         QStringLiteral("The contact could not be deleted."),
         QStringLiteral("deleting contact %1 failed: ").arg(id)},
    };
    for (const auto &failure : cases) {
        SCOPED_TRACE(failure.failing.toStdString());
        testsupport::LogCapture log;
        // Armed just before the one request and healed right after it, so a failure does not leak
        // into the next case or the final list. The log capture is new for each case too, so an
        // earlier case's lines cannot satisfy a later one.
        faulty->failOn(failure.failing);
        const HttpReply reply = send(failure.method, failure.target, clerkToken, failure.body);
        faulty->heal();
        EXPECT_EQ(reply.status, 500) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), failure.message);
        EXPECT_TRUE(log.contains(failure.logged)) << log.lines().join('\n').toStdString();
        // The database's own error must reach the log, while the caller gets the general message
        // compared above.
        EXPECT_TRUE(log.contains(testsupport::FailingConnection::injectedError()));
    }
    // Nothing of the failed adds was stored, and the failed change and delete left the row.
    const QJsonArray left =
        get(listPath(contacts, "suppliers", "S1"), clerkToken).json().value(contacts.jsonKey).toArray();
    // Exactly the row added at the start: a row stored by one of the failed adds would show up as
    // a second ID.
    EXPECT_EQ(valuesOf(left, QStringLiteral("id")), QStringList{id});
}

TEST_P(OwnedRoutesTest, UsedInListsTheProductsThatHoldAPartOrAProduct)
{
    // Both rows belong to PR1, so it should appear as the user of part P1, with quantity 2, and of
    // product PR2.
    added(OwnedTypes[2], bodyOf(OwnedTypes[2]));                      // PR1 takes P1
    const QString line = added(OwnedTypes[6], bodyOf(OwnedTypes[6])); // PR1 holds PR2
    const QByteArray productsOnly = userOn(QStringLiteral("products-viewer"), QStringLiteral("products"), true, false);
    // The question about a part needs both rights, since the answer shows the part and the
    // products that hold it. The question about a product needs only the right to view products.
    const QByteArray partsAndProducts =
        userWith(QStringLiteral("both-viewer"),
                 QJsonArray{rights(QStringLiteral("parts"), true), rights(QStringLiteral("products"), true)});
    const QByteArray partsOnly = userOn(QStringLiteral("parts-viewer"), QStringLiteral("parts"), true, false);

    const HttpReply part = get("/api/parts/P1/used-in", partsAndProducts);
    ASSERT_EQ(part.status, 200) << part.body.constData();
    EXPECT_EQ(part.json().value(QStringLiteral("partId")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(part.json().value(QStringLiteral("unit")).toString(), QStringLiteral("pcs"));
    const QJsonArray partUses = part.json().value(QStringLiteral("usedIn")).toArray();
    EXPECT_EQ(valuesOf(partUses, QStringLiteral("productId")), QStringList{QStringLiteral("PR1")});
    EXPECT_EQ(valuesOf(partUses, QStringLiteral("productName")), QStringList{QStringLiteral("Lamp")});
    EXPECT_EQ(valuesOf(partUses, QStringLiteral("quantity")), QStringList{QStringLiteral("2")});

    const HttpReply product = get("/api/products/PR2/used-in", productsOnly);
    ASSERT_EQ(product.status, 200) << product.body.constData();
    EXPECT_EQ(product.json().value(QStringLiteral("productId")).toString(), QStringLiteral("PR2"));
    EXPECT_EQ(product.json().value(QStringLiteral("unit")).toString(), QString());
    const QJsonArray productUses = product.json().value(QStringLiteral("usedIn")).toArray();
    EXPECT_EQ(valuesOf(productUses, QStringLiteral("id")), QStringList{line});
    EXPECT_EQ(valuesOf(productUses, QStringLiteral("productId")), QStringList{QStringLiteral("PR1")});
    // PR1 is in no other product. A known product without uses gets an empty array, unlike an
    // unknown ID, which is answered 404.
    EXPECT_EQ(get("/api/products/PR1/used-in", productsOnly).json().value(QStringLiteral("usedIn")).toArray(),
              QJsonArray());

    // The fourth row sets the order of checks: an unknown part asked for by a user who may not
    // view products gives 403 and not 404, so here the rights are judged before the lookup, the
    // opposite of a change to an owned record.
    const struct
    {
        QByteArray path;
        QByteArray token;
        int status;
        QString message;
    } refusals[] = {
        {"/api/parts/NOPE/used-in", partsAndProducts, 404, QStringLiteral("no part with ID NOPE")},
        {"/api/products/NOPE/used-in", productsOnly, 404, QStringLiteral("no product with ID NOPE")},
        {"/api/parts/P1/used-in", productsOnly, 403, QStringLiteral("products-viewer may not view parts.")},
        {"/api/parts/NOPE/used-in", partsOnly, 403, QStringLiteral("parts-viewer may not view products.")},
        {"/api/products/PR2/used-in", partsOnly, 403, QStringLiteral("parts-viewer may not view products.")},
        {"/api/products/PR2/used-in", QByteArray(), 401, QString()},
    };
    for (const auto &refusal : refusals) {
        const HttpReply reply = get(refusal.path, refusal.token);
        EXPECT_EQ(reply.status, refusal.status) << refusal.path.constData() << ": " << reply.body.constData();
        if (!refusal.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), refusal.message);
        }
    }
}

// The points at which the routes hand a record to its type's rules, seen through rules of a
// test's own on the address table.
class OwnedRouteHooksTest : public OwnedRoutesTest
{
protected:
    // Lets the base seed everything first, then stops the server, adds a route with the hooks
    // below and starts it again. Several hooks write to members of this fixture through the
    // captured pointer, so the server must not call them after the fixture is gone.
    void SetUp() override
    {
        OwnedRoutesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COwnedHooks<CDBRecord_Address> hooks;
        // Notes the call before deciding, so refused attempts are counted as well. The flag is
        // true for an add and false for a change. Returning no answer lets the request go on;
        // returning one ends it with that answer.
        hooks.Validate = [this](IDatabaseConnection &, CDBRecord_Address &address, bool adding) -> CRuleResponse {
            validated.append(adding);
            if (address.Label == QLatin1String("refuse"))
                return CRuleAnswer::Error(409, QStringLiteral("The rule refuses it."));
            return std::nullopt;
        };
        // Changes the record it is given by reference, so the insert that follows should carry the
        // filled region. The tests look for it both in the answer and in the table.
        hooks.AddOnly = [](IDatabaseConnection &, CDBRecord_Address &address) -> CRuleResponse {
            address.Region = QStringLiteral("filled before the insert");
            return std::nullopt;
        };
        // Reads the row back by its ID and notes whether it already holds the new city. A true
        // entry therefore means that the write came first; had the hook run before it, the row
        // would be missing or still have the old city.
        hooks.SideEffect = [this](IDatabaseConnection &db, const CDBRecord_Address &address, bool, const QString &) {
            CDBRecord_Address stored;
            QString error;
            sideEffectsSawRow.append(CDBAccess_Addresses::Get(db, address.ID, stored, error) == 0
                                     && stored.City == address.City);
        };
        // Steps in only for one label and otherwise leaves the plain update to run. It writes
        // nothing itself, so an unchanged row afterwards shows that the plain update was left out.
        hooks.ChangeWrite = [](IDatabaseConnection &, const CDBRecord_Address &, const CDBRecord_Address &changed,
                               const CMayView &, const QString &) -> CRuleResponse {
            if (changed.Label != QLatin1String("by the rule"))
                return std::nullopt;
            return CRuleAnswer::Success(202, QJsonObject{{QStringLiteral("written"), QStringLiteral("elsewhere")}});
        };
        // Whatever this returns is the row as the caller sees it. The added key passes on the
        // answer of the rights check, which lets a test see that the hook is given the rights of
        // the current caller.
        hooks.DecorateRow = [](IDatabaseConnection &, const CDBRecord_Address &address, const CMayView &mayView) {
            QJsonObject json = address.ToJson();
            json.insert(QStringLiteral("seesParts"), mayView(QStringLiteral("parts")));
            return json;
        };
        // Adds a key beside the row array, for instance "customers/C1", to show that the hook
        // receives the owner the list was asked for.
        hooks.DecorateList = [](IDatabaseConnection &, const QString &table, const QString &key, QJsonObject &answer,
                                const CMayView &) {
            answer.insert(QStringLiteral("owner"), table + QLatin1Char('/') + key);
        };
        // Judges the stored row, so a test first has to save the label "keep" through a change
        // before a delete is refused.
        hooks.DeleteCheck = [](IDatabaseConnection &, const CDBRecord_Address &stored) -> CRuleResponse {
            if (stored.Label == QLatin1String("keep"))
                return CRuleAnswer::Error(409, QStringLiteral("It stays."));
            return std::nullopt;
        };
        // The order is stop, set the routes, start: the added route is in place when the server
        // comes up again. The hooks are captured by value, so the route keeps its own copy after
        // SetUp has returned.
        server->stop();
        server->api().setTestRoutes([hooks](ApiServer &api) {
            OwnedRoutes<CDBRecord_Address, CDBAccess_Addresses>(QStringLiteral("addresses"), QStringLiteral("address"),
                                                                hooks)
                .addTo(api, QStringLiteral("/api/ruled-addresses"));
        });
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        // The restart ended the clerk's session.
        const HttpReply loggedIn =
            send("POST", "/api/login", QByteArray(), R"({"userName": "clerk", "password": "clerk password 1"})");
        ASSERT_EQ(loggedIn.status, 200) << loggedIn.body.constData();
        // Takes over from the token that the restart made invalid. Without this the requests of
        // both hook tests would be sent without a valid session.
        clerkToken = loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // Counts the whole table in the database, for any owner and without going through the routes
    // under test.
    int storedAddresses() { return value(QStringLiteral("SELECT COUNT(*) FROM VL_Addresses")).toInt(); }

    // One entry for each call of the validation rule, in order: true for an add, false for a
    // change.
    QList<bool> validated;
    // One entry for each call of the side effect, so its length tells how often the hook ran and
    // its values whether the row was already written.
    QList<bool> sideEffectsSawRow;
};

// An address as in the table above, but on the route with hooks and without a label. The labels
// "refuse", "by the rule" and "keep" switch the rules on, so each test sets one where it wants
// that rule to act.
const OwnedType Ruled = {"/api/ruled-addresses", "addresses", "address", "customers", "C1",
                         {{"city", "Leeds"}},    "city",      "York"};

TEST_P(OwnedRouteHooksTest, ARefusingRuleWritesNothingAndRunsNoSideEffect)
{
    QJsonObject body = bodyOf(Ruled);
    body.insert(QStringLiteral("label"), QStringLiteral("refuse"));
    const HttpReply refused = post(Ruled.path, clerkToken, body);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("The rule refuses it."));
    EXPECT_EQ(storedAddresses(), 0);
    // Empty means that the hook was not called at all; a call that came too early would have left
    // a false entry.
    EXPECT_TRUE(sideEffectsSawRow.isEmpty());

    const QString id = added(Ruled, bodyOf(Ruled));
    const HttpReply unchanged =
        put(onePath(Ruled, id), clerkToken,
            {{QStringLiteral("label"), QStringLiteral("refuse")}, {QStringLiteral("city"), "Hull"}});
    EXPECT_EQ(unchanged.status, 409);
    // Read from the database and not from an answer: the refused change carried Hull, and Leeds
    // must still be there.
    EXPECT_EQ(value(QStringLiteral("SELECT City FROM VL_Addresses WHERE ID = ?"), {id}), QStringLiteral("Leeds"));
    // Three calls: the refused add, the accepted add and the refused change. The side effect ran
    // for the accepted one alone, hence its single entry below.
    EXPECT_EQ(validated, (QList<bool>{true, true, false}));
    EXPECT_EQ(sideEffectsSawRow, QList<bool>{true});
}

TEST_P(OwnedRouteHooksTest, SideEffectsRunAfterTheWriteAndRulesFillOrAnswer)
{
    const HttpReply made = post(Ruled.path, clerkToken, bodyOf(Ruled));
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QString id = made.json().value(QStringLiteral("id")).toString();
    EXPECT_EQ(made.json().value(QStringLiteral("region")).toString(), QStringLiteral("filled before the insert"));
    EXPECT_EQ(value(QStringLiteral("SELECT Region FROM VL_Addresses WHERE ID = ?"), {id}),
              QStringLiteral("filled before the insert"));
    EXPECT_TRUE(made.json().value(QStringLiteral("seesParts")).toBool());

    EXPECT_EQ(put(onePath(Ruled, id), clerkToken, {{QStringLiteral("city"), QStringLiteral("York")}}).status, 200);
    // One entry for the add and one for the change, both true, so the hook ran after the write in
    // either case.
    EXPECT_EQ(sideEffectsSawRow, (QList<bool>{true, true}));

    // A rule that writes in place of the update answers for it; the plain update never runs.
    const HttpReply handed =
        put(onePath(Ruled, id), clerkToken,
            {{QStringLiteral("label"), QStringLiteral("by the rule")}, {QStringLiteral("city"), "Hull"}});
    EXPECT_EQ(handed.status, 202);
    EXPECT_EQ(handed.json(), (QJsonObject{{QStringLiteral("written"), QStringLiteral("elsewhere")}}));
    EXPECT_EQ(value(QStringLiteral("SELECT City FROM VL_Addresses WHERE ID = ?"), {id}), QStringLiteral("York"));
    // Still two: when a rule answers for the write, the route does not run the side effect either.
    EXPECT_EQ(sideEffectsSawRow.size(), 2);

    // Decorations see what the caller may view.
    const QByteArray customersClerk = ownerClerk(QStringLiteral("customers"));
    // This user may view customers but not parts, while the clerk saw "seesParts" as true on the
    // same record. The false below shows that the rows are decorated for the caller of each
    // request.
    const HttpReply listed = get(listPath(Ruled, QStringLiteral("customers"), QStringLiteral("C1")), customersClerk);
    ASSERT_EQ(listed.status, 200) << listed.body.constData();
    EXPECT_EQ(listed.json().value(QStringLiteral("owner")).toString(), QStringLiteral("customers/C1"));
    const QJsonArray rows = listed.json().value(QStringLiteral("addresses")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows.first().toObject().value(QStringLiteral("seesParts")).toBool());

    // This change goes the plain way, as its label is none that the rules act on while changing;
    // it only prepares the row for the delete check.
    EXPECT_EQ(put(onePath(Ruled, id), clerkToken, {{QStringLiteral("label"), QStringLiteral("keep")}}).status, 200);
    const HttpReply kept = remove(onePath(Ruled, id), clerkToken);
    EXPECT_EQ(kept.status, 409);
    EXPECT_EQ(kept.errorMessage(), QStringLiteral("It stays."));
    EXPECT_EQ(storedAddresses(), 1);
}

} // namespace

// A parameterised suite runs once it is instantiated for its own name. The derived fixture does
// not inherit the tests of its base, so each of the two needs a line here.
RECORDS_ON_EVERY_BACKEND(OwnedRoutesTest);
RECORDS_ON_EVERY_BACKEND(OwnedRouteHooksTest);
