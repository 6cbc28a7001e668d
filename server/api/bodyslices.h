#pragma once

#include "server/api/apiserver.h"
#include "server/api/httpresponse.h"
#include "server/api/outcome.h"
#include "server/api/slicedmakings.h"
#include "server/db/readsnapshot.h"

#include <QString>

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// An answer made in slices that reads a state of the database of its own (RouteContext::snapshot):
// writes are answered while it is made, and every slice reads the state the first one read.
// Where the state is the main connection's (CReadSnapshot::Shared) writes wait as before.
class SnapshotSlices : public SlicedAnswer
{
public:
    explicit SnapshotSlices(std::shared_ptr<CReadSnapshot> snapshot) : snapshot(std::move(snapshot)) { }
    bool holdsWrites() const override { return snapshot->Shared(); }

protected:
    IDatabaseConnection &db() const { return snapshot->Db(); }

private:
    std::shared_ptr<CReadSnapshot> snapshot; // outlives what the derived answer reads through it
};

// The answer of Slices (a SnapshotSlices made of a snapshot and the arguments) over a state of
// the database taken when its turn comes (now, unless as many are being made as may be at once;
// see SlicedMakings), shared with the askers of the same answer what at the same state; 503 when
// no state can be had.
template <typename Slices, typename... Arguments>
HttpResponse sharedSnapshotSlices(const RouteContext &context, const SharedAnswer &what, Arguments &&...arguments)
{
    auto given = std::make_shared<std::tuple<std::decay_t<Arguments>...>>(std::forward<Arguments>(arguments)...);
    return context.api.slicedMakings().answer(
        what, [given](std::shared_ptr<CReadSnapshot> snapshot) -> std::shared_ptr<SlicedAnswer> {
            // Made once: the arguments are moved into it.
            return std::apply(
                [&snapshot](auto &...each) {
                    return std::make_shared<Slices>(std::move(snapshot), std::move(each)...);
                },
                *given);
        });
}

// The same for an answer that each asker has made for itself.
template <typename Slices, typename... Arguments>
HttpResponse snapshotSlices(const RouteContext &context, Arguments &&...arguments)
{
    return sharedSnapshotSlices<Slices>(context, SharedAnswer(), std::forward<Arguments>(arguments)...);
}

// Work over the snapshot's connection (its first argument) done a step at a time (Step(ms,
// error), false on a failure; Done()) and answered in slices: once done, finish makes the answer
// of it (jsonBody for a writer); a failure is answered as answers say for Outcome::Failed (the
// warning "<doing> failed: <error>", then the status and sentence).
template <typename Work>
class BodySlices : public SnapshotSlices
{
public:
    using Finish = std::function<HttpResponse(Work &work)>;
    template <typename... WorkArguments>
    BodySlices(std::shared_ptr<CReadSnapshot> snapshot, OutcomeAnswers answers, Finish finish,
               WorkArguments &&...arguments)
        : SnapshotSlices(std::move(snapshot)), task(db(), std::forward<WorkArguments>(arguments)...),
          answers(std::move(answers)), finish(std::move(finish))
    { }
    // The work before its first slice, for a start the caller makes.
    Work &work() { return task; }
    bool next() override
    {
        if (!task.Step(sliceMs, error)) {
            failed = true;
            return true;
        }
        return task.Done();
    }
    HttpResponse take() override
    {
        if (failed)
            return std::move(*answerOutcome(Outcome::Failed, error, answers));
        return finish(task);
    }

private:
    Work task;
    OutcomeAnswers answers;
    Finish finish;
    QString error;
    bool failed = false;
};

// The answer of a writer (Step, Done, TakeBody) once done: the JSON body it wrote.
template <typename Writer>
HttpResponse jsonBody(Writer &writer)
{
    return HttpResponse(QByteArrayLiteral("application/json"), writer.TakeBody());
}
