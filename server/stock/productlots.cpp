/*
 * Defines what a product lot and its movements look like as records: the field tables that name
 * their columns and keys, the checks a lot must pass before it is stored, and its JSON form.
 * Validate runs the checks attached in BindFields and stops the writers before any SQL. The
 * helpers at the end turn a quantity change into signed text and join or split a key made of
 * product and variant.
 */
#include "server/stock/productlots.h"

#include "server/stock/lotfields.h"
#include "server/stock/movementfields.h"

namespace {
// A control character, so that it does not meet ordinary text in an ID. Splitting relies on the
// product ID not containing it.
const QChar KeySeparator(0x1F);
} // namespace

namespace {

// Takes the field's label, so one test serves all four locations and the sentence still names the
// one at fault.
bool LocationTest(const QString &value, const QString &label, int, QString &error)
{
    if (value.size() <= ProductLotLimits::Location)
        return true;
    error = QStringLiteral("%1 is too long.").arg(label);
    return false;
}

// Zero is allowed, so a used-up lot can stay on record.
bool ProductLotQuantityTest(int value, QString &error)
{
    if (value >= 0 && value <= ProductLotLimits::MaxQuantity)
        return true;
    error = QStringLiteral("The quantity must be a whole number from 0 to %1: products are counted.")
                .arg(ProductLotLimits::MaxQuantity);
    return false;
}

bool NotesTest(const QString &value, const QString &, int, QString &error)
{
    if (value.size() <= ProductLotLimits::Notes)
        return true;
    error = QStringLiteral("The notes are too long.");
    return false;
}

} // namespace

// The column order set here is also the order in which InsertLot binds its values.
CDBFieldTable<CDBRecord_ProductInventory> CDBRecord_ProductInventory::BindFields()
{
    CDBFieldTable<R> fields =
        KeyedFieldTable<R>(QStringLiteral("VL_ProductInventory"),
                           QList<CDBMember<R>>{Bind("ProductID", &R::ProductID), Bind("VariantID", &R::VariantID),
                                               Bind("variant", &R::Variant)}
                               + LotMembers<R>());
    // Notes are refused before the unit cost, against the columns' order.
    fields.CheckInOrder({LocationKey(0), LocationKey(1), LocationKey(2), LocationKey(3), QStringLiteral("quantity"),
                         QStringLiteral("notes")});
    for (int index = 0; index < 4; ++index)
        fields.Testing(LocationKey(index), &LocationTest);
    fields.Testing(QStringLiteral("quantity"), &ProductLotQuantityTest)
        .Testing(QStringLiteral("notes"), &NotesTest)
        .Testing(QStringLiteral("unitCost"), &UnitCostFieldTest);
    return fields;
}

QStringList CDBRecord_ProductInventory::Locations() const
{
    return {Location1, Location2, Location3, Location4};
}

bool CDBRecord_ProductInventory::Validate(QString &error) const
{
    return Fields().CheckFields(*this, error);
}

// Adds two members that are computed, not stored: with 10 pieces and 4 reserved, "free" is 6.
QJsonObject CDBRecord_ProductInventory::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    json.insert(QStringLiteral("free"), Quantity - Reserved);
    json.insert(QStringLiteral("location"), LocationText());
    return json;
}

QString CDBRecord_ProductInventory::LocationText() const
{
    // The leading colons are needed: inside the class the plain name means this member, not the
    // free function.
    return ::LocationText(Locations());
}

// Built once, on first use. Listing movements takes its columns from here, but WriteMovement names
// its own, so a new column belongs in both.
const CDBFieldTable<CDBRecord_ProductStockMovement> &CDBRecord_ProductStockMovement::Fields()
{
    static const CDBFieldTable<CDBRecord_ProductStockMovement> table =
        MovementFieldTable(QStringLiteral("VL_ProductStockMovements"), QStringLiteral("ProductID"),
                           &CDBRecord_ProductStockMovement::ProductID);
    return table;
}

QString QuantityChangeText(int before, int after)
{
    // Widened before subtracting so that extreme values cannot overflow int. 3 to 8 gives "+5", 8
    // to 3 gives "-5", and no change gives "0" without a sign.
    const qint64 change = qint64(after) - before;
    return change >= 1 ? QStringLiteral("+%1").arg(change) : QString::number(change);
}

// Without a variant the key is the bare product ID, so it equals a key made from the product
// alone.
QString MakeProductVariantKey(const QString &productId, const QString &variantId)
{
    if (variantId.isEmpty())
        return productId;
    return productId + KeySeparator + variantId;
}

// Undoes MakeProductVariantKey: a key without separator is a product with an empty variant. The
// cut is at the first separator; anything after it belongs to the variant.
void SplitProductVariantKey(const QString &key, QString &productId, QString &variantId)
{
    const qsizetype at = key.indexOf(KeySeparator);
    if (at < 0) {
        productId = key;
        variantId = QString();
        return;
    }
    productId = key.left(at);
    variantId = key.mid(at + 1);
}
