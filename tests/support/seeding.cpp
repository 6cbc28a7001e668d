/*
 * Fills a test's database in two ways. The free functions build a path and a JSON body for each
 * record, which are then posted to a running server, so the data passes through its API. The
 * SeedRows methods and the part lots skip the server and insert straight into the tables, which
 * lets a test set columns such as an assembly's status directly. Both ways work in the order
 * given, and a failure ends only the helper that met it, not the test that called it.
 */
#include "seeding.h"

#include "support/testserver.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace testsupport {

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject jsonObject(const char *text)
{
    // Text that does not parse gives an empty object without any error, so a typo in a test's JSON
    // shows only later.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

SeedRecord part(const char *partId, const char *name, const QJsonObject &more)
{
    // The extra fields go in first, so the explicit id and name replace any of the same key in
    // them.
    QJsonObject body = more;
    // QLatin1String takes each byte as one character, so UTF-8 text beyond ASCII would arrive
    // garbled; pass such values through the extra fields.
    body.insert(QStringLiteral("partId"), QLatin1String(partId));
    body.insert(QStringLiteral("name"), QLatin1String(name));
    return {"/api/parts", body};
}

SeedRecord assemblyTemplate(const char *id, const char *name, const char *partId)
{
    return {"/api/assembly-templates",
            {{QStringLiteral("id"), QLatin1String(id)},
             {QStringLiteral("name"), QLatin1String(name)},
             {QStringLiteral("partId"), QLatin1String(partId)}}};
}

SeedRecord templateRow(const char *path, const char *templateId, const char *partId, const char *key, const char *value)
{
    // The owner is always an assembly template here; the caller picks the path and the one field
    // that differs, such as "quantity" with "2".
    return {path,
            {{QStringLiteral("ownerTable"), QStringLiteral("assemblyTemplates")},
             {QStringLiteral("ownerId"), QLatin1String(templateId)},
             {QStringLiteral("partId"), QLatin1String(partId)},
             {QLatin1String(key), QLatin1String(value)}}};
}

SeedRecord templatePart(const char *templateId, const char *partId, const char *quantity)
{
    return templateRow("/api/assembly-template-parts", templateId, partId, "quantity", quantity);
}

SeedRecord job(const char *id, const char *name, const QJsonObject &more)
{
    QJsonObject body = more;
    body.insert(QStringLiteral("id"), QLatin1String(id));
    body.insert(QStringLiteral("name"), QLatin1String(name));
    return {"/api/jobs", body};
}

SeedRecord assembly(const char *id, const char *name, const char *templateId, const char *quantity, const char *jobId)
{
    QJsonObject body{{QStringLiteral("id"), QLatin1String(id)},
                     {QStringLiteral("name"), QLatin1String(name)},
                     {QStringLiteral("templateId"), QLatin1String(templateId)},
                     {QStringLiteral("quantity"), QLatin1String(quantity)}};
    // A null job leaves the key out of the body, while an empty string would send it as an empty
    // value.
    if (jobId)
        body.insert(QStringLiteral("jobId"), QLatin1String(jobId));
    return {"/api/assemblies", body};
}

void postRecords(const TestServer &server, const QByteArray &token, const QList<SeedRecord> &records)
{
    for (const SeedRecord &record : records) {
        const HttpReply made = server.send("POST", record.path, token, jsonText(record.body));
        // The first reply other than 201 stops the loop, so later records are not posted. The
        // assertion returns from this function only; a caller that must not go on has to check
        // HasFatalFailure().
        ASSERT_EQ(made.status, 201) << record.path.constData() << ": " << made.body.constData();
    }
}

void insertPartLots(IDatabaseConnection &db, std::initializer_list<PartLot> lots)
{
    for (const PartLot &lot : lots) {
        // Seven marks take the seven bound values in column order; the last two locations and the
        // notes stay empty, and nothing is reserved.
        const QString sql = QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, "
                                           "Location3, Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) "
                                           "VALUES (?, ?, ?, ?, '', '', ?, '0', ?, '', ?)");
        const CDBQueryResult result =
            db.Exec(sql, {lot.id, lot.partId, lot.location1, lot.location2, lot.quantity, lot.unitCost, lot.date});
        ASSERT_TRUE(result.Ok) << lot.id.toStdString() << ": " << result.Error.toStdString();
    }
}

void SeedRows::run(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db.Exec(sql, values);
    // Every insert of this class ends here. A failed one is a fatal failure that names its
    // statement, but it returns only from run(), so the caller's next inserts are still tried.
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

void SeedRows::part(const QVariant &partId, const QVariant &name, const QVariant &unit, bool wholeUnits, bool splitLots)
{
    // The flags are bound as the numbers 1 and 0, not as booleans. The date is the one the object
    // holds, shared by the rows it writes.
    run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, WholeUnits, "
                       "SplitLots) VALUES (?, ?, '', '', ?, ?, ?, ?)"),
        {partId, name, added, unit, wholeUnits ? 1 : 0, splitLots ? 1 : 0});
}

void SeedRows::assemblyTemplate(const QVariant &id, const QVariant &name, const QVariant &partId)
{
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES (?, ?, "
                       "'', ?, ?)"),
        {id, name, partId, added});
}

void SeedRows::templatePart(const QVariant &lineId, const QVariant &templateId, const QVariant &partId,
                            const QVariant &quantity)
{
    // Unlike the record built for the API, which names an owner table and an owner id, the row
    // holds the template's id in a column of its own.
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplateParts (ID, TemplateID, PartID, Quantity, Notes, DateAdded) "
                       "VALUES (?, ?, ?, ?, '', ?)"),
        {lineId, templateId, partId, quantity, added});
}

void SeedRows::job(const QVariant &id, const QVariant &name)
{
    run(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES (?, ?, '', ?)"), {id, name, added});
}

void SeedRows::assembly(const QVariant &id, const QVariant &name, const QVariant &templateId, const QVariant &partId,
                        const QVariant &quantity, const QVariant &status, const QVariant &jobId)
{
    // The values are bound by position, and the date comes between the status and the job, unlike
    // in the parameter list. Cost, built lot and build date stay empty whatever the status, so a
    // test that needs them must set them itself.
    run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                       "BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, ?, ?, ?, ?, '', '', '', ?, '', "
                       "?)"),
        {id, name, templateId, partId, quantity, status, added, jobId});
}

void SeedRows::machine(const QVariant &id, const QVariant &name, const QVariant &model, const QVariant &status,
                       const QVariant &hourlyRate)
{
    // The six values follow the column order, with the date between the status and the hourly
    // rate; the columns without a parameter are written as empty texts, not NULL.
    run(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES (?, ?, '', '', ?, '', '', '', ?, ?, "
                       "?)"),
        {id, name, model, status, added, hourlyRate});
}

} // namespace testsupport
