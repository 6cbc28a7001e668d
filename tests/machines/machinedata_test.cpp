// The machines' data layer on every backend: status words, search, attribute groups, the
// hand-on of group attributes as one unit, and the copying of requirements.
#include "server/db/results.h"
#include "server/db/transaction.h"
#include "server/machines/machine.h"
#include "server/machines/machineattribute.h"
#include "server/machines/machinestatus.h"
#include "server/production/jobattribute.h"
#include "server/production/requirement.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <QStringList>
#include <gtest/gtest.h>

using testsupport::BackendDbTest;
using testsupport::FailingConnection;

namespace {

const QString MachineAdded = QStringLiteral("2024-05-01T08:00:00Z");

// Helpers that write machines, attributes and requirements through the data access classes, and
// read them back as short texts that a test can compare as a list.
class MachineData : public BackendDbTest
{
protected:
    void addMachine(const QString &id, const QString &name, const QString &groupId = QString(),
                    const QString &model = QString(), const QString &serial = QString())
    {
        CDBRecord_Machine machine;
        machine.ID = id;
        machine.Name = name;
        machine.GroupID = groupId;
        machine.Model = model;
        machine.SerialNumber = serial;
        // Not the status a new machine gets: the tests rely on the insert ignoring this and
        // storing "Online".
        machine.Status = QStringLiteral("Offline");
        machine.DateAdded = MachineAdded;
        testsupport::insertRecord<CDBAccess_Machines>(*db, machine);
    }
    void addGroupAttribute(const QString &groupId, const QString &name, const QString &description = QString())
    {
        CDBRecord_MachineGroupAttribute attribute;
        // The ID is built from the owner and the name, so tests can name a row such as "M1-b"
        // directly, and one owner can't be given the same name twice in the same spelling.
        attribute.ID = groupId + QLatin1Char('-') + name;
        attribute.OwnerTable = QStringLiteral("machineGroups");
        attribute.OwnerID = groupId;
        attribute.Name = name;
        attribute.Description = description;
        attribute.DateAdded = MachineAdded;
        testsupport::insertRecord<CDBAccess_MachineGroupAttributes>(*db, attribute);
    }
    void addAttribute(const QString &machineId, const QString &name, const QString &value = QString(),
                      const QString &groupId = QString())
    {
        CDBRecord_MachineAttribute attribute;
        attribute.ID = machineId + QLatin1Char('-') + name;
        attribute.OwnerTable = QStringLiteral("machines");
        attribute.OwnerID = machineId;
        attribute.Name = name;
        attribute.Value = value;
        // Left empty, this must end up as NULL in the table. The group is not checked for
        // existence, which a test uses for a group that has gone.
        attribute.GroupID = groupId;
        attribute.DateAdded = MachineAdded;
        testsupport::insertRecord<CDBAccess_MachineAttributes>(*db, attribute);
    }
    // "name=value" of the machine's attributes, in list order.
    QStringList attributesOf(const QString &machineId)
    {
        QList<CDBRecord_MachineAttribute> rows;
        QString error;
        EXPECT_EQ(CDBAccess_MachineAttributes::ListByOwner(*db, QStringLiteral("machines"), machineId, rows, error),
                  DBResult::Done)
            << error.toStdString();
        QStringList lines;
        // The group is not part of the text; it shows only through the order of the lines.
        for (const CDBRecord_MachineAttribute &row : rows)
            lines.append(row.Name + QLatin1Char('=') + row.Value);
        return lines;
    }
    void addRequirement(const QString &ownerTable, const QString &ownerId, const QString &id, const QString &name,
                        const QString &value)
    {
        CDBRecord_MachineRequirement requirement;
        requirement.ID = id;
        requirement.OwnerTable = ownerTable;
        requirement.OwnerID = ownerId;
        requirement.Name = name;
        requirement.Value = value;
        requirement.DateAdded = MachineAdded;
        testsupport::insertRecord<CDBAccess_MachineRequirements>(*db, requirement);
    }
    QStringList requirementsOf(const QString &ownerTable, const QString &ownerId)
    {
        QList<CDBRecord_MachineRequirement> rows;
        QString error;
        EXPECT_EQ(CDBAccess_MachineRequirements::ListByOwner(*db, ownerTable, ownerId, rows, error), DBResult::Done);
        QStringList texts;
        // RequirementText gives "name = value", or the name alone when the value is empty, so the
        // expected lists read that way.
        for (const CDBRecord_MachineRequirement &row : rows)
            texts.append(RequirementText(row));
        return texts;
    }
    void addJobAttribute(const QString &kind, const QString &id, const QString &assemblyId, const QString &name,
                         const QString &value = QString())
    {
        CDBRecord_JobAttribute attribute;
        attribute.ID = id;
        attribute.OwnerTable = QStringLiteral("assemblies");
        attribute.OwnerID = assemblyId;
        attribute.Name = name;
        attribute.Value = value;
        attribute.DateAdded = MachineAdded;
        QString error;
        // The kind is handed over beside the record, which does not carry it. A failure here ends
        // this helper only, not the test that called it.
        ASSERT_EQ(CDBAccess_JobAttributes::Insert(*db, kind, attribute, error), DBResult::Done) << error.toStdString();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, MachineData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST(MachineStatus, StoredTextsReadAsTheirWord)
{
    const struct
    {
        const char *stored;
        const char *read;
    } cases[] = {
        {"Online", "Online"}, {" offline ", "Offline"}, {"RESERVED", "Reserved"}, {"broken", ""}, {"", ""},
        {"Off line", ""},
    };
    // A text that is no status gives an empty word here and not the default. "Off line" shows that
    // spaces inside are not forgiven, unlike those around the word.
    for (const auto &item : cases)
        EXPECT_EQ(CanonicalMachineStatus(QString::fromUtf8(item.stored)), QString::fromUtf8(item.read)) << item.stored;
    EXPECT_EQ(MachineStatuses(), (QStringList{"Online", "Offline", "Reserved"}));
    EXPECT_EQ(DefaultMachineStatus(), QStringLiteral("Online"));
}

TEST_P(MachineData, AMachineIsBornOnlineAndReadsEveryStoredStatusAsAWord)
{
    addMachine(QStringLiteral("M1"), QStringLiteral("Lathe"));
    CDBRecord_Machine machine;
    QString error;
    ASSERT_EQ(CDBAccess_Machines::Get(*db, QStringLiteral("M1"), machine, error), DBResult::Done);
    // The helper asked for "Offline", so the status given to an insert has no effect.
    EXPECT_EQ(machine.Status, QStringLiteral("Online"));

    // An update changes the rest and leaves the status alone.
    machine.Status = QStringLiteral("Reserved");
    machine.Location = QStringLiteral("Bay 2");
    ASSERT_EQ(CDBAccess_Machines::Update(*db, machine, error), DBResult::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_Machines::Get(*db, QStringLiteral("M1"), machine, error), DBResult::Done);
    // "Reserved" was sent along and dropped, while the location in the same update was written.
    EXPECT_EQ(machine.Status, QStringLiteral("Online"));
    EXPECT_EQ(machine.Location, QStringLiteral("Bay 2"));

    // Naming std::pair for the first entry gives the list its element type, and the other braces
    // are converted to it. "idle" and the empty text have no status word, so the record falls back
    // to the default, "Online".
    for (const auto &[stored, read] :
         {std::pair{" offline ", "Offline"}, {"RESERVED", "Reserved"}, {"idle", "Online"}, {"", "Online"}}) {
        // Plain SQL is needed here, because neither Insert nor Update writes the status it is
        // given.
        run(QStringLiteral("UPDATE VL_Machines SET Status = ? WHERE ID = 'M1'"), {QString::fromUtf8(stored)});
        ASSERT_EQ(CDBAccess_Machines::Get(*db, QStringLiteral("M1"), machine, error), DBResult::Done);
        EXPECT_EQ(machine.Status, QString::fromUtf8(read)) << stored;
    }
    EXPECT_EQ(CDBAccess_Machines::Insert(*db, machine, error), DBResult::Exists);
    machine.ID = QStringLiteral("M9");
    EXPECT_EQ(CDBAccess_Machines::Update(*db, machine, error), DBResult::NotFound);
}

TEST_P(MachineData, ASearchFindsAWordInTheModelOrTheSerialNumber)
{
    addMachine(QStringLiteral("M1"), QStringLiteral("Lathe"), QString(), QStringLiteral("TX-200"),
               QStringLiteral("SN-4471"));
    addMachine(QStringLiteral("M2"), QStringLiteral("Mill"), QString(), QStringLiteral("MX-9"),
               QStringLiteral("SN-5000"));
    addMachine(QStringLiteral("M3"), QStringLiteral("Press"), QString(), QStringLiteral("tx-300"),
               QStringLiteral("P-1"));
    // "tx" finds "tx-300" as well, without regard to case. The two words of "sn mx" must both be
    // found but may stand in different fields, here the serial number and the model of M2.
    // "online" finds all three through the status that the insert gave them.
    const struct
    {
        const char *search;
        QStringList ids;
    } cases[] = {
        {"4471", {"M1"}}, {"tx", {"M1", "M3"}}, {"sn mx", {"M2"}}, {"online", {"M1", "M2", "M3"}}, {"nothing", {}},
    };
    for (const auto &item : cases) {
        QList<CDBRecord_Machine> found;
        // Starts at a value no search can return, so a count that was never set is noticed, also
        // where 0 is expected.
        int total = -1;
        QString error;
        ASSERT_EQ(CDBAccess_Machines::Search(*db, QString::fromUtf8(item.search), 10, found, total, error),
                  DBResult::Done)
            << error.toStdString();
        QStringList ids;
        for (const CDBRecord_Machine &machine : found)
            ids.append(machine.ID);
        EXPECT_EQ(ids, item.ids) << item.search;
        EXPECT_EQ(total, item.ids.size()) << item.search;
    }
}

TEST_P(MachineData, AnAttributeWithoutAGroupIsStoredAsNullAndReadWithoutOne)
{
    addMachine(QStringLiteral("M1"), QStringLiteral("Lathe"));
    run(QStringLiteral("INSERT INTO VL_MachineAttributeGroups (ID, Name, Description, DateAdded) VALUES ('G1', "
                       "'Electrical', '', ?)"),
        {MachineAdded});
    addAttribute(QStringLiteral("M1"), QStringLiteral("b"), QString(), QStringLiteral("G1"));
    addAttribute(QStringLiteral("M1"), QStringLiteral("c"));
    addAttribute(QStringLiteral("M1"), QStringLiteral("a"));
    // No group "G9" exists. The row is stored with that ID all the same, and must read as if it
    // had no group.
    addAttribute(QStringLiteral("M1"), QStringLiteral("Gone"), QString(), QStringLiteral("G9"));
    // Counts "c" and "a"; "Gone" still holds its "G9" in the table.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributes WHERE GroupID IS NULL")),
              QStringLiteral("2"));

    CDBRecord_MachineAttribute read;
    QString error;
    ASSERT_EQ(CDBAccess_MachineAttributes::Get(*db, QStringLiteral("M1-c"), read, error), DBResult::Done);
    // NULL must come back as an empty ID and name, not as an error.
    EXPECT_TRUE(read.GroupID.isEmpty());
    EXPECT_TRUE(read.GroupName.isEmpty());
    EXPECT_EQ(read.OwnerTable, QStringLiteral("machines"));
    // A group that has gone reads as none.
    ASSERT_EQ(CDBAccess_MachineAttributes::Get(*db, QStringLiteral("M1-Gone"), read, error), DBResult::Done);
    EXPECT_TRUE(read.GroupID.isEmpty());
    // The name is matched trimmed and without case, so " B " finds "b". The group's name comes
    // with the row although only its ID is stored there.
    ASSERT_EQ(CDBAccess_MachineAttributes::GetByName(*db, QStringLiteral("M1"), QStringLiteral(" B "), read, error),
              DBResult::Done);
    EXPECT_EQ(read.GroupID, QStringLiteral("G1"));
    EXPECT_EQ(read.GroupName, QStringLiteral("Electrical"));

    // Without a group first, then by the group's name.
    EXPECT_EQ(attributesOf(QStringLiteral("M1")), (QStringList{"a=", "c=", "Gone=", "b="}));

    // A change to no group stores NULL again.
    ASSERT_EQ(CDBAccess_MachineAttributes::Get(*db, QStringLiteral("M1-b"), read, error), DBResult::Done);
    read.GroupID.clear();
    ASSERT_EQ(CDBAccess_MachineAttributes::Update(*db, read, error), DBResult::Done) << error.toStdString();
    // "b" has joined "a" and "c". An empty text in the column would not be counted, so this fails
    // if the update stores '' for no group.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributes WHERE GroupID IS NULL")),
              QStringLiteral("3"));
    read.ID = QStringLiteral("none");
    EXPECT_EQ(CDBAccess_MachineAttributes::Update(*db, read, error), DBResult::NotFound);
}

TEST_P(MachineData, AMachineGetsTheGroupNamesItLacks)
{
    addMachine(QStringLiteral("M1"), QStringLiteral("Lathe"), QStringLiteral("G1"));
    // Differs from the group's "Voltage" in case only, so the machine already has it and must not
    // get a second one.
    addAttribute(QStringLiteral("M1"), QStringLiteral("voltage"), QStringLiteral("400"));
    addGroupAttribute(QStringLiteral("G1"), QStringLiteral("Voltage"));
    addGroupAttribute(QStringLiteral("G1"), QStringLiteral("Phase"), QStringLiteral("three or one"));
    int count = -1;
    QString error;
    ASSERT_EQ(CDBAccess_MachineAttributes::AddGroupAttributes(*db, QStringLiteral("M1"), QStringLiteral("G1"),
                                                              MachineAdded, count, error),
              DBResult::Done)
        << error.toStdString();
    EXPECT_EQ(count, 1);
    // The new attribute gets the name and the description but no value; the existing one keeps its
    // spelling and its 400.
    EXPECT_EQ(attributesOf(QStringLiteral("M1")), (QStringList{"Phase=", "voltage=400"}));
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM VL_MachineAttributes WHERE Name = 'Phase'")),
              QStringLiteral("three or one"));

    // A machine without a group is an ordinary case: Done, with the count set back from 1 to 0.
    ASSERT_EQ(CDBAccess_MachineAttributes::AddGroupAttributes(*db, QStringLiteral("M1"), QString(), MachineAdded, count,
                                                              error),
              DBResult::Done);
    EXPECT_EQ(count, 0);
}

TEST_P(MachineData, AGroupAttributeGoesToTheGroupsMachinesThatLackIt)
{
    for (const char *id : {"M1", "M2", "M3"})
        addMachine(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("G1"));
    // In another group, so it must come out without the attribute.
    addMachine(QStringLiteral("M4"), QStringLiteral("Other"), QStringLiteral("G2"));
    addAttribute(QStringLiteral("M2"), QStringLiteral("COOLANT"), QStringLiteral("oil"));
    int count = -1;
    QString error;
    ASSERT_EQ(CDBAccess_MachineAttributes::AddToGroupMachines(*db, QStringLiteral("G1"), QStringLiteral(" Coolant "),
                                                              QStringLiteral("what it runs on"), MachineAdded, count,
                                                              error),
              DBResult::Done)
        << error.toStdString();
    // M1 and M3. M2 has the name in capitals already and keeps its own value.
    EXPECT_EQ(count, 2);
    // The name was given as " Coolant " and is stored trimmed.
    EXPECT_EQ(attributesOf(QStringLiteral("M1")), QStringList{"Coolant="});
    EXPECT_EQ(attributesOf(QStringLiteral("M2")), QStringList{"COOLANT=oil"});
    EXPECT_EQ(attributesOf(QStringLiteral("M3")), QStringList{"Coolant="});
    EXPECT_TRUE(attributesOf(QStringLiteral("M4")).isEmpty());

    // A blank name adds nothing and is no error, so no machine ends up with a nameless attribute.
    ASSERT_EQ(CDBAccess_MachineAttributes::AddToGroupMachines(*db, QStringLiteral("G1"), QStringLiteral("   "),
                                                              QString(), MachineAdded, count, error),
              DBResult::Done);
    EXPECT_EQ(count, 0);
}

// A failure on the second machine leaves none of them with the attribute: the hand-on is one
// unit, on its own and inside a caller's transaction.
TEST_P(MachineData, AHandOnThatFailsHalfwayWritesNothing)
{
    for (const char *id : {"M1", "M2", "M3"})
        addMachine(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("G1"));
    addGroupAttribute(QStringLiteral("G1"), QStringLiteral("Phase"));
    addGroupAttribute(QStringLiteral("G1"), QStringLiteral("Voltage"));
    const QString countAll = QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributes");

    for (const bool inCallersTransaction : {false, true}) {
        SCOPED_TRACE(inCallersTransaction ? "inside a caller's transaction" : "on its own");
        FailingConnection faulty(*db);
        // The first insert goes through and the second fails, so there is real work to undo. A
        // failure on the first would prove nothing about the rollback.
        faulty.failAt(QStringLiteral("INSERT INTO VL_MachineAttributes"), 2);
        int count = -1;
        QString error;
        // Declared after the connection it uses, so it is destroyed first. It stays empty in the
        // round without a caller's transaction.
        std::unique_ptr<CDBTransaction> outer;
        if (inCallersTransaction)
            outer = std::make_unique<CDBTransaction>(faulty);
        EXPECT_EQ(CDBAccess_MachineAttributes::AddToGroupMachines(faulty, QStringLiteral("G1"), QStringLiteral("Speed"),
                                                                  QString(), MachineAdded, count, error),
                  DBResult::Error);
        // One row had been written before the failure, but it is undone, so the count must not
        // report it.
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(error.isEmpty());
        if (outer) {
            // After a failed step inside it the caller's transaction can't be committed any more,
            // so a caller that overlooks the error still saves nothing.
            EXPECT_FALSE(outer->Commit());
        }
        // Ends the transaction before the rows are counted, so the count below sees the final
        // state.
        outer.reset();
        EXPECT_EQ(value(countAll), QStringLiteral("0"));

        // A fresh connection, since the first has used up its failure. This time the second of the
        // group's two attributes, "Phase" and "Voltage", fails for a single machine.
        FailingConnection second(*db);
        second.failAt(QStringLiteral("INSERT INTO VL_MachineAttributes"), 2);
        EXPECT_EQ(CDBAccess_MachineAttributes::AddGroupAttributes(second, QStringLiteral("M1"), QStringLiteral("G1"),
                                                                  MachineAdded, count, error),
                  DBResult::Error);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(value(countAll), QStringLiteral("0"));
    }
}

TEST_P(MachineData, RequirementsAreCopiedByNameWithTheirConflicts)
{
    const struct Case
    {
        const char *what;
        QList<QPair<QString, QString>> target; // name, value
        QList<QPair<QString, QString>> source;
        int added;
        QStringList after;
        QStringList conflicts;
    } cases[] = {
        {"a differing value is a conflict",
         {{"voltage", "110"}},
         {{"Voltage", "230"}},
         0,
         {"voltage = 110"},
         {"voltage: Motor asks 230, the template has 110."}},
        {"the same value in another case is none", {{"Colour", "Red"}}, {{" colour ", " red "}}, 0, {"Colour = Red"}, {}},
        {"an empty value on either side is none",
         {{"Coolant", ""}, {"Speed", "1200"}},
         {{"coolant", "oil"}, {"SPEED", ""}},
         0,
         {"Coolant", "Speed = 1200"},
         {}},
        {"the same name twice in the source is added once",
         {},
         {{"Phase", "3"}, {"phase", "1"}},
         1,
         {"Phase = 3"},
         {"Phase: Motor asks 1, the template has 3."}},
        {"blank names are skipped and values trimmed",
         {},
         {{"  ", "x"}, {" Guard ", " "}, {"Bed", " 2 m "}},
         2,
         {"Bed = 2 m", "Guard"},
         {}},
    };
    // The underscore is there because "template" is a C++ keyword. The number gives each case a
    // template of its own, so the rows of one can't affect the next.
    int template_ = 0;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        const QString templateId = QStringLiteral("T%1").arg(++template_);
        int row = 0;
        for (const auto &[name, value] : item.target)
            addRequirement(QStringLiteral("assemblyTemplates"), templateId,
                           templateId + QStringLiteral("-t%1").arg(++row), name, value);
        QList<CDBRecord_MachineRequirement> source;
        for (const auto &[name, value] : item.source) {
            // The source rows are never stored: the copy takes them from the list it is handed, so
            // only a name and a value are needed.
            CDBRecord_MachineRequirement requirement;
            requirement.Name = name;
            requirement.Value = value;
            source.append(requirement);
        }
        QList<CDBRecord_MachineRequirement> target;
        QString error;
        // The copy compares against this list and not against the table, so the caller has to load
        // it first.
        ASSERT_EQ(CDBAccess_MachineRequirements::ListByOwner(*db, QStringLiteral("assemblyTemplates"), templateId,
                                                             target, error),
                  DBResult::Done);
        QStringList conflicts;
        // Starts as true so that the test notices if the call does not set it. The result is the
        // number added, so a failure has to be told through this flag.
        bool failed = true;
        // Rows that are added count as present for the rest of the source: "Phase" 3 is added,
        // then "phase" 1 meets it, which is a conflict and not a second row. The conflict uses the
        // template's spelling of the name, and "Motor" is the label given for the source.
        EXPECT_EQ(CopyMissingRequirements(*db, templateId, source, QStringLiteral("Motor"), MachineAdded, target,
                                          &conflicts, failed, error),
                  item.added);
        EXPECT_FALSE(failed) << error.toStdString();
        EXPECT_EQ(conflicts, item.conflicts);
        // Read again from the table, so it shows what was stored and not just what the list in
        // memory holds.
        EXPECT_EQ(requirementsOf(QStringLiteral("assemblyTemplates"), templateId), item.after);
    }
}

TEST_P(MachineData, APartsRequirementsGoToTheTemplateThatLacksThem)
{
    addRequirement(QStringLiteral("parts"), QStringLiteral("P1"), QStringLiteral("r1"), QStringLiteral("Voltage"),
                   QStringLiteral("230"));
    addRequirement(QStringLiteral("parts"), QStringLiteral("P1"), QStringLiteral("r2"), QStringLiteral("Guard"),
                   QString());
    addRequirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("r3"),
                   QStringLiteral("voltage"), QStringLiteral("110"));
    int count = -1;
    QString error;
    ASSERT_EQ(CDBAccess_MachineRequirements::CopyPartToTemplate(*db, QStringLiteral("T1"), QStringLiteral("P1"),
                                                                MachineAdded, count, error),
              DBResult::Done)
        << error.toStdString();
    // "Guard" is added. The voltage is there already with 110, and the part's 230 does not replace
    // it.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(requirementsOf(QStringLiteral("assemblyTemplates"), QStringLiteral("T1")),
              (QStringList{"Guard", "voltage = 110"}));
    // Without a template there is nothing to copy to: Done, and the count goes back to 0.
    ASSERT_EQ(CDBAccess_MachineRequirements::CopyPartToTemplate(*db, QString(), QStringLiteral("P1"), MachineAdded,
                                                                count, error),
              DBResult::Done);
    EXPECT_EQ(count, 0);
}

TEST_P(MachineData, AnAssemblyGetsTheTemplatesRequirementsItHasNoAttributeOf)
{
    addRequirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("r1"),
                   QStringLiteral(" Colour "), QStringLiteral(" Red "));
    addRequirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("r2"),
                   QStringLiteral("Speed"), QStringLiteral("1200"));
    addRequirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("r3"),
                   QStringLiteral("Guard"), QString());
    // One of each kind already there under the names, whatever the values.
    addJobAttribute(JobAttributeKind::Preferred, QStringLiteral("j1"), QStringLiteral("A1"), QStringLiteral("colour "),
                    QStringLiteral("Blue"));
    // This one has no value, and it still keeps the template's 1200 from being copied: the name
    // alone decides.
    addJobAttribute(JobAttributeKind::Required, QStringLiteral("j2"), QStringLiteral("A1"), QStringLiteral("SPEED"));

    int count = -1;
    QString error;
    ASSERT_EQ(CDBAccess_MachineRequirements::CopyTemplateToAssembly(*db, QStringLiteral("T1"), QStringLiteral("A1"),
                                                                    MachineAdded, count, error),
              DBResult::Done)
        << error.toStdString();
    // Only "Guard" is new. "Colour" is held back by a preferred attribute, although what is copied
    // becomes a required one.
    EXPECT_EQ(count, 1);
    // The number in the template argument stands for the kind: 1 reads the required attributes, 0
    // in the next test the preferred ones.
    QList<CDBRecord_JobAttributeOf<1>> required;
    ASSERT_EQ(CDBAccess_JobAttributesOf<1>::ListByOwner(*db, QStringLiteral("assemblies"), QStringLiteral("A1"),
                                                        required, error),
              DBResult::Done);
    QStringList names;
    for (const auto &attribute : required)
        names.append(attribute.Name + QLatin1Char('=') + attribute.Value);
    // The preferred "colour " is missing because it is of the other kind.
    EXPECT_EQ(names, (QStringList{"Guard=", "SPEED="}));

    // A second copy adds nothing; with an ID missing nothing is read.
    ASSERT_EQ(CDBAccess_MachineRequirements::CopyTemplateToAssembly(*db, QStringLiteral("T1"), QStringLiteral("A1"),
                                                                    MachineAdded, count, error),
              DBResult::Done);
    EXPECT_EQ(count, 0);
    FailingConnection faulty(*db);
    // Every SELECT fails on this connection, so Done from the next call proves that it read
    // nothing. The call after it, with both IDs, gets the error and shows that the failure works.
    faulty.failOn(QStringLiteral("SELECT"));
    EXPECT_EQ(CDBAccess_MachineRequirements::CopyTemplateToAssembly(faulty, QString(), QStringLiteral("A1"),
                                                                    MachineAdded, count, error),
              DBResult::Done);
    EXPECT_EQ(CDBAccess_MachineRequirements::CopyTemplateToAssembly(faulty, QStringLiteral("T1"), QStringLiteral("A1"),
                                                                    MachineAdded, count, error),
              DBResult::Error);
}

TEST_P(MachineData, AJobAttributeIsFoundOnlyAsItsOwnKind)
{
    addJobAttribute(JobAttributeKind::Required, QStringLiteral("j1"), QStringLiteral("A1"), QStringLiteral("Colour"),
                    QStringLiteral("Red"));
    CDBRecord_JobAttributeOf<0> preferred;
    QString error;
    // The row exists, but as a required attribute, and asking for it as a preferred one must not
    // reveal it.
    EXPECT_EQ(CDBAccess_JobAttributesOf<0>::Get(*db, QStringLiteral("j1"), preferred, error), DBResult::NotFound);
    preferred.ID = QStringLiteral("j1");
    preferred.OwnerID = QStringLiteral("A2");
    preferred.Name = QStringLiteral("Size");
    // The two kinds share their IDs, so this ID is taken even though a read of this kind does not
    // find it.
    EXPECT_EQ(CDBAccess_JobAttributesOf<0>::Insert(*db, preferred, error), DBResult::Exists);
    // A wrong kind must not change or delete the row either; the last read in this test finds it
    // still there.
    EXPECT_EQ(CDBAccess_JobAttributesOf<0>::Update(*db, preferred, error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_JobAttributesOf<0>::Delete(*db, QStringLiteral("j1"), error), DBResult::NotFound);
    QList<CDBRecord_JobAttributeOf<1>> rows;
    // The owner ID is right but the table is "jobs". These attributes belong to assemblies, so the
    // list is empty and not an error.
    EXPECT_EQ(CDBAccess_JobAttributesOf<1>::ListByOwner(*db, QStringLiteral("jobs"), QStringLiteral("A1"), rows, error),
              DBResult::Done);
    EXPECT_TRUE(rows.isEmpty());
    CDBRecord_JobAttributeOf<1> required;
    ASSERT_EQ(CDBAccess_JobAttributesOf<1>::Get(*db, QStringLiteral("j1"), required, error), DBResult::Done);
    EXPECT_EQ(required.OwnerTable, QStringLiteral("assemblies"));
    // An assembly without attributes is deleted without complaint, so a cascade need not look
    // first.
    EXPECT_EQ(CDBAccess_JobAttributes::DeleteByAssembly(*db, QStringLiteral("A9"), error), DBResult::Done);
}

TEST_P(MachineData, TemplateRowsAreFoundByModelAndKeyAndGoWithTheirOwners)
{
    // Plain SQL puts in a model with a leading space, to show how an untidy stored text is matched
    // and listed.
    run(QStringLiteral("INSERT INTO VL_TemplateMachines (ID, TemplateID, MachineModel, SetupHours, RunHours, "
                       "TeardownHours, Notes, DateAdded) VALUES ('TM1', 'T1', ' tx-200', '1', '2', '', '', ?)"),
        {MachineAdded});
    CDBRecord_TemplateWaste waste;
    waste.ID = QStringLiteral("W1");
    waste.OwnerTable = QStringLiteral("assemblyTemplates");
    waste.OwnerID = QStringLiteral("T1");
    waste.WasteTypeID = QStringLiteral("WT1");
    waste.PartID = QStringLiteral("P1");
    waste.Quantity = QStringLiteral("0.5");
    waste.DateAdded = MachineAdded;
    QString error;
    ASSERT_EQ(CDBAccess_TemplateWaste::Insert(*db, waste, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(CDBAccess_TemplateWaste::Insert(*db, waste, error), DBResult::Exists);
    addRequirement(QStringLiteral("parts"), QStringLiteral("P1"), QStringLiteral("r1"), QStringLiteral("Guard"),
                   QString());

    CDBRecord_TemplateMachine machine;
    // The stored " tx-200" and the asked "TX-200 " match, because both are compared trimmed and
    // without case.
    ASSERT_EQ(CDBAccess_TemplateMachines::GetByModel(*db, QStringLiteral("T1"), QStringLiteral("TX-200 "), machine,
                                                     error),
              DBResult::Done);
    EXPECT_EQ(machine.ID, QStringLiteral("TM1"));
    EXPECT_EQ(machine.OwnerTable, QStringLiteral("assemblyTemplates"));
    QStringList models;
    ASSERT_TRUE(CDBAccess_TemplateMachines::ListModels(*db, QStringLiteral("T1"), models, error));
    // Listed trimmed, although the stored text keeps its space.
    EXPECT_EQ(models, QStringList{"tx-200"});
    QList<CDBRecord_TemplateMachine> none;
    // Only a template owns such rows. Asking with another owner table gives an empty list, even
    // with an ID that exists.
    EXPECT_EQ(CDBAccess_TemplateMachines::ListByOwner(*db, QStringLiteral("parts"), QStringLiteral("T1"), none, error),
              DBResult::Done);
    EXPECT_TRUE(none.isEmpty());

    CDBRecord_TemplateWaste found;
    // Unlike the model, the part's ID is compared exactly, so "p1" is not "P1".
    EXPECT_EQ(CDBAccess_TemplateWaste::GetByKey(*db, QStringLiteral("T1"), QStringLiteral("WT1"), QStringLiteral("p1"),
                                                found, error),
              DBResult::NotFound);
    // Deleting a part removes its requirements but keeps the template's waste, which loses its
    // part: below, the row is found with an empty part and its quantity unchanged.
    ASSERT_TRUE(CDBAccess_MachineRequirements::OnPartDeleted(*db, QStringLiteral("P1"), error)) << error.toStdString();
    EXPECT_TRUE(requirementsOf(QStringLiteral("parts"), QStringLiteral("P1")).isEmpty());
    ASSERT_EQ(CDBAccess_TemplateWaste::GetByKey(*db, QStringLiteral("T1"), QStringLiteral("WT1"), QString(), found,
                                                error),
              DBResult::Done);
    EXPECT_EQ(found.Quantity, QStringLiteral("0.5"));

    // A change writes the hours and notes only, never the model.
    machine.MachineModel = QStringLiteral("Other");
    machine.RunHours = QStringLiteral("3.5");
    ASSERT_EQ(CDBAccess_TemplateMachines::Update(*db, machine, error), DBResult::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_TemplateMachines::Get(*db, QStringLiteral("TM1"), machine, error), DBResult::Done);
    // The leading space is still there, so the update has neither written the new model nor tidied
    // the old one.
    EXPECT_EQ(machine.MachineModel, QStringLiteral(" tx-200"));
    EXPECT_EQ(machine.RunHours, QStringLiteral("3.5"));

    // One call clears both the machines and the waste of the template, so whoever deletes a
    // template does not need a second call for the waste.
    ASSERT_TRUE(CDBAccess_TemplateMachines::OnTemplateDeleted(*db, QStringLiteral("T1"), error));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_TemplateMachines")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_TemplateWaste")), QStringLiteral("0"));
    // The waste row went with the template, so deleting it again finds nothing.
    EXPECT_EQ(CDBAccess_TemplateWaste::Delete(*db, QStringLiteral("W1"), error), DBResult::NotFound);
}
