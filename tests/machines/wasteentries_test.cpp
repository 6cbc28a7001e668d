// Waste entries kept in line with the stock they take, on each backend: lot order, put back
// whole and taken whole, refusals that change nothing, a job's entry superseding its
// assemblies', the sums over a job, and an assembly moved into and out of a job over HTTPS.

#include "server/catalogue/part.h"
#include "server/production/jobwaste.h"
#include "support/backendtest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::BackendDbTest;
using testsupport::HttpReply;

namespace {

// Entries go through the calls of CDBAccess_JobWaste, while parts, lots and assemblies are seeded
// directly. What a call did is then read back from three places: the entry's Taken and Cost, the
// lots' quantities, and the stock movements.
class WasteEntries : public BackendDbTest
{
protected:
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not end this one, so it has to stop by
        // itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The type's name becomes part of the movement notes the tests compare, as in "Waste:
        // Offcut of Frames".
        run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
            "('T1', '', 'Offcut', 'kg', '', '2020-01-01T00:00:00Z', ''), "
            "('T2', '', 'Dust', 'g', '', '2020-01-01T00:00:00Z', '')");
        rows().job("J1", "Week");
    }
    // With whole set, the part is counted in whole units and an entry of a fraction of it is
    // refused.
    void part(const QString &id, const QString &name, bool whole)
    {
        run("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, WholeUnits) VALUES "
            "(?, ?, '', '', '2020-01-01T00:00:00Z', ?)",
            {id, name, whole ? 1 : 0});
    }
    // The date decides the lot's age and with it the order in which stock is taken. An empty unit
    // cost makes the cost of anything taken from the lot unknown.
    void lot(const QString &id, const QString &partId, const QString &quantity, const QString &unitCost,
             const QString &date)
    {
        testsupport::insertPartLots(*db, {{id, partId, quantity, unitCost, date}});
    }
    // An empty job means the assembly stands alone. With the default status, Reserved, it is not
    // built; the test of total costs passes Built instead.
    void assembly(const QString &id, const QString &job, const QString &quantity = QStringLiteral("1"),
                  const QString &status = QStringLiteral("Reserved"))
    {
        rows().assembly(id, "Frames", "TA", "", quantity, status, job);
    }
    testsupport::SeedRows rows() { return testsupport::SeedRows(*db, QStringLiteral("2020-01-01T00:00:00Z")); }
    // Only the fields the calls are given. For a removal the tests fill in the ID alone, as the
    // rest is found in the stored entry.
    CDBRecord_JobWaste entry(const QString &id, const QString &ownerTable, const QString &owner, const QString &type,
                             const QString &partId, const QString &quantity)
    {
        CDBRecord_JobWaste e;
        e.ID = id;
        e.OwnerTable = ownerTable;
        e.OwnerID = owner;
        e.WasteTypeID = type;
        e.PartID = partId;
        e.Quantity = quantity;
        e.DateAdded = QStringLiteral("2025-01-01T00:00:00Z");
        e.Taken = QStringLiteral("99"); // never kept from the caller
        return e;
    }
    // Takes the entry by value, so whatever the call writes into it stays in the copy; tests read
    // the stored row instead. User and time are fixed, so that notes and dates can be compared
    // exactly.
    int add(CDBRecord_JobWaste e) { return CDBAccess_JobWaste::AddEntry(*db, e, QStringLiteral("ann"), Stamp, error); }
    // Every lot of the part as "id:quantity" by age, and the stock history as "kind:change:lot".
    QString lots(const QString &partId)
    {
        QList<CDBRecord_PartInventory> out;
        QString readError;
        EXPECT_TRUE(CDBAccess_PartInventory::ListByPartOldestFirst(*db, partId, out, readError))
            << readError.toStdString();
        QStringList texts;
        for (const CDBRecord_PartInventory &l : out)
            texts.append(l.InventoryID.left(2) + QLatin1Char(':') + l.Quantity);
        return texts.join(' ');
    }
    // Taken and Cost as "taken/cost". "4/4.00" took 4 at a known cost, "4/" took 4 at an unknown
    // cost, and "/" takes nothing from stock.
    QString taken(const QString &id)
    {
        return value("SELECT Taken FROM VL_JobWaste WHERE ID = ?", {id}) + QLatin1Char('/')
               + value("SELECT Cost FROM VL_JobWaste WHERE ID = ?", {id});
    }
    // The number of stock movements as text. Equal counts before and after a call show that it
    // left no trace in the history.
    QString moves() { return value("SELECT COUNT(*) FROM VL_StockMovements"); }

    static inline const QString Stamp = QStringLiteral("2025-02-01T10:00:00.000Z");
    QString error;
};

// Each case starts from lots of 2, 5 and 5 units, of which the middle one by age has no unit cost.
TEST_P(WasteEntries, TakesOldestLotFirstAndCostsOnlyWhatHasAUnitCost)
{
    struct Case
    {
        const char *quantity, *takenCost, *lotsAfter;
        int moves;
    };
    // Taking 4 empties L1 and needs 2 more from L2, which leaves 3 there. As L2 has no unit cost
    // the whole cost stays empty, not just the part from L2. Each lot touched gives one movement,
    // so 12 = 2 + 5 + 5 gives three. Emptied lots stay in the table at 0.
    const Case cases[] = {
        {"1.5", "1.5/1.50", "L1:0.5 L2:5 L3:5", 1}, // within the oldest lot
        {"2", "2/2.00", "L1:0 L2:5 L3:5", 1},
        {"4", "4/", "L1:0 L2:3 L3:5", 2}, // across the lot without a unit cost: cost unknown
        {"12", "12/", "L1:0 L2:0 L3:0", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        run("DELETE FROM VL_PartInventory");
        run("DELETE FROM VL_StockMovements");
        run("DELETE FROM VL_JobWaste");
        run("DELETE FROM VL_Parts");
        run("DELETE FROM VL_Assemblies");
        part("P1", "Steel", false);
        // The lots are stored out of order, so only their dates can bring L1 to the front.
        lot("L3", "P1", "5", "2.00", "2022-01-01T00:00:00Z");
        lot("L1", "P1", "2", "1.00", "2020-01-01T00:00:00Z");
        lot("L2", "P1", "5", "", "2021-01-01T00:00:00Z");
        assembly("A1", "");
        ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", c.quantity)), WasteEntry::Done)
            << error.toStdString();
        EXPECT_EQ(taken("W1"), QLatin1String(c.takenCost));
        EXPECT_EQ(lots("P1"), QLatin1String(c.lotsAfter));
        EXPECT_EQ(moves(), QString::number(c.moves));
        // MIN folds the one to three movements of a case into one row, so the same text fits each
        // case.
        EXPECT_EQ(value("SELECT MIN(Kind) || '|' || MIN(Note) || '|' || MIN(UserName) FROM VL_StockMovements"),
                  QStringLiteral("used|Waste: Offcut of Frames|ann"));
    }
}

// A change is worked out as if the entry had never taken anything: its old quantity is free again
// before the new one is taken.
TEST_P(WasteEntries, ChangePutsBackWholeThenTakesWholeAndAShortageChangesNothing)
{
    part("P1", "Steel", false);
    lot("L1", "P1", "6", "1.00", "2020-01-01T00:00:00Z");
    lot("L2", "P1", "1", "1.00", "2021-01-01T00:00:00Z");
    assembly("A1", "");
    ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", "5")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:1 L2:1"));

    // Only the ID and the new values are given. Owner and material come from the stored entry,
    // which the checks on OwnerID and on the 7 units taken bear out.
    CDBRecord_JobWaste changed;
    changed.ID = QStringLiteral("W1");
    changed.Quantity = QStringLiteral("7");
    changed.Notes = QStringLiteral("more");
    ASSERT_EQ(CDBAccess_JobWaste::ChangeEntry(*db, changed, QString(), Stamp, error), WasteEntry::Done)
        << error.toStdString();
    EXPECT_EQ(changed.OwnerID, QStringLiteral("A1"));
    EXPECT_EQ(taken("W1"), QStringLiteral("7/7.00"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:0 L2:0"));
    // The 5 went back whole into the oldest lot, then 7 were taken lot by lot.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_StockMovements WHERE Kind = 'received' AND QuantityChange = '+5' "
                    "AND InventoryID = 'L1' AND Note = 'Waste changed: Offcut of Frames'"),
              QStringLiteral("1"));
    // One movement for the first 5, one for putting them back, and two for the 7 units, of which 6
    // come from L1 and 1 from L2.
    EXPECT_EQ(moves(), QStringLiteral("4"));

    changed.Quantity = QStringLiteral("8");
    // The lots stand at 0, yet 7 are free: those the entry itself holds. Eight are one too many,
    // and the putting back must be undone with the rest, so entry, lots and history are all
    // checked afterwards.
    EXPECT_EQ(CDBAccess_JobWaste::ChangeEntry(*db, changed, QString(), Stamp, error), WasteEntry::Refused);
    EXPECT_EQ(error, QStringLiteral("Not enough stock of Steel: 8 wanted, 7 free. Nothing was changed."));
    EXPECT_EQ(taken("W1"), QStringLiteral("7/7.00"));
    EXPECT_EQ(value("SELECT Quantity FROM VL_JobWaste WHERE ID = 'W1'"), QStringLiteral("7"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:0 L2:0"));
    EXPECT_EQ(moves(), QStringLiteral("4"));
}

TEST_P(WasteEntries, RefusalsOfTheMaterial)
{
    part("PW", "Bolts", true);
    lot("L1", "PW", "10", "", "2020-01-01T00:00:00Z");
    assembly("A1", "");
    struct Case
    {
        const char *id, *partId, *quantity;
        int result;
        const char *message;
    };
    // "2.000" is accepted because its value is whole, however it is written. The second W3 meets
    // the one stored just before it, so the order of these cases matters.
    const Case cases[] = {
        {"W1", "PW", "2.5", WasteEntry::Refused,
         "Bolts is counted in whole units: the quantity must be a whole number."},
        {"W2", "NONE", "1", WasteEntry::Refused, "There is no part NONE."},
        {"W3", "PW", "2.000", WasteEntry::Done, ""},
        {"W3", "PW", "1", WasteEntry::Refused, "There already is a record W3."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // The accepted case expects an empty message, which would fail if an earlier refusal's
        // text were still there.
        error.clear();
        EXPECT_EQ(add(entry(c.id, "assemblies", "A1", "T1", c.partId, c.quantity)), c.result);
        EXPECT_EQ(error, QLatin1String(c.message));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste"), QStringLiteral("1"));
    // Only the accepted entry took stock: 10 - 2 = 8.
    EXPECT_EQ(lots("PW"), QStringLiteral("L1:8"));
}

// Removing an entry gives back what it took. If the lots are gone a new one is made, and if the
// part itself is gone there is nowhere to put it.
TEST_P(WasteEntries, RemovingPutsBackIntoANewLotOrNowhere)
{
    part("P1", "Steel", false);
    lot("L1", "P1", "3", "1.00", "2020-01-01T00:00:00Z");
    assembly("A1", "");
    ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", "3")), WasteEntry::Done) << error.toStdString();
    // An entry without a material records a quantity of waste but takes nothing from stock.
    ASSERT_EQ(add(entry("W2", "assemblies", "A1", "T2", "", "3")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(taken("W2"), QStringLiteral("/"));
    run("DELETE FROM VL_PartInventory");
    ASSERT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("W1", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::Done)
        << error.toStdString();
    // The new lot has the 3 units but no unit cost and no location, and it bears the time of the
    // removal.
    EXPECT_EQ(value("SELECT Quantity || '|' || UnitCost || '|' || Location1 || '|' || DateAdded FROM "
                    "VL_PartInventory WHERE PartID = 'P1'"),
              QStringLiteral("3|||") + Stamp);
    // When dates are equal the kind decides, and "added" sorts before "used", so the putting back
    // is the row compared.
    EXPECT_EQ(value("SELECT Kind || '|' || Note FROM VL_StockMovements ORDER BY DateAdded DESC, Kind"),
              QStringLiteral("added|Waste entry deleted: Offcut of Frames"));

    // The part is gone: nothing to put back into, and the entry still goes.
    ASSERT_EQ(add(entry("W3", "assemblies", "A1", "T1", "P1", "1")), WasteEntry::Done) << error.toStdString();
    run("DELETE FROM VL_Parts");
    const QString before = moves();
    EXPECT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("W3", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::Done);
    EXPECT_EQ(moves(), before);
    // Shows that the removal before it did delete the entry, although nothing could be put back.
    EXPECT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("W3", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::NotFound);
}

// Waste of one type is counted either at the job or at its assemblies. The assemblies' entries
// stay stored while the job has one, but hold no stock, and removing the job's entry makes them
// take it again.
TEST_P(WasteEntries, AJobEntrySupersedesItsAssembliesAndReleasingNeedsTheirStock)
{
    part("P1", "Steel", false);
    lot("L1", "P1", "4", "1.00", "2020-01-01T00:00:00Z");
    assembly("A1", "J1");
    assembly("A2", "J1");
    ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", "4")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:0"));

    // The job's entry names no material, yet still releases what A1 took: the waste type alone
    // decides.
    ASSERT_EQ(add(entry("WJ", "jobs", "J1", "T1", "", "9")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(taken("W1"), QStringLiteral("/"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:4"));
    EXPECT_EQ(value("SELECT Note FROM VL_StockMovements WHERE Kind = 'received'"),
              QStringLiteral("Waste superseded by its job: Offcut of Frames"));
    // A new assembly entry of a type the job has takes nothing.
    ASSERT_EQ(add(entry("W2", "assemblies", "A2", "T1", "P1", "1")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(taken("W2"), QStringLiteral("/"));

    // Less than the 4 units W1 needs to take again, so the job's entry cannot go.
    run("UPDATE VL_PartInventory SET Quantity = '3'");
    const QString before = moves();
    EXPECT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("WJ", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::Refused);
    EXPECT_EQ(error, QStringLiteral("An assembly of the job has its own entry of this kind, which would count again: "
                                    "Not enough stock of Steel: 4 wanted, 3 free. Nothing was changed."));
    // The entry that was to be removed is still there, along with the lot's 3 units and an
    // unchanged history.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste WHERE ID = 'WJ'"), QStringLiteral("1"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:3"));
    EXPECT_EQ(moves(), before);

    // Enough for both assemblies this time: W1 takes 4 and W2 takes 1, which it had never taken
    // before, and 1 of the 6 is left.
    run("UPDATE VL_PartInventory SET Quantity = '6'");
    ASSERT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("WJ", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::Done)
        << error.toStdString();
    EXPECT_EQ(taken("W1"), QStringLiteral("4/4.00"));
    EXPECT_EQ(taken("W2"), QStringLiteral("1/1.00"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:1"));
}

// First the sums while the job has no entry of its own, then the costs once it has one for T1.
TEST_P(WasteEntries, SumsOverAssembliesAndCostsWithTheJobShare)
{
    part("P1", "Steel", false);
    part("P2", "Brass", false);
    lot("L1", "P1", "10", "1.00", "2020-01-01T00:00:00Z");
    lot("L2", "P2", "10", "", "2020-01-01T00:00:00Z");
    assembly("A1", "J1", "1");
    assembly("A2", "J1", "2");
    ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", "2")), WasteEntry::Done) << error.toStdString();
    ASSERT_EQ(add(entry("W2", "assemblies", "A2", "T1", "P2", "1.5")), WasteEntry::Done) << error.toStdString();
    ASSERT_EQ(add(entry("W3", "assemblies", "A2", "T2", "P1", "3")), WasteEntry::Done) << error.toStdString();

    QList<JobWasteTotal> totals;
    ASSERT_TRUE(CDBAccess_JobWaste::SumOverAssemblies(*db, QStringLiteral("J1"), totals, error));
    QStringList texts;
    for (const JobWasteTotal &t : totals)
        texts.append(QStringList{t.Entry.OwnerID, t.Entry.WasteTypeID, t.Entry.PartID, t.Entry.Quantity, t.Entry.Cost,
                                 QString::number(t.Count)}
                         .join('|'));
    // The two T1 entries are of different materials, so the sum names none. The quantity is 2 +
    // 1.5 = 3.5, but the cost covers only the 2.00 that is known.
    EXPECT_EQ(texts, QStringList({"J1|T2|P1|3|3.00|1", "J1|T1||3.5|2.00|2"})); // Dust before Offcut

    // A2 took P2 without a unit cost: its waste cost is incomplete.
    qint64 cents = 0;
    // Starts as true, so that the false checked below can only come from the call.
    bool complete = true;
    ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, QStringLiteral("A2"), cents, complete, error));
    EXPECT_EQ(cents, 300);
    EXPECT_FALSE(complete);

    // The job's own entry of T1 with a cost of 10.00, shared 1 : 2.
    run("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, PartID, Cost, "
        "Taken) VALUES ('WJ', 'jobs', 'J1', 'T1', '1', '', '2025-01-01', 'P1', '10.00', '1')");
    // The job's entry was inserted directly, so the assemblies still hold their own T1 waste until
    // each is settled.
    ASSERT_EQ(CDBAccess_JobWaste::SettleAssembly(*db, QStringLiteral("A1"), QString(), QString(), error),
              WasteEntry::Done)
        << error.toStdString();
    ASSERT_EQ(CDBAccess_JobWaste::SettleAssembly(*db, QStringLiteral("A2"), QString(), QString(), error),
              WasteEntry::Done)
        << error.toStdString();
    ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, QStringLiteral("A1"), cents, complete, error));
    // The job's 10.00 is shared by quantity, 1 to 2: 3.33 here and 6.67 for A2, which together
    // make the full 10.00. A1's own 2.00 no longer counts.
    EXPECT_EQ(cents, 333);
    EXPECT_TRUE(complete);
    ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, QStringLiteral("A2"), cents, complete, error));
    // A2 keeps 3.00 for its T2 entry, as the job has none of that type.
    EXPECT_EQ(cents, 300 + 667);
    ASSERT_TRUE(CDBAccess_JobWaste::SumOverAssemblies(*db, QStringLiteral("J1"), totals, error));
    // T1 is now recorded at the job, so only T2 is still summed from the assemblies.
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals.first().Entry.WasteTypeID, QStringLiteral("T2"));

    // Clears the reference to the part from the entries. What W3 took and what it cost stay as
    // they were.
    EXPECT_TRUE(CDBAccess_JobWaste::ClearPart(*db, QStringLiteral("P1"), error));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste WHERE PartID = 'P1'"), QStringLiteral("0"));
    EXPECT_EQ(taken("W3"), QStringLiteral("3/3.00"));
}

// The stored total cost of a built assembly has to be brought up to date with each change to its
// waste or to its job's.
TEST_P(WasteEntries, ABuiltAssemblysCostFollowsItsWasteAndItsJobs)
{
    part("P1", "Steel", false);
    lot("L1", "P1", "10", "1.50", "2020-01-01T00:00:00Z");
    assembly("A1", "J1", "1", QStringLiteral("Built"));
    assembly("A2", "J1", "3", QStringLiteral("Built"));
    // Both totals in one text. An assembly without a total leaves its side empty, hence the blank
    // at the end of "3.00 " below.
    const auto costs = [this] {
        return value("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'") + QLatin1Char(' ')
               + value("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A2'");
    };
    // 2 units at 1.50 make 3.00. A2 is not touched by A1's waste, and its total stays empty.
    ASSERT_EQ(add(entry("W1", "assemblies", "A1", "T1", "P1", "2")), WasteEntry::Done) << error.toStdString();
    EXPECT_EQ(costs(), QStringLiteral("3.00 "));
    // A job's entry is shared 1 : 3 and supersedes A1's own.
    ASSERT_EQ(add(entry("WJ", "jobs", "J1", "T1", "P1", "4")), WasteEntry::Done) << error.toStdString();
    // 4 units at 1.50 make 6.00, of which A1 bears a quarter and A2 three. A1's own 3.00 is gone
    // from its total.
    EXPECT_EQ(costs(), QStringLiteral("1.50 4.50"));
    ASSERT_EQ(CDBAccess_JobWaste::RemoveEntry(*db, entry("WJ", "", "", "", "", ""), QString(), Stamp, error),
              WasteEntry::Done)
        << error.toStdString();
    // A1 takes its own 2 units again. A2 falls back to 0.00 and not to empty, as its total has
    // been worked out once.
    EXPECT_EQ(costs(), QStringLiteral("3.00 0.00"));
    EXPECT_EQ(lots("P1"), QStringLiteral("L1:8"));
}

// The assembly update route settles its waste with its job as one unit.
class WasteOfAnAssembly : public WasteEntries
{
protected:
    void SetUp() override
    {
        WasteEntries::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The update sent by moveTo names template TA, so its row is stored before the server
        // starts.
        rows().assemblyTemplate("TA", "Framing", "");
        ASSERT_NO_FATAL_FAILURE(startServer());
    }
    // Sends the whole assembly with a new job; an empty text takes it out of its job.
    HttpReply moveTo(const QString &job)
    {
        const QJsonObject body{{"name", "Frames"}, {"templateId", "TA"}, {"quantity", "1"}, {"jobId", job}};
        return server->send("PUT", "/api/assemblies/A1", AdminKey, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
};

TEST_P(WasteOfAnAssembly, MovingIntoAndOutOfAJobSettlesItsWasteAsOneUnit)
{
    part("PO", "Steel", false);
    part("PD", "Sand", false);
    lot("LO", "PO", "4", "1.00", "2020-01-01T00:00:00Z");
    lot("LD", "PD", "5", "1.00", "2020-01-01T00:00:00Z");
    assembly("A1", "");
    ASSERT_EQ(add(entry("WO", "assemblies", "A1", "T1", "PO", "4")), WasteEntry::Done) << error.toStdString();
    ASSERT_EQ(add(entry("WD", "assemblies", "A1", "T2", "PD", "2")), WasteEntry::Done) << error.toStdString();
    // Written directly, so the job has entries of both types while the assembly, not yet in the
    // job, still holds its stock.
    run("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, PartID, Cost, "
        "Taken) VALUES ('JO', 'jobs', 'J1', 'T1', '1', '', '2025-01-01', '', '', ''), "
        "('JD', 'jobs', 'J1', 'T2', '1', '', '2025-01-01', '', '', '')");

    HttpReply reply = moveTo(QStringLiteral("J1"));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    // Both entries let go of their stock in one update, and the lots are back at 4 and 5.
    EXPECT_EQ(taken("WO") + ' ' + taken("WD"), QStringLiteral("/ /"));
    EXPECT_EQ(lots("PO") + ' ' + lots("PD"), QStringLiteral("LO:4 LD:5"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_StockMovements WHERE Kind = 'received' AND UserName = '' AND Note = "
                    "'Waste superseded by its job: Offcut of Frames'"),
              QStringLiteral("1"));

    // Out of the job, Sand can be taken again but Steel cannot: nothing of it stays.
    run("UPDATE VL_PartInventory SET Quantity = '3' WHERE InventoryID = 'LO'");
    const QString before = moves();
    reply = moveTo(QString());
    // Settling is a step after the save: the assembly has left the job, as the stored JobID shows,
    // although the request ends in a conflict.
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("error").toObject().value("message").toString(),
              QStringLiteral("The assembly was saved, but its waste could not be brought in line with its job: Not "
                             "enough stock of Steel: 4 wanted, 3 free. Nothing was changed."));
    EXPECT_EQ(value("SELECT JobID FROM VL_Assemblies WHERE ID = 'A1'"), QString());
    // Sand alone could have been taken, 2 of 5, but one shortage holds back both entries, so
    // neither lot nor the history changes.
    EXPECT_EQ(taken("WO") + ' ' + taken("WD"), QStringLiteral("/ /"));
    EXPECT_EQ(lots("PO") + ' ' + lots("PD"), QStringLiteral("LO:3 LD:5"));
    EXPECT_EQ(moves(), before);

    run("UPDATE VL_PartInventory SET Quantity = '4' WHERE InventoryID = 'LO'");
    // The same request again. The assembly is already out of the job, and its waste is still
    // brought in line now that the stock is enough.
    reply = moveTo(QString());
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(taken("WO") + ' ' + taken("WD"), QStringLiteral("4/4.00 2/2.00"));
    EXPECT_EQ(lots("PO") + ' ' + lots("PD"), QStringLiteral("LO:0 LD:3"));
    // The first entry and this last settling. A third would mean that the refused attempt had left
    // its Sand movement behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_StockMovements WHERE Kind = 'used' AND Note = 'Waste: Dust of Frames'"),
              QStringLiteral("2"));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, WasteEntries, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, WasteOfAnAssembly, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
