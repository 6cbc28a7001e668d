/*
 * Drives the add and update routes over HTTPS and compares the answers with the list route, the
 * stored rows and the log. The general tests loop over a table of types matched against the
 * registry and build each body from the type's own key names, so one set of expectations serves
 * them all. Later tests cover what is special to parts: references, attributes taken from a
 * category and the main supplier. Within a test the types share one database, so rows stored for
 * one type are still there for the next.
 */
#include "recordserver.h"
#include "registeredcases.h"

#include "server/api/apiserver.h"
#include "support/logcapture.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

// One registered type as its add and update routes see it.
struct WriteType
{
    QByteArray path;
    // Names the array in the list answer and also the area in the messages about missing rights,
    // and is what RegisteredCases matches a type by.
    QString jsonKey;
    QString singular;
    QString idKey;
    QString nameKey;
    // Some types call this text "notes"; the tests treat it the same way.
    QString descriptionKey;
    // Sent in the bodies too, to show that the server puts its own date in place of the client's.
    QString dateKey;
    QString idLabel; // how Validate names the ID
    // Keys every body of the type carries besides (a template names the part it makes,
    // which the test stores first).
    QJsonObject more = {};
    QString nameLabel = QStringLiteral("Name"); // how Validate names the name
};

// A row that stops early takes the defaults of the last two fields. The fields are filled by
// position, so a type with a name label of its own has to give its extra keys first, as the two
// kinds of order do.
const WriteType WriteTypes[] = {
    {"/api/parts", "parts", "part", "partId", "name", "description", "dateAdded", "Part ID"},
    {"/api/categories", "categories", "category", "categoryId", "categoryName", "categoryDescription",
     "categoryDateAdded", "Category ID"},
    {"/api/part-attribute-groups", "partAttributeGroups", "part attribute group", "id", "name", "description",
     "dateAdded", "ID"},
    {"/api/product-attribute-groups", "productAttributeGroups", "product attribute group", "id", "name", "description",
     "dateAdded", "ID"},
    {"/api/machine-attribute-groups", "machineAttributeGroups", "machine attribute group", "id", "name", "description",
     "dateAdded", "ID"},
    {"/api/manufacturer-part-numbers", "manufacturerPartNumbers", "manufacturer part number", "id", "name",
     "description", "dateAdded", "ID"},
    {"/api/manufacturers", "manufacturers", "manufacturer", "id", "name", "description", "dateAdded", "ID"},
    {"/api/customers", "customers", "customer", "id", "name", "description", "dateAdded", "ID"},
    {"/api/suppliers", "suppliers", "supplier", "id", "name", "description", "dateAdded", "ID"},
    {"/api/machine-groups", "machineGroups", "machine group", "id", "name", "description", "dateAdded", "ID"},
    {"/api/machines", "machines", "machine", "id", "name", "description", "dateAdded", "ID"},
    {"/api/customer-orders", "customerOrders", "customer order", "id", "name", "notes", "dateAdded", "ID",
     QJsonObject{{"customerId", "C-W"}}, "Order"},
    {"/api/purchase-orders", "purchaseOrders", "purchase order", "id", "name", "notes", "dateAdded", "ID",
     QJsonObject{{"supplierId", "S-W"}}, "Order"},
    {"/api/waste-types", "wasteTypes", "waste type", "id", "name", "description", "dateAdded", "ID"},
    {"/api/products", "products", "product", "id", "name", "description", "dateAdded", "ID"},
    {"/api/assembly-templates", "assemblyTemplates", "assembly template", "id", "name", "description", "dateAdded",
     "ID", QJsonObject{{"partId", "P-W"}}},
    {"/api/jobs", "jobs", "job", "id", "name", "notes", "dateAdded", "ID"},
    {"/api/job-templates", "jobTemplates", "job template", "id", "name", "notes", "dateAdded", "ID"},
    {"/api/assemblies", "assemblies", "assembly", "id", "name", "notes", "dateAdded", "ID",
     QJsonObject{{"templateId", "T-W"}, {"quantity", "1"}}},
};

// Far in the past, so a date echoed from the body can be told from one the server set.
const QString OldDate = QStringLiteral("1999-01-01T00:00:00Z");

using testsupport::jsonText;

// Builds a full body for any type. A null id leaves the key out, while an empty or blank one is
// sent as it is; the tests need both, because a missing ID is an error on an add but allowed on an
// update.
QJsonObject bodyOf(const WriteType &type, const QString &id, const QString &name)
{
    // The extra keys go in first, so the name, description and date set below win if a key is the
    // same.
    QJsonObject body = type.more;
    body.insert(type.nameKey, name);
    body.insert(type.descriptionKey, "described");
    body.insert(type.dateKey, OldDate);
    if (!id.isNull())
        body.insert(type.idKey, id);
    return body;
}

// Accepts whole seconds in UTC, such as 2024-01-01T00:00:00Z; a fraction of a second or an offset
// like +01:00 does not match. OldDate has the right form as well, so it is ruled out separately.
bool isServerDate(const QJsonValue &value)
{
    static const QRegularExpression utcSeconds(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    return utcSeconds.match(value.toString()).hasMatch() && value.toString() != OldDate;
}

class WriteRoutes : public RecordRoutesTest
{
protected:
    HttpReply post(const QByteArray &path, const QByteArray &token, const QJsonObject &body)
    {
        return send("POST", path, token, jsonText(body));
    }
    HttpReply put(const QByteArray &path, const QByteArray &token, const QJsonObject &body)
    {
        return send("PUT", path, token, jsonText(body));
    }
    // What a type's bodies name: the part a template makes, the template of an assembly, the
    // customer of an order, the supplier of a purchase order.
    void readyFor(const WriteType &type)
    {
        // The rows below are stored together, so finding the part P-W means an earlier type of the
        // same test has already stored them. Without this test the second type with extra keys
        // would insert the same IDs again.
        if (type.more.isEmpty() || !partColumn(QStringLiteral("Name"), "P-W").isEmpty())
            return;
        run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                           "('P-W', 'Welded frame', '', '', '2024-01-01T00:00:00Z')"));
        // Comes after the part, which this template names.
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                           "('T-W', 'Welding', '', 'P-W', '2024-01-01T00:00:00Z')"));
        run(QStringLiteral("INSERT INTO VL_Customers (ID, Name, Description, Phone, Email, URL, DateAdded) VALUES "
                           "('C-W', 'Works customer', '', '', '', '', '2024-01-01T00:00:00Z')"));
        run(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) VALUES "
                           "('S-W', 'Works supplier', '', '', '', '', '2024-01-01T00:00:00Z')"));
    }
    // The one entry of the type's list whose ID is id.
    QJsonObject listed(const WriteType &type, const QString &id, const QByteArray &token)
    {
        // Reads through the list route, not from the table, so callers compare an answer with what
        // a client would see. The ID is compared exactly, and an ID that is not listed gives an
        // empty object, which equals no real answer.
        const QJsonArray list = get(type.path, token).json().value(type.jsonKey).toArray();
        for (const QJsonValue &entry : list) {
            if (entry.toObject().value(type.idKey).toString() == id)
                return entry.toObject();
        }
        return QJsonObject();
    }
    // A placeholder cannot stand for a column name, so the column is put into the text and only
    // the ID is bound. A part that is not there reads as empty, which readyFor relies on.
    QString partColumn(const QString &column, const QString &partId)
    {
        return value(QStringLiteral("SELECT %1 FROM VL_Parts WHERE PartID = ?").arg(column), {partId});
    }
    // One line per attribute as name, group and value, sorted by name so lists can be compared
    // whole. "Colour|G1|" is the name Colour in group G1 with an empty value.
    QStringList attributesOf(const QString &partId)
    {
        const CDBQueryResult rows =
            db->Exec(QStringLiteral(
                         "SELECT Name, GroupID, Value FROM VL_PartAttributes WHERE PartID = ? ORDER BY Name"),
                     {partId});
        QStringList lines;
        for (const QVariantList &row : rows.Rows)
            lines.append(QStringLiteral("%1|%2|%3").arg(row[0].toString(), row[1].toString(), row[2].toString()));
        return lines;
    }
};

} // namespace

RECORDS_ON_EVERY_BACKEND(WriteRoutes);

TEST_P(WriteRoutes, AddAnswersTheStoredRecordWithTheServersDate)
{
    const QByteArray token = clerk();
    for (const WriteType &type : RegisteredCases(WriteTypes, false)) {
        SCOPED_TRACE(type.path.constData());
        readyFor(type);
        const HttpReply added = post(type.path, token, bodyOf(type, "W-1", "First"));
        // Fatal, because the checks below read the answer; it ends the test for the remaining
        // types too, and the trace names the type it stopped at.
        ASSERT_EQ(added.status, 201) << added.body.constData();
        const QJsonObject answer = added.json();
        EXPECT_EQ(answer.value(type.idKey), QJsonValue("W-1"));
        EXPECT_EQ(answer.value(type.nameKey), QJsonValue("First"));
        EXPECT_EQ(answer.value(type.descriptionKey), QJsonValue("described"));
        // The body carried OldDate, so this fails if the server keeps the date it was sent.
        EXPECT_TRUE(isServerDate(answer.value(type.dateKey))) << answer.value(type.dateKey).toString().toStdString();
        // The answer carries what the list shows of the record, figures included.
        EXPECT_EQ(answer, listed(type, "W-1", token));

        // Same ID with another name: the conflict must be reported, and the list read afterwards
        // must still show "First", so an add never overwrites.
        const HttpReply again = post(type.path, token, bodyOf(type, "W-1", "Second"));
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.errorMessage(), QStringLiteral("a %1 with ID W-1 already exists").arg(type.singular));
        EXPECT_EQ(listed(type, "W-1", token).value(type.nameKey), QJsonValue("First"));
    }
}

TEST_P(WriteRoutes, BodiesThatDoNotMakeARecordAreRefused)
{
    const QByteArray token = clerk();
    // readyFor is not called here, so the customer, supplier, part and template named by some
    // bodies do not exist. The expected messages speak of the ID or the name all the same, which
    // shows that these checks come before the references are looked up.
    for (const WriteType &type : RegisteredCases(WriteTypes, false)) {
        SCOPED_TRACE(type.path.constData());
        QJsonObject numberName = bodyOf(type, "W-1", "x");
        // Replaces the valid name with a number and leaves the rest of the body correct, so the
        // type of the name is the one thing wrong.
        numberName.insert(type.nameKey, 5);
        struct Case
        {
            QByteArray method;
            QByteArray path;
            QJsonObject body;
            QString message;
        };
        // The updates address W-1, which was never stored, yet expect 400 and not 404: the body is
        // checked before the record is looked for. The ID in a body must equal the address
        // exactly, so "w-1" and "W-1 " both fail. The last row sends no ID in the body, so the 201
        // characters that break the limit of 200 come from the address.
        const Case cases[] = {
            {"POST", type.path, numberName, QStringLiteral("\"%1\" must be a string.").arg(type.nameKey)},
            {"POST", type.path, bodyOf(type, QString(), "No ID"), type.idLabel + QStringLiteral(" is required.")},
            {"POST", type.path, bodyOf(type, "  ", "Blank ID"), type.idLabel + QStringLiteral(" is required.")},
            {"POST", type.path, bodyOf(type, "W/1", "Slash"),
             type.idLabel + QStringLiteral(" must not contain any of / \\ ? # %")},
            {"POST", type.path, bodyOf(type, "W-1", ""), type.nameLabel + QStringLiteral(" is required.")},
            {"PUT", type.path + "/W-1", numberName, QStringLiteral("\"%1\" must be a string.").arg(type.nameKey)},
            {"PUT", type.path + "/W-1", bodyOf(type, "w-1", "Case"),
             QStringLiteral("the ID in the body does not match the address")},
            {"PUT", type.path + "/W-1", bodyOf(type, "W-1 ", "Blank"),
             QStringLiteral("the ID in the body does not match the address")},
            {"PUT", type.path + "/" + QByteArray(201, 'x'), bodyOf(type, QString(), "Long"),
             type.idLabel + QStringLiteral(" is 201 characters; the limit is 200.")},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.message.toStdString());
            const HttpReply reply = send(c.method, c.path, token, jsonText(c.body));
            EXPECT_EQ(reply.status, 400) << reply.body.constData();
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
        // Holds because nothing was stored for the test beforehand; one refused add that got
        // through would show here.
        EXPECT_TRUE(get(type.path, token).json().value(type.jsonKey).toArray().isEmpty());
    }
}

TEST_P(WriteRoutes, UpdateReplacesTheRecordButKeepsItsDate)
{
    const QByteArray token = clerk();
    for (const WriteType &type : RegisteredCases(WriteTypes, false)) {
        SCOPED_TRACE(type.path.constData());
        readyFor(type);
        const HttpReply added = post(type.path, token, bodyOf(type, "W-1", "First"));
        ASSERT_EQ(added.status, 201) << added.body.constData();
        // Kept to compare with the answer of the update, which must carry this same value.
        const QJsonValue dateAdded = added.json().value(type.dateKey);

        // No ID in the body: the address names the record. Left-out keys are cleared.
        QJsonObject renamed = type.more;
        // The description is left out on purpose: an update replaces the whole record, so the text
        // "described" from the add must come back empty. The extra keys are sent again, since
        // leaving them out would clear them as well.
        renamed.insert(type.nameKey, "Renamed");
        // Sent to show that an update ignores the date in the body, as an add does.
        renamed.insert(type.dateKey, OldDate);
        const HttpReply changed = put(type.path + "/W-1", token, renamed);
        ASSERT_EQ(changed.status, 200) << changed.body.constData();
        const QJsonObject answer = changed.json();
        EXPECT_EQ(answer.value(type.idKey), QJsonValue("W-1"));
        EXPECT_EQ(answer.value(type.nameKey), QJsonValue("Renamed"));
        EXPECT_EQ(answer.value(type.descriptionKey), QJsonValue(""));
        EXPECT_EQ(answer.value(type.dateKey), dateAdded);
        // The list has to agree with the answer, so the change was stored and not merely echoed.
        EXPECT_EQ(answer, listed(type, "W-1", token));

        // Repeating the ID in the body is allowed as long as it equals the address.
        const HttpReply same = put(type.path + "/W-1", token, bodyOf(type, "W-1", "Again"));
        EXPECT_EQ(same.status, 200) << same.body.constData();

        // An update never creates a record. The body leaves the ID out, because one that differs
        // from the address would be answered 400 first.
        const HttpReply missing = put(type.path + "/W-2", token, bodyOf(type, QString(), "Nobody"));
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.errorMessage(), QStringLiteral("no %1 with ID W-2").arg(type.singular));
    }
}

TEST_P(WriteRoutes, TheRightComesBeforeTheBody)
{
    // The rights default to false after read, so this user can see each area but write to none.
    const QByteArray reader = userWith("reader", QJsonArray{rights("*", true)});
    for (const WriteType &type : RegisteredCases(WriteTypes, false)) {
        SCOPED_TRACE(type.path.constData());
        // The body could not be parsed, so 403 instead of 400 shows that the right is tested first
        // and a user without it learns nothing about the body.
        const HttpReply add = send("POST", type.path, reader, "this is no JSON");
        EXPECT_EQ(add.status, 403);
        EXPECT_EQ(add.errorMessage(), QStringLiteral("reader may not add to %1.").arg(type.jsonKey));
        // Valid JSON this time, but no object, and W-1 does not exist: the missing right still
        // decides before either matters.
        const HttpReply change = send("PUT", type.path + "/W-1", reader, "[1, 2]");
        EXPECT_EQ(change.status, 403);
        EXPECT_EQ(change.errorMessage(), QStringLiteral("reader may not change %1.").arg(type.jsonKey));
    }
    // A right on one area only opens that area.
    const QByteArray partsClerk = userWith("partsclerk", QJsonArray{rights("parts", true, true, true)});
    // The two requests differ in area and ID key alone, so the 403 for products comes from the
    // right and not from the body.
    EXPECT_EQ(post("/api/parts", partsClerk, {{"partId", "P1"}, {"name", "Bolt"}}).status, 201);
    EXPECT_EQ(post("/api/products", partsClerk, {{"id", "P1"}, {"name", "Bolt"}}).status, 403);
}

TEST_P(WriteRoutes, BodiesAreCheckedBeforeTheDatabase)
{
    const QByteArray token = clerk();
    // Shows that the token works while the database is still there. The requests after it must get
    // past the login without one, since they expect 400 and 503.
    ASSERT_EQ(get("/api/parts", token).status, 200);
    server->api().setDatabase(nullptr);
    // A number as the name can be refused without a query, so this gives 400 even with no
    // database, while the valid body gets as far as needing one and is answered 503.
    const QJsonObject invalid{{"partId", "P1"}, {"name", 7}};
    const QJsonObject valid{{"partId", "P1"}, {"name", "Bolt"}};
    EXPECT_EQ(post("/api/parts", token, invalid).status, 400);
    EXPECT_EQ(put("/api/parts/P1", token, invalid).status, 400);
    EXPECT_EQ(send("POST", "/api/parts", token, "{").status, 400);
    for (const HttpReply &reply : {post("/api/parts", token, valid), put("/api/parts/P1", token, valid)}) {
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("no database is configured on this server"));
    }
}

TEST_P(WriteRoutes, PartReferencesAreCheckedInOrder)
{
    const QByteArray token = clerk();
    // Three references that do exist, so a row of the table below can make any one of them the
    // first that is wrong.
    ASSERT_EQ(post("/api/categories", token, {{"categoryId", "C1"}, {"categoryName", "Bolts"}}).status, 201);
    ASSERT_EQ(post("/api/manufacturers", token, {{"id", "M1"}, {"name", "Maker"}}).status, 201);
    ASSERT_EQ(post("/api/suppliers", token, {{"id", "S1"}, {"name", "Seller"}}).status, 201);

    struct Case
    {
        QByteArray method;
        QByteArray path;
        const char *category, *manufacturer, *supplier;
        int status;
        QString message;
    };
    // The rows run in order and build on each other. The fifth stores P1 with C1, M1 and S1, and
    // the updates of P1 are measured against that. With several wrong references the message shows
    // which is tested first: for C9 and M9 an add names the category, an update the manufacturer.
    // "c1" is refused because IDs are compared with their case.
    const Case cases[] = {
        {"POST", "/api/parts", "C9", "M9", "S9", 400, "There is no category C9."},
        {"POST", "/api/parts", "C1", "M9", "S9", 400, "There is no manufacturer M9."},
        {"POST", "/api/parts", "C1", "M1", "S9", 400, "There is no supplier S9."},
        {"POST", "/api/parts", "c1", "", "", 400, "There is no category c1."},
        {"POST", "/api/parts", "C1", "M1", "S1", 201, ""},
        // An update tests the manufacturer before the category, and only what it changes.
        {"PUT", "/api/parts/P1", "C9", "M9", "S1", 400, "There is no manufacturer M9."},
        {"PUT", "/api/parts/P1", "C9", "M1", "S1", 400, "There is no category C9."},
        {"PUT", "/api/parts/P1", "C1", "M1", "S9", 400, "There is no supplier S9."},
        {"PUT", "/api/parts/P1", "", "", "", 200, ""},
        // A part that is not there makes every reference a change.
        {"PUT", "/api/parts/P2", "C9", "", "", 400, "There is no category C9."},
        {"PUT", "/api/parts/P2", "", "", "", 404, "no part with ID P2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method.constData()) + " " + c.category + " " + c.manufacturer + " " + c.supplier);
        const QJsonObject body{{"partId", "P1"},
                               {"name", "Bolt"},
                               {"categoryId", c.category},
                               {"manufacturerId", c.manufacturer},
                               {"supplierId", c.supplier}};
        QJsonObject sent = body;
        // The body's P1 would not match the address P2 and would be refused for that, before a
        // reference or the missing part is reached.
        if (c.path.endsWith("P2"))
            sent.remove("partId");
        const HttpReply reply = send(c.method, c.path, token, jsonText(sent));
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        // For the rows that succeed the expected message is empty, as the answer carries no error.
        EXPECT_EQ(reply.errorMessage(), c.message);
    }
    // Just P1: the refused adds stored nothing, and the updates of P2 did not create it.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Parts"), QStringLiteral("1"));

    // A reference the body repeats is not looked up again, even when it has gone since.
    ASSERT_EQ(put("/api/parts/P1", token, {{"name", "Bolt"}, {"categoryId", "C1"}, {"manufacturerId", "M1"}}).status,
              200);
    // The last successful row of the table cleared the references of P1, so the update above had
    // to set them again before the rows they name are deleted here.
    run(QStringLiteral("DELETE FROM VL_Categories"));
    run(QStringLiteral("DELETE FROM VL_Manufacturers"));
    const HttpReply kept =
        put("/api/parts/P1", token, {{"name", "Bolt M8"}, {"categoryId", "C1"}, {"manufacturerId", "M1"}});
    // C1 and M1 are gone by now, so a lookup would have answered 400. Since the body repeats what
    // the part already holds, neither counts as a change.
    EXPECT_EQ(kept.status, 200) << kept.body.constData();
    EXPECT_EQ(partColumn("Name", "P1"), QStringLiteral("Bolt M8"));
}

TEST_P(WriteRoutes, APartTakesTheAttributeNamesOfItsCategory)
{
    const QByteArray token = clerk();
    for (const char *category : {"C1", "C2"})
        ASSERT_EQ(post("/api/categories", token, {{"categoryId", category}, {"categoryName", category}}).status, 201);
    // None of these parts gets an attribute when it is added, as the category has none yet; the
    // rows below are what later parts copy from.
    for (const char *part : {"A", "B", "C"})
        ASSERT_EQ(post("/api/parts", token, {{"partId", part}, {"name", part}, {"categoryId", "C1"}}).status, 201);
    // Chosen to test what counts as the same name. a1, a2 and a3 are one name, since case and
    // outer blanks do not matter, and the group is taken from a1: a2 is later, and a3, though of
    // the same date, does not win. a5 has a blank name and is passed over. That leaves two names,
    // Colour and Size.
    const struct
    {
        const char *id, *part, *group, *name, *value, *date;
    } attributes[] = {
        {"a1", "A", "G1", "Colour", "Red", "2020-01-01T00:00:00Z"},
        {"a2", "B", "G2", "Colour", "Blue", "2020-01-02T00:00:00Z"},
        {"a3", "C", "G3", "colour ", "Green", "2020-01-01T00:00:00Z"},
        {"a4", "A", "", "Size", "M", "2020-01-01T00:00:00Z"},
        {"a5", "B", "", "  ", "blank", "2020-01-01T00:00:00Z"},
    };
    // Written directly, because the outcome depends on the exact IDs and dates.
    for (const auto &a : attributes)
        run(QStringLiteral("INSERT INTO VL_PartAttributes (ID, PartID, GroupID, Name, Value, Description, DateAdded) "
                           "VALUES (?, ?, ?, ?, ?, '', ?)"),
            {QLatin1String(a.id), QLatin1String(a.part), QLatin1String(a.group), QLatin1String(a.name),
             QLatin1String(a.value), QLatin1String(a.date)});

    testsupport::LogCapture log;
    ASSERT_EQ(post("/api/parts", token, {{"partId", "N"}, {"name", "New"}, {"categoryId", "C1"}}).status, 201);
    // Each name once, from the first row of it, with an empty value.
    EXPECT_EQ(attributesOf("N"), (QStringList{"Colour|G1|", "Size||"}));
    // The count is of names copied, not of the five rows read.
    EXPECT_TRUE(log.contains(QStringLiteral("2 attribute(s) of category C1 added to parts N")));

    // Moving a part to the category gives it the names it lacks; its own stay as they are.
    ASSERT_EQ(post("/api/parts", token, {{"partId", "M"}, {"name", "Moved"}, {"categoryId", "C2"}}).status, 201);
    // C2 has no attributes, so this is the one M owns. It differs from "Size" in case, which is
    // enough for the move to C1 to treat the name as present and leave its XL alone.
    run(QStringLiteral("INSERT INTO VL_PartAttributes (ID, PartID, GroupID, Name, Value, Description, DateAdded) "
                       "VALUES ('m1', 'M', '', 'SIZE', 'XL', '', '')"));
    ASSERT_EQ(put("/api/parts/M", token, {{"name", "Moved"}, {"categoryId", "C1"}}).status, 200);
    EXPECT_EQ(attributesOf("M"), (QStringList{"Colour|G1|", "SIZE||XL"}));

    // Staying in the category, or leaving it, copies nothing and removes nothing.
    run(QStringLiteral("DELETE FROM VL_PartAttributes WHERE PartID = 'M' AND Name = 'Colour'"));
    // The category stays C1, so the Colour deleted above must not come back. Names are copied on a
    // change of category, not on each save.
    ASSERT_EQ(put("/api/parts/M", token, {{"name", "Moved"}, {"categoryId", "C1"}}).status, 200);
    // Without a categoryId the update clears the category, and the attributes taken from it stay
    // with the part.
    ASSERT_EQ(put("/api/parts/M", token, {{"name", "Moved"}}).status, 200);
    EXPECT_EQ(attributesOf("M"), (QStringList{"SIZE||XL"}));

    // Other collections never take category attributes.
    ASSERT_EQ(post("/api/products", token, {{"id", "N2"}, {"name", "Product"}, {"categoryId", "C1"}}).status, 201);
    // The product sent a categoryId as well, so the empty table shows that its add copied nothing.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_ProductAttributes"), QStringLiteral("0"));
}

TEST_P(WriteRoutes, APartKeepsItsMainSupplierUnlessTheBodySendsOne)
{
    const QByteArray token = clerk();
    for (const char *supplier : {"S1", "S2"})
        ASSERT_EQ(post("/api/suppliers", token, {{"id", supplier}, {"name", supplier}}).status, 201);
    ASSERT_EQ(post("/api/parts", token, {{"partId", "P1"}, {"name", "Bolt"}, {"supplierId", "S1"}}).status, 201);
    // Counts the lines that tie P1 to one supplier. These are rows of their own, apart from the
    // SupplierID column of the part.
    const QString lines =
        QStringLiteral("SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = 'P1' AND SupplierID = ?");
    // Adding a part with a main supplier also writes the line for the pair.
    EXPECT_EQ(value(lines, {"S1"}), QStringLiteral("1"));

    struct Step
    {
        QJsonObject body;
        QString supplier;
    };
    // Each step starts from what the one before it left. A body without supplierId keeps the
    // stored supplier, S1 in the first step, S2 in the fourth and none in the sixth, whereas null
    // and an empty text both clear it. This differs from the description, which a missing key
    // clears.
    const Step steps[] = {
        {{{"name", "Bolt"}}, "S1"},
        {{{"name", "Bolt"}, {"supplierId", QJsonValue::Null}}, ""},
        {{{"name", "Bolt"}, {"supplierId", "S2"}}, "S2"},
        {{{"name", "Bolt"}}, "S2"},
        {{{"name", "Bolt"}, {"supplierId", ""}}, ""},
        {{{"name", "Bolt"}}, ""},
        {{{"name", "Bolt"}, {"supplierId", "S1"}}, "S1"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(jsonText(step.body).constData());
        const HttpReply reply = put("/api/parts/P1", token, step.body);
        // Fatal, since the later steps would start from the wrong supplier.
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        // The answer and the column are compared apart, because a kept supplier was not in the
        // body and has to be read back from the record. A null that was sent comes back as an
        // empty text.
        EXPECT_EQ(reply.json().value("supplierId"), QJsonValue(step.supplier));
        EXPECT_EQ(partColumn("SupplierID", "P1"), step.supplier);
    }
    // Saving with a supplier twice leaves one line for the pair.
    EXPECT_EQ(value(lines, {"S1"}), QStringLiteral("1"));
    // The line for S2 is still there although S2 was cleared as main supplier later on, so
    // clearing does not remove lines.
    EXPECT_EQ(value(lines, {"S2"}), QStringLiteral("1"));
}

TEST_P(WriteRoutes, AnUnreadableMainSupplierChangesNothing)
{
    const QByteArray token = clerk();
    ASSERT_EQ(post("/api/suppliers", token, {{"id", "S1"}, {"name", "Seller"}}).status, 201);
    ASSERT_EQ(post("/api/parts", token, {{"partId", "P1"}, {"name", "Old"}, {"supplierId", "S1"}}).status, 201);

    testsupport::LogCapture log;
    // An update without supplierId has to read the stored supplier in order to keep it. Failing
    // just that read shows that the save is given up, and the supplier is not taken as empty and
    // wiped.
    faulty->failOn(QStringLiteral("SELECT SupplierID FROM VL_Parts"));
    const HttpReply reply = put("/api/parts/P1", token, {{"name", "New"}});
    // The query partColumn makes for SupplierID below contains the same text, so the fault is
    // lifted before it runs.
    faulty->heal();
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("the record could not be saved"));
    // The cause goes to the log with the part's ID, while the client gets a general message.
    EXPECT_TRUE(log.contains(QStringLiteral("reading the main supplier of part P1 failed: ")
                             + FailingConnection::injectedError()));
    EXPECT_EQ(partColumn("Name", "P1"), QStringLiteral("Old"));
    EXPECT_EQ(partColumn("SupplierID", "P1"), QStringLiteral("S1"));
}

TEST_P(WriteRoutes, DatabaseFailuresAreLoggedAndAnswered500)
{
    const QByteArray token = clerk();
    // The records the cases name are stored first, so the injected fault is the sole reason for a
    // request to fail: C1 can be updated, and K1 and S1 would be found.
    ASSERT_EQ(post("/api/customers", token, {{"id", "C1"}, {"name", "Kept"}}).status, 201);
    ASSERT_EQ(post("/api/categories", token, {{"categoryId", "K1"}, {"categoryName", "Kind"}}).status, 201);
    ASSERT_EQ(post("/api/suppliers", token, {{"id", "S1"}, {"name", "Seller"}}).status, 201);
    struct Case
    {
        // A piece of the statement's text; the connection fails the statements that contain it.
        const char *fails;
        QByteArray method;
        QByteArray path;
        QJsonObject body;
        QString logLine;
    };
    // Covers a failed insert, a failed update and two failed lookups. A lookup that fails must be
    // answered 500 and not as a category or supplier that does not exist, which would be 400.
    const Case cases[] = {
        {"INSERT INTO VL_Customers",
         "POST",
         "/api/customers",
         {{"id", "C2"}, {"name", "New"}},
         "adding customer C2 failed: "},
        {"UPDATE VL_Customers", "PUT", "/api/customers/C1", {{"name", "Changed"}}, "updating customer C1 failed: "},
        {"FROM VL_Categories WHERE",
         "POST",
         "/api/parts",
         {{"partId", "P1"}, {"name", "Bolt"}, {"categoryId", "K1"}},
         "looking up category K1 failed: "},
        {"FROM VL_Suppliers WHERE",
         "POST",
         "/api/parts",
         {{"partId", "P1"}, {"name", "Bolt"}, {"supplierId", "S1"}},
         "looking up supplier S1 failed: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fails);
        // Made anew for each case, so a line logged by an earlier one cannot satisfy the check.
        testsupport::LogCapture log;
        faulty->failOn(QLatin1String(c.fails));
        const HttpReply reply = send(c.method, c.path, token, jsonText(c.body));
        // Lifted before the checks, so the fault does not reach into the next case.
        faulty->heal();
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("the record could not be saved"));
        EXPECT_TRUE(log.contains(c.logLine + FailingConnection::injectedError()))
            << log.lines().join('\n').toStdString();
    }
    // The lookups failed before the part was written, so neither of the two adds left a row
    // behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Parts"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT Name FROM VL_Customers WHERE ID = 'C1'"), QStringLiteral("Kept"));

    // A failed read-back still answers the record that was written.
    faulty->failOn(QStringLiteral("FROM VL_Customers WHERE ID"), 1, 1);
    const HttpReply added = post("/api/customers", token, {{"id", "C3"}, {"name", "Third"}, {"dateAdded", OldDate}});
    faulty->heal();
    // Proves that the fault was really met. Without it the test would also pass if the record were
    // never read back.
    EXPECT_EQ(faulty->failureCount(), 1);
    EXPECT_EQ(added.status, 201);
    EXPECT_EQ(added.json().value("name"), QJsonValue("Third"));
    // The body sent OldDate, so even without the read-back the answer is made from the record as
    // written, with the server's date, and not from the request.
    EXPECT_TRUE(isServerDate(added.json().value("dateAdded")));
}

TEST_P(WriteRoutes, TheAddressIdIsDecoded)
{
    const QByteArray token = clerk();
    // The two bytes c3 a9 are the UTF-8 form of one accented letter, so the ID holds both blanks
    // and a character outside ASCII.
    ASSERT_EQ(post("/api/parts", token, {{"partId", QString::fromUtf8("Bolt M8 \xc3\xa9")}, {"name", "Bolt"}}).status,
              201);
    const HttpReply changed = put("/api/parts/Bolt%20M8%20%C3%A9", token,
                                  {{"partId", QString::fromUtf8("Bolt M8 \xc3\xa9")}, {"name", "Nut"}});
    // The ID in the body must equal the one in the address, so 200 is possible only if %20 was
    // turned into a blank and %C3%A9 into that one letter. Otherwise the answer would be 400.
    EXPECT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("name"), QJsonValue("Nut"));
}
