#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/db/databaseconnection.h"
#include "server/sales/currency.h"

#include <QDateTime>
#include <QJsonArray>

// The money routes, registered by ApiServer::registerMoneyRoutes in this order:
//   GET /api/currency   the currency in use, whether it was chosen, and every currency   (login)
//   PUT /api/currency   {"code": text} chooses the currency                              (administrator)

void ApiServer::registerMoneyRoutes()
{
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Get, RouteAccess::loggedIn(),
             RouteHandler([this](const HttpRequest &request) { return getCurrency(request); }));
    addRoute(QStringLiteral("/api/currency"), HttpMethod::Put, RouteAccess::administrators(),
             RouteHandler([this](const HttpRequest &request) { return putCurrency(request); }));
}

QString ApiServer::currentCurrency()
{
    const QString fallback = LocaleCurrencyCode(QLocale::system());
    if (!database || !database->IsOpen())
        return fallback;
    return ReadCurrencySetting(*database, fallback);
}

QJsonObject ApiServer::currencyJson()
{
    const QString code = currentCurrency();
    CurrencyInfo currency;
    FindCurrency(code, currency);
    QJsonObject answer = CurrencyToJson(currency);
    // Chosen: the code comes from the stored setting, not from the locale.
    const bool chosen = database && database->IsOpen() && ReadCurrencySetting(*database, QString()) == code;
    answer.insert(QStringLiteral("chosen"), chosen);
    QJsonArray currencies;
    for (const CurrencyInfo &entry : CurrencyTable())
        currencies.append(CurrencyToJson(entry));
    answer.insert(QStringLiteral("currencies"), currencies);
    return answer;
}

QHttpServerResponse ApiServer::getCurrency(const HttpRequest &request)
{
    if (GuardAnswer refused = requireLogin(request))
        return std::move(*refused);
    return QHttpServerResponse(currencyJson());
}

QHttpServerResponse ApiServer::putCurrency(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = authenticateCaller(request, caller))
        return std::move(*refused);
    if (!caller.rights.isAdmin)
        return errorResponse(403, QStringLiteral("Only an administrator may change the currency."));
    QJsonObject body;
    if (GuardAnswer refused = readJsonBody(request, body, 0))
        return std::move(*refused);
    const QString code = body.value(QStringLiteral("code")).toString().trimmed();
    CurrencyInfo currency;
    if (!FindCurrency(code, currency))
        return errorResponse(400, UnknownCurrencyText(code));
    if (GuardAnswer refused = requireDatabase())
        return std::move(*refused);
    QString error;
    if (!WriteCurrencySetting(*database, currency.code, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                              error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("storing the currency failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The currency could not be stored."));
    }
    writeAudit(request, caller, QStringLiteral("currency changed"), currency.code,
               CurrencyLabel(currency) + QLatin1Char('.'));
    qCInfo(lcApi).noquote() << QStringLiteral("amounts are shown in %1, by %2")
                                   .arg(currency.code,
                                        caller.userName.isEmpty() ? QStringLiteral("the administrator")
                                                                  : caller.userName);
    return QHttpServerResponse(currencyJson());
}
