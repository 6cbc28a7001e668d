#pragma once

#include "server/db/fieldtable.h"
#include "server/stock/partlot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One reservation (VL_StockReservations): part of one lot set aside for an owner record
// ("assemblies" or "customerOrders"). The lot's Reserved is the sum of its reservations.
struct CDBRecord_StockReservation : CDBTableRecord<CDBRecord_StockReservation>
{
    QString ID;
    QString InventoryID;
    QString PartID;
    QString Quantity;
    QString OwnerTable;
    QString OwnerID;
    QString Reason;
    QString UserName;
    QString DateAdded;

    static CDBFieldTable<CDBRecord_StockReservation> BindFields();
};

class IDatabaseConnection;

// None of these opens a transaction: reserving and removing write the lot and the
// reservation, and run inside the owner's transaction.
class CDBAccess_StockReservations
{
public:
    // A CheckedWrite: NotFound for no such lot, Refused with the sentence in error.
    static int Reserve(IDatabaseConnection &db, const QString &inventoryId, const QString &quantity,
                       const QString &ownerTable, const QString &ownerId, const QString &reason,
                       const QString &userName, const QString &date, QString &error);
    // Gives one reservation back; its lot may be gone.
    static bool Remove(IDatabaseConnection &db, const CDBRecord_StockReservation &reservation, QString &error);
    static bool ReleaseAllOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                  QString &error);
    // The same for many owners of one collection: their reservations read, and each kind of row
    // written, in one statement per group of rows.
    static bool ReleaseAllOfOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                                   QString &error);
    static bool ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                            QList<CDBRecord_StockReservation> &out, QString &error);
    // The reservations of every owner of the table whose ID the statement ownerIdSelect (a
    // fixed text of the calling code, with values bound to it) selects, in each owner's order.
    static bool ListByOwnersOf(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerIdSelect,
                               const QVariantList &values, QList<CDBRecord_StockReservation> &out, QString &error);
    static bool ListByPart(IDatabaseConnection &db, const QString &partId, QList<CDBRecord_StockReservation> &out,
                           QString &error);
    // -1 with the error text.
    static int CountByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error);
    // The same for many owners in one statement: counts gets each of ownerIds.
    static bool CountByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QHash<QString, int> &counts, QString &error);
    // Leaves the lots alone: the part and its lots are going.
    static bool DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error);
};

// The longest reason kept with a reservation.
constexpr int MaxReservationReason = 500;

// What the lot is set aside for: "reason (quantity)" per reservation of the lot, in list
// order, joined by ", "; the owner's ID stands in for an empty reason.
QString ReservedForText(const QList<CDBRecord_StockReservation> &reservations, const CDBRecord_PartInventory &lot);
