// The stored cost of a built assembly after the writes that change its share of its job's
// machine time and waste, through the real API over HTTPS on each backend: the job's planned
// assemblies change their quantity, join or leave the job (by an add, a delete, a delete of
// several, or a part's cascade that takes them), and a waste type goes with its entries. After
// each write the built assembly stores what its parts, machines and waste cost, worked out
// again from the rows alone.

#include "support/backendtest.h"
#include "support/builtcosts.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::HttpReply;
using testsupport::jsonText;

class BuiltCostRefresh : public testsupport::ServerDbTest
{
protected:
    QList<testsupport::SeedRecord> records() const override
    {
        using namespace testsupport;
        return {
            part("FRAME", "Bike frame"),
            part("ALLOY", "Alloy tube"),
            assemblyTemplate("TB", "Alloy frame", "FRAME"),
            templatePart("TB", "ALLOY", "1"),
            {"/api/machines", QJsonObject{{"id", "M1"}, {"name", "Welder"}, {"hourlyRate", "20.00"}}},
            {"/api/machines", QJsonObject{{"id", "M2"}, {"name", "Saw"}, {"hourlyRate", "10.00"}}},
        };
    }

    // The costs of case n's assemblies as the server stored them against the same worked out
    // again: empty when they agree.
    std::string costFaults(const QString &n)
    {
        QString error;
        QStringList faults = testsupport::BuiltCostFaults(*db, error);
        faults = faults.filter(QRegularExpression(QStringLiteral("^[AB]%1 ").arg(n)));
        return (error + faults.join(QLatin1Char('\n'))).toStdString();
    }

    std::string totalOf(const QString &assembly)
    {
        return value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = ?"), {assembly}).toStdString();
    }

    // One case's job J<n>: B<n> (2 builds of TB) built with the job's machine time (0.75 h at
    // 20.00) and waste of WJ<n> (6.00) and its own waste of WB<n> (2.50); beside it A<n>, 1
    // planned build of TA<n>, which makes MK<n> of ND<n>. With builtOther, A<n> is built too.
    void scene(const QString &n, bool builtOther)
    {
        const auto id = [&n](const char *prefix) { return QLatin1String(prefix) + n; };
        const auto added = [this](const char *path, const QJsonObject &body) {
            const HttpReply reply = post(path, body);
            ASSERT_EQ(reply.status, 201) << path << ": " << reply.body.constData();
        };
        ASSERT_NO_FATAL_FAILURE(added("/api/jobs", {{"id", id("J")}, {"name", id("Week ")}}));
        for (const char *prefix : {"WJ", "WB"})
            ASSERT_NO_FATAL_FAILURE(added("/api/waste-types", {{"id", id(prefix)}, {"name", id(prefix)}}));
        for (const char *prefix : {"MK", "ND"})
            ASSERT_NO_FATAL_FAILURE(added("/api/parts", {{"partId", id(prefix)}, {"name", id(prefix)}}));
        ASSERT_NO_FATAL_FAILURE(
            added("/api/assembly-templates", {{"id", id("TA")}, {"name", id("Made ")}, {"partId", id("MK")}}));
        ASSERT_NO_FATAL_FAILURE(added(
            "/api/assembly-template-parts",
            {{"ownerTable", "assemblyTemplates"}, {"ownerId", id("TA")}, {"partId", id("ND")}, {"quantity", "1"}}));
        ASSERT_NO_FATAL_FAILURE(
            added("/api/assemblies",
                  {{"id", id("B")}, {"name", id("B")}, {"templateId", "TB"}, {"quantity", "2"}, {"jobId", id("J")}}));
        ASSERT_NO_FATAL_FAILURE(added(
            "/api/assemblies",
            {{"id", id("A")}, {"name", id("A")}, {"templateId", id("TA")}, {"quantity", "1"}, {"jobId", id("J")}}));
        // Machine time and waste of the job itself are from before the job's were refused.
        run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, SetupHours, RunHours, "
                           "TeardownHours, Notes, DateAdded) VALUES (?, 'jobs', ?, 'M1', '', '0.75', '', '', '')"),
            {id("JM"), id("J")});
        run(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, PartID, Quantity, Cost, "
                           "Taken, Notes, DateAdded) VALUES (?, 'jobs', ?, ?, '', '1', '6.00', '', '', ''), "
                           "(?, 'assemblies', ?, ?, '', '1', '2.50', '', '', '')"),
            {id("JWJ"), id("J"), id("WJ"), id("JWB"), id("B"), id("WB")});
        testsupport::insertPartLots(*db, {{id("AL"), "ALLOY", "2", "3.00", "2024-01-01", "Rack"},
                                          {id("NL"), id("ND"), "1", "4.00", "2024-01-01", "Bin"}});
        QStringList built{id("B")};
        if (builtOther)
            built.append(id("A"));
        for (const QString &assembly : built) {
            for (const char *step : {"reserve", "build"}) {
                const HttpReply reply =
                    send("POST", QStringLiteral("/api/assemblies/%1/%2").arg(assembly).arg(step).toUtf8(),
                         step == QLatin1String("build") ? "{}" : QByteArray());
                ASSERT_EQ(reply.status, 200) << step << ' ' << assembly.toStdString() << ": " << reply.body.constData();
            }
        }
    }
};

// Each row: the write, whether the job's other assembly is built first, and B<n>'s share of
// the job's 15.00 of machine time and 6.00 of waste afterwards.
TEST_P(BuiltCostRefresh, EveryWriteThatChangesTheJobsSharesBringsTheBuiltCostUpToDate)
{
    struct Case
    {
        const char *what;
        bool builtOther;
        std::function<HttpReply(const QString &n)> write;
        const char *total; // B<n>'s stored total afterwards: 6.00 of parts, 2.50 of its own waste
    };
    const auto path = [](const char *format, const QString &n) {
        return QString::asprintf(format, qPrintable(n)).toUtf8();
    };
    const Case cases[] = {
        // 2 of 5 builds: 6.00 + 6.00 + 2.40 + 2.50.
        {"a planned assembly's quantity changes", false,
         [&](const QString &n) {
             return put(path("/api/assemblies/A%s", n),
                        {{"name", "A" + n}, {"templateId", "TA" + n}, {"quantity", "3"}, {"jobId", "J" + n}});
         },
         "16.90"},
        // 2 of 4 builds: 6.00 + 7.50 + 3.00 + 2.50.
        {"an assembly is added into the job", false,
         [&](const QString &n) {
             return post(
                 "/api/assemblies",
                 {{"id", "N" + n}, {"name", "N" + n}, {"templateId", "TB"}, {"quantity", "1"}, {"jobId", "J" + n}});
         },
         "19.00"},
        // The whole job's: 6.00 + 15.00 + 6.00 + 2.50.
        {"a planned assembly is deleted", false,
         [&](const QString &n) { return send("DELETE", path("/api/assemblies/A%s?cascade=true", n)); }, "29.50"},
        {"a built assembly is deleted", true,
         [&](const QString &n) { return send("DELETE", path("/api/assemblies/A%s?cascade=true", n)); }, "29.50"},
        {"a planned assembly is deleted with others", false,
         [&](const QString &n) {
             return post("/api/assemblies/delete-several", {{"keys", QJsonArray{"A" + n}}, {"cascade", true}});
         },
         "29.50"},
        {"a part the planned assembly needs is deleted", false,
         [&](const QString &n) { return send("DELETE", path("/api/parts/ND%s?cascade=true", n)); }, "29.50"},
        {"a part whose template the planned assembly is made by is deleted", false,
         [&](const QString &n) { return send("DELETE", path("/api/parts/MK%s?cascade=true", n)); }, "29.50"},
        // 2 of 3 builds: 6.00 + 10.00 + 2.50.
        {"the waste type of the job's waste is deleted", false,
         [&](const QString &n) { return send("DELETE", path("/api/waste-types/WJ%s?cascade=true", n)); }, "18.50"},
        // 2 of 3 builds: 6.00 + 10.00 + 4.00.
        {"the waste type of the built assembly's own waste is deleted", false,
         [&](const QString &n) { return send("DELETE", path("/api/waste-types/WB%s?cascade=true", n)); }, "20.00"},
    };
    int at = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString n = QString::number(++at);
        ASSERT_NO_FATAL_FAILURE(scene(n, c.builtOther));
        // 2 of 3 builds: 6.00 of parts, 10.00 of machine time, 4.00 + 2.50 of waste.
        ASSERT_EQ(totalOf("B" + n), "22.50");
        ASSERT_EQ(costFaults(n), "");
        const HttpReply reply = c.write(n);
        EXPECT_TRUE(reply.status == 200 || reply.status == 201) << reply.status << ' ' << reply.body.constData();
        EXPECT_EQ(totalOf("B" + n), c.total);
        EXPECT_EQ(costFaults(n), "");
    }
}

// Machine time of a built assembly and the cost it stores are written together or not at
// all: when the cost cannot be written, the add, the change and the delete of the time fail
// and leave both as they were.
TEST_P(BuiltCostRefresh, MachineTimeIsWrittenWithTheCostItChangesOrNotAtAll)
{
    ASSERT_NO_FATAL_FAILURE(scene(QStringLiteral("1"), false));
    const HttpReply own = post(
        "/api/job-machines",
        {{"ownerTable", "assemblies"}, {"ownerId", "B1"}, {"id", "JMB1"}, {"machineId", "M1"}, {"runHours", "0.5"}});
    ASSERT_EQ(own.status, 201) << own.body.constData();
    ASSERT_EQ(totalOf("B1"), "32.50");
    const auto machineRows = [this] {
        return (value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines")) + QLatin1Char(':')
                + value(QStringLiteral("SELECT RunHours FROM VL_JobMachines WHERE ID = 'JMB1'")))
            .toStdString();
    };
    const std::string rowsBefore = machineRows();
    struct Case
    {
        const char *what;
        QByteArray method;
        QByteArray path;
        QJsonObject body;
    };
    const Case cases[] = {
        {"added",
         "POST",
         "/api/job-machines",
         {{"ownerTable", "assemblies"}, {"ownerId", "B1"}, {"id", "JMB2"}, {"machineId", "M2"}, {"runHours", "1"}}},
        {"changed", "PUT", "/api/job-machines/JMB1", {{"runHours", "2"}}},
        {"deleted", "DELETE", "/api/job-machines/JMB1", {}},
    };
    faulty->failOn(QStringLiteral("UPDATE VL_Assemblies SET TotalCost"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = send(c.method, c.path, c.method == "DELETE" ? QByteArray() : jsonText(c.body));
        EXPECT_EQ(reply.status, 500) << reply.body.constData();
        EXPECT_EQ(machineRows(), rowsBefore);
        EXPECT_EQ(totalOf("B1"), "32.50");
    }
    faulty->heal();
    const char *const totals[] = {"42.50", "72.50", "32.50"};
    for (int at = 0; at < 3; ++at) {
        const Case &c = cases[at];
        SCOPED_TRACE(c.what);
        const HttpReply reply = send(c.method, c.path, c.method == "DELETE" ? QByteArray() : jsonText(c.body));
        EXPECT_TRUE(reply.status == 200 || reply.status == 201) << reply.status << ' ' << reply.body.constData();
        EXPECT_EQ(totalOf("B1"), totals[at]);
        EXPECT_EQ(costFaults(QStringLiteral("1")), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BuiltCostRefresh, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
