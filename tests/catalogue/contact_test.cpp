// Contacts of manufacturers, customers and suppliers: their JSON form, the checks of a new
// and a changed contact, and their data access on a throwaway database.

#include "cataloguedb.h"
#include "recordjson.h"

#include "server/catalogue/contact.h"

#include <vector>

namespace {

// Every value is a different, non-empty string, so the round trip below notices a field that is
// dropped or swapped with another. The keys also serve as the full list a written contact must
// have, so a new field of the record belongs here too.
QJsonObject ContactJson()
{
    return {{"id", "CT-1"},
            {"ownerTable", "customers"},
            {"ownerId", "CU-1"},
            {"name", "Ann Lee"},
            {"title", "Dr"},
            {"role", "Buyer"},
            {"email", "ann@lee.example"},
            {"phone", "+44 1"},
            {"mobile", "+44 2"},
            {"notes", "Calls on Mondays"},
            {"dateAdded", "2024-03-01T10:00:00Z"}};
}

// The changes are laid over the sample before the record is made, so a test names only the keys it
// is about; without changes the result is the sample itself.
CDBRecord_Contact Contact(const QJsonObject &changes = {})
{
    return RecordFromJson<CDBRecord_Contact>(With(ContactJson(), changes));
}

const QString OwnerText = QStringLiteral("A contact belongs to a manufacturer, a customer or a supplier (ownerTable: "
                                         "\"manufacturers\", \"customers\" or \"suppliers\").");
const QString EmailText = QStringLiteral("The e-mail address does not look like one (name@example.com).");

} // namespace

TEST(ContactValidation, FirstFailingCheckGivesTheOneMessage)
{
    // Each row holds a name, the changes to the sample and the expected message, where an empty
    // one means the contact is accepted. Rows with two faults pin the order of the checks: ID
    // before owner, a blank name before the e-mail, the e-mail's form before the name's length.
    // Lengths are tried at the limit and one over it: "@a.bc" has 5 characters, so 195 + 5 = 200
    // passes and 196 + 5 = 201 does not.
    const std::vector<ValidationCase> cases = {
        {"Sample", {}, {}},
        {"NameWithBlanksAround", {{"name", "  Ann  "}}, {}},
        {"IdLeadingBlank", {{"id", " CT-1"}}, QStringLiteral("ID must not start or end with a space.")},
        {"IdBeforeOwner", {{"id", ""}, {"ownerTable", "parts"}}, QStringLiteral("ID is required.")},
        {"OwnerCapitalised", {{"ownerTable", "Customers"}}, OwnerText},
        {"OwnerOtherCollection", {{"ownerTable", "parts"}}, OwnerText},
        {"OwnerMissing", {{"ownerTable", QJsonValue::Null}}, OwnerText},
        {"OwnerManufacturer", {{"ownerTable", "manufacturers"}}, {}},
        {"OwnerSupplier", {{"ownerTable", "suppliers"}}, {}},
        {"OwnerIdBlank", {{"ownerId", " "}}, QStringLiteral("Owner ID is required.")},
        {"OwnerIdSlash", {{"ownerId", "a/b"}}, QStringLiteral("Owner ID must not contain any of / \\ ? # %")},
        {"NameBlank", {{"name", "   "}}, QStringLiteral("Name is required.")},
        {"NameTooLong", {{"name", Chars(201)}}, LengthText("Name", 201, 200)},
        {"NameBlankBeforeEmail", {{"name", ""}, {"email", "a@@b"}}, QStringLiteral("Name is required.")},
        {"EmailBeforeNameLength", {{"name", Chars(201)}, {"email", "a@@b"}}, EmailText},
        {"EmailEmpty", {{"email", ""}}, {}},
        {"EmailWithBlanksAround", {{"email", "  ann@lee.example  "}}, {}},
        {"EmailTwoAts", {{"email", "ann@lee@example"}}, EmailText},
        {"EmailLeadingAt", {{"email", "@lee.example"}}, EmailText},
        {"EmailTrailingAt", {{"email", "ann@"}}, EmailText},
        {"EmailInnerSpace", {{"email", "ann lee@example"}}, EmailText},
        {"EmailAtLimit", {{"email", Chars(195) + QStringLiteral("@a.bc")}}, {}},
        {"EmailOneOver", {{"email", Chars(196) + QStringLiteral("@a.bc")}}, LengthText("E-mail", 201, 200)},
        {"TitleTooLong", {{"title", Chars(201)}}, LengthText("Title", 201, 200)},
        {"RoleAtLimit", {{"role", Chars(100)}}, {}},
        {"RoleTooLong", {{"role", Chars(101)}}, LengthText("Role", 101, 100)},
        {"PhoneAtLimit", {{"phone", Chars(60)}}, {}},
        {"PhoneTooLong", {{"phone", Chars(61)}}, LengthText("Phone", 61, 60)},
        {"MobileTooLong", {{"mobile", Chars(61)}}, LengthText("Mobile", 61, 60)},
        {"NotesAtLimit", {{"notes", Chars(2048)}}, {}},
        {"NotesTooLong", {{"notes", Chars(2049)}}, LengthText("Notes", 2049, 2048)},
    };
    ExpectValidation<CDBRecord_Contact>(ContactJson(), cases);
}

TEST(ContactValidation, ChangeChecksOnlyTheValues)
{
    // A change keeps the stored ID and owner, so they are not looked at again.
    CDBRecord_Contact contact = Contact({{"id", ""}, {"ownerTable", "parts"}});
    QString error;
    // The full check would stop at this record with "ID is required.", as the row IdBeforeOwner
    // above shows.
    EXPECT_TRUE(contact.ValidateValues(error)) << error.toStdString();

    // Only the name changes, so the refusal comes from it alone. A single blank counts as no name.
    contact.Name = QStringLiteral(" ");
    EXPECT_FALSE(contact.ValidateValues(error));
    EXPECT_EQ(error, QStringLiteral("Name is required."));
}

TEST(ContactJson, ReadsEveryKeyAsSentAndWritesEveryField)
{
    EXPECT_EQ(Text(Contact().ToJson()), Text(ContactJson()));
    // Reading does not trim: the blanks stay in the record, and the row NameWithBlanksAround shows
    // that the check accepts them.
    EXPECT_EQ(Contact({{"name", "  Ann  "}}).Name, QStringLiteral("  Ann  "));

    // A wrong type stops the reading and leaves the caller's record as it was.
    CDBRecord_Contact contact = Contact();
    QString error;
    // The record starts as the full sample because missing keys read as empty: a reader that
    // filled it directly could have wiped other fields before it met the number 5.
    EXPECT_FALSE(CDBRecord_Contact::FromJson({{"name", 5}}, contact, error));
    EXPECT_EQ(error, QStringLiteral("\"name\" must be a string."));
    EXPECT_EQ(Text(contact.ToJson()), Text(ContactJson()));

    // Missing, null and wrongly cased keys all leave empty strings, never nulls.
    for (const QJsonObject &json :
         {QJsonObject(), QJsonObject{{"notes", QJsonValue::Null}, {"OwnerTable", "customers"}}}) {
        // The record still holds the sample on the first pass, so the empty values that follow
        // show that reading replaces the whole record and does not merge the sent keys into it.
        ASSERT_TRUE(CDBRecord_Contact::FromJson(json, contact, error));
        const QJsonObject written = contact.ToJson();
        // QJsonObject gives its keys sorted, so the order in which the sample lists them does not
        // matter.
        EXPECT_EQ(written.keys(), ContactJson().keys());
        for (const QJsonValue &value : written)
            EXPECT_EQ(value, QJsonValue(QString()));
    }
}

class ContactDb : public CatalogueDbTest
{
protected:
    // ASSERT_EQ leaves only this helper, not the test that called it; after a failed insert the
    // test goes on and its list comes out short.
    void Add(const QString &id, const QString &name, const QString &ownerId = QStringLiteral("CU-1"))
    {
        QString error;
        ASSERT_EQ(CDBAccess_Contacts::Insert(*Db, Contact({{"id", id}, {"name", name}, {"ownerId", ownerId}}), error),
                  DBResult::Done)
            << error.toStdString();
    }

    QStringList Listed(const QString &ownerTable, const QString &ownerId)
    {
        // The list handed in already has an entry. ListByOwner must replace it, or "stale" would
        // turn up among the IDs, also where an empty list is expected.
        QList<CDBRecord_Contact> contacts = {Contact({{"id", "stale"}})};
        QString error;
        EXPECT_EQ(CDBAccess_Contacts::ListByOwner(*Db, ownerTable, ownerId, contacts, error), DBResult::Done)
            << error.toStdString();
        QStringList ids;
        for (const CDBRecord_Contact &contact : contacts)
            ids.append(contact.ID);
        return ids;
    }
};

TEST_P(ContactDb, ListByOwnerSortsByFoldedNameThenNameThenId)
{
    // The contacts go in neither in name order nor in ID order, so the order they were added in
    // cannot pass for the sorted one.
    Add(QStringLiteral("k4"), QStringLiteral("Carl"));
    Add(QStringLiteral("k3"), QStringLiteral("Same"));
    Add(QStringLiteral("k2"), QStringLiteral("bea"));
    Add(QStringLiteral("k5"), QStringLiteral("Anna"));
    Add(QStringLiteral("k1"), QStringLiteral("Same"));
    Add(QStringLiteral("k6"), QStringLiteral("Anna"), QStringLiteral("CU-2"));

    // With case folded the names run anna, bea, carl, same, same; a plain comparison would put
    // "bea" last, behind the capitals. The two called "Same" fall back on the ID, so k1 precedes
    // k3 although it was added later. k6 belongs to CU-2 and is left out.
    EXPECT_EQ(Listed(QStringLiteral("customers"), QStringLiteral("CU-1")), QStringList({"k5", "k2", "k4", "k1", "k3"}));
    // The owner ID exists, but under customers: table and ID must both match.
    EXPECT_EQ(Listed(QStringLiteral("suppliers"), QStringLiteral("CU-1")), QStringList());
    EXPECT_EQ(Listed(QStringLiteral("customers"), QStringLiteral("CU-3")), QStringList());
}

TEST_P(ContactDb, RoleStoredAsNullReadsAsEmpty)
{
    // Plain SQL puts the null in place, since the record's own writing stores an empty text, as
    // the end of this test shows.
    Run(QStringLiteral("INSERT INTO VL_Contacts (ID, OwnerTable, OwnerID, Name, Title, Email, Phone, Mobile, Notes, "
                       "DateAdded, Role) VALUES ('old', 'customers', 'CU-1', 'Old', '', '', '', '', '', '', NULL)"));
    CDBRecord_Contact stored;
    QString error;
    ASSERT_EQ(CDBAccess_Contacts::Get(*Db, QStringLiteral("old"), stored, error), DBResult::Done)
        << error.toStdString();
    // A null QString compares equal to an empty one, so only isNull() can tell them apart.
    EXPECT_FALSE(stored.Role.isNull());
    EXPECT_EQ(stored.ToJson().value("role"), QJsonValue(QString()));

    // Written back, the empty role is stored as an empty text.
    ASSERT_EQ(CDBAccess_Contacts::Update(*Db, stored, error), DBResult::Done) << error.toStdString();
    // The column is read directly because Get turns a null into an empty text and would hide what
    // was stored.
    const CDBQueryResult role = Db->Exec(QStringLiteral("SELECT Role FROM VL_Contacts WHERE ID = 'old'"));
    ASSERT_TRUE(role.Ok);
    EXPECT_FALSE(role.Value(0, 0).isNull());
}

CATALOGUE_ON_EVERY_BACKEND(ContactDb);
