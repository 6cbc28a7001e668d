/*
 * Turns typed text such as "Colour=Red, Size=M" into name and value pairs, and pairs back into
 * text. ParseVariantAttributes lets AttributePieces cut the text up and stops at the first piece
 * that breaks a rule. The pairs keep the typed order and case, while VariantKey evens out both for
 * comparison.
 */
#include "server/catalogue/variantattributes.h"

#include "server/catalogue/productvariant.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

const QRegularExpression &PairSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r]+"));
    return separators;
}

} // namespace

QList<CAttributePiece> AttributePieces(const QString &text, const QRegularExpression &separators, QChar preferred,
                                       QChar other)
{
    QList<CAttributePiece> pieces;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        CAttributePiece read{piece.trimmed(), QString(), QString()};
        // SkipEmptyParts drops only pieces of no length; the blank one in "a, ,b" gets this far.
        if (read.Text.isEmpty())
            continue;
        // The preferred mark wins even when the other stands before it: with '=' preferred,
        // "A:B=C" gives the name "A:B" and the rest "C". Only the first mark splits, so later ones
        // stay in the rest.
        qsizetype mark = piece.indexOf(preferred);
        if (mark < 0)
            mark = piece.indexOf(other);
        if (mark >= 0) {
            read.Name = piece.left(mark).trimmed();
            read.Rest = piece.mid(mark + 1).trimmed();
        }
        pieces.append(read);
    }
    return pieces;
}

// On failure pairs still holds those read before the bad piece, so use it only after true.
bool ParseVariantAttributes(const QString &text, VariantAttributePairs &pairs, QString &error)
{
    pairs.clear();
    for (const CAttributePiece &piece : AttributePieces(text, PairSeparators(), QLatin1Char('='), QLatin1Char(':'))) {
        const QString &trimmed = piece.Text;
        const QString &name = piece.Name;
        const QString &value = piece.Rest;
        // A piece without a mark has both parts empty and is refused here as well, like "Colour="
        // or "=Red".
        if (name.isEmpty() || value.isEmpty()) {
            error = QStringLiteral("\"%1\" is no attribute: write a name and its value, like Colour=Red.").arg(trimmed);
            return false;
        }
        if (name.size() > VariantLimits::Name || value.size() > VariantLimits::Value) {
            error = QStringLiteral("%1 is too long: a name has at most %2 characters and a value %3.")
                        .arg(name.left(30))
                        .arg(VariantLimits::Name)
                        .arg(VariantLimits::Value);
            return false;
        }
        for (const auto &pair : std::as_const(pairs)) {
            // Ignores case as VariantKey does, so "Colour=Red, colour=Blue" is refused.
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
                error = QStringLiteral("%1 is there twice: a variant has one value of it.").arg(pair.first);
                return false;
            }
        }
        pairs.append(qMakePair(name, value));
    }
    if (pairs.isEmpty()) {
        error = QStringLiteral("Say what makes this variant: its attributes, like Colour=Red, Size=M.");
        return false;
    }
    return true;
}

QString VariantKey(const VariantAttributePairs &pairs)
{
    QStringList items;
    items.reserve(pairs.size());
    // Lower-casing and sorting make "Size=M, Colour=Red" and "colour=red, size=m" both
    // "colour=red;size=m".
    for (const auto &pair : pairs)
        items.append(pair.first.toLower() + QLatin1Char('=') + pair.second.toLower());
    // QString's operator< compares UTF-16 code units, with no locale.
    std::sort(items.begin(), items.end());
    return items.join(QLatin1Char(';'));
}

QString VariantAttributesText(const VariantAttributePairs &pairs)
{
    QStringList items;
    items.reserve(pairs.size());
    for (const auto &pair : pairs)
        items.append(pair.first + QLatin1Char('=') + pair.second);
    return items.join(QStringLiteral(", "));
}

QString VariantListText(const QList<CDBRecord_ProductVariant> &variants)
{
    QStringList items;
    const qsizetype shown = qMin<qsizetype>(variants.size(), VariantLimits::ListedInMessages);
    for (qsizetype i = 0; i < shown; ++i)
        items.append(variants.at(i).attributes);
    if (variants.size() > VariantLimits::ListedInMessages)
        items.append(QStringLiteral("and %1 more").arg(variants.size() - VariantLimits::ListedInMessages));
    return items.join(QStringLiteral("; "));
}

QString VariantImageOwnerTable()
{
    return QStringLiteral("productVariants");
}
