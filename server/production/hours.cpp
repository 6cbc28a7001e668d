/*
 * Turns hours text into whole hundredths, so that machine time is added and priced in integers
 * without binary fractions. Text goes through HoursToHundredths first, and the prices are made in
 * HundredthsCostCents, which refuses what does not fit instead of wrapping.
 */
#include "server/production/hours.h"

#include "server/db/amounts.h"

// An unreadable text counts as no time and raises no error, so input has to pass IsValidHours
// before it gets here.
qint64 HoursToHundredths(const QString &hours)
{
    qint64 hundredths = 0;
    if (!ParseFixedDecimal(hours.trimmed(), HoursDecimals, hundredths))
        return 0;
    return hundredths;
}

bool IsValidHours(const QString &hours)
{
    const QString trimmed = hours.trimmed();
    return trimmed.isEmpty() || IsFixedDecimalText(trimmed, HoursIntegerDigits, HoursDecimals);
}

bool HoursCostCents(const QString &hours, const QString &hourlyRate, qint64 &cents)
{
    return HundredthsCostCents(HoursToHundredths(hours), hourlyRate, cents);
}

bool HundredthsCostCents(qint64 hundredths, const QString &hourlyRate, qint64 &cents)
{
    const QString rate = hourlyRate.trimmed();
    qint64 rateCents = 0;
    // Money text has no sign, so a negative rate does not parse either.
    if (rate.isEmpty() || !ParseFixedDecimal(rate, 2, rateCents) || rateCents < 0)
        return false;
    // Cents times hundredths is a hundred times too large; the added 50 rounds the division half
    // up. 150 hundredths at 33.33 give 499950, then 500000, so 5000 cents.
    qint64 product = 0;
    qint64 rounded = 0;
    if (__builtin_mul_overflow(rateCents, hundredths, &product)
        || __builtin_add_overflow(product, qint64(50), &rounded))
        return false;
    cents = rounded / 100;
    return true;
}

QString TotalHoursText(const QString &setup, const QString &run, const QString &teardown)
{
    // Each part is below 10^18 (ParseFixedDecimal's bound), so three of them fit.
    return FormatFixedDecimal(HoursToHundredths(setup) + HoursToHundredths(run) + HoursToHundredths(teardown),
                              HoursDecimals);
}
