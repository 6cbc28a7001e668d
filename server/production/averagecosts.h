#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// Part ID to the average unit cost of its costed stock, six decimals at most.
using PartAverageCosts = QHash<QString, QString>;

// The data access of assemblies. For now only the read of average part costs, which the
// part list shows beside each part.
class CDBAccess_Assemblies
{
public:
    // The lots' value per unit, weighted by lot quantity, over every lot with a unit cost
    // and a quantity above 0; a part without such lots is absent. False with the database
    // error text.
    static bool AveragePartCosts(IDatabaseConnection &db, PartAverageCosts &costs, QString &error);
    // The same for the listed parts only (a list answer reads the lots of its own parts).
    static bool AveragePartCosts(IDatabaseConnection &db, const QStringList &partIds, PartAverageCosts &costs,
                                 QString &error);
};
