#include "server/api/apiserver.h"
#include "server/api/httpserver.h"

// The only place that hands routes to the router: whatever is routed is also in routes().

namespace {

const QString argumentMark = QStringLiteral("<arg>");

// Whether path, from at, matches pieces from piece on. An argument between two pieces is
// one or more characters other than '/' (as Qt's router took it), longest first.
bool matchFrom(const QStringList &pieces, qsizetype piece, const QString &path, qsizetype at, RouteMatch &match)
{
    const QString &literal = pieces.at(piece);
    if (QStringView(path).sliced(at).left(literal.size()) != literal)
        return false;
    at += literal.size();
    if (piece + 1 == pieces.size())
        return at == path.size();
    qsizetype end = path.indexOf(QLatin1Char('/'), at);
    if (end < 0)
        end = path.size();
    for (qsizetype stop = end; stop > at; --stop) {
        if (matchFrom(pieces, piece + 1, path, stop, match)) {
            const int index = int(piece);
            if (index < 2)
                match.arguments[index] = path.mid(at, stop - at);
            return true;
        }
    }
    return false;
}

} // namespace

bool ApiServer::matchRule(const RouteRule &rule, const QString &path, RouteMatch &match)
{
    if (!path.startsWith(rule.pieces.first()))
        return false;
    return matchFrom(rule.pieces, 0, path, 0, match);
}

RouteMatch ApiServer::matchRoute(HttpMethod method, const QString &path) const
{
    const HttpMethod wanted = method == HttpMethod::Head ? HttpMethod::Get : method;
    RouteMatch match;
    if (wanted == HttpMethod::Unknown)
        return match;
    for (int i = 0; i < rules.size(); ++i) {
        const RouteRule &rule = rules.at(i);
        if (rule.method != wanted || !matchRule(rule, path, match))
            continue;
        match.route = i;
        match.argumentCount = int(rule.pieces.size() - 1);
        match.bodyLimit = rule.bodyLimit;
        return match;
    }
    return RouteMatch();
}

void ApiServer::addRule(const QString &path, HttpMethod method, const RouteAccess &access, qint64 bodyLimit,
                        RouteRule rule)
{
    registeredRoutes.append(RegisteredRoute{method, path, access, bodyLimit});
    rule.method = method;
    rule.pieces = path.split(argumentMark);
    rule.bodyLimit = bodyLimit;
    rules.append(std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler handler, qint64 bodyLimit)
{
    RouteRule rule;
    rule.handler0 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler1 handler, qint64 bodyLimit)
{
    RouteRule rule;
    rule.handler1 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler2 handler, qint64 bodyLimit)
{
    RouteRule rule;
    rule.handler2 = std::move(handler);
    addRule(path, method, access, bodyLimit, std::move(rule));
}
