#include "server/catalogue/attributegroup.h"

namespace {

const QString GroupOrder = QStringLiteral("LOWER(Name), Name, ID");

QStringList GroupSearchColumns()
{
    return {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")};
}

} // namespace

int CDBAccess_AttributeGroups::Get(IDatabaseConnection &db, const QString &table, const QString &id,
                                   CDBNamedEntry &out, QString &error)
{
    return CatalogueAccess::GetRecord(
        db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(CDBNamedEntry::Columns, table), id, out, error);
}

int CDBAccess_AttributeGroups::List(IDatabaseConnection &db, const QString &table, QList<CDBNamedEntry> &out,
                                    QString &error, int limit)
{
    return CatalogueAccess::ListRecords(
        db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(CDBNamedEntry::Columns, table, GroupOrder), out,
        error, limit);
}

int CDBAccess_AttributeGroups::Search(IDatabaseConnection &db, const QString &table, const QString &search,
                                      int limit, QList<CDBNamedEntry> &out, int &total, QString &error)
{
    return CatalogueAccess::SearchRecordPage(db, CDBNamedEntry::Columns, table, GroupSearchColumns(), GroupOrder,
                                             search, limit, out, total, error);
}

int CDBAccess_AttributeGroups::Insert(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record,
                                      QString &error)
{
    CDBNamedEntry existing;
    const int found = Get(db, table, record.ID, existing, error);
    return CatalogueAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO %2 (%1) VALUES (?, ?, ?, ?)").arg(CDBNamedEntry::Columns, table),
        {BindText(record.ID), BindText(record.Name), BindText(record.Description), BindText(record.DateAdded)},
        error);
}

int CDBAccess_AttributeGroups::Update(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record,
                                      QString &error)
{
    CDBNamedEntry existing;
    const int found = Get(db, table, record.ID, existing, error);
    return CatalogueAccess::WriteWhenPresent(
        found, db, QStringLiteral("UPDATE %1 SET Name = ?, Description = ? WHERE ID = ?").arg(table),
        {BindText(record.Name), BindText(record.Description), BindText(record.ID)}, error);
}

int CDBAccess_AttributeGroups::Delete(IDatabaseConnection &db, const QString &table, const QString &id,
                                      QString &error)
{
    CDBNamedEntry existing;
    const int found = Get(db, table, id, existing, error);
    return CatalogueAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table),
                                             {BindText(id)}, error);
}
