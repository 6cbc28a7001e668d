#pragma once

#include "server/db/results.h"
#include "server/db/transaction.h"

#include <QString>

// Runs the writes of one operation as one unit of work: in a transaction of their own, or
// inside the caller's when it holds one, so that a failure part-way writes nothing.
// writes() answers a code whose Done is 0; anything else rolls back, a refusal too, and then
// marks a caller's transaction as failed: operations decide the refusals they can before
// they call this. A transaction that cannot begin or complete answers failed.
template <typename Writes>
int RunAsOneUnit(IDatabaseConnection &db, QString &error, Writes writes, int failed = DBResult::Error)
{
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return failed;
    }
    const int result = writes();
    if (result != DBResult::Done)
        return result;
    if (!transaction.Commit()) {
        error = transaction.Error();
        return failed;
    }
    return DBResult::Done;
}

// The same for writes that answer true or false.
template <typename Writes>
bool RunAsOneUnitOk(IDatabaseConnection &db, QString &error, Writes writes)
{
    return RunAsOneUnit(db, error, [&] { return writes() ? DBResult::Done : DBResult::Error; }) == DBResult::Done;
}
