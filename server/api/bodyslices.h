#pragma once

#include "server/api/apiserver.h"
#include "server/api/httpresponse.h"

#include <QLoggingCategory>
#include <QString>

#include <utility>

// A JSON body that a writer makes a step at a time (Step(ms, error), false on a failure;
// Done(); TakeBody()), answered in slices. A failure is logged under category as "working out
// <what> failed: <error>" and answered 500 with message.
template <typename Writer>
class BodySlices : public SlicedAnswer
{
public:
    using LogCategory = const QLoggingCategory &(*)();
    template <typename... WriterArguments>
    BodySlices(LogCategory category, QString what, QString message, WriterArguments &&...arguments)
        : writer(std::forward<WriterArguments>(arguments)...), category(category), what(std::move(what)),
          message(std::move(message))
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
