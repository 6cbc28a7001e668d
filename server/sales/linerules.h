#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_CustomerOrderLine;
struct CDBRecord_PurchaseOrderLine;
struct CDBRecord_PurchaseOrderProductLine;

// The rules of order lines: the lines of customer orders, and the part and product lines of
// purchase orders. The hooks check a line before the owned-record routes write it and write
// nothing themselves; a line's product, part and variant are fixed once it is added, so a
// change touches only its quantity, its price or cost and its notes.

// The sentences a line route answers with when the database fails a rule: nothing is written.
inline const QString LineNotStored = QStringLiteral("The order line could not be stored.");
inline const QString LineNotDeleted = QStringLiteral("The order line could not be deleted.");

// Whether the order's lines may change: nothing while it is "Open" or gone, else 409 with the
// reason ("Reserved" or "Shipped"). An order that cannot be read refuses with 500 and the
// sentence given, after a warning: an order in any status could be behind it.
CRuleResponse checkCustomerOrderOpen(IDatabaseConnection &db, const QString &orderId, const QString &failedSentence);
// The same for a purchase order: "Ordered", "Received" and "Closed" refuse.
CRuleResponse checkPurchaseOrderOpen(IDatabaseConnection &db, const QString &orderId, const QString &failedSentence);

// The order is open; on add the product exists, its variant is chosen (one is required when
// the product has variants) and the order has no line of that product and variant yet; on
// change the quantity stays at least what was shipped and the variant stays the line's own.
CRuleResponse validateCustomerOrderLine(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line, bool adding);
// The order is open, a whole-unit part gets a whole quantity (on change the stored line's
// part), and on add the part exists and the order has no line of it yet.
CRuleResponse validatePurchaseOrderLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line, bool adding);
// The customer-order line's rules for a purchase product line, without the shipped count.
CRuleResponse validatePurchaseOrderProductLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderProductLine &line,
                                               bool adding);

// Just before a new line is inserted: its variant ID and text become those of the variant it
// names (both empty for none), whatever form the request named it in.
CRuleResponse resolveOrderLineVariant(IDatabaseConnection &db, CDBRecord_CustomerOrderLine &line);
// The same, and an empty unit cost becomes the price of the order's supplier for the product,
// where it has one.
CRuleResponse resolvePurchaseProductLineVariant(IDatabaseConnection &db, CDBRecord_PurchaseOrderProductLine &line);

// Before a customer-order line is deleted: its order is open and nothing of it was shipped.
CRuleResponse checkShippedLineStays(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line);
// Before a purchase-order line of either kind is deleted: its order is open.
CRuleResponse checkPurchaseLineGoes(IDatabaseConnection &db, const QString &orderId);

// "productName", "productPartNumber" (the variant's where it has one), "variant" (the
// variant's attributes as they are now), "outstanding" (pieces still to ship) and "lineTotal"
// (quantity times unit price in cents, half up; empty without a price or a readable amount).
QJsonObject decorateCustomerOrderLine(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line);
// The rows of a list of lines, each as decorated alone, with the records they name read once
// for all of them (one statement each for products, variants and parts).
QJsonArray decorateCustomerOrderLines(IDatabaseConnection &db, const QList<CDBRecord_CustomerOrderLine> &lines);
// "partName", "partNumber", "unit", "outstanding" (what is still to come in, "0" when it
// cannot be worked out) and "lineTotal" of quantity times unit cost.
QJsonObject decoratePurchaseOrderLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &line);
QJsonArray decoratePurchaseOrderLines(IDatabaseConnection &db, const QList<CDBRecord_PurchaseOrderLine> &lines);
// As a customer-order line, with "name" (the product and its variant as one text) and what is
// still to come in.
QJsonObject decoratePurchaseOrderProductLine(IDatabaseConnection &db, const CDBRecord_PurchaseOrderProductLine &line);
QJsonArray decoratePurchaseOrderProductLines(IDatabaseConnection &db,
                                             const QList<CDBRecord_PurchaseOrderProductLine> &lines);
// Beside the part lines of a purchase order: "supplierOffers", the pack and the price per unit
// at which the order's supplier sells each part ({} without a supplier; left out when the
// order or the offers cannot be read).
void decoratePurchaseLineOffers(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                QJsonObject &answer);
