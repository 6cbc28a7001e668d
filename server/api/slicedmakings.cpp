#include "server/api/slicedmakings.h"

#include "server/db/databaseconnection.h"
#include "server/db/readsnapshot.h"
#include "server/db/tableversions.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>

namespace {

class Making;

// The last making of a key, and its bytes once made for as long as an asker holds them.
struct Latest
{
    QList<qint64> versions;
    std::weak_ptr<Making> making;
    std::weak_ptr<const QByteArray> body;
    HttpResponse head; // the answer without its body
};

} // namespace

struct SlicedMakings::State
{
    TakeSnapshot take;
    std::function<IDatabaseConnection *()> main;
    int running = 0;
    // The askers waiting for their turn, in the order they came.
    QList<const void *> queue;
    QHash<QString, Latest> latest;
    // Changes whenever a making begins or ends: an asker waiting for its turn then looks again.
    quint64 turns = 0;
    int shared = 0;
};

namespace {

// The answer of from's type, status and headers with body: a body already held for others, or
// none (the head kept to answer later askers while the bytes are still held).
std::shared_ptr<HttpResponse> answerOf(const HttpResponse &from, std::shared_ptr<const QByteArray> body)
{
    auto answer = body ? std::make_shared<HttpResponse>(from.mimeType(), std::move(body), from.statusCode())
                       : std::make_shared<HttpResponse>(from.mimeType(), QByteArray(), from.statusCode());
    for (const HttpResponse::Header &header : from.headers())
        answer->addHeader(header.first, header.second);
    return answer;
}

// One answer's making over a snapshot, driven by the slices of each of its askers; or one made
// before (kept, or still held by another asker), or a refusal.
class Making
{
public:
    // Counts as being made until it is done or the last of its askers is gone.
    Making(std::shared_ptr<SlicedMakings::State> state, SharedAnswer what, QString latestKey,
           std::shared_ptr<CReadSnapshot> snapshot)
        : state(std::move(state)), what(std::move(what)), latestKey(std::move(latestKey)), snapshot(std::move(snapshot))
    {
        ++this->state->running;
        ++this->state->turns;
    }
    explicit Making(std::shared_ptr<const HttpResponse> answer) : result(std::move(answer)) { }
    ~Making()
    {
        if (state && !result)
            ended();
    }
    Making(const Making &) = delete;
    Making &operator=(const Making &) = delete;

    void begin(std::shared_ptr<SlicedAnswer> made) { slices = std::move(made); }

    // Makes its next slice; true once it is made.
    bool step()
    {
        if (result)
            return true;
        if (!slices->next())
            return false;
        HttpResponse made = slices->take();
        // The body is held once for every asker, and found by later ones while any holds it.
        auto body = std::make_shared<const QByteArray>(made.data());
        result = answerOf(made, body);
        keep(body, *answerOf(made, nullptr));
        // Its working memory and its reader go now; the bytes stay with the askers.
        slices.reset();
        snapshot.reset();
        ended();
        return true;
    }
    bool done() const { return result != nullptr; }
    bool holdsWrites() const { return slices && slices->holdsWrites(); }
    HttpResponse answer() const { return *result; }

private:
    void keep(const std::shared_ptr<const QByteArray> &body, HttpResponse head)
    {
        if (what.key.isEmpty() || result->statusCode() != HttpStatusCode::Ok)
            return;
        auto found = state->latest.find(latestKey);
        if (found != state->latest.end() && found->making.lock().get() == this) {
            found->body = body;
            found->head = std::move(head);
        }
        // Kept under the versions the snapshot reads, which are those it was made of.
        CKeptAnswer kept(snapshot->Db(), what.key, what.tables);
        kept.Keep(QVariant::fromValue(result), result->data().size());
    }
    void ended()
    {
        --state->running;
        ++state->turns;
    }

    std::shared_ptr<SlicedMakings::State> state;
    SharedAnswer what; // its key empty: not shared
    QString latestKey;
    std::shared_ptr<CReadSnapshot> snapshot;
    std::shared_ptr<SlicedAnswer> slices;
    std::shared_ptr<const HttpResponse> result;
};

// One request's answer: the making it shares or begins, once its turn is there.
class Asker : public SlicedAnswer
{
public:
    // latestKey: what.key among those of its database, empty when it is not shared.
    Asker(std::shared_ptr<SlicedMakings::State> state, SharedAnswer what, QString latestKey, SlicedMakings::Make make)
        : state(std::move(state)), what(std::move(what)), latestKey(std::move(latestKey)), make(std::move(make))
    { }
    ~Asker() override { leaveQueue(); }
    Asker(const Asker &) = delete;
    Asker &operator=(const Asker &) = delete;

    // Finds the making to share, or begins one when its turn is there; false: it waits.
    bool start();
    bool started() const { return making != nullptr; }
    bool done() const { return making && making->done(); }

    bool next() override { return (making || start()) && making->step(); }
    HttpResponse take() override { return making->answer(); }
    bool holdsWrites() const override { return making && making->holdsWrites(); }

private:
    bool share(IDatabaseConnection &main, QList<qint64> &versions);
    bool findShared(IDatabaseConnection &main, QList<qint64> &versions);
    void leaveQueue()
    {
        if (state->queue.removeOne(this))
            ++state->turns;
    }

    std::shared_ptr<SlicedMakings::State> state;
    SharedAnswer what;
    QString latestKey;
    SlicedMakings::Make make;
    std::shared_ptr<Making> making;
    bool queued = false;
    quint64 triedAt = 0;
};

QStringList sortedTables(const SharedAnswer &what)
{
    QStringList tables = what.tables;
    std::sort(tables.begin(), tables.end());
    return tables;
}

// Takes what findShared finds, counted.
bool Asker::share(IDatabaseConnection &main, QList<qint64> &versions)
{
    if (!findShared(main, versions))
        return false;
    ++state->shared;
    return true;
}

// The answer of the versions of its tables now, when one was made or is being made for another
// asker: the making of it, while it is made or its askers hold it, or the bytes still held by
// one being answered, or the answer kept under them.
bool Asker::findShared(IDatabaseConnection &main, QList<qint64> &versions)
{
    if (latestKey.isEmpty())
        return false;
    // One read of the versions for both looks: an answer found kept costs that statement alone.
    const CKeptAnswer kept(main, what.key, what.tables);
    if (!kept.Versions(versions))
        return false;
    const auto found = state->latest.constFind(latestKey);
    if (found != state->latest.cend() && found->versions == versions) {
        if ((making = found->making.lock()))
            return true;
        if (std::shared_ptr<const QByteArray> body = found->body.lock()) {
            making = std::make_shared<Making>(answerOf(found->head, std::move(body)));
            return true;
        }
    }
    if (auto answer = kept.Kept().value<std::shared_ptr<const HttpResponse>>()) {
        making = std::make_shared<Making>(std::move(answer));
        return true;
    }
    return false;
}

bool Asker::start()
{
    // Nothing began or ended since it last looked: its turn is not there.
    if (queued && triedAt == state->turns)
        return false;
    triedAt = state->turns;
    IDatabaseConnection *main = state->main();
    QList<qint64> versions;
    if (main && share(*main, versions)) {
        leaveQueue();
        return true;
    }
    if (state->running >= CReadSnapshots::KeptReaders || (!state->queue.isEmpty() && state->queue.first() != this)) {
        if (!queued)
            state->queue.append(this);
        queued = true;
        return false;
    }
    leaveQueue();
    GuardAnswer refused;
    std::shared_ptr<CReadSnapshot> snapshot = state->take(refused);
    if (!snapshot) {
        making = std::make_shared<Making>(std::make_shared<HttpResponse>(std::move(*refused)));
        return true;
    }
    // Shared under the versions its snapshot reads, which a write since the look above may
    // have moved on.
    SharedAnswer shared = what;
    if (latestKey.isEmpty() || !ReadTableVersions(snapshot->Db(), sortedTables(shared), versions))
        shared.key.clear();
    making = std::make_shared<Making>(state, shared, latestKey, snapshot);
    making->begin(make(std::move(snapshot)));
    if (!shared.key.isEmpty()) {
        state->latest.removeIf(
            [](const auto &entry) { return entry.value().making.expired() && entry.value().body.expired(); });
        state->latest.insert(latestKey, Latest{versions, making, {}, HttpResponse()});
    }
    return true;
}

} // namespace

SlicedMakings::SlicedMakings(TakeSnapshot take, std::function<IDatabaseConnection *()> main)
    : state(std::make_shared<State>())
{
    state->take = std::move(take);
    state->main = std::move(main);
}

SlicedMakings::~SlicedMakings() = default;

HttpResponse SlicedMakings::answer(const SharedAnswer &what, Make make)
{
    // Keys of one database: the server may be handed another.
    IDatabaseConnection *main = state->main();
    const QString latestKey =
        what.key.isEmpty() || !main ? QString() : QString::number(quintptr(main)) + QLatin1Char('\n') + what.key;
    auto asker = std::make_shared<Asker>(state, what, latestKey, std::move(make));
    // Begun now when it can be: it reads the state it was asked in.
    if (asker->start() && asker->done())
        return asker->take();
    return HttpResponse::sliced(std::move(asker));
}

int SlicedMakings::making() const
{
    return state->running;
}

int SlicedMakings::waiting() const
{
    return int(state->queue.size());
}

int SlicedMakings::shared() const
{
    return state->shared;
}
