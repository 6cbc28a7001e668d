#pragma once

// What the areas promise together about the rows of one database, each check worked out again
// from the rows alone through a connection of the test's own: a list of what is wrong, one
// line each (empty when nothing is). A statement that fails adds its own line.
#include "support/pgtestdb.h"

#include <QString>
#include <QStringList>

class IDatabaseConnection;

namespace testsupport {

// Part and product lots: quantity at least 0, reserved from 0 to the quantity and equal to
// what the lot's reservations hold, and the quantity what its history adds up to.
QStringList LotFaults(IDatabaseConnection &db);

// Reservations belong to an owner that holds stock: an assembly that is there and not built,
// or a customer order that is there and "Reserved".
QStringList ReservationOwnerFaults(IDatabaseConnection &db);

// Customer orders: each line's Shipped within its quantity, and per order and product what
// the order's shipment lines say; returns within what each shipment line sent.
QStringList ShippedFaults(IDatabaseConnection &db);

// Purchase orders: each line's Received is the sum of its standing receipt lines, and an order
// is "Received" exactly when all its lines are in full, unless it was closed.
QStringList ReceivedFaults(IDatabaseConnection &db);

// Invoice (shipment) and credit note (return) numbers: unique, rising in the order the
// documents were written, and never beyond the series' last number.
QStringList DocumentNumberFaults(IDatabaseConnection &db);

// A deleted record of a collection (its JSON key) leaves no row that names it: no row of
// its own table (given with its key column), no row of a column the table descriptions say
// refers to that collection, no owned row it owned.
QStringList RowsNamingFaults(IDatabaseConnection &db, const QString &collection, const QString &id,
                             const QString &ownTable, const QString &keyColumn);

// Every row of every described table but the audit log, as "table|value|value..." texts,
// sorted: read in one statement, so that a whole database can be compared after each request.
// Binary columns count by their length.
QStringList TableRows(IDatabaseConnection &db, QString &error);

// The lines of the first list missing from the second ("-") and of the second missing from
// the first ("+"), at most limit of them: what changed between two TableRows.
QStringList RowDifferences(const QStringList &before, const QStringList &after, int limit = 20);

// The database's own check of its files and indexes: SQLite's integrity_check, on PostgreSQL
// amcheck's bt_index_check over every btree index of the database (the extension is made
// when it is missing). Empty when both are sound.
QStringList IntegrityFaults(IDatabaseConnection &db, DbBackend backend);

} // namespace testsupport
