#pragma once

#include "server/db/writeunit.h"

#include <QString>
#include <QVariantList>

class IDatabaseConnection;

// The frame of the production engine's writing operations: the inner operation's statements
// in one transaction, or in the caller's when it holds one (a job reserves all of its
// assemblies or none). Its result is the operation's: anything but Done rolls back, a refusal
// too; a transaction that cannot begin or complete gives Error with its text.
template <typename Inner>
int RunEngineOperation(IDatabaseConnection &db, QString &error, Inner inner)
{
    return RunAsOneUnit(db, error, inner);
}

// Runs one write statement with its values bound in order; on failure the error reads
// "<step>: <database's text>" and the result is false.
bool ExecStep(IDatabaseConnection &db, const QString &sql, const QVariantList &values, const char *step,
              QString &error);
