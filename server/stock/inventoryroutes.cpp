#include "server/stock/inventoryroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/deletekeys.h"
#include "server/api/listquery.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/db/transaction.h"
#include "server/db/writeunit.h"
#include "server/stock/countroutes.h"
#include "server/stock/locations.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"

#include "shared/jsontext.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <optional>

namespace {

// The permission area, and the key of the lot list.

const QString KeyPart = QStringLiteral("part");
const QString KeyLimit = QStringLiteral("limit");
const QString KeyNames = QStringLiteral("names");

const QString InventoryNotRead = QStringLiteral("The stock could not be read.");
const QString InventoryNotStored = QStringLiteral("The stock could not be stored.");
const QString NotDeleted = QStringLiteral("The stock could not be deleted.");

// The lot list without paging stops here.
constexpr int MaxUnpagedLots = 1000;
// History rows when the request names no limit.
constexpr int DefaultMovementRows = 100;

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

namespace {

// The lots of a list written straight as text: up to 1000 lots, whose objects cost more to
// build and serialise than to read. The keys in sorted order, as a QJsonObject writes them; a
// page names its limit and total.
QByteArray lotListText(const QList<CDBRecord_PartInventory> &found, bool paged, int limit, int total)
{
    CJsonText json;
    json.reserve(256 * (found.size() + 1));
    json.beginObject();
    if (paged) {
        json.key(QLatin1StringView("limit"));
        json.integer(limit);
    }
    json.key(RightsArea::PartInventory);
    json.beginArray();
    for (const CDBRecord_PartInventory &each : std::as_const(found))
        each.WriteJson(json);
    json.endArray();
    if (paged) {
        json.key(QLatin1StringView("total"));
        json.integer(total);
    }
    json.endObject();
    return json.take();
}

// How a failed read of the lots is answered.
OutcomeAnswers lotsNotReadAnswers()
{
    return OutcomeAnswers(lcApi, QStringLiteral("listing part inventory"), InventoryNotRead);
}

// The answer of a failed read of the lots (none when it was read).
GuardAnswer lotsNotRead(int listed, const QString &error)
{
    return answerOutcome(dbOutcome(listed), error, lotsNotReadAnswers());
}

HttpResponse searchedLots(IDatabaseConnection &db, const QString &search, int limit)
{
    QList<CDBRecord_PartInventory> found;
    QString error;
    int total = 0;
    const int listed = CDBAccess_PartInventory::Search(db, search, limit, found, total, error);
    if (GuardAnswer failed = lotsNotRead(listed, error))
        return std::move(*failed);
    return HttpResponse(QByteArrayLiteral("application/json"), lotListText(found, true, limit, total));
}

// The count of a search of the lots made block by block over a large stock: counted in slices
// from a state of its own (BodySlices), other requests answered between them; the page then reads
// that count in the same state. The count begins in the first slice, not in the request's own turn.
class LotSearchCount
{
public:
    LotSearchCount(IDatabaseConnection &db, QString search, int limit) : db(db), search(std::move(search)), limit(limit)
    { }
    bool Step(int ms, QString &error)
    {
        if (begun)
            return count.Step(ms, error);
        // Where it answers at once after all (a failed read), the page makes its count itself.
        begun = true;
        CDBAccess_PartInventory::BeginSearchCount(db, search, limit, count);
        return true;
    }
    bool Done() const { return begun && count.Done(); }

    IDatabaseConnection &db;
    const QString search;
    const int limit;

private:
    bool begun = false;
    CSearchCountSlices count;
};

HttpResponse listLots(const RouteContext &context)
{
    IDatabaseConnection &db = context.database();
    const QString part = context.query(KeyPart);
    QList<CDBRecord_PartInventory> found;
    QString error;
    int listed = DBResult::Done;
    if (part.isEmpty()) {
        QString search;
        int limit = 0;
        if (readListQuery(context, search, limit)) {
            return answerLotSearch(context, search, limit, lotsNotReadAnswers(), searchedLots);
        }
        // The whole list (its first thousand lots) is kept per version of the lots: several
        // people looking at the stock between two changes read it once.
        CKeptAnswer kept(db, KeptAnswerKey::PartInventory, QStringList{QStringLiteral("VL_PartInventory")});
        const QVariant known = kept.Kept();
        if (known.isValid())
            return HttpResponse(QByteArrayLiteral("application/json"), known.toByteArray());
        listed = CDBAccess_PartInventory::ListAll(db, found, error, MaxUnpagedLots);
        if (GuardAnswer failed = lotsNotRead(listed, error))
            return std::move(*failed);
        const QByteArray body = lotListText(found, false, 0, 0);
        kept.Keep(body, body.size());
        return HttpResponse(QByteArrayLiteral("application/json"), body);
    }
    listed = CDBAccess_PartInventory::ListByPart(db, part, found, error);
    if (GuardAnswer failed = lotsNotRead(listed, error))
        return std::move(*failed);

    QList<CDBRecord_StockReservation> reservations;
    if (!CDBAccess_StockReservations::ListByPart(db, part, reservations, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("listing the reservations of part %1 failed: %2").arg(part, error);
        return errorResponse(500, InventoryNotRead);
    }
    QJsonArray list;
    for (const CDBRecord_PartInventory &each : found) {
        QJsonObject json = each.ToJson();
        json.insert(QStringLiteral("reservedFor"), ReservedForText(reservations, each));
        list.append(json);
    }
    return HttpResponse(QJsonObject{{RightsArea::PartInventory, list}});
}

// Adding a lot: read and checked before the database is asked, then its part checked and
// the lot written with its history row.
struct AddLotWork
{
    CDBRecord_PartInventory lot;
    LotMovementBody movement;
    bool partChecked = false;
    int refusalStatus = 400; // of the part's check
};

CommandRoute<AddLotWork> addLotCommand()
{
    CommandRoute<AddLotWork> route;
    route.body = [](const RouteContext &context, AddLotWork &work) -> GuardAnswer {
        QString error;
        if (!CDBRecord_PartInventory::FromJson(context.body, work.lot, error)
            || !LotMovementFields().ReadChecked(context.body, work.movement, error))
            return errorResponse(400, error);
        CDBRecord_PartInventory::Fields().MakeEmptyKeys(work.lot);
        if (!work.lot.Validate(error))
            return errorResponse(400, error);
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, AddLotWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        error = CheckLotPart(db, work.lot, work.refusalStatus);
        if (!error.isEmpty())
            return Outcome::Refused;
        work.partChecked = true;
        work.lot.DateAdded = UtcNowSeconds();
        return stockOutcome(CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(
            db, work.lot, context.caller.userName, work.movement.Note, UtcNowMilliseconds(), error));
    };
    route.answers = [](const RouteContext &, const AddLotWork &work) {
        const QString &id = work.lot.InventoryID;
        if (!work.partChecked)
            return OutcomeAnswers(lcApi, QStringLiteral("checking the part of stock row %1").arg(id),
                                  InventoryNotStored)
                .onErrorText(Outcome::Refused, work.refusalStatus);
        return OutcomeAnswers(lcApi, QStringLiteral("adding stock row %1").arg(id), InventoryNotStored)
            .on(Outcome::Exists, 409, QStringLiteral("There already is a stock row %1.").arg(id))
            .onErrorText(Outcome::Refused, 400);
    };
    route.done = [](const RouteContext &, AddLotWork &work) {
        return HttpResponse(work.lot.ToJson(), HttpResponse::StatusCode::Created);
    };
    return route;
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
                          OutcomeAnswers(lcApi, QStringLiteral("loading stock row %1").arg(id), InventoryNotRead)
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
                                                             UtcNowMilliseconds(), error);
    if (GuardAnswer refused =
            answerOutcome(stockOutcome(changed), error,
                          OutcomeAnswers(lcApi, QStringLiteral("updating stock row %1").arg(id), InventoryNotStored)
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
                                                                    QString(), UtcNowMilliseconds(), error);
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
    for (const QString &key : readDeleteKeys(context.body))
        records.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("consequences"), QJsonArray()}});
    return HttpResponse(QJsonObject{{QStringLiteral("records"), records}, {QStringLiteral("any"), false}});
}

// Deleting several lots: all keys in one transaction, the search index's work of the lots
// deleted done after the last; a key refused or not there writes nothing and is listed with its
// sentence. When a key fails, all of that is rolled back and each key is deleted in a
// transaction of its own: a failing key keeps the others deleted, and is listed in the answer.
struct DeleteSeveralWork
{
    QStringList keys;
    QJsonArray deleted;
    QJsonArray failed;
};

CommandRoute<DeleteSeveralWork> deleteSeveralLotsCommand()
{
    CommandRoute<DeleteSeveralWork> route;
    route.body = [](const RouteContext &context, DeleteSeveralWork &work) -> GuardAnswer {
        work.keys = readDeleteKeys(context.body);
        if (work.keys.isEmpty() || work.keys.size() > MaxDeleteKeys)
            return errorResponse(400, QStringLiteral("Say which stock rows: \"keys\", %1 at most.").arg(MaxDeleteKeys));
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, DeleteSeveralWork &work, QString &) {
        IDatabaseConnection &db = context.database();
        // Each key in order; together: in the caller's transaction, each kind of row for all
        // keys in one statement (a statement that fails, with its error, rolls all back).
        const auto deleteKeys = [&](bool together, QString &failure) {
            work.deleted = QJsonArray();
            work.failed = QJsonArray();
            QList<int> results;
            QStringList sentences;
            if (together
                && !CDBAccess_PartInventory::DeleteSeveralWithMovement(db, work.keys, context.caller.userName,
                                                                       QString(), UtcNowMilliseconds(), results,
                                                                       sentences, failure))
                return false;
            for (qsizetype at = 0; at < work.keys.size(); ++at) {
                const QString &key = work.keys.at(at);
                QString error = together ? sentences.at(at) : QString();
                const int result =
                    together
                        ? results.at(at)
                        : CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(db, key, context.caller.userName,
                                                                                      QString(), UtcNowMilliseconds(),
                                                                                      error);
                QString message;
                switch (stockOutcome(result)) {
                case Outcome::Done:
                    work.deleted.append(key);
                    continue;
                case Outcome::NotFound:
                    message = QStringLiteral("It is not there any more.");
                    break;
                case Outcome::Refused:
                    message = error;
                    break;
                default:
                    if (together) {
                        failure = QStringLiteral("%1: %2").arg(key, error);
                        return false;
                    }
                    qCWarning(lcApi).noquote() << QStringLiteral("deleting stock row %1 failed: %2").arg(key, error);
                    message = QStringLiteral("It could not be deleted.");
                    break;
                }
                work.failed.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("message"), message}});
            }
            return true;
        };
        CDBTransaction::RunWithCheckpointAfter(db, [&] {
            // One commit writes each page the keys changed once, and the index's work of all the
            // lots deleted is a few statements: a transaction and the index's rows for each key
            // wrote the same pages again and again.
            QString together;
            if (db.SupportsTransactions() && RunAsOneUnitOk(db, together, [&] {
                    bool all = true;
                    QString held;
                    const bool indexed = DeleteWithSearchDeletesHeld(
                        db, [&] { all = deleteKeys(true, together); }, held);
                    if (together.isEmpty())
                        together = held;
                    return all && indexed;
                }))
                return;
            if (db.SupportsTransactions())
                qCWarning(lcApi).noquote() << QStringLiteral("deleting several stock rows at once failed, each is "
                                                             "deleted alone - %1")
                                                  .arg(together);
            QString unused;
            deleteKeys(false, unused);
        });
        return Outcome::Done;
    };
    route.answers = [](const RouteContext &, const DeleteSeveralWork &) {
        return OutcomeAnswers(lcApi, QStringLiteral("deleting stock rows"), NotDeleted);
    };
    route.done = [](const RouteContext &, DeleteSeveralWork &work) {
        return HttpResponse(
            QJsonObject{{QStringLiteral("deleted"), work.deleted}, {QStringLiteral("failed"), work.failed}});
    };
    return route;
}

// The history of one part, newest first.
struct MovementsWork
{
    QString part;
    int limit = DefaultMovementRows;
    QList<CDBRecord_StockMovement> rows;
    int total = 0;
};

CommandRoute<MovementsWork> listMovementsCommand()
{
    CommandRoute<MovementsWork> route;
    route.body = [](const RouteContext &context, MovementsWork &work) -> GuardAnswer {
        work.part = context.query(KeyPart);
        if (work.part.isEmpty())
            return errorResponse(400, QStringLiteral("Say which part's history: ?part=<its ID>."));
        bool number = false;
        work.limit = context.query(KeyLimit).toInt(&number, 10);
        if (!number)
            work.limit = DefaultMovementRows;
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, MovementsWork &work, QString &error) {
        return CDBAccess_StockMovements::ListByPart(context.database(), work.part, work.limit, work.rows, work.total,
                                                    error)
                   ? Outcome::Done
                   : Outcome::Failed;
    };
    route.answers = [](const RouteContext &, const MovementsWork &work) {
        return OutcomeAnswers(lcApi, QStringLiteral("reading the stock history of part %1").arg(work.part),
                              QStringLiteral("The history could not be read."));
    };
    route.done = [](const RouteContext &, MovementsWork &work) {
        QJsonArray movements;
        for (const CDBRecord_StockMovement &row : std::as_const(work.rows))
            movements.append(row.ToJson());
        return HttpResponse(
            QJsonObject{{QStringLiteral("movements"), movements}, {QStringLiteral("total"), work.total}});
    };
    return route;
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

CommandRoute<LocationNamesBody> putLocationNamesCommand()
{
    CommandRoute<LocationNamesBody> route;
    route.body = [](const RouteContext &context, LocationNamesBody &body) {
        return readBodyFields(LocationNamesFields(), context, body);
    };
    route.execute = [](const RouteContext &context, LocationNamesBody &body, QString &error) {
        return SaveLocationNames(context.database(), body.Names, UtcNowSeconds(), error) ? Outcome::Done
                                                                                         : Outcome::Failed;
    };
    route.answers = [](const RouteContext &, const LocationNamesBody &) {
        return OutcomeAnswers(lcApi, QStringLiteral("storing the location names"),
                              QStringLiteral("The names could not be stored."));
    };
    route.done = [](const RouteContext &context, LocationNamesBody &body) {
        const QString list = body.Names.join(QStringLiteral(", "));
        context.api.writeAudit(context.request, context.caller, QStringLiteral("location names changed"), QString(),
                               list + QLatin1Char('.'));
        qCInfo(lcApi).noquote() << QStringLiteral("location fields named %1 by %2")
                                       .arg(list, context.caller.userName.isEmpty()
                                                      ? QStringLiteral("the administrator")
                                                      : context.caller.userName);
        return HttpResponse(QJsonObject{{KeyNames, LocationNamesToJson(body.Names)}});
    };
    return route;
}

} // namespace

HttpResponse answerLotSearch(const RouteContext &context, const QString &search, int limit,
                             const OutcomeAnswers &failed, LotSearchPage page)
{
    // Most searches answer at once; one whose count is made in slices reads a state of its own,
    // where it is asked again, taken in its turn as every such answer's is.
    CSearchCountSlices probe;
    if (!CDBAccess_PartInventory::BeginSearchCount(context.database(), search, limit, probe))
        return page(context.database(), search, limit);
    return snapshotSlices<BodySlices<LotSearchCount>>(
        context, failed,
        [page = std::move(page)](LotSearchCount &lots) { return page(lots.db, lots.search, lots.limit); }, search,
        limit);
}

QList<RouteInput> AddedLotMovementKeys(QList<RouteInput> keys, const QString &firstKind)
{
    const QString note = QStringLiteral("the note of the lot's first history row, \"%1\"").arg(firstKind);
    keys = noting(keys, QStringLiteral("movementNote"), note);
    return noting(keys, QStringLiteral("movement"),
                  QStringLiteral("not used: an added lot's history row is \"%1\"").arg(firstKind));
}

QList<RouteInput> ChangedLotMovementKeys(QList<RouteInput> keys)
{
    keys = noting(keys, QStringLiteral("movementNote"),
                  QStringLiteral("the note of the history row a new quantity writes"));
    return noting(keys, QStringLiteral("movement"),
                  QStringLiteral("\"use\", \"receive\" or \"adjust\" (any case): the history row a new quantity "
                                 "writes is \"used\", \"received\" or \"adjusted\"; left out or empty: \"used\" when "
                                 "the quantity goes down, else \"received\"; another word is refused (400)"));
}

// The routes of server/stock/inventoryroutes.h, in their order.
void ApiServer::registerInventoryRoutes()
{
    using Method = HttpMethod;
    const QString lots = QStringLiteral("/api/part-inventory");
    const QString lot = lots + QStringLiteral("/<arg>");
    const RouteAccess view = RouteAccess::right(RightsArea::PartInventory, PermissionVerb::Read);
    const RouteAccess remove = RouteAccess::right(RightsArea::PartInventory, PermissionVerb::Delete);

    const QList<RouteInput> partItem{
        {KeyPart, QStringLiteral("text"), QStringLiteral("a part's ID: its lots, with what each is reserved for")}};
    addRoute(lots, Method::Get, view.readingQuery(partItem + listQueryItems()).withDatabase(), listLots);
    const QList<RouteInput> movementKeys = bodyKeysOf(LotMovementFields());
    // A new lot is read and checked before the database is asked for.
    addCommand(*this, lots, Method::Post,
               RouteAccess::right(RightsArea::PartInventory, PermissionVerb::Add)
                   .withBody()
                   .readingBody(bodyKeysOf(CDBRecord_PartInventory::Fields())
                                + AddedLotMovementKeys(movementKeys, StockMovementKind::Added)),
               addLotCommand());
    // A change reads the stored lot before it looks at the body.
    addRoute(lot, Method::Put,
             RouteAccess::right(RightsArea::PartInventory, PermissionVerb::Change)
                 .withBody()
                 .readingBody(bodyKeysOf(LotChangeFields()) + ChangedLotMovementKeys(movementKeys))
                 .withDatabase(),
             changeLot);
    addRoute(lot, Method::Delete, remove.withDatabase(), deleteLot);
    // Deleting a lot touches nothing else, so this needs no database.
    addRoute(lots + QStringLiteral("/consequences"), Method::Post, remove.withBody().readingBody(deleteKeysInput()),
             lotConsequences);
    addCommand(*this, lots + QStringLiteral("/delete-several"), Method::Post,
               remove.withBody().readingBody(deleteKeysInput()), deleteSeveralLotsCommand());
    // The sheet needs the right to view parts as well; the handler asks for both in turn.
    const QString countPath = QStringLiteral("/api/stock-count");
    addStockCountSheetRoute(*this, countPath,
                            RouteAccess::right(RightsArea::PartInventory + QStringLiteral("|parts"),
                                               PermissionVerb::Read));
    addRoute(countPath, Method::Post,
             stockCountAccess(RouteAccess::right(RightsArea::PartInventory, PermissionVerb::Change)), postStockCount);
    addCommand(*this, QStringLiteral("/api/stock-movements"), Method::Get,
               view.readingQuery({{KeyPart, QStringLiteral("text"), QStringLiteral("the part's ID; required")},
                                  {KeyLimit, QStringLiteral("whole number"), QStringLiteral("the most rows")}}),
               listMovementsCommand());
    addRoute(QStringLiteral("/api/location-names"), Method::Get, RouteAccess::loggedIn().withDatabase(),
             getLocationNames);
    addRoute(QStringLiteral("/api/stock-places"), Method::Get, view.withDatabase(), listPlaces);
    addCommand(*this, QStringLiteral("/api/location-names"), Method::Put,
               RouteAccess::administrators()
                   .refusingWith(QStringLiteral("Only an administrator may change the names of the location fields."))
                   .withBody()
                   .readingBody(bodyKeysOf(LocationNamesFields())),
               putLocationNamesCommand());
}
