#pragma once

#include "server/catalogue/product.h"
#include "server/db/bodywriter.h"
#include "server/stock/stocktotals.h"

#include <QHash>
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

// What count pieces take of each part of bill, whose lots have freeOf free (thousandths; a part
// absent has none): a line a part, sorted by name ignoring case, and how many pieces the free
// stock makes (at most MakingLimits::MaxPieces). A need that passes what 64 bits hold is refused
// (CheckedWrite::Refused) with a sentence naming the product.
int MakeNeedsOfFreeStock(const MakeNeedsBill &bill, const QHash<QString, qint64> &freeOf, int count,
                         QList<ProductMakeNeed> &needs, int &makeable, QString &error);

struct MakeNeedsState; // the writer's own, in the .cpp
extern template class CBodyWriter<MakeNeedsState>;
// What count pieces of a product take as the answer {"canMake", "needs", "productId", "quantity"}
// (quantity as asked), made a step at a time so that a bill of thousands of parts read for the
// first time does not hold the server's one thread at once: the bill of one piece (kept on its
// own per version of MakeNeedsBillTables(), as the route keeps it), its parts' names and their
// lots' free stock a group of keys at a time, then the lines. Its reads see one state of the
// database as long as nothing writes between its steps (the caller's part). A product that is
// not there, or whose bill is too large to count, ends with no body and Result() says which.
class CMakeNeedsWriter : public CBodyWriter<MakeNeedsState>
{
public:
    CMakeNeedsWriter(IDatabaseConnection &db, const QString &productId, int count, qint64 quantity);

    // DBResult::Done, or DBResult::NotFound or CheckedWrite::Refused with Refusal()'s sentence.
    int Result() const;
    const QString &Refusal() const;
    // How many keys every read takes (else as many as a read of about half a step); tests make
    // it small.
    void SetKeyGroup(int keys);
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
