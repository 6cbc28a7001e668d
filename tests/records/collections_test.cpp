/*
 * Checks the lookups that tell which collection a key stands for, whether a record or an owner
 * exists, and which collection's rights apply. The tests that read the database work on the
 * product PR1 and its variant V1, which the fixture inserts before them; the last test asks the
 * collection table alone and needs no connection. The database lookups answer with a DBResult code
 * and put a text into their error argument when a read fails.
 */
#include "recordserver.h"

#include "server/db/results.h"
#include "server/records/collections.h"

using namespace recordstest;

namespace {

class CollectionsTest : public RecordsDbTest
{
protected:
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        // A skip or a fatal failure in the base ends just that call, so it must be checked here;
        // otherwise the inserts would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                           "DateAdded) VALUES ('PR1', 'Lamp', '', '', '', '', '')"));
        run(QStringLiteral("INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, "
                           "RetailPrice, Notes, DateAdded) VALUES ('V1', 'PR1', 'Size=M', 'size=m', '', '', '', '')"));
    }
};

TEST_P(CollectionsTest, FindOwnerKnowsOnlyTheOwnerKeysAndComparesThemExactly)
{
    const struct
    {
        QString table;
        QString id;
        int owner;  // findOwner
        int record; // lookUpRecord
    } cases[] = {
        {"products", "PR1", DBResult::Done, DBResult::Done},
        {"products", "PR2", DBResult::NotFound, DBResult::NotFound},
        {"products", "", DBResult::NotFound, DBResult::NotFound},
        {"Products", "PR1", DBResult::NotFound, DBResult::NotFound},
        {" products", "PR1", DBResult::NotFound, DBResult::NotFound},
        {"nowhere", "PR1", DBResult::NotFound, DBResult::NotFound},
        // A variant owns pictures but no owned records.
        {"productVariants", "V1", DBResult::NotFound, DBResult::Done},
        // Owner keys whose record types are not built yet are not found.
        {"machines", "PR1", DBResult::NotFound, DBResult::NotFound},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE((item.table + '/' + item.id).toStdString());
        // A text set beforehand shows that an unfound record leaves the error argument alone, so
        // callers must go by the returned code.
        QString error = QStringLiteral("untouched");
        EXPECT_EQ(findOwner(*db, item.table, item.id, error), item.owner);
        EXPECT_EQ(error, QStringLiteral("untouched"));
        EXPECT_EQ(lookUpRecord(*db, item.table, item.id, error), item.record);
    }
}

TEST_P(CollectionsTest, AFailedReadIsAnErrorWithItsText)
{
    FailingConnection faulty(*db);
    faulty.failOn(QStringLiteral("VL_Products"));
    QString error;
    EXPECT_EQ(findOwner(faulty, QStringLiteral("products"), QStringLiteral("PR1"), error), DBResult::Error);
    EXPECT_TRUE(error.contains(FailingConnection::injectedError())) << error.toStdString();
}

TEST(Collections, OwnedCollectionsKnowTheirOwnersAndRights)
{
    const CCollection *variants = FindCollection(QStringLiteral("productVariants"));
    ASSERT_NE(variants, nullptr);
    EXPECT_TRUE(variants->Owned);
    EXPECT_EQ(variants->Path, QStringLiteral("/api/product-variants"));
    EXPECT_EQ(variants->OwnerTables, QStringList{QStringLiteral("products")});
    EXPECT_EQ(rightsAreaOf(QStringLiteral("productVariants")), QStringLiteral("products"));
    // Addresses have several owners: no single area stands for them.
    EXPECT_EQ(rightsAreaOf(QStringLiteral("addresses")), QStringLiteral("addresses"));
    EXPECT_EQ(rightsAreaOf(QStringLiteral("parts")), QStringLiteral("parts"));
    // A name in the wrong case gives a null pointer, which a caller has to test for before it
    // reads a field.
    EXPECT_EQ(FindCollection(QStringLiteral("Parts")), nullptr);
}

} // namespace

RECORDS_ON_EVERY_BACKEND(CollectionsTest);
