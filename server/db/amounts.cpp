/*
 * Does exact arithmetic on decimal text by way of scaled 64-bit integers. SplitDecimal checks the
 * shape of a text, ParseFixedDecimal makes the integer from its parts and FormatFixedDecimal
 * writes it back; the sums and the line value are built on these.
 */
#include "server/db/amounts.h"

namespace {

// The largest such number is just below 10^18, so even the sum of two fits a qint64, which ends
// near 9.22 * 10^18.
constexpr int MaxScaledDigits = 18;

// The digits of a decimal text before and after its one optional '.', as views into the
// text (amounts are parsed for every row of some lists, so no copies are made).
struct DecimalParts
{
    bool valid = false;
    // The views borrow from the parsed string and must not outlive it.
    QStringView integerDigits;
    QStringView fractionDigits;
};

DecimalParts SplitDecimal(const QString &text)
{
    DecimalParts parts;
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Compared with ASCII on purpose: isDigit() also accepts digits of other scripts, which
        // subtracting '0' would turn into wrong values.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('.') && point < 0) {
            point = i;
            continue;
        }
        return parts;
    }
    const QStringView all(text);
    parts.integerDigits = point < 0 ? all : all.first(point);
    parts.fractionDigits = point < 0 ? QStringView() : all.sliced(point + 1);
    // "12" and "12.5" pass; "", "12." and ".5" do not.
    parts.valid = !parts.integerDigits.isEmpty() && (point < 0 || !parts.fractionDigits.isEmpty());
    return parts;
}

// Right for exponents up to 18; 10^19 no longer fits.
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
    // Leading zeros count as digits. At scale 3, up to 15 integer digits pass.
    if (parts.fractionDigits.size() > scale || parts.integerDigits.size() + scale > MaxScaledDigits)
        return false;
    // At most MaxScaledDigits digits: the value fits.
    qint64 parsed = 0;
    for (const QChar c : parts.integerDigits)
        parsed = parsed * 10 + (c.unicode() - '0');
    for (const QChar c : parts.fractionDigits)
        parsed = parsed * 10 + (c.unicode() - '0');
    // Supplies the decimals the text left out: "12.5" at scale 3 is parsed as 125, times 100 makes
    // 12500.
    value = parsed * PowerOfTen(scale - int(parts.fractionDigits.size()));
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
    // The padding keeps zeros after the point: 12050 at scale 3 gives 12 and "050", trimmed to
    // "12.05"; without it the result would read 12.5.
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
    // Written only after both texts are parsed, so result may be the same string as a or b.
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
    // These limits keep q below 10^9 and c below 10^13, on which the bounds below rest.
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
    // Cents are q * c / 10^7. For 2.5 at 1.25, q is 2500 and c 1250000, so x is 2500 and r
    // 625000000; 250 + 62 leaves 5000000, which rounds 312 up to 313.
    const qint64 r = (x % 10) * 1000000 + q * millionths;
    qint64 result = x / 10 + r / 10000000;
    if (r % 10000000 >= 5000000)
        ++result;
    cents = result;
    return true;
}

qint64 ThousandthsOrZero(const QString &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.trimmed(), 3, value) ? value : 0;
}

qint64 WholeNumberOrZero(const QString &text)
{
    // Unlike the decimal readers this accepts a sign, so "-3" gives -3.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}
