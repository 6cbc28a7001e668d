#include "server/db/amounts.h"

namespace {

constexpr int kMaxScaledDigits = 18;

// The digits of a decimal text before and after its one optional '.'.
struct DecimalParts
{
    bool valid = false;
    QString integerDigits;
    QString fractionDigits;
};

DecimalParts SplitDecimal(const QString &text)
{
    DecimalParts parts;
    bool seenPoint = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (seenPoint ? parts.fractionDigits : parts.integerDigits).append(c);
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else {
            return parts;
        }
    }
    parts.valid = !parts.integerDigits.isEmpty() && (!seenPoint || !parts.fractionDigits.isEmpty());
    return parts;
}

qint64 PowerOfTen(int exponent)
{
    qint64 result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

} // namespace

bool ParseFixedDecimal(const QString &text, int scale, qint64 &value)
{
    const DecimalParts parts = SplitDecimal(text);
    if (!parts.valid || scale < 0)
        return false;
    if (parts.fractionDigits.size() > scale || parts.integerDigits.size() + scale > kMaxScaledDigits)
        return false;
    const QString digits = parts.integerDigits + parts.fractionDigits.leftJustified(scale, QLatin1Char('0'));
    bool ok = false;
    const qint64 parsed = digits.toLongLong(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

QString FormatFixedDecimal(qint64 value, int scale)
{
    if (value < 0)
        value = 0;
    if (scale <= 0)
        return QString::number(value);
    const qint64 divisor = PowerOfTen(scale);
    QString result = QString::number(value / divisor);
    QString fraction = QString::number(value % divisor).rightJustified(scale, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        result += QLatin1Char('.') + fraction;
    return result;
}

bool AddFixedDecimal(const QString &a, const QString &b, int scale, QString &result)
{
    qint64 x = 0;
    qint64 y = 0;
    if (!ParseFixedDecimal(a, scale, x) || !ParseFixedDecimal(b, scale, y))
        return false;
    result = FormatFixedDecimal(x + y, scale);
    return true;
}

bool SubtractFixedDecimal(const QString &a, const QString &b, int scale, QString &result)
{
    qint64 x = 0;
    qint64 y = 0;
    if (!ParseFixedDecimal(a, scale, x) || !ParseFixedDecimal(b, scale, y) || y > x)
        return false;
    result = FormatFixedDecimal(x - y, scale);
    return true;
}

bool IsFixedDecimalText(const QString &text, int maxIntegerDigits, int maxDecimals)
{
    const DecimalParts parts = SplitDecimal(text);
    return parts.valid && parts.integerDigits.size() <= maxIntegerDigits && parts.fractionDigits.size() <= maxDecimals;
}

bool IsWholeNumberText(const QString &text)
{
    const DecimalParts parts = SplitDecimal(text);
    if (!parts.valid)
        return false;
    for (const QChar c : parts.fractionDigits) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

QString FormatCents(qint64 cents)
{
    if (cents < 0)
        cents = 0;
    return QStringLiteral("%1.%2").arg(QString::number(cents / 100),
                                       QString::number(cents % 100).rightJustified(2, QLatin1Char('0')));
}

bool LineValueCents(const QString &quantity, const QString &unitCost, qint64 &cents)
{
    cents = 0;
    if (!IsFixedDecimalText(quantity, 6, 3))
        return false;
    if (unitCost.isEmpty())
        return true;
    if (!IsFixedDecimalText(unitCost, 7, 6))
        return false;
    qint64 q = 0; // thousandths
    qint64 c = 0; // millionths
    if (!ParseFixedDecimal(quantity, 3, q) || !ParseFixedDecimal(unitCost, 6, c))
        return false;
    // q * c is in units of 1e-9; split c so no intermediate value passes 1e16.
    const qint64 whole = c / 1000000;
    const qint64 millionths = c % 1000000;
    const qint64 x = q * whole;
    const qint64 r = (x % 10) * 1000000 + q * millionths;
    qint64 result = x / 10 + r / 10000000;
    if (r % 10000000 >= 5000000)
        ++result;
    cents = result;
    return true;
}
