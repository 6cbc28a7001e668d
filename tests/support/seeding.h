#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/results.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>

// The records that suites start from, said once: bodies for the add routes (posted by
// BackendDbTest::seed) and rows put straight into the tables for the data-layer suites and
// for state that no route makes (lots with a chosen age, for one).
namespace testsupport {

class TestServer;

QByteArray jsonText(const QJsonObject &object);

// Rows of many numbers in one statement, on either database: a statement of the numbers 1 to
// count as its column I, and an ID made of prefix and I in four digits (1 is "<prefix>0001").
inline QString numbersSql(bool postgres, int count)
{
    return postgres ? QStringLiteral("SELECT g AS I FROM generate_series(1, %1) g").arg(count)
                    : QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                                     "SELECT I FROM N")
                          .arg(count);
}
inline QString paddedIdSql(bool postgres, const QString &prefix)
{
    return postgres ? QStringLiteral("'%1' || LPAD(I::text, 4, '0')").arg(prefix)
                    : QStringLiteral("'%1' || SUBSTR('000' || I, -4)").arg(prefix);
}
// The object of a JSON text (empty when the text is no object).
QJsonObject jsonObject(const char *text);

// One record as the add route of its collection takes it.
struct SeedRecord
{
    QByteArray path;
    QJsonObject body;
};

// The usual bodies; more holds any further fields.
SeedRecord part(const char *partId, const char *name, const QJsonObject &more = {});
SeedRecord assemblyTemplate(const char *id, const char *name, const char *partId);
// A row of an assembly template posted to the owned route path ("/api/assembly-template-parts",
// ...-outputs, ...-substitutes): the part and one more field.
SeedRecord templateRow(const char *path, const char *templateId, const char *partId, const char *key,
                       const char *value);
SeedRecord templatePart(const char *templateId, const char *partId, const char *quantity);
SeedRecord job(const char *id, const char *name, const QJsonObject &more = {});
// An assembly of the template; in the job when one is given.
SeedRecord assembly(const char *id, const char *name, const char *templateId, const char *quantity,
                    const char *jobId = nullptr);

// Posts each record in order with the token; a record that is not added (201) fails the
// test there, naming the path and the answer.
void postRecords(const TestServer &server, const QByteArray &token, const QList<SeedRecord> &records);

// A part lot as stored: nothing reserved, no notes, the locations past the second empty
// (and the second NULL when it is a null string).
struct PartLot
{
    QString id;
    QString partId;
    QString quantity;
    QString unitCost;
    QString date;
    QString location1 = QStringLiteral("");
    QString location2 = QStringLiteral("");
};
void insertPartLots(IDatabaseConnection &db, std::initializer_list<PartLot> lots);

// Stores a record through the access class of its type; the test fails there when it is not
// added.
template <typename Access, typename Record>
void insertRecord(IDatabaseConnection &db, const Record &record)
{
    QString error;
    ASSERT_EQ(Access::Insert(db, record, error), DBResult::Done) << error.toStdString();
}

// Rows of the parts, assembly and machine tables, all added at one time. The texts not
// asked for are empty. Values are bound as given, so a null one stores NULL.
class SeedRows
{
public:
    SeedRows(IDatabaseConnection &db, const QString &added) : db(db), added(added) { }

    // A part counted in unit, taken in whole units or not, split across lots or not.
    void part(const QVariant &partId, const QVariant &name, const QVariant &unit, bool wholeUnits, bool splitLots);
    void assemblyTemplate(const QVariant &id, const QVariant &name, const QVariant &partId);
    void templatePart(const QVariant &lineId, const QVariant &templateId, const QVariant &partId,
                      const QVariant &quantity);
    void job(const QVariant &id, const QVariant &name);
    void assembly(const QVariant &id, const QVariant &name, const QVariant &templateId, const QVariant &partId,
                  const QVariant &quantity, const QVariant &status, const QVariant &jobId);
    void machine(const QVariant &id, const QVariant &name, const QVariant &model, const QVariant &status,
                 const QVariant &hourlyRate);

private:
    void run(const QString &sql, const QVariantList &values);

    IDatabaseConnection &db;
    QString added;
};

} // namespace testsupport
