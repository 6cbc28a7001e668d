#pragma once

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// How production costs and reserves, one setting for the whole business ("AssemblyCosting" in
// the settings store, a compact JSON object). A missing setting means every flag is set.
struct CDBAssemblyCosting
{
    // Used parts cost their average over all costed lots, not the unit cost of the lots taken.
    bool averagePartCost = true;
    // A made or re-priced lot brings its part's average cost up to date.
    bool averageIntoPart = true;
    // Lots may be chosen by hand when reserving.
    bool chooseLots = true;
};

// False with the store's error text when it cannot be read; a stored value that is no object
// of booleans reads as the defaults.
bool LoadAssemblyCosting(IDatabaseConnection &db, CDBAssemblyCosting &costing, QString &error);
bool SaveAssemblyCosting(IDatabaseConnection &db, const CDBAssemblyCosting &costing, const QString &dateChanged,
                         QString &error);
// A key left out keeps its flag; a value that is not true or false refuses the whole object
// ("\"key\" must be true or false.") and changes nothing.
bool AssemblyCostingFromJson(const QJsonObject &json, CDBAssemblyCosting &costing, QString &error);
// The keys it reads, with their JSON types.
QList<QPair<QString, QString>> AssemblyCostingKeys();
QJsonObject AssemblyCostingToJson(const CDBAssemblyCosting &costing);
