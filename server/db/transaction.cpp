/*
 * Ties a transaction's life to a C++ scope. The first guard on a connection begins a real
 * transaction. Guards made while it is open only raise the connection's shared depth, and leave a
 * failure mark there if they end uncommitted. Only the outermost guard sends a commit or rollback,
 * and it reads that mark before committing.
 */
#include "server/db/transaction.h"

#include "server/db/databaseconnection.h"
#include "server/db/queryresult.h"

namespace {

const char *const InnerFailure = "a step of the work failed, so all of it was rolled back";

} // namespace

CDBTransaction::CDBTransaction(IDatabaseConnection &connection) : m_connection(connection)
{
    IDatabaseConnection::CTransactionNesting &nesting = m_connection.m_nesting;
    if (nesting.Depth > 0) {
        // A nested BEGIN fails on both databases: join the caller's transaction instead.
        ++nesting.Depth;
        m_joined = true;
        m_state = State::Active;
        return;
    }
    if (!m_connection.SupportsTransactions())
        return;
    if (!m_connection.BeginTransaction(m_reason)) {
        m_state = State::Failed;
        m_beginFailed = true;
        return;
    }
    nesting.Depth = 1;
    // A joined guard that ends after its outermost one can leave the mark set, so each new
    // transaction clears it.
    nesting.Failed = false;
    m_state = State::Active;
}

CDBTransaction::~CDBTransaction()
{
    if (m_state == State::Active)
        Leave(false);
}

bool CDBTransaction::Commit()
{
    if (m_state == State::Unused) {
        m_state = State::Ended;
        return true;
    }
    if (m_state != State::Active)
        return false;
    IDatabaseConnection::CTransactionNesting &nesting = m_connection.m_nesting;
    // Checked for joined guards too: Leave(false) then passes the failure outwards, while the
    // outermost guard rolls back. Leave() sets Ended, so Failed must be set after it for Error()
    // to give a text.
    if (nesting.Failed) {
        m_reason = QString::fromLatin1(InnerFailure);
        Leave(false);
        m_state = State::Failed;
        return false;
    }
    if (m_joined) {
        Leave(true);
        m_state = State::Committed;
        return true;
    }
    nesting.Depth = 0;
    nesting.Failed = false;
    if (m_connection.Commit(m_reason)) {
        m_state = State::Committed;
        return true;
    }
    // Some drivers keep the transaction open after a failed commit; end it here.
    QString ignored;
    m_connection.Rollback(ignored);
    m_state = State::Failed;
    return false;
}

QString CDBTransaction::Error() const
{
    if (m_state != State::Failed)
        return QString();
    return (m_beginFailed ? QStringLiteral("starting the transaction: %1")
                          : QStringLiteral("completing the transaction: %1"))
        .arg(m_reason);
}

// Example: an outer guard holds depth 1 and an inner one joins at 2. If the inner one is dropped,
// depth returns to 1 with Failed set, and the outer Commit() rolls back.
void CDBTransaction::Leave(bool succeeded)
{
    IDatabaseConnection::CTransactionNesting &nesting = m_connection.m_nesting;
    m_state = State::Ended;
    if (m_joined) {
        if (nesting.Depth > 0)
            --nesting.Depth;
        if (!succeeded)
            nesting.Failed = true;
        return;
    }
    nesting.Depth = 0;
    nesting.Failed = false;
    QString ignored;
    m_connection.Rollback(ignored);
}

bool CDBTransaction::BeginIfSupported(IDatabaseConnection &connection, std::optional<CDBTransaction> &slot,
                                      QString &error)
{
    // Destroys a guard still in the slot first, rolling back its uncommitted work before another
    // begins.
    slot.reset();
    if (!connection.SupportsTransactions())
        return true;
    slot.emplace(connection);
    if (slot->Ok())
        return true;
    error = slot->Error();
    return false;
}

bool CDBTransaction::CommitIfActive(std::optional<CDBTransaction> &slot, QString &error)
{
    if (!slot || slot->Commit())
        return true;
    // Uses Reason(), since Error() is empty for a guard that is not in the Failed state.
    error = QStringLiteral("completing the transaction: %1").arg(slot->Reason());
    return false;
}

void CDBTransaction::RunWithCheckpointAfter(IDatabaseConnection &connection, const std::function<void()> &work)
{
    // Not inside a caller's transaction: its own commit is the one that would checkpoint.
    if (connection.DriverName() != QLatin1String("QSQLITE") || connection.m_nesting.Depth > 0) {
        work();
        return;
    }
    const CDBQueryResult pages = connection.Exec(QStringLiteral("PRAGMA wal_autocheckpoint"), {});
    const int every = pages.Ok && !pages.Rows.isEmpty() ? pages.Value(0, 0).toInt() : 0;
    // Zero means automatic checkpoints are already off or the setting was unreadable; work then
    // runs with nothing to restore.
    if (every <= 0 || !connection.Exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), {}).Ok) {
        work();
        return;
    }
    work();
    connection.Exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(every), {});
    // What the next commit would do, now: the log is copied back once, as far as no read holds it.
    connection.Exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), {});
}
