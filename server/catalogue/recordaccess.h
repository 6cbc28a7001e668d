#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/queryresult.h"
#include "server/db/sqlhelpers.h"
#include "server/records/pagedsearch.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Cell readers for ReadRow. A NULL cell reads as the empty text (never a null QString,
// which would be written back as NULL).
QString RowText(const CDBQueryResult &result, int row, int column);
// 0 for NULL or a value that is no whole number.
int RowInt(const CDBQueryResult &result, int row, int column);
// NULL gives whenNull; otherwise true exactly when the integer value is not 0.
bool RowFlag(const CDBQueryResult &result, int row, int column, bool whenNull);

// A record type that shares the fields, JSON form and checks of Base but is a type of its
// own (a supplier is laid out as a customer; the attribute-group kinds as one group row), so
// that templates and overloads can tell them apart.
template <typename Self, typename Base>
struct CDBRecordOfLayout : Base
{
    static Self From(const Base &base)
    {
        Self record;
        static_cast<Base &>(record) = base;
        return record;
    }
    static bool FromJson(const QJsonObject &json, Self &out, QString &error)
    {
        Base read;
        if (!Base::FromJson(json, read, error))
            return false;
        out = From(read);
        return true;
    }
    static Self ReadRow(const CDBQueryResult &result, int row) { return From(Base::ReadRow(result, row)); }
};

// The steps that the data access of every record with a caller-chosen ID shares.
namespace CatalogueAccess {

template <typename R>
int GetRecord(IDatabaseConnection &db, const QString &sql, const QString &id, R &out, QString &error)
{
    return db.Exec(sql, {BindText(id)}).ReadFirst(out, &R::ReadRow, error);
}

// Reads the whole statement and converts the first limit rows (negative counts as 0).
template <typename R>
int ListRecords(IDatabaseConnection &db, const QString &sql, QList<R> &out, QString &error, int limit)
{
    return db.Exec(sql).ReadAll(out, limit, &R::ReadRow, error);
}

template <typename R>
int SearchRecordPage(IDatabaseConnection &db, const QString &columns, const QString &table,
                     const QStringList &searchColumns, const QString &orderBy, const QString &search, int limit,
                     QList<R> &out, int &total, QString &error)
{
    out.clear();
    CDBQueryResult page;
    if (!SearchRecords(db, columns, table, searchColumns, orderBy, search, limit, page, total, error))
        return 3;
    return page.ReadAll(out, ClampPageSize(limit), &R::ReadRow, error);
}

// Runs an insert after the read of its ID: a found row gives 2 and writes nothing, a failed
// read passes its 3 on.
inline int InsertWhenAbsent(int found, IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                            QString &error)
{
    if (found == 0)
        return 2;
    if (found != 1)
        return found;
    return ExecStatement(db, sql, values, error);
}

// Runs an update or delete after the read of its ID: 1 and 3 pass on and nothing is written.
inline int WriteWhenPresent(int found, IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                            QString &error)
{
    if (found != 0)
        return found;
    return ExecStatement(db, sql, values, error);
}

// Runs read(marks, values) for the distinct IDs in batches: marks is "?, ?, ..." for an
// "IN (%1)" and values the batch's IDs bound in that order. Batches keep each statement
// within what every database accepts, and small: Qt hands SQLite its "?" as named values,
// whose look-up grows with the square of their number. Stops at the first read that returns
// false.
template <typename Read>
bool ForIdBatches(const QStringList &ids, Read read)
{
    constexpr qsizetype Batch = 100;
    QStringList distinct = ids;
    distinct.removeDuplicates();
    for (qsizetype from = 0; from < distinct.size(); from += Batch) {
        QStringList marks;
        QVariantList values;
        for (const QString &id : distinct.mid(from, Batch)) {
            marks.append(QStringLiteral("?"));
            values.append(BindText(id));
        }
        if (!read(marks.join(QStringLiteral(", ")), values))
            return false;
    }
    return true;
}

// A look-up as the owner checks of pictures, files and attributes answer it: 0 found,
// 1 not found, 3 for anything else.
inline int OwnerLookUpResult(int found)
{
    return found == 0 || found == 1 ? found : 3;
}

// Whether the record of a main table that an owned record names exists: 0, 1 or 3 as above.
template <typename Access>
int OwnerExists(IDatabaseConnection &db, const QString &id, QString &error)
{
    typename Access::Record record;
    return OwnerLookUpResult(Access::Get(db, id, record, error));
}

} // namespace CatalogueAccess

// The data access of one main record table, described by Table: the record type, table
// name, column list, key column, order, searched columns, the insert and update statements
// (with %1 for the column list) and their bound values. Every operation takes the
// connection first and an error text last; results 0 done or found, 1 not found,
// 2 already there, 3 database error (error set).
template <typename Table>
class CDBRecordAccess
{
public:
    using Record = typename Table::Record;

    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        return CatalogueAccess::GetRecord(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(Table::Columns, Table::Name, Table::Key), id,
            out, error);
    }

    static int List(IDatabaseConnection &db, QList<Record> &out, QString &error, int limit)
    {
        // The database stops at the limit: rows past it would be read only to be dropped.
        return CatalogueAccess::ListRecords(
            db,
            db.LimitQuery(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(Table::Columns, Table::Name, Table::OrderBy),
                          qMax(limit, 0)),
            out, error, limit);
    }

    // At most ClampPageSize(limit) records; total counts every match.
    static int Search(IDatabaseConnection &db, const QString &search, int limit, QList<Record> &out, int &total,
                      QString &error)
    {
        return CatalogueAccess::SearchRecordPage(db, Table::Columns, Table::Name, Table::SearchColumns,
                                                 Table::OrderBy, search, limit, out, total, error);
    }

    static int Insert(IDatabaseConnection &db, const Record &record, QString &error)
    {
        Record existing;
        const int found = Get(db, Table::IdOf(record), existing, error);
        return CatalogueAccess::InsertWhenAbsent(found, db, Table::InsertSql.arg(Table::Columns),
                                                 Table::InsertValues(record), error);
    }

    static int Update(IDatabaseConnection &db, const Record &record, QString &error)
    {
        Record existing;
        const int found = Get(db, Table::IdOf(record), existing, error);
        return CatalogueAccess::WriteWhenPresent(found, db, Table::UpdateSql, Table::UpdateValues(record), error);
    }

    static int Delete(IDatabaseConnection &db, const QString &id, QString &error)
    {
        Record existing;
        const int found = Get(db, id, existing, error);
        return CatalogueAccess::WriteWhenPresent(
            found, db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Table::Name, Table::Key), {BindText(id)},
            error);
    }
};
