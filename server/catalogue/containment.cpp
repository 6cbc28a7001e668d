/*
 * Finds out whether putting one product into another would close a loop. SearchContainmentPath
 * walks level by level from the component towards the product, and FindContainmentPath supplies it
 * with a reader over the stored lines. Going by levels makes the first loop found a shortest one.
 */
#include "server/catalogue/containment.h"

#include "server/catalogue/component.h"

#include <QHash>
#include <QSet>

int SearchContainmentPath(const QString &productId, const QString &componentId,
                          const CContainedProductsReader &containedOf, QStringList &path, QString &error)
{
    path.clear();
    if (componentId == productId) {
        path = {productId, productId};
        return ContainmentSearch::Loop;
    }

    // The start counts as seen, so it never gets an entry in reachedThrough and the walk back can
    // end there.
    QSet<QString> seen = {componentId};
    QHash<QString, QString> reachedThrough;
    QStringList level = {componentId};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &holder : level) {
            QStringList contained;
            QString readError;
            // The path was cleared at the start, so a failed read leaves it empty.
            if (!containedOf(holder, contained, readError)) {
                error = readError;
                return ContainmentSearch::ReadFailed;
            }
            for (const QString &product : contained) {
                if (product == productId) {
                    // Walk back from the holder to the start; the start was reached
                    // through nothing.
                    QStringList chain = {productId};
                    // Example: A is to contain B, B holds C and D, and D holds A. The chain grows
                    // from A to D, A, then B, D, A, and the final prepend gives A, B, D, A.
                    QString step = holder;
                    while (true) {
                        chain.prepend(step);
                        if (step == componentId)
                            break;
                        step = reachedThrough.value(step);
                    }
                    chain.prepend(productId);
                    path = chain;
                    return ContainmentSearch::Loop;
                }
                if (seen.contains(product))
                    continue;
                // Marked when found, not when read, so a product held by two others is queued once
                // and keeps its first holder.
                seen.insert(product);
                reachedThrough.insert(product, holder);
                next.append(product);
            }
        }
        level = next;
    }
    return ContainmentSearch::NoLoop;
}

int CDBAccess_ProductComponents::FindContainmentPath(IDatabaseConnection &db, const QString &productId,
                                                     const QString &componentId, QStringList &path, QString &error)
{
    // Captures db by reference, which is enough because the search ends before this method
    // returns.
    const auto containedOf = [&db](const QString &holder, QStringList &contained, QString &readError) {
        // No ORDER BY: among paths of one length, the first in the store's row order wins.
        const CDBQueryResult result =
            db.Exec(QStringLiteral("SELECT ComponentID FROM VL_ProductComponents WHERE ProductID = ?"),
                    {BindText(holder)});
        if (!result.Ok) {
            readError = result.Error;
            return false;
        }
        for (int row = 0; row < result.Rows.size(); ++row)
            contained.append(RowText(result, row, 0));
        return true;
    };
    return SearchContainmentPath(productId, componentId, containedOf, path, error);
}
