#pragma once

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"

#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature>
class RouteStep;

// A step of a command route, or a handler: its callable, shared by the copies. Steps are only
// built, kept and called, which std::function pays for with a dozen helper functions compiled
// for each lambda (of each route, of each record type); this compiles two. A handler of
// another type (ApiServer::GuardedHandler) made from a RouteStep compiles its own helpers
// once for all lambdas of that signature.
template <typename Result, typename... Args>
class RouteStep<Result(Args...)>
{
public:
    RouteStep() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RouteStep>>>
    RouteStep(F &&f)
        : callable(static_cast<void *>(new std::decay_t<F>(std::forward<F>(f))), &destroy<std::decay_t<F>>),
          call(&invoke<std::decay_t<F>>)
    { }

    explicit operator bool() const { return call != nullptr; }
    Result operator()(Args... args) const { return call(callable.get(), std::forward<Args>(args)...); }

private:
    template <typename F>
    static Result invoke(void *callable, Args... args)
    {
        return (*static_cast<F *>(callable))(std::forward<Args>(args)...);
    }
    template <typename F>
    static void destroy(void *callable)
    {
        delete static_cast<F *>(callable);
    }

    // void: one instance of the shared pointer for all callables.
    std::shared_ptr<void> callable;
    Result (*call)(void *, Args...) = nullptr;
};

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
    RouteStep<GuardAnswer(const RouteContext &, Work &)> body;
    // The work itself, once the database is ready: its outcome by name, with the callee's
    // text in error (for the log, or the sentence of an answer that takes it).
    RouteStep<Outcome(const RouteContext &, Work &, QString &error)> execute;
    // How each outcome other than Done is answered, with what the request and the work name.
    RouteStep<OutcomeAnswers(const RouteContext &, const Work &)> answers;
    // The answer of Done.
    RouteStep<HttpResponse(const RouteContext &, Work &)> done;
};

// The keys a body's field table reads, with their JSON types, for RouteAccess::readingBody:
// a route declares the table its body step reads.
inline QList<RouteInput> bodyKeysOf(const QList<QPair<QString, QString>> &keys)
{
    QList<RouteInput> inputs;
    for (const auto &[key, type] : keys)
        inputs.append(RouteInput{key, type, QString()});
    return inputs;
}
template <typename Body>
QList<RouteInput> bodyKeysOf(const CDBFieldTable<Body> &fields)
{
    return bodyKeysOf(JsonKeysOf(fields.Fields));
}

// The inputs with a note on the one of that name: what its values mean, for people.
inline QList<RouteInput> noting(QList<RouteInput> inputs, const QString &name, const QString &note)
{
    for (RouteInput &input : inputs) {
        if (input.name == name)
            input.note = note;
    }
    return inputs;
}

// Whether a record type reads keys of its own beside its field table's: then its JsonKeys()
// gives every key its FromJson reads.
template <typename R, typename = void>
struct ReadsOwnKeys : std::false_type
{ };
template <typename R>
struct ReadsOwnKeys<R, std::void_t<decltype(R::JsonKeys())>> : std::true_type
{ };

// The keys a record type's body may hold: its JsonKeys() where it reads keys of its own, else
// its field table's.
template <typename R>
QList<RouteInput> recordBodyKeys()
{
    if constexpr (ReadsOwnKeys<R>::value)
        return bodyKeysOf(R::JsonKeys());
    else
        return bodyKeysOf(R::Fields());
}

// access reading one record of R as its body: a main collection at path refers to its keys
// there, unless the type reads keys of its own.
template <typename R>
RouteAccess readingRecord(const RouteAccess &access, const QString &path)
{
    if constexpr (ReadsOwnKeys<R>::value)
        return access.readingBody(recordBodyKeys<R>());
    else
        return access.readingRecordOf(path);
}

// A body's field table read into the work (whose fields it names: Work is Body or made
// from it), as a body step: its refusal answers 400.
template <typename Work, typename Body>
GuardAnswer readBodyFields(const CDBFieldTable<Body> &fields, const RouteContext &context, Work &work)
{
    // The keys read are those the route declares (RouteAccess::readingBody).
    Q_ASSERT_X(context.declaresBodyKeys(bodyKeysOf(fields)), "readBodyFields", "a body key the route does not declare");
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
    // A copy of the route: its steps are shared, not copied.
    explicit Run(const CommandRoute<Work> &route) : route(route) { }

    GuardAnswer body(const RouteContext &context) override
    {
        return route.body ? route.body(context, work) : std::nullopt;
    }
    Outcome execute(const RouteContext &context, QString &error) override
    {
        return route.execute(context, work, error);
    }
    GuardAnswer answer(const RouteContext &context, Outcome outcome, const QString &error) override
    {
        return answerOutcome(outcome, error, route.answers(context, work));
    }
    HttpResponse done(const RouteContext &context) override { return route.done(context, work); }

private:
    const CommandRoute<Work> route;
    Work work;
};

} // namespace commandroute_detail

// Adds a command route to the router (server/api/routeregistry.cpp runs its steps).
template <typename Work>
void addCommand(ApiServer &api, const QString &path, HttpMethod method, const RouteAccess &access,
                CommandRoute<Work> route)
{
    api.addCommandRoute(path, method, access,
                        RouteStep<std::unique_ptr<CommandRun>()>(
                            [route = std::move(route)]() -> std::unique_ptr<CommandRun> {
                                // Not make_unique: its unique_ptr of Run<Work> would be compiled for every Work.
                                return std::unique_ptr<CommandRun>(new commandroute_detail::Run<Work>(route));
                            }));
}
