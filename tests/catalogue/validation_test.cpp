// Every validation message of the catalogue records, in the order the checks run.

#include "cataloguecases.h"

#include <functional>
#include <vector>

namespace {

// The sample of the type with the given keys replaced, read and validated: the message,
// or an empty text when the record is valid.
template <typename C>
QString Check(const QJsonObject &changes)
{
    // Starting from the type's own sample keeps every other field as it is there, so a message can
    // be traced to the keys a case changes.
    QJsonObject json = C::Sample();
    // A key missing from the sample is added, and one that is there is overwritten. A JSON null is
    // stored as a null value and does not remove the key, which is how the cases with
    // QJsonValue::Null reach the reader.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json[it.key()] = it.value();
    typename C::Record record;
    QString error;
    // A record that cannot be read never reaches Validate. The prefix keeps the reader's text from
    // being taken for a validation message, and makes the result non-empty, so it cannot pass as a
    // valid record either.
    if (!C::Record::FromJson(json, record, error))
        return QStringLiteral("(not read) ") + error;
    // The result of Validate decides, not the text: whatever error holds after a successful check
    // is dropped.
    return record.Validate(error) ? QString() : error;
}

// One row of the table: the keys to change in a type's sample and the single message that must
// come out.
struct ValidationCase
{
    // This becomes part of the test's name in googletest, so it has to be unique in the table and
    // made of letters and digits only.
    std::string name;
    // Holds one instantiation of Check. The function type hides the record type, so that rows for
    // parts, products, customers and the rest fit in one vector.
    std::function<QString(const QJsonObject &)> check;
    QJsonObject changes;
    QString expected; // empty: the record is valid
};

// googletest finds this by argument lookup and prints the case by its name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const ValidationCase &c, std::ostream *out)
{
    *out << c.name;
}

// These sentences are compared whole, so a change of wording in the records has to be made here as
// well.
const QString ReorderText = QStringLiteral(
    "Reorder level must be a number such as 50 or 2.5 (at most 6 digits, and at most 3 decimals), or left empty.");
const QString PackQuantityText = QStringLiteral("Quantity per pack must be a number above 0 such as 100 or 2.5 (at "
                                                "most 6 digits, and at most 3 decimals), or left empty.");
// Given for a well-formed pack quantity that is not whole while the part is counted in whole
// units: 2.5 gets this text, 2.000 passes.
const QString WholeUnitsText = QStringLiteral("The part is counted in whole units, so a pack is a whole number of it.");
const QString StockLevelText = QStringLiteral("Stock level must be a whole number of up to 6 digits - how many there "
                                              "should always be on the shelf - or left empty.");

// The label is the name a person sees, not the JSON key: packPrice is reported as "Price per
// pack".
QString AmountText(const char *label)
{
    return QStringLiteral("%1 must be an amount such as 12.50 (digits, with at most two decimals).")
        .arg(QLatin1String(label));
}

// Expected for a text of blanks only and for a null as well, so "  " as a part ID is reported as
// missing and not as starting with a space.
QString RequiredText(const char *label)
{
    return QStringLiteral("%1 is required.").arg(QLatin1String(label));
}

// For an ID that has content with a blank at either end, such as " P-1" or "M-1 ". IDs are refused
// here rather than trimmed.
QString SpaceText(const char *label)
{
    return QStringLiteral("%1 must not start or end with a space.").arg(QLatin1String(label));
}

// Control characters get this sentence too, although it does not list them: the tab in "CU\t1" is
// expected to give it. The % at the end has no digit after it, so arg() leaves it alone.
QString CharacterText(const char *label)
{
    return QStringLiteral("%1 must not contain any of / \\ ? # %").arg(QLatin1String(label));
}

// Rows with two faults pin the order of the checks. With reorderLevel "x" and an empty name, the
// reorder sentence must win, so moving a check in a record can break a row even if every sentence
// stays the same.
std::vector<ValidationCase> Cases()
{
    // Short names for the instantiations, one for each record type, to keep the rows below
    // readable.
    const auto part = Check<PartsCase>;
    const auto product = Check<ProductsCase>;
    const auto category = Check<CategoriesCase>;
    const auto manufacturer = Check<ManufacturersCase>;
    const auto partNumber = Check<ManufacturerPartNumbersCase>;
    const auto customer = Check<CustomersCase>;
    const auto supplier = Check<SuppliersCase>;
    const auto partGroup = Check<PartAttributeGroupsCase>;
    const auto machineGroup = Check<MachineAttributeGroupsCase>;

    // Length rows sit one above the limit, such as 201 characters against 200, and some rows sit
    // right on it and must pass. The e-mail row adds up to 202: 190 characters and the 12 of
    // "@example.com". An empty last member means the record is valid. PartPackFourDecimals turns
    // wholeUnits off, so that only the number's form can be at fault.
    return {
        // Parts: amounts first, then the texts.
        {"PartReorderDecimal", part, {{"reorderLevel", "2.5"}}, {}},
        {"PartReorderEmpty", part, {{"reorderLevel", ""}}, {}},
        {"PartReorderSign", part, {{"reorderLevel", "-3"}}, ReorderText},
        {"PartReorderComma", part, {{"reorderLevel", "1,5"}}, ReorderText},
        {"PartReorderFourDecimals", part, {{"reorderLevel", "2.1234"}}, ReorderText},
        {"PartReorderBeforeName", part, {{"reorderLevel", "x"}, {"name", ""}}, ReorderText},
        {"PartPackZero", part, {{"packQuantity", "0"}}, PackQuantityText},
        {"PartPackZeroDecimals", part, {{"packQuantity", "0.000"}}, PackQuantityText},
        {"PartPackSevenDigits", part, {{"packQuantity", "1234567"}}, PackQuantityText},
        {"PartPackFourDecimals", part, {{"packQuantity", "2.5001"}, {"wholeUnits", false}}, PackQuantityText},
        {"PartPackFractionWholeUnits", part, {{"packQuantity", "2.5"}}, WholeUnitsText},
        {"PartPackWholeWithZeros", part, {{"packQuantity", "2.000"}}, {}},
        {"PartPackFractionCounted", part, {{"packQuantity", " 2.5 "}, {"wholeUnits", false}}, {}},
        {"PartPackEmptyBoth", part, {{"packQuantity", ""}, {"packPrice", ""}}, {}},
        {"PartPriceThreeDecimals", part, {{"packPrice", "12.345"}}, AmountText("Price per pack")},
        {"PartPriceNoDecimals", part, {{"packPrice", "12."}}, AmountText("Price per pack")},
        {"PartPriceNoInteger", part, {{"packPrice", ".5"}}, AmountText("Price per pack")},
        {"PartIdMissing", part, {{"partId", "  "}}, RequiredText("Part ID")},
        {"PartIdLeadingBlank", part, {{"partId", " P-1"}}, SpaceText("Part ID")},
        {"PartIdSlash", part, {{"partId", "P/1"}}, CharacterText("Part ID")},
        {"PartIdTooLong", part, {{"partId", Chars(201)}}, LengthText("Part ID", 201, 200)},
        {"PartNameBlank", part, {{"name", "   "}}, RequiredText("Name")},
        {"PartNameTooLong", part, {{"name", Chars(201)}}, LengthText("Name", 201, 200)},
        {"PartDescriptionTooLong", part, {{"description", Chars(2049)}}, LengthText("Description", 2049, 2048)},
        {"PartNumberTooLong", part, {{"partNumber", Chars(201)}}, LengthText("Part number", 201, 200)},
        {"PartCategoryTooLong", part, {{"categoryId", Chars(201)}}, LengthText("Category ID", 201, 200)},
        {"PartUnitTooLong", part, {{"unit", Chars(51)}}, LengthText("Unit", 51, 50)},
        {"PartManufacturerTooLong", part, {{"manufacturerId", Chars(201)}}, LengthText("Manufacturer ID", 201, 200)},
        {"PartSupplierUnchecked", part, {{"supplierId", Chars(300)}}, {}},

        // Products: the stock level first; prices are not trimmed.
        {"ProductStockBlanks", product, {{"stockLevel", " 12 "}}, {}},
        {"ProductStockEmpty", product, {{"stockLevel", ""}}, {}},
        {"ProductStockSevenDigits", product, {{"stockLevel", "1234567"}}, StockLevelText},
        {"ProductStockFraction", product, {{"stockLevel", "2.5"}}, StockLevelText},
        {"ProductStockSign", product, {{"stockLevel", "-3"}}, StockLevelText},
        {"ProductStockExponent", product, {{"stockLevel", "1e3"}}, StockLevelText},
        {"ProductStockBeforeName", product, {{"stockLevel", "x"}, {"name", ""}}, StockLevelText},
        {"ProductIdTooLong", product, {{"id", Chars(201)}}, LengthText("ID", 201, 200)},
        {"ProductNameBlank", product, {{"name", " "}}, RequiredText("Name")},
        {"ProductNumberTooLong", product, {{"partNumber", Chars(201)}}, LengthText("Part number", 201, 200)},
        {"ProductRetailThreeDecimals", product, {{"retailPrice", "12.345"}}, AmountText("Retail price")},
        {"ProductRetailNoDecimals", product, {{"retailPrice", "12."}}, AmountText("Retail price")},
        {"ProductRetailLeadingBlank", product, {{"retailPrice", " 12.50"}}, AmountText("Retail price")},
        {"ProductRetailNull", product, {{"retailPrice", QJsonValue::Null}}, {}},
        {"ProductVendorComma", product, {{"vendorPrice", "1,5"}}, AmountText("Vendor price")},

        // Categories carry their own key names and label.
        {"CategoryPlainKeys", category, {{"categoryId", QJsonValue::Null}, {"id", "C-1"}}, RequiredText("Category ID")},
        {"CategoryNameBlank", category, {{"categoryName", "  "}}, RequiredText("Name")},
        {"CategoryDescriptionTooLong",
         category,
         {{"categoryDescription", Chars(2049)}},
         LengthText("Description", 2049, 2048)},

        {"ManufacturerIdBlank", manufacturer, {{"id", "   "}}, RequiredText("ID")},
        {"ManufacturerIdTrailingBlank", manufacturer, {{"id", "M-1 "}}, SpaceText("ID")},
        {"ManufacturerUrlAtLimit", manufacturer, {{"url", Chars(500)}}, {}},
        {"ManufacturerUrlTooLong", manufacturer, {{"url", Chars(501)}}, LengthText("URL", 501, 500)},
        {"PartNumberEntryNameTooLong", partNumber, {{"name", Chars(201)}}, LengthText("Name", 201, 200)},

        // Customers and suppliers share their checks.
        {"CustomerPhoneTooLong", customer, {{"phone", Chars(61)}}, LengthText("Phone", 61, 60)},
        {"CustomerEmailTooLong",
         customer,
         {{"email", Chars(190) + QStringLiteral("@example.com")}},
         LengthText("E-mail", 202, 200)},
        {"CustomerEmailEmpty", customer, {{"email", ""}}, {}},
        {"CustomerUrlTooLong", customer, {{"url", Chars(501)}}, LengthText("URL", 501, 500)},
        {"CustomerIdControl", customer, {{"id", "CU\t1"}}, CharacterText("ID")},
        {"SupplierPhoneTooLong", supplier, {{"phone", Chars(61)}}, LengthText("Phone", 61, 60)},
        {"SupplierIdHash", supplier, {{"id", "S#1"}}, CharacterText("ID")},

        {"GroupNameAtLimit", partGroup, {{"name", Chars(200)}, {"description", Chars(2048)}}, {}},
        {"GroupNameTooLong", partGroup, {{"name", Chars(201)}}, LengthText("Name", 201, 200)},
        {"GroupNameNull", machineGroup, {{"name", QJsonValue::Null}}, RequiredText("Name")},
        {"GroupDescriptionTooLong", machineGroup, {{"description", Chars(2049)}}, LengthText("Description", 2049, 2048)},
    };
}

// The fixture has no state of its own; all a test needs is in its parameter.
class Validation : public ::testing::TestWithParam<ValidationCase>
{ };

TEST_P(Validation, GivesTheFirstFailingCheck)
{
    const ValidationCase &c = GetParam();
    // A valid record gives an empty text, which equals the default QString of the rows that expect
    // no message.
    EXPECT_EQ(c.check(c.changes), c.expected);
}

// The lambda replaces googletest's running numbers with the case names, so a single case can be
// picked by name in a filter.
INSTANTIATE_TEST_SUITE_P(Catalogue, Validation, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ValidationCase> &info) { return info.param.name; });

// The e-mail shape is shared by customers and suppliers; the example address in the sentence is ours.
TEST(Validation, EmailShape)
{
    // The address is a plain C string so that it can be streamed into the failure message as it
    // is.
    struct Row
    {
        const char *address;
        bool valid;
    };
    // The second row shows that blanks around an address are accepted, while the last one shows
    // that a blank inside is not. The others lack a part or have a second @.
    const Row rows[] = {{"jane@example.com", true}, {" jane@example.com ", true},
                        {"a@b@c", false},           {"@example.com", false},
                        {"jane@", false},           {"jane roe@example.com", false}};
    for (const Row &row : rows) {
        // Both record types are run for each address, so the test notices when one of them stops
        // using the common rule.
        for (const QString &message :
             {Check<CustomersCase>({{"email", row.address}}), Check<SuppliersCase>({{"email", row.address}})}) {
            // For a refused address only the start of the sentence is compared, which leaves the
            // example address in the rest of it free to change.
            if (row.valid)
                EXPECT_EQ(message, QString()) << row.address;
            else
                EXPECT_TRUE(message.startsWith(QStringLiteral("The e-mail address does not look like one")))
                    << row.address << ": " << message.toStdString();
        }
    }
}

} // namespace
