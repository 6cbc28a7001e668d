#pragma once

#include "server/db/results.h"
#include "server/db/transaction.h"

#include <QString>

// Runs the writes of one stock operation as one unit of work: in a transaction of their own,
// or inside the caller's when it holds one, so that a failure part-way writes nothing.
// Operations decide their refusals before they call this, so a refusal never marks a
// caller's transaction as failed. writes() answers a code whose Done is 0; anything else
// rolls back. A transaction that cannot begin or complete answers failed.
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
