#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "support/pgtestdb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace backuptest {

// Runs a statement that the test needs to succeed.
inline void Exec(IDatabaseConnection &db, const QString &sql, const QVariantList &values = {})
{
    const CDBQueryResult result = db.Exec(sql, values);
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

// The table of rows whose number tells whether a copy holds what was written before it.
inline void CreateRows(IDatabaseConnection &db)
{
    Exec(db, QStringLiteral("CREATE TABLE Rows (ID INTEGER PRIMARY KEY, Label TEXT NOT NULL)"));
}

inline void AddRows(IDatabaseConnection &db, int count)
{
    for (int i = 0; i < count; ++i)
        Exec(db, QStringLiteral("INSERT INTO Rows (Label) VALUES (?)"), {QStringLiteral("row %1").arg(i)});
}

// Rows of random text with an index over it, which make a copy and its check take a
// noticeable time (about 6 kB of file a row).
inline void AddBallast(IDatabaseConnection &db, int rows)
{
    Exec(db, QStringLiteral("CREATE TABLE Ballast (ID INTEGER PRIMARY KEY, Body TEXT NOT NULL)"));
    Exec(db, QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                            "INSERT INTO Ballast (Body) SELECT hex(randomblob(500)) FROM N")
                 .arg(rows));
    Exec(db, QStringLiteral("CREATE INDEX BallastBody ON Ballast (Body)"));
}

// A live SQLite database in a folder of its own, with the server's tables and a table of
// rows whose number tells whether a copy holds what was written before it.
class LiveDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CDatabaseSettings settings;
        settings.DatabaseName = dir.filePath(QStringLiteral("live.sqlite"));
        QString error;
        ASSERT_TRUE(testsupport::CopySchemaDatabase(settings.DatabaseName, error)) << error.toStdString();
        db = CreateDatabaseConnection(settings);
        ASSERT_TRUE(db->Open(error)) << error.toStdString();
        CreateRows(*db);
    }

    void exec(const QString &sql, const QVariantList &values = {}) { Exec(*db, sql, values); }
    void addRows(int count) { AddRows(*db, count); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Names of the files in a folder, sorted.
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static void touch(const QString &file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // A path that cannot be made into a folder even by root: its parent is a file.
    QString unmakeableFolder()
    {
        const QString blocker = path(QStringLiteral("blocker"));
        touch(blocker);
        return blocker + QStringLiteral("/backups");
    }

    // Rows in the table of a copy, read on a connection of its own; -1 when unreadable.
    static int rowsInCopy(const QString &file)
    {
        CDatabaseSettings settings;
        settings.DatabaseName = file;
        auto copy = CreateDatabaseConnection(settings);
        QString error;
        if (!copy->Open(error))
            return -1;
        const CDBQueryResult result = copy->Exec(QStringLiteral("SELECT COUNT(*) FROM Rows"), {});
        return result.Ok ? result.Value(0, 0).toInt() : -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<IDatabaseConnection> db;
};

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace backuptest
