#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The products that one product contains directly, in the order the store gives them;
// false with the error text when they cannot be read.
using CContainedProductsReader = std::function<bool(const QString &productId, QStringList &contained, QString &error)>;

// The breadth-first walk behind CDBAccess_ProductComponents::FindContainmentPath, over any
// reader: starting at componentId, looking for productId. 0 no path, 1 path found (filled
// with productId, componentId, ..., productId), 2 the reader failed (error set, path empty).
// Each product is read at most once, so loops among other products end the walk.
int SearchContainmentPath(const QString &productId, const QString &componentId,
                          const CContainedProductsReader &containedOf, QStringList &path, QString &error);
