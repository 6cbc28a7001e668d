/*
 * Reads the reservations and adds them up per InventoryID, then compares each lot's Reserved with
 * its sum. Both sides are integers of thousandths, so the comparison is exact.
 */
#pragma once

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"

#include <QHash>
#include <gtest/gtest.h>

// Every lot's Reserved equals the sum of its reservations (a lot without any: 0).
inline void ExpectLotsAgree(IDatabaseConnection &db)
{
    const CDBQueryResult reservations =
        db.Exec(QStringLiteral("SELECT InventoryID, Quantity FROM VL_StockReservations"));
    ASSERT_TRUE(reservations.Ok) << reservations.Error.toStdString();
    QHash<QString, qint64> sums;
    for (const QVariantList &row : reservations.Rows) {
        qint64 amount = 0;
        EXPECT_TRUE(ParseFixedDecimal(row[1].toString(), 3, amount)) << row[1].toString().toStdString();
        // A lot's sum starts at 0 on its first row, so several reservations of one lot add up: 0.5
        // and 0.25 give 500 + 250 = 750.
        sums[row[0].toString()] += amount;
    }
    const CDBQueryResult lots = db.Exec(QStringLiteral("SELECT InventoryID, Reserved FROM VL_PartInventory"));
    ASSERT_TRUE(lots.Ok) << lots.Error.toStdString();
    for (const QVariantList &lot : lots.Rows) {
        const QString stored = lot[1].toString();
        qint64 reserved = 0;
        ParseFixedDecimal(stored.isEmpty() ? QStringLiteral("0") : stored, 3, reserved);
        EXPECT_EQ(reserved, sums.value(lot[0].toString())) << lot[0].toString().toStdString();
    }
}
