// What every owned record type shares through the owned-record data access: reading one,
// an owner's list in its order, adding (a taken ID writes nothing), changing only what a
// change may touch, deleting one or all of an owner's, the refusal of a collection the type
// cannot belong to, and database failures answered with their text, on each backend.

#include "cataloguecases.h"
#include "cataloguedb.h"
#include "mediafixtures.h"

#include "server/catalogue/address.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/attribute.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/image.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/machines/machineattribute.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/records/ownedcollections.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"
#include "support/failingconnection.h"

#include <QJsonDocument>

#include <ostream>
#include <string>
#include <vector>

namespace {

// An owner here is only a pair of collection and ID named in a record, since the tests below
// insert no owner row. Each sample belongs to OwnerA, so a row that turns up under another owner
// was either added for that owner or moved there by mistake.
const QString OwnerA = QStringLiteral("OWN-A");
// Plays two parts: the second owner whose rows must stay out of OwnerA's list and survive a delete
// of OwnerA's rows, and the owner that each Fixed() proposes in a change that must not move the
// row.
const QString OwnerB = QStringLiteral("OWN-B");
// Proposed by each Fixed() as the new date added. It has to differ from SampleDate, because an
// update that wrote it could not be told from one that left the date alone if the two were equal.
const QString LaterDate = QStringLiteral("2030-01-01T00:00:00Z");
// A collection that no owned type belongs to.
const QString Refused = QStringLiteral("workshops");

// The steps of a type as the tests call them; the picture and file cases read without
// their content.
template <typename R, typename A>
struct OwnedCase
{
    using Record = R;
    using Access = A;
    // The plain form, for access classes whose Get takes no further argument. Nothing here is
    // virtual: OwnedStepsOf calls C::Get, C::Json and C::Check on the case itself, so a case
    // replaces a step by declaring a static of the same name, which hides this one.
    static int Get(IDatabaseConnection &db, const QString &id, R &out, QString &error)
    {
        return A::Get(db, id, out, error);
    }
    static QJsonObject Json(const R &record) { return record.ToJson(); }
    // Validate is called with the error text alone. ImagesCase and FilesCase hide this step
    // because their records' check takes a number as well.
    static bool Check(const R &record, QString &error) { return record.Validate(error); }
    // The field table of the type's rows.
    static decltype(auto) Fields() { return R::Fields(); }
    // The columns that store an empty value as NULL, by the type's own rule.
    static inline const QStringList NullWhenEmpty;
};

// Each case: its table, the key of its ID, the collection used (and another it may belong
// to, or none), the refusal of any other, a valid record of OwnerA, the key whose three
// values (SortValues, in list order) put an owner's records in order, changes that a change
// writes and changes that it must leave alone.

struct AddressesCase : OwnedCase<CDBRecord_Address, CDBAccess_Addresses>
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the name of every other case, or googletest rejects the parameter names.
    static constexpr const char *Name = "Addresses";
    // Given to FailingConnection::failOn as the text that marks the statements to fail. The query
    // that looks at the raw row takes its table name from the field table instead, so this text
    // has to agree with the one the data access writes into its SQL.
    static inline const QString Table = QStringLiteral("VL_Addresses");
    static inline const QString IdKey = QStringLiteral("id");
    // The collection of Sample() and of nearly every row the tests add. The refusal test also
    // tries it in capitals, "CUSTOMERS" here, and expects that to be refused.
    static inline const QString Collection = QStringLiteral("customers");
    static inline const QString OtherCollection = QStringLiteral("suppliers");
    // Compared with the whole error text of the record's check, so a change of wording or
    // punctuation in the record has to be made here too.
    static inline const QString Refusal =
        QStringLiteral("An address belongs to a manufacturer, a customer or a supplier (ownerTable: \"manufacturers\", "
                       "\"customers\" or \"suppliers\").");
    static inline const QString SortKey = QStringLiteral("label");
    // The capital in the middle is deliberate. By character code "B" (66) comes before "a" (97),
    // so an exact sort would give "B office", "a home", "c yard"; only an order that ignores case
    // gives the one listed.
    static inline const QStringList SortValues = {"a home", "B office", "c yard"};
    // A valid record with several texts left empty and blanks around the label. The empty ones
    // show that the columns hold empty text and not NULL, and the blanks show whether storing and
    // reading keep the label as the record holds it.
    static QJsonObject Sample()
    {
        return {{"id", "A-1"},
                {"ownerTable", "customers"},
                {"ownerId", OwnerA},
                {"label", " Home "},
                {"facilityName", ""},
                {"line1", "1 High St"},
                {"line2", ""},
                {"city", "Leeds"},
                {"region", ""},
                {"postalCode", "LS1"},
                {"country", "UK"},
                {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    // Gives each text that an update writes a value different from the sample's, so a column
    // missing from the UPDATE statement shows up as an old value in the record read back.
    static QJsonObject Changes()
    {
        return {{"label", "Work"},     {"facilityName", "Unit 4"}, {"line1", "2 Low St"},
                {"line2", "Rear"},     {"city", "York"},           {"region", "N Yorks"},
                {"postalCode", "YO1"}, {"country", "GB"},          {"notes", "Gate"}};
    }
    // These values go into the same update as Changes(), and the row must come back without them.
    // The two lists must therefore share no key, or the expected record would contradict itself.
    // "suppliers" is a collection an address may belong to, so nothing but the update itself keeps
    // the owner as it was.
    static QJsonObject Fixed() { return {{"ownerTable", "suppliers"}, {"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// Both the sample and the change carry blanks around the name, so the comparison covers them on
// the way in by an add and on the way in by an update. The list order is by name without regard to
// case.
struct ContactsCase : OwnedCase<CDBRecord_Contact, CDBAccess_Contacts>
{
    static constexpr const char *Name = "Contacts";
    static inline const QString Table = QStringLiteral("VL_Contacts");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("customers");
    static inline const QString OtherCollection = QStringLiteral("suppliers");
    static inline const QString Refusal =
        QStringLiteral("A contact belongs to a manufacturer, a customer or a supplier (ownerTable: \"manufacturers\", "
                       "\"customers\" or \"suppliers\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"anna", "Bea", "carl"};
    static QJsonObject Sample()
    {
        return {{"id", "CT-1"},
                {"ownerTable", "customers"},
                {"ownerId", OwnerA},
                {"name", "  Ann Lee  "},
                {"title", "Dr"},
                {"role", "Buyer"},
                {"email", "ann@lee.example"},
                {"phone", "1"},
                {"mobile", "2"},
                {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes()
    {
        return {{"name", " Bo "}, {"title", "Mr"}, {"role", "Seller"}, {"email", "bo@x.example"},
                {"phone", "3"},   {"mobile", "4"}, {"notes", "n"}};
    }
    static QJsonObject Fixed() { return {{"ownerTable", "suppliers"}, {"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// The supplier names the line: supplierId stands in Fixed() and not in Changes(), so a line keeps
// its supplier for life and only the part number, the price and the notes can be edited.
struct ProductSuppliersCase : OwnedCase<CDBRecord_ProductSupplier, CDBAccess_ProductSuppliers>
{
    static constexpr const char *Name = "ProductSuppliers";
    static inline const QString Table = QStringLiteral("VL_ProductSuppliers");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("products");
    // Left empty, which switches the tests: the steps with a second collection are skipped, and
    // the insert test instead adds a row whose record names a refused collection and expects it to
    // read back as "products".
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A list of suppliers belongs to a product (ownerTable: \"products\").");
    // No supplier of these IDs exists, so their IDs order the lines.
    static inline const QString SortKey = QStringLiteral("supplierId");
    static inline const QStringList SortValues = {"a-sup", "B-sup", "c-sup"};
    static QJsonObject Sample()
    {
        return {{"id", "PS-1"},        {"ownerTable", "products"},     {"ownerId", OwnerA},
                {"supplierId", "S-1"}, {"supplierPartNumber", "SN-7"}, {"price", "12.50"},
                {"notes", ""},         {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"supplierPartNumber", "SN-8"}, {"price", "9.99"}, {"notes", "Net 30"}}; }
    static QJsonObject Fixed()
    {
        // With a single owner collection there is no other valid one to propose, so the refused
        // one is used. The update must still answer Done, which means it neither stores ownerTable
        // nor turns the change down because of it.
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"supplierId", "S-9"}, {"dateAdded", LaterDate}};
    }
};

// The part names the line and cannot be changed; the quantity and the notes can.
struct ProductPartsCase : OwnedCase<CDBRecord_ProductPart, CDBAccess_ProductParts>
{
    static constexpr const char *Name = "ProductParts";
    static inline const QString Table = QStringLiteral("VL_ProductParts");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("products");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A part list belongs to a product (ownerTable: \"products\").");
    static inline const QString SortKey = QStringLiteral("partId");
    static inline const QStringList SortValues = {"a-part", "B-part", "c-part"};
    static QJsonObject Sample()
    {
        return {{"id", "PP-1"}, {"ownerTable", "products"}, {"ownerId", OwnerA}, {"partId", "P-1"}, {"quantity", "4"},
                {"notes", ""},  {"dateAdded", SampleDate}};
    }
    // The quantity goes from a whole number to a fraction, "4" to "0.25", so a column or a
    // conversion that kept whole numbers only would give back something else.
    static QJsonObject Changes() { return {{"quantity", "0.25"}, {"notes", "Front wheel"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"partId", "P-9"}, {"dateAdded", LaterDate}};
    }
};

// Takes the same form as the product's list of suppliers but belongs to "parts" and has a pack
// quantity and a pack price, which a change may write. The supplier itself stays fixed.
struct PartSuppliersCase : OwnedCase<CDBRecord_PartSupplier, CDBAccess_PartSuppliers>
{
    static constexpr const char *Name = "PartSuppliers";
    static inline const QString Table = QStringLiteral("VL_PartSuppliers");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("parts");
    static inline const QString OtherCollection;
    // Unlike the sentences of the other types, this one lists no accepted ownerTable value, and
    // the test compares it exactly as it stands.
    static inline const QString Refusal = QStringLiteral("A supplier of this kind belongs to a part.");
    static inline const QString SortKey = QStringLiteral("supplierId");
    static inline const QStringList SortValues = {"a-sup", "B-sup", "c-sup"};
    static QJsonObject Sample()
    {
        return {{"id", "L-1"},
                {"ownerTable", "parts"},
                {"ownerId", OwnerA},
                {"supplierId", "S-1"},
                {"supplierPartNumber", "SN"},
                {"packQuantity", "10"},
                {"packPrice", "5.00"},
                {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes()
    {
        return {{"supplierPartNumber", "SN-2"}, {"packQuantity", "20"}, {"packPrice", "8.00"}, {"notes", "Boxed"}};
    }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"supplierId", "S-9"}, {"dateAdded", LaterDate}};
    }
};

// Here the text that orders the list, "attributes", may itself be changed, so an update can move a
// variant to another place in its product's list.
struct VariantsCase : OwnedCase<CDBRecord_ProductVariant, CDBAccess_ProductVariants>
{
    static constexpr const char *Name = "ProductVariants";
    static inline const QString Table = QStringLiteral("VL_ProductVariants");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("products");
    static inline const QString OtherCollection;
    static inline const QString Refusal = QStringLiteral("A variant belongs to a product (ownerTable: \"products\").");
    static inline const QString SortKey = QStringLiteral("attributes");
    // The five characters "Size=" are the same in all three, so the order is decided by the sixth:
    // a, B, c when case is ignored, but B, a, c by character code.
    static inline const QStringList SortValues = {"Size=a", "Size=B", "Size=c"};
    static QJsonObject Sample()
    {
        return {{"id", "V-1"},
                {"ownerTable", "products"},
                {"ownerId", OwnerA},
                {"attributes", "Size=M"},
                {"partNumber", "B-M"},
                {"retailPrice", "12.50"},
                {"stockLevel", "3"},
                {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes()
    {
        return {{"attributes", "Size=L"},
                {"partNumber", "B-L"},
                {"retailPrice", "14.00"},
                {"stockLevel", "5"},
                {"notes", "Large"}};
    }
    static QJsonObject Fixed() { return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// A line is named by the product it contains together with the variant, and none of these can be
// changed afterwards; quantity and notes can.
struct ComponentsCase : OwnedCase<CDBRecord_ProductComponent, CDBAccess_ProductComponents>
{
    static constexpr const char *Name = "ProductComponents";
    static inline const QString Table = QStringLiteral("VL_ProductComponents");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("products");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A list of products belongs to a product (ownerTable: \"products\").");
    static inline const QString SortKey = QStringLiteral("componentId");
    static inline const QStringList SortValues = {"a-prod", "B-prod", "c-prod"};
    static QJsonObject Sample()
    {
        return {{"id", "PC-1"},           {"ownerTable", "products"},
                {"ownerId", OwnerA},      {"componentId", "PR-2"},
                {"variantId", ""},        {"variant", ""},
                {"quantity", "2"},        {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "3"}, {"notes", "Left and right"}}; }
    static QJsonObject Fixed()
    {
        // The sample's variantId and variant are empty, so this also checks that an update cannot
        // add a variant to a line that had none: both must read back empty, not "V-9" and "Red".
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"componentId", "PR-9"},
                {"variantId", "V-9"},    {"variant", "Red"},  {"dateAdded", LaterDate}};
    }
};

// The one case here whose two collections are stored in different tables. The table named is the
// parts' one, so the failure test works on attributes of "parts".
struct AttributesCase : OwnedCase<CDBRecord_Attribute, CDBAccess_Attributes>
{
    static constexpr const char *Name = "Attributes";
    static inline const QString Table = QStringLiteral("VL_PartAttributes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("parts");
    // Kept in a table of its own.
    static inline const QString OtherCollection = QStringLiteral("products");
    static inline const QString Refusal =
        QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"alpha", "Beta", "gamma"};
    static QJsonObject Sample()
    {
        return {{"id", "AT-1"},     {"ownerTable", "parts"}, {"ownerId", OwnerA}, {"groupId", ""},
                {"name", "Colour"}, {"value", "Red"},        {"description", ""}, {"dateAdded", SampleDate}};
    }
    // groupId goes from empty to "G-1", so an attribute can be put into a group after it was
    // added.
    static QJsonObject Changes()
    {
        return {{"groupId", "G-1"}, {"name", "Finish"}, {"value", "Matt"}, {"description", "As sprayed"}};
    }
    // The record of the update says "products" although the row was added under "parts". The
    // update must still find that row by its ID, answer Done and leave it with its part.
    static QJsonObject Fixed() { return {{"ownerTable", "products"}, {"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// Differs from the plain cases in three ways: the ID's key is "imageId", the width and height are
// JSON numbers, and reading, writing JSON and checking each take an extra argument, so the three
// steps are replaced below.
struct ImagesCase : OwnedCase<CDBRecord_Image, CDBAccess_Images>
{
    static constexpr const char *Name = "Images";
    static inline const QString Table = QStringLiteral("VL_Images");
    static inline const QString IdKey = QStringLiteral("imageId");
    static inline const QString Collection = QStringLiteral("parts");
    static inline const QString OtherCollection = QStringLiteral("products");
    static inline const QString Refusal = QStringLiteral(
        "An image belongs to a part, a product, a variant of a product or an assembly template (ownerTable "
        "\"parts\", \"products\", \"productVariants\" or \"assemblyTemplates\").");
    // The oldest first.
    static inline const QString SortKey = QStringLiteral("dateAdded");
    static inline const QStringList SortValues = {"2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z",
                                                  "2024-03-01T00:00:00Z"};
    // The picture is 600 bytes, which is 800 characters in base64, and the thumbnail 200 bytes,
    // which is 268. The first bytes of each fit its kind, and the picture's agree with the
    // mimeType given.
    static QJsonObject Sample()
    {
        return {{"imageId", "I-1"},
                {"ownerTable", "parts"},
                {"ownerId", OwnerA},
                {"name", "Front"},
                {"description", ""},
                {"mimeType", "image/png"},
                {"width", 640},
                {"height", 480},
                {"dateAdded", SampleDate},
                {"thumbnail", mediatest::base64(mediatest::jpeg(200))},
                {"data", mediatest::base64(mediatest::png())}};
    }
    // Only the words about a picture can be edited. Its content, thumbnail, type and size stand in
    // Fixed(), so a different picture has to be added as a new image.
    static QJsonObject Changes() { return {{"name", "Back"}, {"description", "Seen from behind"}}; }
    static QJsonObject Fixed()
    {
        // Proposes a complete other picture, a 900-byte JPEG with its own type and measures and no
        // thumbnail. It is consistent in itself, so an update that took only some of it would
        // leave a row whose type or size no longer fits its content.
        return {{"ownerTable", "products"},
                {"ownerId", OwnerB},
                {"mimeType", "image/jpeg"},
                {"width", 10},
                {"height", 20},
                {"dateAdded", LaterDate},
                {"thumbnail", ""},
                {"data", mediatest::base64(mediatest::jpeg(900))}};
    }
    // Passes false to read the row without its content. Json passes false as well, and the two
    // have to agree: the expected record is built from the sample, which does hold content, so it
    // would differ from the stored one if only one side left it out.
    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        return Access::Get(db, id, false, out, error);
    }
    static QJsonObject Json(const Record &record) { return record.ToJson(false); }
    // Validate takes a further number here; 1 << 20 is 1048576, well above the 600 bytes of the
    // sample's picture.
    static bool Check(const Record &record, QString &error) { return record.Validate(error, 1 << 20); }
};

// Works like the image case, with "fileId" as the key of the ID and the name as the list order. A
// file may have four kinds of owner, of which the tests use three: "parts", "customers" and, in
// Fixed(), "products".
struct FilesCase : OwnedCase<CDBRecord_File, CDBAccess_Files>
{
    static constexpr const char *Name = "Files";
    static inline const QString Table = QStringLiteral("VL_Files");
    static inline const QString IdKey = QStringLiteral("fileId");
    static inline const QString Collection = QStringLiteral("parts");
    static inline const QString OtherCollection = QStringLiteral("customers");
    static inline const QString Refusal = QStringLiteral(
        "A file belongs to a part, a product, a customer or a manufacturer (ownerTable \"parts\", \"products\", "
        "\"customers\" or \"manufacturers\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"a.txt", "B.txt", "c.txt"};
    // The content is binary although the type says plain text. The bytes step by 7 modulo 256, and
    // as 7 and 256 share no factor the first 256 of the 300 hold every byte value, including 0 and
    // those above 127.
    static QJsonObject Sample()
    {
        return {{"fileId", "F-1"},         {"ownerTable", "parts"},
                {"ownerId", OwnerA},       {"name", "notes.txt"},
                {"description", ""},       {"mimeType", "text/plain"},
                {"dateAdded", SampleDate}, {"data", mediatest::base64(mediatest::everyByte(300))}};
    }
    // The new name ends in .pdf and Fixed() offers the matching type, yet the stored type must
    // stay "text/plain": renaming a file does not change its mimeType.
    static QJsonObject Changes() { return {{"name", "drawing.pdf"}, {"description", "Rev B"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", "products"},
                {"ownerId", OwnerB},
                {"mimeType", "application/pdf"},
                {"dateAdded", LaterDate},
                {"data", mediatest::base64(mediatest::everyByte(10))}};
    }
    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        return Access::Get(db, id, false, out, error);
    }
    static QJsonObject Json(const Record &record) { return record.ToJson(false); }
    static bool Check(const Record &record, QString &error) { return record.Validate(error, 1 << 20); }
};

// The simplest of the cases: a name and a description, both of which can be changed. Fixed() names
// no ownerTable, so the owner's ID and the date carry the check that a change leaves those alone.
struct MachineGroupAttributesCase : OwnedCase<CDBRecord_MachineGroupAttribute, CDBAccess_MachineGroupAttributes>
{
    static constexpr const char *Name = "MachineGroupAttributes";
    static inline const QString Table = QStringLiteral("VL_MachineGroupAttributes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("machineGroups");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A group attribute belongs to a machine group (ownerTable: \"machineGroups\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"amps", "Bed", "coolant"};
    static QJsonObject Sample()
    {
        return {{"id", "GA-1"},      {"ownerTable", "machineGroups"}, {"ownerId", OwnerA}, {"name", "Voltage"},
                {"description", ""}, {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"name", "Phase"}, {"description", "Three or one"}}; }
    static QJsonObject Fixed() { return {{"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// One column of this type, the group's, stores an empty value as NULL. The case therefore declares
// its own NullWhenEmpty, which hides the empty list of OwnedCase.
struct MachineAttributesCase : OwnedCase<CDBRecord_MachineAttribute, CDBAccess_MachineAttributes>
{
    static constexpr const char *Name = "MachineAttributes";
    static inline const QString Table = QStringLiteral("VL_MachineAttributes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("machines");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A machine attribute belongs to a machine (ownerTable: \"machines\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"amps", "Bed", "coolant"};
    // groupId has to stay empty in this sample. The insert test demands NULL in the columns of
    // NullWhenEmpty as strictly as it demands a value in the others, so a sample with a group
    // would fail it.
    static QJsonObject Sample()
    {
        return {
            {"id", "MA-1"},    {"ownerTable", "machines"}, {"ownerId", OwnerA}, {"groupId", ""},          {"group", ""},
            {"name", "Speed"}, {"value", "1200"},          {"description", ""}, {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"name", "Feed"}, {"value", "0.2"}, {"description", "Per turn"}}; }
    // An attribute without a group.
    static inline const QStringList NullWhenEmpty = {"GroupID"};
    static QJsonObject Fixed() { return {{"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// A template's rows. No part of these IDs exists, so the IDs order them.
struct TemplatePartsCase : OwnedCase<CDBRecord_AssemblyTemplatePart, CDBAccess_AssemblyTemplateParts>
{
    // This table of parts is ordered like a product's part list, without regard to case, and the
    // part is again what a change cannot touch.
    static constexpr const char *Name = "TemplateParts";
    static inline const QString Table = QStringLiteral("VL_AssemblyTemplateParts");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblyTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A list of parts to assemble belongs to an assembly template (ownerTable: "
                       "\"assemblyTemplates\").");
    static inline const QString SortKey = QStringLiteral("partId");
    static inline const QStringList SortValues = {"a-part", "B-part", "c-part"};
    static QJsonObject Sample()
    {
        return {{"id", "TP-1"},           {"ownerTable", "assemblyTemplates"},
                {"ownerId", OwnerA},      {"partId", "P-1"},
                {"quantity", "4"},        {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "0.25"}, {"notes", "Left side"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"partId", "P-9"}, {"dateAdded", LaterDate}};
    }
};

// The part made is fixed for the life of the line, while its quantity, the material and the notes
// can be changed.
struct TemplateOutputsCase : OwnedCase<CDBRecord_AssemblyOutput, CDBAccess_AssemblyOutputs>
{
    static constexpr const char *Name = "TemplateOutputs";
    static inline const QString Table = QStringLiteral("VL_AssemblyTemplateOutputs");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblyTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A made part belongs to an assembly template (ownerTable: \"assemblyTemplates\").");
    // Without part names the IDs order the lines as they are.
    static inline const QString SortKey = QStringLiteral("partId");
    // All in small letters, unlike the mixed case used for other types. Where the order is by
    // exact characters, a "B-part" would come before "a-part" and the expected k2, k3, k1 would
    // not hold.
    static inline const QStringList SortValues = {"a-part", "b-part", "c-part"};
    static QJsonObject Sample()
    {
        return {{"id", "TO-1"},      {"ownerTable", "assemblyTemplates"},
                {"ownerId", OwnerA}, {"partId", "P-1"},
                {"quantity", "2"},   {"material", "1.5"},
                {"notes", ""},       {"dateAdded", SampleDate}};
    }
    // material goes from "1.5" to empty, so a change must be able to clear a value and not just
    // replace it; an update that skipped empty texts would leave "1.5" behind.
    static QJsonObject Changes() { return {{"quantity", "3"}, {"material", ""}, {"notes", "Offcut"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"partId", "P-9"}, {"dateAdded", LaterDate}};
    }
};

// Both IDs, the part and the one that may replace it, are what the line is. Only the notes can be
// edited, so another pairing means deleting this line and adding a new one.
struct TemplateSubstitutesCase : OwnedCase<CDBRecord_AssemblySubstitute, CDBAccess_AssemblySubstitutes>
{
    static constexpr const char *Name = "TemplateSubstitutes";
    static inline const QString Table = QStringLiteral("VL_AssemblyTemplateSubstitutes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblyTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A substitute belongs to an assembly template (ownerTable: \"assemblyTemplates\").");
    static inline const QString SortKey = QStringLiteral("partId");
    static inline const QStringList SortValues = {"a-part", "b-part", "c-part"};
    static QJsonObject Sample()
    {
        return {{"id", "TS-1"},           {"ownerTable", "assemblyTemplates"},
                {"ownerId", OwnerA},      {"partId", "P-1"},
                {"substituteId", "P-2"},  {"notes", ""},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"notes", "Only in a pinch"}}; }
    static QJsonObject Fixed()
    {
        // Proposes new values for both IDs at once, "P-8" and "P-9", so that a change written to
        // either column can be seen in the record read back.
        return {{"ownerTable", Refused},
                {"ownerId", OwnerB},
                {"partId", "P-8"},
                {"substituteId", "P-9"},
                {"dateAdded", LaterDate}};
    }
};

// Without assembly templates of these IDs, the IDs order the lines, exactly.
struct JobTemplateLinesCase : OwnedCase<CDBRecord_JobTemplateLine, CDBAccess_JobTemplateLines>
{
    static constexpr const char *Name = "JobTemplateLines";
    static inline const QString Table = QStringLiteral("VL_JobTemplateLines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("jobTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("An assembly of a job template belongs to a job template (ownerTable: \"jobTemplates\").");
    static inline const QString SortKey = QStringLiteral("templateId");
    // Small letters throughout, because an exact order would put a capital "B" first and break the
    // expected list.
    static inline const QStringList SortValues = {"a-tpl", "b-tpl", "c-tpl"};
    // quantity and count are given different values, 4 and 3, and the change sets them to 6 and 2.
    // Two columns swapped in a statement would therefore show in the comparison.
    static QJsonObject Sample()
    {
        return {{"id", "JL-1"},      {"ownerTable", "jobTemplates"},
                {"ownerId", OwnerA}, {"templateId", "T-1"},
                {"quantity", "4"},   {"count", "3"},
                {"notes", ""},       {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "6"}, {"count", "2"}, {"notes", "Left hand"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"templateId", "T-9"}, {"dateAdded", LaterDate}};
    }
};

// The lines of orders, in the order they were added. No product, part or order of these IDs
// exists.
const QStringList LineDates = {"2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z", "2024-03-01T00:00:00Z"};

// The list follows the date added and not the product, so the three sort values are dates and the
// rows are inserted with them out of order. The product and its variant are fixed once the line
// exists.
struct CustomerOrderLinesCase : OwnedCase<CDBRecord_CustomerOrderLine, CDBAccess_CustomerOrderLines>
{
    static constexpr const char *Name = "CustomerOrderLines";
    static inline const QString Table = QStringLiteral("VL_CustomerOrderLines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("customerOrders");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("An order line belongs to a customer order (ownerTable: \"customerOrders\").");
    static inline const QString SortKey = QStringLiteral("dateAdded");
    static inline const QStringList SortValues = LineDates;
    static QJsonObject Sample()
    {
        return {{"id", "OL-1"},      {"ownerTable", "customerOrders"},
                {"ownerId", OwnerA}, {"productId", "PR-1"},
                {"variantId", ""},   {"variant", ""},
                {"quantity", "2"},   {"unitPrice", "4.99"},
                {"notes", ""},       {"dateAdded", SampleDate}};
    }
    // The unit price belongs to the line and can be edited there, apart from the product the line
    // is for.
    static QJsonObject Changes() { return {{"quantity", "3"}, {"unitPrice", "5.00"}, {"notes", "Gift wrapped"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"productId", "PR-9"},
                {"variantId", "V-9"},    {"variant", "Red"},  {"dateAdded", LaterDate}};
    }
};

// A line for a part on a purchase order, listed by the date it was added. The quantity may be a
// fraction, as "2.5" in the sample shows.
struct PurchaseOrderLinesCase : OwnedCase<CDBRecord_PurchaseOrderLine, CDBAccess_PurchaseOrderLines>
{
    static constexpr const char *Name = "PurchaseOrderLines";
    static inline const QString Table = QStringLiteral("VL_PurchaseOrderLines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("purchaseOrders");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("An order line belongs to a purchase order (ownerTable: \"purchaseOrders\").");
    static inline const QString SortKey = QStringLiteral("dateAdded");
    static inline const QStringList SortValues = LineDates;
    static QJsonObject Sample()
    {
        return {{"id", "POL-1"},     {"ownerTable", "purchaseOrders"},
                {"ownerId", OwnerA}, {"partId", "P-1"},
                {"quantity", "2.5"}, {"unitCost", "0.50"},
                {"notes", ""},       {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "3"}, {"unitCost", "0.75"}, {"notes", "Boxed"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"partId", "P-9"}, {"dateAdded", LaterDate}};
    }
};

// Rows of the part lines' table with a product.
struct PurchaseOrderProductLinesCase
    : OwnedCase<CDBRecord_PurchaseOrderProductLine, CDBAccess_PurchaseOrderProductLines>
{
    // Its own name keeps the tests apart from those of the part lines, although both types keep
    // their rows in the same table and give the same refusal.
    static constexpr const char *Name = "PurchaseOrderProductLines";
    static inline const QString Table = QStringLiteral("VL_PurchaseOrderLines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("purchaseOrders");
    static inline const QString OtherCollection;
    // Taken from the part lines' case so that the two types cannot drift apart in their wording.
    // This needs PurchaseOrderLinesCase to be defined above, as that text must be initialised
    // before it is copied.
    static inline const QString Refusal = PurchaseOrderLinesCase::Refusal;
    static inline const QString SortKey = QStringLiteral("dateAdded");
    static inline const QStringList SortValues = LineDates;
    static QJsonObject Sample()
    {
        return {{"id", "PPL-1"},     {"ownerTable", "purchaseOrders"},
                {"ownerId", OwnerA}, {"productId", "PR-1"},
                {"variantId", ""},   {"variant", ""},
                {"quantity", "2"},   {"unitCost", "3.00"},
                {"notes", ""},       {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "4"}, {"unitCost", "2.50"}, {"notes", "Boxed"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", Refused}, {"ownerId", OwnerB}, {"productId", "PR-9"},
                {"variantId", "V-9"},    {"variant", "Red"},  {"dateAdded", LaterDate}};
    }
    // Only the raw row check uses these fields. With the part lines' columns it covers the row as
    // that type sees it, and as NullWhenEmpty is empty here, a product line must leave no NULL in
    // any of them. The checks of JSON keys ask the record type for its own fields and are not
    // affected.
    static decltype(auto) Fields() { return CDBRecord_PurchaseOrderLine::Fields(); }
};

// An assembly's attributes of one kind; the kind is no field, so the other kind's rows are
// not seen.
template <int K>
struct JobAttributesCase : OwnedCase<CDBRecord_JobAttributeOf<K>, CDBAccess_JobAttributesOf<K>>
{
    // K picks the name: 1 gives "JobRequiredAttributes", another value "JobPreferredAttributes".
    // The table, the sample and the ID "JA-1" are the same for both, which causes no clash because
    // each test makes its own database.
    static constexpr const char *Name = K == 1 ? "JobRequiredAttributes" : "JobPreferredAttributes";
    static inline const QString Table = QStringLiteral("VL_JobAttributes");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblies");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("An attribute filter belongs to an assembly (ownerTable: \"assemblies\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"amps", "Bed", "colour"};
    static QJsonObject Sample()
    {
        return {{"id", "JA-1"}, {"ownerTable", "assemblies"}, {"ownerId", OwnerA}, {"name", "Bed"}, {"value", "Large"},
                {"from", ""},   {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"name", "Feed"}, {"value", "Fine"}}; }
    static QJsonObject Fixed() { return {{"ownerId", OwnerB}, {"dateAdded", LaterDate}}; }
};

// May belong to a part or to an assembly template, and both the name and the value can be changed.
struct MachineRequirementsCase : OwnedCase<CDBRecord_MachineRequirement, CDBAccess_MachineRequirements>
{
    static constexpr const char *Name = "MachineRequirements";
    static inline const QString Table = QStringLiteral("VL_MachineRequirements");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("parts");
    static inline const QString OtherCollection = QStringLiteral("assemblyTemplates");
    static inline const QString Refusal =
        QStringLiteral("A required machine attribute belongs to a part or an assembly template (ownerTable: "
                       "\"parts\" or \"assemblyTemplates\").");
    static inline const QString SortKey = QStringLiteral("name");
    static inline const QStringList SortValues = {"amps", "Bed", "colour"};
    static QJsonObject Sample()
    {
        return {{"id", "MR-1"},  {"ownerTable", "parts"}, {"ownerId", OwnerA},
                {"name", "Bed"}, {"value", "Large"},      {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"name", "Feed"}, {"value", "Fine"}}; }
    static QJsonObject Fixed()
    {
        // The other valid collection is proposed along with the other owner, so an update that
        // wrote either column would move the requirement from a part to a template, and the record
        // read back would say so.
        return {{"ownerTable", "assemblyTemplates"}, {"ownerId", OwnerB}, {"dateAdded", LaterDate}};
    }
};

// The machine model both names the line and orders the list, and it cannot be changed. The three
// times and the notes can.
struct TemplateMachinesCase : OwnedCase<CDBRecord_TemplateMachine, CDBAccess_TemplateMachines>
{
    static constexpr const char *Name = "TemplateMachines";
    static inline const QString Table = QStringLiteral("VL_TemplateMachines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblyTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("A machine model is put down for an assembly template (ownerTable: \"assemblyTemplates\").");
    static inline const QString SortKey = QStringLiteral("machineModel");
    static inline const QStringList SortValues = {"a-100", "B-200", "c-300"};
    // Setup, run and teardown hold three different values, 0.5, 1.25 and 0.25, so a mix-up between
    // their columns cannot pass unseen. Changes() keeps them different too.
    static QJsonObject Sample()
    {
        return {{"id", "TM-1"},
                {"ownerTable", "assemblyTemplates"},
                {"ownerId", OwnerA},
                {"machineModel", "L-1"},
                {"setupHours", "0.5"},
                {"runHours", "1.25"},
                {"teardownHours", "0.25"},
                {"notes", "Slow"},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes()
    {
        return {{"setupHours", "1"}, {"runHours", "2"}, {"teardownHours", "0.5"}, {"notes", "Faster"}};
    }
    static QJsonObject Fixed() { return {{"ownerId", OwnerB}, {"machineModel", "X-9"}, {"dateAdded", LaterDate}}; }
};

// The waste type and the part say what the line is about and stay fixed; only the quantity and the
// notes may change.
struct TemplateWasteCase : OwnedCase<CDBRecord_TemplateWaste, CDBAccess_TemplateWaste>
{
    static constexpr const char *Name = "TemplateWaste";
    static inline const QString Table = QStringLiteral("VL_TemplateWaste");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblyTemplates");
    static inline const QString OtherCollection;
    static inline const QString Refusal =
        QStringLiteral("Expected waste is put down for an assembly template (ownerTable: \"assemblyTemplates\").");
    // The list keeps the order of adding.
    static inline const QString SortKey = QStringLiteral("dateAdded");
    static inline const QStringList SortValues = {"2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z",
                                                  "2024-03-01T00:00:00Z"};
    static QJsonObject Sample()
    {
        return {{"id", "TW-1"},       {"ownerTable", "assemblyTemplates"},
                {"ownerId", OwnerA},  {"wasteTypeId", "W-1"},
                {"partId", "P-1"},    {"quantity", "1.5"},
                {"notes", "Offcuts"}, {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "2"}, {"notes", "More"}}; }
    static QJsonObject Fixed()
    {
        return {{"ownerId", OwnerB}, {"wasteTypeId", "W-9"}, {"partId", "P-9"}, {"dateAdded", LaterDate}};
    }
};

// Machine time and waste: of assemblies, or of jobs in earlier data. No machine or waste type
// exists, so their IDs order the rows.
struct JobMachinesCase : OwnedCase<CDBRecord_JobMachine, CDBAccess_JobMachines>
{
    // The list is ordered by machine without regard to case, and "jobs" is still accepted as an
    // owner next to "assemblies", so rows of both kinds must read, list and delete correctly.
    static constexpr const char *Name = "JobMachines";
    static inline const QString Table = QStringLiteral("VL_JobMachines");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblies");
    static inline const QString OtherCollection = QStringLiteral("jobs");
    static inline const QString Refusal =
        QStringLiteral("A machine is put down for an assembly or a job (ownerTable: \"assemblies\" or \"jobs\").");
    static inline const QString SortKey = QStringLiteral("machineId");
    static inline const QStringList SortValues = {"a-mill", "B-lathe", "c-saw"};
    static QJsonObject Sample()
    {
        return {{"id", "JM-1"},           {"ownerTable", "assemblies"}, {"ownerId", OwnerA},       {"machineId", "M-1"},
                {"setupHours", "0.5"},    {"runHours", "1.25"},         {"teardownHours", "0.25"}, {"notes", "Night"},
                {"dateAdded", SampleDate}};
    }
    // The machine is missing here because time put down for one machine cannot be moved to another
    // by an edit; the hours and the notes can be corrected.
    static QJsonObject Changes()
    {
        return {{"setupHours", "1"}, {"runHours", "2"}, {"teardownHours", "0.5"}, {"notes", "Day"}};
    }
    static QJsonObject Fixed()
    {
        return {{"ownerTable", "jobs"}, {"ownerId", OwnerB}, {"machineId", "M-9"}, {"dateAdded", LaterDate}};
    }
};

// Set up like the machine time, with one more fixed value: the cost is not among the changes an
// update writes.
struct JobWasteCase : OwnedCase<CDBRecord_JobWaste, CDBAccess_JobWaste>
{
    static constexpr const char *Name = "JobWaste";
    static inline const QString Table = QStringLiteral("VL_JobWaste");
    static inline const QString IdKey = QStringLiteral("id");
    static inline const QString Collection = QStringLiteral("assemblies");
    static inline const QString OtherCollection = QStringLiteral("jobs");
    static inline const QString Refusal =
        QStringLiteral("Waste is put down for an assembly or a job (ownerTable: \"assemblies\" or \"jobs\").");
    static inline const QString SortKey = QStringLiteral("wasteTypeId");
    static inline const QStringList SortValues = {"a-chips", "B-dust", "c-swarf"};
    static QJsonObject Sample()
    {
        return {{"id", "JW-1"},           {"ownerTable", "assemblies"}, {"ownerId", OwnerA}, {"wasteTypeId", "W-1"},
                {"partId", ""},           {"quantity", "1.5"},          {"cost", ""},        {"notes", "Night"},
                {"dateAdded", SampleDate}};
    }
    static QJsonObject Changes() { return {{"quantity", "2"}, {"notes", "Day"}}; }
    static QJsonObject Fixed()
    {
        // The sample has an empty cost and this proposes "1.00". The update must leave it empty,
        // so a cost sent with a change of quantity is ignored.
        return {{"ownerTable", "jobs"},
                {"ownerId", OwnerB},
                {"wasteTypeId", "W-9"},
                {"cost", "1.00"},
                {"dateAdded", LaterDate}};
    }
};

} // namespace

// One specialisation serves each kind K. These stand outside the unnamed namespace because a
// specialisation has to be declared in a namespace that encloses the template it specialises. They
// tie a record type of the registry to its case; a new owned collection needs one too, or
// EveryRegisteredOwnedTypeHasACase fails.
template <int K>
struct CaseOf<CDBRecord_JobAttributeOf<K>>
{
    using type = JobAttributesCase<K>;
};
template <>
struct CaseOf<CDBRecord_MachineRequirement>
{
    using type = MachineRequirementsCase;
};
template <>
struct CaseOf<CDBRecord_TemplateMachine>
{
    using type = TemplateMachinesCase;
};
template <>
struct CaseOf<CDBRecord_TemplateWaste>
{
    using type = TemplateWasteCase;
};
template <>
struct CaseOf<CDBRecord_JobMachine>
{
    using type = JobMachinesCase;
};
template <>
struct CaseOf<CDBRecord_JobWaste>
{
    using type = JobWasteCase;
};
template <>
struct CaseOf<CDBRecord_CustomerOrderLine>
{
    using type = CustomerOrderLinesCase;
};
template <>
struct CaseOf<CDBRecord_PurchaseOrderLine>
{
    using type = PurchaseOrderLinesCase;
};
// The product lines are a record type of their own and so need their own entry, even though they
// share a table with the part lines above.
template <>
struct CaseOf<CDBRecord_PurchaseOrderProductLine>
{
    using type = PurchaseOrderProductLinesCase;
};
template <>
struct CaseOf<CDBRecord_JobTemplateLine>
{
    using type = JobTemplateLinesCase;
};
template <>
struct CaseOf<CDBRecord_Address>
{
    using type = AddressesCase;
};
template <>
struct CaseOf<CDBRecord_Contact>
{
    using type = ContactsCase;
};
template <>
struct CaseOf<CDBRecord_ProductSupplier>
{
    using type = ProductSuppliersCase;
};
template <>
struct CaseOf<CDBRecord_ProductPart>
{
    using type = ProductPartsCase;
};
template <>
struct CaseOf<CDBRecord_PartSupplier>
{
    using type = PartSuppliersCase;
};
template <>
struct CaseOf<CDBRecord_ProductVariant>
{
    using type = VariantsCase;
};
template <>
struct CaseOf<CDBRecord_ProductComponent>
{
    using type = ComponentsCase;
};
template <>
struct CaseOf<CDBRecord_MachineGroupAttribute>
{
    using type = MachineGroupAttributesCase;
};
template <>
struct CaseOf<CDBRecord_MachineAttribute>
{
    using type = MachineAttributesCase;
};
template <>
struct CaseOf<CDBRecord_AssemblyTemplatePart>
{
    using type = TemplatePartsCase;
};
template <>
struct CaseOf<CDBRecord_AssemblyOutput>
{
    using type = TemplateOutputsCase;
};
// The cases for attributes, images and files have no entry among these, since OwnedCases adds them
// by name after those of the registry.
template <>
struct CaseOf<CDBRecord_AssemblySubstitute>
{
    using type = TemplateSubstitutesCase;
};

namespace {

// Every owned collection of the registry, then the owned types with routes of their own.
using OwnedCases = CasesOfRegistry<COwnedCollectionEntries, AttributesCase, ImagesCase, FilesCase>::type;

// The columns a case's rows are read from.
struct OwnedColumns
{
    QString Table;
    // Used as it stands as the column list of a SELECT, so the raw row check looks at the columns
    // of the field table and needs no list of its own to keep up to date.
    QString WholeColumns;
    // The database column of the ID, used in SQL. It is not the same thing as IdKey, which is the
    // key of the ID in JSON.
    QString KeyColumn;
};

// A case as the tests see it: its texts, and the steps of its record type on records given
// as JSON. Only these steps are compiled per type; the tests are compiled once, not once per
// type and backend.
struct OwnedSteps
{
    // A std::string because googletest wants one for the name of a parameter; the other texts stay
    // QString for use with the JSON and the database.
    std::string Name;
    QString Table;
    QString IdKey;
    QString Collection;
    QString OtherCollection;
    QString Refusal;
    QString SortKey;
    QStringList SortValues;
    QStringList NullWhenEmpty;
    // These are functions and not stored values, so each call builds new JSON and a test can alter
    // what it gets without touching what the next one sees.
    QJsonObject (*Sample)();
    QJsonObject (*Changes)();
    QJsonObject (*Fixed)();
    OwnedColumns (*Columns)();
    // The JSON read into a record and written back: what the record holds of it.
    QJsonObject (*Read)(const QJsonObject &json);
    // Runs the record's own check without a database. The add and update steps below do not call
    // it, so a test can store a record that the check would refuse.
    bool (*Check)(const QJsonObject &json, QString &error);
    // Reads into out, the record as JSON (empty: a fresh record); out is the record afterwards,
    // whatever the answer.
    int (*Get)(IDatabaseConnection &db, const QString &id, QJsonObject &out, QString &error);
    int (*Insert)(IDatabaseConnection &db, const QJsonObject &record, QString &error);
    int (*Update)(IDatabaseConnection &db, const QJsonObject &record, QString &error);
    // Fills records, which come in as what the list held before and go out as the list after.
    int (*ListByOwner)(IDatabaseConnection &db, const QString &collection, const QString &ownerId,
                       QList<QJsonObject> &records, QString &error);
    int (*Delete)(IDatabaseConnection &db, const QString &id, QString &error);
    int (*DeleteByOwner)(IDatabaseConnection &db, const QString &collection, const QString &ownerId, QString &error);
    // The JSON keys the field table reads, those an add needs (NeededByAdd) and those the
    // server makes when they are left out, as docs/routes.md marks them.
    QStringList (*KeysOf)(bool (*which)(unsigned use, bool needed));
};

// Turns the typed calls of one case into the plain functions of OwnedSteps. JSON from a test is
// read into a record, the record goes to the access class, and what comes back is written as JSON
// again. The tests therefore never name a record type, and just this small layer is compiled for
// each.
template <typename C>
struct OwnedStepsOf
{
    using R = typename C::Record;
    using A = typename C::Access;

    static OwnedColumns Columns()
    {
        // Asks the case and not the record type, so that PurchaseOrderProductLinesCase can put in
        // the part lines' fields. The const reference works whether Fields() returns a reference
        // or a value.
        const auto &fields = C::Fields();
        return {fields.Table, fields.WholeColumns, fields.KeyColumn};
    }
    static QStringList KeysOf(bool (*which)(unsigned use, bool needed))
    {
        QStringList keys;
        // Goes to the record type directly, unlike Columns(): the question is which JSON keys this
        // record reads, whatever table fields a case uses for its raw rows.
        for (const auto &field : R::Fields().Fields) {
            // Fields that are not read from JSON are passed over before which is asked, so a key
            // the server only writes out never appears in a result, even for a test that accepts
            // everything.
            if (field.Has(DBFieldUse::JsonIn) && which(field.Use, field.NeededByAdd()))
                keys.append(field.Key);
        }
        return keys;
    }
    // Gives the form that expected values are compared in. Sending the sample through the record
    // applies the record's own defaults and formatting, and for pictures and files leaves out the
    // content, so a difference from the stored record is one that storing made.
    static QJsonObject Read(const QJsonObject &json) { return C::Json(RecordFromJson<R>(json)); }
    static bool Check(const QJsonObject &json, QString &error) { return C::Check(RecordFromJson<R>(json), error); }
    static int Get(IDatabaseConnection &db, const QString &id, QJsonObject &out, QString &error)
    {
        // A caller that passes JSON gets a record already filled with it, which lets a test see
        // whether a miss leaves the record untouched. Empty JSON gives a new record.
        R record = out.isEmpty() ? R() : RecordFromJson<R>(out);
        const int result = C::Get(db, id, record, error);
        // Written back for a miss or an error as well as for success, since the caller may want to
        // check exactly those cases.
        out = C::Json(record);
        return result;
    }
    static int Insert(IDatabaseConnection &db, const QJsonObject &record, QString &error)
    {
        return A::Insert(db, RecordFromJson<R>(record), error);
    }
    static int Update(IDatabaseConnection &db, const QJsonObject &record, QString &error)
    {
        return A::Update(db, RecordFromJson<R>(record), error);
    }
    static int ListByOwner(IDatabaseConnection &db, const QString &collection, const QString &ownerId,
                           QList<QJsonObject> &records, QString &error)
    {
        // Filled with what the caller's list held before the call. If the access class failed to
        // empty it, the old records would still be there afterwards and come out in records, where
        // a test can find them.
        QList<R> read;
        for (const QJsonObject &record : records)
            read.append(RecordFromJson<R>(record));
        const int result = A::ListByOwner(db, collection, ownerId, read, error);
        // Clears only the JSON list, after the call. It hides nothing, because the loop that
        // follows copies back whatever the typed list then holds, old records included.
        records.clear();
        for (const R &record : read)
            records.append(C::Json(record));
        return result;
    }
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error) { return A::Delete(db, id, error); }
    static int DeleteByOwner(IDatabaseConnection &db, const QString &collection, const QString &ownerId, QString &error)
    {
        return A::DeleteByOwner(db, collection, ownerId, error);
    }

    static const OwnedSteps *Steps()
    {
        // The values must follow the order of the members of OwnedSteps. Many neighbours have the
        // same type, such as Sample, Changes and Fixed or Insert and Update, so two swapped
        // entries would still compile and the tests would call the wrong step. Being a local
        // static, it is built at the first call and lives to the end of the program, which lets
        // the test parameters keep a bare pointer to it.
        static const OwnedSteps steps{C::Name,
                                      C::Table,
                                      C::IdKey,
                                      C::Collection,
                                      C::OtherCollection,
                                      C::Refusal,
                                      C::SortKey,
                                      C::SortValues,
                                      C::NullWhenEmpty,
                                      &C::Sample,
                                      &C::Changes,
                                      &C::Fixed,
                                      &Columns,
                                      &Read,
                                      &Check,
                                      &Get,
                                      &Insert,
                                      &Update,
                                      &ListByOwner,
                                      &Delete,
                                      &DeleteByOwner,
                                      &KeysOf};
        return &steps;
    }
};

// A case on one backend: the parameter of the tests.
struct OwnedCaseOnBackend
{
    // Not owned. It points to the static in OwnedStepsOf::Steps(), so parameters can be copied
    // freely and stay valid for the whole run.
    const OwnedSteps *Case;
    testsupport::DbBackend Backend;
};

// googletest finds this through the parameter's namespace and uses it in failure messages. Without
// it the parameter would be printed as raw bytes.
void PrintTo(const OwnedCaseOnBackend &param, std::ostream *out)
{
    *out << testsupport::BackendName(param.Backend) << ' ' << param.Case->Name;
}

// Combines the list of cases with the backends, so a case added to OwnedCases gets all the
// OwnedRecords tests without further work.
std::vector<OwnedCaseOnBackend> OwnedCasesOnEveryBackend()
{
    return OnEveryBackend<OwnedCaseOnBackend>(StepsOfCases<OwnedStepsOf, OwnedCases>::Get());
}

// Joins backend and case, so the case "Addresses" gives a name ending in "_Addresses". The backend
// has to be part of it, because the same case runs on several and googletest requires names to be
// unique.
std::string OwnedCaseName(const ::testing::TestParamInfo<OwnedCaseOnBackend> &info)
{
    return testsupport::BackendName(info.param.Backend) + "_" + info.param.Case->Name;
}

} // namespace

TEST(OwnedRecordCases, EveryRegisteredOwnedTypeHasACase)
{
    // The collection argument is passed for its type alone, from which the lambda takes the
    // record. A failure does not stop the loop, so one run names each type without a case.
    forEachOwnedCollection([](auto collection, const COwnedCollectionTexts &texts) {
        using R = typename decltype(collection)::Record;
        EXPECT_TRUE(HasCase<R>::value) << texts.JsonKey.toStdString();
    });
}

// The marks of docs/routes.md hold: the record's check refuses a sample without a key marked
// needed and takes one without any other key, and the key the server makes is the record's
// own (the add makes it before the check).
TEST(OwnedRecordCases, AnAddNeedsExactlyTheKeysMarkedSo)
{
    // These three lambdas capture nothing, which is what lets them be passed as the plain function
    // pointer KeysOf takes. This one accepts each field, so it gives all the keys read from JSON.
    const auto readKeys = [](unsigned, bool) { return true; };
    const auto neededKeys = [](unsigned, bool needed) { return needed; };
    const auto madeKeys = [](unsigned use, bool) { return (use & DBFieldUse::ServerMade) != 0; };
    // Needs no database, so it goes over the cases once and not once for each backend.
    for (const OwnedSteps *steps : StepsOfCases<OwnedStepsOf, OwnedCases>::Get()) {
        SCOPED_TRACE(steps->Name);
        const QJsonObject sample = steps->Sample();
        const QStringList needed = steps->KeysOf(neededKeys);
        const QStringList made = steps->KeysOf(madeKeys);
        QString error;
        // The whole sample must pass first. Otherwise each shortened record would be refused for
        // the sample's own fault, and the comparison below would say nothing about the key taken
        // out.
        ASSERT_TRUE(steps->Check(sample, error)) << error.toStdString();
        for (const QString &key : steps->KeysOf(readKeys)) {
            // Here the check runs on its own, without the add that would fill in the key, so
            // leaving out a key the server makes would not show what happens in an add.
            if (made.contains(key))
                continue;
            QJsonObject without = sample;
            without.remove(key);
            error.clear();
            // Tests both directions at once. A refusal makes the left side true, so the key must
            // be marked needed; an accepted record makes it false, so the key must not be. A mark
            // that is missing fails just as one too many does.
            EXPECT_EQ(!steps->Check(without, error), needed.contains(key))
                << key.toStdString() << ": " << error.toStdString();
        }
        // Either the server makes no key of the type or it makes exactly one, the ID. A second key
        // marked this way would fail even if it were listed next to the ID.
        EXPECT_TRUE(made.isEmpty() || made == QStringList{steps->IdKey}) << made.join(' ').toStdString();
    }
    // Every type the owned routes add has its ID made by the server.
    forEachOwnedCollection([](auto collection, const COwnedCollectionTexts &texts) {
        using R = typename decltype(collection)::Record;
        const auto &fields = R::Fields();
        const auto *key = fields.FindColumn(fields.KeyColumn);
        // Guards the pointer used on the next line. Inside the lambda it ends only this type's
        // turn, so the remaining collections are still checked.
        ASSERT_NE(key, nullptr) << texts.JsonKey.toStdString();
        EXPECT_TRUE(key->Has(DBFieldUse::ServerMade)) << texts.JsonKey.toStdString();
    });
}

// Runs each test below for a case and a backend, with the case's steps called on the database of
// CatalogueDatabase. The helpers build records from the case's sample and read them back, so the
// tests speak of IDs, owners and collections and stay the same for each type.
class OwnedRecords : public ::testing::TestWithParam<OwnedCaseOnBackend>, protected CatalogueDatabase
{
protected:
    // Safe to bind while the fixture is being built, since googletest sets the parameter before it
    // makes the fixture. The steps outlive the fixture.
    const OwnedSteps &Case = *GetParam().Case;

    // googletest makes a new fixture for each test, so each starts with its own database and the
    // short IDs such as "k1" can be used again in the next.
    void SetUp() override { MakeDatabase(GetParam().Backend); }

    // The sample with changes.
    QJsonObject Sample(const QJsonObject &changes = {}) const { return With(Case.Sample(), changes); }
    // A sample with its ID and owner replaced. The values in more are merged with these before
    // they go over the sample, which is how the list test sets the sort key.
    QJsonObject Of(const QString &id, const QString &collection, const QString &ownerId,
                   const QJsonObject &more = {}) const
    {
        return Sample(With({{Case.IdKey, id}, {"ownerTable", collection}, {"ownerId", ownerId}}, more));
    }

    // A failed assertion here leaves only this helper; the test goes on, and its later checks then
    // report the missing row as well.
    void Insert(const QJsonObject &record)
    {
        QString error;
        ASSERT_EQ(Case.Insert(*Db, record, error), DBResult::Done) << error.toStdString();
    }

    // The stored record's JSON; empty when it cannot be read.
    QJsonObject Stored(const QString &id)
    {
        // Starts from empty JSON, so the record is new and nothing in the result can come from the
        // caller. A missing row and a failed read both give empty JSON, which makes this right for
        // showing that a row is there or gone, but not for telling why.
        QJsonObject record;
        QString error;
        return Case.Get(*Db, id, record, error) == DBResult::Done ? record : QJsonObject();
    }

    // The IDs the owner's list gives, in order; a stale list is always emptied first.
    QStringList Listed(const QString &collection, const QString &ownerId)
    {
        // The list goes in holding one record with the ID "stale". A read that only appended would
        // return that ID first, and the comparison with the expected IDs would fail.
        QList<QJsonObject> records = {Sample({{Case.IdKey, "stale"}})};
        QString error;
        // Has to be EXPECT and not ASSERT, as an ASSERT can only be used in a function that
        // returns nothing.
        EXPECT_EQ(Case.ListByOwner(*Db, collection, ownerId, records, error), DBResult::Done) << error.toStdString();
        QStringList ids;
        for (const QJsonObject &record : records)
            ids.append(record.value(Case.IdKey).toString());
        return ids;
    }

    QString SampleId() const { return Case.Sample().value(Case.IdKey).toString(); }
};

// Test names read Backends/OwnedRecords, then the test, then what OwnedCaseName gives. The list of
// parameters is worked out when googletest registers the tests, not when this line is initialised.
INSTANTIATE_TEST_SUITE_P(Backends, OwnedRecords, ::testing::ValuesIn(OwnedCasesOnEveryBackend()), OwnedCaseName);

TEST_P(OwnedRecords, InsertThenGetGivesTheRecordAndATakenIdWritesNothing)
{
    QString error;
    QJsonObject record = Sample();
    // The record goes in filled with the sample and not empty, so that a read which cleared or
    // overwrote it before finding no row would be noticed.
    EXPECT_EQ(Case.Get(*Db, SampleId(), record, error), DBResult::NotFound);
    EXPECT_EQ(Text(record), Text(Case.Read(Sample()))); // a miss leaves out as it was

    // Every field in its column as the record holds it (blanks too); empty texts are stored
    // as empty texts, never NULL.
    Insert(Sample());
    EXPECT_EQ(Text(Stored(SampleId())), Text(Case.Read(Sample())));
    const OwnedColumns fields = Case.Columns();
    // Reads the row with SQL of its own, because the data access could turn a NULL into empty text
    // on the way out and the difference would not be seen in the record.
    const CDBQueryResult row = Db->Exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(fields.WholeColumns, fields.Table, fields.KeyColumn),
        {SampleId()});
    ASSERT_TRUE(row.Ok) << row.Error.toStdString();
    ASSERT_EQ(row.Rows.size(), 1);
    // The two sides must be equal for each column: one named in NullWhenEmpty must be NULL, and
    // another must not be. For a machine attribute without a group this means NULL in GroupID and
    // values elsewhere. Case is ignored because PostgreSQL, for one, reports unquoted column names
    // in small letters.
    for (int column = 0; column < row.Columns.size(); ++column)
        EXPECT_EQ(row.Value(0, column).isNull(),
                  Case.NullWhenEmpty.contains(row.Columns.at(column), Qt::CaseInsensitive))
            << row.Columns.at(column).toStdString();

    // The second record has the same ID but the changed values, so an insert that replaced the row
    // would be seen in the next line even if it answered Exists.
    EXPECT_EQ(Case.Insert(*Db, Sample(Case.Changes()), error), DBResult::Exists);
    EXPECT_EQ(Text(Stored(SampleId())), Text(Case.Read(Sample())));

    if (Case.OtherCollection.isEmpty()) {
        // With one owner collection no column names it: whatever the record said, a row reads
        // as that collection's.
        Insert(Of("k2", Refused, OwnerA));
        // The add goes through although the record's check would refuse "workshops", because
        // Insert alone does not look at the collection. The value is lost on the way: the row
        // reads back with the type's one collection.
        EXPECT_EQ(Stored(QStringLiteral("k2")).value("ownerTable").toString(), Case.Collection);
    }
}

TEST_P(OwnedRecords, UpdateWritesOnlyWhatAChangeMayTouch)
{
    Insert(Sample());
    QString error;
    // Sends the permitted and the forbidden changes in one record, as a client that returns a
    // whole record would. For an address, the city becomes "York" while the owner stays "OWN-A",
    // although the record says "OWN-B".
    ASSERT_EQ(Case.Update(*Db, Sample(With(Case.Changes(), Case.Fixed())), error), DBResult::Done)
        << error.toStdString();
    // The changed values, and the owner, the date added and what names the line as they were.
    EXPECT_EQ(Text(Stored(SampleId())), Text(Case.Read(Sample(Case.Changes()))));

    // An update of an unknown ID must say so and must not add the row, which the next line checks.
    EXPECT_EQ(Case.Update(*Db, Sample({{Case.IdKey, "missing"}}), error), DBResult::NotFound);
    EXPECT_TRUE(Stored(QStringLiteral("missing")).isEmpty());
}

TEST_P(OwnedRecords, ListByOwnerKeepsToTheOwnerInItsOrder)
{
    // Neither the IDs nor the order of adding nor exact case give the list order.
    Insert(Of("k1", Case.Collection, OwnerA, {{Case.SortKey, Case.SortValues.at(2)}}));
    // k1, k2 and k3 get the third, first and second sort value. For addresses that is "c yard", "a
    // home" and "B office", so the right order is k2, k3, k1. Order by ID or by adding would give
    // k1, k2, k3, and order by character code k3, k2, k1.
    Insert(Of("k2", Case.Collection, OwnerA, {{Case.SortKey, Case.SortValues.at(0)}}));
    Insert(Of("k3", Case.Collection, OwnerA, {{Case.SortKey, Case.SortValues.at(1)}}));
    Insert(Of("k4", Case.Collection, OwnerB));
    if (!Case.OtherCollection.isEmpty())
        Insert(Of("k5", Case.OtherCollection, OwnerA));

    EXPECT_EQ(Listed(Case.Collection, OwnerA), QStringList({"k2", "k3", "k1"}));
    // The same ID range is used for both owners, so this shows that the rows are picked by owner
    // and that OwnerA's three do not leak into OwnerB's list.
    EXPECT_EQ(Listed(Case.Collection, OwnerB), QStringList({"k4"}));
    EXPECT_EQ(Listed(Case.Collection, QStringLiteral("OWN-none")), QStringList());
    // Listed also expects the answer Done, so asking for a collection the type cannot belong to is
    // an empty list and not an error.
    EXPECT_EQ(Listed(Refused, OwnerA), QStringList());
    if (!Case.OtherCollection.isEmpty()) {
        // The owner's ID is the same as that of k1 to k3 and only the collection differs. The
        // owner is the pair of both, so a query by ID alone would mix these lists.
        EXPECT_EQ(Listed(Case.OtherCollection, OwnerA), QStringList({"k5"}));
    }

    // Each row reads back whole, not only its ID.
    QList<QJsonObject> records;
    QString error;
    ASSERT_EQ(Case.ListByOwner(*Db, Case.Collection, OwnerB, records, error), DBResult::Done);
    ASSERT_EQ(records.size(), 1);
    // The list and the single read may use different queries, so their results for the same row
    // are compared in full; a column missing from one of them shows here.
    EXPECT_EQ(Text(records.first()), Text(Stored(QStringLiteral("k4"))));
}

TEST_P(OwnedRecords, DeleteOneAndDeleteAnOwnersAll)
{
    Insert(Of("k1", Case.Collection, OwnerA));
    Insert(Of("k2", Case.Collection, OwnerA));
    Insert(Of("k3", Case.Collection, OwnerB));
    if (!Case.OtherCollection.isEmpty())
        Insert(Of("k4", Case.OtherCollection, OwnerA));
    QString error;

    EXPECT_EQ(Case.Delete(*Db, QStringLiteral("k1"), error), DBResult::Done) << error.toStdString();
    EXPECT_TRUE(Stored(QStringLiteral("k1")).isEmpty());
    // Deleting one row that is already gone is reported, in contrast to deleting an owner's rows,
    // where having none left counts as done.
    EXPECT_EQ(Case.Delete(*Db, QStringLiteral("k1"), error), DBResult::NotFound);

    // A collection the type cannot belong to deletes nothing.
    EXPECT_EQ(Case.DeleteByOwner(*Db, Refused, OwnerA, error), DBResult::Done);
    // k2 must still be there although its owner's ID was given, so the refused collection is not
    // simply dropped from the condition.
    EXPECT_EQ(Listed(Case.Collection, OwnerA), QStringList({"k2"}));

    for (int time = 0; time < 2; ++time) // an owner with none left is done too
        EXPECT_EQ(Case.DeleteByOwner(*Db, Case.Collection, OwnerA, error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(Listed(Case.Collection, OwnerA), QStringList());
    EXPECT_EQ(Listed(Case.Collection, OwnerB), QStringList({"k3"}));
    if (!Case.OtherCollection.isEmpty()) {
        // The rows of an owner with the same ID in another collection must survive, or deleting
        // one thing would take the addresses or files of another that happens to share its ID.
        EXPECT_EQ(Listed(Case.OtherCollection, OwnerA), QStringList({"k4"}));
    }
}

TEST_P(OwnedRecords, AnotherCollectionIsRefusedWithTheTypesSentence)
{
    QString error;
    // The unchanged sample has to pass, so that a refusal below can only come from the collection.
    EXPECT_TRUE(Case.Check(Sample(), error)) << error.toStdString();
    // An unknown name, no name at all and the right name in capitals. The last shows that the
    // collection is compared with its exact case.
    for (const QString &collection : {Refused, QString(), Case.Collection.toUpper()}) {
        error.clear();
        EXPECT_FALSE(Case.Check(Sample({{"ownerTable", collection}}), error)) << collection.toStdString();
        // The whole text must match, so the sentence about the owner has to be the one reported,
        // with nothing added before or after it.
        EXPECT_EQ(error, Case.Refusal) << collection.toStdString();
    }
    if (!Case.OtherCollection.isEmpty()) {
        EXPECT_TRUE(Case.Check(Sample({{"ownerTable", Case.OtherCollection}}), error)) << error.toStdString();
    }
}

TEST_P(OwnedRecords, DatabaseFailuresAnswerErrorWithTheirText)
{
    Insert(Sample());
    // Kept as text before anything fails, to compare with at the end when each write has been
    // tried.
    const QString before = QString::fromStdString(Text(Stored(SampleId())));
    // Wraps the real connection. The steps under test go through the wrapper while Stored() goes
    // to the database directly, so the row can still be read while the wrapper refuses statements.
    testsupport::FailingConnection failing(*Db);
    // An ID that is not stored yet, so the adds below cannot be answered with Exists and must
    // reach the failure.
    const QJsonObject added = Of("k9", Case.Collection, OwnerA);
    const QJsonObject changed = Sample(Case.Changes());

    // Every statement on the table fails: reads and writes alike.
    failing.failOn(Case.Table);
    QString error;
    QJsonObject record;
    EXPECT_EQ(Case.Get(failing, SampleId(), record, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    // Puts a record into the list first, so the later check that it is empty means something: a
    // failed read must not leave a caller with old rows that look like an answer.
    QList<QJsonObject> records = {record};
    // Cleared before each step, since each failure gives the same text and one left over from the
    // step before would pass for a new one.
    error.clear();
    EXPECT_EQ(Case.ListByOwner(failing, Case.Collection, OwnerA, records, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    EXPECT_TRUE(records.isEmpty());
    error.clear();
    EXPECT_EQ(Case.Insert(failing, added, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    error.clear();
    EXPECT_EQ(Case.Update(failing, changed, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    error.clear();
    EXPECT_EQ(Case.Delete(failing, SampleId(), error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    error.clear();
    EXPECT_EQ(Case.DeleteByOwner(failing, Case.Collection, OwnerA, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());

    // The reads pass and the writes themselves fail.
    failing.heal();
    // Only the write fails now. A step that looks at the table before it writes gets past that
    // look, so this covers the answer to the write itself, which the failure of the whole table
    // could not reach.
    failing.failOn(QStringLiteral("INSERT INTO"));
    error.clear();
    EXPECT_EQ(Case.Insert(failing, added, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    failing.failOn(QStringLiteral("UPDATE "));
    error.clear();
    EXPECT_EQ(Case.Update(failing, changed, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    failing.failOn(QStringLiteral("DELETE FROM"));
    error.clear();
    EXPECT_EQ(Case.Delete(failing, SampleId(), error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());
    error.clear();
    // Deleting an owner's rows answers Done when there are none, so it is checked separately that
    // a failed statement is not taken for that case.
    EXPECT_EQ(Case.DeleteByOwner(failing, Case.Collection, OwnerA, error), DBResult::Error);
    EXPECT_EQ(error, failing.injectedError());

    // Nothing was written.
    EXPECT_EQ(QString::fromStdString(Text(Stored(SampleId()))), before);
    // The add was tried twice under this ID, once with each kind of failure, and neither may have
    // left a row.
    EXPECT_TRUE(Stored(QStringLiteral("k9")).isEmpty());
}
