#include "server/db/transaction.h"

#include "server/db/databaseconnection.h"

CDBTransaction::CDBTransaction(IDatabaseConnection &connection)
    : Connection(connection)
{
    Active = Connection.BeginTransaction(Error);
}

CDBTransaction::~CDBTransaction()
{
    if (Active) {
        Active = false;
        QString ignored;
        Connection.Rollback(ignored);
    }
}

bool CDBTransaction::Commit()
{
    if (!Active)
        return false;
    Active = false;
    Committed = Connection.Commit(Error);
    if (!Committed) {
        // Some drivers keep the transaction open after a failed commit; end it here.
        QString ignored;
        Connection.Rollback(ignored);
    }
    return Committed;
}

bool CDBTransaction::BeginIfSupported(IDatabaseConnection &connection, std::optional<CDBTransaction> &slot,
                                      QString &error)
{
    if (!connection.SupportsTransactions())
        return true;
    slot.reset();
    slot.emplace(connection);
    if (!slot->Active && !slot->Committed) {
        error = QStringLiteral("starting the transaction: %1").arg(slot->Error);
        return false;
    }
    return true;
}

bool CDBTransaction::CommitIfActive(std::optional<CDBTransaction> &slot, QString &error)
{
    if (!slot)
        return true;
    if (slot->Commit())
        return true;
    error = QStringLiteral("completing the transaction: %1").arg(slot->Error);
    return false;
}
