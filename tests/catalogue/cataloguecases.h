#pragma once

#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/job.h"

#include "recordjson.h"
#include "support/pgtestdb.h"

#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

// One row per main catalogue type for the typed tests: its record and access classes, its
// table, the JSON keys of its ID, name and description, and a valid record as JSON holding
// every key that ToJson writes (so that ToJson(FromJson(sample)) == sample).

inline const QString SampleDate = QStringLiteral("2024-03-01T10:00:00Z");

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
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"id", "PR-1"},         {"name", "Bike"},          {"description", "City bike"},
                {"partNumber", "BK-1"}, {"retailPrice", "499.00"}, {"vendorPrice", "350"},
                {"stockLevel", "12"},   {"dateAdded", SampleDate}};
    }
};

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
    static inline const QString Table = QLatin1String(TableName);
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString NameKey = QStringLiteral("name");
    static inline const QString DescriptionKey = QStringLiteral("description");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"id", "G-1"}, {"name", "Size"}, {"description", "Dimensions"}, {"dateAdded", SampleDate}};
    }
};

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
    static inline const QString DescriptionKey = QStringLiteral("notes");
    static inline const QString DateKey = QStringLiteral("dateAdded");
    static inline const QStringList WriteOnlyKeys = {};
    static QJsonObject Sample()
    {
        return {{"id", "J-1"}, {"name", "Week 12"}, {"notes", "Rush"}, {"dateAdded", SampleDate}};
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
    static inline const QStringList WriteOnlyKeys = {QStringLiteral("builtProductLotId")};
    static QJsonObject Sample()
    {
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

using CatalogueCases =
    ::testing::Types<PartsCase, ProductsCase, CategoriesCase, ManufacturersCase, ManufacturerPartNumbersCase,
                     CustomersCase, SuppliersCase, PartAttributeGroupsCase, ProductAttributeGroupsCase,
                     MachineAttributeGroupsCase, AssemblyTemplatesCase, JobsCase, AssembliesCase>;

// Whether a list of cases has one for the record type R: the typed suites check that every
// type of the collections registry has its case.
template <typename R, typename... Cases>
bool HasCaseFor(::testing::Types<Cases...> *)
{
    return (std::is_same_v<typename Cases::Record, R> || ...);
}

// A case on one database backend (testsupport::SqliteBackend or PostgresBackend).
template <typename Case, typename BackendType>
struct OnBackend : Case
{
    static constexpr testsupport::DbBackend Backend = BackendType::Value;
};

template <typename... Cases>
struct OnEveryBackend;
template <typename... Cases>
struct OnEveryBackend<::testing::Types<Cases...>>
{
    using type = ::testing::Types<OnBackend<Cases, testsupport::SqliteBackend>...,
                                  OnBackend<Cases, testsupport::PostgresBackend>...>;
    static constexpr int Count = sizeof...(Cases);
};

// Every main catalogue type on every backend.
using CatalogueCasesOnBackends = OnEveryBackend<CatalogueCases>::type;

// Typed-test names: the backend and the case's place in CatalogueCases (names are made
// before the cases' static texts exist).
struct CatalogueCaseName
{
    template <typename C>
    static std::string GetName(int index)
    {
        return testsupport::BackendName(C::Backend) + "_"
               + std::to_string(index % OnEveryBackend<CatalogueCases>::Count);
    }
};
