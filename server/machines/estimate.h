#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;
struct CDBMadePart;

// What N builds of an assembly template would cost on each machine model the template puts
// down. Money is cents, hours hundredths and quantities thousandths, all in 64-bit integers;
// a figure that would not fit is shown as not known, never wrapped.

// Each item's ToJson, in order.
template <typename T>
QJsonArray JsonArrayOf(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.ToJson());
    return array;
}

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
constexpr int MaxEstimateBuilds = 9999;
// The most pieces one build is counted to make.
constexpr int MaxEstimatedPieces = 1000000;
// The most pieces of one part a share counts.
constexpr qint64 MaxSharePieces = 2000000000;
// The most waste types one estimate reads.
constexpr int MaxWasteTypesRead = 100000;

// What n builds of the template would cost on each of its machine models, best first.
// 0 done; 1 no such template; 2 n outside 1 to 9999 (error for people, nothing read); 3 a read
// failed (error set, options not to be used).
int MachineOptionsOfTemplate(IDatabaseConnection &db, const QString &templateId, int n, CMachineOptions &options,
                             QString &error);

// Pieces one build of the template makes, 1 to 1000000; 1 when it cannot be read.
int PiecesPerBuild(IDatabaseConnection &db, const QString &templateId);
// The same from what one build makes.
int PiecesOfMadeParts(const QList<CDBMadePart> &made);

// Each made part's cost per piece of n builds costing totalLow and totalHigh cents, shared by
// the parts' cost weights; both texts empty where it cannot be worked out (a negative total
// stands for one that is not known).
QList<CPartShare> SharePerMadePart(const QList<CDBMadePart> &madeParts, int n, qint64 totalLow, qint64 totalHigh);

// "a 1.20 and b 0.40": each share's part name with its low cost per piece ("not known" when
// there is none), the last joined with "and".
QString JoinWithAnd(const QList<CPartShare> &shares);

// Stable: options with a fitting machine first, then by totalLow, then by model regardless of case.
void SortMachineOptions(QList<CMachineOption> &options);
