// Machines, machine groups and their attributes through the record and owned-record routes,
// on every backend: the status rule, references, search, and the attributes a group hands on.
#include "recordserver.h"

#include <QJsonDocument>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

using testsupport::jsonText;

// Fixture for machine requests made as a clerk. Each test starts from a store with manufacturer
// MF1 and machine group G1, so a body that names either passes its reference check, while IDs such
// as MF9 and G9 are free to stand for missing records. Requests go through the routes; direct SQL
// is used to look at what was stored or to bring about a state.
class MachineRoutes : public RecordRoutesTest
{
protected:
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        // The base may skip the test or fail fatally, and both merely return from its own SetUp.
        // Without this check the requests below would run against a server that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The token has to be set before the first post, since post, put and attributesOf all send
        // it.
        token = clerk();
        // A fatal failure in SetUp keeps the test body from running, so a test does not report
        // errors that come from a missing manufacturer or group.
        ASSERT_EQ(post("/api/manufacturers", {{"id", "MF1"}, {"name", "Maker"}}).status, 201);
        ASSERT_EQ(post("/api/machine-groups", {{"id", "G1"}, {"name", "Presses"}}).status, 201);
    }

    HttpReply post(const QByteArray &path, const QJsonObject &body)
    {
        return send("POST", path, token, jsonText(body));
    }
    HttpReply put(const QByteArray &path, const QJsonObject &body) { return send("PUT", path, token, jsonText(body)); }
    // "name=value" of the machine's attributes as listed.
    QStringList attributesOf(const QString &machineId)
    {
        // The ID goes into the query as it is, without escaping, so it must be plain characters
        // such as M1.
        const HttpReply listed = get("/api/machine-attributes?table=machines&key=" + machineId.toUtf8(), token);
        // The function returns a value, so it cannot use ASSERT; a failed request is recorded here
        // and the caller goes on with whatever was listed.
        EXPECT_EQ(listed.status, 200) << listed.body.constData();
        QStringList lines;
        // The lines keep the order of the answer, so comparing the whole list also checks how the
        // route sorts.
        for (const QJsonValue &row : listed.json().value(QStringLiteral("machineAttributes")).toArray())
            lines.append(row[QStringLiteral("name")].toString() + QLatin1Char('=')
                         + row[QStringLiteral("value")].toString());
        return lines;
    }

    QByteArray token;
};

} // namespace

// TEST_P only registers a pattern; the tests below run once the suite is instantiated.
RECORDS_ON_EVERY_BACKEND(MachineRoutes);

TEST_P(MachineRoutes, AMachineIsAddedOnlineAndAChangeLeavesItsStatus)
{
    // The body asks for Offline on purpose: an answer of Online can then not come from what was
    // sent.
    const HttpReply added = post("/api/machines", {{"id", "M1"},
                                                   {"name", "Lathe"},
                                                   {"status", "Offline"},
                                                   {"manufacturerId", "MF1"},
                                                   {"machineGroupId", "G1"},
                                                   {"hourlyRate", "45.50"}});
    ASSERT_EQ(added.status, 201) << added.body.constData();
    EXPECT_EQ(added.json().value(QStringLiteral("status")).toString(), QStringLiteral("Online"));
    EXPECT_EQ(added.json().value(QStringLiteral("machineGroupId")).toString(), QStringLiteral("G1"));

    // Reserved differs from the Online that is stored, so the status in a change is shown to be
    // accepted but not applied. The location in the same body is applied. The maker, the group and
    // the rate are left out to see what becomes of them.
    const HttpReply changed =
        put("/api/machines/M1", {{"name", "Lathe"}, {"status", "Reserved"}, {"location", "Bay 2"}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value(QStringLiteral("status")).toString(), QStringLiteral("Online"));
    EXPECT_EQ(changed.json().value(QStringLiteral("location")).toString(), QStringLiteral("Bay 2"));
    // Keys left out store their defaults: the references and the rate are gone.
    EXPECT_EQ(changed.json().value(QStringLiteral("hourlyRate")).toString(), QString());
}

TEST_P(MachineRoutes, WritesAreRefusedWithTheFirstFailingRule)
{
    // Each row breaks a rule in an add. The third breaks two, and its message shows that the maker
    // is checked before the group. A rate of 45.5 is refused for being a JSON number, not for its
    // amount. The long status shows that a status is measured even though an add does not take it
    // over.
    const struct
    {
        // Label for the trace, which tells the rows apart when one fails.
        const char *what;
        QJsonObject body;
        int status;
        QString message;
    } cases[] = {
        {"a missing group",
         {{"id", "M1"}, {"name", "Lathe"}, {"machineGroupId", "G9"}},
         400,
         "There is no machine group G9."},
        {"a missing maker",
         {{"id", "M1"}, {"name", "Lathe"}, {"manufacturerId", "MF9"}},
         400,
         "There is no manufacturer MF9."},
        {"the maker before the group",
         {{"id", "M1"}, {"name", "Lathe"}, {"manufacturerId", "MF9"}, {"machineGroupId", "G9"}},
         400,
         "There is no manufacturer MF9."},
        {"a rate as a number",
         {{"id", "M1"}, {"name", "Lathe"}, {"hourlyRate", 45.5}},
         400,
         "\"hourlyRate\" must be a string."},
        {"three decimals",
         {{"id", "M1"}, {"name", "Lathe"}, {"hourlyRate", "12.345"}},
         400,
         "Hourly rate must be an amount such as 12.50 (digits, with at most two decimals)."},
        {"a long status",
         {{"id", "M1"}, {"name", "Lathe"}, {"status", QString(21, QLatin1Char('x'))}},
         400,
         "Status is 21 characters; the limit is 20."},
        {"a blank name", {{"id", "M1"}, {"name", "   "}}, 400, "Name is required."},
    };
    // The rows all use the ID M1, which works because a refused add leaves the ID free.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        const HttpReply refused = post("/api/machines", item.body);
        EXPECT_EQ(refused.status, item.status) << refused.body.constData();
        EXPECT_EQ(refused.errorMessage(), item.message);
    }
    // No refusal may have stored a machine. This also makes sure that M1 is still free for the add
    // that follows.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Machines")), QStringLiteral("0"));
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Lathe"}}).status, 201);
    // A change checks its references as an add does, and with the same message.
    const HttpReply changed = put("/api/machines/M1", {{"name", "Lathe"}, {"machineGroupId", "G9"}});
    EXPECT_EQ(changed.status, 400);
    EXPECT_EQ(changed.errorMessage(), QStringLiteral("There is no machine group G9."));
}

TEST_P(MachineRoutes, AWordInTheModelOrSerialNumberFindsTheMachine)
{
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Lathe"}, {"model", "TX-200"}, {"serialNumber", "SN-4471"}})
                  .status,
              201);
    ASSERT_EQ(
        post("/api/machines", {{"id", "M2"}, {"name", "Mill"}, {"model", "MX-9"}, {"serialNumber", "SN-5000"}}).status,
        201);
    // The first pair is spelled out because the type of the list is deduced from it; the others
    // convert to it. Letter case does not matter (mx-9 finds MX-9). Several words must all match
    // the same machine: lathe is M1's name and sn-5000 is M2's serial number, so together they
    // find nothing.
    for (const auto &[search, ids] : {std::pair<QByteArray, QStringList>{"4471", {"M1"}},
                                      {"mx-9", {"M2"}},
                                      {"sn", {"M1", "M2"}},
                                      {"lathe%20sn-5000", {}}}) {
        // The search text is put into the address as it is, so a blank has to be written as %20 in
        // the table.
        const HttpReply found = get("/api/machines?search=" + search, token);
        ASSERT_EQ(found.status, 200) << found.body.constData();
        EXPECT_EQ(valuesOf(found.json().value(QStringLiteral("machines")).toArray(), QStringLiteral("id")), ids)
            << search.constData();
        EXPECT_EQ(found.json().value(QStringLiteral("total")).toInt(), ids.size()) << search.constData();
    }
    const HttpReply groups = get("/api/machine-groups?search=press", token);
    EXPECT_EQ(valuesOf(groups.json().value(QStringLiteral("machineGroups")).toArray(), QStringLiteral("id")),
              QStringList{"G1"});
}

// Three machines come to the group's attributes in different ways: M1 is added with the group, M2
// joins it later with an attribute of its own, and M3 has its copy renamed before the group gets a
// second attribute.
TEST_P(MachineRoutes, AGroupHandsItsAttributesToItsMachines)
{
    ASSERT_EQ(post("/api/machine-group-attributes",
                   {{"ownerTable", "machineGroups"}, {"ownerId", "G1"}, {"name", "Voltage"}, {"description", "mains"}})
                  .status,
              201);
    // Added with the group: it gets the group's names.
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Lathe"}, {"machineGroupId", "G1"}}).status, 201);
    // The copy takes the name and leaves the value empty, for the machine to fill in.
    EXPECT_EQ(attributesOf(QStringLiteral("M1")), QStringList{"Voltage="});
    // Added without, then given the group: the names it lacks, in any case, are added.
    ASSERT_EQ(post("/api/machines", {{"id", "M2"}, {"name", "Mill"}}).status, 201);
    // M2 has the name in other letters and with a value before it joins. The list after the change
    // then shows both that no second Voltage was added and that 400 was not overwritten.
    ASSERT_EQ(post("/api/machine-attributes",
                   {{"ownerTable", "machines"}, {"ownerId", "M2"}, {"name", "VOLTAGE"}, {"value", "400"}})
                  .status,
              201);
    ASSERT_EQ(put("/api/machines/M2", {{"name", "Mill"}, {"machineGroupId", "G1"}}).status, 200);
    EXPECT_EQ(attributesOf(QStringLiteral("M2")), QStringList{"VOLTAGE=400"});
    ASSERT_EQ(post("/api/machines", {{"id", "M3"}, {"name", "Drill"}, {"machineGroupId", "G1"}}).status, 201);

    // A new group attribute goes to every machine of the group that lacks it.
    run(QStringLiteral("UPDATE VL_MachineAttributes SET Name = 'phase' WHERE MachineID = 'M3'"));
    // The blanks around the name are cut off before it is stored and compared, so M3's phase
    // counts as the same name.
    const HttpReply phase = post("/api/machine-group-attributes",
                                 {{"ownerTable", "machineGroups"}, {"ownerId", "G1"}, {"name", " Phase "}});
    ASSERT_EQ(phase.status, 201) << phase.body.constData();
    EXPECT_EQ(phase.json().value(QStringLiteral("name")).toString(), QStringLiteral("Phase"));
    // Phase comes before Voltage although it was added later: the list is sorted by name.
    EXPECT_EQ(attributesOf(QStringLiteral("M1")), (QStringList{"Phase=", "Voltage="}));
    EXPECT_EQ(attributesOf(QStringLiteral("M2")), (QStringList{"Phase=", "VOLTAGE=400"}));
    // M3 keeps its own spelling, and the Voltage it lost by the renaming is not brought back by a
    // new attribute.
    EXPECT_EQ(attributesOf(QStringLiteral("M3")), QStringList{"phase="});
    // The description is handed on with the name; the list lines above show only name and value.
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM VL_MachineAttributes WHERE MachineID = 'M1' AND Name = "
                                   "'Voltage'")),
              QStringLiteral("mains"));

    // Names within a group are compared without letter case. The message gives the stored
    // spelling, Voltage, not the one that was sent.
    const HttpReply twice = post("/api/machine-group-attributes",
                                 {{"ownerTable", "machineGroups"}, {"ownerId", "G1"}, {"name", "voltage"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.errorMessage(), QStringLiteral("The group already has an attribute called Voltage."));
}

TEST_P(MachineRoutes, AMachineAttributeHasOneNameAndAGroupFoundOrMade)
{
    ASSERT_EQ(post("/api/machines", {{"id", "M1"}, {"name", "Lathe"}}).status, 201);
    ASSERT_EQ(post("/api/machine-attribute-groups", {{"id", "AG1"}, {"name", "electrical data"}}).status, 201);
    const QJsonObject owner{{"ownerTable", "machines"}, {"ownerId", "M1"}};
    // Adds the fields to the owner's keys. Inserting a key that is there replaces it, which lets
    // the last case below send a different ownerTable.
    const auto with = [&owner](const QJsonObject &fields) {
        QJsonObject body = owner;
        for (auto field = fields.begin(); field != fields.end(); ++field)
            body.insert(field.key(), field.value());
        return body;
    };

    const HttpReply speed = post("/api/machine-attributes", with({{"name", "Speed"}, {"value", "900"}}));
    ASSERT_EQ(speed.status, 201) << speed.body.constData();
    // The body gave no ID, so the one the server made is taken from the answer for the change
    // below.
    const QString speedId = speed.json().value(QStringLiteral("id")).toString();
    EXPECT_TRUE(speed.json().value(QStringLiteral("groupId")).toString().isEmpty());
    // The answer shows an empty text for no group, but the column holds NULL. Speed is the only
    // attribute so far, hence a count of 1.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributes WHERE GroupID IS NULL")),
              QStringLiteral("1"));

    const HttpReply twice = post("/api/machine-attributes", with({{"name", "speed"}}));
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.errorMessage(), QStringLiteral("The machine already has an attribute called Speed."));
    // A change that keeps its own name passes.
    EXPECT_EQ(put("/api/machine-attributes/" + speedId.toUtf8(), {{"name", "SPEED"}}).status, 200);

    // The group is looked up by name with outer blanks cut, inner blanks folded to one and letter
    // case ignored, so this text finds AG1. The answer carries the stored name, not the text sent.
    const HttpReply filed =
        post("/api/machine-attributes", with({{"name", "Volts"}, {"group", "  Electrical   Data "}}));
    ASSERT_EQ(filed.status, 201) << filed.body.constData();
    EXPECT_EQ(filed.json().value(QStringLiteral("groupId")).toString(), QStringLiteral("AG1"));
    EXPECT_EQ(filed.json().value(QStringLiteral("group")).toString(), QStringLiteral("electrical data"));

    // No group has this name yet, so the add makes one; the count shows that it was stored once.
    const HttpReply made = post("/api/machine-attributes", with({{"name", "Bed"}, {"group", "Mechanics"}}));
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value(QStringLiteral("group")).toString(), QStringLiteral("Mechanics"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineAttributeGroups WHERE Name = 'Mechanics'")),
              QStringLiteral("1"));

    // An unknown group ID is refused, whereas an unknown group name makes a group.
    const HttpReply unknown = post("/api/machine-attributes", with({{"name", "Guard"}, {"groupId", "AG9"}}));
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.errorMessage(), QStringLiteral("There is no machine attribute group AG9."));
    // An empty group text wins over a valid group ID, so the attribute ends up without a group.
    // The name Guard is still free because the add before was refused.
    const HttpReply cleared =
        post("/api/machine-attributes", with({{"name", "Guard"}, {"groupId", "AG1"}, {"group", ""}}));
    ASSERT_EQ(cleared.status, 201) << cleared.body.constData();
    EXPECT_TRUE(cleared.json().value(QStringLiteral("groupId")).toString().isEmpty());

    // The owner table is compared with its letter case: Machines is not machines.
    const HttpReply wrongOwner = post("/api/machine-attributes", with({{"ownerTable", "Machines"}, {"name", "X"}}));
    EXPECT_EQ(wrongOwner.status, 400);
    EXPECT_EQ(wrongOwner.errorMessage(),
              QStringLiteral("A machine attribute belongs to a machine (ownerTable: \"machines\")."));
}
