#pragma once

#include "server/stock/stocktotals.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A part that could become a product, with its free stock.
struct PromotionCandidate
{
    QString ID;
    QString Name;
    QString PartNumber;
    QString Unit;
    QString Free; // 3 decimals
    bool WholeUnits = true;
    int Pieces = 0; // the whole pieces promotion would move; 0 for a measured part

    QJsonObject ToJson() const;
};

// What promoting one part made; empty when nothing was.
struct PromotionResult
{
    QString ProductID;
    QString ProductName;
    int Moved = 0; // whole pieces moved from part lots into product lots
    int Lots = 0;  // product lots made of part lots
    QString VariantAttributes;

    QString Message() const;
};

// What promoting several parts made, in the order the parts were given.
struct PromotionBatchResult
{
    QList<PromotionResult> Results;
    QStringList MeasuredParts; // names of parts whose stock stayed: measured, not counted

    QString Message() const;
};

namespace PromotionLimits {
constexpr int MaxParts = 500;
constexpr int MaxCandidates = 500;
} // namespace PromotionLimits

// Whether text fits the filter: pieces split at ";" or ",", trimmed, empty ones dropped; no
// piece fits everything. A piece without "*" or "?" fits when text contains it; one with them
// must fit the whole text, "*" any run of characters and "?" one. Case is ignored.
bool MatchesFilterTerms(const QString &filter, const QString &text);
