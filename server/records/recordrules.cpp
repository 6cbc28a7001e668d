/*
 * Runs the database-backed rules around storing a record: look-ups that can refuse a write, and
 * follow-up steps that add related rows. The refusing checks set status only when they refuse, so
 * the caller's value stands otherwise; checkReference reports a database failure through dbFailed
 * instead. Where a failed look-up refuses a write, its cause goes to the log and the client gets
 * one general sentence. Failures of the follow-up steps are logged and dropped, so they never turn
 * into a refusal. For a part, keepUnsent has to come before checkPartWrite and the update, since
 * both use the SupplierID it fills in.
 */
#include "server/records/recordrules.h"

#include "server/catalogue/attribute.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/machineattribute.h"
#include "server/production/wastetype.h"
#include "server/records/collections.h"
#include "server/records/recordlog.h"
#include "server/records/recordtypes.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"

namespace {

const QString RulesNotSaved = QStringLiteral("the record could not be saved");
const QString PartsCollection = QStringLiteral("parts");

} // namespace

QString checkReference(IDatabaseConnection &db, const QString &collection, const QString &id, bool &dbFailed)
{
    // Reset first, so that a value left from an earlier look-up cannot make a missing record look
    // like a database failure.
    dbFailed = false;
    if (id.isEmpty())
        return QString();
    // A key without an entry gives null; the key itself then stands in the messages and the
    // look-up still runs.
    const CCollection *named = FindCollection(collection);
    const QString singular = named ? named->SingularName : collection;
    QString error;
    const int found = lookUpRecord(db, collection, id, error);
    if (found == DBResult::Done)
        return QString();
    if (found == DBResult::NotFound)
        return QStringLiteral("There is no %1 %2.").arg(singular, id);
    qCWarning(lcRecords).noquote() << QStringLiteral("looking up %1 %2 failed: %3").arg(singular, id, error);
    dbFailed = true;
    return RulesNotSaved;
}

void copyCategoryAttributes(IDatabaseConnection &db, const QString &collectionKey, const QString &partId,
                            const QString &categoryId)
{
    if (categoryId.isEmpty() || collectionKey != PartsCollection)
        return;
    int count = 0;
    QString error;
    if (CDBAccess_Attributes::AddCategoryAttributes(db, partId, categoryId, UtcNowSeconds(), count, error)
        != DBResult::Done) {
        qCWarning(lcRecords).noquote() << QStringLiteral("adding the attributes of category %1 to %2 %3 failed: %4")
                                              .arg(categoryId, collectionKey, partId, error);
        return;
    }
    // The number is turned into text so that one arg call fills every place at once; with chained
    // calls, a %1 inside an ID would itself be taken for a place to fill.
    if (count > 0)
        qCInfo(lcRecords).noquote() << QStringLiteral("%1 attribute(s) of category %2 added to %3 %4")
                                           .arg(QString::number(count), categoryId, collectionKey, partId);
}

void copyMachineGroupAttributes(IDatabaseConnection &db, const QString &machineId, const QString &groupId)
{
    if (groupId.isEmpty())
        return;
    int count = 0;
    QString error;
    if (CDBAccess_MachineAttributes::AddGroupAttributes(db, machineId, groupId, UtcNowSeconds(), count, error)
        != DBResult::Done) {
        qCWarning(lcRecords).noquote() << QStringLiteral(
                                              "adding the attributes of machine group %1 to machine %2 failed: %3")
                                              .arg(groupId, machineId, error);
        return;
    }
    if (count > 0)
        qCInfo(lcRecords).noquote() << QStringLiteral("%1 attribute(s) of machine group %2 added to machine %3")
                                           .arg(QString::number(count), groupId, machineId);
}

namespace {

// The supplier a record names must exist: 400 missing, 500 database.
QString checkSupplierExists(IDatabaseConnection &db, const QString &supplierId, int &status)
{
    // Read for the result code alone; the fields are not used.
    CDBRecord_Supplier supplier;
    QString error;
    const int found = CDBAccess_Suppliers::Get(db, supplierId, supplier, error);
    if (found == DBResult::Done)
        return QString();
    if (found == DBResult::NotFound) {
        status = 400;
        return QStringLiteral("There is no supplier %1.").arg(supplierId);
    }
    qCWarning(lcRecords).noquote() << QStringLiteral("looking up supplier %1 failed: %2").arg(supplierId, error);
    status = 500;
    return RulesNotSaved;
}

} // namespace

QString checkPartWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool, int &status)
{
    // A part may go without a supplier, so an empty ID passes unread; checkPurchaseOrderWrite
    // makes no such exception.
    if (part.SupplierID.isEmpty())
        return QString();
    return checkSupplierExists(db, part.SupplierID, status);
}

QString checkPurchaseOrderWrite(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order, bool, int &status)
{
    return checkSupplierExists(db, order.SupplierID, status);
}

QString checkCustomerOrderWrite(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, bool, int &status)
{
    // The same three outcomes as in checkSupplierExists: Done passes, NotFound refuses with 400,
    // and any other code counts as a database failure with 500.
    CDBRecord_Customer customer;
    QString error;
    const int found = CDBAccess_Customers::Get(db, order.CustomerID, customer, error);
    if (found == DBResult::Done)
        return QString();
    if (found == DBResult::NotFound) {
        status = 400;
        return QStringLiteral("There is no customer %1.").arg(order.CustomerID);
    }
    qCWarning(lcRecords).noquote() << QStringLiteral("looking up customer %1 failed: %2").arg(order.CustomerID, error);
    status = 500;
    return RulesNotSaved;
}

QString afterPartWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool, int &)
{
    if (part.SupplierID.isEmpty())
        return QString();
    // Required by the call but not read afterwards: a supplier already on the list is as good as
    // one just added.
    bool added = false;
    QString error;
    // This call answers a plain bool, not a DBResult code, so it must not be compared with
    // DBResult::Done.
    if (!CDBAccess_PartSuppliers::AddIfMissing(db, part.PartID, part.SupplierID, UtcNowSeconds(), added, error))
        qCWarning(lcRecords).noquote() << QStringLiteral("putting supplier %1 on the list of part %2 failed: %3")
                                              .arg(part.SupplierID, part.PartID, error);
    return QString();
}

// Keeps the stored supplier when an update leaves "supplierId" out, by reading the main supplier
// into part.SupplierID. It returns false only when that read answers Error; any other result, such
// as no main supplier found, lets the update go on.
bool CRecordType<CDBRecord_Part>::keepUnsent(IDatabaseConnection &db, const QJsonObject &body, CDBRecord_Part &part)
{
    // A null "supplierId" is sent: it clears the supplier.
    if (body.contains(QStringLiteral("supplierId")))
        return true;
    QString error;
    // A failed read must not pass for "no supplier", which the update would then store.
    if (CDBAccess_PartSuppliers::GetMainSupplier(db, part.PartID, part.SupplierID, error) == DBResult::Error) {
        qCWarning(lcRecords).noquote()
            << QStringLiteral("reading the main supplier of part %1 failed: %2").arg(part.PartID, error);
        return false;
    }
    return true;
}

// Works in two steps: an update with exactly one model is first compared with the stored type,
// then every write is checked for a conflicting type. The order matters, as the joined text of
// several models would otherwise be judged as the name of a single model.
QString checkWasteTypeWrite(IDatabaseConnection &db, const CDBRecord_WasteType &type, bool adding, int &status)
{
    QString error;
    if (!adding && type.MachineModels.size() == 1) {
        // Such an app sends the models' text it was shown as the one model; a failed read
        // leaves the write to the checks below.
        CDBRecord_WasteType stored;
        // Refuses only if the stored type has several models and the one sent equals their joined
        // text, whatever the case. For a stored type of two models, sending just one of them is a
        // real change and goes on to the conflict check.
        if (CDBAccess_WasteTypes::Get(db, type.ID, stored, error) == DBResult::Done && stored.MachineModels.size() > 1
            && QString::compare(type.MachineModels.first(), stored.MachineModelsText(), Qt::CaseInsensitive) == 0) {
            status = 409;
            return QStringLiteral("%1 is of several machine models (%2), which this app is too old to change. Update "
                                  "the app, then change it there.")
                .arg(stored.Name, stored.MachineModelsText());
        }
    }
    CDBRecord_WasteType found;
    // NotFound is the good outcome here: no other type is in the way. Done means a conflict, with
    // that type in found.
    const int conflict = CDBAccess_WasteTypes::FindConflicting(db, type, found, error);
    if (conflict == DBResult::NotFound)
        return QString();
    if (conflict != DBResult::Done) {
        qCWarning(lcRecords).noquote() << QStringLiteral("looking for waste type %1 of %2 failed: %3")
                                              .arg(type.Name, type.MachineModelsText(), error);
        status = 500;
        return RulesNotSaved;
    }
    status = 409;
    // Names the first sent model that the found type covers. If M1 and M2 are sent and the found
    // type is only for M2, the sentence is about M2.
    for (const QString &model : type.MachineModels) {
        if (found.IsForMachineModel(model))
            return QStringLiteral("%1 already has a waste type %2.").arg(model, found.Name);
    }
    // Reached when no sent model matched, as when the list is empty and the loop never runs.
    return QStringLiteral("There already is a waste type %1 for any machine.").arg(found.Name);
}
