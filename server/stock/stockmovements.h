#pragma once

#include "server/db/fieldtable.h"
#include "server/stock/partlot.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The words of a history row's kind for part lots.
namespace StockMovementKind {
inline const QString Added = QStringLiteral("added");
inline const QString Used = QStringLiteral("used");
inline const QString Received = QStringLiteral("received");
inline const QString Adjusted = QStringLiteral("adjusted");
inline const QString Removed = QStringLiteral("removed");
} // namespace StockMovementKind

// One row of stock history (VL_StockMovements): a change of one lot's quantity. Rows are
// written only by the stock writer and never changed.
struct CDBRecord_StockMovement : CDBTableRecord<CDBRecord_StockMovement>
{
    QString ID;
    QString PartID;
    QString InventoryID;
    QString Kind;
    QString QuantityChange; // "+2.5", "-12", "+0"
    QString QuantityBefore;
    QString QuantityAfter;
    QString UnitCost;
    QString Location;
    QString UserName;
    QString Note;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_StockMovement> &Fields();
};

class IDatabaseConnection;

class CDBAccess_StockMovements
{
public:
    // One row for the lot; false with "writing the stock history: %1".
    static bool Insert(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, const QString &kind,
                       const QString &quantityBefore, const QString &quantityAfter, const QString &userName,
                       const QString &note, const QString &date, QString &error);
    // Newest first, at most ClampPageSize(limit) rows; total counts every row of the part.
    static bool ListByPart(IDatabaseConnection &db, const QString &partId, int limit,
                           QList<CDBRecord_StockMovement> &out, int &total, QString &error);
    // -1 with the error text.
    static int CountByPart(IDatabaseConnection &db, const QString &partId, QString &error);
    static bool DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement.
    static bool DeleteByParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);
};

// The longest note of a history row.
constexpr int MaxMovementNote = 500;

bool CheckMovementNote(const QString &note, QString &error);
// -1, 0 or 1 as numbers with 3 decimals (unreadable counts 0).
int CompareQuantityText(const QString &a, const QString &b);
// "+" or "-" and the size of after - before.
QString QuantityChangeText(const QString &before, const QString &after);
// "use", "receive", "adjust" (trimmed, any case) or an empty word, which is "used" when the
// quantity goes down and "received" otherwise. False for any other word.
bool ReadMovementKind(const QString &word, const QString &quantityBefore, const QString &quantityAfter, QString &kind);
