/*
 * Seeds the order tests' database and reads single values back. SetUp opens the backend named by
 * the test parameter and keeps a pointer to its connection, which the helpers use. Nearly all of
 * the seeding goes through row(), which asks the database for the table's columns and builds the
 * INSERT from the answer; part lots go through the shared seeding support instead. A failed insert
 * ends only the helper it happens in, so a test that depends on its rows has to check
 * HasFatalFailure().
 */
#pragma once

#include "server/db/databaseconnection.h"
#include "server/stock/productlots.h"
#include "support/seeding.h"
#include "support/testserver.h"

#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

// Rows of products, parts, stock and orders for the order tests, on each database. Every NOT
// NULL column a row does not name is filled with '' (0 for whole numbers), so a row says only
// what matters.
class OrderRowsTest : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    // When this returns early db is still null, so a derived SetUp must check for a skip or a
    // failure before it writes rows.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        db = server.database();
    }

    // Walks the table's columns in their stored order and takes those that the caller names or
    // that are NOT NULL. Names match in either case. A key that matches no column adds nothing to
    // the insert.
    void row(const QString &table, const QVariantMap &values)
    {
        // Both catalog queries give name, type and a 0 or 1 for NOT NULL, so the loop below reads
        // them alike. PostgreSQL folds unquoted names to lower case, hence LOWER, and its catalog
        // also lists system columns (attnum below 1) and dropped ones, which must stay out of the
        // insert.
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const CDBQueryResult columns = db->Exec(
            postgres
                ? QStringLiteral("SELECT attname, format_type(atttypid, NULL), CASE WHEN attnotnull THEN 1 ELSE "
                                 "0 END FROM pg_attribute WHERE attrelid = LOWER('%1')::regclass AND attnum > 0 "
                                 "AND NOT attisdropped ORDER BY attnum")
                      .arg(table)
                : QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('%1') ORDER BY cid").arg(table));
        ASSERT_TRUE(columns.Ok) << columns.Error.toStdString();
        QStringList names;
        QVariantList bound;
        for (int at = 0; at < columns.Rows.size(); ++at) {
            QString name = columns.Value(at, 0).toString();
            // PostgreSQL reports "partid" where the caller wrote "PartID". The caller's spelling
            // is taken over, because the map lookups below are case sensitive.
            for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    name = it.key();
            }
            if (values.contains(name)) {
                // A null text would store NULL: the rows say '' where they say nothing.
                const QVariant given = values.value(name);
                // The string itself is asked, since in Qt 6 a QVariant that holds a null QString
                // does not count as null.
                const bool nullText = given.typeId() == QMetaType::QString && given.toString().isNull();
                bound.append(nullText ? QVariant(QStringLiteral("")) : given);
            } else if (columns.Value(at, 2).toInt() != 0) {
                // Upper case lets PostgreSQL's "integer" match the same word as SQLite's
                // "INTEGER".
                const QString type = columns.Value(at, 1).toString().toUpper();
                bound.append(type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT")
                                 ? QVariant(0)
                                 : QVariant(QStringLiteral("")));
            } else {
                // A nullable column that nobody names is left to the database. Skipping both
                // appends keeps names and bound the same length, so each placeholder meets its own
                // value.
                continue;
            }
            names.append(name);
        }
        // One placeholder for each name: three columns give "?, ?, ?".
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, names.join(QStringLiteral(", ")),
                                     QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        const CDBQueryResult result = db->Exec(sql, bound);
        ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
    }

    void product(const QString &id, const QString &name)
    {
        row(QStringLiteral("VL_Products"), {{"ID", id}, {"Name", name}, {"PartNumber", QString(id + "-N")}});
    }
    void variant(const QString &id, const QString &productId, const QString &attributes)
    {
        row(QStringLiteral("VL_ProductVariants"),
            {{"ID", id}, {"ProductID", productId}, {"Attributes", attributes}, {"VariantKey", attributes}});
    }
    void part(const QString &id, const QString &name, const QString &unit = QStringLiteral("pcs"))
    {
        row(QStringLiteral("VL_Parts"), {{"PartID", id}, {"Name", name}, {"Unit", unit}});
    }
    // The row's ID joins both IDs, so A and P give "A/P".
    void productPart(const QString &productId, const QString &partId, const QString &quantity)
    {
        row(QStringLiteral("VL_ProductParts"), {{"ID", QString(productId + "/" + partId)},
                                                {"ProductID", productId},
                                                {"PartID", partId},
                                                {"Quantity", quantity}});
    }
    void component(const QString &productId, const QString &componentId, const QString &quantity,
                   const QString &variantId = QString())
    {
        QVariantMap values{{"ID", QString(productId + "/" + componentId)},
                           {"ProductID", productId},
                           {"ComponentID", componentId},
                           {"Quantity", quantity}};
        // Without a variant the column is not named at all, and row() decides by its NOT NULL
        // rule.
        if (!variantId.isEmpty())
            values.insert(QStringLiteral("VariantID"), variantId);
        row(QStringLiteral("VL_ProductComponents"), values);
    }
    // Lots share one date unless the test gives another, so a test about the age of lots must pass
    // its own.
    void productLot(const QString &id, const QString &productId, int quantity, const QString &variantId = QString(),
                    const QString &date = QStringLiteral("2024-01-01T00:00:00Z"))
    {
        QVariantMap values{{"ID", id}, {"ProductID", productId}, {"Quantity", quantity}, {"DateAdded", date}};
        if (!variantId.isEmpty())
            values.insert(QStringLiteral("VariantID"), variantId);
        row(QStringLiteral("VL_ProductInventory"), values);
    }
    void partLot(const QString &id, const QString &partId, const QString &quantity, const QString &date)
    {
        // The "1.00" is the unit cost, the same for each lot made here.
        testsupport::insertPartLots(*db, {{id, partId, quantity, QStringLiteral("1.00"), date}});
    }
    void order(const QString &id, const QString &name, const QString &status = QStringLiteral("Open"),
               const QString &customerId = QString())
    {
        row(QStringLiteral("VL_CustomerOrders"),
            {{"ID", id}, {"Name", name}, {"Status", status}, {"CustomerID", customerId}});
    }
    // Without a price the null text reaches row(), which stores it as '': the line then has no
    // price, as opposed to a price of 0.
    void line(const QString &id, const QString &orderId, const QString &productId, const QString &quantity,
              const QString &date, const QString &variantId = QString(), const QString &price = QString())
    {
        QVariantMap values{{"ID", id},          {"OrderID", orderId}, {"ProductID", productId}, {"Quantity", quantity},
                           {"DateAdded", date}, {"UnitPrice", price}, {"Shipped", "0"}};
        if (!variantId.isEmpty())
            values.insert(QStringLiteral("VariantID"), variantId);
        row(QStringLiteral("VL_CustomerOrderLines"), values);
    }

    // The first value of a statement, as text.
    QString value(const QString &sql, const QVariantList &values = {})
    {
        const CDBQueryResult result = db->Exec(sql, values);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return result.Value(0, 0).toString();
    }
    // The table name is put into the text because a placeholder cannot stand for a table.
    int count(const char *table) { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    static QString key(const QString &productId, const QString &variantId = QString())
    {
        return MakeProductVariantKey(productId, variantId);
    }

    testsupport::TestServer server;
    // Belongs to the server above, so it must not be used beyond the server's life.
    IDatabaseConnection *db = nullptr;
};
