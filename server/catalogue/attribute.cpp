/*
 * Keeps the free attributes of parts and products in two tables that share one record type and
 * differ in name and owner column. Calls that know the owner choose the table from its collection
 * key. Calls that know just an attribute's ID go through Get, which tries the part table and then
 * the product table; Update and Delete then write to the table of the record it found. Writes hand
 * the result code of that lookup to the DBAccess helpers along with the statement.
 * AddCategoryAttributes builds on ListByOwner and Insert to copy names between parts.
 */
#include "server/catalogue/attribute.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

const QString KeyGroupId = QStringLiteral("groupId");
// Owner keys are compared exactly, so "Parts" matches neither constant and is treated as an owner
// without attributes.
const QString PartsTable = QStringLiteral("parts");
const QString ProductsTable = QStringLiteral("products");

using PartAttributes = CDBOwnedAccess<CDBTable_PartAttributes>;
using ProductAttributes = CDBOwnedAccess<CDBTable_ProductAttributes>;

// Runs step with the access of the owner collection's table; answers otherwise when the
// collection has no attributes.
template <typename Step>
int ForOwnerTable(const QString &ownerTable, int otherwise, Step step)
{
    // The step is a generic lambda compiled once for each access type, so whatever it calls must
    // exist on both.
    if (ownerTable == PartsTable)
        return step(PartAttributes());
    if (ownerTable == ProductsTable)
        return step(ProductAttributes());
    return otherwise;
}

// The table an attribute of the collection is kept in; the part attributes' for any other.
const CDBFieldTable<CDBRecord_Attribute> &FieldsFor(const QString &ownerTable)
{
    // Update and Delete also come here when their lookup found nothing and the owner key is still
    // empty. The fallback gives them a valid layout to build arguments from, while the lookup's
    // code goes along to the write helper.
    return ownerTable == ProductsTable ? CDBTable_ProductAttributes::Fields() : CDBTable_PartAttributes::Fields();
}

bool NameSortsBefore(const QString &a, const QString &b)
{
    // Ignoring case first puts "apple" before "Banana"; a plain comparison would put the capital B
    // first.
    const int blind = a.compare(b, Qt::CaseInsensitive);
    if (blind != 0)
        return blind < 0;
    // Names that differ in case alone still get a fixed order, so the sort result does not depend
    // on the input order.
    return a < b;
}

// The part attributes' and the product attributes' tables differ only in their owner.
CDBFieldTable<CDBRecord_Attribute> AttributeFieldTable(const QString &table)
{
    using R = CDBRecord_Attribute;
    return OwnedFieldTable<R>(table, {&R::GroupID, &R::Name, &R::Value, &R::Description});
}

} // namespace

const CDBFieldTable<CDBRecord_Attribute> &CDBRecord_Attribute::Fields()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const CDBFieldTable<CDBRecord_Attribute> table = AttributeFieldTable(QStringLiteral("VL_PartAttributes"));
    return table;
}

const CDBOwnerColumns &CDBRecord_Attribute::Owner()
{
    // Taken from the union of both tables, so the record's checks accept either owner kind; the
    // two table types below answer with their own single owner instead.
    static const CDBOwnerColumns &owner = DescribedUnion(QStringLiteral("attributes")).Owner;
    return owner;
}

const CDBOwnerColumns &CDBTable_PartAttributes::Owner()
{
    return Description().Owner;
}

const CDBFieldTable<CDBRecord_Attribute> &CDBTable_ProductAttributes::Fields()
{
    static const CDBFieldTable<CDBRecord_Attribute> table = AttributeFieldTable(QStringLiteral("VL_ProductAttributes"));
    return table;
}

const CDBOwnerColumns &CDBTable_ProductAttributes::Owner()
{
    return Description().Owner;
}

bool CDBRecord_Attribute::Validate(QString &error) const
{
    // The identity check comes first and a failure there skips the value checks, so error keeps
    // the first problem found.
    return CheckOwnedIdentity(Fields(), Owner(), *this, error) && ValidateValues(error);
}

bool CDBRecord_Attribute::ValidateValues(QString &error) const
{
    // The group ID has its own length check against the catalogue's ID limit, reached once the
    // other values have passed.
    return CheckOwnedValues(Fields(), Owner(), *this, error, {KeyGroupId})
           && CheckMaxLength(GroupID, QStringLiteral("Group ID"), CatalogueLimits::Id, error);
}

CDBRecord_Attribute CDBRecord_Attribute::ReadRow(const CDBQueryResult &result, int row, const QString &ownerTable)
{
    CDBRecord_Attribute attribute = FieldsFor(ownerTable).ReadRow(result, row);
    // The owner key is no column, so the row cannot supply it. The key given must be the one whose
    // table was queried, since it also chose the layout the row was read with.
    attribute.OwnerTable = ownerTable;
    return attribute;
}

QString AttributeGroupKeyFor(const QString &ownerTable)
{
    const CDBTableDescription *table = DescribedUnion(QStringLiteral("attributes")).TableOf(ownerTable);
    // Both lookups may come back null, for an unknown owner key or a table without a group
    // reference; either way the result is empty.
    const CDBReference *group = table ? table->FindReference(QStringLiteral("GroupID")) : nullptr;
    return group ? group->Collection : QString();
}

std::optional<CDBAttributeTables> CDBAccess_Attributes::TablesFor(const QString &ownerTable)
{
    const CDBTableDescription *table = DescribedUnion(QStringLiteral("attributes")).TableOf(ownerTable);
    if (!table)
        return std::nullopt;
    // A table without a group reference still gives a value here, with GroupTable empty; nullopt
    // is kept for an unknown owner key.
    const CDBReference *group = table->FindReference(QStringLiteral("GroupID"));
    return CDBAttributeTables{table->Name(), table->Owner.IdColumn, group ? group->Table : QString()};
}

int CDBAccess_Attributes::NoAttributesError(const QString &ownerTable, QString &error)
{
    error = QStringLiteral("records of \"%1\" have no attributes").arg(ownerTable);
    return DBResult::Error;
}

int CDBAccess_Attributes::Get(IDatabaseConnection &db, const QString &id, CDBRecord_Attribute &out, QString &error)
{
    const int found = PartAttributes::Get(db, id, out, error);
    // Just NotFound moves on to the product table. A database error in the part table is returned
    // at once, so it is never reported as a missing attribute.
    return found == DBResult::NotFound ? ProductAttributes::Get(db, id, out, error) : found;
}

int CDBAccess_Attributes::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      QList<CDBRecord_Attribute> &out, QString &error)
{
    // Cleared before the table is chosen, so an owner without attributes yields Done with an empty
    // list and not the caller's old entries.
    out.clear();
    return ForOwnerTable(ownerTable, DBResult::Done,
                         [&](auto access) { return access.ListByOwner(db, ownerTable, ownerId, out, error); });
}

int CDBAccess_Attributes::Insert(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error)
{
    // This has to precede FieldsFor, which falls back to the part layout: without it a record of
    // an unknown owner kind would head for the part table.
    if (!TablesFor(record.OwnerTable))
        return NoAttributesError(record.OwnerTable, error);
    // IDs are unique across both tables.
    CDBRecord_Attribute existing;
    // Looks in both tables, because a key within one table cannot notice the same ID in the other.
    const int found = Get(db, record.ID, existing, error);
    const CDBFieldTable<CDBRecord_Attribute> &fields = FieldsFor(record.OwnerTable);
    return DBAccess::InsertWhenAbsent(found, db, fields.InsertSql, fields.InsertValues(record), error);
}

int CDBAccess_Attributes::Update(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error)
{
    CDBRecord_Attribute stored;
    const int found = Get(db, record.ID, stored, error);
    // The stored attribute's table: an attribute never moves to another owner.
    const CDBFieldTable<CDBRecord_Attribute> &fields = FieldsFor(stored.OwnerTable);
    // The owner table in the caller's record is not consulted: with the ID of a product attribute
    // and "parts" as its owner table, the write still goes to the product table.
    return DBAccess::WriteWhenPresent(found, db, fields.UpdateSql, fields.UpdateValues(record), error);
}

int CDBAccess_Attributes::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_Attribute stored;
    const int found = Get(db, id, stored, error);
    const CDBFieldTable<CDBRecord_Attribute> &fields = FieldsFor(stored.OwnerTable);
    // Table and column names cannot be bound as parameters, so they come from the fixed layout;
    // the ID is bound.
    return DBAccess::WriteWhenPresent(found, db,
                                      QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(fields.Table, fields.KeyColumn),
                                      {BindText(id)}, error);
}

int CDBAccess_Attributes::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        QString &error)
{
    return ForOwnerTable(ownerTable, DBResult::Done,
                         [&](auto access) { return access.DeleteByOwner(db, ownerTable, ownerId, error); });
}

int CDBAccess_Attributes::DeleteByOwners(IDatabaseConnection &db, const QString &ownerTable,
                                         const QStringList &ownerIds, QString &error)
{
    return ForOwnerTable(ownerTable, DBResult::Done,
                         [&](auto access) { return access.DeleteByOwners(db, ownerTable, ownerIds, error); });
}

int CDBAccess_Attributes::ClearGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                                     QString &error)
{
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    // Owner kinds without attributes have nothing to detach, so this counts as done and not as an
    // error.
    if (!tables)
        return DBResult::Done;
    return ExecStatement(db, DescribedTable(tables->AttributeTable).DetachStatement(QStringLiteral("GroupID")),
                         {BindText(groupId)}, error);
}

int CDBAccess_Attributes::DistinctNames(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                                        QStringList &names, QString &error)
{
    names.clear();
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    if (!tables)
        return DBResult::Done;
    // An empty group ID drops the filter, so it means every group and cannot ask for the ungrouped
    // attributes alone.
    const CDBQueryResult result =
        groupId.isEmpty()
            ? db.Exec(QStringLiteral("SELECT DISTINCT Name FROM %1").arg(tables->AttributeTable))
            : db.Exec(QStringLiteral("SELECT DISTINCT Name FROM %1 WHERE GroupID = ?").arg(tables->AttributeTable),
                      {BindText(groupId)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    // DISTINCT removes exact repeats; trimming and folding catch the rest. Rows " Color", "color"
    // and "Size" give "Color" and "Size", the spelling being that of whichever row came first.
    QSet<QString> seen;
    for (int row = 0; row < result.Rows.size(); ++row) {
        const QString name = RowText(result, row, 0).trimmed();
        if (name.isEmpty())
            continue;
        const QString folded = name.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(name);
    }
    std::sort(names.begin(), names.end(), NameSortsBefore);
    return DBResult::Done;
}

int CDBAccess_Attributes::AddCategoryAttributes(IDatabaseConnection &db, const QString &partId,
                                                const QString &categoryId, const QString &dateAdded, int &count,
                                                QString &error)
{
    count = 0;
    // Without this, parts stored with an empty category would be treated as sharing one.
    if (categoryId.isEmpty())
        return DBResult::Done;
    // The order decides which row supplies a name's spelling and group. Of two "Voltage" rows in
    // different groups, the one with the smaller DateAdded comes first and wins, then the smaller
    // ID.
    const CDBQueryResult others =
        db.Exec(QStringLiteral("SELECT A.Name, A.GroupID FROM VL_PartAttributes A WHERE A.PartID <> ? AND A.PartID IN "
                               "(SELECT P.PartID FROM VL_Parts P WHERE P.CategoryID = ?) "
                               "ORDER BY LOWER(A.Name), A.Name, A.DateAdded, A.ID"),
                {BindText(partId), BindText(categoryId)});
    if (!others.Ok) {
        error = others.Error;
        return DBResult::Error;
    }
    QList<CDBRecord_Attribute> own;
    if (ListByOwner(db, PartsTable, partId, own, error) != DBResult::Done)
        return DBResult::Error;
    QSet<QString> names;
    // Folded exactly as the candidates are below, so the part's own " Weight " blocks another
    // part's "weight".
    for (const CDBRecord_Attribute &attribute : std::as_const(own))
        names.insert(attribute.Name.trimmed().toLower());

    for (int row = 0; row < others.Rows.size(); ++row) {
        const QString name = RowText(others, row, 0).trimmed();
        const QString folded = name.toLower();
        if (name.isEmpty() || names.contains(folded))
            continue;
        // Remembered at once so later rows of the same name are skipped. If the part has "size"
        // and the others give "Color", "color" and "Size", one attribute is added and count is 1.
        names.insert(folded);
        CDBRecord_Attribute attribute;
        attribute.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        attribute.OwnerTable = PartsTable;
        attribute.OwnerID = partId;
        // The group can be carried over as it is, since both attributes belong to parts and so use
        // the same group table.
        attribute.GroupID = RowText(others, row, 1);
        attribute.Name = name;
        attribute.Value = QStringLiteral("");
        attribute.Description = QStringLiteral("");
        attribute.DateAdded = dateAdded;
        if (Insert(db, attribute, error) != DBResult::Done)
            return DBResult::Error;
        // Raised after a successful insert, so on a failure count tells how many attributes were
        // already added.
        ++count;
    }
    return DBResult::Done;
}
