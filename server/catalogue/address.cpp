#include "server/catalogue/address.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyLabel = QStringLiteral("label");
const QString KeyFacilityName = QStringLiteral("facilityName");
const QString KeyLine1 = QStringLiteral("line1");
const QString KeyLine2 = QStringLiteral("line2");
const QString KeyCity = QStringLiteral("city");
const QString KeyRegion = QStringLiteral("region");
const QString KeyPostalCode = QStringLiteral("postalCode");
const QString KeyCountry = QStringLiteral("country");
const QString KeyNotes = QStringLiteral("notes");

// FacilityName was added to the table later, so it stands last (and may be NULL in rows
// from before).
const QString Columns = QStringLiteral(
    "ID, OwnerTable, OwnerID, Label, Line1, Line2, City, Region, PostalCode, Country, Notes, DateAdded, FacilityName");

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

const QStringList &CDBRecord_Address::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("manufacturers"), QStringLiteral("customers"),
                                       QStringLiteral("suppliers")};
    return tables;
}

bool CDBRecord_Address::FromJson(const QJsonObject &json, CDBRecord_Address &out, QString &error)
{
    CDBRecord_Address read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.id, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.ownerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.ownerId, error)
        || !ReadOptionalString(json, KeyLabel, read.label, error)
        || !ReadOptionalString(json, KeyFacilityName, read.facilityName, error)
        || !ReadOptionalString(json, KeyLine1, read.line1, error)
        || !ReadOptionalString(json, KeyLine2, read.line2, error)
        || !ReadOptionalString(json, KeyCity, read.city, error)
        || !ReadOptionalString(json, KeyRegion, read.region, error)
        || !ReadOptionalString(json, KeyPostalCode, read.postalCode, error)
        || !ReadOptionalString(json, KeyCountry, read.country, error)
        || !ReadOptionalString(json, KeyNotes, read.notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.dateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBRecord_Address::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, id},
        {KeyOwnerTable, ownerTable},
        {KeyOwnerId, ownerId},
        {KeyLabel, label},
        {KeyFacilityName, facilityName},
        {KeyLine1, line1},
        {KeyLine2, line2},
        {KeyCity, city},
        {KeyRegion, region},
        {KeyPostalCode, postalCode},
        {KeyCountry, country},
        {KeyNotes, notes},
        {CatalogueKeys::DateAdded, dateAdded},
    };
}

bool CDBRecord_Address::Validate(QString &error) const
{
    if (!CheckNameText(id, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(ownerTable)) {
        error = QStringLiteral("An address belongs to a manufacturer, a customer or a supplier (ownerTable: "
                               "\"manufacturers\", \"customers\" or \"suppliers\").");
        return false;
    }
    return CheckNameText(ownerId, QStringLiteral("Owner ID"), CatalogueLimits::Id, error) && ValidateValues(error);
}

bool CDBRecord_Address::ValidateValues(QString &error) const
{
    if (IsBlank(line1) && IsBlank(city)) {
        error = QStringLiteral("An address needs at least a street line or a city.");
        return false;
    }
    return CheckMaxLength(label, QStringLiteral("Label"), 100, error)
        && CheckMaxLength(facilityName, QStringLiteral("Facility name"), 200, error)
        && CheckMaxLength(line1, QStringLiteral("Address line 1"), 200, error)
        && CheckMaxLength(line2, QStringLiteral("Address line 2"), 200, error)
        && CheckMaxLength(city, QStringLiteral("City"), 100, error)
        && CheckMaxLength(region, QStringLiteral("State / region"), 100, error)
        && CheckMaxLength(postalCode, QStringLiteral("Postal code"), 40, error)
        && CheckMaxLength(country, QStringLiteral("Country"), 100, error)
        && CheckMaxLength(notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

CDBRecord_Address CDBRecord_Address::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Address address;
    address.id = RowText(result, row, 0);
    address.ownerTable = RowText(result, row, 1);
    address.ownerId = RowText(result, row, 2);
    address.label = RowText(result, row, 3);
    address.line1 = RowText(result, row, 4);
    address.line2 = RowText(result, row, 5);
    address.city = RowText(result, row, 6);
    address.region = RowText(result, row, 7);
    address.postalCode = RowText(result, row, 8);
    address.country = RowText(result, row, 9);
    address.notes = RowText(result, row, 10);
    address.dateAdded = RowText(result, row, 11);
    address.facilityName = RowText(result, row, 12);
    return address;
}

int CDBAccess_Addresses::Get(IDatabaseConnection &db, const QString &id, CDBRecord_Address &out, QString &error)
{
    return CatalogueAccess::GetRecord(db, QStringLiteral("SELECT %1 FROM VL_Addresses WHERE ID = ?").arg(Columns), id,
                                      out, error);
}

int CDBAccess_Addresses::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                     QList<CDBRecord_Address> &out, QString &error)
{
    out.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_Addresses WHERE OwnerTable = ? AND OwnerID = ? ORDER BY LOWER(Label), "
                               "LOWER(FacilityName), LOWER(City), LOWER(Line1), ID")
                    .arg(Columns),
                {BindText(ownerTable), BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_Address::ReadRow, error);
}

int CDBAccess_Addresses::Insert(IDatabaseConnection &db, const CDBRecord_Address &address, QString &error)
{
    CDBRecord_Address existing;
    const int found = Get(db, address.id, existing, error);
    return CatalogueAccess::InsertWhenAbsent(
        found, db,
        QStringLiteral("INSERT INTO VL_Addresses (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(address.id), BindText(address.ownerTable), BindText(address.ownerId), BindText(address.label),
         BindText(address.line1), BindText(address.line2), BindText(address.city), BindText(address.region),
         BindText(address.postalCode), BindText(address.country), BindText(address.notes),
         BindText(address.dateAdded), BindText(address.facilityName)},
        error);
}

int CDBAccess_Addresses::Update(IDatabaseConnection &db, const CDBRecord_Address &address, QString &error)
{
    CDBRecord_Address existing;
    const int found = Get(db, address.id, existing, error);
    return CatalogueAccess::WriteWhenPresent(
        found, db,
        QStringLiteral("UPDATE VL_Addresses SET Label = ?, Line1 = ?, Line2 = ?, City = ?, Region = ?, PostalCode = ?, "
                       "Country = ?, Notes = ?, FacilityName = ? WHERE ID = ?"),
        {BindText(address.label), BindText(address.line1), BindText(address.line2), BindText(address.city),
         BindText(address.region), BindText(address.postalCode), BindText(address.country), BindText(address.notes),
         BindText(address.facilityName), BindText(address.id)},
        error);
}

int CDBAccess_Addresses::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_Address existing;
    const int found = Get(db, id, existing, error);
    return CatalogueAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_Addresses WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_Addresses::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                       QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_Addresses WHERE OwnerTable = ? AND OwnerID = ?"),
                         {BindText(ownerTable), BindText(ownerId)}, error);
}
