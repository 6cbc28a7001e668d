#include "server/catalogue/contact.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyTitle = QStringLiteral("title");
const QString KeyRole = QStringLiteral("role");
const QString KeyEmail = QStringLiteral("email");
const QString KeyPhone = QStringLiteral("phone");
const QString KeyMobile = QStringLiteral("mobile");
const QString KeyNotes = QStringLiteral("notes");

// Role was added to the table later, so it stands last (and is NULL in rows from before).
const QString Columns =
    QStringLiteral("ID, OwnerTable, OwnerID, Name, Title, Email, Phone, Mobile, Notes, DateAdded, Role");

} // namespace

const QStringList &CDBRecord_Contact::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("manufacturers"), QStringLiteral("customers"),
                                       QStringLiteral("suppliers")};
    return tables;
}

bool CDBRecord_Contact::FromJson(const QJsonObject &json, CDBRecord_Contact &out, QString &error)
{
    CDBRecord_Contact read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, KeyTitle, read.Title, error)
        || !ReadOptionalString(json, KeyRole, read.Role, error)
        || !ReadOptionalString(json, KeyEmail, read.Email, error)
        || !ReadOptionalString(json, KeyPhone, read.Phone, error)
        || !ReadOptionalString(json, KeyMobile, read.Mobile, error)
        || !ReadOptionalString(json, KeyNotes, read.Notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBRecord_Contact::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {CatalogueKeys::Name, Name},
        {KeyTitle, Title},
        {KeyRole, Role},
        {KeyEmail, Email},
        {KeyPhone, Phone},
        {KeyMobile, Mobile},
        {KeyNotes, Notes},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_Contact::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A contact belongs to a manufacturer, a customer or a supplier (ownerTable: "
                               "\"manufacturers\", \"customers\" or \"suppliers\").");
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error) && ValidateValues(error);
}

bool CDBRecord_Contact::ValidateValues(QString &error) const
{
    // The name and the address's form come before any length, so a blank name is what a
    // person is told first.
    return CheckRequired(Name, QStringLiteral("Name"), error) && CheckEmailAddress(Email, error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Title, QStringLiteral("Title"), 200, error)
        && CheckMaxLength(Role, QStringLiteral("Role"), 100, error)
        && CheckMaxLength(Email, QStringLiteral("E-mail"), 200, error)
        && CheckMaxLength(Phone, QStringLiteral("Phone"), 60, error)
        && CheckMaxLength(Mobile, QStringLiteral("Mobile"), 60, error)
        && CheckMaxLength(Notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

CDBRecord_Contact CDBRecord_Contact::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Contact contact;
    contact.ID = RowText(result, row, 0);
    contact.OwnerTable = RowText(result, row, 1);
    contact.OwnerID = RowText(result, row, 2);
    contact.Name = RowText(result, row, 3);
    contact.Title = RowText(result, row, 4);
    contact.Email = RowText(result, row, 5);
    contact.Phone = RowText(result, row, 6);
    contact.Mobile = RowText(result, row, 7);
    contact.Notes = RowText(result, row, 8);
    contact.DateAdded = RowText(result, row, 9);
    contact.Role = RowText(result, row, 10);
    return contact;
}

int CDBAccess_Contacts::Get(IDatabaseConnection &db, const QString &id, CDBRecord_Contact &out, QString &error)
{
    return CatalogueAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM VL_Contacts WHERE ID = ?").arg(Columns), id,
                                      out, error);
}

int CDBAccess_Contacts::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                    QList<CDBRecord_Contact> &out, QString &error)
{
    out.clear();
    const CDBQueryResult result = db.Exec(
        QStringLiteral("SELECT %1 FROM VL_Contacts WHERE OwnerTable = ? AND OwnerID = ? ORDER BY LOWER(Name), Name, ID")
            .arg(Columns),
        {BindText(ownerTable), BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_Contact::ReadRow, error);
}

int CDBAccess_Contacts::Insert(IDatabaseConnection &db, const CDBRecord_Contact &contact, QString &error)
{
    CDBRecord_Contact existing;
    const int found = Get(db, contact.ID, existing, error);
    return CatalogueAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_Contacts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(contact.ID), BindText(contact.OwnerTable), BindText(contact.OwnerID), BindText(contact.Name),
         BindText(contact.Title), BindText(contact.Email), BindText(contact.Phone), BindText(contact.Mobile),
         BindText(contact.Notes), BindText(contact.DateAdded), BindText(contact.Role)},
        error);
}

int CDBAccess_Contacts::Update(IDatabaseConnection &db, const CDBRecord_Contact &contact, QString &error)
{
    CDBRecord_Contact existing;
    const int found = Get(db, contact.ID, existing, error);
    return CatalogueAccess::WriteWhenPresent(
        found, db,
        QStringLiteral(
            "UPDATE VL_Contacts SET Name = ?, Title = ?, Email = ?, Phone = ?, Mobile = ?, Notes = ?, Role = ? WHERE ID = ?"),
        {BindText(contact.Name), BindText(contact.Title), BindText(contact.Email), BindText(contact.Phone),
         BindText(contact.Mobile), BindText(contact.Notes), BindText(contact.Role), BindText(contact.ID)},
        error);
}

int CDBAccess_Contacts::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_Contact existing;
    const int found = Get(db, id, existing, error);
    return CatalogueAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_Contacts WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_Contacts::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_Contacts WHERE OwnerTable = ? AND OwnerID = ?"),
                         {BindText(ownerTable), BindText(ownerId)}, error);
}
