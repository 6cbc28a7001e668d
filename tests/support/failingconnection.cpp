/*
 * Stands in for a database connection: it records each statement, can make chosen ones fail, and
 * passes the rest to an inner connection or, without one, answers from a prepared queue. Exec and
 * ExecNamed both ask Injected first, and its answer, if any, replaces the real call. Readers made
 * from it send their statements to the connection they came from, so one record and one failure
 * plan cover them all, and that connection must outlive them.
 */
#include "support/failingconnection.h"

namespace testsupport {

// A negative times fails every match without end. The first skip matches go through, and the count
// of failures starts again, but statements recorded so far are kept.
void FailingConnection::failOn(const QString &text, int times, int skip)
{
    failText = text;
    failTimes = times;
    failures = 0;
    skipped = skip;
    atStart = false;
}

void FailingConnection::failAt(const QString &prefix, int occurrence)
{
    // Occurrences count from 1, so the third is skip 2 and one failure. failOn clears atStart, so
    // the flag has to be set after it.
    failOn(prefix, 1, occurrence - 1);
    atStart = true;
}

QStringList FailingConnection::sqlTexts() const
{
    QStringList texts;
    for (const Statement &statement : statements)
        texts.append(statement.sql);
    return texts;
}

int FailingConnection::count(const QString &prefix) const
{
    int n = 0;
    for (const Statement &statement : statements)
        n += statement.sql.startsWith(prefix) ? 1 : 0;
    return n;
}

CDBQueryResult FailingConnection::rows(const QList<QVariantList> &rows)
{
    CDBQueryResult result;
    result.Ok = true;
    result.Rows = rows;
    return result;
}

CDBQueryResult FailingConnection::failure(const QString &text)
{
    CDBQueryResult result;
    result.Error = text;
    return result;
}

bool FailingConnection::Open(QString &error)
{
    if (over && !over->readersOpen) {
        error = over->openError;
        return false;
    }
    if (inner)
        return inner->Open(error);
    if (!canOpen) {
        error = openError;
        return false;
    }
    open = true;
    return true;
}

void FailingConnection::Close()
{
    if (inner)
        inner->Close();
    else
        open = false;
}

bool FailingConnection::EnsureOpen(QString &error)
{
    ++ensureOpenCalls;
    if (inner)
        return inner->EnsureOpen(error);
    return open || Open(error);
}

QString FailingConnection::LimitQuery(const QString &sql, int limit) const
{
    return inner ? inner->LimitQuery(sql, limit) : QStringLiteral("%1 LIMIT %2").arg(sql).arg(limit);
}

std::optional<CDBQueryResult> FailingConnection::Injected(const QString &sql, const QVariantList &values)
{
    if (over)
        return over->Injected(sql, values);
    // Recorded before anything can refuse it, so tests see failed statements too.
    statements.append({sql, values});
    if (hook) {
        // A statement answered by the hook uses up neither a skip nor a failure.
        if (std::optional<CDBQueryResult> answer = hook(sql, values))
            return answer;
    }
    if (failText.isEmpty() || !(atStart ? sql.startsWith(failText) : sql.contains(failText)))
        return std::nullopt;
    if (skipped > 0) {
        --skipped;
        return std::nullopt;
    }
    if (failTimes >= 0 && failures >= failTimes)
        return std::nullopt;
    ++failures;
    return failure(failError);
}

CDBQueryResult FailingConnection::Exec(const QString &sql, const QVariantList &values)
{
    if (std::optional<CDBQueryResult> injected = Injected(sql, values))
        return *injected;
    if (inner)
        return inner->Exec(sql, values);
    return answers.isEmpty() ? CDBQueryResult() : answers.takeFirst();
}

CDBQueryResult FailingConnection::ExecNamed(const QString &sql, const QVariantMap &values)
{
    if (std::optional<CDBQueryResult> injected = Injected(sql, {}))
        return *injected;
    if (inner)
        return inner->ExecNamed(sql, values);
    return answers.isEmpty() ? CDBQueryResult() : answers.takeFirst();
}

bool FailingConnection::SupportsTransactions() const
{
    return transactions && (inner ? inner->SupportsTransactions() : true);
}

bool FailingConnection::BeginTransaction(QString &error)
{
    transactionCalls.append(QStringLiteral("begin"));
    // The refusal never reaches the inner connection, so no transaction is open there.
    if (failBegin) {
        error = QStringLiteral("begin refused");
        return false;
    }
    return inner ? inner->BeginTransaction(error) : true;
}

bool FailingConnection::Commit(QString &error)
{
    transactionCalls.append(QStringLiteral("commit"));
    // The inner transaction is left open after a refused commit, until a rollback ends it.
    if (failCommit) {
        error = QStringLiteral("commit refused");
        return false;
    }
    return inner ? inner->Commit(error) : true;
}

bool FailingConnection::Rollback(QString &error)
{
    transactionCalls.append(QStringLiteral("rollback"));
    return inner ? inner->Rollback(error) : true;
}

std::unique_ptr<IDatabaseConnection> FailingConnection::NewReaderConnection() const
{
    std::unique_ptr<IDatabaseConnection> reader = inner ? inner->NewReaderConnection() : nullptr;
    if (!reader)
        return nullptr;
    auto wrapped = std::make_unique<FailingConnection>(*reader);
    // The wrapper works on the reader by reference, so it must own it as well.
    wrapped->ownInner = std::move(reader);
    // A reader of a reader points to the first connection too. The cast is needed because readers
    // write their statements and failure counts there.
    wrapped->over = const_cast<FailingConnection *>(over ? over : this);
    return wrapped;
}

} // namespace testsupport
