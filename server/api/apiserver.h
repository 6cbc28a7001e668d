#pragma once

#include "server/accounts/accountdirectory.h"
#include "server/accounts/sessionstore.h"
#include "server/api/guards.h"
#include "server/api/requestlimits.h"
#include "server/db/results.h"

#include "server/api/httprequest.h"
#include "server/api/httpresponse.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <functional>
#include <memory>

struct ServerConfig;
class BackupManager;
class IDatabaseConnection;
class CReadSnapshot;
class CReadSnapshots;
class HttpServer;
struct RouteMatch;

// The error answer of every route: {"error": {"status": n, "message": text}}.
QJsonObject errorJson(int status, const QString &message);
HttpResponse errorResponse(int status, const QString &message);

// "GET", "PUT", "DELETE", "POST", "HEAD", "OPTIONS", "PATCH", else "OTHER".
QString methodName(HttpMethod method);
// The same for a method as it stands in the request line.
QString methodName(const QByteArray &method);

// Cache-Control and X-Content-Type-Options always; Strict-Transport-Security over HTTPS.
void addSecurityHeaders(const QString &scheme, HttpHeaderList &headers);

// The API level the apps compare against what they were built for.
constexpr int ApiLevel = 27;

// One thing a route reads from its request besides the path, as its registrar declares it:
// a key of its JSON body with the JSON type it takes, or an item of the URL query with the
// form of its value. The route reads only what it declares (RouteContext::query, and the
// body's field tables), so the list of routes can say what each one reads.
struct RouteInput
{
    QString name;
    QString type;
    QString note; // what it does, or when it counts; may be empty
};

// Who may call a route, as its registrar declares it, and what the route needs before its
// handler runs. The route registry runs these steps in this order (the guard prologue):
// who is calling, the rights, the route's own check of the caller, the JSON body, the
// database. A route that must read its request before the database is asked (a body that
// cannot be stored is refused even without one, a right on the area the request names) is a
// command route (CommandRoute in server/api/commandroute.h): the registry runs its body step,
// the database and its execute step after these.
struct RouteAccess
{
    enum Kind {
        Public, // anybody, without a token
        Login,  // any caller who proves who they are
        Admin,  // administrators only
        Right   // callers whose rights allow verb on area
    };
    // What must be ready in the database.
    enum Store {
        NoStore,
        Database, // ApiServer::requireDatabase
        Accounts  // ApiServer::requireAccounts
    };
    using CallerCheck = std::function<GuardAnswer(const ApiCaller &)>;
    // One right a caller must hold: verb on area.
    struct AreaRight
    {
        QString area;
        PermissionVerb verb = PermissionVerb::Read;
    };

    Kind kind = Right;
    // Right only. A route whose area the request names (an owner table) lists the areas it
    // may name, joined by '|': the registry then only authenticates, and the handler asks
    // RouteContext::permit for the area the request names.
    QString area;
    PermissionVerb verb = PermissionVerb::Read;
    // Right only: the rights asked after the first one, in order; the first refused answers.
    QList<AreaRight> furtherRights;
    // A right asked only on some requests, as what the body or a stored record holds decides;
    // when says on which, for people. The route asks it with RouteContext::permitWhen.
    struct RightWhen
    {
        AreaRight right;
        QString when;
    };
    QList<RightWhen> rightsWhen;
    // What the route reads of its request: the keys of its body and the items of its query.
    QList<RouteInput> bodyKeys;
    // A body that is one record of a main collection: that collection's path (its keys are
    // those of the record type's field table).
    QString bodyRecordOf;
    QList<RouteInput> queryItems;
    // Admin only: the 403 message; empty means "Only an administrator may do that.".
    QString adminRefusal;
    // The route's own check once the caller is known; nothing means go on.
    CallerCheck callerCheck;
    // The body must be a JSON object of at most bodyLimit bytes (below 1: [Api] MaxBodyBytes).
    // Without readsBody, bodyLimit above 0 is the largest body the handler reads itself.
    bool readsBody = false;
    // With readsBody: a body of blanks only is taken as an empty object, never parsed.
    bool blankBodyIsEmpty = false;
    int bodyLimit = 0;
    Store store = NoStore;
    bool handlerAsksRight = false;

    static RouteAccess anybody() { return of(Public); }
    static RouteAccess loggedIn() { return of(Login); }
    static RouteAccess administrators() { return of(Admin); }
    static RouteAccess right(const QString &area, PermissionVerb verb) { return of(Right, area, verb); }

    RouteAccess withBody(int limit = 0) const;
    // The same, but a body of blanks only (or none) is an empty object.
    RouteAccess withBodyUnlessBlank(int limit = 0) const;
    // The handler reads the body itself as it came (not as JSON), of at most limit bytes.
    RouteAccess withRawBody(int limit) const;
    RouteAccess withDatabase() const;
    RouteAccess withAccounts() const;
    RouteAccess refusingWith(const QString &message) const;
    RouteAccess checking(CallerCheck check) const;
    // The caller also needs verb on area, asked after the rights before it and before the
    // route's own check.
    RouteAccess andRight(const QString &area, PermissionVerb verb) const;
    // The caller also needs verb on area when what the request touches asks it (when says
    // what, for people); the route asks it itself, with RouteContext::permitWhen.
    RouteAccess andRightWhen(const QString &area, PermissionVerb verb, const QString &when) const;
    // The keys the route reads of its body, after those declared before.
    RouteAccess readingBody(const QList<RouteInput> &keys) const;
    // The body is one record of the main collection at path.
    RouteAccess readingRecordOf(const QString &path) const;
    // The query items the route reads, after those declared before.
    RouteAccess readingQuery(const QList<RouteInput> &items) const;
    // Every right the route asks, the first one (area and verb) first.
    QList<AreaRight> rights() const;
    // The handler asks the right itself (RouteContext::permit), also on a single area: for a
    // route that must read its body or a stored record before the right counts.
    RouteAccess rightAskedByHandler() const;
    // Whether the handler asks the right, on an area that the request names among several
    // or at a step of its own.
    bool areaFromRequest() const { return kind == Right && (handlerAsksRight || area.contains(QLatin1Char('|'))); }

private:
    static RouteAccess of(Kind kind, const QString &area = QString(), PermissionVerb verb = PermissionVerb::Read);
};

class ApiServer;
class RouteContext;
class SlicedMakings;

// One request's run of a command route, as the registry calls its steps in order (see
// CommandRoute in server/api/commandroute.h, which makes these).
class CommandRun
{
public:
    virtual ~CommandRun() = default;
    virtual GuardAnswer body(const RouteContext &context) = 0;
    virtual Outcome execute(const RouteContext &context, QString &error) = 0;
    // The answer of an outcome other than Done.
    virtual GuardAnswer answer(const RouteContext &context, Outcome outcome, const QString &error) = 0;
    virtual HttpResponse done(const RouteContext &context) = 0;
};

// What a handler is handed once the guards its route declares have passed.
class RouteContext
{
public:
    RouteContext(ApiServer &api, const RouteAccess &access, const HttpRequest &request, QStringList arguments)
        : api(api), request(request), arguments(std::move(arguments)), access(access)
    { }

    ApiServer &api;
    const HttpRequest &request;
    // Filled by the prologue unless the route is open to anybody.
    ApiCaller caller;
    // The body object, when the route's access reads one.
    QJsonObject body;
    // The path's "<arg>" segments, in order.
    QStringList arguments;

    const QString &argument(int index = 0) const { return arguments.at(index); }
    // The route's right on one of its areas that the request or a stored record names.
    GuardAnswer permit(const QString &area) const;
    // A right the route declares with RouteAccess::andRightWhen, asked now: the request
    // touches what asks it.
    GuardAnswer permitWhen(const QString &area) const;
    // The decoded value of a query item the route declares (RouteAccess::readingQuery);
    // empty when the query leaves it out.
    QString query(const QString &name) const;
    // Whether the query holds the declared item, whatever its value.
    bool hasQuery(const QString &name) const;
    // Whether the route declares each of keys as a key of its body (for checks of the code).
    bool declaresBodyKeys(const QList<RouteInput> &keys) const;
    // The connection, once the database step has passed.
    IDatabaseConnection &database() const;
    // A state of the database of its own, taken now, for an answer made in slices that reads
    // it while writes go on (ApiServer::readSnapshot); null with the answer in refusal when none
    // can be had.
    std::shared_ptr<CReadSnapshot> snapshot(GuardAnswer &refusal) const;

private:
    const RouteAccess &access;
};

// One route as registered: its method, its path pattern ("<arg>" stands for one path
// segment) and who may call it.
struct RegisteredRoute
{
    HttpMethod method = HttpMethod::Unknown;
    QString path;
    RouteAccess access;
    qint64 bodyLimit = 0; // the largest body it takes; 0: [Api] MaxBodyBytes
};

// The JSON REST API: the HTTP server, its HTTPS and HTTP listeners, the request guards,
// the error answers and the headers and log line of every answer. Route families add
// their registrars as members of this class.

class ApiServer : public QObject
{
    Q_OBJECT

public:
    explicit ApiServer(const ServerConfig &config, QObject *parent = nullptr);
    ~ApiServer() override;

    // Handed over by ServerCore before start; none of them is owned.
    void setDatabase(IDatabaseConnection *connection);
    IDatabaseConnection *databaseConnection() const { return database; }
    // A state of the database as it is now, read on a connection beside the one handed over
    // (CReadSnapshots), for an answer made in slices; null with a 503 answer in refusal (and
    // the reason logged) when it cannot be had.
    std::shared_ptr<CReadSnapshot> readSnapshot(GuardAnswer &refusal);
    // The answers being made in slices over snapshots, bounded and shared (SlicedMakings).
    SlicedMakings &slicedMakings() { return *makings; }
    // The database connection was opened again (it had been lost): the readers kept for the
    // snapshots are closed, so the next ones are opened anew beside it.
    void databaseReopened();
    void setBackups(BackupManager *manager);
    BackupManager *backupManager() const { return backups; }
    void setSchemaInitializer(std::function<bool(QString &)> initializer);
    void setAccountDirectory(std::unique_ptr<IAccountDirectory> directory);
    IAccountDirectory &accountDirectory() { return *accounts; }
    // The login sessions and throttles; the account directory made here works on it.
    SessionStore &sessionStore() { return sessions; }

    // Registers every route and opens the configured listeners. False with the error
    // text when a listener cannot be opened; true when started, already started, or
    // when no listener is configured.
    bool start(QString &error);
    void stop();
    bool isStarted() const { return httpServer != nullptr; }

    // What the running listeners got.
    QStringList listenerUrls() const { return listeners; }
    QString httpsHost() const { return httpsListenHost; }
    quint16 httpsPort() const { return httpsListenPort; }
    quint16 httpPort() const { return httpListenPort; }
    QString tlsFingerprint() const { return certificateFingerprint; }
    QDateTime startTime() const { return startedAt; }
    qint64 uptimeMs() const { return uptime.isValid() ? uptime.elapsed() : 0; }
    RequestLimits requestLimits() const { return limits; }
    const ServerConfig &serverConfig() const { return config; }
    // The limits a start would give: the settings' and the routes' own body limits.
    // Registers the routes when none are registered yet.
    RequestLimits limitsOfRoutes();

    // Lets a test put routes of its own on each new HTTP server, after the real ones.
    void setTestRoutes(std::function<void(ApiServer &)> hook);
    // Lets a test lower the HTTP layer's bounds (deadlines, connection caps) before start.
    void setLimitAdjuster(std::function<void(RequestLimits &)> adjust);
    // The HTTP server while started; null while stopped.
    HttpServer *http() const { return httpServer.get(); }

    // The route of a path and method, as the router tries them: in the order they were
    // added, "<arg>" matching one path segment. HEAD is answered by the GET route.
    RouteMatch matchRoute(HttpMethod method, const QString &path) const;
    // A handler that starts at its own step: the registry runs the guard prologue of access
    // first (see RouteAccess) and hands it the context. The path's "<arg>"s (at most two)
    // become the context's arguments.
    // Registrars add routes only through this (server/api/routeregistry.cpp), so that routes()
    // is the whole API and every route runs its prologue.
    using GuardedHandler = std::function<HttpResponse(const RouteContext &)>;
    void addRoute(const QString &path, HttpMethod method, const RouteAccess &access, GuardedHandler handler);
    // A command route: after the prologue of access (which must not ask for a store), its body
    // step, the database check, its execute step and the answer of the outcome, in that order.
    // start makes each request's run (addCommand in server/api/commandroute.h).
    using CommandStart = std::function<std::unique_ptr<CommandRun>()>;
    void addCommandRoute(const QString &path, HttpMethod method, const RouteAccess &access, CommandStart start);
    // Every route of the running server, in the order the router tries them.
    const QList<RegisteredRoute> &routes() const { return registeredRoutes; }

    bool accountsSetUp();
    // Whether the database is there and ready: nothing means go on, else answer exactly that.
    // The registry asks it (the prologue's store step, a command route's database step); a
    // route that must read its request first is declared a command (CommandRoute).
    GuardAnswer requireDatabase();
    // Whether users exist; a failed count counts as "users exist", so it grants nothing.
    bool hasUsers();

    // The status document: the short form for everybody, the detailed one for administrators.
    QJsonObject statusJson(bool detailed);
    QJsonObject databaseStatusJson();

    void writeAudit(const HttpRequest &request, const ApiCaller &caller, const QString &action, const QString &subject,
                    const QString &details);

    // requireDatabase, then 503 while the account tables are missing.
    GuardAnswer requireAccounts();
    // The guard prologue of a route's access, filling the context's caller and body.
    GuardAnswer runPrologue(const RouteAccess &access, RouteContext &context);
    // Who the caller is and what it may do, with the server's name and the idle time.
    QJsonObject sessionJson(const ApiCaller &caller);

    // The currency code in use: the stored choice when it names a known currency, else the
    // system locale's (server/sales/moneyroutes.cpp).
    QString currentCurrency();
    // The currency in use as the session answer names it; an unknown code gives the entry with
    // empty texts (server/sales/moneyroutes.cpp).
    QJsonObject currentCurrencyJson();

    // The collections registry as the routes below the records ask it, answered by the records
    // area (server/records/recordroutes.cpp): whether the record a collection's JSON key and an
    // ID name exists (DBResult Done, NotFound, or Error with the error text), and the area whose
    // rights guard the records a collection owns.
    static int lookUpRecord(IDatabaseConnection &db, const QString &jsonKey, const QString &id, QString &error);
    static QString rightsAreaOf(const QString &jsonKey);

private:
    // Route handlers without and with path arguments, as the router calls them.
    using RouteHandler = std::function<HttpResponse(const HttpRequest &)>;
    using RouteHandler1 = std::function<HttpResponse(const QString &, const HttpRequest &)>;
    using RouteHandler2 = std::function<HttpResponse(const QString &, const QString &, const HttpRequest &)>;
    // Adds a route to the router and to routes(). bodyLimit: the largest body the route
    // takes; 0 means [Api] MaxBodyBytes.
    void addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler handler,
                  qint64 bodyLimit);
    void addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler1 handler,
                  qint64 bodyLimit);
    void addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler2 handler,
                  qint64 bodyLimit);

    // The prologue's steps (server/api/guards.cpp): who is calling, and the JSON body (limit
    // below 1 means [Api] MaxBodyBytes).
    GuardAnswer authenticate(const HttpRequest &request, ApiCaller &caller);
    // Its first step: the admin key or a live session the request carries; false when none.
    bool knownCaller(const HttpRequest &request, ApiCaller &caller);
    GuardAnswer readJsonBody(const HttpRequest &request, QJsonObject &body, int limit);

    // Every route of the system, in the order the router tries them.
    void registerRoutes();
    // The snapshots' readers opened before the first answer made in slices needs one.
    void openReadersAhead();

    // Registrars of the route families, called by registerRoutes in this order; each family's
    // routes are listed in the header of its route file.
    void registerFixedRoutes();      // the server's own routes (server/api/fixedroutes.cpp)
    void registerMainRecordRoutes(); // the nineteen main record types
    // The routes of one main record type, R its record class and A its data access
    // (server/records/recordroutes.cpp).
    template <typename R, typename A>
    void registerRecordRoutes(const QString &path, const QString &jsonKey, const QString &singularName);
    void registerImageRoutes();
    void registerFileRoutes();
    void registerAttributeRoutes();
    void registerInventoryRoutes();
    void registerContactRoutes();
    // The list, add, change and delete routes of one owned record type, R its record class
    // and A its data access (server/records/ownedroutes.cpp).
    template <typename R, typename A>
    void registerOwnedRoutes(const QString &path, const QString &jsonKey, const QString &singularName);
    void registerBackupRoutes();
    void registerMachineRoutes();
    void registerAssemblyRoutes();
    void registerJobRoutes();
    void registerShippingRoutes();
    void registerOrderRoutes();
    void registerPurchaseRoutes();
    void registerScheduleRoutes();
    void registerCloneRoutes();
    void registerProductStockRoutes();
    void registerMoneyRoutes();
    void registerPlanRoutes();
    void registerAccountRoutes();

    // A route as the router keeps it: the path split at its "<arg>" places.
    struct RouteRule
    {
        HttpMethod method = HttpMethod::Unknown;
        QStringList pieces; // literal texts; an argument stands between two neighbours
        qint64 bodyLimit = 0;
        RouteHandler handler0;
        RouteHandler1 handler1;
        RouteHandler2 handler2;
    };
    void addRule(const QString &path, HttpMethod method, const RouteAccess &access, qint64 bodyLimit, RouteRule rule);
    static bool matchRule(const RouteRule &rule, const QString &path, RouteMatch &match);

    // The HTTP layer's calls: the route of a head, whether its caller is known, the answer.
    RouteMatch routeOf(const HttpRequest &request) const;
    // Whether the caller of a head may use its route, asked before a body past [Api]
    // MaxBodyBytes is read: its refusal, or nothing (holder then names the caller).
    GuardAnswer largeBodyRefusal(const HttpRequest &request, const RouteMatch &match, QString &holder);
    // Who the body of a request is counted to (its session, the admin key or the set-up
    // caller); empty without a login.
    QString bodyHolder(const HttpRequest &request);
    HttpResponse answer(const HttpRequest &request, const RouteMatch &match);

    HttpResponse answerMissingRoute(const HttpRequest &request);
    HttpResponse afterRequest(HttpResponse &&response, const HttpRequest &request);
    void logRequest(const HttpRequest &request, int status);
    // The running HTTP server's throttle of refusal lines; none when it is not running.
    RefusalLogThrottle *refusalLog() const;
    // The number of users, 0 without account tables, -1 with the error text on a failure.
    int userCount(QString &error);

    bool listenHttps(QString &error);
    bool listenHttp(QString &error);
    void closeDown();

    const ServerConfig &config;
    IDatabaseConnection *database = nullptr;
    std::unique_ptr<CReadSnapshots> snapshots; // of database
    std::unique_ptr<SlicedMakings> makings;
    BackupManager *backups = nullptr;
    std::function<bool(QString &)> schemaInitializer;
    std::unique_ptr<HttpServer> httpServer;
    SessionStore sessions; // before accounts, which works on it
    std::unique_ptr<IAccountDirectory> accounts;
    bool accountTablesFound = false;
    QStringList listeners;
    QString httpsListenHost;
    quint16 httpsListenPort = 0;
    quint16 httpListenPort = 0;
    QString certificateFingerprint;
    QDateTime startedAt;
    QElapsedTimer uptime;
    RequestLimits limits;
    std::function<void(ApiServer &)> testRoutes;
    std::function<void(RequestLimits &)> limitAdjuster;
    QList<RegisteredRoute> registeredRoutes;
    QList<RouteRule> rules; // in step with registeredRoutes
};
