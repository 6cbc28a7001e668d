#include "server/db/schemadialect.h"

#include "server/db/tabletemplate.h"

#include <QStringList>

CSchemaDialect::~CSchemaDialect() = default;

namespace {

class CSqliteSchemaDialect final : public CSchemaDialect
{
public:
    QString ColumnDefinition(const CDatabaseTableColumn &column) const override
    {
        return column.SqlDefinition();
    }

    QString CreateTable(const CDatabaseTableTemplate &table, bool multiLine) const override
    {
        const QString separator = multiLine ? QStringLiteral("\r\n") : QStringLiteral(" ");
        QStringList columns;
        columns.reserve(table.Columns.size());
        for (const CDatabaseTableColumn &column : table.Columns)
            columns.append(ColumnDefinition(column));
        return QStringLiteral("CREATE TABLE [") + table.Name + QStringLiteral("] ") + separator + QStringLiteral("(")
               + separator + columns.join(QStringLiteral(",") + separator) + separator + QStringLiteral(");")
               + separator;
    }

    QString CreateUniqueIndex(const CDatabaseTableTemplate &table) const override
    {
        if (table.UniqueKey.isEmpty())
            return QString();
        return QStringLiteral("CREATE UNIQUE INDEX [") + table.Name + QStringLiteral("_Key] ON [") + table.Name
               + QStringLiteral("] ([") + table.UniqueKey.join(QStringLiteral("], [")) + QStringLiteral("])");
    }

    QString ColumnProbe(const QString &table, const QString &column) const override
    {
        return QStringLiteral("SELECT [%1] FROM [%2] WHERE 1 = 0").arg(column, table);
    }

    QString AddColumn(const QString &table, const CDatabaseTableColumn &column) const override
    {
        return QStringLiteral("ALTER TABLE [%1] ADD COLUMN ").arg(table) + ColumnDefinition(column);
    }

    QString RenameColumn(const QString &table, const QString &oldName, const QString &newName) const override
    {
        return QStringLiteral("ALTER TABLE [%1] RENAME COLUMN [%2] TO [%3]").arg(table, oldName, newName);
    }

    QString RenameTable(const QString &oldName, const QString &newName) const override
    {
        return QStringLiteral("ALTER TABLE [%1] RENAME TO [%2]").arg(oldName, newName);
    }

    QString DropUniqueIndex(const QString &table) const override
    {
        return QStringLiteral("DROP INDEX IF EXISTS [%1_Key]").arg(table);
    }

    QString DropTable(const QString &table) const override
    {
        return QStringLiteral("DROP TABLE [%1]").arg(table);
    }

    QString ReadTableVersion(const QString &versionTable) const override
    {
        return QStringLiteral("SELECT MAX([Version]) FROM [%1] WHERE [TableName] = ?").arg(versionTable);
    }

    QString InsertVersionRow(const QString &versionTable) const override
    {
        return QStringLiteral("INSERT INTO %1 ([TableName], [Version], [Description], [DateApplied]) "
                              "VALUES (?, ?, ?, ?)")
            .arg(versionTable);
    }

    QString RenameVersionRows(const QString &versionTable) const override
    {
        return QStringLiteral("UPDATE %1 SET [TableName] = ? WHERE [TableName] = ?").arg(versionTable);
    }

    QString DeleteVersionRows(const QString &versionTable) const override
    {
        return QStringLiteral("DELETE FROM [%1] WHERE [TableName] = ?").arg(versionTable);
    }

    QString CountRowsWithWord(const QString &table, const QString &column) const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);
    }

    QString ReplaceWord(const QString &table, const QString &column, bool keepGroupsWithNewWord,
                        const QString &newWord) const override
    {
        QString extra;
        if (keepGroupsWithNewWord) {
            extra = QStringLiteral(" AND GroupName NOT IN (SELECT GroupName FROM %1 WHERE %2 = '%3')")
                        .arg(table, column, newWord);
        }
        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column) + extra;
    }

    QString DeleteRowsWithWord(const QString &table, const QString &column) const override
    {
        return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column);
    }

    QString CountLegacyAttributesOfKind() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM VL_Attributes WHERE OwnerTable = ? AND OwnerID IS NOT NULL");
    }

    QString GroupsFromCategories(const QString &groupTable) const override
    {
        return QStringLiteral(
                   "INSERT INTO %1 (ID, Name, Description, DateAdded) SELECT C.CategoryID, "
                   "COALESCE(C.CategoryName, C.CategoryID), COALESCE(C.CategoryDescription, ''), "
                   "COALESCE(C.CategoryDateAdded, ?) FROM VL_Categories C WHERE C.CategoryID IN "
                   "(SELECT A.CategoryID FROM VL_Attributes A WHERE A.OwnerTable = ? AND A.OwnerID IS NOT NULL) "
                   "AND C.CategoryID NOT IN (SELECT G.ID FROM %1 G)")
            .arg(groupTable);
    }

    QString MoveLegacyAttributes(const QString &targetTable, const QString &ownerColumn,
                                 const QString &groupTable) const override
    {
        return QStringLiteral(
                   "INSERT INTO %1 (ID, %2, GroupID, Name, Value, Description, DateAdded) SELECT A.ID, A.OwnerID, "
                   "CASE WHEN A.CategoryID IN (SELECT G.ID FROM %3 G) THEN A.CategoryID ELSE '' END, A.Name, "
                   "COALESCE(A.Value, ''), COALESCE(A.Description, ''), COALESCE(A.DateAdded, ?) "
                   "FROM VL_Attributes A WHERE A.OwnerTable = ? AND A.OwnerID IS NOT NULL "
                   "AND A.ID NOT IN (SELECT N.ID FROM %1 N)")
            .arg(targetTable, ownerColumn, groupTable);
    }

    QString DeleteMovedLegacyAttributes(const QString &targetTable, const QString &ownerColumn) const override
    {
        // Only rows whose content stands in the target table go: a legacy row whose ID was
        // taken there by another attribute was not copied and must stay.
        return QStringLiteral(
                   "DELETE FROM VL_Attributes WHERE OwnerTable = ? AND OwnerID IS NOT NULL AND EXISTS "
                   "(SELECT 1 FROM %1 N WHERE N.ID = VL_Attributes.ID AND N.%2 = VL_Attributes.OwnerID "
                   "AND N.Name = VL_Attributes.Name AND N.Value = COALESCE(VL_Attributes.Value, '') "
                   "AND N.Description = COALESCE(VL_Attributes.Description, ''))")
            .arg(targetTable, ownerColumn);
    }

    QString CountLegacyAttributes() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM VL_Attributes");
    }

    QString SuppliersFromOrderedManufacturers() const override
    {
        return QStringLiteral(
            "INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, "
            "M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN "
            "(SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)");
    }
};

} // namespace

const CSchemaDialect &SqliteSchemaDialect()
{
    static const CSqliteSchemaDialect dialect;
    return dialect;
}

const CSchemaDialect &SchemaDialectFor(const QString &driverName)
{
    // Until another dialect is added every driver gets the bracket-quoted texts, which
    // SQLite (and SQL Server) understand.
    Q_UNUSED(driverName);
    return SqliteSchemaDialect();
}
