// Deleting main records over the delete and delete-several routes, on every backend: each type
// refused with what else its delete touches, then deleted with its dependants by the cascade; a
// failure at the cascade's last step changes nothing; the spellings of the cascade; several
// keys with failures among them; the guards in their order.
#include "recordserver.h"
#include "registeredcases.h"

#include "server/api/apiserver.h"
#include "server/db/tabledescription.h"
#include "support/logcapture.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>

using namespace recordstest;
using testsupport::HttpReply;
using testsupport::LogCapture;

namespace {

// A row stored beside the record. In its values %r stands for the record's ID and %dN for the
// ID of the case's N-th row.
struct Dependant
{
    const char *table;
    Row columns;
};

// What the cascade leaves of the case's N-th row.
struct Left
{
    enum Kind { Gone, Kept, Value };
    int row;
    Kind kind;
    const char *column = nullptr;
    const char *value = nullptr; // %r and %dN filled in; "" for a column emptied
};

Left gone(int row)
{
    return {row, Left::Gone};
}
Left kept(int row)
{
    return {row, Left::Kept};
}
Left emptied(int row, const char *column)
{
    return {row, Left::Value, column, ""};
}
Left becomes(int row, const char *column, const char *value)
{
    return {row, Left::Value, column, value};
}

// One main record type: its record and the rows that belong to it or name it, a fragment of
// one of its sentences, what the cascade leaves of each row, and the table and label of the
// cascade's last step for it (none for a type whose delete takes nothing with it).
struct DeleteCase
{
    const char *jsonKey;
    const char *path;
    const char *singular;
    const char *table;
    Row record;
    QList<Dependant> rows;
    const char *sentence;
    QList<Left> left;
    const char *lastTable;
    const char *lastLabel;
};

Dependant ownedBy(const char *table, const char *ownerKey, Row more = {})
{
    return {table, Row{col("OwnerTable", ownerKey), col("OwnerID", "%r")} + more};
}

Dependant naming(const char *table, const char *column, Row more = {})
{
    return {table, Row{col(column, "%r")} + more};
}

const DeleteCase Cases[19] = {
    {"assemblies",
     "/api/assemblies",
     "assembly",
     "VL_Assemblies",
     {col("Status", "Planned")},
     {naming("VL_JobAttributes", "AssemblyID"), ownedBy("VL_JobWaste", "assemblies"),
      ownedBy("VL_JobMachines", "assemblies"), ownedBy("VL_Schedule", "assemblies"),
      naming("VL_AssemblyParts", "AssemblyID")},
     "1 required or preferred attribute will be deleted.",
     {gone(0), gone(1), gone(2), gone(3), gone(4)},
     "VL_JobAttributes",
     "deleting its required and preferred attributes"},
    {"assemblyTemplates",
     "/api/assembly-templates",
     "assembly template",
     "VL_AssemblyTemplates",
     {},
     {ownedBy("VL_Images", "assemblyTemplates"), naming("VL_AssemblyTemplateParts", "TemplateID"),
      naming("VL_TemplateMachines", "TemplateID"), naming("VL_TemplateWaste", "TemplateID"),
      ownedBy("VL_MachineRequirements", "assemblyTemplates"), naming("VL_JobTemplateLines", "TemplateID"),
      naming("VL_AssemblyTemplateOutputs", "TemplateID"), naming("VL_AssemblyTemplateSubstitutes", "TemplateID")},
     "1 machine model will be deleted.",
     {gone(0), gone(1), gone(2), gone(3), gone(4), gone(5), gone(6), gone(7)},
     "VL_AssemblyTemplateSubstitutes",
     "deleting its list of substitutes"},
    {"categories",
     "/api/categories",
     "category",
     "VL_Categories",
     {col("CategoryName", "Main")},
     {naming("VL_Parts", "CategoryID")},
     "1 part will be left without a category.",
     {emptied(0, "CategoryID")},
     "VL_Parts",
     "taking its parts out of it"},
    {"customers",
     "/api/customers",
     "customer",
     "VL_Customers",
     {},
     {ownedBy("VL_Files", "customers"), ownedBy("VL_Addresses", "customers"), ownedBy("VL_Contacts", "customers"),
      naming("VL_CustomerOrders", "CustomerID")},
     "1 customer order will be left without a customer.",
     {gone(0), gone(1), gone(2), emptied(3, "CustomerID")},
     "VL_CustomerOrders",
     "taking its orders away from it"},
    {"customerOrders",
     "/api/customer-orders",
     "customer order",
     "VL_CustomerOrders",
     {col("Status", "Open")},
     {naming("VL_CustomerOrderLines", "OrderID"), naming("VL_CustomerShipments", "OrderID"),
      naming("VL_CustomerReturns", "OrderID")},
     "1 order line will be deleted.",
     {gone(0), gone(1), gone(2)},
     "VL_CustomerOrderLines",
     "releasing what it reserved and deleting its lines"},
    // The assembly's own waste was left to the job's entry of its kind; once the job has gone
    // it is taken from the part's stock.
    {"jobs",
     "/api/jobs",
     "job",
     "VL_Jobs",
     {},
     {ownedBy("VL_JobWaste", "jobs", {col("WasteTypeID", "W"), col("Quantity", "5")}),
      ownedBy("VL_JobMachines", "jobs"),
      ownedBy("VL_Schedule", "jobs"),
      naming("VL_Assemblies", "JobID", {col("Status", "Planned")}),
      {"VL_JobWaste", Row{col("OwnerTable", "assemblies"), col("OwnerID", "%d3"), col("WasteTypeID", "W"),
                          col("PartID", "%d5"), col("Quantity", "2")}},
      {"VL_Parts", Row{col("Name", "Offcut")}},
      {"VL_PartInventory", Row{col("PartID", "%d5"), col("Quantity", "10")}}},
     "1 assembly will be left without a job.",
     {gone(0), gone(1), gone(2), emptied(3, "JobID"), becomes(4, "Taken", "2"), kept(5), becomes(6, "Quantity", "8")},
     "VL_StockMovements",
     "bringing its assemblies' waste up to date"},
    {"jobTemplates",
     "/api/job-templates",
     "job template",
     "VL_JobTemplates",
     {},
     {naming("VL_JobTemplateLines", "JobTemplateID")},
     "Its list of 1 assembly will be deleted",
     {gone(0)},
     "VL_JobTemplateLines",
     "deleting its list of assemblies"},
    {"machines",
     "/api/machines",
     "machine",
     "VL_Machines",
     {},
     {naming("VL_MachineAttributes", "MachineID"), naming("VL_MachineStatusHistory", "MachineID"),
      naming("VL_Schedule", "MachineID", {col("OwnerTable", "assemblies")}),
      naming("VL_JobMachines", "MachineID", {col("OwnerTable", "jobs")})},
     "1 entry of its status history will be deleted.",
     {gone(0), gone(1), gone(2), gone(3)},
     "VL_MachineStatusHistory",
     "deleting its status history"},
    {"machineAttributeGroups",
     "/api/machine-attribute-groups",
     "machine attribute group",
     "VL_MachineAttributeGroups",
     {},
     {naming("VL_MachineAttributes", "GroupID")},
     "1 attribute will be left without a group.",
     {emptied(0, "GroupID")},
     "VL_MachineAttributes",
     "taking its attributes out of it"},
    {"machineGroups",
     "/api/machine-groups",
     "machine group",
     "VL_MachineGroups",
     {},
     {naming("VL_MachineGroupAttributes", "GroupID"), naming("VL_Machines", "GroupID")},
     "1 machine will be left without a group.",
     {gone(0), emptied(1, "GroupID")},
     "VL_Machines",
     "taking its machines out of it"},
    {"manufacturers",
     "/api/manufacturers",
     "manufacturer",
     "VL_Manufacturers",
     {},
     {ownedBy("VL_Files", "manufacturers"), ownedBy("VL_Addresses", "manufacturers"),
      ownedBy("VL_Contacts", "manufacturers"), naming("VL_Parts", "ManufacturerID"),
      naming("VL_Machines", "ManufacturerID")},
     "1 machine will be left without a manufacturer.",
     {gone(0), gone(1), gone(2), emptied(3, "ManufacturerID"), emptied(4, "ManufacturerID")},
     "VL_Machines",
     "taking its machines away from it"},
    {"manufacturerPartNumbers",
     "/api/manufacturer-part-numbers",
     "manufacturer part number",
     "VL_ManufacturerPartNumbers",
     {},
     {},
     "",
     {},
     nullptr,
     nullptr},
    {"parts",
     "/api/parts",
     "part",
     "VL_Parts",
     {col("Name", "Bolt")},
     {ownedBy("VL_Images", "parts"),
      ownedBy("VL_Files", "parts"),
      naming("VL_PartAttributes", "PartID"),
      naming("VL_PartSuppliers", "PartID"),
      naming("VL_AssemblyTemplateSubstitutes", "SubstituteID", {col("TemplateID", "other"), col("PartID", "other")}),
      {"VL_PurchaseOrders", Row{col("Status", "Ordered")}},
      naming("VL_PurchaseOrderLines", "PartID", {col("OrderID", "%d5"), col("Received", "0")}),
      ownedBy("VL_MachineRequirements", "parts"),
      naming("VL_JobWaste", "PartID", {col("OwnerTable", "assemblies"), col("OwnerID", "other")}),
      naming("VL_ProductParts", "PartID", {col("ProductID", "other")}),
      naming("VL_PartInventory", "PartID"),
      naming("VL_StockMovements", "PartID")},
     "1 stock row will be deleted.",
     {gone(0), gone(1), gone(2), gone(3), gone(4), kept(5), gone(6), gone(7), emptied(8, "PartID"), gone(9), gone(10),
      gone(11)},
     "VL_StockMovements",
     "deleting its stock history"},
    {"partAttributeGroups",
     "/api/part-attribute-groups",
     "part attribute group",
     "VL_PartAttributeGroups",
     {},
     {naming("VL_PartAttributes", "GroupID", {col("PartID", "other")})},
     "1 attribute will be left without a group.",
     {emptied(0, "GroupID")},
     "VL_PartAttributes",
     "taking its attributes out of it"},
    // A shipped order keeps its line of the product; an open one loses it.
    {"products",
     "/api/products",
     "product",
     "VL_Products",
     {col("Name", "Lamp")},
     {ownedBy("VL_Images", "products"),
      ownedBy("VL_Files", "products"),
      naming("VL_ProductAttributes", "ProductID"),
      naming("VL_ProductParts", "ProductID"),
      naming("VL_ProductSuppliers", "ProductID"),
      naming("VL_ProductVariants", "ProductID"),
      naming("VL_ProductInventory", "ProductID"),
      naming("VL_ProductComponents", "ProductID", {col("ComponentID", "other")}),
      naming("VL_ProductComponents", "ComponentID", {col("ProductID", "other")}),
      {"VL_CustomerOrders", Row{col("Status", "Open")}},
      naming("VL_CustomerOrderLines", "ProductID", {col("OrderID", "%d9")}),
      {"VL_CustomerOrders", Row{col("Status", "Shipped")}},
      naming("VL_CustomerOrderLines", "ProductID", {col("OrderID", "%d11")}),
      {"VL_PurchaseOrders", Row{col("Status", "Ordered")}},
      naming("VL_PurchaseOrderLines", "ProductID", {col("OrderID", "%d13"), col("Received", "0")})},
     "Its stock - 1 lot - will be deleted, with its history.",
     {gone(0), gone(1), gone(2), gone(3), gone(4), gone(5), gone(6), gone(7), gone(8), kept(9), gone(10), kept(11),
      kept(12), kept(13), gone(14)},
     "VL_PurchaseOrderLines",
     "taking it out of the purchase orders"},
    {"productAttributeGroups",
     "/api/product-attribute-groups",
     "product attribute group",
     "VL_ProductAttributeGroups",
     {},
     {naming("VL_ProductAttributes", "GroupID", {col("ProductID", "other")})},
     "1 attribute will be left without a group.",
     {emptied(0, "GroupID")},
     "VL_ProductAttributes",
     "taking its attributes out of it"},
    {"purchaseOrders",
     "/api/purchase-orders",
     "purchase order",
     "VL_PurchaseOrders",
     {col("Status", "Ordered")},
     {naming("VL_PurchaseOrderLines", "OrderID", {col("Received", "0")})},
     "1 order line will be deleted.",
     {gone(0)},
     "VL_PurchaseOrderLines",
     "deleting its lines"},
    // The part it was the main supplier of passes to its other supplier.
    {"suppliers",
     "/api/suppliers",
     "supplier",
     "VL_Suppliers",
     {},
     {ownedBy("VL_Addresses", "suppliers"),
      ownedBy("VL_Contacts", "suppliers"),
      naming("VL_Parts", "SupplierID", {col("Name", "Nut")}),
      naming("VL_PartSuppliers", "SupplierID", {col("PartID", "%d2")}),
      {"VL_Suppliers", Row{col("Name", "Other")}},
      {"VL_PartSuppliers", Row{col("PartID", "%d2"), col("SupplierID", "%d4")}},
      {"VL_Products", Row{col("Name", "Set")}},
      naming("VL_ProductSuppliers", "SupplierID", {col("ProductID", "%d6")}),
      naming("VL_PurchaseOrders", "SupplierID", {col("Status", "Ordered")})},
     "1 purchase order will be left without a supplier.",
     {gone(0), gone(1), becomes(2, "SupplierID", "%d4"), gone(3), kept(4), kept(5), kept(6), gone(7),
      emptied(8, "SupplierID")},
     "VL_PartSuppliers",
     "taking it off the parts bought from it"},
    {"wasteTypes",
     "/api/waste-types",
     "waste type",
     "VL_WasteTypes",
     {},
     {naming("VL_JobWaste", "WasteTypeID", {col("OwnerTable", "jobs"), col("OwnerID", "other")}),
      naming("VL_TemplateWaste", "WasteTypeID")},
     "1 waste entry of this kind will be deleted.",
     {gone(0), gone(1)},
     "VL_JobWaste",
     "deleting what was put down of it"},
};

// What a record's ID and rows were stored as.
struct Stored
{
    QString id;
    QStringList rows;
};

class DeleteRoutes : public RecordRoutesTest
{
protected:
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        token = clerk();
    }

    static QString fill(QString value, const Stored &stored)
    {
        static const QRegularExpression rowMark(QStringLiteral("%d(\\d+)"));
        QRegularExpressionMatch match;
        while ((match = rowMark.match(value)).hasMatch())
            value.replace(match.capturedStart(), match.capturedLength(), stored.rows.at(match.captured(1).toInt()));
        return value.replace(QLatin1String("%r"), stored.id);
    }

    // The case's record and rows under IDs of its own ("<tag>" and "<tag>-N").
    Stored store(const DeleteCase &c, const QString &tag)
    {
        Stored stored{tag, {}};
        for (int n = 0; n < c.rows.size(); ++n)
            stored.rows.append(QStringLiteral("%1-%2").arg(tag).arg(n));
        const QString table = QString::fromLatin1(c.table);
        insert(table, Row{{DescribedTable(table).KeyColumn(), tag}} + c.record);
        for (int n = 0; n < c.rows.size(); ++n) {
            const Dependant &row = c.rows.at(n);
            const QString rowTable = QString::fromLatin1(row.table);
            Row columns{{DescribedTable(rowTable).KeyColumn(), stored.rows.at(n)}};
            for (const auto &column : row.columns)
                columns.append({column.first, fill(column.second.toString(), stored)});
            insert(rowTable, columns);
        }
        return stored;
    }

    // Every row of the case's tables, as text, in key order.
    QStringList snapshot(const DeleteCase &c)
    {
        QStringList tables{QString::fromLatin1(c.table)};
        for (const Dependant &row : c.rows) {
            if (!tables.contains(QLatin1String(row.table)))
                tables.append(QString::fromLatin1(row.table));
        }
        QStringList rows;
        for (const QString &table : tables) {
            const CDBQueryResult result =
                db->Exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, DescribedTable(table).KeyColumn()));
            EXPECT_TRUE(result.Ok) << result.Error.toStdString();
            for (const QVariantList &values : result.Rows) {
                QStringList texts;
                for (const QVariant &value : values)
                    texts.append(value.toString());
                rows.append(table + QLatin1Char(':') + texts.join(QLatin1Char('|')));
            }
        }
        return rows;
    }

    bool exists(const QString &table, const QString &id)
    {
        return value(
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, DescribedTable(table).KeyColumn()),
                   {id})
               != QLatin1String("0");
    }

    void expectLeft(const DeleteCase &c, const Stored &stored)
    {
        for (const Left &left : c.left) {
            const QString table = QString::fromLatin1(c.rows.at(left.row).table);
            const QString &id = stored.rows.at(left.row);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(table, id).toStdString());
            EXPECT_EQ(exists(table, id), left.kind != Left::Gone);
            if (left.kind != Left::Value)
                continue;
            const QString column = QString::fromLatin1(left.column);
            EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(%1, '') FROM %2 WHERE %3 = ?")
                                .arg(column, table, DescribedTable(table).KeyColumn()),
                            {id}),
                      fill(QString::fromLatin1(left.value), stored))
                << column.toStdString();
        }
    }

    HttpReply remove(const DeleteCase &c, const QString &id, const QByteArray &query = QByteArray())
    {
        return send("DELETE", QByteArray(c.path) + '/' + id.toUtf8() + query, token);
    }

    HttpReply deleteSeveral(const QByteArray &path, const QJsonObject &body, const QByteArray &as = QByteArray())
    {
        return send("POST", path + "/delete-several", as.isEmpty() ? token : as,
                    QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // A part with a picture: its delete has a consequence.
    void partWithPicture(const char *id)
    {
        insert(QStringLiteral("VL_Parts"), Row{col("PartID", id), col("Name", id)});
        insert(QStringLiteral("VL_Images"), Row{col("ImageID", QByteArray(id).append("-picture").constData()),
                                                col("OwnerTable", "parts"), col("OwnerID", id)});
    }

    // Renames the table away for the while of one request, as if it had been dropped. SQLite
    // renames as it did before 3.26, without rewriting the rest of the schema (nothing refers
    // to a table by name here): several times faster.
    HttpReply withoutTable(const QString &table, const std::function<HttpReply()> &request)
    {
        const bool sqlite = db->DriverName() == QLatin1String("QSQLITE");
        if (sqlite)
            run(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        run(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table));
        const HttpReply reply = request();
        run(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table));
        if (sqlite)
            run(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        return reply;
    }

    QByteArray token;
};

const DeleteCase &caseOf(const char *jsonKey)
{
    for (const DeleteCase &c : Cases) {
        if (qstrcmp(c.jsonKey, jsonKey) == 0)
            return c;
    }
    ADD_FAILURE() << jsonKey;
    return Cases[0];
}

// Whether a statement's bound values name key: as one value, or in the JSON array of keys that
// a statement over many keys binds.
bool namesKey(const QVariantList &values, const QString &key)
{
    for (const QVariant &value : values) {
        const QString text = value.toString();
        if (text == key || QJsonDocument::fromJson(text.toUtf8()).array().contains(key))
            return true;
    }
    return false;
}

QStringList texts(const QJsonValue &array)
{
    QStringList lines;
    for (const QJsonValue &line : array.toArray())
        lines.append(line.toString());
    return lines;
}

} // namespace

RECORDS_ON_EVERY_BACKEND(DeleteRoutes);

// Every type: refused with its sentences and nothing deleted; then, with the cascade asked for
// in capitals, the record gone and each of its rows gone, emptied or brought up to date.
TEST_P(DeleteRoutes, EachTypeIsRefusedWithItsConsequencesThenDeletedWithItsDependants)
{
    for (const DeleteCase &c : RegisteredCases(Cases, false)) {
        SCOPED_TRACE(c.jsonKey);
        const Stored stored = store(c, QStringLiteral("%1-a").arg(QLatin1String(c.jsonKey)));
        const QString table = QString::fromLatin1(c.table);
        const QStringList before = snapshot(c);
        if (c.rows.isEmpty()) {
            const HttpReply deleted = remove(c, stored.id);
            EXPECT_EQ(deleted.status, 200) << deleted.body.constData();
            EXPECT_EQ(deleted.json(), QJsonObject({{"deleted", stored.id}}));
            EXPECT_FALSE(exists(table, stored.id));
            continue;
        }

        const HttpReply refused = remove(c, stored.id);
        EXPECT_EQ(refused.status, 409) << refused.body.constData();
        const QStringList lines = texts(refused.json().value(QStringLiteral("consequences")));
        EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QLatin1String(c.sentence)))
            << lines.join('\n').toStdString();
        EXPECT_EQ(refused.errorMessage(), QStringLiteral("Deleting this %1 affects more than the %1 itself. %2 Nothing "
                                                         "was deleted.")
                                              .arg(QLatin1String(c.singular), lines.join(QLatin1Char(' '))));
        EXPECT_EQ(snapshot(c), before);

        const HttpReply deleted = remove(c, stored.id, "?cascade=TRUE");
        EXPECT_EQ(deleted.status, 200) << deleted.body.constData();
        EXPECT_EQ(deleted.json(), QJsonObject({{"deleted", stored.id}}));
        EXPECT_FALSE(exists(table, stored.id));
        expectLeft(c, stored);
    }
}

// The cascade's last step fails on a table that is not there: the row and every dependant are
// as they were, and the log names the step.
TEST_P(DeleteRoutes, AFailureAtTheLastStepChangesNothing)
{
    for (const DeleteCase &c : Cases) {
        if (!c.lastTable)
            continue;
        SCOPED_TRACE(c.jsonKey);
        const Stored stored = store(c, QStringLiteral("%1-b").arg(QLatin1String(c.jsonKey)));
        const QStringList before = snapshot(c);
        LogCapture log;
        const HttpReply failed =
            withoutTable(QString::fromLatin1(c.lastTable), [&] { return remove(c, stored.id, "?cascade=true"); });
        EXPECT_EQ(failed.status, 500) << failed.body.constData();
        EXPECT_EQ(failed.errorMessage(),
                  QStringLiteral("The %1 could not be deleted. Nothing was changed.").arg(QLatin1String(c.singular)));
        EXPECT_TRUE(log.contains(QStringLiteral("deleting %1 %2 failed - %3: ").arg(c.singular, stored.id, c.lastLabel)))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(snapshot(c), before);
    }
}

// Without transactions the steps before the failure stay done, and the answer says so.
TEST_P(DeleteRoutes, WithoutTransactionsAFailureSaysTheDeleteIsIncomplete)
{
    const DeleteCase &parts = caseOf("parts");
    const Stored stored = store(parts, QStringLiteral("P-c"));
    faulty->transactions = false;
    const HttpReply failed =
        withoutTable(QStringLiteral("VL_StockMovements"), [&] { return remove(parts, stored.id, "?cascade=true"); });
    EXPECT_EQ(failed.status, 500) << failed.body.constData();
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The part could not be deleted completely."));
    EXPECT_FALSE(exists(QStringLiteral("VL_Parts"), stored.id));
    EXPECT_FALSE(exists(QStringLiteral("VL_Images"), stored.rows.at(0)));
    EXPECT_TRUE(exists(QStringLiteral("VL_StockMovements"), stored.rows.at(11)));
}

// "true" in any case asks for the cascade, in the first "cascade" of the query, decoded;
// nothing else does.
TEST_P(DeleteRoutes, OnlyTrueInAnyCaseAsksForTheCascade)
{
    const struct
    {
        const char *query;
        bool cascade;
    } cases[] = {
        {"?cascade=true", true},
        {"?cascade=True", true},
        {"?cascade=tRUE", true},
        {"?cascade=%54rue", true},
        {"?cascade=true&cascade=false", true},
        {"?cascade=false&cascade=true", false},
        {"", false},
        {"?cascade=", false},
        {"?cascade=1", false},
        {"?cascade=yes", false},
        {"?cascade=false", false},
        {"?cascade=true%20", false},
    };
    const DeleteCase &parts = caseOf("parts");
    int n = 0;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.query);
        const QByteArray id = "Q" + QByteArray::number(++n);
        partWithPicture(id.constData());
        const HttpReply reply = remove(parts, QString::fromLatin1(id), each.query);
        EXPECT_EQ(reply.status, each.cascade ? 200 : 409) << reply.body.constData();
        EXPECT_EQ(exists(QStringLiteral("VL_Parts"), QString::fromLatin1(id)), !each.cascade);
    }

    // A record without consequences needs no cascade; one that is not there is 404 after an
    // empty look-up, and the same with the cascade.
    insert(QStringLiteral("VL_Parts"), Row{col("PartID", "PLAIN"), col("Name", "Plain")});
    const HttpReply plain = remove(parts, QStringLiteral("PLAIN"));
    EXPECT_EQ(plain.status, 200) << plain.body.constData();
    EXPECT_FALSE(exists(QStringLiteral("VL_Parts"), QStringLiteral("PLAIN")));
    for (const QByteArray &query : {QByteArray(), QByteArray("?cascade=true")}) {
        const HttpReply missing = remove(parts, QStringLiteral("NOPE"), query);
        EXPECT_EQ(missing.status, 404) << query.constData();
        EXPECT_EQ(missing.errorMessage(), QStringLiteral("no part with ID NOPE"));
    }
}

// A failing look-up of the consequences stops a delete without the cascade; with the cascade
// nothing is looked up, so it cannot.
TEST_P(DeleteRoutes, AFailingLookUpStopsOnlyTheDeleteWithoutTheCascade)
{
    partWithPicture("P1");
    faulty->failOn(QStringLiteral("SELECT COUNT(*) FROM VL_Images"));
    LogCapture log;
    const HttpReply failed = remove(caseOf("parts"), QStringLiteral("P1"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The part could not be deleted. Nothing was changed."));
    EXPECT_TRUE(log.contains(QStringLiteral("looking up what belongs to part P1 failed: ")));
    EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("P1")));

    const HttpReply several = deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"P1"}}});
    EXPECT_EQ(several.status, 500);
    EXPECT_EQ(several.errorMessage(), QStringLiteral("Nothing was deleted."));
    EXPECT_TRUE(log.contains(QStringLiteral("looking up what belongs to several part records failed: ")));

    EXPECT_EQ(remove(caseOf("parts"), QStringLiteral("P1"), "?cascade=true").status, 200);
    EXPECT_FALSE(exists(QStringLiteral("VL_Parts"), QStringLiteral("P1")));
}

// Delete-several takes the cascade only as JSON true; without it, one key with consequences
// refuses them all, with every key listed.
TEST_P(DeleteRoutes, DeleteSeveralTakesTheCascadeOnlyAsJsonTrue)
{
    partWithPicture("P1");
    insert(QStringLiteral("VL_Parts"), Row{col("PartID", "P2"), col("Name", "Plain")});
    const QJsonArray keys{"P1", "P2"};
    for (const QJsonValue &cascade : {QJsonValue(QJsonValue::Undefined), QJsonValue("true"), QJsonValue(1),
                                      QJsonValue(false), QJsonValue(QJsonValue::Null)}) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{cascade}).toJson(QJsonDocument::Compact).toStdString());
        QJsonObject body{{"keys", keys}};
        if (!cascade.isUndefined())
            body.insert(QStringLiteral("cascade"), cascade);
        const HttpReply refused = deleteSeveral("/api/parts", body);
        EXPECT_EQ(refused.status, 409) << refused.body.constData();
        EXPECT_EQ(refused.errorMessage(),
                  QStringLiteral("Deleting these affects more than the records themselves. Nothing was deleted."));
        const QJsonArray records = refused.json().value(QStringLiteral("records")).toArray();
        EXPECT_EQ(valuesOf(records, QStringLiteral("key")), (QStringList{"P1", "P2"}));
        EXPECT_EQ(records.at(0)[QStringLiteral("consequences")].toArray(), QJsonArray{"1 picture will be deleted."});
        EXPECT_EQ(records.at(1)[QStringLiteral("consequences")].toArray(), QJsonArray());
        EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("P1")));
        EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("P2")));
    }
    const HttpReply deleted = deleteSeveral("/api/parts", QJsonObject{{"keys", keys}, {"cascade", true}});
    EXPECT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(deleted.json(), QJsonObject({{"deleted", keys}, {"failed", QJsonArray()}}));
    EXPECT_FALSE(exists(QStringLiteral("VL_Images"), QStringLiteral("P1-picture")));
}

// All keys go in one transaction; when one fails, that is rolled back and each key goes in a
// transaction of its own: the failing one is rolled back and the others go on; one whose record
// went while the request ran (as through an earlier key's cascade) and one that never was are
// not there.
TEST_P(DeleteRoutes, DeleteSeveralGoesOnPastAFailingKey)
{
    for (const char *id : {"A", "B", "C", "D"}) {
        partWithPicture(id);
        insert(QStringLiteral("VL_StockMovements"),
               Row{col("ID", QByteArray(id).append("-moved").constData()), col("PartID", id)});
    }
    const QVariantList deletingA{QStringLiteral("A")};
    faulty->hook = [&](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        if (sql.contains(QLatin1String("DELETE FROM VL_StockMovements")) && namesKey(values, QStringLiteral("B")))
            return FailingConnection::failure(FailingConnection::injectedError());
        if (sql.startsWith(QLatin1String("DELETE FROM VL_Parts ")) && values == deletingA)
            db->Exec(QStringLiteral("DELETE FROM VL_Parts WHERE PartID = 'C'"));
        return std::nullopt;
    };
    LogCapture log;
    const HttpReply reply =
        deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"A", "B", "C", "NOPE", "D"}}, {"cascade", true}});
    faulty->hook = nullptr;
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json().value(QStringLiteral("deleted")).toArray(), (QJsonArray{"A", "D"}));
    const QJsonArray failed = reply.json().value(QStringLiteral("failed")).toArray();
    EXPECT_EQ(valuesOf(failed, QStringLiteral("key")), (QStringList{"B", "C", "NOPE"}));
    EXPECT_EQ(valuesOf(failed, QStringLiteral("message")),
              (QStringList{"It could not be deleted.", "It is not there any more.", "It is not there any more."}));
    EXPECT_TRUE(log.contains(QStringLiteral("deleting part B failed - ")));
    EXPECT_TRUE(log.contains(QStringLiteral("deleting several part records at once failed, each is deleted alone")));
    EXPECT_FALSE(log.contains(QStringLiteral("deleting part NOPE failed")));
    // B as it was, with its picture and history.
    EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("B")));
    EXPECT_TRUE(exists(QStringLiteral("VL_Images"), QStringLiteral("B-picture")));
    EXPECT_TRUE(exists(QStringLiteral("VL_StockMovements"), QStringLiteral("B-moved")));
    EXPECT_FALSE(exists(QStringLiteral("VL_StockMovements"), QStringLiteral("D-moved")));
}

// Each key runs only the steps that find rows of it, looked up for all keys before the first: a
// part without dependants runs none of the steps. B's line of the assembly went with A's
// cascade before B's turn: B's step finds nothing then, and B goes all the same.
TEST_P(DeleteRoutes, DeleteSeveralRunsOnlyTheStepsThatFindRowsOfEachKey)
{
    for (const char *id : {"A", "B", "C"})
        insert(QStringLiteral("VL_Parts"), Row{col("PartID", id), col("Name", id)});
    insert(QStringLiteral("VL_Assemblies"), Row{col("ID", "AS1"), col("PartID", "A"), col("Status", "Planned")});
    insert(QStringLiteral("VL_AssemblyParts"), Row{col("ID", "AS1-B"), col("AssemblyID", "AS1"), col("PartID", "B")});
    insert(QStringLiteral("VL_Images"),
           Row{col("ImageID", "B-picture"), col("OwnerTable", "parts"), col("OwnerID", "B")});
    const int before = faulty->statements.size();
    const HttpReply reply =
        deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"A", "B", "C"}}, {"cascade", true}});
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json(), QJsonObject({{"deleted", QJsonArray{"A", "B", "C"}}, {"failed", QJsonArray()}}));
    for (const char *gone : {"A", "B", "C"})
        EXPECT_FALSE(exists(QStringLiteral("VL_Parts"), QString::fromLatin1(gone))) << gone;
    EXPECT_FALSE(exists(QStringLiteral("VL_Assemblies"), QStringLiteral("AS1")));
    EXPECT_FALSE(exists(QStringLiteral("VL_AssemblyParts"), QStringLiteral("AS1-B")));
    EXPECT_FALSE(exists(QStringLiteral("VL_Images"), QStringLiteral("B-picture")));

    // The statements that named each key, but the look-up and the part's own row.
    QHash<QString, QStringList> ran;
    for (int i = before; i < faulty->statements.size(); ++i) {
        const QString &sql = faulty->statements.at(i).sql;
        if (sql.contains(QLatin1String(", K.Key FROM K WHERE EXISTS"))
            || sql.contains(QLatin1String("FROM VL_Parts WHERE")))
            continue;
        for (const QVariant &value : faulty->statements.at(i).values)
            ran[value.toString()].append(sql.left(50));
    }
    const auto ranOn = [&](const char *key, const char *start) {
        for (const QString &sql : ran.value(QString::fromLatin1(key))) {
            if (sql.startsWith(QLatin1String(start)))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(ranOn("A", "SELECT ID, JobID FROM VL_Assemblies")) << ran.value("A").join('\n').toStdString();
    EXPECT_TRUE(ranOn("B", "DELETE FROM VL_Images")) << ran.value("B").join('\n').toStdString();
    EXPECT_FALSE(ranOn("A", "DELETE FROM VL_Images")) << ran.value("A").join('\n').toStdString();
    EXPECT_EQ(ran.value("C"), QStringList());
}

// The search index after a delete of several parts with their lots (one key failing and rolled
// back in the middle): the searches of parts and lots, long words and short, find what is left,
// as the tables hold it, and nothing waits in the index's queue.
TEST_P(DeleteRoutes, DeleteSeveralLeavesTheSearchesFindingWhatIsLeft)
{
    for (const char *id : {"WA", "WB", "WC", "WD", "WE"}) {
        insert(QStringLiteral("VL_Parts"),
               Row{col("PartID", id), col("Name", QByteArray("Qz Washer ").append(id).constData())});
        // Each lot with the history of its adding: the failure below is injected into the
        // delete of that history, which runs only where there is some.
        for (const char *lot : {"-1", "-2"}) {
            const QByteArray lotId = QByteArray("L").append(id).append(lot);
            insert(QStringLiteral("VL_PartInventory"),
                   Row{col("InventoryID", lotId.constData()), col("PartID", id), col("Quantity", "1")});
            insert(QStringLiteral("VL_StockMovements"),
                   Row{col("ID", QByteArray(lotId).append("-added").constData()), col("PartID", id)});
        }
    }
    faulty->hook = [&](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        if (sql.contains(QLatin1String("DELETE FROM VL_StockMovements")) && namesKey(values, QStringLiteral("WC")))
            return FailingConnection::failure(FailingConnection::injectedError());
        return std::nullopt;
    };
    const HttpReply reply =
        deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"WA", "WC", "WE"}}, {"cascade", true}});
    faulty->hook = nullptr;
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json().value(QStringLiteral("deleted")).toArray(), (QJsonArray{"WA", "WE"}));
    const auto found = [&](const QByteArray &path, const char *key) {
        const HttpReply page = send("GET", path, token);
        EXPECT_EQ(page.status, 200) << path.constData() << ": " << page.body.constData();
        const QJsonObject json = page.json();
        // The page's rows: the answer's one list.
        QJsonArray rows;
        for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
            if (it.value().isArray())
                rows = it.value().toArray();
        }
        QStringList keys = valuesOf(rows, QLatin1String(key));
        keys.sort();
        return QString::number(json.value(QStringLiteral("total")).toInt()) + QLatin1Char(':')
               + keys.join(QLatin1Char(','));
    };
    // "wa" is in the names still there, "we" was in the deleted WE's alone.
    const struct
    {
        const char *word;
        const char *answer;
    } cases[] = {{"washer", "3:WB,WC,WD"}, {"qz", "3:WB,WC,WD"}, {"q", "3:WB,WC,WD"}, {"wa", "3:WB,WC,WD"},
                 {"w", "3:WB,WC,WD"},      {"we", "0:"},         {"r we", "0:"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(found(QByteArray("/api/parts?limit=50&search=").append(QByteArray(c.word).replace(' ', "%20")),
                        "partId")
                      .toStdString(),
                  c.answer);
    }
    EXPECT_EQ(found("/api/part-inventory?limit=50&search=qz", "id").toStdString(),
              "6:LWB-1,LWB-2,LWC-1,LWC-2,LWD-1,LWD-2");
    EXPECT_EQ(found("/api/part-inventory?limit=50&search=lwa", "id").toStdString(), "0:");
    // PostgreSQL queues the keys of the rows of a text table alone (the lots have none).
    EXPECT_EQ(value(GetParam() == testsupport::DbBackend::Sqlite
                        ? QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts_SearchGone) + (SELECT COUNT(*) FROM "
                                         "VL_PartInventory_SearchGone) + (SELECT COUNT(*) FROM VL_SearchPiecesGone)")
                        : QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts_SearchGone) + (SELECT COUNT(*) FROM "
                                         "VL_SearchPiecesGone)")),
              QStringLiteral("0"));
}

// A part deleted with its many lots (their search index's work done for all of them after the
// cascade): the lot and part searches find what is left, as the tables hold it, nothing waits in
// the index's queue; a failure in the middle (the history's delete) changes nothing, searches
// included.
TEST_P(DeleteRoutes, APartDeletedWithItsLotsLeavesTheSearchesFindingWhatIsLeft)
{
    for (const char *id : {"WA", "WB"}) {
        insert(QStringLiteral("VL_Parts"),
               Row{col("PartID", id), col("Name", QByteArray("Qz Washer ").append(id).constData())});
        for (int lot = 1; lot <= 60; ++lot) {
            const QByteArray lotId = QByteArray("L").append(id).append('-').append(QByteArray::number(lot));
            insert(QStringLiteral("VL_PartInventory"),
                   Row{col("InventoryID", lotId.constData()), col("PartID", id), col("Quantity", "1"),
                       col("Location1", "Rack 5"), col("Notes", QByteArray("zx bin ").append(lotId).constData())});
            insert(QStringLiteral("VL_StockMovements"),
                   Row{col("ID", QByteArray(lotId).append("-added").constData()), col("PartID", id)});
        }
    }
    const auto found = [&](const QByteArray &path, const char *key) {
        const HttpReply page = send("GET", path, token);
        EXPECT_EQ(page.status, 200) << path.constData() << ": " << page.body.constData();
        const QJsonObject json = page.json();
        QJsonArray rows;
        for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
            if (it.value().isArray())
                rows = it.value().toArray();
        }
        QStringList keys = valuesOf(rows, QLatin1String(key));
        keys.sort();
        return QString::number(json.value(QStringLiteral("total")).toInt()) + QLatin1Char(':')
               + keys.join(QLatin1Char(','));
    };
    const QList<QPair<QByteArray, const char *>> searches = {
        {"/api/part-inventory?limit=200&search=zx", "id"},   {"/api/part-inventory?limit=200&search=rack%205", "id"},
        {"/api/part-inventory?limit=200&search=lwa", "id"},  {"/api/part-inventory?limit=200&search=q", "id"},
        {"/api/part-inventory?limit=200&search=wa-1", "id"}, {"/api/parts?limit=50&search=washer", "partId"},
        {"/api/parts?limit=50&search=wa", "partId"},
    };
    const auto answers = [&] {
        QStringList all;
        for (const auto &[path, key] : searches)
            all.append(found(path, key));
        return all;
    };
    const QStringList before = answers();
    EXPECT_TRUE(before.at(0).startsWith(QStringLiteral("120:"))) << before.at(0).toStdString();

    faulty->hook = [&](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        if (sql.contains(QLatin1String("DELETE FROM VL_StockMovements")) && namesKey(values, QStringLiteral("WA")))
            return FailingConnection::failure(FailingConnection::injectedError());
        return std::nullopt;
    };
    const HttpReply failed = send("DELETE", "/api/parts/WA?cascade=true", token);
    faulty->hook = nullptr;
    EXPECT_EQ(failed.status, 500) << failed.body.constData();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = 'WA'")), QStringLiteral("60"));
    EXPECT_EQ(answers(), before);

    const HttpReply deleted = send("DELETE", "/api/parts/WA?cascade=true", token);
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(deleted.json(), (QJsonObject{{"deleted", "WA"}}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = 'WA'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockMovements WHERE PartID = 'WA'")), QStringLiteral("0"));
    QStringList lotsOfB;
    for (int lot = 1; lot <= 60; ++lot)
        lotsOfB.append(QStringLiteral("LWB-%1").arg(lot));
    lotsOfB.sort();
    const QString b = lotsOfB.join(QLatin1Char(','));
    EXPECT_EQ(answers(), (QStringList{"60:" + b, "60:" + b, "0:", "60:" + b, "0:", "1:WB", "1:WB"}));
    EXPECT_EQ(value(GetParam() == testsupport::DbBackend::Sqlite
                        ? QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts_SearchGone) + (SELECT COUNT(*) FROM "
                                         "VL_PartInventory_SearchGone) + (SELECT COUNT(*) FROM VL_SearchPiecesGone)")
                        : QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts_SearchGone) + (SELECT COUNT(*) FROM "
                                         "VL_SearchPiecesGone)")),
              QStringLiteral("0"));
}

// Every type through delete-several with the cascade, two records and a key of none between
// them: each record's rows are left as its own cascade leaves them (all at once where the type's
// steps allow it, else one by one), and the key of none is not there.
TEST_P(DeleteRoutes, DeleteSeveralLeavesEachTypeAsItsCascadeDoes)
{
    for (const DeleteCase &c : RegisteredCases(Cases, false)) {
        SCOPED_TRACE(c.jsonKey);
        const QString tag = QString::fromLatin1(c.jsonKey);
        const Stored first = store(c, tag + QStringLiteral("-s1"));
        const Stored second = store(c, tag + QStringLiteral("-s2"));
        const QString none = tag + QStringLiteral("-none");
        const HttpReply reply =
            deleteSeveral(QByteArray(c.path),
                          QJsonObject{{"keys", QJsonArray{first.id, none, second.id}}, {"cascade", true}});
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(reply.json(),
                  QJsonObject(
                      {{"deleted", QJsonArray{first.id, second.id}},
                       {"failed", QJsonArray{QJsonObject{{"key", none}, {"message", "It is not there any more."}}}}}));
        for (const Stored &stored : {first, second}) {
            EXPECT_FALSE(exists(QString::fromLatin1(c.table), stored.id)) << stored.id.toStdString();
            expectLeft(c, stored);
        }
    }
}

// Parts whose steps all have a statement for many keys go at once: each table is written by one
// statement for all keys (the search index's and the counts' statement triggers then run once
// per table, not once per key), and the answer is the one of key by key, in the keys' order.
TEST_P(DeleteRoutes, DeleteSeveralWritesEachTableOnceForAllKeys)
{
    const DeleteCase &parts = caseOf("parts");
    const QList<Stored> stored = {store(parts, QStringLiteral("P-o1")), store(parts, QStringLiteral("P-o2")),
                                  store(parts, QStringLiteral("P-o3"))};
    const int before = faulty->statements.size();
    const HttpReply reply =
        deleteSeveral("/api/parts",
                      QJsonObject{{"keys", QJsonArray{"P-o3", "P-none", "P-o1", "P-o2"}}, {"cascade", true}});
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.body, QByteArray(R"({"deleted":["P-o3","P-o1","P-o2"],"failed":[{"key":"P-none","message":"It is )"
                                     R"(not there any more."}]})"));
    QHash<QString, int> writes;
    for (int i = before; i < faulty->statements.size(); ++i) {
        static const QRegularExpression write(QStringLiteral("(?:DELETE FROM|UPDATE) (VL_\\w+) "));
        const QRegularExpressionMatch match = write.match(faulty->statements.at(i).sql);
        if (match.hasMatch())
            ++writes[match.captured(1)];
    }
    QStringList tables{QStringLiteral("VL_Parts")};
    for (const Dependant &row : parts.rows)
        tables.append(QString::fromLatin1(row.table));
    tables.removeAll(QStringLiteral("VL_PurchaseOrders")); // kept: no step writes it
    for (const QString &table : std::as_const(tables))
        EXPECT_EQ(writes.value(table), 1) << table.toStdString();
    for (const Stored &part : stored)
        expectLeft(parts, part);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Parts WHERE PartID LIKE 'P-o%'")), QStringLiteral("0"));
}

// A failure in the cascade's last step of every type (a write of its table), for both keys:
// whether they went at once or one by one, each is answered as not deleted and every row of
// both is as it was.
TEST_P(DeleteRoutes, DeleteSeveralFailingAtTheLastStepChangesNothing)
{
    for (const DeleteCase &c : RegisteredCases(Cases, false)) {
        if (!c.lastTable)
            continue;
        SCOPED_TRACE(c.jsonKey);
        const QString tag = QString::fromLatin1(c.jsonKey);
        const Stored first = store(c, tag + QStringLiteral("-f1"));
        const Stored second = store(c, tag + QStringLiteral("-f2"));
        const QStringList before = snapshot(c);
        const QString last = QString::fromLatin1(c.lastTable);
        faulty->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
            for (const char *write : {"DELETE FROM %1 ", "UPDATE %1 ", "INSERT INTO %1 "}) {
                if (sql.contains(QString::fromLatin1(write).arg(last)))
                    return FailingConnection::failure(FailingConnection::injectedError());
            }
            return std::nullopt;
        };
        const HttpReply reply = deleteSeveral(QByteArray(c.path), QJsonObject{{"keys", QJsonArray{first.id, second.id}},
                                                                              {"cascade", true}});
        faulty->hook = nullptr;
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonObject notDeleted{{"message", "It could not be deleted."}};
        QJsonObject firstFailed = notDeleted;
        QJsonObject secondFailed = notDeleted;
        firstFailed.insert(QStringLiteral("key"), first.id);
        secondFailed.insert(QStringLiteral("key"), second.id);
        EXPECT_EQ(reply.json(),
                  QJsonObject({{"deleted", QJsonArray()}, {"failed", QJsonArray{firstFailed, secondFailed}}}));
        EXPECT_EQ(snapshot(c), before);
    }
}

// 1 to 500 keys, counted before the database is asked; the database before the delete.
TEST_P(DeleteRoutes, DeleteSeveralCountsItsKeysBeforeTheDatabase)
{
    QJsonArray many;
    for (int i = 0; i < 500; ++i)
        many.append(QStringLiteral("K%1").arg(i));
    const HttpReply fiveHundred = deleteSeveral("/api/parts", QJsonObject{{"keys", many}, {"cascade", true}});
    ASSERT_EQ(fiveHundred.status, 200) << fiveHundred.body.constData();
    EXPECT_EQ(fiveHundred.json().value(QStringLiteral("failed")).toArray().size(), 500);
    many.append(QStringLiteral("K500"));
    const QString tooMany = QStringLiteral("Say which records: \"keys\", 500 at most.");
    for (const QJsonValue &keys : {QJsonValue(many), QJsonValue(QJsonArray()), QJsonValue(QJsonArray{"", 1}),
                                   QJsonValue(QStringLiteral("K1"))}) {
        const HttpReply reply = deleteSeveral("/api/parts", QJsonObject{{"keys", keys}, {"cascade", true}});
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.errorMessage(), tooMany);
    }

    server->api().setDatabase(nullptr);
    EXPECT_EQ(deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray()}}).status, 400);
    EXPECT_EQ(deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"K1"}}}).status, 503);
    EXPECT_EQ(remove(caseOf("parts"), QStringLiteral("K1")).status, 503);
}

// Without the right to delete, both routes refuse before the body or the database is looked at.
TEST_P(DeleteRoutes, ACallerWithoutTheDeleteRightIsRefusedFirst)
{
    partWithPicture("P1");
    const QByteArray reader =
        userWith(QStringLiteral("reader"), QJsonArray{rights(QStringLiteral("parts"), true, true, true, false)});
    const int before = faulty->statements.size();
    for (const QByteArray &query : {QByteArray(), QByteArray("?cascade=true")})
        EXPECT_EQ(send("DELETE", "/api/parts/P1" + query, reader).status, 403);
    EXPECT_EQ(send("POST", "/api/parts/delete-several", reader, "{not json").status, 403);
    EXPECT_EQ(deleteSeveral("/api/parts", QJsonObject{{"keys", QJsonArray{"P1"}}, {"cascade", true}}, reader).status,
              403);
    for (int i = before; i < faulty->statements.size(); ++i)
        EXPECT_FALSE(faulty->statements.at(i).values.contains(QStringLiteral("P1")))
            << faulty->statements.at(i).sql.toStdString();
    EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("P1")));
}

// The templates that make a part go with it whole: nothing that names them is left. The
// assemblies built from them stay.
TEST_P(DeleteRoutes, APartsTemplatesGoWithEverythingThatNamesThem)
{
    insert(QStringLiteral("VL_Parts"), Row{col("PartID", "P1"), col("Name", "Made")});
    insert(QStringLiteral("VL_Parts"), Row{col("PartID", "X"), col("Name", "Used")});
    insert(QStringLiteral("VL_AssemblyTemplates"), Row{col("ID", "T1"), col("PartID", "P1")});
    insert(QStringLiteral("VL_AssemblyTemplateOutputs"),
           Row{col("ID", "O1"), col("TemplateID", "T1"), col("PartID", "P1")});
    insert(QStringLiteral("VL_AssemblyTemplateParts"),
           Row{col("ID", "TP1"), col("TemplateID", "T1"), col("PartID", "X")});
    insert(QStringLiteral("VL_AssemblyTemplateSubstitutes"),
           Row{col("ID", "S1"), col("TemplateID", "T1"), col("PartID", "X"), col("SubstituteID", "Y")});
    insert(QStringLiteral("VL_Images"),
           Row{col("ImageID", "I1"), col("OwnerTable", "assemblyTemplates"), col("OwnerID", "T1")});
    insert(QStringLiteral("VL_MachineRequirements"),
           Row{col("ID", "MR1"), col("OwnerTable", "assemblyTemplates"), col("OwnerID", "T1")});
    insert(QStringLiteral("VL_TemplateMachines"), Row{col("ID", "TM1"), col("TemplateID", "T1")});
    insert(QStringLiteral("VL_TemplateWaste"), Row{col("ID", "TW1"), col("TemplateID", "T1"), col("PartID", "X")});
    insert(QStringLiteral("VL_JobTemplates"), Row{col("ID", "JT1")});
    insert(QStringLiteral("VL_JobTemplateLines"),
           Row{col("ID", "JL1"), col("JobTemplateID", "JT1"), col("TemplateID", "T1")});
    insert(QStringLiteral("VL_Assemblies"),
           Row{col("ID", "AS1"), col("TemplateID", "T1"), col("PartID", "P1"), col("Status", "Built")});

    const HttpReply deleted = remove(caseOf("parts"), QStringLiteral("P1"), "?cascade=true");
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    const struct
    {
        const char *table;
        const char *condition;
    } namingT1[] = {
        {"VL_AssemblyTemplates", "ID = 'T1'"},
        {"VL_AssemblyTemplateOutputs", "TemplateID = 'T1'"},
        {"VL_AssemblyTemplateParts", "TemplateID = 'T1'"},
        {"VL_AssemblyTemplateSubstitutes", "TemplateID = 'T1'"},
        {"VL_Images", "OwnerTable = 'assemblyTemplates' AND OwnerID = 'T1'"},
        {"VL_MachineRequirements", "OwnerTable = 'assemblyTemplates' AND OwnerID = 'T1'"},
        {"VL_TemplateMachines", "TemplateID = 'T1'"},
        {"VL_TemplateWaste", "TemplateID = 'T1'"},
        {"VL_JobTemplateLines", "TemplateID = 'T1'"},
    };
    for (const auto &rows : namingT1)
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(rows.table, rows.condition)), "0")
            << rows.table;
    EXPECT_TRUE(exists(QStringLiteral("VL_Assemblies"), QStringLiteral("AS1")));
    EXPECT_TRUE(exists(QStringLiteral("VL_JobTemplates"), QStringLiteral("JT1")));
    EXPECT_TRUE(exists(QStringLiteral("VL_Parts"), QStringLiteral("X")));
}
