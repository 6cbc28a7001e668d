#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_ProductParts: a product takes a quantity of one part. The owner is always
// a product, so only its ID (column ProductID) is stored.
struct CDBRecord_ProductPart : CDBOwnedRecord<CDBRecord_ProductPart>
{
    QString PartID;
    // At most 6 integer digits and 3 decimals, above 0.
    QString Quantity;
    QString Notes;

    // JSON: trims the quantity.
    static CDBFieldTable<CDBRecord_ProductPart> BindFields();

    // The check of a new line: ID, owner, part, then ValidateValues.
    bool Validate(QString &error) const;
    // The values a change may touch: the quantity and the notes.
    bool ValidateValues(QString &error) const;
};

struct CDBTable_ProductParts : CDBOwnedTableOf<CDBRecord_ProductPart>
{ };

// One row of a used-in list: a line that names the part or product asked about, with the
// product that holds it. The name and part number are empty when that product has gone.
struct CDBUsedInRow
{
    QString ID;
    QString ProductID;
    QString ProductName;
    QString ProductPartNumber;
    QString Quantity;
    QString Notes;

    // Columns in the order of the fields.
    static CDBUsedInRow ReadRow(const CDBQueryResult &result, int row);
};

QJsonObject UsedInRowToJson(const CDBUsedInRow &row);

// The lines of the line table (with ProductID, Quantity and Notes) whose column names id, by
// the holding product's name, then its ID, then line ID. A line whose product has gone still
// shows, with an empty name, and sorts as that empty name on every database.
int ListUsedInRows(IDatabaseConnection &db, const QString &table, const QString &column, const QString &id,
                   QList<CDBUsedInRow> &out, QString &error);

// The part lines of the products. An update writes only the quantity and the notes. The
// table keeps no product and part pair unique; callers that need one line per pair look it
// up with Find.
class CDBAccess_ProductParts : public CDBOwnedAccess<CDBTable_ProductParts>
{
public:
    // The first line the database returns for the pair.
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &partId,
                    CDBRecord_ProductPart &out, QString &error)
    {
        return FindOfOwner(db, productId, QStringLiteral("PartID"), partId, out, error);
    }
    // Every line of the part, by the holding product's name, then its ID, then line ID.
    static int ListUsedIn(IDatabaseConnection &db, const QString &partId, QList<CDBUsedInRow> &out, QString &error)
    {
        return ListUsedInRows(db, Record::Fields().Table, QStringLiteral("PartID"), partId, out, error);
    }
    static int DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error)
    {
        return DeleteWhere(db, QStringLiteral("PartID"), partId, error);
    }
    // The same for many parts in one statement.
    static int DeleteByParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
    {
        return DeleteWhereAny(db, QStringLiteral("PartID"), partIds, error);
    }
};
