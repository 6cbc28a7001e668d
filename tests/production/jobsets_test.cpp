// A job's reserve, build, release and clone read and write each kind of row for all of its
// assemblies at once: on each backend, what they leave (or refuse) must be what the same step
// on each assembly one by one, in job order, inside one transaction leaves, for fixtures where
// the assemblies share parts and lots, a line is substituted, stock runs short and lots have no
// cost; a refusal or a failure part-way leaves nothing.

#include "framerows.h"
#include "server/db/settingsstore.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/clone.h"
#include "server/production/job.h"
#include "server/stock/stockreservations.h"
#include "support/failingconnection.h"

#include <gtest/gtest.h>

namespace {

// Reserving and building are stamped with this one time on both ways, because the stamps are among
// the columns compared and a clock reading would differ between the runs.
const QString Steps = QStringLiteral("2024-06-01T09:30:00.250Z");

// Kept as plain text so that the cases can be written as nested braces; seedCase turns each one
// into a planned assembly of J1.
struct Assembly
{
    const char *id;
    // The number of builds, as text. It multiplies the needs of one build, so "2" asks for 2 x 0.5
    // = 1 m of tube and 2 x 2 = 4 bolts.
    const char *quantity;
    bool screws; // its bolts switched to screws
};

// Everything that seedCase needs to set up the same starting rows again, which it does once for
// each way of running the steps.
struct Case
{
    const char *name;
    // JSON text stored as the AssemblyCosting setting. "{}" names no option, while one case turns
    // averagePartCost off so that the costs of the lots themselves count.
    const char *costing;
    QList<testsupport::PartLot> lots;
    QList<Assembly> assemblies;
};

// Runs once per backend. The helpers here give a test two ways to the same end, oneByOne as the
// reference and wholeJob as the step under test, and state() turns what either leaves into
// comparable text.
class JobSets : public FrameRowsTest
{
protected:
    JobSets() : FrameRowsTest("FRAME") { }

    // The parts again (their average costs as new), the case's lots and assemblies in J1.
    void seedCase(const Case &c)
    {
        // Both ways run in the same database, one after the other, so rows left by the first would
        // change what the second finds. VL_JobAttributes and VL_JobMachines are not in this list;
        // the clone test, which fills them, empties them itself.
        for (const char *table :
             {"VL_Assemblies", "VL_AssemblyParts", "VL_AssemblyOutputs", "VL_PartInventory", "VL_StockReservations",
              "VL_StockMovements", "VL_Parts", "VL_Jobs", "VL_AssemblyTemplateSubstitutes"})
            run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The flags differ between the parts on purpose: the cases count on tube and screws being
        // taken from several lots for one assembly, and on bolts coming from a single lot.
        seedRows().part("TUBE", "Tube", "m", false, true);
        seedRows().part("BOLT", "Bolt", "", true, false);
        seedRows().part("SCREW", "Screw", "", true, true);
        seedRows().part("FRAME", "Frame", "", true, true);
        // Lists SCREW as a substitute for BOLT in template T1, which the switch further down
        // relies on for assemblies with the screws flag.
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                           "DateAdded) VALUES ('S1', 'T1', 'BOLT', 'SCREW', '', ?)"),
            {Added});
        seedRows().job("J1", "Week");
        QString error;
        // Written for each case, since the settings are not among the tables emptied above and the
        // costing of the case before would otherwise stay in force. A failed ASSERT leaves just
        // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(WriteSetting(*db, QStringLiteral("AssemblyCosting"), QLatin1String(c.costing), Added, error),
                  SettingResult::Stored);
        for (const testsupport::PartLot &lot : c.lots)
            testsupport::insertPartLots(*db, {lot});
        for (const Assembly &one : c.assemblies) {
            ASSERT_NO_FATAL_FAILURE(assembly(one.id, one.quantity, "J1"));
            // The line is switched while the assembly is still planned, before a step has set
            // stock aside for it.
            if (one.screws) {
                ASSERT_EQ(CDBAccess_Assemblies::Substitute(*db, QLatin1String(one.id), QStringLiteral("BOLT"),
                                                           QStringLiteral("SCREW"), error),
                          CheckedWrite::Done)
                    << error.toStdString();
            }
        }
    }

    // What the steps leave, sorted per table; the keys of rows they make are left out.
    QStringList state()
    {
        // Fixture lots have keys that start with L- and are compared by key. A lot made by a build
        // gets a key that differs from run to run, so it is written as 'new' and compared by its
        // other columns.
        const QString lot = QStringLiteral("CASE WHEN InventoryID LIKE 'L-%' THEN InventoryID ELSE 'new' END");
        // Reservations show their lot and owner keys as they are, because the steps reserve
        // fixture lots for fixture assemblies and those keys are the same on both ways. The keys
        // of the reservation and movement rows themselves are not selected.
        const QStringList selects = {
            "ID, Status, Quantity, PartID, TotalCost, DateBuilt FROM VL_Assemblies",
            "AssemblyID, PartID, Quantity, Cost, SubstitutesFor FROM VL_AssemblyParts",
            "AssemblyID, PartID, Quantity, Material, UnitCost FROM VL_AssemblyOutputs",
            lot + ", PartID, Location1, Location2, Quantity, Reserved, UnitCost, Notes, DateAdded FROM VL_PartInventory",
            "InventoryID, PartID, Quantity, OwnerTable, OwnerID, Reason, UserName, DateAdded FROM VL_StockReservations",
            lot
                + ", PartID, Kind, QuantityChange, QuantityBefore, QuantityAfter, UnitCost, Location, UserName, Note, "
                  "DateAdded FROM VL_StockMovements",
            "PartID, AverageCost FROM VL_Parts",
        };
        QStringList all;
        for (const QString &select : selects) {
            const CDBQueryResult result = db->Exec(QStringLiteral("SELECT ") + select);
            // A select that fails gives no rows, and two empty results would compare as equal, so
            // the failure has to be reported here.
            EXPECT_TRUE(result.Ok) << result.Error.toStdString();
            QStringList lines;
            // A row becomes one line such as "BOLT|0.5". A NULL cell and an empty text both turn
            // into an empty cell.
            for (const QVariantList &row : result.Rows) {
                QStringList cells;
                for (const QVariant &cell : row)
                    cells.append(cell.toString());
                lines.append(cells.join(QLatin1Char('|')));
            }
            // The selects have no ORDER BY, so the order of rows is up to the backend. Sorting
            // within a table keeps the tables apart, and a row written twice still shows as two
            // lines.
            lines.sort();
            all += lines;
        }
        return all;
    }

    // Each planned (reserve) or reserved (build) assembly of J1 one by one in job order, all
    // in one transaction; a refusal is worded as the job's step words it.
    int oneByOne(bool build, QString &error)
    {
        // The lambda's result decides the fate of the unit: the first assembly that is not Done
        // ends it, and the assemblies handled before it must not leave rows either.
        return RunAsOneUnit(*db, error, [&] {
            QList<CDBRecord_Assembly> assemblies;
            // The order of this list matters, because an assembly handled earlier takes stock that
            // a later one then no longer finds.
            if (CDBAccess_Assemblies::ListForJob(*db, QStringLiteral("J1"), assemblies, error) != DBResult::Done)
                return int(CheckedWrite::Error);
            // std::as_const keeps the range loop from detaching the implicitly shared list.
            for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
                // The message is kept apart from error so that a refusal can be put together with
                // the assembly's name in front and the outcome for the job behind.
                QString message;
                const int result =
                    build ? CDBAccess_Assemblies::BuildInTransaction(*db, assembly.ID, Locations, QStringLiteral("bob"),
                                                                     Steps, message)
                          : CDBAccess_Assemblies::ReserveInTransaction(*db, assembly.ID, QStringLiteral("ann"), Steps,
                                                                       message);
                // A refusal reads "name: message Nothing was built." or its reserving counterpart.
                // A technical error is passed on unchanged, since it is not about one assembly's
                // stock.
                if (result == CheckedWrite::Refused)
                    error = QStringLiteral("%1: %2 %3")
                                .arg(assembly.Name, message,
                                     build ? QStringLiteral("Nothing was built.")
                                           : QStringLiteral("Nothing was reserved for the job."));
                else if (result != CheckedWrite::Done)
                    error = message;
                if (result != CheckedWrite::Done)
                    return result;
            }
            return int(CheckedWrite::Done);
        });
    }

    // Must use the same user names, time and locations as oneByOne: they end up in the UserName,
    // DateAdded and Location columns, and a difference there would fail the comparison without the
    // steps differing.
    int wholeJob(bool build, QString &error)
    {
        return build ? CDBAccess_Jobs::Build(*db, QStringLiteral("J1"), Locations, QStringLiteral("bob"), Steps, error)
                     : CDBAccess_Jobs::Reserve(*db, QStringLiteral("J1"), QStringLiteral("ann"), Steps, error);
    }

    // The spaces around "rack" are deliberate. Both ways get the untidy text, and the Location1
    // and Location2 columns show whether they treat it alike.
    inline static const QStringList Locations = {QStringLiteral(" rack "), QStringLiteral("2")};
};

// Each case is seeded twice, then reserved and built, first assembly by assembly and then as a
// job. The answer and the rows after each step are kept per way and compared at the end.
TEST_P(JobSets, TheWholeJobLeavesWhatItsAssembliesOneByOneLeave)
{
    using testsupport::PartLot;
    // Per build 0.5 m of tube (split across lots) and 2 bolts (from one lot) or screws (split).
    const QList<PartLot> shared = {{"L-T1", "TUBE", "1.2", "4", "2024-01-01", "shelf"},
                                   {"L-T2", "TUBE", "3", "2", "2024-01-02", "shelf"},
                                   {"L-B1", "BOLT", "5", "0.5", "2024-01-01", "bin"},
                                   {"L-B3", "BOLT", "8", "", "2024-01-02", "bin"},
                                   {"L-B2", "BOLT", "20", "0.25", "2024-01-03", "bin"},
                                   {"L-S1", "SCREW", "3", "0.1", "2024-01-01", "box"},
                                   {"L-S2", "SCREW", "9", "0.3", "2024-01-01", "Box"}};
    // In the shared lots A1 needs 4 of the 5 bolts in L-B1, which leaves 1; A2 needs 2 and so
    // turns to L-B3. A1 also takes 1 m of the 1.2 m in L-T1, so the 0.5 m for A2 is 0.2 m from
    // there and 0.3 m from L-T2. With substitutes, A1 and A3 need 4 + 6 = 10 screws, more than
    // either lot of 3 or 9 holds.
    const Case cases[] = {
        // The first frames leave a bolt in the oldest lot, too few for the next: it takes the
        // uncosted lot; the tube of the second comes from two lots.
        {"shared lots", "{}", shared, {{"A1", "2", false}, {"A2", "1", false}, {"A3", "3", false}}},
        {"lots at their own costs",
         R"({"averagePartCost":false})",
         shared,
         {{"A1", "2", false}, {"A2", "1", false}, {"A3", "3", false}}},
        // A substituted line keeps its substitute; the screws split across lots of one age.
        {"substitutes", "{}", shared, {{"A1", "2", true}, {"A2", "2", false}, {"A3", "3", true}}},
        // One lot of bolts: the second assembly finds one free where it needs two.
        {"not enough stock",
         "{}",
         {{"L-T1", "TUBE", "5", "4", "2024-01-01", "shelf"}, {"L-B1", "BOLT", "5", "0.5", "2024-01-01", "bin"}},
         {{"A1", "2", false}, {"A2", "1", false}, {"A3", "1", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first index is the way, 0 for one by one and 1 for the whole job; the list inside
        // has one entry per step taken, reserving first.
        QList<QStringList> states[2];
        QStringList answers[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_NO_FATAL_FAILURE(seedCase(c));
            // A build after a refused reserve is refused for planned assemblies, in words of
            // its own: only the reserve is compared then.
            for (const bool build : {false, true}) {
                QString error;
                const int result = way == 0 ? oneByOne(build, error) : wholeJob(build, error);
                // The text of a refusal is compared as well as the fact of it, so the job's step
                // must name the same assembly and give the same reason.
                answers[way].append(result == CheckedWrite::Done ? QStringLiteral("done") : error);
                // Recorded before the result is looked at, so a refusal's rows are compared too.
                // In the case without enough stock, A1 fits and A2 is refused, and the reservation
                // of A1 must be gone on both ways.
                states[way].append(state());
                if (result != CheckedWrite::Done)
                    break;
            }
        }
        EXPECT_EQ(answers[1], answers[0]);
        // This has to be an ASSERT: the loop below runs over the steps of the first way and would
        // read past the end of a shorter second list.
        ASSERT_EQ(states[1].size(), states[0].size());
        for (int step = 0; step < states[0].size(); ++step)
            EXPECT_EQ(states[1].at(step), states[0].at(step)) << (step == 0 ? "after reserving" : "after building");
    }
}

// The rows of the job steps' fixtures with every key a clone makes anew written as what it
// names: a job by its name, an assembly by its job's name and its own.
QStringList JobRows(IDatabaseConnection &db)
{
    // Turns an owner's key into "job name/assembly name", so an assembly A1 of the job Week reads
    // "Week/A1" on both ways. An owner that is no assembly, such as the job J1 or the order O1,
    // falls back to its bare key. The query around it must call its table X.
    const QString owner = QStringLiteral("COALESCE((SELECT COALESCE(J.Name, '') || '/' || A.Name FROM VL_Assemblies A "
                                         "LEFT JOIN VL_Jobs J ON J.ID = A.JobID WHERE A.ID = X.%1), X.%1)");
    const QString lot = QStringLiteral("CASE WHEN InventoryID LIKE 'L-%' THEN InventoryID ELSE 'new' END");
    // Of BuiltLotID the text says just whether it is filled, since a lot's key is made anew by a
    // build. Stock movements are not read here, unlike in state().
    const QStringList selects = {
        "Name, Notes, DateAdded FROM VL_Jobs",
        "COALESCE((SELECT J.Name FROM VL_Jobs J WHERE J.ID = X.JobID), X.JobID), Name, TemplateID, PartID, Quantity, "
        "Status, TotalCost, CASE WHEN BuiltLotID = '' THEN '' ELSE 'new' END, BuiltProductLotID, Notes, DateAdded, "
        "DateBuilt FROM VL_Assemblies X",
        owner.arg("AssemblyID") + ", PartID, Quantity, Cost, SubstitutesFor FROM VL_AssemblyParts X",
        owner.arg("AssemblyID") + ", Kind, Name, Value, DateAdded FROM VL_JobAttributes X",
        "OwnerTable, " + owner.arg("OwnerID")
            + ", MachineID, Notes, DateAdded, SetupHours, RunHours, TeardownHours FROM VL_JobMachines X",
        lot + ", PartID, Quantity, Reserved, UnitCost FROM VL_PartInventory",
        "InventoryID, PartID, Quantity, OwnerTable, " + owner.arg("OwnerID")
            + ", Reason, UserName, DateAdded FROM VL_StockReservations X",
    };
    QStringList all;
    for (const QString &select : selects) {
        const CDBQueryResult result = db.Exec(QStringLiteral("SELECT ") + select);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        QStringList lines;
        for (const QVariantList &row : result.Rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells.append(cell.toString());
            lines.append(cells.join(QLatin1Char('|')));
        }
        lines.sort();
        // The tables follow one another in the fixed order of the selects, so equal lists mean
        // equal rows table by table.
        all += lines;
    }
    return all;
}

TEST_P(JobSets, TheWholeJobReleasedLeavesWhatItsAssembliesReleasedOneByOneLeave)
{
    using testsupport::PartLot;
    // A1 takes 4 of the 5 bolts in L-B1. The 6 for A3 no longer fit there and come from L-B2, so
    // the job and the order set aside below hold stock in the same lot.
    const QList<PartLot> lots = {{"L-T1", "TUBE", "1.2", "4", "2024-01-01", "shelf"},
                                 {"L-T2", "TUBE", "3", "2", "2024-01-02", "shelf"},
                                 {"L-B1", "BOLT", "5", "0.5", "2024-01-01", "bin"},
                                 {"L-B2", "BOLT", "20", "0.25", "2024-01-03", "bin"},
                                 {"L-S1", "SCREW", "3", "0.1", "2024-01-01", "box"},
                                 {"L-S2", "SCREW", "9", "0.3", "2024-01-01", "Box"}};
    const Case c{"release", "{}", lots, {{"A1", "2", false}, {"A2", "1", true}, {"A3", "3", false}}};
    struct Release
    {
        const char *name;
        bool reserve;      // the job reserved first
        // Empty when none is built; the test looks at its first character to tell.
        const char *built; // an assembly built after that, which the release passes over
    };
    const Release releases[] = {{"every assembly reserved", true, ""},
                                {"one of them built", true, "A2"},
                                {"nothing reserved", false, ""}};
    for (const Release &r : releases) {
        SCOPED_TRACE(r.name);
        QStringList states[2];
        QString answers[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_NO_FATAL_FAILURE(seedCase(c));
            QString error;
            // Stock of the same lots set aside for an order: the release leaves it.
            ASSERT_EQ(CDBAccess_StockReservations::Reserve(*db, QStringLiteral("L-B2"), QStringLiteral("4"),
                                                           QStringLiteral("customerOrders"), QStringLiteral("O1"),
                                                           QStringLiteral("Order O1"), QStringLiteral("cy"), Steps,
                                                           error),
                      CheckedWrite::Done)
                << error.toStdString();
            if (r.reserve)
                ASSERT_EQ(wholeJob(false, error), CheckedWrite::Done) << error.toStdString();
            // Building takes the assembly out of the reserved status, so the release has to pass
            // it over and still succeed for the other two.
            if (*r.built)
                ASSERT_EQ(CDBAccess_Assemblies::Build(*db, QLatin1String(r.built), Locations, QStringLiteral("bob"),
                                                      Steps, error),
                          CheckedWrite::Done)
                    << error.toStdString();
            // Read after all preparation, so that a refused release can be held against exactly
            // what it found.
            const QStringList before = JobRows(*db);
            int result = CheckedWrite::Error;
            if (way == 0) {
                result = RunAsOneUnit(*db, error, [&] {
                    QList<CDBRecord_Assembly> assemblies;
                    if (CDBAccess_Assemblies::ListForJob(*db, QStringLiteral("J1"), assemblies, error)
                        != DBResult::Done)
                        return int(CheckedWrite::Error);
                    // Counted because passing over assemblies is no failure in itself; the release
                    // is refused only when not one of them was reserved.
                    int released = 0;
                    for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
                        if (assembly.Status != AssemblyStatusReserved())
                            continue;
                        // The error goes out as it is, without the assembly's name in front, which
                        // differs from how oneByOne words a refusal.
                        const int one = CDBAccess_Assemblies::ReleaseInTransaction(*db, assembly.ID, error);
                        if (one != CheckedWrite::Done)
                            return one;
                        ++released;
                    }
                    if (released > 0)
                        return int(CheckedWrite::Done);
                    // Compared word for word with the answer of CDBAccess_Jobs::Release, so a
                    // change to that text has to be made here as well.
                    error = QStringLiteral("There is nothing to release: no assembly of the job has parts reserved.");
                    return int(CheckedWrite::Refused);
                });
            } else {
                result = CDBAccess_Jobs::Release(*db, QStringLiteral("J1"), error);
            }
            answers[way] = result == CheckedWrite::Done ? QStringLiteral("done") : error;
            states[way] = JobRows(*db);
            // Checked on both ways: if the two agreed with each other but both left something
            // behind, the comparison at the end would not notice.
            if (result != CheckedWrite::Done)
                EXPECT_EQ(states[way].join(QLatin1Char('\n')).toStdString(),
                          before.join(QLatin1Char('\n')).toStdString());
            // A failure in the middle of the writes leaves what was there before.
            if (way == 1 && r.reserve) {
                // The release above has already changed the rows, so the job is seeded and
                // reserved again to give the failing run something to release.
                ASSERT_NO_FATAL_FAILURE(seedCase(c));
                ASSERT_EQ(wholeJob(false, error), CheckedWrite::Done) << error.toStdString();
                const QStringList reserved = JobRows(*db);
                // Only the release goes through the failing connection. The rows are read back
                // through the real one, which shows what the database holds after the failure.
                testsupport::FailingConnection failing(*db);
                failing.failOn(QStringLiteral("UPDATE VL_Assemblies SET Status"));
                EXPECT_EQ(CDBAccess_Jobs::Release(failing, QStringLiteral("J1"), error), CheckedWrite::Error);
                // Shows that the step stopped at the injected failure and not at some other error
                // that would also give CheckedWrite::Error.
                EXPECT_TRUE(error.contains(testsupport::FailingConnection::injectedError())) << error.toStdString();
                EXPECT_EQ(JobRows(*db).join(QLatin1Char('\n')).toStdString(),
                          reserved.join(QLatin1Char('\n')).toStdString());
            }
        }
        EXPECT_EQ(answers[1].toStdString(), answers[0].toStdString());
        // Joined into one std::string, so that a mismatch is printed as readable lines.
        EXPECT_EQ(states[1].join(QLatin1Char('\n')).toStdString(), states[0].join(QLatin1Char('\n')).toStdString());
    }
}

// The clone of the job as it was made: the job's copy, then each assembly's clone one after
// the other, all in one transaction.
int CloneOneByOne(IDatabaseConnection &db, const QString &time, CDBRecord_Job &out, int &count, QString &error)
{
    // Grows by one per assembly cloned. After a refusal it holds the number cloned before that
    // point, so it has a meaning only when the result is Done.
    count = 0;
    return RunAsOneUnit(db, error, [&] {
        CDBRecord_Job source;
        if (CDBAccess_Jobs::Get(db, QStringLiteral("J1"), source, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        // Starts from the whole source record so that fields such as the notes carry over; the
        // key, name and date are then replaced.
        out = source;
        // A fixed key is enough, because the tables are emptied before each run and JobRows writes
        // the job's name in place of its key.
        out.ID = QStringLiteral("J1-ONE-BY-ONE");
        out.Name = source.Name + QStringLiteral(" (copy)");
        out.DateAdded = time;
        // The job goes in before its assemblies, whose copies are given its key.
        if (CDBAccess_Jobs::Insert(db, out, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        QList<CDBRecord_Assembly> members;
        // Lists the members of the source job, which the copies never join because they are
        // written under the new key.
        if (CDBAccess_Assemblies::ListForJob(db, source.ID, members, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        for (const CDBRecord_Assembly &member : std::as_const(members)) {
            CDBRecord_Assembly copy;
            QString why;
            const int result = CloneAssemblyInTransaction(db, member, member.Name, out.ID, time, copy, why);
            // Here a technical error gets the assembly's name in front just like a refusal.
            if (result != CheckedWrite::Done) {
                error = QStringLiteral("%1: %2").arg(member.Name, why);
                return result;
            }
            ++count;
        }
        return int(CheckedWrite::Done);
    });
}

TEST_P(JobSets, TheWholeJobClonedLeavesWhatItsAssembliesClonedOneByOneLeave)
{
    using testsupport::PartLot;
    // Plenty for all four: they need 3.5 m of tube, 4 bolts and 10 screws. No step runs short, so
    // a refused clone comes from the changed rows and not from stock.
    const QList<PartLot> lots = {{"L-T1", "TUBE", "9", "4", "2024-01-01", "shelf"},
                                 {"L-B1", "BOLT", "50", "0.5", "2024-01-01", "bin"},
                                 {"L-S1", "SCREW", "30", "0.1", "2024-01-01", "box"}};
    const Case c{"clone", "{}", lots, {{"A1", "2", true}, {"A2", "1", false}, {"A3", "3", true}, {"A4", "1", false}}};
    // Later than the time of the steps, so a copy that kept a date from reserving or building
    // would stand out.
    const QString time = QStringLiteral("2024-07-01T10:00:00Z");
    struct Clone
    {
        const char *name;
        // Run straight on the tables, which puts in values such as a quantity of 0 without going
        // through the assembly functions.
        QStringList change; // statements on the seeded job before it is cloned
    };
    // Where A2 and A4 are both changed, the answers must also agree on which assembly is named:
    // the reference stops at the first one refused in job order.
    const Clone clones[] = {
        {"reserved, built and planned assemblies", {}},
        // Refused at the third assembly: nothing of the first two stays.
        {"a template that is gone", {QStringLiteral("UPDATE VL_Assemblies SET TemplateID = 'GONE' WHERE ID = 'A3'")}},
        {"a quantity that is no number of builds",
         {QStringLiteral("UPDATE VL_Assemblies SET Quantity = '0' WHERE ID = 'A3'")}},
        {"more than a quantity can say",
         {QStringLiteral("UPDATE VL_Assemblies SET Quantity = '999999' WHERE ID = 'A2'"),
          QStringLiteral("UPDATE VL_Assemblies SET Quantity = '0' WHERE ID = 'A4'")}},
        {"a name that no record may have", {QStringLiteral("UPDATE VL_Assemblies SET Name = '' WHERE ID = 'A4'")}},
    };
    for (const Clone &one : clones) {
        SCOPED_TRACE(one.name);
        QStringList states[2];
        QString answers[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_NO_FATAL_FAILURE(seedCase(c));
            // The rows put in below have fixed keys, so those of the run before have to go first.
            for (const char *table : {"VL_JobAttributes", "VL_JobMachines"})
                run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            run(QStringLiteral("UPDATE VL_Jobs SET Notes = 'Week 12' WHERE ID = 'J1'"));
            // Spaces around a name and a value, an empty value, and two attributes on one
            // assembly: the job's clone must carry these over just as the single clones do.
            const char *attributes[][5] = {{"JA1", "A1", "Required", " Colour ", " red "},
                                           {"JA2", "A1", "Preferred", "Finish", ""},
                                           {"JA3", "A3", "Required", "Colour", "blue"},
                                           {"JA4", "A3", "Required", "Bore", "12"}};
            for (const auto &a : attributes)
                run(QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) VALUES "
                                   "(?, ?, ?, ?, ?, ?)"),
                    {a[0], a[1], a[2], a[3], a[4], Added});
            // Machine time put down for two assemblies and for the job itself (not copied).
            const char *machines[][5] = {{"JM1", "assemblies", "A1", "M1", "1.5"},
                                         {"JM2", "assemblies", "A1", "M2", ""},
                                         {"JM3", "assemblies", "A4", "M1", "0.25"},
                                         {"JM4", "jobs", "J1", "M1", "3"}};
            for (const auto &m : machines)
                run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES (?, ?, ?, ?, 'by hand', ?, ?, '2', "
                                   "NULL)"),
                    {m[0], m[1], m[2], m[3], Added, m[4]});
            QString error;
            // A1 reserved and built, A2 and A3 reserved, A4 planned: the copies are all planned.
            ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A1"), QStringLiteral("ann"), Steps, error),
                      CheckedWrite::Done)
                << error.toStdString();
            ASSERT_EQ(CDBAccess_Assemblies::Build(*db, QStringLiteral("A1"), Locations, QStringLiteral("bob"), Steps,
                                                  error),
                      CheckedWrite::Done)
                << error.toStdString();
            for (const char *id : {"A2", "A3"})
                ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QLatin1String(id), QStringLiteral("ann"), Steps, error),
                          CheckedWrite::Done)
                    << error.toStdString();
            // Applied after the reserving and building, so that those steps run on sound rows and
            // the clone is the first to meet the changed ones.
            for (const QString &statement : one.change)
                run(statement);
            const QStringList before = JobRows(*db);
            CDBRecord_Job copy;
            int count = 0;
            const int result = way == 0 ? CloneOneByOne(*db, time, copy, count, error)
                                        : CloneJob(*db, QStringLiteral("J1"), time, copy, count, error);
            // A clone that worked is summed up by the record and count it hands back, such as
            // "Week (copy)|Week 12|2024-07-01T10:00:00Z|4"; otherwise the result code and the
            // error text are compared.
            answers[way] = result == CheckedWrite::Done
                               ? QStringLiteral("%1|%2|%3|%4").arg(copy.Name, copy.Notes, copy.DateAdded).arg(count)
                               : QStringLiteral("%1 %2").arg(result).arg(error);
            states[way] = JobRows(*db);
            if (result != CheckedWrite::Done) {
                // The changed rows must be answered as a refusal; a technical error would also
                // leave nothing, but is not accepted here.
                EXPECT_EQ(result, CheckedWrite::Refused);
                EXPECT_EQ(states[way].join(QLatin1Char('\n')).toStdString(),
                          before.join(QLatin1Char('\n')).toStdString());
            }
            // A failure in the middle of the writes leaves what was there before.
            if (way == 1 && result == CheckedWrite::Done) {
                // Takes the finished copy's job and assemblies away before the failing runs. Its
                // rows in other tables stay and are part of kept, which is therefore read after
                // these deletes instead of reusing before.
                run(QStringLiteral("DELETE FROM VL_Jobs WHERE ID <> 'J1'"));
                run(QStringLiteral("DELETE FROM VL_Assemblies WHERE JobID <> 'J1'"));
                const QStringList kept = JobRows(*db);
                // Two places to fail, one per run. The second starts from the same rows as the
                // first because the first must have left nothing.
                for (const char *failAt : {"INSERT INTO VL_JobMachines", "INSERT INTO VL_AssemblyParts"}) {
                    // Made anew in each round, so that the failure set for one statement does not
                    // carry over to the next.
                    testsupport::FailingConnection failing(*db);
                    failing.failOn(QLatin1String(failAt));
                    EXPECT_EQ(CloneJob(failing, QStringLiteral("J1"), time, copy, count, error), CheckedWrite::Error);
                    EXPECT_TRUE(error.contains(testsupport::FailingConnection::injectedError())) << error.toStdString();
                    EXPECT_EQ(JobRows(*db).join(QLatin1Char('\n')).toStdString(),
                              kept.join(QLatin1Char('\n')).toStdString())
                        << failAt;
                }
            }
        }
        EXPECT_EQ(answers[1].toStdString(), answers[0].toStdString());
        EXPECT_EQ(states[1].join(QLatin1Char('\n')).toStdString(), states[0].join(QLatin1Char('\n')).toStdString());
    }
}

// Runs the three tests above once for each backend in the list, with the backend's name in the
// name of the test.
INSTANTIATE_TEST_SUITE_P(Backends, JobSets, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
