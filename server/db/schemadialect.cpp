/*
 * Builds SQL text for creating tables, tracking their versions and moving old rows; nothing here
 * touches a connection, so the caller runs each text and binds its question marks.
 * CQuotingSchemaDialect holds the statements once and calls down to two virtual methods, Q for
 * names and ColumnDefinition for column texts, which the SQLite and PostgreSQL classes supply.
 * SchemaDialectFor picks the shared instance by driver name. The objects hold no state, but the
 * legacy attribute texts build on each other's results: groups first, then the copy, then the
 * delete.
 */
#include "server/db/schemadialect.h"

#include "server/db/tabletemplate.h"

#include <QStringList>

CSchemaDialect::~CSchemaDialect() = default;

namespace {

// The statements both dialects share; they differ in how a name is quoted and in the column
// texts.
class CQuotingSchemaDialect : public CSchemaDialect
{
public:
    QString CreateTable(const CDatabaseTableTemplate &table, bool multiLine) const override
    {
        // The separator also follows the closing semicolon, so texts can be joined directly. With
        // multiLine false, a table T ends in "); " and its columns are parted by a comma and a
        // blank.
        const QString separator = multiLine ? QStringLiteral("\r\n") : QStringLiteral(" ");
        QStringList columns;
        columns.reserve(table.Columns.size());
        for (const CDatabaseTableColumn &column : table.Columns)
            columns.append(ColumnDefinition(column));
        return QStringLiteral("CREATE TABLE ") + Q(table.Name) + QStringLiteral(" ") + separator + QStringLiteral("(")
               + separator + columns.join(QStringLiteral(",") + separator) + separator + QStringLiteral(");")
               + separator;
    }

    QString CreateUniqueIndex(const CDatabaseTableTemplate &table) const override
    {
        if (table.UniqueKey.isEmpty())
            return QString();
        QStringList keys;
        for (const QString &column : table.UniqueKey)
            keys.append(Q(column));
        // For a table T with key columns A and B, SQLite gets CREATE UNIQUE INDEX [T_Key] ON [T]
        // ([A], [B]). DropUniqueIndex builds the same name, so the _Key suffix must change in both
        // places.
        return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
            .arg(Q(table.Name + QStringLiteral("_Key")), Q(table.Name), keys.join(QStringLiteral(", ")));
    }

    QString ColumnProbe(const QString &table, const QString &column) const override
    {
        // The condition is never true, so no row is read, yet the database must still resolve both
        // names and fails on a missing column. Brackets matter in SQLite, which may take an
        // unknown double-quoted name for a string literal and let the probe succeed.
        return QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(Q(column), Q(table));
    }

    QString AddColumn(const QString &table, const CDatabaseTableColumn &column) const override
    {
        // The definition is joined on after arg(), so a percent sign in a default is not taken for
        // a place marker. SQLite refuses to add a primary key column this way, or a NOT NULL
        // column without a non-null default.
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN ").arg(Q(table)) + ColumnDefinition(column);
    }

    QString RenameColumn(const QString &table, const QString &oldName, const QString &newName) const override
    {
        return QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(Q(table), Q(oldName), Q(newName));
    }

    QString RenameTable(const QString &oldName, const QString &newName) const override
    {
        return QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(oldName), Q(newName));
    }

    // An index keeps its name when its table is renamed, so after RenameTable the old table name
    // must be passed here.
    QString DropUniqueIndex(const QString &table) const override
    {
        return QStringLiteral("DROP INDEX IF EXISTS %1").arg(Q(table + QStringLiteral("_Key")));
    }

    QString DropTable(const QString &table) const override { return QStringLiteral("DROP TABLE %1").arg(Q(table)); }

    QString ReadTableVersion(const QString &versionTable) const override
    {
        // MAX over no rows still yields one row, holding NULL: a table without a recorded version
        // shows as a NULL value, not as an empty result.
        return QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ?")
            .arg(Q(QStringLiteral("Version")), Q(versionTable), Q(QStringLiteral("TableName")));
    }

    QString InsertVersionRow(const QString &versionTable) const override
    {
        return QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
            .arg(versionTable, Q(QStringLiteral("TableName")), Q(QStringLiteral("Version")),
                 Q(QStringLiteral("Description")), Q(QStringLiteral("DateApplied")));
    }

    QString RenameVersionRows(const QString &versionTable) const override
    {
        const QString column = Q(QStringLiteral("TableName"));
        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(versionTable, column);
    }

    QString DeleteVersionRows(const QString &versionTable) const override
    {
        return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Q(versionTable), Q(QStringLiteral("TableName")));
    }

    QString CountRowsWithWord(const QString &table, const QString &column) const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);
    }

    QString ReplaceWord(const QString &table, const QString &column, bool keepGroupsWithNewWord,
                        const QString &newWord) const override
    {
        QString extra;
        // Example: a group with rows for both the old and the new word keeps both, since changing
        // the old one would give it the new word twice. newWord stands in the text as a literal,
        // so it must hold no apostrophe, and the bound values stay new word, old word.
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

    // The category's ID becomes the group's ID, which lets attributes keep their CategoryID as
    // GroupID. Categories already present as groups are skipped, so a second run adds none.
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

    // Run this after GroupsFromCategories: a CategoryID without a group in groupTable, or a NULL
    // one, becomes an empty GroupID. Rows whose ID is already in the target are passed over.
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

    // The COALESCE calls must mirror those of MoveLegacyAttributes. A NULL Value was stored as an
    // empty text, and comparing it without COALESCE would never be true, so the moved row would
    // stay behind.
    QString DeleteMovedLegacyAttributes(const QString &targetTable, const QString &ownerColumn) const override
    {
        // Only rows whose content stands in the target table go: a legacy row whose ID was
        // taken there by another attribute was not copied and must stay.
        return QStringLiteral("DELETE FROM VL_Attributes WHERE OwnerTable = ? AND OwnerID IS NOT NULL AND EXISTS "
                              "(SELECT 1 FROM %1 N WHERE N.ID = VL_Attributes.ID AND N.%2 = VL_Attributes.OwnerID "
                              "AND N.Name = VL_Attributes.Name AND N.Value = COALESCE(VL_Attributes.Value, '') "
                              "AND N.Description = COALESCE(VL_Attributes.Description, ''))")
            .arg(targetTable, ownerColumn);
    }

    // Counts rows of every owner word and those without an OwnerID, which the move leaves alone,
    // so zero means the table is really empty.
    QString CountLegacyAttributes() const override { return QStringLiteral("SELECT COUNT(*) FROM VL_Attributes"); }

    // The manufacturer's ID is kept as the supplier's ID, so the SupplierID in existing purchase
    // orders stays valid without an update.
    QString SuppliersFromOrderedManufacturers() const override
    {
        return QStringLiteral(
            "INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) SELECT M.ID, M.Name, "
            "M.Description, '', '', COALESCE(M.URL, ''), M.DateAdded FROM VL_Manufacturers M WHERE M.ID IN "
            "(SELECT SupplierID FROM VL_PurchaseOrders) AND M.ID NOT IN (SELECT ID FROM VL_Suppliers)");
    }

protected:
    // A table or column name as this dialect writes it.
    virtual QString Q(const QString &name) const = 0;
};

class CSqliteSchemaDialect final : public CQuotingSchemaDialect
{
public:
    QString ColumnDefinition(const CDatabaseTableColumn &column) const override { return column.SqlDefinition(); }

protected:
    QString Q(const QString &name) const override { return QLatin1Char('[') + name + QLatin1Char(']'); }
};

// PostgreSQL folds unquoted names to lower case; the data layer writes its names bare, so
// the schema must too. Square brackets are no quotes there.
class CPostgresSchemaDialect final : public CQuotingSchemaDialect
{
public:
    // A column ID with type code 2, KeyPosition 0 and no default gives "ID BIGINT PRIMARY KEY NOT
    // NULL ". Codes outside the listed ranges fall to TEXT.
    QString ColumnDefinition(const CDatabaseTableColumn &column) const override
    {
        QString text = column.Name + QLatin1Char(' ');
        const qint32 code = column.Type;
        // SQLite's INTEGER and REAL hold 64 bits; PostgreSQL's words for that width.
        if (code >= 1 && code <= 4)
            text += QStringLiteral("BIGINT ");
        else if (code == 11)
            text += QStringLiteral("DOUBLE PRECISION ");
        else if (code >= 21 && code <= 23)
            text += QStringLiteral("BYTEA ");
        else
            text += QStringLiteral("TEXT ");
        // Nullable is ignored for the key. PostgreSQL accepts one PRIMARY KEY per table, so only
        // one column may have KeyPosition 0.
        if (column.KeyPosition == 0) {
            // A key is never NULL; PostgreSQL refuses "PRIMARY KEY NULL" outright.
            text += QStringLiteral("PRIMARY KEY NOT NULL ");
        } else {
            text += column.Nullable ? QStringLiteral("NULL ") : QStringLiteral("NOT NULL ");
        }
        // The default is added exactly as given, so any keyword it needs must be part of it.
        if (!column.Default.isEmpty())
            text += column.Default;
        return text;
    }

protected:
    QString Q(const QString &name) const override { return name; }
};

} // namespace

const CSchemaDialect &SqliteSchemaDialect()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // callers may hold on to the reference.
    static const CSqliteSchemaDialect dialect;
    return dialect;
}

const CSchemaDialect &PostgresSchemaDialect()
{
    static const CPostgresSchemaDialect dialect;
    return dialect;
}

const CSchemaDialect &SchemaDialectFor(const QString &driverName)
{
    if (driverName == QLatin1String("QPSQL"))
        return PostgresSchemaDialect();
    // Every other driver gets the bracket-quoted texts, which SQLite (and SQL Server) understand.
    return SqliteSchemaDialect();
}
