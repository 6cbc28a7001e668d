#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/sqlhelpers.h"

#include "support/backendtest.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Row
{
    QString id;
    QString name;
    static Row ReadRow(const CDBQueryResult &result, int row)
    {
        return {result.Value(row, 0).toString(), result.Value(row, 1).toString()};
    }
};

CDBQueryResult ThreeRows()
{
    CDBQueryResult result;
    result.Ok = true;
    result.Columns = {QStringLiteral("ID"), QStringLiteral("Name")};
    result.Rows = {{QStringLiteral("a"), QStringLiteral("A")},
                   {QStringLiteral("b"), QStringLiteral("B")},
                   {QStringLiteral("c")}};
    return result;
}

TEST(QueryResult, ValueOutsideTheRowsIsInvalid)
{
    const CDBQueryResult result = ThreeRows();
    EXPECT_EQ(result.Value(1, 1).toString(), QStringLiteral("B"));
    EXPECT_FALSE(result.Value(-1, 0).isValid());
    EXPECT_FALSE(result.Value(3, 0).isValid());
    EXPECT_FALSE(result.Value(0, 2).isValid());
    EXPECT_FALSE(result.Value(2, 1).isValid()); // a short row
    EXPECT_FALSE(result.Value(0, -1).isValid());
}

TEST(QueryResult, ReadFirst)
{
    const QString kept = QStringLiteral("kept");
    QString error = kept;
    Row out{QStringLiteral("old"), {}};

    EXPECT_EQ(ThreeRows().ReadFirst(out, &Row::ReadRow, error), 0);
    EXPECT_EQ(out.id, QStringLiteral("a"));
    EXPECT_EQ(error, kept);

    CDBQueryResult none = ThreeRows();
    none.Rows.clear();
    out.id = QStringLiteral("old");
    EXPECT_EQ(none.ReadFirst(out, &Row::ReadRow, error), DBResult::NotFound);
    EXPECT_EQ(out.id, QStringLiteral("old"));
    EXPECT_EQ(error, kept);

    CDBQueryResult failed = ThreeRows();
    failed.Ok = false;
    failed.Error = QStringLiteral("disk I/O error");
    EXPECT_EQ(failed.ReadFirst(out, &Row::ReadRow, error), DBResult::Error);
    EXPECT_EQ(out.id, QStringLiteral("old"));
    EXPECT_EQ(error, QStringLiteral("disk I/O error"));
}

TEST(QueryResult, ReadAllHonoursTheLimit)
{
    const struct
    {
        int limit;
        QStringList ids;
    } cases[] = {
        {100000, {"a", "b", "c"}},
        {2, {"a", "b"}},
        {0, {}},
        {-1, {}},
    };
    for (const auto &c : cases) {
        QList<Row> out{Row{QStringLiteral("old"), {}}};
        QString error;
        EXPECT_EQ(ThreeRows().ReadAll(out, c.limit, &Row::ReadRow, error), 0);
        QStringList ids;
        for (const Row &row : out)
            ids.append(row.id);
        EXPECT_EQ(ids, c.ids) << c.limit;
    }

    CDBQueryResult failed = ThreeRows();
    failed.Ok = false;
    failed.Error = QStringLiteral("gone");
    QList<Row> out{Row{QStringLiteral("old"), {}}};
    QString error;
    EXPECT_EQ(failed.ReadAll(out, 10, &Row::ReadRow, error), DBResult::Error);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(error, QStringLiteral("gone"));
}

TEST(BindText, NeverNull)
{
    EXPECT_FALSE(BindText(QString()).isNull());
    EXPECT_TRUE(BindText(QString()).isEmpty());
    EXPECT_FALSE(BindText(QStringLiteral("")).isNull());
    EXPECT_EQ(BindText(QStringLiteral("x")), QStringLiteral("x"));
}

// A step of units: a unit that takes more than half the step ends it (another as long would end
// past its time), quick units fill it, a failing unit ends it with false, and a finished piece of
// work runs no further unit. Each slow unit spins until the clock has passed its share, so a busy
// machine only makes it slower, which ends the step as soon. The step is long enough that a
// quick unit held off the CPU for a while on a loaded machine is not taken for a slow one.
TEST(RunUnitsFor, BeginsNoUnitThatWouldEndPastTheStep)
{
    const int stepMs = 200;
    const auto spinFor = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) { }
    };
    int units = 0;
    const auto slowUnit = [&] {
        ++units;
        spinFor(stepMs * 3 / 5);
        return true;
    };
    EXPECT_TRUE(RunUnitsFor(stepMs, slowUnit, [] { return false; }));
    EXPECT_EQ(units, 1);

    // Quick units at first, then one of more than half the step: none after it.
    units = 0;
    EXPECT_TRUE(RunUnitsFor(
        stepMs,
        [&] {
            if (++units == 3)
                spinFor(stepMs * 3 / 5);
            return true;
        },
        [] { return false; }));
    EXPECT_EQ(units, 3);

    units = 0;
    EXPECT_FALSE(RunUnitsFor(
        stepMs, [&] { return ++units < 2; }, [] { return false; }));
    EXPECT_EQ(units, 2);
    units = 0;
    const auto quickUnit = [&] {
        ++units;
        return true;
    };
    EXPECT_TRUE(RunUnitsFor(stepMs, quickUnit, [&] { return units == 5; }));
    EXPECT_EQ(units, 5);
}

class SqlHelpers : public testsupport::BackendDbTest
{
protected:
    SqlHelpers() : BackendDbTest(false) { }
    void SetUp() override
    {
        BackendDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("CREATE TABLE VL_Things (ID TEXT NOT NULL, Name TEXT NOT NULL, Notes TEXT NOT NULL, "
                           "Qty TEXT)"));
    }

    int Count()
    {
        QString error;
        return QueryInt(*db, QStringLiteral("SELECT COUNT(*) FROM VL_Things"), {}, error);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, SqlHelpers, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// The database's words for a missing table name it (PostgreSQL in lower case).
bool NamesMissingTable(const QString &error, const QString &table)
{
    return !error.isEmpty() && error.contains(table, Qt::CaseInsensitive);
}

TEST_P(SqlHelpers, QueryIntAndExecStatement)
{
    QString error = QStringLiteral("kept");
    EXPECT_EQ(QueryInt(*db, QStringLiteral("SELECT 7 WHERE 1 = ?"), {1}, error), 7);
    EXPECT_EQ(QueryInt(*db, QStringLiteral("SELECT 7 WHERE 1 = ?"), {2}, error), 0);
    EXPECT_EQ(QueryInt(*db, QStringLiteral("SELECT NULL"), {}, error), 0);
    EXPECT_EQ(error, QStringLiteral("kept"));
    EXPECT_EQ(QueryInt(*db, QStringLiteral("SELECT COUNT(*) FROM Missing"), {}, error), -1);
    EXPECT_TRUE(NamesMissingTable(error, QStringLiteral("Missing"))) << error.toStdString();

    error = QStringLiteral("kept");
    EXPECT_EQ(ExecStatement(*db, QStringLiteral("SELECT 1"), {}, error), DBResult::Done);
    EXPECT_EQ(error, QStringLiteral("kept"));
    EXPECT_EQ(ExecWrite(*db, QStringLiteral("UPDATE Missing SET X = 1"), {}, error), 3);
    EXPECT_TRUE(NamesMissingTable(error, QStringLiteral("Missing"))) << error.toStdString();
}

TEST_P(SqlHelpers, InsertExistsAndDeleteById)
{
    const char *columns = "ID, Name, Notes, Qty";
    QString error = QStringLiteral("kept");
    const QVariantList row{QStringLiteral("p1"), QStringLiteral("Bolt"), BindText(QString()), QVariant()};
    EXPECT_EQ(InsertRow(*db, "VL_Things", columns, QStringLiteral("p1"), row, error), 0);
    EXPECT_EQ(InsertRow(*db, "VL_Things", columns, QStringLiteral("p1"), row, error), 2);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(error, QStringLiteral("kept"));

    // The unset text went in as '' (the column is NOT NULL); the unset number as NULL.
    const CDBQueryResult stored = db->Exec(QStringLiteral("SELECT Notes, Qty FROM VL_Things"));
    ASSERT_TRUE(stored.Ok);
    EXPECT_FALSE(stored.Value(0, 0).isNull());
    EXPECT_TRUE(stored.Value(0, 1).isNull());

    EXPECT_EQ(ExistsById(*db, "VL_Things", QStringLiteral("p1"), error), 0);
    EXPECT_EQ(ExistsById(*db, "VL_Things", QStringLiteral("p2"), error), 1);
    ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO VL_Things VALUES ('p1', 'Twin', '', NULL)")).Ok);
    EXPECT_EQ(ExistsById(*db, "VL_Things", QStringLiteral("p1"), error), 0);

    EXPECT_EQ(DeleteById(*db, "VL_Things", QStringLiteral("p2"), error), DBResult::NotFound);
    EXPECT_EQ(error, QStringLiteral("kept"));
    EXPECT_EQ(DeleteById(*db, "VL_Things", QStringLiteral("p1"), error), DBResult::Done);
    EXPECT_EQ(Count(), 0);

    // A column list that does not fit the table is a database error.
    EXPECT_EQ(InsertRow(*db, "VL_Things", "ID, Nope", QStringLiteral("p3"), {QStringLiteral("p3"), 1}, error), 3);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, QStringLiteral("kept"));

    error = QStringLiteral("kept");
    EXPECT_EQ(ExistsById(*db, "VL_Missing", QStringLiteral("x"), error), 3);
    EXPECT_TRUE(NamesMissingTable(error, QStringLiteral("VL_Missing"))) << error.toStdString();
    error = QStringLiteral("kept");
    EXPECT_EQ(DeleteById(*db, "VL_Missing", QStringLiteral("x"), error), DBResult::Error);
    EXPECT_TRUE(NamesMissingTable(error, QStringLiteral("VL_Missing"))) << error.toStdString();
}

} // namespace
