#pragma once

#include "server/api/apilog.h"
#include "server/api/httpresponse.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"

#include "server/api/apiserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

class IDatabaseConnection;

// What the routes of pictures, files and attributes share: they hang on an owner record.

// The owner that a list's query names, ?table=<one of owners>&key=<its ID>; false when it
// names none.
inline bool readOwnerQuery(const HttpRequest &request, const QStringList &owners, QString &table, QString &key)
{
    const QUrlQuery query = request.query();
    table = query.queryItemValue(QStringLiteral("table"), QUrl::FullyDecoded);
    key = query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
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

// The owner that a new record names must exist, once the database step passed: nothing when
// it does; 404 with missing (%1 the owner's ID, %2 its table) when it does not; the failure
// answered with notStored after the warning "looking up the owner of <what> failed: ...".
inline GuardAnswer requireOwner(const RouteContext &context, LogCategory category, const QString &what,
                                const QString &notStored, const QString &ownerTable, const QString &ownerId,
                                const QString &missing)
{
    QString error;
    const Outcome owner = dbOutcome(ApiServer::lookUpRecord(context.database(), ownerTable, ownerId, error));
    return answerOutcome(owner, error,
                         OutcomeAnswers(category, QStringLiteral("looking up the owner of %1").arg(what), notStored)
                             .on(Outcome::NotFound, 404, missing.arg(ownerId, ownerTable)));
}

// The records of R (data access A) that hang on one owner, at most maxListed and without
// their data, under plural ("files") in answer, once the owner's rights allowed the list;
// 500 "The <plural> could not be read." on a failure.
template <typename R, typename A>
HttpResponse listAttachments(const RouteContext &context, const QString &plural, const QString &table,
                             const QString &key, int maxListed, QJsonObject answer = QJsonObject())
{
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    QList<R> records;
    QString error;
    const Outcome listed = dbOutcome(A::ListByOwner(context.database(), table, key, records, error, maxListed));
    if (GuardAnswer failed = answerOutcome(listed, error,
                                           OutcomeAnswers(lcApi, QStringLiteral("listing %1").arg(plural),
                                                          QStringLiteral("The %1 could not be read.").arg(plural))))
        return std::move(*failed);
    QJsonArray list;
    for (const R &record : records)
        list.append(record.ToJson(false));
    answer.insert(plural, list);
    return HttpResponse(answer);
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
