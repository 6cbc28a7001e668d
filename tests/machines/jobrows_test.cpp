// The machines and the waste put down for assemblies: their JSON, their checks with every
// message in order, and their data access on each backend.

#include "server/db/results.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "support/backendtest.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using testsupport::BackendDbTest;

namespace {

// Text that does not parse gives an empty object here, not a failure, so a typing error in a
// test's JSON shows up as missing keys.
QJsonObject Json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The %1 takes the label of the field, so that one text serves the setup, run and teardown times.
const QString HoursMessage =
    QStringLiteral("%1 must be hours such as 1.5 or 0.25 (at most 4 digits, and at most 2 decimals), or left empty.");
const QString NumberMessage =
    QStringLiteral("Quantity must be a number such as 4 or 0.25 (at most 6 digits, and at most 3 decimals).");

} // namespace

TEST(JobMachineRecord, ReadsTrimmedHoursAndWritesNineTexts)
{
    CDBRecord_JobMachine machine;
    QString error;
    // The hours are trimmed as they are read, but the IDs and the notes keep their spaces. A null
    // "runHours" and the absent "teardownHours" and "ownerId" are accepted.
    ASSERT_TRUE(CDBRecord_JobMachine::FromJson(
        Json(R"({"id":" J1","ownerTable":"assemblies","machineId":"M1 ","setupHours":" 1.5 ","runHours":null,
                 "notes":" n "})"),
        machine, error))
        << error.toStdString();
    EXPECT_EQ(machine.ID, QStringLiteral(" J1"));
    EXPECT_EQ(machine.MachineID, QStringLiteral("M1 "));
    EXPECT_EQ(machine.SetupHours, QStringLiteral("1.5"));
    EXPECT_EQ(machine.Notes, QStringLiteral(" n "));
    const QJsonObject written = machine.ToJson();
    // QJsonObject keeps its keys sorted, so the expected list is alphabetical. Keys that were null
    // or absent in the input are written too, and the loop below checks that they come out as
    // strings, not as null.
    EXPECT_EQ(written.keys(), QStringList({"dateAdded", "id", "machineId", "notes", "ownerId", "ownerTable", "runHours",
                                           "setupHours", "teardownHours"}));
    for (const QJsonValue &value : written)
        EXPECT_TRUE(value.isString());

    // The first wrong key in reading order names the message.
    EXPECT_FALSE(CDBRecord_JobMachine::FromJson(Json(R"({"notes":1,"setupHours":1.5,"machineId":2})"), machine, error));
    // All three values have the wrong type. The machine ID is read before the setup hours, and
    // those before the notes, whatever the order of the keys in the text.
    EXPECT_EQ(error, QStringLiteral("\"machineId\" must be a string."));
    EXPECT_FALSE(CDBRecord_JobMachine::FromJson(Json(R"({"notes":1,"setupHours":1.5})"), machine, error));
    EXPECT_EQ(error, QStringLiteral("\"setupHours\" must be a string."));
}

TEST(JobMachineRecord, ChecksInOrder)
{
    struct Row
    {
        const char *id, *ownerTable, *ownerId, *machineId, *setup, *run, *teardown;
        QString error;
    };
    // Most refused rows carry later faults as well, so the message proves which check runs first.
    // With owner and machine both empty the answer is "Choose the machine."; once the machine is
    // blanks instead, the missing owner is named first, and the machine only when the owner is
    // there.
    const Row rows[] = {
        {"J1", "assemblies", "A1", "M1", " 1.5 ", "", "", ""},
        {"J1", "jobs", "B1", "M1", "9999.99", "0.25", "2", ""},
        {"", "Jobs", "", "", "x", "", "", "ID is required."},
        {"J1", "Jobs", "", "", "x", "", "",
         QStringLiteral("A machine is put down for an assembly or a job "
                        "(ownerTable: \"assemblies\" or \"jobs\").")},
        {"J1", "assemblies", "", "", "x", "", "", "Choose the machine."},
        {"J1", "assemblies", "", "  ", "x", "", "", "Owner ID is required."},
        {"J1", "assemblies", "A1", "  ", "x", "", "", "Machine is required."},
        {"J1", "assemblies", "A1", "M/1", "x", "", "", "Machine must not contain any of / \\ ? # %"},
        {"J1", "assemblies", "A1", "M1", "10000", "x", "", HoursMessage.arg("Setup time")},
        {"J1", "assemblies", "A1", "M1", "1.234", "", "", HoursMessage.arg("Setup time")},
        {"J1", "assemblies", "A1", "M1", "-1", "", "", HoursMessage.arg("Setup time")},
        {"J1", "assemblies", "A1", "M1", "", "1.", "x", HoursMessage.arg("Run time")},
        {"J1", "assemblies", "A1", "M1", "", "", ".5", HoursMessage.arg("Teardown time")},
    };
    for (const Row &row : rows) {
        // The message labels the row in a failure; the rows that should pass have an empty label.
        SCOPED_TRACE(row.error.toStdString());
        CDBRecord_JobMachine machine;
        machine.ID = QString::fromLatin1(row.id);
        machine.OwnerTable = QString::fromLatin1(row.ownerTable);
        machine.OwnerID = QString::fromLatin1(row.ownerId);
        machine.MachineID = QString::fromLatin1(row.machineId);
        // The fields are set directly, without FromJson and its trimming, so the " 1.5 " of the
        // first row shows that Validate itself accepts spaces around the hours.
        machine.SetupHours = QString::fromLatin1(row.setup);
        machine.RunHours = QString::fromLatin1(row.run);
        machine.TeardownHours = QString::fromLatin1(row.teardown);
        QString error;
        EXPECT_EQ(machine.Validate(error), row.error.isEmpty());
        // This also holds for the valid rows: a passing check leaves the error text empty.
        EXPECT_EQ(error, row.error);
    }

    // A change checks the values alone: the hours, then the notes.
    CDBRecord_JobMachine changed;
    // One character over the limit of 2048, with all hours still empty, so the notes are the one
    // fault.
    changed.Notes = QString(2049, 'n');
    QString error;
    EXPECT_FALSE(changed.ValidateValues(error));
    EXPECT_EQ(error, QStringLiteral("Notes is 2049 characters; the limit is 2048."));
    // Now the notes and the run time are both wrong, and the hours are the ones named.
    changed.RunHours = QStringLiteral("1,5");
    EXPECT_FALSE(changed.ValidateValues(error));
    EXPECT_EQ(error, HoursMessage.arg("Run time"));
    changed.RunHours.clear();
    changed.Notes.clear();
    // The record still has no ID, owner or machine. ValidateValues must pass without them, because
    // a change does not write those fields.
    EXPECT_TRUE(changed.ValidateValues(error));
}

TEST(JobMachineRecord, TotalHoursAndJobRefusals)
{
    CDBRecord_JobMachine machine;
    machine.SetupHours = QStringLiteral("1.5");
    machine.RunHours = QStringLiteral("0.25");
    // 150 + 25 hundredths make 175, written "1.75"; below, 100 + 200 make 300, written "3" without
    // decimals.
    EXPECT_EQ(machine.TotalHours(), QStringLiteral("1.75"));
    machine.SetupHours = QStringLiteral("1");
    machine.RunHours = QStringLiteral("2");
    EXPECT_EQ(machine.TotalHours(), QStringLiteral("3"));

    EXPECT_EQ(CDBRecord_JobMachine::OwnerTables(), QStringList({"assemblies", "jobs"}));
    // Machines and waste share one list of owner tables, so a table accepted for one is accepted
    // for the other.
    EXPECT_EQ(CDBRecord_JobWaste::OwnerTables(), JobOwnerTables());
    // The refusal matches "jobs" exactly. Another case or a trailing space is not refused here;
    // Validate turns "Jobs" away with its own message. An empty result means no refusal.
    for (const char *owner : {"assemblies", "Jobs", "jobs ", ""}) {
        EXPECT_EQ(RefuseJobMachines(QString::fromLatin1(owner)), QString()) << owner;
        EXPECT_EQ(RefuseJobWaste(QString::fromLatin1(owner)), QString()) << owner;
    }
    EXPECT_EQ(RefuseJobMachines(QStringLiteral("jobs")),
              QStringLiteral("Machines are put down for each assembly, not for the job: a job's assemblies run on "
                             "their own machines at their own times, and its list is theirs together. Open the "
                             "assembly and put the machine down there."));
    EXPECT_EQ(RefuseJobWaste(QStringLiteral("jobs")),
              QStringLiteral("Waste is put down for each assembly, not for the job: a job's list is its assemblies' "
                             "added up. Open the assembly and put the waste down there."));
}

TEST(JobWasteRecord, TakenIsNeverInJsonAndTheQuantityIsTrimmed)
{
    CDBRecord_JobWaste waste;
    QString error;
    // A "taken" sent by a client is ignored, which the empty Taken below proves. The cost, in
    // contrast, is read from the JSON.
    ASSERT_TRUE(CDBRecord_JobWaste::FromJson(
        Json(R"({"id":"W1","ownerTable":"assemblies","ownerId":"A1","wasteTypeId":"T1","quantity":" 2.5 ",
                 "cost":"3.00","taken":"9","partId":null})"),
        waste, error))
        << error.toStdString();
    EXPECT_EQ(waste.Quantity, QStringLiteral("2.5"));
    EXPECT_EQ(waste.Cost, QStringLiteral("3.00"));
    EXPECT_EQ(waste.Taken, QString());
    // Setting the field by hand shows that ToJson leaves it out even when it holds a value.
    waste.Taken = QStringLiteral("2");
    const QJsonObject written = waste.ToJson();
    EXPECT_EQ(written.keys(), QStringList({"cost", "dateAdded", "id", "notes", "ownerId", "ownerTable", "partId",
                                           "quantity", "wasteTypeId"}));

    EXPECT_FALSE(CDBRecord_JobWaste::FromJson(Json(R"({"quantity":1,"cost":2,"partId":3})"), waste, error));
    // The part is read before the cost, and the cost before the quantity, so the first wrong one
    // in that order is named.
    EXPECT_EQ(error, QStringLiteral("\"partId\" must be a string."));
    EXPECT_FALSE(CDBRecord_JobWaste::FromJson(Json(R"({"quantity":1,"cost":2})"), waste, error));
    EXPECT_EQ(error, QStringLiteral("\"cost\" must be a string."));
}

TEST(JobWasteRecord, ChecksInOrder)
{
    struct Row
    {
        const char *id, *ownerTable, *ownerId, *wasteTypeId, *partId, *quantity;
        QString error;
    };
    // The rows below hold a bare pointer into this array, so it must be declared before them and
    // outlive the loop. Its 201 characters are one over the limit for a material.
    const QByteArray longPart(201, 'p');
    // As with the machines, earlier checks win over later faults. An empty part is allowed, but an
    // empty quantity is not, unlike empty hours. "0.000" reads as a number and then fails the
    // separate check for more than 0, while "-1" already fails as a number.
    const Row rows[] = {
        {"W1", "assemblies", "A1", "T1", "", "2.5", ""},
        {"W1", "jobs", "B1", "T1", "P1", "999999.999", ""},
        {"", "Jobs", "", "", "", "", "ID is required."},
        {"W1", "Jobs", "", "", "", "",
         QStringLiteral("Waste is put down for an assembly or a job (ownerTable: \"assemblies\" or \"jobs\").")},
        {"W1", "assemblies", "", "", "", "", "Choose the kind of waste."},
        {"W1", "assemblies", "", " ", "", "", "Owner ID is required."},
        {"W1", "assemblies", "A1", " ", "", "", "Waste type is required."},
        {"W1", "assemblies", "A1", "T1", longPart.constData(), "", "Material is 201 characters; the limit is 200."},
        {"W1", "assemblies", "A1", "T1", "", "", NumberMessage},
        {"W1", "assemblies", "A1", "T1", "", "1.2345", NumberMessage},
        {"W1", "assemblies", "A1", "T1", "", "1000000", NumberMessage},
        {"W1", "assemblies", "A1", "T1", "", "-1", NumberMessage},
        {"W1", "assemblies", "A1", "T1", "", "0", "Quantity must be more than 0."},
        {"W1", "assemblies", "A1", "T1", "", "0.000", "Quantity must be more than 0."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.error.toStdString());
        CDBRecord_JobWaste waste;
        waste.ID = QString::fromLatin1(row.id);
        waste.OwnerTable = QString::fromLatin1(row.ownerTable);
        waste.OwnerID = QString::fromLatin1(row.ownerId);
        waste.WasteTypeID = QString::fromLatin1(row.wasteTypeId);
        waste.PartID = QString::fromLatin1(row.partId);
        waste.Quantity = QString::fromLatin1(row.quantity);
        QString error;
        EXPECT_EQ(waste.Validate(error), row.error.isEmpty());
        EXPECT_EQ(error, row.error);
    }
}

namespace {

// The default date of the rows. Tests that depend on the order by date pass another one for a
// single row.
const QString Added = QStringLiteral("2025-01-01T00:00:00Z");

// Helpers for rows of machines and waste on the backend under test. The machineOf and
// four-argument wasteOf builders only fill a record, put writes it, and machinesOf and the
// one-argument wasteOf read the IDs back in list order.
class JobRowsAccess : public BackendDbTest
{
protected:
    void machineRow(const QString &id, const QString &name, const QString &model)
    {
        testsupport::SeedRows(*db, Added).machine(id, name, model, "", "");
    }
    // The job is a QVariant so that a test can store NULL, which an assembly without a job may
    // have, and not just an empty text.
    void assemblyRow(const QString &id, const QVariant &jobId)
    {
        testsupport::SeedRows(*db, Added).assembly(id, "A", "", "", "1", "Planned", jobId);
    }
    // The hours and notes stay unset, as null strings. Tests rely on this to see what an insert or
    // an update makes of fields nobody filled in.
    CDBRecord_JobMachine machineOf(const QString &id, const QString &ownerTable, const QString &ownerId,
                                   const QString &machineId, const QString &added = Added)
    {
        CDBRecord_JobMachine row;
        row.ID = id;
        row.OwnerTable = ownerTable;
        row.OwnerID = ownerId;
        row.MachineID = machineId;
        row.DateAdded = added;
        return row;
    }
    void put(const CDBRecord_JobMachine &row) { testsupport::insertRecord<CDBAccess_JobMachines>(*db, row); }
    // Waste is always put on an assembly here, with quantity 1. Beware the overload below: with a
    // single argument wasteOf lists rows instead of building one.
    CDBRecord_JobWaste wasteOf(const QString &id, const QString &ownerId, const QString &typeId,
                               const QString &added = Added)
    {
        CDBRecord_JobWaste row;
        row.ID = id;
        row.OwnerTable = QStringLiteral("assemblies");
        row.OwnerID = ownerId;
        row.WasteTypeID = typeId;
        row.Quantity = QStringLiteral("1");
        row.DateAdded = added;
        return row;
    }
    void put(const CDBRecord_JobWaste &row) { testsupport::insertRecord<CDBAccess_JobWaste>(*db, row); }
    QStringList machinesOf(const QString &ownerTable, const QString &ownerId)
    {
        QList<CDBRecord_JobMachine> rows;
        QString error;
        // EXPECT is used and not ASSERT, because a fatal assertion can't return from a function
        // that has a result. After a failed read the list is simply what arrived.
        EXPECT_EQ(CDBAccess_JobMachines::ListByOwner(*db, ownerTable, ownerId, rows, error), DBResult::Done)
            << error.toStdString();
        QStringList ids;
        for (const CDBRecord_JobMachine &row : rows)
            ids.append(row.ID);
        return ids;
    }
    QStringList wasteOf(const QString &ownerId)
    {
        QList<CDBRecord_JobWaste> rows;
        QString error;
        EXPECT_EQ(CDBAccess_JobWaste::ListByOwner(*db, QStringLiteral("assemblies"), ownerId, rows, error),
                  DBResult::Done)
            << error.toStdString();
        QStringList ids;
        for (const CDBRecord_JobWaste &row : rows)
            ids.append(row.ID);
        return ids;
    }
};

} // namespace

// Runs every TEST_P of the fixture once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, JobRowsAccess, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(JobRowsAccess, MachineRowsStoreNoNullAndChangeOnlyTheirValues)
{
    CDBRecord_JobMachine row = machineOf("J1", "assemblies", "A1", "M1");
    // One time is given; the other two and the notes stay null strings, which the insert has to
    // turn into empty texts.
    row.SetupHours = QStringLiteral("1.5");
    put(row);
    // In SQL, NULL = '' is not true, so the row is counted only if all three columns hold an empty
    // text.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobMachines WHERE RunHours = '' AND TeardownHours = '' AND Notes = ''"),
              QStringLiteral("1"));
    QString error;
    // The ID alone decides: another owner and another machine do not make room for a second "J1".
    EXPECT_EQ(CDBAccess_JobMachines::Insert(*db, machineOf("J1", "jobs", "B1", "M2"), error), DBResult::Exists);

    // A change that names another owner, machine or date writes the notes and hours only.
    CDBRecord_JobMachine changed = machineOf("J1", "jobs", "B9", "M9", "2030-01-01T00:00:00Z");
    changed.RunHours = QStringLiteral("2");
    changed.Notes = QStringLiteral("checked");
    ASSERT_EQ(CDBAccess_JobMachines::Update(*db, changed, error), DBResult::Done) << error.toStdString();
    CDBRecord_JobMachine stored;
    ASSERT_EQ(CDBAccess_JobMachines::Get(*db, "J1", stored, error), DBResult::Done);
    // The owner, machine and date are those of the insert. The setup time has gone from "1.5" to
    // empty, because an update writes all three hours as they stand in the record: a caller must
    // load the row first or lose the times it does not set.
    EXPECT_EQ(stored.ToJson(), QJsonObject({{"id", "J1"},
                                            {"ownerTable", "assemblies"},
                                            {"ownerId", "A1"},
                                            {"machineId", "M1"},
                                            {"setupHours", ""},
                                            {"runHours", "2"},
                                            {"teardownHours", ""},
                                            {"notes", "checked"},
                                            {"dateAdded", Added}}));

    // A missing row is reported as NotFound by update, delete and get alike, so it is never
    // mistaken for success or for a database error.
    EXPECT_EQ(CDBAccess_JobMachines::Update(*db, machineOf("J9", "assemblies", "A1", "M1"), error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_JobMachines::Delete(*db, "J9", error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_JobMachines::Get(*db, "J9", stored, error), DBResult::NotFound);

    // Rows from before the hours were kept read them as empty.
    run("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded) VALUES "
        "('Old', 'jobs', 'B1', 'M1', '', ?)",
        {Added});
    ASSERT_EQ(CDBAccess_JobMachines::Get(*db, "Old", stored, error), DBResult::Done);
    EXPECT_EQ(stored.SetupHours, QStringLiteral(""));
    // QString compares a null string equal to an empty one, so the line above can't tell them
    // apart and this check is needed.
    EXPECT_FALSE(stored.SetupHours.isNull());
    EXPECT_EQ(stored.TotalHours(), QStringLiteral("0"));
}

TEST_P(JobRowsAccess, OwnerListsSortByTheMachineOrItsIdOnceGone)
{
    machineRow("M1", "Press", "P");
    machineRow("M2", "anvil", "A");
    machineRow("M3", "Lathe", "L");
    put(machineOf("J1", "assemblies", "A1", "M1"));
    put(machineOf("J2", "assemblies", "A1", "M2"));
    put(machineOf("J3", "assemblies", "A1", "M3"));
    // No machine has this ID, so the row is sorted under "kiln-9" from the start. J5 belongs to
    // another assembly and J6 has a different case in its owner table; neither may appear in the
    // list.
    put(machineOf("J4", "assemblies", "A1", "Kiln-9"));
    put(machineOf("J5", "assemblies", "A2", "M1"));
    put(machineOf("J6", "Assemblies", "A1", "M1"));
    // The names are compared without case: anvil, kiln-9, lathe, press. A case-sensitive sort
    // would put "Press" before "anvil".
    EXPECT_EQ(machinesOf("assemblies", "A1"), QStringList({"J2", "J4", "J3", "J1"}));

    // A machine deleted: its row sorts by the machine's ID lower-cased among the names.
    run("DELETE FROM VL_Machines WHERE ID = 'M3'");
    // The new ID "m3" falls between "kiln-9" and "press", so the order stays. With "Zed" below,
    // the same row sorts as "zed" and moves to the end.
    run("UPDATE VL_JobMachines SET MachineID = 'm3' WHERE ID = 'J3'");
    EXPECT_EQ(machinesOf("assemblies", "A1"), QStringList({"J2", "J4", "J3", "J1"}));
    run("UPDATE VL_JobMachines SET MachineID = 'Zed' WHERE ID = 'J3'");
    EXPECT_EQ(machinesOf("assemblies", "A1"), QStringList({"J2", "J4", "J1", "J3"}));
    EXPECT_EQ(machinesOf("jobs", "A1"), QStringList());

    CDBRecord_JobMachine found;
    QString error;
    EXPECT_EQ(CDBAccess_JobMachines::FindByOwnerAndMachine(*db, "assemblies", "A1", "M1", found, error),
              DBResult::Done);
    EXPECT_EQ(found.ID, QStringLiteral("J1"));
    // The machine's ID is matched exactly here, so "m1" does not find the row of "M1", although
    // sorting ignores case.
    EXPECT_EQ(CDBAccess_JobMachines::FindByOwnerAndMachine(*db, "assemblies", "A1", "m1", found, error),
              DBResult::NotFound);
    EXPECT_EQ(CDBAccess_JobMachines::FindByOwnerAndMachine(*db, "jobs", "A1", "M1", found, error), DBResult::NotFound);
}

TEST_P(JobRowsAccess, MachineModelsOfAnAssemblyTakeItsJobsToo)
{
    // The models of M1 and M3 differ in case and outer spaces and count as one. M4 has a blank
    // model and "Gone" is no machine, so neither adds an entry.
    machineRow("M1", "Press one", " Press ");
    machineRow("M2", "Anvil", "anvil");
    machineRow("M3", "Press two", "PRESS");
    machineRow("M4", "Blank", "  ");
    assemblyRow("A1", QStringLiteral("B1"));
    assemblyRow("A2", QVariant()); // no job: NULL from before the column
    put(machineOf("J1", "assemblies", "A1", "M3"));
    put(machineOf("J2", "assemblies", "A1", "M4"));
    put(machineOf("J3", "assemblies", "A1", "Gone"));
    put(machineOf("J4", "jobs", "B1", "M1"));
    put(machineOf("J5", "jobs", "B1", "M2"));
    put(machineOf("J6", "assemblies", "A2", "M1"));

    struct Row
    {
        const char *ownerTable, *ownerId;
        QStringList models;
    };
    // For A1 the assembly's own "PRESS" is met before the job's " Press ", so its spelling stays
    // and the job adds only "anvil". Asked for the job itself, "Press" is returned trimmed. The
    // lists come out sorted without case. An assembly that does not exist gives an empty list, not
    // an error.
    const Row rows[] = {
        {"assemblies", "A1", {"anvil", "PRESS"}}, // the first form met: the assembly's
        {"jobs", "B1", {"anvil", "Press"}},
        {"assemblies", "A2", {"Press"}},
        {"assemblies", "A9", {}},
        {"Assemblies", "A1", {}}, // only "assemblies" reaches the job
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.ownerTable) + " " + row.ownerId);
        // The call must replace what the caller's list held, also when it finds nothing.
        QStringList models = {QStringLiteral("stale")};
        QString error;
        EXPECT_EQ(CDBAccess_JobMachines::MachineModelsOf(*db, QString::fromLatin1(row.ownerTable),
                                                         QString::fromLatin1(row.ownerId), models, error),
                  DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(models, row.models);
    }
}

TEST_P(JobRowsAccess, WasteRowsReadNullAsEmptyAndListByTheirTypesName)
{
    run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
        "('T1', '', 'Offcut', '', '', ?, ''), ('T2', '', 'chips', '', '', ?, '')",
        {Added, Added});
    put(wasteOf("W1", "A1", "T1"));
    put(wasteOf("W2", "A1", "T2", "2025-02-01T00:00:00Z"));
    // Same type as W2 but an earlier date, although it is inserted later, so the list order must
    // come from the date and not from the insertion.
    put(wasteOf("W3", "A1", "T2"));
    put(wasteOf("W4", "A1", "Dust"));
    // By type name without case: chips (January, then February), dust, offcut. "Dust" is no stored
    // type and sorts by its ID.
    EXPECT_EQ(wasteOf("A1"), QStringList({"W3", "W2", "W4", "W1"}));
    run("DELETE FROM VL_WasteTypes WHERE ID = 'T1'");
    EXPECT_EQ(wasteOf("A1"), QStringList({"W3", "W2", "W4", "W1"})); // "t1" after "dust"
    run("DELETE FROM VL_WasteTypes WHERE ID = 'T2'");
    // Both types are gone now, so the IDs decide: dust, t1, t2, with the two rows of T2 still in
    // order of date.
    EXPECT_EQ(wasteOf("A1"), QStringList({"W4", "W1", "W3", "W2"}));

    // Leaves out the part, the cost and what was taken, as an older row would.
    run("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded) VALUES "
        "('Old', 'jobs', 'B1', 'T1', '2', '', ?)",
        {Added});
    CDBRecord_JobWaste stored;
    QString error;
    ASSERT_EQ(CDBAccess_JobWaste::Get(*db, "Old", stored, error), DBResult::Done) << error.toStdString();
    // Null and empty must be told apart here, since isEmpty is true for both.
    EXPECT_FALSE(stored.PartID.isNull());
    EXPECT_FALSE(stored.Cost.isNull());
    EXPECT_FALSE(stored.Taken.isNull());
    EXPECT_TRUE(stored.PartID.isEmpty() && stored.Cost.isEmpty() && stored.Taken.isEmpty());
    // Four of the five rows match: W1 to W4 went through Insert, which stores empty texts. Reading
    // "Old" did not write anything back to it.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste WHERE PartID = '' AND Cost = '' AND Taken = ''"),
              QStringLiteral("4"));

    // What settling took and its cost; a change writes the quantity and notes only.
    ASSERT_EQ(CDBAccess_JobWaste::WriteTakenAndCost(*db, "W1", "0.5", "1.25", error), DBResult::Done);
    EXPECT_EQ(CDBAccess_JobWaste::WriteTakenAndCost(*db, "W9", "1", "1", error), DBResult::NotFound);
    // Another owner, type, part and date are given on purpose, and none of them may reach the
    // stored row.
    CDBRecord_JobWaste changed = wasteOf("W1", "A9", "T9", "2030-01-01T00:00:00Z");
    changed.Quantity = QStringLiteral("3");
    changed.PartID = QStringLiteral("P9");
    changed.Notes = QStringLiteral("more");
    ASSERT_EQ(CDBAccess_JobWaste::Update(*db, changed, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(CDBAccess_JobWaste::Update(*db, wasteOf("W9", "A1", "T1"), error), DBResult::NotFound);
    ASSERT_EQ(CDBAccess_JobWaste::Get(*db, "W1", stored, error), DBResult::Done);
    // Checked on the field, because ToJson leaves it out and the comparison below would not notice
    // a loss.
    EXPECT_EQ(stored.Taken, QStringLiteral("0.5"));
    // The cost is still the one settled, although the changed record had none. The part is still
    // empty in spite of the "P9".
    EXPECT_EQ(stored.ToJson(), QJsonObject({{"id", "W1"},
                                            {"ownerTable", "assemblies"},
                                            {"ownerId", "A1"},
                                            {"wasteTypeId", "T1"},
                                            {"partId", ""},
                                            {"quantity", "3"},
                                            {"cost", "1.25"},
                                            {"notes", "more"},
                                            {"dateAdded", Added}}));

    EXPECT_EQ(CDBAccess_JobWaste::FindByOwnerAndWasteType(*db, "assemblies", "A1", "T2", stored, error),
              DBResult::Done);
    // W2 and W3 have the same owner and type, and which of them is returned is not fixed, so
    // callers must not count on the oldest.
    EXPECT_TRUE(stored.ID == QLatin1String("W2") || stored.ID == QLatin1String("W3")) << stored.ID.toStdString();
    EXPECT_EQ(CDBAccess_JobWaste::FindByOwnerAndWasteType(*db, "assemblies", "A1", "t2", stored, error),
              DBResult::NotFound);
}

TEST_P(JobRowsAccess, CascadesDeleteRowsOnly)
{
    put(machineOf("J1", "assemblies", "A1", "M1"));
    put(machineOf("J2", "assemblies", "A1", "M2"));
    // Has the same owner ID as J1 and J2 but is a job's row. Deleting by owner has to compare the
    // table as well as the ID.
    put(machineOf("J3", "jobs", "A1", "M1"));
    put(machineOf("J4", "assemblies", "A2", "M1"));
    put(wasteOf("W1", "A1", "T1"));
    put(wasteOf("W2", "A2", "T1"));
    put(wasteOf("W3", "A2", "T2"));
    QString error;
    EXPECT_EQ(CDBAccess_JobMachines::DeleteByOwner(*db, "assemblies", "A1", error), DBResult::Done);
    // J3 and J4 are left.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobMachines"), QStringLiteral("2"));
    // Nothing matches the second time, and that still counts as Done: a cascade does not fail
    // because there was nothing to delete.
    EXPECT_EQ(CDBAccess_JobMachines::DeleteByOwner(*db, "assemblies", "A1", error), DBResult::Done);
    // Deleting by machine looks at no owner, so the job's row J3 goes together with J4 of the
    // other assembly.
    EXPECT_EQ(CDBAccess_JobMachines::DeleteByMachine(*db, "M1", error), DBResult::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobMachines"), QStringLiteral("0"));

    EXPECT_EQ(CDBAccess_JobWaste::DeleteByWasteType(*db, "T1", error), DBResult::Done);
    // W1 and W2 went with their type, from two different assemblies; W3 has another type and
    // stays.
    EXPECT_EQ(value("SELECT ID FROM VL_JobWaste"), QStringLiteral("W3"));
    EXPECT_EQ(CDBAccess_JobWaste::DeleteByOwner(*db, "assemblies", "A2", error), DBResult::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste"), QStringLiteral("0"));
}

TEST_P(JobRowsAccess, PartNamesFallBackToTheirId)
{
    run("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, CategoryID, ManufacturerID, Unit, DateAdded) "
        "VALUES ('P1', 'Steel sheet', '', '', '', '', '', ?), ('P2', '', '', '', '', '', '', ?)",
        {Added, Added});
    EXPECT_EQ(PartNameOf(*db, "P1"), QStringLiteral("Steel sheet"));
    // A part with an empty name is shown by its ID, just like one that does not exist, so a
    // message never has a gap where the name belongs.
    EXPECT_EQ(PartNameOf(*db, "P2"), QStringLiteral("P2"));
    EXPECT_EQ(PartNameOf(*db, "P9"), QStringLiteral("P9"));
}
