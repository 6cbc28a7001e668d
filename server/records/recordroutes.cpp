#include "server/records/recordroutes.h"

#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/deletekeys.h"
#include "server/api/outcome.h"
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/records/collections.h"
#include "server/records/deletecascade.h"
#include "server/records/deleteconsequences.h"
#include "server/records/maincollections.h"
#include "server/records/recordlog.h"
#include "server/records/recordtypes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUrlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRecords, "vellart.records")

namespace {

const QString KeyTotal = QStringLiteral("total");
const QString RecordKeyLimit = QStringLiteral("limit");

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
        answer.insert(RecordKeyLimit, limit);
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

// The records of a list page as writeRecordList reads them, each as its JSON before the type's
// figures: Done, or Error with the error text.
template <typename R, typename A>
int readListPage(IDatabaseConnection &db, bool paged, const QString &search, int limit, QJsonArray &records, int &total,
                 QString &error)
{
    QList<R> read;
    const int result =
        paged ? A::Search(db, search, limit, read, total, error) : A::List(db, read, error, MaxUnpagedRecords);
    if (result != DBResult::Done)
        return result;
    for (const R &record : std::as_const(read))
        records.append(record.ToJson());
    return DBResult::Done;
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

// A type's record of an ID, read and dropped: whether it is there (DBResult's codes).
template <typename R, typename A>
int readOneRecord(IDatabaseConnection &db, const QString &id, QString &error)
{
    R record;
    return A::Get(db, id, record, error);
}

// What the routes below need of a type's data access, as plain functions, so that they are
// compiled once for all types.
using RecordListWriter = int (*)(IDatabaseConnection &db, const QString &jsonKey, bool paged, const QString &search,
                                 int limit, QByteArray &body, QString &error);
using RecordReader = int (*)(IDatabaseConnection &db, const QString &id, QString &error);
// readListPage and the type's figures (CRecordType::decorate), for a list made in slices: the
// figures of each record are its own, so they are added a batch of records at a time.
struct RecordListMaking
{
    int (*readPage)(IDatabaseConnection &db, bool paged, const QString &search, int limit, QJsonArray &records,
                    int &total, QString &error) = nullptr;
    void (*decorate)(IDatabaseConnection &db, QJsonArray &records) = nullptr;
};

// A type whose list adds figures read record by record (CRecordType::decorate) makes a long list
// in slices; the others in one turn: parts (whose figures come with their own statement) and types
// without figures.
template <typename R, typename A>
RecordListMaking recordListMaking()
{
    if constexpr (std::is_same_v<R, CDBRecord_Part>)
        return {};
    else if (&CRecordType<R>::decorate == &CRecordTypeDefaults<R>::decorate)
        return {};
    else
        return {&readListPage<R, A>, &CRecordType<R>::decorate};
}
// Begins the count of a search of the type's records made in slices: true when it is made so.
using RecordSearchCountBegin = bool (*)(IDatabaseConnection &db, const QString &search, int limit,
                                        CSearchCountSlices &count);

template <typename A>
bool beginRecordSearchCount(IDatabaseConnection &db, const QString &search, int limit, CSearchCountSlices &count)
{
    using Table = typename A::Described;
    return count.BeginOverRows(db, Table::Fields().Columns, Table::Fields().Table, Table::SearchColumns(),
                               Table::ListOrder(), search, limit);
}
// DeleteWithDependents of the type's access, with the steps to run (null: all): CascadeResult's
// codes.
using RecordCascade = int (*)(IDatabaseConnection &db, const QString &ownerTable, const QString &id,
                              const QSet<int> *steps, QString &error);
// DeleteSeveralWithDependents of the type's access: CascadeResult's codes.
using RecordCascadeOfIds = int (*)(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                                   const QHash<QString, QSet<int>> &steps, QSet<QString> &gone, QString &error);

} // namespace

int ApiServer::lookUpRecord(IDatabaseConnection &db, const QString &jsonKey, const QString &id, QString &error)
{
    return ::lookUpRecord(db, jsonKey, id, error);
}

QString ApiServer::rightsAreaOf(const QString &jsonKey)
{
    return ::rightsAreaOf(jsonKey);
}

namespace {

OutcomeAnswers listAnswers(const QString &singularName)
{
    return OutcomeAnswers(lcRecords, QStringLiteral("listing %1 records").arg(singularName),
                          QStringLiteral("the records could not be read"));
}

// The list's answer of writeList on db.
HttpResponse writtenList(IDatabaseConnection &db, const QString &jsonKey, const QString &singularName,
                         RecordListWriter writeList, bool paged, const QString &search, int limit)
{
    QByteArray body;
    QString error;
    const Outcome listed = dbOutcome(writeList(db, jsonKey, paged, search, limit, body, error));
    if (GuardAnswer failed = answerOutcome(listed, error, listAnswers(singularName)))
        return std::move(*failed);
    return HttpResponse(QByteArrayLiteral("application/json"), body);
}

// A search whose count is made over many rows: counted in slices from a state of its own, other
// requests answered between them; the page then reads that count in the same state. The count
// begins in the first slice, not in the request's own turn.
class RecordSearchCount
{
public:
    RecordSearchCount(IDatabaseConnection &db, QString search, int limit, RecordSearchCountBegin begin)
        : db(db), search(std::move(search)), limit(limit), begin(begin)
    { }
    bool Step(int ms, QString &error)
    {
        if (begun)
            return count.Step(ms, error);
        // Where it answers at once after all (a failed read), the page makes its count itself.
        begun = true;
        begin(db, search, limit, count);
        return true;
    }
    bool Done() const { return begun && count.Done(); }

    IDatabaseConnection &db;
    const QString search;
    const int limit;

private:
    RecordSearchCountBegin begin;
    bool begun = false;
    CSearchCountSlices count;
};

// A list page of more records than RecordsAtOnce, of a type whose figures are read record by
// record: its count first where that is made in slices (RecordSearchCount), then the page read
// in one unit and its records' figures added a batch at a time, all in one state of its own.
// The body is byte for byte writeRecordList's.
class RecordListSlices
{
public:
    static constexpr int RecordsAtOnce = 100;

    RecordListSlices(IDatabaseConnection &db, QString jsonKey, RecordListMaking making, bool paged, QString search,
                     int limit, RecordSearchCountBegin beginCount)
        : count(db, search, limit, beginCount), jsonKey(std::move(jsonKey)), making(making), paged(paged),
          counting(beginCount != nullptr)
    { }
    bool Step(int ms, QString &error)
    {
        if (counting) {
            if (!count.Step(ms, error))
                return false;
            counting = !count.Done();
            return true;
        }
        return RunUnitsFor(
            ms, [this, ms, &error] { return Unit(ms, error); }, [this] { return Done(); });
    }
    bool Done() const { return !body.isNull(); }
    QByteArray TakeBody() { return std::move(body); }

private:
    bool Unit(int ms, QString &error)
    {
        if (!read) {
            read = true;
            if (making.readPage(count.db, paged, count.search, count.limit, records, total, error) != DBResult::Done)
                return false;
        } else {
            QElapsedTimer clock;
            clock.start();
            const qsizetype size = qMin<qsizetype>(batch.Size(), records.size() - decorated);
            QJsonArray some;
            for (qsizetype at = decorated; at < decorated + size; ++at)
                some.append(records.at(at));
            making.decorate(count.db, some);
            for (qsizetype at = 0; at < size; ++at)
                records.replace(decorated + at, some.at(at));
            decorated += size;
            batch.Took(clock.elapsed(), ms);
        }
        if (decorated == records.size()) {
            QJsonObject answer{{jsonKey, records}};
            if (paged) {
                answer.insert(KeyTotal, total);
                answer.insert(RecordKeyLimit, count.limit);
            }
            body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        }
        return true;
    }

    RecordSearchCount count; // its connection, search and limit are the page's
    QString jsonKey;
    RecordListMaking making;
    bool paged;
    bool counting;
    bool read = false;
    QJsonArray records;
    int total = 0;
    qsizetype decorated = 0;
    CGrowingBatch batch{25, 1000, 5};
    QByteArray body;
};

// GET <path>: the records of one type, whole (at most 1000) or as the first page of a search.
HttpResponse listRecords(const RouteContext &context, const QString &jsonKey, const QString &singularName,
                         RecordListWriter writeList, RecordListMaking making, RecordSearchCountBegin beginCount)
{
    IDatabaseConnection &db = context.database();

    QString search;
    int limit = DefaultListLimit;
    const bool paged = readListQuery(context, search, limit);
    CSearchCountSlices probe;
    const bool counted = paged && beginCount(db, search, limit, probe);
    if (making.readPage && (!paged || limit > RecordListSlices::RecordsAtOnce))
        return snapshotSlices<BodySlices<RecordListSlices>>(context, listAnswers(singularName),
                                                            jsonBody<RecordListSlices>, jsonKey, making, paged, search,
                                                            limit, counted ? beginCount : nullptr);
    if (!counted)
        return writtenList(db, jsonKey, singularName, writeList, paged, search, limit);
    return snapshotSlices<BodySlices<RecordSearchCount>>(
        context, listAnswers(singularName),
        [jsonKey, singularName, writeList](RecordSearchCount &work) {
            return writtenList(work.db, jsonKey, singularName, writeList, true, work.search, work.limit);
        },
        search, limit, beginCount);
}

} // namespace

namespace {

const QString RecordNotSaved = QStringLiteral("the record could not be saved");

// A refusal by a rule, answered with its sentence and status.
Outcome refusedBy(RecordWriteState &work, const QString &sentence, int status, QString &error)
{
    work.status = status;
    error = sentence;
    return Outcome::Refused;
}

// A named record that is missing refuses the write (400; 500 when the look-up failed).
bool refuseReference(IDatabaseConnection &db, const QString &collection, const QString &id, RecordWriteState &work,
                     QString &error)
{
    bool dbFailed = false;
    const QString message = checkReference(db, collection, id, dbFailed);
    if (message.isEmpty())
        return false;
    refusedBy(work, message, dbFailed ? 500 : 400, error);
    return true;
}

// After a stored write: the type's follow-up work, then the record as stored (as sent when it
// cannot be read back).
template <typename R, typename A>
Outcome finishWrite(IDatabaseConnection &db, RecordWriteWork<R> &work, const QString &id, bool adding, QString &error)
{
    work.writing = false;
    const QString afterMessage = CRecordType<R>::afterWrite(db, work.record, adding, work.status);
    if (!afterMessage.isEmpty())
        return refusedBy(work, afterMessage, work.status, error);

    R stored;
    QString readError;
    if (A::Get(db, id, stored, readError) != DBResult::Done)
        stored = work.record;
    work.answer = recordAnswer(db, stored);
    return Outcome::Done;
}

// POST <path>: one new record with the ID the caller chose and what the server sets (the date
// added among it).
template <typename R, typename A>
Outcome addRecord(const RouteContext &context, const QString &jsonKey, RecordWriteWork<R> &work, QString &error)
{
    using Type = CRecordType<R>;
    IDatabaseConnection &db = context.database();
    R &record = work.record;
    const QString &id = work.id;

    const QList<CRecordReference<R>> references = recordReferences<R, typename A::Described>();
    for (const CRecordReference<R> &reference : references) {
        if (refuseReference(db, reference.Collection, record.*reference.Member, work, error))
            return Outcome::Refused;
    }
    const QString refusal = Type::checkWrite(db, record, true, work.status);
    if (!refusal.isEmpty())
        return refusedBy(work, refusal, work.status, error);

    work.writing = true;
    const Outcome inserted = dbOutcome(A::Insert(db, record, error));
    if (inserted != Outcome::Done)
        return inserted;
    for (const CRecordReference<R> &reference : references) {
        if (reference.CopiesAttributes)
            Type::copyAttributes(db, jsonKey, id, record.*reference.Member);
    }
    return finishWrite<R, A>(db, work, id, true, error);
}

// PUT <path>/<id>: the record of that ID replaced by the body; keys the body leaves out
// store their defaults.
template <typename R, typename A>
Outcome updateRecord(const RouteContext &context, const QString &jsonKey, RecordWriteWork<R> &work, QString &error)
{
    using Type = CRecordType<R>;
    const QString &addressId = context.argument();
    IDatabaseConnection &db = context.database();
    R &record = work.record;
    if (!Type::keepUnsent(db, context.body, record))
        return refusedBy(work, RecordNotSaved, 500, error);

    // Only a reference that the body changes is looked up: one that stays may name a
    // record that has gone since.
    // An update checks them last to first, as it always has.
    // Plain loops and the sources' IDs rather than the references: each template a type
    // instantiates here is compiled once more per type.
    const QList<CRecordReference<R>> references = recordReferences<R, typename A::Described>();
    QStringList copyingFrom; // the IDs of the records whose attributes the record is given
    bool anySent = false;
    for (const CRecordReference<R> &reference : references)
        anySent = anySent || !(record.*reference.Member).isEmpty();
    if (anySent) {
        R stored;
        QString readError;
        const bool storedRead = A::Get(db, addressId, stored, readError) == DBResult::Done;
        for (qsizetype index = references.size() - 1; index >= 0; --index) {
            const CRecordReference<R> &reference = references.at(index);
            const QString &value = record.*reference.Member;
            if (value.isEmpty() || (storedRead && value == stored.*reference.Member))
                continue;
            if (refuseReference(db, reference.Collection, value, work, error))
                return Outcome::Refused;
            if (reference.CopiesAttributes)
                copyingFrom.append(value);
        }
    }
    const QString refusal = Type::checkWrite(db, record, false, work.status);
    if (!refusal.isEmpty())
        return refusedBy(work, refusal, work.status, error);

    work.writing = true;
    const Outcome updated = dbOutcome(A::Update(db, record, error));
    if (updated != Outcome::Done)
        return updated;
    for (const QString &sourceId : std::as_const(copyingFrom))
        Type::copyAttributes(db, jsonKey, addressId, sourceId);
    return finishWrite<R, A>(db, work, addressId, false, error);
}

// The answers of a write before and after its statement: a rule's refusal with its status.
OutcomeAnswers ruleAnswers(int status)
{
    return OutcomeAnswers(lcRecords, QStringLiteral("checking a record"), RecordNotSaved)
        .onErrorText(Outcome::Refused, status);
}

OutcomeAnswers addAnswers(const QString &name, const RecordWriteState &work)
{
    if (!work.writing)
        return ruleAnswers(work.status);
    const QString &id = work.id;
    return OutcomeAnswers(lcRecords, QStringLiteral("adding %1 %2").arg(name, id), RecordNotSaved)
        .on(Outcome::Exists, 409, QStringLiteral("a %1 with ID %2 already exists").arg(name, id));
}

// failedText: the type's answer to a failed update, empty for the routes' own.
OutcomeAnswers updateAnswers(const QString &name, const QString &failedText, const RecordWriteState &work)
{
    if (!work.writing)
        return ruleAnswers(work.status);
    const QString &addressId = work.id;
    return OutcomeAnswers(lcRecords, QStringLiteral("updating %1 %2").arg(name, addressId),
                          failedText.isEmpty() ? RecordNotSaved : failedText)
        .on(Outcome::NotFound, 404, QStringLiteral("no %1 with ID %2").arg(name, addressId));
}

// The ID in an update's body, when it names one, is the address's; the work takes the
// address's.
GuardAnswer takeAddressId(const RouteContext &context, QString &id, RecordWriteState &work)
{
    const QString &addressId = context.argument();
    if (!id.isEmpty() && id != addressId)
        return errorResponse(400, QStringLiteral("the ID in the body does not match the address"));
    id = addressId;
    work.id = addressId;
    return std::nullopt;
}

} // namespace

template <typename R, typename A>
CommandRoute<RecordWriteWork<R>> RecordRoutes<R, A>::addRecordCommand() const
{
    using Work = RecordWriteWork<R>;
    CommandRoute<Work> route;
    route.body = [](const RouteContext &context, Work &work) -> GuardAnswer {
        QString error;
        if (!R::FromJson(context.body, work.record, error) || !work.record.Validate(error))
            return errorResponse(400, error);
        // What the server sets is never taken from the body, once the body passed its limits.
        R::Fields().DropServerSet(work.record);
        CRecordType<R>::dateAddedOf(work.record) = UtcNowSeconds();
        work.id = CRecordType<R>::idOf(work.record);
        return std::nullopt;
    };
    const QString key = jsonKey;
    route.execute = [key](const RouteContext &context, Work &work, QString &error) {
        return addRecord<R, A>(context, key, work, error);
    };
    const QString name = singularName;
    route.answers = [name](const RouteContext &, const Work &work) { return addAnswers(name, work); };
    route.done = [](const RouteContext &, Work &work) {
        return HttpResponse(work.answer, HttpResponse::StatusCode::Created);
    };
    return route;
}

template <typename R, typename A>
CommandRoute<RecordWriteWork<R>> RecordRoutes<R, A>::updateRecordCommand() const
{
    using Work = RecordWriteWork<R>;
    CommandRoute<Work> route;
    route.body = [](const RouteContext &context, Work &work) -> GuardAnswer {
        QString error;
        if (!R::FromJson(context.body, work.record, error))
            return errorResponse(400, error);
        if (GuardAnswer refused = takeAddressId(context, CRecordType<R>::idOf(work.record), work))
            return refused;
        if (!work.record.Validate(error))
            return errorResponse(400, error);
        return std::nullopt;
    };
    const QString key = jsonKey;
    route.execute = [key](const RouteContext &context, Work &work, QString &error) {
        return updateRecord<R, A>(context, key, work, error);
    };
    const QString name = singularName;
    const QString failedText = CRecordType<R>::updateFailedText();
    route.answers = [name, failedText](const RouteContext &, const Work &work) {
        return updateAnswers(name, failedText, work);
    };
    route.done = [](const RouteContext &, Work &work) { return HttpResponse(work.answer); };
    return route;
}

namespace {

const QString RecordNotRead = QStringLiteral("the record could not be read");

// The keys of a consequences or delete-several body: 1 to MaxDeleteKeys, or a refusal.
GuardAnswer readKeys(const RouteContext &context, QStringList &keys)
{
    keys = readDeleteKeys(context.body);
    if (keys.isEmpty() || keys.size() > MaxDeleteKeys)
        return errorResponse(400, QStringLiteral("Say which records: \"keys\", %1 at most.").arg(MaxDeleteKeys));
    return std::nullopt;
}

// POST <path>/consequences: what deleting each of the keys would touch.
CommandRoute<ConsequencesWork> consequencesOfSeveralCommand(const QString &jsonKey, const QString &singularName)
{
    CommandRoute<ConsequencesWork> route;
    route.body = [](const RouteContext &context, ConsequencesWork &work) -> GuardAnswer {
        return readKeys(context, work.keys);
    };
    const QString key = jsonKey;
    route.execute = [key](const RouteContext &context, ConsequencesWork &work, QString &error) {
        return consequencesOfKeys(context.database(), key, work.keys, work.answer, error) ? Outcome::Done
                                                                                          : Outcome::Failed;
    };
    const QString name = singularName;
    route.answers = [name](const RouteContext &, const ConsequencesWork &) {
        return OutcomeAnswers(lcRecords, QStringLiteral("looking up what belongs to several %1 records").arg(name),
                              QStringLiteral("the records could not be read"));
    };
    route.done = [](const RouteContext &, ConsequencesWork &work) { return HttpResponse(work.answer); };
    return route;
}

// GET <path>/<id>/consequences: what deleting the record would touch; nothing is changed.
HttpResponse consequencesOfOne(const RouteContext &context, const QString &jsonKey, const QString &singularName,
                               RecordReader readRecord)
{
    IDatabaseConnection &db = context.database();
    const QString &id = context.argument();
    QString error;
    if (GuardAnswer refused =
            answerOutcome(dbOutcome(readRecord(db, id, error)), error,
                          OutcomeAnswers(lcRecords, QStringLiteral("loading %1 %2").arg(singularName, id),
                                         RecordNotRead)
                              .on(Outcome::NotFound, 404, QStringLiteral("no %1 with ID %2").arg(singularName, id))))
        return std::move(*refused);
    DeleteConsequences lines;
    const Outcome listed = ListDeleteConsequences(db, jsonKey, id, lines, error) ? Outcome::Done : Outcome::Failed;
    if (GuardAnswer failed =
            answerOutcome(listed, error,
                          OutcomeAnswers(lcRecords,
                                         QStringLiteral("looking up what belongs to %1 %2").arg(singularName, id),
                                         RecordNotRead)))
        return std::move(*failed);
    return HttpResponse(QJsonObject{{QStringLiteral("consequences"), QJsonArray::fromStringList(lines)}});
}

// The cascade's result codes by name.
Outcome cascadeOutcome(int result)
{
    return outcomeOf(result, {{CascadeResult::Deleted, Outcome::Done}, {CascadeResult::NotThere, Outcome::NotFound}});
}

// ?cascade=true, in any case, asks for the dependants to go with the record; any other value
// ("1", "yes", none) does not.
const RouteInput CascadeItem{QStringLiteral("cascade"), QStringLiteral("`true`"),
                             QStringLiteral("in any case: the dependants go too (else 409 names them)")};
// "cascade" of delete-several: JSON true only.
const RouteInput CascadeKey{QStringLiteral("cascade"), QStringLiteral("true/false"),
                            QStringLiteral("true: the dependants go too (else 409 names them)")};

bool cascadeAsked(const RouteContext &context)
{
    return context.query(CascadeItem.name).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The delete of one record with its dependants; a failure goes to the log with the step that
// failed, the caller gets a fixed sentence.
Outcome answerDeleteWithDependents(RecordCascade deleteCascade, IDatabaseConnection &db, const QString &jsonKey,
                                   const QString &singularName, const QString &id, const QSet<int> *steps,
                                   QString &error)
{
    const int result = deleteCascade(db, jsonKey, id, steps, error);
    if (result != CascadeResult::Deleted && result != CascadeResult::NotThere)
        qCWarning(lcRecords).noquote() << QStringLiteral("deleting %1 %2 failed - %3").arg(singularName, id, error);
    return cascadeOutcome(result);
}

// DELETE <path>/<id>: refused with what else the delete would touch unless the cascade is asked
// for; then the record and its dependants, in one transaction where the database has them.
CommandRoute<RecordDeleteWork> deleteRecordCommand(const QString &jsonKey, const QString &singularName,
                                                   RecordCascade deleteCascade)
{
    CommandRoute<RecordDeleteWork> route;
    route.body = [](const RouteContext &context, RecordDeleteWork &work) -> GuardAnswer {
        work.cascade = cascadeAsked(context);
        return std::nullopt;
    };
    const QString key = jsonKey;
    const QString name = singularName;
    route.execute = [key, name, deleteCascade](const RouteContext &context, RecordDeleteWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        const QString &id = context.argument();
        work.transactions = db.SupportsTransactions();
        // With the cascade the consequences are not looked up: a failing look-up cannot stop
        // the delete.
        if (!work.cascade) {
            if (!ListDeleteConsequences(db, key, id, work.consequences, error))
                return Outcome::Failed;
            if (!work.consequences.isEmpty())
                return Outcome::Refused;
        }
        work.deleting = true;
        if (!work.transactions)
            return answerDeleteWithDependents(deleteCascade, db, key, name, id, nullptr, error);
        // The search index's work of the rows deleted (the thousands of lots of a much-stocked
        // part) is done after the cascade for all of them in a few statements, in the same
        // transaction, not row by row as each goes: a failure there too leaves everything as it was.
        Outcome outcome = Outcome::Failed;
        QString held;
        const bool written = RunAsOneUnitOk(db, held, [&] {
            const bool indexed = DeleteWithSearchDeletesHeld(
                db, [&] { outcome = answerDeleteWithDependents(deleteCascade, db, key, name, id, nullptr, error); },
                held);
            return (outcome == Outcome::Done || outcome == Outcome::NotFound) && indexed;
        });
        if (!written && outcome != Outcome::Failed) {
            qCWarning(lcRecords).noquote() << QStringLiteral("deleting %1 %2 failed - %3").arg(name, id, held);
            outcome = Outcome::Failed;
        }
        return outcome;
    };
    route.answers = [name](const RouteContext &context, const RecordDeleteWork &work) {
        const QString &id = context.argument();
        const QString unchanged = QStringLiteral("The %1 could not be deleted. Nothing was changed.").arg(name);
        if (!work.deleting) {
            const QString refusal = QStringLiteral("Deleting this %1 affects more than the %1 itself. %2 Nothing was "
                                                   "deleted.")
                                        .arg(name, work.consequences.join(QLatin1Char(' ')));
            return OutcomeAnswers(lcRecords, QStringLiteral("looking up what belongs to %1 %2").arg(name, id),
                                  unchanged)
                .on(Outcome::Refused, 409, refusal)
                .withKeys(Outcome::Refused,
                          QJsonObject{{QStringLiteral("consequences"), QJsonArray::fromStringList(work.consequences)}});
        }
        // Logged where it failed. Without transactions the steps before the failure stay done.
        return OutcomeAnswers()
            .on(Outcome::Failed, 500,
                work.transactions ? unchanged : QStringLiteral("The %1 could not be deleted completely.").arg(name))
            .on(Outcome::NotFound, 404, QStringLiteral("no %1 with ID %2").arg(name, id));
    };
    route.done = [](const RouteContext &context, RecordDeleteWork &) {
        return HttpResponse(QJsonObject{{QStringLiteral("deleted"), context.argument()}});
    };
    return route;
}

// The answer of a key that was not there (also one whose record went with an earlier key's
// cascade).
QJsonObject keyNotThere(const QString &id)
{
    return QJsonObject{{QStringLiteral("key"), id},
                       {QStringLiteral("message"), QStringLiteral("It is not there any more.")}};
}

// The answer of keys that went at once: each deleted, or not there when its record was not.
void answerKeysGone(RecordDeleteSeveralWork &work, const QSet<QString> &gone)
{
    work.deleted = QJsonArray();
    work.failed = QJsonArray();
    for (const QString &id : std::as_const(work.keys)) {
        if (gone.contains(id))
            work.deleted.append(id);
        else
            work.failed.append(keyNotThere(id));
    }
}

// POST <path>/delete-several: all keys in one transaction, or, when one fails, each key in a
// transaction of its own, so that one failing key stops none of the others; refused as a whole
// when one has consequences and "cascade" is not JSON true.
CommandRoute<RecordDeleteSeveralWork> deleteSeveralCommand(const QString &jsonKey, const QString &singularName,
                                                           RecordCascade deleteCascade, RecordCascadeOfIds deleteAtOnce)
{
    using Work = RecordDeleteSeveralWork;
    CommandRoute<Work> route;
    route.body = [](const RouteContext &context, Work &work) -> GuardAnswer {
        if (GuardAnswer refused = readKeys(context, work.keys))
            return refused;
        // A text "true" or a 1 is no cascade: only what cannot be meant otherwise.
        work.cascade = context.body.value(CascadeKey.name).toBool(false);
        return std::nullopt;
    };
    const QString key = jsonKey;
    const QString name = singularName;
    route.execute = [key, name, deleteCascade, deleteAtOnce](const RouteContext &context, Work &work, QString &error) {
        IDatabaseConnection &db = context.database();
        if (!work.cascade) {
            QJsonObject looked;
            if (!consequencesOfKeys(db, key, work.keys, looked, error))
                return Outcome::Failed;
            if (looked.value(QStringLiteral("any")).toBool()) {
                work.records = looked.value(QStringLiteral("records")).toArray();
                return Outcome::Refused;
            }
        }
        // The steps that find rows of each key, looked up for all of them at once before the
        // first: the others are not run (most find nothing). A look-up that fails runs them all,
        // so that a failing step is the one named; outside any transaction it spoils none.
        QHash<QString, QSet<int>> found;
        QString notLooked;
        const bool looked = StepsWithRows(db, key, work.keys, found, notLooked);
        // Each key in turn; false at the first that fails when stopAtFailure.
        const auto deleteKeys = [&](bool stopAtFailure) {
            work.deleted = QJsonArray();
            work.failed = QJsonArray();
            for (const QString &id : std::as_const(work.keys)) {
                QString failure;
                QString message;
                const auto steps = found.constFind(id);
                switch (answerDeleteWithDependents(deleteCascade, db, key, name, id,
                                                   looked && steps != found.cend() ? &*steps : nullptr, failure)) {
                case Outcome::Done:
                    work.deleted.append(id);
                    continue;
                case Outcome::NotFound:
                    work.failed.append(keyNotThere(id));
                    continue;
                default:
                    if (stopAtFailure)
                        return false;
                    message = QStringLiteral("It could not be deleted.");
                    break;
                }
                work.failed.append(QJsonObject{{QStringLiteral("key"), id}, {QStringLiteral("message"), message}});
            }
            return true;
        };
        // All keys at once, each kind of row in one statement, where that comes to the same as
        // key by key (DeleteSeveralWithDependents): on PostgreSQL each statement of each key fired
        // the statement triggers of the search index, the counts and the table versions, four to
        // six round trips a key. Else, and after a failure (together then names it), key by key.
        const auto deleteTogether = [&](QString &together) {
            if (looked) {
                QSet<QString> gone;
                QString failure;
                const int result = deleteAtOnce(db, key, work.keys, found, gone, failure);
                if (result == CascadeResult::Failed) {
                    together = failure;
                    return false;
                }
                if (result == CascadeResult::Deleted) {
                    answerKeysGone(work, gone);
                    return true;
                }
            }
            return deleteKeys(true);
        };
        // The search index's work of the rows deleted is done for all keys at once after the last.
        const auto deleteHeld = [&](bool together, QString &held) {
            bool all = true;
            QString failure;
            const bool indexed = DeleteWithSearchDeletesHeld(
                db, [&] { all = together ? deleteTogether(failure) : deleteKeys(false); }, held);
            if (!failure.isEmpty())
                held = failure;
            return all && indexed;
        };
        CDBTransaction::RunWithCheckpointAfter(db, [&] {
            // All keys and the index's work in one transaction: one commit writes each page they
            // changed once, where a commit for each key wrote the same pages of indexes, counts
            // and versions again and again (most of the time of 500 keys). A kill before it
            // leaves every record whole.
            QString together;
            if (db.SupportsTransactions() && RunAsOneUnitOk(db, together, [&] { return deleteHeld(true, together); }))
                return;
            // When one key fails, all of that was rolled back: each key is deleted in a
            // transaction of its own, so that one failing key stops none of the others. What is
            // deleted then stays deleted if the index's work fails, which the next try does.
            if (db.SupportsTransactions())
                qCWarning(lcRecords).noquote()
                    << QStringLiteral("deleting several %1 records at once failed, each is deleted alone%2")
                           .arg(name, together.isEmpty() ? QString() : QStringLiteral(" - ") + together);
            QString held;
            if (!deleteHeld(false, held) && !held.isEmpty())
                qCWarning(lcRecords).noquote()
                    << QStringLiteral("deleting several %1 records: the search index - %2").arg(name, held);
        });
        return Outcome::Done;
    };
    route.answers = [name](const RouteContext &, const Work &work) {
        return OutcomeAnswers(lcRecords, QStringLiteral("looking up what belongs to several %1 records").arg(name),
                              QStringLiteral("Nothing was deleted."))
            .on(Outcome::Refused, 409,
                QStringLiteral("Deleting these affects more than the records themselves. Nothing was deleted."))
            .withKeys(Outcome::Refused, QJsonObject{{QStringLiteral("records"), work.records}});
    };
    route.done = [](const RouteContext &, Work &work) {
        return HttpResponse(
            QJsonObject{{QStringLiteral("deleted"), work.deleted}, {QStringLiteral("failed"), work.failed}});
    };
    return route;
}

// The routes of one type after its add and change, in their order: its delete, what deleting
// several would touch, what deleting one would touch and the delete of several.
void addRecordDeleteRoutes(ApiServer &api, const QString &path, const QString &jsonKey, const QString &singularName,
                           RecordReader readRecord, RecordCascade deleteCascade, RecordCascadeOfIds deleteAtOnce)
{
    using Method = HttpMethod;
    const RouteAccess deleting = RouteAccess::right(jsonKey, PermissionVerb::Delete);
    addCommand(api, path + QStringLiteral("/<arg>"), Method::Delete, deleting.readingQuery({CascadeItem}),
               deleteRecordCommand(jsonKey, singularName, deleteCascade));
    addCommand(api, path + QStringLiteral("/consequences"), Method::Post,
               deleting.withBody().readingBody(deleteKeysInput()), consequencesOfSeveralCommand(jsonKey, singularName));
    api.addRoute(path + QStringLiteral("/<arg>/consequences"), Method::Get, deleting.withDatabase(),
                 [jsonKey, singularName, readRecord](const RouteContext &context) {
                     return consequencesOfOne(context, jsonKey, singularName, readRecord);
                 });
    addCommand(api, path + QStringLiteral("/delete-several"), Method::Post,
               deleting.withBody().readingBody(deleteKeysInput() + QList<RouteInput>{CascadeKey}),
               deleteSeveralCommand(jsonKey, singularName, deleteCascade, deleteAtOnce));
}

ApiServer::GuardedHandler recordListHandler(const QString &jsonKey, const QString &singularName,
                                            RecordListWriter writeList, RecordListMaking making,
                                            RecordSearchCountBegin beginCount)
{
    return [jsonKey, singularName, writeList, making, beginCount](const RouteContext &context) {
        return listRecords(context, jsonKey, singularName, writeList, making, beginCount);
    };
}

} // namespace

template <typename R, typename A>
void ApiServer::registerRecordRoutes(const QString &path, const QString &jsonKey, const QString &singularName)
{
    using Method = HttpMethod;
    const RecordRoutes<R, A> routes(jsonKey, singularName);

    addRoute(path, Method::Get,
             RouteAccess::right(jsonKey, PermissionVerb::Read).readingQuery(listQueryItems()).withDatabase(),
             recordListHandler(jsonKey, singularName, &writeListAnswer<R, A>, recordListMaking<R, A>(),
                               &beginRecordSearchCount<A>));
    // Writes read their bodies before the database: see addRecordCommand and updateRecordCommand.
    addCommand(*this, path, Method::Post,
               readingRecord<R>(RouteAccess::right(jsonKey, PermissionVerb::Add).withBody(), path),
               routes.addRecordCommand());
    addCommand(*this, path + QStringLiteral("/<arg>"), Method::Put,
               readingRecord<R>(RouteAccess::right(jsonKey, PermissionVerb::Change).withBody(), path),
               routes.updateRecordCommand());
    addRecordDeleteRoutes(*this, path, jsonKey, singularName, &readOneRecord<R, A>, &DeleteWithDependents<A>,
                          &DeleteSeveralWithDependents<A>);
}

void ApiServer::registerMainRecordRoutes()
{
    forEachMainCollection(
        [this](auto collection, const QString &path, const QString &jsonKey, const QString &singularName) {
            using Collection = decltype(collection);
            registerRecordRoutes<typename Collection::Record, typename Collection::Access>(path, jsonKey, singularName);
        });
}
