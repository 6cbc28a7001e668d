/*
 * Describes record types to tests that are written once and run for many of them. A case struct
 * ties a record and its access class to JSON keys and a sample, and CaseOf leads from the record
 * to its case. The templates at the end walk the server's registry at compile time: each entry
 * yields a list of one case or none, the lists are joined, and the result becomes a GoogleTest
 * type list. StepsOfCases and OnEveryBackend carry such a list to run time, as steps paired with a
 * backend. CaseOf must be specialised before a list is built from it.
 */
#pragma once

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
#include "server/records/maincollections.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"

#include "recordjson.h"
#include "support/pgtestdb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// One row per main catalogue type for the typed tests: its record and access classes, its
// table, the JSON keys of its ID, name and description, and a valid record as JSON holding
// every key that ToJson writes (so that ToJson(FromJson(sample)) == sample).

inline const QString SampleDate = QStringLiteral("2024-03-01T10:00:00Z");

// Tests reach these members by name through the case type, so each case must offer the same set.
// What differs between tables, such as the ID key being "partId" here and "id" elsewhere, is
// settled in the case and not in the tests.
struct PartsCase
{
    using Record = CDBRecord_Part;
    using Access = CDBAccess_Parts;
    static inline const QString Table = QStringLiteral("VL_Parts");
    static inline const QString IdKey = QStringLiteral("partId");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    // Written by ToJson but never read from JSON.
    static inline const QStringList WriteOnlyKeys = {QStringLiteral("averageCost"), QStringLiteral("packUnitCost")};
    static QJsonObject Sample()
    {
        // The two write-only values must be what ToJson works out by itself, as FromJson drops
        // them. The pack fields give the unit cost: 12.50 for a pack of 100 is 0.125. Amounts and
        // quantities are JSON strings; wholeUnits and splitLots are real booleans.
        return {{"partId", "P-1"},        {"name", "Bolt"},       {"description", "M6 bolt"},
                {"partNumber", "B-6"},    {"categoryId", "C-1"},  {"manufacturerId", "M-1"},
                {"unit", "pcs"},          {"wholeUnits", true},   {"splitLots", false},
                {"averageCost", ""},      {"reorderLevel", "50"}, {"supplierId", "S-1"},
                {"packQuantity", "100"},  {"packPrice", "12.50"}, {"packUnitCost", "0.125"},
                {"dateAdded", SampleDate}};
    }
};

struct ProductsCase
{
    using Record = CDBRecord_Product;
    using Access = CDBAccess_Products;
    static inline const QString Table = QStringLiteral("VL_Products");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    // Empty: each key in the sample is also read from JSON, so none needs an exception.
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        // Prices and stock are texts and must come back exactly as written: "499.00" keeps its
        // zeros and "350" gains none.
        return {{"id", "PR-1"},         {"name", "Bike"},          {"description", "City bike"},
                {"partNumber", "BK-1"}, {"retailPrice", "499.00"}, {"vendorPrice", "350"},
                {"stockLevel", "12"},   {"dateAdded", SampleDate}};
    }
};

// The keys of a category carry a prefix, so a test that wrote "name" or "dateAdded" itself instead
// of using NameKey or DateKey would miss them here.
struct CategoriesCase
{
    using Record = CDBRecord_Category;
    using Access = CDBAccess_Categories;
    static inline const QString Table = QStringLiteral("VL_Categories");
    static inline const QString IdKey = QStringLiteral("categoryId");
    static inline const QString NameKey = QStringLiteral("categoryName");
    static inline const QString DescriptionKey = QStringLiteral("categoryDescription");
    static inline const QString DateKey = QStringLiteral("categoryDateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"categoryId", "C-1"},
                {"categoryName", "Fasteners"},
                {"categoryDescription", "Bolts and nuts"},
                {"categoryDateAdded", SampleDate}};
    }
};

struct ManufacturersCase
{
    using Record = CDBRecord_Manufacturer;
    using Access = CDBAccess_Manufacturers;
    static inline const QString Table = QStringLiteral("VL_Manufacturers");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"id", "M-1"},
                {"name", "Acme"},
                {"description", "Maker of bolts"},
                {"url", "https://acme.example"},
                {"dateAdded", SampleDate}};
    }
};

// The four-text layout that manufacturer part numbers and the attribute-group kinds share.
template <typename R, typename A, const char *TableName>
struct NamedEntryCase
{
    using Record = R;
    using Access = A;
    // QStringLiteral accepts only a literal, so the table name, which arrives as a template
    // argument, is converted at run time instead.
    static inline const QString Table = QLatin1String(TableName);
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    // The sample is the same for each type built from this template, ID included; the table is
    // what sets them apart.
    static QJsonObject Sample()
    {
        return {{"id", "G-1"}, {"name", "Size"}, {"description", "Dimensions"}, {"dateAdded", SampleDate}};
    }
};

// A string literal cannot be a template argument, but a named array with linkage can. Being
// inline, the array is one object across the whole program, so NamedEntryCase with it is the same
// type in each source file that includes this header.
inline constexpr char ManufacturerPartNumbersTable[] = "VL_ManufacturerPartNumbers";
inline constexpr char PartAttributeGroupsTable[] = "VL_PartAttributeGroups";
inline constexpr char ProductAttributeGroupsTable[] = "VL_ProductAttributeGroups";
inline constexpr char MachineAttributeGroupsTable[] = "VL_MachineAttributeGroups";

using ManufacturerPartNumbersCase =
    NamedEntryCase<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers, ManufacturerPartNumbersTable>;
using PartAttributeGroupsCase =
    NamedEntryCase<CDBRecord_PartAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>,
                   PartAttributeGroupsTable>;
using ProductAttributeGroupsCase =
    NamedEntryCase<CDBRecord_ProductAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>,
                   ProductAttributeGroupsTable>;
using MachineAttributeGroupsCase =
    NamedEntryCase<CDBRecord_MachineAttributeGroup, CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>,
                   MachineAttributeGroupsTable>;

// Has the same four texts as the attribute groups but an access class of its own, so it is not
// built on CDBAccess_AttributeGroupsOf.
inline constexpr char MachineGroupsTable[] = "VL_MachineGroups";
using MachineGroupsCase = NamedEntryCase<CDBRecord_MachineGroup, CDBAccess_MachineGroups, MachineGroupsTable>;

struct MachinesCase
{
    using Record = CDBRecord_Machine;
    using Access = CDBAccess_Machines;
    static inline const QString Table = QStringLiteral("VL_Machines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    // The status is the word an insert stores, so the sample reads back as written.
    static QJsonObject Sample()
    {
        // Holds the IDs of a manufacturer and a machine group as plain texts; the sample itself
        // creates neither of them.
        return {{"id", "MC-1"},
                {"name", "Lathe"},
                {"description", "Centre lathe"},
                {"manufacturerId", "M-1"},
                {"model", "L-300"},
                {"serialNumber", "SN-42"},
                {"location", "Bay 2"},
                {"hourlyRate", "45.00"},
                {"machineGroupId", "MG-1"},
                {"status", "Online"},
                {"dateAdded", SampleDate}};
    }
};

// Customers and suppliers: one layout over two tables.
template <typename R, typename A, const char *TableName>
struct CustomerLayoutCase
{
    using Record = R;
    using Access = A;
    static inline const QString Table = QLatin1String(TableName);
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    // Suppliers get this sample too, with the ID "CU-1". The two tables are separate, so the same
    // ID in both does not clash.
    static QJsonObject Sample()
    {
        return {{"id", "CU-1"},
                {"name", "Jane Roe"},
                {"description", "Regular"},
                {"phone", "+44 20 7946 0000"},
                {"email", "jane@example.com"},
                {"url", "https://roe.example"},
                {"dateAdded", SampleDate}};
    }
};

// Named arrays for the same reason as the table names above: they serve as template arguments.
inline constexpr char CustomersTable[] = "VL_Customers";
inline constexpr char SuppliersTable[] = "VL_Suppliers";

using CustomersCase = CustomerLayoutCase<CDBRecord_Customer, CDBAccess_Customers, CustomersTable>;
using SuppliersCase = CustomerLayoutCase<CDBRecord_Supplier, CDBAccess_Suppliers, SuppliersTable>;

struct AssemblyTemplatesCase
{
    using Record = CDBRecord_AssemblyTemplate;
    using Access = CDBAccess_AssemblyTemplates;
    static inline const QString Table = QStringLiteral("VL_AssemblyTemplates");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        // intoProductStock is a real boolean, the other values are strings. It is set to true,
        // which differs from the false a boolean commonly defaults to, so a flag lost on the way
        // would show.
        return {{"id", "T-1"},         {"name", "Lamp build"},     {"description", "Bench work"},
                {"partId", "P-1"},     {"intoProductStock", true}, {"productId", "PR-1"},
                {"variantId", "PV-1"}, {"variant", "Colour=Red"},  {"dateAdded", SampleDate}};
    }
};

struct JobsCase
{
    using Record = CDBRecord_Job;
    using Access = CDBAccess_Jobs;
    static inline const QString Table = QStringLiteral("VL_Jobs");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    // The free text of a job is called "notes", and tests that speak of a description reach it
    // through this key.
    static inline const QString DescriptionKey = QStringLiteral("notes");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"id", "J-1"}, {"name", "Week 12"}, {"notes", "Rush"}, {"dateAdded", SampleDate}};
    }
};

// Laid out as a job.
struct JobTemplatesCase : JobsCase
{
    using Record = CDBRecord_JobTemplate;
    using Access = CDBAccess_JobTemplates;
    // Hides the member of JobsCase, as do Record, Access and Sample, while the key names are
    // inherited. Nothing here is virtual, so code must go through JobTemplatesCase; through
    // JobsCase it would get the table and sample of jobs.
    static inline const QString Table = QStringLiteral("VL_JobTemplates");
    static QJsonObject Sample()
    {
        return {{"id", "JT-1"}, {"name", "Weekly frames"}, {"notes", "Every Monday"}, {"dateAdded", SampleDate}};
    }
};

// Stored "Planned", without costs, lots or a build date, whatever a record says.
struct AssembliesCase
{
    using Record = CDBRecord_Assembly;
    using Access = CDBAccess_Assemblies;
    static inline const QString Table = QStringLiteral("VL_Assemblies");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("notes");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    // The ID of the built product lot appears in what ToJson writes but is not taken from JSON, so
    // a record cannot claim one.
    static inline const QStringList WriteOnlyKeys = {QStringLiteral("builtProductLotId")};
    static QJsonObject Sample()
    {
        // The status, the empty cost, lots and build date are the values an insert stores anyway.
        // With others the sample would not read back from the database as it was written.
        return {{"id", "A-1"},
                {"name", "Frames"},
                {"templateId", "T-1"},
                {"partId", "P-1"},
                {"quantity", "2"},
                {"status", "Planned"},
                {"totalCost", ""},
                {"builtLotId", ""},
                {"notes", "Bay 3"},
                {"dateAdded", SampleDate},
                {"dateBuilt", ""},
                {"jobId", "J-1"},
                {"builtProductLotId", ""}};
    }
};

struct WasteTypesCase
{
    using Record = CDBRecord_WasteType;
    using Access = CDBAccess_WasteTypes;
    static inline const QString Table = QStringLiteral("VL_WasteTypes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    // The list of models is no text: its wrong kinds have a sentence of their own, tested
    // with the type.
    static inline const QStringList WriteOnlyKeys = {QStringLiteral("machineModels")};
    static QJsonObject Sample()
    {
        // The models appear twice, as a list and as one text joined with a comma and a space:
        // "Lathe 200" and "mill 5" give "Lathe 200, mill 5". Whoever changes one must change the
        // other, or the sample no longer survives the round trip.
        return {{"id", "W-1"},
                {"machineModels", QJsonArray{"Lathe 200", "mill 5"}},
                {"machineModel", "Lathe 200, mill 5"},
                {"name", "Offcut"},
                {"unit", "kg"},
                {"description", "Pieces too short to use"},
                {"dateAdded", SampleDate}};
    }
};

// Stored "Open" without a shipping date, whatever a record says.
struct CustomerOrdersCase
{
    using Record = CDBRecord_CustomerOrder;
    using Access = CDBAccess_CustomerOrders;
    static inline const QString Table = QStringLiteral("VL_CustomerOrders");
    // Newest first, then by folded name and ID: the exact name breaks no tie.
    static inline const QStringList ListedByName = {"k2:alpha", "k5:Alpha", "k3:beta", "k1:Same", "k9:Same"};
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("notes");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        // "Open" and the empty shipping date match what an insert stores, so this sample also
        // reads back unchanged.
        return {{"id", "O-1"},     {"name", "Order 7"}, {"customerId", "C-1"},    {"status", "Open"},
                {"notes", "Rush"}, {"dateShipped", ""}, {"dateAdded", SampleDate}};
    }
};

// Stored "Open" without dates, whatever a record says.
struct PurchaseOrdersCase
{
    using Record = CDBRecord_PurchaseOrder;
    using Access = CDBAccess_PurchaseOrders;
    static inline const QString Table = QStringLiteral("VL_PurchaseOrders");
    // Newest first, then by folded name and ID: the exact name breaks no tie.
    static inline const QStringList ListedByName = {"k2:alpha", "k5:Alpha", "k3:beta", "k1:Same", "k9:Same"};
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("notes");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        // Both the order date and the receipt date are empty, again because an insert stores them
        // so; "Open" is the status it sets.
        return {{"id", "PO-1"},    {"name", "Order 8"}, {"supplierId", "S-1"}, {"status", "Open"},
                {"notes", "Rush"}, {"dateOrdered", ""}, {"dateReceived", ""},  {"dateAdded", SampleDate}};
    }
};

// The case of a record type for the typed suites: CaseOf<R>::type, declared beside the case.
// A type without one has no member type.
template <typename R>
struct CaseOf
{ };

// The answer unless the specialisation below fits. The second parameter exists just to give that
// specialisation a place to test for the member type.
template <typename R, typename = void>
struct HasCase : std::false_type
{ };
// Chosen when CaseOf<R>::type names a type. For a record without a case that expression is
// invalid, which quietly rules this version out instead of stopping the compiler, and the false
// above remains.
template <typename R>
struct HasCase<R, std::void_t<typename CaseOf<R>::type>> : std::true_type
{ };

// A new record type joins the typed suites through a specialisation like these. It must stand
// before the first use of CaseOf for that record: the compiler settles HasCase once and does not
// look again.
template <>
struct CaseOf<CDBRecord_Part>
{
    using type = PartsCase;
};
template <>
struct CaseOf<CDBRecord_Product>
{
    using type = ProductsCase;
};
template <>
struct CaseOf<CDBRecord_Category>
{
    using type = CategoriesCase;
};
template <>
struct CaseOf<CDBRecord_Manufacturer>
{
    using type = ManufacturersCase;
};
template <>
struct CaseOf<CDBRecord_ManufacturerPartNumber>
{
    using type = ManufacturerPartNumbersCase;
};
template <>
struct CaseOf<CDBRecord_Customer>
{
    using type = CustomersCase;
};
template <>
struct CaseOf<CDBRecord_Supplier>
{
    using type = SuppliersCase;
};
template <>
struct CaseOf<CDBRecord_PartAttributeGroup>
{
    using type = PartAttributeGroupsCase;
};
template <>
struct CaseOf<CDBRecord_ProductAttributeGroup>
{
    using type = ProductAttributeGroupsCase;
};
template <>
struct CaseOf<CDBRecord_MachineAttributeGroup>
{
    using type = MachineAttributeGroupsCase;
};
template <>
struct CaseOf<CDBRecord_MachineGroup>
{
    using type = MachineGroupsCase;
};
template <>
struct CaseOf<CDBRecord_Machine>
{
    using type = MachinesCase;
};
template <>
struct CaseOf<CDBRecord_CustomerOrder>
{
    using type = CustomerOrdersCase;
};
template <>
struct CaseOf<CDBRecord_PurchaseOrder>
{
    using type = PurchaseOrdersCase;
};
template <>
struct CaseOf<CDBRecord_WasteType>
{
    using type = WasteTypesCase;
};
template <>
struct CaseOf<CDBRecord_AssemblyTemplate>
{
    using type = AssemblyTemplatesCase;
};
template <>
struct CaseOf<CDBRecord_Job>
{
    using type = JobsCase;
};
// Needs its own entry although its case derives from JobsCase: specialisations are matched by the
// exact record type and are not inherited.
template <>
struct CaseOf<CDBRecord_JobTemplate>
{
    using type = JobTemplatesCase;
};
template <>
struct CaseOf<CDBRecord_Assembly>
{
    using type = AssembliesCase;
};

// A list of types, empty too (::testing::Types takes at least one).
template <typename... Ts>
struct CaseList
{ };

// Flattens several CaseLists into one. It is declared without a body, so joining no list at all
// does not compile; CasesOfRegistry avoids that by passing the list of More last, even when it is
// empty.
template <typename... Lists>
struct JoinCases;
// One list left: the recursion ends here.
template <typename... Ts>
struct JoinCases<CaseList<Ts...>>
{
    using type = CaseList<Ts...>;
};
// Merges the first two lists and starts over with the result, which keeps the order. For the lists
// A, none and B the steps are: A with none gives A, then A with B gives A, B. Empty lists simply
// vanish.
template <typename... As, typename... Bs, typename... Rest>
struct JoinCases<CaseList<As...>, CaseList<Bs...>, Rest...>
{
    using type = typename JoinCases<CaseList<As..., Bs...>, Rest...>::type;
};

// The case of R as a list of one, or none when R has no case (the suites' check of the
// registry then fails for it).
template <typename R, bool = HasCase<R>::value>
struct CaseListOf
{
    using type = CaseList<>;
};
// CaseOf<R>::type is named here and not in the general version, so a record without a case yields
// an empty list rather than a compile error.
template <typename R>
struct CaseListOf<R, true>
{
    using type = CaseList<typename CaseOf<R>::type>;
};

// Left without a body, so anything other than a CaseList is refused at compile time.
template <typename List>
struct AsTestTypes;
// The change to ::testing::Types comes last, after joining, because the intermediate lists may be
// empty and that type may not.
template <typename... Ts>
struct AsTestTypes<CaseList<Ts...>>
{
    using type = ::testing::Types<Ts...>;
};

// The cases of the collections a registry's tuple of entries lists, in its order, followed
// by those of More (types with routes of their own, outside the registry).
template <typename Entries, typename... More>
struct CasesOfRegistry;
// Takes the tuple apart, finds each entry's record type through Entries::Collection::Record and
// joins the resulting lists. Entries for a product and for a record without a case, plus M in
// More, give Types<ProductsCase, M>. More takes case structs, not records: they go in as they are,
// without a look at CaseOf.
template <typename... Entries, typename... More>
struct CasesOfRegistry<std::tuple<Entries...>, More...>
{
    using type =
        typename AsTestTypes<typename JoinCases<typename CaseListOf<typename Entries::Collection::Record>::type...,
                                                CaseList<More...>>::type>::type;
};

// Every main collection of the registry that has a case.
using CatalogueCases = CasesOfRegistry<CMainCollectionEntries>::type;

// What Of<Case>::Steps() gives for each case of a list, in its order: the tests run on these
// plain tables of a type's steps, so that their bodies are compiled once, not once a type.
template <template <typename> class Of, typename Cases>
struct StepsOfCases;
// Matches just ::testing::Types, the form CatalogueCases has, and unpacks its cases; Of is a
// template that is filled with one case at a time.
template <template <typename> class Of, typename... Cases>
struct StepsOfCases<Of, ::testing::Types<Cases...>>
{
    // The vector's element type is deduced from the values, so Steps() must return the same type
    // for each case, and the list needs at least one. To pass the result on to OnEveryBackend,
    // that type must be a pointer to const steps.
    static auto Get() { return std::vector{Of<Cases>::Steps()...}; }
};

// Every case on SQLite, then every case on PostgreSQL, as the tests' parameters (Param: the
// case's steps and the backend).
template <typename Param, typename Steps>
std::vector<Param> OnEveryBackend(const std::vector<const Steps *> &cases)
{
    // Param appears only in the return type, so the caller has to name it, while Steps is deduced
    // from the argument.
    std::vector<Param> params;
    // The backend is the outer loop, so the cases a and b give a and b on SQLite, then a and b on
    // PostgreSQL. The index of a parameter thus depends on the number of cases.
    for (const testsupport::DbBackend backend : testsupport::AllBackends()) {
        // The pointer is copied, not the steps behind it. Those must outlive the tests, as
        // GoogleTest keeps the parameters until the tests run.
        for (const Steps *steps : cases)
            params.push_back({steps, backend});
    }
    return params;
}
