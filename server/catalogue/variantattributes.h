#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QRegularExpression;

struct CDBRecord_ProductVariant;

// The (name, value) pairs that tell a variant apart from the other variants of its product,
// in the order they were written. After a successful parse: at least one pair, names and
// values non-empty and trimmed, names at most 100 and values at most 200 UTF-16 units, no
// two names equal without regard to case.
using VariantAttributePairs = QList<QPair<QString, QString>>;

namespace VariantLimits {
constexpr int Name = 100;
constexpr int Value = 200;
// How many items a list in a message names before "and %1 more".
constexpr int ListedInMessages = 8;
} // namespace VariantLimits

// One piece of a written list of attributes: the piece trimmed (for messages), the name
// before the first of its marks and what follows that mark, both trimmed; name and rest are
// empty when the piece has no mark.
struct CAttributePiece
{
    QString Text;
    QString Name;
    QString Rest;
};

// The pieces of text between separators that are not blank; in each, the mark looked for
// first is preferred, the other taken where it is missing.
QList<CAttributePiece> AttributePieces(const QString &text, const QRegularExpression &separators, QChar preferred,
                                       QChar other);

// Reads ‘Colour=Red, Size=M’ (also ":" for "=", and ";" or line breaks between pairs).
// False with a sentence for people; pairs is then of no use.
bool ParseVariantAttributes(const QString &text, VariantAttributePairs &pairs, QString &error);

// Lower-cased "name=value" items sorted by UTF-16 code units and joined by ";", so that
// the order and case of the written pairs do not matter.
QString VariantKey(const VariantAttributePairs &pairs);

// The stored form: "name=value" items in written order, joined by ", ".
QString VariantAttributesText(const VariantAttributePairs &pairs);

// The attributes texts of the first eight variants, then "and %1 more", joined by "; ".
QString VariantListText(const QList<CDBRecord_ProductVariant> &variants);

// The owner-table word under which pictures of variants are filed.
QString VariantImageOwnerTable();
