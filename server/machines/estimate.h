#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What N builds of an assembly template would cost on each machine model the template puts
// down. Money is cents, hours hundredths and quantities thousandths, all in 64-bit integers;
// a figure that would not fit is shown as not known, never wrapped.

// One made part's share of a cost, per piece.
struct CPartShare
{
    QString partId;
    QString partName; // its name, else its ID
    int pieces = 0;   // 0 to 2000000000
    QString perPieceLow;
    QString perPieceHigh;

    QJsonObject ToJson() const;
};

// One expected waste item of an option.
struct COptionWaste
{
    QString wasteType; // the type's name, else its ID
    QString unit;
    QString quantity;
    QString material; // the part's name; empty without a part
    QString cost;     // empty without a part or a known cost

    QJsonObject ToJson() const;
};

// One machine model of the template.
struct CMachineOption
{
    QString machineModel;
    int machines = 0;
    int fitting = 0;
    QString setupHours;
    QString runHours;
    QString teardownHours;
    QString hours;
    QString rateLow;
    QString rateHigh;
    QString machineCostLow;
    QString machineCostHigh;
    QString wasteCost;
    QString partsCost;
    QString totalLow;
    QString totalHigh;
    QString perPieceLow;
    QString perPieceHigh;
    QList<CPartShare> perPart;
    QString machineId;
    QString machineName;
    bool complete = true;
    QString note;
    QList<COptionWaste> waste;

    QJsonObject ToJson() const;
    // totalLow in cents, the cost key by which the options are ordered: 0 when blank or unreadable.
    static qint64 TotalLowCents(const CMachineOption &option);
};

// The estimate of one template for N builds.
struct CMachineOptions
{
    QString templateName;
    QString partName;
    int quantity = 1;
    int piecesPerBuild = 1;
    QString partsCost;
    bool partsComplete = true;
    QStringList requirements; // "requires": the requirement texts, in list order
    QList<CMachineOption> options;

    QJsonObject ToJson() const;
    QString SummaryText() const;
};

// The most builds one estimate is worked out for.
constexpr int kMaxEstimateBuilds = 9999;

// "a 1.20 and b 0.40": each share's part name with its low cost per piece ("not known" when
// there is none), the last joined with "and".
QString JoinWithAnd(const QList<CPartShare> &shares);

// Stable: options with a fitting machine first, then by totalLow, then by model regardless of case.
void SortMachineOptions(QList<CMachineOption> &options);
