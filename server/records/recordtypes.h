#pragma once

#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/machines/machine.h"
#include "server/machines/machinerules.h"
#include "server/production/assembly.h"
#include "server/production/assemblyrules.h"
#include "server/production/assemblytemplate.h"
#include "server/production/job.h"
#include "server/production/jobtemplate.h"
#include "server/production/templaterules.h"
#include "server/production/wastetype.h"
#include "server/records/decorations.h"
#include "server/records/recordrules.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class IDatabaseConnection;

// One record that a record names by ID and that must exist when it is written: the member
// that holds the ID, the collection (JSON key) it names, and whether the named record's
// attributes are copied to the record when it is added or the reference changes (a
// category's to its parts).
template <typename R>
struct CRecordReference
{
    QString R::*Member;
    QString Collection;
    bool CopiesAttributes = false;
};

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

    // Adds figures that are no columns of the type's table to its records' JSON, read for the
    // given records only: a long list adds them a batch of records at a time.
    static void decorate(IDatabaseConnection &, QJsonArray &) { }

    // The column of the reference whose record's attributes the record is given; none.
    static QString attributeSource() { return QString(); }
    // Gives the record the attributes of the record its attribute source names; a part those
    // of its category. Failures only reach the log.
    static void copyAttributes(IDatabaseConnection &db, const QString &jsonKey, const QString &id,
                               const QString &sourceId)
    {
        copyCategoryAttributes(db, jsonKey, id, sourceId);
    }

    // Before an update: takes from the stored record what a body may keep by leaving it out.
    // False (logged) when that cannot be read.
    static bool keepUnsent(IDatabaseConnection &, const QJsonObject &, R &) { return true; }

    // The type's own rule before a write and its update of dependent data after one: an
    // empty text goes on, else the message with the status they set (400 preset).
    static QString checkWrite(IDatabaseConnection &, const R &, bool, int &) { return QString(); }
    static QString afterWrite(IDatabaseConnection &, const R &, bool, int &) { return QString(); }
    // The answer (500) to an update that failed; empty for the routes' own sentence.
    static QString updateFailedText() { return QString(); }
};

template <typename R>
struct CRecordType : CRecordTypeDefaults<R>
{ };

template <>
struct CRecordType<CDBRecord_Part> : CRecordTypeDefaults<CDBRecord_Part>
{
    static QString &idOf(CDBRecord_Part &record) { return record.PartID; }
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateParts(db, records); }
    static QString attributeSource() { return QStringLiteral("CategoryID"); }
    // A body without "supplierId" keeps the part's main supplier.
    static bool keepUnsent(IDatabaseConnection &db, const QJsonObject &body, CDBRecord_Part &part);
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool adding, int &status)
    {
        return checkPartWrite(db, part, adding, status);
    }
    static QString afterWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool adding, int &status)
    {
        return afterPartWrite(db, part, adding, status);
    }
};

template <>
struct CRecordType<CDBRecord_Category> : CRecordTypeDefaults<CDBRecord_Category>
{
    static QString &idOf(CDBRecord_Category &record) { return record.CategoryID; }
    static QString &dateAddedOf(CDBRecord_Category &record) { return record.CategoryDateAdded; }
};

// A machine is given the attributes of its machine group; its update re-costs the built
// assemblies that used it in the same unit (CDBAccess_Machines::Update).
template <>
struct CRecordType<CDBRecord_Machine> : CRecordTypeDefaults<CDBRecord_Machine>
{
    static QString attributeSource() { return QStringLiteral("GroupID"); }
    static void copyAttributes(IDatabaseConnection &db, const QString &, const QString &id, const QString &groupId)
    {
        copyMachineGroupAttributes(db, id, groupId);
    }
    static QString updateFailedText() { return QStringLiteral("The machine could not be stored."); }
};

template <>
struct CRecordType<CDBRecord_Product> : CRecordTypeDefaults<CDBRecord_Product>
{
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateProducts(db, records); }
};

template <>
struct CRecordType<CDBRecord_CustomerOrder> : CRecordTypeDefaults<CDBRecord_CustomerOrder>
{
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, bool adding, int &status)
    {
        return checkCustomerOrderWrite(db, order, adding, status);
    }
};

template <>
struct CRecordType<CDBRecord_PurchaseOrder> : CRecordTypeDefaults<CDBRecord_PurchaseOrder>
{
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order, bool adding, int &status)
    {
        return checkPurchaseOrderWrite(db, order, adding, status);
    }
};

template <>
struct CRecordType<CDBRecord_WasteType> : CRecordTypeDefaults<CDBRecord_WasteType>
{
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_WasteType &type, bool adding, int &status)
    {
        return checkWasteTypeWrite(db, type, adding, status);
    }
};

template <>
struct CRecordType<CDBRecord_AssemblyTemplate> : CRecordTypeDefaults<CDBRecord_AssemblyTemplate>
{
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateAssemblyTemplates(db, records); }
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                              int &status)
    {
        return checkAssemblyTemplateWrite(db, record, adding, status);
    }
    static QString afterWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                              int &status)
    {
        return afterAssemblyTemplateWrite(db, record, adding, status);
    }
};

template <>
struct CRecordType<CDBRecord_Assembly> : CRecordTypeDefaults<CDBRecord_Assembly>
{
    static void decorate(IDatabaseConnection &db, QJsonArray &records) { decorateAssemblies(db, records); }
    static QString checkWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status)
    {
        return checkAssemblyWrite(db, record, adding, status);
    }
    static QString afterWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status)
    {
        return afterAssemblyWrite(db, record, adding, status);
    }
};

// The references that the record routes look up before a write, in the order of the table's
// description (an add checks them in that order): Table is the record table the type's data
// access reads.
template <typename R, typename Table>
QList<CRecordReference<R>> recordReferences()
{
    QList<CRecordReference<R>> references;
    for (const CDBReference &reference : DescriptionOf<Table>().References) {
        const auto *field = Table::Fields().FindColumn(reference.Column);
        if (!reference.CheckedOnWrite || !field || !field->Text)
            continue;
        references.append({static_cast<QString R::*>(field->Text), reference.Collection,
                           reference.Column == CRecordType<R>::attributeSource()});
    }
    return references;
}

// One record as the add and update routes answer it: its JSON with the same figures as
// its entry in the type's list.
template <typename R>
QJsonObject recordAnswer(IDatabaseConnection &db, const R &record)
{
    QJsonArray one{record.ToJson()};
    CRecordType<R>::decorate(db, one);
    return one.at(0).toObject();
}
