// The rules and views of what assemblies ask of machines, what templates require, and the
// machine time and waste of assemblies, jobs and templates, through the owned-record routes
// over HTTPS; and the yearly waste report.
#include "recordserver.h"

#include "server/catalogue/attributegroup.h"
#include "server/db/results.h"
#include "support/logcapture.h"
#include "support/routesdoc.h"
#include "support/seeding.h"

#include <QJsonDocument>

using namespace recordstest;
using testsupport::HttpReply;
using testsupport::jsonText;

namespace {

// Each test starts from the rows SetUp seeds and changes them in two ways: requests through the
// routes, whose answers are checked, and direct SQL for states the routes refuse or can't produce.
// A1 (Alpha) and A2 (name blanked) belong to job J1, while A3 (Gamma) belongs to no job; several
// expectations depend on that split. Changing a seeded name, rate, model or owner changes expected
// messages and figures in more than one test.
class JobRowRoutes : public RecordsDbTest
{
protected:
    // Seeds through the API first and then blanks two names in the database, so the rows begin as
    // valid ones.
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function only, so it has
        // to be looked for here before the server is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startServer());
        using testsupport::part, testsupport::assemblyTemplate, testsupport::assembly, testsupport::job;
        // The order matters: templates name part P1, and assemblies name their template and job,
        // so those rows come first. M1, M2 and M3 count as one model, although M2's is written
        // "l-1 " in lower case with a trailing blank. M4 is the only S-9, and no machine has model
        // X-2. W1 is tied to no model, W2 to one and W3 to two.
        ASSERT_NO_FATAL_FAILURE(seed({
            part("P1", "Bolt", {{"unit", "pcs"}}),
            part("P2", "Steel bar", {{"unit", "kg"}}),
            assemblyTemplate("T1", "Bolt build", "P1"),
            assemblyTemplate("T2", "Other build", "P1"),
            {"/api/machines", {{"id", "M1"}, {"name", "Lathe"}, {"model", "L-1"}, {"hourlyRate", "45.50"}}},
            {"/api/machines", {{"id", "M2"}, {"name", "Mill"}, {"model", "l-1 "}, {"hourlyRate", "40"}}},
            {"/api/machines", {{"id", "M3"}, {"name", "Unnamed"}, {"model", "L-1"}}},
            {"/api/machines", {{"id", "M4"}, {"name", "Saw"}, {"model", "S-9"}}},
            {"/api/waste-types", {{"id", "W1"}, {"name", "Swarf"}, {"unit", "kg"}}},
            {"/api/waste-types", {{"id", "W2"}, {"name", "Chips"}, {"machineModel", "S-9"}}},
            {"/api/waste-types", {{"id", "W3"}, {"name", "Dust"}, {"machineModels", QJsonArray{"S-9", "X-2"}}}},
            job("J1", "Batch"),
            assembly("A1", "Alpha", "T1", "2", "J1"),
            assembly("A2", "Beta", "T1", "1", "J1"),
            assembly("A3", "Gamma", "T2", "1"),
        }));
        // A machine and an assembly from before they had to be named.
        run(QStringLiteral("UPDATE VL_Machines SET Name = '' WHERE ID = 'M3'"));
        // With the name gone, answers have to fall back on the ID: the tests expect "A2" as the
        // origin of this assembly's rows, and "M3" in the message about that machine.
        run(QStringLiteral("UPDATE VL_Assemblies SET Name = '' WHERE ID = 'A2'"));
        // Machine M1 has Colour = Red; M2 has none.
        ASSERT_EQ(post("/api/machine-attributes",
                       {{"ownerTable", "machines"}, {"ownerId", "M1"}, {"name", "Colour"}, {"value", "Red"}})
                      .status,
                  201);
    }

    // Takes the body by value, so the owner fields go into a copy and a caller can send the same
    // object again for another owner.
    HttpReply add(const QByteArray &path, QJsonObject body, const QString &ownerTable, const QString &ownerId)
    {
        body.insert(QStringLiteral("ownerTable"), ownerTable);
        body.insert(QStringLiteral("ownerId"), ownerId);
        return post(path, body);
    }
    // A1 is the default owner, so a call without an ID adds to an assembly of job J1.
    HttpReply toAssembly(const QByteArray &path, const QJsonObject &body, const QString &assemblyId = "A1")
    {
        return add(path, body, QStringLiteral("assemblies"), assemblyId);
    }
    // The status is checked with EXPECT because ASSERT can't be used in a function that returns a
    // value; after a failure the caller still gets whatever JSON came back, and its own checks go
    // on to fail. Table and key are put into the query unescaped, so pass plain IDs only.
    QJsonObject list(const QByteArray &path, const QString &table, const QString &key,
                     const QByteArray &token = AdminKey)
    {
        const HttpReply reply = send("GET", path + "?table=" + table.toUtf8() + "&key=" + key.toUtf8(), {}, token);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }
};

// Preferred and required attributes share one set of names per assembly, compared without regard
// to case or outer blanks. A required value must also be one that the machines already put down
// for the assembly have.
TEST_P(JobRowRoutes, OneAttributeNamePerAssemblyOverBothKindsAndRequiredValuesMeetThePutDownMachines)
{
    ASSERT_EQ(toAssembly("/api/job-preferred-attributes", {{"name", "colour"}, {"value", "Red"}}).status, 201);
    // " Colour " clashes with the stored "colour", and the message quotes the stored spelling
    // rather than the one just sent.
    const HttpReply twice = toAssembly("/api/job-required-attributes", {{"name", " Colour "}, {"value", "Red"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.errorMessage(),
              QStringLiteral("The assembly already has colour as a preferred attribute. Change that one instead."));
    ASSERT_EQ(toAssembly("/api/job-required-attributes", {{"name", "Size"}}).status, 201);
    // The same clash the other way round. Size was added without a value, so an entry with an
    // empty value takes up its name too.
    const HttpReply again = toAssembly("/api/job-preferred-attributes", {{"name", "SIZE"}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.errorMessage(),
              QStringLiteral("The assembly already has Size as a required attribute. Change that one instead."));

    // Mill, put down for A2, has no Colour: a required value is refused, an empty one is not.
    ASSERT_EQ(toAssembly("/api/job-machines", {{"machineId", "M2"}}, "A2").status, 201);
    // A2 has just M2 put down, so this one machine decides, and the message must name it.
    const HttpReply misfit = toAssembly("/api/job-required-attributes", {{"name", "Colour"}, {"value", "Red"}}, "A2");
    EXPECT_EQ(misfit.status, 409);
    EXPECT_TRUE(misfit.errorMessage().contains(QStringLiteral("Mill"))) << misfit.body.constData();
    // This would answer 409 as a duplicate if the refused request before it had left a row behind.
    EXPECT_EQ(toAssembly("/api/job-required-attributes", {{"name", "Colour"}}, "A2").status, 201);
    // Lathe has it.
    ASSERT_EQ(toAssembly("/api/job-machines", {{"machineId", "M1"}}, "A3").status, 201);
    // "red" is accepted against M1's "Red", so values are compared without regard to case as well.
    EXPECT_EQ(toAssembly("/api/job-required-attributes", {{"name", "Colour"}, {"value", "red"}}, "A3").status, 201);

    // A job's list collates its assemblies' attributes, with "from"; an assembly's is its own.
    const QJsonArray required =
        list("/api/job-required-attributes", "jobs", "J1").value(QStringLiteral("jobRequiredAttributes")).toArray();
    // Size comes from A1 and Colour from A2. A3 requires Colour too but is outside J1; if its row
    // were taken in, Colour would be listed twice.
    EXPECT_EQ(valuesOf(required, QStringLiteral("name")), (QStringList{"Colour", "Size"}));
    // A2 has no name, so this fails if the origin is filled from the name alone.
    EXPECT_FALSE(valuesOf(required, QStringLiteral("from")).contains(QString()));
    const QJsonArray preferred =
        list("/api/job-preferred-attributes", "jobs", "J1").value(QStringLiteral("jobPreferredAttributes")).toArray();
    // Of J1's two assemblies only A1 has a preferred attribute, so one origin is expected.
    EXPECT_EQ(valuesOf(preferred, QStringLiteral("from")), QStringList{"Alpha"});
    EXPECT_EQ(valuesOf(list("/api/job-required-attributes", "assemblies", "A1")
                           .value(QStringLiteral("jobRequiredAttributes"))
                           .toArray(),
                       QStringLiteral("name")),
              QStringList{"Size"});
    // A job has none of its own to add.
    EXPECT_EQ(add("/api/job-required-attributes", {{"name", "Colour"}}, "jobs", "J1").status, 400);
}

// The same requirement, Colour = Red, is refused for template T1 and accepted for part P1, which
// T1 builds. The difference is that a template's value is measured against the machine models put
// down for it.
TEST_P(JobRowRoutes, ATemplatesRequirementIsCheckedAgainstItsMachineModelsAPartsOnlyForDuplicates)
{
    const QByteArray path = "/api/machine-requirements";
    // The model goes in before the requirement, so that there is something to check against: S-9
    // is M4 alone, and M4 has no attributes.
    ASSERT_EQ(add("/api/template-machines", {{"machineModel", "S-9"}}, "assemblyTemplates", "T1").status, 201);
    // No machine of model S-9 has Colour.
    const HttpReply misfit = add(path, {{"name", "Colour"}, {"value", "Red"}}, "assemblyTemplates", "T1");
    EXPECT_EQ(misfit.status, 409) << misfit.body.constData();
    EXPECT_FALSE(misfit.errorMessage().isEmpty());
    // Without a value there is nothing a machine could fail to match, so the name alone is
    // accepted. It also shows that the refused request stored nothing, since a second Colour would
    // be a duplicate.
    EXPECT_EQ(add(path, {{"name", "Colour"}}, "assemblyTemplates", "T1").status, 201);
    // Duplicates are looked for per owner: T1 already requires Colour, and P1 may still do so.
    EXPECT_EQ(add(path, {{"name", "Colour"}, {"value", "Red"}}, "parts", "P1").status, 201);
    // A different value doesn't make it a different requirement. " colour" matches Colour by name,
    // and the message shows the stored entry with its value.
    const HttpReply twice = add(path, {{"name", " colour"}, {"value", "Blue"}}, "parts", "P1");
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.errorMessage(), QStringLiteral("Colour is required already (Colour = Red). Change that entry "
                                                   "instead."));
}

// Covers who may own machine time and waste, how hours and costs are worked out, and the limit of
// one row per machine and per waste type in an assembly.
TEST_P(JobRowRoutes, MachineTimeAndWasteArePutDownForAssembliesOnceEachWithExactCosts)
{
    // Only the shared beginning of the refusal is kept here, since adding and changing are both
    // compared with startsWith; the wording after "Open the assembly and " is left open.
    const QString jobsRefusal = QStringLiteral(
        "Machines are put down for each assembly, not for the job: a job's assemblies run on their own machines at "
        "their own times, and its list is theirs together. Open the assembly and ");
    const HttpReply onJob = add("/api/job-machines", {{"machineId", "M1"}}, "jobs", "J1");
    EXPECT_EQ(onJob.status, 409);
    EXPECT_TRUE(onJob.errorMessage().startsWith(jobsRefusal)) << onJob.body.constData();
    const HttpReply wasteOnJob = add("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "1"}}, "jobs", "J1");
    EXPECT_EQ(wasteOnJob.status, 409);
    EXPECT_EQ(wasteOnJob.errorMessage(),
              QStringLiteral("Waste is put down for each assembly, not for the job: a job's list is its assemblies' "
                             "added up. Open the assembly and put the waste down there."));
    // Rows of a job from earlier data are not changed either.
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, SetupHours, RunHours, "
                       "TeardownHours, Notes, DateAdded) VALUES ('OLD', 'jobs', 'J1', 'M1', '', '1', '', '', '')"));
    // The row had to be written by SQL because the route refuses to add it. The change touches
    // nothing but the notes and is refused all the same, so the owner decides and not the field.
    const HttpReply oldChanged = put("/api/job-machines/OLD", {{"notes", "x"}});
    EXPECT_EQ(oldChanged.status, 409);
    EXPECT_TRUE(oldChanged.errorMessage().startsWith(jobsRefusal));

    const HttpReply lathe =
        toAssembly("/api/job-machines", {{"machineId", "M1"}, {"setupHours", "1.5"}, {"runHours", "0.75"}});
    ASSERT_EQ(lathe.status, 201) << lathe.body.constData();
    // 1.5 + 0.75 = 2.25; the teardown hours were not sent and add nothing.
    EXPECT_EQ(lathe.json().value(QStringLiteral("totalHours")).toString(), QStringLiteral("2.25"));
    // The exact product is 102.375, which has to come out as 102.38; cutting it off at two places
    // would give 102.37.
    EXPECT_EQ(lathe.json().value(QStringLiteral("cost")).toString(), QStringLiteral("102.38")); // 45.50 x 2.25
    const HttpReply mill =
        toAssembly("/api/job-machines", {{"machineId", "M2"}, {"setupHours", "1.5"}, {"runHours", "0.25"}});
    EXPECT_EQ(mill.json().value(QStringLiteral("totalHours")).toString(), QStringLiteral("1.75"));
    // 40 x 1.75 is a whole number, and the cost still carries two decimals.
    EXPECT_EQ(mill.json().value(QStringLiteral("cost")).toString(), QStringLiteral("70.00"));
    const HttpReply noHours = toAssembly("/api/job-machines", {{"machineId", "M4"}});
    // With no hours entered, both total and cost are empty text and not "0", so a reader can tell
    // "not entered" from "none".
    EXPECT_EQ(noHours.json().value(QStringLiteral("totalHours")).toString(), QString());
    EXPECT_EQ(noHours.json().value(QStringLiteral("cost")).toString(), QString());

    // M1 was put down above with hours. Sending it again without any is still a second row for the
    // same machine, and is refused.
    const HttpReply sameMachine = toAssembly("/api/job-machines", {{"machineId", "M1"}});
    EXPECT_EQ(sameMachine.status, 409);
    EXPECT_EQ(sameMachine.errorMessage(), QStringLiteral("Lathe is already put down for this assembly."));
    // M3's name was blanked in SetUp, so the duplicate message below has to use its ID where the
    // one for M1 said Lathe.
    ASSERT_EQ(toAssembly("/api/job-machines", {{"machineId", "M3"}}).status, 201);
    EXPECT_EQ(toAssembly("/api/job-machines", {{"machineId", "M3"}}).errorMessage(),
              QStringLiteral("M3 is already put down for this assembly."));
    EXPECT_EQ(toAssembly("/api/job-machines", {{"machineId", "NONE"}}).errorMessage(),
              QStringLiteral("There is no machine NONE."));

    ASSERT_EQ(toAssembly("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "1.5"}}).status, 201);
    // Naming a material doesn't make it a separate entry: an assembly has one row per waste type.
    // Template waste differs, where type and material together must be unique. The 1.5 in the
    // message is the stored quantity, not the 2 just sent.
    const HttpReply sameType =
        toAssembly("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "2"}, {"partId", "P2"}});
    EXPECT_EQ(sameType.status, 409);
    EXPECT_EQ(sameType.errorMessage(),
              QStringLiteral("Swarf is already put down for this assembly (1.5). Change its quantity instead."));
}

// Deletes two machine rows of A1, the first normally and the second while the schedule's DELETE is
// made to fail. The second must still answer 200, because the row itself is gone by then and only
// the follow-up failed.
TEST_P(JobRowRoutes, DeletingAJobMachineTakesItOffTheScheduleAndAnswers200EvenWhenThatFails)
{
    const QString first = toAssembly("/api/job-machines", {{"machineId", "M1"}, {"runHours", "1"}})
                              .json()
                              .value(QStringLiteral("id"))
                              .toString();
    const QString second = toAssembly("/api/job-machines", {{"machineId", "M2"}, {"runHours", "1"}})
                               .json()
                               .value(QStringLiteral("id"))
                               .toString();
    // The bookings are written straight into the table, one for each machine and both owned by A1,
    // so the test can see which of them a delete removes.
    for (const char *machine : {"M1", "M2"})
        run(QStringLiteral("INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                           "DateAdded) VALUES (?, 'assemblies', 'A1', ?, '2030-01-01T08:00:00Z', '1', '', '')"),
            {QStringLiteral("S-") + QLatin1String(machine), QLatin1String(machine)});
    const auto scheduled = [&] {
        return value(QStringLiteral("SELECT COUNT(*) FROM VL_Schedule WHERE OwnerID = 'A1'")).toInt();
    };
    const HttpReply deleted = send("DELETE", "/api/job-machines/" + first.toUtf8());
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(deleted.json(), (QJsonObject{{QStringLiteral("deleted"), first}}));
    // Only M1's booking goes. A delete that matched the owner alone would take M2's as well, and
    // nothing would be left to read here.
    EXPECT_EQ(value(QStringLiteral("SELECT MachineID FROM VL_Schedule WHERE OwnerID = 'A1'")), QStringLiteral("M2"));

    // The capture must exist before the failing request, or the log line it writes would be
    // missed.
    testsupport::LogCapture log;
    // Only statements with this text are made to fail, so the DELETE on VL_JobMachines in the same
    // request still goes through. The fault is lifted straight after the request.
    faulty->failOn(QStringLiteral("DELETE FROM VL_Schedule"));
    const HttpReply despite = send("DELETE", "/api/job-machines/" + second.toUtf8());
    faulty->heal();
    EXPECT_EQ(despite.status, 200) << despite.body.constData();
    EXPECT_TRUE(log.contains(QStringLiteral("taking assemblies A1 off the schedule failed: ")));
    // The two counts together show the state a failed follow-up leaves: M2's booking is still in
    // the schedule, while A1 has no machine rows any more.
    EXPECT_EQ(scheduled(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines WHERE OwnerID = 'A1'")).toInt(), 0);
}

// Waste that names a material is taken out of that part's lots, so the caller needs rights on the
// stock besides those on assemblies. Every step is tried by a user without the stock right and by
// one with it.
TEST_P(JobRowRoutes, WasteOfAMaterialNeedsThePartLotsRightAndItsDeletePutsTheStockBack)
{
    // One lot of 10 at a unit cost of 2 keeps the sums simple: what is left in L1 is the whole
    // stock of P2.
    testsupport::insertPartLots(*db, {{"L1", "P2", "10", "2.000000", "2024-01-01T00:00:00Z"}});
    // The storeman's group has the same two flags on both tables, and these are enough for the
    // POST, PUT and DELETE below. Deleting a waste row therefore asks for no further right on the
    // assembly.
    const QList<CDBGroupPermission> assembliesOnly{{QStringLiteral("assemblies"), {true, false, true, false}}};
    QList<CDBGroupPermission> withLots = assembliesOnly;
    withLots.append({QStringLiteral("partInventory"), {true, false, true, false}});
    const QByteArray clerk = userWith(QStringLiteral("clerk"), assembliesOnly);
    const QByteArray storeman = userWith(QStringLiteral("storeman"), withLots);
    const QJsonObject body{
        {"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"wasteTypeId", "W1"}, {"quantity", "4"}, {"partId", "P2"}};
    const HttpReply refused = send("POST", "/api/job-waste", jsonText(body), clerk);
    EXPECT_EQ(refused.status, 403);
    // The message names the table whose right is missing, partInventory, and not assemblies, which
    // the clerk may change.
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("clerk may not change partInventory."));
    const HttpReply added = send("POST", "/api/job-waste", jsonText(body), storeman);
    ASSERT_EQ(added.status, 201) << added.body.constData();
    // 4 x 2.00 = 8.00, priced from the lot the material was taken from.
    EXPECT_EQ(added.json().value(QStringLiteral("cost")).toString(), QStringLiteral("8.00"));
    EXPECT_EQ(added.json().value(QStringLiteral("materialName")).toString(), QStringLiteral("Steel bar"));
    const QString id = added.json().value(QStringLiteral("id")).toString();
    const auto lot = [&] { return value(QStringLiteral("SELECT Quantity FROM VL_PartInventory WHERE PartID = 'P2'")); };
    // 10 - 4 = 6, which also shows that the clerk's refused request took nothing.
    EXPECT_EQ(lot(), QStringLiteral("6"));

    // The body changes the quantity alone and doesn't mention the part; the right is still needed
    // because the stored row has a material.
    EXPECT_EQ(send("PUT", "/api/job-waste/" + id.toUtf8(), R"({"quantity":"5"})", clerk).status, 403);
    const HttpReply changed = send("PUT", "/api/job-waste/" + id.toUtf8(), R"({"quantity":"5"})", storeman);
    EXPECT_EQ(changed.status, 200) << changed.body.constData();
    // The new quantity replaces the old one: 10 - 5 = 5. Taking another 5 without first giving
    // back the 4 would leave 1.
    EXPECT_EQ(lot(), QStringLiteral("5"));
    // Deleting moves stock too, so the clerk is refused here as well.
    EXPECT_EQ(send("DELETE", "/api/job-waste/" + id.toUtf8(), {}, clerk).status, 403);
    const HttpReply deleted = send("DELETE", "/api/job-waste/" + id.toUtf8(), {}, storeman);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.json(), (QJsonObject{{QStringLiteral("deleted"), id}}));
    // The 5 still taken go back into the lot: 5 + 5 = 10.
    EXPECT_EQ(lot(), QStringLiteral("10"));
}

// A group set up from the row docs/routes.md gives each job-waste route adds, changes and deletes
// waste of a material; the same group without the rights the row names for some requests only
// is refused.
TEST_P(JobRowRoutes, AGroupSetUpFromTheListOfRoutesKeepsWasteOfAMaterial)
{
    testsupport::insertPartLots(*db, {{"L1", "P2", "10", "2.000000", "2024-01-01T00:00:00Z"}});
    // Turns the documented rights into a group's permissions, one for each table entry that
    // PermissionsOf gives.
    const auto groupOf = [](const QList<testsupport::DocumentedRight> &rights) {
        QList<CDBGroupPermission> permissions;
        for (const QJsonValue &entry : testsupport::PermissionsOf(rights)) {
            const QJsonObject object = entry.toObject();
            permissions.append({object.value(QStringLiteral("table")).toString(), CDBTableRights::FromJson(object)});
        }
        return permissions;
    };
    // The caller set up from the route's row, and one without its rights asked on some requests.
    const auto callers = [&](const QString &route, const QString &name) {
        // The route text has to match the documentation's own, placeholder included, as in "PUT
        // /api/job-waste/<arg>".
        const QList<testsupport::DocumentedRight> rights =
            testsupport::DocumentedRights(QStringLiteral(VELLART_ROUTES_DOC), route);
        // Keeps the rights asked on every request and leaves out those marked as asked on some
        // only.
        QList<testsupport::DocumentedRight> always;
        for (const testsupport::DocumentedRight &right : rights) {
            if (!right.onSomeRequests)
                always.append(right);
        }
        // If the documentation marked no right as conditional, both groups would be the same and
        // the 403 checks below would say nothing about the missing right; this names the route at
        // fault.
        EXPECT_LT(always.size(), rights.size()) << route.toStdString() << " names no right asked on some requests";
        // The first user has all documented rights, the second lacks the conditional ones. The
        // suffix keeps their names apart.
        return std::make_pair(userWith(name, groupOf(rights)),
                              userWith(name + QStringLiteral("-lacks"), groupOf(always)));
    };
    const QJsonObject body{
        {"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"wasteTypeId", "W1"}, {"quantity", "4"}, {"partId", "P2"}};
    // The body names material P2, which is what makes the conditional right necessary for this
    // request.
    const auto [adder, adderLacking] = callers(QStringLiteral("POST /api/job-waste"), QStringLiteral("adder"));
    EXPECT_EQ(send("POST", "/api/job-waste", jsonText(body), adderLacking).status, 403);
    const HttpReply added = send("POST", "/api/job-waste", jsonText(body), adder);
    ASSERT_EQ(added.status, 201) << added.body.constData();
    // The adder's row is then used by the changer and the deleter, so the three steps have to run
    // in this order.
    const QByteArray one = "/api/job-waste/" + added.json().value(QStringLiteral("id")).toString().toUtf8();

    const auto [changer, changerLacking] =
        callers(QStringLiteral("PUT /api/job-waste/<arg>"), QStringLiteral("changer"));
    EXPECT_EQ(send("PUT", one, R"({"quantity":"5"})", changerLacking).status, 403);
    EXPECT_EQ(send("PUT", one, R"({"quantity":"5"})", changer).status, 200);

    const auto [deleter, deleterLacking] =
        callers(QStringLiteral("DELETE /api/job-waste/<arg>"), QStringLiteral("deleter"));
    EXPECT_EQ(send("DELETE", one, {}, deleterLacking).status, 403);
    EXPECT_EQ(send("DELETE", one, {}, deleter).status, 200);
    // The stock went 10, 6, 5 and back to 10; a refused request that had moved stock would upset
    // the last figure.
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PartInventory WHERE PartID = 'P2'")), QStringLiteral("10"));
}

// Checks the count of machines, the count that fit and the wording, first as each model is added
// and then in the lists after the data has changed underneath.
TEST_P(JobRowRoutes, TemplateMachinesSayHowManyMachinesOfTheirModelFit)
{
    // Three machines of L-1 (in any case and blanks), one with Colour = Red.
    const struct
    {
        const char *templateId;
        QJsonObject requirement; // empty: none
        const char *model;
        // How many machines have the model, whatever the template requires.
        int machines;
        // How many of those meet the template's requirement; the same as machines when there is
        // none.
        int fitting;
        // The wording expected for the two counts, with "machine" in the singular for one.
        QString standing;
    } cases[] = {
        {"T1", {}, "L-1", 3, 3, "3 machines"},
        {"T1", {}, "S-9", 1, 1, "1 machine"},
        {"T2", {{"name", "Colour"}, {"value", "Red"}}, "L-1", 3, 1, "1 of 3 machines fit"},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.model);
        // The requirement goes in before the model, so the answer to adding the model is already
        // counted against it. For T2 that leaves M1 alone out of M1, M2 and M3.
        if (!item.requirement.isEmpty()) {
            ASSERT_EQ(add("/api/machine-requirements", item.requirement, "assemblyTemplates", item.templateId).status,
                      201);
        }
        const HttpReply added =
            add("/api/template-machines", {{"machineModel", item.model}}, "assemblyTemplates", item.templateId);
        ASSERT_EQ(added.status, 201) << added.body.constData();
        EXPECT_EQ(added.json().value(QStringLiteral("machines")).toInt(), item.machines);
        EXPECT_EQ(added.json().value(QStringLiteral("fitting")).toInt(), item.fitting);
        EXPECT_EQ(added.json().value(QStringLiteral("standing")).toString(), item.standing);
        // A template's hours read "0" when none are sent, unlike an assembly's machine row, whose
        // total is then empty.
        EXPECT_EQ(added.json().value(QStringLiteral("hours")).toString(), QStringLiteral("0"));
    }
    // No machine of a model: refused on add; a row from before shows it. None fitting: the
    // machines that were there when it was added lost what it requires.
    const HttpReply noModel = add("/api/template-machines", {{"machineModel", "Z-0"}}, "assemblyTemplates", "T1");
    EXPECT_EQ(noModel.status, 409);
    // Written by SQL, because the route has just refused the same model.
    run(QStringLiteral("INSERT INTO VL_TemplateMachines (ID, TemplateID, MachineModel, SetupHours, RunHours, "
                       "TeardownHours, Notes, DateAdded) VALUES ('TM-Z', 'T1', 'Z-0', '', '', '', '', '')"));
    // M1 was the only L-1 with the value T2 requires, so now none of the three fits.
    run(QStringLiteral("UPDATE VL_MachineAttributes SET Value = 'Blue' WHERE MachineID = 'M1'"));
    QHash<QString, QString> standings;
    // L-1 stands in both templates and the hash keeps the last value inserted, so T2 must be read
    // second for the check on "none of its 3 fits" to see T2's row and not T1's.
    for (const char *templateId : {"T1", "T2"}) {
        const QJsonObject answer = list("/api/template-machines", "assemblyTemplates", templateId);
        for (const QJsonValue &row : answer.value(QStringLiteral("templateMachines")).toArray())
            standings.insert(row.toObject().value(QStringLiteral("machineModel")).toString(),
                             row.toObject().value(QStringLiteral("standing")).toString());
        // T2 has a requirement and T1 has none, so only T2's machines are limited.
        EXPECT_EQ(answer.value(QStringLiteral("machinesLimited")).toBool(), QLatin1String(templateId) == "T2");
    }
    EXPECT_EQ(standings.value(QStringLiteral("Z-0")), QStringLiteral("no machine of this model"));
    EXPECT_EQ(standings.value(QStringLiteral("L-1")), QStringLiteral("none of its 3 fits"));
}

// A waste type tied to machine models can go on a template only once one of those models is put
// down for it.
TEST_P(JobRowRoutes, TemplateWasteOfParticularModelsNeedsOneOfThemPutDown)
{
    const QByteArray path = "/api/template-waste";
    const HttpReply one = add(path, {{"wasteTypeId", "W2"}, {"quantity", "1"}}, "assemblyTemplates", "T1");
    EXPECT_EQ(one.status, 409);
    EXPECT_EQ(one.errorMessage(), QStringLiteral("Chips is waste of the machine model S-9, which is not put down for "
                                                 "this template. Add the machine model first."));
    // With two models the message lists both and asks for one of them, so a single match is
    // enough.
    const HttpReply several = add(path, {{"wasteTypeId", "W3"}, {"quantity", "1"}}, "assemblyTemplates", "T1");
    EXPECT_EQ(several.status, 409);
    EXPECT_EQ(several.errorMessage(), QStringLiteral("Dust is waste of the machine models S-9, X-2, none of which is "
                                                     "put down for this template. Add one of them first."));
    // Put down as "s-9" in lower case, and it still counts as W2's S-9.
    ASSERT_EQ(add("/api/template-machines", {{"machineModel", "s-9"}}, "assemblyTemplates", "T1").status, 201);
    EXPECT_EQ(add(path, {{"wasteTypeId", "W2"}, {"quantity", "1"}}, "assemblyTemplates", "T1").status, 201);
    EXPECT_EQ(add(path, {{"wasteTypeId", "W1"}, {"quantity", "1"}}, "assemblyTemplates", "T1").status, 201);
    // Once per waste type and material.
    EXPECT_EQ(add(path, {{"wasteTypeId", "W1"}, {"quantity", "2"}, {"partId", "P2"}}, "assemblyTemplates", "T1").status,
              201);
    // Clashes with the first W1 row, which has no material, so the message gives that row's 1 and
    // not the 2 of the row with P2.
    EXPECT_EQ(add(path, {{"wasteTypeId", "W1"}, {"quantity", "3"}}, "assemblyTemplates", "T1").errorMessage(),
              QStringLiteral("Swarf is already put down for this template (1). Change its quantity instead."));
    const QJsonObject answer = list(path, "assemblyTemplates", "T1");
    // The model comes back as it was typed, not in the spelling the machine or the waste type
    // uses.
    EXPECT_EQ(answer.value(QStringLiteral("machineModels")).toArray(), QJsonArray{"s-9"});
}

// A job's list puts its own older rows together with those of its assemblies. Machines are listed
// row by row, while waste is added up per type.
TEST_P(JobRowRoutes, AJobsListsTakeInItsAssembliesRowsForThoseWhoMayViewAssemblies)
{
    ASSERT_EQ(toAssembly("/api/job-machines", {{"machineId", "M1"}}, "A2").status, 201);
    ASSERT_EQ(toAssembly("/api/job-machines", {{"machineId", "M2"}}, "A1").status, 201);
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, SetupHours, RunHours, "
                       "TeardownHours, Notes, DateAdded) VALUES ('OLD', 'jobs', 'J1', 'M4', '', '1', '', '', '')"));
    const QJsonArray machines = list("/api/job-machines", "jobs", "J1").value(QStringLiteral("jobMachines")).toArray();
    // The job's own row comes first, with a fixed text for its origin; A2 appears under its ID
    // because its name is blank.
    EXPECT_EQ(valuesOf(machines, QStringLiteral("from")), (QStringList{"the job itself, from before", "A2", "Alpha"}));
    EXPECT_EQ(valuesOf(machines, QStringLiteral("machineName")), (QStringList{"Saw", "Lathe", "Mill"}));

    ASSERT_EQ(toAssembly("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "1.5"}}, "A1").status, 201);
    ASSERT_EQ(toAssembly("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "0.25"}}, "A2").status, 201);
    ASSERT_EQ(toAssembly("/api/job-waste", {{"wasteTypeId", "W2"}, {"quantity", "1"}}, "A2").status, 201);
    run(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, PartID, Quantity, Cost, Taken, "
                       "Notes, DateAdded) VALUES ('OWN', 'jobs', 'J1', 'W2', '', '3', '', '', '', '')"));
    const QJsonArray waste = list("/api/job-waste", "jobs", "J1").value(QStringLiteral("jobWaste")).toArray();
    EXPECT_EQ(valuesOf(waste, QStringLiteral("standing")),
              (QStringList{"the job's own figure, from before", "added up from 2 assemblies"}));
    // W1 is 1.5 + 0.25 = 1.75 over A1 and A2. For W2 the job's own 3 stands alone: A2's 1 is
    // neither added to it nor shown as a row of its own.
    EXPECT_EQ(valuesOf(waste, QStringLiteral("quantity")), (QStringList{"3", "1.75"}));
    const QJsonArray ofA2 = list("/api/job-waste", "assemblies", "A2").value(QStringLiteral("jobWaste")).toArray();
    // The other side of the same rule: A2 still lists its W2 row, marked as not counting for the
    // job.
    EXPECT_TRUE(valuesOf(ofA2, QStringLiteral("standing")).contains(QStringLiteral("superseded by the job")));

    // Without the right to view assemblies a job's lists are its own rows.
    const QByteArray jobsOnly =
        userWith(QStringLiteral("planner"), {{QStringLiteral("jobs"), {true, false, false, false}}});
    // The list helper expects status 200, so lacking the right shortens the list instead of
    // refusing the request.
    EXPECT_EQ(valuesOf(list("/api/job-machines", "jobs", "J1", jobsOnly).value(QStringLiteral("jobMachines")).toArray(),
                       QStringLiteral("id")),
              QStringList{"OLD"});
    EXPECT_EQ(valuesOf(list("/api/job-waste", "jobs", "J1", jobsOnly).value(QStringLiteral("jobWaste")).toArray(),
                       QStringLiteral("id")),
              QStringList{"OWN"});
}

// Covers which years are accepted, what an empty year looks like, how a deleted waste type is
// shown, and which right the report needs.
TEST_P(JobRowRoutes, TheWasteReportAnswersAYearWithinItsBounds)
{
    ASSERT_EQ(toAssembly("/api/job-waste", {{"wasteTypeId", "W1"}, {"quantity", "1.5"}}).status, 201);
    // The row carries the time it was added, so it is moved to a fixed day in March 2025 to make
    // the report's year and month certain.
    run(QStringLiteral("UPDATE VL_JobWaste SET DateAdded = '2025-03-10T10:00:00.000Z'"));
    // No year, one just outside either bound, and two that are not whole numbers all get the same
    // message.
    for (const QByteArray &year : QList<QByteArray>{"", "?year=1899", "?year=9999", "?year=20x5", "?year=2025.5"}) {
        const HttpReply reply = get("/api/waste-report" + year);
        EXPECT_EQ(reply.status, 400) << year.constData();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("Say which year: ?year=2026."));
    }
    // 1900 and 9998 are the first and last years accepted. 2024 is the year before the only row,
    // so nothing may spill over into it.
    for (const QByteArray &year : QList<QByteArray>{"1900", "9998", "2024"}) {
        const HttpReply empty = get("/api/waste-report?year=" + year);
        ASSERT_EQ(empty.status, 200) << year.constData();
        // The whole object is compared, so a field added to the report has to be added here too.
        EXPECT_EQ(empty.json(), (QJsonObject{{QStringLiteral("year"), year.toInt()},
                                             {QStringLiteral("totalCost"), QStringLiteral("0.00")},
                                             {QStringLiteral("rows"), QJsonArray()}}));
    }
    const QJsonObject report = get("/api/waste-report?year=2025").json();
    ASSERT_EQ(report.value(QStringLiteral("rows")).toArray().size(), 1);
    const QJsonObject row = report.value(QStringLiteral("rows")).toArray().first().toObject();
    EXPECT_EQ(row.value(QStringLiteral("wasteType")).toString(), QStringLiteral("Swarf"));
    // Quantities are counted from January at 0, so index 2 is March.
    EXPECT_EQ(row.value(QStringLiteral("quantities")).toArray().at(2).toString(), QStringLiteral("1.5"));

    run(QStringLiteral("DELETE FROM VL_WasteTypes WHERE ID = 'W1'"));
    const QJsonObject gone =
        get("/api/waste-report?year=2025").json().value(QStringLiteral("rows")).toArray().first().toObject();
    // The waste stays in the report after its type is deleted, with the type's ID in place of the
    // name and the type's other fields empty.
    EXPECT_EQ(gone.value(QStringLiteral("wasteType")).toString(), QStringLiteral("W1"));
    EXPECT_EQ(gone.value(QStringLiteral("unit")).toString(), QString());
    EXPECT_EQ(gone.value(QStringLiteral("machineModels")).toArray(), QJsonArray());

    const QByteArray typesOnly =
        userWith(QStringLiteral("typist"), {{QStringLiteral("wasteTypes"), {true, false, false, false}}});
    // The year is bad as well, yet the answer is 403 and not 400: the right is checked before the
    // year.
    const HttpReply refused = send("GET", "/api/waste-report?year=bad", {}, typesOnly);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("typist may not view assemblies."));
}

// A group has to be found by name or by ID however many groups come before it.
TEST_P(JobRowRoutes, AMachineAttributeMovesToTheGroupItsChangeNamesByIdBeyondTheFirstThousand)
{
    // 1001 groups that sort before the ones the test names.
    for (int i = 0; i < 1001; ++i)
        run(QStringLiteral("INSERT INTO VL_MachineAttributeGroups (ID, Name, Description, DateAdded) VALUES (?, ?, '', "
                           "'')"),
            {QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("a%1").arg(i)});
    // GE and GX come after the 1001 others by ID, and by name when case is ignored, so a lookup
    // that stopped at the first thousand would miss them. The stored name has two blanks inside,
    // to test how names are compared.
    run(QStringLiteral("INSERT INTO VL_MachineAttributeGroups (ID, Name, Description, DateAdded) VALUES "
                       "('GE', 'Electrical  data', '', ''), ('GX', 'Extras', '', '')"));
    const HttpReply byName =
        post("/api/machine-attributes",
             {{"ownerTable", "machines"}, {"ownerId", "M2"}, {"name", "Phase"}, {"group", " electrical   DATA "}});
    ASSERT_EQ(byName.status, 201) << byName.body.constData();
    // " electrical   DATA " found "Electrical  data": case, outer blanks and the number of blanks
    // inside make no difference.
    EXPECT_EQ(byName.json().value(QStringLiteral("groupId")).toString(), QStringLiteral("GE"));
    const QString id = byName.json().value(QStringLiteral("id")).toString();
    const QByteArray one = "/api/machine-attributes/" + id.toUtf8();

    const HttpReply moved = put(one, {{"groupId", "GX"}});
    ASSERT_EQ(moved.status, 200) << moved.body.constData();
    EXPECT_EQ(moved.json().value(QStringLiteral("groupId")).toString(), QStringLiteral("GX"));
    // Only the ID was sent; the group's name in the answer has to follow it.
    EXPECT_EQ(moved.json().value(QStringLiteral("group")).toString(), QStringLiteral("Extras"));
    const HttpReply unknown = put(one, {{"groupId", "NOPE"}});
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.errorMessage(), QStringLiteral("There is no machine attribute group NOPE."));
    // A body that names the group by name decides by name, whatever ID it sends.
    const HttpReply named = put(one, {{"groupId", "GX"}, {"group", "Electrical data"}});
    // The entry was in GX and the body sent GX again, so only the name can have moved it to GE.
    EXPECT_EQ(named.json().value(QStringLiteral("groupId")).toString(), QStringLiteral("GE"));
    // A change that mentions neither group nor ID leaves the entry where it is.
    EXPECT_EQ(put(one, {{"description", "x"}}).json().value(QStringLiteral("groupId")).toString(),
              QStringLiteral("GE"));
    // 1001 + 2 = 1003, so neither naming a group in a different spelling nor sending an unknown ID
    // made a new one.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributeGroups")).toInt(), 1003);
}

} // namespace

// TEST_P bodies run only for the parameters their suite is instantiated with, so without this line
// none of the tests above would run.
RECORDS_ON_EVERY_BACKEND(JobRowRoutes);
