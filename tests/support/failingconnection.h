#pragma once

#include "server/db/databaseconnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// The one fake connection of the tests. Over a real connection it passes everything on and
// keeps what went by, except the failures a test injects: a statement that contains a chosen
// text, a begin, a commit, or transactions switched off. Without a real connection it stands
// alone: it is open (or not, as the test sets), and each statement takes the next of the
// scripted answers (a failed result when none are left).
class FailingConnection : public IDatabaseConnection
{
public:
    FailingConnection() = default;
    explicit FailingConnection(IDatabaseConnection &inner) : inner(&inner) { }

    struct Statement
    {
        QString sql;
        QVariantList values;
    };

    // Statements containing text fail with failError, after the first skip of them have run;
    // times < 0 means every one of them.
    void failOn(const QString &text, int times = -1, int skip = 0);
    // Only the occurrence-th statement (counted from 1) that starts with prefix fails.
    void failAt(const QString &prefix, int occurrence = 1);
    void heal() { failText.clear(); }
    int failureCount() const { return failures; }
    bool failed() const { return failures > 0; }
    // The texts of the statements so far.
    QStringList sqlTexts() const;
    static QString injectedError() { return QStringLiteral("disk I/O error (injected)"); }
    // How many statements so far start with prefix.
    int count(const QString &prefix) const;
    // A scripted answer that succeeds with these rows, or fails with this text.
    static CDBQueryResult rows(const QList<QVariantList> &rows);
    static CDBQueryResult failure(const QString &text);

    // Every statement, in order (ExecNamed ones without their values).
    QList<Statement> statements;
    // "begin", "commit" and "rollback" as they were asked for.
    QStringList transactionCalls;
    // Answers of a stand-alone fake, taken in order.
    QList<CDBQueryResult> answers;
    // When set, asked first: an answer it gives stands for the statement.
    std::function<std::optional<CDBQueryResult>(const QString &sql, const QVariantList &values)> hook;

    QString failError = injectedError();
    bool transactions = true; // off: SupportsTransactions answers false
    bool failBegin = false;
    bool failCommit = false;
    bool readersOpen = true; // off: a reader beside it (NewReaderConnection) fails to open with openError

    // Stand-alone state.
    bool open = true;
    bool canOpen = true;
    QString openError = QStringLiteral("connection refused");
    QString driverName = QStringLiteral("QSQLITE");
    int ensureOpenCalls = 0;

    bool Open(QString &error) override;
    void Close() override;
    bool IsOpen() const override { return inner ? inner->IsOpen() : open; }
    bool Ping() override { return inner ? inner->Ping() : open; }
    bool EnsureOpen(QString &error) override;
    QString DriverName() const override { return inner ? inner->DriverName() : driverName; }
    QString LimitQuery(const QString &sql, int limit) const override;
    QString Description() const override { return inner ? inner->Description() : QStringLiteral("fake"); }
    CDBQueryResult Exec(const QString &sql, const QVariantList &values = {}) override;
    CDBQueryResult ExecNamed(const QString &sql, const QVariantMap &values) override;
    bool SupportsTransactions() const override;
    bool BeginTransaction(QString &error) override;
    bool Commit(QString &error) override;
    bool Rollback(QString &error) override;
    QStringList Tables() const override { return inner ? inner->Tables() : QStringList(); }
    // Over a real connection, a reader beside it that passes its statements through this one's
    // failures and list.
    std::unique_ptr<IDatabaseConnection> NewReaderConnection() const override;

private:
    std::optional<CDBQueryResult> Injected(const QString &sql, const QVariantList &values);

    IDatabaseConnection *inner = nullptr;
    std::unique_ptr<IDatabaseConnection> ownInner; // a reader's
    FailingConnection *over = nullptr;             // a reader's: whose failures and list it takes
    QString failText;
    int failTimes = -1;
    int failures = 0;
    int skipped = 0;
    bool atStart = false;
};

} // namespace testsupport
