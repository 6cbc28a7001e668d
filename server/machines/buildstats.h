#pragma once

#include "server/machines/estimate.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class IDatabaseConnection;

// What the builds of an assembly template took against what the template says: the times they
// suggest for each machine model, and the texts of the builds view.

// The times the builds of a template suggest for one machine model. Setup and teardown are
// averaged per assembly, run time per build.
struct CTimeSuggestion
{
    QString machineModel;
    int builds = 0;    // built assemblies with time on this model
    qint64 pieces = 0; // the sum of their quantities
    int piecesPerBuild = 1;
    QString setupHours; // the averages
    QString runHours;
    QString teardownHours;
    QString nowSetupHours; // what the template says
    QString nowRunHours;
    QString nowTeardownHours;

    QJsonObject ToJson() const;
    QString Text() const;
};

// One built assembly of a template, as the builds view shows it.
struct CTemplateBuild
{
    QString id;
    QString name;
    int quantity = 1;
    qint64 pieces = 0;
    QString dateBuilt;
    QString machines;
    QString hours;
    QString machineCost;
    QString wasteCost;
    QString totalCost;
    QString perPiece;
    QList<CPartShare> perPart;
    QString plannedHours;
    QString plannedCost;

    QJsonObject ToJson() const;
};

// Expected against put-down waste of one waste type over the builds.
struct CWasteComparison
{
    QString wasteTypeId;
    QString wasteType;
    QString unit;
    QString expected;
    QString actual;
    QString difference;

    QJsonObject ToJson() const;
};

// What was built from one template.
struct CTemplateBuilds
{
    QList<CTemplateBuild> builds; // newest first
    qint64 pieces = 0;            // pieces of the builds whose total cost is known
    QString perPiece;
    QString plannedPerPiece;
    qint64 buildCount = 0; // the sum of the builds' quantities
    QList<CWasteComparison> waste;

    QString SummaryText() const;
};

// Built assemblies with time on a model that a suggestion needs at least.
constexpr int MinBuildsForSuggestion = 3;

// The times the built assemblies of the template suggest for each of its machine models, in
// the template's model order; none for a model with time from fewer than 3 of them, or whose
// averages the template says already. False only when a read failed (error set).
bool BuildTimeSuggestions(IDatabaseConnection &db, const QString &templateId, QList<CTimeSuggestion> &suggestions,
                          QString &error);

// The quantity alone when the comparison has no unit, else "<quantity> <unit>".
QString QuantityWithUnit(const CWasteComparison &comparison, const QString &quantity);
// One sentence on one waste type.
QString WasteComparisonText(const CWasteComparison &comparison);
// "Waste of the ... - ...." over all comparisons; empty without comparisons or builds.
QString WasteOfBuildsText(const CTemplateBuilds &builds);
