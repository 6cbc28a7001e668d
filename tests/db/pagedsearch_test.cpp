/*
 * Runs SearchRecords against a connection that answers from a prepared list, so the SQL and the
 * bound values it sends can be compared word for word. A successful call sends two statements with
 * the same filter and values: a COUNT(*) whose answer becomes the total, then the select of the
 * page with its order and limit. A test fills db.answers in that order before the call and reads
 * db.statements after it. Statements pile up over several calls on one connection, so a test
 * clears them before it looks at index 0 again.
 */
#include "server/db/pagedsearch.h"
#include "support/failingconnection.h"
#include "support/testsupport.h"

#include "server/db/databaseconnection.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Records every statement with its values and answers from a script.
using ScriptedConnection = testsupport::FailingConnection;

const QString ThingsColumns = QStringLiteral("ID, Name");
const QString ThingsTable = QStringLiteral("VL_Things");
const QStringList SearchColumns = {QStringLiteral("Name"), QStringLiteral("Description")};
const QString Order = QStringLiteral("LOWER(Name), Name, ID");

} // namespace

TEST(PagedSearch, EveryWordMustMatchOneOfTheColumns)
{
    struct Case
    {
        QString search;
        QString filter;
        QVariantList values;
    };
    // SQLite folds every letter with the connection's own function, not LOWER().
    const QString twoColumns =
        QStringLiteral("(VL_CaseFold(Name) LIKE ? ESCAPE '!' OR VL_CaseFold(Description) LIKE ? ESCAPE '!')");
    // Each word gives one bracketed group, and its value is repeated once per column: two words
    // over two columns make four values. The double blank in "red  bolt" adds no empty word.
    // "A_B!" is lower-cased, and "_" and "!" each get a "!" before them, giving %a!_b!!%.
    const Case cases[] = {
        {QString(), QString(), {}},
        {QStringLiteral("   "), QString(), {}},
        {QStringLiteral("red  bolt"),
         QStringLiteral(" WHERE ") + twoColumns + QStringLiteral(" AND ") + twoColumns,
         {"%red%", "%red%", "%bolt%", "%bolt%"}},
        {QStringLiteral("50%"), QStringLiteral(" WHERE ") + twoColumns, {"%50!%%", "%50!%%"}},
        {QStringLiteral("A_B!"), QStringLiteral(" WHERE ") + twoColumns, {"%a!_b!!%", "%a!_b!!%"}},
        // A tab is no separator.
        {QStringLiteral("a\tb"), QStringLiteral(" WHERE ") + twoColumns, {"%a\tb%", "%a\tb%"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        ScriptedConnection db;
        // The count says 7 while the page has one row, so a total taken from the page's size would
        // be noticed.
        db.answers = {ScriptedConnection::rows({{7}}), ScriptedConnection::rows({{"1", "one"}})};
        CDBQueryResult page;
        int total = -1;
        QString error;
        ASSERT_TRUE(
            SearchRecords(db, ThingsColumns, ThingsTable, SearchColumns, Order, c.search, 50, page, total, error));
        EXPECT_EQ(total, 7);
        EXPECT_EQ(page.Rows.size(), 1);
        // Fatal, because the lines below read both statements by index.
        ASSERT_EQ(db.statements.size(), 2);
        EXPECT_EQ(db.statements[0].sql, QStringLiteral("SELECT COUNT(*) FROM VL_Things") + c.filter);
        EXPECT_EQ(db.statements[1].sql, QStringLiteral("SELECT ID, Name FROM VL_Things") + c.filter
                                            + QStringLiteral(" ORDER BY LOWER(Name), Name, ID LIMIT 50"));
        EXPECT_EQ(db.statements[0].values, c.values);
        EXPECT_EQ(db.statements[1].values, c.values);
    }
}

TEST(PagedSearch, TheSearchTextIsBounded)
{
    ScriptedConnection db;
    CDBQueryResult page;
    int total = 0;
    QString error;

    // Ten words: the first eight count.
    db.answers = {ScriptedConnection::rows({{0}}), ScriptedConnection::rows({})};
    SearchRecords(db, ThingsColumns, ThingsTable, {QStringLiteral("Name")}, Order,
                  QStringLiteral("a b c d e f g h i j"), 5000, page, total, error);
    QVariantList eight;
    // In "%%1%" the "%1" is the place for the word, so "a" becomes "%a%". With one search column
    // there is one value per word.
    for (const char *word : {"a", "b", "c", "d", "e", "f", "g", "h"})
        eight.append(QStringLiteral("%%1%").arg(QLatin1String(word)));
    EXPECT_EQ(db.statements[0].values, eight);
    EXPECT_TRUE(db.statements[1].sql.endsWith(QStringLiteral(" LIMIT 1000")));

    // A word across the 200th character is cut there.
    db.statements.clear();
    db.answers = {ScriptedConnection::rows({{0}}), ScriptedConnection::rows({})};
    // 198 blanks and "xyz" make 201 characters: "x" and "y" are the 199th and 200th, "z" is
    // dropped. The page size 0 is raised to 1, as 5000 was lowered to 1000 above.
    SearchRecords(db, ThingsColumns, ThingsTable, {QStringLiteral("Name")}, Order,
                  QString(198, QLatin1Char(' ')) + "xyz", 0, page, total, error);
    EXPECT_EQ(db.statements[0].values, QVariantList{QStringLiteral("%xy%")});
    EXPECT_TRUE(db.statements[1].sql.endsWith(QStringLiteral(" LIMIT 1")));

    // Without search columns the text is ignored.
    db.statements.clear();
    db.answers = {ScriptedConnection::rows({{0}}), ScriptedConnection::rows({})};
    SearchRecords(db, ThingsColumns, ThingsTable, {}, Order, QStringLiteral("bolt"), 10, page, total, error);
    EXPECT_EQ(db.statements[0].sql, QStringLiteral("SELECT COUNT(*) FROM VL_Things"));
    EXPECT_TRUE(db.statements[0].values.isEmpty());
}

TEST(PagedSearch, FailuresKeepWhatWasThere)
{
    ScriptedConnection db;
    CDBQueryResult page = ScriptedConnection::rows({{"kept"}});
    int total = 9;
    QString error;
    // One answer is enough: when the count fails, the page is not asked for. The total still goes
    // from 9 to 0, while the row in page stays.
    db.answers = {ScriptedConnection::failure(QStringLiteral("no such table: VL_Things"))};
    EXPECT_FALSE(SearchRecords(db, ThingsColumns, ThingsTable, SearchColumns, Order, QStringLiteral("x"), 10, page,
                               total, error));
    EXPECT_EQ(error, QStringLiteral("no such table: VL_Things"));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(page.Rows.size(), 1);
    EXPECT_EQ(db.statements.size(), 1);

    // Here the count succeeds before the page fails, so the new total of 4 stands although the
    // call returns false.
    db.answers = {ScriptedConnection::rows({{4}}), ScriptedConnection::failure(QStringLiteral("disk I/O error"))};
    EXPECT_FALSE(SearchRecords(db, ThingsColumns, ThingsTable, SearchColumns, Order, QStringLiteral("x"), 10, page,
                               total, error));
    EXPECT_EQ(error, QStringLiteral("disk I/O error"));
    EXPECT_EQ(total, 4);
}
