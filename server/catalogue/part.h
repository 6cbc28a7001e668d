#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Parts: an item that is bought, kept in stock and built into assemblies.
struct CDBRecord_Part : CDBTableRecord<CDBRecord_Part>
{
    QString PartID;
    QString Name;
    QString Description;
    QString PartNumber;
    QString CategoryID;
    QString ManufacturerID;
    QString Unit;
    // Kept up to date from the part's lots by the production code; never read from JSON
    // and never written by Insert or Update.
    QString AverageCost;
    QString SupplierID;
    QString ReorderLevel;
    QString PackQuantity;
    QString PackPrice;
    bool SplitLots = true;
    bool WholeUnits = true;
    QString DateAdded;

    // Fills out only when every key was read; trims the reorder level and the pack fields.
    static CDBFieldTable<CDBRecord_Part> BindFields();

    static bool FromJson(const QJsonObject &json, CDBRecord_Part &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    // Pack price / pack quantity with 6 decimals, halves rounded up; empty text when either
    // is missing or unusable.
    QString PackUnitCost() const;
    static CDBRecord_Part ReadRow(const CDBQueryResult &result, int row);
};

// The pack rules of a part's own pack and of its supplier lines alike, on the trimmed
// quantity. A quantity is empty, or a number above 0 with at most 6 digits and 3 decimals.
bool CheckPackQuantity(const QString &packQuantity, QString &error);
// A part counted in whole units is bought in packs of a whole number of it.
bool CheckWholePacks(const QString &packQuantity, bool wholeUnits, QString &error);

// VL_Parts for the shared record access.
struct CDBTable_Parts : CDBTableOf<CDBRecord_Part>
{ };

// Get, List, Search, Insert, Update, Delete of parts, and the two detaching statements of
// the deletion cascade.
class CDBAccess_Parts : public CDBRecordAccess<CDBTable_Parts>
{
public:
    // 0 also when no part named the category; 3 on a database error.
    static int ClearCategory(IDatabaseConnection &db, const QString &categoryId, QString &error);
    static int ClearManufacturer(IDatabaseConnection &db, const QString &manufacturerId, QString &error);
};
