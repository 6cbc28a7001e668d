#include "server/api/apilog.h"
#include "server/api/apiserver.h"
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

HttpResponse putCurrency(const RouteContext &context)
{
    CurrencyBody body;
    QString refusal;
    if (!CurrencyFields().ReadChecked(context.body, body, refusal))
        return errorResponse(400, refusal);
    CurrencyInfo currency;
    FindCurrency(body.Code, currency);
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    QString error;
    if (!WriteCurrencySetting(context.database(), currency.code, utcNowText(), error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("storing the currency failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The currency could not be stored."));
    }
    context.api.writeAudit(context.request, context.caller, QStringLiteral("currency changed"), currency.code,
                           CurrencyLabel(currency) + QLatin1Char('.'));
    qCInfo(lcApi).noquote() << QStringLiteral("amounts are shown in %1, by %2")
                                   .arg(currency.code, context.caller.userName.isEmpty()
                                                           ? QStringLiteral("the administrator")
                                                           : context.caller.userName);
    return HttpResponse(currencyJson(context.api));
}

} // namespace

// The money routes, in this order:
//   GET /api/currency   the currency in use, whether it was chosen, and every currency   (logged in)
//   PUT /api/currency   {"code": text} chooses the currency                              (administrators)
void ApiServer::registerMoneyRoutes()
{
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Get, RouteAccess::loggedIn(), getCurrency);
    // The code is checked before the database is asked for.
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Put,
             RouteAccess::administrators()
                 .refusingWith(QStringLiteral("Only an administrator may change the currency."))
                 .withBody(),
             putCurrency);
}
