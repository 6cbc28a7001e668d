#pragma once

#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Lots, reservations and history of many parts or owners in one statement each, for work
// over a set of records (a job's steps) that would otherwise read and write them row by row.
// Inside the caller's transaction; false with the database's text.

// Each part's lots in the order CDBAccess_PartInventory::ListByPartOldestFirst gives them
// (a part without lots is absent).
bool ListLotsOfPartsOldestFirst(IDatabaseConnection &db, const QStringList &partIds,
                                QHash<QString, QList<CDBRecord_PartInventory>> &out, QString &error);
// The lots by their IDs (a missing one is absent).
bool ListLotsById(IDatabaseConnection &db, const QStringList &inventoryIds,
                  QHash<QString, CDBRecord_PartInventory> &out, QString &error);
// Each owner's reservations in the order of CDBAccess_StockReservations::ListByOwner (an
// owner without any is absent). ownerTable is a fixed owner word of the code (letters only).
bool ListReservationsOfOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QHash<QString, QList<CDBRecord_StockReservation>> &out, QString &error);

// The history row CDBAccess_StockMovements::Insert writes, with a new ID.
CDBRecord_StockMovement StockMovementRow(const CDBRecord_PartInventory &lot, const QString &kind,
                                         const QString &quantityBefore, const QString &quantityAfter,
                                         const QString &userName, const QString &note, const QString &date);
// Many history rows; false with "writing the stock history: %1".
bool InsertStockMovements(IDatabaseConnection &db, const QList<CDBRecord_StockMovement> &rows, QString &error);
