#pragma once

#include "server/db/queryresult.h"

#include <QString>
#include <QStringList>

#include <memory>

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

// A search whose count is not kept and is made by adding up the counts of the blocks of the
// list that may hold its matches (words many rows hold, over a large table): made a
// few blocks at a time, each step bounded in time, and kept as SearchRecords keeps it with the
// keys of its first page (limit rows); the search itself then answers with them at once.
// Nothing may write meanwhile.
class CSearchCountSlices
{
public:
    CSearchCountSlices();
    ~CSearchCountSlices();
    CSearchCountSlices(const CSearchCountSlices &) = delete;
    CSearchCountSlices &operator=(const CSearchCountSlices &) = delete;

    // True when SearchRecords with these arguments would make such a count now; false when it
    // answers at once (the count kept or carried, or made otherwise), or on a failed read.
    bool Begin(IDatabaseConnection &db, const QString &columns, const QString &table, const QStringList &searchColumns,
               const QString &orderBy, const QString &search, int limit);
    // The same, and also for a search whose count would otherwise be made by one statement over
    // many rows (a word not looked up in the index beside others, a related column's word) where
    // the table's search rows hold every column it names: then they are counted a few thousand
    // at a time in the order of their own key, by the words' conditions on their folded text
    // (where that order is the list's, the first page's keys are taken beside). A table of
    // fewer such rows than one step reads answers at once.
    bool BeginOverRows(IDatabaseConnection &db, const QString &columns, const QString &table,
                       const QStringList &searchColumns, const QString &orderBy, const QString &search, int limit);
    // Counts blocks for about ms milliseconds (at least one), and reads the first page's rows
    // of those blocks as the page would walk them until it has them, so that the page then
    // reads its rows by key; false with the database's error text.
    bool Step(int ms, QString &error);
    // Every block counted, and the count kept.
    bool Done() const;

private:
    // One unit of a step: the next rows of the scan, or the next block, counted.
    bool ScanRows(QString &error);
    bool CountBlock(QString &error);
    // The count and the first page's keys kept once the last unit is done.
    void Keep(bool withKeys);

    struct State;
    std::unique_ptr<State> state;
};
