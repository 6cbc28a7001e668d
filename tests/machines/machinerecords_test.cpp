// The JSON readers and checks of the machines' owned records, without a database.
#include "server/machines/machineattribute.h"
#include "server/production/jobattribute.h"
#include "server/production/requirement.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Malformed text does not fail here: fromJson gives a null document, whose object() is an empty
// object. A typo in a test row therefore shows up as a refusal about missing fields, not as a
// parse error.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The first refusal of a new record read from json, or "" when it passes; "json: ..." when
// the reading itself refuses it.
template <typename R>
QString firstRefusal(const char *json)
{
    // A fresh record for each call, so that no field of an earlier row can leak into this one.
    R record;
    QString error;
    // Reading comes first because Validate works on the fields that FromJson fills in. The "json:
    // " prefix lets a row tell a wrong JSON type from a value that was read but then refused.
    if (!R::FromJson(parsed(json), record, error))
        return QStringLiteral("json: ") + error;
    return record.Validate(error) ? QString() : error;
}

} // namespace

TEST(MachineRecords, TemplateMachinesAndWasteAreCheckedInOrder)
{
    // Each row gives a record and the one refusal expected. Rows with two faults pin the order of
    // the checks: run hours "1,5" and teardown hours "1.255" are both bad, and the run time is
    // named. Hours may be left out or padded with spaces. The upper edge lies between "9999.99",
    // which passes, and "10000", which does not; ".5" fails for want of a leading digit, and
    // "1.255" for its third decimal. A bare number 2 is already refused in reading.
    const struct
    {
        const char *json;
        const char *refusal;
    } machines[] = {
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","setupHours":"0.25",
             "runHours":"2","teardownHours":"9999.99"})",
         ""},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","setupHours":" 1.5 "})", ""},
        {R"({"id":"T1","ownerTable":"parts","ownerId":"A","machineModel":"X"})",
         "A machine model is put down for an assembly template (ownerTable: \"assemblyTemplates\")."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","machineModel":"   "})", "Choose the machine model."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","setupHours":".5"})",
         "Setup time must be a number of hours such as 2 or 0.25."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","runHours":"10000"})",
         "Run time must be a number of hours such as 2 or 0.25."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","runHours":"1,5",
             "teardownHours":"1.255"})",
         "Run time must be a number of hours such as 2 or 0.25."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","teardownHours":"1.255"})",
         "Teardown time must be a number of hours such as 2 or 0.25."},
        {R"({"id":"T1","ownerTable":"assemblyTemplates","ownerId":"A","machineModel":"X","setupHours":2})",
         "json: \"setupHours\" must be a string."},
    };
    // The row's JSON is streamed into the failure message, since otherwise a failure in the loop
    // would not show which row caused it.
    for (const auto &item : machines)
        EXPECT_EQ(firstRefusal<CDBRecord_TemplateMachine>(item.json), QString::fromUtf8(item.refusal)) << item.json;

    // One text answers for three rows: seven digits ("1234567"), four decimals ("0.1234") and no
    // quantity at all. Unlike the template hours, a quantity is required.
    const char *digits = "Quantity must be a number such as 4 or 0.25 (at most 6 digits, and at most 3 decimals).";
    // The form of the quantity is checked apart from its size: "0.000" has an allowed three
    // decimals, so it gets as far as the "more than 0" refusal. The part is optional, and an empty
    // partId counts the same as none.
    const struct
    {
        const char *json;
        const char *refusal;
    } waste[] = {
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT","quantity":" 0.25 "})", ""},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT","partId":"","quantity":"4"})",
         ""},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","quantity":"4"})", "Choose the waste type."},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT","quantity":"0.000"})",
         "Quantity must be more than 0."},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT","quantity":"1234567"})",
         digits},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT","quantity":"0.1234"})",
         digits},
        {R"({"id":"W1","ownerTable":"assemblyTemplates","ownerId":"A","wasteTypeId":"WT"})", digits},
        {R"({"id":"W1","ownerTable":"jobs","ownerId":"A","wasteTypeId":"WT","quantity":"1"})",
         "Expected waste is put down for an assembly template (ownerTable: \"assemblyTemplates\")."},
    };
    for (const auto &item : waste)
        EXPECT_EQ(firstRefusal<CDBRecord_TemplateWaste>(item.json), QString::fromUtf8(item.refusal)) << item.json;
}

TEST(MachineRecords, RequirementsAndJobAttributesAreCheckedInOrder)
{
    // The table name is matched with its case, so "Parts" is refused where "parts" passes. A name
    // of spaces counts as missing, while a blank value is allowed.
    const struct
    {
        const char *json;
        const char *refusal;
    } requirements[] = {
        {R"({"id":"R1","ownerTable":"parts","ownerId":"P1","name":" Voltage ","value":" "})", ""},
        {R"({"id":"R1","ownerTable":"Parts","ownerId":"P1","name":"Voltage"})",
         "A required machine attribute belongs to a part or an assembly template (ownerTable: \"parts\" or "
         "\"assemblyTemplates\")."},
        {R"({"id":"R1","ownerTable":"assemblyTemplates","ownerId":"T1","name":"  "})",
         "Say which attribute the machine must have."},
    };
    for (const auto &item : requirements)
        EXPECT_EQ(firstRefusal<CDBRecord_MachineRequirement>(item.json), QString::fromUtf8(item.refusal)) << item.json;

    // One character over the limit of 200, to catch a check that is off by one.
    const QString longName(201, QLatin1Char('n'));
    // Kept in a named variable because the table below stores only a pointer into its bytes; a
    // temporary would be gone before the loop reads it.
    const QByteArray tooLong =
        QJsonDocument(QJsonObject{{"id", "J1"}, {"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"name", longName}})
            .toJson(QJsonDocument::Compact);
    // "jobs" has a refusal of its own, separate from the one for other wrong tables such as
    // "parts", because it tells the user where to make the change instead.
    const struct
    {
        const char *json;
        const char *refusal;
    } attributes[] = {
        {R"({"id":"J1","ownerTable":"assemblies","ownerId":"A1","name":"Colour","from":"ignored"})", ""},
        {R"({"id":"J1","ownerTable":"jobs","ownerId":"A1","name":"Colour"})",
         "A job has no attributes of its own: its list is what its assemblies ask, collated. Change them on the "
         "assemblies."},
        {R"({"id":"J1","ownerTable":"parts","ownerId":"A1","name":"Colour"})",
         "An attribute filter belongs to an assembly (ownerTable: \"assemblies\")."},
        {R"({"id":"J1","ownerTable":"assemblies","ownerId":"A1","name":" "})", "Choose the attribute."},
        {tooLong.constData(), "Attribute is 201 characters; the limit is 200."},
        {R"({"id":"J1","ownerTable":"assemblies","ownerId":"A1","name":"Colour","value":5})",
         "json: \"value\" must be a string."},
    };
    // Both kinds are checked alike.
    for (const auto &item : attributes) {
        EXPECT_EQ(firstRefusal<CDBRecord_JobAttributeOf<1>>(item.json), QString::fromUtf8(item.refusal)) << item.json;
        EXPECT_EQ(firstRefusal<CDBRecord_JobAttributeOf<0>>(item.json), QString::fromUtf8(item.refusal)) << item.json;
    }

    // Only the reading is tested here, without Validate, so the JSON can do without an id and an
    // owner.
    CDBRecord_JobAttributeOf<0> read;
    QString error;
    ASSERT_TRUE(CDBRecord_JobAttributeOf<0>::FromJson(parsed(R"({"name":" Colour ","value":" Red ","from":"A, B"})"),
                                                      read, error));
    EXPECT_EQ(read.Name, QStringLiteral("Colour"));
    EXPECT_EQ(read.Value, QStringLiteral("Red"));
    // "from" was sent as "A, B" yet stays empty: the reader does not take this field from the
    // caller.
    EXPECT_TRUE(read.From.isEmpty());
    EXPECT_EQ(CDBRecord_JobAttributeOf<1>::KindText(), QStringLiteral("Required"));
    EXPECT_EQ(CDBRecord_JobAttributeOf<0>::KindText(), QStringLiteral("Preferred"));
}

TEST(MachineRecords, AMachineAttributesGroupIsReadByNameOnlyWhenNamed)
{
    // The same record is used for all three reads on purpose: each read has to set GroupGiven
    // afresh, or the true left by the first would survive into the second.
    CDBRecord_MachineAttribute read;
    QString error;
    ASSERT_TRUE(CDBRecord_MachineAttribute::FromJson(
        parsed(R"({"name":" Volts ","groupId":" G1 ","group":"  Electrical   Data "})"), read, error));
    EXPECT_EQ(read.Name, QStringLiteral("Volts"));
    EXPECT_EQ(read.GroupID, QStringLiteral("G1"));
    // Group names are trimmed and their inner runs of spaces become one, so "  Electrical   Data "
    // is read as "Electrical Data".
    EXPECT_EQ(read.GroupName, QStringLiteral("Electrical Data"));
    EXPECT_TRUE(read.GroupGiven);
    ASSERT_TRUE(CDBRecord_MachineAttribute::FromJson(parsed(R"({"groupId":"G1"})"), read, error));
    EXPECT_FALSE(read.GroupGiven);
    // A null group still counts as given, with an empty name. That keeps it distinct from leaving
    // the key out, as in the read before.
    ASSERT_TRUE(CDBRecord_MachineAttribute::FromJson(parsed(R"({"group":null})"), read, error));
    EXPECT_TRUE(read.GroupGiven);
    EXPECT_TRUE(read.GroupName.isEmpty());

    // The two attribute records each accept their own owner table, and each is tried here with the
    // other's.
    EXPECT_EQ(firstRefusal<CDBRecord_MachineAttribute>(R"({"id":"A1","ownerTable":"machineGroups","ownerId":"M1",
                                                          "name":"x"})"),
              QStringLiteral("A machine attribute belongs to a machine (ownerTable: \"machines\")."));
    EXPECT_EQ(firstRefusal<CDBRecord_MachineGroupAttribute>(R"({"id":"A1","ownerTable":"machines","ownerId":"G1",
                                                               "name":"x"})"),
              QStringLiteral("A group attribute belongs to a machine group (ownerTable: \"machineGroups\")."));
    // The value is one character over its limit of 2048, and the name is valid so that the length
    // is what gets refused.
    const QByteArray longValue = QJsonDocument(QJsonObject{{"id", "A1"},
                                                           {"ownerTable", "machines"},
                                                           {"ownerId", "M1"},
                                                           {"name", "x"},
                                                           {"value", QString(2049, QLatin1Char('v'))}})
                                     .toJson(QJsonDocument::Compact);
    EXPECT_EQ(firstRefusal<CDBRecord_MachineAttribute>(longValue.constData()),
              QStringLiteral("Value is 2049 characters; the limit is 2048."));
}
