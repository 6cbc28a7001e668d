// What assemblies and templates ask of machines, and how machines answer it, on every
// backend: the collation of a job, the matching rule and its sentences, the template checks,
// reloading a template's requirements from its parts, and the status with its history.
#include "server/catalogue/part.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinestatus.h"
#include "server/machines/requirementchecks.h"
#include "server/production/jobattribute.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <QStringList>
#include <gtest/gtest.h>

using testsupport::BackendDbTest;
using testsupport::FailingConnection;

namespace {

// One fixed time for the rows whose date plays no part. The history limit test uses it twice on
// purpose, to get two rows of the same age.
const QString MatchAdded = QStringLiteral("2024-05-01T08:00:00Z");
const QString Required = JobAttributeKind::Required;
const QString Preferred = JobAttributeKind::Preferred;

// "name=value<from>" of each entry, with the owner when it is not the job's.
QStringList EntriesOf(const QList<CDBRecord_JobAttribute> &entries)
{
    // The brackets are printed even when From is empty, so an assembly's own row reads "bed=3
    // m<>". All three texts go into one arg() call, which keeps a percent sign in a value from
    // being taken for a placeholder.
    QStringList lines;
    for (const CDBRecord_JobAttribute &entry : entries)
        lines.append(QStringLiteral("%1=%2<%3>").arg(entry.Name, entry.Value, entry.From));
    return lines;
}

// These tests call the matching functions directly on the database, with no server between. The
// helpers only write rows, some through the access classes and some as plain SQL, so a test can
// also store blanks, odd spellings and combinations that do not fit.
class Matching : public BackendDbTest
{
protected:
    // No status is set here. The status test relies on such a machine being Online from the start.
    void machine(const QString &id, const QString &name, const QString &model = QString())
    {
        CDBRecord_Machine record;
        record.ID = id;
        record.Name = name;
        record.Model = model;
        record.DateAdded = MatchAdded;
        testsupport::insertRecord<CDBAccess_Machines>(*db, record);
    }
    // The row counter is part of the ID, so one machine can hold several attributes, even the same
    // name in two spellings. The name is stored with its blanks.
    void attribute(const QString &machineId, const QString &name, const QString &value)
    {
        run(QStringLiteral("INSERT INTO VL_MachineAttributes (ID, MachineID, Name, Value, Description, DateAdded) "
                           "VALUES (?, ?, ?, ?, '', ?)"),
            {QStringLiteral("%1-%2").arg(machineId).arg(++rows), machineId, name, BindText(value), MatchAdded});
    }
    void groupAttribute(const QString &groupId, const QString &name)
    {
        run(QStringLiteral("INSERT INTO VL_MachineGroupAttributes (ID, GroupID, Name, Description, DateAdded) VALUES "
                           "(?, ?, ?, '', ?)"),
            {QStringLiteral("ga%1").arg(++rows), groupId, name, MatchAdded});
    }
    // Without a name the assembly can be shown only by its ID, and without a job it is found only
    // as an owner in its own right.
    void assembly(const QString &id, const QString &name, const QString &jobId = QString())
    {
        testsupport::SeedRows(*db, MatchAdded).assembly(id, BindText(name), "", "", "1", "Planned", BindText(jobId));
    }
    // The kind is passed beside the record and not in it, so the same helper writes required and
    // preferred rows.
    void asks(const QString &kind, const QString &assemblyId, const QString &name, const QString &value)
    {
        CDBRecord_JobAttribute row;
        row.ID = QStringLiteral("j%1").arg(++rows);
        row.OwnerID = assemblyId;
        row.Name = name;
        row.Value = value;
        row.DateAdded = MatchAdded;
        QString error;
        ASSERT_EQ(CDBAccess_JobAttributes::Insert(*db, kind, row, error), DBResult::Done) << error.toStdString();
    }
    // The row is written as plain SQL, so no matching rule is asked and a machine that would not
    // fit can be put down as well.
    void putDown(const QString &assemblyId, const QString &machineId)
    {
        run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded) VALUES "
                           "(?, 'assemblies', ?, ?, '', ?)"),
            {QStringLiteral("jm%1").arg(++rows), assemblyId, machineId, MatchAdded});
    }
    // Parts and assembly templates keep their requirements in the same table, told apart by
    // ownerTable. The tests use "parts" and "assemblyTemplates".
    void requirement(const QString &ownerTable, const QString &ownerId, const QString &name, const QString &value)
    {
        CDBRecord_MachineRequirement row;
        row.ID = QStringLiteral("r%1").arg(++rows);
        row.OwnerTable = ownerTable;
        row.OwnerID = ownerId;
        row.Name = name;
        row.Value = value;
        row.DateAdded = MatchAdded;
        testsupport::insertRecord<CDBAccess_MachineRequirements>(*db, row);
    }
    // A template names a model and not a machine, so it can hold a model of which no machine
    // exists.
    void templateModel(const QString &templateId, const QString &model)
    {
        run(QStringLiteral("INSERT INTO VL_TemplateMachines (ID, TemplateID, MachineModel, SetupHours, RunHours, "
                           "TeardownHours, Notes, DateAdded) VALUES (?, ?, ?, '', '', '', '', ?)"),
            {QStringLiteral("tm%1").arg(++rows), templateId, model, MatchAdded});
    }
    void part(const QString &id, const QString &name)
    {
        CDBRecord_Part record;
        record.PartID = id;
        record.Name = name;
        record.DateAdded = MatchAdded;
        testsupport::insertRecord<CDBAccess_Parts>(*db, record);
    }
    // The ID also serves as the template's name. The parts that count for the tests are the rows
    // written for partIds; the template's own PartID stays empty.
    void assemblyTemplate(const QString &id, const QStringList &partIds)
    {
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES (?, "
                           "?, '', '', ?)"),
            {id, id, MatchAdded});
        for (const QString &partId : partIds)
            run(QStringLiteral("INSERT INTO VL_AssemblyTemplateParts (ID, TemplateID, PartID, Quantity, Notes, "
                               "DateAdded) VALUES (?, ?, ?, '1', '', ?)"),
                {QStringLiteral("tp%1").arg(++rows), id, partId, MatchAdded});
    }
    // A requirement reads "Size = M", or just "Guard" when it has no value. The list comes in name
    // order regardless of case, so the expected lists are written that way and not in the order of
    // insertion.
    QStringList requirementsOf(const QString &ownerTable, const QString &ownerId)
    {
        QList<CDBRecord_MachineRequirement> list;
        QString error;
        EXPECT_EQ(CDBAccess_MachineRequirements::ListByOwner(*db, ownerTable, ownerId, list, error), DBResult::Done);
        QStringList texts;
        for (const CDBRecord_MachineRequirement &row : list)
            texts.append(RequirementText(row));
        return texts;
    }

    // All helpers draw their row IDs from this one counter, so no two rows of a test share an ID.
    // Each test gets a fixture of its own and starts again from 0.
    int rows = 0;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, Matching, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(Matching, AJobsAttributesAreCollatedAcrossItsAssemblies)
{
    // Named so that the name order is A, B, C, D; the unnamed one is listed by its ID.
    assembly(QStringLiteral("a1"), QStringLiteral("A"), QStringLiteral("J1"));
    // Two jobs are set up so that J1 first has only A, B and C. D and the unnamed assembly wait in
    // J2 until the second half of the test.
    assembly(QStringLiteral("a2"), QStringLiteral("B"), QStringLiteral("J1"));
    assembly(QStringLiteral("a3"), QStringLiteral("C"), QStringLiteral("J1"));
    assembly(QStringLiteral("a4"), QStringLiteral("D"), QStringLiteral("J2"));
    assembly(QStringLiteral("zz-unnamed"), QString(), QStringLiteral("J2"));
    asks(Required, QStringLiteral("a1"), QStringLiteral("Colour"), QStringLiteral("Red"));
    // The same wish as A's in another case and with blanks, so it joins A's entry and keeps A's
    // spelling, Colour=Red.
    asks(Required, QStringLiteral("a2"), QStringLiteral("colour"), QStringLiteral(" red "));
    // C asks for a colour without saying which. While there is only one value, C counts among its
    // askers: Colour=Red<A, B, C>.
    asks(Required, QStringLiteral("a3"), QStringLiteral("Colour"), QString());
    asks(Preferred, QStringLiteral("a1"), QStringLiteral("Bed"), QStringLiteral("2 m"));
    // A prefers a bed of 2 m and C requires one of 3 m. The two kinds are collated apart, so each
    // value stays in its own list and neither hides the other.
    asks(Required, QStringLiteral("a3"), QStringLiteral("bed"), QStringLiteral("3 m"));

    // From is filled only when rows are collected for a job; an assembly's own rows leave it
    // empty. A job without assemblies is no error and gives two empty lists.
    const struct
    {
        const char *what;
        QString ownerTable;
        QString ownerId;
        QStringList required;
        QStringList preferred;
    } cases[] = {
        {"the bare name joins the one value", "jobs", "J1", {"bed=3 m<C>", "Colour=Red<A, B, C>"}, {"Bed=2 m<A>"}},
        {"an assembly's own rows", "assemblies", "a3", {"bed=3 m<>", "Colour=<>"}, {}},
        {"a job without assemblies", "jobs", "J9", {}, {}},
        {"any other owner is a job", "customers", "J1", {"bed=3 m<C>", "Colour=Red<A, B, C>"}, {"Bed=2 m<A>"}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        QList<CDBRecord_JobAttribute> required;
        QList<CDBRecord_JobAttribute> preferred;
        QString error;
        ASSERT_TRUE(CollatedJobAttributes(*db, item.ownerTable, item.ownerId, required, preferred, error))
            << error.toStdString();
        EXPECT_EQ(EntriesOf(required), item.required);
        EXPECT_EQ(EntriesOf(preferred), item.preferred);
    }

    // A second value: each value on its own with its askers, the bare name after them. The
    // unnamed assembly comes first in name order, so its spelling is the one kept.
    asks(Required, QStringLiteral("a4"), QStringLiteral("Colour"), QStringLiteral("Blue"));
    asks(Required, QStringLiteral("zz-unnamed"), QStringLiteral("COLOUR"), QStringLiteral("BLUE"));
    // From here J1 has all five assemblies, and its rows are collated in the order unnamed, A, B,
    // C, D.
    run(QStringLiteral("UPDATE VL_Assemblies SET JobID = 'J1' WHERE JobID = 'J2'"));
    QList<CDBRecord_JobAttribute> required;
    QList<CDBRecord_JobAttribute> preferred;
    QString error;
    ASSERT_TRUE(CollatedJobAttributes(*db, QStringLiteral("jobs"), QStringLiteral("J1"), required, preferred, error));
    // The unnamed assembly's BLUE is met first and D's Blue joins it, which gives <zz-unnamed, D>.
    // A and B still share Red. With two values on offer, C's bare name can no longer join one of
    // them and stands alone. All three entries take the name as first met, COLOUR.
    EXPECT_EQ(EntriesOf(required),
              (QStringList{"bed=3 m<C>", "COLOUR=BLUE<zz-unnamed, D>", "COLOUR=Red<A, B>", "COLOUR=<C>"}));
    // A collated entry stands for several stored rows, so it carries no ID or date of its own, and
    // its owner is the job and not an assembly.
    for (const CDBRecord_JobAttribute &entry : required) {
        EXPECT_TRUE(entry.ID.isEmpty());
        EXPECT_TRUE(entry.DateAdded.isEmpty());
        EXPECT_EQ(entry.OwnerTable, QStringLiteral("jobs"));
        EXPECT_EQ(entry.OwnerID, QStringLiteral("J1"));
    }
}

TEST_P(Matching, TheMatchingRuleAndItsSentences)
{
    machine(QStringLiteral("m1"), QStringLiteral("Press 2"));
    machine(QStringLiteral("m2"), QStringLiteral("Press 3"));
    machine(QStringLiteral("m3"), QStringLiteral("Press 4"));
    // Without a name the machine is called by its ID in the sentence.
    machine(QStringLiteral("m-no-name"), QString());
    // The machines cover the three ways to miss a value: m1 lacks the attribute, m2 has it without
    // a value, and m3 has a different value. Each gets its own wording below.
    attribute(QStringLiteral("m2"), QStringLiteral("Colour"), QString());
    // Name and value are stored with blanks around them. They are compared and shown without
    // these, so the sentence says "colour = Blue".
    attribute(QStringLiteral("m3"), QStringLiteral("COLOUR "), QStringLiteral(" Blue "));
    attribute(QStringLiteral("m3"), QStringLiteral("Bed"), QStringLiteral("2 M"));
    // A group's names are never matched.
    run(QStringLiteral("UPDATE VL_Machines SET GroupID = 'G1' WHERE ID = 'm1'"));
    // m1's group lists Colour, yet m1 is still reported as having no such attribute. Only a
    // machine's own rows count.
    groupAttribute(QStringLiteral("G1"), QStringLiteral("Colour"));

    assembly(QStringLiteral("a1"), QStringLiteral("Frame"), QStringLiteral("J1"));
    // None of the machines has a Guard, and no sentence mentions it: a requirement without a value
    // asks nothing. Speed is not met either, but the sentence names only the first misfit, colour.
    asks(Required, QStringLiteral("a1"), QStringLiteral("Guard"), QString());
    asks(Required, QStringLiteral("a1"), QStringLiteral("colour"), QStringLiteral("red"));
    asks(Required, QStringLiteral("a1"), QStringLiteral("Speed"), QStringLiteral("fast"));

    const struct
    {
        const char *machineId;
        QString ownerTable;
        QString ownerId;
        const char *misfit;
    } cases[] = {
        {"m1", "assemblies", "a1", "Press 2 has no attribute colour; this assembly requires colour = red."},
        {"m2", "assemblies", "a1", "Press 3 has no value for colour; this assembly requires colour = red."},
        {"m3", "assemblies", "a1", "Press 4 has colour = Blue; this assembly requires colour = red."},
        {"m-no-name", "jobs", "J1", "m-no-name has no attribute colour; this assembly requires colour = red."},
    };
    for (const auto &item : cases) {
        QString misfit;
        QString error;
        // The return value tells only whether the rows could be read, so it is true for a machine
        // that does not fit as well. The verdict is in misfit. The last case asks for a whole job,
        // and the sentence still speaks of this assembly.
        ASSERT_TRUE(MachineMeetsAssemblyRequirements(*db, item.ownerTable, item.ownerId,
                                                     QString::fromLatin1(item.machineId), misfit, error))
            << error.toStdString();
        EXPECT_EQ(misfit, QString::fromUtf8(item.misfit)) << item.machineId;
    }

    // Trimmed and case-blind: Blue and 2 m meet what m3 has.
    run(QStringLiteral("DELETE FROM VL_JobAttributes"));
    // The wish " colour" = "blue " has to meet the stored "COLOUR " = " Blue ", so blanks and case
    // are ignored on both sides, in the name and in the value.
    asks(Required, QStringLiteral("a1"), QStringLiteral(" colour"), QStringLiteral("blue "));
    asks(Required, QStringLiteral("a1"), QStringLiteral("Guard"), QString());
    asks(Preferred, QStringLiteral("a1"), QStringLiteral("bed"), QStringLiteral("2 m"));
    bool limited = false;
    QStringList fitting;
    QStringList preferred;
    QString error;
    ASSERT_TRUE(MachinesFittingAssembly(*db, QStringLiteral("assemblies"), QStringLiteral("a1"), limited, fitting,
                                        preferred, error));
    // limited is true because a required row has a value. Only then is fitting the full list of
    // the machines that may be used.
    EXPECT_TRUE(limited);
    EXPECT_EQ(fitting, QStringList{"m3"});
    EXPECT_EQ(preferred, QStringList{"m3"});

    // Only preferred values: every machine fits, the preferred ones in name order.
    run(QStringLiteral("DELETE FROM VL_JobAttributes WHERE Kind = 'Required' AND Value <> ''"));
    // The same variables are passed again while they still hold m3, so the empty fitting list
    // below also shows that the call clears what it is given. What is left in the table is Guard
    // without a value and the preferred bed.
    ASSERT_TRUE(MachinesFittingAssembly(*db, QStringLiteral("assemblies"), QStringLiteral("a1"), limited, fitting,
                                        preferred, error));
    // With limited false, the empty fitting list means that every machine fits and not that none
    // does. A caller must look at limited first.
    EXPECT_FALSE(limited);
    EXPECT_TRUE(fitting.isEmpty());
    // Preferred values do not limit the choice. They only mark the machines that meet them, here
    // m3 with its bed of 2 M.
    EXPECT_EQ(preferred, QStringList{"m3"});
}

TEST_P(Matching, ARequirementIsCheckedAgainstTheMachinesPutDown)
{
    machine(QStringLiteral("m1"), QStringLiteral("Press 2"));
    machine(QStringLiteral("m2"), QStringLiteral("Press 3"));
    attribute(QStringLiteral("m1"), QStringLiteral("Colour"), QStringLiteral("Red"));
    attribute(QStringLiteral("m2"), QStringLiteral("Colour"), QStringLiteral("Blue"));
    // m1 meets Colour = red and m2 does not. The first case therefore passes over Press 2 and
    // names Press 3, so all the machines put down are looked at, not just one.
    putDown(QStringLiteral("a1"), QStringLiteral("m1"));
    putDown(QStringLiteral("a1"), QStringLiteral("m2"));
    const struct
    {
        const char *name;
        const char *value;
        const char *message;
    } cases[] = {
        {"Colour", "red",
         "Press 3, which is put down for this assembly, has Colour = Blue: the assembly cannot require "
         "Colour = red."},
        {"Colour", "  ", ""},
        {"Size", "", ""},
        {"Size", "M",
         "Press 2, which is put down for this assembly, has no attribute Size: the assembly cannot require "
         "Size = M."},
    };
    for (const auto &item : cases) {
        QString message;
        QString error;
        // An empty message means the requirement may be added. A value of blanks counts as none
        // and is accepted, as is Size without a value although neither machine has a Size. With a
        // value, Size fits neither machine, and the message names just one of them, Press 2.
        ASSERT_TRUE(CheckRequirementAgainstPutDownMachines(*db, QStringLiteral("a1"), QString::fromUtf8(item.name),
                                                           QString::fromUtf8(item.value), message, error))
            << error.toStdString();
        EXPECT_EQ(message, QString::fromUtf8(item.message)) << item.name << "=" << item.value;
    }
}

TEST_P(Matching, AModelIsExplainedAndATemplatesRequirementIsCheckedAgainstItsModels)
{
    // The two models differ in case and in a leading blank, but they count as the same one.
    // Voltage and Phase are split between the two machines on purpose.
    machine(QStringLiteral("m1"), QStringLiteral("Lathe 1"), QStringLiteral("tx-200"));
    machine(QStringLiteral("m2"), QStringLiteral("Lathe 2"), QStringLiteral(" TX-200"));
    attribute(QStringLiteral("m1"), QStringLiteral("Voltage"), QStringLiteral("230"));
    attribute(QStringLiteral("m2"), QStringLiteral("Phase"), QStringLiteral("3"));
    // The requirements are passed in memory and never stored, so only the name and value are
    // filled. An empty text means that some machine of the model meets them all.
    const auto explain = [this](const QString &model, const QList<QPair<QString, QString>> &asked) {
        QList<CDBRecord_MachineRequirement> requirements;
        for (const auto &[name, value] : asked) {
            CDBRecord_MachineRequirement row;
            row.Name = name;
            row.Value = value;
            requirements.append(row);
        }
        QString text;
        QString error;
        EXPECT_TRUE(ExplainModelMisfit(*db, model, requirements, text, error));
        return text;
    };
    // A model without machines is reported even when nothing is asked, and its name is shown
    // without the blanks.
    EXPECT_EQ(explain(QStringLiteral(" MX-9 "), {}), QStringLiteral("There is no machine of the model MX-9."));
    // m1 alone meets the voltage. Guard has no value and so does not count against it.
    EXPECT_EQ(explain(QStringLiteral("Tx-200"), {{"voltage", "230"}, {"Guard", ""}}), QString());
    // No machine has Coolant or Bed. The sentence names Coolant, which was asked first, although
    // Bed comes first by name.
    EXPECT_EQ(explain(QStringLiteral("TX-200"), {{"Voltage", "230"}, {"Coolant", "oil"}, {"Bed", "2"}}),
              QStringLiteral("No machine of the model TX-200 has Coolant = oil, which this template requires."));
    // m1 has the voltage and m2 the phase, so each value is found somewhere, but no single machine
    // has both. There is no one attribute to blame, which is why the general sentence is used.
    EXPECT_EQ(explain(QStringLiteral("TX-200"), {{"Voltage", "230"}, {"Phase", "3"}}),
              QStringLiteral("No machine of the model TX-200 has everything this template requires."));

    // A model put down whose machines have gone refuses any requirement with a value.
    templateModel(QStringLiteral("T1"), QStringLiteral("tx-200"));
    // The tx-200 would pass with 230 through m1, so the refusal below comes from Old-1 alone: each
    // model put down has to be able to meet the requirement.
    templateModel(QStringLiteral("T1"), QStringLiteral("Old-1"));
    const auto check = [this](const QString &name, const QString &value) {
        QString message;
        QString error;
        EXPECT_TRUE(CheckAgainstTemplateModels(*db, QStringLiteral("T1"), name, value, message, error))
            << error.toStdString();
        return message;
    };
    EXPECT_EQ(check(QStringLiteral("Voltage"), QStringLiteral("230")),
              QStringLiteral("Old-1 is put down for this template: There is no machine of the model Old-1. Take the "
                             "model out first, or give such a machine the attribute."));
    // An empty value is accepted without reading anything.
    FailingConnection faulty(*db);
    faulty.failOn(QStringLiteral("SELECT"));
    QString message;
    QString error;
    EXPECT_TRUE(CheckAgainstTemplateModels(faulty, QStringLiteral("T1"), QStringLiteral("Voltage"), QStringLiteral(" "),
                                           message, error));
    EXPECT_TRUE(message.isEmpty());
    // failed() staying false shows that no SELECT was tried at all. The true result and the empty
    // message could not prove that by themselves.
    EXPECT_FALSE(faulty.failed());

    run(QStringLiteral("DELETE FROM VL_TemplateMachines WHERE MachineModel = 'Old-1'"));
    // With Old-1 gone, m1 is enough for its model. m2 has no Voltage, and that does no harm, since
    // one fitting machine of a model will do.
    EXPECT_EQ(check(QStringLiteral("Voltage"), QStringLiteral("230")), QString());
    EXPECT_EQ(check(QStringLiteral("Voltage"), QStringLiteral("110")),
              QStringLiteral("tx-200 is put down for this template: No machine of the model tx-200 has Voltage = 110, "
                             "which this template requires. Take the model out first, or give such a machine the "
                             "attribute."));

    // Fitting machines of a template: limited only by requirements with values.
    requirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("Guard"), QString());
    // limited starts as true so that the first call has to set it to false itself. Guard without a
    // value puts no limit on the machines.
    bool limited = true;
    QStringList ids;
    ASSERT_TRUE(FittingMachinesOfTemplate(*db, QStringLiteral("T1"), limited, ids, error));
    EXPECT_FALSE(limited);
    EXPECT_TRUE(ids.isEmpty());
    requirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("PHASE"),
                QStringLiteral(" 3"));
    // "PHASE" = " 3" meets m2's Phase = 3, and m1 has no Phase. The Guard row from before still
    // asks nothing.
    ASSERT_TRUE(FittingMachinesOfTemplate(*db, QStringLiteral("T1"), limited, ids, error));
    EXPECT_TRUE(limited);
    EXPECT_EQ(ids, QStringList{"m2"});
}

TEST_P(Matching, ATemplateReloadsItsPartsRequirementsAsOneUnit)
{
    part(QStringLiteral("P1"), QStringLiteral("Motor"));
    part(QStringLiteral("P2"), QStringLiteral("axle"));
    part(QStringLiteral("P3"), QStringLiteral("Bearing"));
    assemblyTemplate(QStringLiteral("T1"), {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")});
    // Parts in name order: axle, Bearing, Motor.
    requirement(QStringLiteral("parts"), QStringLiteral("P2"), QStringLiteral("Voltage"), QStringLiteral("110"));
    // The axle's 110 is taken before the Motor's 230, because the parts are read in name order.
    // The Motor's value then finds the name in use and becomes a conflict.
    requirement(QStringLiteral("parts"), QStringLiteral("P1"), QStringLiteral("voltage"), QStringLiteral("230"));
    requirement(QStringLiteral("parts"), QStringLiteral("P1"), QStringLiteral("Guard"), QString());
    // The template already has this requirement as colour = RED. The same value in another case is
    // neither added nor reported as a conflict.
    requirement(QStringLiteral("parts"), QStringLiteral("P2"), QStringLiteral("Colour"), QStringLiteral("red"));
    requirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("colour"),
                QStringLiteral("RED"));
    // No part asks for Size. It has to survive the reload and is the one requirement reported as
    // not asked by the parts.
    requirement(QStringLiteral("assemblyTemplates"), QStringLiteral("T1"), QStringLiteral("Size"), QStringLiteral("M"));

    // A failure part-way adds nothing.
    {
        FailingConnection faulty(*db);
        // The reload has two rows to add, Voltage and Guard, and the failure is set for the second
        // insert. The first has gone through by then, so it has to be taken back for the list
        // below to be unchanged.
        faulty.failAt(QStringLiteral("INSERT INTO VL_MachineRequirements"), 2);
        // Starting from -1, a value of 0 shows that the call itself set the count and did not
        // leave the one row it had inserted counted.
        int added = -1;
        QStringList conflicts;
        QString error;
        EXPECT_EQ(CDBAccess_MachineRequirements::ReloadFromParts(faulty, QStringLiteral("T1"), MatchAdded, added,
                                                                 conflicts, error),
                  DBResult::Error);
        EXPECT_EQ(added, 0);
        EXPECT_EQ(requirementsOf(QStringLiteral("assemblyTemplates"), QStringLiteral("T1")),
                  (QStringList{"colour = RED", "Size = M"}));
    }

    int added = -1;
    QStringList conflicts;
    QString error;
    ASSERT_EQ(CDBAccess_MachineRequirements::ReloadFromParts(*db, QStringLiteral("T1"), MatchAdded, added, conflicts,
                                                             error),
              DBResult::Done)
        << error.toStdString();
    // The two rows are Voltage = 110 from the axle and Guard from the Motor. Guard is copied
    // although it has no value.
    EXPECT_EQ(added, 2);
    // A conflict does not fail the reload; it is handed back as a sentence and the first value
    // stays. The text says the template has 110, although that value came from the axle in this
    // same run.
    EXPECT_EQ(conflicts, QStringList{"Voltage: Motor asks 230, the template has 110."});
    EXPECT_EQ(requirementsOf(QStringLiteral("assemblyTemplates"), QStringLiteral("T1")),
              (QStringList{"colour = RED", "Guard", "Size = M", "Voltage = 110"}));

    QStringList notAsked;
    ASSERT_TRUE(CDBAccess_MachineRequirements::ListNotAskedByParts(*db, QStringLiteral("T1"), notAsked, error));
    // The axle asks for the colour and for 110, and the Motor for Guard, so only Size is left. The
    // colour counts as asked although the two spellings differ in case.
    EXPECT_EQ(notAsked, QStringList{"Size = M"});
    // For an unknown template the two calls answer differently: the reload says NotFound, while
    // the list below succeeds and comes back empty, with the earlier Size = M cleared.
    EXPECT_EQ(CDBAccess_MachineRequirements::ReloadFromParts(*db, QStringLiteral("T9"), MatchAdded, added, conflicts,
                                                             error),
              DBResult::NotFound);
    ASSERT_TRUE(CDBAccess_MachineRequirements::ListNotAskedByParts(*db, QStringLiteral("T9"), notAsked, error));
    EXPECT_TRUE(notAsked.isEmpty());
}

TEST_P(Matching, AttributeChoicesMergeMachineAndGroupNames)
{
    // No machine rows are written in this test. The choices come from the attribute rows
    // themselves.
    attribute(QStringLiteral("m1"), QStringLiteral("Colour"), QStringLiteral("red"));
    attribute(QStringLiteral("m2"), QStringLiteral(" colour"), QStringLiteral("RED"));
    attribute(QStringLiteral("m2"), QStringLiteral("COLOUR"), QStringLiteral(" Blue "));
    // A name of blanks is dropped together with its value, so x appears nowhere.
    attribute(QStringLiteral("m2"), QStringLiteral("  "), QStringLiteral("x"));
    attribute(QStringLiteral("m3"), QStringLiteral("bed"), QString());
    groupAttribute(QStringLiteral("G1"), QStringLiteral("Voltage"));
    // The group's BED joins the machine's bed and the machine's spelling is kept. Voltage is known
    // only to the group and gets an entry with no values.
    groupAttribute(QStringLiteral("G1"), QStringLiteral("BED"));
    QList<CMachineAttributeChoice> choices;
    QString error;
    ASSERT_TRUE(MachineAttributeChoices(*db, choices, error)) << error.toStdString();
    QStringList lines;
    for (const CMachineAttributeChoice &choice : choices)
        lines.append(choice.Name + QLatin1Char(':') + choice.Values.join(QLatin1Char(',')));
    // The value spelled as first read depends on the database's row order; there is one.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("bed:"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Colour:Blue,"))
                || lines.at(1).startsWith(QStringLiteral("colour:Blue,")))
        << lines.at(1).toStdString();
    // section() takes everything after the first comma, so a third value would make this
    // comparison fail too. The case is dropped because either red or RED may have been read first.
    EXPECT_EQ(lines.at(1).section(QLatin1Char(','), 1).toLower(), QStringLiteral("red"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Voltage:"));
    // A name without values gives an empty array in the JSON and not a missing key.
    EXPECT_EQ(choices.at(2).ToJson(), (QJsonObject{{"name", "Voltage"}, {"values", QJsonArray()}}));
}

TEST_P(Matching, AStatusChangeIsCheckedAndWrittenWithItsHistoryAsOneUnit)
{
    machine(QStringLiteral("m1"), QStringLiteral("Lathe"));
    const QString longReason(501, QLatin1Char('r'));
    // The cases run in this order on m1, and stored is the status after each one. That is why
    // "Reserved" without a reason is refused while the machine is Offline. The reason is measured
    // without its outer blanks: 500 characters with a blank on each side make 502 and still pass.
    const struct
    {
        const char *what;
        QString status;
        QString reason;
        // SetStatus answers 0 when the status was changed, 1 when there is no such machine, 2 when
        // the change is refused and 3 when the database fails.
        int result;
        QString message;
        QString stored;
    } cases[] = {
        {"an unknown word", "Broken", "x", 2, "A machine is Online, Offline or Reserved.", "Online"},
        {"the same status", " online ", "", 2, "The machine is online already.", "Online"},
        {"offline without a reason", "Offline", "   ", 2, "Say why the machine is offline.", "Online"},
        {"a long reason", "Offline", longReason, 2, "The reason is 501 characters; the limit is 500.", "Online"},
        {"offline with a reason", " oFFline ", "  belt broke ", 0, "", "Offline"},
        {"reserved without a reason", "Reserved", "", 2, "Say what the machine is reserved for.", "Offline"},
        {"a reason of 500 with blanks", "Reserved", QStringLiteral(" %1 ").arg(QString(500, QLatin1Char('r'))), 0, "",
         "Reserved"},
        {"online without a reason", "ONLINE", "", 0, "", "Online"},
    };
    // Counts the accepted changes, which is the number of history rows expected after each case. A
    // refused change must not add one.
    int changes = 0;
    int minute = 0;
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        QString message;
        // Each case gets a later minute, 08:01, 08:02 and so on, so the order of the history is
        // certain when it is read below. The number is padded to two digits to keep the time well
        // formed.
        const QString at = QStringLiteral("2024-05-01T08:%1:00Z").arg(++minute, 2, 10, QLatin1Char('0'));
        const int result = CDBAccess_Machines::SetStatus(*db, QStringLiteral("m1"), item.status, item.reason,
                                                         QStringLiteral(" ann "), at, message);
        EXPECT_EQ(result, item.result) << message.toStdString();
        // The message is compared only for refusals. What it holds after a change is left open.
        if (item.result != 0) {
            EXPECT_EQ(message, item.message);
        }
        changes += result == 0 ? 1 : 0;
        EXPECT_EQ(value(QStringLiteral("SELECT Status FROM VL_Machines WHERE ID = 'm1'")), item.stored);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineStatusHistory")), QString::number(changes));
    }
    QString message;
    // The change asked for is valid in itself, so the answer 1 can only be about the machine.
    EXPECT_EQ(CDBAccess_Machines::SetStatus(*db, QStringLiteral("m9"), QStringLiteral("Offline"), QStringLiteral("x"),
                                            QString(), MatchAdded, message),
              1);

    // A history insert that fails leaves the status as it was.
    FailingConnection faulty(*db);
    faulty.failOn(QStringLiteral("INSERT INTO VL_MachineStatusHistory"));
    // m1 is Online after the cases, so Offline with a reason passes the checks and the call gets
    // as far as the history insert.
    EXPECT_EQ(CDBAccess_Machines::SetStatus(faulty, QStringLiteral("m1"), QStringLiteral("Offline"),
                                            QStringLiteral("x"), QString(), MatchAdded, message),
              3);
    EXPECT_TRUE(message.startsWith(QStringLiteral("writing the status history: "))) << message.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM VL_Machines WHERE ID = 'm1'")), QStringLiteral("Online"));

    QList<CDBRecord_MachineStatusChange> history;
    int total = -1;
    QString error;
    ASSERT_TRUE(CDBAccess_MachineStatusHistory::ListByMachine(*db, QStringLiteral("m1"), 100, history, total, error));
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(total, 3);
    // The newest comes first, so the last entry is the first change made. The user was given as "
    // ann " and is stored without the blanks, like the reason.
    const CDBRecord_MachineStatusChange &first = history.last();
    EXPECT_EQ(first.Status, QStringLiteral("Offline"));
    EXPECT_EQ(first.PreviousStatus, QStringLiteral("Online"));
    EXPECT_EQ(first.Reason, QStringLiteral("belt broke"));
    EXPECT_EQ(first.UserName, QStringLiteral("ann"));
    // The newest change is the return to Online, which was made without a reason.
    EXPECT_EQ(history.first().Reason, QString());
    // QJsonObject gives its keys in sorted order, so this list is alphabetical. It also shows that
    // the JSON has no other keys.
    EXPECT_EQ(first.ToJson().keys(),
              (QStringList{"dateAdded", "id", "machineId", "previousStatus", "reason", "status", "userName"}));
}

TEST_P(Matching, TheHistoryComesNewestFirstWithinItsLimit)
{
    // h1 and h2 share the date in May, and h3 to h5 follow on the 3rd to 5th of June. The shared
    // date leaves the ID to decide between the first two.
    for (int row = 1; row <= 5; ++row)
        run(QStringLiteral("INSERT INTO VL_MachineStatusHistory (ID, MachineID, Status, PreviousStatus, Reason, "
                           "UserName, DateAdded) VALUES (?, 'm1', 'Offline', 'Online', '', '', ?)"),
            {QStringLiteral("h%1").arg(row), row <= 2 ? MatchAdded : QStringLiteral("2024-06-0%1T00:00:00Z").arg(row)});
    // A limit below 1 is raised to 1, so a caller always gets the newest change if there is one.
    // In the full list h2 stands before h1: rows of the same date come by ID downwards.
    const struct
    {
        int limit;
        QStringList ids;
    } cases[] = {
        {0, {"h5"}},
        {-4, {"h5"}},
        {2, {"h5", "h4"}},
        {5000, {"h5", "h4", "h3", "h2", "h1"}},
    };
    for (const auto &item : cases) {
        QList<CDBRecord_MachineStatusChange> history;
        int total = -1;
        QString error;
        ASSERT_TRUE(CDBAccess_MachineStatusHistory::ListByMachine(*db, QStringLiteral("m1"), item.limit, history, total,
                                                                  error));
        QStringList ids;
        for (const CDBRecord_MachineStatusChange &change : history)
            ids.append(change.ID);
        EXPECT_EQ(ids, item.ids) << item.limit;
        // The total is that of the whole history, even when the limit lets only one row through.
        EXPECT_EQ(total, 5);
    }
    QList<CDBRecord_MachineStatusChange> none;
    int total = -1;
    QString error;
    // A machine without history is no error: the call succeeds and sets the total to 0.
    ASSERT_TRUE(CDBAccess_MachineStatusHistory::ListByMachine(*db, QStringLiteral("m2"), 100, none, total, error));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(total, 0);
    ASSERT_TRUE(CDBAccess_MachineStatusHistory::DeleteByMachine(*db, QStringLiteral("m1"), error));
    EXPECT_EQ(CDBAccess_MachineStatusHistory::CountByMachine(*db, QStringLiteral("m1"), error), 0);
}
