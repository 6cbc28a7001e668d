#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Validators shared by every record type. Each answers true when the value is accepted;
// on refusal it writes one sentence for people into error and leaves everything else.

// Whether the text holds an invisible or direction-changing character (Unicode category
// Cf, such as U+200B to U+200F, U+202A to U+202E and U+2066 to U+2069).
bool HasFormatCharacter(const QString &value);

// Text the databases store as sent: no NUL character (PostgreSQL refuses it and SQLite's
// text functions end there) and no half of a UTF-16 surrogate pair (it has no UTF-8 form).
bool CheckStorableText(const QString &value, const QString &label, QString &error);

// IDs and names: required, at most limit UTF-16 units, no blanks at the ends, no control
// characters, no format characters, none of / \ ? # %, and neither "." nor "..".
bool CheckNameText(const QString &value, const QString &label, int limit, QString &error);
bool CheckMaxLength(const QString &value, const QString &label, int limit, QString &error);
bool CheckRequired(const QString &value, const QString &label, QString &error);
// Optional: empty passes.
bool CheckEmailAddress(const QString &value, QString &error);
// Optional money text: 1 to 10 integer digits and at most two decimals.
bool CheckAmountText(const QString &value, const QString &label, QString &error);

// Quantities of parts: at most 6 integer digits and 3 decimals.
constexpr int PartQuantityDigits = 6;
constexpr int PartQuantityDecimals = 3;
// A quantity of a part on a line (a product's or an assembly template's part list, waste of
// a material): a part quantity above 0.
bool CheckLineQuantity(const QString &quantity, QString &error);

// Absent or null leaves value as it was; a bool sets it; anything else is refused.
bool ReadOptionalBool(const QJsonObject &object, const QString &key, bool &value, QString &error);
// Absent or null gives the empty (non-null) text; a string that CheckStorableText accepts
// sets it; anything else is refused.
bool ReadOptionalString(const QJsonObject &object, const QString &key, QString &value, QString &error);

// A whole number as a body sends it: a JSON number that is exactly a 32-bit integer, or a
// text that reads as one after trimming. After false, number is of no use.
bool ReadWholeNumber(const QJsonValue &value, int &number);
