// The bodies of the part-stock routes as their readers take them: a new lot, a change of a
// lot with its movement word, delete keys and location names. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/api/deletekeys.h"
#include "server/stock/locations.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

FUZZ_TARGET(stock_bodies)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    QString error;

    CDBRecord_PartInventory lot;
    if (CDBRecord_PartInventory::FromJson(body, lot, error)) {
        FUZZ_CHECK(lot.Reserved.isEmpty(), "a posted lot never brings its reserved amount");
        // Validate may refuse what FromJson accepted. The round trip below is checked in both
        // cases, so a lot that breaks the rules must still read its own JSON.
        const bool valid = lot.Validate(error);
        FUZZ_CHECK(valid || !error.isEmpty(), "a refused lot has a message");
        CDBRecord_PartInventory again;
        FUZZ_CHECK(CDBRecord_PartInventory::FromJson(lot.ToJson(), again, error), "a lot reads its own JSON");
        FUZZ_CHECK(again.ToJson() == lot.ToJson(), "a lot's JSON reads back the same");
        // The bound does not go below 0, so a lot with a negative quantity may still report a free
        // amount of 0.
        FUZZ_CHECK(QuantityThousandths(lot.FreeQuantity()) <= qMax<qint64>(QuantityThousandths(lot.Quantity), 0),
                   "the free amount is at most the quantity");
    } else {
        FUZZ_CHECK(!error.isEmpty(), "a refused body has a message");
    }

    // A change applied to a stored lot.
    CDBRecord_PartInventory stored;
    // Only key, part and quantity are set, so the body's change meets a lot of 10 whose other
    // fields hold their defaults.
    stored.InventoryID = QStringLiteral("L-1");
    stored.PartID = QStringLiteral("P-1");
    stored.Quantity = QStringLiteral("10");
    // ApplyLotChange works on a copy; stored stays as it was and is what the results below are
    // compared with.
    CDBRecord_PartInventory changed = stored;
    if (ApplyLotChange(body, changed, error)) {
        FUZZ_CHECK(changed.InventoryID == stored.InventoryID && changed.PartID == stored.PartID,
                   "a change keeps the lot's key and part");
        QString kind;
        // A movement that is no text reads as empty text. The kind is checked only when the reader
        // accepts the word for this pair of quantities.
        if (ReadMovementKind(body.value(QStringLiteral("movement")).toString(), stored.Quantity, changed.Quantity,
                             kind))
            FUZZ_CHECK(kind == StockMovementKind::Used || kind == StockMovementKind::Received
                           || kind == StockMovementKind::Adjusted,
                       "a change is used, received or adjusted");
        // This runs for an unchanged quantity as well, so the text for 10 to 10 must carry a sign
        // too.
        const QString change = QuantityChangeText(stored.Quantity, changed.Quantity);
        FUZZ_CHECK(change.startsWith(QLatin1Char('+')) || change.startsWith(QLatin1Char('-')), "a signed change");
    } else {
        FUZZ_CHECK(!error.isEmpty() && changed.Quantity == stored.Quantity, "a refused change changes nothing");
    }

    const QStringList keys = readDeleteKeys(body);
    // A set drops duplicates, so equal sizes mean that no key came twice.
    FUZZ_CHECK(QSet<QString>(keys.begin(), keys.end()).size() == keys.size(), "each key once");
    // A null QString equals an empty one, so this finds an empty key of either sort.
    FUZZ_CHECK(!keys.contains(QString()), "no empty key");

    const QStringList names = LocationNamesFromJson(body.value(QStringLiteral("names")).toArray());
    if (CheckLocationNames(names, error)) {
        // Only accepted names have to survive being written and read again; refused ones need no
        // more than a message.
        FUZZ_CHECK(LocationNamesFromJson(LocationNamesToJson(names)) == names, "names read back the same");
    } else {
        FUZZ_CHECK(!error.isEmpty(), "refused names have a message");
    }
    return 0;
}
