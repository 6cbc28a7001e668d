/*
 * Gives each test a database holding one template, T-1, with machines, rates and waste picked to
 * bring in stray spaces, mixed letter case, equal costs and blanks. SetUp writes these rows
 * through small helpers that name the columns and pass them to put(), the one place that inserts.
 * A test adds its own assemblies and job machines with the same helpers, then calls estimate() to
 * read the options of a template. The helpers that number their rows share one counter, so ids and
 * dates rise together in the order of the calls.
 */
#pragma once

// Rows of templates, machines, waste and built assemblies written straight into the tables of
// each backend, for the cost estimate and the build statistics.
#include "catalogue/mediafixtures.h"
#include "support/backendtest.h"

#include "server/db/tables.h"
#include "server/machines/estimate.h"

#include <QHash>
#include <QVariant>

namespace machinetest {

using Row = QHash<QString, QVariant>;

class MachineEstimateData : public testsupport::BackendDbTest
{
protected:
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here before put() uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        part("FRAME", "Frame");
        part("STEEL", "Steel bar");
        part("OIL-1", "Oil");
        // Two parts share the name Oil, so the two WT-OIL rows below can be told apart by part id
        // but not by name.
        part("OIL-2", "Oil");
        // 10 bars worth 15.00: 1.50 a bar.
        put(PartInventoryTableTemplate(), {{"InventoryID", "L-STEEL"},
                                           {"PartID", "STEEL"},
                                           {"Quantity", "10"},
                                           {"UnitCost", "1.5"},
                                           {"DateAdded", "2026-01-01T00:00:00Z"}});
        templateOf("T-1", "Frame build", "FRAME");
        // One build takes 2 bars, so its steel comes to 2 x 1.50 = 3.00.
        put(AssemblyTemplatePartsTableTemplate(),
            {{"ID", "TP-1"}, {"TemplateID", "T-1"}, {"PartID", "STEEL"}, {"Quantity", "2"}});
        requirement("T-1", "Coolant", "Yes");
        // No machine below gets an attribute named Bed; the blank value sets this row apart from
        // Coolant, which asks for "Yes".
        requirement("T-1", "Bed", "");

        machine("M-ALPHA", "Alpha", "Lathe", "40.00", true);
        // The model differs from "Lathe" in case and spaces, and the rate is one cent under
        // Alpha's. Gamma, the third lathe, has no rate at all.
        machine("M-BETA", "beta", " lathe ", "39.99", true);
        machine("M-GAMMA", "Gamma", "Lathe", "", true);
        // The only Mill, and the only machine without the coolant attribute.
        machine("M-DELTA", "Delta", "Mill", "25.00", false);
        machine("M-EPS", "Epsilon", "Saw", "", true);
        // Zeta and Eta tie on the rate, and their models differ only in case.
        machine("M-ZETA", "Zeta", "Drill", "10.00", true);
        machine("M-ETA", "Eta", "drill", "10.00", true);

        // 0.50 + 1.25 hours with a blank teardown make 1.75 hours: 70.00 at Alpha's rate, but
        // 69.9825 at Beta's, which is not a whole number of cents.
        templateMachine("T-1", "Lathe", " 0.50 ", "1.25", "");
        templateMachine("T-1", "Mill", "1", "", "");
        templateMachine("T-1", "Saw", "", "", "");
        templateMachine("T-1", "drill", "", "2.50", "0.25");
        // No machine of this model exists, so the template names a model that nothing can run.
        templateMachine("T-1", "Press", "1", "1", "1");

        wasteType("WT-CHIP", "Chips", "kg", "");
        wasteType("WT-OIL", "Coolant oil", "l", "Lathe");
        templateWaste("T-1", "WT-CHIP", "STEEL", "1.500");
        templateWaste("T-1", "WT-OIL", "OIL-1", "0.5");
        templateWaste("T-1", "WT-OIL", "OIL-2", "0.25");
        // No waste type has this id and the part is blank, so the row points at nothing that can
        // be looked up.
        templateWaste("T-1", "WT-GONE", "", "2");
    }

    // ASSERT_TRUE leaves only this function: after a failed insert the calling helper and SetUp
    // run on, and the test is marked as failed.
    void put(const CDatabaseTableTemplate &table, const Row &row)
    {
        QString error;
        ASSERT_TRUE(mediatest::insertFilledRow(*db, table, row, error)) << error.toStdString();
    }
    // Rows that keep their order by date added: each a second later.
    QString nextDate() { return QStringLiteral("2026-02-01T10:00:%1Z").arg(++rows, 2, 10, QLatin1Char('0')); }
    // Draws on the same counter as nextDate(). SetUp leaves it at 21, and as the number also
    // serves as the seconds of a date, it has to stay below 60 for the dates to remain valid
    // times.
    QString nextId(const char *prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++rows); }

    void part(const QString &id, const QString &name) { put(PartsTableTemplate(), {{"PartID", id}, {"Name", name}}); }
    void templateOf(const QString &id, const QString &name, const QString &partId)
    {
        put(AssemblyTemplatesTableTemplate(), {{"ID", id}, {"Name", name}, {"PartID", partId}});
    }
    void output(const QString &templateId, const QString &partId, const QString &quantity, const QString &material)
    {
        put(AssemblyTemplateOutputsTableTemplate(), {{"ID", nextId("O")},
                                                     {"TemplateID", templateId},
                                                     {"PartID", partId},
                                                     {"Quantity", quantity},
                                                     {"Material", material},
                                                     {"DateAdded", nextDate()}});
    }
    void requirement(const QString &templateId, const QString &name, const QString &value)
    {
        // The owner is given by table name and id together; jobMachine() uses the same pair of
        // columns with "assemblies".
        put(MachineRequirementsTableTemplate(), {{"ID", nextId("R")},
                                                 {"OwnerTable", "assemblyTemplates"},
                                                 {"OwnerID", templateId},
                                                 {"Name", name},
                                                 {"Value", value}});
    }
    // A machine with the attribute "coolant" of " YES " when it meets T-1's requirement.
    void machine(const QString &id, const QString &name, const QString &model, const QString &rate, bool coolant)
    {
        put(MachinesTableTemplate(), {{"ID", id}, {"Name", name}, {"Model", model}, {"HourlyRate", rate}});
        if (coolant) {
            put(MachineAttributesTableTemplate(),
                {{"ID", nextId("MA")}, {"MachineID", id}, {"Name", " coolant"}, {"Value", " YES "}});
        }
    }
    void templateMachine(const QString &templateId, const QString &model, const QString &setup, const QString &run,
                         const QString &teardown)
    {
        put(TemplateMachinesTableTemplate(), {{"ID", nextId("TM")},
                                              {"TemplateID", templateId},
                                              {"MachineModel", model},
                                              {"SetupHours", setup},
                                              {"RunHours", run},
                                              {"TeardownHours", teardown}});
    }
    void wasteType(const QString &id, const QString &name, const QString &unit, const QString &model)
    {
        put(WasteTypesTableTemplate(),
            {{"ID", id}, {"Name", name}, {"Unit", unit}, {"MachineModel", model}, {"MachineModels", model}});
    }
    void templateWaste(const QString &templateId, const QString &typeId, const QString &partId, const QString &quantity)
    {
        // Values in braces are evaluated from left to right, so the id is drawn before the date:
        // the first row SetUp writes here is TW-14, dated 10:00:15.
        put(TemplateWasteTableTemplate(), {{"ID", nextId("TW")},
                                           {"TemplateID", templateId},
                                           {"WasteTypeID", typeId},
                                           {"PartID", partId},
                                           {"Quantity", quantity},
                                           {"DateAdded", nextDate()}});
    }
    void assembly(const QString &id, const QString &templateId, const QString &quantity, const QString &status)
    {
        put(AssembliesTableTemplate(),
            {{"ID", id}, {"TemplateID", templateId}, {"Quantity", quantity}, {"Status", status}});
    }
    void jobMachine(const QString &assemblyId, const QString &machineId, const QString &setup, const QString &run,
                    const QString &teardown)
    {
        put(JobMachinesTableTemplate(), {{"ID", nextId("JM")},
                                         {"OwnerTable", "assemblies"},
                                         {"OwnerID", assemblyId},
                                         {"MachineID", machineId},
                                         {"SetupHours", setup},
                                         {"RunHours", run},
                                         {"TeardownHours", teardown},
                                         {"DateAdded", nextDate()}});
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After an error
    // the test therefore still receives the options, in whatever state the call left them.
    CMachineOptions estimate(const QString &templateId, int n)
    {
        CMachineOptions options;
        QString error;
        const int result = MachineOptionsOfTemplate(*db, templateId, n, options, error);
        EXPECT_EQ(result, 0) << error.toStdString();
        return options;
    }

    int rows = 0;
};

} // namespace machinetest
