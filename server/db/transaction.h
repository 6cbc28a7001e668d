#pragma once

#include <QString>

#include <functional>
#include <optional>

class IDatabaseConnection;

// A scoped transaction over one connection. Made where the driver has transactions, it begins
// one, or joins the one a caller already holds on that connection, so an operation can run on
// its own or inside a larger one. It commits only on Commit() and rolls back whatever was not
// committed when it ends, so no early return can leave a transaction open or half written.
//
// A joined guard that ends without Commit() marks the transaction it joined as failed: the
// outermost guard then rolls everything back and its Commit() answers false. (PostgreSQL
// refuses every later statement of a transaction after a failed one anyway; this makes SQLite
// keep the same all-or-nothing rule.)
//
// Where the driver has no transactions (or the connection is closed) the guard does nothing:
// the statements run one by one, Ok() and Commit() answer true.
class CDBTransaction
{
public:
    explicit CDBTransaction(IDatabaseConnection &connection);
    ~CDBTransaction();

    CDBTransaction(const CDBTransaction &) = delete;
    CDBTransaction &operator=(const CDBTransaction &) = delete;

    // False when the transaction could not begin; Error() says why.
    bool Ok() const { return m_state != State::Failed; }
    // Ends the guard's share of the work: the outermost guard commits (a failed commit is
    // rolled back at once), a joined one hands its work to the outer one. Once only; false
    // after a failed begin, a failed commit, or an inner failure.
    bool Commit();

    // "starting the transaction: %1" or "completing the transaction: %1" with the reason.
    QString Error() const;
    // The reason alone (the driver's text), for callers that word it themselves.
    const QString &Reason() const { return m_reason; }
    // This guard joined a transaction a caller holds.
    bool Joined() const { return m_joined; }

    // The engine's names for the guard, for operations that keep it in a slot of their own:
    // a guard is made in slot only where the driver has transactions (else the slot stays
    // empty and the statements run one by one); false with "starting the transaction: %1".
    static bool BeginIfSupported(IDatabaseConnection &connection, std::optional<CDBTransaction> &slot, QString &error);
    // Commits the slot's guard, true for an empty slot; false with "completing the
    // transaction: %1", also for a guard that was committed before.
    static bool CommitIfActive(std::optional<CDBTransaction> &slot, QString &error);

    // Runs work, a large transaction or a run of small ones each committed alone (the keys of a
    // delete of several records), and only then lets SQLite's write-ahead log be copied back into
    // the file. Every
    // thousand pages logged a commit copied them and waited for the disk twice, the same pages of
    // counts and indexes again and again; after the run one checkpoint copies each page once. The
    // log holds every commit meanwhile (a kill loses none of them: the next open reads the log
    // back), and grows by the pages the run changes. Nothing else on other databases, or where the
    // log's setting cannot be read.
    static void RunWithCheckpointAfter(IDatabaseConnection &connection, const std::function<void()> &work);

private:
    enum class State { Unused, Active, Committed, Ended, Failed };

    void Leave(bool succeeded);

    IDatabaseConnection &m_connection;
    State m_state = State::Unused;
    bool m_joined = false;
    bool m_beginFailed = false;
    QString m_reason;
};
