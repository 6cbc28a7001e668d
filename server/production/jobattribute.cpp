/*
 * Stores the attributes that assemblies ask for, in two kinds, required and preferred, and works
 * out a job's list from them. A job has no rows of its own: CollatedJobAttributes reads its
 * assemblies in name order, reads their rows a kind at a time, feeds them to a collation and emits
 * merged entries that name their askers. Attribute names are compared trimmed and without letter
 * case, in the collation as in the look-up by name. The statements take the kind as a bound value,
 * and results are DBResult codes with the error text beside them.
 */
#include "server/production/jobattribute.h"

#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/tables.h"
#include "server/db/validators.h"

#include <QHash>

#include <algorithm>

namespace {

// GetByName selects Kind after these five columns and reads it at index 5, so a column added here
// moves that index.
const QString Columns = QStringLiteral("ID, AssemblyID, Name, Value, DateAdded");

// The attributes of one kind over the assemblies of a job, keyed by the lower-case trimmed
// name.
struct CAttributeCollation
{
    // Keys in the order they were first met. The hashes below have no order of their own, so the
    // output is walked by this list.
    QStringList keyOrder;
    // The spelling of the name that was met first, which is the one shown.
    QHash<QString, QString> displayNames;
    // The distinct values of a key, letter case aside, in the spelling and order first met.
    QHash<QString, QStringList> values;
    QHash<QString, QStringList> askersByValue; // key, line feed, lower-case value
    // Labels of the assemblies that ask for the attribute without giving a value.
    QHash<QString, QStringList> askersOfBareName;
};

// Adds one assembly's rows of one kind. The order of the calls matters: the first assembly sets
// the spelling of names and values, and askers are listed in call order. "Color" = "Red" from A
// and then "color" = "red" from B give one key "color", shown as "Color" with the value "Red" and
// the askers A and B.
void CollateAssemblyAttributes(CAttributeCollation &collation, const QList<CDBRecord_JobAttribute> &rows,
                               const QString &label)
{
    for (const CDBRecord_JobAttribute &row : rows) {
        const QString name = row.Name.trimmed();
        const QString key = name.toLower();
        if (!collation.displayNames.contains(key)) {
            collation.keyOrder.append(key);
            collation.displayNames.insert(key, name);
        }
        const QString value = row.Value.trimmed();
        // A row without a value is kept apart from the values, since where it ends up depends on
        // how many values the other assemblies give, known only once all are read.
        if (value.isEmpty()) {
            collation.askersOfBareName[key].append(label);
            continue;
        }
        QStringList &values = collation.values[key];
        const bool known = std::any_of(values.cbegin(), values.cend(),
                                       [&value](const QString &seen) { return seen.toLower() == value.toLower(); });
        if (!known)
            values.append(value);
        // EmitCollatedAttributes builds this same key to find the askers; if the two differed,
        // entries would come out with no askers.
        collation.askersByValue[key + QLatin1Char('\n') + value.toLower()].append(label);
    }
}

// Makes an entry that stands for several stored rows, so it gets no ID and no date of its own.
// With the jobs table as its owner, Validate refuses it, and it cannot be saved as if it were a
// row.
CDBRecord_JobAttribute CollatedEntry(const QString &jobId, const QString &name, const QString &value,
                                     const QStringList &askers)
{
    CDBRecord_JobAttribute entry;
    entry.OwnerTable = TableKey::Jobs;
    entry.OwnerID = jobId;
    entry.Name = name;
    entry.Value = value;
    entry.From = askers.join(QStringLiteral(", "));
    return entry;
}

// Makes one entry for a value, and one with an empty value where the bare askers cannot be joined
// to a single value. If A asks "Voltage" = "5V" and B just "Voltage", the result is "5V" from A,
// B. If C also asks "12V", there are three entries: "5V" from A, "12V" from C and an empty value
// from B.
QList<CDBRecord_JobAttribute> EmitCollatedAttributes(const CAttributeCollation &collation, const QString &jobId)
{
    QList<CDBRecord_JobAttribute> entries;
    for (const QString &key : collation.keyOrder) {
        const QString &name = collation.displayNames.value(key);
        const QStringList values = collation.values.value(key);
        const QStringList bare = collation.askersOfBareName.value(key);
        for (const QString &value : values) {
            QStringList askers = collation.askersByValue.value(key + QLatin1Char('\n') + value.toLower());
            // The assemblies that ask the name alone join its one value.
            if (values.size() == 1)
                askers += bare;
            entries.append(CollatedEntry(jobId, name, value, askers));
        }
        // Reached with no value at all or with several; with exactly one, the loop above has
        // already added the bare askers.
        if (values.size() != 1 && !bare.isEmpty())
            entries.append(CollatedEntry(jobId, name, QString(), bare));
    }
    // Entries of one name compare equal, so the sort has to be stable to keep their values in the
    // order met, with the empty value last.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CDBRecord_JobAttribute &a, const CDBRecord_JobAttribute &b) {
                         return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                     });
    return entries;
}

} // namespace

// From is part of the record's fields but has no column in the statements below; CollatedEntry
// fills it.
CDBFieldTable<CDBRecord_JobAttribute> CDBRecord_JobAttribute::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_JobAttributes"), {&R::Name, &R::Value, Bind("from", &R::From)});
}

bool CDBRecord_JobAttribute::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), 200, error))
        return false;
    // Asked before the general owner check, so that a job gets a text saying where to make the
    // change instead of the plain refusal.
    if (OwnerTable == TableKey::Jobs) {
        error = QStringLiteral("A job has no attributes of its own: its list is what its assemblies ask, collated. "
                               "Change them on the assemblies.");
        return false;
    }
    if (OwnerTable != TableKey::Assemblies) {
        error = Owner().Refusal;
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), 200, error) && ValidateValues(error);
}

// The checks that need neither ID nor owner; Validate ends with them. An empty name is refused,
// while an empty value has no such check, because it asks for the attribute by name alone.
bool CDBRecord_JobAttribute::ValidateValues(QString &error) const
{
    if (Name.trimmed().isEmpty()) {
        error = QStringLiteral("Choose the attribute.");
        return false;
    }
    return CheckMaxLength(Name, QStringLiteral("Attribute"), 200, error)
           && CheckMaxLength(Value, QStringLiteral("Value"), 2048, error);
}

CDatabaseTableTemplate CDBAccess_JobAttributes::TableTemplate()
{
    return JobAttributesTableTemplate();
}

// The kind is part of the match, so the ID of a preferred row is NotFound when asked as required.
// Update and Delete rely on this to leave rows of the other kind alone.
int CDBAccess_JobAttributes::Exists(IDatabaseConnection &db, const QString &kind, const QString &id, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM VL_JobAttributes WHERE ID = ? AND Kind = ?"),
                {BindText(id), kind});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    // COUNT gives one row even when nothing matches, so there is a first cell to read.
    return result.Value(0, 0).toInt() > 0 ? DBResult::Done : DBResult::NotFound;
}

int CDBAccess_JobAttributes::Get(IDatabaseConnection &db, const QString &kind, const QString &id, Record &out,
                                 QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_JobAttributes WHERE ID = ? AND Kind = ?").arg(Columns),
              {BindText(id), kind})
        .ReadFirst(out, &Record::ReadRow, error);
}

// Searches both kinds and tells in kind where the name was found; kind is left as it was when
// nothing is found or the read fails. The name is trimmed and lowered on both sides of the
// comparison, so " Color" finds "color".
int CDBAccess_JobAttributes::GetByName(IDatabaseConnection &db, const QString &assemblyId, const QString &name,
                                       Record &out, QString &kind, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1, Kind FROM VL_JobAttributes WHERE AssemblyID = ? AND LOWER(TRIM(Name)) = ?")
                    .arg(Columns),
                {BindText(assemblyId), BindText(name.trimmed().toLower())});
    const int found = result.ReadFirst(out, &Record::ReadRow, error);
    if (found == DBResult::Done)
        kind = RowText(result, 0, 5);
    return found;
}

int CDBAccess_JobAttributes::ListByAssembly(IDatabaseConnection &db, const QString &kind, const QString &assemblyId,
                                            QList<Record> &out, QString &error)
{
    // An assembly's attributes are few: each is a name a person put down.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_JobAttributes WHERE AssemblyID = ? AND Kind = ? ORDER BY LOWER(Name), "
                             "Name, ID")
                  .arg(Columns),
              {BindText(assemblyId), kind})
        .ReadAll(out, std::numeric_limits<int>::max(), &Record::ReadRow, error);
}

// Reads the rows of a whole job in one statement and groups them by assembly. An assembly without
// rows of this kind gets no entry in the map.
int CDBAccess_JobAttributes::ListByJob(IDatabaseConnection &db, const QString &kind, const QString &jobId,
                                       QHash<QString, QList<Record>> &byAssembly, QString &error)
{
    byAssembly.clear();
    QList<Record> rows;
    const int listed =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_JobAttributes WHERE Kind = ? AND AssemblyID IN (SELECT ID FROM "
                               "VL_Assemblies WHERE JobID = ?) ORDER BY AssemblyID, LOWER(Name), Name, ID")
                    .arg(Columns),
                {kind, BindText(jobId)})
            .ReadAll(rows, std::numeric_limits<int>::max(), &Record::ReadRow, error);
    // Appending in the order read keeps each assembly's rows sorted by name. The grouping runs
    // whatever the read returned, so look at the result before using the map.
    for (const Record &row : std::as_const(rows))
        byAssembly[row.OwnerID].append(row);
    return listed;
}

// The ID is looked up without the kind, unlike in Update: an ID already used by a row of the other
// kind counts as present too. Name and value are stored trimmed.
int CDBAccess_JobAttributes::Insert(IDatabaseConnection &db, const QString &kind, const Record &record, QString &error)
{
    return DBAccess::InsertWhenAbsent(
        ExistsById(db, "VL_JobAttributes", record.ID, error), db,
        QStringLiteral(
            "INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) VALUES (?, ?, ?, ?, "
            "?, ?)"),
        {BindText(record.ID), BindText(record.OwnerID), kind, BindText(record.Name.trimmed()),
         BindText(record.Value.trimmed()), BindText(record.DateAdded)},
        error);
}

// Changes the name and value alone; the assembly, the kind and the date added stay as they were
// inserted.
int CDBAccess_JobAttributes::Update(IDatabaseConnection &db, const QString &kind, const Record &record, QString &error)
{
    return DBAccess::WriteWhenPresent(
        Exists(db, kind, record.ID, error), db,
        QStringLiteral("UPDATE VL_JobAttributes SET Name = ?, Value = ? WHERE ID = ? AND Kind = ?"),
        {BindText(record.Name.trimmed()), BindText(record.Value.trimmed()), BindText(record.ID), kind}, error);
}

int CDBAccess_JobAttributes::Delete(IDatabaseConnection &db, const QString &kind, const QString &id, QString &error)
{
    return DBAccess::WriteWhenPresent(Exists(db, kind, id, error), db,
                                      QStringLiteral("DELETE FROM VL_JobAttributes WHERE ID = ? AND Kind = ?"),
                                      {BindText(id), kind}, error);
}

// Deletes rows of both kinds for many assemblies at once; K in the statement is the set of keys
// that WriteOverKeys supplies from the IDs.
int CDBAccess_JobAttributes::DeleteByAssemblies(IDatabaseConnection &db, const QStringList &assemblyIds, QString &error)
{
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_JobAttributes WHERE AssemblyID IN (SELECT Key FROM K)"),
                         assemblyIds, {}, error)
               ? DBResult::Done
               : DBResult::Error;
}

// Both kinds go; the overload below leaves the other kind in place.
int CDBAccess_JobAttributes::DeleteByAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_JobAttributes WHERE AssemblyID = ?"),
                         {BindText(assemblyId)}, error);
}

int CDBAccess_JobAttributes::DeleteByAssembly(IDatabaseConnection &db, const QString &kind, const QString &assemblyId,
                                              QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_JobAttributes WHERE AssemblyID = ? AND Kind = ?"),
                         {BindText(assemblyId), kind}, error);
}

// The order here becomes the order of askers in the collated list, with name and ID as
// tie-breakers so that it does not change between reads. An assembly without a name is labelled by
// its ID.
bool AssembliesOfJob(IDatabaseConnection &db, const QString &jobId, QList<CAssemblyLabel> &out, QString &error)
{
    out.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, Name FROM VL_Assemblies WHERE JobID = ? ORDER BY LOWER(Name), Name, ID"),
                {BindText(jobId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        const QString id = RowText(rows, row, 0);
        const QString name = RowText(rows, row, 1);
        out.append({id, NameOrId(name, id)});
    }
    return true;
}

// An assembly gets its own rows as stored, with nothing merged; any other owner table is taken to
// be a job. Both lists are emptied first, but a failure on the second read of an assembly can
// leave required filled, so use them only on true.
bool CollatedJobAttributes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_JobAttribute> &required, QList<CDBRecord_JobAttribute> &preferred,
                           QString &error)
{
    using Access = CDBAccess_JobAttributes;
    required.clear();
    preferred.clear();
    if (ownerTable == TableKey::Assemblies)
        return Access::ListByAssembly(db, JobAttributeKind::Required, ownerId, required, error) == DBResult::Done
               && Access::ListByAssembly(db, JobAttributeKind::Preferred, ownerId, preferred, error) == DBResult::Done;

    QList<CAssemblyLabel> assemblies;
    if (!AssembliesOfJob(db, ownerId, assemblies, error))
        return false;
    // All the assemblies' rows of a kind in one statement, not two statements an assembly (a job
    // of 2,000 assemblies: 4,000 round trips to a database server), collated in the assemblies'
    // order as before.
    QHash<QString, QList<CDBRecord_JobAttribute>> requiredOf;
    QHash<QString, QList<CDBRecord_JobAttribute>> preferredOf;
    if (Access::ListByJob(db, JobAttributeKind::Required, ownerId, requiredOf, error) != DBResult::Done
        || Access::ListByJob(db, JobAttributeKind::Preferred, ownerId, preferredOf, error) != DBResult::Done)
        return false;
    // One collation for each kind, so a name that is required by one assembly and preferred by
    // another appears in both lists and is not merged.
    CAttributeCollation requiredCollation;
    CAttributeCollation preferredCollation;
    // The walk follows the sorted assemblies, not the hashes, whose order is arbitrary. An
    // assembly missing from a hash yields an empty list and adds nothing.
    for (const CAssemblyLabel &assembly : assemblies) {
        CollateAssemblyAttributes(requiredCollation, requiredOf.value(assembly.id), assembly.label);
        CollateAssemblyAttributes(preferredCollation, preferredOf.value(assembly.id), assembly.label);
    }
    required = EmitCollatedAttributes(requiredCollation, ownerId);
    preferred = EmitCollatedAttributes(preferredCollation, ownerId);
    return true;
}
