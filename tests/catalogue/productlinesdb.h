#pragma once

#include "cataloguedb.h"

#include "server/catalogue/product.h"
#include "server/db/results.h"

#include <QList>
#include <QStringList>

// The lines of a product's lists (its parts, components or suppliers: record Line, data access
// Access) on a throwaway database of the parameter's backend.
template <typename Line, typename Access>
class ProductLinesDb : public CatalogueDbTest
{
protected:
    void AddProduct(const QString &id, const QString &name, const QString &partNumber = {})
    {
        CDBRecord_Product product;
        product.ID = id;
        product.Name = name;
        product.PartNumber = partNumber;
        QString error;
        ASSERT_EQ(CDBAccess_Products::Insert(*Db, product, error), DBResult::Done) << error.toStdString();
    }

    // The IDs of the owner's lines in the order of the list; every line listed belongs to a
    // product, and none is left of what the list held before.
    QStringList Listed(const QString &ownerTable, const QString &productId)
    {
        Line stale;
        stale.ID = QStringLiteral("stale");
        QList<Line> lines = {stale};
        QString error;
        EXPECT_EQ(Access::ListByOwner(*Db, ownerTable, productId, lines, error), DBResult::Done) << error.toStdString();
        QStringList ids;
        for (const Line &line : lines) {
            EXPECT_EQ(line.OwnerTable, QStringLiteral("products"));
            ids.append(line.ID);
        }
        return ids;
    }

    // The product's lines L1 and L2 stay when the owner table named is another one, and go when
    // it is the products'.
    void ExpectDeleteByOwnerTakesTheProductsLines(const QString &productId)
    {
        QString error;
        EXPECT_EQ(Access::DeleteByOwner(*Db, QStringLiteral("parts"), productId, error), DBResult::Done);
        EXPECT_EQ(Listed(QStringLiteral("products"), productId), QStringList({"L1", "L2"}));
        EXPECT_EQ(Access::DeleteByOwner(*Db, QStringLiteral("products"), productId, error), DBResult::Done);
        EXPECT_EQ(Listed(QStringLiteral("products"), productId), QStringList());
    }

    // PostgreSQL puts the lines whose product, part or supplier is missing last, SQLite first.
    bool MissingNamesFirst() const { return Db->DriverName() != QStringLiteral("QPSQL"); }
};
