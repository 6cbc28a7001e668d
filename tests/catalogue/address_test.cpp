// Addresses of manufacturers, customers and suppliers: JSON, checks and data access.

#include "cataloguecases.h"
#include "cataloguedb.h"

#include "server/catalogue/address.h"

#include <functional>

namespace {

// Compared as whole strings, so any change of wording in the checks has to be repeated here.
const QString OwnerMessage = QStringLiteral(
    "An address belongs to a manufacturer, a customer or a supplier (ownerTable: \"manufacturers\", \"customers\" or "
    "\"suppliers\").");
const QString NeedsLineOrCity = QStringLiteral("An address needs at least a street line or a city.");

// Builds an address that passes every check, so that a test needs to change only the field it is
// about.
CDBRecord_Address Address(const QString &id, const QString &ownerTable = QStringLiteral("customers"),
                          const QString &ownerId = QStringLiteral("CU-1"))
{
    CDBRecord_Address address;
    address.ID = id;
    address.OwnerTable = ownerTable;
    address.OwnerID = ownerId;
    address.Line1 = QStringLiteral("1 High Street");
    address.DateAdded = SampleDate;
    return address;
}

TEST(AddressOwnerTables, ManufacturersCustomersSuppliers)
{
    // The list comparison covers the order as well as the three names.
    EXPECT_EQ(CDBRecord_Address::OwnerTables(), (QStringList{"manufacturers", "customers", "suppliers"}));
}

TEST(AddressJson, ReadsEveryKeyUntrimmedOrNothing)
{
    // Holds every key with a non-empty value, so the comparison with ToJson below fails if a key
    // is dropped, renamed or added on the way through.
    const QJsonObject json{{"id", "A-1"},
                           {"ownerTable", "suppliers"},
                           {"ownerId", "S-1"},
                           {"label", " Works "},
                           {"facilityName", "Hall 2"},
                           {"line1", "1 Mill Lane"},
                           {"line2", "Unit 4"},
                           {"city", "Leeds"},
                           {"region", "Yorkshire"},
                           {"postalCode", "LS1 1AA"},
                           {"country", "UK"},
                           {"notes", "Back door"},
                           {"dateAdded", SampleDate}};
    CDBRecord_Address address;
    QString error;
    ASSERT_TRUE(CDBRecord_Address::FromJson(json, address, error)) << error.toStdString();
    // The blanks around the label survive reading; FromJson does not trim.
    EXPECT_EQ(address.Label, QStringLiteral(" Works "));
    EXPECT_EQ(address.ToJson(), json);

    // A null value is accepted and reads like an absent key.
    ASSERT_TRUE(CDBRecord_Address::FromJson({{"id", "A-2"}, {"city", QJsonValue::Null}}, address, error));
    EXPECT_EQ(address.City, QString());
    // QString treats null and empty as equal, so the comparison above can't tell them apart and
    // this needs its own check.
    EXPECT_FALSE(address.City.isNull());
    EXPECT_EQ(address.Line1, QString()); // a fresh record, not the earlier one

    EXPECT_FALSE(CDBRecord_Address::FromJson({{"id", "A-3"}, {"city", 12}}, address, error));
    EXPECT_EQ(error, QStringLiteral("\"city\" must be a string."));
    // The failed read leaves the record as it was: the ID is still the one from the read before,
    // although "A-3" was a valid string.
    EXPECT_EQ(address.ID, QStringLiteral("A-2"));
}

// Each row breaks a valid address in one way, or in two where the order of the rules matters.
// Limits are tried from both sides where it counts: a postal code of 40 characters passes and one
// of 41 fails.
TEST(AddressValidation, FirstFailingRuleGivesTheMessage)
{
    struct Row
    {
        const char *name;
        std::function<void(CDBRecord_Address &)> change;
        QString message; // empty: passes
    };
    const Row rows[] = {
        {"valid", [](CDBRecord_Address &) {}, {}},
        {"only a city",
         [](CDBRecord_Address &a) {
             a.Line1.clear();
             a.City = "Leeds";
         },
         {}},
        {"only line 2",
         [](CDBRecord_Address &a) {
             a.Line1.clear();
             a.Line2 = "Unit 4";
         },
         NeedsLineOrCity},
        {"blank line 1", [](CDBRecord_Address &a) { a.Line1 = "   "; }, NeedsLineOrCity},
        {"postal code of 40", [](CDBRecord_Address &a) { a.PostalCode = QString(40, '9'); }, {}},
        {"postal code of 41", [](CDBRecord_Address &a) { a.PostalCode = QString(41, '9'); },
         "Postal code is 41 characters; the limit is 40."},
        {"long label", [](CDBRecord_Address &a) { a.Label = QString(101, 'l'); },
         "Label is 101 characters; the limit is 100."},
        {"long facility", [](CDBRecord_Address &a) { a.FacilityName = QString(201, 'f'); },
         "Facility name is 201 characters; the limit is 200."},
        {"long region", [](CDBRecord_Address &a) { a.Region = QString(101, 'r'); },
         "State / region is 101 characters; the limit is 100."},
        {"long notes", [](CDBRecord_Address &a) { a.Notes = QString(2049, 'n'); },
         "Notes is 2049 characters; the limit is 2048."},
        {"owner with a capital", [](CDBRecord_Address &a) { a.OwnerTable = "Customers"; }, OwnerMessage},
        {"a part as owner", [](CDBRecord_Address &a) { a.OwnerTable = "parts"; }, OwnerMessage},
        {"no ID",
         [](CDBRecord_Address &a) {
             // Two rules are broken here, and the message shows that the ID is checked before the
             // owner table.
             a.ID.clear();
             a.OwnerTable = "parts";
         },
         "ID is required."},
        {"owner ID ending in a blank", [](CDBRecord_Address &a) { a.OwnerID = "CU-1 "; },
         "Owner ID must not start or end with a space."},
    };
    for (const Row &row : rows) {
        // A fresh address for each row, so that no change carries over to the next.
        CDBRecord_Address address = Address(QStringLiteral("A-1"));
        row.change(address);
        QString error;
        EXPECT_EQ(address.Validate(error), row.message.isEmpty()) << row.name;
        // For a passing row this also requires that Validate leaves the error empty.
        EXPECT_EQ(error, row.message) << row.name;
    }

    // A change is checked on its values alone.
    CDBRecord_Address changed;
    changed.City = QStringLiteral("Leeds");
    changed.OwnerTable = QStringLiteral("parts");
    QString error;
    EXPECT_TRUE(changed.ValidateValues(error)) << error.toStdString();
}

class AddressAccess : public CatalogueDbTest
{
protected:
    // The fatal check ends only this helper, so a test goes on after a failed insert, with the
    // failure recorded.
    void Insert(const CDBRecord_Address &address)
    {
        QString error;
        ASSERT_EQ(CDBAccess_Addresses::Insert(*Db, address, error), DBResult::Done) << error.toStdString();
    }
    // Returns just the IDs, in the order the list call gave them. It returns a value, so it has to
    // use EXPECT: the ASSERT macros work only in functions returning void.
    QStringList IdsOf(const QString &ownerTable, const QString &ownerId)
    {
        QList<CDBRecord_Address> addresses;
        QString error;
        EXPECT_EQ(CDBAccess_Addresses::ListByOwner(*Db, ownerTable, ownerId, addresses, error), DBResult::Done);
        QStringList ids;
        for (const CDBRecord_Address &address : addresses)
            ids.append(address.ID);
        return ids;
    }
};

TEST_P(AddressAccess, ListsOneOwnerSortedWithoutRegardToCase)
{
    struct Row
    {
        const char *id, *label, *facility, *city;
    };
    const Row rows[] = {
        {"A-4", "office", "", "Leeds"}, {"A-3", "Office", "", "Leeds"}, {"A-5", "", "", "York"},
        {"A-2", "Office", "", "bath"},  {"A-1", "Works", "", "Leeds"},  {"A-6", "Office", "Annex", "Bath"},
    };
    for (const Row &row : rows) {
        CDBRecord_Address address = Address(QLatin1String(row.id));
        address.Label = QLatin1String(row.label);
        address.FacilityName = QLatin1String(row.facility);
        address.City = QLatin1String(row.city);
        Insert(address);
    }
    // The same owner ID under another table, then another ID under the same table: a list that
    // filtered on only one of the two would show A-0 or A-9 among the six.
    Insert(Address(QStringLiteral("A-0"), QStringLiteral("suppliers"), QStringLiteral("CU-1")));
    Insert(Address(QStringLiteral("A-9"), QStringLiteral("customers"), QStringLiteral("CU-2")));

    // No label first; labels equal but for case fall to facility, city, line 1, then ID.
    EXPECT_EQ(IdsOf(QStringLiteral("customers"), QStringLiteral("CU-1")),
              (QStringList{"A-5", "A-2", "A-3", "A-4", "A-6", "A-1"}));
    EXPECT_EQ(IdsOf(QStringLiteral("suppliers"), QStringLiteral("CU-1")), QStringList{"A-0"});
}

TEST_P(AddressAccess, RowsFromBeforeTheFacilityColumnReadEmpty)
{
    // Written in plain SQL to get a real NULL into FacilityName, without going through the
    // record's own insert.
    Run(QStringLiteral("INSERT INTO VL_Addresses (ID, OwnerTable, OwnerID, Label, Line1, Line2, City, Region, "
                       "PostalCode, Country, Notes, DateAdded, FacilityName) "
                       "VALUES ('A-1', 'customers', 'CU-1', '', 'x', '', '', '', '', '', '', '', NULL)"));
    CDBRecord_Address read;
    QString error;
    ASSERT_EQ(CDBAccess_Addresses::Get(*Db, QStringLiteral("A-1"), read, error), DBResult::Done);
    // The JSON value has to be an empty string, not a JSON null.
    EXPECT_EQ(read.ToJson().value(QStringLiteral("facilityName")), QJsonValue(QString()));
    EXPECT_FALSE(read.FacilityName.isNull());
}

// Cases written with TEST_P run only for the parameters their suite is instantiated with, so
// another fixture needs a line of its own.
CATALOGUE_ON_EVERY_BACKEND(AddressAccess);

} // namespace
