#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct CustomerOrderSummary;
struct CDBRecord_CustomerShipment;

// One pair of a ship request: an order line's ID and how many of it, as the client wrote it.
using ShipRequestLine = QPair<QString, QString>;

// The status words of a customer order, stored in VL_CustomerOrders.Status and compared
// exactly. "Reserved" is the same word as an assembly's.
namespace CustomerOrderStatus {
inline const QString Open = QStringLiteral("Open");
inline const QString Reserved = QStringLiteral("Reserved");
inline const QString Shipped = QStringLiteral("Shipped");
} // namespace CustomerOrderStatus

// The owner key of an order's lines and of the reservations it holds.
inline const QString CustomerOrdersTableKey = QStringLiteral("customerOrders");

// One row of VL_CustomerOrders: what a customer wants, with its lines beside it. Only the
// sales engines change the status and the shipping date (SetStatus).
struct CDBRecord_CustomerOrder : CDBKeyedRecord<CDBRecord_CustomerOrder>
{
    QString Name;
    QString CustomerID;
    QString Status;
    QString Notes;
    QString DateShipped;

    // Validate checks the ID, the name, the customer, then the lengths of the rest.
    static CDBFieldTable<CDBRecord_CustomerOrder> BindFields();
    // A stored empty (or NULL) status reads as "Open".
    static CDBRecord_CustomerOrder ReadRow(const CDBQueryResult &result, int row);
};

// One row of VL_CustomerOrderLines: so many pieces of one product (and variant) in an order.
struct CDBRecord_CustomerOrderLine : CDBOwnedRecord<CDBRecord_CustomerOrderLine>
{
    QString ProductID;
    QString VariantID;
    QString Variant;   // the variant as text, at most MaxVariant characters
    QString Quantity;  // a whole number 1 to MaxQuantity, as text
    QString UnitPrice; // money text, or empty for no price
    QString Shipped;   // pieces shipped so far: never read from JSON
    QString Notes;
    // Not stored: the request named the variant by a text, even one of blanks only, which
    // then decides over VariantID (FromJson sets it before trimming the text).
    bool VariantNamed = false;

    static constexpr int MaxQuantity = 999999;
    static constexpr int MaxVariant = 1000;

    static CDBFieldTable<CDBRecord_CustomerOrderLine> BindFields();
    // Trims the quantity, the unit price and the variant, which is cut to MaxVariant.
    static bool FromJson(const QJsonObject &json, CDBRecord_CustomerOrderLine &out, QString &error);
    // A shipped count that is no number above 0 reads as "0".
    static CDBRecord_CustomerOrderLine ReadRow(const CDBQueryResult &result, int row);
    QJsonObject ToJson() const;
    // A new line: ID, owner collection, product ("Choose the product."), owner ID, the
    // product's ID, then ValidateValues.
    bool Validate(QString &error) const;
    // What a change may touch: the quantity, the unit price and the notes.
    bool ValidateValues(QString &error) const;

    // Ordered less shipped (a shipped count below 0 counts as 0), never below 0.
    int Outstanding() const;
    // The ordered and shipped counts as whole numbers; 0 for a text that is none.
    int OrderedCount() const;
    int ShippedCount() const;
};

struct CDBTable_CustomerOrders : CDBTableOf<CDBRecord_CustomerOrder>
{ };

struct CDBTable_CustomerOrderLines : CDBOwnedTableOf<CDBRecord_CustomerOrderLine>
{ };

// The customer orders. The record operations open no transaction; Reserve and Release hold
// one of their own (and refuse where the database has none), the others run inside their
// caller's.
class CDBAccess_CustomerOrders : public CDBRecordAccess<CDBTable_CustomerOrders>
{
public:
    // Stored "Open" without a shipping date, whatever the record says.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // The customer is deleted: its orders keep going without one.
    static int ClearCustomer(IDatabaseConnection &db, const QString &customerId, QString &error);
    // The engines' one writer of the status and the shipping date.
    static int SetStatus(IDatabaseConnection &db, const QString &orderId, const QString &status,
                         const QString &dateShipped, QString &error);

    // The order, or NotFound with "There is no customer order %1."; any other failure is Error.
    static int Load(IDatabaseConnection &db, const QString &orderId, Record &out, QString &error);
    // The order's lines, by date added, then ID.
    static bool ListLines(IDatabaseConnection &db, const QString &orderId, QList<CDBRecord_CustomerOrderLine> &out,
                          QString &error);

    // Everything the lines still need set aside, finished products first and parts for the
    // rest, in one transaction: all or nothing. CheckedWrite codes.
    static int Reserve(IDatabaseConnection &db, const QString &orderId, const QString &userName, const QString &date,
                       QString &error);
    // Everything a reserved order holds given back; the order is "Open" again.
    static int Release(IDatabaseConnection &db, const QString &orderId, QString &error);
    // Returns, shipments, reservations and lines of the order, inside the caller's
    // transaction; checks no status. The record deletion's step before the order row goes.
    static bool DeleteDependents(IDatabaseConnection &db, const QString &orderId, QString &error);

    // Ships the given lines (all that is outstanding for none) in one transaction: takes the
    // stock, writes the shipment with the next invoice number, advances the lines and finishes
    // the order (ordershipping.cpp). CheckedWrite codes; refused without transactions.
    static int Ship(IDatabaseConnection &db, const QString &orderId, const QList<ShipRequestLine> &lines,
                    const QString &userName, const QString &date, QString &error);
    // The order's shipments with their lines and what came back of them, by invoice number.
    static bool ListShipments(IDatabaseConnection &db, const QString &orderId, QList<CDBRecord_CustomerShipment> &out,
                              QString &error);

    // The working view of one order (ordersummary.cpp): Done, NotFound or Error.
    static int Summary(IDatabaseConnection &db, const QString &orderId, CustomerOrderSummary &summary, QString &error);
};

// The order lines. Nothing here opens a transaction.
class CDBAccess_CustomerOrderLines : public CDBOwnedAccess<CDBTable_CustomerOrderLines>
{
public:
    // The most lines one list of an order reads.
    static constexpr int MaxLines = 100000;

    // At most MaxLines, by date added, then ID. Another owner collection lists nothing.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // The line of the product and variant in the order; an empty variant ID finds a line
    // stored without one (NULL too).
    static int FindByOrderAndProduct(IDatabaseConnection &db, const QString &orderId, const QString &productId,
                                     const QString &variantId, Record &out, QString &error);
    // Stored with nothing shipped, whatever the record says.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // The product is deleted: its lines go from every order that is not shipped; those of
    // shipped orders, and lines of which something was shipped, stay as the record of what was
    // sold (their shipments name them).
    static int DeleteUnshippedOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    // The lines that deletion takes: bound to the product's ID and the shipped status.
    static QString UnshippedOfProductWhere();
    // The shipping engine's one writer of the shipped count.
    static int SetShipped(IDatabaseConnection &db, const QString &lineId, int shipped, QString &error);
};

// "Order %1" with the order's name, or its ID without one; at most 500 characters.
QString OrderLabel(const CDBRecord_CustomerOrder &order);
