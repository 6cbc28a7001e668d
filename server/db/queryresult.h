#pragma once

#include "server/db/results.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The whole outcome of one statement, read into memory: a plain value that holds
// nothing of the connection it came from.
struct CDBQueryResult
{
    bool Ok = false;
    QString Error;
    QStringList Columns;
    QList<QVariantList> Rows;
    qint64 RowsAffected = -1;
    QVariant LastInsertId;

    // One value by position; an invalid QVariant outside the rows or the row's columns.
    QVariant Value(int row, int column) const;

    // Reads the first row into out with reader(result, 0).
    // 0 found, 1 no row (out and error untouched), 3 failed result (error = Error).
    template <typename R, typename Reader>
    int ReadFirst(R &out, Reader reader, QString &error) const
    {
        if (!Ok) {
            error = Error;
            return DBResult::Error;
        }
        if (Rows.isEmpty())
            return DBResult::NotFound;
        out = reader(*this, 0);
        return DBResult::Done;
    }

    // Empties out, then appends reader(result, i) for at most limit rows in row order.
    // 0 done (also with no rows), 3 failed result (error = Error, out stays empty).
    template <typename R, typename Reader>
    int ReadAll(QList<R> &out, int limit, Reader reader, QString &error) const
    {
        out.clear();
        if (!Ok) {
            error = Error;
            return DBResult::Error;
        }
        const qsizetype count = limit < 0 ? 0 : qMin<qsizetype>(Rows.size(), limit);
        out.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            out.append(reader(*this, static_cast<int>(i)));
        return DBResult::Done;
    }
};
