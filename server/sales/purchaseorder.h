#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct PurchaseDeliveryLine;
struct PurchaseOrderSummary;

// The status words of a purchase order, stored in VL_PurchaseOrders.Status and compared
// exactly.
namespace PurchaseOrderStatus {
inline const QString Open = QStringLiteral("Open");
inline const QString Ordered = QStringLiteral("Ordered");
inline const QString Received = QStringLiteral("Received");
inline const QString Closed = QStringLiteral("Closed");
} // namespace PurchaseOrderStatus

// The owner key of an order's lines, and the order's collection in the record deletion.
inline const QString PurchaseOrdersTableKey = QStringLiteral("purchaseOrders");

// One row of VL_PurchaseOrders: what the business buys from one supplier. Only the
// purchasing engines change the status and the two dates (SetStatus).
struct CDBRecord_PurchaseOrder : CDBKeyedRecord<CDBRecord_PurchaseOrder>
{
    QString Name;
    QString SupplierID;
    QString Status;
    QString Notes;
    QString DateOrdered;
    QString DateReceived;

    // Validate checks the ID, the name, the supplier, then the lengths of the rest.
    static CDBFieldTable<CDBRecord_PurchaseOrder> BindFields();
    // A stored empty (or NULL) status reads as "Open".
    static CDBRecord_PurchaseOrder ReadRow(const CDBQueryResult &result, int row);
};

// One row of VL_PurchaseOrderLines as a part line: so much of one part. It is the whole row
// too, so a product line's row reads as one of these with its product fields set.
struct CDBRecord_PurchaseOrderLine : CDBOwnedRecord<CDBRecord_PurchaseOrderLine>
{
    QString PartID;
    QString Quantity; // decimal text, at most 6 digits and 3 decimals, above 0
    QString UnitCost; // decimal text, or empty for no cost known
    QString Received; // what came in so far: never read from JSON
    QString Notes;
    QString ProductID; // set on a product line's row only
    QString VariantID;
    QString Variant;

    static CDBFieldTable<CDBRecord_PurchaseOrderLine> BindFields();
    // An empty or NULL received reads as "0".
    static CDBRecord_PurchaseOrderLine ReadRow(const CDBQueryResult &result, int row);
    QJsonObject ToJson() const;
    // A new part line: ID, owner collection, part ("Choose the part."), owner ID, the part's
    // ID, then ValidateValues.
    bool Validate(QString &error) const;
    // What a change may touch: the quantity, the unit cost and the notes.
    bool ValidateValues(QString &error) const;

    bool IsProductLine() const { return !ProductID.isEmpty(); }
    // Quantity less Received in thousandths, never below 0.
    qint64 Outstanding() const;
};

// A product line: so many pieces of one product (and variant). Kept in the rows of
// VL_PurchaseOrderLines whose ProductID is set.
struct CDBRecord_PurchaseOrderProductLine
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString ProductID;
    QString VariantID;
    QString Variant;  // at most MaxVariant characters on a new line
    QString Quantity; // a whole number 1 to MaxQuantity, as text
    QString UnitCost;
    QString Received;
    QString Notes;
    QString DateAdded;
    // Not stored: the request named the variant by a text, even one of blanks only, which
    // then decides over VariantID (FromJson sets it before trimming the text).
    bool VariantNamed = false;

    static constexpr int MaxQuantity = 999999;
    static constexpr int MaxVariant = 1000;

    static const QStringList &OwnerTables();
    // Its JSON keys, what an add does with each (read by FromJson, not by the field table's
    // reader), and the key the owned add makes.
    static const CDBFieldTable<CDBRecord_PurchaseOrderProductLine> &Fields();
    // Trims the variant, the quantity and the unit cost; out is written only when every key
    // was a text (or absent or null).
    static bool FromJson(const QJsonObject &json, CDBRecord_PurchaseOrderProductLine &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    bool ValidateValues(QString &error) const;

    // The row form, with an empty PartID.
    CDBRecord_PurchaseOrderLine ToPurchaseOrderLine() const;
    // Quantity and Received as whole numbers (3.000 reads as 3).
    static CDBRecord_PurchaseOrderProductLine FromPurchaseOrderLine(const CDBRecord_PurchaseOrderLine &line);
};

struct CDBTable_PurchaseOrders : CDBTableOf<CDBRecord_PurchaseOrder>
{ };

struct CDBTable_PurchaseOrderLines : CDBOwnedTableOf<CDBRecord_PurchaseOrderLine>
{ };

// The purchase orders. The record operations open no transaction; the steps of the
// workflow (purchaseworkflow.cpp) and Receive run as one unit each and refuse where the
// database has no transactions.
class CDBAccess_PurchaseOrders : public CDBRecordAccess<CDBTable_PurchaseOrders>
{
public:
    // Stored "Open" without dates, whatever the record says.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // New orders, as Insert stores each, in one statement per RowGroupSize of them, without
    // Insert's look-up of each ID first: a key taken fails the statement. Done or Error.
    static int InsertNew(IDatabaseConnection &db, const QList<Record> &records, QString &error);
    // The supplier is deleted: its orders keep going without one.
    static int ClearSupplier(IDatabaseConnection &db, const QString &supplierId, QString &error);
    // The engines' one writer of the status and the two dates.
    static int SetStatus(IDatabaseConnection &db, const QString &orderId, const QString &status,
                         const QString &dateOrdered, const QString &dateReceived, QString &error);

    // The order, or NotFound with "There is no purchase order %1."; any other failure is Error.
    static int Load(IDatabaseConnection &db, const QString &orderId, Record &out, QString &error);

    // The steps of the workflow: CheckedWrite codes, the sentence of a refusal in error.
    static int Place(IDatabaseConnection &db, const QString &orderId, const QString &date, QString &error);
    static int Reopen(IDatabaseConnection &db, const QString &orderId, QString &error);
    static int Close(IDatabaseConnection &db, const QString &orderId, const QString &date, QString &error);
    // A delivery into stock (purchasereceive.cpp): one new lot per line at the four locations,
    // the lines' Received raised, a receipt, and "Received" once every line is in full. All
    // of it or nothing.
    static int Receive(IDatabaseConnection &db, const QString &orderId, const QList<PurchaseDeliveryLine> &delivery,
                       const QStringList &locations, const QString &userName, const QString &date, QString &error);

    // The working view of one order (purchasesummary.cpp): Done, NotFound or Error.
    static int Summary(IDatabaseConnection &db, const QString &orderId, PurchaseOrderSummary &summary, QString &error);
};

// The line table, both kinds of line (part lines where a name says so). Nothing here opens
// a transaction.
class CDBAccess_PurchaseOrderLines : public CDBOwnedAccess<CDBTable_PurchaseOrderLines>
{
public:
    // The most lines one list of an order reads.
    static constexpr int MaxLines = 100000;

    // The part lines of the order, by date added, then ID. Another owner collection lists
    // nothing.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // Every line of the order, part and product lines alike, in the same order.
    static int ListAllOfOrder(IDatabaseConnection &db, const QString &orderId, QList<Record> &out, QString &error);
    static int FindByOrderAndPart(IDatabaseConnection &db, const QString &orderId, const QString &partId, Record &out,
                                  QString &error);
    // Stored with nothing received, whatever the record says.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // New lines, as Insert stores each, in one statement per RowGroupSize of them (a draft of
    // every part writes thousands), without Insert's look-up of each ID first: a key taken
    // fails the statement. Done or Error.
    static int InsertNew(IDatabaseConnection &db, const QList<Record> &records, QString &error);
    // The part or product is deleted: its lines go from the orders that still wait for it,
    // but a line of which something came in stays, as do the lines of "Received" and
    // "Closed" orders: the receipts name them.
    static int DeleteUnfinishedOfPart(IDatabaseConnection &db, const QString &partId, QString &error);
    static int DeleteUnfinishedOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    // The first for many parts, the lines found in one statement and deleted in another.
    static int DeleteUnfinishedOfParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);
    // The number of lines those two would delete, or -1 with the error.
    static int CountUnfinishedOfPart(IDatabaseConnection &db, const QString &partId, QString &error);
    static int CountUnfinishedOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    // The first for many parts in one statement: counts gets each of partIds.
    static bool CountUnfinishedOfParts(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, int> &counts,
                                       QString &error);
    // The engines' one writer of what came in.
    static int SetReceived(IDatabaseConnection &db, const QString &lineId, const QString &received, QString &error);
};

// The product lines of the line table.
class CDBAccess_PurchaseOrderProductLines
{
public:
    using Record = CDBRecord_PurchaseOrderProductLine;
    // The rows, and so the description, are the line table's.
    using Described = CDBTable_PurchaseOrderLines;

    // NotFound also for a part line's ID.
    static int Get(IDatabaseConnection &db, const QString &lineId, Record &out, QString &error);
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // An empty variant ID finds a line stored without one (NULL too).
    static int FindByOrderAndProduct(IDatabaseConnection &db, const QString &orderId, const QString &productId,
                                     const QString &variantId, Record &out, QString &error);
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    static int Update(IDatabaseConnection &db, const Record &record, QString &error);
    // By the line table's own delete, which takes a line of either kind.
    static int Delete(IDatabaseConnection &db, const QString &lineId, QString &error)
    {
        return CDBAccess_PurchaseOrderLines::Delete(db, lineId, error);
    }
    // The order's product lines; its part lines stay.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
};

// "Purchase order %1" with the order's name, or its ID without one.
QString PurchaseOrderLabel(const CDBRecord_PurchaseOrder &order);
