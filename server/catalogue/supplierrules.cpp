#include "server/catalogue/supplierrules.h"

#include "server/catalogue/customer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/rulehelpers.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"

#include <QList>

using namespace CatalogueRule;

namespace {

// The area whose rows hold a supplier's contact details.
const QString CouldNotStore = QStringLiteral("The supplier could not be stored.");
const QString CouldNotTakeOff = QStringLiteral("The supplier could not be taken off the part.");

// 0 found, 1 missing (a refusal), 3 error (logged, 500); answer holds the refusal.
int LookUpSupplier(IDatabaseConnection &db, const QString &supplierId, CDBRecord_Supplier &supplier,
                   CRuleResponse &answer)
{
    QString error;
    const int found = CDBAccess_Suppliers::Get(db, supplierId, supplier, error);
    if (found == DBResult::NotFound)
        answer = Refuse(400, QStringLiteral("There is no supplier %1.").arg(supplierId));
    else if (found != DBResult::Done)
        answer = FailAfterWarning(QStringLiteral("looking up supplier %1 failed: %2").arg(supplierId, error),
                                  QStringLiteral("The supplier could not be looked up."));
    return found;
}

// A new line of an owner ("part" or "product", as the messages name it) needs a supplier that
// exists and is not on the owner's list yet: the line that is there is changed instead.
template <typename Access, typename Line>
CRuleResponse CheckNewSupplierLine(IDatabaseConnection &db, const Line &line, const QString &ownerKind)
{
    CDBRecord_Supplier supplier;
    CRuleResponse answer;
    if (LookUpSupplier(db, line.SupplierID, supplier, answer) != DBResult::Done)
        return answer;
    Line existing;
    QString error;
    const int listed = Access::Find(db, line.OwnerID, line.SupplierID, existing, error);
    if (listed == DBResult::Done)
        return Refuse(409, QStringLiteral("%1 is a supplier of this %2 already. Change that entry instead.")
                               .arg(NameOrId(supplier.Name, line.SupplierID), ownerKind));
    if (listed != DBResult::NotFound)
        return FailAfterWarning(QStringLiteral("looking for supplier %1 of %2 %3 failed: %4")
                                    .arg(line.SupplierID, ownerKind, line.OwnerID, error),
                                QStringLiteral("The supplier could not be added."));
    return {};
}

// The supplier's name, phone and e-mail; empty texts when it cannot be read. Phone and
// e-mail belong to the suppliers' area and are left out unless the caller may view it.
void AddSupplierFields(IDatabaseConnection &db, const QString &supplierId, const CMayView &mayView, QJsonObject &json)
{
    CDBRecord_Supplier supplier;
    QString error;
    if (CDBAccess_Suppliers::Get(db, supplierId, supplier, error) != DBResult::Done)
        supplier = CDBRecord_Supplier();
    json.insert(QStringLiteral("supplierName"), supplier.Name);
    if (mayView && mayView(RightsArea::Suppliers)) {
        json.insert(QStringLiteral("supplierPhone"), supplier.Phone);
        json.insert(QStringLiteral("supplierEmail"), supplier.Email);
    }
}

// The writes of choosePreferredSupplier in one transaction; false with the error text.
bool ChooseMainSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding, QString &error)
{
    const QString &partId = line.OwnerID;
    const QString &supplierId = line.SupplierID;
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return false;
    }
    bool written = true;
    if (line.PreferredGiven && line.Preferred) {
        written = CDBAccess_PartSuppliers::SetMainSupplier(db, partId, supplierId, UtcNowSeconds(), error);
    } else if (line.PreferredGiven && CDBAccess_PartSuppliers::GetMainSupplier(db, partId) == supplierId) {
        QList<CDBRecord_PartSupplier> lines;
        if (CDBAccess_PartSuppliers::ListByOwner(db, line.OwnerTable, partId, lines, error) != DBResult::Done)
            return false;
        QString next;
        for (const CDBRecord_PartSupplier &other : std::as_const(lines)) {
            if (other.SupplierID != supplierId) {
                next = other.SupplierID;
                break;
            }
        }
        written = CDBAccess_PartSuppliers::SetMainSupplier(db, partId, next, UtcNowSeconds(), error);
    } else if (adding) {
        written = CDBAccess_PartSuppliers::SetMainSupplierIfNone(db, partId, supplierId, error);
    }
    if (!written)
        return false;
    if (!transaction.Commit()) {
        error = transaction.Error();
        return false;
    }
    return true;
}

QString PreferWarning(const QString &partId, const QString &error)
{
    return QStringLiteral("saying which supplier part %1 prefers failed: %2").arg(partId, error);
}

} // namespace

CRuleResponse validatePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding)
{
    CDBRecord_Part part;
    QString error;
    // A part that cannot be read holds the line to no pack rule; the owner check of the
    // route answers for a missing part.
    if (CDBAccess_Parts::Get(db, line.OwnerID, part, error) == DBResult::Done
        && !CheckWholePackQuantity(line, part.WholeUnits, error))
        return Refuse(400, error);
    if (!adding)
        return {};

    return CheckNewSupplierLine<CDBAccess_PartSuppliers>(db, line, QStringLiteral("part"));
}

CRuleResponse validateProductSupplier(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, bool adding)
{
    if (!adding)
        return {};
    return CheckNewSupplierLine<CDBAccess_ProductSuppliers>(db, line, QStringLiteral("product"));
}

void choosePreferredSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding)
{
    QString error;
    if (!ChooseMainSupplier(db, line, adding, error))
        qCWarning(lcCatalogueRules).noquote() << PreferWarning(line.OwnerID, error);
}

CRuleResponse changePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &stored,
                                 const CDBRecord_PartSupplier &changed, const CMayView &mayView)
{
    // A line never changes its supplier: the main-supplier choice and the answer are about the
    // stored one, whatever "supplierId" the body carries.
    CDBRecord_PartSupplier line = changed;
    line.SupplierID = stored.SupplierID;
    line.OwnerID = stored.OwnerID;
    const QString changeFailed = QStringLiteral("changing supplier %1 of part %2 failed: %3");
    QString error;
    CDBTransaction transaction(db);
    if (!transaction.Ok())
        return FailAfterWarning(changeFailed.arg(line.SupplierID, line.OwnerID, transaction.Error()), CouldNotStore);
    if (CDBAccess_PartSuppliers::Update(db, line, error) != DBResult::Done)
        return FailAfterWarning(changeFailed.arg(line.SupplierID, line.OwnerID, error), CouldNotStore);
    // The line and the main supplier it asks for are one change: a failed choice undoes both.
    if (!ChooseMainSupplier(db, line, false, error))
        return FailAfterWarning(PreferWarning(line.OwnerID, error), CouldNotStore);
    if (!transaction.Commit())
        return FailAfterWarning(changeFailed.arg(line.SupplierID, line.OwnerID, transaction.Error()), CouldNotStore);

    CDBRecord_PartSupplier reread = line;
    if (CDBAccess_PartSuppliers::Get(db, line.ID, reread, error) != DBResult::Done)
        reread = line;
    return CRuleAnswer::Success(200, decoratePartSupplier(db, reread, mayView));
}

CRuleResponse deletePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &stored)
{
    const QString deleteFailed = QStringLiteral("taking supplier %1 off part %2 failed: %3");
    QString error;
    CDBTransaction transaction(db);
    if (!transaction.Ok())
        return FailAfterWarning(deleteFailed.arg(stored.SupplierID, stored.OwnerID, transaction.Error()),
                                CouldNotTakeOff);
    if (CDBAccess_PartSuppliers::Delete(db, stored.ID, error) != DBResult::Done)
        return FailAfterWarning(deleteFailed.arg(stored.SupplierID, stored.OwnerID, error), CouldNotTakeOff);
    // A part left naming a supplier it no longer has would be wrong, so a failed hand-on
    // keeps the line too.
    if (!CDBAccess_PartSuppliers::ReplaceMainSupplier(db, stored.OwnerID, stored.SupplierID, error))
        return FailAfterWarning(
            QStringLiteral("saying which supplier part %1 prefers now failed: %2").arg(stored.OwnerID, error),
            CouldNotTakeOff);
    if (!transaction.Commit())
        return FailAfterWarning(deleteFailed.arg(stored.SupplierID, stored.OwnerID, transaction.Error()),
                                CouldNotTakeOff);
    return Deleted(stored.ID);
}

QJsonObject decoratePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, const CMayView &mayView)
{
    QJsonObject json = line.ToJson();
    AddSupplierFields(db, line.SupplierID, mayView, json);
    const QString main = CDBAccess_PartSuppliers::GetMainSupplier(db, line.OwnerID);
    const bool preferred = !main.isEmpty() && main == line.SupplierID;
    json.insert(QStringLiteral("preferred"), preferred);
    json.insert(QStringLiteral("preferredText"), preferred ? QStringLiteral("Preferred") : QString());

    CPackCost offer;
    QString error;
    if (CDBAccess_PartSuppliers::PackUnitCostOfPart(db, line.SupplierID, line.OwnerID, offer, error)) {
        json.insert(QStringLiteral("buyQuantity"), offer.PackQuantity);
        json.insert(QStringLiteral("buyUnitCost"), offer.PackUnitCost);
    }
    CDBRecord_Part part;
    if (CDBAccess_Parts::Get(db, line.OwnerID, part, error) == DBResult::Done)
        json.insert(QStringLiteral("unit"), part.Unit);
    return json;
}

QJsonObject decorateProductSupplier(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line,
                                    const CMayView &mayView)
{
    QJsonObject json = line.ToJson();
    AddSupplierFields(db, line.SupplierID, mayView, json);
    return json;
}
