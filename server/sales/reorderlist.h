#pragma once

#include "server/db/bodywriter.h"
#include "server/db/fieldtable.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class CJsonText;
class IDatabaseConnection;

// One part that has a reorder level above 0, below it or not. Quantities are 3-decimal texts.
struct ReorderListRow
{
    QString partId;
    QString partName;
    QString partNumber;
    QString unit;
    QString level;
    QString inStock;    // every lot, reserved quantities included
    QString below;      // level less in stock, "0" when it is not below
    QString onOrder;    // still to come on placed orders
    QString beingMade;  // what planned assemblies will make of it
    QString toOrder;    // below less on order and being made, not below 0
    QString drafted;    // on lines of "Open" purchase orders (not taken off toOrder)
    QString supplierId; // only when the supplier exists
    QString supplierName;
    QString lastCost;     // unit cost text, may be empty
    QString packQuantity; // of the main supplier, when above 0
    bool wholeUnits = true;
};

// A purchase order a draft run made.
struct ReorderDraftOrder
{
    QString id;
    QString name;
    QString supplierId;
    QString supplierName; // its ID when the supplier has no name
    QStringList parts;    // display names of its lines, in line order
};

struct ReorderDraftOutcome
{
    QList<ReorderDraftOrder> orders;
    QStringList noSupplier;
    QStringList alreadyDrafted;
};

// The codes of a draft run.
namespace ReorderDraftResult {
enum Code : int {
    Made = 0,
    NothingMade = 1, // a sentence for people in the error
    Failed = 2
};
} // namespace ReorderDraftResult

// Every part with a reorder level, those below it first, then by name (case-blind) and ID;
// a fixed number of reads: the parts with a level and their lots, the purchase-order lines
// and the planned assemblies. False with the first failing read's error text.
bool BuildReorderList(IDatabaseConnection &db, QList<ReorderListRow> &rows, QString &error);
// The rows of the list of the parts named alone (those with a level, each once), in the list's
// order: the same rows as the whole list has of them, read by their IDs.
bool BuildReorderListOf(IDatabaseConnection &db, const QStringList &partIds, QList<ReorderListRow> &rows,
                        QString &error);
// Every table the list reads (of VersionedTables()): the parts with their levels, packs and
// suppliers, their lots, the purchase orders and what planned assemblies make.
const QStringList &ReorderListTables();
// The same list as the answer's JSON text {"below", "parts", "summary"}, each row written as
// it is put out (the rows of a large catalogue never stand as JSON objects).
bool WriteReorderList(IDatabaseConnection &db, QByteArray &body, QString &error);

struct ReorderListState; // the writer's own, in the .cpp
extern template class CBodyWriter<ReorderListState>;
// The answer WriteReorderList writes, made a step at a time so that a large catalogue's list
// does not hold the server's one thread at once: each step reads pages of parts, sorts runs
// of them or writes rows for about the time it is given. Its reads see one state of the
// database as long as nothing writes between its steps (the caller's part).
class CReorderListWriter : public CBodyWriter<ReorderListState>
{
public:
    explicit CReorderListWriter(IDatabaseConnection &db);

    // Reads and sorts at once, the rows as the list gives them (without the answer's text).
    bool ReadAndSort(QList<ReorderListRow> &rows, QString &error);
    // The same a step at a time: reads or sorts for about ms (one unit at least), false with the
    // first failing read's error text; once RowsDone, TakeRows gives the rows (once), or only
    // those with something to order (toOrder above 0), which are all a draft takes.
    bool StepRows(int ms, QString &error);
    bool RowsDone() const;
    QList<ReorderListRow> TakeRows(bool toOrderOnly = false);
    // TakeRows a step at a time: the next rows added to rows for about ms (a batch at least, each
    // part freed as it is taken), true once all are and the list's parts are freed. Its rows
    // are those TakeRows gives.
    bool TakeRowsFor(int ms, QList<ReorderListRow> &rows, bool toOrderOnly);
    // How many parts a page reads (at most: no page grows) and a run of the sort holds; tests
    // make them small.
    void SetSizes(int pageParts, int runParts);
};

// Adds the (part ID, quantity text) rows of sql to sums in thousandths; text that does not
// read adds 0.
bool SumQuantitiesByPart(IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                         QHash<QString, qint64> &sums, QString &error);
bool IsBelowReorderLevel(const ReorderListRow &row);
QString ReorderListSummary(const QList<ReorderListRow> &rows);
// Of parts with a level, below of them below it.
QString ReorderListSummary(qint64 parts, qint64 below);
QJsonObject ReorderListRowToJson(const ReorderListRow &row);
// The object ReorderListRowToJson makes, written as text.
void WriteReorderListRow(CJsonText &json, const ReorderListRow &row);

// The drafting request: {"parts": [part ID, ...]}; anything but a list reads as none (every
// part), an element that is no text as an empty ID, which names no part.
struct ReorderDraftBody
{
    QStringList Parts;
};
const CDBFieldTable<ReorderDraftBody> &ReorderDraftBodyFields();

// One "Open" purchase order per supplier for what the list says to order (of the parts
// named, or of all when none are), in one transaction. ReorderDraftResult codes; a database
// without transactions is refused (Failed) before anything is written, so a failure never
// leaves some of the orders behind.
int DraftPurchaseOrdersFromReorderList(IDatabaseConnection &db, const QStringList &partIds, const QString &time,
                                       ReorderDraftOutcome &outcome, QString &error);
// The same from the rows of the list (all of it, or those of the parts named, in its order) as
// they stand in the database now.
int DraftPurchaseOrdersFromRows(IDatabaseConnection &db, const QList<ReorderListRow> &rows, const QStringList &partIds,
                                const QString &time, ReorderDraftOutcome &outcome, QString &error);
QString ReorderDraftSummary(const ReorderDraftOutcome &outcome);
QJsonObject ReorderDraftOrderToJson(const ReorderDraftOrder &order);
QJsonObject ReorderDraftOutcomeToJson(const ReorderDraftOutcome &outcome);
