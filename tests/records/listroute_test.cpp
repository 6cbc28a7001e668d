/*
 * Checks the routes that list records, over HTTP and against a database: their order, paging,
 * search, the figures added to parts and products, and the answers given on refusal or failure. A
 * test fills the tables through store() or with SQL run directly, asks a path with get() and a
 * caller's token, and compares the JSON that comes back. The Types table lets one test body walk
 * many record types, since it carries the path, the JSON keys and a store function for each. A
 * request with no search or limit gets the bare list, while either of them turns the answer into a
 * page with a total and a limit. Tests of failures use the fixture's faulty connection, which
 * makes statements holding a given text fail, and read the log for the cause.
 */
#include "recordserver.h"
#include "registeredcases.h"

#include "server/api/apiserver.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/machines/machine.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/job.h"
#include "server/production/jobtemplate.h"
#include "server/production/wastetype.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"
#include "support/logcapture.h"

#include <QJsonDocument>
#include <QUrl>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

// Takes the record class R and its table access class A separately, so one body serves every row
// of Types. It uses gtest's ASSERT macros, which return from this function only: after a failure
// here the calling test is marked failed but runs on without the record.
template <typename R, typename A>
void store(IDatabaseConnection &db, const QJsonObject &json)
{
    R record;
    QString error;
    // The JSON goes through the record's own parser, so a test record has to satisfy FromJson
    // before it can reach the table.
    ASSERT_TRUE(R::FromJson(json, record, error)) << error.toStdString();
    ASSERT_EQ(A::Insert(db, record, error), DBResult::Done) << error.toStdString();
}

using Store = void (*)(IDatabaseConnection &, const QJsonObject &);

// One registered type: where it lives, the key of its list and of its ID, how to store one.
struct RecordType
{
    QByteArray path;
    // Serves twice: as the key that holds the array in the answer, and as the word for the records
    // in the refusal message, as in "reader may not view customers."
    QString jsonKey;
    QString idKey;
    QString nameKey;
    // A plain function pointer, so that instances of store() for unrelated record classes fit in
    // one array.
    Store storeOne;
};

// The order matters: APagedListClampsItsLimit takes the customers as Types[7], so a row added or
// moved above them must be matched by a new index there. Parts and categories are the two types
// whose ID key is not simply "id".
const RecordType Types[] = {
    {"/api/parts", "parts", "partId", "name", &store<CDBRecord_Part, CDBAccess_Parts>},
    {"/api/categories", "categories", "categoryId", "categoryName", &store<CDBRecord_Category, CDBAccess_Categories>},
    {"/api/part-attribute-groups", "partAttributeGroups", "id", "name",
     &store<CDBRecord_PartAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>>},
    {"/api/product-attribute-groups", "productAttributeGroups", "id", "name",
     &store<CDBRecord_ProductAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>>},
    {"/api/machine-attribute-groups", "machineAttributeGroups", "id", "name",
     &store<CDBRecord_MachineAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>>},
    {"/api/manufacturer-part-numbers", "manufacturerPartNumbers", "id", "name",
     &store<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers>},
    {"/api/manufacturers", "manufacturers", "id", "name", &store<CDBRecord_Manufacturer, CDBAccess_Manufacturers>},
    {"/api/customers", "customers", "id", "name", &store<CDBRecord_Customer, CDBAccess_Customers>},
    {"/api/suppliers", "suppliers", "id", "name", &store<CDBRecord_Supplier, CDBAccess_Suppliers>},
    {"/api/machine-groups", "machineGroups", "id", "name", &store<CDBRecord_MachineGroup, CDBAccess_MachineGroups>},
    {"/api/machines", "machines", "id", "name", &store<CDBRecord_Machine, CDBAccess_Machines>},
    {"/api/customer-orders", "customerOrders", "id", "name", &store<CDBRecord_CustomerOrder, CDBAccess_CustomerOrders>},
    {"/api/purchase-orders", "purchaseOrders", "id", "name", &store<CDBRecord_PurchaseOrder, CDBAccess_PurchaseOrders>},
    {"/api/waste-types", "wasteTypes", "id", "name", &store<CDBRecord_WasteType, CDBAccess_WasteTypes>},
    {"/api/products", "products", "id", "name", &store<CDBRecord_Product, CDBAccess_Products>},
    {"/api/assembly-templates", "assemblyTemplates", "id", "name",
     &store<CDBRecord_AssemblyTemplate, CDBAccess_AssemblyTemplates>},
    {"/api/jobs", "jobs", "id", "name", &store<CDBRecord_Job, CDBAccess_Jobs>},
    {"/api/job-templates", "jobTemplates", "id", "name", &store<CDBRecord_JobTemplate, CDBAccess_JobTemplates>},
    {"/api/assemblies", "assemblies", "id", "name", &store<CDBRecord_Assembly, CDBAccess_Assemblies>},
};

// Builds the smallest JSON that store() is given for any type. With the default description the
// key is still present and holds an empty string.
QJsonObject named(const RecordType &type, const QString &id, const QString &name,
                  const QString &description = QString())
{
    // The ID and name keys come from the table row, but the description key does not: categories
    // prefix theirs, so it is chosen by looking at the ID key.
    QJsonObject json{{type.idKey, id}, {type.nameKey, name}};
    json.insert(type.idKey == QLatin1String("categoryId") ? QStringLiteral("categoryDescription")
                                                          : QStringLiteral("description"),
                description);
    return json;
}

// Adds short forms of store() for parts and products, bound to the fixture's own database
// connection.
class ListRoute : public RecordRoutesTest
{
protected:
    void storePart(const QJsonObject &json) { store<CDBRecord_Part, CDBAccess_Parts>(*db, json); }
    void storeProduct(const QString &id, const QString &name)
    {
        store<CDBRecord_Product, CDBAccess_Products>(*db, {{"id", id}, {"name", name}});
    }
};

} // namespace

RECORDS_ON_EVERY_BACKEND(ListRoute);

// Stores the same three records for each type and asks for them whole, then as a page of two.
TEST_P(ListRoute, EveryTypeListsItsRecordsInNameOrder)
{
    const QByteArray token = clerk();
    for (const RecordType &type : RegisteredCases(Types, false)) {
        SCOPED_TRACE(type.path.constData());
        // Stored out of order on purpose of the check: "Alpha" and "alpha" tie when case is
        // ignored, the exact comparison then puts the capital first, and "beta" follows, which
        // gives T-1, T-2, T-3.
        for (const auto &[id, name] : {std::pair{"T-3", "beta"}, {"T-1", "Alpha"}, {"T-2", "alpha"}})
            type.storeOne(*db, named(type, QLatin1String(id), QLatin1String(name)));

        const HttpReply whole = get(type.path, token);
        ASSERT_EQ(whole.status, 200) << whole.body.constData();
        const QJsonObject answer = whole.json();
        // Comparing the full set of keys also proves that an unpaged answer carries neither total
        // nor limit.
        EXPECT_EQ(answer.keys(), QStringList{type.jsonKey});
        // Case-blind by name, then the exact name, then the ID.
        EXPECT_EQ(valuesOf(answer.value(type.jsonKey).toArray(), type.idKey), (QStringList{"T-1", "T-2", "T-3"}));

        const HttpReply page = get(type.path + "?limit=2", token);
        ASSERT_EQ(page.status, 200) << page.body.constData();
        EXPECT_EQ(valuesOf(page.json().value(type.jsonKey).toArray(), type.idKey), (QStringList{"T-1", "T-2"}));
        // The total counts all the matching records, here 3, and not the 2 on this page.
        EXPECT_EQ(page.json().value("total").toInt(), 3);
        EXPECT_EQ(page.json().value("limit").toInt(), 2);
    }
}

// An empty table is answered with an empty array under the usual key, not with an error or a
// missing key.
TEST_P(ListRoute, AnEmptyTableListsNothing)
{
    const QByteArray token = clerk();
    EXPECT_EQ(get("/api/customers", token).json(), QJsonObject({{"customers", QJsonArray()}}));
    // An empty search still asks for a page: it filters nothing out, but total and the default
    // limit of 32 appear.
    EXPECT_EQ(get("/api/customers?search=", token).json(),
              QJsonObject({{"customers", QJsonArray()}, {"total", 0}, {"limit", 32}}));
}

// Uses 1001 rows, one more than the cap, so that exactly one record has to drop off the end.
TEST_P(ListRoute, TheWholeListStopsAtAThousand)
{
    QString error;
    // One transaction around all the inserts spares a commit for each of the 1001 rows.
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    // Padding to four digits makes name order equal to number order; unpadded, "Number 10" would
    // sort before "Number 2". The rows run from M0000 to M1000, so M1000 is the one cut off.
    for (int i = 0; i < 1001; ++i)
        run(QStringLiteral("INSERT INTO VL_ManufacturerPartNumbers (ID, Name, Description, DateAdded) "
                           "VALUES (?, ?, '', '2025-01-01T00:00:00Z')"),
            {QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
             QStringLiteral("Number %1").arg(i, 4, 10, QLatin1Char('0'))});
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();

    const QByteArray token = clerk();
    const HttpReply reply = get("/api/manufacturer-part-numbers", token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject answer = reply.json();
    // The cut list has no total, so a caller sees nothing in it that tells of the record left out;
    // the paged request below does report 1001.
    EXPECT_FALSE(answer.contains("total"));
    EXPECT_FALSE(answer.contains("limit"));
    const QJsonArray numbers = answer.value("manufacturerPartNumbers").toArray();
    ASSERT_EQ(numbers.size(), 1000);
    EXPECT_EQ(numbers.first().toObject().value("id").toString(), QStringLiteral("M0000"));
    EXPECT_EQ(numbers.last().toObject().value("id").toString(), QStringLiteral("M0999"));

    // Asking for 5000 is lowered to the same cap of 1000, and the answer gives the limit used, not
    // the one asked for.
    const HttpReply page = get("/api/manufacturer-part-numbers?limit=5000", token);
    EXPECT_EQ(page.json().value("manufacturerPartNumbers").toArray().size(), 1000);
    EXPECT_EQ(page.json().value("total").toInt(), 1001);
    EXPECT_EQ(page.json().value("limit").toInt(), 1000);
}

// Stores 40 customers, more than the default page of 32 and fewer than the cap of 1000, so that
// both a short page and a full list occur among the cases.
TEST_P(ListRoute, APagedListClampsItsLimit)
{
    for (int i = 0; i < 40; ++i)
        Types[7].storeOne(*db, named(Types[7], QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'))));
    struct Case
    {
        // Holds the question mark too, as it is appended straight to the path.
        QByteArray query;
        int limit;
    };
    // A limit that reads as a whole number is pulled into 1 to 1000: 0 and -5 become 1, and 5000
    // becomes 1000. What does not read as one falls back to 32: "abc", "2.5", an empty value, and
    // 99999999999, which is too large for a 32-bit int. An unrelated item beside the limit changes
    // nothing.
    const Case cases[] = {
        {"?search=", 32},          {"?limit=10", 10},       {"?search=customer", 32}, {"?limit=0", 1},
        {"?limit=-5", 1},          {"?limit=1", 1},         {"?limit=2", 2},          {"?limit=5000", 1000},
        {"?limit=abc", 32},        {"?limit=2.5", 32},      {"?limit=", 32},          {"?limit=99999999999", 32},
        {"?search=&limit=39", 39}, {"?other=1&limit=3", 3},
    };
    const QByteArray token = clerk();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.constData());
        const HttpReply reply = get("/api/customers" + c.query, token);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonObject answer = reply.json();
        EXPECT_EQ(answer.value("limit").toInt(), c.limit);
        // The total stays at 40 in every case, as "customer" matches all the names whatever their
        // case.
        EXPECT_EQ(answer.value("total").toInt(), 40);
        const QStringList ids = valuesOf(answer.value("customers").toArray(), "id");
        // The smaller of the two numbers is expected: limit 39 gives 39 records, limit 1000 gives
        // 40. It is an ASSERT because first() below must not be called on an empty list.
        ASSERT_EQ(ids.size(), qMin(40, c.limit));
        EXPECT_EQ(ids.first(), QStringLiteral("C00"));
    }
    // Other query items alone leave the list unpaged.
    const QJsonObject whole = get("/api/customers?other=1", token).json();
    // The mere presence of a query string does not start paging; with paging on, only 32 of the 40
    // would come back.
    EXPECT_FALSE(whole.contains("total"));
    EXPECT_EQ(whole.value("customers").toArray().size(), 40);
}

// A search is split at spaces, and each word must occur somewhere in the record, though different
// words may be found in different fields.
TEST_P(ListRoute, SearchWordsMustAllMatchTakenLiterally)
{
    // Neighbours differ just where a pattern character would blur them: "50%" against "500", and
    // "Nut_A" against "NutXA". In SQL LIKE, % and _ are wildcards, so an unescaped search would
    // find both of a pair.
    const struct
    {
        const char *id, *name, *description, *partNumber;
    } parts[] = {
        {"P1", "Bolt 50% steel", "", "B-50"},
        {"P2", "Bolt 500 steel", "brass head", ""},
        {"P3", "Nut_A", "", ""},
        {"P4", "NutXA", "", ""},
        {"P5", "Washer!", "", "W+1"},
        {"P6", "Washer", "", "w 1"},
        {"P7", "Plain", "for bolts", "STEEL-1"},
    };
    for (const auto &p : parts)
        storePart({{"partId", p.id}, {"name", p.name}, {"description", p.description}, {"partNumber", p.partNumber}});

    struct Case
    {
        QByteArray search; // as it stands in the URL
        QStringList ids;   // in list order
    };
    // "50%25" is "50%" once decoded and finds P1 alone. The plus in "w+1" stays a plus and is not
    // read as a space, while "w%201" is the two words "w" and "1", found in P5 and P6.
    // "bolt%20steel" reaches P7 through its description and its part number, and "p7" matches by
    // ID. P6 comes before P5 because "Washer" is a prefix of "Washer!".
    const Case cases[] = {
        {"50%25", {"P1"}},        {"50", {"P1", "P2"}},
        {"nut_a", {"P3"}},        {"NUT", {"P3", "P4"}},
        {"washer!", {"P5"}},      {"w+1", {"P5"}},
        {"w%201", {"P6", "P5"}},  {"bolt%20steel", {"P1", "P2", "P7"}},
        {"bolt%20brass", {"P2"}}, {"%20%20bolt%20%20", {"P1", "P2", "P7"}},
        {"bolt%20copper", {}},    {"p7", {"P7"}},
    };
    const QByteArray token = clerk();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.constData());
        const HttpReply reply = get("/api/parts?search=" + c.search, token);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(valuesOf(reply.json().value("parts").toArray(), "partId"), c.ids);
        // No case matches more than the default 32 records, so the total equals the length of the
        // page.
        EXPECT_EQ(reply.json().value("total").toInt(), c.ids.size());
    }
}

// Covers the figures added to listed parts: supplier name, average cost from the lots, and pack
// size with price per piece. It then makes the reads behind them fail, one after the other.
TEST_P(ListRoute, PartsShowHowTheyAreBoughtAndWhatTheyCost)
{
    store<CDBRecord_Supplier, CDBAccess_Suppliers>(*db, {{"id", "S1"}, {"name", "Acme Fasteners"}});
    store<CDBRecord_Supplier, CDBAccess_Suppliers>(*db, {{"id", "S2"}, {"name", "  "}});
    storePart({{"partId", "P1"}, {"name", "Averaged"}, {"supplierId", "S1"}});
    storePart({{"partId", "P2"}, {"name", "Costed"}, {"supplierId", "S2"}, {"packQuantity", "4"}, {"packPrice", "10"}});
    storePart({{"partId", "P3"}, {"name", "Orphan"}, {"supplierId", "GONE"}});
    storePart({{"partId", "P4"}, {"name", "Plain"}});
    // P2 also has a lot at 1, which would average 1, so a 9.5 in the answer can only be the stored
    // figure.
    run(QStringLiteral("UPDATE VL_Parts SET AverageCost = '9.5' WHERE PartID = 'P2'"));
    // P1 through its main supplier's line: 100 for 25.00.
    run(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, PackQuantity, "
                       "PackPrice, Notes, DateAdded) VALUES ('L1', 'P1', 'S1', '', '100', '25', '', '')"));
    // The three lots of P1 give (2 x 1.00 + 1 x 4) / 3 = 2. The lot of 5 without a cost is left
    // out of both sums; counted as free it would bring the average down to 0.75.
    const struct
    {
        const char *part, *quantity, *unitCost;
    } lots[] = {{"P1", "2", "1.00"}, {"P1", "1", "4"}, {"P1", "5", ""}, {"P2", "3", "1"}};
    int n = 0;
    for (const auto &lot : lots)
        run(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded) VALUES (?, ?, ?, '0', ?, '', '')"),
            {QStringLiteral("lot%1").arg(++n), QLatin1String(lot.part), QLatin1String(lot.quantity),
             QLatin1String(lot.unitCost)});

    const QByteArray token = clerk();
    const HttpReply reply = get("/api/parts", token);
    ASSERT_EQ(reply.status, 200);
    const QJsonArray list = reply.json().value("parts").toArray();
    ASSERT_EQ(list.size(), 4);
    struct Expected
    {
        const char *preferredSupplier, *averageCost, *buyQuantity, *buyUnitCost;
    };
    // Matched to the list by position, which works because the names Averaged, Costed, Orphan and
    // Plain sort in the order of P1 to P4. The unit costs are pack price over pack quantity: 25 /
    // 100 = 0.25 and 10 / 4 = 2.5.
    const Expected expected[] = {
        {"Acme Fasteners", "2", "100", "0.25"}, // lots of 2 at 1.00 and 1 at 4.00 average 2
        {"S2", "9.5", "4", "2.5"},              // a stored average stays; a blank supplier name shows its ID
        {"", "", "", ""},                       // a supplier that is gone
        {"", "", "", ""},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject part = list.at(i).toObject();
        // The figures are compared as JSON strings, so a number 2 would not pass for "2". An
        // absent key yields an undefined value, which differs from "", so the empty rows also
        // prove that the keys are there.
        EXPECT_EQ(part.value("preferredSupplier"), QJsonValue(expected[i].preferredSupplier));
        EXPECT_EQ(part.value("averageCost"), QJsonValue(expected[i].averageCost));
        EXPECT_EQ(part.value("buyQuantity"), QJsonValue(expected[i].buyQuantity));
        EXPECT_EQ(part.value("buyUnitCost"), QJsonValue(expected[i].buyUnitCost));
    }

    // Without the lots no figure is added, and the list still answers.
    testsupport::LogCapture log;
    // When the lots cannot be read, the supplier figures are missing as well, not just the
    // average: the keys below are absent instead of empty.
    faulty->failOn(QStringLiteral("FROM VL_PartInventory"));
    const HttpReply without = get("/api/parts?search=averaged", token);
    ASSERT_EQ(without.status, 200);
    const QJsonObject part = without.json().value("parts").toArray().first().toObject();
    for (const char *key : {"preferredSupplier", "buyQuantity", "buyUnitCost"})
        EXPECT_FALSE(part.contains(QLatin1String(key))) << key;
    // This key belongs to the part itself and so remains, empty because P1 has no stored average.
    EXPECT_EQ(part.value("averageCost"), QJsonValue(""));
    EXPECT_TRUE(log.contains(QStringLiteral("working out the parts' average costs failed: ")
                             + FailingConnection::injectedError()));

    // Without the supplier lines the parts come with empty pack figures, whole or paged.
    faulty->failOn(QStringLiteral("FROM VL_PartSuppliers"));
    // Both forms are asked under a single failOn, as the fault stays in place from one request to
    // the next.
    for (const char *path : {"/api/parts", "/api/parts?limit=2"}) {
        SCOPED_TRACE(path);
        const HttpReply plain = get(path, token);
        ASSERT_EQ(plain.status, 200);
        const QJsonArray parts = plain.json().value("parts").toArray();
        ASSERT_FALSE(parts.isEmpty());
        const QJsonObject first = parts.first().toObject();
        EXPECT_EQ(first.value("partId"), QJsonValue("P1"));
        // The average is back, so the lots are being read again: the second failOn took the place
        // of the first.
        EXPECT_EQ(first.value("averageCost"), QJsonValue("2"));
        EXPECT_EQ(first.value("buyQuantity"), QJsonValue(""));
        EXPECT_EQ(first.value("buyUnitCost"), QJsonValue(""));
        EXPECT_EQ(first.value("preferredSupplier"), QJsonValue(""));
    }
    EXPECT_EQ(get("/api/parts?limit=2", token).json().value("total"), QJsonValue(4));
    EXPECT_TRUE(
        log.contains(QStringLiteral("reading how the parts are bought failed: ") + FailingConnection::injectedError()));
}

// Adds up the lots of each product, in total and by variant, where free is the quantity less what
// is reserved.
TEST_P(ListRoute, ProductsShowTheirStockByVariant)
{
    storeProduct("PR1", "Jacket");
    storeProduct("PR2", "Mug");
    storeProduct("PR3", "Scarf");
    const struct
    {
        const char *id, *product, *attributes;
    } variants[] = {{"V1", "PR1", "Colour=Red, Size=M"}, {"V2", "PR1", "Colour=Blue, Size=L"}};
    for (const auto &v : variants)
        run(QStringLiteral("INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, "
                           "RetailPrice, Notes, DateAdded, StockLevel) VALUES (?, ?, ?, '', '', '', '', '', '')"),
            {QLatin1String(v.id), QLatin1String(v.product), QLatin1String(v.attributes)});
    const struct
    {
        const char *id, *product;
        int quantity, reserved;
        // An empty variant marks pieces that belong to the product but to none of its variants, as
        // in L3 and L4.
        const char *variant;
    } lots[] = {{"L1", "PR1", 3, 1, "V1"}, {"L2", "PR1", 2, 0, "V1"}, {"L3", "PR1", 2, 2, ""}, {"L4", "PR2", 7, 3, ""}};
    for (const auto &lot : lots)
        run(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded, VariantID) VALUES (?, ?, ?, ?, '', '', '', ?)"),
            {QLatin1String(lot.id), QLatin1String(lot.product), lot.quantity, lot.reserved,
             QLatin1String(lot.variant)});

    const HttpReply reply = get("/api/products", clerk());
    ASSERT_EQ(reply.status, 200);
    const QJsonArray list = reply.json().value("products").toArray();
    ASSERT_EQ(list.size(), 3);

    const QJsonObject jacket = list.at(0).toObject();
    // 3 + 2 + 2 pieces make 7, and with 1 + 0 + 2 reserved, 4 are free.
    EXPECT_EQ(jacket.value("inStock"), QJsonValue("7"));
    EXPECT_EQ(jacket.value("free"), QJsonValue("4"));
    // The variant without stock is not mentioned; the pieces without a variant are.
    EXPECT_EQ(jacket.value("stockByVariant"), QJsonValue("Red M: 5, no variant: 2"));
    const QJsonArray jacketVariants = jacket.value("variants").toArray();
    // Blue comes before Red although V1 was stored first and has the lower ID, so index 1 below is
    // V1.
    EXPECT_EQ(valuesOf(jacketVariants, "id"), (QStringList{"V2", "V1"}));
    // The variants carry numbers where the product carries strings: toInt() gives 0 for a JSON
    // string. V1 has 3 + 2 = 5 pieces, 1 of them reserved.
    EXPECT_EQ(jacketVariants.at(1).toObject().value("inStock").toInt(), 5);
    EXPECT_EQ(jacketVariants.at(1).toObject().value("free").toInt(), 4);

    // Pieces without a variant are not mentioned when the product has no variants.
    const QJsonObject mug = list.at(1).toObject();
    EXPECT_EQ(mug.value("inStock"), QJsonValue("7"));
    EXPECT_EQ(mug.value("free"), QJsonValue("4"));
    EXPECT_EQ(mug.value("stockByVariant"), QJsonValue(""));

    const QJsonObject scarf = list.at(2).toObject();
    // A product without lots shows "0" and not an empty string.
    EXPECT_EQ(scarf.value("inStock"), QJsonValue("0"));
    EXPECT_EQ(scarf.value("free"), QJsonValue("0"));
    EXPECT_EQ(scarf.value("variants"), QJsonValue(QJsonArray()));
    EXPECT_EQ(scarf.value("stockByVariant"), QJsonValue(""));
}

// Tells the two refusals apart: a known user without the right gets 403 with a message naming the
// records, and a request with no token gets 401.
TEST_P(ListRoute, ACallerWithoutTheReadRightIsRefused)
{
    const QByteArray reader = userWith("reader", QJsonArray{rights("parts", true)});
    EXPECT_EQ(get("/api/parts", reader).status, 200);
    for (const RecordType &type : RegisteredCases(Types, false)) {
        if (type.jsonKey == QLatin1String("parts"))
            continue;
        SCOPED_TRACE(type.path.constData());
        // The query makes this a paged request, so the right is shown to be needed for searching
        // too.
        const HttpReply refused = get(type.path + "?search=x", reader);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.errorMessage(), QStringLiteral("reader may not view %1.").arg(type.jsonKey));
    }
    EXPECT_EQ(get("/api/parts", QByteArray()).status, 401);
}

// The first request succeeds, so the 503 that follows comes from taking the database away and not
// from the token or the path.
TEST_P(ListRoute, WithoutADatabaseTheListIsUnavailable)
{
    const QByteArray token = clerk();
    ASSERT_EQ(get("/api/parts", token).status, 200);
    server->api().setDatabase(nullptr);
    const HttpReply reply = get("/api/parts", token);
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("no database is configured on this server"));
}

// Runs once for the whole list and once for a search, as both must fail in the same way.
TEST_P(ListRoute, AFailedReadIsLoggedAndAnswered500)
{
    const QByteArray token = clerk();
    for (const QByteArray &query : {QByteArray(), QByteArray("?search=bolt")}) {
        SCOPED_TRACE(query.constData());
        // Created inside the loop so that each round must produce its own log entry.
        testsupport::LogCapture log;
        faulty->failOn(QStringLiteral("FROM VL_Parts"));
        const HttpReply reply = get("/api/parts" + query, token);
        faulty->heal();
        EXPECT_EQ(reply.status, 500);
        // The whole body is compared: the caller gets a general message, while the database's own
        // error text goes to the log alone.
        EXPECT_EQ(reply.json(), errorJson(500, QStringLiteral("the records could not be read")));
        EXPECT_TRUE(log.contains(QStringLiteral("listing part records failed: ") + FailingConnection::injectedError()));
    }
}

// The part is stored first, so the 404 cannot be put down to a missing record: the message says
// that there is no such endpoint. A trailing slash is not taken for the list either.
TEST_P(ListRoute, OnlyTheListIsAtTheCollectionPath)
{
    const QByteArray token = clerk();
    storePart({{"partId", "P-1"}, {"name", "Bolt"}});
    const HttpReply one = get("/api/parts/P-1", token);
    EXPECT_EQ(one.status, 404);
    EXPECT_EQ(one.errorMessage(), QStringLiteral("no endpoint GET /api/parts/P-1"));
    EXPECT_EQ(get("/api/parts/", token).status, 404);
}
