#pragma once

#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The seven texts of a line that takes a quantity of a part. A product's part line and an
// assembly template's part line share them, with one JSON form and one check of values.
struct CDBPartLineLayout
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString PartID;
    // At most 6 integer digits and 3 decimals, above 0.
    QString Quantity;
    QString Notes;
    QString DateAdded;

    // Fills out only when every key was read; trims the quantity.
    static bool FromJson(const QJsonObject &json, CDBPartLineLayout &out, QString &error);
    QJsonObject ToJson() const;
    // The values a change may touch: the quantity and the notes.
    bool ValidateValues(QString &error) const;
};

// One row of VL_ProductParts: a product takes a quantity of one part. The owner is always
// a product, so only its ID (column ProductID) is stored.
struct CDBRecord_ProductPart : CDBRecordOfLayout<CDBRecord_ProductPart, CDBPartLineLayout>
{
    // "products" alone; compared exactly.
    static const QStringList &OwnerTables();

    // The check of a new line: ID, owner, part, then ValidateValues.
    bool Validate(QString &error) const;
    // Columns "ID, ProductID, PartID, Quantity, Notes, DateAdded"; the owner table is
    // "products".
    static CDBRecord_ProductPart ReadRow(const CDBQueryResult &result, int row);
};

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

// The part lines of the products. Every operation takes the connection first and the
// error text last and answers 0 done or found, 1 not found, 2 already there, 3 database
// error. The table keeps no product and part pair unique; callers that need one line per
// pair look it up with Find.
class CDBAccess_ProductParts
{
public:
    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductPart &out, QString &error);
    // The first line the database returns for the pair.
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &partId,
                    CDBRecord_ProductPart &out, QString &error);
    // By the part's name without regard to case, then part ID, then line ID. An owner
    // table other than "products" lists nothing and answers 0.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_ProductPart> &out, QString &error);
    // Every line of the part, by the holding product's name, then its ID, then line ID.
    static int ListUsedIn(IDatabaseConnection &db, const QString &partId, QList<CDBUsedInRow> &out,
                          QString &error);
    static int Insert(IDatabaseConnection &db, const CDBRecord_ProductPart &line, QString &error);
    // Writes only the quantity and the notes.
    static int Update(IDatabaseConnection &db, const CDBRecord_ProductPart &line, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // 0 also when nothing matched; an owner table other than "products" deletes nothing.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    static int DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error);
};
