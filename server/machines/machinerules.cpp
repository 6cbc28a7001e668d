/*
 * Decides whether an attribute of a machine or machine group may be stored, and settles the group
 * it is filed under. The uniqueness checks look up an attribute of the same name on the same owner
 * and hand the outcome to one shared template, which turns it into go on, 409 or 500.
 * ensureMachineAttributeGroup changes the attribute it is given, so it has to run before that
 * attribute is written. giveAttributeToGroupMachines passes a group's attribute on to its machines
 * and answers nothing. A database failure puts its detail in the log, while the client gets a
 * general text.
 */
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

const QString MachineNotStored = QStringLiteral("The attribute could not be stored.");
// The first group in list order whose name, simplified, is the given (simplified) name
// without regard to case. Every group's name is read: a name's blanks and letter case are
// matched here, as the statement's LOWER() would not fold every letter.
int FindGroupByName(IDatabaseConnection &db, const QString &name, CDBRecord_MachineAttributeGroup &out, QString &error)
{
    // Sorting by name and then by ID keeps the choice stable when several groups differ only in
    // blanks or letter case: the first in this order is taken.
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT ID, Name FROM VL_MachineAttributeGroups ORDER BY "
                                                         "LOWER(Name), Name, ID"));
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        const QString groupName = result.Value(row, 1).toString();
        // simplified() also folds runs of inner blanks, so a stored "Safety   Data" matches a
        // given "safety data".
        if (groupName.simplified().compare(name, Qt::CaseInsensitive) == 0) {
            out.ID = result.Value(row, 0).toString();
            out.Name = groupName;
            return DBResult::Done;
        }
    }
    return DBResult::NotFound;
}

// Returns the refusal along with the logging, so a caller can end with a single return statement.
CRuleResponse MachineFailAfterWarning(const QString &warning)
{
    qCWarning(lcMachines).noquote() << warning;
    return CRuleAnswer::Error(500, MachineNotStored);
}

// The answer to a look-up of an attribute of the same name on the same owner.
template <typename R>
CRuleResponse UniqueAnswer(int found, const R &record, const R &existing, const QString &ownerNoun,
                           const QString &error)
{
    // Finding the record itself is no clash. Without the ID comparison, saving an attribute again
    // under its own name would be refused.
    if (found == DBResult::NotFound || (found == DBResult::Done && existing.ID == record.ID))
        return std::nullopt;
    // The refusal quotes the stored spelling, which may differ in letter case from the one sent.
    if (found == DBResult::Done)
        return CRuleAnswer::Error(
            409, QStringLiteral("%1 already has an attribute called %2.").arg(ownerNoun, existing.Name));
    return MachineFailAfterWarning(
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
    QString error;
    // Without a group name in the JSON the ID decides, and the name is only filled in from the
    // stored group.
    if (!attribute.GroupGiven) {
        // No ID means no group, so a name left in the record is cleared to agree with it.
        if (attribute.GroupID.isEmpty()) {
            attribute.GroupName.clear();
            return std::nullopt;
        }
        CDBRecord_MachineAttributeGroup group;
        const int found = Groups::Get(db, attribute.GroupID, group, error);
        if (found == DBResult::NotFound)
            return CRuleAnswer::Error(400,
                                      QStringLiteral("There is no machine attribute group %1.").arg(attribute.GroupID));
        if (found != DBResult::Done)
            return MachineFailAfterWarning(
                QStringLiteral("reading the machine attribute groups failed: %1").arg(error));
        attribute.GroupName = group.Name;
        return std::nullopt;
    }

    // A given name outranks any ID in the record. Clearing the ID first means that an empty name
    // takes the attribute out of its group.
    attribute.GroupID.clear();
    if (attribute.GroupName.isEmpty())
        return std::nullopt;
    CDBRecord_MachineAttributeGroup found;
    const int named = FindGroupByName(db, attribute.GroupName, found, error);
    if (named == DBResult::Done) {
        // The stored spelling replaces the given one, so the record shows the group's name as it
        // really is.
        attribute.GroupID = found.ID;
        attribute.GroupName = found.Name;
        return std::nullopt;
    }
    // Only a clear NotFound may lead on to making a group. Going on after a failed read could add
    // a second group of the same name.
    if (named != DBResult::NotFound)
        return MachineFailAfterWarning(QStringLiteral("reading the machine attribute groups failed: %1").arg(error));
    CDBRecord_MachineAttributeGroup made;
    made.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    made.Name = attribute.GroupName;
    made.DateAdded = UtcNowSeconds();
    // The name has to pass the same kind of check as any record with a name and description; a
    // failure here is the client's, hence 400 and not 500.
    if (!ValidateNameDescription(made, error))
        return CRuleAnswer::Error(400, error);
    if (CDBAccess_AttributeGroups::Insert(db, CDBRecord_MachineAttributeGroup::Table, made, error) != DBResult::Done) {
        qCWarning(lcMachines).noquote()
            << QStringLiteral("adding the machine attribute group %1 failed: %2").arg(made.Name, error);
        return CRuleAnswer::Error(500, QStringLiteral("The group %1 could not be added.").arg(made.Name));
    }
    qCInfo(lcMachines).noquote()
        << QStringLiteral("machine attribute group %1 was made for an attribute filed under it").arg(made.Name);
    // Set only after the insert succeeded, so the attribute never points to a group that was not
    // written.
    attribute.GroupID = made.ID;
    return std::nullopt;
}

void giveAttributeToGroupMachines(IDatabaseConnection &db, const CDBRecord_MachineGroupAttribute &attribute)
{
    int count = 0;
    QString error;
    if (CDBAccess_MachineAttributes::AddToGroupMachines(db, attribute.OwnerID, attribute.Name, attribute.Description,
                                                        UtcNowSeconds(), count, error)
        != DBResult::Done) {
        qCWarning(lcMachines).noquote() << QStringLiteral(
                                               "giving the attribute %1 to the machines of group %2 failed: %3")
                                               .arg(attribute.Name, attribute.OwnerID, error);
        // The failure ends here: the caller gets no sign of it and cannot undo its own write
        // because of it.
        return;
    }
    // A count of 0 is normal, as when no machine of the group lacked the name, and is not logged.
    if (count > 0)
        qCInfo(lcMachines).noquote() << QStringLiteral("attribute %1 given to %2 machine(s) of group %3")
                                            .arg(attribute.Name, QString::number(count), attribute.OwnerID);
}
