// A part's main supplier kept in step with its supplier lines, and pack costs.

#include "cataloguecases.h"
#include "cataloguedb.h"

#include "server/catalogue/partsupplier.h"
#include "server/db/schemabuild.h"

#include <QRegularExpression>

namespace {

// An invalid QVariant, which stands for SQL NULL both when a part is written and when a column is
// compared, so that NULL can be told from empty text.
const QVariant Null{};

// Quantity and price fall back to the part's values separately, with one exception: a supplier's
// pack without a price is not combined with the part's price, because that price belongs to a pack
// of another size.
TEST(EffectivePackCost, SupplierPackOverThePartsOwn)
{
    struct Row
    {
        const char *supplierQuantity, *supplierPrice, *partQuantity, *partPrice;
        const char *quantity, *cost;
    };
    // Row by row: 25 / 10 = 2.5; 12 / 3 = 4 with the part's pack; then a pack of 10 with no cost,
    // where the part's price would have given a wrong 1.2. Without a quantity there is nothing to
    // divide by, so the last row has no cost although both prices are known.
    const Row rows[] = {
        {"10", "25", "3", "12", "10", "2.5"}, // the supplier's pack and price
        {"", "12", "3", "99", "3", "4"},      // the supplier's price over the part's pack
        {"10", "", "3", "12", "10", ""},      // a pack of the supplier's without its price
        {"", "", "4", "10", "4", "2.5"},      // nothing from the supplier: the part's own
        {" ", " 12 ", " 3 ", "", "3", "4"},   // blanks count as nothing
        {"", "", "", "", "", ""},
        {"", "12", "", "5", "", ""},
    };
    for (const Row &row : rows) {
        const CPackCost cost = EffectivePackCost(QLatin1String(row.supplierQuantity), QLatin1String(row.supplierPrice),
                                                 QLatin1String(row.partQuantity), QLatin1String(row.partPrice));
        EXPECT_EQ(cost.PackQuantity, QLatin1String(row.quantity)) << row.supplierQuantity << "|" << row.supplierPrice;
        EXPECT_EQ(cost.PackUnitCost, QLatin1String(row.cost)) << row.supplierQuantity << "|" << row.supplierPrice;
        // "Unknown" is empty text and never a null string, for the quantity as well as the cost.
        EXPECT_FALSE(cost.PackQuantity.isNull());
        EXPECT_FALSE(cost.PackUnitCost.isNull());
    }
}

// Holds two suppliers and helpers that can build states in which a part's SupplierID and its
// supplier lines disagree. SupplierID is read and written by plain SQL, so the checks do not rest
// on the methods under test.
class MainSupplier : public CatalogueDbTest
{
protected:
    void SetUp() override
    {
        CatalogueDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it must be
        // checked here before anything is run on the connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddSupplier("S-A", "Alpha");
        AddSupplier("S-b", "beta");
    }

    void AddSupplier(const char *id, const char *name)
    {
        Run(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                           "VALUES (?, ?, '', '', '', '', '')"),
            {QLatin1String(id), QLatin1String(name)});
    }
    // mainSupplier may be a null QVariant for a NULL column.
    void AddPart(const QString &id, const QVariant &mainSupplier, const QString &packQuantity = QStringLiteral(""),
                 const QString &packPrice = QStringLiteral(""))
    {
        // Writes the main supplier without giving the part a line for it and without checking that
        // the supplier exists. Several tests need exactly such a part.
        Run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, SupplierID, "
                           "PackQuantity, PackPrice) VALUES (?, ?, '', '', '', ?, ?, ?)"),
            {id, id, mainSupplier, packQuantity, packPrice});
    }
    void AddLine(const QString &partId, const QString &supplierId, const QString &packQuantity = QStringLiteral(""),
                 const QString &packPrice = QStringLiteral(""))
    {
        CDBRecord_PartSupplier line;
        // Counting up gives each line of a test its own ID, so a part can be given several lines
        // without a clash.
        line.ID = QStringLiteral("L%1").arg(++LineCount);
        line.OwnerTable = QStringLiteral("parts");
        line.OwnerID = partId;
        line.SupplierID = supplierId;
        line.PackQuantity = packQuantity;
        line.PackPrice = packPrice;
        line.DateAdded = SampleDate;
        QString error;
        ASSERT_EQ(CDBAccess_PartSuppliers::Insert(*Db, line, error), DBResult::Done) << error.toStdString();
    }
    // The raw column, so that NULL and empty text differ.
    QVariant MainOf(const QString &partId)
    {
        const CDBQueryResult result =
            Db->Exec(QStringLiteral("SELECT SupplierID FROM VL_Parts WHERE PartID = ?"), {partId});
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return result.Value(0, 0);
    }
    // Keeps the order of ListByOwner, which goes by supplier name; some tests compare that order
    // and not just the members.
    QStringList SuppliersOf(const QString &partId)
    {
        QList<CDBRecord_PartSupplier> lines;
        QString error;
        EXPECT_EQ(CDBAccess_PartSuppliers::ListByOwner(*Db, QStringLiteral("parts"), partId, lines, error),
                  DBResult::Done);
        QStringList suppliers;
        for (const CDBRecord_PartSupplier &line : lines)
            suppliers.append(line.SupplierID);
        return suppliers;
    }

    int LineCount = 0;
};

// ReplaceMainSupplier acts only if the supplier that is going is the part's current main one. It
// then picks the first of the lines that are left, and does not delete lines itself, so the caller
// has to remove those first.
TEST_P(MainSupplier, ReplacedByTheFirstNameOrByNone)
{
    struct Row
    {
        const char *name;
        QVariant main;
        QStringList linesLeft;
        QString going;
        QVariant mainAfter;
    };
    // "s-a" does not match "S-A", so that part keeps its main supplier. Alpha comes before beta
    // although its line was added later. "Az-gone" has no supplier row and is placed by its ID,
    // still ahead of beta. If another line of the same supplier is left, that supplier can be
    // chosen again. With no lines left the column becomes empty text, while a NULL that was not
    // touched stays NULL.
    const Row rows[] = {
        {"not the main one", "S-A", {"S-A", "S-b"}, "S-b", "S-A"},
        {"main compared exactly", "S-A", {"S-b"}, "s-a", "S-A"},
        {"first name whatever its case", "S-x", {"S-b", "S-A"}, "S-x", "S-A"},
        {"a gone supplier sorts by its ID", "S-x", {"S-b", "Az-gone"}, "S-x", "Az-gone"},
        {"a second line of the same supplier", "S-b", {"S-b"}, "S-b", "S-b"},
        {"none left", "S-x", {}, "S-x", ""},
        {"no supplier is never the one going", Null, {"S-b"}, "", Null},
    };
    for (const Row &row : rows) {
        // The case name doubles as the part ID, which keeps the rows apart in the one database
        // they share.
        const QString part = QLatin1String(row.name);
        AddPart(part, row.main);
        for (const QString &supplier : row.linesLeft)
            AddLine(part, supplier);
        QString error;
        EXPECT_TRUE(CDBAccess_PartSuppliers::ReplaceMainSupplier(*Db, part, row.going, error)) << error.toStdString();
        const QVariant after = MainOf(part);
        EXPECT_EQ(after.isNull(), row.mainAfter.isNull()) << row.name;
        EXPECT_EQ(after.toString(), row.mainAfter.toString()) << row.name;
        EXPECT_EQ(SuppliersOf(part).size(), row.linesLeft.size()) << row.name;
    }
}

TEST_P(MainSupplier, FilledOnlyWhenThePartHasNone)
{
    // NULL and empty text both count as having no main supplier. "S-2" is kept, although it has
    // neither a supplier row nor a line.
    const std::pair<QVariant, QString> rows[] = {{Null, "S-1"}, {"", "S-1"}, {"S-2", "S-2"}};
    int n = 0;
    for (const auto &[before, after] : rows) {
        const QString part = QStringLiteral("P-%1").arg(++n);
        AddPart(part, before);
        QString error;
        EXPECT_TRUE(CDBAccess_PartSuppliers::SetMainSupplierIfNone(*Db, part, QStringLiteral("S-1"), error));
        EXPECT_EQ(MainOf(part).toString(), after);
        EXPECT_EQ(CDBAccess_PartSuppliers::GetMainSupplier(*Db, part), after);
        EXPECT_TRUE(SuppliersOf(part).isEmpty()); // no line is added here
    }
    EXPECT_EQ(CDBAccess_PartSuppliers::GetMainSupplier(*Db, QStringLiteral("no such part")), QString());
}

// The part starts with a line for S-b alone. Making S-A the main supplier must create its line as
// well, with a new ID, the date passed in and the other fields empty; otherwise the part would
// name a supplier missing from its own list.
TEST_P(MainSupplier, SetAddsTheMissingLineFirst)
{
    AddPart(QStringLiteral("P-1"), Null);
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-b"), QStringLiteral("5"));
    QString error;
    const QString when = QStringLiteral("2025-03-01T10:20:30Z");

    ASSERT_TRUE(CDBAccess_PartSuppliers::SetMainSupplier(*Db, "P-1", "S-A", when, error)) << error.toStdString();
    EXPECT_EQ(MainOf(QStringLiteral("P-1")).toString(), QStringLiteral("S-A"));
    CDBRecord_PartSupplier added;
    ASSERT_EQ(CDBAccess_PartSuppliers::Find(*Db, "P-1", "S-A", added, error), DBResult::Done);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")).match(added.ID).hasMatch())
        << added.ID.toStdString();
    EXPECT_EQ(added.DateAdded, when);
    // Joining the texts checks them in one go: the result is empty only if all four are.
    EXPECT_EQ(added.SupplierPartNumber + added.PackQuantity + added.PackPrice + added.Notes, QString());

    // A supplier that has its line only becomes the main one.
    ASSERT_TRUE(CDBAccess_PartSuppliers::SetMainSupplier(*Db, "P-1", "S-b", when, error));
    EXPECT_EQ(MainOf(QStringLiteral("P-1")).toString(), QStringLiteral("S-b"));
    EXPECT_EQ(SuppliersOf(QStringLiteral("P-1")), (QStringList{"S-A", "S-b"}));

    // No supplier clears it, with empty text rather than NULL.
    ASSERT_TRUE(CDBAccess_PartSuppliers::SetMainSupplier(*Db, "P-1", "", when, error));
    EXPECT_FALSE(MainOf(QStringLiteral("P-1")).isNull());
    EXPECT_EQ(MainOf(QStringLiteral("P-1")).toString(), QString());
    // Clearing the main supplier does not shorten the list; both lines are still there.
    EXPECT_EQ(SuppliersOf(QStringLiteral("P-1")).size(), 2);
}

// The method returns whether the work succeeded, and tells through added whether a line was
// written. Finding the line already there is a success with added false.
TEST_P(MainSupplier, AddIfMissingAddsOnce)
{
    AddPart(QStringLiteral("P-1"), Null);
    QString error;
    bool added = false;
    ASSERT_TRUE(CDBAccess_PartSuppliers::AddIfMissing(*Db, "P-1", "S-A", SampleDate, added, error));
    EXPECT_TRUE(added);
    ASSERT_TRUE(CDBAccess_PartSuppliers::AddIfMissing(*Db, "P-1", "S-A", SampleDate, added, error));
    EXPECT_FALSE(added);
    // Set to true beforehand, because an empty supplier must reset the flag and not merely leave
    // it alone.
    added = true;
    ASSERT_TRUE(CDBAccess_PartSuppliers::AddIfMissing(*Db, "P-1", "", SampleDate, added, error));
    EXPECT_FALSE(added);
    EXPECT_EQ(SuppliersOf(QStringLiteral("P-1")), QStringList{"S-A"});
    EXPECT_TRUE(MainOf(QStringLiteral("P-1")).isNull()); // the part's column is not touched
}

// The schema build gives every part whose main supplier has no line that line, and says
// how many it added.
TEST_P(MainSupplier, StartUpAddsTheMissingLinesAndCountsThem)
{
    // Only P-1 and P-5 name a supplier without having its line, hence the 2 in the message. P-2
    // and P-3 name none, and P-4 has its line already.
    AddPart(QStringLiteral("P-1"), "S-A");
    AddPart(QStringLiteral("P-2"), "");
    AddPart(QStringLiteral("P-3"), Null);
    AddPart(QStringLiteral("P-4"), "S-b");
    AddLine(QStringLiteral("P-4"), QStringLiteral("S-b"), QStringLiteral("10"));
    AddPart(QStringLiteral("P-5"), "S-b");

    QStringList messages;
    QString error;
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "parts have a list of suppliers: 2 given the line of the supplier they named")});
    EXPECT_EQ(SuppliersOf(QStringLiteral("P-1")), QStringList{"S-A"});
    EXPECT_EQ(SuppliersOf(QStringLiteral("P-5")), QStringList{"S-b"});
    EXPECT_TRUE(SuppliersOf(QStringLiteral("P-2")).isEmpty());
    EXPECT_TRUE(SuppliersOf(QStringLiteral("P-3")).isEmpty());
    CDBRecord_PartSupplier line;
    ASSERT_EQ(CDBAccess_PartSuppliers::Find(*Db, "P-1", "S-A", line, error), DBResult::Done);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(line.DateAdded)
                    .hasMatch())
        << line.DateAdded.toStdString();
    ASSERT_EQ(CDBAccess_PartSuppliers::Find(*Db, "P-4", "S-b", line, error), DBResult::Done);
    EXPECT_EQ(line.PackQuantity, QStringLiteral("10")); // a line that was there stays as it was

    messages.clear();
    // A second build finds nothing to add and stays silent, so the step can run at every start.
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    int count = -1;
    ASSERT_TRUE(CDBAccess_PartSuppliers::AddMissingMainSupplierRows(*Db, SampleDate, count, error));
    EXPECT_EQ(count, 0);

    // The lines' table is recorded but gone: the build stops at this step with its words.
    Run(QStringLiteral("DROP TABLE VL_PartSuppliers"));
    messages.clear();
    EXPECT_FALSE(PrepareDatabaseSchema(*Db, error, &messages));
    EXPECT_TRUE(error.startsWith(QStringLiteral("giving the parts their lists of suppliers: "))) << error.toStdString();
    // Something must follow the fixed words, so that the reason for the failure is passed on as
    // well as the step.
    EXPECT_GT(error.size(), QStringLiteral("giving the parts their lists of suppliers: ").size());
    EXPECT_TRUE(messages.isEmpty());
}

// Deleting a supplier has to reach the parts that name it without a line as well as those that
// have one. P-1 falls to beta before Carol only because case is ignored: in byte order the capital
// C would come first. P-4 loses a line but keeps its main supplier.
TEST_P(MainSupplier, DeletingASupplierChoosesAgainForEveryPartItWasOn)
{
    AddSupplier("S-c", "Carol");
    AddPart(QStringLiteral("P-1"), "S-A"); // main with a line, other lines left
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-A"));
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-c"));
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-b"));
    AddPart(QStringLiteral("P-2"), "S-A"); // named without a line
    AddLine(QStringLiteral("P-2"), QStringLiteral("S-c"));
    AddPart(QStringLiteral("P-3"), "S-A"); // named, nothing left
    AddPart(QStringLiteral("P-4"), "S-b"); // only a line of it
    AddLine(QStringLiteral("P-4"), QStringLiteral("S-A"));
    AddLine(QStringLiteral("P-4"), QStringLiteral("S-b"));

    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::DeleteBySupplier(*Db, QStringLiteral("S-A"), error)) << error.toStdString();
    const std::tuple<const char *, const char *, QStringList> expected[] = {
        {"P-1", "S-b", {"S-b", "S-c"}},
        {"P-2", "S-c", {"S-c"}},
        {"P-3", "", {}},
        {"P-4", "S-b", {"S-b"}},
    };
    for (const auto &[part, main, lines] : expected) {
        EXPECT_EQ(MainOf(QLatin1String(part)).toString(), QLatin1String(main)) << part;
        EXPECT_FALSE(MainOf(QLatin1String(part)).isNull()) << part;
        EXPECT_EQ(SuppliersOf(QLatin1String(part)), lines) << part;
    }
}

// A part's cost comes from the line of its main supplier, with the part's own pack filling the
// gaps. PackUnitCostsOfSupplier uses the line of the supplier asked for instead, whether or not it
// is the main one.
TEST_P(MainSupplier, PackCostsThroughTheMainSupplierOrTheSuppliersLine)
{
    AddPart(QStringLiteral("P-1"), "S-A", QStringLiteral("3"), QStringLiteral("12"));
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-A"), QStringLiteral("10"), QStringLiteral("25"));
    AddLine(QStringLiteral("P-1"), QStringLiteral("S-b"), QStringLiteral("4"), QStringLiteral("2"));
    AddPart(QStringLiteral("P-2"), "S-A", QStringLiteral("3"), QStringLiteral("99"));
    AddLine(QStringLiteral("P-2"), QStringLiteral("S-A"), QStringLiteral(""), QStringLiteral("12"));
    AddPart(QStringLiteral("P-3"), "S-A", QStringLiteral("3"), QStringLiteral("12"));
    AddLine(QStringLiteral("P-3"), QStringLiteral("S-A"), QStringLiteral("10"), QStringLiteral(""));
    AddPart(QStringLiteral("P-4"), "", QStringLiteral("2"), QStringLiteral("1"));
    AddLine(QStringLiteral("P-4"), QStringLiteral("S-b"));
    AddPart(QStringLiteral("P-5"), "S-x", QStringLiteral("5"), QStringLiteral("10")); // main without a line
    AddPart(QStringLiteral("P-6"), Null);
    AddLine(QStringLiteral("gone"), QStringLiteral("S-b"), QStringLiteral("1"), QStringLiteral("1"));

    PackCostsByPart costs{{QStringLiteral("stale"), {}}};
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*Db, costs, error)) << error.toStdString();
    // P-1 costs 25 / 10 = 2.5, P-2 12 / 3 = 4 and P-3 has a pack without a price. P-4 has no main
    // supplier and P-5 no line for its own, so their own values count: 1 / 2 and 10 / 5. P-6 has
    // neither quantity nor cost and gets no entry.
    const PackCostsByPart main{
        {"P-1", {"10", "2.5"}}, {"P-2", {"3", "4"}}, {"P-3", {"10", ""}}, {"P-4", {"2", "0.5"}}, {"P-5", {"5", "2"}},
    };
    EXPECT_EQ(costs, main);

    ASSERT_TRUE(CDBAccess_PartSuppliers::PackUnitCostsOfSupplier(*Db, QStringLiteral("S-b"), costs, error));
    // P-1's line gives 2 / 4 = 0.5 although S-A is its main supplier. P-4's line is blank, so the
    // part's 1 / 2 is used. The line of "gone" is passed over because there is no such part.
    const PackCostsByPart ofSupplier{{"P-1", {"4", "0.5"}}, {"P-4", {"2", "0.5"}}};
    EXPECT_EQ(costs, ofSupplier);

    Db->Close(); // an empty supplier runs no statement
    EXPECT_TRUE(CDBAccess_PartSuppliers::PackUnitCostsOfSupplier(*Db, QString(), costs, error));
    EXPECT_TRUE(costs.isEmpty());
    // The same closed connection makes this call fail, which confirms that the one before it
    // succeeded without using the database.
    EXPECT_FALSE(CDBAccess_PartSuppliers::MainPackUnitCosts(*Db, costs, error));
}

// What a part update does with the main supplier: a body without "supplierId" keeps the
// stored one; a body that names one gets that supplier, with a line put on its list.
TEST_P(MainSupplier, PartUpdateKeepsOrReplacesTheMainSupplier)
{
    struct Row
    {
        const char *name;
        QJsonObject body;
        QString mainAfter;
        QStringList linesAfter;
    };
    const Row rows[] = {
        {"not sent", {{"name", "Bolt"}}, "S-A", {"S-A"}},
        {"sent as null", {{"name", "Bolt"}, {"supplierId", QJsonValue::Null}}, "", {"S-A"}},
        {"sent empty", {{"name", "Bolt"}, {"supplierId", ""}}, "", {"S-A"}},
        {"another one", {{"name", "Bolt"}, {"supplierId", "S-b"}}, "S-b", {"S-A", "S-b"}},
    };
    for (const Row &row : rows) {
        const QString part = QLatin1String(row.name);
        AddPart(part, "S-A");
        AddLine(part, QStringLiteral("S-A"));

        CDBRecord_Part record = RecordFromJson<CDBRecord_Part>(row.body);
        record.PartID = part;
        // Has to be read before the update, because Update writes SupplierID as the record holds
        // it. Without this step a body that only changes the name would clear the main supplier. A
        // key sent as null counts as sent, and does clear it.
        if (!row.body.contains(QStringLiteral("supplierId")))
            record.SupplierID = CDBAccess_PartSuppliers::GetMainSupplier(*Db, part);
        QString error;
        ASSERT_EQ(CDBAccess_Parts::Update(*Db, record, error), DBResult::Done) << error.toStdString();
        bool added = false;
        // Adds the line for a newly named supplier. When the supplier was cleared, the empty ID
        // adds nothing and the existing line of S-A stays.
        ASSERT_TRUE(CDBAccess_PartSuppliers::AddIfMissing(*Db, part, record.SupplierID, SampleDate, added, error));

        EXPECT_EQ(MainOf(part).toString(), row.mainAfter) << row.name;
        EXPECT_FALSE(MainOf(part).isNull()) << row.name;
        EXPECT_EQ(SuppliersOf(part), row.linesAfter) << row.name;
    }
}

TEST_P(MainSupplier, DatabaseFailuresAreFalseWithTheirText)
{
    AddPart(QStringLiteral("P-1"), "S-A");
    Db->Close();
    QString error;
    bool added = true;
    int count = -1;
    // GetMainSupplier has no way to report an error, so a failed read looks the same as a part
    // without a main supplier.
    EXPECT_EQ(CDBAccess_PartSuppliers::GetMainSupplier(*Db, QStringLiteral("P-1")), QString());
    EXPECT_FALSE(CDBAccess_PartSuppliers::SetMainSupplierIfNone(*Db, "P-1", "S-A", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CDBAccess_PartSuppliers::SetMainSupplier(*Db, "P-1", "S-A", SampleDate, error));
    EXPECT_FALSE(CDBAccess_PartSuppliers::AddIfMissing(*Db, "P-1", "S-A", SampleDate, added, error));
    // Both added and the count below start from other values, so these checks show that the
    // outputs are reset even when the call fails.
    EXPECT_FALSE(added);
    EXPECT_FALSE(CDBAccess_PartSuppliers::AddMissingMainSupplierRows(*Db, SampleDate, count, error));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(CDBAccess_PartSuppliers::DeleteBySupplier(*Db, "S-A", error));
    // The main supplier cannot be read, so it is taken as not the one going.
    EXPECT_TRUE(CDBAccess_PartSuppliers::ReplaceMainSupplier(*Db, "P-1", "S-A", error));
}

CATALOGUE_ON_EVERY_BACKEND(MainSupplier);

} // namespace
