#pragma once

#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/part.h"

#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// A part as the part list shows it: its own columns, the pack cost through its main
// supplier's line (EffectivePackCost over the part's own pack) and that supplier's name as
// stored. Read by the statement that reads the parts: a page of figures read apart cost
// more than the page itself.
struct CPartListEntry
{
    CDBRecord_Part Part;
    CPackCost Pack;
    bool SupplierFound = false; // the main supplier exists
    QString SupplierName;       // as stored; empty when not found
};

// Parts with their list figures; 0 done, 3 with the database's error text.
class CDBAccess_PartList
{
public:
    // At most limit parts in name order.
    static int List(IDatabaseConnection &db, QList<CPartListEntry> &out, QString &error, int limit);
    // The first page of the parts that match search, as the part search orders and counts
    // them; total counts every match.
    static int Search(IDatabaseConnection &db, const QString &search, int limit, QList<CPartListEntry> &out, int &total,
                      QString &error);
    // The given parts that exist, in no particular order.
    static int Read(IDatabaseConnection &db, const QStringList &partIds, QList<CPartListEntry> &out, QString &error);
};
