// Templates, jobs and the rows a template owns through the real API over HTTPS, on each
// backend: what the add, change, list and search routes answer, the template's product
// stock, the structure rules of part lines, made parts and substitutes, and the costing
// setting with its administrators' change and audit entry.

#include "reservedcheck.h"
#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "support/backendtest.h"
#include "support/builtcosts.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpReply;
using testsupport::jsonText;

// Collects the text under one key from the objects of an array, in array order, so comparing the
// result with a list checks order and count as well. A value that is missing or is not a string
// becomes an empty entry and is not skipped.
QStringList valuesIn(const QJsonArray &array, const QString &key)
{
    QStringList values;
    for (const QJsonValue &element : array)
        values.append(element.toObject().value(key).toString());
    return values;
}

// Runs each test once per backend, starting from the seeded records below. The request helpers,
// the SQL helpers, db and faulty come from the base class. The tests read the database directly
// where an answer alone would not show what was stored.
class ProductionRoutes : public testsupport::ServerDbTest
{
protected:
    // T1 makes FRAME and has no part lines yet; a test adds what it needs. TUBE is not counted in
    // whole units and can be used in amounts such as 2.5, while BOLT leaves the flag out and a
    // quantity of 0.5 is refused for it.
    QList<testsupport::SeedRecord> records() const override
    {
        using namespace testsupport;
        return {
            part("FRAME", "Bike frame"), part("TUBE", "Steel tube", {{"wholeUnits", false}}),
            part("BOLT", "Bolt"),        part("SHAVINGS", "Shavings"),
            part("ALLOY", "Alloy tube"), assemblyTemplate("T1", "Frame welding", "FRAME"),
        };
    }

    // Builds the body of a row that a template owns. The optional pair adds one field: "quantity"
    // for part lines and made parts, "substituteId" for substitutes. With no field name the value
    // is ignored. The owner is T1 unless another template is named.
    QJsonObject line(const char *partId, const char *more = nullptr, const char *value = nullptr,
                     const char *ownerId = "T1")
    {
        QJsonObject body{{"ownerTable", "assemblyTemplates"}, {"ownerId", ownerId}, {"partId", partId}};
        if (more)
            body.insert(QLatin1String(more), QLatin1String(value));
        return body;
    }

    // Filled by position, so the order of the fields matters: the location comes second here,
    // while the rows given to insertPartLots directly have it after the date.
    struct Lot
    {
        const char *id;
        const char *location;
        const char *quantity;
        const char *unitCost;
        const char *date;
    };
    // Lots of the part their ID starts with (T: tube, B: bolt, AL: alloy).
    void lots(std::initializer_list<Lot> list)
    {
        // "AL" and "T" are the two prefixes looked for; an ID that starts with anything else
        // becomes a lot of bolts. A lot of another part needs a branch of its own here.
        for (const Lot &lot : list) {
            const QLatin1String id(lot.id);
            const char *part = id.startsWith(QLatin1String("AL")) ? "ALLOY"
                               : id.startsWith(QLatin1Char('T'))  ? "TUBE"
                                                                  : "BOLT";
            // A lot with a location passes its ID as the last field too, the text that the lots
            // view shows behind the location, as in "Shelf / T-old". A lot with an empty location
            // passes null there.
            testsupport::insertPartLots(*db, {{lot.id, part, lot.quantity, lot.unitCost, lot.date, lot.location,
                                               *lot.location ? lot.id : nullptr}});
        }
    }

    // Gives rights on one area, with reading always included; whether the group may add or change
    // is up to the caller. The area "*" is used for a user who may work with all of them. Rights
    // not set here keep the defaults of CDBTableRights.
    static CDBGroupPermission all(const char *area, bool add, bool change)
    {
        CDBTableRights rights;
        rights.CanRead = true;
        rights.CanAdd = add;
        rights.CanChange = change;
        return CDBGroupPermission{QLatin1String(area), rights};
    }
};

// The steps build on one another: T2 is added first, then changed, and is searched for under the
// values of that change. The jobs go through the same sequence afterwards.
TEST_P(ProductionRoutes, TemplatesAndJobsAreAddedChangedListedAndSearched)
{
    // The answer shows what a build makes; the main output line came with the template.
    const HttpReply added = post("/api/assembly-templates", {{"id", "T2"},
                                                             {"name", "Alloy frame"},
                                                             {"partId", "ALLOY"},
                                                             {"description", "TIG"},
                                                             {"dateAdded", "1999-01-01T00:00:00Z"}});
    ASSERT_EQ(added.status, 201) << added.body.constData();
    EXPECT_EQ(added.json().value("makes").toString(), QStringLiteral("1 Alloy tube"));
    EXPECT_FALSE(added.json().value("intoProductStock").toBool());
    // The date sent by the client is not taken over. The server's own time is not known to the
    // test, so it can only check that the answer differs from what was sent.
    EXPECT_NE(added.json().value("dateAdded").toString(), QStringLiteral("1999-01-01T00:00:00Z"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_AssemblyTemplateOutputs WHERE TemplateID = 'T2'")),
              QStringLiteral("1"));

    struct Refusal
    {
        QJsonObject body;
        int status;
        QString message;
    };
    // A missing or unknown part is a bad request (400), while a clash with what is stored or
    // ticked is a conflict (409). The last body is complete and names a real part, so the ID T1
    // that is taken already is what gets it refused.
    const Refusal refusals[] = {
        {{{"id", "T3"}, {"name", "No part"}}, 400, "Choose the part the template makes."},
        {{{"id", "T3"}, {"name", "Ghost"}, {"partId", "GHOST"}}, 400, "There is no part GHOST."},
        {{{"id", "T3"}, {"name", "Stocked"}, {"partId", "BOLT"}, {"intoProductStock", true}},
         409,
         "Bolt is not a product yet, so what is built cannot go into stock as one. Make it a product first - Make It "
         "a Product on the part's inventory - or leave the box unticked."},
        {{{"id", "T3"}, {"name", "Variant"}, {"partId", "BOLT"}, {"variant", "Colour=Red"}},
         409,
         "A variant is of what goes into stock as a product: tick that box, or leave the variant empty."},
        {{{"id", "T1"}, {"name", "Again"}, {"partId", "BOLT"}}, 409, "a assembly template with ID T1 already exists"},
    };
    for (const Refusal &refusal : refusals) {
        const HttpReply reply = post("/api/assembly-templates", refusal.body);
        EXPECT_EQ(reply.status, refusal.status) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), refusal.message);
    }
    // The seeded T1 and the T2 added above make two, so none of the refused bodies left a row
    // behind.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplates")), QStringLiteral("2"));

    // An update keeps the part the template makes, whatever the body says.
    const HttpReply changed = put("/api/assembly-templates/T2", {{"name", "Alloy frames"}, {"partId", "BOLT"}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("partId").toString(), QStringLiteral("ALLOY"));
    // The change body left the description out, and "TIG" is gone: an update replaces the
    // template's fields, so a client must send the ones it wants to keep. The part is the
    // exception, since it stays even when another is sent.
    EXPECT_EQ(changed.json().value("description").toString(), QString());

    // Found by the name of the part it makes.
    const HttpReply found = get("/api/assembly-templates?search=tube");
    ASSERT_EQ(found.status, 200) << found.body.constData();
    // Neither template has "tube" in its name, and T2's description is empty by now. The match can
    // only come from "Alloy tube", the part T2 makes; T1 makes "Bike frame" and stays out.
    EXPECT_EQ(valuesIn(found.json().value("assemblyTemplates").toArray(), "id"), QStringList{"T2"});
    EXPECT_EQ(found.json().value("total").toInt(), 1);
    // T2 comes before T1, so the list does not follow the IDs; "Alloy frames" sorts before "Frame
    // welding".
    EXPECT_EQ(valuesIn(get("/api/assembly-templates").json().value("assemblyTemplates").toArray(), "makes"),
              (QStringList{"1 Alloy tube", "1 Bike frame"}));

    ASSERT_EQ(post("/api/jobs", {{"id", "J1"}, {"name", "Week 12"}, {"notes", "rush"}}).status, 201);
    ASSERT_EQ(post("/api/jobs", {{"id", "J2"}, {"name", "week 13"}}).status, 201);
    EXPECT_EQ(put("/api/jobs/J1", {{"name", "Week 12"}, {"notes", "calm"}}).json().value("notes").toString(),
              QStringLiteral("calm"));
    // The word stands in J1's notes and not in its name, and it is there only since the update
    // from "rush". The search therefore covers the notes and sees the changed text.
    EXPECT_EQ(valuesIn(get("/api/jobs?search=calm").json().value("jobs").toArray(), "id"), QStringList{"J1"});
    EXPECT_EQ(valuesIn(get("/api/jobs").json().value("jobs").toArray(), "name"), (QStringList{"Week 12", "week 13"}));
    EXPECT_EQ(post("/api/jobs", {{"id", "J3"}}).errorMessage(), QStringLiteral("Name is required."));
}

// The order of the setup matters: the product has to exist before the part is tied to it and
// before its variants are added, and all of that before a template can put what it builds into
// product stock.
TEST_P(ProductionRoutes, BuiltGoodsGoIntoStockAsTheProductOfThePart)
{
    // ALLOY becomes the product PR-A with two variants.
    ASSERT_EQ(post("/api/products", {{"id", "PR-A"}, {"name", "Alloy tube"}}).status, 201);
    ASSERT_EQ(post("/api/product-parts",
                   {{"ownerTable", "products"}, {"ownerId", "PR-A"}, {"partId", "ALLOY"}, {"quantity", "1"}})
                  .status,
              201);
    for (const char *colour : {"Colour=Red", "Colour=Blue"})
        ASSERT_EQ(post("/api/product-variants",
                       {{"ownerTable", "products"}, {"ownerId", "PR-A"}, {"attributes", colour}})
                      .status,
                  201);

    // The product ID sent here names nothing on purpose: the server finds the product through the
    // part, so ALLOY leads to PR-A. The variant is sent with blanks around it, and the stored text
    // comes back trimmed.
    const HttpReply added = post("/api/assembly-templates", {{"id", "T2"},
                                                             {"name", "Alloy"},
                                                             {"partId", "ALLOY"},
                                                             {"intoProductStock", true},
                                                             {"productId", "ELSEWHERE"},
                                                             {"variant", " Colour=Red "}});
    ASSERT_EQ(added.status, 201) << added.body.constData();
    const QJsonObject stored = added.json();
    EXPECT_EQ(stored.value("productId").toString(), QStringLiteral("PR-A"));
    EXPECT_EQ(stored.value("variant").toString(), QStringLiteral("Colour=Red"));
    // The variant's ID is not read from the answer that created the variant, so the check is that
    // the text "Colour=Red" was resolved to some ID at all.
    EXPECT_FALSE(stored.value("variantId").toString().isEmpty());
    EXPECT_TRUE(stored.value("intoProductStock").toBool());

    // The product has a red and a blue variant. Green matches neither, and the change is refused
    // instead of being stored without a variant.
    const HttpReply unclear =
        put("/api/assembly-templates/T2",
            {{"name", "Alloy"}, {"partId", "ALLOY"}, {"intoProductStock", true}, {"variant", "Colour=Green"}});
    EXPECT_EQ(unclear.status, 409) << unclear.body.constData();

    // Unticking the box clears the product and the variant.
    const HttpReply unticked = put("/api/assembly-templates/T2", {{"name", "Alloy"}, {"partId", "ALLOY"}});
    ASSERT_EQ(unticked.status, 200) << unticked.body.constData();
    // The body did not send intoProductStock, productId or variant, so a box that is left out
    // counts as unticked. All three product fields have to be empty together, or the template
    // would still point at a product it does not fill.
    for (const char *key : {"productId", "variantId", "variant"})
        EXPECT_EQ(unticked.json().value(QLatin1String(key)).toString(), QString()) << key;
    EXPECT_FALSE(unticked.json().value("intoProductStock").toBool());
}

// The steps run in order against the same template T1, and the rows accepted on the way are what
// the later refusals are about. Moving a step can change its answer.
TEST_P(ProductionRoutes, TemplateRowsFollowTheStructureRules)
{
    struct Step
    {
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    };
    // TUBE must be on the template before its duplicate, the made-part clash and the substitutes
    // are tried. The refused BOLT quantities 0.5 and 0 come before the accepted 4, while the
    // template has no bolt line yet. An empty message marks a step that is accepted.
    const Step steps[] = {
        // Part lines.
        {"/api/assembly-template-parts", line("TUBE", "quantity", "2.5"), 201, {}},
        {"/api/assembly-template-parts", line("TUBE", "quantity", "1"), 409,
         "The template already has Steel tube (2.5). Change its quantity instead."},
        {"/api/assembly-template-parts", line("BOLT", "quantity", "0.5"), 400,
         "This part is counted in whole units: the quantity must be a whole number."},
        {"/api/assembly-template-parts", line("FRAME", "quantity", "1"), 400,
         "A part cannot be made from itself: Bike frame is what this template makes."},
        {"/api/assembly-template-parts", line("GHOST", "quantity", "1"), 400, "There is no part GHOST."},
        {"/api/assembly-template-parts", line("BOLT", "quantity", "0"), 400, "Quantity must be more than 0."},
        {"/api/assembly-template-parts", line("BOLT", "quantity", "4"), 201, {}},
        // Made parts.
        {"/api/assembly-template-outputs", line("SHAVINGS", "quantity", "3"), 201, {}},
        {"/api/assembly-template-outputs", line("SHAVINGS", "quantity", "1"), 409,
         "This template makes Shavings already (3 per build). Change how many of it one build makes instead."},
        {"/api/assembly-template-outputs", line("TUBE", "quantity", "1"), 400,
         "Steel tube is a part this template is made of: it cannot also be what the template makes."},
        {"/api/assembly-template-outputs", line("ALLOY", "quantity", "100000"), 400,
         "How many one build makes is a whole number from 1 to 99999."},
        // Substitutes.
        {"/api/assembly-template-substitutes", line("TUBE", "substituteId", "ALLOY"), 201, {}},
        {"/api/assembly-template-substitutes", line("TUBE", "substituteId", "ALLOY"), 409,
         "Alloy tube is put down as a substitute for Steel tube already."},
        {"/api/assembly-template-substitutes", line("ALLOY", "substituteId", "TUBE"), 400,
         "Alloy tube is not a part of this template: a substitute stands in for one of the template's own parts."},
        {"/api/assembly-template-substitutes", line("TUBE", "substituteId", "BOLT"), 400,
         "Bolt is a part of this template itself: it cannot also stand in for another."},
        {"/api/assembly-template-substitutes", line("TUBE", "substituteId", "TUBE"), 400,
         "A part is no substitute for itself."},
        {"/api/assembly-template-substitutes", line("BOLT", "substituteId", "FRAME"), 400,
         "Bike frame cannot be a substitute here: Bike frame would come to be made from itself."},
    };
    for (const Step &step : steps) {
        // Adds the body of the step to the failure messages of this round, since the checks below
        // are the same lines of code for all the steps.
        SCOPED_TRACE(jsonText(step.body).toStdString());
        const HttpReply reply = post(step.path, step.body);
        EXPECT_EQ(reply.status, step.status) << reply.body.constData();
        if (!step.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), step.message);
        }
    }

    // A second template that makes the steel tube from the frame would close a loop.
    ASSERT_EQ(post("/api/assembly-templates", {{"id", "T2"}, {"name", "Tube drawing"}, {"partId", "TUBE"}}).status,
              201);
    // T1 makes FRAME from TUBE, and T2 makes TUBE. With FRAME as a part of T2 the chain would run
    // TUBE, FRAME, TUBE. Each template is fine by itself, so the check has to follow the part
    // through other templates.
    const HttpReply loop = post("/api/assembly-template-parts", line("FRAME", "quantity", "1", "T2"));
    EXPECT_EQ(loop.status, 400);
    EXPECT_EQ(loop.errorMessage(), QStringLiteral("Steel tube would be made from itself: Steel tube > Bike frame > "
                                                  "Steel tube. A part cannot be made from itself anywhere in what it "
                                                  "is made of."));

    // The made parts with the template's figures: the main part first, shares by pieces.
    const QJsonArray made = get("/api/assembly-template-outputs?table=assemblyTemplates&key=T1")
                                .json()
                                .value("assemblyTemplateOutputs")
                                .toArray();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(valuesIn(made, "partName"), (QStringList{"Bike frame", "Shavings"}));
    // One build makes 1 frame and 3 shavings, 4 pieces in all: 1 / 4 is 25.0% and 3 / 4 is 75.0%.
    // The refused attempts to add shavings, tube and alloy must not count, or the shares would
    // differ.
    EXPECT_EQ(valuesIn(made, "share"), (QStringList{"25.0%", "75.0%"}));
    EXPECT_TRUE(made.at(0).toObject().value("main").toBool());
    EXPECT_EQ(made.at(1).toObject().value("shareBy").toString(), QStringLiteral("pieces"));
    const QJsonArray subs = get("/api/assembly-template-substitutes?table=assemblyTemplates&key=T1")
                                .json()
                                .value("assemblyTemplateSubstitutes")
                                .toArray();
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(subs.at(0).toObject().value("substituteName").toString(), QStringLiteral("Alloy tube"));
    EXPECT_EQ(get("/api/assembly-templates").json().value("assemblyTemplates").toArray().at(0).toObject().value("makes"),
              QJsonValue("1 Bike frame, 3 Shavings"));

    // The main part's line stays; a part line goes with its substitutes; a change of a line
    // keeps its part.
    const QString mainLine = made.at(0).toObject().value("id").toString();
    // The row is addressed by the ID of its own line, not by the part. The line exists, so the
    // refusal is a conflict and not a 404.
    const HttpReply stays = send("DELETE", "/api/assembly-template-outputs/" + mainLine.toUtf8());
    EXPECT_EQ(stays.status, 409);
    EXPECT_EQ(stays.errorMessage(), QStringLiteral("Bike frame is the part this template was made for: it stays in "
                                                   "the list. Change how many of it one build makes instead."));
    const QJsonArray lines = get("/api/assembly-template-parts?table=assemblyTemplates&key=T1")
                                 .json()
                                 .value("assemblyTemplateParts")
                                 .toArray();
    // The tube was added first but is listed second, so the lines are not in the order they were
    // added. This stops the test on a mismatch because the second line is used as the tube's line
    // below.
    ASSERT_EQ(valuesIn(lines, "partName"), (QStringList{"Bolt", "Steel tube"}));
    const QByteArray tubeLine =
        "/api/assembly-template-parts/" + lines.at(1).toObject().value("id").toString().toUtf8();
    const HttpReply kept = put(tubeLine, {{"partId", "BOLT"}, {"quantity", "3.25"}});
    // The change names BOLT, which has a line of its own on this template. The part sent is
    // ignored, so the line still says TUBE and no second bolt line can come about this way.
    ASSERT_EQ(kept.status, 200) << kept.body.constData();
    EXPECT_EQ(kept.json().value("partId").toString(), QStringLiteral("TUBE"));
    EXPECT_EQ(send("DELETE", tubeLine).status, 200);
    // The one substitute accepted above stood in for TUBE, so deleting the tube's line has to
    // empty the table.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateSubstitutes")), QStringLiteral("0"));

    // The rows are the template's: its viewers may list them, only who may change it adds.
    const QByteArray viewer = userWith(QStringLiteral("viewer"), {all("assemblyTemplates", false, false)});
    // The caller is the last argument of send, and the list is asked for with nothing but the
    // right to read assemblyTemplates. The part lines have no rights of their own here.
    EXPECT_EQ(send("GET", "/api/assembly-template-parts?table=assemblyTemplates&key=T1", {}, viewer).status, 200);
    const HttpReply refused =
        send("POST", "/api/assembly-template-parts", jsonText(line("TUBE", "quantity", "1")), viewer);
    // The tube's line was deleted above, so it is not a duplicate that gets this body refused; the
    // caller's rights decide. The message names the owning area assemblyTemplates and not the part
    // lines.
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("viewer may not change assemblyTemplates."));
}

TEST_P(ProductionRoutes, CostingIsReadByAnyoneAndChangedByAdministrators)
{
    // The clerk may read, add and change in all areas, yet is no administrator. This shows that
    // the costing setting does not follow the table rights.
    const QByteArray clerk = userWith(QStringLiteral("clerk"), {all("*", true, true)});
    const QJsonObject defaults{{"averagePartCost", true}, {"averageIntoPart", true}, {"chooseLots", true}};
    // The whole object is compared, so a key that is added to the setting must be added here as
    // well. An empty caller, on the next line, is not let in: reading needs a user who is signed
    // in.
    EXPECT_EQ(send("GET", "/api/assembly-costing", {}, clerk).json(), defaults);
    EXPECT_EQ(send("GET", "/api/assembly-costing", {}, QByteArray()).status, 401);

    // Who may change it is settled first: not the body, not the database.
    server->api().setDatabase(nullptr);
    // The body is no JSON and the API has no database at this point, and either could lead to
    // another answer. Getting 403 shows that the caller is checked before both.
    const HttpReply notAdmin = send("PUT", "/api/assembly-costing", "this is no JSON", clerk);
    EXPECT_EQ(notAdmin.status, 403);
    EXPECT_EQ(notAdmin.errorMessage(), QStringLiteral("Only an administrator may change how assemblies are costed."));
    // The API gets the faulty wrapper back and not db itself, because the end of this test makes
    // reads fail through that wrapper.
    server->api().setDatabase(faulty.get());

    // A default QJsonValue is null. A key sent with null is refused, unlike a key that is left
    // out, which keeps its stored value as the empty body further down shows.
    const HttpReply refused = put("/api/assembly-costing", {{"chooseLots", QJsonValue()}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("\"chooseLots\" must be true or false."));

    // The capture must exist before the change is sent, since the log line is written while the
    // request is handled.
    testsupport::LogCapture log;
    const HttpReply changed = put("/api/assembly-costing", {{"averagePartCost", false}, {"chooseLots", false}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    const QJsonObject stored{{"averagePartCost", false}, {"averageIntoPart", true}, {"chooseLots", false}};
    EXPECT_EQ(changed.json(), stored);
    EXPECT_EQ(send("GET", "/api/assembly-costing", {}, clerk).json(), stored);
    EXPECT_EQ(put("/api/assembly-costing", {}).json(), stored); // the rest keep theirs
    // The sentence follows the stored values: averagePartCost false gives the cost of the lots
    // pulled, averageIntoPart true the averaging, and chooseLots false the picking by the server.
    // The middle one was not sent, so the entry describes the whole setting and not just the
    // change.
    EXPECT_EQ(value(QStringLiteral("SELECT Details FROM VL_AuditLog WHERE Action = 'assembly costing changed' ORDER "
                                   "BY DateAdded DESC, ID")),
              QStringLiteral("Parts at the cost of the lots pulled; the made part averaged into the part; lots are "
                             "picked by the server."));
    EXPECT_TRUE(log.contains(QStringLiteral("assembly costing changed by the administrator: parts at the cost of the "
                                            "lots pulled, made part averaged into the part")));

    // A setting that cannot be read shows the defaults, and is not overwritten.
    faulty->failOn(QStringLiteral("VL_Settings"));
    // The stored setting has two values that differ from the defaults by now, so this answer
    // cannot have come from the stored row.
    EXPECT_EQ(send("GET", "/api/assembly-costing", {}, clerk).json(), defaults);
    // A change is merged into the stored values. If they cannot be read, saving would put defaults
    // in place of the two values that were not sent, so the request ends with 500. The failure
    // stays switched on: a step added after this one has to heal the database first.
    const HttpReply unreadable = put("/api/assembly-costing", {{"chooseLots", true}});
    EXPECT_EQ(unreadable.status, 500);
    EXPECT_EQ(unreadable.errorMessage(), QStringLiteral("The setting could not be read."));
}

TEST_P(ProductionRoutes, AnAssemblyHasItsNeedsAtOnceAndItsQuantityChangesWhilePlanned)
{
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "0.25")).status, 201);
    ASSERT_EQ(post("/api/jobs", {{"id", "J1"}, {"name", "Week 12"}}).status, 201);
    // Reads a need as "PART:quantity" in a single value. This suits templates with one part line,
    // as T1 and T2 have in this test.
    const auto needs = [this](const char *assemblyId) {
        return value(QStringLiteral("SELECT PartID || ':' || Quantity FROM VL_AssemblyParts WHERE AssemblyID = ?"),
                     {QLatin1String(assemblyId)});
    };

    const HttpReply added = post("/api/assemblies", {{"id", "A1"},
                                                     {"name", "Frames"},
                                                     {"templateId", "T1"},
                                                     {"quantity", " 3 "},
                                                     {"status", "Built"},
                                                     {"totalCost", "9.99"}});
    // The quantity is sent with blanks around it, and the status and the total cost are sent
    // although the server sets them. The request is still accepted, and the checks below show what
    // became of each.
    ASSERT_EQ(added.status, 201) << added.body.constData();
    // T1 takes 0.25 of TUBE for one build, so 3 builds need 3 x 0.25 = 0.75. The need is stored
    // with the assembly and is not worked out when it is asked for.
    EXPECT_EQ(needs("A1"), QStringLiteral("TUBE:0.75"));
    const QJsonObject stored = added.json();
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("Planned"));
    EXPECT_EQ(stored.value("totalCost").toString(), QString());
    EXPECT_EQ(stored.value("partId").toString(), QStringLiteral("FRAME"));
    EXPECT_EQ(stored.value("quantity").toString(), QStringLiteral("3"));
    EXPECT_EQ(stored.value("makes").toString(), QStringLiteral("3 Bike frame"));

    // Quantity 4 has to replace the stored need of 0.75 by 4 x 0.25 = 1, written without decimals.
    // The same body is the starting point for the later changes of A1.
    const QJsonObject body{{"name", "Frames"}, {"templateId", "T1"}, {"quantity", "4"}, {"jobId", "J1"}};
    const HttpReply changed = put("/api/assemblies/A1", body);
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(needs("A1"), QStringLiteral("TUBE:1"));
    EXPECT_EQ(changed.json().value("jobId").toString(), QStringLiteral("J1"));

    struct Refusal
    {
        QByteArray method;
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    };
    // The refused bodies use the ID A2, and so does the accepted one after them. That it is
    // accepted shows that none of the refusals had taken the ID. Its quantity, 999999, is the
    // largest number of six digits.
    const Refusal refusals[] = {
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"templateId", "T9"}, {"quantity", "1"}},
         400,
         "There is no assembly template T9."},
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"quantity", "1"}},
         400,
         "Choose the template the assembly is made by."},
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"templateId", "T1"}, {"quantity", "1.5"}},
         400,
         "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"templateId", "T1"}, {"quantity", "1"}, {"jobId", "J9"}},
         400,
         "There is no job J9."},
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"templateId", "T1"}},
         400,
         "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        {"POST",
         "/api/assemblies",
         {{"id", "A2"}, {"name", "X"}, {"templateId", "T1"}, {"quantity", "999999"}},
         201,
         {}},
        // What the server sets is ignored when sent, a part that names nothing too.
        {"POST",
         "/api/assemblies",
         {{"id", "A4"},
          {"name", "X"},
          {"templateId", "T1"},
          {"quantity", "1"},
          {"partId", "GHOST"},
          {"status", "Built"},
          {"totalCost", "9.00"},
          {"dateBuilt", "2020-01-01"},
          {"dateAdded", "1999-01-01"}},
         201,
         {}},
    };
    for (const Refusal &refusal : refusals) {
        const HttpReply reply = send(refusal.method, refusal.path, jsonText(refusal.body));
        EXPECT_EQ(reply.status, refusal.status) << reply.body.constData();
        if (!refusal.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), refusal.message);
        }
    }
    // 999999 x 0.25 = 249999.75, so the largest quantity an assembly can have still gives an exact
    // need here.
    EXPECT_EQ(needs("A2"), QStringLiteral("TUBE:249999.75"));
    // One row is counted only if every condition holds. The part is compared with the template's,
    // so GHOST would fail. Dates are compared as text: the "1999-01-01" that was sent sorts before
    // "2000", while the server's own date sorts after it.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies A JOIN VL_AssemblyTemplates T ON T.ID = "
                                   "A.TemplateID WHERE A.ID = 'A4' AND A.PartID = T.PartID AND A.Status = 'Planned' "
                                   "AND A.TotalCost = '' AND A.DateBuilt = '' AND A.DateAdded > '2000'")),
              QStringLiteral("1"));

    // A need beyond what a quantity can say: the new assembly is not left behind.
    ASSERT_EQ(post("/api/assembly-templates", {{"id", "T2"}, {"name", "Big"}, {"partId", "ALLOY"}}).status, 201);
    // 999999 x 1.001 = 1000998.999, which is more than a quantity can hold, while 249999.75 above
    // was not. The limit is met only when the need is multiplied out, since the line and the
    // quantity are each accepted alone.
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "1.001", "T2")).status, 201);
    const HttpReply tooMuch =
        post("/api/assemblies", {{"id", "A3"}, {"name", "Big"}, {"templateId", "T2"}, {"quantity", "999999"}});
    EXPECT_EQ(tooMuch.status, 400);
    EXPECT_EQ(tooMuch.errorMessage(),
              QStringLiteral("999999 of them would need more of part TUBE than a quantity can say (1.001 each)."));
    // Both tables are checked, because an assembly without its needs, or needs without their
    // assembly, would be left if only a part of the work were undone.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies WHERE ID = 'A3'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyParts WHERE AssemblyID = 'A3'")),
              QStringLiteral("0"));

    // Once reserved the quantity stays; the same quantity and a new name pass.
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Reserved' WHERE ID = 'A1'"));
    // The status was set by SQL, so no lot is reserved and the refusal rests on the status alone.
    // The copy starts from the body that was accepted before, so the quantity is the one field
    // that differs.
    QJsonObject more = body;
    more.insert("quantity", "5");
    const HttpReply reserved = put("/api/assemblies/A1", more);
    EXPECT_EQ(reserved.status, 409);
    EXPECT_EQ(reserved.errorMessage(),
              QStringLiteral("The quantity cannot be changed any more: the assembly is reserved."));
    // 4 is the stored quantity. Sending it again is no change, so a client can still send the full
    // body to rename a reserved assembly.
    more.insert("quantity", "4");
    more.insert("name", "Frames (rush)");
    EXPECT_EQ(put("/api/assemblies/A1", more).status, 200);
    EXPECT_EQ(needs("A1"), QStringLiteral("TUBE:1"));

    // A built assembly keeps its job.
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A1'"));
    // An empty job ID would take the assembly out of J1. Name and quantity are the stored ones, so
    // the job is what gets this change refused.
    more.insert("jobId", "");
    const HttpReply built = put("/api/assemblies/A1", more);
    EXPECT_EQ(built.status, 409);
    EXPECT_EQ(built.errorMessage(),
              QStringLiteral("The assembly is built: the job it was built in cannot be changed any more."));
}

// The figures are chosen to be followed by hand: the template's cost is checked first, then again
// with a part that has no cost, and then the lots that an assembly of the same template would
// take.
TEST_P(ProductionRoutes, TheTemplateCostAndTheLotsOfAPlannedAssembly)
{
    // Tube: 10 m worth 25.00 in two lots of different age; bolts without a unit cost.
    testsupport::insertPartLots(*db, {{"T-new", "TUBE", "6", "2.50", "2024-02-01", "Shelf", "T-new"},
                                      {"T-old", "TUBE", "4", "2.50", "2024-01-01", "Shelf", "T-old"},
                                      {"B-1", "BOLT", "20", "", "2024-01-01", "Shelf", "B-1"}});
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "4")).status, 201);
    ASSERT_EQ(post("/api/assembly-template-outputs", line("SHAVINGS", "quantity", "2")).status, 201);

    const HttpReply cost = get("/api/assembly-templates/T1/cost");
    ASSERT_EQ(cost.status, 200) << cost.body.constData();
    QJsonObject view = cost.json();
    EXPECT_EQ(view.value("templateId").toString(), QStringLiteral("T1"));
    EXPECT_EQ(view.value("partName").toString(), QStringLiteral("Bike frame"));
    EXPECT_EQ(view.value("makesText").toString(), QStringLiteral("1 Bike frame, 2 Shavings"));
    // The average is 25.00 / 10 = 2.50 a metre, and one build takes 4 m, so the cost is 4 x 2.50 =
    // 10.00.
    EXPECT_EQ(view.value("totalCost").toString(), QStringLiteral("10.00"));
    EXPECT_EQ(view.value("wasteCost").toString(), QStringLiteral("0.00"));
    EXPECT_TRUE(view.value("complete").toBool());
    EXPECT_TRUE(view.value("estimated").toBool());
    const QJsonObject tube = view.value("lines").toArray().at(0).toObject();
    // What is available is the sum of both tube lots, 6 + 4 = 10, and not what one build needs.
    EXPECT_EQ(tube.value("available").toString(), QStringLiteral("10"));
    EXPECT_EQ(tube.value("cost").toString(), QStringLiteral("10.00"));

    // A part without costed stock leaves its line without a cost and the view not complete.
    ASSERT_EQ(post("/api/assembly-template-parts", line("BOLT", "quantity", "2")).status, 201);
    view = get("/api/assembly-templates/T1/cost").json();
    EXPECT_FALSE(view.value("complete").toBool());
    // There are 20 bolts in stock but without a unit cost. The total still adds up the lines that
    // have a cost, which is why a reader has to look at "complete" before taking 10.00 for the
    // full cost.
    EXPECT_EQ(view.value("totalCost").toString(), QStringLiteral("10.00"));
    EXPECT_EQ(get("/api/assembly-templates/T9/cost").errorMessage(), QStringLiteral("no assembly template with ID T9"));

    // The lots a planned assembly of 2 builds can take: 8 m of tube, oldest first.
    ASSERT_EQ(
        post("/api/assemblies", {{"id", "A1"}, {"name", "Frames"}, {"templateId", "T1"}, {"quantity", "2"}}).status,
        201);
    const HttpReply lots = get("/api/assemblies/A1/lots");
    ASSERT_EQ(lots.status, 200) << lots.body.constData();
    const QJsonArray parts = lots.json().value("parts").toArray();
    ASSERT_EQ(valuesIn(parts, "partId"), (QStringList{"BOLT", "TUBE"}));
    const QJsonArray tubeLots = parts.at(1).toObject().value("lots").toArray();
    EXPECT_EQ(valuesIn(tubeLots, "inventoryId"), (QStringList{"T-old", "T-new"}));
    // Two builds need 2 x 4 = 8 m. The older lot gives all of its 4, and the newer one the
    // remaining 4 of its 6. The newer lot was inserted first, so it is the date that decides and
    // not the order of the rows.
    EXPECT_EQ(valuesIn(tubeLots, "suggested"), (QStringList{"4", "4"}));
    EXPECT_EQ(valuesIn(tubeLots, "location"), (QStringList{"Shelf / T-old", "Shelf / T-new"}));
    // An assembly that does not exist is told apart from one whose lots cannot be offered any
    // more, which gets a 409 at the end of this test.
    EXPECT_EQ(get("/api/assemblies/A9/lots").status, 404);

    // The lots are stock: a caller who may view assemblies only is refused.
    const QByteArray planner = userWith(QStringLiteral("planner"), {all("assemblies", false, false)});
    // The assembly exists and the planner may read it, so the refusal comes from the second area
    // the route touches, partInventory.
    const HttpReply refused = send("GET", "/api/assemblies/A1/lots", {}, planner);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("planner may not view partInventory."));

    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A1'"));
    const HttpReply built = get("/api/assemblies/A1/lots");
    // The status was set by SQL, so nothing was taken from stock; the route refuses because of the
    // status alone.
    EXPECT_EQ(built.status, 409);
    EXPECT_EQ(built.errorMessage(), QStringLiteral("The assembly is built already."));
}

// A read that fails answers 500 with the route's sentence and logs what failed, whichever
// step of the route it was.
TEST_P(ProductionRoutes, TheCostLotsAndViewAnswerAFailedReadWithTheirSentence)
{
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "4")).status, 201);
    ASSERT_EQ(
        post("/api/assemblies", {{"id", "A1"}, {"name", "Frames"}, {"templateId", "T1"}, {"quantity", "2"}}).status,
        201);
    // The texts are chosen to hit one step each. "FROM VL_AssemblyTemplates WHERE" is not part of
    // a statement on VL_AssemblyTemplateParts, so the two cost cases fail at loading the template
    // and at working out its cost. The same goes for VL_Assemblies and VL_AssemblyParts.
    const struct
    {
        const char *failing; // a text of the statement that fails
        QByteArray path;
        const char *message;
        const char *logged;
    } cases[] = {
        {"FROM VL_AssemblyTemplates WHERE", "/api/assembly-templates/T1/cost", "The template could not be read.",
         "loading assembly template T1 failed"},
        {"VL_AssemblyTemplateParts", "/api/assembly-templates/T1/cost", "The cost could not be worked out.",
         "working out the cost of assembly template T1 failed"},
        {"FROM VL_Assemblies WHERE", "/api/assemblies/A1/parts", "The assembly could not be read.",
         "loading assembly A1 failed"},
        {"VL_AssemblyParts", "/api/assemblies/A1/parts", "The assembly's parts could not be read.",
         "reading what assembly A1 needs failed"},
        {"VL_PartInventory", "/api/assemblies/A1/lots", "The lots could not be read.",
         "reading the lots for assembly A1 failed"},
    };
    for (const auto &c : cases) {
        // A new capture for each round, so that a line logged by an earlier case cannot satisfy
        // this one.
        testsupport::LogCapture log;
        faulty->failOn(QString::fromLatin1(c.failing));
        const HttpReply reply = get(c.path);
        // Healed before the checks, so that the next round and anything added after the request
        // start with a database that answers.
        faulty->heal();
        EXPECT_EQ(reply.status, 500) << c.failing << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), QString::fromLatin1(c.message)) << c.failing;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.failing;
    }
}

// A substitution's or build's body whose values are no texts reads them as empty: it gets
// the answer the same body with empty texts gets, and changes nothing.
TEST_P(ProductionRoutes, SubstituteAndBuildBodiesReadValuesThatAreNoTextsAsEmpty)
{
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "0.5")).status, 201);
    ASSERT_EQ(post("/api/assembly-template-substitutes", line("TUBE", "substituteId", "ALLOY")).status, 201);
    ASSERT_EQ(
        post("/api/assemblies", {{"id", "A1"}, {"name", "Frames"}, {"templateId", "T1"}, {"quantity", "1"}}).status,
        201);
    // The whole answer is kept as bytes, so any difference in the needs, the costs or the status
    // shows up when it is compared after each case.
    const QByteArray before = get("/api/assemblies/A1/parts").body;
    // In the second case the part is a real need and the substitute reads as empty, so TUBE goes
    // on standing for itself and the answer is 200. In the others the part reads as empty, or the
    // assembly cannot be built as it is, and both forms get a 409.
    const struct
    {
        QByteArray path;
        QByteArray body;
        QByteArray asTexts; // the same body with its values read as texts
        int status;         // a refusal, or the unchanged view (a part that stands for itself)
    } cases[] = {
        {"/api/assemblies/A1/substitute", R"({"partId": 5, "substituteId": ["ALLOY"]})",
         R"({"partId": "", "substituteId": ""})", 409},
        {"/api/assemblies/A1/substitute", R"({"partId": "TUBE", "substituteId": {"id": "ALLOY"}})",
         R"({"partId": "TUBE", "substituteId": ""})", 200},
        {"/api/assemblies/A1/substitute", R"({"partId": null})", R"({})", 409},
        {"/api/assemblies/A1/build", R"({"location1": 7, "location2": true})", R"({"location1": "", "location2": ""})",
         409},
    };
    for (const auto &c : cases) {
        const HttpReply read = send("POST", c.path, c.body);
        // Both forms are sent to the same assembly, one after the other. This works because
        // neither may change anything; a case that did would give the second request another
        // starting point.
        const HttpReply texts = send("POST", c.path, c.asTexts);
        EXPECT_EQ(read.status, c.status) << c.body.constData() << ": " << read.body.constData();
        EXPECT_EQ(read.status, texts.status) << c.body.constData();
        EXPECT_EQ(read.errorMessage(), texts.errorMessage()) << c.body.constData();
        // One look after both requests is enough, since the view must still be the one from before
        // the first case.
        EXPECT_EQ(get("/api/assemblies/A1/parts").body, before) << c.body.constData();
    }
}

// Requirements are copied in two stages: when a template or a part line is added, and when an
// assembly is made from the template. The rows for the parts must therefore be in place before the
// first request.
TEST_P(ProductionRoutes, MachineRequirementsGoFromPartsToTemplatesToAssemblies)
{
    // R1 and R3 have the same name but for the capital letter, and different values, so a copy of
    // the part's requirement could be told from the template's own.
    run(QStringLiteral("INSERT INTO VL_MachineRequirements (ID, OwnerTable, OwnerID, Name, Value, DateAdded) VALUES "
                       "('R1', 'parts', 'TUBE', 'Bender', '', ''), ('R2', 'parts', 'ALLOY', 'Gas', 'Argon', ''), "
                       "('R3', 'assemblyTemplates', 'T1', 'bender', 'big', '')"));
    const auto requirements = [this](const char *templateId) {
        return value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineRequirements WHERE OwnerTable = "
                                    "'assemblyTemplates' AND OwnerID = ?"),
                     {QLatin1String(templateId)});
    };
    // A part line hands on what the template lacks by name; a new template what its part asks.
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "1")).status, 201);
    // The one row is R3. TUBE asks for "Bender", and the template has "bender" already, so names
    // are compared without regard to case and nothing is added.
    EXPECT_EQ(requirements("T1"), QStringLiteral("1"));
    ASSERT_EQ(post("/api/assembly-templates", {{"id", "T2"}, {"name", "Alloy"}, {"partId", "ALLOY"}}).status, 201);
    // T2 has no part lines, so "Argon" comes from ALLOY as the part the template makes.
    EXPECT_EQ(value(QStringLiteral("SELECT Value FROM VL_MachineRequirements WHERE OwnerID = 'T2'")),
              QStringLiteral("Argon"));
    // A new assembly asks for what its template requires.
    ASSERT_EQ(post("/api/assemblies", {{"id", "A1"}, {"name", "A"}, {"templateId", "T1"}, {"quantity", "1"}}).status,
              201);
    // The value is the template's "big" and not the empty value of the tube's own requirement: the
    // assembly takes its requirements from the template.
    EXPECT_EQ(value(QStringLiteral("SELECT Kind || ':' || Name || '=' || Value FROM VL_JobAttributes WHERE "
                                   "AssemblyID = 'A1'")),
              QStringLiteral("Required:bender=big"));
}

// One assembly goes through its states in turn, from planned to reserved and back, first with the
// tube and then with the alloy tube. Each part of the test needs the state the one before it left.
TEST_P(ProductionRoutes, AnAssemblyIsReservedReleasedAndSubstitutedThroughItsView)
{
    // 0.5 m of tube a build from lots of 3 m at 2.00 (Shelf A) and 1 m without a unit cost
    // (no location); alloy tube may stand in.
    testsupport::insertPartLots(*db, {{"L-A", "TUBE", "3", "2.00", "2024-01-01", "Shelf A"},
                                      {"L-B", "TUBE", "1", "", "2024-01-02"},
                                      {"L-C", "ALLOY", "5", "4.00", "2024-01-03", "Rack"}});
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "0.5")).status, 201);
    ASSERT_EQ(post("/api/assembly-template-substitutes", line("TUBE", "substituteId", "ALLOY")).status, 201);
    ASSERT_EQ(
        post("/api/assemblies", {{"id", "A1"}, {"name", "Frames"}, {"templateId", "T1"}, {"quantity", "8"}}).status,
        201);

    // Planned: 4 m at the average of the costed lots, 2.00 a metre.
    HttpReply view = get("/api/assemblies/A1/parts");
    ASSERT_EQ(view.status, 200) << view.body.constData();
    QJsonObject tube = view.json().value("lines").toArray().at(0).toObject();
    EXPECT_EQ(tube.value("needed").toString(), QStringLiteral("4"));
    // The metre without a unit cost is left out of the average. Counted at nothing it would give
    // 6.00 / 4 = 1.50 a metre and a cost of 6.00; the costed lot alone gives 4 x 2.00 = 8.00.
    EXPECT_EQ(tube.value("cost").toString(), QStringLiteral("8.00"));
    EXPECT_EQ(view.json().value("totalCost").toString(), QStringLiteral("8.00"));
    EXPECT_TRUE(view.json().value("estimated").toBool());
    EXPECT_TRUE(view.json().value("chooseLots").toBool());
    EXPECT_EQ(view.json().value("makesText").toString(), QStringLiteral("8 Bike frame"));
    EXPECT_EQ(valuesIn(tube.value("substitutes").toArray(), "partId"), QStringList{"ALLOY"});

    // A body of blanks reserves oldest first; a chosen amount sent as a number is no amount.
    EXPECT_EQ(send("POST", "/api/assemblies/A1/reserve", R"({"lots":[{"inventoryId":"L-A","quantity":3}]})").status,
              409);
    // The refused request before this one must have left the assembly planned, since a second
    // reservation would be refused as well.
    const HttpReply reserved = send("POST", "/api/assemblies/A1/reserve", "   ");
    ASSERT_EQ(reserved.status, 200) << reserved.body.constData();
    tube = reserved.json().value("lines").toArray().at(0).toObject();
    EXPECT_EQ(reserved.json().value("status").toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(tube.value("reserved").toString(), QStringLiteral("4"));
    // 8 builds x 0.5 = 4 m, which takes both tube lots whole: 3 from the older one and 1 from the
    // other. The lot without a location is still named, so the amounts add up to what is needed.
    EXPECT_EQ(tube.value("from").toArray(), QJsonArray({"Shelf A: 3", "(no location): 1"}));
    // The alloy tube was offered while the assembly was planned. Once lots are reserved for the
    // tube, no substitute is offered until they are released.
    EXPECT_EQ(tube.value("substitutes").toArray(), QJsonArray());
    EXPECT_EQ(send("POST", "/api/assemblies/A1/reserve", QByteArray()).errorMessage(),
              QStringLiteral("The assembly's parts are reserved already."));

    // At the lots' own costs the lot without one leaves the view incomplete.
    ASSERT_EQ(put("/api/assembly-costing", {{"averagePartCost", false}}).status, 200);
    view = get("/api/assemblies/A1/parts");
    // The 3 m from Shelf A alone would come to 6.00. The line shows no cost at all instead, so a
    // part of the cost is not taken for the whole.
    EXPECT_EQ(view.json().value("lines").toArray().at(0).toObject().value("cost").toString(), QString());
    EXPECT_FALSE(view.json().value("complete").toBool());
    EXPECT_FALSE(view.json().value("estimated").toBool());

    // Release ignores its body; every lot is free again.
    const HttpReply released = send("POST", "/api/assemblies/A1/release", "this is no JSON");
    ASSERT_EQ(released.status, 200) << released.body.constData();
    EXPECT_EQ(released.json().value("status").toString(), QStringLiteral("Planned"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Reserved FROM VL_PartInventory WHERE InventoryID = 'L-A'")),
              QStringLiteral("0"));
    // The assembly is planned again, so there is nothing left to release and the second attempt is
    // a conflict.
    EXPECT_EQ(send("POST", "/api/assemblies/A1/release", QByteArray()).status, 409);

    // The alloy tube there and back; lots chosen by hand for it.
    HttpReply switched = post("/api/assemblies/A1/substitute", {{"partId", "TUBE"}, {"substituteId", "ALLOY"}});
    ASSERT_EQ(switched.status, 200) << switched.body.constData();
    QJsonObject alloy = switched.json().value("lines").toArray().at(0).toObject();
    EXPECT_EQ(alloy.value("partId").toString(), QStringLiteral("ALLOY"));
    EXPECT_EQ(alloy.value("substitutesForName").toString(), QStringLiteral("Steel tube"));
    // The switched line offers the tube as its first substitute and marks it as the original,
    // which gives the view a way back.
    EXPECT_EQ(alloy.value("substitutes").toArray().at(0).toObject().value("original").toBool(), true);
    // The amount is sent as text here, unlike in the refused request above. It covers the need of
    // 4 m out of the 5 in the lot. Choosing is still allowed because the change to the costing
    // setting left chooseLots as it was.
    const HttpReply chosen =
        send("POST", "/api/assemblies/A1/reserve", R"({"lots":[{"inventoryId":"L-C","quantity":"4"}]})");
    ASSERT_EQ(chosen.status, 200) << chosen.body.constData();
    EXPECT_EQ(chosen.json().value("lines").toArray().at(0).toObject().value("from").toArray(), QJsonArray({"Rack: 4"}));
    ASSERT_EQ(send("POST", "/api/assemblies/A1/release", QByteArray()).status, 200);
    // An empty substitute means the original part. The lots were released just before, so the
    // assembly is planned when its part is switched.
    switched = post("/api/assemblies/A1/substitute", {{"partId", "ALLOY"}, {"substituteId", ""}});
    ASSERT_EQ(switched.status, 200) << switched.body.constData();
    EXPECT_EQ(switched.json().value("lines").toArray().at(0).toObject().value("partId").toString(),
              QStringLiteral("TUBE"));
    EXPECT_EQ(post("/api/assemblies/A1/substitute", {{"partId", "BOLT"}}).errorMessage(),
              QStringLiteral("The assembly does not need a part BOLT."));
    EXPECT_EQ(send("POST", "/api/assemblies/A9/reserve", QByteArray()).errorMessage(),
              QStringLiteral("no assembly with ID A9"));

    // Reserving is stock: a caller who may change assemblies only is refused.
    const QByteArray planner = userWith(QStringLiteral("planner"), {all("assemblies", false, true)});
    // The assembly is planned again and tube is free, so the planner's rights are what stands in
    // the way. The right to change assemblies is not enough, because reserving also writes to the
    // lots.
    const HttpReply refused = send("POST", "/api/assemblies/A1/reserve", QByteArray(), planner);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("planner may not change partInventory."));
}

// Seeded random reserves (picked or by hand) and releases of a few assemblies over a small
// stock: after every answer each lot's Reserved is the sum of its reservations, a refusal
// leaves the assembly as it was, and a success moves it to the state the step names. Beside
// them, from a generator of their own, the machine of a built assembly changes its rate and
// the assemblies move into and out of its job: after every answer each built assembly's
// stored total is its cost worked out again, and its lot agrees with what its build made.
TEST_P(ProductionRoutes, ARandomRunOfReservesAndReleasesKeepsTheLotsTrue)
{
    // B1 (2 frames of alloy, in job J1) is built with machine time of its own and of its job.
    ASSERT_EQ(post("/api/assembly-templates", {{"id", "T2"}, {"name", "Alloy frame"}, {"partId", "FRAME"}}).status,
              201);
    // T2 makes the frame from ALLOY, while the random assemblies use T1 with tube and bolts. The
    // two sides share no lots, so the random reserves cannot disturb what B1 used.
    ASSERT_EQ(post("/api/assembly-template-parts", line("ALLOY", "quantity", "1", "T2")).status, 201);
    ASSERT_EQ(post("/api/jobs", {{"id", "J1"}, {"name", "Week 12"}}).status, 201);
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Welder"}, {"hourlyRate", "20.00"}}).status, 201);
    ASSERT_EQ(post("/api/assemblies",
                   {{"id", "B1"}, {"name", "B1"}, {"templateId", "T2"}, {"quantity", "2"}, {"jobId", "J1"}})
                  .status,
              201);
    // B1 has 0.25 + 1 = 1.25 hours on the welder itself, and its job has another 0.75. Both are
    // entered before the build. The rate changes act on both, and moving assemblies into or out of
    // J1 concerns the job's hours.
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'B1', 'M1', '', '', '0.25', '1', ''), "
                       "('JM2', 'jobs', 'J1', 'M1', '', '', '', '0.75', '')"));
    // B1 needs 2 x 1 = 2 of alloy, exactly what this lot holds, so the build uses it up.
    lots({{"AL-1", "Rack", "2", "3.00", "2024-01-01"}});
    ASSERT_EQ(send("POST", "/api/assemblies/B1/reserve").status, 200);
    ASSERT_EQ(send("POST", "/api/assemblies/B1/build", "{}").status, 200);
    // The error tells that the check itself could not be done, and the faults are the
    // disagreements it found. Both must be empty, since an empty list after a failed read would
    // prove nothing. The faults are joined so that a failure shows all of them.
    const auto expectCostsTrue = [this] {
        QString error;
        const QStringList faults = testsupport::BuiltCostFaults(*db, error);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(faults.join(QLatin1Char('\n')), QString());
    };

    ASSERT_EQ(put("/api/parts/BOLT", {{"name", "Bolt"}, {"splitLots", false}}).status, 200);
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "0.5")).status, 201);
    ASSERT_EQ(post("/api/assembly-template-parts", line("BOLT", "quantity", "2")).status, 201);
    // The tube lots hold 1.25 + 1 + 0.75 = 3 m and the bolt lots 5 + 6 = 11. The four assemblies
    // make 1, 2, 1 and 2 frames and would need 3 m and 12 bolts together, so they cannot all be
    // reserved at the same time and refusals are bound to come up.
    lots({{"T-a", "Rack", "1.25", "2.00", "2024-01-01"},
          {"T-b", "Rack", "1", "", "2024-01-02"},
          {"T-c", "", "0.75", "1.00", "2024-01-02"},
          {"B-a", "Bin", "5", "0.10", "2024-01-01"},
          {"B-b", "Bin", "6", "", "2024-01-03"}});
    const QStringList assemblies = {"A1", "A2", "A3", "A4"};
    const QStringList tubeLots = {"T-a", "T-b", "T-c"};
    for (int i = 0; i < assemblies.size(); ++i) {
        ASSERT_EQ(post("/api/assemblies", {{"id", assemblies.at(i)},
                                           {"name", assemblies.at(i)},
                                           {"templateId", "T1"},
                                           {"quantity", QString::number(i % 2 + 1)}})
                      .status,
                  201);
    }
    const auto statusOf = [this](const QString &id) {
        return value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = ?"), {id});
    };
    // The seeds are fixed, so a failing step can be run again with the same choices. With two
    // generators, changing the cost steps leaves the sequence of reserves and releases as it is.
    QRandomGenerator random(4646);
    QRandomGenerator costSteps(6363);
    int reserved = 0;
    int released = 0;
    int refused = 0;
    int moved = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        // A quarter of the steps change the rate or move an assembly into or out of J1 first.
        const int costStep = costSteps.bounded(8);
        if (costStep == 0) {
            // The amount is put together in cents: 1 to 59 whole units and 0 to 99 cents, so the
            // rate lies between 1.00 and 59.99 and is never 0.
            const QString rate = FormatCents(100 * costSteps.bounded(1, 60) + costSteps.bounded(100));
            ASSERT_EQ(put("/api/machines/M1", {{"name", "Welder"}, {"hourlyRate", rate}}).status, 200);
        } else if (costStep == 1) {
            const int at = costSteps.bounded(int(assemblies.size()));
            const QString &id = assemblies.at(at);
            // The quantity repeats the formula used when the assembly was added. It has to be the
            // stored one, since the assembly may be reserved at this point and a different
            // quantity would then be refused.
            const HttpReply move =
                put("/api/assemblies/" + id.toLatin1(), {{"name", id},
                                                         {"templateId", "T1"},
                                                         {"quantity", QString::number(at % 2 + 1)},
                                                         {"jobId", costSteps.bounded(2) == 0 ? "J1" : ""}});
            ASSERT_EQ(move.status, 200) << move.body.constData();
            // Counts the accepted requests. One that names the job the assembly is in already
            // counts as well.
            ++moved;
        }
        const QString id = assemblies.at(random.bounded(int(assemblies.size())));
        // Read after the cost step and right before the action, so that a refusal is compared with
        // the state the action really met.
        const QString before = statusOf(id);
        // 0 reserves with an empty body and leaves the lots to the server, 1 reserves with tube
        // lots picked by hand, and 2 releases. The state of the assembly is not looked at first,
        // so requests that do not fit it are part of the run.
        const int action = random.bounded(3);
        HttpReply reply;
        if (action == 2) {
            reply = send("POST", "/api/assemblies/" + id.toLatin1() + "/release");
        } else {
            QJsonObject body;
            if (action == 1) {
                // Tube by hand from one or two lots, in amounts that may or may not be free.
                QJsonArray chosen;
                // The upper bound is not included, so there are one or two entries, and both may
                // name the same lot. The amounts are 1 to 4 times 250 thousandths, from 0.25 to 1,
                // while an assembly needs 0.5 or 1 m. Some picks therefore fit and others do not.
                for (int n = random.bounded(1, 3); n > 0; --n)
                    chosen.append(QJsonObject{{"inventoryId", tubeLots.at(random.bounded(int(tubeLots.size())))},
                                              {"quantity", FormatFixedDecimal(250 * random.bounded(1, 5), 3)}});
                body.insert("lots", chosen);
            }
            reply = post("/api/assemblies/" + id.toLatin1() + "/reserve", body);
        }
        // A refusal is an expected answer here, but any other status, such as a 400 or a 500, ends
        // the test at once.
        ASSERT_TRUE(reply.status == 200 || reply.status == 409) << reply.status << " " << reply.body.constData();
        const QString after = statusOf(id);
        if (reply.status == 409) {
            ++refused;
            EXPECT_EQ(after, before) << reply.errorMessage().toStdString();
        } else {
            (action == 2 ? released : reserved) += 1;
            EXPECT_EQ(after, action == 2 ? QStringLiteral("Planned") : QStringLiteral("Reserved"));
            EXPECT_EQ(reply.json().value("status").toString(), after);
        }
        // A fatal check inside a helper leaves only the helper. The wrapper ends the test in that
        // case, so the run does not go on after lots that could not be read.
        ASSERT_NO_FATAL_FAILURE(ExpectLotsAgree(*db));
        expectCostsTrue();
        // Stops at the first step with a failure. Later steps would start from a state that is
        // wrong already and bury the step where it began.
        if (HasFailure())
            break;
    }
    // The run went through each kind of answer.
    EXPECT_GT(reserved, 10);
    EXPECT_GT(released, 10);
    EXPECT_GT(refused, 10);
    EXPECT_GT(moved, 10);
}

// The rows of a build are written by SQL, so the figures are known and no stock is involved. The
// view has to show these stored figures and not work them out from lots, of which there are none
// for the tube.
TEST_P(ProductionRoutes, ABuiltAssemblyShowsWhatItsBuildWrote)
{
    ASSERT_EQ(post("/api/assembly-template-parts", line("TUBE", "quantity", "0.5")).status, 201);
    ASSERT_EQ(
        post("/api/assemblies", {{"id", "A1"}, {"name", "Frames"}, {"templateId", "T1"}, {"quantity", "2"}}).status,
        201);
    // 3.10 for the two frames is 1.55 for one, the unit cost in the output row below, so the rows
    // agree with each other.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '3.10' WHERE AssemblyID = 'A1'"));
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A1'"));
    run(QStringLiteral("INSERT INTO VL_AssemblyOutputs (ID, AssemblyID, PartID, Quantity, Material, LotID, "
                       "ProductLotID, UnitCost) VALUES ('O1', 'A1', 'FRAME', '2', '', 'LOT-9', '', '1.55')"));
    const HttpReply view = get("/api/assemblies/A1/parts");
    ASSERT_EQ(view.status, 200) << view.body.constData();
    EXPECT_EQ(view.json().value("lines").toArray().at(0).toObject().value("cost").toString(), QStringLiteral("3.10"));
    EXPECT_EQ(view.json().value("totalCost").toString(), QStringLiteral("3.10"));
    EXPECT_FALSE(view.json().value("estimated").toBool());
    EXPECT_TRUE(view.json().value("complete").toBool());
    const QJsonObject made = view.json().value("makes").toArray().at(0).toObject();
    EXPECT_EQ(made.value("lotId").toString(), QStringLiteral("LOT-9"));
    // toInt gives 0 for a value that is a string, so this also checks that the quantity is sent as
    // a number, unlike the quantities of the lines.
    EXPECT_EQ(made.value("quantity").toInt(), 2);
    EXPECT_EQ(get("/api/assemblies").json().value("assemblies").toArray().at(0).toObject().value("makes").toString(),
              QStringLiteral("2 Bike frame"));
    // Releasing is refused for a built assembly with a sentence of its own, as its parts are used
    // up and not merely set aside.
    EXPECT_EQ(send("POST", "/api/assemblies/A1/release", QByteArray()).errorMessage(),
              QStringLiteral("The assembly is built: what it used cannot be given back."));
}

TEST_P(ProductionRoutes, PicturesOfATemplateNeedTheTemplate)
{
    // The eight bytes are the signature that PNG files start with. The length is given so that
    // exactly these bytes are taken.
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // The filler is no image data. That the picture is accepted shows that this route does not
    // need an image that can be decoded.
    png.append(QByteArray(200, 'x'));
    QJsonObject picture{{"ownerTable", "assemblyTemplates"},
                        {"ownerId", "T1"},
                        {"name", "Jig"},
                        {"mimeType", "image/png"},
                        {"data", QString::fromLatin1(png.toBase64())}};
    const HttpReply added = post("/api/images", picture);
    EXPECT_EQ(added.status, 201) << added.body.constData();
    // Only the owner differs from the picture accepted above, so the 404 is about the template
    // that does not exist and not about the data.
    picture.insert("ownerId", "T-none");
    const HttpReply missing = post("/api/images", picture);
    EXPECT_EQ(missing.status, 404) << missing.body.constData();
    // The one row is the picture of T1; the refused one was not stored without an owner.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Images WHERE OwnerTable = 'assemblyTemplates'")),
              QStringLiteral("1"));
}

// Creates the tests above once for each backend in the list, so a new TEST_P of this fixture runs
// on all of them without further work. The name function makes the backend part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, ProductionRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
