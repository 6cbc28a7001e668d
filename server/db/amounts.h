#pragma once

#include <QString>

// Amounts are unsigned decimal text (digits, at most one '.' with digits on both sides).
// Arithmetic reads them as 64-bit integers scaled by 10^scale, where the caller names the
// scale (3 quantities, 6 unit costs, 2 money, 0 whole counts); integer digits plus scale
// stay within 18, so nothing overflows. No floating point anywhere.

// Fails (value untouched) on a bad text, more decimals than scale, or more than 18 digits.
bool ParseFixedDecimal(const QString &text, int scale, qint64 &value);
// Negative values are written as 0; no trailing fraction zeros.
QString FormatFixedDecimal(qint64 value, int scale);
bool AddFixedDecimal(const QString &a, const QString &b, int scale, QString &result);
// Refuses a result below zero.
bool SubtractFixedDecimal(const QString &a, const QString &b, int scale, QString &result);
bool IsFixedDecimalText(const QString &text, int maxIntegerDigits, int maxDecimals);
// Valid decimal text whose fraction, if any, is all zeros.
bool IsWholeNumberText(const QString &text);
// "%1.%2" with two decimals; negative counts as 0.
QString FormatCents(qint64 cents);
// Quantity (6.3) times unit cost (7.6) in cents, rounded half up; an empty unit cost
// gives 0. Sets cents to 0 before any check.
bool LineValueCents(const QString &quantity, const QString &unitCost, qint64 &cents);
// A stored quantity (scale 3) in thousandths, surrounding spaces aside; 0 for a text that is
// not one, as an empty column is.
qint64 ThousandthsOrZero(const QString &text);
// A stored whole number (a count of pieces, a stock level), surrounding spaces aside; 0 for a
// text that is not one within 64 bits, as an empty column is.
qint64 WholeNumberOrZero(const QString &text);
