#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Type code of a column. Any 32-bit value is allowed: the codes without a name here all
// become TEXT columns.
enum CDBColumnType : qint32 {
    CDBColumnWholeNumber = 3, // numbers and 0/1 flags
    CDBColumnRealNumber = 11,
    CDBColumnPriceText = 8,  // prices as decimal text
    CDBColumnDateText = 16,  // UTC ISO 8601 time stamp of the row
    CDBColumnSizedText = 19, // text with a declared maximum length
    CDBColumnKeyText = 20,   // text primary key
    CDBColumnBinary = 21,
    CDBColumnGeneratedId = 28, // generated ID text
};

struct CDatabaseTableColumn
{
    QString Name;
    CDBColumnType Type = CDBColumnSizedText;
    qint32 Size = 0;
    bool Nullable = false;
    qint32 KeyPosition = -1; // 0 marks the primary key
    QString Default;

    // The column's text in CREATE TABLE and ALTER TABLE ... ADD COLUMN; it ends in a blank.
    QString SqlDefinition() const;
};

// The definition of one table, from which the schema code writes its statements.
class CDatabaseTableTemplate
{
public:
    CDatabaseTableTemplate();
    CDatabaseTableTemplate(const CDatabaseTableTemplate &) = default;
    CDatabaseTableTemplate(CDatabaseTableTemplate &&) = default;
    CDatabaseTableTemplate &operator=(const CDatabaseTableTemplate &) = default;
    CDatabaseTableTemplate &operator=(CDatabaseTableTemplate &&) = default;
    virtual ~CDatabaseTableTemplate();

    void AddColumn(const QString &name, CDBColumnType type, qint32 size, bool nullable, qint32 keyPosition,
                   const QString &defaultText);
    // The column of that exact name, or null.
    const CDatabaseTableColumn *FindColumn(const QString &name) const;

    qint32 Version = 1;
    QString Name;
    QStringList UniqueKey;
    QList<CDatabaseTableColumn> Columns;
};

// The column text that the schema statements use (the same as SqlDefinition).
QString ColumnSql(const CDatabaseTableColumn &column);

// One column as the table builders write it down: every builder column has an empty default,
// and the key column (when there is one) comes first.
struct CTableColumnEntry
{
    const char *Name;
    CDBColumnType Type;
    qint32 Size;
    bool Nullable = false;
    bool PrimaryKey = false;

    // The same column, allowed to hold NULL.
    CTableColumnEntry Null() const { return {Name, Type, Size, true, PrimaryKey}; }
    // The same column as the table's primary key.
    CTableColumnEntry Key() const { return {Name, Type, Size, Nullable, true}; }
};

// A run of columns in a builder's list: one column, or a group that several tables share.
struct CTableColumns
{
    CTableColumns(const CTableColumnEntry &column) : Entries{column} { }
    CTableColumns(std::initializer_list<CTableColumnEntry> columns) : Entries(columns) { }

    // The same columns, each allowed to hold NULL.
    CTableColumns Null() const;

    QList<CTableColumnEntry> Entries;
};

// Builds a version-1 template of the named table from its columns, in order.
CDatabaseTableTemplate MakeTableTemplate(const char *name, std::initializer_list<CTableColumns> columns,
                                         const QStringList &uniqueKey = QStringList());
// The same for a table whose rows are named by a generated ID: the key column "ID" comes
// first, then the columns given.
CDatabaseTableTemplate MakeIdTable(const char *name, std::initializer_list<CTableColumns> columns);
