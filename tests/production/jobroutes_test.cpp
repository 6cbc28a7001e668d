// A job as a whole through the real API over HTTPS, on each backend: the job view with its
// state word, counts, merged part lines, costs and schedule, and the steps that reserve,
// release and build every assembly of a job or none.

#include "reservedcheck.h"
#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "server/production/costviews.h"
#include "support/backendtest.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpReply;

// The texts of key in each object of array, joined by '|' per object.
QStringList rowsOf(const QJsonArray &array, const QStringList &keys)
{
    QStringList rows;
    for (const QJsonValue &element : array) {
        QStringList texts;
        for (const QString &key : keys) {
            const QJsonValue value = element.toObject().value(key);
            texts.append(value.isBool() ? QString::number(value.toBool()) : value.toVariant().toString());
        }
        rows.append(texts.join(QLatin1Char('|')));
    }
    return rows;
}

class JobRoute : public testsupport::ServerDbTest
{
protected:
    // Each frame takes 0.5 m of tube and 2 bolts. J1 holds 2 + 1 + 1 frames: 2 m of tube and
    // 8 bolts.
    QList<testsupport::SeedRecord> records() const override
    {
        using namespace testsupport;
        return {
            part("FRAME", "Bike frame"),
            part("TUBE", "Steel tube", {{"wholeUnits", false}}),
            part("BOLT", "Bolt"),
            assemblyTemplate("T1", "Frame welding", "FRAME"),
            templatePart("T1", "TUBE", "0.5"),
            templatePart("T1", "BOLT", "2"),
            job("J1", "Week 12", {{"notes", "rush"}}),
            job("J-empty", "Nothing yet"),
            assembly("A1", "Frames A", "T1", "2", "J1"),
            assembly("A2", "Frames B", "T1", "1", "J1"),
            assembly("A3", "Frames C", "T1", "1", "J1"),
        };
    }
    // Tube at 2.50 a metre on average, bolts at 0.50.
    void setUpMore() override
    {
        testsupport::insertPartLots(*db, {{"L-1", "TUBE", "1", "4", "2024-01-01", "Shelf"},
                                          {"L-2", "TUBE", "3", "2", "2024-01-02", "Shelf"},
                                          {"L-3", "BOLT", "10", "0.5", "2024-01-03", "Shelf"}});
    }

    // What the database holds of the job's assemblies and their stock, for comparing before
    // and after a step that must write nothing.
    QString stockState()
    {
        return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_StockReservations) || '/' || (SELECT COUNT(*) "
                                    "FROM VL_PartInventory) || '/' || (SELECT COUNT(*) FROM VL_StockMovements)"))
               + QLatin1Char('/') + value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = 'A1'"))
               + value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = 'A3'"));
    }
};

const QStringList AssemblyKeys = {"id",          "status",   "cost",   "estimated",      "scheduled",
                                  "machineName", "startsAt", "endsAt", "scheduleProblem"};
const QStringList LineKeys = {"partId", "needed", "reserved", "available", "cost", "estimated"};

TEST_P(JobRoute, TheViewShowsTheStateCountsMergedLinesCostsAndSchedule)
{
    run(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES ('M1', 'Press', '', '', '', '', '', "
                       "'', '', '', '10.00')"));
    // The job's own hour on the press and 2.00 of waste, shared by the assemblies' quantities
    // 2 : 1 : 1.
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'jobs', 'J1', 'M1', '', '', '', '1', '')"));
    run(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, "
                       "PartID, Cost, Taken) VALUES ('W1', 'jobs', 'J1', 'WT', '1', '', '', '', '2.00', '')"));
    // A2 is on the press, and so (wrongly: a job is scheduled by its assemblies) is the job.
    run(QStringLiteral("INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                       "DateAdded) VALUES ('S1', 'assemblies', 'A2', 'M1', '2030-01-07T08:00:00Z', '2', '', ''), "
                       "('S2', 'jobs', 'J1', 'M1', '2030-01-08T08:00:00Z', '1', '', '')"));

    const HttpReply planned = send("GET", "/api/jobs/J1/assemblies");
    ASSERT_EQ(planned.status, 200) << planned.body.constData();
    const QJsonObject view = planned.json();
    // The assemblies are written as text into the rest of the view: the bytes the same values
    // make as one JSON object, each assembly with the keys of its object and its place.
    EXPECT_EQ(planned.body, QJsonDocument(view).toJson(QJsonDocument::Compact));
    QStringList assemblyKeys = JobAssembliesToJson(CDBJobAssemblyLine()).keys();
    assemblyKeys << "scheduled"
                 << "machineId"
                 << "machineName"
                 << "startsAt"
                 << "endsAt"
                 << "scheduleProblem";
    assemblyKeys.sort();
    for (const QJsonValue &assembly : view.value("assemblies").toArray())
        EXPECT_EQ(assembly.toObject().keys(), assemblyKeys);
    EXPECT_EQ(view.value("id").toString() + view.value("name").toString() + view.value("notes").toString(),
              QStringLiteral("J1Week 12rush"));
    EXPECT_EQ(view.value("status").toString(), QStringLiteral("Planned"));
    EXPECT_EQ(view.value("planned").toInt(), 3);
    EXPECT_EQ(view.value("reserved").toInt() + view.value("built").toInt(), 0);
    // Estimated at the averages: 2 m of tube at 2.50 and 8 bolts at 0.50, 9.00; then the
    // job's 12.00 of machine time and waste.
    const QString notOn = QStringLiteral("0||||");
    EXPECT_EQ(rowsOf(view.value("assemblies").toArray(), AssemblyKeys),
              (QStringList{"A1|Planned|10.50|1|" + notOn,
                           "A2|Planned|5.25|1|1|Press|2030-01-07T08:00:00Z|2030-01-07T10:00:00Z|Press is not put down "
                           "for this assembly: add it to its Machines first, with how long it runs.",
                           "A3|Planned|5.25|1|" + notOn}));
    EXPECT_EQ(view.value("assemblies").toArray().at(0).toObject().value("machineId").toString(), QString());
    EXPECT_EQ(view.value("assemblies").toArray().at(1).toObject().value("machineId").toString(), QStringLiteral("M1"));
    EXPECT_EQ(rowsOf(view.value("lines").toArray(), LineKeys),
              (QStringList{"BOLT|8|0|10|4.00|1", "TUBE|2|0|4|5.00|1"}));
    EXPECT_EQ(view.value("totalCost").toString(), QStringLiteral("21.00"));
    EXPECT_TRUE(view.value("complete").toBool());
    EXPECT_TRUE(view.value("estimated").toBool());
    EXPECT_EQ(view.value("scheduledAssemblies").toInt(), 1);
    const QJsonObject own = view.value("ownSchedule").toObject();
    EXPECT_EQ(own.value("id").toString() + own.value("machineName").toString(), QStringLiteral("S2Press"));

    // An empty job; one nobody has.
    const HttpReply emptyReply = send("GET", "/api/jobs/J-empty/assemblies");
    const QJsonObject empty = emptyReply.json();
    EXPECT_EQ(emptyReply.body, QJsonDocument(empty).toJson(QJsonDocument::Compact));
    EXPECT_EQ(empty.value("status").toString(), QStringLiteral("Empty"));
    EXPECT_EQ(empty.value("assemblies").toArray().size() + empty.value("lines").toArray().size(), 0);
    EXPECT_EQ(empty.value("totalCost").toString(), QStringLiteral("0.00"));
    EXPECT_FALSE(empty.value("estimated").toBool());
    EXPECT_EQ(empty.value("ownSchedule").toObject(), QJsonObject());
    const HttpReply missing = send("GET", "/api/jobs/J9/assemblies");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no job with ID J9"));

    // An unreadable schedule is only logged: nothing shows as scheduled. Other failed reads
    // fail the view.
    struct Failure
    {
        const char *statement;
        int status;
        const char *message;
        const char *warning;
    };
    const Failure failures[] = {
        {"FROM VL_Schedule", 200, "", "reading the schedule of the assemblies of job J1 failed"},
        {"FROM VL_Jobs", 500, "The job could not be read.", "loading job J1 failed"},
        {"FROM VL_AssemblyParts", 500, "The job's assemblies could not be read.",
         "reading the assemblies of job J1 failed"},
    };
    for (const Failure &failure : failures) {
        testsupport::LogCapture log;
        faulty->failOn(QLatin1String(failure.statement));
        const HttpReply reply = send("GET", "/api/jobs/J1/assemblies");
        faulty->heal();
        EXPECT_EQ(reply.status, failure.status) << failure.statement;
        EXPECT_TRUE(log.contains(QLatin1String(failure.warning))) << failure.statement;
        if (failure.status != 200) {
            EXPECT_EQ(reply.errorMessage(), QLatin1String(failure.message));
            continue;
        }
        const QJsonObject blind = reply.json();
        EXPECT_EQ(blind.value("scheduledAssemblies").toInt(), 0);
        EXPECT_EQ(rowsOf(blind.value("assemblies").toArray(), {"scheduled", "machineId", "startsAt"}),
                  (QStringList{"0||", "0||", "0||"}));
        EXPECT_EQ(blind.value("ownSchedule").toObject(), QJsonObject());
        EXPECT_EQ(blind.value("totalCost").toString(), QStringLiteral("21.00"));
    }
}

// A built assembly carries its share of its job's machine time by the quantities of the job's
// assemblies: when another assembly leaves the job (moved to another, or out of any), the
// built one's stored total, its made lot and what its build made take the new share, as its
// view does.
TEST_P(JobRoute, AnAssemblyThatLeavesAJobRecostsTheBuiltOnesItLeaves)
{
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Press"}, {"hourlyRate", "100.00"}}).status, 201);
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'jobs', 'J1', 'M1', '', '2024-02-01', '', '1', '')"));
    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    const HttpReply built = send("POST", "/api/assemblies/A1/build", "{}");
    ASSERT_EQ(built.status, 200) << built.body.constData();
    const QString lotId = built.json().value("builtLotId").toString();

    // A1 makes 2 of J1's frames; its parts cost 2.50 of tube and 2.00 of bolts.
    const struct
    {
        const char *assembly;
        const char *name;
        const char *jobId;
        const char *total;
        const char *unitCost;
    } steps[] = {
        {nullptr, nullptr, nullptr, "54.50", "27.25"},    // 2 of 4 frames: half of 100.00
        {"A2", "Frames B", "", "71.17", "35.585"},        // 2 of 3
        {"A3", "Frames C", "J-empty", "104.50", "52.25"}, // 2 of 2
        {"A3", "Frames C", "J1", "71.17", "35.585"},      // back: 2 of 3
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.total);
        if (step.assembly) {
            const HttpReply moved =
                put(QByteArray("/api/assemblies/") + step.assembly,
                    {{"name", step.name}, {"templateId", "T1"}, {"quantity", "1"}, {"jobId", step.jobId}});
            ASSERT_EQ(moved.status, 200) << moved.body.constData();
        }
        EXPECT_EQ(send("GET", "/api/assemblies/A1/parts").json().value("totalCost").toString(),
                  QLatin1String(step.total));
        EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")),
                  QLatin1String(step.total));
        EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
                  QLatin1String(step.unitCost));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '|' || MAX(UnitCost) FROM VL_AssemblyOutputs WHERE "
                                       "AssemblyID = 'A1'")),
                  QStringLiteral("1|") + QLatin1String(step.unitCost));
    }

    // A failure part-way answers 500 and leaves the assembly in its job and the costs as they were.
    faulty->failOn(QStringLiteral("UPDATE VL_Assemblies SET TotalCost"));
    const HttpReply failed =
        put("/api/assemblies/A2", {{"name", "Frames B"}, {"templateId", "T1"}, {"quantity", "1"}, {"jobId", "J1"}});
    faulty->heal();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(value(QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE ID = 'A2'")), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("71.17"));
}

TEST_P(JobRoute, TheStepsReserveReleaseAndBuildTheWholeJob)
{
    struct Step
    {
        const char *word;
        QByteArray body;
        int status;
        const char *answer; // the state word, or the refusal
        int planned, reserved, built;
    };
    const Step steps[] = {
        {"release", "not JSON at all", 409, "There is nothing to release: no assembly of the job has parts reserved.",
         3, 0, 0},
        {"build", "{}", 409,
         "Reserve the parts first: Frames A, Frames B, Frames C are only planned. A job is built from what is set "
         "aside for it.",
         3, 0, 0},
        // A job reserve takes no chosen lots: the lots named are not looked at.
        {"reserve", R"({"lots":[{"inventoryId":"L-2","quantity":"2"}]})", 200, "Reserved", 0, 3, 0},
        {"reserve", {}, 409, "There is nothing to reserve: no assembly of the job is planned.", 0, 3, 0},
        {"release", {}, 200, "Planned", 3, 0, 0},
        {"reserve", {}, 200, "Reserved", 0, 3, 0},
        {"build", R"({"location1":" Bay 2 ","location3":7})", 200, "Built", 0, 0, 3},
        {"build", "{}", 409, "The job is built already.", 0, 0, 3},
    };
    for (const Step &step : steps) {
        const QByteArray path = "/api/jobs/J1/" + QByteArray(step.word);
        const HttpReply reply = send("POST", path, step.body);
        ASSERT_EQ(reply.status, step.status) << path.constData() << ": " << reply.body.constData();
        const QJsonObject view = reply.json();
        if (step.status == 200) {
            EXPECT_EQ(view.value("status").toString(), QLatin1String(step.answer)) << path.constData();
            EXPECT_EQ(view.value("id").toString(), QStringLiteral("J1"));
        } else {
            EXPECT_EQ(reply.errorMessage(), QLatin1String(step.answer)) << path.constData();
        }
        const QJsonObject now = send("GET", "/api/jobs/J1/assemblies").json();
        EXPECT_EQ(QList<int>({now.value("planned").toInt(), now.value("reserved").toInt(), now.value("built").toInt()}),
                  QList<int>({step.planned, step.reserved, step.built}))
            << path.constData();
        ASSERT_NO_FATAL_FAILURE(ExpectLotsAgree(*db));
    }
    // Built one after the other at the averages of the day: the first frames' metre of tube at
    // 2.50 uses the 4.00 lot up, so the others' tube costs 2.00 a metre.
    const QJsonObject built = send("GET", "/api/jobs/J1/assemblies").json();
    EXPECT_EQ(built.value("totalCost").toString(), QStringLiteral("8.50"));
    EXPECT_FALSE(built.value("estimated").toBool());
    EXPECT_EQ(rowsOf(built.value("lines").toArray(), LineKeys),
              (QStringList{"BOLT|8|0|2|4.00|0", "TUBE|2|0|2|4.50|0"}));
    EXPECT_EQ(rowsOf(built.value("assemblies").toArray(), {"id", "cost"}),
              (QStringList{"A1|4.50", "A2|2.00", "A3|2.00"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(CAST(Quantity AS INTEGER)) || '|' || MIN(Location1) || '|' || "
                                   "MAX(Location3) || '|' || COUNT(*) FROM VL_PartInventory WHERE PartID = 'FRAME'")),
              QStringLiteral("4|Bay 2||3"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PartInventory WHERE InventoryID = 'L-1'")),
              QStringLiteral("0"));
    // The frames' average over their three new lots: 2 at 2.25 and 2 at 2.00.
    EXPECT_EQ(value(QStringLiteral("SELECT AverageCost FROM VL_Parts WHERE PartID = 'FRAME'")),
              QStringLiteral("2.125"));

    // A job nobody has is answered before any engine runs; a build's body must be JSON.
    for (const char *word : {"reserve", "release", "build"}) {
        const HttpReply missing = send("POST", "/api/jobs/J9/" + QByteArray(word), "{}");
        EXPECT_EQ(missing.status, 404) << word;
        EXPECT_EQ(missing.errorMessage(), QStringLiteral("no job with ID J9")) << word;
    }
    EXPECT_EQ(send("POST", "/api/jobs/J1/build", "location1=Bay").status, 400);
    EXPECT_EQ(send("POST", "/api/jobs/J1/build").status, 415);
    EXPECT_EQ(send("POST", "/api/jobs/J-empty/reserve").errorMessage(),
              QStringLiteral("The job has no assemblies. Put assemblies into it first: an assembly's Job field says "
                             "which job it is in."));
}

TEST_P(JobRoute, ARefusalOrFailureOnTheLastAssemblyLeavesTheWholeJobAsItWas)
{
    // Four bolts short for the last assembly: the first two take what there is.
    run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '7' WHERE InventoryID = 'L-3'"));
    const QString before = stockState();
    const HttpReply short_ = send("POST", "/api/jobs/J1/reserve");
    EXPECT_EQ(short_.status, 409);
    EXPECT_EQ(short_.errorMessage(), QStringLiteral("Frames C: Not everything is in stock, so nothing was reserved. "
                                                    "Bolt: 2 needed, 1 free. Nothing was reserved for the job."));
    EXPECT_EQ(stockState(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT Reserved FROM VL_PartInventory WHERE InventoryID = 'L-3'")),
              QStringLiteral("0"));

    // A write that fails after the assemblies are marked built (the last of the build's
    // writes) undoes everything before it.
    run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '10' WHERE InventoryID = 'L-3'"));
    ASSERT_EQ(send("POST", "/api/jobs/J1/reserve").status, 200);
    const QString reserved = stockState();
    faulty->failAt(QStringLiteral("INSERT INTO VL_AssemblyOutputs"), 1);
    testsupport::LogCapture log;
    const HttpReply failed = send("POST", "/api/jobs/J1/build", "{}");
    faulty->heal();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("That could not be done; nothing was changed."));
    EXPECT_TRUE(log.contains(QStringLiteral("build of job J1 failed: ")));
    EXPECT_EQ(stockState(), reserved);
    ASSERT_NO_FATAL_FAILURE(ExpectLotsAgree(*db));
    EXPECT_EQ(send("POST", "/api/jobs/J1/build", "{}").status, 200);
}

TEST_P(JobRoute, TheStepsTakeTheRightToChangeAssembliesAndStock)
{
    CDBTableRights all;
    all.CanRead = all.CanAdd = all.CanChange = all.CanDelete = true;
    CDBTableRights read;
    read.CanRead = true;
    const struct
    {
        const char *user;
        QList<CDBGroupPermission> permissions;
        const char *refusal; // of the steps; the view is allowed
    } callers[] = {
        {"jobber", {{"jobs", all}, {"assemblies", read}, {"partInventory", all}}, "jobber may not change assemblies."},
        {"planner",
         {{"jobs", read}, {"assemblies", all}, {"partInventory", read}},
         "planner may not change partInventory."},
    };
    for (const auto &caller : callers) {
        const QByteArray token = userWith(QLatin1String(caller.user), caller.permissions);
        EXPECT_EQ(send("GET", "/api/jobs/J1/assemblies", {}, token).status, 200) << caller.user;
        for (const char *word : {"reserve", "release", "build"}) {
            const HttpReply refused = send("POST", "/api/jobs/J1/" + QByteArray(word), "{}", token);
            EXPECT_EQ(refused.status, 403) << caller.user << " " << word;
            EXPECT_EQ(refused.errorMessage(), QLatin1String(caller.refusal)) << caller.user << " " << word;
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations")), QStringLiteral("0"));
}

// curl, a client of its own, reserves the job without a body, builds it and reads its view.
TEST_P(JobRoute, CurlReservesAndBuildsTheJob)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const QString base = QStringLiteral("https://127.0.0.1:%1/api/jobs/J1/").arg(server->httpsPort());
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.start(curl, QStringList{"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-H",
                                        "Authorization: Bearer " + QString::fromLatin1(AdminKey)}
                                + arguments);
        // The server answers in this thread: the event loop runs while curl waits for it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    };
    EXPECT_EQ(run({"-X", "POST", base + "reserve"}).value("status").toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(run({"--json", R"({"location1":"Bay 3"})", base + "build"}).value("built").toInt(), 3);
    const QJsonObject view = run({base + "assemblies"});
    EXPECT_EQ(view.value("status").toString(), QStringLiteral("Built"));
    EXPECT_EQ(view.value("assemblies").toArray().size(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = 'FRAME' AND Location1 = "
                                   "'Bay 3'")),
              QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Backends, JobRoute, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
