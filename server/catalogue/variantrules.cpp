/*
 * Guards the storing and deleting of product variants and adds picture and stock figures to a
 * variant's JSON. The rules answer with an empty response when nothing stands in the way, and with
 * a refusal or failure otherwise. deleteProductVariant does not ask checkVariantUnused itself, so
 * that check belongs before it.
 */
#include "server/catalogue/variantrules.h"

#include "server/catalogue/productvariant.h"
#include "server/catalogue/rulehelpers.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/results.h"

using namespace CatalogueRule;

CRuleResponse validateProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &variant, bool)
{
    CDBRecord_ProductVariant found;
    QString error;
    // The search covers one product and uses the key of the values about to be stored. Finding the
    // variant itself is no clash, so rewriting "Size=M" as "size=m" passes.
    const int result = CDBAccess_ProductVariants::FindByKey(db, variant.ownerId, variant.ComputeKey(), found, error);
    if (result == DBResult::NotFound || (result == DBResult::Done && found.id == variant.id))
        return {};
    // The message quotes the stored spelling, which may differ from the sent one in order and
    // case.
    if (result == DBResult::Done)
        return Refuse(409, QStringLiteral("This product has the variant %1 already. A variant is told from the others "
                                          "by its attributes.")
                               .arg(found.attributes));
    // A failed lookup leaves uniqueness unknown, so it refuses rather than lets a possible
    // duplicate through.
    return FailAfterWarning(QStringLiteral("looking for variant %1 of product %2 failed: %3")
                                .arg(variant.attributes, variant.ownerId, error),
                            QStringLiteral("The variant could not be stored."));
}

CRuleResponse checkVariantUnused(IDatabaseConnection &db, const CDBRecord_ProductVariant &stored)
{
    QString reason;
    QString error;
    // False means the uses could not be read; a variant in use gives true with a reason. The
    // reason therefore counts only after success.
    if (!CDBAccess_ProductVariants::CheckDeletable(db, stored.id, reason, error))
        return FailAfterWarning(QStringLiteral("looking at what uses variant %1 failed: %2").arg(stored.id, error),
                                QStringLiteral("The variant could not be deleted."));
    if (!reason.isEmpty())
        return Refuse(409, reason);
    return {};
}

CRuleResponse deleteProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &stored)
{
    QString error;
    if (CDBAccess_ProductVariants::DeleteWithImages(db, stored.id, error) != DBResult::Done)
        return FailAfterWarning(QStringLiteral("deleting variant %1 failed: %2").arg(stored.id, error),
                                QStringLiteral("The variant could not be deleted; nothing was changed."));
    return Deleted(stored.id);
}

QJsonObject decorateProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &variant)
{
    QJsonObject json = variant.ToJson();
    const CDBQueryResult pictures =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM VL_Images WHERE OwnerTable = ? AND OwnerID = ?"),
                {VariantImageOwnerTable(), BindText(variant.id)});
    // A failed count becomes 0 and so reads like a variant without pictures.
    const qint64 pictureCount = pictures.Ok && !pictures.Rows.isEmpty() ? pictures.Value(0, 0).toLongLong() : 0;
    json.insert(QStringLiteral("pictures"), pictureCount >= 1 ? QString::number(pictureCount) : QString());

    // SUM over no rows is NULL; COALESCE makes it 0, so a variant without stock shows "0" and not
    // the empty text of a failed query. Rows of 5 with 2 reserved and 3 with none give inStock 8
    // and free 6.
    const CDBQueryResult stock = db.Exec(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0), "
                                                        "COALESCE(SUM(Quantity - Reserved), 0) "
                                                        "FROM VL_ProductInventory WHERE VariantID = ?"),
                                         {BindText(variant.id)});
    const bool read = stock.Ok && !stock.Rows.isEmpty();
    json.insert(QStringLiteral("inStock"), read ? QString::number(stock.Value(0, 0).toLongLong()) : QString());
    json.insert(QStringLiteral("free"), read ? QString::number(stock.Value(0, 1).toLongLong()) : QString());
    return json;
}
