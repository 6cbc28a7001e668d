/*
 * Maps a part to its table row and its JSON, checks its values and works out what one unit costs
 * when bought by the pack. Columns and JSON keys come from one field table; the unit cost is no
 * column but is computed anew for each ToJson. Supplier lines use the same pack checks and the
 * same calculation, so a change to either reaches them too. Amounts are computed as scaled
 * integers, which keeps floating point rounding out of prices.
 */
#include "server/catalogue/part.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

#include <limits>

CDBFieldTable<CDBRecord_Part> CDBRecord_Part::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_Parts"), &R::PartID,
                              {&R::PartNumber, &R::CategoryID, &R::ManufacturerID, &R::Unit, &R::WholeUnits,
                               &R::SplitLots, &R::AverageCost, &R::ReorderLevel, &R::SupplierID, &R::PackQuantity,
                               &R::PackPrice});
}

bool CDBRecord_Part::FromJson(const QJsonObject &json, CDBRecord_Part &out, QString &error)
{
    return Fields().FromJson(json, out, error);
}

QJsonObject CDBRecord_Part::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    json.insert(CatalogueKeys::PackUnitCost, PackUnitCost());
    return json;
}

// Stops at the first failure, so the order of the checks decides which message the user gets.
bool CDBRecord_Part::Validate(QString &error) const
{
    const QString reorderLevel = ReorderLevel.trimmed();
    if (!reorderLevel.isEmpty()
        && !IsFixedDecimalText(reorderLevel, CatalogueLimits::QuantityDigits, CatalogueLimits::QuantityDecimals)) {
        error = QStringLiteral("Reorder level must be a number such as 50 or 2.5 (at most 6 digits, and at most 3 "
                               "decimals), or left empty.");
        return false;
    }

    const QString packQuantity = PackQuantity.trimmed();
    if (!CheckPackQuantity(packQuantity, error) || !CheckWholePacks(packQuantity, WholeUnits, error))
        return false;

    // The unit is checked before the manufacturer, as it always was.
    const QStringList manufacturer = {CatalogueKeys::ManufacturerId};
    return CheckAmountText(PackPrice.trimmed(), QStringLiteral("Price per pack"), error)
           && Fields().CheckFieldsExcept(*this, manufacturer, error)
           && Fields().CheckFields(*this, error, &manufacturer);
}

// Expects trimmed text. The format check alone would let 0 through, so the value is also parsed to
// thousandths: 2.5 becomes 2500 and passes, 0.000 becomes 0 and is refused.
bool CheckPackQuantity(const QString &packQuantity, QString &error)
{
    if (packQuantity.isEmpty())
        return true;
    qint64 thousandths = 0;
    if (IsFixedDecimalText(packQuantity, CatalogueLimits::QuantityDigits, CatalogueLimits::QuantityDecimals)
        && ParseFixedDecimal(packQuantity, CatalogueLimits::QuantityDecimals, thousandths) && thousandths > 0)
        return true;
    error = QStringLiteral("Quantity per pack must be a number above 0 such as 100 or 2.5 (at most 6 digits, "
                           "and at most 3 decimals), or left empty.");
    return false;
}

// A pack of 2.5 is refused for a part counted in whole units and accepted for one that is not. An
// empty quantity passes, as there is no pack to judge.
bool CheckWholePacks(const QString &packQuantity, bool wholeUnits, QString &error)
{
    if (!wholeUnits || packQuantity.isEmpty() || IsWholeNumberText(packQuantity))
        return true;
    error = QStringLiteral("The part is counted in whole units, so a pack is a whole number of it.");
    return false;
}

// Example: 2.00 for a pack of 3 is 200 cents over 3000 thousandths; 200 * 10^7 + 1500, divided by
// 3000, is 666667 millionths, or 0.666667.
QString CDBRecord_Part::PackUnitCost() const
{
    const QString quantityText = PackQuantity.trimmed();
    const QString priceText = PackPrice.trimmed();
    if (quantityText.isEmpty() || priceText.isEmpty())
        return QString();

    qint64 quantity = 0; // thousandths
    qint64 price = 0;    // cents
    if (!ParseFixedDecimal(quantityText, 3, quantity) || quantity <= 0)
        return QString();
    if (!ParseFixedDecimal(priceText, 2, price) || price < 0)
        return QString();

    // Cents over thousandths, times 10^7, comes out in millionths of the price.
    constexpr qint64 Scale = 10000000;
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    // Tested before multiplying, because signed overflow is undefined in C++; a price too large
    // for the scale gives empty text.
    if (price > Max / Scale)
        return QString();
    const qint64 scaled = price * Scale;
    // The half quantity added for rounding could overflow as well, so its room is tested
    // separately.
    if (scaled > Max - quantity / 2)
        return QString();
    return FormatFixedDecimal((scaled + quantity / 2) / quantity, 6);
}

CDBRecord_Part CDBRecord_Part::ReadRow(const CDBQueryResult &result, int row)
{
    return Fields().ReadRow(result, row);
}

// Takes the ID of the category, not of a part.
int CDBAccess_Parts::ClearCategory(IDatabaseConnection &db, const QString &categoryId, QString &error)
{
    return ExecStatement(db, CDBTable_Parts::Description().DetachStatement(QStringLiteral("CategoryID")),
                         {BindText(categoryId)}, error);
}

int CDBAccess_Parts::ClearManufacturer(IDatabaseConnection &db, const QString &manufacturerId, QString &error)
{
    return ExecStatement(db, CDBTable_Parts::Description().DetachStatement(QStringLiteral("ManufacturerID")),
                         {BindText(manufacturerId)}, error);
}
