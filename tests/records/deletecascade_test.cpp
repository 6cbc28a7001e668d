// The deletion cascade at the data layer: its steps and the consequences' steps held against the
// references of the table descriptions both ways; and on each backend, each owner key's
// dependants deleted, detached or kept, a failure at the last step that changes nothing, a
// record that is not there, a job's assemblies settled after they leave it, main suppliers
// chosen again, and the templates that made a deleted part gone with everything of theirs.

#include "recordserver.h"
#include "server/db/tabledescription.h"
#include "server/production/jobwaste.h"
#include "server/records/deletecascade.h"
#include "server/records/deleteconsequences.h"
#include "server/records/maincollections.h"
#include "support/backendtest.h"
#include "support/failingconnection.h"
#include "support/seeding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

using testsupport::BackendDbTest;
using testsupport::FailingConnection;

namespace {

// What the check sees of a step of either list: the owner keys it applies to and the columns
// it follows.
struct FollowingStep
{
    int Number = 0;
    QStringList Owners;
    QList<CDeleteStepReference> References;
};

QList<FollowingStep> OfCascade()
{
    QList<FollowingStep> steps;
    for (const CCascadeStep &step : CascadeSteps())
        steps.append({step.Number, step.Owners, step.References});
    return steps;
}

QList<FollowingStep> OfConsequences()
{
    QList<FollowingStep> steps;
    for (const CDeleteStep &step : DeleteSteps())
        steps.append({step.Number, step.Owners, QList<CDeleteStepReference>{step.Reference} + step.Also});
    return steps;
}

QStringList MainKeys()
{
    QStringList keys;
    forEachMainCollection(
        [&keys](auto, const QString &, const QString &jsonKey, const QString &) { keys.append(jsonKey); });
    return keys;
}

// A column of a description that names main records: by a reference (with its rule) or as the
// owner's ID column.
struct Followed
{
    QString Table;
    QString Column;
    QStringList Keys; // the main collections it names
    bool NeedsStep = true;
};

QList<Followed> FollowedColumns(const QList<CDBTableDescription> &tables, const QStringList &mainKeys)
{
    QList<Followed> columns;
    for (const CDBTableDescription &table : tables) {
        for (const CDBReference &reference : table.References) {
            if (mainKeys.contains(reference.Collection))
                columns.append(
                    {table.Name(), reference.Column, {reference.Collection}, reference.OnDelete != CDBOnDelete::Keep});
        }
        QStringList owners;
        for (const QString &owner : table.Owner.Tables) {
            if (mainKeys.contains(owner))
                owners.append(owner);
        }
        if (!owners.isEmpty())
            columns.append({table.Name(), table.Owner.IdColumn, owners, true});
    }
    return columns;
}

// What does not hold between the steps and the descriptions: a step that names a column no
// description follows for a key it runs for, or one whose rule keeps its rows; a column that
// changes when a main record goes, for a key no step of the list follows it for. exempt holds
// "table.column key" texts the list is known to leave alone.
QStringList Mismatches(const QList<CDBTableDescription> &tables, const QStringList &mainKeys,
                       const QList<FollowingStep> &steps, const QSet<QString> &exempt = {})
{
    const QList<Followed> columns = FollowedColumns(tables, mainKeys);
    QStringList found;
    for (const FollowingStep &step : steps) {
        for (const CDeleteStepReference &reference : step.References) {
            const auto named = std::find_if(columns.cbegin(), columns.cend(), [&](const Followed &column) {
                return column.Table == reference.Table && column.Column == reference.Column
                       && std::any_of(column.Keys.cbegin(), column.Keys.cend(),
                                      [&](const QString &key) { return step.Owners.contains(key); });
            });
            if (named == columns.cend())
                found.append(QStringLiteral("step %1 names %2.%3, which describes no reference for its keys")
                                 .arg(step.Number)
                                 .arg(reference.Table, reference.Column));
            else if (!named->NeedsStep)
                found.append(QStringLiteral("step %1 changes %2.%3, whose rows are kept")
                                 .arg(step.Number)
                                 .arg(reference.Table, reference.Column));
        }
    }
    for (const Followed &column : columns) {
        if (!column.NeedsStep)
            continue;
        for (const QString &key : column.Keys) {
            const QString name = QStringLiteral("%1.%2 %3").arg(column.Table, column.Column, key);
            const bool stepped = std::any_of(steps.cbegin(), steps.cend(), [&](const FollowingStep &step) {
                return step.Owners.contains(key)
                       && std::any_of(step.References.cbegin(), step.References.cend(),
                                      [&](const CDeleteStepReference &reference) {
                                          return reference.Table == column.Table && reference.Column == column.Column;
                                      });
            });
            if (!stepped && !exempt.contains(name))
                found.append(QStringLiteral("%1: no step").arg(name));
        }
    }
    return found;
}

CDBTableDescription Described(const char *name, const QList<CDBReference> &references, const QStringList &owners = {})
{
    CDBTableDescription table;
    table.Table.Name = QString::fromLatin1(name);
    table.References = references;
    if (!owners.isEmpty())
        table.Owner = {owners, QString(), QStringLiteral("OwnerID"), QStringLiteral("belongs")};
    return table;
}

CDBReference Reference(const char *column, const char *collection, CDBOnDelete onDelete)
{
    CDBReference reference{QString::fromLatin1(column), QString::fromLatin1(collection), false};
    reference.OnDelete = onDelete;
    return reference;
}

} // namespace

// A job keeps no attribute filters of its own: the rows with its owner key are an assembly's.
// The consequences say nothing of a template's own list of what it makes, nor of the material
// its expected waste loses.
TEST(DeleteSteps, EachListFollowsEveryReferenceAndNamesNoOther)
{
    const QStringList keys = MainKeys();
    ASSERT_EQ(keys.size(), 19);
    const QString jobFilters = QStringLiteral("VL_JobAttributes.AssemblyID jobs");
    EXPECT_EQ(Mismatches(TableDescriptions(), keys, OfCascade(), {jobFilters}), QStringList());
    EXPECT_EQ(Mismatches(TableDescriptions(), keys, OfConsequences(),
                         {jobFilters, QStringLiteral("VL_AssemblyTemplateOutputs.TemplateID assemblyTemplates"),
                          QStringLiteral("VL_TemplateWaste.PartID parts")}),
              QStringList());

    // The cascade's steps run in their numbers' order, each once.
    int last = 0;
    for (const CCascadeStep &step : CascadeSteps()) {
        EXPECT_EQ(step.Number, last + 1);
        EXPECT_FALSE(step.Label.isEmpty());
        last = step.Number;
    }
}

// The check itself, on a small made-up schema: what it must find and what it must let pass.
TEST(DeleteSteps, TheCheckFindsAForgottenReferenceAndAStrayStep)
{
    const QStringList keys = {QStringLiteral("parts"), QStringLiteral("products")};
    const QList<CDBTableDescription> tables = {
        Described("VL_Lines",
                  {Reference("PartID", "parts", CDBOnDelete::Delete),
                   Reference("ProductID", "products", CDBOnDelete::Keep),
                   Reference("VariantID", "productVariants", CDBOnDelete::Delete)},
                  {QStringLiteral("products")}),
    };
    const FollowingStep byPart{1, {QStringLiteral("parts")}, {{QStringLiteral("VL_Lines"), QStringLiteral("PartID")}}};
    const FollowingStep byOwner{2,
                                {QStringLiteral("products")},
                                {{QStringLiteral("VL_Lines"), QStringLiteral("OwnerID")}}};
    const struct
    {
        const char *what;
        QList<FollowingStep> steps;
        QStringList found;
    } cases[] = {
        {"every column followed", {byPart, byOwner}, {}},
        {"a reference without a step", {byOwner}, {"VL_Lines.PartID parts: no step"}},
        {"an owner without a step", {byPart}, {"VL_Lines.OwnerID products: no step"}},
        {"a step of a column nothing describes",
         {byPart, byOwner, {3, {QStringLiteral("parts")}, {{QStringLiteral("VL_Lines"), QStringLiteral("Notes")}}}},
         {"step 3 names VL_Lines.Notes, which describes no reference for its keys"}},
        {"a step for a key the reference does not name",
         {byPart, byOwner, {3, {QStringLiteral("products")}, {{QStringLiteral("VL_Lines"), QStringLiteral("PartID")}}}},
         {"step 3 names VL_Lines.PartID, which describes no reference for its keys"}},
        {"a step that changes rows the rule keeps",
         {byPart,
          byOwner,
          {3, {QStringLiteral("products")}, {{QStringLiteral("VL_Lines"), QStringLiteral("ProductID")}}}},
         {"step 3 changes VL_Lines.ProductID, whose rows are kept"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Mismatches(tables, keys, c.steps), c.found);
    }
}

// A key that differs only in case, an empty one, and the keys whose records nothing names run
// no statement.
TEST(DeleteSteps, KeysOfNoStepRunNoStatement)
{
    for (const char *key : {"Parts", "", "manufacturerPartNumbers", "PRODUCTS", "part"}) {
        SCOPED_TRACE(key);
        FailingConnection fake; // every statement of a stand-alone fake fails
        QString error;
        EXPECT_TRUE(DeleteDependents(fake, QString::fromLatin1(key), QStringLiteral("X1"), error));
        EXPECT_TRUE(fake.statements.isEmpty());
        EXPECT_TRUE(error.isEmpty());
    }
}

// Keys go at once only where that is the same as one by one: each has its steps, each step found
// has a statement for many keys, and no step of the kind names a row of its own table.
TEST(DeleteSteps, KeysGoAtOnceOnlyWhereThatIsTheSameAsOneByOne)
{
    const QStringList keys{QStringLiteral("A"), QStringLiteral("B")};
    const struct
    {
        const char *what;
        const char *ownTable;
        QHash<QString, QSet<int>> steps;
        bool atOnce;
    } cases[] = {
        {"lots, history and suppliers", "VL_Parts", {{"A", {45, 46}}, {"B", {9}}}, true},
        {"nothing to take", "VL_Parts", {{"A", {}}, {"B", {}}}, true},
        {"the templates and assemblies of one", "VL_Parts", {{"A", {45}}, {"B", {41}}}, false},
        {"a key not looked up", "VL_Parts", {{"A", {45}}}, false},
        {"a step names the kind's own rows", "VL_StockMovements", {{"A", {}}, {"B", {}}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CascadeRunsAtOnce(QStringLiteral("parts"), QString::fromLatin1(c.ownTable), keys, c.steps), c.atOnce);
    }
}

namespace {

using Columns = QList<QPair<const char *, const char *>>;

// One row: its table, its key and the columns that matter; every other column that takes no
// NULL gets an empty text, 0 or a date.
struct CascadeRow
{
    const char *table;
    const char *id;
    Columns columns = {};
};

// A row that keeps existing with one column emptied.
struct Emptied
{
    CascadeRow row;
    const char *column;
};

// One owner key: its record, the rows that go with it, the rows that stay as they are, and
// the rows that stay with a column emptied.
struct CascadeCase
{
    const char *ownerKey;
    CascadeRow record;
    QList<CascadeRow> gone;
    QList<CascadeRow> kept;
    QList<Emptied> emptied = {};
};

using Remover = int (*)(IDatabaseConnection &, const QString &, const QString &, QString &);
using RowDeleter = int (*)(IDatabaseConnection &, const QString &, QString &);
using StepsRemover = int (*)(IDatabaseConnection &, const QString &, const QString &, const QSet<int> *, QString &);

struct TypeDeletes
{
    Remover WithDependents;
    RowDeleter RowAlone;
    StepsRemover WithSteps;
};

const QHash<QString, TypeDeletes> &Deletes()
{
    static const QHash<QString, TypeDeletes> deletes = [] {
        QHash<QString, TypeDeletes> all;
        forEachMainCollection([&all](auto collection, const QString &, const QString &jsonKey, const QString &) {
            using A = typename decltype(collection)::Access;
            all.insert(jsonKey, {&DeleteWithDependents<A>, &A::Delete, &DeleteWithDependents<A>});
        });
        return all;
    }();
    return deletes;
}

const QList<CascadeCase> &CascadeCases();

class Cascade : public BackendDbTest
{
protected:
    // Empties every table the cases put rows in, but those named.
    void clear(const QStringList &except = {})
    {
        QSet<QString> tables;
        for (const CascadeCase &c : CascadeCases()) {
            for (const CascadeRow &row : QList<CascadeRow>{c.record} + c.gone + c.kept)
                tables.insert(QString::fromLatin1(row.table));
            for (const Emptied &row : c.emptied)
                tables.insert(QString::fromLatin1(row.row.table));
        }
        for (const QString &table : std::as_const(tables)) {
            if (!except.contains(table))
                run(QStringLiteral("DELETE FROM %1").arg(table));
        }
    }

    void insert(const CascadeRow &row)
    {
        const QString table = QString::fromLatin1(row.table);
        // The columns named after the key, so that one of them may replace it.
        recordstest::Row columns{{DescribedTable(table).KeyColumn(), QString::fromLatin1(row.id)}};
        for (const auto &pair : row.columns)
            columns.prepend({QString::fromLatin1(pair.first), QString::fromUtf8(pair.second)});
        const QPair<QString, QVariantList> statement = recordstest::describedInsert(table, columns);
        run(statement.first, statement.second);
    }

    bool exists(const CascadeRow &row)
    {
        const QString table = QString::fromLatin1(row.table);
        return value(
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, DescribedTable(table).KeyColumn()),
                   {QString::fromLatin1(row.id)})
               == QLatin1String("1");
    }

    QString column(const CascadeRow &row, const char *name)
    {
        const QString table = QString::fromLatin1(row.table);
        return value(QStringLiteral("SELECT COALESCE(%1, '') FROM %2 WHERE %3 = ?")
                         .arg(QString::fromLatin1(name), table, DescribedTable(table).KeyColumn()),
                     {QString::fromLatin1(row.id)});
    }

    void insertAll(const CascadeCase &c)
    {
        insert(c.record);
        for (const CascadeRow &row : c.gone)
            insert(row);
        for (const CascadeRow &row : c.kept)
            insert(row);
        for (const Emptied &row : c.emptied)
            insert(row.row);
    }

    // Every row of the case as it was put in.
    void expectUntouched(const CascadeCase &c)
    {
        EXPECT_TRUE(exists(c.record));
        for (const CascadeRow &row : c.gone + c.kept)
            EXPECT_TRUE(exists(row)) << row.table << " " << row.id;
        for (const Emptied &row : c.emptied)
            EXPECT_NE(column(row.row, row.column), QString()) << row.row.table << " " << row.row.id;
    }

    // The case's rows after its record's dependants went: gone, kept or emptied as it says.
    void expectDependantsTaken(const CascadeCase &c)
    {
        for (const CascadeRow &row : c.gone)
            EXPECT_FALSE(exists(row)) << row.table << " " << row.id;
        for (const CascadeRow &row : c.kept)
            EXPECT_TRUE(exists(row)) << row.table << " " << row.id;
        for (const Emptied &row : c.emptied) {
            EXPECT_TRUE(exists(row.row)) << row.row.table << " " << row.row.id;
            EXPECT_EQ(column(row.row, row.column), QString()) << row.row.table << " " << row.row.id;
        }
    }

    int remove(const QString &ownerKey, const QString &id, QString &error)
    {
        return Deletes().value(ownerKey).WithDependents(*db, ownerKey, id, error);
    }
};

} // namespace

TEST_P(Cascade, EachOwnerKeyTakesItsDependantsAndLeavesTheRest)
{
    for (const CascadeCase &c : CascadeCases()) {
        SCOPED_TRACE(c.ownerKey);
        clear();
        insertAll(c);
        QString error;
        ASSERT_EQ(remove(QString::fromLatin1(c.ownerKey), QString::fromLatin1(c.record.id), error),
                  CascadeResult::Deleted)
            << error.toStdString();
        EXPECT_FALSE(exists(c.record));
        expectDependantsTaken(c);
    }
}

// Only the steps that find rows of the record run: they take, keep and empty what all of them
// do. A record that nothing names finds no step. The cascade adds no row that a step finds for
// any other record its rows name (what a delete of several records relies on when it looks up
// all keys' steps before the first), and an ID of no record finds nothing.
TEST_P(Cascade, TheStepsThatFindRowsTakeWhatAllStepsTake)
{
    for (const CascadeCase &c : CascadeCases()) {
        SCOPED_TRACE(c.ownerKey);
        const QString ownerKey = QString::fromLatin1(c.ownerKey);
        const QString id = QString::fromLatin1(c.record.id);
        clear();
        insert(c.record);
        QHash<QString, QSet<int>> found;
        QString error;
        ASSERT_TRUE(StepsWithRows(*db, ownerKey, {id}, found, error)) << error.toStdString();
        EXPECT_EQ(found, (QHash<QString, QSet<int>>{{id, {}}}));

        // The other records the case's rows name (or any value of theirs).
        QStringList others = {QStringLiteral("NOPE")};
        QList<CascadeRow> rows = c.gone + c.kept;
        for (const Emptied &row : c.emptied)
            rows.append(row.row);
        for (const CascadeRow &row : rows) {
            insert(row);
            for (const auto &column : row.columns) {
                const QString value = QString::fromUtf8(column.second);
                if (value != id && !others.contains(value))
                    others.append(value);
            }
        }
        ASSERT_TRUE(StepsWithRows(*db, ownerKey, QStringList{id} + others, found, error)) << error.toStdString();
        const QHash<QString, QSet<int>> before = found;
        EXPECT_EQ(before.value(id).isEmpty(), c.gone.isEmpty() && c.emptied.isEmpty());
        EXPECT_EQ(before.value(QStringLiteral("NOPE")), QSet<int>());
        const QSet<int> steps = before.value(id);
        ASSERT_EQ(Deletes().value(ownerKey).WithSteps(*db, ownerKey, id, &steps, error), CascadeResult::Deleted)
            << error.toStdString();
        EXPECT_FALSE(exists(c.record));
        expectDependantsTaken(c);
        ASSERT_TRUE(StepsWithRows(*db, ownerKey, others, found, error)) << error.toStdString();
        for (const QString &other : std::as_const(others))
            EXPECT_TRUE(before.value(other).contains(found.value(other))) << other.toStdString();
    }

    // A picture of a product under the part's ID: the pictures' step is asked to look, no other.
    clear();
    insert({"VL_Parts", "P1"});
    insert({"VL_Images", "RI", {{"OwnerTable", "products"}, {"OwnerID", "P1"}}});
    QHash<QString, QSet<int>> found;
    QString error;
    ASSERT_TRUE(StepsWithRows(*db, QStringLiteral("parts"), {QStringLiteral("P1")}, found, error))
        << error.toStdString();
    EXPECT_EQ(found.value(QStringLiteral("P1")), QSet<int>{1});
    EXPECT_EQ(Deletes()
                  .value(QStringLiteral("parts"))
                  .WithSteps(*db, QStringLiteral("parts"), QStringLiteral("P1"), &found[QStringLiteral("P1")], error),
              CascadeResult::Deleted)
        << error.toStdString();
    EXPECT_TRUE(exists({"VL_Images", "RI"}));
}

// The same steps for many records at once, each kind of row in one statement where a step can:
// the same rows go, stay and are emptied as when the record's dependants go alone, and an ID of
// no record beside it takes nothing.
TEST_P(Cascade, EachOwnerKeyTakesTheDependantsOfManyAtOnceAsOfOne)
{
    for (const CascadeCase &c : CascadeCases()) {
        SCOPED_TRACE(c.ownerKey);
        clear();
        insertAll(c);
        QString error;
        ASSERT_TRUE(DeleteDependentsOfIds(*db, QString::fromLatin1(c.ownerKey),
                                          {QStringLiteral("NOPE"), QString::fromLatin1(c.record.id)}, error))
            << error.toStdString();
        expectDependantsTaken(c);
        EXPECT_TRUE(DeleteDependentsOfIds(*db, QString::fromLatin1(c.ownerKey), {}, error)) << error.toStdString();
    }
}

// The last step that applies fails (its table is gone under the server): the row and every
// dependant stay as they were, and the error names the step.
TEST_P(Cascade, AFailureAtTheLastStepChangesNothing)
{
    const struct
    {
        const char *ownerKey;
        const char *droppedTable;
        const char *label;
    } cases[] = {
        {"parts", "VL_StockMovements", "deleting its stock history: "},
        {"products", "VL_PurchaseOrderLines", "taking it out of the purchase orders: "},
        {"machineAttributeGroups", "VL_MachineAttributes", "taking its attributes out of it: "},
    };
    QStringList dropped;
    for (const auto &failing : cases) {
        SCOPED_TRACE(failing.ownerKey);
        clear(dropped);
        const auto c = std::find_if(CascadeCases().cbegin(), CascadeCases().cend(), [&](const CascadeCase &each) {
            return QLatin1String(each.ownerKey) == QLatin1String(failing.ownerKey);
        });
        ASSERT_NE(c, CascadeCases().cend());
        CascadeCase kept = *c;
        // The rows of the dropped table cannot be looked at afterwards.
        const auto inDropped = [&](const CascadeRow &row) {
            return QLatin1String(row.table) == QLatin1String(failing.droppedTable);
        };
        kept.gone.erase(std::remove_if(kept.gone.begin(), kept.gone.end(), inDropped), kept.gone.end());
        kept.kept.erase(std::remove_if(kept.kept.begin(), kept.kept.end(), inDropped), kept.kept.end());
        kept.emptied.erase(std::remove_if(kept.emptied.begin(), kept.emptied.end(),
                                          [&](const Emptied &row) { return inDropped(row.row); }),
                           kept.emptied.end());
        insertAll(kept);
        dropped.append(QString::fromLatin1(failing.droppedTable));
        run(QStringLiteral("DROP TABLE %1").arg(dropped.last()));
        QString error;
        EXPECT_EQ(remove(QString::fromLatin1(failing.ownerKey), QString::fromLatin1(c->record.id), error),
                  CascadeResult::Failed);
        EXPECT_TRUE(error.startsWith(QLatin1String(failing.label))) << error.toStdString();
        expectUntouched(kept);
    }
}

// A record that is not there: NotThere, and nothing but the row's own delete was asked of the
// database.
TEST_P(Cascade, ARecordThatIsNotThereRunsNoStepOfTheCascade)
{
    for (auto type = Deletes().cbegin(); type != Deletes().cend(); ++type) {
        SCOPED_TRACE(type.key().toStdString());
        FailingConnection cascade(*db);
        QString error;
        EXPECT_EQ(type.value().WithDependents(cascade, type.key(), QStringLiteral("GONE"), error),
                  CascadeResult::NotThere);
        FailingConnection alone(*db);
        EXPECT_EQ(type.value().RowAlone(alone, QStringLiteral("GONE"), error), DBResult::NotFound);
        EXPECT_EQ(cascade.sqlTexts(), alone.sqlTexts());
    }
}

// A job's assemblies stay without a job and their own waste counts again: the job's entry that
// superseded it went with the job.
TEST_P(Cascade, DeletingAJobKeepsItsAssembliesAndSettlesTheirWaste)
{
    testsupport::SeedRows rows(*db, QStringLiteral("2020-01-01T00:00:00Z"));
    run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
        "('T1', '', 'Offcut', 'kg', '', '2020-01-01T00:00:00Z', '')");
    rows.job("J1", "Week");
    run("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, WholeUnits) VALUES "
        "('P1', 'Steel', '', '', '2020-01-01T00:00:00Z', 0)");
    testsupport::insertPartLots(*db, {{"L1", "P1", "10", "1.50", "2020-01-01T00:00:00Z"}});
    rows.assembly("A1", "Frames", "TA", "", "1", "Built", "J1");
    rows.assembly("A2", "Frames", "TA", "", "3", "Built", "J1");
    QString error;
    const QString stamp = QStringLiteral("2025-02-01T10:00:00.000Z");
    const auto entry = [&](const char *id, const char *ownerTable, const char *owner, const char *quantity) {
        CDBRecord_JobWaste e;
        e.ID = QLatin1String(id);
        e.OwnerTable = QLatin1String(ownerTable);
        e.OwnerID = QLatin1String(owner);
        e.WasteTypeID = QStringLiteral("T1");
        e.PartID = QStringLiteral("P1");
        e.Quantity = QLatin1String(quantity);
        e.DateAdded = stamp;
        return CDBAccess_JobWaste::AddEntry(*db, e, QString(), stamp, error);
    };
    ASSERT_EQ(entry("W1", "assemblies", "A1", "2"), WasteEntry::Done) << error.toStdString();
    ASSERT_EQ(entry("WJ", "jobs", "J1", "4"), WasteEntry::Done) << error.toStdString();
    const auto costs = [this] {
        return value("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'") + QLatin1Char(' ')
               + value("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A2'");
    };
    ASSERT_EQ(costs(), QStringLiteral("1.50 4.50")); // the job's entry shared 1 : 3, A1's own superseded

    ASSERT_EQ(remove(QStringLiteral("jobs"), QStringLiteral("J1"), error), CascadeResult::Deleted)
        << error.toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Jobs"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobWaste WHERE ID = 'WJ'"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT ID || ':' || COALESCE(JobID, '') FROM VL_Assemblies WHERE ID = 'A1'"),
              QStringLiteral("A1:"));
    EXPECT_EQ(value("SELECT ID || ':' || COALESCE(JobID, '') FROM VL_Assemblies WHERE ID = 'A2'"),
              QStringLiteral("A2:"));
    EXPECT_EQ(costs(), QStringLiteral("3.00 0.00"));
}

// A supplier's parts get their next supplier as the main one, or none; the others keep theirs.
TEST_P(Cascade, ASupplierGoneChoosesTheMainSuppliersAgain)
{
    for (const char *id : {"S1", "S2", "S3"})
        insert({"VL_Suppliers", id});
    insert({"VL_Parts", "P1", {{"SupplierID", "S1"}}});
    insert({"VL_Parts", "P2", {{"SupplierID", "S1"}}});
    insert({"VL_Parts", "P3", {{"SupplierID", "S3"}}});
    insert({"VL_PartSuppliers", "L1", {{"PartID", "P1"}, {"SupplierID", "S1"}}});
    insert({"VL_PartSuppliers", "L2", {{"PartID", "P1"}, {"SupplierID", "S2"}}});
    insert({"VL_PartSuppliers", "L3", {{"PartID", "P2"}, {"SupplierID", "S1"}}});
    insert({"VL_PartSuppliers", "L4", {{"PartID", "P3"}, {"SupplierID", "S1"}}});
    insert({"VL_PartSuppliers", "L5", {{"PartID", "P3"}, {"SupplierID", "S3"}}});
    QString error;
    ASSERT_EQ(remove(QStringLiteral("suppliers"), QStringLiteral("S1"), error), CascadeResult::Deleted)
        << error.toStdString();
    EXPECT_EQ(column({"VL_Parts", "P1"}, "SupplierID"), QStringLiteral("S2"));
    EXPECT_EQ(column({"VL_Parts", "P2"}, "SupplierID"), QString());
    EXPECT_EQ(column({"VL_Parts", "P3"}, "SupplierID"), QStringLiteral("S3"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_PartSuppliers WHERE SupplierID = 'S1'"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_PartSuppliers"), QStringLiteral("2"));
}

// Nothing of a template that made a deleted part is left; another template's rows and the
// built assembly of the template stay.
TEST_P(Cascade, APartTakesTheTemplatesThatMakeItWithEverythingOfTheirs)
{
    // Everything that belongs to or names the template t, keyed by ids.
    const auto of = [](const char *t, const std::array<const char *, 8> &ids) {
        return QList<CascadeRow>{
            {"VL_Images", ids[0], {{"OwnerTable", "assemblyTemplates"}, {"OwnerID", t}}},
            {"VL_AssemblyTemplateParts", ids[1], {{"TemplateID", t}, {"PartID", "BOLT"}}},
            {"VL_AssemblyTemplateOutputs", ids[2], {{"TemplateID", t}, {"PartID", "BOLT"}}},
            {"VL_AssemblyTemplateSubstitutes", ids[3], {{"TemplateID", t}, {"PartID", "BOLT"}, {"SubstituteID", "PIN"}}},
            {"VL_MachineRequirements", ids[4], {{"OwnerTable", "assemblyTemplates"}, {"OwnerID", t}}},
            {"VL_TemplateMachines", ids[5], {{"TemplateID", t}}},
            {"VL_TemplateWaste", ids[6], {{"TemplateID", t}}},
            {"VL_JobTemplateLines", ids[7], {{"JobTemplateID", "JT1"}, {"TemplateID", t}}},
        };
    };
    const QList<CascadeRow> gone = of("T1", {"I1", "TP1", "TO1", "TS1", "MR1", "TM1", "TW1", "JL1"});
    const QList<CascadeRow> kept = of("T2", {"I2", "TP2", "TO2", "TS2", "MR2", "TM2", "TW2", "JL2"});
    insert({"VL_Parts", "P1"});
    insert({"VL_AssemblyTemplates", "T1", {{"PartID", "P1"}}});
    insert({"VL_AssemblyTemplates", "T2", {{"PartID", "P2"}}});
    insert({"VL_Assemblies", "AB", {{"TemplateID", "T1"}, {"PartID", "P1"}, {"Status", "Built"}}});
    for (const CascadeRow &row : gone + kept)
        insert(row);
    QString error;
    ASSERT_EQ(remove(QStringLiteral("parts"), QStringLiteral("P1"), error), CascadeResult::Deleted)
        << error.toStdString();
    EXPECT_FALSE(exists({"VL_AssemblyTemplates", "T1"}));
    for (const CascadeRow &row : gone)
        EXPECT_FALSE(exists(row)) << row.table;
    EXPECT_TRUE(exists({"VL_AssemblyTemplates", "T2"}));
    for (const CascadeRow &row : kept)
        EXPECT_TRUE(exists(row)) << row.table;
    EXPECT_TRUE(exists({"VL_Assemblies", "AB"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Cascade, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

namespace {

// Each owner key's record is named by the rows that go or are emptied; the rows it keeps
// name it in a way no step follows, or name another record ("X" and the like).
// The catalogue.
QList<CascadeCase> CatalogueCases()
{
    return {
        {"parts",
         {"VL_Parts", "P1"},
         {{"VL_Images", "PI", {{"OwnerTable", "parts"}, {"OwnerID", "P1"}}},
          {"VL_Files", "PF", {{"OwnerTable", "parts"}, {"OwnerID", "P1"}}},
          {"VL_PartAttributes", "PA", {{"PartID", "P1"}}},
          {"VL_PartSuppliers", "PS", {{"PartID", "P1"}, {"SupplierID", "S9"}}},
          {"VL_AssemblyTemplateSubstitutes", "PSa", {{"TemplateID", "T9"}, {"PartID", "P1"}, {"SubstituteID", "Q"}}},
          {"VL_AssemblyTemplateSubstitutes", "PSb", {{"TemplateID", "T9"}, {"PartID", "Q"}, {"SubstituteID", "P1"}}},
          {"VL_PurchaseOrderLines", "PPO", {{"OrderID", "PO9"}, {"PartID", "P1"}, {"Received", "0"}}},
          // Unbuilt assemblies that make it or need it, with their lines.
          {"VL_Assemblies", "PAs", {{"PartID", "P1"}, {"Status", "Planned"}}},
          {"VL_AssemblyParts", "PAsP", {{"AssemblyID", "PAs"}, {"PartID", "Q"}}},
          {"VL_Assemblies", "PAn", {{"PartID", "Q"}, {"Status", "Reserved"}}},
          {"VL_AssemblyParts", "PAnP", {{"AssemblyID", "PAn"}, {"PartID", "P1"}}},
          // ... and everything else an assembly's own deletion takes.
          {"VL_JobMachines", "PAsM", {{"OwnerTable", "assemblies"}, {"OwnerID", "PAs"}}},
          {"VL_JobWaste", "PAsW", {{"OwnerTable", "assemblies"}, {"OwnerID", "PAs"}}},
          {"VL_Schedule", "PAnS", {{"OwnerTable", "assemblies"}, {"OwnerID", "PAn"}}},
          {"VL_JobAttributes", "PAnJ", {{"AssemblyID", "PAn"}, {"Kind", "Required"}}},
          {"VL_AssemblyTemplateParts", "PTP", {{"TemplateID", "T9"}, {"PartID", "P1"}}},
          {"VL_AssemblyTemplateOutputs", "PTO", {{"TemplateID", "T9"}, {"PartID", "P1"}}},
          {"VL_StockReservations", "PR", {{"PartID", "P1"}, {"OwnerTable", "assemblies"}, {"OwnerID", "A9"}}},
          {"VL_MachineRequirements", "PMR", {{"OwnerTable", "parts"}, {"OwnerID", "P1"}}},
          {"VL_ProductParts", "PPP", {{"ProductID", "PR9"}, {"PartID", "P1"}}},
          {"VL_PartInventory", "PL", {{"PartID", "P1"}}},
          {"VL_StockMovements", "PM", {{"PartID", "P1"}}}},
         {{"VL_Images", "XI", {{"OwnerTable", "parts"}, {"OwnerID", "X"}}},
          {"VL_Assemblies", "PAb", {{"PartID", "P1"}, {"Status", "Built"}}},
          {"VL_AssemblyParts", "PAbP", {{"AssemblyID", "PAb"}, {"PartID", "P1"}}},
          {"VL_Schedule", "PAbS", {{"OwnerTable", "assemblies"}, {"OwnerID", "PAb"}}},
          {"VL_JobAttributes", "PAbJ", {{"AssemblyID", "PAb"}, {"Kind", "Required"}}},
          {"VL_PurchaseOrderLines", "PPOr", {{"OrderID", "PO9"}, {"PartID", "P1"}, {"Received", "2"}}},
          {"VL_PartInventory", "XL", {{"PartID", "X"}}}},
         {{{"VL_JobWaste", "PW", {{"OwnerTable", "assemblies"}, {"OwnerID", "A9"}, {"PartID", "P1"}}}, "PartID"},
          {{"VL_TemplateWaste", "PTW", {{"TemplateID", "T9"}, {"PartID", "P1"}}}, "PartID"}}},
        {"products",
         {"VL_Products", "PR1"},
         {{"VL_Images", "RI", {{"OwnerTable", "products"}, {"OwnerID", "PR1"}}},
          {"VL_Files", "RF", {{"OwnerTable", "products"}, {"OwnerID", "PR1"}}},
          {"VL_ProductAttributes", "RA", {{"ProductID", "PR1"}}},
          {"VL_ProductParts", "RP", {{"ProductID", "PR1"}, {"PartID", "P9"}}},
          {"VL_ProductSuppliers", "RS", {{"ProductID", "PR1"}, {"SupplierID", "S9"}}},
          {"VL_ProductVariants", "RV", {{"ProductID", "PR1"}}},
          {"VL_ProductInventory", "RL", {{"ProductID", "PR1"}}},
          {"VL_ProductStockMovements", "RM", {{"ProductID", "PR1"}}},
          {"VL_ProductComponents", "RC", {{"ProductID", "PR1"}, {"ComponentID", "PR9"}}},
          {"VL_ProductComponents", "RCo", {{"ProductID", "PR9"}, {"ComponentID", "PR1"}}},
          {"VL_CustomerOrderLines", "RCL", {{"OrderID", "CO-open"}, {"ProductID", "PR1"}}},
          {"VL_PurchaseOrderLines", "RPL", {{"OrderID", "PO-open"}, {"ProductID", "PR1"}, {"Received", "0"}}}},
         {{"VL_CustomerOrders", "CO-shipped", {{"Status", "Shipped"}}},
          {"VL_CustomerOrderLines", "RCLs", {{"OrderID", "CO-shipped"}, {"ProductID", "PR1"}}},
          {"VL_CustomerOrderLines", "RCLp", {{"OrderID", "CO-open"}, {"ProductID", "PR1"}, {"Shipped", "2"}}},
          {"VL_PurchaseOrders", "PO-received", {{"Status", "Received"}}},
          {"VL_PurchaseOrderLines", "RPLr", {{"OrderID", "PO-received"}, {"ProductID", "PR1"}, {"Received", "0"}}},
          {"VL_PurchaseOrders", "PO-closed", {{"Status", "Closed"}}},
          {"VL_PurchaseOrderLines", "RPLc", {{"OrderID", "PO-closed"}, {"ProductID", "PR1"}, {"Received", "0"}}},
          {"VL_AssemblyTemplates", "RT", {{"PartID", "P9"}, {"ProductID", "PR1"}}},
          {"VL_ProductVariants", "XV", {{"ProductID", "X"}}}}},
        {"assemblyTemplates",
         {"VL_AssemblyTemplates", "T1", {{"PartID", "P9"}}},
         {{"VL_Images", "TI", {{"OwnerTable", "assemblyTemplates"}, {"OwnerID", "T1"}}},
          {"VL_AssemblyTemplateParts", "TP", {{"TemplateID", "T1"}}},
          {"VL_MachineRequirements", "TR", {{"OwnerTable", "assemblyTemplates"}, {"OwnerID", "T1"}}},
          {"VL_TemplateMachines", "TM", {{"TemplateID", "T1"}}},
          {"VL_TemplateWaste", "TW", {{"TemplateID", "T1"}}},
          {"VL_JobTemplateLines", "TJ", {{"JobTemplateID", "JT9"}, {"TemplateID", "T1"}}},
          {"VL_AssemblyTemplateOutputs", "TO", {{"TemplateID", "T1"}}},
          {"VL_AssemblyTemplateSubstitutes", "TS", {{"TemplateID", "T1"}}}},
         {{"VL_Assemblies", "TA", {{"TemplateID", "T1"}, {"Status", "Planned"}}},
          {"VL_MachineRequirements", "XR", {{"OwnerTable", "parts"}, {"OwnerID", "T1"}}}}},
        {"customers",
         {"VL_Customers", "C1"},
         {{"VL_Files", "CF", {{"OwnerTable", "customers"}, {"OwnerID", "C1"}}},
          {"VL_Addresses", "CA", {{"OwnerTable", "customers"}, {"OwnerID", "C1"}}},
          {"VL_Contacts", "CC", {{"OwnerTable", "customers"}, {"OwnerID", "C1"}}}},
         {{"VL_Addresses", "XA", {{"OwnerTable", "suppliers"}, {"OwnerID", "C1"}}}},
         {{{"VL_CustomerOrders", "CO", {{"CustomerID", "C1"}}}, "CustomerID"}}},
        {"manufacturers",
         {"VL_Manufacturers", "M1"},
         {{"VL_Files", "MF", {{"OwnerTable", "manufacturers"}, {"OwnerID", "M1"}}},
          {"VL_Addresses", "MA", {{"OwnerTable", "manufacturers"}, {"OwnerID", "M1"}}},
          {"VL_Contacts", "MC", {{"OwnerTable", "manufacturers"}, {"OwnerID", "M1"}}}},
         {},
         {{{"VL_Parts", "MP", {{"ManufacturerID", "M1"}}}, "ManufacturerID"},
          {{"VL_Machines", "MM", {{"ManufacturerID", "M1"}}}, "ManufacturerID"}}},
        {"suppliers",
         {"VL_Suppliers", "S1"},
         {{"VL_Addresses", "SA", {{"OwnerTable", "suppliers"}, {"OwnerID", "S1"}}},
          {"VL_Contacts", "SC", {{"OwnerTable", "suppliers"}, {"OwnerID", "S1"}}},
          {"VL_ProductSuppliers", "SR", {{"ProductID", "PR9"}, {"SupplierID", "S1"}}},
          {"VL_PartSuppliers", "SP", {{"PartID", "P9"}, {"SupplierID", "S1"}}}},
         {{"VL_ProductSuppliers", "XR", {{"ProductID", "PR9"}, {"SupplierID", "X"}}}},
         {{{"VL_PurchaseOrders", "SO", {{"SupplierID", "S1"}}}, "SupplierID"}}},
    };
}

// Production, machines, orders and the groups.
QList<CascadeCase> OtherCases()
{
    return {
        {"assemblies",
         {"VL_Assemblies", "A1", {{"Status", "Planned"}}},
         {{"VL_JobMachines", "AM", {{"OwnerTable", "assemblies"}, {"OwnerID", "A1"}}},
          {"VL_JobWaste", "AW", {{"OwnerTable", "assemblies"}, {"OwnerID", "A1"}}},
          {"VL_Schedule", "AS", {{"OwnerTable", "assemblies"}, {"OwnerID", "A1"}}},
          {"VL_StockReservations", "AR", {{"OwnerTable", "assemblies"}, {"OwnerID", "A1"}}},
          {"VL_AssemblyParts", "AP", {{"AssemblyID", "A1"}}},
          {"VL_AssemblyOutputs", "AO", {{"AssemblyID", "A1"}}},
          {"VL_JobAttributes", "AJ", {{"AssemblyID", "A1"}, {"Kind", "Required"}}}},
         {{"VL_JobMachines", "XM", {{"OwnerTable", "jobs"}, {"OwnerID", "A1"}}},
          {"VL_Schedule", "XS", {{"OwnerTable", "assemblies"}, {"OwnerID", "X"}}}}},
        {"jobs",
         {"VL_Jobs", "J1"},
         {{"VL_JobMachines", "JM", {{"OwnerTable", "jobs"}, {"OwnerID", "J1"}}},
          {"VL_JobWaste", "JW", {{"OwnerTable", "jobs"}, {"OwnerID", "J1"}}},
          {"VL_Schedule", "JS", {{"OwnerTable", "jobs"}, {"OwnerID", "J1"}}}},
         {{"VL_JobMachines", "XJ", {{"OwnerTable", "assemblies"}, {"OwnerID", "J1"}}}}},
        {"jobTemplates",
         {"VL_JobTemplates", "JT1"},
         {{"VL_JobTemplateLines", "JL", {{"JobTemplateID", "JT1"}, {"TemplateID", "T9"}}}},
         {{"VL_JobTemplateLines", "XL", {{"JobTemplateID", "X"}, {"TemplateID", "JT1"}}}}},
        {"machines",
         {"VL_Machines", "MA1"},
         {{"VL_Schedule", "MS", {{"OwnerTable", "assemblies"}, {"OwnerID", "A9"}, {"MachineID", "MA1"}}},
          {"VL_JobMachines", "MJ", {{"OwnerTable", "assemblies"}, {"OwnerID", "A9"}, {"MachineID", "MA1"}}},
          {"VL_MachineAttributes", "MT", {{"MachineID", "MA1"}}},
          {"VL_MachineStatusHistory", "MH", {{"MachineID", "MA1"}}}},
         {{"VL_MachineAttributes", "XT", {{"MachineID", "X"}}}}},
        {"machineGroups",
         {"VL_MachineGroups", "G1"},
         {{"VL_MachineGroupAttributes", "GA", {{"GroupID", "G1"}}}},
         {},
         {{{"VL_Machines", "GM", {{"GroupID", "G1"}}}, "GroupID"}}},
        {"wasteTypes",
         {"VL_WasteTypes", "W1"},
         {{"VL_TemplateWaste", "WT", {{"TemplateID", "T9"}, {"WasteTypeID", "W1"}}},
          {"VL_JobWaste", "WJ", {{"OwnerTable", "assemblies"}, {"OwnerID", "A9"}, {"WasteTypeID", "W1"}}}},
         {{"VL_JobWaste", "XJ", {{"OwnerTable", "assemblies"}, {"OwnerID", "A9"}, {"WasteTypeID", "X"}}}}},
        {"customerOrders",
         {"VL_CustomerOrders", "CO1"},
         {{"VL_CustomerOrderLines", "OL", {{"OrderID", "CO1"}}},
          {"VL_CustomerShipments", "OS", {{"OrderID", "CO1"}}},
          {"VL_CustomerShipmentLines", "OSL", {{"OrderID", "CO1"}, {"ShipmentID", "OS"}}},
          {"VL_CustomerReturns", "OR", {{"OrderID", "CO1"}, {"ShipmentID", "OS"}}},
          {"VL_CustomerReturnLines", "ORL", {{"OrderID", "CO1"}, {"ReturnID", "OR"}}},
          {"VL_StockReservations", "OPR", {{"OwnerTable", "customerOrders"}, {"OwnerID", "CO1"}}},
          {"VL_ProductReservations", "ORR", {{"OwnerTable", "customerOrders"}, {"OwnerID", "CO1"}}}},
         {{"VL_CustomerOrderLines", "XL", {{"OrderID", "X"}}},
          {"VL_StockReservations", "XR", {{"OwnerTable", "assemblies"}, {"OwnerID", "CO1"}}}}},
        {"purchaseOrders",
         {"VL_PurchaseOrders", "PO1"},
         {{"VL_PurchaseOrderLines", "OL", {{"OrderID", "PO1"}, {"Received", "3"}}},
          {"VL_PurchaseReceipts", "OR", {{"OrderID", "PO1"}}},
          {"VL_PurchaseReceiptLines", "ORL", {{"OrderID", "PO1"}, {"ReceiptID", "OR"}}}},
         {{"VL_PurchaseOrderLines", "XL", {{"OrderID", "X"}}}}},
        {"categories", {"VL_Categories", "CA1"}, {}, {}, {{{"VL_Parts", "CP", {{"CategoryID", "CA1"}}}, "CategoryID"}}},
        {"partAttributeGroups",
         {"VL_PartAttributeGroups", "G1"},
         {},
         // The same ID in another kind of group's table names another group.
         {{"VL_ProductAttributes", "QA", {{"ProductID", "PR9"}, {"GroupID", "G1"}}},
          {"VL_MachineAttributes", "MA", {{"MachineID", "MA9"}, {"GroupID", "G1"}}}},
         {{{"VL_PartAttributes", "PA", {{"PartID", "P9"}, {"GroupID", "G1"}}}, "GroupID"}}},
        {"productAttributeGroups",
         {"VL_ProductAttributeGroups", "G1"},
         {},
         {{"VL_PartAttributes", "PA", {{"PartID", "P9"}, {"GroupID", "G1"}}}},
         {{{"VL_ProductAttributes", "QA", {{"ProductID", "PR9"}, {"GroupID", "G1"}}}, "GroupID"}}},
        {"machineAttributeGroups",
         {"VL_MachineAttributeGroups", "G1"},
         {},
         {{"VL_PartAttributes", "PA", {{"PartID", "P9"}, {"GroupID", "G1"}}}},
         {{{"VL_MachineAttributes", "MA", {{"MachineID", "MA9"}, {"GroupID", "G1"}}}, "GroupID"}}},
        {"manufacturerPartNumbers",
         {"VL_ManufacturerPartNumbers", "MPN1"},
         {},
         {{"VL_Parts", "P9", {{"PartNumber", "MPN1"}}}}},
    };
}

const QList<CascadeCase> &CascadeCases()
{
    static const QList<CascadeCase> cases = CatalogueCases() + OtherCases();
    return cases;
}

} // namespace
