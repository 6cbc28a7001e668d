/*
 * Answers the web requests for product lots, their history and product variants, and ties each
 * path to the right it needs. A request that runs as a command has one work struct: body reads the
 * request into it, execute calls the data access, and then either answers words the failure or
 * done turns the struct into JSON. Deleting a lot and making variants are plain handlers that take
 * the same steps themselves. Bodies are read through field tables, and the same tables supply the
 * keys with which the routes are registered.
 */
#include "server/stock/productstockroutes.h"

#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/amounts.h"
#include "server/db/fieldtable.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/stock/countroutes.h"
#include "server/stock/inventoryroutes.h"
#include "server/stock/lotfields.h"
#include "server/stock/making.h"
#include "server/stock/makingroutes.h"
#include "server/stock/stocklevel.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcProductStock, "vellart.productstock")

namespace {

const QString ProductItem = QStringLiteral("product");
const QString StockLimitItem = QStringLiteral("limit");
constexpr int DefaultMovementLimit = 100;

// What a lot's body brings beside the lot: the note of its history row and, for a change,
// the word that names the row's kind. Both read as text whatever they hold.
struct ProductLotMovementBody
{
    QString Note;
    QString Word;
};

// Fits readMovementKind to the signature of a field test; the kind it finds is dropped, as only
// the error matters here. The test runs for ReadChecked, so a changed lot's word is tested and an
// added lot's, read with ReadJson, is not.
bool MovementWord(const QString &value, const QString &, int, QString &error)
{
    QString kind;
    return readMovementKind(QJsonValue(value), kind, error);
}

// The table is built on the first call and then shared by later requests, as in the two functions
// like it below.
const CDBFieldTable<ProductLotMovementBody> &ProductLotMovementFields()
{
    static const CDBFieldTable<ProductLotMovementBody> table({
        BodyText("movementNote", &ProductLotMovementBody::Note).Loosely(),
        BodyText("movement", &ProductLotMovementBody::Word).Loosely().TestedBy(&MovementWord),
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

// The IDs are read loosely, while a value to set that is not text is refused with the sentence
// given here.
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
    return context.query(ProductItem);
}

HttpResponse noProductNamed()
{
    return errorResponse(400, QStringLiteral("say which product: ?product=<id>"));
}

// Takes the answer out of a guard. The guard must hold one, since an empty optional must not be
// dereferenced; callers test it first.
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

// For a change, lot must already hold the stored record: ReadChanges writes only the keys the body
// brings, so a body with just a quantity leaves the locations and notes as they were read.
bool readLotBody(const QJsonObject &body, bool adding, CDBRecord_ProductInventory &lot, QString &error)
{
    const CDBFieldTable<CDBRecord_ProductInventory> &fields = CDBRecord_ProductInventory::Fields();
    return adding ? fields.ReadJson(body, lot, error) : fields.ReadChanges(body, lot, error);
}

bool readMovementKind(const QJsonValue &movement, QString &kind, QString &error)
{
    // Case and outer blanks do not count, so " Use " gives "used". A JSON value that is no string
    // turns into empty text and so lets the direction decide, like a missing one.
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
        // kind keeps its earlier value on this path, so callers must not use it after false.
        error = QStringLiteral("a movement is \"use\", \"receive\" or \"adjust\"");
        return false;
    }
    return true;
}

namespace {

// The stock page of one product: its lots with what each can be taken apart into, its
// variants, and what the free part stock makes.
struct StockPageWork
{
    QString product;
    QList<CDBRecord_ProductInventory> lots;
    CDBProductStockSummary summary;
    // Pieces by lot ID; a lot that is not in the map is shown as 0.
    QMap<QString, int> takeApart;
    QList<CDBRecord_ProductVariant> variants;
    // Attribute names taken from variants; stays empty when these could not be read.
    QStringList names;
    int canMake = 0;
};

// An empty product ends the request with 400 here, before execute asks for the database.
GuardAnswer readProductQuery(const RouteContext &context, QString &product)
{
    product = queryProduct(context);
    if (product.isEmpty())
        return noProductNamed();
    return std::nullopt;
}

// Only the lots and the totals are needed: what the page adds to them is left out when it
// cannot be read.
Outcome readStockPage(const RouteContext &context, StockPageWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    const QString &product = work.product;
    // This read is the only one whose failure ends the request; those below log a warning, and the
    // outcome stays Done.
    if (!CDBAccess_ProductInventory::ListLotsOfProduct(db, product, work.lots, error))
        return Outcome::Failed;
    work.summary = CDBAccess_ProductInventory::StockSummary(work.lots);
    if (!CDBAccess_ProductInventory::TakeApartableByLot(db, product, work.takeApart, error)) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading what was made of product %1 failed: %2").arg(product, error);
        // Drops what was filled before the failure, so that no lot shows a figure from a
        // half-finished read.
        work.takeApart.clear();
    }
    if (CDBAccess_ProductVariants::ListByOwner(db, RightsArea::Products, product, work.variants, error)
        == DBResult::Done)
        work.names = CDBAccess_ProductVariants::AttributeNamesOf(work.variants);
    else
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading the variants of product %1 failed: %2").arg(product, error);
    // What the free part stock makes of one piece's parts; a product made of no parts makes none.
    QList<ProductMakeNeed> needs;
    // Asks for the needs of one piece; only canMake is used here and the list of needs is dropped.
    // Results other than Error keep the canMake that MakeNeeds leaves.
    if (CDBAccess_ProductInventory::MakeNeeds(db, product, 1, needs, work.canMake, error) == DBResult::Error) {
        qCWarning(lcProductStock).noquote()
            << QStringLiteral("reading what product %1 takes failed: %2").arg(product, error);
        work.canMake = 0;
    }
    // error may still hold the text of a logged failure, which does not count once the outcome is
    // Done.
    return Outcome::Done;
}

HttpResponse stockPageAnswer(const RouteContext &, StockPageWork &work)
{
    QJsonArray lotsJson;
    for (const CDBRecord_ProductInventory &lot : std::as_const(work.lots)) {
        QJsonObject json = lot.ToJson();
        json.insert(QStringLiteral("canTakeApart"), work.takeApart.value(lot.ID, 0));
        QJsonObject values;
        VariantAttributePairs pairs;
        QString unread;
        // A lot without variant text, or with text that cannot be read, gets an empty object, so
        // the key is present for each lot. The reason is dropped.
        if (!lot.Variant.isEmpty() && ParseVariantAttributes(lot.Variant, pairs, unread)) {
            for (const auto &pair : pairs)
                values.insert(pair.first, pair.second);
        }
        json.insert(QStringLiteral("variantValues"), values);
        lotsJson.append(json);
    }
    QJsonArray variantsJson;
    for (const CDBRecord_ProductVariant &variant : std::as_const(work.variants)) {
        // Picks three parts of the variant; values comes from its own ToJson, so the attributes
        // text is not split again here.
        variantsJson.append(QJsonObject{{QStringLiteral("id"), variant.id},
                                        {QStringLiteral("attributes"), variant.attributes},
                                        {QStringLiteral("values"), variant.ToJson().value(QStringLiteral("values"))}});
    }
    const CDBProductStockSummary &summary = work.summary;
    // Free pieces count as sellable together with those the free parts could still make: 3 free
    // and 2 to make give an availableToSell of 5.
    return HttpResponse(QJsonObject{
        {QStringLiteral("productId"), work.product},
        {QStringLiteral("lots"), lotsJson},
        {QStringLiteral("variants"), variantsJson},
        {QStringLiteral("variantNames"), QJsonArray::fromStringList(work.names)},
        {QStringLiteral("totalQuantity"), summary.InStock},
        {QStringLiteral("totalFree"), summary.Free},
        {QStringLiteral("totalValue"), FormatCents(summary.ValueCents)},
        {QStringLiteral("valueComplete"), summary.ValueComplete},
        {QStringLiteral("canMake"), work.canMake},
        {QStringLiteral("availableToSell"), work.canMake + summary.Free},
        {QStringLiteral("available"), AvailableToSellText(summary.Free, work.canMake)},
    });
}

CommandRoute<StockPageWork> stockPageCommand()
{
    CommandRoute<StockPageWork> route;
    route.body = [](const RouteContext &context, StockPageWork &work) {
        return readProductQuery(context, work.product);
    };
    route.execute = readStockPage;
    route.answers = [](const RouteContext &, const StockPageWork &work) {
        return OutcomeAnswers(lcProductStock, QStringLiteral("reading the stock of product %1").arg(work.product),
                              QStringLiteral("The stock could not be read."));
    };
    route.done = stockPageAnswer;
    return route;
}

// A product lot, added or changed, with the note and kind of its history row.
struct LotWork
{
    CDBRecord_ProductInventory lot;
    ProductLotMovementBody movement;
    // Empty lets the direction of the change decide; set for a change only, as an added lot is
    // written as received.
    QString kind;
    // How far a change has got. changeProductLot moves it on before it reads the body and before
    // it writes, and the answers of putLotCommand read it to tell a refused body from a refused
    // write. Adding a lot leaves it at Read.
    enum Step { Read, Body, Write } step = Read;
};

CommandRoute<LotWork> postLotCommand()
{
    CommandRoute<LotWork> route;
    // Refuses a bad body with 400 before execute asks for the database.
    route.body = [](const RouteContext &context, LotWork &work) -> GuardAnswer {
        QString error;
        // A new lot's row is always "received": its movement word is read but not checked.
        if (!readLotBody(context.body, true, work.lot, error)
            || !ProductLotMovementFields().ReadJson(context.body, work.movement, error))
            return errorResponse(400, error);
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, LotWork &work, QString &error) {
        return checkedWriteOutcome(CDBAccess_ProductInventory::InsertLotInOwnTransaction(
            context.database(), work.lot, ProductMovementKind::Received, context.caller.userName, work.movement.Note,
            UtcNowMilliseconds(), error));
    };
    // A refusal of the lot's values is the request's fault: 400.
    route.answers = [](const RouteContext &, const LotWork &work) {
        return failureAnswers(QStringLiteral("adding stock of product %1").arg(work.lot.ProductID), 400);
    };
    route.done = [](const RouteContext &, LotWork &work) {
        return HttpResponse(work.lot.ToJson(), HttpResponse::StatusCode::Created);
    };
    return route;
}

// The lot first: a request for a lot that is not there is answered as such, whatever its body.
Outcome changeProductLot(const RouteContext &context, LotWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    const QString &id = context.argument();
    // Loads the stored lot into work.lot, on which readLotBody then lays the body's changes.
    const Outcome found = dbOutcome(CDBAccess_ProductInventory::GetLot(db, id, work.lot, error));
    if (found != Outcome::Done)
        return found;
    work.step = LotWork::Body;
    // The order decides which sentence is told when several parts are wrong: the lot's values
    // first, then the movement. ReadChecked tests the word, and readMovementKind then turns it
    // into the kind: "use" becomes "used", and no word gives an empty kind.
    if (!readLotBody(context.body, false, work.lot, error)
        || !ProductLotMovementFields().ReadChecked(context.body, work.movement, error)
        || !readMovementKind(QJsonValue(work.movement.Word), work.kind, error))
        return Outcome::Refused;
    work.step = LotWork::Write;
    const int result =
        CDBAccess_ProductInventory::UpdateLotInOwnTransaction(db, work.lot, work.kind, context.caller.userName,
                                                              work.movement.Note, UtcNowMilliseconds(), error);
    // Reads the lot again so that the answer shows it as stored. The error goes to a text of its
    // own and the result is ignored, because the change is already written and must not be
    // reported as failed.
    if (result == CheckedWrite::Done) {
        QString unread;
        CDBAccess_ProductInventory::GetLot(db, id, work.lot, unread);
    }
    return checkedWriteOutcome(result);
}

CommandRoute<LotWork> putLotCommand()
{
    CommandRoute<LotWork> route;
    // No body step is set: the body is read inside changeProductLot, because the lot must be
    // looked up before it.
    route.execute = changeProductLot;
    route.answers = [](const RouteContext &context, const LotWork &work) {
        const QString &id = context.argument();
        // The same Refused outcome is answered by stage: 409 when the lot is read, 400 with just
        // the sentence for a bad body, and 400 again when the write turns down the values.
        switch (work.step) {
        case LotWork::Read:
            return failureAnswers(QStringLiteral("reading product lot %1").arg(id));
        case LotWork::Body:
            return OutcomeAnswers().onErrorText(Outcome::Refused, 400);
        case LotWork::Write:
            break;
        }
        return failureAnswers(QStringLiteral("changing product lot %1").arg(id), 400);
    };
    route.done = [](const RouteContext &, LotWork &work) { return HttpResponse(work.lot.ToJson()); };
    return route;
}

HttpResponse deleteProductLot(const RouteContext &context)
{
    const QString id = context.argument();
    QString error;
    // The request reads no body that could bring a note, so an empty one is passed.
    const int result =
        CDBAccess_ProductInventory::DeleteLotInOwnTransaction(context.database(), id, context.caller.userName,
                                                              QString(), UtcNowMilliseconds(), error);
    // Refusals keep the default 409 here, unlike those of adding and changing a lot, whose values
    // come from the request.
    if (GuardAnswer refused = failed(result, error, failureAnswers(QStringLiteral("deleting product lot %1").arg(id))))
        return answered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}

// The stock history of one product, newest first.
struct ProductMovementsWork
{
    QString product;
    int limit = DefaultMovementLimit;
    QList<CDBRecord_ProductStockMovement> movements;
    int total = 0;
};

CommandRoute<ProductMovementsWork> movementsCommand()
{
    CommandRoute<ProductMovementsWork> route;
    route.body = [](const RouteContext &context, ProductMovementsWork &work) -> GuardAnswer {
        if (GuardAnswer refused = readProductQuery(context, work.product))
            return refused;
        // A limit that is no number reads as 0, which the page size makes 1.
        if (context.hasQuery(StockLimitItem))
            work.limit = context.query(StockLimitItem).toInt(nullptr, 10);
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, ProductMovementsWork &work, QString &error) {
        // The list answers only true or false, so each failure becomes Failed and gets the fixed
        // sentence below.
        return CDBAccess_ProductInventory::ListMovementsOfProduct(context.database(), work.product, work.limit,
                                                                  work.movements, work.total, error)
                   ? Outcome::Done
                   : Outcome::Failed;
    };
    route.answers = [](const RouteContext &, const ProductMovementsWork &work) {
        return OutcomeAnswers(lcProductStock,
                              QStringLiteral("reading the stock history of product %1").arg(work.product),
                              QStringLiteral("The history could not be read."));
    };
    route.done = [](const RouteContext &, ProductMovementsWork &work) {
        QJsonArray json;
        for (const CDBRecord_ProductStockMovement &movement : std::as_const(work.movements))
            json.append(movement.ToJson());
        return HttpResponse(QJsonObject{{QStringLiteral("movements"), json}, {QStringLiteral("total"), work.total}});
    };
    return route;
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
    // Takes the time in seconds, unlike the lot writes above, which pass milliseconds.
    const int result = CDBAccess_ProductVariants::Generate(context.database(), product, body.Text, UtcNowSeconds(),
                                                           added, existed, error);
    if (GuardAnswer refused =
            failed(result, error, failureAnswers(QStringLiteral("making variants of product %1").arg(product))))
        return answered(std::move(refused));
    // Answers 201 whenever the call is done, even when the list of added variants is empty.
    return HttpResponse(QJsonObject{{QStringLiteral("added"), QJsonArray::fromStringList(added)},
                                    {QStringLiteral("existed"), existed},
                                    {QStringLiteral("message"), VariantsAddedText(int(added.size()), existed)}},
                        HttpResponse::StatusCode::Created);
}

// Inherits the body's fields, so that the table made for SetSeveralBody can fill the work struct
// directly.
struct SetSeveralWork : SetSeveralBody
{
    int changed = 0;
};

CommandRoute<SetSeveralWork> setSeveralVariantsCommand()
{
    CommandRoute<SetSeveralWork> route;
    route.body = [](const RouteContext &context, SetSeveralWork &work) {
        return readBodyFields(SetSeveralFields(), context, work);
    };
    route.execute = [](const RouteContext &context, SetSeveralWork &work, QString &error) {
        return checkedWriteOutcome(CDBAccess_ProductVariants::ChangeInBulk(context.database(), context.argument(),
                                                                           work.Ids, work.Values, work.changed, error));
    };
    // A refusal from ChangeInBulk keeps the default 409; a body that could not be read was already
    // answered in the body step.
    route.answers = [](const RouteContext &context, const SetSeveralWork &) {
        return failureAnswers(QStringLiteral("changing several variants of product %1").arg(context.argument()));
    };
    route.done = [](const RouteContext &, SetSeveralWork &work) {
        return HttpResponse(QJsonObject{{QStringLiteral("changed"), work.changed},
                                        {QStringLiteral("message"), VariantsChangedText(work.Values, work.changed)}});
    };
    return route;
}

} // namespace

// The routes of server/stock/productstockroutes.h, in their order.
void ApiServer::registerProductStockRoutes()
{
    using Method = HttpMethod;
    // Lots and variants both go by the rights of the products area; these routes name no separate
    // area for product stock.
    const RouteAccess view = RouteAccess::right(RightsArea::Products, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(RightsArea::Products, PermissionVerb::Change);
    const QString lots = QStringLiteral("/api/product-inventory");
    const QString lot = lots + QStringLiteral("/<arg>");
    // Routes whose request can be refused without the database ask for it in the handler,
    // after that check.
    const RouteInput productItem{ProductItem, QStringLiteral("text"), QStringLiteral("the product's ID; required")};
    // Taken from the tables that read the bodies, so a field added to a table is also described in
    // its routes.
    const QList<RouteInput> lotKeys = bodyKeysOf(CDBRecord_ProductInventory::Fields());
    const QList<RouteInput> movementKeys = bodyKeysOf(ProductLotMovementFields());
    addCommand(*this, lots, Method::Get, view.readingQuery({productItem}), stockPageCommand());
    // An added lot's movement keys are described apart from a changed lot's, because the movement
    // word has an effect on a change only.
    addCommand(*this, lots, Method::Post,
               change.withBody().readingBody(lotKeys
                                             + AddedLotMovementKeys(movementKeys, ProductMovementKind::Received)),
               postLotCommand());
    addCommand(*this, lot, Method::Put, change.withBody().readingBody(lotKeys + ChangedLotMovementKeys(movementKeys)),
               putLotCommand());
    addRoute(lot, Method::Delete, change.withDatabase(), deleteProductLot);
    addCommand(*this, QStringLiteral("/api/product-stock-movements"), Method::Get,
               view.readingQuery(
                   {productItem, {StockLimitItem, QStringLiteral("whole number"), QStringLiteral("the most rows")}}),
               movementsCommand());
    addRoute(QStringLiteral("/api/products/<arg>/variants"), Method::Post,
             change.withBody().readingBody(bodyKeysOf(VariantsFields())).withDatabase(), postVariants);
    addCommand(*this, QStringLiteral("/api/products/<arg>/variants/set-several"), Method::Post,
               change.withBody().readingBody(bodyKeysOf(SetSeveralFields())), setSeveralVariantsCommand());
    // The make list reads part stock too; the handler asks for both rights in turn.
    addMakeListRoute(*this, QStringLiteral("/api/make-list"),
                     RouteAccess::right(RightsArea::Products + QStringLiteral("|partInventory"), PermissionVerb::Read));
    registerMakingRoutes(*this);
}
