#include "server/sales/moneyroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/currency.h"
#include "server/sales/moneyreports.h"
#include "shared/jsontext.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

namespace {

// A change of currency: its code, read as text whatever it holds and trimmed, must be known.
struct CurrencyBody
{
    QString Code;
};

bool KnownCurrency(const QString &value, const QString &, int, QString &error)
{
    CurrencyInfo currency;
    if (FindCurrency(value, currency))
        return true;
    error = UnknownCurrencyText(value);
    return false;
}

const CDBFieldTable<CurrencyBody> &CurrencyFields()
{
    static const CDBFieldTable<CurrencyBody> table({
        BodyText("code", &CurrencyBody::Code).Loosely().Trimmed().TestedBy(&KnownCurrency),
    });
    return table;
}

} // namespace

QString ApiServer::currentCurrency()
{
    const QString fallback = LocaleCurrencyCode(QLocale::system());
    if (!database || !database->IsOpen())
        return fallback;
    return ReadCurrencySetting(*database, fallback);
}

QJsonObject ApiServer::currentCurrencyJson()
{
    CurrencyInfo currency;
    FindCurrency(currentCurrency(), currency);
    return CurrencyToJson(currency);
}

namespace {

// The currency in use with "chosen" and the whole table.
QJsonObject currencyJson(ApiServer &api)
{
    const QString code = api.currentCurrency();
    CurrencyInfo currency;
    FindCurrency(code, currency);
    QJsonObject answer = CurrencyToJson(currency);
    // Chosen: the code comes from the stored setting, not from the locale.
    IDatabaseConnection *database = api.databaseConnection();
    const bool chosen = database && database->IsOpen() && ReadCurrencySetting(*database, QString()) == code;
    answer.insert(QStringLiteral("chosen"), chosen);
    QJsonArray currencies;
    for (const CurrencyInfo &entry : CurrencyTable())
        currencies.append(CurrencyToJson(entry));
    answer.insert(QStringLiteral("currencies"), currencies);
    return answer;
}

HttpResponse getCurrency(const RouteContext &context)
{
    return HttpResponse(currencyJson(context.api));
}

// Choosing the currency: the code is checked before the database is asked for.
struct CurrencyWork : CurrencyBody
{
    CurrencyInfo currency;
};

CommandRoute<CurrencyWork> putCurrencyCommand()
{
    CommandRoute<CurrencyWork> route;
    route.body = [](const RouteContext &context, CurrencyWork &work) -> GuardAnswer {
        if (GuardAnswer refused = readBodyFields(CurrencyFields(), context, work))
            return refused;
        FindCurrency(work.Code, work.currency);
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, CurrencyWork &work, QString &error) {
        return WriteCurrencySetting(context.database(), work.currency.code, UtcNowSeconds(), error) ? Outcome::Done
                                                                                                    : Outcome::Failed;
    };
    route.answers = [](const RouteContext &, const CurrencyWork &) {
        return OutcomeAnswers(lcApi, QStringLiteral("storing the currency"),
                              QStringLiteral("The currency could not be stored."));
    };
    route.done = [](const RouteContext &context, CurrencyWork &work) {
        const CurrencyInfo &currency = work.currency;
        context.api.writeAudit(context.request, context.caller, QStringLiteral("currency changed"), currency.code,
                               CurrencyLabel(currency) + QLatin1Char('.'));
        qCInfo(lcApi).noquote() << QStringLiteral("amounts are shown in %1, by %2")
                                       .arg(currency.code, context.caller.userName.isEmpty()
                                                               ? QStringLiteral("the administrator")
                                                               : context.caller.userName);
        return HttpResponse(currencyJson(context.api));
    };
    return route;
}

// The margins of a large catalogue read the bills and lots of thousands of parts and write
// thousands of rows: they are made in slices from a state of their own, and other requests are
// answered between them. They are the same in one currency for everybody who may see them:
// those who ask at the same state share them.
HttpResponse getProductMargins(const RouteContext &context)
{
    // Every table the margins read: the products, their variants, stock and bills, and the lots
    // of the parts these take.
    static const QStringList tables = {QStringLiteral("VL_Products"),          QStringLiteral("VL_ProductVariants"),
                                       QStringLiteral("VL_ProductInventory"),  QStringLiteral("VL_ProductParts"),
                                       QStringLiteral("VL_ProductComponents"), QStringLiteral("VL_PartInventory")};
    const QString currency = context.api.currentCurrency();
    return sharedSnapshotSlices<BodySlices<CProductMarginsWriter>>(
        context, SharedAnswer{KeptAnswerKey::Of(KeptAnswerKey::ProductMargins, {currency}), tables},
        OutcomeAnswers(lcApi, QStringLiteral("working out the margins"),
                       QStringLiteral("The products could not be read.")),
        jsonBody<CProductMarginsWriter>, currency);
}

HttpResponse getProductStockValue(const RouteContext &context)
{
    FinishedStockReport report;
    QString error;
    if (!FinishedStockValue(context.database(), report, error)) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("working out the value of the finished stock failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The stock could not be read."));
    }
    const QString currency = context.api.currentCurrency();
    // Written straight as text, the keys in sorted order as a QJsonObject writes them.
    CJsonText json;
    json.reserve(200 * (report.rows.size() + 1));
    json.beginObject();
    json.key(QLatin1StringView("costComplete"));
    json.boolean(report.costComplete);
    json.key(QLatin1StringView("costValue"));
    json.string(report.costValue);
    json.key(QLatin1StringView("currency"));
    json.string(currency);
    json.key(QLatin1StringView("pieces"));
    json.integer(report.pieces);
    json.key(QLatin1StringView("retailComplete"));
    json.boolean(report.retailComplete);
    json.key(QLatin1StringView("retailValue"));
    json.string(report.retailValue);
    json.key(QLatin1StringView("rows"));
    json.beginArray();
    for (const FinishedStockRow &row : std::as_const(report.rows))
        WriteFinishedStockRow(json, row);
    json.endArray();
    json.key(QLatin1StringView("summary"));
    json.string(FinishedStockSummary(report, currency));
    json.endObject();
    return HttpResponse(QByteArrayLiteral("application/json"), json.take());
}

const QString SalesYearItem = QStringLiteral("year");

// How the sales of a year answer a failure to read them.
OutcomeAnswers salesNotRead(int year)
{
    return OutcomeAnswers(lcApi, QStringLiteral("working out the sales of %1").arg(year),
                          QStringLiteral("The shipments could not be read."));
}

// The sales of a busy year take longer to add up than a request should hold the server's one
// thread: they are made in slices from a state of their own (BodySlices), and other requests are
// answered between them. The lines first, then the rows as JSON: thousands of products' rows are
// a slice's work too.
class ProductSalesWork
{
public:
    ProductSalesWork(IDatabaseConnection &db, int year) : sales(db, year) { }
    bool Step(int ms, QString &error)
    {
        if (!added) {
            if (!sales.Step(ms, error))
                return false;
            if (sales.Done()) {
                report = sales.TakeReport();
                added = true;
            }
            return true;
        }
        QElapsedTimer clock;
        clock.start();
        while (array.size() < report.rows.size() && clock.elapsed() < ms)
            array.append(ProductSalesRowToJson(report.rows.at(array.size())));
        converted = array.size() == report.rows.size();
        return true;
    }
    bool Done() const { return converted; }
    HttpResponse Answer(const QString &currency) const
    {
        return HttpResponse(QJsonObject{{QStringLiteral("rows"), array},
                                        {QStringLiteral("currency"), currency},
                                        {QStringLiteral("year"), report.year},
                                        {QStringLiteral("pieces"), report.pieces},
                                        {QStringLiteral("returned"), report.returned},
                                        {QStringLiteral("amount"), FormatSignedCents(report.amount)},
                                        {QStringLiteral("complete"), report.complete},
                                        {QStringLiteral("summary"), ProductSalesSummary(report, currency)}});
    }

private:
    CProductSalesOfYear sales;
    ProductSalesReport report;
    QJsonArray array;
    bool added = false;     // the report is added up: its rows go into array
    bool converted = false; // every row is in array
};

// The sales of a year: the year is read before the database is asked for.
struct SalesWork
{
    int year = 0;
    HttpResponse answer; // made in slices, or the refusal when no state could be read
};

CommandRoute<SalesWork> productSalesCommand()
{
    CommandRoute<SalesWork> route;
    route.body = [](const RouteContext &context, SalesWork &work) -> GuardAnswer {
        const QString asked = context.query(SalesYearItem);
        if (!ReadSalesYear(asked, work.year))
            return errorResponse(400, QStringLiteral("say which year: ?year=<yyyy>"));
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, SalesWork &work, QString &) {
        const QString currency = context.api.currentCurrency();
        work.answer = snapshotSlices<BodySlices<ProductSalesWork>>(
            context, salesNotRead(work.year),
            [currency](const ProductSalesWork &sales) { return sales.Answer(currency); }, work.year);
        return Outcome::Done;
    };
    route.answers = [](const RouteContext &, const SalesWork &work) { return salesNotRead(work.year); };
    route.done = [](const RouteContext &, SalesWork &work) { return std::move(work.answer); };
    return route;
}

} // namespace

// The routes of server/sales/moneyroutes.h, in their order.
void ApiServer::registerMoneyRoutes()
{
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Get, RouteAccess::loggedIn(), getCurrency);
    // The code is checked before the database is asked for.
    addCommand(*this, QStringLiteral("/api/currency"), HttpMethod::Put,
               RouteAccess::administrators()
                   .refusingWith(QStringLiteral("Only an administrator may change the currency."))
                   .withBody()
                   .readingBody(bodyKeysOf(CurrencyFields())),
               putCurrencyCommand());
    const RouteAccess viewProducts = RouteAccess::right(RightsArea::Products, PermissionVerb::Read);
    addRoute(QStringLiteral("/api/product-margins"), HttpMethod::Get,
             viewProducts.andRight(RightsArea::PartInventory, PermissionVerb::Read).withDatabase(), getProductMargins);
    addRoute(QStringLiteral("/api/product-stock-value"), HttpMethod::Get, viewProducts.withDatabase(),
             getProductStockValue);
    addCommand(*this, QStringLiteral("/api/product-sales"), HttpMethod::Get,
               viewProducts.andRight(RightsArea::CustomerOrders, PermissionVerb::Read)
                   .readingQuery(
                       {{SalesYearItem, QStringLiteral("whole number"), QStringLiteral("the year; required")}}),
               productSalesCommand());
}
