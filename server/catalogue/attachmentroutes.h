#pragma once

#include "server/api/apilog.h"
#include "server/api/httpresponse.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"

#include "server/api/apiserver.h"
#include "server/api/commandroute.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>

class IDatabaseConnection;

// What the routes of pictures, files and attributes share: they hang on an owner record.

// The owner that a list's query names, ?table=<one of owners>&key=<its ID>, as its route
// declares them (ownerQueryItems); false when it names none.
inline const QString OwnerTableItem = QStringLiteral("table");
inline const QString OwnerKeyItem = QStringLiteral("key");
inline QList<RouteInput> ownerQueryItems()
{
    return {RouteInput{OwnerTableItem, QStringLiteral("text"), QStringLiteral("the owner's table; required")},
            RouteInput{OwnerKeyItem, QStringLiteral("text"), QStringLiteral("the owner's ID; required")}};
}
inline bool readOwnerQuery(const RouteContext &context, const QStringList &owners, QString &table, QString &key)
{
    table = context.query(OwnerTableItem);
    key = context.query(OwnerKeyItem);
    return owners.contains(table) && !key.isEmpty();
}

// What a change of a picture or file may set: its name and its description, each only when
// the body names it, and then only as a text (null refused); trimmed when trim.
template <typename R>
CDBFieldTable<R> attachmentChangeFields(bool trim)
{
    const QString refusal = QStringLiteral("name and description must be text.");
    CDBField<R> name = BodyText(QStringLiteral("name"), &R::Name).Refusing(refusal);
    CDBField<R> description = BodyText(QStringLiteral("description"), &R::Description).Refusing(refusal);
    if (trim)
        return CDBFieldTable<R>({name.Trimmed(), description.Trimmed()});
    return CDBFieldTable<R>({name, description});
}

// Whether the owner that a new record names exists, once the database step passed (Done,
// NotFound, or Failed with the error text).
inline Outcome lookUpOwner(const RouteContext &context, const QString &ownerTable, const QString &ownerId,
                           QString &error)
{
    return dbOutcome(ApiServer::lookUpRecord(context.database(), ownerTable, ownerId, error));
}

// How lookUpOwner is answered: 404 with missing (%1 the owner's ID, %2 its table) when the
// owner is not there; the failure answered with notStored after the warning "looking up the
// owner of <what> failed: ...".
inline OutcomeAnswers ownerAnswers(LogCategory category, const QString &what, const QString &notStored,
                                   const QString &ownerTable, const QString &ownerId, const QString &missing)
{
    return OutcomeAnswers(category, QStringLiteral("looking up the owner of %1").arg(what), notStored)
        .on(Outcome::NotFound, 404, missing.arg(ownerId, ownerTable));
}

// A list of the records of R that hang on one owner, without their data.
template <typename R>
struct AttachmentListWork
{
    QString table;
    QString key;
    QList<R> records;
};

// The list route of R (data access A): the owner the query names (400 sayWhose when it names
// none), the right on areaOf(its table), then at most maxListed records under plural ("files")
// in the answer, beside what extra adds; 500 "The <plural> could not be read." on a failure.
template <typename R, typename A>
CommandRoute<AttachmentListWork<R>> attachmentListCommand(const QString &plural, const QString &sayWhose,
                                                          std::function<QString(const QString &)> areaOf, int maxListed,
                                                          std::function<QJsonObject(const RouteContext &)> extra = {})
{
    using Work = AttachmentListWork<R>;
    CommandRoute<Work> route;
    route.body = [sayWhose, areaOf](const RouteContext &context, Work &work) -> GuardAnswer {
        if (!readOwnerQuery(context, R::OwnerTables(), work.table, work.key))
            return errorResponse(400, sayWhose);
        return context.permit(areaOf(work.table));
    };
    route.execute = [maxListed](const RouteContext &context, Work &work, QString &error) {
        return dbOutcome(A::ListByOwner(context.database(), work.table, work.key, work.records, error, maxListed));
    };
    route.answers = [plural](const RouteContext &, const Work &) {
        return OutcomeAnswers(lcApi, QStringLiteral("listing %1").arg(plural),
                              QStringLiteral("The %1 could not be read.").arg(plural));
    };
    route.done = [plural, extra](const RouteContext &context, Work &work) {
        QJsonObject answer = extra ? extra(context) : QJsonObject();
        QJsonArray list;
        for (const R &record : std::as_const(work.records))
            list.append(record.ToJson(false));
        answer.insert(plural, list);
        return HttpResponse(answer);
    };
    return route;
}

// A record that hangs on an owner record, deleted
// through its data access A once the route has loaded it and its owner's rights allowed it.
// {"deleted": id}, with a log line naming the owner; 500 "The <noun> could not be deleted."
// on a failure.
template <typename A>
HttpResponse deleteAttachment(IDatabaseConnection &db, const QString &noun, const QString &id,
                              const QString &ownerTable, const QString &ownerId)
{
    QString error;
    const Outcome deleted = dbOutcome(A::Delete(db, id, error));
    if (GuardAnswer failed = answerOutcome(deleted, error,
                                           OutcomeAnswers(lcApi, QStringLiteral("deleting %1 %2").arg(noun, id),
                                                          QStringLiteral("The %1 could not be deleted.").arg(noun))))
        return std::move(*failed);
    qCInfo(lcApi).noquote() << QStringLiteral("%1 %2 deleted from %3 %4").arg(noun, id, ownerTable, ownerId);
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}
