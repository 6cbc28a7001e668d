#pragma once

#include "server/catalogue/product.h"
#include "server/stock/stocktotals.h"

#include <QList>
#include <QString>
#include <QStringList>

// One line of what making pieces of a product takes: of one part, what is needed and what
// its lots have free, both 3-decimal texts.
struct ProductMakeNeed
{
    QString PartID;
    QString PartName; // the part ID when the part cannot be read
    QString Unit;     // empty when the part cannot be read
    QString Needed;
    QString Free;
    bool Short = false;
};

// What making a product takes of each part for one piece, with the parts' names: the
// catalogue side of what count pieces take, which no stock movement changes.
struct MakeNeedsBill
{
    struct Line
    {
        QString PartID;
        QString PartName;    // the part ID when the part cannot be read
        QString Unit;        // empty when the part cannot be read
        qint64 PerPiece = 0; // thousandths
    };
    CDBRecord_Product Product;
    QList<Line> Lines; // by part ID
    // About the memory it holds.
    qsizetype Bytes() const;
};

// What a take-apart did.
struct TakeApartResult
{
    QString ProductName; // the product ID when the product cannot be read
    int Pieces = 0;
    QStringList Back;    // "amount [unit] part" per part put back, sorted ignoring case
    QStringList NotBack; // IDs of parts of the lot that are no parts any more

    QString Message() const;
};

// The kinds of history row that making writes on product lots.
namespace ProductMovementKind {
inline const QString Made = QStringLiteral("made");
inline const QString TakenApart = QStringLiteral("taken apart");
inline const QString Promoted = QStringLiteral("promoted");
} // namespace ProductMovementKind

namespace MakingLimits {
constexpr int MaxPieces = 999999;
} // namespace MakingLimits
