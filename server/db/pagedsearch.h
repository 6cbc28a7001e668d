#pragma once

#include "server/db/queryresult.h"

#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The one rule for page sizes: 1 to 1000.
int ClampPageSize(int limit);

// Counts the rows of table that match every word of search (in any of searchColumns, case
// blind, with % _ ! taken literally) and reads the first page of them in orderBy. Table,
// columns and order are fixed texts of the calling code; only the words are bound.
// False with the database's error text on the first failing statement.
bool SearchRecords(IDatabaseConnection &db, const QString &columns, const QString &table,
                   const QStringList &searchColumns, const QString &orderBy, const QString &search, int limit,
                   CDBQueryResult &result, int &total, QString &error);
