/*
 * Turns the short column lists of the table builders into templates, and each template column into
 * its SQL text. AddEntries flattens the runs of a list and hands each entry to AddColumn, which
 * appends it, so list order becomes column order. The primary key flag travels as KeyPosition 0,
 * which SqlDefinition later reads.
 */
#include "server/db/tabletemplate.h"

#include "server/db/tables/columncodes.h"

CDatabaseTableTemplate::CDatabaseTableTemplate() = default;

// Out of line, so every step that drops a template runs the one destructor.
CDatabaseTableTemplate::~CDatabaseTableTemplate() = default;

void CDatabaseTableTemplate::AddColumn(const QString &name, CDBColumnType type, qint32 size, bool nullable,
                                       qint32 keyPosition, const QString &defaultText)
{
    CDatabaseTableColumn column;
    column.Name = name;
    column.Type = type;
    column.Size = size;
    column.Nullable = nullable;
    column.KeyPosition = keyPosition;
    column.Default = defaultText;
    Columns.append(column);
}

// The match is case-sensitive, though SQLite treats column names that differ only in case as the
// same. The pointer leads into Columns, so a later AddColumn may leave it dangling.
const CDatabaseTableColumn *CDatabaseTableTemplate::FindColumn(const QString &name) const
{
    for (const CDatabaseTableColumn &column : Columns) {
        if (column.Name == name)
            return &column;
    }
    return nullptr;
}

QString CDatabaseTableColumn::SqlDefinition() const
{
    QString text = QStringLiteral("[") + Name + QStringLiteral("] ");
    const qint32 code = Type;
    // Size never reaches the SQL: text columns of size 20 and 50 come out alike. A column ID with
    // code 28 and KeyPosition 0 gives "[ID] TEXT PRIMARY KEY NOT NULL ".
    if (code >= 1 && code <= 4)
        text += QStringLiteral("INTEGER ");
    else if (code == 11)
        text += QStringLiteral("REAL ");
    else if (code >= 21 && code <= 23)
        text += QStringLiteral("BLOB ");
    else
        text += QStringLiteral("TEXT ");
    // Each key column writes its own PRIMARY KEY, and a table accepts just one, so at most one
    // column may have KeyPosition 0.
    if (KeyPosition == 0)
        text += QStringLiteral("PRIMARY KEY ");
    text += Nullable ? QStringLiteral("NULL ") : QStringLiteral("NOT NULL ");
    // The default is added as it stands, so it must hold the whole clause, the word DEFAULT
    // included.
    if (!Default.isEmpty())
        text += Default;
    return text;
}

QString ColumnSql(const CDatabaseTableColumn &column)
{
    return column.SqlDefinition();
}

CTableColumns CTableColumns::Null() const
{
    CTableColumns columns = *this;
    for (CTableColumnEntry &column : columns.Entries)
        column = column.Null();
    return columns;
}

namespace {

void AddEntries(CDatabaseTableTemplate &table, std::initializer_list<CTableColumns> columns)
{
    for (const CTableColumns &run : columns) {
        for (const CTableColumnEntry &column : run.Entries) {
            table.AddColumn(QString::fromLatin1(column.Name), column.Type, column.Size, column.Nullable,
                            column.PrimaryKey ? 0 : -1, QString());
        }
    }
}

} // namespace

CDatabaseTableTemplate MakeTableTemplate(const char *name, std::initializer_list<CTableColumns> columns,
                                         const QStringList &uniqueKey)
{
    CDatabaseTableTemplate table;
    table.Name = QString::fromLatin1(name);
    table.Version = 1;
    table.UniqueKey = uniqueKey;
    AddEntries(table, columns);
    return table;
}

CDatabaseTableTemplate MakeIdTable(const char *name, std::initializer_list<CTableColumns> columns)
{
    // The key is added before the caller's columns to keep it first. Those columns must not
    // contain another ID or a Key() entry.
    CDatabaseTableTemplate table = MakeTableTemplate(name, {columncodes::GeneratedKey("ID")});
    AddEntries(table, columns);
    return table;
}
