#pragma once

#include <QString>

#include <optional>

class IDatabaseConnection;

// A scoped transaction: begins when made, commits only on Commit(), and rolls back
// when it ends still active, so no early return can leave a transaction open.
class CDBTransaction
{
public:
    explicit CDBTransaction(IDatabaseConnection &connection);
    ~CDBTransaction();

    CDBTransaction(const CDBTransaction &) = delete;
    CDBTransaction &operator=(const CDBTransaction &) = delete;

    // Commits an active transaction; a failed commit is rolled back at once.
    bool Commit();

    // Fills the slot with a new guard when the driver has transactions; leaves it empty
    // (and succeeds) when it has none. Failure: "starting the transaction: %1".
    static bool BeginIfSupported(IDatabaseConnection &connection, std::optional<CDBTransaction> &slot,
                                 QString &error);
    // Commits the guard in the slot, if any. Failure: "completing the transaction: %1".
    static bool CommitIfActive(std::optional<CDBTransaction> &slot, QString &error);

    IDatabaseConnection &Connection;
    bool Active = false;
    bool Committed = false;
    QString Error;
};
