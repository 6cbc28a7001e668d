/*
 * Writes entries to VL_AuditLog and reads them back a page at a time. Insert fits the texts to
 * their columns and binds them to one INSERT; ReadPage counts the table, then fetches the newest
 * rows and turns each into a record through ReadEntry. Both statements share one column list, so
 * its order binds the writing and the reading side alike.
 */
#include "server/accounts/auditlog.h"

#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"

#include <QUuid>

namespace {

// A change of order here must be repeated in the values of Insert and in the field array of
// ReadEntry.
const QString AuditColumns = QStringLiteral("ID, UserName, Address, Action, Subject, Details, DateAdded");

// Limits in QString characters (UTF-16 units), applied by Insert. They must not exceed the column
// sizes of the table template.
constexpr int UserNameSize = 200;
constexpr int AddressSize = 100;
constexpr int ActionSize = 100;
constexpr int SubjectSize = 200;
constexpr int DetailsSize = 1000;

CDBRecord_AuditEntry ReadEntry(const CDBQueryResult &result, int row)
{
    CDBRecord_AuditEntry entry;
    // Position equals column number in AuditColumns: column 3 is Action, for example. The loop
    // bound must grow with this array.
    QString *fields[] = {&entry.ID,      &entry.UserName, &entry.Address,  &entry.Action,
                         &entry.Subject, &entry.Details,  &entry.DateAdded};
    for (int column = 0; column < 7; ++column)
        *fields[column] = BindText(result.Value(row, column).toString());
    return entry;
}

} // namespace

QJsonObject CDBRecord_AuditEntry::ToJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), ID);
    object.insert(QStringLiteral("userName"), UserName);
    object.insert(QStringLiteral("address"), Address);
    object.insert(QStringLiteral("action"), Action);
    object.insert(QStringLiteral("subject"), Subject);
    object.insert(QStringLiteral("details"), Details);
    object.insert(QStringLiteral("dateAdded"), DateAdded);
    return object;
}

CDatabaseTableTemplate CDBAccess_AuditLog::TableTemplate()
{
    return AuditLogTableTemplate();
}

QString CDBAccess_AuditLog::fitText(const QString &text, int size)
{
    // Trimming comes first so that leading spaces do not use up the size: "  abcdef" at size 4
    // gives "abcd", not "ab". Shorter text is kept whole.
    return BindText(text.trimmed().left(size));
}

bool CDBAccess_AuditLog::Insert(IDatabaseConnection &connection, const QString &userName, const QString &address,
                                const QString &action, const QString &subject, const QString &details,
                                const QString &dateAdded, QString &error)
{
    // Only the constant column list is formatted into the SQL; the values are bound, so quotes in
    // a user name stay plain data. The ID is a random UUID and says nothing about the order of
    // entries.
    const CDBQueryResult result =
        connection.Exec(QStringLiteral("INSERT INTO VL_AuditLog (%1) VALUES (?, ?, ?, ?, ?, ?, ?)").arg(AuditColumns),
                        {QUuid::createUuid().toString(QUuid::WithoutBraces), fitText(userName, UserNameSize),
                         fitText(address, AddressSize), fitText(action, ActionSize), fitText(subject, SubjectSize),
                         fitText(details, DetailsSize), BindText(dateAdded)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    return true;
}

bool CDBAccess_AuditLog::ReadPage(IDatabaseConnection &connection, int limit, QList<CDBRecord_AuditEntry> &entries,
                                  int &total, QString &error)
{
    entries.clear();
    total = 0;
    // A negative count signals failure, with entries already emptied and total at zero. An empty
    // table gives 0 and goes on.
    const int count = QueryInt(connection, QStringLiteral("SELECT COUNT(*) FROM VL_AuditLog"), {}, error);
    if (count < 0)
        return false;
    total = count;
    // The clamped size serves both the query and ReadAll, so the two agree on the number of rows.
    const int pageSize = ClampPageSize(limit);
    // ID breaks ties between entries of the same millisecond, which keeps their order the same
    // from one read to the next.
    const CDBQueryResult result = connection.Exec(connection.LimitQuery(
        QStringLiteral("SELECT %1 FROM VL_AuditLog ORDER BY DateAdded DESC, ID DESC").arg(AuditColumns), pageSize));
    return result.ReadAll(entries, pageSize, ReadEntry, error) == DBResult::Done;
}
