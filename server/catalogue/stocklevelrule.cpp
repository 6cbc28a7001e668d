/*
 * Tests a typed stock level as text, without converting it to a number.
 */
#include "server/catalogue/stocklevelrule.h"

QString StockLevelError(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    bool digitsOnly = trimmed.size() <= 6;
    for (const QChar c : trimmed) {
        // An explicit range, because QChar::isDigit also accepts the digits of other scripts; "-5"
        // and "1.5" fail here too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digitsOnly = false;
    }
    if (digitsOnly)
        return QString();
    return QStringLiteral("Stock level must be a whole number of up to 6 digits - how many there should always "
                          "be on the shelf - or left empty.");
}
