#pragma once

#include "server/catalogue/productpart.h"
#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_ProductComponents: a product contains a whole number of another product,
// its component, maybe one variant of it. The owner is always a product, so only its ID
// (column ProductID) is stored.
struct CDBRecord_ProductComponent : CDBOwnedRecord<CDBRecord_ProductComponent>
{
    QString ComponentID;
    QString VariantID; // empty for none (NULL in rows from before reads as empty)
    QString Variant;   // the variant's attributes text, at most 1000 characters
    // A whole number of 1 to 6 digits, above 0.
    QString Quantity;
    QString Notes;

    static CDBFieldTable<CDBRecord_ProductComponent> BindFields();

    // Fills out only when every key was read; trims the quantity and the variant text
    // and cuts the latter to 1000 characters.
    static bool FromJson(const QJsonObject &json, CDBRecord_ProductComponent &out, QString &error);
    // The check of a new line: ID, owner, component, not itself, then ValidateValues. The
    // variant is left to the caller, which knows the component's variants.
    bool Validate(QString &error) const;
    // The values a change may touch: the quantity and the notes.
    bool ValidateValues(QString &error) const;
};

struct CDBTable_ProductComponents : CDBOwnedTableOf<CDBRecord_ProductComponent>
{ };

// The component lines of the products. An update writes only the quantity and the notes.
// A product may hold one component once without a variant and once per variant; the table
// keeps nothing unique, callers look up with Find.
class CDBAccess_ProductComponents : public CDBOwnedAccess<CDBTable_ProductComponents>
{
public:
    // An empty variant ID finds the line without a variant (stored empty or NULL).
    static int Find(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                    const QString &variantId, CDBRecord_ProductComponent &out, QString &error);
    // Every line that names the component, by the holding product's name, then its ID, then
    // line ID; the variant is not shown.
    static int ListUsedIn(IDatabaseConnection &db, const QString &componentId, QList<CDBUsedInRow> &out, QString &error)
    {
        return ListUsedInRows(db, Record::Fields().Table, QStringLiteral("ComponentID"), componentId, out, error);
    }
    static int DeleteByComponent(IDatabaseConnection &db, const QString &componentId, QString &error)
    {
        return DeleteWhere(db, QStringLiteral("ComponentID"), componentId, error);
    }

    // Whether a line by which productId contains componentId would make productId contain
    // itself, through any number of stored lines. A ContainmentSearch code, not a DBResult.
    // The path is the shortest such chain, product first and last: productId, componentId,
    // ..., productId.
    static int FindContainmentPath(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                                   QStringList &path, QString &error);
};
