/*
 * Flattens the compile-time registries of main and owned collections into one run-time list, so
 * that a JSON key leads to a read through the right record type without the caller knowing that
 * type. The look-ups walk this list from the front and compare keys exactly. Checking that a
 * record exists means reading it whole through the stored reader, dropping the record and passing
 * the result code through OwnerLookUpResult.
 */
#include "server/records/collections.h"

#include "server/db/recordaccess.h"
#include "server/db/results.h"
#include "server/records/maincollections.h"
#include "server/records/ownedcollections.h"

namespace {

template <typename R, typename A>
int readOne(IDatabaseConnection &db, const QString &id, QString &error)
{
    // The record lives only for this call: what callers get is the result code and the error text.
    // Every instantiation has the same signature, so all of them fit CCollection::Read.
    R record;
    return A::Get(db, id, record, error);
}

QList<CCollection> makeCollections()
{
    QList<CCollection> collections;
    forEachMainCollection(
        [&collections](auto collection, const QString &path, const QString &jsonKey, const QString &singularName) {
            using Collection = decltype(collection);
            using A = typename Collection::Access;
            CCollection entry;
            entry.JsonKey = jsonKey;
            entry.SingularName = singularName;
            entry.Path = path;
            entry.Table = DescriptionOf<typename A::Described>().Name();
            entry.Read = &readOne<typename Collection::Record, A>;
            collections.append(entry);
        });
    forEachOwnedCollection([&collections](auto collection, const COwnedCollectionTexts &texts) {
        using Collection = decltype(collection);
        using R = typename Collection::Record;
        CCollection entry;
        entry.JsonKey = texts.JsonKey;
        const CDBTableDescription &table = DescriptionOf<typename Collection::Access::Described>();
        entry.Table = table.Name();
        entry.Read = &readOne<R, typename Collection::Access>;
        // Set only for owned collections; a main one keeps false and an empty OwnerTables, which
        // isOwnerKey and rightsAreaOf rely on.
        entry.Owned = true;
        entry.Path = texts.Path;
        entry.SingularName = texts.SingularName;
        entry.OwnerTables = table.Owner.Tables;
        collections.append(entry);
    });
    return collections;
}

// Whether owned records may name the collection as their owner: an owned collection's
// description names it.
bool isOwnerKey(const QString &key)
{
    for (const CCollection &collection : Collections()) {
        if (collection.Owned && collection.OwnerTables.contains(key))
            return true;
    }
    return false;
}

} // namespace

const QList<CCollection> &Collections()
{
    // Built on the first call and never changed afterwards, so pointers from FindCollection stay
    // valid while the program runs.
    static const QList<CCollection> collections = makeCollections();
    return collections;
}

const CCollection *FindCollection(const QString &jsonKey)
{
    for (const CCollection &collection : Collections()) {
        if (collection.JsonKey == jsonKey)
            return &collection;
    }
    return nullptr;
}

int lookUpRecord(IDatabaseConnection &db, const QString &jsonKey, const QString &id, QString &error)
{
    const CCollection *collection = FindCollection(jsonKey);
    if (!collection)
        return DBResult::NotFound;
    return DBAccess::OwnerLookUpResult(collection->Read(db, id, error));
}

int findOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
{
    if (!isOwnerKey(ownerTable))
        return DBResult::NotFound;
    const CCollection *collection = FindCollection(ownerTable);
    if (!collection)
        return DBResult::NotFound;
    return DBAccess::OwnerLookUpResult(collection->Read(db, ownerId, error));
}

QString rightsAreaOf(const QString &jsonKey)
{
    const CCollection *collection = FindCollection(jsonKey);
    // With the owners {"products"} the answer is "products"; with two owners, or for an unknown
    // key, jsonKey comes back unchanged.
    if (collection && collection->Owned && collection->OwnerTables.size() == 1)
        return collection->OwnerTables.first();
    return jsonKey;
}
