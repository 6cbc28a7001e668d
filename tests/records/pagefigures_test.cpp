// The part figures a list page reads for its own parts only must be the figures the whole
// read gives for those parts.
#include "recordserver.h"

#include "server/catalogue/customer.h"
#include "server/catalogue/partsupplier.h"
#include "server/production/averagecosts.h"

using namespace recordstest;

namespace {

class PageFigures : public RecordsDbTest
{
protected:
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // More parts than one statement takes, with lots, lines and pack fields of every kind.
        run(QStringLiteral("BEGIN"));
        for (int i = 0; i < 1203; ++i) {
            const QString part = QStringLiteral("P-%1").arg(i);
            const QString supplier = i % 4 == 0 ? QString(QLatin1String("")) : QStringLiteral("S-%1").arg(i % 7);
            run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, SupplierID, "
                               "PackQuantity, PackPrice) VALUES (?, ?, '', '', '', ?, ?, ?)"),
                {part, part, supplier, QString::number(i % 5), QStringLiteral("%1.5").arg(i % 9)});
            if (i % 3 != 0)
                run(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, "
                                   "PackQuantity, PackPrice, Notes, DateAdded) VALUES (?, ?, ?, '', ?, ?, '', '')"),
                    {QStringLiteral("L-%1").arg(i), part, supplier, QString::number(i % 11), QString::number(i % 13)});
            for (int lot = 0; lot < i % 4; ++lot)
                run(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, "
                                   "Notes, DateAdded) VALUES (?, ?, ?, '0', ?, '', '')"),
                    {QStringLiteral("I-%1-%2").arg(i).arg(lot), part, QString::number(lot + i % 3),
                     lot == 2 ? QString(QLatin1String("")) : QStringLiteral("%1.25").arg(lot + i % 6)});
        }
        run(QStringLiteral("COMMIT"));
    }
};

template <typename Map>
Map Only(const Map &all, const QStringList &ids)
{
    Map some;
    for (const QString &id : ids) {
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
    PackCostsByPart allPacks;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(*db, allAverages, error)) << error.toStdString();
    ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, allPacks, error)) << error.toStdString();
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
    } pages[] = {
        {"one page", all.mid(100, 32)},
        {"more than one statement takes, twice over, and unknown parts", all + all + QStringList{"nobody", "p-1"}},
        {"nothing listed", {}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.label);
        PartAverageCosts averages{{QStringLiteral("stale"), QStringLiteral("1")}};
        PackCostsByPart packs{{QStringLiteral("stale"), {}}};
        ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(*db, page.ids, averages, error)) << error.toStdString();
        ASSERT_TRUE(CDBAccess_PartSuppliers::MainPackUnitCosts(*db, page.ids, packs, error)) << error.toStdString();
        EXPECT_EQ(averages, Only(allAverages, page.ids));
        EXPECT_EQ(packs, Only(allPacks, page.ids));
    }
}

TEST_P(PageFigures, AFailedReadIsReported)
{
    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_PartInventory"), 1, 1); // the second batch
    QStringList ids;
    for (int i = 0; i < 700; ++i)
        ids.append(QStringLiteral("P-%1").arg(i));
    PartAverageCosts averages;
    QString error;
    EXPECT_FALSE(CDBAccess_Assemblies::AveragePartCosts(broken, ids, averages, error));
    EXPECT_EQ(error, FailingConnection::injectedError());

    broken.failOn(QStringLiteral("VL_PartSuppliers"));
    PackCostsByPart packs;
    error.clear();
    EXPECT_FALSE(CDBAccess_PartSuppliers::MainPackUnitCosts(broken, ids, packs, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

TEST_P(PageFigures, SupplierNamesComeAsStoredForTheSuppliersThatExist)
{
    QStringList ids;
    QHash<QString, QString> expected;
    for (int i = 0; i < 620; ++i) {
        const QString id = QStringLiteral("S-%1").arg(i);
        const QString name = i % 10 == 0 ? QStringLiteral("  ") : QStringLiteral(" Supplier %1").arg(i);
        run(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                           "VALUES (?, ?, '', '', '', '', '')"),
            {id, name});
        ids.append(id);
        expected.insert(id, name);
    }
    QHash<QString, QString> names{{QStringLiteral("stale"), QStringLiteral("x")}};
    QString error;
    ASSERT_TRUE(CDBAccess_Suppliers::NamesOf(*db, ids + ids + QStringList{"gone", "s-1"}, names, error))
        << error.toStdString();
    EXPECT_EQ(names, expected);

    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_Suppliers"));
    EXPECT_FALSE(CDBAccess_Suppliers::NamesOf(broken, ids, names, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}
