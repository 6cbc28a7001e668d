#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_ProductSuppliers: a supplier sells a product under its own number at a
// price. The owner is always a product, so only its ID is stored.
struct CDBRecord_ProductSupplier : CDBOwnedRecord<CDBRecord_ProductSupplier>
{
    QString SupplierID;
    QString SupplierPartNumber;
    QString Price; // an amount with at most two decimals, or empty
    QString Notes;

    // JSON: trims the supplier's number and the price.
    static CDBFieldTable<CDBRecord_ProductSupplier> BindFields();

    // The check of a new line: ID, owner, supplier, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the values a change may touch.
    bool ValidateValues(QString &error) const;
};

struct CDBTable_ProductSuppliers : CDBOwnedTableOf<CDBRecord_ProductSupplier>
{ };

// The supplier lines of the products. An update writes only the supplier's number, the price
// and the notes. The table keeps no product and supplier pair unique; callers that need one
// line per pair look it up with Find.
class CDBAccess_ProductSuppliers : public CDBOwnedAccess<CDBTable_ProductSuppliers>
{
public:
    // The first line the database returns for the pair.
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &supplierId,
                    CDBRecord_ProductSupplier &out, QString &error)
    {
        return FindOfOwner(db, productId, QStringLiteral("SupplierID"), supplierId, out, error);
    }
    static int DeleteBySupplier(IDatabaseConnection &db, const QString &supplierId, QString &error)
    {
        return DeleteWhere(db, QStringLiteral("SupplierID"), supplierId, error);
    }
};
