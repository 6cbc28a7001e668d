/*
 * Reads and writes the attribute-group tables, which share one layout, with the table chosen by
 * name on each call. GroupFields turns the name into a field table holding the columns and
 * statements, and the DBAccess helpers run them. Insert, Update and Delete first look the ID up
 * with Get and pass its result code on with the write.
 */
#include "server/catalogue/attributegroup.h"

namespace {

// The field table of the named group table: one of the fixed kinds, or the layout over that
// name for any other.
CDBFieldTable<CDBNamedEntry> GroupFields(const QString &table)
{
    if (table == CDBRecord_PartAttributeGroup::Table)
        return CDBTable_AttributeGroups<CDBRecord_PartAttributeGroup>::Fields();
    if (table == CDBRecord_ProductAttributeGroup::Table)
        return CDBTable_AttributeGroups<CDBRecord_ProductAttributeGroup>::Fields();
    if (table == CDBRecord_MachineAttributeGroup::Table)
        return CDBTable_AttributeGroups<CDBRecord_MachineAttributeGroup>::Fields();
    // Any other name gets the shared layout built anew on each call. The name becomes part of the
    // SQL text, where it cannot be bound, so it must come from code and not from input.
    return CDBNamedEntry::Fields().ForTable(table);
}

using Groups = CDBTable_AttributeGroups<CDBRecord_PartAttributeGroup>;

} // namespace

int CDBAccess_AttributeGroups::Get(IDatabaseConnection &db, const QString &table, const QString &id, CDBNamedEntry &out,
                                   QString &error)
{
    const CDBFieldTable<CDBNamedEntry> fields = GroupFields(table);
    return DBAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(fields.Columns, fields.Table),
                               id, out, error);
}

int CDBAccess_AttributeGroups::List(IDatabaseConnection &db, const QString &table, QList<CDBNamedEntry> &out,
                                    QString &error, int limit)
{
    const CDBFieldTable<CDBNamedEntry> fields = GroupFields(table);
    // The order is taken from the part kind but fits each table, because the column names are the
    // same.
    return DBAccess::ListRecords(
        db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(fields.Columns, fields.Table, Groups::ListOrder()), out,
        error, limit);
}

int CDBAccess_AttributeGroups::Search(IDatabaseConnection &db, const QString &table, const QString &search, int limit,
                                      QList<CDBNamedEntry> &out, int &total, QString &error)
{
    const CDBFieldTable<CDBNamedEntry> fields = GroupFields(table);
    // The search text is handed over separately from the column and table names, which are fixed
    // texts.
    return DBAccess::SearchRecordPage(db, fields.Columns, fields.Table, Groups::SearchColumns(), Groups::ListOrder(),
                                      search, limit, out, total, error);
}

int CDBAccess_AttributeGroups::Insert(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record,
                                      QString &error)
{
    CDBNamedEntry existing;
    // Looks in the named table alone, so the same ID may exist in another kind's table, unlike
    // attribute IDs.
    const int found = Get(db, table, record.ID, existing, error);
    const CDBFieldTable<CDBNamedEntry> fields = GroupFields(table);
    return DBAccess::InsertWhenAbsent(found, db, fields.InsertSql, fields.InsertValues(record), error);
}

int CDBAccess_AttributeGroups::Update(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record,
                                      QString &error)
{
    CDBNamedEntry existing;
    // The stored group is read just for the result code; the values written come from the caller's
    // record.
    const int found = Get(db, table, record.ID, existing, error);
    const CDBFieldTable<CDBNamedEntry> fields = GroupFields(table);
    return DBAccess::WriteWhenPresent(found, db, fields.UpdateSql, fields.UpdateValues(record), error);
}

int CDBAccess_AttributeGroups::Delete(IDatabaseConnection &db, const QString &table, const QString &id, QString &error)
{
    CDBNamedEntry existing;
    const int found = Get(db, table, id, existing, error);
    // Uses the table name directly, as no column list is needed; the ID is the one bound value.
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table),
                                      {BindText(id)}, error);
}
