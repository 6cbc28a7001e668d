#pragma once

#include "server/api/apilog.h"
#include "server/api/httpresponse.h"
#include "server/api/outcome.h"
#include "server/db/results.h"

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// What the picture and file routes share: a record that hangs on an owner record, deleted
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
