/*
 * Reads, checks and looks up the lines that say which product contains which other product.
 * FromJson cuts the variant text, Validate checks a new line's identity and then hands over to
 * ValidateValues, which a change can use alone. Find looks for a line by product, component and
 * variant.
 */
#include "server/catalogue/component.h"

#include "server/db/amounts.h"
#include "server/db/validators.h"

namespace {

const QString KeyComponentId = QStringLiteral("componentId");

constexpr int ComponentQuantityDigits = 6;
constexpr int VariantLimit = 1000;

} // namespace

CDBFieldTable<CDBRecord_ProductComponent> CDBRecord_ProductComponent::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_ProductComponents"),
                              {&R::ComponentID, &R::VariantID, &R::Variant, &R::Quantity, &R::Notes});
}

bool CDBRecord_ProductComponent::FromJson(const QJsonObject &json, CDBRecord_ProductComponent &out, QString &error)
{
    // Read into a local record so that out stays untouched when a key is refused.
    CDBRecord_ProductComponent read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    read.Variant = read.Variant.left(VariantLimit);
    out = read;
    return true;
}

bool CDBRecord_ProductComponent::Validate(QString &error) const
{
    if (!CheckOwnedIdentityNaming(Fields(), Owner(), *this, KeyComponentId, QStringLiteral("Choose the product."),
                                  error))
        return false;
    // Catches only the direct case; loops through other products are the business of
    // FindContainmentPath.
    if (OwnerID == ComponentID) {
        error = QStringLiteral("A product cannot contain itself.");
        return false;
    }
    return ValidateValues(error);
}

bool CDBRecord_ProductComponent::ValidateValues(QString &error) const
{
    qint64 count = 0;
    // The text is checked before it is parsed, so count is used only for a well-formed number:
    // "12" gives 12, while "1234567" has seven digits and is refused.
    if (!IsFixedDecimalText(Quantity, ComponentQuantityDigits, 0) || !IsWholeNumberText(Quantity)
        || !ParseFixedDecimal(Quantity, 0, count)) {
        error = QStringLiteral("Quantity must be a whole number such as 1 or 12 (at most %1 digits).")
                    .arg(ComponentQuantityDigits);
        return false;
    }
    if (count <= 0) {
        error = QStringLiteral("Quantity must be more than 0.");
        return false;
    }
    return CheckOwnedValues(Fields(), Owner(), *this, error, {KeyComponentId});
}

int CDBAccess_ProductComponents::Find(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                                      const QString &variantId, CDBRecord_ProductComponent &out, QString &error)
{
    // A NULL variant and an empty one both mean that the line names no variant.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_ProductComponents WHERE ProductID = ? AND ComponentID = ? AND "
                             "COALESCE(VariantID, '') = ?")
                  .arg(CDBRecord_ProductComponent::Fields().Columns),
              {BindText(productId), BindText(componentId), BindText(variantId)})
        .ReadFirst(out, &CDBRecord_ProductComponent::ReadRow, error);
}
