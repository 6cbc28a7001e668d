// The part figures a list reads with its own parts must be the figures the whole reads give
// for those parts.
#include "recordserver.h"

#include "server/catalogue/partlist.h"
#include "server/catalogue/partsupplier.h"
#include "server/production/averagecosts.h"
#include "server/records/decorations.h"

#include <QJsonDocument>

using namespace recordstest;

namespace {

// Seeds a database with 1203 parts, their supplier lines, lots and suppliers, then checks that
// each way of reading parts gives the same figures. The reads that take no part IDs serve as the
// reference: a test fills the shared pack map from one of them, after any writes of its own, and
// then compares the entries of the list, the search and the read by ID with it. Other tests wrap
// the connection to count statements or make chosen ones fail. The last test compares the list
// answer written as text, byte for byte, with one built from JSON objects.
class PageFigures : public RecordsDbTest
{
protected:
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be asked for here before any seeding statement runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        // More parts than one statement takes, with lots, lines and pack fields of every kind.
        // Written a few hundred rows to a statement: row by row this seeding was most of the
        // suite's time on PostgreSQL.
        run(QStringLiteral("BEGIN"));
        // Each list is flat: the values of one row follow those of the row before, in the order of
        // the question marks in the row text passed to insertRows.
        QVariantList parts, lines, lots;
        // The remainders by different numbers mix the cases. P-7 gets main supplier S-0 (7 % 7)
        // and its own pack of 2 at 7.5, a supplier line with a pack of 7 at 7, and three lots.
        for (int i = 0; i < 1203; ++i) {
            const QString part = QStringLiteral("P-%1").arg(i);
            // Every fourth part has no main supplier. The value is an empty string and not a null
            // QString, which Qt's SQL drivers would bind as NULL.
            const QString supplier = i % 4 == 0 ? QString(QLatin1String("")) : QStringLiteral("S-%1").arg(i % 7);
            parts << part << part << supplier << QString::number(i % 5) << QStringLiteral("%1.5").arg(i % 9);
            // Parts whose number divides by 3 get no line, so their pack can't come from one. The
            // line names the part's own main supplier, so a part without one, such as P-4, gets a
            // line with an empty supplier.
            if (i % 3 != 0)
                lines << QStringLiteral("L-%1").arg(i) << part << supplier << QString::number(i % 11)
                      << QString::number(i % 13);
            // A part has none to three lots. P-7 gets quantities 1, 2 and 3 with unit costs 1.25,
            // 2.25 and blank; the first lot of P-3 has quantity 0. Parts whose number divides by 4
            // have no lots and so no lot figures to read.
            for (int lot = 0; lot < i % 4; ++lot)
                lots << QStringLiteral("I-%1-%2").arg(i).arg(lot) << part << QString::number(lot + i % 3)
                     << (lot == 2 ? QString(QLatin1String("")) : QStringLiteral("%1.25").arg(lot + i % 6));
        }
        insertRows(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, SupplierID, "
                                  "PackQuantity, PackPrice) VALUES "),
                   QStringLiteral("(?, ?, '', '', '', ?, ?, ?)"), 5, parts);
        insertRows(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, "
                                  "PackQuantity, PackPrice, Notes, DateAdded) VALUES "),
                   QStringLiteral("(?, ?, ?, '', ?, ?, '', '')"), 5, lines);
        insertRows(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, "
                                  "Notes, DateAdded) VALUES "),
                   QStringLiteral("(?, ?, ?, '0', ?, '', '')"), 4, lots);
        // S-5 does not exist; S-3 has a blank name.
        for (int i = 0; i < 7; ++i) {
            // The names start with a space, as in " Maker 4", so a read that trims them is
            // noticed. Parts such as P-5 still point at S-5, which gives the case of a main
            // supplier without a record.
            if (i != 5)
                run(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                                   "VALUES (?, ?, '', '', '', '', '')"),
                    {QStringLiteral("S-%1").arg(i),
                     i == 3 ? QStringLiteral("  ") : QStringLiteral(" Maker %1").arg(i)});
        }
        run(QStringLiteral("COMMIT"));
    }

    // The width is the number of question marks in one row, not its number of columns: the parts
    // name eight columns but pass five values. It must match the row text, or values would land in
    // the wrong rows.
    void insertRows(const QString &head, const QString &row, int width, const QVariantList &values)
    {
        QString error;
        ASSERT_TRUE(testsupport::InsertRows(*db, head, row, width, values, error)) << error.toStdString();
    }

    // Every entry's pack is the whole read's and its supplier name the stored one.
    void expectWholeReadFigures(const QList<CPartListEntry> &entries)
    {
        // An empty list passes without a single check, so callers test the size or the IDs of the
        // entries as well.
        for (const CPartListEntry &entry : entries) {
            SCOPED_TRACE(entry.Part.PartID.toStdString());
            // A part that is missing from the map yields a default-made pack, so an entry without
            // pack figures is expected to hold just that. The map has to be filled before this is
            // called.
            EXPECT_EQ(entry.Pack, allPacks.value(entry.Part.PartID));
            const QString supplier = entry.Part.SupplierID;
            const bool exists = !supplier.isEmpty() && supplier != QLatin1String("S-5");
            EXPECT_EQ(entry.SupplierFound, exists);
            // Dropping the first two characters of the ID gives the number in the name: S-4
            // becomes " Maker 4". For an empty or missing supplier this text is worked out too,
            // but the check below then expects an empty name instead.
            const QString stored = supplier == QLatin1String("S-3") ? QStringLiteral("  ")
                                                                    : QStringLiteral(" Maker %1").arg(supplier.mid(2));
            EXPECT_EQ(entry.SupplierName, exists ? stored : QString());
        }
    }

    // The pack figures of every part, from the read without IDs. Each test that compares with them
    // reads them after its own inserts, since the figures change with the supplier lines.
    PackCostsByPart allPacks;
};

// Cuts a whole read down to the listed parts. An ID listed twice gives one entry, as the later
// insert replaces the earlier one.
template <typename Map>
Map Only(const Map &all, const QStringList &ids)
{
    Map some;
    for (const QString &id : ids) {
        // Without this test, value() would add a default entry for an unknown ID, and the expected
        // map would hold parts that the read by IDs rightly leaves out.
        if (all.contains(id))
            some.insert(id, all.value(id));
    }
    return some;
}

RECORDS_ON_EVERY_BACKEND(PageFigures);

} // namespace

TEST_P(PageFigures, AreTheWholeReadsFiguresOfTheListedParts)
{
    PartAverageCosts allAverages;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(*db, allAverages, error)) << error.toStdString();
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, allPacks, error)) << error.toStdString();
    // Two empty maps would compare equal, so the reference reads must first be shown to hold a
    // good number of parts.
    ASSERT_GT(allAverages.size(), 500);
    ASSERT_GT(allPacks.size(), 500);

    const QStringList all = [] {
        QStringList ids;
        for (int i = 0; i < 1203; ++i)
            ids.append(QStringLiteral("P-%1").arg(i));
        return ids;
    }();
    const struct
    {
        const char *label;
        QStringList ids;
        // The number of different known parts among the IDs, not the number of IDs. The second
        // page passes 1203 + 1203 + 2 = 2408 IDs and expects 1203 entries: repeats give one entry,
        // "nobody" none, and "p-1" none because IDs match by case.
        int found;
    } pages[] = {
        {"one page", all.mid(100, 32), 32},
        {"more than one statement takes, twice over, and unknown parts", all + all + QStringList{"nobody", "p-1"},
         1203},
        {"nothing listed", {}, 0},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.label);
        // The leftover entry shows that the read replaces what the map held. With nothing listed,
        // the map must still come back empty.
        PartAverageCosts averages{{QStringLiteral("stale"), QStringLiteral("1")}};
        ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(*db, page.ids, averages, error)) << error.toStdString();
        EXPECT_EQ(averages, Only(allAverages, page.ids));

        QList<CPartListEntry> entries;
        ASSERT_EQ(CDBAccess_PartList::Read(*db, page.ids, entries, error), DBResult::Done) << error.toStdString();
        EXPECT_EQ(entries.size(), page.found);
        expectWholeReadFigures(entries);
    }
}

// A list page's thousand parts have their lots read by one statement, not one per hundred
// parts (each planned and sent on its own).
TEST_P(PageFigures, TheLotsOfAPageAreReadAtOnce)
{
    // No failure is set here; the wrapper is used only for its record of the statements sent.
    FailingConnection counting(*db);
    QStringList ids;
    for (int i = 0; i < 1000; ++i)
        ids.append(QStringLiteral("P-%1").arg(i));
    PartAverageCosts averages;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(counting, ids, averages, error)) << error.toStdString();
    // Of these 1000 parts 750 have lots, so a result above 500 shows that the one statement really
    // served the whole page and not just its first few hundred parts.
    EXPECT_GT(averages.size(), 500);
    EXPECT_EQ(counting.sqlTexts().filter(QStringLiteral("VL_PartInventory")).size(), 1);
}

// The whole list and a search page carry the same figures, in the order and with the total
// of the plain part reads.
TEST_P(PageFigures, ListsAndSearchesReadTheirFiguresWithTheParts)
{
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, allPacks, error)) << error.toStdString();

    // Takes the way to get an ID as an argument because list entries hold it inside their part,
    // while plain part records hold it directly. Comparing the lists of IDs checks order as well
    // as content.
    const auto idsOf = [](const auto &list, auto id) {
        QStringList ids;
        for (const auto &item : list)
            ids.append(id(item));
        return ids;
    };
    const auto entryId = [](const CPartListEntry &entry) { return entry.Part.PartID; };
    const auto partId = [](const CDBRecord_Part &part) { return part.PartID; };

    QList<CPartListEntry> entries;
    QList<CDBRecord_Part> parts;
    // The limit is below the 1203 seeded parts, so both reads have to cut the list at the same
    // place.
    ASSERT_EQ(CDBAccess_PartList::List(*db, entries, error, 1000), DBResult::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_Parts::List(*db, parts, error, 1000), DBResult::Done) << error.toStdString();
    EXPECT_EQ(entries.size(), 1000);
    EXPECT_EQ(idsOf(entries, entryId), idsOf(parts, partId));
    expectWholeReadFigures(entries);

    for (const char *search : {"", "p-11", "P-4 2", "nothing"}) {
        SCOPED_TRACE(search);
        int total = -1;
        // The two totals start at different values, so they can't match by both being left unset.
        int plainTotal = -2;
        ASSERT_EQ(CDBAccess_PartList::Search(*db, QLatin1String(search), 32, entries, total, error), DBResult::Done)
            << error.toStdString();
        ASSERT_EQ(CDBAccess_Parts::Search(*db, QLatin1String(search), 32, parts, plainTotal, error), DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(total, plainTotal);
        EXPECT_EQ(idsOf(entries, entryId), idsOf(parts, partId));
        expectWholeReadFigures(entries);
    }
}

TEST_P(PageFigures, AFailedReadIsReported)
{
    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_PartInventory"), 1); // the one statement of the lots
    QStringList ids;
    for (int i = 0; i < 700; ++i)
        ids.append(QStringLiteral("P-%1").arg(i));
    PartAverageCosts averages;
    QString error;
    EXPECT_FALSE(CDBAccess_Assemblies::AveragePartCosts(broken, ids, averages, error));
    EXPECT_EQ(error, FailingConnection::injectedError());

    QList<CPartListEntry> entries;
    int total = 0;
    // Fails the first and then the second statement on the supplier lines. 700 parts need more
    // than one such statement, and a failure after a good first one must also end in an error, not
    // in a partly filled list.
    for (int skip : {0, 1}) {
        broken.failOn(QStringLiteral("VL_PartSuppliers"), 1, skip);
        // Cleared before each call, so the message of the call before can't satisfy the next
        // check.
        error.clear();
        EXPECT_EQ(CDBAccess_PartList::Read(broken, ids, entries, error), DBResult::Error);
        EXPECT_EQ(error, FailingConnection::injectedError());
    }
    // Set without a count, because the list and the search below must both meet the failure.
    broken.failOn(QStringLiteral("VL_PartSuppliers"));
    error.clear();
    EXPECT_EQ(CDBAccess_PartList::List(broken, entries, error, 10), DBResult::Error);
    EXPECT_EQ(error, FailingConnection::injectedError());
    error.clear();
    EXPECT_EQ(CDBAccess_PartList::Search(broken, QStringLiteral("p"), 10, entries, total, error), DBResult::Error);
    EXPECT_EQ(error, FailingConnection::injectedError());
}

// Of two lines for a part's main supplier, every read shows the same one.
TEST_P(PageFigures, TwoLinesForTheMainSupplierGiveOneEntry)
{
    run(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, PackQuantity, "
                       "PackPrice, Notes, DateAdded) VALUES ('L-extra', 'P-1', 'S-1', '', '9', '4.5', '', '')"));
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, allPacks, error)) << error.toStdString();
    QList<CPartListEntry> byId;
    ASSERT_EQ(CDBAccess_PartList::Read(*db, {QStringLiteral("P-1")}, byId, error), DBResult::Done)
        << error.toStdString();
    QList<CPartListEntry> searched;
    int total = 0;
    ASSERT_EQ(CDBAccess_PartList::Search(*db, QStringLiteral("P-1"), 1000, searched, total, error), DBResult::Done)
        << error.toStdString();
    ASSERT_EQ(byId.size(), 1);
    // The search can also return parts such as P-10, whose ID contains the words, so the entry is
    // picked by its exact ID.
    const auto same = std::find_if(searched.cbegin(), searched.cend(),
                                   [](const CPartListEntry &entry) { return entry.Part.PartID == "P-1"; });
    ASSERT_NE(same, searched.cend());
    EXPECT_EQ(std::count_if(searched.cbegin(), searched.cend(),
                            [](const CPartListEntry &entry) { return entry.Part.PartID == "P-1"; }),
              1);
    EXPECT_EQ(byId.first().Pack, same->Pack);
    // P-1's own line has pack 1 at 1; the larger pack is the one shown.
    EXPECT_EQ(byId.first().Pack.PackQuantity, QStringLiteral("9"));
}

// The list joins the suppliers, a search page reads them by subquery: for a part without a
// main supplier, with two lines for it, with a supplier that is gone or of a blank name, each
// read gives the part once, with the same pack and supplier.
TEST_P(PageFigures, ListSearchAndReadByIdShowAPartAlike)
{
    // P-1 now has packs of 1 and 9 from its main supplier S-1 and one of 50 from S-2. The three
    // sizes differ, so a read that picks another line than the rest shows up in the comparison.
    run(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, PackQuantity, "
                       "PackPrice, Notes, DateAdded) VALUES ('L-extra', 'P-1', 'S-1', '', '9', '4.5', '', ''), "
                       "('L-other', 'P-1', 'S-2', '', '50', '1', '', '')"));
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, allPacks, error)) << error.toStdString();
    QList<CPartListEntry> listed;
    // The limit is above the number of parts, so a part doubled by the join would raise the count
    // instead of pushing another part off the end.
    ASSERT_EQ(CDBAccess_PartList::List(*db, listed, error, 5000), DBResult::Done) << error.toStdString();
    EXPECT_EQ(listed.size(), 1203); // no part twice
    expectWholeReadFigures(listed);
    const struct
    {
        const char *partId;
        const char *supplierId;
        bool found;
    } cases[] = {
        {"P-1", "S-1", true},  // two lines for its main supplier, one for another
        {"P-4", "", false},    // no main supplier
        {"P-5", "S-5", false}, // its supplier is gone, its line is not
        {"P-3", "S-3", true},  // a supplier of a blank name, no line
        {"P-10", "S-3", true}, // the same, with a line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.partId);
        const auto listedEntry = std::find_if(listed.cbegin(), listed.cend(), [&c](const CPartListEntry &entry) {
            return entry.Part.PartID == QLatin1String(c.partId);
        });
        ASSERT_NE(listedEntry, listed.cend());
        // Confirms that the seeding still gives this part the supplier its case is about; a change
        // to the remainders in the set-up would show here.
        EXPECT_EQ(listedEntry->Part.SupplierID, QLatin1String(c.supplierId));
        EXPECT_EQ(listedEntry->SupplierFound, c.found);
        QList<CPartListEntry> byId;
        ASSERT_EQ(CDBAccess_PartList::Read(*db, {QLatin1String(c.partId)}, byId, error), DBResult::Done)
            << error.toStdString();
        QList<CPartListEntry> searched;
        int total = 0;
        ASSERT_EQ(CDBAccess_PartList::Search(*db, QLatin1String(c.partId), 1000, searched, total, error), DBResult::Done)
            << error.toStdString();
        const auto searchedEntry = std::find_if(searched.cbegin(), searched.cend(), [&c](const CPartListEntry &entry) {
            return entry.Part.PartID == QLatin1String(c.partId);
        });
        ASSERT_EQ(byId.size(), 1);
        ASSERT_NE(searchedEntry, searched.cend());
        // Taking the address of what the iterator points at gives both elements the same pointer
        // type, which the braced list needs.
        for (const CPartListEntry *other : {&byId.constFirst(), &*searchedEntry}) {
            EXPECT_EQ(other->Pack, listedEntry->Pack);
            EXPECT_EQ(other->SupplierFound, listedEntry->SupplierFound);
            EXPECT_EQ(other->SupplierName, listedEntry->SupplierName);
        }
    }
}

namespace {

// The part list answer as the generic record list builds it: ToJson, the decoration, and
// QJsonDocument's text.
QByteArray BuiltAnswer(IDatabaseConnection &db, bool paged, const QString &search, int limit)
{
    QList<CDBRecord_Part> records;
    int total = 0;
    QString error;
    // Only the search yields a total, so the whole list's answer carries neither total nor limit.
    const int read = paged ? CDBAccess_Parts::Search(db, search, limit, records, total, error)
                           : CDBAccess_Parts::List(db, records, error, limit);
    // A function that returns a value can't use the ASSERT macros, so a failed read is recorded
    // and the function goes on.
    EXPECT_EQ(read, 0) << error.toStdString();
    QJsonArray parts;
    for (const CDBRecord_Part &record : records)
        parts.append(record.ToJson());
    decorateParts(db, parts);
    // QJsonObject keeps its keys sorted, so the order of the inserts doesn't matter: the text has
    // limit, then parts, then total. The written answer must follow the same order to match byte
    // for byte.
    QJsonObject answer{{QStringLiteral("parts"), parts}};
    if (paged) {
        answer.insert(QStringLiteral("total"), total);
        answer.insert(QStringLiteral("limit"), limit);
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

// The list answer is written as text; it must be the bytes the object-built answer gives,
// with texts that need escaping, stored averages, blank names and failing figure reads.
TEST_P(PageFigures, TheWrittenListIsTheBuiltOne)
{
    // The name holds a quote, backslashes, a tab, two- and three-byte characters, one outside the
    // basic plane and a control character. It is also what the "bolt" search finds, since seeded
    // names are just the part IDs. P-7 has lots as well as the average cost stored here.
    run(QStringLiteral("UPDATE VL_Parts SET Name = ?, Description = ?, AverageCost = '7.25', WholeUnits = 0, "
                       "SplitLots = 0 WHERE PartID = 'P-7'"),
        {QString::fromUtf16(u"Bolt \"M6\" \\ \t\u00e9\u20ac\U0001F600 \x01"), QStringLiteral("line\nbreak")});
    run(QStringLiteral("UPDATE VL_Parts SET AverageCost = '  ' WHERE PartID = 'P-2'"));

    const struct
    {
        bool paged;
        const char *search;
        int limit;
    } lists[] = {{false, "", 1000}, {true, "", 32}, {true, "p-7", 5}, {true, "bolt", 32}, {true, "nothing", 32}};
    FailingConnection faulty(*db);
    for (const char *failing : {"", "VL_PartInventory"}) {
        faulty.failOn(QLatin1String(failing));
        if (!*failing)
            faulty.heal();
        for (const auto &list : lists) {
            SCOPED_TRACE(std::string(list.search) + (list.paged ? " paged" : " whole") + " failing: " + failing);
            QByteArray written;
            QString error;
            // The answer must succeed even while the lots can't be read. AveragePartCosts reports
            // such a failure to its caller, but the list goes out without the figures.
            ASSERT_EQ(listPartsAnswer(faulty, QStringLiteral("parts"), list.paged, QLatin1String(list.search),
                                      list.limit, written, error),
                      0)
                << error.toStdString();
            faulty.heal();
            // Reads through the plain connection beneath the wrapper, so the expected answer
            // always has its figures.
            const QByteArray built = BuiltAnswer(*db, list.paged, QLatin1String(list.search), list.limit);
            faulty.failOn(QLatin1String(failing));
            if (!*failing) {
                EXPECT_EQ(written, built);
            } else {
                // Without the lots no part has figures: the built answer without them.
                QJsonObject answer = QJsonDocument::fromJson(built).object();
                QJsonArray parts = answer.value(QStringLiteral("parts")).toArray();
                for (int i = 0; i < parts.size(); ++i) {
                    QJsonObject part = parts.at(i).toObject();
                    // These three keys go along with the average when the lots fail, although the
                    // failing statement is not one on the supplier lines.
                    for (const char *key : {"preferredSupplier", "buyQuantity", "buyUnitCost"})
                        part.remove(QLatin1String(key));
                    const QString id = part.value(QStringLiteral("partId")).toString();
                    // Without lot figures the average is the column's stored text: 7.25 for P-7
                    // and the two spaces for P-2, unchanged.
                    part.insert(QStringLiteral("averageCost"),
                                value(QStringLiteral("SELECT AverageCost FROM VL_Parts WHERE PartID = ?"), {id}));
                    // The JSON classes hand out copies, so the changed part has to be put back
                    // into the array, and the array into the answer.
                    parts.replace(i, part);
                }
                answer.insert(QStringLiteral("parts"), parts);
                EXPECT_EQ(written, QJsonDocument(answer).toJson(QJsonDocument::Compact));
            }
        }
    }
}
