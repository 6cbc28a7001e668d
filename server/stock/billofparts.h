#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class IDatabaseConnection;

// Part ID (plain text order) to a quantity in thousandths.
using PartQuantities = QMap<QString, qint64>;

// Breaks products down into the parts that pieces of them take: a product's part rows plus,
// for every component row, that many pieces of the component broken down the same way.
// A product that is already on the way down is not broken down again on that line, and at
// most MaxLevels levels are broken down, the top product counting as the first.
//
// A structure that shares sub-products grows exponentially when every line of descent is
// walked, so each product is read and broken down once per calculator: what one piece of it
// takes is kept and scaled wherever the product turns up again. A kept breakdown is reused
// only where walking it anew would give the same: when none of the products inside it is on
// the way down and it ends within the level limit from there.
class CBillOfParts
{
public:
    static constexpr int MaxLevels = 51;

    explicit CBillOfParts(IDatabaseConnection &db) : db(db) { }

    // Adds what multiplier pieces of productId take to parts. path holds the products above
    // it, top first, and is as given again afterwards on success. False with a database
    // text or an overflow sentence; parts and path are then of no use.
    bool Add(const QString &productId, qint64 multiplier, QStringList &path, PartQuantities &parts, QString &error);

    // Part number (see PartId) and thousandths, ordered by number, each part once.
    using NumberedQuantities = std::vector<std::pair<int, qint64>>;

    // As Add, with the parts by number: for a caller that looks parts up in arrays.
    bool AddNumbered(const QString &productId, qint64 multiplier, QStringList &path, NumberedQuantities &parts,
                     QString &error);
    // Parts are numbered as they are read, from 0.
    int PartCount() const { return int(partIds.size()); }
    const QString &PartId(int number) const { return partIds.at(number); }
    // -1 for a part no row read names.
    int PartNumber(const QString &partId) const { return numbers.value(partId, -1); }

    // Reads the part and component rows of every product at once (two queries in all), for a
    // caller that breaks down many products: a product without rows then takes nothing, with
    // no query of its own. False with the database text.
    bool ReadAll(QString &error);
    // Reads the rows of the given products and of every product below them, two queries a
    // level, for a caller that breaks down some products of a large catalogue: those then
    // need no query of their own. False with the database text.
    bool ReadFor(const QStringList &productIds, QString &error);

    // How many products were read from the database (each at most once).
    int ProductsRead() const { return int(rows.size()); }

private:
    struct Rows
    {
        QList<QPair<int, qint64>> parts;          // part number, thousandths per piece
        QList<QPair<QString, qint64>> components; // product ID, pieces per piece
    };
    // What one piece of a product takes, as broken down once.
    struct Breakdown
    {
        NumberedQuantities perPiece;
        // The largest number of pieces of any product inside it per piece (1 for itself):
        // what a multiplier is checked against before it is applied.
        qint64 largestMultiplier = 1;
        int height = 1;         // levels, itself counting as one
        QSet<QString> products; // every product broken down inside it, itself too
        bool reusable = true;   // false when a cut of a product above it shaped it
        // The level limit shaped it: then it holds only where it starts at this depth (the
        // number of products above it), -1 when the limit played no part.
        int shapedAtDepth = -1;
    };

    int Number(const QString &partId);
    bool ReadRows(const QString &productId, const Rows *&out, QString &error);
    // The breakdown of one piece of productId under path (the products above it). scale is
    // how many pieces of it the top asks for: what overflows at that scale fails here, in the
    // order the rows are met.
    bool Expand(const QString &productId, qint64 scale, QStringList &path, Breakdown &out, bool &skipped,
                QString &error);
    static bool FitsScale(const Breakdown &breakdown, qint64 scale, QString &error);
    bool Reusable(const Breakdown &kept, const QStringList &path) const;

    IDatabaseConnection &db;
    QHash<QString, Rows> rows;
    QHash<QString, int> numbers;
    QStringList partIds;
    bool allRead = false;
    QHash<QString, Breakdown> kept;
    // Breakdowns that the level limit shaped, by product and depth: a structure deeper than
    // the limit is broken down at most once per product and depth.
    QHash<QPair<QString, int>, Breakdown> keptAtDepth;
    // Products cut off while breaking down: cuts whose product lies above the one being
    // broken down make its breakdown depend on the way down.
    QStringList cuts;
    bool levelCut = false;
};

// The overflow sentences of a bill of parts.
QString PartOverflowText();
QString ProductOverflowText();
// What a step refuses a product with when its bill passes what 64 bits hold: the product's
// fault, not the server's. productName is its name, or its ID without one.
QString BillTooLargeText(const QString &productName);

// a * b, false when it does not fit 64 bits.
bool MultiplyChecked(qint64 a, qint64 b, qint64 &product);
