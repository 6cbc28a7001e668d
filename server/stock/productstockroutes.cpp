#include "server/stock/productstockroutes.h"

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/amounts.h"
#include "server/db/fieldtable.h"
#include "server/stock/countroutes.h"
#include "server/stock/lotfields.h"
#include "server/stock/making.h"
#include "server/stock/makingroutes.h"
#include "server/stock/stocklevel.h"
#include "server/stock/stocktotals.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcProductStock, "vellart.productstock")

namespace {

const QString ProductsArea = QStringLiteral("products");
const QString ProductItem = QStringLiteral("product");
const QString LimitItem = QStringLiteral("limit");
constexpr int DefaultMovementLimit = 100;

QString nowWithMilliseconds()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString nowInSeconds()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// What a lot's body brings beside the lot: the note of its history row and, for a change,
// the word that names the row's kind. Both read as text whatever they hold.
struct LotMovementBody
{
    QString Note;
    QString Word;
};

bool MovementWord(const QString &value, const QString &, int, QString &error)
{
    QString kind;
    return readMovementKind(QJsonValue(value), kind, error);
}

const CDBFieldTable<LotMovementBody> &LotMovementFields()
{
    static const CDBFieldTable<LotMovementBody> table({
        BodyText("movementNote", &LotMovementBody::Note).Loosely(),
        BodyText("movement", &LotMovementBody::Word).Loosely().TestedBy(&MovementWord),
    });
    return table;
}

// The text that describes the variants to make.
struct VariantsBody
{
    QString Text;
};

const CDBFieldTable<VariantsBody> &VariantsFields()
{
    static const CDBFieldTable<VariantsBody> table({BodyText("text", &VariantsBody::Text).Loosely()});
    return table;
}

// Values set on several variants: the variants' IDs as given, and the values by attribute name.
struct SetSeveralBody
{
    QStringList Ids;
    QMap<QString, QString> Values;
};

const CDBFieldTable<SetSeveralBody> &SetSeveralFields()
{
    static const CDBFieldTable<SetSeveralBody> table({
        BodyTexts("ids", &SetSeveralBody::Ids).Loosely(),
        BodyTextMap("set", &SetSeveralBody::Values).Refusing(QStringLiteral("What is set must be text: \"%1\".")),
    });
    return table;
}

QString queryProduct(const RouteContext &context)
{
    return QUrlQuery(context.request.url()).queryItemValue(ProductItem, QUrl::FullyDecoded);
}

HttpResponse noProductNamed()
{
    return errorResponse(400, QStringLiteral("say which product: ?product=<id>"));
}

HttpResponse answered(GuardAnswer &&answer)
{
    return std::move(*answer);
}

// How the routes answer a data-access result: the operation's sentence for a missing record
// (404) or a refusal (409, or what the route gives refusals), else a warning naming what was
// being done and the fixed sentence.
OutcomeAnswers failureAnswers(const QString &what, int refusedStatus = 409)
{
    return OutcomeAnswers(lcProductStock, what, QStringLiteral("That could not be done; nothing was changed."))
        .onErrorText(Outcome::NotFound, 404)
        .onErrorText(Outcome::Refused, refusedStatus);
}

// Nothing when the checked write is done, else its answer.
GuardAnswer failed(int result, const QString &error, const OutcomeAnswers &answers)
{
    return answerOutcome(checkedWriteOutcome(result), error, answers);
}

} // namespace

bool readLotBody(const QJsonObject &body, bool adding, CDBRecord_ProductInventory &lot, QString &error)
{
    const CDBFieldTable<CDBRecord_ProductInventory> &fields = CDBRecord_ProductInventory::Fields();
    return adding ? fields.ReadJson(body, lot, error) : fields.ReadChanges(body, lot, error);
}

bool readMovementKind(const QJsonValue &movement, QString &kind, QString &error)
{
    const QString word = movement.toString().trimmed().toLower();
    if (word.isEmpty())
        kind.clear();
    else if (word == QLatin1String("use"))
        kind = ProductMovementKind::Used;
    else if (word == QLatin1String("receive"))
        kind = ProductMovementKind::Received;
    else if (word == QLatin1String("adjust"))
        kind = ProductMovementKind::Adjusted;
    else {
        error = QStringLiteral("a movement is \"use\", \"receive\" or \"adjust\"");
        return false;
    }
    return true;
}

namespace {

HttpResponse getStockPage(const RouteContext &context)
{
    const QString product = queryProduct(context);
    if (product.isEmpty())
        return noProductNamed();
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    IDatabaseConnection &db = context.database();

    QList<CDBRecord_ProductInventory> lots;
    CDBProductStockSummary summary;
    QString error;
    if (!CDBAccess_ProductInventory::ListLotsOfProduct(db, product, lots, error)
        || !CDBAccess_ProductInventory::StockSummary(db, product, summary, error)) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading the stock of product %1 failed: %2").arg(product, error);
        return errorResponse(500, QStringLiteral("The stock could not be read."));
    }
    QMap<QString, int> takeApart;
    if (!CDBAccess_ProductInventory::TakeApartableByLot(db, product, takeApart, error)) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading what was made of product %1 failed: %2").arg(product, error);
        takeApart.clear();
    }

    QJsonArray lotsJson;
    for (const CDBRecord_ProductInventory &lot : lots) {
        QJsonObject json = lot.ToJson();
        json.insert(QStringLiteral("canTakeApart"), takeApart.value(lot.ID, 0));
        QJsonObject values;
        VariantAttributePairs pairs;
        QString unread;
        if (!lot.Variant.isEmpty() && ParseVariantAttributes(lot.Variant, pairs, unread)) {
            for (const auto &pair : pairs)
                values.insert(pair.first, pair.second);
        }
        json.insert(QStringLiteral("variantValues"), values);
        lotsJson.append(json);
    }

    QList<CDBRecord_ProductVariant> variants;
    QStringList names;
    if (CDBAccess_ProductVariants::ListByOwner(db, ProductsArea, product, variants, error) != DBResult::Done
        || !CDBAccess_ProductVariants::AttributeNamesOfProduct(db, product, names, error)) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading the variants of product %1 failed: %2").arg(product, error);
    }
    QJsonArray variantsJson;
    for (const CDBRecord_ProductVariant &variant : variants) {
        variantsJson.append(QJsonObject{{QStringLiteral("id"), variant.id},
                                        {QStringLiteral("attributes"), variant.attributes},
                                        {QStringLiteral("values"), variant.ToJson().value(QStringLiteral("values"))}});
    }

    // What the free part stock makes of one piece's parts; a product made of no parts makes none.
    QList<ProductMakeNeed> needs;
    int canMake = 0;
    if (CDBAccess_ProductInventory::MakeNeeds(db, product, 1, needs, canMake, error) == DBResult::Error) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading what product %1 takes failed: %2").arg(product, error);
        canMake = 0;
    }

    return HttpResponse(QJsonObject{
        {QStringLiteral("productId"), product},
        {QStringLiteral("lots"), lotsJson},
        {QStringLiteral("variants"), variantsJson},
        {QStringLiteral("variantNames"), QJsonArray::fromStringList(names)},
        {QStringLiteral("totalQuantity"), summary.InStock},
        {QStringLiteral("totalFree"), summary.Free},
        {QStringLiteral("totalValue"), FormatCents(summary.ValueCents)},
        {QStringLiteral("valueComplete"), summary.ValueComplete},
        {QStringLiteral("canMake"), canMake},
        {QStringLiteral("availableToSell"), canMake + summary.Free},
        {QStringLiteral("available"), AvailableToSellText(summary.Free, canMake)},
    });
}

HttpResponse postLot(const RouteContext &context)
{
    CDBRecord_ProductInventory lot;
    LotMovementBody movement;
    QString error;
    // A new lot's row is always "received": its movement word is read but not checked.
    if (!readLotBody(context.body, true, lot, error) || !LotMovementFields().ReadJson(context.body, movement, error))
        return errorResponse(400, error);
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    const int result =
        CDBAccess_ProductInventory::InsertLotInOwnTransaction(context.database(), lot, ProductMovementKind::Received,
                                                              context.caller.userName, movement.Note,
                                                              nowWithMilliseconds(), error);
    // A refusal of the lot's values is the request's fault: 400.
    if (GuardAnswer refused =
            failed(result, error, failureAnswers(QStringLiteral("adding stock of product %1").arg(lot.ProductID), 400)))
        return answered(std::move(refused));
    return HttpResponse(lot.ToJson(), HttpResponse::StatusCode::Created);
}

HttpResponse putLot(const RouteContext &context)
{
    const QString id = context.argument();
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    IDatabaseConnection &db = context.database();

    // The lot first: a request for a lot that is not there is answered as such, whatever its body.
    CDBRecord_ProductInventory lot;
    QString error;
    const int found = CDBAccess_ProductInventory::GetLot(db, id, lot, error);
    if (GuardAnswer missing =
            answerOutcome(dbOutcome(found), error, failureAnswers(QStringLiteral("reading product lot %1").arg(id))))
        return answered(std::move(missing));
    LotMovementBody movement;
    QString kind;
    if (!readLotBody(context.body, false, lot, error) || !LotMovementFields().ReadChecked(context.body, movement, error)
        || !readMovementKind(QJsonValue(movement.Word), kind, error))
        return errorResponse(400, error);
    const int result =
        CDBAccess_ProductInventory::UpdateLotInOwnTransaction(db, lot, kind, context.caller.userName, movement.Note,
                                                              nowWithMilliseconds(), error);
    if (GuardAnswer refused =
            failed(result, error, failureAnswers(QStringLiteral("changing product lot %1").arg(id), 400)))
        return answered(std::move(refused));
    CDBAccess_ProductInventory::GetLot(db, id, lot, error);
    return HttpResponse(lot.ToJson());
}

HttpResponse deleteLot(const RouteContext &context)
{
    const QString id = context.argument();
    QString error;
    const int result =
        CDBAccess_ProductInventory::DeleteLotInOwnTransaction(context.database(), id, context.caller.userName,
                                                              QString(), nowWithMilliseconds(), error);
    if (GuardAnswer refused = failed(result, error, failureAnswers(QStringLiteral("deleting product lot %1").arg(id))))
        return answered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}

HttpResponse getMovements(const RouteContext &context)
{
    const QString product = queryProduct(context);
    if (product.isEmpty())
        return noProductNamed();
    const QUrlQuery query(context.request.url());
    // A limit that is no number reads as 0, which the page size makes 1.
    const int limit = query.hasQueryItem(LimitItem)
                          ? query.queryItemValue(LimitItem, QUrl::FullyDecoded).toInt(nullptr, 10)
                          : DefaultMovementLimit;
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));

    QList<CDBRecord_ProductStockMovement> movements;
    int total = 0;
    QString error;
    if (!CDBAccess_ProductInventory::ListMovementsOfProduct(context.database(), product, limit, movements, total,
                                                            error)) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading the stock history of product %1 failed: %2").arg(product, error);
        return errorResponse(500, QStringLiteral("The history could not be read."));
    }
    QJsonArray json;
    for (const CDBRecord_ProductStockMovement &movement : movements)
        json.append(movement.ToJson());
    return HttpResponse(QJsonObject{{QStringLiteral("movements"), json}, {QStringLiteral("total"), total}});
}

HttpResponse postVariants(const RouteContext &context)
{
    const QString product = context.argument();
    VariantsBody body;
    QString error;
    if (!VariantsFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    QStringList added;
    int existed = 0;
    const int result = CDBAccess_ProductVariants::Generate(context.database(), product, body.Text, nowInSeconds(),
                                                           added, existed, error);
    if (GuardAnswer refused =
            failed(result, error, failureAnswers(QStringLiteral("making variants of product %1").arg(product))))
        return answered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("added"), QJsonArray::fromStringList(added)},
                                    {QStringLiteral("existed"), existed},
                                    {QStringLiteral("message"), VariantsAddedText(int(added.size()), existed)}},
                        HttpResponse::StatusCode::Created);
}

HttpResponse postVariantsSetSeveral(const RouteContext &context)
{
    const QString product = context.argument();
    SetSeveralBody body;
    QString error;
    if (!SetSeveralFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    const QMap<QString, QString> &values = body.Values;
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    int changed = 0;
    const int result =
        CDBAccess_ProductVariants::ChangeInBulk(context.database(), product, body.Ids, values, changed, error);
    if (GuardAnswer refused =
            failed(result, error,
                   failureAnswers(QStringLiteral("changing several variants of product %1").arg(product))))
        return answered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("changed"), changed},
                                    {QStringLiteral("message"), VariantsChangedText(values, changed)}});
}

} // namespace

// The product-stock routes, in this order:
//   GET    /api/product-inventory?product=<id>          the stock page of one product: lots,
//                                                       totals, value, variants      (view products)
//   POST   /api/product-inventory                       add a product lot            (change products)
//   PUT    /api/product-inventory/<id>                  change a product lot         (change products)
//   DELETE /api/product-inventory/<id>                  delete a product lot         (change products)
//   GET    /api/product-stock-movements?product=&limit= the stock history of one
//                                                       product, newest first        (view products)
//   POST   /api/products/<id>/variants                  {"text"} makes every variant
//                                                       the text describes           (change products)
//   POST   /api/products/<id>/variants/set-several      {"ids": [...], "set": {...}}
//                                                       sets values on several variants (change products)
//   GET    /api/make-list                               the products and variants below their
//                                                       stock level (countroutes.h)
// Adding, changing and deleting lots need the change right, not the add or delete right.
void ApiServer::registerProductStockRoutes()
{
    using Method = HttpMethod;
    const RouteAccess view = RouteAccess::right(ProductsArea, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(ProductsArea, PermissionVerb::Change);
    const QString lots = QStringLiteral("/api/product-inventory");
    const QString lot = lots + QStringLiteral("/<arg>");
    // Routes whose request can be refused without the database ask for it in the handler,
    // after that check.
    addRoute(lots, Method::Get, view, getStockPage);
    addRoute(lots, Method::Post, change.withBody(), postLot);
    addRoute(lot, Method::Put, change.withBody(), putLot);
    addRoute(lot, Method::Delete, change.withDatabase(), deleteLot);
    addRoute(QStringLiteral("/api/product-stock-movements"), Method::Get, view, getMovements);
    addRoute(QStringLiteral("/api/products/<arg>/variants"), Method::Post, change.withBody().withDatabase(),
             postVariants);
    addRoute(QStringLiteral("/api/products/<arg>/variants/set-several"), Method::Post, change.withBody(),
             postVariantsSetSeveral);
    // The make list reads part stock too; the handler asks for both rights in turn.
    addRoute(QStringLiteral("/api/make-list"), Method::Get,
             RouteAccess::right(ProductsArea + QStringLiteral("|partInventory"), PermissionVerb::Read), getMakeList);
    registerMakingRoutes(*this);
}
