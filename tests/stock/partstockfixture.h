#pragma once

#include "catalogue/mediafixtures.h"
#include "support/pgtestdb.h"
#include "support/testserver.h"

#include "server/db/searchindex.h"
#include "server/db/tables.h"
#include "server/stock/partlot.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// Rows the stock tests start from: parts (whole units or not) and lots put straight into the
// tables, so that a test sets up exactly the state it needs.
namespace stocktest {

inline void addPart(IDatabaseConnection &db, const QString &id, bool wholeUnits, const QString &name = QString())
{
    QString error;
    ASSERT_TRUE(mediatest::insertFilledRow(
        db, PartsTableTemplate(),
        {{"PartID", id}, {"Name", name.isEmpty() ? id : name}, {"WholeUnits", wholeUnits ? 1 : 0}}, error))
        << error.toStdString();
}

// Parts of whole units with the given ids and names, written a few hundred to a statement.
inline void addParts(IDatabaseConnection &db, const QList<QPair<QString, QString>> &idsAndNames)
{
    QList<QHash<QString, QVariant>> rows;
    for (const auto &part : idsAndNames)
        rows.append({{"PartID", part.first}, {"Name", part.second}, {"WholeUnits", 1}});
    QString error;
    ASSERT_TRUE(mediatest::insertFilledRows(db, PartsTableTemplate(), rows, error)) << error.toStdString();
}

inline CDBRecord_PartInventory lotOf(const QString &id, const QString &partId, const QString &quantity,
                                     const QString &dateAdded = QStringLiteral("2026-01-01T00:00:00Z"))
{
    CDBRecord_PartInventory lot;
    lot.InventoryID = id;
    lot.PartID = partId;
    lot.Quantity = quantity;
    lot.UnitCost = QStringLiteral("1.5");
    lot.Location1 = QStringLiteral("Main");
    lot.Location3 = QStringLiteral("B4");
    lot.DateAdded = dateAdded;
    return lot;
}

// The history of a lot, oldest first: "kind change before after" per row, joined by "; ".
inline QString historyOf(IDatabaseConnection &db, const QString &inventoryId)
{
    return testsupport::QueryRows(db,
                                  QStringLiteral("SELECT Kind, QuantityChange, QuantityBefore, QuantityAfter FROM "
                                                 "VL_StockMovements WHERE InventoryID = ? ORDER BY DateAdded, ID"),
                                  {inventoryId});
}

inline QString storedLot(IDatabaseConnection &db, const QString &inventoryId)
{
    return testsupport::QueryRows(
        db, QStringLiteral("SELECT Quantity, Reserved, Location2 FROM VL_PartInventory WHERE InventoryID = ?"),
        {inventoryId});
}

// A stock on many racks, loaded in bulk (the search index made once over the rows, not row by row
// by its triggers): 12,000 lots R-100001 to R-112000 of the parts RP-0 to RP-499 (no rows of
// their own), a third in "Hall A" and the rest in "Hall B", on "Rack 0" to "Rack 39" and "Shelf 0"
// to "Shelf 6". Words such as "Rack 5" match thousands of them.
inline void fillRacks(IDatabaseConnection &db)
{
    QString error;
    ASSERT_TRUE(DropSearchIndexes(db, error)) << error.toStdString();
    const CDBQueryResult filled = db.Exec(QStringLiteral(
        "INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Location1, Location2, "
        "Location3, Location4, Notes, DateAdded) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
        "WHERE I < 12000) SELECT 'R-' || (100000 + I), 'RP-' || (I % 500), '1', '0', '1', CASE WHEN I % 3 = 0 THEN "
        "'Hall A' ELSE "
        "'Hall B' END, 'Rack ' || (I % 40), 'Shelf ' || (I % 7), '', '', '2026-01-01T00:00:00Z' FROM N"));
    ASSERT_TRUE(filled.Ok) << filled.Error.toStdString();
    ASSERT_TRUE(BuildSearchIndexes(db, error, nullptr)) << error.toStdString();
}

// The statement that counts one block of the lots' search rows (a search of words most lots
// hold is counted a block at a time).
inline const QString &LotBlockCount()
{
    static const QString statement = QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchRows WHERE Lead >= ?");
    return statement;
}

// Sends ask on a connection of its own, then 8 health requests one after the other on another
// while it is made; answer is its reply. The longest a health request waited, in ms.
inline qint64 longestHealthBeside(testsupport::TestServer &server, const testsupport::HttpCall &ask,
                                  testsupport::HttpReply &answer)
{
    auto asker = server.httpsClient();
    auto prober = server.httpsClient();
    const bool sent = asker->connectToServer() && prober->connectToServer() && asker->sendHead(ask);
    EXPECT_TRUE(sent) << asker->lastError().toStdString() << prober->lastError().toStdString();
    if (!sent)
        return 0;
    qint64 longestMs = 0;
    for (int probe = 0; probe < 8; ++probe) {
        QElapsedTimer timer;
        timer.start();
        const testsupport::HttpReply health = prober->request(testsupport::apiCall("GET", "/api/health"));
        longestMs = qMax(longestMs, timer.elapsed());
        EXPECT_EQ(health.status, 200);
    }
    answer = asker->readReply();
    return longestMs;
}

} // namespace stocktest
