#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The products that one product contains directly, in the order the store gives them;
// false with the error text when they cannot be read.
using CContainedProductsReader = std::function<bool(const QString &productId, QStringList &contained, QString &error)>;

// What the containment search answers: codes of its own, where 2 is a failed read.
namespace ContainmentSearch {
enum Code : int {
    NoLoop = 0,
    Loop = 1,      // the path is filled
    ReadFailed = 2 // the error is set and the path empty
};
} // namespace ContainmentSearch

// The breadth-first walk behind CDBAccess_ProductComponents::FindContainmentPath, over any
// reader: starting at componentId, looking for productId. A ContainmentSearch code; a Loop's
// path is productId, componentId, ..., productId.
// Each product is read at most once, so loops among other products end the walk.
int SearchContainmentPath(const QString &productId, const QString &componentId,
                          const CContainedProductsReader &containedOf, QStringList &path, QString &error);
