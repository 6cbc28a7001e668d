// The decimal and amount texts of request bodies: the fixed-point parser and formatter,
// the sums, the line value and the shared text checks. Byte 0 picks the scale; the rest,
// split at the first NUL or newline, is two texts.
#include "fuzz/fuzzsupport.h"

#include "server/db/amounts.h"
#include "server/db/validators.h"

namespace {

// The scales the callers use: whole counts, money, quantities, unit costs.
constexpr int scales[] = {0, 2, 3, 6};

void checkRoundTrip(const QString &text, int scale)
{
    qint64 value = -1;
    if (!ParseFixedDecimal(text, scale, value))
        return;
    FUZZ_CHECK(value >= 0, QString::number(value));
    const QString formatted = FormatFixedDecimal(value, scale);
    qint64 again = -1;
    FUZZ_CHECK(ParseFixedDecimal(formatted, scale, again) && again == value, formatted);
    FUZZ_CHECK(IsFixedDecimalText(formatted, 18, scale), formatted);
    qint64 unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    FUZZ_CHECK(IsWholeNumberText(text) == (value % unit == 0), text);
}

// Quantity (thousandths) times unit cost (millionths) in cents, halves up, exactly.
qint64 referenceCents(qint64 quantity, qint64 unitCost)
{
    const __int128 product = __int128(quantity) * unitCost; // units of 1e-9
    const __int128 cents = product / 10000000;
    return qint64(product % 10000000 >= 5000000 ? cents + 1 : cents);
}

} // namespace

FUZZ_TARGET(amounts)(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int scale = scales[data[0] & 3];
    const QStringList texts = fuzzSplitTexts(fuzzBytes(data + 1, size - 1));
    const QString a = texts.value(0);
    const QString b = texts.mid(1).join(QLatin1Char('\n'));

    checkRoundTrip(a, scale);
    checkRoundTrip(b, scale);

    QString sum;
    if (AddFixedDecimal(a, b, scale, sum)) {
        QString back;
        qint64 x = 0;
        qint64 y = 0;
        ParseFixedDecimal(a, scale, x);
        if (ParseFixedDecimal(sum, scale, y)) {
            FUZZ_CHECK(SubtractFixedDecimal(sum, b, scale, back), sum);
            FUZZ_CHECK(ParseFixedDecimal(back, scale, y) && y == x, back);
        }
    }
    QString difference;
    if (SubtractFixedDecimal(a, b, scale, difference)) {
        qint64 x = 0;
        qint64 y = 0;
        qint64 d = 0;
        FUZZ_CHECK(ParseFixedDecimal(a, scale, x) && ParseFixedDecimal(b, scale, y), difference);
        FUZZ_CHECK(ParseFixedDecimal(difference, scale, d) && d == x - y, difference);
    }

    qint64 cents = -1;
    if (LineValueCents(a, b, cents)) {
        FUZZ_CHECK(cents >= 0, QString::number(cents));
        qint64 q = 0;
        qint64 c = 0;
        ParseFixedDecimal(a, 3, q);
        if (!b.isEmpty())
            ParseFixedDecimal(b, 6, c);
        FUZZ_CHECK(cents == referenceCents(q, c), QStringLiteral("%1 x %2 = %3").arg(a, b).arg(cents));
        FormatCents(cents);
    } else {
        FUZZ_CHECK(cents == 0, QString::number(cents));
    }

    QString error;
    if (CheckAmountText(a, QStringLiteral("Price"), error)) {
        qint64 value = 0;
        FUZZ_CHECK(a.isEmpty() || ParseFixedDecimal(a, 2, value), a);
    } else {
        FUZZ_CHECK(!error.isEmpty(), a);
    }
    error.clear();
    if (!CheckNameText(a, QStringLiteral("ID"), 64, error))
        FUZZ_CHECK(!error.isEmpty(), a);
    error.clear();
    if (!CheckEmailAddress(b, error))
        FUZZ_CHECK(!error.isEmpty(), b);
    return 0;
}
