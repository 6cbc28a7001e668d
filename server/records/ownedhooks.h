#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/ruleanswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class CJsonText;
struct CDBRecord_Address;
struct CDBRecord_Contact;
struct CDBRecord_ProductPart;
struct CDBRecord_PartSupplier;
struct CDBRecord_ProductSupplier;
struct CDBRecord_ProductVariant;
struct CDBRecord_ProductComponent;
struct CDBRecord_MachineGroupAttribute;
struct CDBRecord_MachineAttribute;
struct CDBRecord_AssemblyOutput;
struct CDBRecord_AssemblySubstitute;
struct CDBRecord_AssemblyTemplatePart;
struct CDBRecord_JobTemplateLine;
struct CDBRecord_CustomerOrderLine;
struct CDBRecord_PurchaseOrderLine;
struct CDBRecord_PurchaseOrderProductLine;
template <int K>
struct CDBRecord_JobAttributeOf;
struct CDBRecord_MachineRequirement;
struct CDBRecord_TemplateMachine;
struct CDBRecord_TemplateWaste;
struct CDBRecord_JobMachine;
struct CDBRecord_JobWaste;

// The points at which the owned-record routes hand a record of type R to its own rules. An
// empty member means the type has no rule there and the route does its plain step.
template <typename R>
struct COwnedHooks
{
    // After the owner was found (adding) or the merged record passed its checks (changing);
    // may fill fields of the record.
    std::function<CRuleResponse(IDatabaseConnection &db, R &record, bool adding)> Validate;
    // Adding, after DateAdded was set (and changing, where a type says so).
    std::function<CRuleResponse(IDatabaseConnection &db, R &record)> AddOnly;
    // In place of the plain insert of an add; always answers. userName is the caller's.
    std::function<CRuleResponse(IDatabaseConnection &db, R &record, const QString &userName)> AddWrite;
    // A change's record as read from the stored JSON with the body over it, shown the body
    // itself: for a type whose rule depends on what the body sent, not on the merged keys.
    std::function<void(R &changed, const QJsonObject &body)> ReadChangeBody;
    // In place of the plain update of a change; always answers (with fields of other areas
    // only where mayView allows).
    std::function<CRuleResponse(IDatabaseConnection &db, const R &stored, const R &changed, const CMayView &mayView,
                                const QString &userName)>
        ChangeWrite;
    // After a successful add or change; failures are logged, never answered.
    std::function<void(IDatabaseConnection &db, const R &record, bool adding, const QString &userName)> SideEffect;
    // The record's JSON with further keys, for list rows and the add and change answers.
    std::function<QJsonObject(IDatabaseConnection &db, const R &record, const CMayView &mayView)> DecorateRow;
    // The rows of a list, in its order, each as DecorateRow makes it: for a type whose rows
    // name other records, read once for all of them. Empty: DecorateRow row by row.
    std::function<QJsonArray(IDatabaseConnection &db, const QList<R> &records, const CMayView &mayView)> DecorateRows;
    // In place of DecorateRows, the same rows written as JSON text, byte for byte: for a type
    // whose lists run to thousands of rows (no JSON objects made). A type with it has no
    // DecorateList.
    std::function<void(IDatabaseConnection &db, const QList<R> &records, const CMayView &mayView, CJsonText &json)>
        WriteRows;
    // Adds or replaces keys of a list answer (rows of other areas only where mayView allows).
    std::function<void(IDatabaseConnection &db, const QString &table, const QString &key, QJsonObject &answer,
                       const CMayView &mayView)>
        DecorateList;
    // A further area whose "change" right the caller needs for the records AsksFurtherArea
    // picks (the stored one on a change or a delete), and which those are, for people.
    QString FurtherArea;
    QString FurtherAreaWhen;
    std::function<bool(const R &record)> AsksFurtherArea;
    // What the body's ownerTable may name where the rules take fewer owners than the rights
    // name, for people (docs/routes.md).
    QString OwnerTableNote;
    // Before a delete: a refusal stops it.
    std::function<CRuleResponse(IDatabaseConnection &db, const R &stored)> DeleteCheck;
    // In place of the plain delete; always answers.
    std::function<CRuleResponse(IDatabaseConnection &db, const R &stored, const QString &userName)> DeleteWrite;
};

// The rules of each owned type, found by overload on the record type.
COwnedHooks<CDBRecord_Address> OwnedHooksFor(const CDBRecord_Address *);
COwnedHooks<CDBRecord_Contact> OwnedHooksFor(const CDBRecord_Contact *);
COwnedHooks<CDBRecord_ProductPart> OwnedHooksFor(const CDBRecord_ProductPart *);
COwnedHooks<CDBRecord_PartSupplier> OwnedHooksFor(const CDBRecord_PartSupplier *);
COwnedHooks<CDBRecord_ProductSupplier> OwnedHooksFor(const CDBRecord_ProductSupplier *);
COwnedHooks<CDBRecord_ProductVariant> OwnedHooksFor(const CDBRecord_ProductVariant *);
COwnedHooks<CDBRecord_ProductComponent> OwnedHooksFor(const CDBRecord_ProductComponent *);
COwnedHooks<CDBRecord_MachineGroupAttribute> OwnedHooksFor(const CDBRecord_MachineGroupAttribute *);
COwnedHooks<CDBRecord_MachineAttribute> OwnedHooksFor(const CDBRecord_MachineAttribute *);
COwnedHooks<CDBRecord_AssemblyOutput> OwnedHooksFor(const CDBRecord_AssemblyOutput *);
COwnedHooks<CDBRecord_AssemblySubstitute> OwnedHooksFor(const CDBRecord_AssemblySubstitute *);
COwnedHooks<CDBRecord_AssemblyTemplatePart> OwnedHooksFor(const CDBRecord_AssemblyTemplatePart *);
COwnedHooks<CDBRecord_JobTemplateLine> OwnedHooksFor(const CDBRecord_JobTemplateLine *);
// The lines of customer and purchase orders (linehooks.cpp).
COwnedHooks<CDBRecord_CustomerOrderLine> OwnedHooksFor(const CDBRecord_CustomerOrderLine *);
COwnedHooks<CDBRecord_PurchaseOrderLine> OwnedHooksFor(const CDBRecord_PurchaseOrderLine *);
COwnedHooks<CDBRecord_PurchaseOrderProductLine> OwnedHooksFor(const CDBRecord_PurchaseOrderProductLine *);
COwnedHooks<CDBRecord_JobAttributeOf<1>> OwnedHooksFor(const CDBRecord_JobAttributeOf<1> *);
COwnedHooks<CDBRecord_JobAttributeOf<0>> OwnedHooksFor(const CDBRecord_JobAttributeOf<0> *);
COwnedHooks<CDBRecord_MachineRequirement> OwnedHooksFor(const CDBRecord_MachineRequirement *);
COwnedHooks<CDBRecord_TemplateMachine> OwnedHooksFor(const CDBRecord_TemplateMachine *);
COwnedHooks<CDBRecord_TemplateWaste> OwnedHooksFor(const CDBRecord_TemplateWaste *);
COwnedHooks<CDBRecord_JobMachine> OwnedHooksFor(const CDBRecord_JobMachine *);
COwnedHooks<CDBRecord_JobWaste> OwnedHooksFor(const CDBRecord_JobWaste *);

// A type without rules of its own: every step is the plain one.
template <typename R>
COwnedHooks<R> OwnedHooksFor(const R *)
{
    return {};
}

template <typename R>
COwnedHooks<R> OwnedHooks()
{
    return OwnedHooksFor(static_cast<const R *>(nullptr));
}
