#include "server/stock/makingroutes.h"

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/catalogue/product.h"
#include "server/db/fieldtable.h"
#include "server/db/tableversions.h"
#include "server/stock/lotfields.h"
#include "server/stock/making.h"
#include "server/stock/productstockroutes.h"
#include "server/stock/promotion.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcMaking, "vellart.making")

namespace {

const QString ProductsArea = QStringLiteral("products");
const QString PartsArea = QStringLiteral("parts");
const QString PartInventoryArea = QStringLiteral("partInventory");
const QString KeyQuantity = QStringLiteral("quantity");
const QString KeyMoveStock = QStringLiteral("moveStock");
const QString KeyVariantId = QStringLiteral("variantId");
const QString KeyMessage = QStringLiteral("message");
const QString KeyMoved = QStringLiteral("moved");

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

HttpResponse answered(GuardAnswer &&answer)
{
    return std::move(*answer);
}

// Missing records answer 404 and refusals 409, each with the operation's sentence; anything
// else is logged with what was being done.
GuardAnswer failed(int result, const QString &error, const QString &doing)
{
    return answerOutcome(checkedWriteOutcome(result), error,
                         OutcomeAnswers(lcMaking, doing, QStringLiteral("That could not be done; nothing was changed."))
                             .onErrorText(Outcome::NotFound, 404)
                             .onErrorText(Outcome::Refused, 409));
}

// Moving stock changes part lots and product lots besides adding products.
GuardAnswer moveStockRights(const RouteContext &context, bool moveStock)
{
    if (!moveStock)
        return std::nullopt;
    if (GuardAnswer refused = permissionRefusal(context.caller, PartInventoryArea, PermissionVerb::Change))
        return refused;
    return permissionRefusal(context.caller, ProductsArea, PermissionVerb::Change);
}

// Making pieces of a product: how many, where they go (texts whatever the body holds,
// trimmed) and of which variant.
struct MakeBody
{
    int Count = 0;
    QString Location1;
    QString Location2;
    QString Location3;
    QString Location4;
    QString VariantID;

    QStringList Locations() const { return {Location1, Location2, Location3, Location4}; }
};

const CDBFieldTable<MakeBody> &MakeFields()
{
    static const CDBFieldTable<MakeBody> table({
        BodyNumber(KeyQuantity, &MakeBody::Count).Refusing(QStringLiteral("How many are made must be a whole number.")),
        BodyText(LocationKey(0), &MakeBody::Location1).Loosely().Trimmed(),
        BodyText(LocationKey(1), &MakeBody::Location2).Loosely().Trimmed(),
        BodyText(LocationKey(2), &MakeBody::Location3).Loosely().Trimmed(),
        BodyText(LocationKey(3), &MakeBody::Location4).Loosely().Trimmed(),
        BodyText(KeyVariantId, &MakeBody::VariantID).Loosely().Trimmed(),
    });
    return table;
}

struct TakeApartBody
{
    int Count = 0;
};

const CDBFieldTable<TakeApartBody> &TakeApartFields()
{
    static const CDBFieldTable<TakeApartBody> table({
        BodyNumber(KeyQuantity, &TakeApartBody::Count)
            .Refusing(QStringLiteral("How many are taken apart must be a whole number.")),
    });
    return table;
}

// Making products of parts: whether their stock moves (only true moves it), and which parts,
// each once, or the variant of one part's product (a text whatever the body holds).
struct PromotionBody
{
    bool MoveStock = false;
    QStringList Parts;
    QString Variant;
};

const CDBFieldTable<PromotionBody> &PromotionFields()
{
    static const CDBFieldTable<PromotionBody> table({
        BodyFlag(KeyMoveStock, &PromotionBody::MoveStock).Loosely(),
        BodyTexts(QStringLiteral("parts"), &PromotionBody::Parts).Loosely().Distinct(),
    });
    return table;
}

const CDBFieldTable<PromotionBody> &PromotePartFields()
{
    static const CDBFieldTable<PromotionBody> table({
        BodyFlag(KeyMoveStock, &PromotionBody::MoveStock).Loosely(),
        BodyText(QStringLiteral("variant"), &PromotionBody::Variant).Loosely(),
    });
    return table;
}

HttpResponse getMakeNeeds(const RouteContext &context)
{
    const QString product = context.argument();
    const QUrlQuery query(context.request.url());
    // Absent asks for one piece; a quantity that is no number for none.
    const qint64 quantity = query.hasQueryItem(KeyQuantity)
                                ? query.queryItemValue(KeyQuantity, QUrl::FullyDecoded).toLongLong(nullptr, 10)
                                : 1;
    const int count = int(qBound(qint64(0), quantity, qint64(MakingLimits::MaxPieces)));
    // A bill of thousands of lines is read and worked out once per version of what it reads.
    CKeptAnswer kept(context.database(), QStringLiteral("make-needs\n%1\n%2").arg(product, QString::number(quantity)),
                     CDBAccess_ProductInventory::MakeNeedsTables());
    const QVariant known = kept.Kept();
    if (known.isValid())
        return HttpResponse(QByteArrayLiteral("application/json"), known.toByteArray());
    QList<ProductMakeNeed> needs;
    int canMake = 0;
    QString error;
    const int result = CDBAccess_ProductInventory::MakeNeeds(context.database(), product, count, needs, canMake, error);
    if (GuardAnswer refused = failed(result, error, QStringLiteral("reading what product %1 takes").arg(product)))
        return answered(std::move(refused));
    QJsonArray lines;
    for (const ProductMakeNeed &need : needs) {
        lines.append(QJsonObject{{QStringLiteral("partId"), need.PartID},
                                 {QStringLiteral("partName"), need.PartName},
                                 {QStringLiteral("unit"), need.Unit},
                                 {QStringLiteral("needed"), need.Needed},
                                 {QStringLiteral("free"), need.Free},
                                 {QStringLiteral("short"), need.Short}});
    }
    HttpResponse answer(QJsonObject{{QStringLiteral("productId"), product},
                                    {KeyQuantity, quantity},
                                    {QStringLiteral("canMake"), canMake},
                                    {QStringLiteral("needs"), lines}});
    kept.Keep(answer.data(), answer.data().size());
    return answer;
}

HttpResponse postMake(const RouteContext &context)
{
    const QString product = context.argument();
    MakeBody body;
    QString error;
    if (!MakeFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    const int count = body.Count;
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));

    CDBRecord_ProductInventory lot;
    bool costTooLarge = false;
    const int result =
        CDBAccess_ProductInventory::Make(context.database(), product, count, body.Locations(), context.caller.userName,
                                         now(), lot, error, body.VariantID, &costTooLarge);
    if (GuardAnswer refused = failed(result, error, QStringLiteral("making product %1").arg(product)))
        return answered(std::move(refused));
    QJsonObject json = lot.ToJson();
    QString message = QStringLiteral("%1 made, at %2 each.").arg(count).arg(lot.UnitCost);
    if (costTooLarge)
        message = QStringLiteral("%1 made. What they cost is not known: it is too large to count.").arg(count);
    else if (lot.UnitCost.isEmpty())
        message = QStringLiteral("%1 made. What they cost is not known: a part's cost is not.").arg(count);
    json.insert(KeyMessage, message);
    return HttpResponse(json, HttpResponse::StatusCode::Created);
}

HttpResponse postTakeApart(const RouteContext &context)
{
    const QString lotId = context.argument();
    TakeApartBody body;
    QString error;
    if (!TakeApartFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    IDatabaseConnection &db = context.database();

    TakeApartResult taken;
    const int result =
        CDBAccess_ProductInventory::TakeApart(db, lotId, body.Count, context.caller.userName, now(), taken, error);
    if (GuardAnswer refused = failed(result, error, QStringLiteral("taking product lot %1 apart").arg(lotId)))
        return answered(std::move(refused));
    CDBRecord_ProductInventory lot;
    CDBAccess_ProductInventory::GetLot(db, lotId, lot, error);
    return HttpResponse(QJsonObject{{QStringLiteral("lot"), lot.ToJson()},
                                    {QStringLiteral("back"), QJsonArray::fromStringList(taken.Back)},
                                    {KeyMessage, taken.Message()}});
}

HttpResponse getPromotionCandidates(const RouteContext &context)
{
    const QString filter =
        QUrlQuery(context.request.url()).queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
    const QString refusal = PromotionFilterRefusal(filter);
    if (!refusal.isEmpty())
        return errorResponse(400, refusal);
    // Read over every part: kept per version of the parts, their lots and the products.
    CKeptAnswer kept(context.database(), QStringLiteral("promotion candidates\n") + filter,
                     CDBAccess_ProductInventory::PromotionCandidatesTables());
    const QVariant known = kept.Kept();
    if (known.isValid())
        return HttpResponse(QByteArrayLiteral("application/json"), known.toByteArray());
    QList<PromotionCandidate> candidates;
    unsigned int total = 0;
    QString error;
    if (!CDBAccess_ProductInventory::PromotionCandidates(context.database(), filter, candidates, total, error)) {
        qCWarning(lcMaking).noquote()
            << QStringLiteral("reading the parts that can be made products failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The parts could not be read."));
    }
    QJsonArray rows;
    for (const PromotionCandidate &candidate : candidates)
        rows.append(candidate.ToJson());
    HttpResponse answer(QJsonObject{{QStringLiteral("filter"), filter},
                                    {QStringLiteral("candidates"), rows},
                                    {QStringLiteral("total"), qint64(total)}});
    kept.Keep(answer.data(), answer.data().size());
    return answer;
}

HttpResponse postPromotion(const RouteContext &context)
{
    PromotionBody body;
    QString error;
    if (!PromotionFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    const bool moveStock = body.MoveStock;
    if (GuardAnswer refused = moveStockRights(context, moveStock))
        return answered(std::move(refused));
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    const QStringList &ids = body.Parts;
    PromotionBatchResult batch;
    const int result = CDBAccess_ProductInventory::PromoteParts(context.database(), ids, moveStock,
                                                                context.caller.userName, now(), batch, error);
    if (GuardAnswer refused = failed(result, error, QStringLiteral("making products of %1 parts").arg(ids.size())))
        return answered(std::move(refused));
    QJsonArray products;
    int moved = 0;
    for (const PromotionResult &made : batch.Results) {
        products.append(QJsonObject{{QStringLiteral("id"), made.ProductID},
                                    {QStringLiteral("name"), made.ProductName},
                                    {KeyMoved, made.Moved}});
        moved += made.Moved;
    }
    return HttpResponse(QJsonObject{{QStringLiteral("products"), products},
                                    {QStringLiteral("made"), int(batch.Results.size())},
                                    {KeyMoved, moved},
                                    {KeyMessage, batch.Message()}},
                        HttpResponse::StatusCode::Created);
}

HttpResponse postPromotePart(const RouteContext &context)
{
    const QString partId = context.argument();
    PromotionBody body;
    QString error;
    if (!PromotePartFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    const bool moveStock = body.MoveStock;
    if (GuardAnswer refused = moveStockRights(context, moveStock))
        return answered(std::move(refused));
    if (GuardAnswer refused = context.api.requireDatabase())
        return answered(std::move(refused));
    IDatabaseConnection &db = context.database();
    PromotionResult made;
    const int result = CDBAccess_ProductInventory::PromotePart(db, partId, moveStock, context.caller.userName, now(),
                                                               made, error, body.Variant);
    if (GuardAnswer refused = failed(result, error, QStringLiteral("making a product of part %1").arg(partId)))
        return answered(std::move(refused));
    CDBRecord_Product product;
    CDBAccess_Products::Get(db, made.ProductID, product, error);
    return HttpResponse(QJsonObject{{QStringLiteral("product"), product.ToJson()},
                                    {KeyMoved, made.Moved},
                                    {QStringLiteral("lots"), made.Lots},
                                    {KeyMessage, made.Message()}},
                        HttpResponse::StatusCode::Created);
}

} // namespace

void registerMakingRoutes(ApiServer &api)
{
    using Method = HttpMethod;
    // Making and taking apart change part stock as well as product stock.
    const RouteAccess changeBoth = RouteAccess::right(ProductsArea, PermissionVerb::Change)
                                       .andRight(PartInventoryArea, PermissionVerb::Change)
                                       .withBody();
    const RouteAccess promote =
        RouteAccess::right(ProductsArea, PermissionVerb::Add).andRight(PartsArea, PermissionVerb::Read).withBody();
    api.addRoute(QStringLiteral("/api/products/<arg>/make-needs"), Method::Get,
                 RouteAccess::right(ProductsArea, PermissionVerb::Read).withDatabase(), getMakeNeeds);
    api.addRoute(QStringLiteral("/api/products/<arg>/make"), Method::Post, changeBoth, postMake);
    api.addRoute(QStringLiteral("/api/product-inventory/<arg>/take-apart"), Method::Post, changeBoth, postTakeApart);
    api.addRoute(
        QStringLiteral("/api/part-promotion/candidates"), Method::Get,
        RouteAccess::right(PartsArea, PermissionVerb::Read).andRight(ProductsArea, PermissionVerb::Read).withDatabase(),
        getPromotionCandidates);
    api.addRoute(QStringLiteral("/api/part-promotion"), Method::Post, promote, postPromotion);
    api.addRoute(QStringLiteral("/api/parts/<arg>/promote"), Method::Post, promote, postPromotePart);
}
