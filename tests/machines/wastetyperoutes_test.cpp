// The waste-type routes end to end: the real server over HTTPS on each backend, adding,
// listing, searching and changing types with their machine models, every refusal, and the
// rows of databases from before the list of models.

#include "support/backendtest.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

using testsupport::HttpReply;

namespace {

using testsupport::jsonText;

// Keeps the order of the answer, so tests can check sorting with it. An answer without
// "wasteTypes" gives an empty list.
QStringList idsOf(const QJsonObject &answer)
{
    QStringList ids;
    for (const QJsonValue &type : answer.value(QStringLiteral("wasteTypes")).toArray())
        ids.append(type.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

// Requests go through the server, while value and run reach the database directly. A test can thus
// check what a route stored, or plant a row that the routes would not write.
class WasteTypeRoutes : public testsupport::ServerDbTest
{
protected:
    HttpReply add(const QJsonObject &body) { return send("POST", "/api/waste-types", jsonText(body)); }
    // The ID in the path picks the type to change; the body need not repeat it.
    HttpReply change(const QString &id, const QJsonObject &body)
    {
        return send("PUT", "/api/waste-types/" + id.toUtf8(), jsonText(body));
    }
    // ASSERT ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
    // as well when a type it depends on was not added.
    void added(const QJsonObject &body)
    {
        const HttpReply reply = add(body);
        ASSERT_EQ(reply.status, 201) << reply.body.constData();
    }
    // The query is appended to the path as it is, so it must bring its own question mark.
    QJsonObject list(const QByteArray &query = QByteArray())
    {
        const HttpReply reply = send("GET", "/api/waste-types" + query);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }
};

// Models are sent as given, blanks and repeats included, which leaves the normalising to the
// server.
QJsonObject typeBody(const char *id, const char *name, const QStringList &models)
{
    return {{"id", id}, {"name", name}, {"unit", "kg"}, {"machineModels", QJsonArray::fromStringList(models)}};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, WasteTypeRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(WasteTypeRoutes, TypesAreAddedListedSearchedAndChangedWithTheirModels)
{
    // Both model fields are sent. The list wins, so "ignored" must turn up neither in the answer
    // nor in the columns. " Press " and "press" become one Press, and Anvil sorts before it.
    const HttpReply first = add({{"id", "W1"},
                                 {"name", "Offcut"},
                                 {"machineModel", "ignored"},
                                 {"machineModels", QJsonArray{" Press ", "press", "", "Anvil"}}});
    ASSERT_EQ(first.status, 201) << first.body.constData();
    EXPECT_EQ(first.json().value("machineModels").toArray(), QJsonArray({"Anvil", "Press"}));
    EXPECT_EQ(first.json().value("machineModel").toString(), QStringLiteral("Anvil, Press"));
    // The column has the first model alone, whereas "machineModel" in the answer joins them all.
    EXPECT_EQ(value("SELECT MachineModel FROM VL_WasteTypes WHERE ID = 'W1'"), QStringLiteral("Anvil"));
    EXPECT_EQ(value("SELECT MachineModels FROM VL_WasteTypes WHERE ID = 'W1'"), QStringLiteral("Anvil\nPress"));

    // An app that knows one model sends it alone.
    ASSERT_NO_FATAL_FAILURE(added({{"id", "W2"}, {"name", "chips"}, {"machineModel", "Lathe"}}));
    ASSERT_NO_FATAL_FAILURE(added({{"id", "W3"}, {"name", "Dust"}}));
    ASSERT_NO_FATAL_FAILURE(added(typeBody("W4", "Burr", {"Zeta"})));
    // A row from before the list of models: its one model, read and searched.
    run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
        "('W0', 'Mill', 'Swarf', '', '', '2020-01-01T00:00:00Z', NULL)");

    const QJsonObject whole = list();
    // Without a query the answer has the list and nothing else; the page requested below also
    // carries a total and its limit.
    EXPECT_EQ(whole.keys(), QStringList({"wasteTypes"}));
    // Sorted by first model: W3 has none, then Anvil, Lathe, Mill and Zeta.
    EXPECT_EQ(idsOf(whole), QStringList({"W3", "W1", "W2", "W0", "W4"}));
    // Position 3 is W0 in the order just checked, the row planted with a NULL list.
    const QJsonObject old = whole.value("wasteTypes").toArray().at(3).toObject();
    EXPECT_EQ(old.value("machineModels").toArray(), QJsonArray({"Mill"}));
    EXPECT_EQ(old.value("machineModel").toString(), QStringLiteral("Mill"));
    EXPECT_EQ(old.value("dateAdded").toString(), QStringLiteral("2020-01-01T00:00:00Z"));

    const QJsonObject page = list("?limit=2");
    EXPECT_EQ(idsOf(page), QStringList({"W3", "W1"}));
    // The total counts all five types, not the two on the page.
    EXPECT_EQ(page.value("total").toInt(), 5);
    EXPECT_EQ(page.value("limit").toInt(), 2);
    // Both model columns are searched: a second model, and the one model of the old row.
    EXPECT_EQ(idsOf(list("?search=PRESS")), QStringList({"W1"}));
    // The NULL in MachineModels must not keep W0 from being found through its other column.
    EXPECT_EQ(idsOf(list("?search=mill")), QStringList({"W0"}));
    EXPECT_EQ(list("?search=lathe").value("total").toInt(), 1);

    // A change writes both model columns again and keeps the date added.
    const QString dateAdded = first.json().value("dateAdded").toString();
    const HttpReply changed = change("W1", {{"name", "Offcut"}, {"machineModels", QJsonArray{"Saw"}}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("machineModel").toString(), QStringLiteral("Saw"));
    EXPECT_EQ(changed.json().value("dateAdded").toString(), dateAdded);
    EXPECT_EQ(value("SELECT MachineModel || '|' || MachineModels FROM VL_WasteTypes WHERE ID = 'W1'"),
              QStringLiteral("Saw|Saw"));
    // Saw is now the first model of W1, so it moves from second place to between Mill and Zeta.
    EXPECT_EQ(idsOf(list()), QStringList({"W3", "W2", "W0", "W1", "W4"}));
}

TEST_P(WasteTypeRoutes, BodiesThatMakeNoTypeAreRefused)
{
    // M0 to M16, one more than a type may name.
    QStringList seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.append(QStringLiteral("M%1").arg(i));
    struct Case
    {
        QJsonObject body;
        QString message;
    };
    // The first three bodies fail while the JSON is read and the others when the finished type is
    // checked. Both kinds must come back as 400 with the exact message.
    const Case cases[] = {
        {{{"id", "W1"}, {"name", "Offcut"}, {"machineModels", "Lathe"}}, "machineModels must be a list of texts"},
        {{{"id", "W1"}, {"name", "Offcut"}, {"machineModels", QJsonArray{"Lathe", 5}}},
         "machineModels must be a list of texts"},
        {{{"id", "W1"}, {"name", "Offcut"}, {"unit", 5}}, "\"unit\" must be a string."},
        {typeBody("W1", "Offcut", {"Lathe", "Mill\nPress"}), "Machine model is one line of text"},
        {typeBody("W1", "Offcut", {QString(201, 'x')}), "Machine model is 201 characters; the limit is 200."},
        {typeBody("W1", "Offcut", seventeen),
         "A waste type names at most 16 machine models; one that names none is of any machine"},
        {typeBody("", "Offcut", {}), "ID is required."},
        {typeBody("W1", " ", {}), "Name is required."},
        {{{"id", "W1"}, {"name", "Offcut"}, {"unit", QString(51, 'u')}}, "Unit is 51 characters; the limit is 50."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const HttpReply reply = add(c.body);
        EXPECT_EQ(reply.status, 400) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message);
    }
    // Sixteen models, of seventeen entries two of which differ in letter case only.
    QStringList sixteen = seventeen.mid(0, 16);
    // Repeats M3, so sixteen models remain and the type is accepted.
    sixteen.append(QStringLiteral("m3"));
    EXPECT_EQ(add(typeBody("W1", "Offcut", sixteen)).status, 201);
    // The accepted type is the only row; a refused body with an empty ID would appear here if it
    // had been stored.
    EXPECT_EQ(idsOf(list()), QStringList({"W1"}));
}

TEST_P(WasteTypeRoutes, SameNamedTypesMustNotShareAMachine)
{
    ASSERT_NO_FATAL_FAILURE(added(typeBody("W1", "Offcut", {"Lathe", "Mill"})));
    ASSERT_NO_FATAL_FAILURE(added(typeBody("W2", "Dust", {})));
    ASSERT_NO_FATAL_FAILURE(added(typeBody("W3", "Chips", {"A", "B"})));

    struct Case
    {
        QByteArray method;
        QJsonObject body;
        int status;
        QString message;
    };
    // The cases build on each other, so their order matters. N3 is refused LATHE under the name
    // OFFCUT only because the case before renamed W1 and left it with lathe alone. The message
    // spells the model as the request does and the name as the stored type does. For W3, "a, B" is
    // its own joined text in another case and is refused, while the single model A is accepted and
    // replaces both.
    const Case cases[] = {
        {"POST", typeBody("N1", " offCUT ", {"press", "MILL"}), 409, "MILL already has a waste type Offcut."},
        {"POST", typeBody("N1", "dust", {}), 409, "There already is a waste type Dust for any machine."},
        // A type of any machine and one of particular models may share a name.
        {"POST", typeBody("N1", "Offcut", {}), 201, ""},
        {"POST", typeBody("N2", "Dust", {"Lathe"}), 201, ""},
        {"POST", typeBody("N3", "Offcut", {"Press"}), 201, ""},
        // A type never conflicts with itself.
        {"PUT", typeBody("W1", "OFFCUT", {"lathe"}), 200, ""},
        {"PUT", typeBody("N3", "Offcut", {"LATHE"}), 409, "LATHE already has a waste type OFFCUT."},
        // An app that knows one model would flatten a type of several: refused, in any case.
        {"PUT",
         {{"name", "Chips"}, {"machineModel", "a, B"}},
         409,
         "Chips is of several machine models (A, B), which this app is too old to change. Update the app, then "
         "change it there."},
        {"PUT", {{"id", "W3"}, {"name", "Chips"}, {"machineModel", "A"}}, 200, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + jsonText(c.body).toStdString());
        // A PUT takes its path from the body's ID; the one body without an ID is meant for W3.
        const QString id = c.body.value("id").toString();
        const HttpReply reply = c.method == "POST" ? add(c.body) : change(id.isEmpty() ? "W3" : id, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        // Accepted cases have no message to compare.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
    }
    // The last case left W3 with A alone; the refused one before it changed nothing that shows
    // here.
    EXPECT_EQ(value("SELECT MachineModels FROM VL_WasteTypes WHERE ID = 'W3'"), QStringLiteral("A"));
    // Three types from the start plus N1, N2 and N3. N1 was refused twice before it was accepted,
    // and those attempts left no rows.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_WasteTypes"), QStringLiteral("6"));
}

TEST_P(WasteTypeRoutes, AFailedLookUpIsLoggedAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(added(typeBody("W1", "Offcut", {"Lathe"})));
    testsupport::LogCapture log;
    // Makes the statement that looks for types of the same name fail, which the server needs
    // before it can decide on a conflict.
    faulty->failOn(QStringLiteral("WHERE LOWER(Name) = LOWER(?)"));
    // Dust shares neither name nor model with W1, so this type would be accepted if the look-up
    // worked; the 500 comes from the fault alone.
    const HttpReply reply = add(typeBody("W2", "Dust", {"Mill", "Press"}));
    EXPECT_EQ(reply.status, 500);
    // The caller gets a general message, while the name and models of the type go to the log.
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("the record could not be saved"));
    EXPECT_TRUE(log.contains(QStringLiteral("looking for waste type Dust of Mill, Press failed:")))
        << log.lines().join('\n').toStdString();
    // The fault is lifted before the list is read, so that W1 standing alone means W2 was not
    // written.
    faulty->heal();
    EXPECT_EQ(idsOf(list()), QStringList({"W1"}));
}
