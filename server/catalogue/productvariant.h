#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One row of VL_ProductVariants: one form in which a product comes, told apart from the
// product's other variants by its attributes text (see variantattributes.h). The variant key
// is no field: it is computed from the attributes whenever a row is written.
struct CDBRecord_ProductVariant : CDBOwnedRules<CDBRecord_ProductVariant>
{
    QString id;
    QString ownerTable; // always "products" when read from the table
    QString ownerId;    // the product
    QString attributes;
    QString partNumber;
    QString retailPrice;
    QString stockLevel;
    QString notes;
    QString dateAdded;

    static CDBFieldTable<CDBRecord_ProductVariant> BindFields();

    // Fills out only when every key was read. Attributes that parse are written back in
    // their stored form, others only trimmed (Validate refuses them); the part number,
    // price and stock level are trimmed.
    static bool FromJson(const QJsonObject &json, CDBRecord_ProductVariant &out, QString &error);
    // The fields, and "values": one member per attribute pair (empty when they do not parse).
    QJsonObject ToJson() const;
    // For adding and changing.
    bool ValidateValues(QString &error) const;
    // The key of the attributes; for attributes that do not parse, their trimmed text
    // lower-cased.
    QString ComputeKey() const;
};

// Stock of a product's own lots (those without a variant).
struct CDBStockFigures
{
    qint64 InStock = 0;
    qint64 Free = 0;
};

struct CDBTable_ProductVariants : CDBOwnedTableOf<CDBRecord_ProductVariant>
{ };

// What CDBAccess_ProductVariants::FindByText answers: codes of its own, where 1 is found.
namespace VariantLookup {
enum Code : int {
    NoText = 0,   // nothing was looked up; out untouched
    Found = 1,    // exactly one variant fits
    NotClear = 2, // none or several fit, or the product has no variants; error is the sentence
    Error = 3
};
} // namespace VariantLookup

// The data access of VL_ProductVariants. Every operation takes the connection first and
// an error text last and answers a DBResult (a CheckedWrite where said). Insert does not
// validate: callers run Validate first. An update never moves a variant to another product
// nor changes its date of adding; Delete leaves the variant's pictures alone. Only DeleteWithImages, Generate and
// ChangeInBulk open a transaction of their own.
class CDBAccess_ProductVariants : public CDBOwnedAccess<CDBTable_ProductVariants>
{
public:
    using Record = CDBRecord_ProductVariant;

    static int FindByKey(IDatabaseConnection &db, const QString &productId, const QString &key, Record &out,
                         QString &error)
    {
        return FindOfOwner(db, productId, QStringLiteral("VariantKey"), key, out, error);
    }
    // The variant and its pictures, all or nothing.
    static int DeleteWithImages(IDatabaseConnection &db, const QString &id, QString &error);
    // A step of deleting a product, inside the caller's transaction: its variants and their
    // pictures.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    // -1 with the error text on failure.
    static int CountForProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    static int CountImagesOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    // The attributes text of a variant; empty when there is none or the read fails.
    static QString GetAttributes(IDatabaseConnection &db, const QString &id);
    // The attribute names of all the product's variants (as ListByOwner reads them), the first
    // written form of each.
    static QStringList AttributeNamesOf(const QList<Record> &variants);
    // For the products list, of the given products only: per product its variants as JSON with
    // "inStock" and "free", and per product the stock of its lots without a variant.
    static bool ListWithStockByProduct(IDatabaseConnection &db, const QStringList &productIds,
                                       QMap<QString, QJsonArray> &variantsByProduct,
                                       QMap<QString, CDBStockFigures> &productStock, QString &error);

    // Makes every combination of the attributes in the given list (‘Colour: Red, Blue;
    // Size: S, M’) that the product lacks, in one transaction. added gets the attributes
    // texts made, alreadyThere the combinations the product had. A CheckedWrite: NotFound for
    // no such product, Refused with the sentence in error.
    static int Generate(IDatabaseConnection &db, const QString &productId, const QString &specification,
                        const QString &dateAdded, QStringList &added, int &alreadyThere, QString &error);
    // Sets "retailPrice" and/or "stockLevel" on the listed variants of one product: all of
    // them or none. A CheckedWrite, as Generate.
    static int ChangeInBulk(IDatabaseConnection &db, const QString &productId, const QStringList &variantIds,
                            const QMap<QString, QString> &values, int &changed, QString &error);
    // The variant a person means by ‘red L’ or ‘Colour=Red, Size=L’. A VariantLookup code.
    static int FindByText(IDatabaseConnection &db, const QString &productId, const QString &text, Record &out,
                          QString &error);
    // Why the variant may not be deleted (reason empty when it may); false on a database error.
    static bool CheckDeletable(IDatabaseConnection &db, const QString &id, QString &reason, QString &error);
};

// The product's name for messages, or the ID itself when it has none or cannot be read.
QString ProductNameOf(IDatabaseConnection &db, const QString &productId);

// ‘3 variants were added.’, ‘1 variant was added; 2 were there already.’ and the like.
QString VariantsAddedText(int added, int alreadyThere);
// ‘The retail price of 3 variants was set to 12.50.’ and the like.
QString VariantsChangedText(const QMap<QString, QString> &values, int changed);
