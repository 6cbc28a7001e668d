/*
 * Turns declared routes into rules that can be matched, and runs the declared guards ahead of
 * their handlers. A path is cut at its argument marks when it is added; matchRoute then walks the
 * rules in that order and returns the first that fits. A guarded handler is wrapped so that
 * runPrologue fills the RouteContext with the caller and the body, or answers with a refusal,
 * before the handler runs. The RouteAccess builders each return a changed copy, so a declaration
 * is written as a chain. Handlers are held to that declaration when they ask for conditional
 * rights or query items.
 */
#include "server/api/apiserver.h"
#include "server/api/httpserver.h"
#include "server/db/databaseconnection.h"
#include "server/db/validators.h"

#include <QUrlQuery>

// The only place that hands routes to the router: whatever is routed is also in routes().

namespace {

// The guarded addRoute counts this mark by its own literal, so the two spellings must stay the
// same.
const QString argumentMark = QStringLiteral("<arg>");

// Whether path, from at, matches pieces from piece on. An argument between two pieces is
// one or more characters other than '/' (as Qt's router took it), longest first.
bool matchFrom(const QStringList &pieces, qsizetype piece, const QString &path, qsizetype at, RouteMatch &match)
{
    // Pieces are the fixed texts around the arguments: "/a/<arg>" gives "/a/" and an empty last
    // piece. The caller keeps at within the path's length, which sliced needs.
    const QString &literal = pieces.at(piece);
    if (QStringView(path).sliced(at).left(literal.size()) != literal)
        return false;
    at += literal.size();
    // The last piece must end exactly at the path's end, so a trailing slash the rule does not
    // have is no match.
    if (piece + 1 == pieces.size())
        return at == path.size();
    qsizetype end = path.indexOf(QLatin1Char('/'), at);
    if (end < 0)
        end = path.size();
    // Tries the longest argument first and steps back until the rest fits. With "/f/<arg>-<arg>"
    // and "/f/a-b-c", the first argument starts at 3 and the stops 8 and 7 fail; at 6 the "-"
    // fits, so the arguments are "a-b" and "c". An empty argument is not tried, as stop stays
    // above at.
    for (qsizetype stop = end; stop > at; --stop) {
        if (matchFrom(pieces, piece + 1, path, stop, match)) {
            // Written only once everything after it has matched, so a failed attempt leaves match
            // as it was.
            const int index = int(piece);
            if (index < 2)
                match.arguments[index] = path.mid(at, stop - at);
            return true;
        }
    }
    return false;
}

// The path's arguments and the query's names and values as the databases can store them: a
// NUL would end a text in one database and match every row in the other.
GuardAnswer refuseUnstorableInputs(const RouteContext &context)
{
    QString error;
    for (const QString &argument : context.arguments) {
        if (!CheckStorableText(argument, QStringLiteral("The ID in the path"), error))
            return errorResponse(400, error);
    }
    const QList<QPair<QString, QString>> items = context.request.query().queryItems(QUrl::FullyDecoded);
    for (const QPair<QString, QString> &item : items) {
        const QString label = QStringLiteral("\"%1\"").arg(item.first);
        // The name is checked before the value, so the label that quotes it is used only when the
        // name itself can be stored.
        if (!CheckStorableText(item.first, QStringLiteral("A query item's name"), error)
            || !CheckStorableText(item.second, label, error))
            return errorResponse(400, error);
    }
    return std::nullopt;
}

} // namespace

bool ApiServer::matchRule(const RouteRule &rule, const QString &path, RouteMatch &match)
{
    // A cheap look at the fixed start, which spares the recursion for rules that cannot fit.
    if (!path.startsWith(rule.pieces.first()))
        return false;
    return matchFrom(rule.pieces, 0, path, 0, match);
}

RouteMatch ApiServer::matchRoute(HttpMethod method, const QString &path) const
{
    // HEAD has no rules looked up for it: it finds the GET route of the same path.
    const HttpMethod wanted = method == HttpMethod::Head ? HttpMethod::Get : method;
    RouteMatch match;
    if (wanted == HttpMethod::Unknown)
        return match;
    for (int i = 0; i < rules.size(); ++i) {
        const RouteRule &rule = rules.at(i);
        if (rule.method != wanted || !matchRule(rule, path, match))
            continue;
        match.route = i;
        // One argument lies between each two pieces: "/a/<arg>/b/<arg>" splits into three pieces,
        // so it has two.
        match.argumentCount = int(rule.pieces.size() - 1);
        match.bodyLimit = rule.bodyLimit;
        return match;
    }
    return RouteMatch();
}

// Appends to both lists together, so an index in rules, such as RouteMatch::route, names the same
// route in registeredRoutes.
void ApiServer::addRule(const QString &path, HttpMethod method, const RouteAccess &access, qint64 bodyLimit,
                        RouteRule rule)
{
    registeredRoutes.append(RegisteredRoute{method, path, access, bodyLimit});
    rule.method = method;
    rule.pieces = path.split(argumentMark);
    rule.bodyLimit = bodyLimit;
    rules.append(std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler handler,
                         qint64 bodyLimit)
{
    // Each of these three overloads fills one handler slot of the rule; the path must carry as
    // many argument marks as that handler takes.
    RouteRule rule;
    rule.handler0 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler1 handler,
                         qint64 bodyLimit)
{
    RouteRule rule;
    rule.handler1 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access, RouteHandler2 handler,
                         qint64 bodyLimit)
{
    RouteRule rule;
    rule.handler2 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}

// The wrapper keeps its own copy of access and of the handler, but only a pointer to this server,
// so it must not outlive the server.
void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access, GuardedHandler handler)
{
    auto run = [this, access, handler = std::move(handler)](const HttpRequest &request, QStringList arguments) {
        RouteContext context(*this, access, request, std::move(arguments));
        if (GuardAnswer refused = runPrologue(access, context))
            return std::move(*refused);
        return handler(context);
    };
    // The HTTP layer holds a body above [Api] MaxBodyBytes only for a route that declares it.
    const qint64 bodyLimit = access.bodyLimit > 0 ? access.bodyLimit : 0;
    // The number of marks picks the handler's shape; each shape hands its arguments on as one list
    // in path order, so the guarded handler sees them the same way.
    switch (path.count(QLatin1String("<arg>"))) {
    case 0:
        addRoute(path, method, access, RouteHandler([run](const HttpRequest &request) { return run(request, {}); }),
                 bodyLimit);
        break;
    case 1:
        addRoute(path, method, access, RouteHandler1([run](const QString &first, const HttpRequest &request) {
                     return run(request, {first});
                 }),
                 bodyLimit);
        break;
    default:
        Q_ASSERT(path.count(QLatin1String("<arg>")) == 2);
        addRoute(path, method, access,
                 RouteHandler2([run](const QString &first, const QString &second, const HttpRequest &request) {
                     return run(request, {first, second});
                 }),
                 bodyLimit);
        break;
    }
}

// The prologue runs first, as for other guarded routes; then the command reads its body, the
// database is required, and the command is executed.
void ApiServer::addCommandRoute(const QString &path, HttpMethod method, const RouteAccess &access, CommandStart start)
{
    // With a store declared, the prologue would require the database before the command has read
    // its body, and a bad body would be answered as a missing database.
    Q_ASSERT_X(access.store == RouteAccess::NoStore, "addCommandRoute", "a command asks for the database itself");
    addRoute(path, method, access, [this, start = std::move(start)](const RouteContext &context) -> HttpResponse {
        // Made anew for each request, so what body reads stays with this run for execute and the
        // answer.
        std::unique_ptr<CommandRun> run = start();
        if (GuardAnswer refused = run->body(context))
            return std::move(*refused);
        if (GuardAnswer notReady = requireDatabase())
            return std::move(*notReady);
        QString error;
        const Outcome outcome = run->execute(context, error);
        if (outcome == Outcome::Done)
            return run->done(context);
        // Each outcome other than Done must yield an answer here, since it is dereferenced below.
        GuardAnswer answered = run->answer(context, outcome, error);
        Q_ASSERT(answered);
        return std::move(*answered);
    });
}

// The order decides which refusal a request gets: login, rights, the route's own check, names and
// values, body, store. A caller without the right who also sends broken JSON is told about the
// right, and the body is not parsed.
GuardAnswer ApiServer::runPrologue(const RouteAccess &access, RouteContext &context)
{
    if (access.kind != RouteAccess::Public) {
        if (GuardAnswer refused = authenticate(context.request, context.caller))
            return refused;
    }
    if (access.kind == RouteAccess::Admin) {
        if (!context.caller.rights.isAdmin)
            return errorResponse(403, access.adminRefusal.isEmpty() ? adminOnlyText() : access.adminRefusal);
    } else if (access.kind == RouteAccess::Right && !access.areaFromRequest()) {
        if (GuardAnswer refused = permissionRefusal(context.caller, access.area, access.verb))
            return refused;
    }
    // A route whose area comes from the request asks its further rights with that area, in
    // its handler (RouteContext::permit), after reading what names it.
    if (access.kind == RouteAccess::Right && !access.areaFromRequest()) {
        for (const RouteAccess::AreaRight &right : access.furtherRights) {
            if (GuardAnswer refused = permissionRefusal(context.caller, right.area, right.verb))
                return refused;
        }
    }
    // Runs for public routes too, where authenticate has not filled in the caller.
    if (access.callerCheck) {
        if (GuardAnswer refused = access.callerCheck(context.caller))
            return refused;
    }
    if (GuardAnswer refused = refuseUnstorableInputs(context))
        return refused;
    // With blankBodyIsEmpty, a body of nothing but whitespace skips the JSON reader, so
    // context.body stays as the context was built.
    if (access.readsBody && !(access.blankBodyIsEmpty && context.request.body().trimmed().isEmpty())) {
        if (GuardAnswer refused = readJsonBody(context.request, context.body, access.bodyLimit))
            return refused;
    }
    // Asked last, so a faulty request gets its own refusal even while the store is not ready.
    switch (access.store) {
    case RouteAccess::NoStore:
        return std::nullopt;
    case RouteAccess::Database:
        return requireDatabase();
    case RouteAccess::Accounts:
        return requireAccounts();
    }
    return std::nullopt;
}

// For an area that comes from the request, this asks both the route's verb on it and the further
// rights that runPrologue left out. For a fixed area the further rights have been asked already.
GuardAnswer RouteContext::permit(const QString &area) const
{
    if (GuardAnswer refused = permissionRefusal(caller, area, access.verb))
        return refused;
    if (access.areaFromRequest()) {
        for (const RouteAccess::AreaRight &right : access.furtherRights) {
            if (GuardAnswer refused = permissionRefusal(caller, right.area, right.verb))
                return refused;
        }
    }
    return std::nullopt;
}

GuardAnswer RouteContext::permitWhen(const QString &area) const
{
    // The handler names only the area and the verb comes from the declaration. Whether the
    // declared condition applies is the handler's decision; its text is not looked at here.
    for (const RouteAccess::RightWhen &declared : access.rightsWhen) {
        if (declared.right.area == area)
            return permissionRefusal(caller, area, declared.right.verb);
    }
    // A right the route does not declare would be missing from the list of routes: a fault of
    // the route's code, refused rather than granted.
    Q_ASSERT_X(false, "RouteContext::permitWhen", qPrintable(QStringLiteral("undeclared right on %1").arg(area)));
    return permissionRefusal(caller, area, PermissionVerb::Change);
}

namespace {

bool declaresQueryItem(const RouteAccess &access, const QString &name)
{
    for (const RouteInput &item : access.queryItems) {
        if (item.name == name)
            return true;
    }
    // An item the route does not declare would be missing from the list of routes: a fault
    // of the route's code, read as absent.
    Q_ASSERT_X(false, "RouteContext::query", qPrintable(QStringLiteral("undeclared query item %1").arg(name)));
    return false;
}

} // namespace

QString RouteContext::query(const QString &name) const
{
    if (!declaresQueryItem(access, name))
        return QString();
    // An absent item and an empty one both come back empty; hasQuery tells them apart. Of a
    // repeated item the first value counts.
    return request.query().queryItemValue(name, QUrl::FullyDecoded);
}

bool RouteContext::hasQuery(const QString &name) const
{
    return declaresQueryItem(access, name) && request.query().hasQueryItem(name);
}

// Compares names only; an empty list of keys counts as declared.
bool RouteContext::declaresBodyKeys(const QList<RouteInput> &keys) const
{
    for (const RouteInput &key : keys) {
        const auto declared = std::find_if(access.bodyKeys.cbegin(), access.bodyKeys.cend(),
                                           [&key](const RouteInput &input) { return input.name == key.name; });
        if (declared == access.bodyKeys.cend())
            return false;
    }
    return true;
}

IDatabaseConnection &RouteContext::database() const
{
    // Dereferenced without a check, so the database must have been required before, by
    // withDatabase or, in a command, by addCommandRoute.
    return *api.databaseConnection();
}

std::shared_ptr<CReadSnapshot> RouteContext::snapshot(GuardAnswer &refusal) const
{
    return api.readSnapshot(refusal);
}

RouteAccess RouteAccess::of(Kind kind, const QString &area, PermissionVerb verb)
{
    RouteAccess access;
    access.kind = kind;
    access.area = area;
    access.verb = verb;
    return access;
}

RouteAccess RouteAccess::withBody(int limit) const
{
    RouteAccess access = *this;
    access.readsBody = true;
    // Goes both to the JSON reader and, when above zero, to the HTTP layer as the route's own
    // bound.
    access.bodyLimit = limit;
    return access;
}

RouteAccess RouteAccess::withBodyUnlessBlank(int limit) const
{
    RouteAccess access = withBody(limit);
    access.blankBodyIsEmpty = true;
    return access;
}

RouteAccess RouteAccess::withRawBody(int limit) const
{
    RouteAccess access = *this;
    // The prologue parses nothing and the handler reads the request's bytes itself; the limit
    // still reaches the HTTP layer.
    access.readsBody = false;
    access.bodyLimit = limit;
    return access;
}

RouteAccess RouteAccess::rightAskedByHandler() const
{
    RouteAccess access = *this;
    access.handlerAsksRight = true;
    return access;
}

// Shares one field with withAccounts, so the later of the two calls in a chain counts.
RouteAccess RouteAccess::withDatabase() const
{
    RouteAccess access = *this;
    access.store = Database;
    return access;
}

RouteAccess RouteAccess::withAccounts() const
{
    RouteAccess access = *this;
    access.store = Accounts;
    return access;
}

RouteAccess RouteAccess::refusingWith(const QString &message) const
{
    RouteAccess access = *this;
    // Read only for routes of kind Admin; left empty, the general text is used.
    access.adminRefusal = message;
    return access;
}

// Further rights add up, and the caller needs each of them besides the route's own.
RouteAccess RouteAccess::andRight(const QString &area, PermissionVerb verb) const
{
    RouteAccess access = *this;
    access.furtherRights.append(AreaRight{area, verb});
    return access;
}

// Not asked by the prologue: the handler asks it through permitWhen once it knows that the case
// applies.
RouteAccess RouteAccess::andRightWhen(const QString &area, PermissionVerb verb, const QString &when) const
{
    RouteAccess access = *this;
    access.rightsWhen.append(RightWhen{AreaRight{area, verb}, when});
    return access;
}

RouteAccess RouteAccess::readingBody(const QList<RouteInput> &keys) const
{
    RouteAccess access = *this;
    access.bodyKeys.append(keys);
    return access;
}

RouteAccess RouteAccess::readingRecordOf(const QString &path) const
{
    RouteAccess access = *this;
    access.bodyRecordOf = path;
    return access;
}

// Repeated calls add items; query and hasQuery read only names listed here.
RouteAccess RouteAccess::readingQuery(const QList<RouteInput> &items) const
{
    RouteAccess access = *this;
    access.queryItems.append(items);
    return access;
}

// The route's own right comes first, then the further ones; those declared with andRightWhen are
// not among them.
QList<RouteAccess::AreaRight> RouteAccess::rights() const
{
    if (kind != Right)
        return {};
    QList<AreaRight> all{AreaRight{area, verb}};
    all.append(furtherRights);
    return all;
}

// Holds one check, so a second call replaces the first.
RouteAccess RouteAccess::checking(CallerCheck check) const
{
    RouteAccess access = *this;
    access.callerCheck = std::move(check);
    return access;
}
