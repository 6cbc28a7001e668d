// The body of a request that adds or changes a product lot, as the product-stock routes read
// it: the whole numbers, the lot's fields and the movement word, then the lot's own check
// and its JSON form.
#include "fuzz/fuzzsupport.h"

#include "server/db/validators.h"
#include "server/stock/productlots.h"
#include "server/stock/productstockroutes.h"

#include <QJsonDocument>
#include <QJsonObject>

// Parses the input as JSON and stops unless it is an object. The same object is then read twice
// into a fresh lot, once as an addition and once as a change, and a lot that reads goes on to
// Validate and ToJson. The movement word and the whole-number reader are tried afterwards on the
// same object, whether or not a lot was read.
FUZZ_TARGET(product_lot_body)(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject body = document.object();

    for (const bool adding : {true, false}) {
        CDBRecord_ProductInventory lot;
        // A marker: a change has to leave it in place even when the body names a product, while an
        // addition may overwrite it.
        lot.ProductID = QStringLiteral("kept");
        QString error;
        if (!readLotBody(body, adding, lot, error)) {
            FUZZ_CHECK(!error.isEmpty(), "a refused body says why");
            continue;
        }
        FUZZ_CHECK(adding || lot.ProductID == QLatin1String("kept"), "a change never names another product");
        FUZZ_CHECK(lot.Reserved == 0, "a body never sets what is reserved");
        QString invalid;
        if (lot.Validate(invalid)) {
            FUZZ_CHECK(lot.Quantity >= 0 && lot.Quantity <= ProductLotLimits::MaxQuantity, "a valid quantity");
            const QJsonObject json = lot.ToJson();
            // Reserved is 0 here, so free must equal the whole quantity: 12 in the lot gives 12
            // free.
            FUZZ_CHECK(json.value(QStringLiteral("free")).toInt() == lot.Quantity, "free of a new lot");
        } else {
            FUZZ_CHECK(!invalid.isEmpty(), "a refused lot says why");
        }
    }

    QString kind, error;
    if (readMovementKind(body.value(QStringLiteral("movement")), kind, error))
        FUZZ_CHECK(kind.isEmpty() || kind == QLatin1String("used") || kind == QLatin1String("received")
                       || kind == QLatin1String("adjusted"),
                   kind);
    for (auto member = body.constBegin(); member != body.constEnd(); ++member) {
        int number = 0;
        if (ReadWholeNumber(member.value(), number) && member.value().isDouble())
            FUZZ_CHECK(double(number) == member.value().toDouble(), member.key());
    }
    return 0;
}
