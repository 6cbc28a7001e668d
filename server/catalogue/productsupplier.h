#pragma once

#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_ProductSuppliers: a supplier sells a product under its own number at a
// price. The owner is always a product, so only its ID is stored.
struct CDBRecord_ProductSupplier
{
    QString ID;
    QString OwnerTable; // "products" on every stored line; not a column
    QString OwnerID;    // column ProductID
    QString SupplierID;
    QString SupplierPartNumber;
    QString Price; // an amount with at most two decimals, or empty
    QString Notes;
    QString DateAdded;

    // "products" alone; compared exactly.
    static const QStringList &OwnerTables();

    // Fills out only when every key was read; trims the supplier's number and the price.
    static bool FromJson(const QJsonObject &json, CDBRecord_ProductSupplier &out, QString &error);
    QJsonObject ToJson() const;
    // The check of a new line: ID, owner, supplier, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the values a change may touch.
    bool ValidateValues(QString &error) const;
    static CDBRecord_ProductSupplier ReadRow(const CDBQueryResult &result, int row);
};

// The supplier lines of the products. Every operation takes the connection first and the
// error text last and answers 0 done or found, 1 not found, 2 already there, 3 database
// error. The table keeps no product and supplier pair unique; callers that need one line
// per pair look it up with Find.
class CDBAccess_ProductSuppliers
{
public:
    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductSupplier &out, QString &error);
    // The first line the database returns for the pair.
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &supplierId,
                    CDBRecord_ProductSupplier &out, QString &error);
    // By the supplier's name without regard to case, then supplier ID, then line ID. An
    // owner table other than "products" lists nothing and answers 0.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_ProductSupplier> &out, QString &error);
    static int Insert(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, QString &error);
    // Writes only the supplier's number, the price and the notes.
    static int Update(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // 0 also when nothing matched; an owner table other than "products" deletes nothing.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    static int DeleteBySupplier(IDatabaseConnection &db, const QString &supplierId, QString &error);
};
