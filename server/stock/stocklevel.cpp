/*
 * Builds the sentence on how many pieces can be sold, from two counts the caller has already
 * worked out.
 */
#include "server/stock/stocklevel.h"

QString AvailableToSellText(int free, int canMake)
{
    // Widening to qint64 before adding keeps two large counts from overflowing int; 3 free and 4
    // makeable give 7.
    if (canMake > 0)
        return QStringLiteral("Available to sell: %1 - %2 free on the shelf, and %3 more can be made of the parts in "
                              "stock.")
            .arg(qint64(free) + canMake)
            .arg(free)
            .arg(canMake);
    // A negative canMake also lands here and is not subtracted from free.
    return QStringLiteral("Available to sell: %1 - what is free on the shelf; no more can be made of the parts in "
                          "stock.")
        .arg(free);
}
