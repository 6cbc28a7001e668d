#include "server/catalogue/component.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyComponentId = QStringLiteral("componentId");
const QString KeyVariantId = QStringLiteral("variantId");
const QString KeyVariant = QStringLiteral("variant");
const QString KeyQuantity = QStringLiteral("quantity");
const QString KeyNotes = QStringLiteral("notes");

constexpr int QuantityDigits = 6;
constexpr int VariantLimit = 1000;

// The table keeps the variant columns last; the record holds them beside the component.
const QString Columns = QStringLiteral("ID, ProductID, ComponentID, Quantity, Notes, DateAdded, VariantID, Variant");

} // namespace

const QStringList &CDBRecord_ProductComponent::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("products")};
    return tables;
}

bool CDBRecord_ProductComponent::FromJson(const QJsonObject &json, CDBRecord_ProductComponent &out, QString &error)
{
    CDBRecord_ProductComponent read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, KeyComponentId, read.ComponentID, error)
        || !ReadOptionalString(json, KeyVariantId, read.VariantID, error)
        || !ReadOptionalString(json, KeyVariant, read.Variant, error)
        || !ReadOptionalString(json, KeyQuantity, read.Quantity, error)
        || !ReadOptionalString(json, KeyNotes, read.Notes, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.Quantity = read.Quantity.trimmed();
    read.Variant = read.Variant.trimmed().left(VariantLimit);
    out = read;
    return true;
}

QJsonObject CDBRecord_ProductComponent::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {KeyComponentId, ComponentID},
        {KeyVariantId, VariantID},
        {KeyVariant, Variant},
        {KeyQuantity, Quantity},
        {KeyNotes, Notes},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_ProductComponent::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A list of products belongs to a product (ownerTable: \"products\").");
        return false;
    }
    // Only a component not sent at all is told to choose one; blanks get the ID rules below.
    if (ComponentID.isEmpty()) {
        error = QStringLiteral("Choose the product.");
        return false;
    }
    if (!CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error)
        || !CheckNameText(ComponentID, QStringLiteral("Product"), CatalogueLimits::Id, error))
        return false;
    if (OwnerID == ComponentID) {
        error = QStringLiteral("A product cannot contain itself.");
        return false;
    }
    return ValidateValues(error);
}

bool CDBRecord_ProductComponent::ValidateValues(QString &error) const
{
    qint64 count = 0;
    if (!IsFixedDecimalText(Quantity, QuantityDigits, 0) || !IsWholeNumberText(Quantity)
        || !ParseFixedDecimal(Quantity, 0, count)) {
        error = QStringLiteral("Quantity must be a whole number such as 1 or 12 (at most %1 digits).")
                    .arg(QuantityDigits);
        return false;
    }
    if (count <= 0) {
        error = QStringLiteral("Quantity must be more than 0.");
        return false;
    }
    return CheckMaxLength(Notes, QStringLiteral("Notes"), CatalogueLimits::Description, error);
}

CDBRecord_ProductComponent CDBRecord_ProductComponent::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_ProductComponent line;
    line.ID = RowText(result, row, 0);
    line.OwnerTable = OwnerTables().constFirst();
    line.OwnerID = RowText(result, row, 1);
    line.ComponentID = RowText(result, row, 2);
    line.Quantity = RowText(result, row, 3);
    line.Notes = RowText(result, row, 4);
    line.DateAdded = RowText(result, row, 5);
    line.VariantID = RowText(result, row, 6);
    line.Variant = RowText(result, row, 7);
    return line;
}

int CDBAccess_ProductComponents::Get(IDatabaseConnection &db, const QString &id, CDBRecord_ProductComponent &out,
                                     QString &error)
{
    return DBAccess::GetRecord(
        db, QStringLiteral("SELECT %1 FROM VL_ProductComponents WHERE ID = ?").arg(Columns), id, out, error);
}

int CDBAccess_ProductComponents::Find(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                                      const QString &variantId, CDBRecord_ProductComponent &out, QString &error)
{
    // A NULL variant and an empty one both mean that the line names no variant.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_ProductComponents WHERE ProductID = ? AND ComponentID = ? AND "
                             "COALESCE(VariantID, '') = ?")
                  .arg(Columns),
              {BindText(productId), BindText(componentId), BindText(variantId)})
        .ReadFirst(out, &CDBRecord_ProductComponent::ReadRow, error);
}

int CDBAccess_ProductComponents::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                             const QString &ownerId, QList<CDBRecord_ProductComponent> &out,
                                             QString &error)
{
    out.clear();
    if (!CDBRecord_ProductComponent::OwnerTables().contains(ownerTable))
        return 0;
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM VL_ProductComponents WHERE ProductID = ? ORDER BY LOWER((SELECT P.Name "
                               "FROM VL_Products P WHERE P.ID = VL_ProductComponents.ComponentID)), "
                               "LOWER(ComponentID), ID")
                    .arg(Columns),
                {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBRecord_ProductComponent::ReadRow, error);
}

int CDBAccess_ProductComponents::ListUsedIn(IDatabaseConnection &db, const QString &componentId,
                                            QList<CDBUsedInRow> &out, QString &error)
{
    out.clear();
    // A left join, so a line whose product has gone still shows, with an empty name.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT U.ID, U.ProductID, P.Name, P.PartNumber, U.Quantity, U.Notes FROM "
                               "VL_ProductComponents U LEFT JOIN VL_Products P ON P.ID = U.ProductID WHERE "
                               "U.ComponentID = ? ORDER BY LOWER(P.Name), P.Name, U.ProductID, U.ID"),
                {BindText(componentId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &CDBUsedInRow::ReadRow, error);
}

int CDBAccess_ProductComponents::Insert(IDatabaseConnection &db, const CDBRecord_ProductComponent &line,
                                        QString &error)
{
    CDBRecord_ProductComponent existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_ProductComponents (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(line.ID), BindText(line.OwnerID), BindText(line.ComponentID), BindText(line.Quantity),
         BindText(line.Notes), BindText(line.DateAdded), BindText(line.VariantID), BindText(line.Variant)},
        error);
}

int CDBAccess_ProductComponents::Update(IDatabaseConnection &db, const CDBRecord_ProductComponent &line,
                                        QString &error)
{
    CDBRecord_ProductComponent existing;
    const int found = Get(db, line.ID, existing, error);
    return DBAccess::WriteWhenPresent(
        found, db, QStringLiteral("UPDATE VL_ProductComponents SET Quantity = ?, Notes = ? WHERE ID = ?"),
        {BindText(line.Quantity), BindText(line.Notes), BindText(line.ID)}, error);
}

int CDBAccess_ProductComponents::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_ProductComponent existing;
    const int found = Get(db, id, existing, error);
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_ProductComponents WHERE ID = ?"),
                                             {BindText(id)}, error);
}

int CDBAccess_ProductComponents::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                               const QString &ownerId, QString &error)
{
    if (!CDBRecord_ProductComponent::OwnerTables().contains(ownerTable))
        return 0;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductComponents WHERE ProductID = ?"),
                         {BindText(ownerId)}, error);
}

int CDBAccess_ProductComponents::DeleteByComponent(IDatabaseConnection &db, const QString &componentId,
                                                   QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_ProductComponents WHERE ComponentID = ?"),
                         {BindText(componentId)}, error);
}
