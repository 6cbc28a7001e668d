#pragma once

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"

#include <functional>
#include <memory>

// A route declared as its steps. The registry runs them in this order: the route's access
// (who is calling, the rights, the body as JSON: RouteAccess), the body step, the database
// check, the execute step and the answer of its outcome. Work is what one request carries
// from step to step: the fields its body names, what the execute step found or wrote.
template <typename Work>
struct CommandRoute
{
    // Reads what the request says into the work (the body's field table, the path, the
    // query) and asks the rights on an area it names; an answer stops the route before the
    // database is asked. Nothing: the route reads nothing of its own.
    std::function<GuardAnswer(const RouteContext &, Work &)> body;
    // The work itself, once the database is ready: its outcome by name, with the callee's
    // text in error (for the log, or the sentence of an answer that takes it).
    std::function<Outcome(const RouteContext &, Work &, QString &error)> execute;
    // How each outcome other than Done is answered, with what the request and the work name.
    std::function<OutcomeAnswers(const RouteContext &, const Work &)> answers;
    // The answer of Done.
    std::function<HttpResponse(const RouteContext &, Work &)> done;
};

// A body's field table read into the work (whose fields it names: Work is Body or made
// from it), as a body step: its refusal answers 400.
template <typename Work, typename Body>
GuardAnswer readBodyFields(const CDBFieldTable<Body> &fields, const RouteContext &context, Work &work)
{
    QString error;
    if (!fields.ReadChecked(context.body, work, error))
        return errorResponse(400, error);
    return std::nullopt;
}

namespace commandroute_detail {

template <typename Work>
class Run final : public CommandRun
{
public:
    explicit Run(std::shared_ptr<const CommandRoute<Work>> route) : route(std::move(route)) { }

    GuardAnswer body(const RouteContext &context) override
    {
        return route->body ? route->body(context, work) : std::nullopt;
    }
    Outcome execute(const RouteContext &context, QString &error) override
    {
        return route->execute(context, work, error);
    }
    GuardAnswer answer(const RouteContext &context, Outcome outcome, const QString &error) override
    {
        return answerOutcome(outcome, error, route->answers(context, work));
    }
    HttpResponse done(const RouteContext &context) override { return route->done(context, work); }

private:
    std::shared_ptr<const CommandRoute<Work>> route;
    Work work;
};

} // namespace commandroute_detail

// Adds a command route to the router (server/api/routeregistry.cpp runs its steps).
template <typename Work>
void addCommand(ApiServer &api, const QString &path, HttpMethod method, const RouteAccess &access,
                CommandRoute<Work> route)
{
    auto shared = std::make_shared<const CommandRoute<Work>>(std::move(route));
    api.addCommandRoute(path, method, access, [shared]() -> std::unique_ptr<CommandRun> {
        return std::make_unique<commandroute_detail::Run<Work>>(shared);
    });
}
