/*
 * Runs one write statement with bound values and, when it fails, puts the step's name before the
 * database's error text.
 */
#include "server/production/engine.h"

#include "server/db/databaseconnection.h"

bool ExecStep(IDatabaseConnection &db, const QString &sql, const QVariantList &values, const char *step, QString &error)
{
    const CDBQueryResult result = db.Exec(sql, values);
    if (result.Ok)
        return true;
    error = QStringLiteral("%1: %2").arg(QString::fromLatin1(step), result.Error);
    return false;
}
