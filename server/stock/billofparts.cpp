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

bool MultiplyChecked(qint64 a, qint64 b, qint64 &product)
{
    return !__builtin_mul_overflow(a, b, &product);
}

namespace {

bool AddInto(PartQuantities &parts, const QString &partId, qint64 value)
{
    qint64 &sum = parts[partId];
    return !__builtin_add_overflow(sum, value, &sum);
}

qint64 Magnitude(qint64 value)
{
    // The most negative number has no positive twin; it is as large as any.
    return value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : qAbs(value);
}

} // namespace

bool CBillOfParts::ReadRows(const QString &productId, const Rows *&out, QString &error)
{
    const auto found = rows.constFind(productId);
    if (found != rows.constEnd()) {
        out = &found.value();
        return true;
    }
    // Both run before either is looked at, so the part rows' failure is the one named.
    const CDBQueryResult partRows =
        db.Exec(QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts WHERE ProductID = ?"),
                {BindText(productId)});
    const CDBQueryResult componentRows =
        db.Exec(QStringLiteral("SELECT ComponentID, Quantity FROM VL_ProductComponents WHERE ProductID = ?"),
                {BindText(productId)});
    if (!partRows.Ok || !componentRows.Ok) {
        error = !partRows.Ok ? partRows.Error : componentRows.Error;
        return false;
    }
    Rows read;
    for (int row = 0; row < partRows.Rows.size(); ++row) {
        qint64 quantity = 0;
        if (!ParseFixedDecimal(RowText(partRows, row, 1), 3, quantity))
            quantity = 0;
        read.parts.append({RowText(partRows, row, 0), quantity});
    }
    for (int row = 0; row < componentRows.Rows.size(); ++row) {
        bool whole = false;
        const qint64 pieces = RowText(componentRows, row, 1).toLongLong(&whole, 10);
        read.components.append({RowText(componentRows, row, 0), whole ? pieces : 0});
    }
    out = &rows.insert(productId, read).value();
    return true;
}

bool CBillOfParts::Reusable(const Breakdown &breakdown, const QStringList &path) const
{
    if (!breakdown.reusable)
        return false;
    if (breakdown.shapedAtDepth >= 0 ? path.size() != breakdown.shapedAtDepth
                                     : path.size() + breakdown.height > MaxLevels)
        return false;
    return std::none_of(path.cbegin(), path.cend(),
                        [&](const QString &above) { return breakdown.products.contains(above); });
}

bool CBillOfParts::FitsScale(const Breakdown &breakdown, qint64 scale, QString &error)
{
    qint64 product = 0;
    if (!MultiplyChecked(breakdown.largestMultiplier, Magnitude(scale), product)) {
        error = ProductOverflowText();
        return false;
    }
    for (const qint64 quantity : breakdown.perPiece) {
        if (!MultiplyChecked(quantity, scale, product)) {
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
    if (path.contains(productId)) {
        skipped = true;
        cuts.append(productId);
        return true;
    }
    if (path.size() >= MaxLevels) {
        skipped = true;
        levelCut = true;
        return true;
    }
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

    const int cutsBefore = int(cuts.size());
    const bool levelCutBefore = levelCut;
    levelCut = false;
    path.append(productId);

    out = Breakdown();
    out.products.insert(productId);
    for (const auto &part : own.parts) {
        qint64 scaled = 0;
        if (!MultiplyChecked(part.second, scale, scaled) || !AddInto(out.perPiece, part.first, part.second)) {
            error = PartOverflowText();
            return false;
        }
    }
    for (const auto &component : own.components) {
        const qint64 pieces = component.second;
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
        if (!MultiplyChecked(Magnitude(pieces), innerSkipped ? 1 : inner.largestMultiplier, largest)) {
            error = ProductOverflowText();
            return false;
        }
        out.largestMultiplier = std::max(out.largestMultiplier, largest);
        if (innerSkipped)
            continue;
        for (auto part = inner.perPiece.cbegin(); part != inner.perPiece.cend(); ++part) {
            qint64 value = 0;
            if (!MultiplyChecked(part.value(), pieces, value) || !AddInto(out.perPiece, part.key(), value)) {
                error = PartOverflowText();
                return false;
            }
        }
        out.height = std::max(out.height, inner.height + 1);
        out.products.unite(inner.products);
    }

    path.removeLast();
    // A cut of a product inside this one happens wherever it is broken down; a cut of one
    // above it depends on the way down, and the level limit on the depth.
    out.reusable = std::all_of(cuts.cbegin() + cutsBefore, cuts.cend(),
                               [&](const QString &cut) { return out.products.contains(cut); });
    if (levelCut)
        out.shapedAtDepth = int(path.size());
    if (out.reusable && levelCut)
        keptAtDepth.insert({productId, int(path.size())}, out);
    else if (out.reusable)
        kept.insert(productId, out);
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
    if (skipped)
        return true;
    for (auto part = breakdown.perPiece.cbegin(); part != breakdown.perPiece.cend(); ++part) {
        qint64 value = 0;
        if (!MultiplyChecked(part.value(), multiplier, value) || !AddInto(parts, part.key(), value)) {
            error = PartOverflowText();
            return false;
        }
    }
    return true;
}

bool CDBAccess_ProductInventory::BillOfParts(IDatabaseConnection &db, const QString &productId, qint64 multiplier,
                                             QStringList &path, PartQuantities &parts, QString &error)
{
    CBillOfParts bill(db);
    return bill.Add(productId, multiplier, path, parts, error);
}
