/*
 * Reads the four location texts of a request body, joins them for people and checks unit cost
 * texts. LocationFields is the one table behind both ReadLotLocations and LotLocationKeys, so the
 * keys announced are the keys read.
 */
#include "server/stock/lotfields.h"

#include "server/db/amounts.h"

namespace {
constexpr int UnitCostDigits = 7;
constexpr int UnitCostDecimals = 6;
} // namespace

QString LocationKey(int index)
{
    return QStringLiteral("location%1").arg(index + 1);
}

namespace {

struct Locations
{
    QString Location1;
    QString Location2;
    QString Location3;
    QString Location4;
};

const CDBFieldTable<Locations> &LocationFields()
{
    // Built on the first call and shared by later ones.
    static const CDBFieldTable<Locations> table({
        BodyText(LocationKey(0), &Locations::Location1).Loosely(),
        BodyText(LocationKey(1), &Locations::Location2).Loosely(),
        BodyText(LocationKey(2), &Locations::Location3).Loosely(),
        BodyText(LocationKey(3), &Locations::Location4).Loosely(),
    });
    return table;
}

} // namespace

QStringList ReadLotLocations(const QJsonObject &body)
{
    Locations read;
    QString error;
    LocationFields().ReadChecked(body, read, error); // loose: refuses nothing
    return {read.Location1, read.Location2, read.Location3, read.Location4};
}

QList<QPair<QString, QString>> LotLocationKeys()
{
    return JsonKeysOf(LocationFields().Fields);
}

QString LocationText(const QStringList &fields)
{
    // Empty fields leave no gap: "Hall", "", " 3 ", "" gives "Hall / 3", so the text no longer
    // tells which field a part came from.
    QStringList shown;
    for (const QString &field : fields) {
        const QString trimmed = field.trimmed();
        if (!trimmed.isEmpty())
            shown.append(trimmed);
    }
    return shown.join(QStringLiteral(" / "));
}

bool CheckUnitCostText(const QString &text, QString &error)
{
    // Empty is accepted as a cost not known; CDBAccess_ProductInventory::Make leaves the made
    // lot's cost empty when a part lot it takes from has none.
    if (text.isEmpty() || IsFixedDecimalText(text, UnitCostDigits, UnitCostDecimals))
        return true;
    error = QStringLiteral("Unit cost must be an amount such as 1.50 or 0.022 (at most %1 digits, and at most %2 "
                           "decimals).")
                .arg(UnitCostDigits)
                .arg(UnitCostDecimals);
    return false;
}

// Label and limit go unused: they are there to fit the signature of a field's test.
bool UnitCostFieldTest(const QString &text, const QString &, int, QString &error)
{
    return CheckUnitCostText(text, error);
}
