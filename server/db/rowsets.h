#pragma once

#include "server/db/queryresult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IDatabaseConnection;

// Statements over many rows at once, so that work over a set of records reads and writes each
// kind of row in one statement instead of one per row. Table names and column lists are fixed
// texts of the calling code; the rows' texts are always bound.

// ExecWithKeyList (sqlhelpers.h) with every row read into one result; Ok false with the error
// text of the first failure.
CDBQueryResult ReadForKeys(IDatabaseConnection &connection, const QString &sql, const QStringList &keys);

// Runs sql for many rows of texts: "%1" is replaced by a query whose columns c0, c1, ... give
// each row's texts in order (as "INSERT INTO T (A, B) SELECT c0, c1 FROM (%1) R" or
// "UPDATE T SET A = R.c1 FROM (%1) R WHERE T.ID = R.c0"). On SQLite and PostgreSQL the rows
// are bound as one JSON array, RowGroupSize rows a statement; elsewhere KeyGroupSize rows a
// statement, each row's texts bound in order. Every row holds columns texts. Nothing runs for
// no rows. False with the error text of the first failure.
constexpr int RowGroupSize = 1000;
bool ExecForRows(IDatabaseConnection &connection, const QString &sql, int columns, const QList<QStringList> &rows,
                 QString &error);

// A record type's insert of one row ("INSERT INTO T (A, B, C) VALUES (?, '', ?)") as the
// insert of many for ExecForRows ("... SELECT c0, '', c1 FROM (%1) R"); columns becomes the
// number of bound values of a row.
QString InsertRowsSql(const QString &insertSql, int &columns);

// Values bound for a row (texts, numbers, flags) as the texts of an ExecForRows row, for
// tables whose columns they fill are texts.
QStringList RowTexts(const QVariantList &values);

// Records read with their lines in two statements bound with the same values: the records'
// rows, then the lines' rows, whose first column is the ID of the record each belongs to.
struct CDBRowsWithLines
{
    CDBQueryResult records;
    CDBQueryResult lines;
    QHash<QString, QList<int>> linesOf; // by record ID: its rows in lines, in their order
};

// Runs both statements and groups the lines by record. False with the error text of the
// first statement that failed.
bool ReadRowsWithLines(IDatabaseConnection &connection, const QString &recordsSql, const QString &linesSql,
                       const QVariantList &values, CDBRowsWithLines &out, QString &error);
