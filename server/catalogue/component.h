#pragma once

#include "server/catalogue/productpart.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_ProductComponents: a product contains a whole number of another product,
// its component, maybe one variant of it. The owner is always a product, so only its ID
// (column ProductID) is stored.
struct CDBRecord_ProductComponent
{
    QString ID;
    QString OwnerTable; // "products" on every stored line; not a column
    QString OwnerID;    // column ProductID
    QString ComponentID;
    QString VariantID; // empty for none
    QString Variant;   // the variant's attributes text, at most 1000 characters
    // A whole number of 1 to 6 digits, above 0.
    QString Quantity;
    QString Notes;
    QString DateAdded;

    // "products" alone; compared exactly.
    static const QStringList &OwnerTables();

    // Fills out only when every key was read; trims the quantity and the variant text
    // and cuts the latter to 1000 characters.
    static bool FromJson(const QJsonObject &json, CDBRecord_ProductComponent &out, QString &error);
    QJsonObject ToJson() const;
    // The check of a new line: ID, owner, component, not itself, then ValidateValues. The
    // variant is left to the caller, which knows the component's variants.
    bool Validate(QString &error) const;
    // The values a change may touch: the quantity and the notes.
    bool ValidateValues(QString &error) const;
    // Columns "ID, ProductID, ComponentID, Quantity, Notes, DateAdded, VariantID, Variant";
    // a NULL variant reads as empty and the owner table is "products".
    static CDBRecord_ProductComponent ReadRow(const CDBQueryResult &result, int row);
};

// The component lines of the products. Every operation but FindContainmentPath takes the
// connection first and the error text last and answers 0 done or found, 1 not found,
// 2 already there, 3 database error. A product may hold one component once without a
// variant and once per variant; the table keeps nothing unique, callers look up with Find.
class CDBAccess_ProductComponents
{
public:
    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductComponent &out, QString &error);
    // An empty variant ID finds the line without a variant (stored empty or NULL).
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                    const QString &variantId, CDBRecord_ProductComponent &out, QString &error);
    // By the component's name without regard to case, then component ID, then line ID. An
    // owner table other than "products" lists nothing and answers 0.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_ProductComponent> &out, QString &error);
    // Every line that names the component, by the holding product's name, then its ID, then
    // line ID; the variant is not shown.
    static int ListUsedIn(IDatabaseConnection &db, const QString &componentId, QList<CDBUsedInRow> &out,
                          QString &error);
    static int Insert(IDatabaseConnection &db, const CDBRecord_ProductComponent &line, QString &error);
    // Writes only the quantity and the notes.
    static int Update(IDatabaseConnection &db, const CDBRecord_ProductComponent &line, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // 0 also when nothing matched; an owner table other than "products" deletes nothing.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    static int DeleteByComponent(IDatabaseConnection &db, const QString &componentId, QString &error);

    // Whether a line by which productId contains componentId would make productId contain
    // itself, through any number of stored lines. Results differ from the others: 0 no
    // way back, 1 there is one (path filled), 2 database error (path empty). The path is
    // the shortest such chain, product first and last: productId, componentId, ..., productId.
    static int FindContainmentPath(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                                   QStringList &path, QString &error);
};
