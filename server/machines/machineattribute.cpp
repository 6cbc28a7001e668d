/*
 * Stores the attributes of machines and the attribute names that machine groups prescribe, and
 * decides whether a machine has a wanted value. Rows for display are read joined with their
 * group's name, while the matching reads bare names and values into hashes keyed by lower-cased
 * name, which MachineMeetsAttribute then looks up. Group names reach machines in two directions:
 * AddGroupAttributes fills one machine from its group, and AddToGroupMachines spreads one name
 * over a group's machines. Both build their rows with HandedOn and run inside HandOnAsOneUnit, so
 * a failure leaves no partial result.
 */
#include "server/machines/machineattribute.h"

#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"

#include <QUuid>

namespace {

const QString KeyGroup = QStringLiteral("group");
const QString MachinesTable = QStringLiteral("machines");
const QString MachineGroupsTable = QStringLiteral("machineGroups");
// An owner's attributes are read whole; this bounds what one owner can make the server read.
constexpr int MaxOwnerRows = 100000;

// The LEFT JOIN keeps attributes that have no group. The group's name must stay the last column,
// since ReadRow takes it from the position just after the columns of the field table.
const QString SelectJoined =
    QStringLiteral("SELECT A.ID, A.MachineID, A.Name, A.Value, A.Description, A.DateAdded, A.GroupID, G.Name "
                   "FROM VL_MachineAttributes A LEFT JOIN VL_MachineAttributeGroups G ON G.ID = A.GroupID");

// No group is stored as NULL.
QVariant BoundGroup(const CDBRecord_MachineAttribute &record)
{
    return record.GroupID.isEmpty() ? QVariant() : QVariant(record.GroupID);
}

// A handed-on attribute: the name (and description) without a value or group.
CDBRecord_MachineAttribute HandedOn(const QString &machineId, const QString &name, const QString &description,
                                    const QString &dateAdded)
{
    CDBRecord_MachineAttribute attribute;
    attribute.ID = NewId();
    attribute.OwnerTable = MachinesTable;
    attribute.OwnerID = machineId;
    attribute.Name = name;
    attribute.Description = description;
    attribute.DateAdded = dateAdded;
    return attribute;
}

// Runs the inserts of one hand-on as one unit; count is how many they added, 0 when they
// failed and added nothing. Done, or Error with the text.
template <typename Inserts>
int HandOnAsOneUnit(IDatabaseConnection &db, int &count, QString &error, Inserts inserts)
{
    // The inserts count into a local, so a unit that fails on its third insert, with added at 2,
    // leaves the caller's count at the 0 it was set to beforehand.
    int added = 0;
    const int result = RunAsOneUnit(db, error, [&] { return inserts(added); });
    if (result != DBResult::Done)
        return DBResult::Error;
    count = added;
    return DBResult::Done;
}

// Puts the rows' values under their names: column name, then value.
void MapRows(const CDBQueryResult &rows, int row, int nameColumn, CMachineAttributeMap &map)
{
    // Inserting replaces the value of a key already there: rows "Color " = "Red" and "color" =
    // "Blue" leave one entry, "color" with "Blue". The value keeps its case, so a comparison has
    // to fold it.
    map.insert(RowText(rows, row, nameColumn).trimmed().toLower(), RowText(rows, row, nameColumn + 1).trimmed());
}

} // namespace

bool MachineMeetsAttribute(const CMachineAttributeMap *machine, const QString &name, const QString &value)
{
    const QString wanted = value.trimmed();
    // This comes before the null check, so a machine without a single attribute still meets a
    // requirement with an empty value.
    if (wanted.isEmpty())
        return true;
    if (!machine)
        return false;
    // The name is folded exactly as MapRows folds its keys; the two must stay alike or lookups
    // miss. A wanted " Color" with "RED " thus meets a stored "color" with "Red".
    const auto found = machine->constFind(name.trimmed().toLower());
    return found != machine->cend() && found->toLower() == wanted.toLower();
}

bool CDBAccess_MachineAttributes::AllByMachine(IDatabaseConnection &db, CMachineAttributeMaps &out, QString &error)
{
    out.clear();
    const CDBQueryResult rows = db.Exec(QStringLiteral("SELECT MachineID, Name, Value FROM VL_MachineAttributes"));
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    // The machine's map is created by its first row, so a machine without attributes has no entry
    // in out at all.
    for (int row = 0; row < rows.Rows.size(); ++row)
        MapRows(rows, row, 1, out[RowText(rows, row, 0)]);
    return true;
}

bool CDBAccess_MachineAttributes::NameValuesOfMachine(IDatabaseConnection &db, const QString &machineId,
                                                      CMachineAttributeMap &out, QString &error)
{
    out.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT Name, Value FROM VL_MachineAttributes WHERE MachineID = ?"),
                {BindText(machineId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        MapRows(rows, row, 0, out);
    return true;
}

CDBFieldTable<CDBRecord_MachineAttribute> CDBRecord_MachineAttribute::BindFields()
{
    // Binding through BoundGroup turns an empty group ID into NULL, which keeps "no group" in a
    // single form in the table.
    CDBMember<R> group = Bind(QStringLiteral("GroupID"), &R::GroupID);
    group.Computed = &BoundGroup;
    return OwnedFieldTable<R>(QStringLiteral("VL_MachineAttributes"),
                              {&R::Name, &R::Value, &R::Description, group, Bind("group", &R::GroupName)});
}

bool CDBRecord_MachineAttribute::FromJson(const QJsonObject &json, CDBRecord_MachineAttribute &out, QString &error)
{
    CDBRecord_MachineAttribute read;
    if (!Fields().FromJson(json, read, error))
        return false;
    // Also collapses inner runs of spaces: "  Paint   shop " becomes "Paint shop".
    read.GroupName = read.GroupName.simplified();
    // Recorded apart from the name, because an empty GroupName alone cannot tell a key sent with
    // empty text from a key that was not sent.
    read.GroupGiven = json.contains(KeyGroup);
    out = read;
    return true;
}

bool CDBRecord_MachineAttribute::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}

CDBRecord_MachineAttribute CDBRecord_MachineAttribute::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_MachineAttribute record = Fields().ReadRow(result, row);
    // SelectedCount is the index just past the table's own columns, where SelectJoined puts
    // G.Name.
    record.GroupName = RowText(result, row, Fields().SelectedCount());
    // A group ID whose group row is gone joins to a NULL name, read as empty text, so the record
    // is presented as having no group. Passing such a record on to Update then stores NULL in
    // place of the old ID.
    if (record.GroupName.isEmpty())
        record.GroupID.clear();
    return record;
}

int CDBAccess_MachineAttributes::Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
{
    return db.Exec(SelectJoined + QStringLiteral(" WHERE A.ID = ?"), {BindText(id)})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_MachineAttributes::GetByName(IDatabaseConnection &db, const QString &machineId, const QString &name,
                                           Record &out, QString &error)
{
    // Only the given name is trimmed; the stored name is compared as it stands apart from case, so
    // this relies on names being stored trimmed.
    return db
        .Exec(SelectJoined + QStringLiteral(" WHERE A.MachineID = ? AND LOWER(A.Name) = LOWER(?)"),
              {BindText(machineId), BindText(name.trimmed())})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_MachineAttributes::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                             QList<Record> &out, QString &error)
{
    out.clear();
    if (!Record::OwnerTables().contains(ownerTable))
        return DBResult::Done;
    // COALESCE sorts attributes without a group first on every database; a bare NULL would come
    // first on SQLite but last on PostgreSQL. The plain name and the ID settle ties, so the order
    // stays the same from read to read.
    return db
        .Exec(SelectJoined
                  + QStringLiteral(" WHERE A.MachineID = ? ORDER BY LOWER(COALESCE(G.Name, '')), LOWER(A.Name), "
                                   "A.Name, A.ID"),
              {BindText(ownerId)})
        .ReadAll(out, MaxOwnerRows, &Record::ReadRow, error);
}

int CDBAccess_MachineAttributes::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    const auto &fields = Record::Fields();
    // The lookup by ID runs first and its result decides whether the insert is made. It does not
    // look at names, so a caller that must avoid a second attribute of the same name has to check
    // beforehand, as AddGroupAttributes does.
    return DBAccess::InsertWhenAbsent(ExistsById(db, "VL_MachineAttributes", record.ID, error), db, fields.InsertSql,
                                      fields.InsertValues(record), error);
}

int CDBAccess_MachineAttributes::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    const auto &fields = Record::Fields();
    return DBAccess::WriteWhenPresent(ExistsById(db, "VL_MachineAttributes", record.ID, error), db, fields.UpdateSql,
                                      fields.UpdateValues(record), error);
}

int CDBAccess_MachineAttributes::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    return DeleteById(db, "VL_MachineAttributes", id, error);
}

int CDBAccess_MachineAttributes::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                               const QString &ownerId, QString &error)
{
    // The statement knows only the ID, so without this check another kind of owner with the same
    // ID would lose a machine's attributes.
    if (!Record::OwnerTables().contains(ownerTable))
        return DBResult::Done;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_MachineAttributes WHERE MachineID = ?"),
                         {BindText(ownerId)}, error);
}

int CDBAccess_MachineAttributes::ClearGroup(IDatabaseConnection &db, const QString &groupId, QString &error)
{
    return ExecStatement(
        db, DescribedTable(QStringLiteral("VL_MachineAttributes")).DetachStatement(QStringLiteral("GroupID")),
        {BindText(groupId)}, error);
}

int CDBAccess_MachineAttributes::AddGroupAttributes(IDatabaseConnection &db, const QString &machineId,
                                                    const QString &groupId, const QString &dateAdded, int &count,
                                                    QString &error)
{
    count = 0;
    if (groupId.isEmpty())
        return DBResult::Done;
    return HandOnAsOneUnit(db, count, error, [&](int &added) {
        QList<CDBRecord_MachineGroupAttribute> names;
        if (CDBAccess_MachineGroupAttributes::ListByOwner(db, MachineGroupsTable, groupId, names, error)
            != DBResult::Done)
            return int(DBResult::Error);
        for (const CDBRecord_MachineGroupAttribute &name : names) {
            Record existing;
            // The lookup also sees what this loop has inserted so far: if the group lists "Size"
            // and "size" and the machine has neither, the first is added, the second is found, and
            // added ends at 1.
            const int found = GetByName(db, machineId, name.Name, existing, error);
            if (found == DBResult::Done)
                continue;
            // Only a clear NotFound may lead to an insert; a failed lookup ends the unit instead
            // of being taken for a missing name.
            if (found != DBResult::NotFound)
                return int(DBResult::Error);
            if (Insert(db, HandedOn(machineId, name.Name, name.Description, dateAdded), error) != DBResult::Done)
                return int(DBResult::Error);
            ++added;
        }
        return int(DBResult::Done);
    });
}

int CDBAccess_MachineAttributes::AddToGroupMachines(IDatabaseConnection &db, const QString &groupId,
                                                    const QString &name, const QString &description,
                                                    const QString &dateAdded, int &count, QString &error)
{
    count = 0;
    const QString trimmed = name.trimmed();
    // An empty name or group is answered as done with a count of 0, so no nameless attributes are
    // created.
    if (groupId.isEmpty() || trimmed.isEmpty())
        return DBResult::Done;
    return HandOnAsOneUnit(db, count, error, [&](int &added) {
        // One statement picks the machines to fill, and its rows are held before the first insert.
        // In a group of 5 machines where 2 already have "color", asking for "Color" selects 3, and
        // count becomes 3.
        const CDBQueryResult lacking =
            db.Exec(QStringLiteral("SELECT M.ID FROM VL_Machines M WHERE M.GroupID = ? AND NOT EXISTS (SELECT 1 FROM "
                                   "VL_MachineAttributes A WHERE A.MachineID = M.ID AND LOWER(A.Name) = LOWER(?)) "
                                   "ORDER BY M.ID"),
                    {BindText(groupId), BindText(trimmed)});
        if (!lacking.Ok) {
            error = lacking.Error;
            return int(DBResult::Error);
        }
        for (int row = 0; row < lacking.Rows.size(); ++row) {
            if (Insert(db, HandedOn(RowText(lacking, row, 0), trimmed, description, dateAdded), error)
                != DBResult::Done)
                return int(DBResult::Error);
            ++added;
        }
        return int(DBResult::Done);
    });
}

CDBFieldTable<CDBRecord_MachineGroupAttribute> CDBRecord_MachineGroupAttribute::BindFields()
{
    // There is no value field: the group prescribes names and descriptions, and each machine fills
    // in its own value later.
    return OwnedFieldTable<R>(QStringLiteral("VL_MachineGroupAttributes"), {&R::Name, &R::Description});
}

bool CDBRecord_MachineGroupAttribute::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}

int CDBAccess_MachineGroupAttributes::GetByName(IDatabaseConnection &db, const QString &groupId, const QString &name,
                                                Record &out, QString &error)
{
    const auto &fields = Record::Fields();
    // The column list comes from the field table, so the selected columns keep the order in which
    // ReadRow expects them.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_MachineGroupAttributes WHERE GroupID = ? AND LOWER(Name) = LOWER(?)")
                  .arg(fields.Columns),
              {BindText(groupId), BindText(name.trimmed())})
        .ReadFirst(out, &Record::ReadRow, error);
}
