#include "server/stock/stocklevel.h"

QString StockLevelError(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    bool digitsOnly = trimmed.size() <= 6;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digitsOnly = false;
    }
    if (digitsOnly)
        return QString();
    return QStringLiteral("Stock level must be a whole number of up to 6 digits - how many there should always "
                          "be on the shelf - or left empty.");
}

QString AvailableToSellText(int free, int canMake)
{
    if (canMake > 0)
        return QStringLiteral("Available to sell: %1 - %2 free on the shelf, and %3 more can be made of the parts in "
                              "stock.")
            .arg(qint64(free) + canMake)
            .arg(free)
            .arg(canMake);
    return QStringLiteral("Available to sell: %1 - what is free on the shelf; no more can be made of the parts in "
                          "stock.")
        .arg(free);
}
