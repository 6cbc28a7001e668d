/*
 * Sorts out who sent a request and whether a route may go on with it. A guard that returns a
 * GuardAnswer gives back nothing to let the route continue, or a finished refusal. authenticate
 * first asks knownCaller for the admin key or a session; only when neither fits does it turn to
 * the database, count the logins and choose between a refusal and the local set-up caller.
 * readJsonBody, requireDatabase and permissionRefusal do the same for body, database and rights.
 * The ApiCaller filled on the way in later tells writeAudit whose name to store.
 */
#include "server/api/guards.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/config/serverconfig.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

// Every text of a JSON value, keys included, as the databases can store it; label names the
// member that holds it. The parser bounds the depth.
bool CheckJsonTexts(const QJsonValue &value, const QString &label, QString &error)
{
    // An array hands its own label to its items, an object labels each value by its key: in
    // {"a":{"b":["x"]}} the text x is reported under "b". The first text refused ends the walk;
    // numbers, booleans and null hold no text and pass.
    if (value.isString())
        return CheckStorableText(value.toString(), label, error);
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            if (!CheckJsonTexts(item, label, error))
                return false;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            if (!CheckStorableText(member.key(), QStringLiteral("A key"), error)
                || !CheckJsonTexts(member.value(), QStringLiteral("\"%1\"").arg(member.key()), error))
                return false;
        }
    }
    return true;
}

// loginAvailable and noLogins are written even when false; setupNeeded appears only when true, so
// a client must take its absence as false.
HttpResponse unauthorized(const QString &message, bool loginAvailable, bool noLogins, bool setupNeeded)
{
    QJsonObject body = errorJson(401, message);
    body.insert(QStringLiteral("loginAvailable"), loginAvailable);
    body.insert(QStringLiteral("noLogins"), noLogins);
    if (setupNeeded)
        body.insert(QStringLiteral("setupNeeded"), true);
    return HttpResponse(body, HttpResponse::StatusCode::Unauthorized);
}

// Grants rights but no name: userName stays empty, so writeAudit falls back to "(admin key)" or
// "(nobody)".
void makeAdministrator(ApiCaller &caller)
{
    caller.rights = CDBUserRights::Administrator();
}

// A host name or address without port or brackets.
bool isLoopbackName(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // setAddress only parses and looks no name up, so a host name other than localhost is refused
    // even if it resolves to this PC.
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    return plainAddress(address).isLoopback();
}

} // namespace

// Splits off the port by hand and leaves the name to isLoopbackName. In "[::1]:8080" the bracket
// closes at 4, so name is "::1", rest is ":8080" and port is "8080".
bool isLoopbackHostHeader(const QByteArray &host)
{
    const QString text = QString::fromLatin1(host.trimmed());
    QString name = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        name = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
        }
        // Only an IPv6 address stands in brackets.
        if (!name.contains(QLatin1Char(':')))
            return false;
    } else if (text.count(QLatin1Char(':')) == 1) {
        // With more than one colon and no brackets, name keeps the whole text, so a bare "::1"
        // still passes as an address while "localhost:1:2" fails.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        name = text.left(colon);
        port = text.mid(colon + 1);
    }
    for (const QChar c : port) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !name.isEmpty() && isLoopbackName(name);
}

bool isLoopbackOrigin(const QByteArray &origin)
{
    // A browser sends "null" for a page without a usable origin; that parses as a URL without a
    // scheme and fails the next test.
    const QUrl url(QString::fromLatin1(origin.trimmed()), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (!url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return false;
    return isLoopbackName(url.host());
}

// A web page that a rebound DNS name points at this PC reaches the loopback listener from
// the user's own browser, but the browser still sends the page's name as Host and Origin.
// A request without Host never comes from a browser (every browser sends one), so it is a
// program on this PC and keeps being served.
bool localSetupHostsAllowed(const HttpRequest &request)
{
    // hasHeader is asked, not the value, because a Host that is present but empty must be refused:
    // isLoopbackHostHeader turns down an empty name.
    if (request.hasHeader(QByteArrayLiteral("Host"))
        && !isLoopbackHostHeader(request.header(QByteArrayLiteral("Host"))))
        return false;
    if (request.hasHeader(QByteArrayLiteral("Origin"))
        && !isLoopbackOrigin(request.header(QByteArrayLiteral("Origin"))))
        return false;
    return true;
}

QString localSetupRefusedText()
{
    return QStringLiteral("Setting up this server without a login is open only to a browser or program on this PC "
                          "that names it as localhost.");
}

QString permissionVerbWord(PermissionVerb verb)
{
    switch (verb) {
    case PermissionVerb::Read:
        return QStringLiteral("view");
    case PermissionVerb::Add:
        return QStringLiteral("add to");
    case PermissionVerb::Change:
        return QStringLiteral("change");
    case PermissionVerb::Delete:
        return QStringLiteral("delete from");
    }
    return QString();
}

GuardAnswer permissionRefusal(const ApiCaller &caller, const QString &area, PermissionVerb verb)
{
    if (caller.rights.Allows(area, static_cast<int>(verb)))
        return std::nullopt;
    // This form of arg fills all places in one pass, so a user name holding "%2" is shown as it
    // is. For a caller "clerk", Delete on "Items" gives "clerk may not delete from Items."
    return errorResponse(403, QStringLiteral("%1 may not %2 %3.").arg(caller.userName, permissionVerbWord(verb), area));
}

QString adminOnlyText()
{
    return QStringLiteral("Only an administrator may do that.");
}

QString noLoginYetText()
{
    return QStringLiteral(
        "This server has no login yet, so nobody can log in. Make the first one at the server's PC: open "
        "Vellart Inventory Server there (it is in the Start menu), type a user name and a password, and press "
        "Create Login. Then log in here with them.");
}

void clientKindFromHeaders(const HttpRequest &request, QString &device, QString &kind)
{
    // Whatever the client sends, kind ends as one of three words: " Phone" becomes "phone", a
    // missing or unknown value "other".
    kind = QString::fromLatin1(request.header(QByteArrayLiteral("X-Vellart-Client"))).trimmed().toLower();
    if (kind != QLatin1String("desktop") && kind != QLatin1String("phone"))
        kind = QStringLiteral("other");
    // Trimming comes before the cut to 80 characters, so leading blanks use up none of them. The
    // fallback to the address keeps device from being empty.
    device = QString::fromUtf8(request.header(QByteArrayLiteral("X-Vellart-Device"))).trimmed().left(80);
    if (device.isEmpty())
        device = QStringLiteral("address:") + addressText(request.remoteAddress());
}

// HTTP takes the scheme word in any case, and one or more spaces (no tab) between it and the
// credentials (RFC 9110 sections 11.1 and 11.4); some clients send the word in lower case. The
// blanks and tabs around the credentials are no part of them, for the admin key and a login's
// token alike.
std::optional<QByteArrayView> bearerCredentials(const QByteArray &authorization)
{
    static const QByteArray scheme = QByteArrayLiteral("Bearer");
    const QByteArrayView value(authorization);
    // The size test must come first: it keeps first() and at() within the text, and it refuses a
    // bare "Bearer".
    if (value.size() <= scheme.size() || !sameTextNoCase(value.first(scheme.size()), scheme)
        || value.at(scheme.size()) != ' ')
        return std::nullopt;
    // In "Bearer  abc " start moves from 6 to 8 and end from 12 to 11, leaving the 3 bytes of abc.
    // When only blanks follow the scheme, the result is an empty view, not nullopt.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype start = scheme.size();
    while (start < value.size() && blank(value.at(start)))
        ++start;
    qsizetype end = value.size();
    while (end > start && blank(value.at(end - 1)))
        --end;
    return value.sliced(start, end - start);
}

bool matchesAdminKey(const QByteArray &authorization, const QString &authToken)
{
    // With no key configured nothing may match: "Bearer " yields empty credentials, which would
    // otherwise equal the empty key.
    if (authToken.isEmpty())
        return false;
    const std::optional<QByteArrayView> credentials = bearerCredentials(authorization);
    if (!credentials)
        return false;
    const QByteArrayView sent = *credentials;
    const QByteArray expected = authToken.toUtf8();
    // Every byte of the key is looked at, so the time taken does not tell where the first
    // difference is.
    unsigned char mismatch = sent.size() != expected.size() ? 1 : 0;
    // Only the shared length can be read without passing an end. Bits in mismatch are set and not
    // cleared, so later equal bytes cannot undo an earlier difference or unequal lengths.
    const qsizetype shorter = qMin(sent.size(), expected.size());
    for (qsizetype i = 0; i < shorter; ++i)
        mismatch |= static_cast<unsigned char>(sent.at(i) ^ expected.at(i));
    return mismatch == 0;
}

// Tries the admin key before the session token, so the key works with the database closed or
// absent. caller is blanked first and stays blank when the result is false.
bool ApiServer::knownCaller(const HttpRequest &request, ApiCaller &caller)
{
    caller = ApiCaller();
    const QByteArray authorization = request.authorization();
    if (matchesAdminKey(authorization, config.authToken)) {
        caller.adminKey = true;
        makeAdministrator(caller);
        return true;
    }
    const QByteArray token = bearerCredentials(authorization).value_or(QByteArrayView()).toByteArray();
    ApiSession session;
    // IsOpen only looks; opening the database is left to requireDatabase.
    IDatabaseConnection *openDatabase = (database && database->IsOpen()) ? database : nullptr;
    if (token.isEmpty() || !accounts->findSession(token, openDatabase, session))
        return false;
    caller.token = session.token;
    caller.userName = session.userName;
    caller.displayName = session.displayName;
    caller.rights = session.rights;
    return true;
}

// For a caller not known, two facts decide once the database could be asked: whether an admin key
// is configured and whether logins exist. With either, the answer is 401; with neither, a loopback
// caller may be let in for set-up and others get a 401 with setupNeeded.
GuardAnswer ApiServer::authenticate(const HttpRequest &request, ApiCaller &caller)
{
    if (knownCaller(request, caller))
        return std::nullopt;
    const QByteArray authorization = request.authorization();

    const bool tokenConfigured = !config.authToken.isEmpty();
    bool loginAvailable = false;
    bool noLogins = false;
    if (database) {
        GuardAnswer notReady = requireDatabase();
        if (notReady) {
            // Without a key, going on would reach the local set-up branch, so the 503 has to stop
            // here. With a key, the 401 below follows, both flags false because no logins were
            // counted.
            if (!tokenConfigured)
                return notReady;
        } else {
            QString countError;
            const int users = userCount(countError);
            if (users < 0) {
                // Not knowing whether users exist must not let anybody in as the set-up caller.
                if (!tokenConfigured)
                    return errorResponse(503, QStringLiteral("the database is unavailable"));
            } else {
                // After a successful count exactly one of the two is true: 0 users sets noLogins,
                // 3 users set loginAvailable.
                loginAvailable = users > 0;
                noLogins = !loginAvailable;
            }
        }
    }

    if (tokenConfigured || loginAvailable) {
        QString message;
        if (noLogins)
            message = noLoginYetText();
        else if (authorization.isEmpty())
            message = QStringLiteral("You are not logged in.");
        else
            message = QStringLiteral("The login has ended, or the token is not valid.");
        HttpResponse answer = unauthorized(message, loginAvailable, noLogins, false);
        answer.addHeader(QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Bearer realm=\"VellartServer\""));
        return answer;
    }

    if (plainAddress(request.remoteAddress()).isLoopback()) {
        if (!localSetupHostsAllowed(request)) {
            qCWarning(lcApi).noquote()
                << QStringLiteral("local set-up refused to %1: Host \"%2\", Origin \"%3\"")
                       .arg(addressText(request.remoteAddress()),
                            QString::fromLatin1(request.header(QByteArrayLiteral("Host"))).left(100),
                            QString::fromLatin1(request.header(QByteArrayLiteral("Origin"))).left(100));
            return errorResponse(403, localSetupRefusedText());
        }
        // Holds for this request alone: once a first login exists, the count above is over 0 and
        // this branch is not reached.
        caller.localSetup = true;
        makeAdministrator(caller);
        return std::nullopt;
    }
    return unauthorized(noLoginYetText(), false, noLogins, true);
}

GuardAnswer ApiServer::readJsonBody(const HttpRequest &request, QJsonObject &body, int limit)
{
    // A limit of 0 or less means the configured one. A body of exactly the limit still passes.
    const int effective = limit >= 1 ? limit : config.maxBodyBytes;
    if (request.body().size() > effective)
        return errorResponse(413, QStringLiteral("request body larger than %1 bytes").arg(effective));
    const QByteArray contentType = request.header(QByteArrayLiteral("Content-Type")).toLower();
    if (!contentType.startsWith("application/json"))
        return errorResponse(415, QStringLiteral("Content-Type must be application/json"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return errorResponse(
            400, QStringLiteral("invalid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    if (!document.isObject())
        return errorResponse(400, QStringLiteral("the request body must be a JSON object"));
    // Refused here, before any route reads a value: no statement ever sees such a text.
    QString refusal;
    if (!CheckJsonTexts(document.object(), QString(), refusal))
        return errorResponse(400, refusal);
    // Written on success only; after a refusal body holds what it held before the call.
    body = document.object();
    return std::nullopt;
}

// Opens the database if need be, then runs schemaInitializer where one is set. The cause of a
// failure goes to the log, while the client gets a fixed text.
GuardAnswer ApiServer::requireDatabase()
{
    if (!database)
        return errorResponse(503, QStringLiteral("no database is configured on this server"));
    QString error;
    if (!database->EnsureOpen(error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("database unavailable: %1").arg(error);
        return errorResponse(503, QStringLiteral("the database is unavailable"));
    }
    if (schemaInitializer) {
        QString schemaError;
        if (!schemaInitializer(schemaError)) {
            qCWarning(lcApi).noquote() << QStringLiteral("database not ready: %1").arg(schemaError);
            return errorResponse(503, QStringLiteral("the database is not ready"));
        }
    }
    return std::nullopt;
}

GuardAnswer ApiServer::requireAccounts()
{
    if (GuardAnswer notReady = requireDatabase())
        return notReady;
    if (!accountsSetUp())
        return errorResponse(503, QStringLiteral("User accounts are not set up in this database. Set "
                                                 "InitializeSchema=true in VellartDB.ini and restart the server."));
    return std::nullopt;
}

// Gives the route no result to act on: with no open database the entry is skipped, and a failed
// insert is only logged.
void ApiServer::writeAudit(const HttpRequest &request, const ApiCaller &caller, const QString &action,
                           const QString &subject, const QString &details)
{
    if (!database || !database->IsOpen())
        return;
    AuditEntry entry;
    entry.userName = caller.userName;
    if (entry.userName.isEmpty())
        entry.userName = caller.adminKey ? QStringLiteral("(admin key)") : QStringLiteral("(nobody)");
    entry.address = addressText(request.remoteAddress());
    entry.action = action;
    entry.subject = subject;
    entry.details = details;
    entry.dateAdded = UtcNowMilliseconds();
    QString error;
    if (!accounts->insertAudit(*database, entry, error))
        qCWarning(lcApi).noquote()
            << QStringLiteral("writing the audit log failed (%1 by %2): %3").arg(action, entry.userName, error);
}
