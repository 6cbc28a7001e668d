#include "server/stock/countroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/listquery.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/stock/inventoryroutes.h"
#include "server/stock/stockcounts.h"
#include "server/stock/stocklevels.h"
#include "shared/jsontext.h"

#include <QUrlQuery>

namespace {

// A stock count's body beside its entries: the note, read as text whatever it holds.
struct CountNoteBody
{
    QString Note;
};

const CDBFieldTable<CountNoteBody> &CountNoteFields()
{
    static const CDBFieldTable<CountNoteBody> table({BodyText("note", &CountNoteBody::Note).Loosely()});
    return table;
}

// The sheet is one walk along the shelves, longer than a page of a list.
constexpr int DefaultSheetRows = 200;
const QString CountNotRead = QStringLiteral("The stock could not be read.");
const QString CountNotStored = QStringLiteral("The count could not be stored.");

} // namespace

namespace {

// A list worked out from many rows and kept per version of its tables: the answer's text.
struct KeptListWork
{
    QString search;
    int limit = DefaultSheetRows;
    bool products = false;
    QByteArray answer;
};

// The rights on each of areas in turn, as the body step of a route whose access names them.
GuardAnswer permitEach(const RouteContext &context, std::initializer_list<QString> areas)
{
    for (const QString &area : areas) {
        if (GuardAnswer refused = context.permit(area))
            return refused;
    }
    return std::nullopt;
}

HttpResponse keptListAnswer(const RouteContext &, KeptListWork &work)
{
    return HttpResponse(QByteArrayLiteral("application/json"), work.answer);
}

OutcomeAnswers sheetNotReadAnswers()
{
    return OutcomeAnswers(lcApi, QStringLiteral("reading the stock to count"), CountNotRead);
}

// The key of a sheet kept per version of the lots and the texts it shows.
QString sheetKey(const KeptListWork &work)
{
    return KeptAnswerKey::Of(KeptAnswerKey::StockCount,
                             {QString::number(work.products ? 1 : 0), QString::number(work.limit), work.search});
}

Outcome readStockCountSheet(const RouteContext &context, KeptListWork &work, QString &)
{
    if (!readListQuery(context, work.search, work.limit)) {
        work.search.clear();
        work.limit = DefaultSheetRows;
    }
    // Without the right to view products the sheet holds part lots only.
    work.products = !permissionRefusal(context.caller, RightsArea::Products, PermissionVerb::Read);

    // A sheet of a thousand lots takes tens of milliseconds to read and write out: kept per
    // version of the lots and the texts it shows, so a sheet asked for again (the next person
    // walking the shelves, a reload) costs nothing until the stock changes.
    const CKeptAnswer kept(context.database(), sheetKey(work), StockCountSheetTables());
    const QVariant known = kept.Kept();
    if (known.isValid())
        work.answer = known.toByteArray();
    return Outcome::Done;
}

// The sheet read on db (the main connection, or the state the lots' count was made in) and kept.
HttpResponse stockCountSheet(IDatabaseConnection &db, const KeptListWork &work)
{
    CKeptAnswer kept(db, sheetKey(work), StockCountSheetTables());
    QList<StockCountRow> rows;
    unsigned int total = 0;
    QString error;
    if (!ListStockCountSheet(db, work.search, work.limit, rows, total, error, work.products))
        return std::move(*answerOutcome(Outcome::Failed, error, sheetNotReadAnswers()));
    // Written straight as text, keys in sorted order: a sheet of a thousand lots cost more to
    // build as objects than to read.
    CJsonText json;
    json.reserve(320 * (rows.size() + 1));
    json.beginObject();
    json.key(QLatin1StringView("limit"));
    json.integer(work.limit);
    json.key(QLatin1StringView("lots"));
    json.beginArray();
    for (const StockCountRow &row : std::as_const(rows))
        row.WriteJson(json);
    json.endArray();
    json.key(QLatin1StringView("total"));
    json.integer(qint64(total));
    json.endObject();
    const QByteArray answer = json.take();
    kept.Keep(answer, answer.size());
    return HttpResponse(QByteArrayLiteral("application/json"), answer);
}

// The kept sheet, else the sheet read through the door of the lot search: a search whose lots'
// count is made in slices reads the whole sheet in the state that count was made in.
HttpResponse stockCountAnswer(const RouteContext &context, KeptListWork &work)
{
    if (!work.answer.isEmpty())
        return keptListAnswer(context, work);
    return answerLotSearch(context, work.search, work.limit, sheetNotReadAnswers(),
                           [work](IDatabaseConnection &db, const QString &, int) { return stockCountSheet(db, work); });
}

Outcome readMakeList(const RouteContext &context, KeptListWork &work, QString &error)
{
    return MakeListAnswer(context.database(), work.answer, error) ? Outcome::Done : Outcome::Failed;
}

} // namespace

void addStockCountSheetRoute(ApiServer &api, const QString &path, const RouteAccess &access)
{
    CommandRoute<KeptListWork> route;
    route.body = [](const RouteContext &context, KeptListWork &) {
        return permitEach(context, {RightsArea::PartInventory, RightsArea::Parts});
    };
    route.execute = readStockCountSheet;
    route.answers = [](const RouteContext &, const KeptListWork &) { return sheetNotReadAnswers(); };
    route.done = stockCountAnswer;
    addCommand(api, path, HttpMethod::Get, access.readingQuery(listQueryItems()), std::move(route));
}

void addMakeListRoute(ApiServer &api, const QString &path, const RouteAccess &access)
{
    CommandRoute<KeptListWork> route;
    route.body = [](const RouteContext &context, KeptListWork &) {
        return permitEach(context, {RightsArea::Products, RightsArea::PartInventory});
    };
    route.execute = readMakeList;
    route.answers = [](const RouteContext &, const KeptListWork &) {
        return OutcomeAnswers(lcApi, QStringLiteral("working out the make list"), CountNotRead);
    };
    route.done = keptListAnswer;
    addCommand(api, path, HttpMethod::Get, access, std::move(route));
}

RouteAccess stockCountAccess(const RouteAccess &access)
{
    return access
        .andRightWhen(RightsArea::Products, PermissionVerb::Change,
                      QStringLiteral("when a counted lot is a product lot"))
        .withBody()
        .readingBody(bodyKeysOf(StockCountEntryKeys()) + bodyKeysOf(CountNoteFields()))
        .withDatabase();
}

HttpResponse postStockCount(const RouteContext &context)
{
    IDatabaseConnection &db = context.database();
    const QList<StockCountEntry> entries = ReadStockCountEntries(context.body);
    bool products = false;
    QString error;
    if (!StockCountHasProductLots(db, entries, products, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("looking at a stock count failed: %1").arg(error);
        return errorResponse(500, CountNotStored);
    }
    // Counting a product lot changes product stock.
    if (products) {
        if (GuardAnswer refused = context.permitWhen(RightsArea::Products))
            return std::move(*refused);
    }

    CountNoteBody counted;
    if (!CountNoteFields().ReadChecked(context.body, counted, error))
        return errorResponse(400, error);
    const QString &note = counted.Note;
    const QString now = UtcNowMilliseconds();
    StockCountResult result;
    const int posted = PostStockCount(db, entries, note, context.caller.userName, now, result, error);
    const Outcome outcome = stockCountOutcome(posted);
    if (GuardAnswer failed =
            answerOutcome(outcome, error,
                          OutcomeAnswers(lcApi, QStringLiteral("posting a stock count"), CountNotStored)
                              .onErrorText(Outcome::Refused, 409)))
        return std::move(*failed);
    const QString who = context.caller.userName.isEmpty() ? QStringLiteral("somebody") : context.caller.userName;
    qCInfo(lcApi).noquote() << QStringLiteral("stock count by %1: %2").arg(who, result.SummaryText());
    return HttpResponse(result.ToJson());
}
