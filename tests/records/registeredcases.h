#pragma once

// The route tests take their types from the collections registry: a registered type without
// a case of the test fails it, so a new type cannot pass untested.

#include "server/records/collections.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>

// The cases (each with a jsonKey and a path) of the registered main collections (owned
// false) or owned collections (owned true), in the registry's order.
template <typename Case, std::size_t N>
QList<Case> RegisteredCases(const Case (&cases)[N], bool owned)
{
    QList<Case> registered;
    for (const CCollection &collection : Collections()) {
        if (collection.Owned != owned || !collection.Read)
            continue;
        const Case *found = nullptr;
        for (const Case &item : cases) {
            if (item.jsonKey == collection.JsonKey)
                found = &item;
        }
        if (!found) {
            ADD_FAILURE() << "the registered type " << collection.JsonKey.toStdString() << " has no case";
            continue;
        }
        EXPECT_EQ(QString::fromLatin1(found->path), collection.Path) << collection.JsonKey.toStdString();
        registered.append(*found);
    }
    return registered;
}
