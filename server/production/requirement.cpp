/*
 * Holds the checks and statements for what an assembly template asks for: machine attributes,
 * machine models and waste. Requirements travel in two steps, from parts into a template and from
 * the template into the required attributes of an assembly, and both steps add what is missing
 * without changing what is there. Names within a template are matched by SameText over the listed
 * rows, not by SQL. The reload from parts opens a transaction; the other copies and the delete
 * hooks do not, so a caller that needs their writes to stand or fall together must hold one.
 */
#include "server/production/requirement.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"
#include "server/db/validators.h"
#include "server/production/hours.h"
#include "server/production/jobattribute.h"

#include <QSet>
#include <QUuid>

namespace {

// The owner word for requirements that belong to a part. It has to equal the stored text, or the
// lists and deletes by part find nothing.
const QString RequirementPartsTable = QStringLiteral("parts");
// Shared by the owner, waste type and material IDs, so changing it moves all three limits.
constexpr int RequirementIdLimit = 200;

// The ID and owner-collection checks of a new row; the type checks what it names before the
// owner's ID.
template <typename R>
bool CheckIdentity(const R &record, QString &error)
{
    return CheckIdAndOwnerTable(R::Fields(), R::Owner(), record, error);
}

// The hours' refusal names the time that fails.
bool CheckHours(const QString &hours, const QString &label, QString &error)
{
    if (IsValidHours(hours))
        return true;
    error = QStringLiteral("%1 must be a number of hours such as 2 or 0.25.").arg(label);
    return false;
}

// The owner's first row, in list order, whose text field is SameText with text.
template <typename Access, typename R>
int FirstSame(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString R::*field,
              const QString &text, R &out, QString &error)
{
    // Compared here and not in SQL, so that case is folded by the same SameText as in the copying
    // code. The owner's whole list is read for one lookup; when several rows match, the first
    // listed wins, and out is untouched when none does.
    QList<R> rows;
    if (Access::ListByOwner(db, ownerTable, ownerId, rows, error) != DBResult::Done)
        return DBResult::Error;
    for (const R &row : rows) {
        if (SameText(row.*field, text)) {
            out = row;
            return DBResult::Done;
        }
    }
    return DBResult::NotFound;
}

} // namespace

// " Laser" and "laser" are the same, but spaces inside a text count. Two blank texts are the same
// too, so a caller matching names has to rule out blank ones itself.
bool SameText(const QString &a, const QString &b)
{
    return a.trimmed().toLower() == b.trimmed().toLower();
}

// A name "Power" with the value "5 kW" gives "Power = 5 kW"; a blank value gives "Power" alone.
QString RequirementText(const CDBRecord_MachineRequirement &requirement)
{
    const QString name = requirement.Name.trimmed();
    const QString value = requirement.Value.trimmed();
    return value.isEmpty() ? name : QStringLiteral("%1 = %2").arg(name, value);
}

CDBFieldTable<CDBRecord_MachineRequirement> CDBRecord_MachineRequirement::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_MachineRequirements"), {&R::Name, &R::Value});
}

bool CDBRecord_MachineRequirement::ValidateValues(QString &error) const
{
    // Only the name is required. A blank value is allowed, and such a requirement is shown by its
    // name alone.
    if (Name.trimmed().isEmpty()) {
        error = QStringLiteral("Say which attribute the machine must have.");
        return false;
    }
    return CheckMaxLength(Name, QStringLiteral("Attribute"), 200, error)
           && CheckMaxLength(Value, QStringLiteral("Value"), 2048, error);
}

CDBFieldTable<CDBRecord_TemplateMachine> CDBRecord_TemplateMachine::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_TemplateMachines"),
                              {&R::MachineModel, &R::SetupHours, &R::RunHours, &R::TeardownHours, &R::Notes});
}

bool CDBRecord_TemplateMachine::Validate(QString &error) const
{
    if (!CheckIdentity(*this, error))
        return false;
    if (MachineModel.trimmed().isEmpty()) {
        error = QStringLiteral("Choose the machine model.");
        return false;
    }
    // The values come last and through ValidateValues, so a new row and a change are held to the
    // same rules for hours and notes.
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), RequirementIdLimit, error)
           && CheckMaxLength(MachineModel, QStringLiteral("Machine model"), 200, error) && ValidateValues(error);
}

bool CDBRecord_TemplateMachine::ValidateValues(QString &error) const
{
    // The label opens the refusal, so a bad run time reads "Run time must be a number of hours
    // such as 2 or 0.25." When several times are bad, the first in this order is named.
    return CheckHours(SetupHours, QStringLiteral("Setup time"), error)
           && CheckHours(RunHours, QStringLiteral("Run time"), error)
           && CheckHours(TeardownHours, QStringLiteral("Teardown time"), error)
           && CheckMaxLength(Notes, QStringLiteral("Notes"), 2048, error);
}

CDBFieldTable<CDBRecord_TemplateWaste> CDBRecord_TemplateWaste::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_TemplateWaste"),
                              {&R::WasteTypeID, &R::PartID, &R::Quantity, &R::Notes});
}

bool CDBRecord_TemplateWaste::Validate(QString &error) const
{
    if (!CheckIdentity(*this, error))
        return false;
    if (WasteTypeID.isEmpty()) {
        error = QStringLiteral("Choose the waste type.");
        return false;
    }
    // The material gets a length check only, so a line without one is valid. ClearPart depends on
    // that: it leaves lines with an empty material behind, and they must still pass when they are
    // changed.
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), RequirementIdLimit, error)
           && CheckNameText(WasteTypeID, QStringLiteral("Waste type"), RequirementIdLimit, error)
           && CheckMaxLength(PartID, QStringLiteral("Material"), RequirementIdLimit, error) && ValidateValues(error);
}

bool CDBRecord_TemplateWaste::ValidateValues(QString &error) const
{
    return CheckLineQuantity(Quantity, error) && CheckMaxLength(Notes, QStringLiteral("Notes"), 2048, error);
}

CDatabaseTableTemplate CDBAccess_MachineRequirements::TableTemplate()
{
    return MachineRequirementsTableTemplate();
}

int CDBAccess_MachineRequirements::GetByName(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                             const QString &name, Record &out, QString &error)
{
    return FirstSame<CDBAccess_MachineRequirements>(db, ownerTable, ownerId, &Record::Name, name, out, error);
}

// The part's own requirements go, while template waste lines that named it stay and lose only
// their material. A failure in the second step does not undo the first.
bool CDBAccess_MachineRequirements::OnPartDeleted(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return DeleteByOwner(db, RequirementPartsTable, partId, error) == DBResult::Done
           && CDBAccess_TemplateWaste::ClearPart(db, partId, error) == DBResult::Done;
}

bool CDBAccess_MachineRequirements::OnPartsDeleted(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    // ClearParts answers with a bool where ClearPart gives a DBResult code, hence the one
    // comparison.
    return DeleteByOwners(db, RequirementPartsTable, partIds, error) == DBResult::Done
           && CDBAccess_TemplateWaste::ClearParts(db, partIds, error);
}

int CDBAccess_MachineRequirements::CopyPartToTemplate(IDatabaseConnection &db, const QString &templateId,
                                                      const QString &partId, const QString &dateAdded, int &count,
                                                      QString &error)
{
    count = 0;
    // Nothing to copy from or to is no failure: Done with a count of 0.
    if (templateId.isEmpty() || partId.isEmpty())
        return DBResult::Done;
    QList<Record> target;
    QList<Record> source;
    if (ListByOwner(db, TableKey::AssemblyTemplates, templateId, target, error) != DBResult::Done
        || ListByOwner(db, RequirementPartsTable, partId, source, error) != DBResult::Done)
        return DBResult::Error;
    bool failed = false;
    // Without a conflicts list, a part's value that differs from the template's is passed over
    // silently, so no label is needed. On a failure count still holds the rows inserted before it,
    // and taking those back is up to the caller.
    count = CopyMissingRequirements(db, templateId, source, QString(), dateAdded, target, nullptr, failed, error);
    return failed ? DBResult::Error : DBResult::Done;
}

// Writes each template requirement as an attribute of the kind Required on the assembly. It stops
// at the first failure, with the earlier attributes already inserted and counted.
int CDBAccess_MachineRequirements::CopyTemplateToAssembly(IDatabaseConnection &db, const QString &templateId,
                                                          const QString &assemblyId, const QString &dateAdded,
                                                          int &count, QString &error)
{
    count = 0;
    if (templateId.isEmpty() || assemblyId.isEmpty())
        return DBResult::Done;
    QList<Record> requirements;
    if (ListByOwner(db, TableKey::AssemblyTemplates, templateId, requirements, error) != DBResult::Done)
        return DBResult::Error;
    for (const Record &requirement : requirements) {
        CDBRecord_JobAttribute existing;
        QString kind;
        // Asked of the database for each requirement, so the attributes inserted earlier in this
        // loop are seen as well. The kind that comes back is not looked at: an attribute found
        // under the name keeps its value and stops the copy, whatever its kind.
        const int found = CDBAccess_JobAttributes::GetByName(db, assemblyId, requirement.Name, existing, kind, error);
        if (found == DBResult::Done)
            continue;
        if (found != DBResult::NotFound)
            return DBResult::Error;
        CDBRecord_JobAttribute attribute;
        attribute.ID = NewId();
        attribute.OwnerTable = TableKey::Assemblies;
        attribute.OwnerID = assemblyId;
        attribute.Name = requirement.Name.trimmed();
        attribute.Value = requirement.Value.trimmed();
        attribute.DateAdded = dateAdded;
        if (CDBAccess_JobAttributes::Insert(db, JobAttributeKind::Required, attribute, error) != DBResult::Done)
            return DBResult::Error;
        ++count;
    }
    return DBResult::Done;
}

CDatabaseTableTemplate CDBAccess_TemplateMachines::TableTemplate()
{
    return TemplateMachinesTableTemplate();
}

int CDBAccess_TemplateMachines::GetByModel(IDatabaseConnection &db, const QString &templateId, const QString &model,
                                           Record &out, QString &error)
{
    return FirstSame<CDBAccess_TemplateMachines>(db, TableKey::AssemblyTemplates, templateId, &Record::MachineModel,
                                                 model, out, error);
}

bool CDBAccess_TemplateMachines::ListModels(IDatabaseConnection &db, const QString &templateId, QStringList &models,
                                            QString &error)
{
    // Cleared before the read, so that a failed list does not leave the caller with old models.
    models.clear();
    QList<Record> rows;
    if (ListByOwner(db, TableKey::AssemblyTemplates, templateId, rows, error) != DBResult::Done)
        return false;
    for (const Record &row : rows)
        models.append(row.MachineModel.trimmed());
    return true;
}

// Clears the three kinds of rows a template owns: requirements, machines and waste. Each delete
// runs only when the one before it succeeded, and false can mean that some are already gone.
bool CDBAccess_TemplateMachines::OnTemplateDeleted(IDatabaseConnection &db, const QString &templateId, QString &error)
{
    return CDBAccess_MachineRequirements::DeleteByOwner(db, TableKey::AssemblyTemplates, templateId, error)
               == DBResult::Done
           && DeleteByOwner(db, TableKey::AssemblyTemplates, templateId, error) == DBResult::Done
           && CDBAccess_TemplateWaste::DeleteByOwner(db, TableKey::AssemblyTemplates, templateId, error)
                  == DBResult::Done;
}

CDatabaseTableTemplate CDBAccess_TemplateWaste::TableTemplate()
{
    return TemplateWasteTableTemplate();
}

int CDBAccess_TemplateWaste::GetByKey(IDatabaseConnection &db, const QString &templateId, const QString &wasteTypeId,
                                      const QString &partId, Record &out, QString &error)
{
    // The three IDs are compared as they are, without the trimming and case folding that names
    // get. The column list comes from the record's field table, to go with ReadRow.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_TemplateWaste WHERE TemplateID = ? AND WasteTypeID = ? AND PartID = ?")
                  .arg(Record::Fields().Columns),
              {BindText(templateId), BindText(wasteTypeId), BindText(partId)})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_TemplateWaste::DeleteByWasteType(IDatabaseConnection &db, const QString &wasteTypeId, QString &error)
{
    return DeleteWhere(db, QStringLiteral("WasteTypeID"), wasteTypeId, error);
}

// Empties the material and keeps the line. The column is set to '' and not NULL because GetByKey
// compares it with =, which a NULL never matches.
int CDBAccess_TemplateWaste::ClearPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_TemplateWaste SET PartID = '' WHERE PartID = ?"),
                         {BindText(partId)}, error);
}

bool CDBAccess_TemplateWaste::ClearParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    // K is the key list the statement counts on WriteOverKeys to supply, so one UPDATE covers all
    // the parts.
    return WriteOverKeys(db,
                         QStringLiteral("UPDATE VL_TemplateWaste SET PartID = '' WHERE PartID IN (SELECT Key FROM K)"),
                         partIds, {}, error);
}

// Inserts what target lacks, in source order. target must hold the template's requirements on
// entry and grows with each insert, so calls for several parts can share one list, and the first
// to name an attribute sets its value. conflicts may be null. failed sets a broken insert apart
// from a plain count of 0; the count returned with it is what was inserted before the break.
int CopyMissingRequirements(IDatabaseConnection &db, const QString &templateId,
                            const QList<CDBRecord_MachineRequirement> &source, const QString &label,
                            const QString &dateAdded, QList<CDBRecord_MachineRequirement> &target,
                            QStringList *conflicts, bool &failed, QString &error)
{
    failed = false;
    int count = 0;
    for (const CDBRecord_MachineRequirement &asked : source) {
        const QString name = asked.Name.trimmed();
        // A blank name says nothing to look for and would match any other blank one, so it is
        // passed over uncounted.
        if (name.isEmpty())
            continue;
        // Points into target, so it is used only before the append below, which may move the
        // list's elements.
        const CDBRecord_MachineRequirement *had = nullptr;
        for (const CDBRecord_MachineRequirement &requirement : target) {
            if (SameText(requirement.Name, name)) {
                had = &requirement;
                break;
            }
        }
        if (had) {
            const QString askedValue = asked.Value.trimmed();
            const QString hadValue = had->Value.trimmed();
            // A conflict needs a value on both sides. "10 kW" asked against "5 kW" is reported; "5
            // KW" against "5 kW", or a blank on either side, is not. The template's value stays in
            // each case, even when it is the blank one.
            if (conflicts && !askedValue.isEmpty() && !hadValue.isEmpty() && !SameText(askedValue, hadValue))
                conflicts->append(QStringLiteral("%1: %2 asks %3, the template has %4.")
                                      .arg(had->Name.trimmed(), label, askedValue, hadValue));
            continue;
        }
        CDBRecord_MachineRequirement added;
        added.ID = NewId();
        added.OwnerTable = TableKey::AssemblyTemplates;
        added.OwnerID = templateId;
        added.Name = name;
        added.Value = asked.Value.trimmed();
        added.DateAdded = dateAdded;
        if (CDBAccess_MachineRequirements::Insert(db, added, error) != DBResult::Done) {
            failed = true;
            return count;
        }
        // Keeps the list in step with the table. Without it, a second requirement of the same
        // name, from this source or the next part's, would be inserted again.
        target.append(added);
        ++count;
    }
    return count;
}

// The name is for sentences only, so a failed query is not reported: it is treated like a part
// that is missing or has no name, with the ID to fall back on.
QString PartNameOf(IDatabaseConnection &db, const QString &partId)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT Name FROM VL_Parts WHERE PartID = ?"), {BindText(partId)});
    const QString name = result.Ok && !result.Rows.isEmpty() ? RowText(result, 0, 0) : QString();
    return NameOrId(name, partId);
}

// Gathers the parts whose requirements bear on a template: the part it makes first, then those of
// its lines by name. ReloadFromParts depends on this order, because the earlier part's value wins.
// name and partId are set only when the template is found.
int TemplateNameAndParts(IDatabaseConnection &db, const QString &templateId, QString &name, QString &partId,
                         QStringList &partIds, QString &error)
{
    partIds.clear();
    const CDBQueryResult found =
        db.Exec(QStringLiteral("SELECT Name, PartID FROM VL_AssemblyTemplates WHERE ID = ?"), {BindText(templateId)});
    if (!found.Ok) {
        error = found.Error;
        return DBResult::Error;
    }
    if (found.Rows.isEmpty())
        return DBResult::NotFound;
    name = RowText(found, 0, 0);
    partId = RowText(found, 0, 1);
    // The part's name is read in a subquery because an inner join would drop a line whose part is
    // gone. PartID as the second key fixes the order of parts with equal names.
    const CDBQueryResult lines =
        db.Exec(QStringLiteral(
                    "SELECT T.PartID FROM VL_AssemblyTemplateParts T WHERE T.TemplateID = ? ORDER BY LOWER((SELECT "
                    "P.Name FROM VL_Parts P WHERE P.PartID = T.PartID)), T.PartID"),
                {BindText(templateId)});
    if (!lines.Ok) {
        error = lines.Error;
        return DBResult::Error;
    }
    if (!partId.isEmpty())
        partIds.append(partId);
    for (int row = 0; row < lines.Rows.size(); ++row) {
        const QString line = RowText(lines, row, 0);
        // The part made may also stand among the lines, and a part may come up twice. A template
        // making A with lines A, B and C gives A, B, C, so no part's requirements are read twice.
        if (!line.isEmpty() && !partIds.contains(line))
            partIds.append(line);
    }
    return DBResult::Done;
}

bool CDBAccess_MachineRequirements::ListNotAskedByParts(IDatabaseConnection &db, const QString &templateId,
                                                        QStringList &texts, QString &error)
{
    texts.clear();
    QString name;
    QString partId;
    QStringList partIds;
    const int found = TemplateNameAndParts(db, templateId, name, partId, partIds, error);
    // A template that is not there has nothing to list, so this is a success with empty texts;
    // ReloadFromParts passes the same NotFound on to its caller.
    if (found == DBResult::NotFound)
        return true;
    if (found != DBResult::Done)
        return false;
    QList<Record> requirements;
    if (ListByOwner(db, TableKey::AssemblyTemplates, templateId, requirements, error) != DBResult::Done)
        return false;
    // Holds the names that any of the parts asks for, folded as SameText folds them, so each
    // requirement takes one lookup. Values do not count: a template's "Power = 5" is left out of
    // the list when a part asks for "Power = 10".
    QSet<QString> asked;
    for (const QString &part : partIds) {
        QList<Record> ofPart;
        if (ListByOwner(db, RequirementPartsTable, part, ofPart, error) != DBResult::Done)
            return false;
        for (const Record &requirement : ofPart)
            asked.insert(requirement.Name.trimmed().toLower());
    }
    for (const Record &requirement : requirements) {
        if (!asked.contains(requirement.Name.trimmed().toLower()))
            texts.append(RequirementText(requirement));
    }
    return true;
}

// Merges the requirements of the template's parts into the template. Existing ones are neither
// changed nor removed, so running it again with nothing changed adds nothing, though it reports
// the same conflicts with the template's values.
int CDBAccess_MachineRequirements::ReloadFromParts(IDatabaseConnection &db, const QString &templateId,
                                                   const QString &dateAdded, int &added, QStringList &conflicts,
                                                   QString &error)
{
    added = 0;
    conflicts.clear();
    QString name;
    QString partId;
    QStringList partIds;
    const int found = TemplateNameAndParts(db, templateId, name, partId, partIds, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(DBResult::NotFound) : int(DBResult::Error);
    // One transaction of its own (or the caller's): a failure part-way adds nothing.
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return DBResult::Error;
    }
    // One list for all the parts, so that each part is compared with what earlier ones added. If
    // the template has no "Power", part A asks 5 and part B then asks 10, the template gets 5 and
    // the conflict reads "Power: B asks 10, the template has 5."
    QList<Record> target;
    if (ListByOwner(db, TableKey::AssemblyTemplates, templateId, target, error) != DBResult::Done)
        return DBResult::Error;
    int count = 0;
    QStringList listed;
    for (const QString &part : partIds) {
        QList<Record> source;
        if (ListByOwner(db, RequirementPartsTable, part, source, error) != DBResult::Done)
            return DBResult::Error;
        if (source.isEmpty())
            continue;
        bool failed = false;
        count += CopyMissingRequirements(db, templateId, source, PartNameOf(db, part), dateAdded, target, &listed,
                                         failed, error);
        if (failed)
            return DBResult::Error;
    }
    if (!transaction.Commit()) {
        error = QStringLiteral("storing it: %1").arg(transaction.Reason());
        return DBResult::Error;
    }
    // Handed out only after the commit. A return before this point leaves added at 0 and conflicts
    // empty, so the caller is not told of rows that were not kept.
    added = count;
    conflicts = listed;
    return DBResult::Done;
}
