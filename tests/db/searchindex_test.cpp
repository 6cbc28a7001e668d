// Searches through the index give the rows, order and total of the plain statement, over
// generated texts and after writes; the index is made for rows already there; the index
// query keeps words as they are.
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/schemabuild.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/production/assembly.h"
#include "server/stock/partlot.h"

#include "support/failingconnection.h"
#include "support/pgtestdb.h"
#include "support/testsupport.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

namespace {

const QString Table = QStringLiteral("VL_Parts");
// The same rows under a name no index is declared for: searches of it run the plain statement.
const QString PlainView = QStringLiteral("VL_PartsUnindexed");
const QString Columns = QStringLiteral("PartID, Name, Description, PartNumber");

// A searched record type: its table, a view of it searched the plain way, the columns a page
// shows (the first one names the row) and how it searches and lists.
struct Searched
{
    QString table;
    QString plainView;
    QString columns;
    QStringList searchColumns;
    QString orderBy;

    // The search's columns for the view: a related column's subquery names the row by the
    // table's name.
    QStringList PlainColumns() const
    {
        QStringList plain;
        for (const QString &column : searchColumns)
            plain.append(QString(column).replace(table + QLatin1Char('.'), plainView + QLatin1Char('.')));
        return plain;
    }
};

const Searched Parts = {Table, PlainView, Columns, CDBTable_Parts::SearchColumns(), CDBTable_Parts::ListOrder()};
// The table's name as text: a global may not call into another file's globals while they are
// still being made.
const Searched Lots = {QStringLiteral("VL_PartInventory"), QStringLiteral("VL_PartInventoryUnindexed"),
                       QStringLiteral("InventoryID, PartID, Location1, Location2, Location3, Location4, Notes"),
                       CDBTable_PartInventory::SearchColumns(), CDBTable_PartInventory::ListOrder()};

// Letters whose case SQLite's LOWER() leaves alone or that fold to ASCII elsewhere (the
// Kelvin sign, the long s, the dotted capital I), LIKE's own characters, the escape, a
// quote of the index query, digits and blanks.
const QStringList Pieces = {"a",      "A",      "b",      "B",      "s",      "S",          "k",      "K",
                            "i",      "I",      "x",      "\u00e4", "\u00c4", "\u00e9",     "\u00c9", "\u00df",
                            "\u1e9e", "\u0130", "\u0131", "\u017f", "\u212a", "\U0001F529", "%",      "_",
                            "!",      "\"",     "1",      "2",      " ",      " "};

class Generator
{
public:
    explicit Generator(quint32 seed) : Engine(seed) { }

    int Below(int n) { return int(Engine() % quint32(n)); }

    QString Text(int maxPieces)
    {
        QString text;
        const int count = Below(maxPieces + 1);
        for (int i = 0; i < count; ++i)
            text += Pieces.at(Below(int(Pieces.size())));
        return text;
    }

    // A piece of one of the texts, its case changed here and there, or a text of its own.
    QString Word(const QStringList &texts)
    {
        if (texts.isEmpty() || Below(4) == 0)
            return Text(4).remove(QLatin1Char(' '));
        const QVector<uint> text = texts.at(Below(int(texts.size()))).toUcs4();
        if (text.isEmpty())
            return QStringLiteral("a");
        const int start = Below(int(text.size()));
        const int length = 1 + Below(qMin(6, int(text.size()) - start));
        QString word;
        for (int i = start; i < start + length; ++i) {
            QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&text[i]), 1);
            if (Below(3) == 0)
                character = Below(2) ? character.toUpper() : character.toLower();
            word += character;
        }
        word.remove(QLatin1Char(' '));
        return word.isEmpty() ? QStringLiteral("s") : word;
    }

    QString Search(const QStringList &texts)
    {
        QStringList words;
        const int count = 1 + Below(3);
        for (int i = 0; i < count; ++i)
            words.append(Word(texts));
        return words.join(QLatin1Char(' '));
    }

private:
    std::mt19937 Engine;
};

class SearchIndex : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        Database = testsupport::CTestDatabase::CreateWithSchema(GetParam());
        ASSERT_TRUE(Database->Ready()) << Database->Error().toStdString();
        QString error;
        Db = Database->Connect(error);
        ASSERT_TRUE(Db) << error.toStdString();
        // Plans kept off a scan kind cost billions, which PostgreSQL answers by compiling
        // each statement first: hundreds of milliseconds a search, and nothing to compare.
        if (Postgres()) {
            ASSERT_TRUE(Exec(QStringLiteral("SET jit = off")));
        }
        for (const Searched &searched : {Parts, Lots})
            ASSERT_TRUE(
                Exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(searched.plainView, searched.table)));
    }

    bool Postgres() const { return GetParam() == testsupport::DbBackend::Postgres; }

    bool Exec(const QString &sql, const QVariantList &values = {})
    {
        const CDBQueryResult result = Db->Exec(sql, values);
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        return result.Ok;
    }

    void InsertPart(Generator &random, int number)
    {
        // Keys are searched too: they get the same letters, after a part that keeps them apart.
        const QString id = QStringLiteral("%1-").arg(number) + random.Text(3);
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, ?, ?, ?, '2024-01-01T00:00:00Z')"),
             {BindText(id), BindText(random.Text(10)), BindText(random.Text(14)), BindText(random.Text(4))});
    }

    // A lot of one of the parts (or of a part there is not), its locations sometimes NULL.
    void InsertLot(Generator &random, int number, const QStringList &partIds)
    {
        const auto location = [&random]() { return random.Below(4) == 0 ? QVariant() : BindText(random.Text(5)); };
        const QString partId =
            random.Below(10) == 0 ? QStringLiteral("gone-") + random.Text(2) : partIds.at(random.Below(partIds.size()));
        Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                            "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) "
                            "VALUES (?, ?, ?, ?, ?, ?, '1', '0', '0.00', ?, ?)"),
             {BindText(QStringLiteral("L%1-").arg(number) + random.Text(3)), BindText(partId), location(), location(),
              location(), location(), BindText(random.Text(10)),
              QStringLiteral("2024-01-%1T00:00:00Z").arg(1 + random.Below(3), 2, 10, QLatin1Char('0'))});
    }

    // The searched texts: the parts' columns, and for the lots theirs too.
    QStringList Texts(const Searched &searched = Parts)
    {
        QStringList texts;
        for (const auto &[columns, table] : {std::pair(Columns, Table), std::pair(searched.columns, searched.table)}) {
            const CDBQueryResult rows = Db->Exec(QStringLiteral("SELECT %1 FROM %2").arg(columns, table));
            EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
            for (const QVariantList &row : rows.Rows) {
                for (const QVariant &value : row)
                    texts.append(value.toString());
            }
        }
        return texts;
    }

    // The page of IDs and the total of one search of one table (the searched record type's
    // own or its plain view).
    QString Answer(const QString &table, const QString &search, int limit, const Searched &searched = Parts)
    {
        CDBQueryResult page;
        int total = -1;
        QString error;
        const bool plain = table == searched.plainView;
        if (!SearchRecords(*Db, searched.columns, table, plain ? searched.PlainColumns() : searched.searchColumns,
                           searched.orderBy, search, limit, page, total, error))
            return QStringLiteral("error: ") + error;
        QStringList ids;
        for (const QVariantList &row : page.Rows)
            ids.append(row.value(0).toString());
        return QString::number(total) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    }

    // The answers of the searches through the index (indexed) or by the plain statement.
    // PostgreSQL runs the same statement either way: there the planner is pushed onto the
    // trigram indexes for one and kept off them (GIN has only bitmap scans) for the other.
    QStringList Answers(const QList<QPair<QString, int>> &searches, bool indexed, const Searched &searched = Parts)
    {
        const QString setting = indexed ? QStringLiteral("enable_seqscan") : QStringLiteral("enable_bitmapscan");
        if (Postgres())
            Exec(QStringLiteral("SET %1 = off").arg(setting));
        QStringList answers;
        for (const auto &search : searches)
            answers.append(
                Answer(indexed ? searched.table : searched.plainView, search.first, search.second, searched));
        if (Postgres())
            Exec(QStringLiteral("SET %1 = on").arg(setting));
        return answers;
    }

    // Searches made of pieces of the stored texts and of texts of their own; returns how many
    // found at least one row, so a run that matched nothing cannot pass.
    int CompareSearches(Generator &random, int count, const Searched &searched = Parts)
    {
        const QStringList texts = Texts(searched);
        const int limits[] = {1, 7, 1000};
        QList<QPair<QString, int>> searches;
        for (int i = 0; i < count; ++i)
            searches.append({random.Search(texts), limits[random.Below(3)]});
        const QStringList plain = Answers(searches, false, searched);
        const QStringList indexed = Answers(searches, true, searched);
        // Again: now with the totals and the first keys kept for this version.
        const QStringList again = Answers(searches, true, searched);
        int found = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString())
                << "search \"" << searches.at(i).first.toStdString() << "\" limit " << searches.at(i).second;
            EXPECT_EQ(again.at(i).toStdString(), plain.at(i).toStdString())
                << "search \"" << searches.at(i).first.toStdString() << "\" limit " << searches.at(i).second
                << ", the second time";
            if (!plain.at(i).startsWith(QLatin1String("0:")))
                ++found;
        }
        return found;
    }

    // Writes of a test in one transaction: one commit instead of one per row.
    void Begin()
    {
        QString error;
        ASSERT_TRUE(Db->BeginTransaction(error)) << error.toStdString();
    }
    void Commit()
    {
        QString error;
        ASSERT_TRUE(Db->Commit(error)) << error.toStdString();
    }

    // Bolts and washers, and 60 lots of them in two halls, seven racks and three days, most
    // with a note.
    void SeedFourPartsAndSixtyLots()
    {
        Begin();
        for (int i = 0; i < 4; ++i)
            Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                                "VALUES (?, ?, '', '', '2024-01-01T00:00:00Z')"),
                 {QStringLiteral("P-%1").arg(i), i % 2 ? QStringLiteral("Flat Washer") : QStringLiteral("Hex Bolt")});
        for (int i = 0; i < 60; ++i)
            Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Quantity, "
                                "Reserved, UnitCost, Notes, DateAdded) VALUES (?, ?, ?, ?, '1', '0', '0.00', ?, ?)"),
                 {QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P-%1").arg(i % 4),
                  i % 3 ? QStringLiteral("Hall A") : QStringLiteral("Yard"), QStringLiteral("Rack %1").arg(i % 7),
                  BindText(i % 5 ? QStringLiteral("spare washer") : QString()),
                  QStringLiteral("2024-01-%1T00:00:00Z").arg(1 + i % 3, 2, 10, QLatin1Char('0'))});
        Commit();
    }

    std::unique_ptr<testsupport::CTestDatabase> Database;
    std::unique_ptr<IDatabaseConnection> Db;
};

TEST_P(SearchIndex, GivesThePlainStatementsRowsOrderAndTotalBeforeAndAfterWrites)
{
    const quint32 seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator random(seed);
    Begin();
    for (int i = 0; i < 200; ++i)
        InsertPart(random, i);
    Commit();
    EXPECT_GT(CompareSearches(random, 100), 30);

    // Updates, a key among them, then deletes, then rows added again.
    const QStringList ids = testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts ORDER BY PartID"))
                                .split(QLatin1Char(';'));
    ASSERT_EQ(ids.size(), 200);
    Begin();
    for (int i = 0; i < 200; i += 3) {
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ?, Description = ? WHERE PartID = ?"),
             {BindText(random.Text(10)), BindText(random.Text(14)), ids.at(i)});
    }
    Exec(QStringLiteral("UPDATE VL_Parts SET PartID = ? WHERE PartID = ?"), {QStringLiteral("renamed-KÄ%"), ids.at(1)});
    for (int i = 2; i < 200; i += 4)
        Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = ?"), {ids.at(i)});
    for (int i = 200; i < 240; ++i)
        InsertPart(random, i);
    Commit();
    EXPECT_GT(CompareSearches(random, 100), 30);

    // Statements that change and delete many rows at once.
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = Name || ?, PartNumber = ? WHERE PartID LIKE '1%'"),
         {BindText(random.Text(4)), BindText(random.Text(4))});
    Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID LIKE '3%'"));
    EXPECT_GT(CompareSearches(random, 100), 30);
}

// A search's total is counted once per version of the table: every write, a rolled-back one
// and one through another connection among them, must give the next search its own count.
TEST_P(SearchIndex, KeptTotalsFollowEveryWrite)
{
    const auto insert = [](IDatabaseConnection &db, const QString &id) {
        const CDBQueryResult result =
            db.Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                                   "(?, 'Black washer', '', '', '2024-01-01T00:00:00Z')"),
                    {id});
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    };
    // Counted through the index, without a word long enough for it (so by the words' own
    // conditions) and with both: each total is kept, and each must follow every write.
    const auto total = [this]() {
        QStringList totals;
        for (const char *search : {"WASHER", "wa", "sh", "black sh"})
            totals.append(Answer(Table, QLatin1String(search), 1).section(QLatin1Char(':'), 0, 0));
        totals.removeDuplicates();
        return totals.join(QLatin1Char(','));
    };
    for (int i = 0; i < 3; ++i)
        insert(*Db, QStringLiteral("W-%1").arg(i));
    ASSERT_EQ(total(), QStringLiteral("3"));
    ASSERT_EQ(total(), QStringLiteral("3"));

    QString error;
    const std::unique_ptr<IDatabaseConnection> other = Database->Connect(error);
    ASSERT_TRUE(other) << error.toStdString();
    insert(*other, QStringLiteral("W-other"));
    EXPECT_EQ(total(), QStringLiteral("4"));

    // Two writes of one transaction, a search after each.
    Begin();
    insert(*Db, QStringLiteral("W-undone"));
    EXPECT_EQ(total(), QStringLiteral("5"));
    insert(*Db, QStringLiteral("W-undone-too"));
    EXPECT_EQ(total(), QStringLiteral("6"));
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    EXPECT_EQ(total(), QStringLiteral("4"));

    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Black bolt' WHERE PartID = 'W-0'"));
    EXPECT_EQ(total(), QStringLiteral("3"));
    ASSERT_TRUE(other->Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'W-1'")).Ok);
    EXPECT_EQ(total(), QStringLiteral("2"));
    insert(*Db, QStringLiteral("W-undone"));
    EXPECT_EQ(total(), QStringLiteral("3"));
}

// A word of one or two characters has no trigram: on SQLite its total is read from the count
// of rows holding that piece of text, which triggers keep. After inserts, updates (of the key
// too), deletes, statements over many rows and a rollback, every such word of the texts there
// are (and of a text longer than one run of the positions the triggers read) gives the plain
// statement's total and page.
TEST_P(SearchIndex, ShortWordTotalsFollowEveryWrite)
{
    const quint32 seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator random(seed);
    const QString longName = QString(70000, QLatin1Char('y')) + QStringLiteral("\u00c9z");
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        QStringList words = {QStringLiteral("y"), QStringLiteral("yy"), QStringLiteral("\u00e9z"), QStringLiteral("z"),
                             QStringLiteral("q")};
        for (const QString &text : Texts()) {
            const QVector<uint> characters = text.toUcs4();
            for (qsizetype i = 0; i < characters.size() && i < 40; ++i) {
                for (int size = 1; size <= 2 && i + size <= characters.size(); ++size) {
                    const QString word = QString::fromUcs4(reinterpret_cast<const char32_t *>(&characters[i]), size);
                    if (!word.contains(QLatin1Char(' ')))
                        words.append(word);
                }
            }
        }
        words.removeDuplicates();
        QList<QPair<QString, int>> searches;
        for (const QString &word : words)
            searches.append({word, 1 + random.Below(8)});
        const QStringList plain = Answers(searches, false);
        const QStringList indexed = Answers(searches, true);
        for (qsizetype i = 0; i < searches.size(); ++i)
            EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString())
                << "search \"" << searches.at(i).first.toStdString() << "\"";
        if (!Postgres()) {
            // The total is the piece count's, not a count of the rows.
            CSearchNarrowing narrowing;
            ASSERT_TRUE(SearchIndexNarrowing(*Db, Table, CDBTable_Parts::SearchColumns(), CDBTable_Parts::ListOrder(),
                                             {QStringLiteral("y")}, narrowing));
            EXPECT_TRUE(narrowing.Condition.isEmpty());
            EXPECT_FALSE(narrowing.ExactCount.isEmpty());
        }
    };

    Begin();
    for (int i = 0; i < 60; ++i)
        InsertPart(random, i);
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                        "('long', ?, '', '', '2024-01-01T00:00:00Z')"),
         {longName});
    Commit();
    compare("after inserts");

    const QStringList ids = testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts ORDER BY PartID"))
                                .split(QLatin1Char(';'));
    Begin();
    for (int i = 0; i < 60; i += 3)
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ?, PartNumber = ? WHERE PartID = ?"),
             {BindText(random.Text(10)), BindText(random.Text(4)), ids.at(i)});
    Exec(QStringLiteral("UPDATE VL_Parts SET PartID = ? WHERE PartID = ?"), {QStringLiteral("renamed-q"), ids.at(1)});
    for (int i = 2; i < 60; i += 4)
        Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = ?"), {ids.at(i)});
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = Name || 'q' WHERE PartID LIKE '1%'"));
    Commit();
    compare("after updates and deletes");

    Begin();
    Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'long'"));
    Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'zq'"));
    compare("inside a transaction");
    QString error;
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    compare("after a rollback");

    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'y' WHERE PartID = 'long'"));
    compare("after the long text went");
}

// Lots are found by their own columns and by their part's name, which the lots' index does not
// hold: after lots change and after parts are renamed (a copy of the name would then be
// stale), moved to another key or deleted, the pages still equal the plain statement's.
TEST_P(SearchIndex, LotSearchesGiveThePlainStatementsAnswersAfterLotAndPartWrites)
{
    const quint32 seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator random(seed);
    Begin();
    for (int i = 0; i < 120; ++i)
        InsertPart(random, i);
    const QString partsQuery = QStringLiteral("SELECT PartID FROM VL_Parts ORDER BY PartID");
    const QStringList partIds = testsupport::QueryRows(*Db, partsQuery).split(QLatin1Char(';'));
    for (int i = 0; i < 300; ++i)
        InsertLot(random, i, partIds);
    Commit();
    EXPECT_GT(CompareSearches(random, 120, Lots), 30);

    const QStringList lotIds =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT InventoryID FROM VL_PartInventory ORDER BY InventoryID"))
            .split(QLatin1Char(';'));
    ASSERT_EQ(lotIds.size(), 300);
    Begin();
    for (int i = 0; i < 300; i += 3) {
        Exec(QStringLiteral("UPDATE VL_PartInventory SET Location%1 = ?, Notes = ?, PartID = ? WHERE InventoryID = ?")
                 .arg(1 + i % 4),
             {BindText(random.Text(5)), BindText(random.Text(10)), partIds.at(random.Below(partIds.size())),
              lotIds.at(i)});
        Exec(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '2' WHERE InventoryID = ?"), {lotIds.at(i + 1)});
    }
    Exec(QStringLiteral("UPDATE VL_PartInventory SET InventoryID = ? WHERE InventoryID = ?"),
         {QStringLiteral("moved-Ä%"), lotIds.at(1)});
    for (int i = 2; i < 300; i += 5)
        Exec(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID = ?"), {lotIds.at(i)});
    Commit();
    EXPECT_GT(CompareSearches(random, 120, Lots), 30);

    Begin();
    for (int i = 0; i < 120; i += 2)
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"),
             {BindText(random.Text(10)), partIds.at(i)});
    Exec(QStringLiteral("UPDATE VL_Parts SET PartID = ? WHERE PartID = ?"),
         {QStringLiteral("renamed-1"), partIds.at(1)});
    for (int i = 3; i < 120; i += 10)
        Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = ?"), {partIds.at(i)});
    Commit();
    EXPECT_GT(CompareSearches(random, 120, Lots), 30);
}

// A lot search's total is kept for the versions of the lots and of their parts: after each
// write of either, every search (words looked up or not, counted in the index or not) still
// gives the plain statement's total and page, searched twice so the second takes the kept
// total. Where a looked-up word matches most lots the page walks the list instead of sorting
// the matches, for a small page; a large one sorts.
TEST_P(SearchIndex, KeptLotTotalsFollowWritesOfLotsAndOfTheirParts)
{
    SeedFourPartsAndSixtyLots();
    QList<QPair<QString, int>> searches;
    for (const char *search : {"washer", "WASHER hall", "wa", "w", "a", "bolt", "bo", "yard w", "rack 3"}) {
        for (const int limit : {1, 7, 1000})
            searches.append({QLatin1String(search), limit});
    }
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const QStringList plain = Answers(searches, false, Lots);
        for (int round = 0; round < 2; ++round) {
            const QStringList indexed = Answers(searches, true, Lots);
            for (qsizetype i = 0; i < searches.size(); ++i)
                EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString())
                    << "search \"" << searches.at(i).first.toStdString() << "\" limit " << searches.at(i).second
                    << " round " << round;
        }
    };
    check("as made");
    EXPECT_TRUE(Answers({{"washer", 1}}, true, Lots).constFirst().startsWith(QLatin1String("54:")));
    EXPECT_TRUE(Answers({{"bo", 1}}, true, Lots).constFirst().startsWith(QLatin1String("30:")));

    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-1'"));
    check("a part renamed");
    Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = '' WHERE InventoryID < 'L-30'"));
    Exec(QStringLiteral("UPDATE VL_PartInventory SET Location2 = 'Bolt bin' WHERE InventoryID = 'L-31'"));
    check("lots changed");
    Exec(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '5' WHERE InventoryID = 'L-40'"));
    Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'P-3'"));
    check("a part deleted");
    Exec(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID > 'L-50'"));
    check("lots deleted");
    Begin();
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Wide washer' WHERE PartID = 'P-0'"));
    check("renamed in a transaction");
    QString error;
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    check("rolled back");
}

// SQLite keeps a lot search's total and first keys beside the versions of the lots' and parts'
// searched columns: after a write of one lot they are brought up to date with that lot, not
// counted again over every lot's search rows; after a write of two lots or of a part they are
// counted again. Every answer, before and after each write and searched twice, is the plain
// statement's (PostgreSQL counts again every time).
TEST_P(SearchIndex, KeptLotSearchesFollowWritesOfOneLot)
{
    SeedFourPartsAndSixtyLots();
    // Words of one and two characters: counted among the search rows of the blocks that hold
    // the rarest, matching most lots, a few, or none until a write gives them one.
    QList<QPair<QString, int>> searches;
    for (const char *search : {"a r", "ha 3", "x b", "q z", "y 6 a"}) {
        for (const int limit : {1, 3, 1000})
            searches.append({QLatin1String(search), limit});
    }
    const auto check = [&](const char *step, bool counted) {
        SCOPED_TRACE(step);
        const QStringList plain = Answers(searches, false, Lots);
        testsupport::FailingConnection watched(*Db);
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 0; i < searches.size(); ++i) {
                CDBQueryResult page;
                int total = -1;
                QString error;
                ASSERT_TRUE(SearchRecords(watched, Lots.columns, Lots.table, Lots.searchColumns, Lots.orderBy,
                                          searches.at(i).first, searches.at(i).second, page, total, error))
                    << error.toStdString();
                QStringList ids;
                for (const QVariantList &row : page.Rows)
                    ids.append(row.value(0).toString());
                EXPECT_EQ((QString::number(total) + QLatin1Char(':') + ids.join(QLatin1Char('|'))).toStdString(),
                          plain.at(i).toStdString())
                    << "search \"" << searches.at(i).first.toStdString() << "\" limit " << searches.at(i).second
                    << " round " << round;
            }
            if (!Postgres() && round == 0) {
                EXPECT_EQ(watched.count(QStringLiteral("WITH SearchBlocks")) > 0, counted);
            }
        }
    };
    check("as made", true);
    const struct
    {
        const char *step;
        const char *write;
        bool counted;
    } writes[] = {
        {"a lot past every first page gains words",
         "UPDATE VL_PartInventory SET Notes = 'q z x b' WHERE InventoryID = "
         "'L-45'",
         false},
        {"a lot on every first page loses its words",
         "UPDATE VL_PartInventory SET Location1 = NULL, Location2 = '', "
         "Notes = 'q' WHERE InventoryID = 'L-00'",
         false},
        {"a lot moves to the front of the list",
         "UPDATE VL_PartInventory SET PartID = 'P-0' WHERE InventoryID = "
         "'L-59'",
         false},
        {"a lot moves to the back of the list", "UPDATE VL_PartInventory SET PartID = 'P-3' WHERE InventoryID = 'L-04'",
         false},
        {"a lot's key changes", "UPDATE VL_PartInventory SET InventoryID = 'A-08' WHERE InventoryID = 'L-08'", false},
        {"a lot added",
         "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Quantity, Reserved, "
         "UnitCost, Notes, DateAdded) VALUES ('L-99', 'P-0', 'Hall A', 'Rack 3', '1', '0', '0.00', "
         "'q z', '2024-01-01T00:00:00Z')",
         false},
        {"a lot removed", "DELETE FROM VL_PartInventory WHERE InventoryID = 'L-12'", false},
        {"a lot's quantity alone", "UPDATE VL_PartInventory SET Quantity = '7' WHERE InventoryID = 'L-16'", false},
        {"two lots at once", "UPDATE VL_PartInventory SET Notes = 'y 6' WHERE InventoryID IN ('L-20', 'L-21')", true},
        {"one lot again", "UPDATE VL_PartInventory SET Notes = '' WHERE InventoryID = 'L-20'", false},
        {"a part renamed", "UPDATE VL_Parts SET Name = 'Quiz Box' WHERE PartID = 'P-2'", true},
        {"one lot after the part", "UPDATE VL_PartInventory SET Location2 = 'Rack 6' WHERE InventoryID = 'L-24'",
         false},
    };
    for (const auto &each : writes) {
        ASSERT_TRUE(Exec(QLatin1String(each.write)));
        check(each.step, each.counted);
    }
    // Written on another connection and then rolled back on this one: each answer still the
    // plain statement's.
    QString error;
    const std::unique_ptr<IDatabaseConnection> other = Database->Connect(error);
    ASSERT_TRUE(other) << error.toStdString();
    ASSERT_TRUE(other->Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'a r' WHERE InventoryID = 'L-30'")).Ok);
    check("a lot written elsewhere", false);
    Begin();
    Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'x b' WHERE InventoryID = 'L-31'"));
    check("in a transaction", false);
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    check("rolled back", true);
}

// A part's row is written at every stock movement (its average cost) and by every change of
// the part, which writes all its columns: only a write that changes a column the index holds
// (the key, the searched columns, those of the list order) touches the index or gives it a
// new version, so the totals kept for the parts and for the lots (found by their part's name)
// stay. Those that do change one give the plain statement's answers.
TEST_P(SearchIndex, OnlyWritesOfIndexedColumnsChangeTheIndex)
{
    Begin();
    for (int i = 0; i < 6; ++i)
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES (?, ?, "
                            "'hex', 'N1', '2024-01-01T00:00:00Z')"),
             {QStringLiteral("P-%1").arg(i), i % 2 ? QStringLiteral("Flat Washer") : QStringLiteral("Hex Bolt")});
    for (int i = 0; i < 12; ++i)
        Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, "
                            "UnitCost, Notes, DateAdded) VALUES (?, ?, 'Hall', '1', '0', '0.00', '', "
                            "'2024-01-01T00:00:00Z')"),
             {QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P-%1").arg(i % 6)});
    Commit();
    const auto versions = [&] {
        return testsupport::QueryRows(*Db, QStringLiteral("SELECT Version FROM VL_Parts_SearchOrder"))
               + QLatin1Char('/')
               + testsupport::QueryRows(*Db, QStringLiteral("SELECT Version FROM VL_PartInventory_SearchOrder"));
    };
    QList<QPair<QString, int>> searches;
    for (const char *search : {"washer", "w", "he", "n1", "p-5", "bolt hall", "b"}) {
        for (const int limit : {1, 1000})
            searches.append({QLatin1String(search), limit});
    }
    const struct
    {
        const char *write;
        bool indexed;
    } writes[] = {
        {"UPDATE VL_Parts SET AverageCost = '2.5' WHERE PartID = 'P-1'", false},
        {"UPDATE VL_Parts SET Name = Name, Description = Description, PartNumber = PartNumber, PartID = PartID, "
         "AverageCost = '3' WHERE PartID LIKE 'P-%'",
         false},
        {"UPDATE VL_Parts SET Name = 'Hex Bolt' WHERE PartID = 'P-2'", false},
        {"UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-1'", true},
        {"UPDATE VL_Parts SET Name = 'COIL SPRING' WHERE PartID = 'P-1'", true},
        {"UPDATE VL_Parts SET Description = 'washer' WHERE PartID = 'P-2'", true},
        {"UPDATE VL_Parts SET PartNumber = 'B7', AverageCost = '4' WHERE PartID = 'P-4'", true},
        {"UPDATE VL_Parts SET PartID = 'P-9' WHERE PartID = 'P-5'", true},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        const QString before = versions();
        const QStringList kept = Answers(searches, true);
        Exec(QLatin1String(w.write));
        const QString after = versions();
        // The lots' version stays on SQLite (their part's name is looked up in the parts' index);
        // on PostgreSQL it follows their own rows only.
        EXPECT_EQ(after.section(QLatin1Char('/'), 1), before.section(QLatin1Char('/'), 1));
        if (w.indexed) {
            EXPECT_NE(after.section(QLatin1Char('/'), 0, 0), before.section(QLatin1Char('/'), 0, 0));
        } else {
            EXPECT_EQ(after, before);
        }
        const QStringList plain = Answers(searches, false);
        const QStringList indexed = Answers(searches, true);
        const QStringList plainLots = Answers(searches, false, Lots);
        const QStringList indexedLots = Answers(searches, true, Lots);
        for (qsizetype i = 0; i < searches.size(); ++i) {
            const std::string search =
                searches.at(i).first.toStdString() + " limit " + std::to_string(searches.at(i).second);
            EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString()) << search;
            EXPECT_EQ(indexedLots.at(i).toStdString(), plainLots.at(i).toStdString()) << "lots " << search;
            if (!w.indexed) {
                EXPECT_EQ(indexed.at(i).toStdString(), kept.at(i).toStdString()) << search;
            }
        }
    }
}

// SQLite: a lot written again with the searched values it has (a whole record sent back with
// only its quantity changed) costs the index nothing: the statement changes as many rows,
// triggers' rows included, as a write of the quantity alone, and a change of its notes changes
// more; the searches still give the plain statement's answers.
TEST_P(SearchIndex, SqliteLotWrittenWithItsOwnSearchedValuesMovesNoPieces)
{
    if (Postgres())
        GTEST_SKIP() << "SQLite's row triggers";
    Begin();
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-1', "
                        "'Flat Washer', '', '', '2024-01-01T00:00:00Z')"));
    for (int i = 0; i < 8; ++i)
        Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, "
                            "UnitCost, Notes, DateAdded) VALUES (?, 'P-1', 'Hall', '1', '0', '0.00', 'bin', "
                            "'2024-01-01T00:00:00Z')"),
             {QStringLiteral("L-%1").arg(i)});
    Commit();
    const auto changesOf = [&](const char *write) {
        const qint64 before = testsupport::QueryRows(*Db, QStringLiteral("SELECT total_changes()")).toLongLong();
        Exec(QLatin1String(write));
        return testsupport::QueryRows(*Db, QStringLiteral("SELECT total_changes()")).toLongLong() - before;
    };
    const qint64 quantity = changesOf("UPDATE VL_PartInventory SET Quantity = '2'");
    EXPECT_GE(quantity, 8);
    EXPECT_EQ(changesOf("UPDATE VL_PartInventory SET InventoryID = InventoryID, PartID = PartID, Location1 = "
                        "Location1, Location2 = Location2, Location3 = Location3, Location4 = Location4, Notes = "
                        "Notes, Quantity = '3'"),
              quantity);
    EXPECT_GT(changesOf("UPDATE VL_PartInventory SET Notes = 'shelf', Quantity = '4'"), quantity);
    QList<QPair<QString, int>> searches;
    for (const char *search : {"shelf", "bin", "sh", "w", "l-3"})
        searches.append({QLatin1String(search), 1000});
    EXPECT_EQ(Answers(searches, true, Lots), Answers(searches, false, Lots));
}

// SQLite: a change of a lot's searched text writes the counts of the pieces it changed, not of
// every piece of the lot's texts (over thirty here, each written twice before): "bin" to "bun"
// takes "i", "bi", "in" off and puts "u", "bu", "un" in, with their blocks, beside its search
// row. Moved to another part (a new lead value), its kept pieces' first values and blocks follow
// too, so the searches still find it.
TEST_P(SearchIndex, SqliteLotChangeWritesOnlyThePiecesItChanged)
{
    if (Postgres())
        GTEST_SKIP() << "SQLite's row triggers";
    Begin();
    for (const char *part : {"P-1", "A-2"})
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES (?, "
                            "'Flat Washer', '', '', '2024-01-01T00:00:00Z')"),
             {QString::fromLatin1(part)});
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, "
                        "Notes, DateAdded) VALUES ('L-1', 'P-1', 'Hall', '1', '0', '0.00', 'bin', "
                        "'2024-01-01T00:00:00Z')"));
    Commit();
    const auto changesOf = [&](const QString &write) {
        const qint64 before = testsupport::QueryRows(*Db, QStringLiteral("SELECT total_changes()")).toLongLong();
        Exec(write);
        return testsupport::QueryRows(*Db, QStringLiteral("SELECT total_changes()")).toLongLong() - before;
    };
    const qint64 quantity = changesOf(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '2'"));
    // Taken off and put back, the lot's pieces were written twice each: more than any bound below.
    ASSERT_GE(testsupport::QueryRows(*Db, QStringLiteral("SELECT json_array_length(VL_SearchPieces('l-1', 'p-1', "
                                                         "'hall', 'bin', 'flat washer'))"))
                  .toInt(),
              30);
    const struct
    {
        const char *write;
        qint64 most; // rows written beyond a change of the quantity alone
    } writes[] = {
        {"UPDATE VL_PartInventory SET Notes = 'bun'", 30},
        {"UPDATE VL_PartInventory SET Notes = 'bin'", 30},
        // Each of its pieces once for its first value, not twice.
        {"UPDATE VL_PartInventory SET PartID = 'A-2'", 70},
    };
    for (const auto &w : writes) {
        const qint64 changed = changesOf(QLatin1String(w.write));
        EXPECT_GT(changed, quantity) << w.write;
        EXPECT_LE(changed - quantity, w.most) << w.write;
    }
    QList<QPair<QString, int>> searches;
    for (const char *search : {"bin", "bun", "b", "in", "a-2", "p-1", "w", "l-1"})
        searches.append({QLatin1String(search), 1000});
    EXPECT_EQ(Answers(searches, true, Lots), Answers(searches, false, Lots));
    // The lead value went down, so the first values are those a build makes of the rows.
    const QString kept = QStringLiteral("SELECT Gram, Rows, First FROM VL_PartInventory_SearchGrams WHERE Rows > 0 "
                                        "ORDER BY Gram");
    const QString before = testsupport::QueryRows(*Db, kept);
    QString error;
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    EXPECT_EQ(before.toStdString(), testsupport::QueryRows(*Db, kept).toStdString());
}

// Parts deleted one by one, each with its lots in a transaction of its own, while the search
// deletes are held (a delete of several parts): after the queue is applied the searches give the
// plain statement's answers and the piece counts are those of an index made from the rows. A key
// deleted and written again before the queue is applied keeps its new text and pieces alone. A
// server stopped before the queue was applied leaves it to the next schema build, and until
// then the index still holds the rows deleted.
TEST_P(SearchIndex, DeletesOfSeveralRowsHeldLeaveTheIndexAsMadeFromTheRows)
{
    SeedFourPartsAndSixtyLots();
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-9', "
                        "'Ring Washer', 'zz', '', '2024-01-01T00:00:00Z')"));
    // Letters beyond ASCII, one beyond 16 bits: its pieces are counted character by character.
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-8', "
                        "?, '\u00d6lring', '', '2024-01-01T00:00:00Z')"),
         {QStringLiteral("Zahnrad \u00d8 12 \U0001F529")});
    const auto deleteParts = [&](const QStringList &ids) {
        for (const QString &id : ids) {
            Begin();
            Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = ?"), {id});
            Exec(QStringLiteral("DELETE FROM VL_PartInventory WHERE PartID = ?"), {id});
            Commit();
        }
    };
    // A lot of P-2 stays (its part gone): it is counted without the name from then on.
    Exec(QStringLiteral("UPDATE VL_PartInventory SET PartID = 'P-9' WHERE InventoryID = 'L-02'"));
    // Held on PostgreSQL: the search index's queues fill, row by row (checked inside the deletes).
    const QString queued = QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts_SearchGone), (SELECT COUNT(*) FROM "
                                          "VL_SearchPiecesGone WHERE Counts = 'VL_PartInventory_SearchGrams')");
    QString queuedWhileHeld;
    QString relatedWhileHeld;
    QString error;
    ASSERT_TRUE(DeleteWithSearchDeletesHeld(
        *Db,
        [&] {
            deleteParts({QStringLiteral("P-0"), QStringLiteral("P-1"), QStringLiteral("P-8")});
            Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'P-9'"));
            // PostgreSQL: the lots naming a part deleted stay counted with its name until the queue
            // is applied (or the key is written again).
            if (Postgres())
                relatedWhileHeld =
                    testsupport::QueryRows(*Db, QStringLiteral("SELECT RowKey FROM VL_SearchRelatedGone WHERE Counts = "
                                                               "'VL_PartInventory_SearchGrams_Related1' ORDER BY 1"));
            // Written again under a key whose text waits in the queue.
            Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                                "('P-1', 'Spring Nut', 'yy', 'SN-4', '2024-01-01T00:00:00Z')"));
            Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                                "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES ('L-99', 'P-1', "
                                "'Shelf', '', '', '', '1', '0', '0.00', '', '2024-01-01T00:00:00Z')"));
            queuedWhileHeld = testsupport::QueryRows(*Db, queued);
        },
        error))
        << error.toStdString();
    if (Postgres()) {
        EXPECT_NE(queuedWhileHeld.toStdString(), "0|0");
        EXPECT_EQ(relatedWhileHeld.toStdString(), "P-0;P-1;P-8;P-9");
    }
    QList<QPair<QString, int>> searches;
    for (const char *search : {"washer", "bolt", "hall", "rack 3", "a", "l-0", "p-", "w", "zz", "ring", "yard", "sp",
                               "spring", "nut", "sn-", "shelf", "y"})
        searches.append({QLatin1String(search), 100});
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Answers(searches, true), Answers(searches, false));
        EXPECT_EQ(Answers(searches, true, Lots), Answers(searches, false, Lots));
    };
    compare("held deletes applied");
    const QString counts = QStringLiteral("SELECT 'P', Gram, Rows FROM VL_Parts_SearchGrams WHERE Rows > 0 UNION ALL "
                                          "SELECT 'L', Gram, Rows FROM VL_PartInventory_SearchGrams WHERE Rows > 0 "
                                          "UNION ALL SELECT 'N', Gram, Rows FROM VL_Parts_NameGrams WHERE Rows > 0 "
                                          "ORDER BY 1, 2");
    const QString rows = QStringLiteral("SELECT RowKey, Lead, Text FROM VL_PartInventory_SearchRows ORDER BY RowKey");
    // PostgreSQL keeps a text table for the parts alone (the lots' is their search rows).
    const QString texts = Postgres() ? QStringLiteral("SELECT RowKey, SearchText FROM VL_Parts_SearchText ORDER BY 1")
                                     : QStringLiteral("SELECT RowKey FROM VL_Parts_SearchText UNION ALL SELECT RowKey "
                                                      "FROM VL_PartInventory_SearchText ORDER BY 1");
    const auto state = [&] {
        return testsupport::QueryRows(*Db, counts) + QLatin1Char('\n') + testsupport::QueryRows(*Db, rows)
               + QLatin1Char('\n') + testsupport::QueryRows(*Db, texts);
    };
    const QString applied = state();
    EXPECT_EQ(testsupport::QueryRows(*Db, queued).toStdString(), "0|0");
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_SearchPiecesGone")).toStdString(),
              "0");

    // Stopped before the queue was applied: the deletes are there, the index still holds the rows.
    const QString hold = Postgres() ? QStringLiteral("SELECT set_config('vellart.hold_search_deletes', '%1', false)")
                                    : QStringLiteral("SELECT VL_HoldSearchDeletes(%1)");
    ASSERT_TRUE(Exec(hold.arg(1)));
    deleteParts({QStringLiteral("P-3")});
    ASSERT_TRUE(Exec(hold.arg(Postgres() ? QString() : QStringLiteral("0"))));
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT RowKey FROM VL_Parts_SearchGone")).toStdString(),
              "P-3");
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts_SearchText WHERE RowKey = "
                                                         "'P-3'"))
                  .toStdString(),
              "1");
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts_SearchGone")).toStdString(),
              "0");
    compare("queue left behind, applied by the schema build");
    const QString afterStop = state();

    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    EXPECT_EQ(afterStop.toStdString(), state().toStdString());
    EXPECT_NE(applied.toStdString(), afterStop.toStdString());
}

// A lot found through its part's name is found through the new name once the part is renamed,
// and no more through the old one; words may come from the lot and from the name.
TEST_P(SearchIndex, LotsFollowTheirPartsNewName)
{
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                        "VALUES ('P-1', 'Flat Washer', 'hex bolt', '', '2024-01-01T00:00:00Z')"));
    for (const char *lot : {"L-1", "L-2"})
        Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, "
                            "UnitCost, Notes, DateAdded) VALUES (?, 'P-1', 'Hall A', '1', '0', '0.00', ?, "
                            "'2024-01-01T00:00:00Z')"),
             {QString::fromLatin1(lot), QStringLiteral("from %1").arg(QLatin1String(lot))});
    struct Case
    {
        QString search;
        QString before;
        QString after;
    };
    // The part's description is not searched for its lots.
    const Case cases[] = {
        {"washer", "2:L-1|L-2", "0:"},      {"spring", "0:", "2:L-1|L-2"},
        {"spring hall", "0:", "2:L-1|L-2"}, {"hex", "0:", "0:"},
        {"washer l-2", "1:L-2", "0:"},      {"sher l", "2:L-1|L-2", "0:"},
        {"all", "2:L-1|L-2", "2:L-1|L-2"},
    };
    QList<QPair<QString, int>> searches;
    for (const Case &c : cases)
        searches.append({c.search, 10});
    const auto check = [&](bool renamed) {
        SCOPED_TRACE(renamed ? "renamed" : "before");
        const QStringList plain = Answers(searches, false, Lots);
        const QStringList indexed = Answers(searches, true, Lots);
        for (qsizetype i = 0; i < searches.size(); ++i) {
            SCOPED_TRACE(searches.at(i).first.toStdString());
            const QString expected = renamed ? cases[i].after : cases[i].before;
            EXPECT_EQ(plain.at(i).toStdString(), expected.toStdString());
            EXPECT_EQ(indexed.at(i).toStdString(), expected.toStdString());
        }
    };
    check(false);
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-1'")));
    check(true);

    // On SQLite the words are looked up in both indexes, and counted there when all are long.
    if (!Postgres()) {
        CSearchNarrowing narrowing;
        ASSERT_TRUE(
            SearchIndexNarrowing(*Db, Lots.table, Lots.searchColumns, Lots.orderBy, {"spring", "hall"}, narrowing));
        EXPECT_TRUE(narrowing.Condition.contains(QLatin1String("VL_Parts_Search")))
            << narrowing.Condition.toStdString();
        EXPECT_EQ(testsupport::QueryRows(*Db, narrowing.ExactCount, narrowing.Binds).toStdString(), "2");
        ASSERT_TRUE(
            SearchIndexNarrowing(*Db, Lots.table, Lots.searchColumns, Lots.orderBy, {"spring", "l"}, narrowing));
        EXPECT_TRUE(narrowing.ExactCount.isEmpty());
    }

    // Each of a lot's own searched columns, changed, is found by its new text.
    for (const char *column : {"Location1", "Location2", "Location3", "Location4", "Notes", "InventoryID"}) {
        SCOPED_TRACE(column);
        const QString marker = QStringLiteral("Qz%1").arg(QLatin1String(column));
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET %1 = ?, Quantity = '3' WHERE PartID = 'P-1' AND "
                                        "InventoryID <> 'L-1'")
                             .arg(QLatin1String(column)),
                         {marker}));
        const QString answer = QStringLiteral("1:") + (QLatin1String(column) == "InventoryID" ? marker : "L-2");
        EXPECT_EQ(Answers({{marker.toLower(), 10}}, true, Lots).join(QString()).toStdString(), answer.toStdString());
    }
}

// A part is written at every stock movement (its average cost): only a new name moves its
// lots' piece counts, so the counts' table is not written at all otherwise.
TEST_P(SearchIndex, PostgresLotPieceCountsMoveOnlyWithThePartsName)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's piece counts";
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                        "VALUES ('P-1', 'Flat Washer', '', '', '2024-01-01T00:00:00Z')"));
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, "
                        "Notes, DateAdded) VALUES ('L-1', 'P-1', 'Hall A', '1', '0', '0.00', '', "
                        "'2024-01-01T00:00:00Z')"));
    // What the update adds to the backend's own figures, which may still hold earlier writes.
    const auto countsWritten = [&](const QString &update) {
        const QString figure =
            QStringLiteral("SELECT COALESCE(SUM(n_tup_ins + n_tup_upd), 0) FROM "
                           "pg_stat_xact_user_tables WHERE relname = 'vl_partinventory_searchgrams'");
        EXPECT_TRUE(Exec(QStringLiteral("BEGIN")));
        const qint64 before = testsupport::QueryRows(*Db, figure).toLongLong();
        EXPECT_TRUE(Exec(update));
        const qint64 after = testsupport::QueryRows(*Db, figure).toLongLong();
        EXPECT_TRUE(Exec(QStringLiteral("COMMIT")));
        return after - before;
    };
    EXPECT_EQ(countsWritten(QStringLiteral("UPDATE VL_Parts SET AverageCost = '2.50' WHERE PartID = 'P-1'")), 0);
    EXPECT_GT(countsWritten(QStringLiteral("UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-1'")), 0);
    EXPECT_EQ(Answers({{QStringLiteral("co"), 10}, {QStringLiteral("wa"), 10}}, true, Lots)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "1:L-1 0:");
}

// PostgreSQL: a lot search of one short word walks only the blocks of the list that hold it,
// from where its first match can be: with its two matches near either end of six thousand
// lots, the page reads about those two blocks, not every lot between them. The blocks were
// made again at the start after the lots came (the index was made for none).
TEST_P(SearchIndex, PostgresRareShortLotWordWalksOnlyItsBlocks)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's figures of the rows read";
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                        "VALUES ('P-05990', 'Flat Washer', '', '', '2024-01-01T00:00:00Z')"));
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, "
                        "Notes, DateAdded) SELECT 'F-' || I, 'P-' || lpad(CAST(I AS TEXT), 5, '0'), 'Hall A', '1', "
                        "'0', '0.00', CASE WHEN I = 10 THEN 'keep zq' ELSE '' END, '2024-01-01T00:00:00Z' "
                        "FROM generate_series(1, 6000) AS N(I)"));
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Flat ZQ Washer' WHERE PartID = 'P-05990'"));
    // As at a start: the blocks, and the list order's index that walks them.
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(Exec(QStringLiteral("ANALYZE VL_PartInventory")));
    const auto lotsRead = [&](const QString &search, int limit, QString &answer) {
        const QString figure = QStringLiteral("SELECT COALESCE(SUM(seq_tup_read + idx_tup_fetch), 0) FROM "
                                              "pg_stat_xact_user_tables WHERE relname = 'vl_partinventory'");
        EXPECT_TRUE(Exec(QStringLiteral("BEGIN")));
        const qint64 before = testsupport::QueryRows(*Db, figure).toLongLong();
        answer = Answer(Lots.table, search, limit, Lots);
        const qint64 after = testsupport::QueryRows(*Db, figure).toLongLong();
        EXPECT_TRUE(Exec(QStringLiteral("COMMIT")));
        return after - before;
    };
    for (const int limit : {2, 32}) {
        SCOPED_TRACE(limit);
        QString answer;
        EXPECT_LT(lotsRead(QStringLiteral("zq"), limit, answer), 3000);
        EXPECT_EQ(answer.toStdString(), "2:F-10|F-5990");
        EXPECT_EQ(Answers({{QStringLiteral("zq"), limit}}, false, Lots).join(QString()), answer);
    }
}

// A lot search of two short words counts and walks only the blocks of the list that hold the
// rarer piece, from the later of the two pieces' first places; answers stay the plain
// statement's. Six thousand lots in six blocks, the short words' matches placed in the first
// and last: both rare, one rare and one common, both common, a piece in no lot, pieces only
// in different lots, a piece found only through the part's name, the same piece twice; and
// again after writes of the lots and a part.
TEST_P(SearchIndex, TwoShortLotWordsReadOnlyTheRarerPiecesBlocks)
{
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-15990', "
                        "'Flat ZQ Washer', '', '', '2024-01-01T00:00:00Z'), ('P-15991', 'Flat XJ Washer', '', '', "
                        "'2024-01-01T00:00:00Z')"));
    Exec(QStringLiteral(
        "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, Notes, "
        "DateAdded) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 6000) SELECT 'F-' || "
        "I, 'P-' || (10000 + I), 'Hall A', '1', '0', '0.00', CASE I WHEN 10 THEN 'zq xj bw' WHEN 20 THEN 'xj' WHEN "
        "3000 THEN 'zq' WHEN 4000 THEN 'vy' WHEN 5130 THEN 'bw' WHEN 5995 THEN 'xj zq bw kx' WHEN 5990 THEN 'kx' "
        "WHEN 5993 THEN 'kx' WHEN 5997 THEN 'kx' ELSE '' END, '2024-01-01T00:00:00Z' FROM N"));
    // As at a start: the blocks, and the list order's index that walks them.
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    if (Postgres()) {
        ASSERT_TRUE(Exec(QStringLiteral("ANALYZE VL_PartInventory")));
    }

    const struct
    {
        const char *search;
        const char *firstTwo; // the answer at a page of two
    } cases[] = {
        {"zq xj", "2:F-10|F-5995"},
        {"XJ zq", "2:F-10|F-5995"},
        {"bw a", "3:F-10|F-5130"},
        {"ha f-", "6000:F-1|F-2"},
        {"zq ny", "0:"},
        {"xj vy", "0:"},
        {"zq fl", "1:F-5990"},
        {"zq zq", "4:F-10|F-3000"},
        {"Q z", "4:F-10|F-3000"},
        {"kx bw", "1:F-5995"},
        // Three: the rarest bounds them all.
        {"zq xj bw", "2:F-10|F-5995"},
        {"kx bw zq", "1:F-5995"},
        {"zq xj ny", "0:"},
        {"a ha f- q", "4:F-10|F-3000"},
    };
    QList<QPair<QString, int>> searches;
    for (const auto &each : cases) {
        for (const int limit : {2, 1000})
            searches.append({QLatin1String(each.search), limit});
    }
    const auto compare = [&](bool asMade) {
        const QStringList plain = Answers(searches, false, Lots);
        // Twice: the second time with the totals and first keys kept.
        for (int round = 0; round < 2; ++round) {
            const QStringList indexed = Answers(searches, true, Lots);
            for (qsizetype i = 0; i < searches.size(); ++i) {
                SCOPED_TRACE(searches.at(i).first.toStdString() + " limit " + std::to_string(searches.at(i).second)
                             + " round " + std::to_string(round));
                EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString());
                if (asMade && searches.at(i).second == 2) {
                    EXPECT_EQ(plain.at(i).toStdString(), cases[i / 2].firstTwo);
                }
            }
        }
    };
    compare(true);

    // "kx bw": bw is rarer (3 lots to 4) and in the first and last blocks, but no match comes
    // before kx's first lot near the end: a few rows. "bw a": a is in every lot, so bw's two
    // blocks are counted among the search rows and the first one walked, not the 6,000 lots.
    // "ha l": both in every lot, counted among the search rows alone.
    const struct
    {
        const char *search;
        const char *piece;
        const char *from;
        qint64 readBelow;
    } bounded[] = {{"kx bw", "bw", "p-15990", 300},
                   {"bw a", "bw", "p-10010", 300},
                   {"kx bw zq", "bw", "p-15990", 300},
                   {"ha l", "ha", "p-10001", 100}};
    for (const auto &each : bounded) {
        SCOPED_TRACE(each.search);
        const QStringList words = QString::fromLatin1(each.search).split(QLatin1Char(' '));
        CSearchNarrowing narrowing;
        if (Postgres()) {
            ASSERT_TRUE(PostgresSearchVersion(*Db, Lots.table, Lots.searchColumns, words, narrowing));
            // The rows read by a search of its own: a write of a searched column moves the
            // version, so neither the count nor the first keys kept above are taken.
            ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = '' WHERE InventoryID = 'F-1'")));
            const QString figure = QStringLiteral("SELECT COALESCE(SUM(seq_tup_read + idx_tup_fetch), 0) FROM "
                                                  "pg_stat_xact_user_tables WHERE relname = 'vl_partinventory'");
            EXPECT_TRUE(Exec(QStringLiteral("BEGIN")));
            const qint64 before = testsupport::QueryRows(*Db, figure).toLongLong();
            const QString answer = Answer(Lots.table, QLatin1String(each.search), 2, Lots);
            const qint64 after = testsupport::QueryRows(*Db, figure).toLongLong();
            EXPECT_TRUE(Exec(QStringLiteral("COMMIT")));
            EXPECT_LT(after - before, each.readBelow);
            EXPECT_EQ(answer.toStdString(),
                      Answers({{QLatin1String(each.search), 2}}, false, Lots).constFirst().toStdString());
        } else {
            ASSERT_TRUE(SearchIndexNarrowing(*Db, Lots.table, Lots.searchColumns, Lots.orderBy, words, narrowing));
        }
        EXPECT_EQ(narrowing.WalkPiece.toStdString(), each.piece);
        EXPECT_EQ(narrowing.WalkFrom.toString().toStdString(), each.from);
        EXPECT_FALSE(narrowing.WalkMatchesTable.isEmpty());
    }

    // Matches that move between blocks, come through a renamed part, go before a piece's First
    // and go away.
    for (const char *write : {"UPDATE VL_Parts SET Name = 'Flat BW Washer' WHERE PartID = 'P-15991'",
                              "UPDATE VL_PartInventory SET Notes = 'kx bw' WHERE InventoryID = 'F-2500'",
                              "UPDATE VL_PartInventory SET PartID = 'P-10001' WHERE InventoryID = 'F-5995'",
                              "DELETE FROM VL_PartInventory WHERE InventoryID = 'F-10'"})
        ASSERT_TRUE(Exec(QLatin1String(write)));
    compare(false);
}

// A lot search of short words whose count adds up the blocks' counts, made in steps of one
// block (a step of 0 ms) with the keys of its first page: the same total and page as the plain
// statement, kept afterwards (the next search of it answers at once and needs no steps);
// searches counted otherwise need none.
// Then a write after the steps began and before their end: the count kept is the old rows',
// and the search after the write is the plain statement's again.
TEST_P(SearchIndex, LotSearchCountsMadeInStepsGiveThePlainStatementsAnswers)
{
    Exec(QStringLiteral(
        "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, Notes, "
        "DateAdded) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 6000) SELECT 'F-' || "
        "I, 'P-' || (10000 + I), 'Hall A', '1', '0', '0.00', CASE WHEN I % 7 = 0 THEN 'm6 x 20' WHEN I % 11 = 0 "
        "THEN 'm6 x 2' WHEN I % 13 = 0 THEN 'x m6' ELSE '' END, '2024-01-01T00:00:00Z' FROM N"));
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    if (Postgres()) {
        ASSERT_TRUE(Exec(QStringLiteral("ANALYZE VL_PartInventory")));
    }
    // The steps read the first page of 2 beside the count: the page of 2 then reads its rows by
    // the keys they kept, the page of 1000 walks the blocks itself.
    const auto begin = [&](CSearchCountSlices &count, const QString &search) {
        return count.Begin(*Db, Lots.columns, Lots.table, Lots.searchColumns, Lots.orderBy, search, 2);
    };
    const auto stepsToEnd = [&](CSearchCountSlices &count) {
        int steps = 0;
        while (!count.Done()) {
            QString stepError;
            EXPECT_TRUE(count.Step(0, stepError)) << stepError.toStdString();
            if (++steps > 100000)
                break;
        }
        return steps;
    };
    const auto same = [&](const QString &search) {
        for (const int limit : {2, 1000}) {
            SCOPED_TRACE(search.toStdString() + " limit " + std::to_string(limit));
            EXPECT_EQ(Answer(Lots.table, search, limit, Lots).toStdString(),
                      Answers({{search, limit}}, false, Lots).constFirst().toStdString());
        }
    };
    for (const char *each : {"m6 x 20", "20 M6 x", "x 2 m6", "m6 x 2 ha", "zz x 20"}) {
        SCOPED_TRACE(each);
        const QString search = QLatin1String(each);
        CSearchCountSlices count;
        if (QLatin1String(each) == QLatin1String("zz x 20")) {
            // A piece no lot holds: none, read from its count.
            EXPECT_FALSE(begin(count, search));
            same(search);
            continue;
        }
        ASSERT_TRUE(begin(count, search));
        EXPECT_GT(stepsToEnd(count), 1);
        CSearchCountSlices again;
        EXPECT_FALSE(begin(again, search));
        same(search);
    }
    for (const char *each : {"m6", "washer"}) {
        SCOPED_TRACE(each);
        CSearchCountSlices count;
        EXPECT_FALSE(begin(count, QLatin1String(each)));
    }
    // "hall" is in every lot: SQLite's trigram look-up of 6,000 lots is quick enough, PostgreSQL
    // counts it in the blocks of "20" as any search of pieces.
    {
        CSearchCountSlices count;
        EXPECT_EQ(begin(count, QStringLiteral("hall 20")), Postgres());
        stepsToEnd(count);
        same(QStringLiteral("hall 20"));
    }

    CSearchCountSlices count;
    const QString search = QStringLiteral("m6 x 20 h");
    ASSERT_TRUE(begin(count, search));
    QString stepError;
    ASSERT_TRUE(count.Step(0, stepError)) << stepError.toStdString();
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'm6 x 20' WHERE InventoryID = 'F-5998'")));
    stepsToEnd(count);
    same(search);
}

// Words most lots hold (a place such as "Rack 5", on every shelf of a hall, or a word of their
// parts' names) are counted in steps in the blocks of the list that hold their rarest piece,
// whatever their length, and their first page read beside the count: the page and total are the
// plain statement's, before and after writes. A word no lot holds answers at once; one few lots
// hold is looked up in SQLite's word index at once (PostgreSQL counts it in its few blocks). After
// a write of one lot SQLite carries the count over it, so the next search answers at once.
TEST_P(SearchIndex, BroadLotWordsCountedInStepsGiveThePlainStatementsAnswers)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE "
                                           "I < %1) ");
    ASSERT_TRUE(Exec(numbers.arg(300)
                     + QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) SELECT "
                                      "'RP-' || I, 'Bracket ' || I, '', '', '2024-01-01T00:00:00Z' FROM N")));
    ASSERT_TRUE(Exec(
        numbers.arg(12000)
        + QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                         "Quantity, Reserved, UnitCost, Notes, DateAdded) SELECT 'R-' || I, 'RP-' || (1 + I % 300), "
                         "CASE WHEN I % 3 = 0 THEN 'Hall A' ELSE 'Hall B' END, 'Rack ' || (I % 40), 'Shelf ' || "
                         "(I % 7), '1', '0', '0.00', CASE WHEN I % 97 = 0 THEN 'spare washer' ELSE '' END, "
                         "'2024-01-01T00:00:00Z' FROM N")));
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    if (Postgres()) {
        ASSERT_TRUE(Exec(QStringLiteral("ANALYZE VL_PartInventory")));
    }
    enum class Steps { Both, PostgresOnly, None };
    const struct
    {
        const char *search;
        Steps steps;
    } cases[] = {
        {"rack 5", Steps::Both},         {"Rack 17", Steps::Both},    {"rack", Steps::Both},
        {"HALL a", Steps::Both},         {"bracket 12", Steps::Both}, {"5 shelf rack", Steps::Both},
        {"washer", Steps::PostgresOnly}, {"rack zzz", Steps::None},   {"qq", Steps::None},
    };
    const auto same = [&](const QString &search) {
        for (const int limit : {3, 1000}) {
            SCOPED_TRACE(search.toStdString() + " limit " + std::to_string(limit));
            EXPECT_EQ(Answer(Lots.table, search, limit, Lots).toStdString(),
                      Answers({{search, limit}}, false, Lots).constFirst().toStdString());
        }
    };
    // Each search as the route makes it: its count in steps where it begins them, then its page.
    const auto check = [&](const char *step, bool carried) {
        SCOPED_TRACE(step);
        for (const auto &each : cases) {
            SCOPED_TRACE(each.search);
            const QString search = QLatin1String(each.search);
            CSearchCountSlices count;
            const bool begun = count.Begin(*Db, Lots.columns, Lots.table, Lots.searchColumns, Lots.orderBy, search, 3);
            const bool inSteps = each.steps == Steps::Both || (each.steps == Steps::PostgresOnly && Postgres());
            EXPECT_EQ(begun, inSteps && !carried);
            int steps = 0;
            while (!count.Done() && steps < 100000) {
                QString stepError;
                EXPECT_TRUE(count.Step(0, stepError)) << stepError.toStdString();
                ++steps;
            }
            if (begun && each.steps == Steps::Both) {
                EXPECT_GT(steps, 1);
            }
            same(search);
        }
    };
    check("as made", false);
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'rack 5 hall a bracket 12', Location2 = "
                                    "'Rack 17' WHERE InventoryID = 'R-4000'")));
    check("one lot changed", !Postgres());
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Strut' WHERE PartID = 'RP-12'")));
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID LIKE 'R-5%'")));
    check("a part renamed and lots deleted", false);
}

// A part or assembly search whose count reads many rows (a short word beside a long one, short
// words alone, a word of an assembly's part name) is counted over the search rows a few thousand
// at a time, and gives the page and total of the plain statement; counted once, the next asks
// answer at once. On SQLite a write of one part carries the kept count over it; a write of many
// parts makes it count again.
TEST_P(SearchIndex, PartAndAssemblyCountsMadeOverTheSearchRowsGiveThePlainStatementsAnswers)
{
    const QString numbers = Postgres() ? QStringLiteral("SELECT g AS I FROM generate_series(1, 6000) g")
                                       : QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM "
                                                        "N WHERE I < 6000) SELECT I FROM N");
    Begin();
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) SELECT 'SP-' || I, "
                        "CASE WHEN I % 3 = 0 THEN 'Flat bracket M' ELSE 'Hex bolt M' END || (I % 20) || ' x ' || "
                        "(I % 7 * 10), 'bolt for frames, pack of ' || (10 * (I % 20 + 1)), 'PN-' || I, "
                        "'2024-01-01T00:00:00Z' FROM (%1) AS S")
             .arg(numbers));
    Exec(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                        "BuiltLotID, Notes, DateAdded, DateBuilt) SELECT 'AS-' || I, CASE WHEN I % 5 = 0 THEN "
                        "'Bracket ' || I ELSE 'Run ' || I END, 'T', 'SP-' || (I % 6000 + 1), '1', 'Planned', '', '', "
                        "'', '2024-01-01T00:00:00Z', '' FROM (%1) AS S")
             .arg(numbers));
    Commit();
    const Searched assemblies = {QStringLiteral("VL_Assemblies"), QStringLiteral("VL_AssembliesUnindexed"),
                                 QStringLiteral("ID, Name, Status, Notes"), CDBTable_Assemblies::SearchColumns(),
                                 CDBTable_Assemblies::ListOrder()};
    ASSERT_TRUE(Exec(QStringLiteral("CREATE VIEW VL_AssembliesUnindexed AS SELECT * FROM VL_Assemblies")));
    if (Postgres()) {
        ASSERT_TRUE(Exec(QStringLiteral("ANALYZE")));
    }
    const auto begin = [&](CSearchCountSlices &count, const Searched &searched, const QString &search) {
        return count.BeginOverRows(*Db, searched.columns, searched.table, searched.searchColumns, searched.orderBy,
                                   search, 2);
    };
    const auto stepsToEnd = [&](CSearchCountSlices &count) {
        int steps = 0;
        while (!count.Done()) {
            QString stepError;
            EXPECT_TRUE(count.Step(0, stepError)) << stepError.toStdString();
            if (++steps > 1000)
                break;
        }
        return steps;
    };
    const auto same = [&](const Searched &searched, const QString &search) {
        for (const int limit : {2, 1000}) {
            SCOPED_TRACE(search.toStdString() + " limit " + std::to_string(limit));
            const QString plain = Answers({{search, limit}}, false, searched).constFirst();
            EXPECT_FALSE(plain.startsWith(QLatin1String("error")));
            EXPECT_EQ(Answers({{search, limit}}, true, searched).constFirst().toStdString(), plain.toStdString());
        }
    };
    // Counted in steps (true), or at once (false): SQLite's index counts long words of a part
    // alone, both count one short word by its piece, and the same words in other cases have their
    // count kept.
    const struct
    {
        const Searched &searched;
        const char *search;
        bool inSteps;
    } cases[] = {
        {Parts, "pack of 10", true},
        {Parts, "Pack OF 10", false},
        {Parts, "x 10", true},
        {Parts, "bracket m1 x 20", true},
        {Parts, "zz of 10", true},
        {Parts, "pack", Postgres()},
        {Parts, "m1", false},
        {assemblies, "bracket", true},
        {assemblies, "bracket 1", true},
        {assemblies, "hex run 1", true},
        {assemblies, "zzz", true},
        {assemblies, "b", false},
    };
    const auto countAll = [&](bool carried) {
        for (const auto &each : cases) {
            const QString search = QLatin1String(each.search);
            SCOPED_TRACE(search.toStdString());
            CSearchCountSlices count;
            const bool parts = &each.searched == &Parts;
            // A kept count carried over a write of one part: answered at once.
            const bool inSteps = each.inSteps && !(carried && parts);
            // PostgreSQL counts the assemblies' words through the blocks of their rarest piece, as
            // it does the lots' (a table this small in one step, a word no row holds at once):
            // there only the page and count are judged.
            if (Postgres() && !parts) {
                if (begin(count, each.searched, search))
                    stepsToEnd(count);
                same(each.searched, search);
                continue;
            }
            ASSERT_EQ(begin(count, each.searched, search), inSteps);
            if (inSteps) {
                EXPECT_GT(stepsToEnd(count), 1);
                CSearchCountSlices again;
                EXPECT_FALSE(begin(again, each.searched, search));
            }
            same(each.searched, search);
        }
    };
    ASSERT_NO_FATAL_FAILURE(countAll(false));
    // One part renamed, one added, one deleted: each carried over where the database keeps the
    // parts' changes (SQLite), counted again in steps elsewhere.
    for (const char *write : {"UPDATE VL_Parts SET Name = 'Pack of 10 x 10 bracket' WHERE PartID = 'SP-4'",
                              "INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                              "('SP-0', 'Bracket M1 x 20', 'pack of 10', '', '2024-01-01T00:00:00Z')",
                              "DELETE FROM VL_Parts WHERE PartID = 'SP-10'"}) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(Exec(QLatin1String(write)));
        ASSERT_NO_FATAL_FAILURE(countAll(!Postgres()));
    }
    // Many parts at once: counted again.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'pack of 100' WHERE PartID LIKE 'SP-1%'")));
    ASSERT_NO_FATAL_FAILURE(countAll(false));
}

// The search mask: the same from the C++ helper and from the database's function (SQLite's,
// or PostgreSQL's with its alphabet written in hexadecimal), one bit per character of the
// alphabet, none for a character beyond it.
TEST_P(SearchIndex, SearchMasksAgreeWithTheDatabasesFunction)
{
    const struct
    {
        const char *text;
        qint64 mask;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"aaa", 1},
        {"z", qint64(1) << 25},
        {"0", qint64(1) << 26},
        {"^", qint64(1) << 62},
        {"ABC{|}\\`", 0},
        {"\u00e4\u00df\u20ac\U0001F529", 0},
        {"m6 x", (qint64(1) << 12) | (qint64(1) << 32) | (qint64(1) << 23)},
        {"abcdefghijklmnopqrstuvwxyz0123456789-./_#,+:()*&'\"=%@![];<>?$~^", std::numeric_limits<qint64>::max()},
    };
    for (const auto &each : cases) {
        const QString text = QString::fromUtf8(each.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SearchMask(text), each.mask);
        const CDBQueryResult read = Db->Exec(QStringLiteral("SELECT %1(?)").arg(SearchMaskFunction), {text});
        ASSERT_TRUE(read.Ok) << read.Error.toStdString();
        EXPECT_EQ(read.Value(0, 0).toLongLong(), each.mask);
    }
}

// SQLite's triggers read a row's short pieces from one function over its texts: it gives
// exactly the distinct pieces that substr() takes at every place length() counts, for texts of
// several bytes a character, JSON's own characters, control characters, an embedded NUL and
// NULL, and never a piece across two texts.
TEST_P(SearchIndex, SqlitePiecesFunctionGivesWhatSubstrTakesAtEveryPlace)
{
    if (Postgres())
        GTEST_SKIP() << "SQLite's function";
    const QList<QVariantList> cases = {
        {QString(), QString()},
        {QStringLiteral("a"), QVariant()},
        {QStringLiteral("aaa"), QStringLiteral("aa")},
        {QStringLiteral("m6 x 20"), QStringLiteral("hex bolt")},
        {QStringLiteral("a\"b\\c/"), QStringLiteral("\"\"")},
        {QStringLiteral("t\tab\x01\x1f"), QStringLiteral("\n")},
        {QString::fromUtf8("\u00e4\u00df\u20ac\U0001F529x"), QString::fromUtf8("\u00c4e")},
    };
    for (const QVariantList &texts : cases) {
        SCOPED_TRACE((texts.value(0).toString() + QLatin1Char('|') + texts.value(1).toString()).toStdString());
        const CDBQueryResult given =
            Db->Exec(QStringLiteral("SELECT value FROM json_each(VL_SearchPieces(?, ?)) ORDER BY value"), texts);
        ASSERT_TRUE(given.Ok) << given.Error.toStdString();
        const CDBQueryResult taken =
            Db->Exec(QStringLiteral(
                         "WITH RECURSIVE T(X) AS (SELECT ? UNION ALL SELECT ?), P(I) AS (SELECT 1 UNION ALL "
                         "SELECT I + 1 FROM P WHERE I < 64) SELECT DISTINCT substr(X, I, N.N) AS Piece FROM T, P, "
                         "(SELECT 1 AS N UNION ALL SELECT 2) AS N WHERE I + N.N - 1 <= length(X) ORDER BY Piece"),
                     texts);
        ASSERT_TRUE(taken.Ok) << taken.Error.toStdString();
        ASSERT_EQ(given.Rows.size(), taken.Rows.size());
        for (qsizetype row = 0; row < given.Rows.size(); ++row)
            EXPECT_EQ(given.Value(row, 0).toString(), taken.Value(row, 0).toString()) << row;
    }
    // A text with a NUL (made in the statement: none is bound) is read up to it, as length() reads it.
    const CDBQueryResult nul = Db->Exec(
        QStringLiteral("SELECT VL_SearchPieces('ab' || char(0) || 'cd', 'xy'), length('ab' || char(0) || 'cd')"));
    ASSERT_TRUE(nul.Ok) << nul.Error.toStdString();
    EXPECT_EQ(nul.Value(0, 0).toString(), QStringLiteral("[\"a\",\"ab\",\"b\",\"x\",\"xy\",\"y\"]"));
    EXPECT_EQ(nul.Value(0, 1).toInt(), 2);
}

// SQLite: the pieces a change of a row's texts gained and lost are those of the texts after it
// that the texts before it lack, and the other way round, over all the texts (a piece that
// moved from one column to another moved nowhere).
TEST_P(SearchIndex, SqliteMovedPiecesAreTheDifferenceOfTheTextsPieces)
{
    if (Postgres())
        GTEST_SKIP() << "SQLite's function";
    const struct
    {
        QVariantList texts; // two before, two after
        const char *gained;
        const char *lost;
    } cases[] = {
        {{QStringLiteral("bin"), QStringLiteral("hall"), QStringLiteral("bun"), QStringLiteral("hall")},
         "[\"bu\",\"u\",\"un\"]",
         "[\"bi\",\"i\",\"in\"]"},
        {{QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("ab")}, "[]", "[]"},
        {{QVariant(), QStringLiteral("aa"), QString::fromUtf8("\u00e4"), QStringLiteral("a")},
         "[\"\u00e4\"]",
         "[\"aa\"]"},
        {{QStringLiteral("planned"), QVariant(), QStringLiteral("reserved"), QVariant()},
         "[\"er\",\"es\",\"r\",\"re\",\"rv\",\"s\",\"se\",\"v\",\"ve\"]",
         "[\"a\",\"an\",\"l\",\"la\",\"n\",\"ne\",\"nn\",\"p\",\"pl\"]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gained);
        const CDBQueryResult moved =
            Db->Exec(QStringLiteral("SELECT VL_SearchPiecesMoved(1, ?, ?, ?, ?), VL_SearchPiecesMoved(-1, ?, ?, ?, ?)"),
                     c.texts + c.texts);
        ASSERT_TRUE(moved.Ok) << moved.Error.toStdString();
        EXPECT_EQ(moved.Value(0, 0).toString().toStdString(), c.gained);
        EXPECT_EQ(moved.Value(0, 1).toString().toStdString(), c.lost);
    }
    EXPECT_FALSE(Db->Exec(QStringLiteral("SELECT VL_SearchPiecesMoved(1, 'a', 'b', 'c')")).Ok);
}

// Several short words are counted and walked among the lots' search rows, by their masks
// first: those rows hold what the words' own conditions see, through a part renamed, gone or
// come, a lot moved to another part or given another key, characters without a bit of their
// own and LIKE's own characters.
TEST_P(SearchIndex, ShortLotWordsCountedByTheirSearchRowsFindWhatTheRowsHold)
{
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-1', 'Hex "
                        "Bolt', '', '', '2024-01-01T00:00:00Z'), ('P-2', '\u00c4xle Pin 5%', '', '', "
                        "'2024-01-01T00:00:00Z'), ('P-3', 'Q_Ring \u00df', '', '', '2024-01-01T00:00:00Z')"));
    const struct
    {
        const char *id, *part, *place, *notes;
    } lots[] = {{"L-1", "P-1", "Bay 7", "top shelf"}, {"L-2", "P-2", "Hall", "x"}, {"L-3", "P-3", "Hall", "q"},
                {"L-4", "P-9", "Yard", "hex"},        {"L-5", "P-1", "Yard", ""},  {"L-6", "P-2", "Bay 9", "zq"}};
    for (const auto &lot : lots)
        Exec(QStringLiteral(
                 "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, "
                 "UnitCost, Notes, DateAdded) VALUES (?, ?, ?, '1', '0', '0.00', ?, '2024-01-01T00:00:00Z')"),
             {QLatin1String(lot.id), QLatin1String(lot.part), QLatin1String(lot.place), QLatin1String(lot.notes)});
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();

    QList<QPair<QString, int>> searches;
    for (const char *search : {"h b", "x \u00e4", "5% p", "q_ r", "\u00df q", "zq a", "y x", "o t", "_ %", "e 7",
                               "zq l", "h y", "b w", "n u", "! x", "X H"}) {
        for (const int limit : {1, 1000})
            searches.append({QString::fromUtf8(search), limit});
    }
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        const QStringList plain = Answers(searches, false, Lots);
        const QStringList indexed = Answers(searches, true, Lots);
        int found = 0;
        for (qsizetype i = 0; i < searches.size(); ++i) {
            EXPECT_EQ(indexed.at(i).toStdString(), plain.at(i).toStdString())
                << searches.at(i).first.toStdString() << " limit " << searches.at(i).second;
            found += plain.at(i).startsWith(QLatin1String("0:")) ? 0 : 1;
        }
        EXPECT_GT(found, 8);
    };
    compare("as built");
    for (const char *write :
         {"UPDATE VL_Parts SET Name = 'Wing Nut' WHERE PartID = 'P-1'", "DELETE FROM VL_Parts WHERE PartID = 'P-2'",
          "INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-9', "
          "'Brass Tube', '', '', '2024-01-01T00:00:00Z')",
          "UPDATE VL_PartInventory SET PartID = 'P-3', Notes = 'bw' WHERE InventoryID = 'L-5'",
          "UPDATE VL_PartInventory SET InventoryID = 'L-8' WHERE InventoryID = 'L-6'",
          "DELETE FROM VL_PartInventory WHERE InventoryID = 'L-3'"})
        ASSERT_TRUE(Exec(QLatin1String(write)));
    compare("after writes");
}

// SQLite counts the lots' search rows by mask, and words of one character each that the mask
// decides ("q z") are counted there: through writes of lots and parts, and after a build finds
// an index made before the counts were kept, the counts are those of the search rows and the
// searches give the plain statement's answers.
TEST_P(SearchIndex, SqliteMaskCountsAreThoseOfTheSearchRows)
{
    if (Postgres())
        GTEST_SKIP() << "SQLite's mask counts";
    SeedFourPartsAndSixtyLots();
    const QString counted =
        QStringLiteral("SELECT Mask, COUNT(*) FROM VL_PartInventory_SearchRows GROUP BY Mask ORDER BY Mask");
    const QString kept = QStringLiteral("SELECT Mask, Rows FROM VL_PartInventory_SearchMasks ORDER BY Mask");
    QList<QPair<QString, int>> searches;
    for (const char *search : {"q z", "a r", "x b", "y 6 a", "w h", "k j"}) {
        for (const int limit : {1, 1000})
            searches.append({QLatin1String(search), limit});
    }
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const QString masks = testsupport::QueryRows(*Db, kept);
        EXPECT_EQ(masks.toStdString(), testsupport::QueryRows(*Db, counted).toStdString());
        EXPECT_FALSE(masks.isEmpty());
        EXPECT_EQ(Answers(searches, true, Lots).join(QLatin1Char('\n')).toStdString(),
                  Answers(searches, false, Lots).join(QLatin1Char('\n')).toStdString());
    };
    check("as made");
    // Words not searched before, after a write: counted among the masks alone.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'z q' WHERE InventoryID = 'L-50'")));
    testsupport::FailingConnection watched(*Db);
    CDBQueryResult page;
    int total = -1;
    QString error;
    ASSERT_TRUE(SearchRecords(watched, Lots.columns, Lots.table, Lots.searchColumns, Lots.orderBy,
                              QStringLiteral("Z k"), 3, page, total, error))
        << error.toStdString();
    EXPECT_TRUE(
        Answers({{QStringLiteral("Z k"), 3}}, false, Lots).constFirst().startsWith(QString::number(total) + ':'));
    EXPECT_EQ(watched.count(QStringLiteral("SELECT COALESCE(SUM(Rows), 0) FROM VL_PartInventory_SearchMasks ")), 1);
    EXPECT_EQ(watched.count(QStringLiteral("WITH SearchBlocks")), 0);
    check("a lot given both words");
    for (const char *write : {
             "UPDATE VL_PartInventory SET Notes = 'q z k j' WHERE InventoryID = 'L-45'",
             "UPDATE VL_PartInventory SET Notes = Notes || ' w h' WHERE InventoryID < 'L-20'",
             "UPDATE VL_PartInventory SET PartID = 'P-3' WHERE InventoryID = 'L-04'",
             "UPDATE VL_PartInventory SET InventoryID = 'A-08' WHERE InventoryID = 'L-08'",
             "UPDATE VL_PartInventory SET Quantity = '7' WHERE InventoryID = 'L-16'",
             "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, Notes, "
             "DateAdded) VALUES ('L-99', 'P-0', 'Hall Q', '1', '0', '0.00', 'z', '2024-01-01T00:00:00Z')",
             "DELETE FROM VL_PartInventory WHERE InventoryID IN ('L-12', 'L-45')",
             "UPDATE VL_Parts SET Name = 'Quiz Box' WHERE PartID = 'P-2'",
             "DELETE FROM VL_Parts WHERE PartID = 'P-1'",
         }) {
        ASSERT_TRUE(Exec(QLatin1String(write)));
        check(write);
    }

    // An index made before the counts were kept has neither them nor their triggers: the next
    // build makes them from the search rows, and the triggers keep them from there on.
    for (const char *trigger : {"Replaced", "Added", "Changed", "Removed"})
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER VL_PartInventory_SearchMasks_%1").arg(QLatin1String(trigger))));
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE VL_PartInventory_SearchMasks")));
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    check("made at the next build");
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = 'z q' WHERE InventoryID = 'L-30'")));
    check("a lot written after");
}

// A database whose rows were there before the index: the schema build makes it, fills it
// from them and says how many it indexed.
TEST_P(SearchIndex, TheBuildFillsTheIndexFromTheRowsThereAre)
{
    Generator random(7);
    Begin();
    for (int i = 0; i < 40; ++i)
        InsertPart(random, i);
    Commit();
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                        "VALUES ('W-1', 'Flat Washer', '', '', '2024-01-01T00:00:00Z')"));
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, UnitCost, Notes, DateAdded) "
                        "VALUES ('L-1', 'W-1', '1', '0.00', 'by the door', '2024-01-01T00:00:00Z')"));
    for (const Searched &searched : {Parts, Lots}) {
        const QString index = searched.table + QStringLiteral("_Search");
        QStringList drops;
        if (Postgres()) {
            for (const QString &column : FindSearchedTable(searched.table)->Columns)
                drops.append(QStringLiteral("DROP INDEX %1_%2").arg(index, column));
        } else {
            for (const char *trigger : {"_Insert", "_Update", "_Delete"})
                drops.append(QStringLiteral("DROP TRIGGER %1%2").arg(index, QLatin1String(trigger)));
            for (const char *table : {"", "Text", "Order"})
                drops.append(QStringLiteral("DROP TABLE %1%2").arg(index, QLatin1String(table)));
        }
        for (const QString &drop : drops)
            ASSERT_TRUE(Exec(drop));
    }

    QString error;
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(),
              "search index of VL_Parts made, 41 rows indexed\nsearch index of VL_PartInventory made, 1 rows indexed");
    EXPECT_EQ(Answers({{QStringLiteral("WASHER"), 10}}, true).join(QString()).toStdString(), "1:W-1");
    EXPECT_EQ(Answers({{QStringLiteral("WASHER door"), 10}}, true, Lots).join(QString()).toStdString(), "1:L-1");

    messages.clear();
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "");

    if (Postgres()) {
        // An index made before the parts had their text table is made again as well.
        for (const char *event : {"Insert", "Update", "Delete"}) {
            ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER VL_Parts_Search_%1 ON VL_Parts").arg(QLatin1String(event))));
            ASSERT_TRUE(Exec(QStringLiteral("DROP FUNCTION VL_Parts_SearchKeep_%1()").arg(QLatin1String(event))));
        }
        ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE VL_Parts_SearchText")));
        ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE VL_Parts_SearchOrder")));
        messages.clear();
        ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "search index of VL_Parts made, 41 rows indexed");
        EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts_SearchText")).toStdString(),
                  "41");
        EXPECT_EQ(Answers({{QStringLiteral("WASHER"), 10}}, true).join(QString()).toStdString(), "1:W-1");
        return;
    }
    // An index made before it kept a version of its rows is made again as well.
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE VL_Parts_SearchOrder")));
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE VL_Parts_SearchOrder (InOrder INTEGER NOT NULL, SpreadKey TEXT, "
                                    "PlaceBefore INTEGER, PlaceAfter INTEGER, Placement INTEGER)")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO VL_Parts_SearchOrder (InOrder) VALUES (1)")));
    messages.clear();
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "search index of VL_Parts made, 41 rows indexed");
    EXPECT_EQ(Answers({{QStringLiteral("WASHER"), 10}}, true).join(QString()).toStdString(), "1:W-1");
}

// A bulk load drops the indexes, writes its rows past no trigger and builds them from the rows
// after: the piece counts (with the lots' first lead values) and the text tables come out as
// the triggers kept them row by row, lots written before their parts included.
TEST_P(SearchIndex, DroppedAndBuiltAgainTheIndexesHoldWhatTheTriggersKept)
{
    Generator random(11);
    Begin();
    for (int i = 0; i < 30; ++i)
        InsertPart(random, i);
    const QStringList partIds =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts")).split(QLatin1Char(';'));
    const QStringList late = {QStringLiteral("late-1"), QStringLiteral("late-2")};
    for (int i = 0; i < 120; ++i)
        InsertLot(random, i, partIds + late);
    for (const QString &id : late)
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, ?, ?, '', '2024-01-01T00:00:00Z')"),
             {id, BindText(random.Text(8)), BindText(random.Text(8))});
    Commit();

    const QString texts = Postgres() ? QStringLiteral("SELECT RowKey, SearchText FROM VL_Parts_SearchText ORDER BY "
                                                      "Sort1, Sort2, Sort3, RowKey")
                                     : QStringLiteral("SELECT RowKey, Name, Description, PartNumber FROM "
                                                      "VL_Parts_SearchText ORDER BY RowID");
    const QStringList kept = {
        QStringLiteral("SELECT Gram, Rows FROM VL_Parts_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT Gram, Rows, First FROM VL_PartInventory_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT RowKey, Lead, Text, Mask FROM VL_PartInventory_SearchRows ORDER BY RowKey"),
        texts,
    };
    QStringList before;
    for (const QString &sql : kept)
        before.append(testsupport::QueryRows(*Db, sql));
    ASSERT_GT(before.at(1).count(QLatin1Char(';')), 100) << before.at(1).toStdString();

    QString error;
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    // Nothing of an index is left for a row's write to keep, nor for the build to take as made.
    const QString left =
        Postgres() ? QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM pg_class WHERE relname LIKE 'vl!_%!_search%' ESCAPE "
            "'!') + (SELECT COUNT(*) FROM pg_trigger WHERE tgname LIKE 'vl!_%!_search%' ESCAPE '!') + (SELECT "
            "COUNT(*) FROM pg_proc WHERE proname LIKE 'vl!_%!_search%' ESCAPE '!')")
                   : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'VL!_%!_Search%' ESCAPE '!'");
    EXPECT_EQ(testsupport::QueryRows(*Db, left).toStdString(), "0");

    QStringList notes;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, &notes)) << error.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("search index of VL_PartInventory made, 120 rows indexed")))
        << notes.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(testsupport::QueryRows(*Db, kept.at(i)).toStdString(), before.at(i).toStdString())
            << kept.at(i).toStdString();
    EXPECT_GT(CompareSearches(random, 20), 5);
    EXPECT_GT(CompareSearches(random, 20, Lots), 5);
}

// Renames (of one part, of several in one statement, back and forth) and changes of lots move
// only the pieces they change: the piece counts and the lots' search rows the triggers kept are
// still those a build makes from the rows. (First only goes down as rows go, so it is not
// compared.)
TEST_P(SearchIndex, PieceCountsAfterRenamesAreWhatABuildMakesOfTheRows)
{
    Generator random(12);
    Begin();
    for (int i = 0; i < 30; ++i)
        InsertPart(random, i);
    const QStringList partIds =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts ORDER BY PartID"))
            .split(QLatin1Char(';'));
    for (int i = 0; i < 120; ++i)
        InsertLot(random, i, partIds);
    Commit();
    for (int i = 0; i < 12; ++i) {
        const QString id = partIds.at(random.Below(int(partIds.size())));
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"), {BindText(random.Text(10)), id});
    }
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = Name || ' m6', PartNumber = 'x' WHERE PartID IN (?, ?, ?)"),
         {partIds.at(1), partIds.at(2), partIds.at(3)});
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = Name WHERE PartID = ?"), {partIds.at(4)});
    const QString name =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT Name FROM VL_Parts WHERE PartID = ?"), {partIds.at(5)});
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Qq' WHERE PartID = ?"), {partIds.at(5)});
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"), {BindText(name), partIds.at(5)});
    Exec(QStringLiteral("UPDATE VL_PartInventory SET Notes = Notes || ' w', Location1 = NULL WHERE InventoryID IN "
                        "(SELECT InventoryID FROM VL_PartInventory ORDER BY InventoryID LIMIT 9)"));

    const QStringList kept = {
        QStringLiteral("SELECT Gram, Rows FROM VL_Parts_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT Gram, Rows FROM VL_PartInventory_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT RowKey, Lead, Text, Mask FROM VL_PartInventory_SearchRows ORDER BY RowKey"),
    };
    QStringList before;
    for (const QString &sql : kept)
        before.append(testsupport::QueryRows(*Db, sql));
    QString error;
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(before.at(i).toStdString(), testsupport::QueryRows(*Db, kept.at(i)).toStdString())
            << kept.at(i).toStdString();
    EXPECT_GT(CompareSearches(random, 20, Lots), 5);
}

// Many rows changed by one statement, as a job's steps change its assemblies: their status (a
// few pieces of each text move), their name too (the list's lead value goes down, so the
// pieces' First does), their key, nothing, or two parts with pieces in common. The counts and search rows kept are
// those a build makes of the rows; every First kept is known and no later than the build's (it only goes down as rows
// go); and each piece of each search row is noted in the block its lead value is in (but for pieces with a blank, which
// are never looked up: SQLite keeps the columns apart).
TEST_P(SearchIndex, ManyRowsChangedInOneStatementKeepWhatABuildMakes)
{
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-1', "
                        "'Frame Plate', '', '', '2024-01-01T00:00:00Z')"));
    // Enough rows for the list to have blocks, made by the build after them.
    Exec(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2500) INSERT INTO "
                        "VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, BuiltLotID, Notes, "
                        "DateAdded, DateBuilt) SELECT 'A-' || CAST(10000 + I AS TEXT), 'Frame ' || CAST(10000 + I AS "
                        "TEXT), 'T-1', 'P-1', '1', 'Planned', '', '', '', '2024-01-01T00:00:00Z', '' FROM N"));
    QString error;
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    const auto assemblies = [](const char *where) {
        return QStringLiteral(" WHERE ID IN (SELECT ID FROM VL_Assemblies WHERE %1)").arg(QLatin1String(where));
    };
    for (const QString &write : {
             QStringLiteral("UPDATE VL_Assemblies SET Status = 'Reserved'") + assemblies("ID < 'A-10300'"),
             QStringLiteral("UPDATE VL_Assemblies SET Name = 'Axle ' || Name, Status = 'Built'")
                 + assemblies("ID > 'A-12480'"),
             QStringLiteral("UPDATE VL_Assemblies SET ID = ID || 'q', Status = 'Planned'")
                 + assemblies("ID BETWEEN 'A-10200' AND 'A-10205'"),
             QStringLiteral("UPDATE VL_Assemblies SET Status = Status") + assemblies("ID > 'A-12300'"),
             // Two parts of a row changed at once, with pieces in common.
             QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built', Notes = 'built again'")
                 + assemblies("ID BETWEEN 'A-10400' AND 'A-10450'"),
         })
        ASSERT_TRUE(Exec(write));

    const QStringList compared = {
        QStringLiteral("SELECT Gram, Rows FROM VL_Assemblies_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT RowKey, Lead, Text, Mask FROM VL_Assemblies_SearchRows ORDER BY RowKey"),
    };
    QStringList before;
    for (const QString &sql : compared)
        before.append(testsupport::QueryRows(*Db, sql));
    ASSERT_TRUE(before.at(1).contains(QLatin1String("|frame 10201|a-10201q frame 10201 planned"))
                && before.at(1).contains(QLatin1String("|axle frame 12491|a-12491 axle frame 12491 built")))
        << before.at(1).toStdString();
    // Each search row's pieces (one character and two) in the block of its lead value.
    const CDBQueryResult rows = Db->Exec(QStringLiteral(
        "SELECT R.Text, COALESCE((SELECT MAX(B.FromLead) FROM VL_Assemblies_SearchBlocks B WHERE B.FromLead <= "
        "R.Lead), '') FROM VL_Assemblies_SearchRows R"));
    ASSERT_TRUE(rows.Ok) << rows.Error.toStdString();
    const QStringList noted = testsupport::QueryRows(*Db, QStringLiteral("SELECT Gram || '|' || Block FROM "
                                                                         "VL_Assemblies_SearchBlockGrams"))
                                  .split(QLatin1Char(';'));
    const QSet<QString> blockGrams(noted.cbegin(), noted.cend());
    QSet<QString> blocks;
    for (const QVariantList &row : rows.Rows) {
        const QString text = row.value(0).toString();
        const QString block = row.value(1).toString();
        blocks.insert(block);
        for (qsizetype at = 0; at < text.size(); ++at) {
            for (const QString &piece : {text.mid(at, 1), text.mid(at, 2)})
                EXPECT_TRUE(piece.contains(QLatin1Char(' ')) || blockGrams.contains(piece + QLatin1Char('|') + block))
                    << "\"" << piece.toStdString() << "\" of \"" << text.toStdString() << "\" in block \""
                    << block.toStdString() << '"';
        }
    }
    ASSERT_GE(blocks.size(), 3);
    Exec(QStringLiteral("CREATE TABLE KeptFirsts AS SELECT Gram, First FROM VL_Assemblies_SearchGrams"));

    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    for (qsizetype i = 0; i < compared.size(); ++i)
        EXPECT_EQ(before.at(i).toStdString(), testsupport::QueryRows(*Db, compared.at(i)).toStdString())
            << compared.at(i).toStdString();
    // Compared by the database, as the list sorts.
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT G.Gram || ': ' || COALESCE(K.First, 'not known') || "
                                                         "' after ' || G.First FROM VL_Assemblies_SearchGrams G LEFT "
                                                         "JOIN KeptFirsts K ON K.Gram = G.Gram WHERE G.Rows > 0 AND "
                                                         "(K.First IS NULL OR K.First > G.First) ORDER BY G.Gram"))
                  .toStdString(),
              "");
    EXPECT_GT(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM KeptFirsts WHERE First = 'axle frame "
                                                         "12481'"))
                  .toInt(),
              10);
}

// A write of many rows with the word index held back: the rows that keep their key and place
// in the list (a new description for all) have their text written after the write, the rows
// that move (a new name) as any write writes them; the searches then give the plain
// statements' answers, also for a total kept before the write, and the text rows are those a
// build makes. A write that fails leaves nothing held: the next write is indexed at once.
TEST_P(SearchIndex, WriteWithTheWordIndexHeldIndexesWhatItWrote)
{
    Generator random(14);
    Begin();
    for (int i = 0; i < 40; ++i)
        InsertPart(random, i);
    Commit();
    const QString someId = testsupport::QueryRows(*Db, QStringLiteral("SELECT MIN(PartID) FROM VL_Parts"));
    const QString otherId = testsupport::QueryRows(*Db, QStringLiteral("SELECT MAX(PartID) FROM VL_Parts"));
    EXPECT_EQ(Answers({{QStringLiteral("zq"), 7}}, true).constFirst().toStdString(), "0:");
    const QString heldText =
        QStringLiteral("SELECT Description FROM VL_Parts_SearchText WHERE RowKey = '%1'").arg(someId);

    QString error;
    Begin();
    QString during;
    ASSERT_TRUE(WriteWithWordIndexHeld(
        *Db, Table,
        [&] {
            const bool done =
                Exec(QStringLiteral("UPDATE VL_Parts SET Description = Description || ' zq'"))
                && Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Aardvark zq' WHERE PartID = ?"), {otherId});
            if (!Postgres())
                during = testsupport::QueryRows(*Db, heldText);
            return done;
        },
        error))
        << error.toStdString();
    Commit();
    if (!Postgres()) {
        // Held: the text was not written row by row.
        EXPECT_FALSE(during.endsWith(QLatin1String(" zq"))) << during.toStdString();
        EXPECT_TRUE(testsupport::QueryRows(*Db, heldText).endsWith(QLatin1String(" zq")));
        EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts_SearchHeld")).toStdString(),
                  "0");
    }
    EXPECT_EQ(Answers({{QStringLiteral("zq"), 7}}, true).constFirst().section(QLatin1Char(':'), 0, 0).toStdString(),
              "40");
    EXPECT_EQ(Answers({{QStringLiteral("aardvark"), 7}}, true).constFirst().toStdString(),
              QStringLiteral("1:%1").arg(otherId).toStdString());
    EXPECT_GT(CompareSearches(random, 20), 5);

    // A failed write: nothing of it stays, and nothing is held after it.
    Begin();
    EXPECT_FALSE(WriteWithWordIndexHeld(
        *Db, Table,
        [&] {
            Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'gone' WHERE PartID = ?"), {someId});
            return false;
        },
        error));
    QString rolledBack;
    ASSERT_TRUE(Db->Rollback(rolledBack)) << rolledBack.toStdString();
    Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'Plain Xylophone' WHERE PartID = ?"), {someId});
    EXPECT_EQ(Answers({{QStringLiteral("xylophone"), 7}}, true).constFirst().toStdString(),
              QStringLiteral("1:%1").arg(someId).toStdString());
    EXPECT_EQ(Answers({{QStringLiteral("gone"), 7}}, true).constFirst().toStdString(), "0:");

    const QString texts = Postgres() ? QStringLiteral("SELECT RowKey, SearchText FROM VL_Parts_SearchText ORDER BY "
                                                      "RowKey")
                                     : QStringLiteral("SELECT RowKey, Name, Description, PartNumber FROM "
                                                      "VL_Parts_SearchText ORDER BY RowKey");
    const QString before = testsupport::QueryRows(*Db, texts);
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    EXPECT_EQ(testsupport::QueryRows(*Db, texts).toStdString(), before.toStdString());
    EXPECT_GT(CompareSearches(random, 20), 5);

    // An index made before there was a held write gets its table and trigger at the start.
    if (!Postgres()) {
        Exec(QStringLiteral("DROP TRIGGER VL_Parts_Search_Held"));
        Exec(QStringLiteral("DROP TABLE VL_Parts_SearchHeld"));
        ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
        ASSERT_TRUE(WriteWithWordIndexHeld(
            *Db, Table,
            [&] {
                return Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'Held Yodel' WHERE PartID = ?"),
                            {someId});
            },
            error))
            << error.toStdString();
        EXPECT_EQ(Answers({{QStringLiteral("yodel"), 7}}, true).constFirst().toStdString(),
                  QStringLiteral("1:%1").arg(someId).toStdString());
    }
}

// Lots inserted many to a statement with their search pieces held back (a delivery received):
// the piece counts with their first lead values, the blocks that hold each piece, the search
// rows and the mask counts are those the same rows written one by one leave, the searches give
// the plain statement's answers, and nothing stays queued or held. An insert that fails leaves
// nothing held: the next lot written counts its own pieces.
TEST_P(SearchIndex, LotsInsertedWithTheirPiecesHeldCountAsWrittenOneByOne)
{
    Generator random(15);
    Begin();
    for (int i = 0; i < 20; ++i)
        InsertPart(random, i);
    Commit();
    const QStringList partIds =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts")).split(QLatin1Char(';'));
    Begin();
    for (int i = 0; i < 40; ++i)
        InsertLot(random, i, partIds);
    Commit();
    // New lots of parts there are and of one that is not, some with texts of their own (letters
    // beyond ASCII too), some as the delivery writes them: the same place and note for all.
    QVariantList values;
    for (int i = 0; i < 60; ++i) {
        const bool own = i % 3 == 0;
        values << QStringLiteral("N%1-").arg(i) + random.Text(3)
               << (i == 7 ? QStringLiteral("gone-zz") : partIds.at(random.Below(partIds.size())))
               << (own ? random.Text(5) : QStringLiteral("Bench")) << (own ? QStringLiteral("\u00d6se") : QString())
               << (own ? random.Text(12) : QStringLiteral("Purchase order PO-7"))
               << QStringLiteral("2024-02-%1T00:00:00Z").arg(1 + random.Below(3), 2, 10, QLatin1Char('0'));
    }
    const auto insertAll = [&](QString &error) {
        return testsupport::InsertRows(*Db,
                                       QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, "
                                                      "Location2, Location3, Location4, Quantity, Reserved, UnitCost, "
                                                      "Notes, DateAdded) VALUES "),
                                       QStringLiteral("(?, ?, ?, ?, '', '', '1', '0', '0.00', ?, ?)"), 6, values,
                                       error);
    };
    const QStringList kept = {
        QStringLiteral("SELECT Gram, Rows, First FROM VL_PartInventory_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT Gram, Block FROM VL_PartInventory_SearchBlockGrams ORDER BY Gram, Block"),
        QStringLiteral("SELECT RowKey, Lead, Text, Mask FROM VL_PartInventory_SearchRows ORDER BY RowKey"),
    };
    const auto state = [&] {
        QStringList rows;
        for (const QString &sql : kept)
            rows.append(testsupport::QueryRows(*Db, sql));
        if (!Postgres())
            rows.append(testsupport::QueryRows(
                *Db, QStringLiteral("SELECT Mask, Rows FROM VL_PartInventory_SearchMasks ORDER BY Mask")));
        return rows.join(QLatin1Char('\n'));
    };

    // One by one, undone.
    QString error;
    Begin();
    for (qsizetype at = 0; at < values.size(); at += 6) {
        const QVariantList row = values.mid(at, 6);
        ASSERT_TRUE(testsupport::InsertRows(*Db,
                                            QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, "
                                                           "Location1, Location2, Location3, Location4, Quantity, "
                                                           "Reserved, UnitCost, Notes, DateAdded) VALUES "),
                                            QStringLiteral("(?, ?, ?, ?, '', '', '1', '0', '0.00', ?, ?)"), 6, row,
                                            error))
            << error.toStdString();
    }
    const QString oneByOne = state();
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    const QString before = state();
    ASSERT_NE(oneByOne.toStdString(), before.toStdString());

    // A held insert that fails: nothing stays held or queued.
    Begin();
    EXPECT_FALSE(InsertWithSearchInsertsHeld(
        *Db, QStringLiteral("VL_PartInventory"),
        [&] {
            QString failed;
            return insertAll(failed) && Db->Exec(QStringLiteral("SELECT * FROM VL_NoSuchTable")).Ok;
        },
        error));
    ASSERT_TRUE(Db->Rollback(error)) << error.toStdString();
    EXPECT_EQ(state().toStdString(), before.toStdString());
    if (!Postgres()) {
        EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT VL_SearchInsertsHeld()")).toStdString(), "0");
        EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchAdded"))
                      .toStdString(),
                  "0");
    }

    // Held, in one statement.
    Begin();
    QString during;
    ASSERT_TRUE(InsertWithSearchInsertsHeld(
        *Db, QStringLiteral("VL_PartInventory"),
        [&] {
            const bool done = insertAll(error);
            if (!Postgres())
                during = testsupport::QueryRows(
                    *Db, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchAdded UNION ALL SELECT COUNT(*) "
                                        "FROM VL_PartInventory_SearchRows"));
            return done;
        },
        error))
        << error.toStdString();
    Commit();
    if (!Postgres()) {
        // Queued while held, not counted row by row.
        EXPECT_EQ(during.toStdString(), "60;40");
        EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchAdded"))
                      .toStdString(),
                  "0");
    }
    EXPECT_EQ(state().toStdString(), oneByOne.toStdString());
    EXPECT_GT(CompareSearches(random, 30, Lots), 8);
    QList<QPair<QString, int>> searches;
    for (const char *search : {"bench", "purchase order po-7", "\u00f6s", "be", "b", "o 7", "zz"})
        searches.append({QString::fromUtf8(search), 100});
    EXPECT_EQ(Answers(searches, true, Lots), Answers(searches, false, Lots));

    // Not held after it: a lot written alone counts its own pieces.
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                        "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES ('Z-1', ?, 'Qx', '', '', "
                        "'', '1', '0', '0.00', '', '2024-03-01T00:00:00Z')"),
         {partIds.constFirst()});
    EXPECT_EQ(Answers({{QStringLiteral("qx"), 10}}, true, Lots).constFirst().toStdString(), "1:Z-1");
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT Rows FROM VL_PartInventory_SearchGrams WHERE Gram = "
                                                         "'qx'"))
                  .toStdString(),
              "1");
}

// The counted pieces of the parts' naming columns are those of a recount of the rows after
// inserts, renames (into and out of letters beyond ASCII, of the key, several rows in one
// statement), writes of other columns and deletes, and after a build from the rows there are:
// each piece of one or two characters of the ASCII rows' lowered key, name and number, counted
// once per row, and the keys of every other row apart. (PostgreSQL joins the columns by a blank:
// pieces with a blank are never looked up and are left out of the comparison.)
TEST_P(SearchIndex, NamePieceCountsAreThoseOfTheNamingColumnsAfterEveryWrite)
{
    const QString grams = NameGramsTableName(Table);
    const QString others = NameOthersTableName(Table);
    const auto kept = [&] {
        QMap<QString, qint64> counts;
        const CDBQueryResult rows = Db->Exec(QStringLiteral("SELECT Gram, Rows FROM %1 WHERE Rows > 0").arg(grams));
        EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
        for (const QVariantList &row : rows.Rows) {
            if (!row.value(0).toString().contains(QLatin1Char(' ')))
                counts.insert(row.value(0).toString(), row.value(1).toLongLong());
        }
        QStringList keys = testsupport::QueryRows(*Db, QStringLiteral("SELECT RowKey FROM %1").arg(others))
                               .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        keys.sort();
        return std::pair(counts, keys);
    };
    const auto recounted = [&] {
        QMap<QString, qint64> counts;
        QStringList keys;
        const CDBQueryResult rows = Db->Exec(QStringLiteral("SELECT PartID, Name, PartNumber FROM VL_Parts"));
        EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
        for (const QVariantList &row : rows.Rows) {
            bool ascii = true;
            for (const QVariant &value : row) {
                for (const QChar c : value.toString())
                    ascii = ascii && c.unicode() < 0x80 && c.unicode() != 0;
            }
            if (!ascii) {
                keys.append(row.value(0).toString());
                continue;
            }
            QSet<QString> pieces;
            for (const QVariant &value : row) {
                const QString text = value.toString().toLower();
                for (qsizetype at = 0; at < text.size(); ++at) {
                    pieces.insert(text.mid(at, 1));
                    if (at + 1 < text.size())
                        pieces.insert(text.mid(at, 2));
                }
            }
            for (const QString &piece : std::as_const(pieces)) {
                if (!piece.contains(QLatin1Char(' ')))
                    ++counts[piece];
            }
        }
        keys.sort();
        return std::pair(counts, keys);
    };
    const auto compare = [&](const char *when) {
        const auto [counts, keys] = kept();
        const auto [expectedCounts, expectedKeys] = recounted();
        EXPECT_EQ(keys, expectedKeys) << when;
        EXPECT_EQ(counts, expectedCounts) << when;
        EXPECT_GT(expectedCounts.size(), 20) << when;
        EXPECT_FALSE(expectedKeys.isEmpty()) << when;
    };

    Generator random(17);
    Begin();
    for (int i = 0; i < 60; ++i)
        InsertPart(random, i);
    // Rows of ASCII alone, most of them, as a catalogue has.
    for (int i = 0; i < 40; ++i)
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES (?, ?, "
                            "?, ?, '2024-01-01T00:00:00Z')"),
             {QStringLiteral("A-%1").arg(i), QStringLiteral("Hex Bolt M%1 x %2").arg(i % 9).arg(i * 5),
              BindText(random.Text(6)), QStringLiteral("PN-%1").arg(i)});
    Commit();
    compare("inserted");

    const QStringList partIds =
        testsupport::QueryRows(*Db, QStringLiteral("SELECT PartID FROM VL_Parts ORDER BY PartID"))
            .split(QLatin1Char(';'));
    for (int i = 0; i < 15; ++i)
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"),
             {BindText(random.Text(8)), partIds.at(random.Below(int(partIds.size())))});
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Nut M6', PartNumber = ? WHERE PartID IN (?, ?, ?)"),
         {QString::fromUtf8("\u212a-1"), QStringLiteral("A-1"), QStringLiteral("A-2"), partIds.at(0)});
    Exec(QStringLiteral("UPDATE VL_Parts SET PartNumber = 'plain' WHERE PartID IN (?, ?)"),
         {QStringLiteral("A-2"), partIds.at(1)});
    Exec(QStringLiteral("UPDATE VL_Parts SET PartID = ? WHERE PartID = ?"),
         {QString::fromUtf8("A-3-\u00e9"), QStringLiteral("A-3")});
    Exec(QStringLiteral("UPDATE VL_Parts SET PartID = 'A-4-moved' WHERE PartID = 'A-4'"));
    Exec(QStringLiteral("UPDATE VL_Parts SET Description = 'only this' WHERE PartID IN ('A-5', ?)"), {partIds.at(2)});
    Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID IN ('A-6', ?, ?)"), {partIds.at(3), partIds.at(4)});
    compare("written");

    QString error;
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    EXPECT_FALSE(HasNamePieceCounts(*Db, Table));
    // Written without them, and counted by the build from the rows there are.
    Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Washer M8' WHERE PartID = 'A-7'"));
    QStringList notes;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, &notes)) << error.toStdString();
    EXPECT_TRUE(HasNamePieceCounts(*Db, Table));
    EXPECT_TRUE(notes.contains(QStringLiteral("name piece counts of VL_Parts made, 97 rows counted")))
        << notes.join(QLatin1Char('\n')).toStdString();
    compare("built");
    // A build that finds them as it makes them leaves them alone.
    notes.clear();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, &notes)) << error.toStdString();
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
}

// PostgreSQL: a rename writes the counts of the pieces it changed, not of every piece of the
// name (about thirty of each text): "M6" to "M8" changes "6", "m6", "8" and "m8", and in the
// part's own text, where a blank follows the name, "6 " and "8 " (a new piece comes in and is
// then counted: two writes).
TEST_P(SearchIndex, PostgresRenameWritesOnlyTheCountsOfThePiecesItChanged)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's piece counts";
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                        "VALUES ('P-1', 'Flat Washer M6', '', '', '2024-01-01T00:00:00Z')"));
    Exec(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, "
                        "Notes, DateAdded) VALUES ('L-1', 'P-1', 'Hall A', '1', '0', '0.00', '', "
                        "'2024-01-01T00:00:00Z')"));
    const QString figure = QStringLiteral("SELECT relname, n_tup_ins + n_tup_upd FROM pg_stat_xact_user_tables WHERE "
                                          "relname IN ('vl_parts_searchgrams', 'vl_partinventory_searchgrams') ORDER "
                                          "BY relname");
    ASSERT_TRUE(Exec(QStringLiteral("BEGIN")));
    const QString before = testsupport::QueryRows(*Db, figure);
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Flat Washer M8' WHERE PartID = 'P-1'")));
    const QString after = testsupport::QueryRows(*Db, figure);
    ASSERT_TRUE(Exec(QStringLiteral("COMMIT")));
    const auto written = [](const QString &figures) {
        QList<qint64> counts;
        for (const QString &row : figures.split(QLatin1Char(';')))
            counts.append(row.section(QLatin1Char('|'), 1).toLongLong());
        return counts;
    };
    ASSERT_EQ(written(after).size(), 2) << after.toStdString();
    const QList<qint64> was = before.isEmpty() ? QList<qint64>{0, 0} : written(before);
    for (int i = 0; i < 2; ++i) {
        const qint64 writes = written(after).at(i) - was.value(i);
        EXPECT_GT(writes, 0) << after.toStdString();
        EXPECT_LE(writes, 6) << before.toStdString() << " / " << after.toStdString();
    }
    EXPECT_EQ(Answers({{QStringLiteral("m8"), 10}, {QStringLiteral("m6"), 10}}, true, Lots)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "1:L-1 0:");
}

// PostgreSQL: a part's new name is written into the search rows of the assemblies naming it,
// which are found by the index of their part, and no other assembly is read (of enough of
// them that reading them all costs more than the index). Most assemblies here name one part
// (a job's made part is named by all its assemblies), so the planner,
// knowing only that spread, expects any part to be named by a good share of them: a statement
// that looked the part up among them read every assembly at every rename. Parts named by
// assemblies made before them, renamed and removed, leave the counts and search rows a build
// makes of the rows.
TEST_P(SearchIndex, PostgresRenameReadsOnlyTheAssembliesNamingThePart)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's statement triggers";
    Begin();
    for (const char *id : {"P-BIG", "P-FEW", "P-NONE"})
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, 'Flat Washer', '', '', '2024-01-01T00:00:00Z')"),
             {QString::fromLatin1(id)});
    Exec(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                        "BuiltLotID, Notes, DateAdded, DateBuilt) SELECT 'A-' || N, 'Frame ' || N, 'T-1', CASE WHEN "
                        "N <= 3 THEN 'P-FEW' WHEN N <= 5 THEN 'P-LATE' ELSE 'P-BIG' END, '1', 'Planned', '', '', '', "
                        "'2024-01-01T00:00:00Z', '' FROM generate_series(1, 5000) AS G(N)"));
    Commit();
    // The server makes the indexes of the part columns at its start.
    QString error;
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(Exec(QStringLiteral("ANALYZE VL_Assemblies")));
    const QString figure = QStringLiteral("SELECT COALESCE(SUM(seq_tup_read + COALESCE(idx_tup_fetch, 0)), 0) FROM "
                                          "pg_stat_xact_user_tables WHERE relname = 'vl_assemblies'");
    const auto rowsRead = [&](const QString &write) {
        EXPECT_TRUE(Exec(QStringLiteral("BEGIN")));
        const qint64 before = testsupport::QueryRows(*Db, figure).toLongLong();
        EXPECT_TRUE(Exec(write));
        const qint64 after = testsupport::QueryRows(*Db, figure).toLongLong();
        EXPECT_TRUE(Exec(QStringLiteral("COMMIT")));
        return after - before;
    };
    EXPECT_EQ(rowsRead(QStringLiteral("UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-NONE'")), 0);
    // The three are read by a handful of statements each.
    const qint64 few = rowsRead(QStringLiteral("UPDATE VL_Parts SET Name = 'Coil Spring' WHERE PartID = 'P-FEW'"));
    EXPECT_GT(few, 0);
    EXPECT_LE(few, 3 * 6);
    EXPECT_LE(rowsRead(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                                      "('P-LATE', 'Hex Nut', '', '', '2024-01-01T00:00:00Z')")),
              2 * 6);
    rowsRead(QStringLiteral("UPDATE VL_Parts SET Name = 'Frame Plate' WHERE PartID = 'P-BIG'"));
    rowsRead(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'P-FEW'"));
    EXPECT_EQ(testsupport::QueryRows(*Db, QStringLiteral("SELECT Text FROM VL_Assemblies_SearchRows WHERE RowKey IN "
                                                         "('A-4', 'A-6') ORDER BY RowKey"))
                  .toStdString(),
              "a-4 frame 4 planned  hex nut;a-6 frame 6 planned  frame plate");

    const QStringList kept = {
        QStringLiteral("SELECT Gram, Rows FROM VL_Assemblies_SearchGrams WHERE Rows > 0 ORDER BY Gram"),
        QStringLiteral("SELECT RowKey, Lead, Text, Mask FROM VL_Assemblies_SearchRows ORDER BY RowKey"),
    };
    QStringList before;
    for (const QString &sql : kept)
        before.append(testsupport::QueryRows(*Db, sql));
    ASSERT_TRUE(DropSearchIndexes(*Db, error)) << error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(before.at(i).toStdString(), testsupport::QueryRows(*Db, kept.at(i)).toStdString())
            << kept.at(i).toStdString();
}

// PostgreSQL: a trigger function made with other settings than the build gives it now is made
// again at the start; one as the build makes it is left alone (made again at every start, the
// plans each connection keeps of it would be made again too).
TEST_P(SearchIndex, PostgresStartRenewsOnlyTriggerFunctionsMadeWithOtherSettings)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's trigger functions";
    const QString related = QStringLiteral("vl_partinventory_searchgrams_related1update");
    const QString own = QStringLiteral("vl_parts_searchkeep_update");
    const auto made = [&](const QString &function) {
        return testsupport::QueryRows(*Db,
                                      QStringLiteral("SELECT oid || '|' || COALESCE(array_to_string(proconfig, ','), "
                                                     "'') FROM pg_proc WHERE proname = ?"),
                                      {function});
    };
    const QString ownBefore = made(own);
    const QString relatedBefore = made(related);
    ASSERT_TRUE(Exec(QStringLiteral("ALTER FUNCTION %1() RESET plan_cache_mode").arg(related)));
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    const QString renewed = made(related);
    EXPECT_NE(renewed.section(QLatin1Char('|'), 0, 0), relatedBefore.section(QLatin1Char('|'), 0, 0));
    EXPECT_EQ(renewed.section(QLatin1Char('|'), 1).toStdString(), "jit=off,plan_cache_mode=force_generic_plan");
    EXPECT_EQ(made(own).toStdString(), ownBefore.toStdString());
    ASSERT_TRUE(BuildSearchIndexes(*Db, error, nullptr)) << error.toStdString();
    EXPECT_EQ(made(related).toStdString(), renewed.toStdString());
}

// A page is chosen from the first candidates of the index in list order, and only the words'
// conditions decide: where the first candidates fail a word the index cannot look up (one or
// two characters), the page takes later ones until it is full or the matches run out.
TEST_P(SearchIndex, PagesWhoseFirstCandidatesFailTakeLaterOnes)
{
    Begin();
    for (int i = 0; i < 100; ++i) {
        // Parts late in the name order carry the short word, one of them in capitals: so many
        // that the page is not read by sorting all matches.
        const QString description = i == 50 ? QStringLiteral("ZZ top") : i >= 80 ? QStringLiteral("zz") : QString();
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, ?, ?, '', '2024-01-01T00:00:00Z')"),
             {QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')),
              QStringLiteral("%1 Washer").arg(i, 2, 10, QLatin1Char('0')), BindText(description)});
    }
    Commit();
    struct Case
    {
        QString search;
        int limit;
        QString answer;
    };
    const Case cases[] = {
        {"washer zz", 1, "21:P-050"},
        {"washer zz", 2, "21:P-050|P-080"},
        {"zz washer", 4, "21:P-050|P-080|P-081|P-082"},
        {"zz washer", 30,
         "21:P-050|P-080|P-081|P-082|P-083|P-084|P-085|P-086|P-087|P-088|P-089|P-090|P-091|P-092|"
         "P-093|P-094|P-095|P-096|P-097|P-098|P-099"},
        {"washer zz top", 7, "1:P-050"},
        {"washer 9", 3, "19:P-009|P-019|P-029"},
        {"washer qq", 5, "0:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString() + " limit " + std::to_string(c.limit));
        EXPECT_EQ(Answers({{c.search, c.limit}}, false).join(QString()).toStdString(), c.answer.toStdString());
        EXPECT_EQ(Answers({{c.search, c.limit}}, true).join(QString()).toStdString(), c.answer.toStdString());
    }
}

// Words too short for a trigram find their page through the text rows in list order: the
// page holds the plain statement's rows, with LIKE's own characters, a letter beyond ASCII and
// several words among them; a text row that claims a match its part does not hold is passed
// over (the words' own conditions decide), and without the list order there is no such walk.
TEST_P(SearchIndex, ShortWordsFindTheirPageThroughTheTextRowsInListOrder)
{
    Begin();
    for (int i = 0; i < 40; ++i) {
        const QString description = i == 31 || i == 33 || i == 37 ? QStringLiteral("a_b")
                                    : i == 35                     ? QStringLiteral("\u00e4Q")
                                    : i == 36 || i == 38          ? QStringLiteral("QQ")
                                                                  : QStringLiteral("plain");
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, ?, ?, '', '2024-01-01T00:00:00Z')"),
             {QStringLiteral("P-%1").arg(i, 2, 10, QLatin1Char('0')),
              QStringLiteral("%1 Bolt").arg(i, 2, 10, QLatin1Char('0')), BindText(description)});
    }
    Commit();
    struct Case
    {
        QString search;
        int limit;
        QString answer;
    };
    const Case cases[] = {
        {"_", 2, "3:P-31|P-33"},        {"\u00c4", 5, "1:P-35"}, {"q", 2, "3:P-35|P-36"},
        {"Q b", 3, "3:P-35|P-36|P-38"}, {"_ 7", 9, "1:P-37"},    {"zz", 4, "0:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString() + " limit " + std::to_string(c.limit));
        EXPECT_EQ(Answers({{c.search, c.limit}}, false).join(QString()).toStdString(), c.answer.toStdString());
        EXPECT_EQ(Answers({{c.search, c.limit}}, true).join(QString()).toStdString(), c.answer.toStdString());
    }
    if (Postgres())
        return;
    const auto walksText = [this](const QString &orderBy) {
        CSearchNarrowing narrowing;
        EXPECT_TRUE(SearchIndexNarrowing(*Db, Table, CDBTable_Parts::SearchColumns(), orderBy, {QStringLiteral("qq")},
                                         narrowing));
        return !narrowing.OrderedText.isEmpty();
    };
    EXPECT_TRUE(walksText(CDBTable_Parts::ListOrder()));
    EXPECT_FALSE(walksText(QStringLiteral("PartID")));

    // Two text rows changed behind the parts' backs: the piece counts stay as they were, but
    // the first text row holding "qq" is now a part that holds none.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts_SearchText SET Description = 'qq' WHERE RowKey = 'P-01'")));
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts_SearchText SET Description = '' WHERE RowKey = 'P-36'")));
    EXPECT_EQ(Answers({{QStringLiteral("qq"), 2}}, true).join(QString()).toStdString(), "2:P-36|P-38");

    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts_SearchOrder SET InOrder = 0")));
    EXPECT_FALSE(walksText(CDBTable_Parts::ListOrder()));
}

// The index keeps its rows in list order by placing each new row between its neighbours.
// Rows added one before the other at one spot use up the room there again and again, so the
// rows around them are spread out again many times; a page still holds the plain statement's
// rows. With the order lost the pages are still right, and the next schema build makes the
// index again.
TEST_P(SearchIndex, PagesStayRightWhereRowsCrowdOneSpotAndWithTheOrderLost)
{
    Begin();
    const auto insert = [this](const QString &id, const QString &name, const QString &description) {
        Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                            "VALUES (?, ?, ?, '', '2024-01-01T00:00:00Z')"),
             {id, name, BindText(description)});
    };
    insert(QStringLiteral("P-a"), QStringLiteral("a"), QString());
    insert(QStringLiteral("P-z"), QStringLiteral("z washer"), QString());
    for (int i = 0; i < 300; ++i)
        insert(QStringLiteral("P-%1").arg(i), QStringLiteral("m%1").arg(1000 - i, 4, 10, QLatin1Char('0')),
               i % 3 == 0 ? QStringLiteral("Washer") : QStringLiteral("bolt"));
    // Some leave and come back in another place.
    for (int i = 0; i < 300; i += 7)
        Exec(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"),
             {QStringLiteral("m%1").arg(2000 - i), QStringLiteral("P-%1").arg(i)});
    for (int i = 1; i < 300; i += 11)
        Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = ?"), {QStringLiteral("P-%1").arg(i)});
    Commit();

    const QList<QPair<QString, int>> searches = {
        {"washer", 1}, {"washer", 7},    {"washer", 1000},   {"m09", 5},  {"bolt m1", 9},
        {"m1", 3},     {"washer m0", 4}, {"m0 washer", 200}, {"zzz", 10}, {"ash", 32},
    };
    const auto compare = [&](const char *when) {
        SCOPED_TRACE(when);
        const QStringList plain = Answers(searches, false);
        EXPECT_EQ(Answers(searches, true), plain);
        EXPECT_TRUE(plain.at(2).startsWith(QLatin1String("92:")) || plain.at(2).startsWith(QLatin1String("93:")))
            << plain.at(2).toStdString();
    };
    const QString inOrder = QStringLiteral("SELECT InOrder FROM VL_Parts_SearchOrder");
    compare("rows placed");
    if (Postgres())
        return;
    EXPECT_EQ(testsupport::QueryRows(*Db, inOrder).toStdString(), "1");

    ASSERT_TRUE(Exec(QStringLiteral("UPDATE VL_Parts_SearchOrder SET InOrder = 0")));
    insert(QStringLiteral("P-new"), QStringLiteral("m0500 washer"), QString());
    compare("order lost");

    QString error;
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "search index of VL_Parts made, 275 rows indexed");
    EXPECT_EQ(testsupport::QueryRows(*Db, inOrder).toStdString(), "1");
    compare("index made again");
}

// PostgreSQL searches all of the parts' columns in their list order through the text table:
// a row whose text is gone from it is no longer found (so the table is read, not the columns),
// while a search of fewer columns still finds it.
TEST_P(SearchIndex, PostgresSearchesTheFoldedTextOfAllColumns)
{
    if (!Postgres())
        GTEST_SKIP() << "PostgreSQL's text table";
    Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES "
                        "('W-1', 'Flat Washer', 'zinc', 'PN-1', '2024-01-01T00:00:00Z'), "
                        "('W-2', 'Spring washer', '', 'PN-2', '2024-01-01T00:00:00Z')"));
    EXPECT_EQ(Answer(Table, QStringLiteral("washer"), 10).toStdString(), "2:W-1|W-2");
    // A word is found in one column, never across two.
    EXPECT_EQ(Answer(Table, QStringLiteral("washerzinc"), 10).toStdString(), "0:");

    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE VL_Parts DISABLE TRIGGER USER")));
    Exec(QStringLiteral("DELETE FROM VL_Parts_SearchText WHERE RowKey = 'W-2'"));
    Exec(QStringLiteral("UPDATE VL_Parts_SearchOrder SET Version = Version + 1"));
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE VL_Parts ENABLE TRIGGER USER")));
    EXPECT_EQ(Answer(Table, QStringLiteral("washer"), 10).toStdString(), "1:W-1");
    CDBQueryResult page;
    int total = -1;
    QString error;
    ASSERT_TRUE(SearchRecords(*Db, Columns, Table, {QStringLiteral("Name")}, CDBTable_Parts::ListOrder(),
                              QStringLiteral("washer"), 10, page, total, error))
        << error.toStdString();
    EXPECT_EQ(total, 2);
}

// A PostgreSQL user who may not create pg_trgm gets the schema without the indexes, one note
// that says so, and the searches of the plain statement.
TEST(SearchIndexFallback, WithoutTrigramsPostgresSearchesThePlainWay)
{
    VELLART_REQUIRE_BACKEND(testsupport::DbBackend::Postgres);
    const auto database = testsupport::CTestDatabase::Create(testsupport::DbBackend::Postgres);
    ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
    QString error;
    const auto inner = database->Connect(error);
    ASSERT_TRUE(inner) << error.toStdString();
    testsupport::FailingConnection db(*inner);
    db.failError = QStringLiteral("permission denied to create extension \"pg_trgm\"");
    db.failOn(QStringLiteral("CREATE EXTENSION"));

    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(db, error, &messages)) << error.toStdString();
    const QStringList notes = messages.filter(QStringLiteral("search index"));
    EXPECT_EQ(notes.join(QLatin1Char('\n')).toStdString(),
              "no search indexes: the extension pg_trgm cannot be created (permission denied to create extension "
              "\"pg_trgm\"); searches read the whole tables");
    EXPECT_EQ(testsupport::QueryRows(db, QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE "
                                                        "'%search%'"))
                  .toStdString(),
              "0");

    ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                                       "VALUES ('W-1', 'Flat Washer', '', '', '2024-01-01T00:00:00Z')"))
                    .Ok);
    CDBQueryResult page;
    int total = -1;
    ASSERT_TRUE(SearchRecords(db, Columns, Table, CDBTable_Parts::SearchColumns(), CDBTable_Parts::ListOrder(),
                              QStringLiteral("washer"), 10, page, total, error))
        << error.toStdString();
    EXPECT_EQ(total, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchIndex, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST(SearchIndexQuery, KeepsEachLongWordAsOnePhrase)
{
    struct Case
    {
        QStringList words;
        QString query;
    };
    const Case cases[] = {
        {{"washer"}, "\"washer\""},
        {{"m3", "hex", "a"}, "\"hex\""},
        {{"ab", "x"}, ""},
        {{"50%", "a_b", "x!y"}, "\"50%\" \"a_b\" \"x!y\""},
        {{"say\"hi\""}, "\"say\"\"hi\"\"\""},
        {{"OR", "NOT", "AND*"}, "\"NOT\" \"AND*\""},
        // Three characters, six UTF-16 units: one trigram of the index.
        {{"\U0001F529\U0001F529\U0001F529"}, "\"\U0001F529\U0001F529\U0001F529\""},
        {{"\U0001F529\U0001F529"}, ""},
        // LIKE stops at a NUL: such a search is not narrowed at all.
        {{"washer", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(TrigramQuery(c.words).toStdString(), c.query.toStdString());
    }
}

// Every searched record type is declared with exactly the columns it searches and the order
// it lists in, so its searches and their pages go through the index.
TEST(SearchIndexQuery, EverySearchedRecordTypeHasItsIndex)
{
    struct Case
    {
        QString table;
        QStringList columns;
        QString orderBy;
    };
    const Case cases[] = {
        {CDBTable_Parts::Fields().Table, CDBTable_Parts::SearchColumns(), CDBTable_Parts::ListOrder()},
        {CDBTable_Products::Fields().Table, CDBTable_Products::SearchColumns(), CDBTable_Products::ListOrder()},
        {CDBTable_Categories::Fields().Table, CDBTable_Categories::SearchColumns(), CDBTable_Categories::ListOrder()},
        {CDBTable_Manufacturers::Fields().Table, CDBTable_Manufacturers::SearchColumns(),
         CDBTable_Manufacturers::ListOrder()},
        {CDBTable_ManufacturerPartNumbers::Fields().Table, CDBTable_ManufacturerPartNumbers::SearchColumns(),
         CDBTable_ManufacturerPartNumbers::ListOrder()},
        {CDBTable_Customers::Fields().Table, CDBTable_Customers::SearchColumns(), CDBTable_Customers::ListOrder()},
        {CDBTable_Suppliers::Fields().Table, CDBTable_Suppliers::SearchColumns(), CDBTable_Suppliers::ListOrder()},
        {CDBRecord_PartAttributeGroup::Table, CDBTable_AttributeGroups<CDBRecord_PartAttributeGroup>::SearchColumns(),
         CDBTable_AttributeGroups<CDBRecord_PartAttributeGroup>::ListOrder()},
        {CDBRecord_ProductAttributeGroup::Table,
         CDBTable_AttributeGroups<CDBRecord_ProductAttributeGroup>::SearchColumns(),
         CDBTable_AttributeGroups<CDBRecord_ProductAttributeGroup>::ListOrder()},
        {CDBRecord_MachineAttributeGroup::Table,
         CDBTable_AttributeGroups<CDBRecord_MachineAttributeGroup>::SearchColumns(),
         CDBTable_AttributeGroups<CDBRecord_MachineAttributeGroup>::ListOrder()},
        // Its part's name comes through the parts' index, so no list order is kept.
        {CDBTable_PartInventory::Fields().Table, CDBTable_PartInventory::SearchColumns(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const CDatabaseSearchedTable *searched = FindSearchedTable(c.table);
        ASSERT_NE(searched, nullptr);
        QStringList columns = searched->Columns;
        for (const CDatabaseRelatedSearchColumn &related : searched->Related) {
            columns.append(related.Expression);
            // The related column is one the other table's index holds.
            const CDatabaseSearchedTable *relatedTable = FindSearchedTable(related.Table);
            ASSERT_NE(relatedTable, nullptr);
            EXPECT_TRUE(relatedTable->Columns.contains(related.Column));
        }
        EXPECT_EQ(columns, c.columns);
        // The index keeps the list's order values only for the order the record type lists in.
        EXPECT_EQ(searched->OrderBy.toStdString(), c.orderBy.toStdString());
    }
}

} // namespace
