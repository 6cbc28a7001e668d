#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/recordaccess.h"
#include "server/db/results.h"
#include "server/db/transaction.h"
#include "server/records/deleteconsequences.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What DeleteWithDependents came to. The numbers are part of its contract.
namespace CascadeResult {
enum Code : int {
    Deleted = 0,  // the row and everything that belonged to it
    NotThere = 1, // no such record; nothing was touched
    Failed = 2,   // the error text says which step; with transactions nothing was changed
    OneByOne = 3  // (DeleteSeveralWithDependents) nothing was done: the records go one by one
};
} // namespace CascadeResult

// One step of the cascade: the owner keys it runs for (compared exactly), what it does (an
// operation of the data access that keeps the rows, false with the error) and what it was
// doing, for the error. References are the columns whose rows it deletes, empties or brings
// up to date: each is a reference or the owner of its table's description.
struct CCascadeRun;
struct CCascadeStep
{
    int Number = 0;
    QStringList Owners;
    std::function<bool(IDatabaseConnection &db, CCascadeRun &run, const QString &ownerKey, const QString &id,
                       QString &error)>
        Operation;
    QString Label;
    QList<CDeleteStepReference> References;
    // The same for many IDs at once, each kind of row in one statement; unset: Operation runs
    // once for each ID.
    std::function<bool(IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids, QString &error)>
        OperationForIds;

    bool AppliesTo(const QString &ownerKey) const { return Owners.contains(ownerKey); }
};

// What one run of the steps hands from one step to a later one: the assemblies of a job, read
// before they leave it, whose waste is settled after.
struct CCascadeRun
{
    QStringList JobAssemblies;
};

// The steps, in the order they run.
const QList<CCascadeStep> &CascadeSteps();

// Deletes, detaches or brings up to date every row that belongs to or names the record of that
// owner key (its collection's JSON key, compared exactly) and ID, step by step in one fixed
// order. True when every step that applies succeeded (also when none applies); false at the
// first failing step with error "<what the step was doing>: <why>". Opens no transaction: it
// runs inside the caller's, so a failure there leaves everything as it was.
bool DeleteDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, QString &error);

// For each of the IDs (records of that owner key), the numbers of the steps that apply to it
// and find a row of it to touch: one statement for all of them that asks each step's references
// (an owner's rows through its owner columns) whether any row names the ID. Every ID gets an
// entry; a step that names a table without a description is always in. False with the error.
// For a delete of several records, key after key: most steps find nothing, and on
// PostgreSQL each of them was a round trip for each key.
bool StepsWithRows(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                   QHash<QString, QSet<int>> &steps, QString &error);

// DeleteDependents that runs only the steps given (all of them for null). For steps that
// StepsWithRows found before the record's delete and those of other records of its key before
// it: no step adds a row that names a record of the key being deleted (they delete, detach,
// release and settle), so a step that found nothing then has nothing to do later. What the
// records before it took away is simply not found by the step that runs.
bool DeleteDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, const QSet<int> *steps,
                      QString &error);

// The same for many records of one owner key at once (their own rows are the caller's): each
// step for all of them before the next, in one statement where the step has an operation for
// many IDs, so that the work grows with the rows deleted, not with statements per record.
bool DeleteDependentsOfIds(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids, QString &error);
// The same with steps (StepsWithRows of the IDs; null: all): each step runs for the IDs it found
// rows of (all of them for an ID without an entry), and not at all when that is none of them.
bool DeleteDependentsOfIds(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                           const QHash<QString, QSet<int>> *steps, QString &error);

// Whether the records of ids of that owner key, whose own rows are kept in ownTable, go all at
// once (DeleteSeveralWithDependents) exactly as they would one after another: every ID has its
// steps (StepsWithRows), each step that found rows of one of them has an operation for many IDs
// (it writes only rows that name them, so the order of the IDs cannot change it), and no step
// of the owner key names a row of ownTable, so no record's cascade takes another of them away
// (a record there when it starts is one that one by one would find there too).
bool CascadeRunsAtOnce(const QString &ownerTable, const QString &ownTable, const QStringList &ids,
                       const QHash<QString, QSet<int>> &steps);

// Deletes the record's own row through its data access A, then its dependants, in one
// transaction where the driver has them (or inside the caller's). The row comes first: a record
// that is not there is answered NotThere before anything else is looked at, and leaves a
// caller's transaction going.
// With steps (StepsWithRows of the record) only those of the cascade run; null: all.
template <typename A>
int DeleteWithDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, const QSet<int> *steps,
                         QString &error)
{
    std::optional<CDBTransaction> transaction;
    if (!CDBTransaction::BeginIfSupported(db, transaction, error))
        return CascadeResult::Failed;
    QString reason;
    const int deleted = A::Delete(db, id, reason);
    if (deleted == DBResult::NotFound) {
        // Nothing was written: a caller's transaction that holds several deletes goes on.
        QString ignored;
        CDBTransaction::CommitIfActive(transaction, ignored);
        return CascadeResult::NotThere;
    }
    if (deleted != DBResult::Done) {
        error = QStringLiteral("deleting the record: %1").arg(reason);
        return CascadeResult::Failed;
    }
    if (!DeleteDependents(db, ownerTable, id, steps, error))
        return CascadeResult::Failed;
    if (!CDBTransaction::CommitIfActive(transaction, error))
        return CascadeResult::Failed;
    return CascadeResult::Deleted;
}

template <typename A>
int DeleteWithDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, QString &error)
{
    return DeleteWithDependents<A>(db, ownerTable, id, nullptr, error);
}

// Deletes the records of ids (of that owner key, without repeats) with their dependants, each
// kind of row for all of them in one statement: their own rows, then each step for the IDs it
// found rows of (steps: StepsWithRows of the IDs), so the tables' statement triggers run once
// per statement, not once per record. gone gets the IDs whose records were there; the others
// were not, and nothing was done for them. OneByOne, with nothing done, where that would not
// come to what deleting them one after another does (CascadeRunsAtOnce, or A's Delete is its
// own); Failed with the step's error (in one transaction where the driver has them, or in the
// caller's: then nothing was changed).
template <typename A>
int DeleteSeveralWithDependents(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                                const QHash<QString, QSet<int>> &steps, QSet<QString> &gone, QString &error)
{
    using Table = typename A::Described;
    using PlainDelete = int (*)(IDatabaseConnection &, const QString &, QString &);
    gone.clear();
    if (static_cast<PlainDelete>(&A::Delete) != static_cast<PlainDelete>(&CDBKeyedAccess<Table>::Delete)
        || !CascadeRunsAtOnce(ownerTable, Table::Fields().Table, ids, steps))
        return CascadeResult::OneByOne;
    std::optional<CDBTransaction> transaction;
    if (!CDBTransaction::BeginIfSupported(db, transaction, error))
        return CascadeResult::Failed;
    QString reason;
    if (A::DeleteMany(db, ids, gone, reason) != DBResult::Done) {
        error = QStringLiteral("deleting the records: %1").arg(reason);
        return CascadeResult::Failed;
    }
    QStringList there;
    for (const QString &id : ids) {
        if (gone.contains(id))
            there.append(id);
    }
    if (!DeleteDependentsOfIds(db, ownerTable, there, &steps, error))
        return CascadeResult::Failed;
    if (!CDBTransaction::CommitIfActive(transaction, error))
        return CascadeResult::Failed;
    return CascadeResult::Deleted;
}
