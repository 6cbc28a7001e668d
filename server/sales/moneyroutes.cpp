#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/currency.h"

#include <QJsonArray>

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
        return WriteCurrencySetting(context.database(), work.currency.code, utcNowText(), error) ? Outcome::Done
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

} // namespace

// The money routes, in this order:
//   GET /api/currency   the currency in use, whether it was chosen, and every currency   (logged in)
//   PUT /api/currency   {"code": text} chooses the currency                              (administrators)
void ApiServer::registerMoneyRoutes()
{
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Get, RouteAccess::loggedIn(), getCurrency);
    // The code is checked before the database is asked for.
    addCommand(*this, QStringLiteral("/api/currency"), HttpMethod::Put,
               RouteAccess::administrators()
                   .refusingWith(QStringLiteral("Only an administrator may change the currency."))
                   .withBody(),
               putCurrencyCommand());
}
