#pragma once

#include <QString>

// Small readers and writers of the figures that the cost estimate, the planned work and the
// build statistics show. None of them reads the database or fails.

// Cents of a money text: true with 0 for a blank text; otherwise whether the trimmed text is an
// amount with at most 2 decimals (cents stay 0 when it is not).
bool ParseCents(const QString &text, qint64 &cents);

// A count of builds: the trimmed text as a whole number above 0, else 1.
int ParsePositiveCount(const QString &text);

// The decimal text times factor, written with the same number of decimals; empty for an empty
// or unreadable text, and for a product that does not fit in 64 bits.
QString ScaleFixedText(const QString &text, int decimals, qint64 factor);

// "1 piece", else "%1 pieces" (also for 0).
QString PiecesText(qint64 count);

// "1 <one>", else "%1 <many>": the counted nouns of the summaries.
QString CountText(qint64 count, const QString &one, const QString &many);

// (total + divisor / 2) / divisor, the half-up share of a total in whole units; false when the
// divisor is not positive or the sum does not fit.
bool DivideHalfUp(qint64 total, qint64 divisor, qint64 &result);
