#pragma once

#include "server/stock/stocktotals.h"
#include "shared/filterterms.h"

#include "server/db/sqlhelpers.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class IDatabaseConnection;

// A part that could become a product, with its free stock.
struct PromotionCandidate
{
    QString ID;
    QString Name;
    QString PartNumber;
    QString Unit;
    QString Free; // 3 decimals
    bool WholeUnits = true;
    int Pieces = 0; // the whole pieces promotion would move; 0 for a measured part

    QJsonObject ToJson() const;
};

// What promoting one part made; empty when nothing was.
struct PromotionResult
{
    QString ProductID;
    QString ProductName;
    int Moved = 0; // whole pieces moved from part lots into product lots
    int Lots = 0;  // product lots made of part lots
    QString VariantAttributes;

    QString Message() const;
};

// What promoting several parts made, in the order the parts were given.
struct PromotionBatchResult
{
    QList<PromotionResult> Results;
    QStringList MeasuredParts; // names of parts whose stock stayed: measured, not counted

    QString Message() const;
};

namespace PromotionLimits {
constexpr int MaxParts = 500;
constexpr int MaxCandidates = 500;
// SQLite: the most rows of its trigram index a filter's whole matching may read in one turn
// (about 15 ms on a quiet machine); a filter that may read more is matched in slices.
constexpr qint64 IndexRowsAtOnce = 200000;
// A candidates filter is typed by a person: beyond these it is refused, so that matching it
// against every part stays a bounded amount of work.
constexpr int MaxFilterCharacters = 200;
constexpr int MaxFilterPieces = 20;
} // namespace PromotionLimits

// A candidates filter read once: split at ";" or ",", each piece trimmed and folded to one case,
// empty and repeated pieces dropped.
class CPromotionFilter
{
public:
    explicit CPromotionFilter(const QString &filter);

    // No pieces: every text fits.
    bool IsEmpty() const { return pieces.empty(); }
    int PieceCount() const { return int(pieces.size()); }
    // Whether text, already folded (QString::toCaseFolded), fits one of the pieces. A piece
    // without "*" or "?" fits when text contains it; one with them must fit the whole text,
    // "*" any run of characters and "?" one.
    bool Matches(const QString &folded) const;
    // A condition on the columns (each NOT NULL) that holds, for a row whose columns are all
    // ASCII (whose folding is LOWER), exactly where one of them fits; with its bound values.
    // Rows with any other character it says nothing of. caseBlindLike: the database's LIKE
    // ignores the case of ASCII letters (SQLite's), so the columns are compared as they are.
    QString AsciiNarrowing(const QStringList &columns, bool caseBlindLike, QVariantList &binds) const;
    // SQLite: queries of a trigram index that holds LOWER() of columns (listed as the index
    // names them), for the rows one of whose columns may fit. plain finds the rows where a
    // piece without "*" or "?" (or "*run*") is in LOWER() of a column, or one begins with the
    // run of a piece "run*": each of them fits. others finds
    // (beside them) every other row that may fit: those with a character whose folding
    // differs from its LOWER() where a plain piece may be, and those with the literal runs of
    // a pattern's pieces. runs gets every run looked up. False when a piece has no run of
    // three characters (or a NUL or a surrogate): the index cannot bound it.
    bool TrigramQueries(const QStringList &columns, QString &plain, QString &others, QStringList &runs) const;
    // The one piece of a filter of one piece of one or two characters without "*" or "?" (nor a
    // NUL or a surrogate), which counted pieces of the columns count; empty for any other filter.
    QString ShortPlainPiece() const;

private:
    struct Piece
    {
        QString text;
        bool pattern = false;
    };
    std::vector<Piece> pieces;
};

// The parts a candidates filter matches (CDBAccess_ProductInventory::PromotionMatches: the same
// rows and total), made a step at a time for an answer made in slices: the parts that are
// products read first, then every part in list order a batch at a time, each matched here and
// counted, the first MaxCandidates kept. Nothing may write meanwhile (a snapshot's connection).
class CPromotionMatchSlices
{
public:
    CPromotionMatchSlices(IDatabaseConnection &db, const QString &filter);
    // Whether the whole matching of filter may take longer than a turn: it reads every part, or
    // on SQLite the trigram index's matches (PostgreSQL: every filter, and none).
    static bool Needed(IDatabaseConnection &db, const QString &filter);
    // Reads batches for about ms milliseconds (at least one); false with the database's error.
    bool Step(int ms, QString &error);
    bool Done() const { return done; }

    QList<PromotionCandidate> Rows;
    unsigned int Total = 0;

private:
    bool Unit(int ms, QString &error);

    IDatabaseConnection &db;
    CPromotionFilter pieces;
    QSet<QString> products;
    bool productsRead = false;
    bool done = false;
    QVariantList after; // the list order's values of the last part read
    CGrowingBatch batch;
};

// The sentence refusing a candidates filter beyond PromotionLimits; empty when it is within them.
QString PromotionFilterRefusal(const QString &filter);
