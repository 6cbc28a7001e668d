#include "server/machines/machinerules.h"

#include "server/catalogue/attributegroup.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/machine.h"
#include "server/machines/machineattribute.h"
#include "server/production/jobmachine.h"

#include <QUuid>

Q_LOGGING_CATEGORY(lcMachines, "vellart.machines")

namespace {

const QString NotStored = QStringLiteral("The attribute could not be stored.");
// The groups are read in one page and matched in memory.
constexpr int GroupLimit = 1000;

CRuleResponse FailAfterWarning(const QString &warning)
{
    qCWarning(lcMachines).noquote() << warning;
    return CRuleAnswer::Error(500, NotStored);
}

// The answer to a look-up of an attribute of the same name on the same owner.
template <typename R>
CRuleResponse UniqueAnswer(int found, const R &record, const R &existing, const QString &ownerNoun,
                           const QString &error)
{
    if (found == DBResult::NotFound || (found == DBResult::Done && existing.ID == record.ID))
        return std::nullopt;
    if (found == DBResult::Done)
        return CRuleAnswer::Error(
            409, QStringLiteral("%1 already has an attribute called %2.").arg(ownerNoun, existing.Name));
    return FailAfterWarning(
        QStringLiteral("looking for the attribute %1 of %2 failed: %3").arg(record.Name, record.OwnerID, error));
}

} // namespace

CRuleResponse checkMachineAttributeUnique(IDatabaseConnection &db, const CDBRecord_MachineAttribute &attribute,
                                          const QString &ownerNoun)
{
    CDBRecord_MachineAttribute existing;
    QString error;
    const int found = CDBAccess_MachineAttributes::GetByName(db, attribute.OwnerID, attribute.Name, existing, error);
    return UniqueAnswer(found, attribute, existing, ownerNoun, error);
}

CRuleResponse checkMachineGroupAttributeUnique(IDatabaseConnection &db,
                                               const CDBRecord_MachineGroupAttribute &attribute,
                                               const QString &ownerNoun)
{
    CDBRecord_MachineGroupAttribute existing;
    QString error;
    const int found =
        CDBAccess_MachineGroupAttributes::GetByName(db, attribute.OwnerID, attribute.Name, existing, error);
    return UniqueAnswer(found, attribute, existing, ownerNoun, error);
}

CRuleResponse ensureMachineAttributeGroup(IDatabaseConnection &db, CDBRecord_MachineAttribute &attribute)
{
    using Groups = CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>;
    QList<CDBRecord_MachineAttributeGroup> groups;
    QString error;
    if (Groups::List(db, groups, error, GroupLimit) != DBResult::Done)
        return FailAfterWarning(QStringLiteral("reading the machine attribute groups failed: %1").arg(error));

    if (attribute.GroupGiven) {
        attribute.GroupID.clear();
        if (attribute.GroupName.isEmpty())
            return std::nullopt;
        for (const CDBRecord_MachineAttributeGroup &group : groups) {
            if (group.Name.simplified().compare(attribute.GroupName, Qt::CaseInsensitive) == 0) {
                attribute.GroupID = group.ID;
                attribute.GroupName = group.Name;
                return std::nullopt;
            }
        }
        CDBRecord_MachineAttributeGroup made;
        made.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        made.Name = attribute.GroupName;
        made.DateAdded = utcNowText();
        if (!ValidateNameDescription(made, error))
            return CRuleAnswer::Error(400, error);
        if (CDBAccess_AttributeGroups::Insert(db, CDBRecord_MachineAttributeGroup::Table, made, error)
            != DBResult::Done) {
            qCWarning(lcMachines).noquote()
                << QStringLiteral("adding the machine attribute group %1 failed: %2").arg(made.Name, error);
            return CRuleAnswer::Error(500, QStringLiteral("The group %1 could not be added.").arg(made.Name));
        }
        qCInfo(lcMachines).noquote()
            << QStringLiteral("machine attribute group %1 was made for an attribute filed under it").arg(made.Name);
        attribute.GroupID = made.ID;
        return std::nullopt;
    }

    for (const CDBRecord_MachineAttributeGroup &group : groups) {
        if (group.ID == attribute.GroupID) {
            attribute.GroupName = group.Name;
            return std::nullopt;
        }
    }
    if (attribute.GroupID.isEmpty()) {
        attribute.GroupName.clear();
        return std::nullopt;
    }
    return CRuleAnswer::Error(400, QStringLiteral("There is no machine attribute group %1.").arg(attribute.GroupID));
}

void giveAttributeToGroupMachines(IDatabaseConnection &db, const CDBRecord_MachineGroupAttribute &attribute)
{
    int count = 0;
    QString error;
    if (CDBAccess_MachineAttributes::AddToGroupMachines(db, attribute.OwnerID, attribute.Name, attribute.Description,
                                                        utcNowText(), count, error)
        != DBResult::Done) {
        qCWarning(lcMachines).noquote() << QStringLiteral(
                                               "giving the attribute %1 to the machines of group %2 failed: %3")
                                               .arg(attribute.Name, attribute.OwnerID, error);
        return;
    }
    if (count > 0)
        qCInfo(lcMachines).noquote() << QStringLiteral("attribute %1 given to %2 machine(s) of group %3")
                                            .arg(attribute.Name, QString::number(count), attribute.OwnerID);
}
