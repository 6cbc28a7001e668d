#include "server/stock/inventoryroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/listquery.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/stock/countroutes.h"
#include "server/stock/locations.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"

#include "shared/jsontext.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>
#include <QUuid>

#include <optional>

namespace {

// The permission area, and the key of the lot list.
const QString InventoryArea = QStringLiteral("partInventory");
// The most keys one delete-several takes.
constexpr int MaxDeleteKeys = 500;

const QString KeyPart = QStringLiteral("part");
const QString KeyLimit = QStringLiteral("limit");
const QString KeyNames = QStringLiteral("names");

const QString NotRead = QStringLiteral("The stock could not be read.");
const QString NotStored = QStringLiteral("The stock could not be stored.");
const QString NotDeleted = QStringLiteral("The stock could not be deleted.");

// The lot list without paging stops here.
constexpr int MaxUnpagedLots = 1000;
// History rows when the request names no limit.
constexpr int DefaultMovementRows = 100;

// History rows and lot changes carry milliseconds, so changes within one second keep their
// order.
QString nowWithMilliseconds()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString noStockRowText(const QString &id)
{
    return QStringLiteral("There is no stock row %1.").arg(id);
}

// What a lot's body brings beside the lot: the note of its history row and, for a change,
// the word that names the row's kind; texts whatever the body holds.
struct LotMovementBody
{
    QString Note;
    QString Word;
};

const CDBFieldTable<LotMovementBody> &LotMovementFields()
{
    static const CDBFieldTable<LotMovementBody> table({
        BodyText(QStringLiteral("movementNote"), &LotMovementBody::Note).Loosely(),
        BodyText(QStringLiteral("movement"), &LotMovementBody::Word).Loosely(),
    });
    return table;
}

// The lots a delete or its consequences name.
struct StockRowKeysBody
{
    QStringList Keys;
};

const CDBFieldTable<StockRowKeysBody> &StockRowKeysFields()
{
    static const CDBFieldTable<StockRowKeysBody> table(
        {BodyTexts(QStringLiteral("keys"), &StockRowKeysBody::Keys).Loosely().Distinct()});
    return table;
}

// The names of the four location fields, trimmed; anything but a list of four texts is refused.
struct LocationNamesBody
{
    QStringList Names;
};

const CDBFieldTable<LocationNamesBody> &LocationNamesFields()
{
    static const CDBFieldTable<LocationNamesBody> table({
        BodyTexts(KeyNames, &LocationNamesBody::Names)
            .Trimmed()
            .Refusing(QStringLiteral("\"names\" must be a list of four texts."))
            .TestedBy(&CheckLocationNames),
    });
    return table;
}

} // namespace

QStringList readStockRowKeys(const QJsonObject &body)
{
    StockRowKeysBody read;
    QString error;
    StockRowKeysFields().ReadChecked(body, read, error);
    return read.Keys;
}

namespace {

HttpResponse listLots(const RouteContext &context)
{
    IDatabaseConnection &db = context.database();
    const QString part = context.request.query().queryItemValue(KeyPart, QUrl::FullyDecoded);
    QList<CDBRecord_PartInventory> found;
    QString error;
    QString search;
    int limit = 0;
    int total = 0;
    bool paged = false;
    int listed = DBResult::Done;
    // The whole list (its first thousand lots) is kept per version of the lots: several people
    // looking at the stock between two changes read it once.
    std::optional<CKeptAnswer> kept;
    if (!part.isEmpty()) {
        listed = CDBAccess_PartInventory::ListByPart(db, part, found, error);
    } else {
        paged = readListQuery(context.request, search, limit);
        if (!paged) {
            kept.emplace(db, QStringLiteral("part-inventory"), QStringList{QStringLiteral("VL_PartInventory")});
            const QVariant known = kept->Kept();
            if (known.isValid())
                return HttpResponse(QByteArrayLiteral("application/json"), known.toByteArray());
        }
        listed = paged ? CDBAccess_PartInventory::Search(db, search, limit, found, total, error)
                       : CDBAccess_PartInventory::ListAll(db, found, error, MaxUnpagedLots);
    }
    if (GuardAnswer failed = answerOutcome(dbOutcome(listed), error,
                                           OutcomeAnswers(lcApi, QStringLiteral("listing part inventory"), NotRead)))
        return std::move(*failed);

    if (part.isEmpty()) {
        // Written straight as text: up to 1000 lots, whose objects cost more to build and
        // serialise than to read. The keys in sorted order, as a QJsonObject writes them.
        CJsonText json;
        json.reserve(256 * (found.size() + 1));
        json.beginObject();
        if (paged) {
            json.key(QLatin1StringView("limit"));
            json.integer(limit);
        }
        const QByteArray key = InventoryArea.toLatin1();
        json.key(QLatin1StringView(key));
        json.beginArray();
        for (const CDBRecord_PartInventory &each : std::as_const(found))
            each.WriteJson(json);
        json.endArray();
        if (paged) {
            json.key(QLatin1StringView("total"));
            json.integer(total);
        }
        json.endObject();
        const QByteArray body = json.take();
        if (kept)
            kept->Keep(body, body.size());
        return HttpResponse(QByteArrayLiteral("application/json"), body);
    }

    QList<CDBRecord_StockReservation> reservations;
    if (!CDBAccess_StockReservations::ListByPart(db, part, reservations, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("listing the reservations of part %1 failed: %2").arg(part, error);
        return errorResponse(500, NotRead);
    }
    QJsonArray list;
    for (const CDBRecord_PartInventory &each : found) {
        QJsonObject json = each.ToJson();
        json.insert(QStringLiteral("reservedFor"), ReservedForText(reservations, each));
        list.append(json);
    }
    return HttpResponse(QJsonObject{{InventoryArea, list}});
}

HttpResponse addLot(const RouteContext &context)
{
    CDBRecord_PartInventory lot;
    LotMovementBody movement;
    QString error;
    if (!CDBRecord_PartInventory::FromJson(context.body, lot, error)
        || !LotMovementFields().ReadChecked(context.body, movement, error))
        return errorResponse(400, error);
    if (lot.InventoryID.isEmpty())
        lot.InventoryID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!lot.Validate(error))
        return errorResponse(400, error);
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = context.database();
    int status = 0;
    const QString refusal = CheckLotPart(db, lot, status);
    if (!refusal.isEmpty())
        return errorResponse(status, refusal);

    lot.DateAdded = utcNowText();
    const int added =
        CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(db, lot, context.caller.userName, movement.Note,
                                                                    nowWithMilliseconds(), error);
    if (GuardAnswer refused =
            answerOutcome(stockOutcome(added), error,
                          OutcomeAnswers(lcApi, QStringLiteral("adding stock row %1").arg(lot.InventoryID), NotStored)
                              .on(Outcome::Exists, 409,
                                  QStringLiteral("There already is a stock row %1.").arg(lot.InventoryID))
                              .onErrorText(Outcome::Refused, 400)))
        return std::move(*refused);
    return HttpResponse(lot.ToJson(), HttpResponse::StatusCode::Created);
}

HttpResponse changeLot(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CDBRecord_PartInventory lot;
    QString error;
    const Outcome found = dbOutcome(CDBAccess_PartInventory::Get(db, id, lot, error));
    if (GuardAnswer refused =
            answerOutcome(found, error,
                          OutcomeAnswers(lcApi, QStringLiteral("loading stock row %1").arg(id), NotRead)
                              .on(Outcome::NotFound, 404, noStockRowText(id))))
        return std::move(*refused);

    const QString oldQuantity = lot.Quantity;
    if (!ApplyLotChange(context.body, lot, error) || !lot.Validate(error))
        return errorResponse(400, error);
    int status = 0;
    const QString refusal = CheckLotPart(db, lot, status);
    if (!refusal.isEmpty())
        return errorResponse(status, refusal);
    LotMovementBody movement;
    QString kind;
    if (!LotMovementFields().ReadChecked(context.body, movement, error)
        || !ReadMovementKind(movement.Word, oldQuantity, lot.Quantity, kind))
        return errorResponse(400, QStringLiteral("\"movement\" is \"use\", \"receive\" or \"adjust\"."));

    const int changed =
        CDBAccess_PartInventory::ChangeStockInOwnTransaction(db, lot, kind, context.caller.userName, movement.Note,
                                                             nowWithMilliseconds(), error);
    if (GuardAnswer refused =
            answerOutcome(stockOutcome(changed), error,
                          OutcomeAnswers(lcApi, QStringLiteral("updating stock row %1").arg(id), NotStored)
                              .on(Outcome::NotFound, 404, noStockRowText(id))
                              .onErrorText(Outcome::Refused, 400)))
        return std::move(*refused);
    return HttpResponse(lot.ToJson());
}

HttpResponse deleteLot(const RouteContext &context)
{
    const QString &id = context.argument();
    QString error;
    const int deleted =
        CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(context.database(), id, context.caller.userName,
                                                                    QString(), nowWithMilliseconds(), error);
    if (GuardAnswer refused =
            answerOutcome(stockOutcome(deleted), error,
                          OutcomeAnswers(lcApi, QStringLiteral("deleting stock row %1").arg(id), NotDeleted)
                              .on(Outcome::NotFound, 404, noStockRowText(id))
                              .onErrorText(Outcome::Refused, 409)))
        return std::move(*refused);
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}

HttpResponse lotConsequences(const RouteContext &context)
{
    // A lot's delete removes the lot and writes its history row, and a reserved lot is
    // refused by the delete itself: nothing else is ever touched.
    QJsonArray records;
    for (const QString &key : readStockRowKeys(context.body))
        records.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("consequences"), QJsonArray()}});
    return HttpResponse(QJsonObject{{QStringLiteral("records"), records}, {QStringLiteral("any"), false}});
}

HttpResponse deleteSeveralLots(const RouteContext &context)
{
    const QStringList keys = readStockRowKeys(context.body);
    if (keys.isEmpty() || keys.size() > MaxDeleteKeys)
        return errorResponse(400, QStringLiteral("Say which stock rows: \"keys\", %1 at most.").arg(MaxDeleteKeys));
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = context.database();
    QJsonArray deleted;
    QJsonArray failed;
    // Each key in a transaction of its own: a failing key keeps the ones before it deleted.
    for (const QString &key : keys) {
        QString error;
        const int result =
            CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(db, key, context.caller.userName, QString(),
                                                                        nowWithMilliseconds(), error);
        QString message;
        switch (stockOutcome(result)) {
        case Outcome::Done:
            deleted.append(key);
            continue;
        case Outcome::NotFound:
            message = QStringLiteral("It is not there any more.");
            break;
        case Outcome::Refused:
            message = error;
            break;
        default:
            qCWarning(lcApi).noquote() << QStringLiteral("deleting stock row %1 failed: %2").arg(key, error);
            message = QStringLiteral("It could not be deleted.");
            break;
        }
        failed.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("message"), message}});
    }
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), deleted}, {QStringLiteral("failed"), failed}});
}

HttpResponse listMovements(const RouteContext &context)
{
    const QUrlQuery query = context.request.query();
    const QString part = query.queryItemValue(KeyPart, QUrl::FullyDecoded);
    if (part.isEmpty())
        return errorResponse(400, QStringLiteral("Say which part's history: ?part=<its ID>."));
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    bool number = false;
    int limit = query.queryItemValue(KeyLimit, QUrl::FullyDecoded).toInt(&number, 10);
    if (!number)
        limit = DefaultMovementRows;

    QList<CDBRecord_StockMovement> rows;
    int total = 0;
    QString error;
    if (!CDBAccess_StockMovements::ListByPart(context.database(), part, limit, rows, total, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the stock history of part %1 failed: %2").arg(part, error);
        return errorResponse(500, QStringLiteral("The history could not be read."));
    }
    QJsonArray movements;
    for (const CDBRecord_StockMovement &row : rows)
        movements.append(row.ToJson());
    return HttpResponse(QJsonObject{{QStringLiteral("movements"), movements}, {QStringLiteral("total"), total}});
}

HttpResponse getLocationNames(const RouteContext &context)
{
    QStringList names;
    QString error;
    // The names only label the fields: the defaults serve when the stored ones cannot be read.
    if (!LoadLocationNames(context.database(), names, error))
        qCWarning(lcApi).noquote() << QStringLiteral("reading the location names failed: %1").arg(error);
    return HttpResponse(QJsonObject{{KeyNames, LocationNamesToJson(names)}});
}

HttpResponse listPlaces(const RouteContext &context)
{
    QList<QStringList> places;
    QString error;
    if (!ListStockPlaces(context.database(), places, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the places of the stock failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The places could not be read."));
    }
    QJsonArray fields;
    for (const QStringList &field : places)
        fields.append(QJsonArray::fromStringList(field));
    return HttpResponse(QJsonObject{{QStringLiteral("places"), fields}});
}

HttpResponse putLocationNames(const RouteContext &context)
{
    LocationNamesBody body;
    QString error;
    if (!LocationNamesFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    const QStringList &names = body.Names;
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    if (!SaveLocationNames(context.database(), names, utcNowText(), error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("storing the location names failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The names could not be stored."));
    }
    const QString list = names.join(QStringLiteral(", "));
    context.api.writeAudit(context.request, context.caller, QStringLiteral("location names changed"), QString(),
                           list + QLatin1Char('.'));
    qCInfo(lcApi).noquote() << QStringLiteral("location fields named %1 by %2")
                                   .arg(list, context.caller.userName.isEmpty() ? QStringLiteral("the administrator")
                                                                                : context.caller.userName);
    return HttpResponse(QJsonObject{{KeyNames, LocationNamesToJson(names)}});
}

} // namespace

// The part-stock routes, in this order (area "partInventory" unless said otherwise):
//   GET    /api/part-inventory                  lots: all (at most 1000), a page with ?search=&limit=,
//                                               or those of ?part= with what each is reserved for  (view)
//   POST   /api/part-inventory                  add a lot; its history row says "added"           (add to)
//   PUT    /api/part-inventory/<id>             change a lot; a new quantity writes a history row (change)
//   DELETE /api/part-inventory/<id>             delete a lot; its history row says "removed"      (delete from)
//   POST   /api/part-inventory/consequences     what deleting {"keys": [...]} would touch: nothing else (delete from)
//   POST   /api/part-inventory/delete-several   delete {"keys": [...]}, 1 to 500, one by one      (delete from)
//   GET    /api/stock-count, POST /api/stock-count  the count sheet and posting a count (countroutes.h)
//   GET    /api/stock-movements?part=&limit=    the history of a part, newest first               (view)
//   GET    /api/location-names                  the names of the four location fields             (logged in)
//   GET    /api/stock-places                    the places used in each location field            (view)
//   PUT    /api/location-names                  {"names": [four texts]} renames them              (administrators)
void ApiServer::registerInventoryRoutes()
{
    using Method = HttpMethod;
    const QString lots = QStringLiteral("/api/part-inventory");
    const QString lot = lots + QStringLiteral("/<arg>");
    const RouteAccess view = RouteAccess::right(InventoryArea, PermissionVerb::Read);
    const RouteAccess remove = RouteAccess::right(InventoryArea, PermissionVerb::Delete);

    addRoute(lots, Method::Get, view.withDatabase(), listLots);
    // A new lot is read and checked before the database is asked for.
    addRoute(lots, Method::Post, RouteAccess::right(InventoryArea, PermissionVerb::Add).withBody(), addLot);
    // A change reads the stored lot before it looks at the body.
    addRoute(lot, Method::Put, RouteAccess::right(InventoryArea, PermissionVerb::Change).withBody().withDatabase(),
             changeLot);
    addRoute(lot, Method::Delete, remove.withDatabase(), deleteLot);
    // Deleting a lot touches nothing else, so this needs no database.
    addRoute(lots + QStringLiteral("/consequences"), Method::Post, remove.withBody(), lotConsequences);
    addRoute(lots + QStringLiteral("/delete-several"), Method::Post, remove.withBody(), deleteSeveralLots);
    // The sheet needs the right to view parts as well; the handler asks for both in turn.
    const QString countPath = QStringLiteral("/api/stock-count");
    addRoute(countPath, Method::Get, RouteAccess::right(InventoryArea + QStringLiteral("|parts"), PermissionVerb::Read),
             getStockCountSheet);
    addRoute(countPath, Method::Post,
             RouteAccess::right(InventoryArea, PermissionVerb::Change).withBody().withDatabase(), postStockCount);
    addRoute(QStringLiteral("/api/stock-movements"), Method::Get, view, listMovements);
    addRoute(QStringLiteral("/api/location-names"), Method::Get, RouteAccess::loggedIn().withDatabase(),
             getLocationNames);
    addRoute(QStringLiteral("/api/stock-places"), Method::Get, view.withDatabase(), listPlaces);
    addRoute(QStringLiteral("/api/location-names"), Method::Put,
             RouteAccess::administrators()
                 .refusingWith(QStringLiteral("Only an administrator may change the names of the location fields."))
                 .withBody(),
             putLocationNames);
}
