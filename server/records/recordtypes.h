#pragma once

#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/records/decorations.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// What sets the main record types apart in the generic record routes. Every type gets
// these defaults; a type with rules of its own specialises CRecordType and hides the
// members that differ. The routes call each member for every type, so a type without a
// rule behaves as if its rule had passed.
template <typename R>
struct CRecordTypeDefaults
{
    // The record's ID and date-added fields.
    static QString &idOf(R &record) { return record.ID; }
    static QString &dateAddedOf(R &record) { return record.DateAdded; }

    // Adds figures that are no columns of the type's table to its records' JSON.
    static void decorate(IDatabaseConnection &, QJsonArray &) {}
};

template <typename R>
struct CRecordType : CRecordTypeDefaults<R>
{
};

template <>
struct CRecordType<CDBRecord_Part> : CRecordTypeDefaults<CDBRecord_Part>
{
    static QString &idOf(CDBRecord_Part &record) { return record.PartID; }
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateParts(db, records); }
};

template <>
struct CRecordType<CDBRecord_Category> : CRecordTypeDefaults<CDBRecord_Category>
{
    static QString &idOf(CDBRecord_Category &record) { return record.CategoryID; }
    static QString &dateAddedOf(CDBRecord_Category &record) { return record.CategoryDateAdded; }
};

template <>
struct CRecordType<CDBRecord_Product> : CRecordTypeDefaults<CDBRecord_Product>
{
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateProducts(db, records); }
};

// One record as the add and update routes answer it: its JSON with the same figures as
// its entry in the type's list.
template <typename R>
QJsonObject recordAnswer(IDatabaseConnection &db, const R &record)
{
    QJsonArray one{record.ToJson()};
    CRecordType<R>::decorate(db, one);
    return one.at(0).toObject();
}
