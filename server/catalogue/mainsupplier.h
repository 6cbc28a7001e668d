#pragma once

#include <QHash>
#include <QString>

// What one unit of a part costs when bought by the pack, with the pack quantity that cost
// was worked out over. Both texts are empty rather than null.
struct CPackCost
{
    QString PackQuantity;
    QString PackUnitCost;

    bool operator==(const CPackCost &other) const
    {
        return PackQuantity == other.PackQuantity && PackUnitCost == other.PackUnitCost;
    }
};

// Part ID to its pack cost; a part is in it only when at least one of the two texts is set.
using PackCostsByPart = QHash<QString, CPackCost>;

// A supplier line's pack fields over the part's own: a supplier's price goes with the
// supplier's quantity, or with the part's when the line has none; a line with a quantity
// but no price gives no cost (its pack is not the part's); a line with neither leaves the
// part's own pack and price.
CPackCost EffectivePackCost(const QString &supplierPackQuantity, const QString &supplierPackPrice,
                            const QString &partPackQuantity, const QString &partPackPrice);
