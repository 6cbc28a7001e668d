/*
 * Checks text and JSON members before they are stored, stopping at the first rule broken so that
 * error holds one sentence about it. The text checks never alter the value they are given:
 * trimming is done on a copy, just to test it. Name checks build on the storable-text check, which
 * optional JSON strings also pass through. Lengths are counted in UTF-16 units, so a character
 * outside the basic plane counts as two.
 */
#include "server/db/validators.h"

#include "server/db/amounts.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Refuses both control ranges (up to U+001F, and U+007F to U+009F) and the characters that have a
// meaning of their own in a URL or path.
bool IsForbiddenNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
        return true;
    return u == u'/' || u == u'\\' || u == u'?' || u == u'#' || u == u'%';
}

// The multi-argument arg() fills all markers in one pass, so a label that itself contains "%2" is
// not filled in by mistake.
QString LengthMessage(const QString &label, qsizetype length, int limit)
{
    return QStringLiteral("%1 is %2 characters; the limit is %3.")
        .arg(label, QString::number(length), QString::number(limit));
}

} // namespace

// The order of checks decides which message is given: with a limit of 5, "abcde" followed by a
// space is reported as 6 characters long, not as ending with a space.
bool CheckNameText(const QString &value, const QString &label, int limit, QString &error)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        error = QStringLiteral("%1 is required.").arg(label);
        return false;
    }
    if (value.size() > limit) {
        error = LengthMessage(label, value.size(), limit);
        return false;
    }
    // trimmed() strips every kind of white space, so a tab at either end is refused here too.
    if (trimmed.size() != value.size()) {
        error = QStringLiteral("%1 must not start or end with a space.").arg(label);
        return false;
    }
    for (const QChar c : value) {
        if (IsForbiddenNameChar(c)) {
            error = QStringLiteral("%1 must not contain any of / \\ ? # %").arg(label);
            return false;
        }
    }
    // Such a character makes two different names look alike, or a name read backwards.
    if (HasFormatCharacter(value)) {
        error = QStringLiteral("%1 must not contain invisible or direction-changing characters").arg(label);
        return false;
    }
    // A URL path drops such a segment, so the record could never be reached again.
    if (value == QLatin1String(".") || value == QLatin1String("..")) {
        error = QStringLiteral("%1 must not be \".\" or \"..\".").arg(label);
        return false;
    }
    // NUL was already refused as a control character, so what this can still catch is an unpaired
    // surrogate.
    return CheckStorableText(value, label, error);
}

bool CheckStorableText(const QString &value, const QString &label, QString &error)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isNull()) {
            error = QStringLiteral("%1 must not contain the NUL character (U+0000).").arg(label);
            return false;
        }
        if (!c.isSurrogate())
            continue;
        // A high half followed by a low half is one character, such as D83D DE00; the extra step
        // passes over the low half. A low half met by the loop itself therefore has no partner and
        // is refused.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        error = QStringLiteral("%1 must not contain half of a UTF-16 surrogate pair.").arg(label);
        return false;
    }
    return true;
}

bool HasFormatCharacter(const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t point = value.at(i).unicode();
        // Pairs are joined before the category is looked up, because each half alone has the
        // surrogate category. U+E0001, stored as DB40 DC01, would otherwise go unnoticed.
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
            ++i;
        }
        if (QChar::category(point) == QChar::Other_Format)
            return true;
    }
    return false;
}

bool CheckMaxLength(const QString &value, const QString &label, int limit, QString &error)
{
    if (value.size() <= limit)
        return true;
    error = LengthMessage(label, value.size(), limit);
    return false;
}

bool CheckRequired(const QString &value, const QString &label, QString &error)
{
    if (!value.trimmed().isEmpty())
        return true;
    error = QStringLiteral("%1 is required.").arg(label);
    return false;
}

bool CheckEmailAddress(const QString &value, QString &error)
{
    const QString address = value.trimmed();
    if (address.isEmpty())
        return true;
    // Tests only the rough shape, so "a@b" passes. Blanks around the address are tolerated here
    // and remain in the caller's value.
    if (address.count(QLatin1Char('@')) == 1 && !address.startsWith(QLatin1Char('@'))
        && !address.endsWith(QLatin1Char('@')) && !address.contains(QLatin1Char(' ')))
        return true;
    error = QStringLiteral("The e-mail address does not look like one (name@example.com).");
    return false;
}

// Counts digits on each side of the point: "12.50" gives 2 and 2 and passes, while "12." has no
// decimals and ".5" no integer digit, so both are refused. A sign, a comma or a second point ends
// the scan as invalid.
bool CheckAmountText(const QString &value, const QString &label, QString &error)
{
    if (value.isEmpty())
        return true;
    int integerDigits = 0;
    int decimals = 0;
    bool seenPoint = false;
    bool valid = true;
    for (const QChar c : value) {
        // Compares with '0' to '9' rather than using isDigit(), which would also accept the digits
        // of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (seenPoint ? decimals : integerDigits)++;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else {
            valid = false;
            break;
        }
    }
    if (valid && integerDigits >= 1 && integerDigits <= 10 && (!seenPoint || (decimals >= 1 && decimals <= 2)))
        return true;
    error = QStringLiteral("%1 must be an amount such as 12.50 (digits, with at most two decimals).").arg(label);
    return false;
}

bool ReadOptionalBool(const QJsonObject &object, const QString &key, bool &value, QString &error)
{
    const QJsonValue member = object.value(key);
    // The caller sets the default in value beforehand. There is no conversion: 1 or "true" is
    // refused.
    if (member.isUndefined() || member.isNull())
        return true;
    if (member.isBool()) {
        value = member.toBool();
        return true;
    }
    error = QStringLiteral("\"%1\" must be true or false.").arg(key);
    return false;
}

bool ReadOptionalString(const QJsonObject &object, const QString &key, QString &value, QString &error)
{
    const QJsonValue member = object.value(key);
    if (member.isUndefined() || member.isNull()) {
        value = QStringLiteral("");
        return true;
    }
    if (member.isString()) {
        // An empty JSON string may come back as a null QString; keep it non-null.
        const QString text = member.toString();
        if (!CheckStorableText(text, QStringLiteral("\"%1\"").arg(key), error))
            return false;
        value = text.isNull() ? QStringLiteral("") : text;
        return true;
    }
    error = QStringLiteral("\"%1\" must be a string.").arg(key);
    return false;
}

bool ReadWholeNumber(const QJsonValue &value, int &number)
{
    if (value.isDouble()) {
        const double given = value.toDouble();
        // Range first: a cast of a value outside int is undefined.
        if (!std::isfinite(given) || given < double(std::numeric_limits<int>::min())
            || given > double(std::numeric_limits<int>::max()))
            return false;
        number = int(given);
        // The cast drops any fraction, so comparing back finds it: 4.5 becomes 4, which differs,
        // and the answer is false.
        return double(number) == given;
    }
    bool ok = false;
    // A bool, null, array or object gives an empty text here, which toInt() refuses. Base 10 is
    // fixed, so "010" reads as 10 and "0x10" fails.
    number = value.toString().trimmed().toInt(&ok, 10);
    return ok;
}

bool CheckLineQuantity(const QString &quantity, QString &error)
{
    if (!IsFixedDecimalText(quantity, PartQuantityDigits, PartQuantityDecimals)) {
        error = QStringLiteral("Quantity must be a number such as 4 or 0.25 (at most %1 digits, and at most %2 "
                               "decimals).")
                    .arg(PartQuantityDigits)
                    .arg(PartQuantityDecimals);
        return false;
    }
    // Tests for zero on a scaled integer, so no floating-point rounding is involved. A text that
    // cannot be parsed gets the same message.
    qint64 scaled = 0;
    if (!ParseFixedDecimal(quantity, PartQuantityDecimals, scaled) || scaled <= 0) {
        error = QStringLiteral("Quantity must be more than 0.");
        return false;
    }
    return true;
}
