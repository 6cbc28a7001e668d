/*
 * Turns decimal texts into scaled whole numbers and back, so that money and hours are reckoned
 * without floating-point rounding.
 */
#include "server/machines/machinetexts.h"

#include "server/db/amounts.h"

bool ParseCents(const QString &text, qint64 &cents)
{
    cents = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    return ParseFixedDecimal(trimmed, 2, cents);
}

int ParsePositiveCount(const QString &text)
{
    bool ok = false;
    const int count = text.trimmed().toInt(&ok, 10);
    return ok && count > 0 ? count : 1;
}

QString ScaleFixedText(const QString &text, int decimals, qint64 factor)
{
    qint64 value = 0;
    qint64 scaled = 0;
    // With 2 decimals and a factor of 4, "1.50" is read as 150, becomes 600 and is written as
    // "6.00".
    if (!ParseFixedDecimal(text.trimmed(), decimals, value) || __builtin_mul_overflow(value, factor, &scaled))
        return QString();
    return FormatFixedDecimal(scaled, decimals);
}

QString PiecesText(qint64 count)
{
    return CountText(count, QStringLiteral("piece"), QStringLiteral("pieces"));
}

QString CountText(qint64 count, const QString &one, const QString &many)
{
    if (count == 1)
        return QStringLiteral("1 ") + one;
    return QStringLiteral("%1 %2").arg(QString::number(count), many);
}

bool DivideHalfUp(qint64 total, qint64 divisor, qint64 &result)
{
    qint64 sum = 0;
    // Adding half the divisor first makes the integer division round: 7 over 2 gives (7 + 1) / 2 =
    // 4, and 5 over 4 gives (5 + 2) / 4 = 1.
    if (divisor <= 0 || __builtin_add_overflow(total, divisor / 2, &sum))
        return false;
    result = sum / divisor;
    return true;
}
