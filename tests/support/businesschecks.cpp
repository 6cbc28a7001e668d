/*
 * Checks the rows of a database against one another: a stored total, status or number must agree
 * with what the detail rows give. The checks read through Rows, which turns a failed statement
 * into a fault line and lets the check go on, so one failure can bring further faults after it.
 * Sums folds detail rows into maps and Found reads a missing key as 0, so two sides can be
 * compared even when one lacks the key. TableRows and RowDifferences work as a pair, the first
 * sorting the lists that the second needs sorted.
 */
#include "businesschecks.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/tabledescription.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace testsupport {

namespace {

// Rows of a statement; a failure becomes a fault line.
QList<QVariantList> Rows(IDatabaseConnection &db, const QString &sql, QStringList &faults,
                         const QVariantList &values = {})
{
    const CDBQueryResult result = db.Exec(sql, values);
    if (!result.Ok)
        faults.append(sql + QStringLiteral(": ") + result.Error);
    return result.Rows;
}

// Part quantities in thousandths; product quantities are whole numbers.
qint64 Amount(const QVariant &value, bool whole)
{
    if (whole)
        return value.toLongLong();
    // A part quantity of 2.5 becomes 2500, so sums and comparisons are exact. Text that does not
    // parse counts as 0.
    qint64 scaled = 0;
    return ParseFixedDecimal(value.toString().trimmed(), 3, scaled) ? scaled : 0;
}

// The second column summed by the first.
std::map<QString, qint64> Sums(IDatabaseConnection &db, const QString &sql, bool whole, QStringList &faults)
{
    std::map<QString, qint64> by;
    for (const QVariantList &row : Rows(db, sql, faults))
        by[row.value(0).toString()] += Amount(row.value(1), whole);
    return by;
}

qint64 Found(const std::map<QString, qint64> &by, const QString &key)
{
    const auto found = by.find(key);
    return found == by.end() ? 0 : found->second;
}

QString Text(qint64 amount, bool whole)
{
    return whole ? QString::number(amount) : FormatFixedDecimal(amount, 3);
}

// Part and product lots go through the same checks and differ in their tables, key column and
// unit. The names are put into the SQL text because a bound value cannot stand for a table or
// column.
void CheckLots(IDatabaseConnection &db, QLatin1String lots, QLatin1String idColumn, QLatin1String reservations,
               QLatin1String history, bool whole, QStringList &faults)
{
    const auto held = Sums(db, QStringLiteral("SELECT InventoryID, Quantity FROM %1").arg(reservations), whole, faults);
    // The movements need no order, since the steps between them cancel out: a lot that went from 0
    // to 10 and then from 10 to 7 has 17 after and 10 before, which leaves 7. Were the first
    // movement missing, 7 - 10 would give -3.
    const auto after =
        Sums(db, QStringLiteral("SELECT InventoryID, QuantityAfter FROM %1").arg(history), whole, faults);
    const auto before =
        Sums(db, QStringLiteral("SELECT InventoryID, QuantityBefore FROM %1").arg(history), whole, faults);
    QSet<QString> seen;
    for (const QVariantList &lot :
         Rows(db, QStringLiteral("SELECT %1, Quantity, Reserved FROM %2").arg(idColumn, lots), faults)) {
        const QString id = lot.value(0).toString();
        seen.insert(id);
        const qint64 quantity = Amount(lot.value(1), whole);
        const qint64 reserved = Amount(lot.value(2), whole);
        const QString name = QStringLiteral("%1 %2: ").arg(lots, id);
        if (quantity < 0)
            faults.append(name + QStringLiteral("quantity %1 below zero").arg(Text(quantity, whole)));
        if (reserved < 0 || reserved > quantity)
            faults.append(name + QStringLiteral("reserved %1 of %2").arg(Text(reserved, whole), Text(quantity, whole)));
        if (reserved != Found(held, id))
            faults.append(name
                          + QStringLiteral("reserved %1, its reservations hold %2")
                                .arg(Text(reserved, whole), Text(Found(held, id), whole)));
        // A lot without movements has moved 0, so it must hold 0 as well.
        const qint64 moved = Found(after, id) - Found(before, id);
        if (quantity != moved)
            faults.append(name
                          + QStringLiteral("quantity %1, its history adds up to %2")
                                .arg(Text(quantity, whole), Text(moved, whole)));
    }
    // The loop above starts from the lots and cannot see a reservation whose lot is gone, so those
    // are looked for from the other side. They are reported even when their amounts add up to 0.
    for (const auto &[id, amount] : held) {
        if (!seen.contains(id))
            faults.append(QStringLiteral("%1 reserve %2 of lot %3, which is not there")
                              .arg(reservations, Text(amount, whole), id));
    }
}

} // namespace

QStringList LotFaults(IDatabaseConnection &db)
{
    QStringList faults;
    CheckLots(db, QLatin1String("VL_PartInventory"), QLatin1String("InventoryID"),
              QLatin1String("VL_StockReservations"), QLatin1String("VL_StockMovements"), false, faults);
    CheckLots(db, QLatin1String("VL_ProductInventory"), QLatin1String("ID"), QLatin1String("VL_ProductReservations"),
              QLatin1String("VL_ProductStockMovements"), true, faults);
    return faults;
}

QStringList ReservationOwnerFaults(IDatabaseConnection &db)
{
    QStringList faults;
    for (const char *table : {"VL_StockReservations", "VL_ProductReservations"}) {
        // The left joins keep a reservation whose owner is gone, with NULL in the owner's columns.
        // The IS NOT NULL tests turn that case into false; a comparison of the NULL status alone
        // would make the whole condition NULL, and the row would drop out unreported.
        const QString sql =
            QStringLiteral("SELECT R.ID, R.OwnerTable, R.OwnerID FROM %1 R "
                           "LEFT JOIN VL_Assemblies A ON R.OwnerTable = 'assemblies' AND A.ID = R.OwnerID "
                           "LEFT JOIN VL_CustomerOrders O ON R.OwnerTable = 'customerOrders' AND O.ID = R.OwnerID "
                           "WHERE NOT ((A.ID IS NOT NULL AND A.Status = 'Reserved') "
                           "OR (O.ID IS NOT NULL AND O.Status = 'Reserved'))")
                .arg(QLatin1String(table));
        for (const QVariantList &row : Rows(db, sql, faults))
            faults.append(QStringLiteral("%1 %2 is held for %3 %4, which holds no stock")
                              .arg(QLatin1String(table), row.value(0).toString(), row.value(1).toString(),
                                   row.value(2).toString()));
    }
    return faults;
}

QStringList ShippedFaults(IDatabaseConnection &db)
{
    QStringList faults;
    // Joining texts with NULL gives NULL in SQL, so without the COALESCE all lines lacking a
    // variant would fall under one empty key. Several lines of an order may share a key, which is
    // why sums are compared and not single lines.
    const QString key = QStringLiteral("OrderID || '/' || ProductID || '/' || COALESCE(Variant, '')");
    const auto sent =
        Sums(db, QStringLiteral("SELECT %1, Quantity FROM VL_CustomerShipmentLines").arg(key), true, faults);
    const auto shipped =
        Sums(db, QStringLiteral("SELECT %1, Shipped FROM VL_CustomerOrderLines").arg(key), true, faults);
    for (const QVariantList &line :
         Rows(db, QStringLiteral("SELECT ID, Quantity, Shipped FROM VL_CustomerOrderLines"), faults)) {
        if (line.value(2).toLongLong() < 0 || line.value(2).toLongLong() > line.value(1).toLongLong())
            faults.append(QStringLiteral("order line %1: shipped %2 of %3")
                              .arg(line.value(0).toString(), line.value(2).toString(), line.value(1).toString()));
    }
    // Keys are taken from both sides, so a shipment without an order line and a line marked
    // shipped without a shipment are both found, each compared with 0.
    QSet<QString> keys;
    for (const auto &[name, amount] : sent)
        keys.insert(name);
    for (const auto &[name, amount] : shipped)
        keys.insert(name);
    for (const QString &name : std::as_const(keys)) {
        if (Found(sent, name) != Found(shipped, name))
            faults.append(QStringLiteral("order/product %1: the lines say %2 shipped, the shipments %3")
                              .arg(name)
                              .arg(Found(shipped, name))
                              .arg(Found(sent, name)));
    }
    const auto back =
        Sums(db, QStringLiteral("SELECT ShipmentLineID, Quantity FROM VL_CustomerReturnLines"), true, faults);
    QSet<QString> lines;
    for (const QVariantList &line :
         Rows(db, QStringLiteral("SELECT ID, Quantity FROM VL_CustomerShipmentLines"), faults)) {
        // The IDs are gathered on the way for the loop below, which reports returns that name a
        // shipment line not in this set.
        lines.insert(line.value(0).toString());
        if (Found(back, line.value(0).toString()) > line.value(1).toLongLong())
            faults.append(QStringLiteral("shipment line %1: %2 returned of %3")
                              .arg(line.value(0).toString())
                              .arg(Found(back, line.value(0).toString()))
                              .arg(line.value(1).toLongLong()));
    }
    for (const auto &[line, amount] : back) {
        if (!lines.contains(line))
            faults.append(QStringLiteral("%1 returned of shipment line %2, which is not there").arg(amount).arg(line));
    }
    return faults;
}

QStringList ReceivedFaults(IDatabaseConnection &db)
{
    QStringList faults;
    // Receipts with a date in DateUndone are left out, as an undone receipt must no longer count
    // towards Received. Both NULL and an empty text mean that it still stands.
    const auto standing =
        Sums(db,
             QStringLiteral("SELECT L.LineID, L.Quantity FROM VL_PurchaseReceiptLines L JOIN VL_PurchaseReceipts R "
                            "ON R.ID = L.ReceiptID WHERE R.DateUndone IS NULL OR R.DateUndone = ''"),
             false, faults);
    QHash<QString, bool> full; // order: every line in full
    for (const QVariantList &line :
         Rows(db, QStringLiteral("SELECT ID, OrderID, Quantity, Received FROM VL_PurchaseOrderLines"), faults)) {
        const QString id = line.value(0).toString();
        const qint64 received = Amount(line.value(3), false);
        if (received != Found(standing, id))
            faults.append(QStringLiteral("purchase line %1: received %2, its standing receipts %3")
                              .arg(id, Text(received, false), Text(Found(standing, id), false)));
        const QString order = line.value(1).toString();
        // An order starts as true at its first line and one short line makes it false for good:
        // lines received 5 of 5 and then 3 of 4 give true, then false. Receiving more than was
        // ordered still counts as in full.
        full.insert(order, full.value(order, true) && received >= Amount(line.value(2), false));
    }
    for (const QVariantList &order : Rows(db, QStringLiteral("SELECT ID, Status FROM VL_PurchaseOrders"), faults)) {
        const QString status = order.value(1).toString();
        if (!full.contains(order.value(0).toString()))
            continue; // no lines: nothing to receive
        const bool inFull = full.value(order.value(0).toString());
        // Fails both ways: a "Received" order with a line short, and an order in full that has
        // another status. "Closed" fits either state and is passed over.
        if (status != QLatin1String("Closed") && (status == QLatin1String("Received")) != inFull)
            faults.append(QStringLiteral("purchase order %1 is \"%2\" with its lines %3")
                              .arg(order.value(0).toString(), status,
                                   inFull ? QStringLiteral("all in full") : QStringLiteral("not all in")));
    }
    return faults;
}

QStringList DocumentNumberFaults(IDatabaseConnection &db)
{
    QStringList faults;
    const struct
    {
        QLatin1String table;
        QLatin1String setting;
    } series[] = {{QLatin1String("VL_CustomerShipments"), QLatin1String("lastInvoiceNumber")},
                  {QLatin1String("VL_CustomerReturns"), QLatin1String("lastCreditNumber")}};
    for (const auto &each : series) {
        const QList<QVariantList> settings =
            Rows(db, QStringLiteral("SELECT Value FROM VL_Settings WHERE Name = ?"), faults, {QString(each.setting)});
        // Without the setting the last number is taken as 0, so each document with a positive
        // number is reported as beyond it.
        const qint64 last = settings.isEmpty() ? 0 : settings.first().value(0).toLongLong();
        QSet<qint64> seen;
        qint64 previous = 0;
        QString previousId;
        // Number is sorted by length first because it may be a text, where "10" would come before
        // "9". This decides the order among documents with the same DateAdded, which would
        // otherwise look out of order.
        for (const QVariantList &row :
             Rows(db,
                  QStringLiteral("SELECT ID, Number, DateAdded FROM %1 ORDER BY DateAdded, LENGTH(Number), Number")
                      .arg(each.table),
                  faults)) {
            bool ok = false;
            // A number that does not parse becomes 0, so it also fails the test against the
            // previous number below.
            const qint64 number = row.value(1).toString().toLongLong(&ok);
            const QString id = row.value(0).toString();
            if (!ok || number <= 0)
                faults.append(QStringLiteral("%1 %2: number \"%3\"").arg(each.table, id, row.value(1).toString()));
            if (seen.contains(number))
                faults.append(QStringLiteral("%1 %2: number %3 given twice").arg(each.table, id).arg(number));
            if (number <= previous)
                faults.append(QStringLiteral("%1 %2: number %3 after %4 of %5, written before it")
                                  .arg(each.table, id)
                                  .arg(number)
                                  .arg(previous)
                                  .arg(previousId));
            if (number > last)
                faults.append(QStringLiteral("%1 %2: number %3 beyond %4 %5")
                                  .arg(each.table, id)
                                  .arg(number)
                                  .arg(each.setting)
                                  .arg(last));
            seen.insert(number);
            // The highest number so far is kept, not the latest, so one low number does not lower
            // the bar: of 5, 3, 4 both 3 and 4 are reported.
            previous = std::max(previous, number);
            previousId = id;
        }
    }
    return faults;
}

namespace {

// The rows of finished work that a deletion leaves naming the record (the references that say
// so): a built assembly and its lines, the customer lines shipped from or of a shipped order, the purchase lines
// of a received or closed order or with something received.
QString FinishedWork(const QString &table)
{
    // Each condition is used inside NOT (...), so it must not become NULL for an unfinished row,
    // or that row would go uncounted; the COALESCE calls see to that for Shipped and Received.
    // NULLIF turns an empty Received into NULL first, because PostgreSQL refuses to cast an empty
    // text to a number.
    static const QHash<QString, QString> finished = {
        {QStringLiteral("VL_Assemblies"), QStringLiteral("Status = 'Built'")},
        {QStringLiteral("VL_AssemblyParts"),
         QStringLiteral("AssemblyID IN (SELECT ID FROM VL_Assemblies WHERE Status = 'Built')")},
        {QStringLiteral("VL_CustomerOrderLines"),
         QStringLiteral("COALESCE(Shipped, '') NOT IN ('', '0') OR OrderID IN (SELECT ID FROM VL_CustomerOrders "
                        "WHERE Status = 'Shipped')")},
        {QStringLiteral("VL_PurchaseOrderLines"),
         QStringLiteral(
             "CAST(COALESCE(NULLIF(Received, ''), '0') AS NUMERIC) > 0 OR OrderID IN (SELECT ID FROM VL_PurchaseOrders "
             "WHERE Status IN ('Received', 'Closed'))")},
    };
    // A table the list lacks has no finished work: all of its rows must have gone.
    return finished.value(table, QStringLiteral("1 = 0"));
}

} // namespace

QStringList RowsNamingFaults(IDatabaseConnection &db, const QString &collection, const QString &id,
                             const QString &ownTable, const QString &keyColumn)
{
    QStringList faults;
    // Adds a fault when rows match the condition. The condition is part of the message, so that it
    // shows which reference or owner column still names the record.
    const auto count = [&](const QString &table, const QString &where, const QVariantList &values) {
        const QList<QVariantList> rows =
            Rows(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), faults, values);
        const qint64 n = rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
        if (n > 0)
            faults.append(QStringLiteral("%1 %2 was deleted, but %3 rows of %4 name it (%5)")
                              .arg(collection, id)
                              .arg(n)
                              .arg(table, where));
    };
    count(ownTable, keyColumn + QStringLiteral(" = ?"), {id});
    for (const CDBTableDescription &table : TableDescriptions()) {
        for (const CDBReference &reference : table.References) {
            // Keep references may go on naming a deleted record, so they are no fault.
            if (reference.Collection != collection || reference.OnDelete == CDBOnDelete::Keep)
                continue;
            QString where = reference.Column + QStringLiteral(" = ?");
            // Here only open work had to go, so the finished rows are taken out of the count.
            if (reference.OnDelete == CDBOnDelete::DeleteOpen)
                where += QStringLiteral(" AND NOT (%1)").arg(FinishedWork(table.Name()));
            count(table.Name(), where, {id});
        }
        if (!table.Owner.Owned() || !table.Owner.Accepts(collection))
            continue;
        // Where one collection alone can own the rows, the ID is enough. Otherwise the owner's
        // collection is matched too, since records of two collections could have the same ID.
        if (table.Owner.Single())
            count(table.Name(), table.Owner.IdColumn + QStringLiteral(" = ?"), {id});
        else
            count(table.Name(), QStringLiteral("%1 = ? AND %2 = ?").arg(table.Owner.TableColumn, table.Owner.IdColumn),
                  {collection, id});
    }
    return faults;
}

QStringList TableRows(IDatabaseConnection &db, QString &error)
{
    // The described tables that the schema made (not the legacy ones), in any case of letters.
    const CDBQueryResult made =
        db.Exec(db.DriverName() == QLatin1String("QSQLITE")
                    ? QStringLiteral("SELECT LOWER(name) FROM sqlite_master WHERE type = 'table'")
                    : QStringLiteral("SELECT LOWER(table_name) FROM information_schema.tables "
                                     "WHERE table_schema = current_schema()"));
    if (!made.Ok) {
        error = made.Error;
        return {};
    }
    QSet<QString> tables;
    for (const QVariantList &row : made.Rows)
        tables.insert(row.value(0).toString());
    QStringList selects;
    for (const CDBTableDescription &table : TableDescriptions()) {
        // Names are compared in lower case because PostgreSQL folds unquoted names to it while
        // SQLite keeps them as written. Selecting from a described table that was not made would
        // fail the whole statement.
        if (table.Name() == QLatin1String("VL_AuditLog") || !tables.contains(table.Name().toLower()))
            continue;
        QStringList values{QStringLiteral("'%1'").arg(table.Name())};
        for (const CDatabaseTableColumn &column : table.Table.Columns) {
            const QString value =
                column.Type == CDBColumnBinary ? QStringLiteral("LENGTH(%1)").arg(column.Name) : column.Name;
            // One NULL would make the whole joined text NULL, so it is written as "~", which also
            // keeps it apart from an empty text. A binary value that changes without changing its
            // length goes unnoticed.
            values.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), '~')").arg(value));
        }
        selects.append(
            QStringLiteral("SELECT %1 FROM %2").arg(values.join(QStringLiteral(" || '|' || ")), table.Name()));
    }
    const CDBQueryResult result = db.Exec(selects.join(QStringLiteral(" UNION ALL ")));
    if (!result.Ok) {
        error = result.Error;
        return {};
    }
    QStringList rows;
    rows.reserve(result.Rows.size());
    for (const QVariantList &row : result.Rows)
        rows.append(row.value(0).toString());
    // Sorted here and not in SQL, because database collations differ and RowDifferences needs the
    // order of QString's own comparison.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Both lists must be sorted as TableRows sorts them, or set_difference gives wrong results.
// Repeated rows are counted: a text found three times before and once after gives two "-" lines. A
// changed row shows as one "-" line and one "+" line.
QStringList RowDifferences(const QStringList &before, const QStringList &after, int limit)
{
    QStringList gone;
    QStringList added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    QStringList lines;
    for (const QString &row : std::as_const(gone))
        lines.append(QStringLiteral("- ") + row);
    for (const QString &row : std::as_const(added))
        lines.append(QStringLiteral("+ ") + row);
    // With 25 lines and a limit of 20, the first 20 stay and a last line says 5 more, so the list
    // can be one longer than the limit. Missing rows come first, so added ones are cut before
    // them.
    if (lines.size() > limit) {
        const qsizetype more = lines.size() - limit;
        lines = lines.mid(0, limit);
        lines.append(QStringLiteral("... and %1 more").arg(more));
    }
    return lines;
}

QStringList IntegrityFaults(IDatabaseConnection &db, DbBackend backend)
{
    QStringList faults;
    if (backend == DbBackend::Sqlite) {
        // SQLite answers with a single row "ok" when it finds nothing, and otherwise with a row
        // for each problem.
        for (const QVariantList &row : Rows(db, QStringLiteral("PRAGMA integrity_check"), faults)) {
            if (row.value(0).toString() != QLatin1String("ok"))
                faults.append(QStringLiteral("integrity_check: ") + row.value(0).toString());
        }
        return faults;
    }
    Rows(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck"), faults);
    // bt_index_check raises an error on the first damage it finds, which fails the statement.
    const QList<QVariantList> checked =
        Rows(db,
             QStringLiteral("SELECT COUNT(bt_index_check(C.oid)) FROM pg_index I JOIN pg_class C ON C.oid = "
                            "I.indexrelid JOIN pg_am A ON A.oid = C.relam JOIN pg_namespace N ON N.oid = "
                            "C.relnamespace WHERE A.amname = 'btree' AND N.nspname NOT IN ('pg_catalog', "
                            "'information_schema') AND C.relpersistence <> 't'"),
             faults);
    // A run that checked no index proves nothing, so it is a fault of its own. It is added only
    // when the statements went through, since a failed one has already been reported.
    if (faults.isEmpty() && (checked.isEmpty() || checked.first().value(0).toLongLong() == 0))
        faults.append(QStringLiteral("amcheck found no btree index to check"));
    return faults;
}

} // namespace testsupport
