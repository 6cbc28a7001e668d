#pragma once

#include "server/catalogue/mainsupplier.h"
#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/db/tabletemplate.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_PartSuppliers: under which number, in which pack and at what price per pack
// one supplier sells one part. Always owned by a part ("parts").
struct CDBRecord_PartSupplier : CDBOwnedRecord<CDBRecord_PartSupplier>
{
    QString SupplierID;
    QString SupplierPartNumber;
    QString PackQuantity;
    QString PackPrice;
    QString Notes;
    // Whether the JSON named "preferred", and its value. They only carry the caller's wish
    // to the rules that choose the main supplier after a write; never stored or written.
    bool PreferredGiven = false;
    bool Preferred = false;

    static CDBFieldTable<CDBRecord_PartSupplier> BindFields();

    // Fills out only when every key was read; trims the pack quantity and price.
    static bool FromJson(const QJsonObject &json, CDBRecord_PartSupplier &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // "packUnitCost" is worked out from this line's own pack fields alone.
    QJsonObject ToJson() const;
    // The full check of a new line: owner, IDs, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the values a change may touch.
    bool ValidateValues(QString &error) const;
};

// A part counted in whole units is bought in packs of a whole number of them.
bool CheckWholePackQuantity(const CDBRecord_PartSupplier &line, bool wholeUnits, QString &error);

// Pack price / pack quantity with 6 decimals, halves rounded up; empty when it cannot be
// worked out. The same rule as the part's own pack unit cost.
QString PackUnitCostText(const QString &packQuantity, const QString &packPrice);

struct CDBTable_PartSuppliers : CDBOwnedTableOf<CDBRecord_PartSupplier>
{ };

// The supplier lines of parts, and the part's main supplier (VL_Parts.SupplierID) kept in
// step with them. An update writes the part number, pack and notes: a line never moves to
// another part or supplier. Delete leaves the part's main supplier alone (see
// ReplaceMainSupplier). None opens a transaction: callers that need several statements to
// hold together wrap them in one.
class CDBAccess_PartSuppliers : public CDBOwnedAccess<CDBTable_PartSuppliers>
{
public:
    static CDatabaseTableTemplate TableTemplate();

    // The first line of that part and supplier.
    static int Find(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                    CDBRecord_PartSupplier &out, QString &error)
    {
        return FindOfOwner(db, partId, QStringLiteral("SupplierID"), supplierId, out, error);
    }
    // The number of lines, or -1 with the error.
    static int CountForPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement: counts gets each of partIds.
    static bool CountForParts(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, int> &counts,
                              QString &error);
    // The names of the parts the supplier is on (the part ID where the part is gone), sorted.
    static bool PartNamesOfSupplier(IDatabaseConnection &db, const QString &supplierId, QStringList &names,
                                    QString &error);

    // The part's main supplier; empty when none, no such part, or a failed read.
    static QString GetMainSupplier(IDatabaseConnection &db, const QString &partId);
    // The same for callers that must tell a failed read from none: 0 read (empty when the
    // part has none), 1 no such part, 3 database error.
    static int GetMainSupplier(IDatabaseConnection &db, const QString &partId, QString &supplierId, QString &error);
    // Names the supplier as main supplier when the part has none yet; adds no line.
    static bool SetMainSupplierIfNone(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                                      QString &error);
    // Makes sure the supplier has a line (dated dateAdded when new), then names it main
    // supplier; an empty supplier ID clears the main supplier.
    static bool SetMainSupplier(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                                const QString &dateAdded, QString &error);
    // After a line of the supplier has gone: when it was the main supplier, the role passes
    // to the first remaining line in list order, or to none.
    static bool ReplaceMainSupplier(IDatabaseConnection &db, const QString &partId, const QString &goingSupplierId,
                                    QString &error);
    // Gives the part a line of the supplier unless it has one; added tells which.
    static bool AddIfMissing(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                             const QString &dateAdded, bool &added, QString &error);
    // Gives every part whose main supplier has no line that line; count says how many were
    // added. Lines added before a failure stay.
    static bool AddMissingMainSupplierRows(IDatabaseConnection &db, const QString &dateAdded, int &count,
                                           QString &error);
    // Removes the supplier's lines and chooses the main supplier again of every part that
    // had one of them or named the supplier.
    static bool DeleteBySupplier(IDatabaseConnection &db, const QString &supplierId, QString &error);
    // Every part's pack cost through its main supplier's line (or its own pack fields).
    static bool MainPackUnitCosts(IDatabaseConnection &db, PackCostsByPart &costs, QString &error);
    // The pack cost of every part the supplier has a line on, through that line.
    static bool PackUnitCostsOfSupplier(IDatabaseConnection &db, const QString &supplierId, PackCostsByPart &costs,
                                        QString &error);
    // The same for one part: its line of the supplier alone is read, not the supplier's every line.
    static bool PackUnitCostOfPart(IDatabaseConnection &db, const QString &supplierId, const QString &partId,
                                   CPackCost &cost, QString &error);
};
