/*
 * Keeps the attributes people put on assemblies in the table VL_JobAttributes, and checks them
 * before they are written. Validate lets through an assembly's attribute and refuses a job's,
 * because a job's list is collated from its assemblies. The record does not carry its kind to the
 * statements here: callers pass it beside the record, and it narrows most reads and writes. Exists
 * answers for an ID within one kind, and Update and Delete hand its answer to the shared write
 * helper, so Exists decides what they treat as present.
 */
#include "server/machines/jobattribute.h"

#include "server/db/tables.h"
#include "server/db/validators.h"

namespace {

// The order counts: GetByName appends Kind to this list and reads it by position, so a column
// added here moves it.
const QString Columns = QStringLiteral("ID, AssemblyID, Name, Value, DateAdded");
const QString AssembliesTable = QStringLiteral("assemblies");
const QString JobsTable = QStringLiteral("jobs");

} // namespace

const CDBFieldTable<CDBRecord_JobAttribute> &CDBRecord_JobAttribute::Fields()
{
    using R = CDBRecord_JobAttribute;
    // Built once, on the first call. The column AssemblyID fills OwnerID; OwnerTable and From are
    // bound as well, though no statement here names a column for either.
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_JobAttributes")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("ownerTable", &R::OwnerTable),
                                            Bind("AssemblyID", &R::OwnerID),
                                            Bind("Name", &R::Name),
                                            Bind("Value", &R::Value),
                                            Bind("from", &R::From),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}

const QStringList &CDBRecord_JobAttribute::OwnerTables()
{
    static const QStringList &tables = DescribedTable(Fields().Table).Owner.Tables;
    return tables;
}

// Stops at the first check that fails and leaves its text in error. The owner is settled before
// the values, so a wrong owner is reported even when the name is empty too.
bool CDBRecord_JobAttribute::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), 200, error))
        return false;
    // Asked before the general test below, which would refuse a job as well but without saying
    // where its attributes are to be changed.
    if (OwnerTable == JobsTable) {
        error = QStringLiteral("A job has no attributes of its own: its list is what its assemblies ask, collated. "
                               "Change them on the assemblies.");
        return false;
    }
    if (OwnerTable != AssembliesTable) {
        error = DescribedTable(Fields().Table).Owner.Refusal;
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), 200, error) && ValidateValues(error);
}

bool CDBRecord_JobAttribute::ValidateValues(QString &error) const
{
    // A name of blanks alone counts as none: Insert and Update trim what they store, so it would
    // end up as an empty name.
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

// An ID stored under another kind is NotFound here, the same as one that is not there at all.
int CDBAccess_JobAttributes::Exists(IDatabaseConnection &db, const QString &kind, const QString &id, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM VL_JobAttributes WHERE ID = ? AND Kind = ?"),
                {BindText(id), kind});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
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

// Finds an assembly's attribute by name across all kinds, and reports the kind it has. Both sides
// are trimmed and lowered, so " Colour " finds a stored "colour". The statement sets no order: if
// several names match, which one comes back is not fixed.
int CDBAccess_JobAttributes::GetByName(IDatabaseConnection &db, const QString &assemblyId, const QString &name,
                                       Record &out, QString &kind, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1, Kind FROM VL_JobAttributes WHERE AssemblyID = ? AND LOWER(TRIM(Name)) = ?")
                    .arg(Columns),
                {BindText(assemblyId), BindText(name.trimmed().toLower())});
    const int found = result.ReadFirst(out, &Record::ReadRow, error);
    // The five names in Columns take positions 0 to 4, so Kind is at 5. Unless a row was read, the
    // caller's kind stays as it was.
    if (found == DBResult::Done)
        kind = RowText(result, 0, 5);
    return found;
}

// Sorts without regard to case first; Name and then ID settle ties, so names that differ only in
// case, or not at all, keep a fixed order.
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

// The ID is looked up without the kind, unlike in Update and Delete: an ID used under one kind is
// taken for the others too. Name and value are stored trimmed.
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

// Changes the name and value alone. The owner, the kind and the date added stay as inserted,
// whatever the record holds.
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

// Takes no kind, so an assembly's attributes of every kind go in one statement, with no look-up
// before it.
int CDBAccess_JobAttributes::DeleteByAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_JobAttributes WHERE AssemblyID = ?"),
                         {BindText(assemblyId)}, error);
}
