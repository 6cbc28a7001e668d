#include "server/records/recordroutes.h"

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/records/collections.h"
#include "server/records/maincollections.h"
#include "server/records/recordlog.h"
#include "server/records/recordtypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRecords, "vellart.records")

namespace {

const QString KeyTotal = QStringLiteral("total");
const QString KeyLimit = QStringLiteral("limit");

// The answer of a list: the records under jsonKey with the type's figures, whole (at most
// MaxUnpagedRecords) or the first page of a search with "total" and "limit". Done, or Error
// with the error text.
template <typename R, typename A>
int writeRecordList(IDatabaseConnection &db, const QString &jsonKey, bool paged, const QString &search, int limit,
                    QByteArray &body, QString &error)
{
    QList<R> records;
    int total = 0;
    const int result =
        paged ? A::Search(db, search, limit, records, total, error) : A::List(db, records, error, MaxUnpagedRecords);
    if (result != DBResult::Done)
        return result;
    QJsonArray array;
    for (const R &record : records)
        array.append(record.ToJson());
    CRecordType<R>::decorate(db, array);
    QJsonObject answer{{jsonKey, array}};
    if (paged) {
        answer.insert(KeyTotal, total);
        answer.insert(KeyLimit, limit);
    }
    body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return DBResult::Done;
}

template <typename R, typename A>
int writeListAnswer(IDatabaseConnection &db, const QString &jsonKey, bool paged, const QString &search, int limit,
                    QByteArray &body, QString &error)
{
    return writeRecordList<R, A>(db, jsonKey, paged, search, limit, body, error);
}

// Parts read their figures in the statement that reads them. The figures never fail a
// list: when that statement fails, the parts alone, decorated as far as their figures can
// still be read (and the failures logged there).
template <>
int writeListAnswer<CDBRecord_Part, CDBAccess_Parts>(IDatabaseConnection &db, const QString &jsonKey, bool paged,
                                                     const QString &search, int limit, QByteArray &body, QString &error)
{
    if (listPartsAnswer(db, jsonKey, paged, search, paged ? limit : MaxUnpagedRecords, body, error) == DBResult::Done)
        return DBResult::Done;
    error.clear();
    return writeRecordList<CDBRecord_Part, CDBAccess_Parts>(db, jsonKey, paged, search, limit, body, error);
}

} // namespace

int ApiServer::lookUpRecord(IDatabaseConnection &db, const QString &jsonKey, const QString &id, QString &error)
{
    return ::lookUpRecord(db, jsonKey, id, error);
}

QString ApiServer::rightsAreaOf(const QString &jsonKey)
{
    return ::rightsAreaOf(jsonKey);
}

// GET <path>: the records of one type, whole (at most 1000) or as the first page of a search.
template <typename R, typename A>
HttpResponse RecordRoutes<R, A>::listRecords(const RouteContext &context) const
{
    IDatabaseConnection &db = context.database();

    QString search;
    int limit = DefaultListLimit;
    const bool paged = readListQuery(context.request, search, limit);

    QByteArray body;
    QString error;
    const Outcome listed = dbOutcome(writeListAnswer<R, A>(db, jsonKey, paged, search, limit, body, error));
    if (GuardAnswer failed =
            answerOutcome(listed, error,
                          OutcomeAnswers(lcRecords, QStringLiteral("listing %1 records").arg(singularName),
                                         QStringLiteral("the records could not be read"))))
        return std::move(*failed);
    return HttpResponse(QByteArrayLiteral("application/json"), body);
}

namespace {

const QString NotSaved = QStringLiteral("the record could not be saved");

// 400 for a named record that is missing, 500 when the look-up failed.
GuardAnswer refuseReference(IDatabaseConnection &db, const QString &collection, const QString &id)
{
    bool dbFailed = false;
    const QString message = checkReference(db, collection, id, dbFailed);
    if (message.isEmpty())
        return std::nullopt;
    return errorResponse(dbFailed ? 500 : 400, message);
}

// The type's own rules before a write: nothing when it may go on, else the refusal with the
// status they set (400 preset).
template <typename R>
GuardAnswer refuseWrite(IDatabaseConnection &db, const R &record, bool adding, int &status)
{
    const QString refusal = CRecordType<R>::checkWrite(db, record, adding, status);
    if (refusal.isEmpty())
        return std::nullopt;
    return errorResponse(status, refusal);
}

// After a stored write: the type's follow-up work, then the record as stored (as sent when it
// cannot be read back), 201 for a new one.
template <typename R, typename A>
HttpResponse answerWritten(IDatabaseConnection &db, const R &record, const QString &id, bool adding, int status)
{
    const QString afterMessage = CRecordType<R>::afterWrite(db, record, adding, status);
    if (!afterMessage.isEmpty())
        return errorResponse(status, afterMessage);

    R stored;
    QString error;
    if (A::Get(db, id, stored, error) != DBResult::Done)
        stored = record;
    return HttpResponse(recordAnswer(db, stored),
                        adding ? HttpResponse::StatusCode::Created : HttpResponse::StatusCode::Ok);
}

} // namespace

// POST <path>: one new record with the ID the caller chose and the server's date added.
template <typename R, typename A>
HttpResponse RecordRoutes<R, A>::addRecord(const RouteContext &context) const
{
    using Type = CRecordType<R>;
    const QJsonObject &body = context.body;
    R record;
    QString error;
    if (!R::FromJson(body, record, error) || !record.Validate(error))
        return errorResponse(400, error);
    Type::dateAddedOf(record) = utcNowText();
    // Only now: a body that cannot be stored is refused even without a database.
    if (GuardAnswer notReady = context.api.requireDatabase())
        return std::move(*notReady);
    IDatabaseConnection &db = context.database();
    const QString id = Type::idOf(record);

    const QList<CRecordReference<R>> references = recordReferences<R, typename A::Described>();
    for (const CRecordReference<R> &reference : references) {
        if (GuardAnswer refused = refuseReference(db, reference.Collection, record.*reference.Member))
            return std::move(*refused);
    }

    int status = 400;
    if (GuardAnswer refused = refuseWrite(db, record, true, status))
        return std::move(*refused);

    const Outcome inserted = dbOutcome(A::Insert(db, record, error));
    if (GuardAnswer refused =
            answerOutcome(inserted, error,
                          OutcomeAnswers(lcRecords, QStringLiteral("adding %1 %2").arg(singularName, id), NotSaved)
                              .on(Outcome::Exists, 409,
                                  QStringLiteral("a %1 with ID %2 already exists").arg(singularName, id))))
        return std::move(*refused);

    for (const CRecordReference<R> &reference : references) {
        if (reference.CopiesAttributes)
            Type::copyAttributes(db, jsonKey, id, record.*reference.Member);
    }
    return answerWritten<R, A>(db, record, id, true, status);
}

// PUT <path>/<id>: the record of that ID replaced by the body; keys the body leaves out
// store their defaults.
template <typename R, typename A>
HttpResponse RecordRoutes<R, A>::updateRecord(const RouteContext &context) const
{
    using Type = CRecordType<R>;
    const QString &addressId = context.argument();
    const QJsonObject &body = context.body;
    R record;
    QString error;
    if (!R::FromJson(body, record, error))
        return errorResponse(400, error);
    QString &id = Type::idOf(record);
    if (!id.isEmpty() && id != addressId)
        return errorResponse(400, QStringLiteral("the ID in the body does not match the address"));
    id = addressId;
    if (!record.Validate(error))
        return errorResponse(400, error);
    // Only now: a body that cannot be stored is refused even without a database.
    if (GuardAnswer notReady = context.api.requireDatabase())
        return std::move(*notReady);
    IDatabaseConnection &db = context.database();

    if (!Type::keepUnsent(db, body, record))
        return errorResponse(500, NotSaved);

    // Only a reference that the body changes is looked up: one that stays may name a
    // record that has gone since.
    // An update checks them last to first, as it always has.
    const QList<CRecordReference<R>> references = recordReferences<R, typename A::Described>();
    QList<const CRecordReference<R> *> copying;
    const bool anySent =
        std::any_of(references.cbegin(), references.cend(),
                    [&record](const CRecordReference<R> &reference) { return !(record.*reference.Member).isEmpty(); });
    if (anySent) {
        R stored;
        QString readError;
        const bool storedRead = A::Get(db, addressId, stored, readError) == DBResult::Done;
        for (auto reference = references.crbegin(); reference != references.crend(); ++reference) {
            const QString &value = record.*reference->Member;
            if (value.isEmpty() || (storedRead && value == stored.*reference->Member))
                continue;
            if (GuardAnswer refused = refuseReference(db, reference->Collection, value))
                return std::move(*refused);
            if (reference->CopiesAttributes)
                copying.append(&*reference);
        }
    }

    int status = 400;
    if (GuardAnswer refused = refuseWrite(db, record, false, status))
        return std::move(*refused);

    const Outcome updated = dbOutcome(A::Update(db, record, error));
    const QString failedText = Type::updateFailedText();
    if (GuardAnswer refused =
            answerOutcome(updated, error,
                          OutcomeAnswers(lcRecords, QStringLiteral("updating %1 %2").arg(singularName, addressId),
                                         failedText.isEmpty() ? NotSaved : failedText)
                              .on(Outcome::NotFound, 404,
                                  QStringLiteral("no %1 with ID %2").arg(singularName, addressId))))
        return std::move(*refused);

    for (const CRecordReference<R> *reference : copying)
        Type::copyAttributes(db, jsonKey, addressId, record.*reference->Member);
    return answerWritten<R, A>(db, record, addressId, false, status);
}

template <typename R, typename A>
void ApiServer::registerRecordRoutes(const QString &path, const QString &jsonKey, const QString &singularName)
{
    using Method = HttpMethod;
    const RecordRoutes<R, A> routes(jsonKey, singularName);

    addRoute(path, Method::Get, RouteAccess::right(jsonKey, PermissionVerb::Read).withDatabase(),
             [routes](const RouteContext &context) { return routes.listRecords(context); });
    // Writes read their bodies before the database: see addRecord and updateRecord.
    addRoute(path, Method::Post, RouteAccess::right(jsonKey, PermissionVerb::Add).withBody(),
             [routes](const RouteContext &context) { return routes.addRecord(context); });
    addRoute(path + QStringLiteral("/<arg>"), Method::Put,
             RouteAccess::right(jsonKey, PermissionVerb::Change).withBody(),
             [routes](const RouteContext &context) { return routes.updateRecord(context); });
}

void ApiServer::registerMainRecordRoutes()
{
    forEachMainCollection(
        [this](auto collection, const QString &path, const QString &jsonKey, const QString &singularName) {
            using Collection = decltype(collection);
            registerRecordRoutes<typename Collection::Record, typename Collection::Access>(path, jsonKey, singularName);
        });
}
