#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IDatabaseConnection;

// One collection of the API as the routes that name collections by their JSON key see it:
// an owner named by an owned record, picture, file or attribute, or an owned type itself.
struct CCollection
{
    QString JsonKey; // "parts", "addresses"
    QString Table;   // "VL_Parts"
    // Reads one record by ID through the type's data access: a DBResult, the error text on a
    // failure.
    std::function<int(IDatabaseConnection &db, const QString &id, QString &error)> Read;

    QString SingularName; // one record in messages: "category", "address"
    QString Path;         // "/api/parts"

    // Owned collections only.
    bool Owned = false;
    QStringList OwnerTables; // in the record's order
};

// Every collection: the main types in the order of their routes, then the owned types.
const QList<CCollection> &Collections();
// The collection of a JSON key (compared exactly), or null.
const CCollection *FindCollection(const QString &jsonKey);

// Whether the record of a collection exists, read through its data access: DBResult::Done,
// NotFound (also for a key that names no collection) or Error with the error text.
int lookUpRecord(IDatabaseConnection &db, const QString &jsonKey, const QString &id, QString &error);

// The owner of an owned record: the owner table must be one of the keys that the owned
// collections' descriptions name as owners (compared exactly), and the owner is read through
// its data access. DBResult::Done found; NotFound when there is no such record or the key is
// none of those (error untouched); Error with the read's text.
int findOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error);

// The area whose rights guard the records that a collection owns: for an owned collection
// of a single owner that owner's (a variant's pictures are its product's), else its own key.
QString rightsAreaOf(const QString &jsonKey);
