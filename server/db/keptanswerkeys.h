#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

// The keys of the answers kept by CKeptAnswer (tableversions.h): what each answer is of, one
// spelling each, so that no two answers share a key. An answer of arguments is kept under its
// key followed by each argument on a line of its own (KeptAnswerKey::Of).
namespace KeptAnswerKey {
// The make list, and the two parts of it kept on their own.
inline constexpr QLatin1String MakeList("make-list");
inline constexpr QLatin1String MakeListStructure("make-list structure");
inline constexpr QLatin1String MakeListPartStock("make-list part stock");
// The count sheet, and the count of the product lots it matches.
inline constexpr QLatin1String StockCount("stock-count");
inline constexpr QLatin1String StockCountProducts("stock-count products");
// The whole list of part lots.
inline constexpr QLatin1String PartInventory("part-inventory");
// What making a product takes, and the product's bill read for it.
inline constexpr QLatin1String MakeNeeds("make-needs");
inline constexpr QLatin1String MakeNeedsBill("make-needs bill");
// The parts that can be made products, and the matching of parts and products under them.
inline constexpr QLatin1String PromotionCandidates("promotion candidates");
inline constexpr QLatin1String PromotionMatches("promotion matches");
// The reorder list, and the product margins (in a currency) as they are answered.
inline constexpr QLatin1String ReorderList("reorder-list");
inline constexpr QLatin1String ProductMargins("product-margins");

// The key of answer's answer for these arguments.
inline QString Of(QLatin1String answer, const QStringList &arguments)
{
    return QString(answer) + QLatin1Char('\n') + arguments.join(QLatin1Char('\n'));
}
} // namespace KeptAnswerKey
