#pragma once

#include <QString>
#include <QtGlobal>

// Setup, run and teardown times of machines: decimal text in hours, at most 4 integer digits
// and 2 decimals, or empty; computed on as whole hundredths of an hour. Every place that
// checks, adds or prices machine time goes through these, so they agree everywhere.

constexpr int HoursIntegerDigits = 4;
constexpr int HoursDecimals = 2;

// The trimmed text in hundredths; 0 for an empty or unreadable text (a sign, a third decimal).
qint64 HoursToHundredths(const QString &hours);

// Empty after trimming, or at most 4 integer digits and 2 decimals.
bool IsValidHours(const QString &hours);

// The hours at the hourly rate, in cents rounded half up. False (cents untouched) when the
// rate is empty, not money text or negative, and when the cost would not fit in 64 bits: a
// rate may have ten integer digits and the hours text is read whatever its length.
bool HoursCostCents(const QString &hours, const QString &hourlyRate, qint64 &cents);

// The same for a count of hundredths of an hour (a sum of many rows' hours).
bool HundredthsCostCents(qint64 hundredths, const QString &hourlyRate, qint64 &cents);

// The three times added up, with at most two decimals and no trailing zeros ("0" for none).
QString TotalHoursText(const QString &setup, const QString &run, const QString &teardown);
