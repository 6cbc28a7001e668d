/*
 * Works out how many parts a number of pieces of a product takes, down through all its components.
 * Expand does the recursion for a single piece, gets its rows from ReadRows and keeps the result
 * for reuse; Add and AddNumbered scale that result into the caller's totals. ReadAll and ReadFor
 * are optional and fill the row store beforehand, to spare Expand its queries. The members cuts
 * and levelCut are shared by the whole recursion and tell each level whether its result depends on
 * where the product was met. Quantities are multiplied and added with overflow checks, which end
 * the work with a sentence in error.
 */
#include "server/stock/billofparts.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/sqlhelpers.h"
#include "server/stock/stocktotals.h"

#include <algorithm>
#include <limits>

QString PartOverflowText()
{
    return QStringLiteral("that takes more of a part than can be counted");
}

QString ProductOverflowText()
{
    return QStringLiteral("that takes more of a product than can be counted");
}

QString BillTooLargeText(const QString &productName)
{
    return QStringLiteral("The bill of parts of %1 is too large to count.").arg(productName);
}

// The builtin returns true on overflow, hence the negation; product then holds the wrapped value
// and must not be used.
bool MultiplyChecked(qint64 a, qint64 b, qint64 &product)
{
    return !__builtin_mul_overflow(a, b, &product);
}

namespace {

bool AddInto(PartQuantities &parts, const QString &partId, qint64 value)
{
    // A part not seen before starts at 0. On overflow the wrapped sum is already stored in parts,
    // so the map is of no use after false.
    qint64 &sum = parts[partId];
    return !__builtin_add_overflow(sum, value, &sum);
}

using NumberedQuantities = CBillOfParts::NumberedQuantities;

// Adds scale times each of from's quantities to into; false when a value does not fit. Both
// are ordered by part number, so they are merged in one pass.
bool AddScaled(NumberedQuantities &into, const NumberedQuantities &from, qint64 scale)
{
    // A plain copy will do here: nothing has to be merged, and a scale of 1 cannot overflow.
    if (into.empty() && scale == 1) {
        into = from;
        return true;
    }
    // Built apart, so into is unchanged when a value does not fit.
    NumberedQuantities merged;
    merged.reserve(into.size() + from.size());
    auto mine = into.cbegin();
    auto theirs = from.cbegin();
    while (mine != into.cend() || theirs != from.cend()) {
        // With into {1: 500, 3: 200}, from {1: 100, 2: 50} and scale 2, the result is {1: 700, 2:
        // 100, 3: 200}. The end of from is tested first because theirs may not be read there.
        if (theirs == from.cend() || (mine != into.cend() && mine->first < theirs->first)) {
            merged.push_back(*mine);
            ++mine;
            continue;
        }
        qint64 value = 0;
        if (!MultiplyChecked(theirs->second, scale, value))
            return false;
        if (mine != into.cend() && mine->first == theirs->first) {
            if (__builtin_add_overflow(mine->second, value, &value))
                return false;
            ++mine;
        }
        merged.push_back({theirs->first, value});
        ++theirs;
    }
    into.swap(merged);
    return true;
}

// Lets a negative count be measured by its size against the 64-bit limit.
qint64 Magnitude(qint64 value)
{
    // The most negative number has no positive twin; it is as large as any.
    return value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : qAbs(value);
}

// Thousandths of a part per piece; an amount that does not read counts as 0.
qint64 PartRowQuantity(const QString &text)
{
    qint64 quantity = 0;
    // "1.5" gives 1500.
    return ParseFixedDecimal(text, 3, quantity) ? quantity : 0;
}

} // namespace

// numbers and partIds mirror each other: the part with number n stands at partIds[n]. A number
// must never change once given out, because rows and kept breakdowns store it in place of the ID.
int CBillOfParts::Number(const QString &partId)
{
    const auto known = numbers.constFind(partId);
    if (known != numbers.constEnd())
        return known.value();
    const int number = int(partIds.size());
    numbers.insert(partId, number);
    partIds.append(partId);
    return number;
}

bool CBillOfParts::ReadAll(QString &error)
{
    if (allRead)
        return true;
    const CDBQueryResult partRows = db.Exec(QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts"));
    const CDBQueryResult componentRows =
        db.Exec(QStringLiteral("SELECT ProductID, ComponentID, Quantity FROM VL_ProductComponents"));
    // When both queries fail, the part rows' error is the one reported.
    if (!partRows.Ok || !componentRows.Ok) {
        error = !partRows.Ok ? partRows.Error : componentRows.Error;
        return false;
    }
    // Collected apart and put in place at the end; it replaces whatever rows were read before.
    QHash<QString, Rows> read;
    for (int row = 0; row < partRows.Rows.size(); ++row)
        read[RowText(partRows, row, 0)].parts.append(
            {Number(RowText(partRows, row, 1)), PartRowQuantity(RowText(partRows, row, 2))});
    for (int row = 0; row < componentRows.Rows.size(); ++row)
        read[RowText(componentRows, row, 0)].components.append(
            {RowText(componentRows, row, 1), WholeNumberOrZero(RowText(componentRows, row, 2))});
    rows = read;
    // From now on ReadRows takes a product missing from rows as one without rows, and ReadFor has
    // nothing left to do.
    allRead = true;
    return true;
}

bool CBillOfParts::ReadFor(const QStringList &productIds, QString &error)
{
    if (allRead)
        return true;
    // Goes down level by level: if A contains B and B contains C, the rounds ask for {A}, {B} and
    // {C}. As a set, it asks once for a product that several others share.
    QSet<QString> wanted;
    for (const QString &productId : productIds) {
        if (!rows.contains(productId))
            wanted.insert(productId);
    }
    while (!wanted.isEmpty()) {
        // Copied before wanted is cleared, since the component query below fills wanted with the
        // next level while this one is being read.
        const QStringList level(wanted.cbegin(), wanted.cend());
        wanted.clear();
        // Every product of the level has its rows from here on, none when it has no row.
        for (const QString &productId : level)
            rows.insert(productId, Rows());
        // The component query runs only if the part query succeeded, so error keeps the first
        // failure.
        const bool read =
            ExecWithKeyList(
                db, QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts WHERE ProductID IN (%1)"),
                level,
                [this](const QVariantList &row) {
                    rows[BindText(row.value(0).toString())].parts.append(
                        {Number(BindText(row.value(1).toString())),
                         PartRowQuantity(BindText(row.value(2).toString()))});
                    return true;
                },
                error)
            && ExecWithKeyList(
                db,
                QStringLiteral(
                    "SELECT ProductID, ComponentID, Quantity FROM VL_ProductComponents WHERE ProductID IN (%1)"),
                level,
                [this, &wanted](const QVariantList &row) {
                    const QString componentId = BindText(row.value(1).toString());
                    rows[BindText(row.value(0).toString())].components.append(
                        {componentId, WholeNumberOrZero(BindText(row.value(2).toString()))});
                    // The products of this level are in rows already, so a structure that contains
                    // itself does not ask for them again and the loop ends.
                    if (!rows.contains(componentId))
                        wanted.insert(componentId);
                    return true;
                },
                error);
        if (!read)
            return false;
    }
    return true;
}

// out points into the rows hash and holds only until the next insertion; a caller that goes on
// reading products has to copy what it needs.
bool CBillOfParts::ReadRows(const QString &productId, const Rows *&out, QString &error)
{
    const auto found = rows.constFind(productId);
    if (found != rows.constEnd()) {
        out = &found.value();
        return true;
    }
    if (allRead) {
        // Every row is in already: this product has none.
        out = &rows.insert(productId, Rows()).value();
        return true;
    }
    // Both run before either is looked at, so the part rows' failure is the one named.
    const CDBQueryResult partRows =
        db.Exec(QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts WHERE ProductID = ?"),
                {BindText(productId)});
    const CDBQueryResult componentRows =
        db.Exec(QStringLiteral("SELECT ComponentID, Quantity FROM VL_ProductComponents WHERE ProductID = ?"),
                {BindText(productId)});
    // Nothing is stored on failure, so a later call asks the database again.
    if (!partRows.Ok || !componentRows.Ok) {
        error = !partRows.Ok ? partRows.Error : componentRows.Error;
        return false;
    }
    Rows read;
    for (int row = 0; row < partRows.Rows.size(); ++row)
        read.parts.append({Number(RowText(partRows, row, 0)), PartRowQuantity(RowText(partRows, row, 1))});
    for (int row = 0; row < componentRows.Rows.size(); ++row)
        read.components.append({RowText(componentRows, row, 0), WholeNumberOrZero(RowText(componentRows, row, 1))});
    out = &rows.insert(productId, read).value();
    return true;
}

bool CBillOfParts::Reusable(const Breakdown &breakdown, const QStringList &path) const
{
    if (!breakdown.reusable)
        return false;
    // A breakdown that the limit shaped fits only at the very depth it was made for. Any other
    // must end within the limit: with height 3 it can stand under 48 products (48 + 3 = 51) but
    // not under 49.
    if (breakdown.shapedAtDepth >= 0 ? path.size() != breakdown.shapedAtDepth
                                     : path.size() + breakdown.height > MaxLevels)
        return false;
    // If a product above also occurs inside, walking anew would cut it there, and the kept result
    // would count too much.
    return std::none_of(path.cbegin(), path.cend(),
                        [&](const QString &above) { return breakdown.products.contains(above); });
}

// A reused breakdown skips the walk and with it the walk's overflow checks, so they are made up
// for here: first the counts of products, through the largest of them, then each part.
bool CBillOfParts::FitsScale(const Breakdown &breakdown, qint64 scale, QString &error)
{
    qint64 product = 0;
    if (!MultiplyChecked(breakdown.largestMultiplier, Magnitude(scale), product)) {
        error = ProductOverflowText();
        return false;
    }
    for (const auto &part : breakdown.perPiece) {
        if (!MultiplyChecked(part.second, scale, product)) {
            error = PartOverflowText();
            return false;
        }
    }
    return true;
}

bool CBillOfParts::Expand(const QString &productId, qint64 scale, QStringList &path, Breakdown &out, bool &skipped,
                          QString &error)
{
    skipped = false;
    // A product that contains itself is no error: this occurrence adds nothing, and the cut is
    // noted for the levels above to judge.
    if (path.contains(productId)) {
        skipped = true;
        cuts.append(productId);
        return true;
    }
    // With 51 products above, this one would be level 52.
    if (path.size() >= MaxLevels) {
        skipped = true;
        levelCut = true;
        return true;
    }
    // Reuse adds nothing to cuts, and need not: a breakdown is kept only if all its cuts were of
    // products inside it, and the caller takes those products over with it.
    const auto known = kept.constFind(productId);
    if (known != kept.constEnd() && Reusable(known.value(), path)) {
        out = known.value();
        return FitsScale(out, scale, error);
    }
    const auto knownAtDepth = keptAtDepth.constFind({productId, int(path.size())});
    if (knownAtDepth != keptAtDepth.constEnd() && Reusable(knownAtDepth.value(), path)) {
        out = knownAtDepth.value();
        // What it leaves out for the limit shapes every product above it as well.
        levelCut = true;
        return FitsScale(out, scale, error);
    }
    const Rows *read = nullptr;
    if (!ReadRows(productId, read, error))
        return false;
    // Copied: the rows of products read further down may move the hash's storage.
    const Rows own = *read;

    // Marks where the cuts of this product begin. levelCut is cleared so that it tells only what
    // happens below this product; the earlier value is joined in again at the end.
    const int cutsBefore = int(cuts.size());
    const bool levelCutBefore = levelCut;
    levelCut = false;
    path.append(productId);

    out = Breakdown();
    out.products.insert(productId);
    for (const auto &part : own.parts) {
        // scaled is only a test and is dropped. What is stored is the amount for one piece, so
        // that it can serve at any other scale.
        qint64 scaled = 0;
        if (!MultiplyChecked(part.second, scale, scaled)) {
            error = PartOverflowText();
            return false;
        }
        out.perPiece.push_back({part.first, part.second});
    }
    // In part order, a part on two rows once.
    std::stable_sort(out.perPiece.begin(), out.perPiece.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Joins equal neighbours in place. Rows {4: 1000}, {2: 500}, {4: 250} are sorted to 2, 4, 4
    // and become {2: 500}, {4: 1250} with unique at 2. AddScaled relies on this order and on each
    // part standing there once.
    std::size_t unique = 0;
    for (std::size_t at = 0; at < out.perPiece.size(); ++at) {
        if (unique > 0 && out.perPiece[unique - 1].first == out.perPiece[at].first) {
            if (__builtin_add_overflow(out.perPiece[unique - 1].second, out.perPiece[at].second,
                                       &out.perPiece[unique - 1].second)) {
                error = PartOverflowText();
                return false;
            }
            continue;
        }
        out.perPiece[unique++] = out.perPiece[at];
    }
    out.perPiece.resize(unique);
    for (const auto &component : own.components) {
        const qint64 pieces = component.second;
        // How many pieces of the component the top asks for: at scale 2 with 3 pieces per piece,
        // 6. It serves the overflow checks further down; inner still comes back for one piece.
        qint64 innerScale = 0;
        if (!MultiplyChecked(pieces, scale, innerScale)) {
            error = ProductOverflowText();
            return false;
        }
        Breakdown inner;
        bool innerSkipped = false;
        if (!Expand(component.first, innerScale, path, inner, innerSkipped, error))
            return false;
        qint64 largest = 0;
        // A component of 3 pieces that itself holds up to 4 of some product gives 12. A skipped
        // one counts as 1, since its own pieces are still asked for although it is not broken
        // down.
        if (!MultiplyChecked(Magnitude(pieces), innerSkipped ? 1 : inner.largestMultiplier, largest)) {
            error = ProductOverflowText();
            return false;
        }
        out.largestMultiplier = std::max(out.largestMultiplier, largest);
        if (innerSkipped)
            continue;
        // Scaled by pieces, not by innerScale, because out describes one piece of this product.
        if (!AddScaled(out.perPiece, inner.perPiece, pieces)) {
            error = PartOverflowText();
            return false;
        }
        // A product without components has height 1 and its parent 2. Skipped components do not
        // get here, so they add no level.
        out.height = std::max(out.height, inner.height + 1);
        out.products.unite(inner.products);
    }

    // Has to come before the depth is taken: path.size() is then the number of products above this
    // one, the same value keptAtDepth is searched with on entry.
    path.removeLast();
    // A cut of a product inside this one happens wherever it is broken down; a cut of one
    // above it depends on the way down, and the level limit on the depth.
    out.reusable = std::all_of(cuts.cbegin() + cutsBefore, cuts.cend(),
                               [&](const QString &cut) { return out.products.contains(cut); });
    if (levelCut)
        out.shapedAtDepth = int(path.size());
    // A breakdown that is not reusable is stored in neither hash and is worked out anew the next
    // time.
    if (out.reusable && levelCut)
        keptAtDepth.insert({productId, int(path.size())}, out);
    else if (out.reusable)
        kept.insert(productId, out);
    // The caller's result is shaped by the limit whether the cut happened in here or in a
    // component it handled earlier.
    levelCut = levelCut || levelCutBefore;
    return true;
}

bool CBillOfParts::Add(const QString &productId, qint64 multiplier, QStringList &path, PartQuantities &parts,
                       QString &error)
{
    Breakdown breakdown;
    bool skipped = false;
    if (!Expand(productId, multiplier, path, breakdown, skipped, error))
        return false;
    // A product that lies in path already, or too deep, takes nothing; that counts as success.
    if (skipped)
        return true;
    for (const auto &part : breakdown.perPiece) {
        qint64 value = 0;
        // Can still fail after Expand passed: a part may reach too large a total only when its
        // amounts from several components, or those already in parts, come together.
        if (!MultiplyChecked(part.second, multiplier, value) || !AddInto(parts, partIds.at(part.first), value)) {
            error = PartOverflowText();
            return false;
        }
    }
    return true;
}

bool CBillOfParts::AddNumbered(const QString &productId, qint64 multiplier, QStringList &path,
                               NumberedQuantities &parts, QString &error)
{
    Breakdown breakdown;
    bool skipped = false;
    if (!Expand(productId, multiplier, path, breakdown, skipped, error))
        return false;
    if (skipped)
        return true;
    // parts must come in ordered by number with each part once, as the merge expects; it may hold
    // the totals of earlier products.
    if (!AddScaled(parts, breakdown.perPiece, multiplier)) {
        error = PartOverflowText();
        return false;
    }
    return true;
}

bool CDBAccess_ProductInventory::BillOfParts(IDatabaseConnection &db, const QString &productId, qint64 multiplier,
                                             QStringList &path, PartQuantities &parts, QString &error)
{
    // The calculator lives for this one call, so nothing read or broken down is kept for the next.
    // Code that breaks down many products does better with one CBillOfParts for all of them.
    CBillOfParts bill(db);
    return bill.Add(productId, multiplier, path, parts, error);
}
