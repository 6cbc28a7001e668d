#pragma once

#include "server/stock/partlot.h"
#include "server/stock/productlots.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// One line of the count sheet: a part lot, or a product lot with its variant text.
struct StockCountRow
{
    CDBRecord_PartInventory PartLot; // empty in a product row
    // The part's or product's Name; its ID when it is missing or has no name.
    QString Name;
    QString Unit;           // the part's; empty in a product row
    bool WholeUnits = true; // the part's; true when it is missing and in a product row
    bool IsProduct = false;
    CDBRecord_ProductInventory ProductLot; // empty in a part row

    // The name, and for a product "(product)" with its variant; no location.
    QString Label() const;
    QJsonObject ToJson() const;
    // The same object written as text, byte for byte what ToJson gives serialised compactly.
    void WriteJson(CJsonText &json) const;
};

// One posted line: a part or product lot's ID exactly as sent, and what was found.
struct StockCountEntry
{
    QString InventoryID;
    QString Counted;
};

struct StockCountResult
{
    int Counted = 0;
    // "label: books -> counted" for each lot put right, in posted order.
    QStringList Differences;

    QString SummaryText() const;
    QJsonObject ToJson() const;
};

// The results of posting a count.
namespace StockCountPost {
enum Code : int {
    Done = 0,
    Refused = 1, // a sentence for people in the error
    Failed = 2   // the database's text in the error
};
} // namespace StockCountPost
// A posted count's code as an outcome.
Outcome stockCountOutcome(int result);

// The body's "lots" as entries, in order; an element that is no object gives two empty texts.
QList<StockCountEntry> ReadStockCountEntries(const QJsonObject &body);
// The key ReadStockCountEntries reads, with its JSON type.
QList<QPair<QString, QString>> StockCountEntryKeys();

// The first page of part lots matching search (and, with includeProducts, the matching
// product lots), sorted by name, with the number of all that match. False with the error
// text on a database failure.
bool ListStockCountSheet(IDatabaseConnection &db, const QString &search, int limit, QList<StockCountRow> &rows,
                         unsigned int &total, QString &error, bool includeProducts);
// Every table the sheet reads.
const QStringList &StockCountSheetTables();

// Whether an entry names a product lot, so that the caller needs the right on products too.
bool StockCountHasProductLots(IDatabaseConnection &db, const QList<StockCountEntry> &entries, bool &has,
                              QString &error);

// Checks every entry and puts each lot whose count differs from the books right with an
// "adjusted" change, all in one transaction (or the caller's): a refusal or failure writes
// nothing. StockCountPost codes.
int PostStockCount(IDatabaseConnection &db, const QList<StockCountEntry> &entries, const QString &note,
                   const QString &userName, const QString &time, StockCountResult &result, QString &error);
