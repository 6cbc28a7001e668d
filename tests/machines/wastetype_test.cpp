// Waste types: the normal form of their machine models, their JSON and checks, and their data
// access with both model columns on each backend.

#include "server/db/results.h"
#include "server/production/wastetype.h"
#include "support/backendtest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using testsupport::BackendDbTest;

namespace {

// A body that fails to parse marks the test failed but does not stop it. The record comes back as
// FromJson left it, and the caller's comparisons still run.
CDBRecord_WasteType Read(const QJsonObject &json)
{
    CDBRecord_WasteType type;
    QString error;
    EXPECT_TRUE(CDBRecord_WasteType::FromJson(json, type, error)) << error.toStdString();
    return type;
}

// The models go through NormalizeModels here, so a test that wants a raw list must set
// MachineModels afterwards. Unit and Description are left at their defaults.
CDBRecord_WasteType TypeOf(const QString &id, const QString &name, const QStringList &models)
{
    CDBRecord_WasteType type;
    type.ID = id;
    type.Name = name;
    type.MachineModels = NormalizeModels(models);
    type.DateAdded = QStringLiteral("2025-01-01T00:00:00Z");
    return type;
}

// Takes the texts exactly as written, with no trimming or sorting, so it can spell out both raw
// input and the expected normal form.
QStringList Models(std::initializer_list<const char *> models)
{
    QStringList list;
    for (const char *model : models)
        list.append(QString::fromUtf8(model));
    return list;
}

} // namespace

TEST(WasteTypeModels, NormalFormTrimsDropsRepeatsAndSortsCaseBlind)
{
    struct Row
    {
        QStringList in, out;
    };
    // In the first row LATHE repeats lathe, and the spelling met first is kept. Sorting without
    // regard to case puts lathe before Mill, where a plain character sort would put the capital M
    // first. In the second row b and a stay because they came before B and A.
    const Row rows[] = {
        {Models({" lathe ", "Mill", "LATHE", "", "  ", "drill"}), Models({"drill", "lathe", "Mill"})},
        {Models({"b", "B", "a", "A"}), Models({"a", "b"})},
        {{}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(NormalizeModels(row.in), row.out) << row.in.join('|').toStdString();
    // The blank line is dropped, "lathe " is trimmed and MILL repeats Mill, so four filled or
    // empty lines come down to two models.
    EXPECT_EQ(ModelsFromLines(QStringLiteral("Mill\n\nlathe \nMILL\n")), Models({"lathe", "Mill"}));
    EXPECT_EQ(ModelsFromLines(QString()), QStringList());
}

TEST(WasteTypeJson, ModelsComeFromTheListOrElseTheOneModel)
{
    struct Row
    {
        const char *body;
        QStringList models; // in normal form
        QString text;       // "machineModel" as written back
    };
    // A list that is present wins over the single model, even when it is empty: Lathe beside []
    // gives no models. A null list counts as absent, so Lathe is then taken from "machineModel".
    const Row rows[] = {
        {R"({"machineModels":[" Press ","press","","Anvil"],"machineModel":"Lathe"})", Models({"Anvil", "Press"}),
         "Anvil, Press"},
        {R"({"machineModel":" Lathe "})", Models({"Lathe"}), "Lathe"},
        {R"({"machineModel":"Lathe","machineModels":null})", Models({"Lathe"}), "Lathe"},
        {R"({"machineModel":"Lathe","machineModels":[]})", {}, ""},
        {R"({"machineModel":""})", {}, ""},
        {R"({})", {}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        const CDBRecord_WasteType type = Read(QJsonDocument::fromJson(row.body).object());
        EXPECT_EQ(type.MachineModels, row.models);
        const QJsonObject written = type.ToJson();
        EXPECT_EQ(written.value("machineModels").toArray(), QJsonArray::fromStringList(row.models));
        EXPECT_EQ(written.value("machineModel").toString(), row.text);
        // The same list has two text forms: ", " between models in the JSON text, and a newline
        // between them here, which is the form ModelsFromLines can split again.
        EXPECT_EQ(type.MachineModelsLines(), row.models.join('\n'));
    }
}

TEST(WasteTypeJson, WrongKindsAreRefusedAndTheRecordKept)
{
    struct Row
    {
        const char *body;
        const char *error;
    };
    // The rows with two wrong fields fix the order of the checks: "id" is reported before "name",
    // "machineModel" before "name", and "dateAdded" before the list. One number among the texts is
    // enough to refuse the whole list.
    const Row rows[] = {
        {R"({"machineModels":"Lathe"})", "machineModels must be a list of texts"},
        {R"({"machineModels":["Lathe",5]})", "machineModels must be a list of texts"},
        {R"({"machineModels":{"a":"b"}})", "machineModels must be a list of texts"},
        {R"({"machineModel":5,"name":6})", "\"machineModel\" must be a string."},
        {R"({"name":6,"id":7})", "\"id\" must be a string."},
        {R"({"dateAdded":true,"machineModels":5})", "\"dateAdded\" must be a string."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        // The record starts out filled, so a refused body that had overwritten or cleared the name
        // would show below.
        CDBRecord_WasteType type = TypeOf("W1", "Kept", {"Lathe"});
        QString error;
        EXPECT_FALSE(CDBRecord_WasteType::FromJson(QJsonDocument::fromJson(row.body).object(), type, error));
        EXPECT_EQ(error, QString::fromUtf8(row.error));
        EXPECT_EQ(type.Name, QStringLiteral("Kept"));
    }
}

TEST(WasteTypeChecks, FirstFailureInOrder)
{
    // M00 to M16, zero-padded, all different: one model more than the limit.
    QStringList seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.append(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
    // M00 to M15 and then m00 make seventeen entries but only sixteen models, so this list passes
    // only if the limit is counted after repeats are dropped.
    QStringList sixteenWithACaseRepeat = seventeen.mid(0, 16);
    sixteenWithACaseRepeat.append(QStringLiteral("m00"));
    const QString longModel(201, QLatin1Char('x'));

    struct Row
    {
        QString id, name, unit, description;
        QStringList models;
        QString error; // empty: valid
    };
    // Rows with several faults show which one is reported: models, then ID, name, unit and
    // description. A line break inside a model must be refused because models are stored one to a
    // line; "Mill\nPress" would read back as two. The long values are each one character over
    // their limit, such as 201 against 200.
    const Row rows[] = {
        {"W1", "Offcut", "kg", "", Models({"Lathe"}), ""},
        {"W1", "Offcut", "", "", {}, ""},
        {"W1", "Offcut", "", "", seventeen.mid(0, 16), ""},
        {"W1", "Offcut", "", "", sixteenWithACaseRepeat, ""},
        {"W1", "Offcut", "", "", seventeen,
         "A waste type names at most 16 machine models; one that names none is of any machine"},
        // Models come first, even before a missing ID.
        {"", "", "", "", {QStringLiteral("Lathe"), QStringLiteral("Mill\nPress")}, "Machine model is one line of text"},
        {"", "", "", "", {QStringLiteral("Mill\rPress")}, "Machine model is one line of text"},
        {"", "", "", "", {longModel}, "Machine model is 201 characters; the limit is 200."},
        {"", "Offcut", "", "", {}, "ID is required."},
        {"W/1", "Offcut", "", "", {}, "ID must not contain any of / \\ ? # %"},
        {"W1", "  ", "", "", {}, "Name is required."},
        {"W1", QString(201, 'n'), "", "", {}, "Name is 201 characters; the limit is 200."},
        {"W1", "Offcut", QString(51, 'u'), QString(2049, 'd'), {}, "Unit is 51 characters; the limit is 50."},
        {"W1", "Offcut", "", QString(2049, 'd'), {}, "Description is 2049 characters; the limit is 2048."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.error.toStdString());
        CDBRecord_WasteType type;
        type.ID = row.id;
        type.Name = row.name;
        type.Unit = row.unit;
        type.Description = row.description;
        // Set directly instead of through TypeOf, so that Validate gets the repeats and line
        // breaks as they stand.
        type.MachineModels = row.models;
        QString error;
        EXPECT_EQ(type.Validate(error), row.error.isEmpty());
        // Checked for valid rows too, where the error text must stay empty.
        EXPECT_EQ(error, row.error);
    }
}

TEST(WasteTypeModels, FitsAndOverlaps)
{
    const CDBRecord_WasteType any = TypeOf("A", "Offcut", {});
    const CDBRecord_WasteType lathes = TypeOf("L", "Offcut", {"Lathe", "Mill"});
    EXPECT_TRUE(any.IsForMachineModel(QStringLiteral("Lathe")));
    // A type without models fits even an empty model, while a type with models does not fit it
    // (below).
    EXPECT_TRUE(any.IsForMachineModel(QString()));
    EXPECT_TRUE(lathes.IsForMachineModel(QStringLiteral("  mILL ")));
    EXPECT_FALSE(lathes.IsForMachineModel(QStringLiteral("Press")));
    EXPECT_FALSE(lathes.IsForMachineModel(QString()));

    // Blank models normalise to none, so both types are of any machine, and two such types count
    // as sharing.
    EXPECT_TRUE(any.SharesModelsWith(TypeOf("B", "Offcut", {"", " "})));
    // Sharing is not the same as fitting: a type of any machine fits a Lathe, yet shares nothing
    // with a type that names Lathe, whichever side is asked. This lets a general and a particular
    // type have the same name.
    EXPECT_FALSE(any.SharesModelsWith(lathes));
    EXPECT_FALSE(lathes.SharesModelsWith(any));
    // One common model is enough, in any letter case: MILL matches Mill although press matches
    // nothing.
    EXPECT_TRUE(lathes.SharesModelsWith(TypeOf("C", "Offcut", {"press", "MILL"})));
    EXPECT_FALSE(lathes.SharesModelsWith(TypeOf("D", "Offcut", {"Press"})));
}

namespace {

class WasteTypeAccess : public BackendDbTest
{
protected:
    // A failed ASSERT returns from this helper only; the calling test carries on without the row.
    void insert(const CDBRecord_WasteType &type)
    {
        QString error;
        ASSERT_EQ(CDBAccess_WasteTypes::Insert(*db, type, error), DBResult::Done) << error.toStdString();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // read the caller gets the record as Get left it.
    CDBRecord_WasteType stored(const QString &id)
    {
        CDBRecord_WasteType type;
        QString error;
        EXPECT_EQ(CDBAccess_WasteTypes::Get(*db, id, type, error), DBResult::Done) << error.toStdString();
        return type;
    }
    // Keeps the order in which List returns the types, which the ordering test relies on. The
    // limit is far above the number of rows inserted here.
    QStringList listed()
    {
        QList<CDBRecord_WasteType> types;
        QString error;
        EXPECT_EQ(CDBAccess_WasteTypes::List(*db, types, error, 1000), DBResult::Done) << error.toStdString();
        QStringList ids;
        for (const CDBRecord_WasteType &type : types)
            ids.append(type.ID);
        return ids;
    }
};

} // namespace

// Runs each WasteTypeAccess test once for every backend that AllBackends returns.
INSTANTIATE_TEST_SUITE_P(Backends, WasteTypeAccess, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(WasteTypeAccess, BothModelColumnsAreWrittenFromTheList)
{
    CDBRecord_WasteType type = TypeOf("W1", "Offcut", {});
    // Set after TypeOf, which would have normalised it, so Insert itself has to bring the list to
    // normal form.
    type.MachineModels = Models({" mill", "Lathe 2", "MILL"}); // as a caller might hand it over
    insert(type);
    // This column holds just the first model of the sorted list. Lathe 2 precedes mill, although
    // mill was handed over first.
    EXPECT_EQ(value("SELECT MachineModel FROM VL_WasteTypes WHERE ID = 'W1'"), QStringLiteral("Lathe 2"));
    EXPECT_EQ(value("SELECT MachineModels FROM VL_WasteTypes WHERE ID = 'W1'"), QStringLiteral("Lathe 2\nmill"));
    EXPECT_EQ(stored("W1").MachineModels, Models({"Lathe 2", "mill"}));

    // None: both empty texts, never NULL.
    insert(TypeOf("W2", "Dust", {}));
    // In SQL a comparison with NULL is not true, so a NULL in one of these four columns would
    // bring the count to 0.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_WasteTypes WHERE ID = 'W2' AND MachineModel = '' AND MachineModels = '' "
                    "AND Unit = '' AND Description = ''"),
              QStringLiteral("1"));

    // An update writes both again and keeps the date added.
    CDBRecord_WasteType changed = TypeOf("W1", "Chips", {"Press"});
    // A different date is handed to Update on purpose; the row must still show 2025 afterwards.
    changed.DateAdded = QStringLiteral("2030-01-01T00:00:00Z");
    QString error;
    ASSERT_EQ(CDBAccess_WasteTypes::Update(*db, changed, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(value("SELECT MachineModel || '|' || MachineModels || '|' || Name || '|' || DateAdded FROM "
                    "VL_WasteTypes WHERE ID = 'W1'"),
              QStringLiteral("Press|Press|Chips|2025-01-01T00:00:00Z"));
}

TEST_P(WasteTypeAccess, RowsFromBeforeTheListReadTheirOneModel)
{
    // Plain SQL is needed because Insert fills both columns. When MachineModels is NULL or empty,
    // the models come from MachineModel, trimmed; when that is empty as well, the type has none.
    run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
        "('Old', ' Lathe ', 'Offcut', 'kg', '', '2020-01-01T00:00:00Z', NULL), "
        "('Blank', 'Mill', 'Dust', '', '', '2020-01-01T00:00:00Z', ''), "
        "('None', '', 'Chips', '', '', '2020-01-01T00:00:00Z', NULL)");
    EXPECT_EQ(stored("Old").MachineModels, Models({"Lathe"}));
    EXPECT_EQ(stored("Blank").MachineModels, Models({"Mill"}));
    EXPECT_EQ(stored("None").MachineModels, QStringList());
    EXPECT_EQ(stored("Old").ToJson().value("machineModel").toString(), QStringLiteral("Lathe"));
}

TEST_P(WasteTypeAccess, ListsByFirstModelThenNameAndSearchesBothModelColumns)
{
    // W4 and W5 tie on first model and on name when case is ignored, so the exact spelling decides
    // and Burr comes before burr. W1 sorts by mill, its first model, and so comes last.
    insert(TypeOf("W1", "Offcut", {"mill", "Zed"}));
    insert(TypeOf("W2", "chips", {"Lathe"}));
    insert(TypeOf("W3", "Dust", {}));
    insert(TypeOf("W4", "Burr", {"Lathe", "Press"}));
    insert(TypeOf("W5", "burr", {"Lathe"}));
    // Types of any machine first, then by first model, name case-blind, name, ID.
    EXPECT_EQ(listed(), QStringList({"W3", "W4", "W5", "W2", "W1"}));

    QList<CDBRecord_WasteType> types;
    QString error;
    // A limit of 0 is not an error; it gives an empty list.
    ASSERT_EQ(CDBAccess_WasteTypes::List(*db, types, error, 0), DBResult::Done);
    EXPECT_TRUE(types.isEmpty());

    struct Row
    {
        const char *search;
        int total;
        QStringList page;
    };
    // The words of a search may match in different columns: no column of W1 holds "mill off", but
    // mill is among its models and off is in Offcut. The lathe row also shows that hits keep the
    // order of the full list. Nothing matches kg because TypeOf sets no unit.
    const Row rows[] = {
        {"press", 1, {"W4"}}, // a second model, in MachineModels only
        {"zed", 1, {"W1"}},   // likewise
        {"lathe", 3, {"W4", "W5", "W2"}},
        {"mill off", 1, {"W1"}},
        {"kg", 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.search);
        // Starts at -1 so that a total left unset fails even in the row that expects 0.
        int total = -1;
        ASSERT_EQ(CDBAccess_WasteTypes::Search(*db, QString::fromLatin1(row.search), 10, types, total, error),
                  DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(total, row.total);
        QStringList ids;
        for (const CDBRecord_WasteType &type : types)
            ids.append(type.ID);
        EXPECT_EQ(ids, row.page);
    }
}

TEST_P(WasteTypeAccess, ConflictsAreSameNamedTypesSharingAModel)
{
    // W2 goes in before W1, so finding W1 for MILL, which both have, shows that the ID decides and
    // not the order of insertion.
    insert(TypeOf("W2", "Offcut", {"Lathe", "Mill"}));
    insert(TypeOf("W1", "OFFCUT", {"Press", "mill"}));
    insert(TypeOf("W3", "offcut", {}));
    insert(TypeOf("W4", "Dust", {"Drill"}));

    struct Row
    {
        const char *id, *name;
        QStringList models;
        int result;
        const char *found;
    };
    // A conflict needs the same name, trimmed and without regard to case, and a shared model.
    // Offcut with Drill shares only a name with the Offcut types, and Chips with Drill shares only
    // a model with W4. W1 skips itself and so finds W2 through Mill.
    const Row rows[] = {
        {"N", "  offCUT ", Models({"MILL"}), DBResult::Done, "W1"}, // the first by ID
        {"N", "Offcut", Models({"lathe"}), DBResult::Done, "W2"},
        {"N", "Offcut", Models({"Drill"}), DBResult::NotFound, ""},
        {"N", "Offcut", {}, DBResult::Done, "W3"},
        {"W3", "Offcut", {}, DBResult::NotFound, ""}, // never with itself
        {"W1", "Offcut", Models({"Mill"}), DBResult::Done, "W2"},
        {"N", "Dust", {}, DBResult::NotFound, ""}, // any machine beside particular models
        {"N", "Chips", Models({"Drill"}), DBResult::NotFound, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.id) + " " + row.name);
        CDBRecord_WasteType found;
        QString error;
        EXPECT_EQ(CDBAccess_WasteTypes::FindConflicting(*db, TypeOf(row.id, row.name, row.models), found, error),
                  row.result)
            << error.toStdString();
        // The record is new for each row, so an empty ID after NotFound shows that no other type
        // was handed back.
        EXPECT_EQ(found.ID, QString::fromLatin1(row.found));
    }
}
