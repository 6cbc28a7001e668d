#pragma once

#include "server/api/apiserver.h"
#include "server/api/httpresponse.h"
#include "server/db/readsnapshot.h"

#include <QLoggingCategory>
#include <QString>

#include <memory>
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
// the database taken now; 503 when none can be had.
template <typename Slices, typename... Arguments>
HttpResponse snapshotSlices(const RouteContext &context, Arguments &&...arguments)
{
    GuardAnswer refused;
    std::shared_ptr<CReadSnapshot> snapshot = context.snapshot(refused);
    if (!snapshot)
        return std::move(*refused);
    return HttpResponse::sliced(std::make_shared<Slices>(std::move(snapshot), std::forward<Arguments>(arguments)...));
}

// A JSON body that a writer over the snapshot's connection (its first argument) makes a step at
// a time (Step(ms, error), false on a failure; Done(); TakeBody()), answered in slices. A
// failure is logged under category as "working out <what> failed: <error>" and answered 500
// with message.
template <typename Writer>
class BodySlices : public SnapshotSlices
{
public:
    using LogCategory = const QLoggingCategory &(*)();
    template <typename... WriterArguments>
    BodySlices(std::shared_ptr<CReadSnapshot> snapshot, LogCategory category, QString what, QString message,
               WriterArguments &&...arguments)
        : SnapshotSlices(std::move(snapshot)), writer(db(), std::forward<WriterArguments>(arguments)...),
          category(category), what(std::move(what)), message(std::move(message))
    { }
    bool next() override
    {
        if (!writer.Step(sliceMs, error)) {
            failed = true;
            return true;
        }
        return writer.Done();
    }
    HttpResponse take() override
    {
        if (failed) {
            qCWarning(category).noquote() << QStringLiteral("working out %1 failed: %2").arg(what, error);
            return errorResponse(500, message);
        }
        return HttpResponse(QByteArrayLiteral("application/json"), writer.TakeBody());
    }

private:
    Writer writer;
    LogCategory category;
    QString what;
    QString message;
    QString error;
    bool failed = false;
};
