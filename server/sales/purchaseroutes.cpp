#include "server/sales/purchaseroutes.h"

#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/catalogue/customer.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"
#include "server/sales/purchasesummary.h"
#include "server/sales/reorderlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcPurchase, "vellart.purchase")

namespace {

const QString PurchaseNothingChanged = QStringLiteral("That could not be done; nothing was changed.");

QString noSuchOrder(const QString &orderId)
{
    return QStringLiteral("no purchase order with ID %1").arg(orderId);
}

// The order's summary with the order itself (and its supplier's name) beside it.
HttpResponse summaryAnswer(IDatabaseConnection &db, const QString &orderId)
{
    PurchaseOrderSummary summary;
    QString error;
    const int result = CDBAccess_PurchaseOrders::Summary(db, orderId, summary, error);
    if (GuardAnswer refused =
            answerOutcome(dbOutcome(result), error,
                          OutcomeAnswers(lcPurchase, QStringLiteral("reading purchase order %1").arg(orderId),
                                         QStringLiteral("The order could not be read."))
                              .on(Outcome::NotFound, 404, noSuchOrder(orderId))))
        return std::move(*refused);
    CDBRecord_PurchaseOrder order;
    CDBAccess_PurchaseOrders::Get(db, orderId, order, error);
    QJsonObject orderJson = order.ToJson();
    CDBRecord_Supplier supplier;
    const bool named = !order.SupplierID.isEmpty()
                       && CDBAccess_Suppliers::Get(db, order.SupplierID, supplier, error) == DBResult::Done;
    orderJson.insert(QStringLiteral("supplierName"), named ? supplier.Name : QString());
    QJsonObject json = summary.ToJson();
    json.insert(QStringLiteral("order"), orderJson);
    return HttpResponse(json);
}

OutcomeAnswers historyAnswers(const QString &orderId)
{
    return OutcomeAnswers(lcPurchase, QStringLiteral("reading the deliveries of purchase order %1").arg(orderId),
                          QStringLiteral("The deliveries could not be read."));
}

// The sentence of a guard's refusal (the right's "%1 may not %2 %3."), for a step that
// answers it through its table.
QString refusalText(const HttpResponse &refusal)
{
    return QJsonDocument::fromJson(refusal.data())
        .object()
        .value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("message"))
        .toString();
}

// The stock rights a delivery asks by the kinds of line it touches: the products alone when
// it touches only product lines, else the part stock, and the products too when it touches
// one. Nothing known asks for the part stock.
bool stockRightsRefused(const RouteContext &context, bool parts, bool products, QString &error)
{
    QStringList areas;
    if (products && !parts)
        areas = {RightsArea::Products};
    else if (products)
        areas = {RightsArea::PartInventory, RightsArea::Products};
    else
        areas = {RightsArea::PartInventory};
    for (const QString &area : std::as_const(areas)) {
        if (GuardAnswer refused = context.permitWhen(area)) {
            error = refusalText(*refused);
            return true;
        }
    }
    return false;
}

enum class PurchaseStep { Place, Reopen, Receive, Close };

// One step of an order; a receive carries its delivery and is asked its stock rights before
// the engine runs.
struct StepWork
{
    QList<PurchaseDeliveryLine> delivery;
    QStringList locations;
    enum Stage { Rights, Engine } stage = Engine;
};

Outcome receive(const RouteContext &context, StepWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    const QString &orderId = context.argument();
    work.stage = StepWork::Rights;
    bool parts = false;
    bool products = false;
    // The lines alone tell their kinds; the order's answer is read once, after the write.
    QList<CDBRecord_PurchaseOrderLine> lines;
    QString unread;
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, unread) == DBResult::Done) {
        QSet<QString> sentLines;
        for (const PurchaseDeliveryLine &sent : std::as_const(work.delivery))
            sentLines.insert(sent.LineID);
        for (const CDBRecord_PurchaseOrderLine &line : std::as_const(lines)) {
            if (sentLines.contains(line.ID))
                (line.IsProductLine() ? products : parts) = true;
        }
    }
    if (stockRightsRefused(context, parts, products, error))
        return Outcome::Refused;
    work.stage = StepWork::Engine;
    return checkedWriteOutcome(CDBAccess_PurchaseOrders::Receive(db, orderId, work.delivery, work.locations,
                                                                 context.caller.userName, UtcNowMilliseconds(), error));
}

CommandRoute<StepWork> stepCommand(PurchaseStep step, const QString &word)
{
    CommandRoute<StepWork> route;
    if (step == PurchaseStep::Receive) {
        route.body = [](const RouteContext &context, StepWork &work) -> GuardAnswer {
            PurchaseDeliveryFromJson(context.body, work.delivery, work.locations);
            return std::nullopt;
        };
    }
    route.execute = [step](const RouteContext &context, StepWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        const QString &orderId = context.argument();
        switch (step) {
        case PurchaseStep::Place:
            return checkedWriteOutcome(CDBAccess_PurchaseOrders::Place(db, orderId, UtcNowMilliseconds(), error));
        case PurchaseStep::Reopen:
            return checkedWriteOutcome(CDBAccess_PurchaseOrders::Reopen(db, orderId, error));
        case PurchaseStep::Receive:
            return receive(context, work, error);
        case PurchaseStep::Close:
            break;
        }
        return checkedWriteOutcome(CDBAccess_PurchaseOrders::Close(db, orderId, UtcNowMilliseconds(), error));
    };
    route.answers = [word](const RouteContext &context, const StepWork &work) {
        const QString &orderId = context.argument();
        if (work.stage == StepWork::Rights)
            return OutcomeAnswers().onErrorText(Outcome::Refused, 403);
        return OutcomeAnswers(lcPurchase, QStringLiteral("%1 of purchase order %2").arg(word, orderId),
                              PurchaseNothingChanged)
            .on(Outcome::NotFound, 404, noSuchOrder(orderId))
            .onErrorText(Outcome::Refused, 409);
    };
    route.done = [](const RouteContext &context, StepWork &) {
        return summaryAnswer(context.database(), context.argument());
    };
    return route;
}

// Taking a delivery back: its lines' kinds decide the stock rights, then the engine.
struct UndoWork
{
    QString message;
    enum Stage { History, Rights, Engine } stage = History;
};

Outcome undo(const RouteContext &context, UndoWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    const QString &orderId = context.argument(0);
    const QString &receiptId = context.argument(1);
    QList<CDBRecord_PurchaseReceipt> receipts;
    if (!CDBAccess_PurchaseReceipts::History(db, orderId, receipts, error))
        return Outcome::Failed;
    work.stage = UndoWork::Rights;
    bool parts = false;
    bool products = false;
    for (const CDBRecord_PurchaseReceipt &receipt : std::as_const(receipts)) {
        if (receipt.ID != receiptId)
            continue;
        for (const CDBRecord_PurchaseReceiptLine &line : receipt.Lines)
            (line.IsProduct ? products : parts) = true;
    }
    if (stockRightsRefused(context, parts, products, error))
        return Outcome::Refused;
    work.stage = UndoWork::Engine;
    return checkedWriteOutcome(CDBAccess_PurchaseReceipts::Undo(db, orderId, receiptId, context.caller.userName,
                                                                UtcNowMilliseconds(), work.message, error));
}

CommandRoute<UndoWork> undoCommand()
{
    CommandRoute<UndoWork> route;
    route.execute = undo;
    route.answers = [](const RouteContext &context, const UndoWork &work) {
        const QString &orderId = context.argument(0);
        switch (work.stage) {
        case UndoWork::History:
            return historyAnswers(orderId);
        case UndoWork::Rights:
            return OutcomeAnswers().onErrorText(Outcome::Refused, 403);
        case UndoWork::Engine:
            break;
        }
        return OutcomeAnswers(lcPurchase, QStringLiteral("taking a delivery of purchase order %1 back").arg(orderId),
                              PurchaseNothingChanged)
            .on(Outcome::NotFound, 404, noSuchOrder(orderId))
            .onErrorText(Outcome::Refused, 409);
    };
    route.done = [](const RouteContext &context, UndoWork &work) {
        CDBRecord_PurchaseOrder order;
        QString error;
        CDBAccess_PurchaseOrders::Get(context.database(), context.argument(0), order, error);
        return HttpResponse(
            QJsonObject{{QStringLiteral("message"), work.message}, {QStringLiteral("status"), order.Status}});
    };
    return route;
}

HttpResponse getReceipts(const RouteContext &context)
{
    const QString &orderId = context.argument();
    QList<CDBRecord_PurchaseReceipt> receipts;
    QString error;
    const bool read = CDBAccess_PurchaseReceipts::History(context.database(), orderId, receipts, error);
    if (GuardAnswer failed = answerOutcome(read ? Outcome::Done : Outcome::Failed, error, historyAnswers(orderId)))
        return std::move(*failed);
    QJsonArray list;
    for (const CDBRecord_PurchaseReceipt &receipt : std::as_const(receipts))
        list.append(receipt.ToJson());
    return HttpResponse(QJsonObject{{QStringLiteral("orderId"), orderId}, {QStringLiteral("receipts"), list}});
}

// The reorder list of a large catalogue takes seconds to read, sort and write: it is made in
// slices from a state of its own, and other requests are answered between them. It is the same
// for everybody who may see it: those who ask at the same state share it.
HttpResponse getReorderList(const RouteContext &context)
{
    static const SharedAnswer list{KeptAnswerKey::ReorderList, ReorderListTables()};
    return sharedSnapshotSlices<BodySlices<CReorderListWriter>>(
        context, list,
        OutcomeAnswers(lcPurchase, QStringLiteral("working out the reorder list"),
                       QStringLiteral("The stock could not be read.")),
        jsonBody<CReorderListWriter>);
}

// Drafting purchase orders from the reorder list, for the parts the body names or for all.
struct DraftWork : ReorderDraftBody
{
    ReorderDraftOutcome outcome;
    bool wholeList = false; // no part named: drafted from the whole list, made in slices
};

OutcomeAnswers draftAnswers()
{
    return OutcomeAnswers(lcPurchase, QStringLiteral("making purchase orders from the reorder list"),
                          QStringLiteral("The purchase orders could not be made."))
        .onErrorText(Outcome::Refused, 409);
}

Outcome draftOutcome(int result)
{
    return outcomeOf(result,
                     {{ReorderDraftResult::Made, Outcome::Done}, {ReorderDraftResult::NothingMade, Outcome::Refused}});
}

HttpResponse draftMade(const QString &userName, const ReorderDraftOutcome &outcome)
{
    qCInfo(lcPurchase).noquote() << QStringLiteral("%1 made %2 purchase order(s) from the reorder list")
                                        .arg(userName.isEmpty() ? QStringLiteral("somebody") : userName)
                                        .arg(outcome.orders.size());
    return HttpResponse(ReorderDraftOutcomeToJson(outcome), HttpResponse::StatusCode::Created);
}

// The rows of the whole reorder list that have something to order (those a draft takes), read and sorted a step at a
// time over a snapshot, with the versions of the tables the list reads in that state.
class ReorderRowsWork
{
public:
    explicit ReorderRowsWork(IDatabaseConnection &db) : db(db), list(db) { }
    bool Step(int ms, QString &error)
    {
        if (!versionsRead) {
            versionsRead = true;
            if (!ReadTableVersions(db, ReorderListTables(), versions))
                versions.clear(); // none to compare: the draft is then worked out at once
        }
        // The rows are taken a step at a time too: a hundred thousand parts' at once took 0.1 s.
        if (!list.RowsDone())
            return list.StepRows(ms, error);
        taken = list.TakeRowsFor(ms, rows, true);
        return true;
    }
    bool Done() const { return taken; }

    QList<ReorderListRow> rows;
    QList<qint64> versions;

private:
    IDatabaseConnection &db;
    CReorderListWriter list;
    bool versionsRead = false;
    bool taken = false;
};

// Drafting from the whole list: the list of a large catalogue takes seconds to read and sort,
// so it is made in slices over a snapshot (through SlicedMakings, as the list's own answer);
// then, in one turn, the orders are written on the main connection from its rows when nothing
// the list reads was written meanwhile (the versions of its tables are those of the snapshot),
// and it is made again from a new snapshot when something was. After Tries makings overtaken
// by writes, the draft is worked out and written at once, as a draft of every part always was.
class WholeListDraft : public SlicedAnswer
{
public:
    static constexpr int Tries = 3;

    WholeListDraft(ApiServer &api, QString userName) : api(api), userName(std::move(userName)) { }

    bool next() override
    {
        if (answer)
            return true;
        if (std::exchange(rowsMade, false)) {
            draft();
            return bool(answer);
        }
        if (!making && !begin())
            return true;
        if (!making->next())
            return false;
        HttpResponse made = std::exchange(making, nullptr)->take();
        if (made.status() != int(HttpResponse::StatusCode::Ok)) {
            answer = std::move(made); // the list could not be made: its failure's answer
            return true;
        }
        // The orders are written in a turn of their own: the list's last slice had its time.
        rowsMade = true;
        return false;
    }
    HttpResponse take() override { return std::move(*answer); }
    bool holdsWrites() const override { return making && making->holdsWrites(); }

private:
    // The list made again, from a snapshot taken when its turn comes; false with the answer
    // when none can be had.
    bool begin()
    {
        work = std::make_shared<std::shared_ptr<ReorderRowsWork>>();
        const auto into = work;
        HttpResponse response = api.slicedMakings().answer(
            SharedAnswer(), [into](std::shared_ptr<CReadSnapshot> snapshot) -> std::shared_ptr<SlicedAnswer> {
                auto slices = std::make_shared<BodySlices<ReorderRowsWork>>(
                    std::move(snapshot),
                    OutcomeAnswers(lcPurchase, QStringLiteral("working out the reorder list"),
                                   QStringLiteral("The stock could not be read.")),
                    [](ReorderRowsWork &) { return HttpResponse(); });
                *into = std::shared_ptr<ReorderRowsWork>(slices, &slices->work());
                return slices;
            });
        if (!response.slices()) {
            answer = std::move(response);
            return false;
        }
        making = response.takeSlices();
        ++tries;
        return true;
    }

    void draft()
    {
        if (GuardAnswer refused = api.requireDatabase()) {
            answer = std::move(*refused);
            return;
        }
        IDatabaseConnection &db = *api.databaseConnection();
        ReorderRowsWork &made = **work;
        QList<qint64> now;
        const bool current =
            !made.versions.isEmpty() && ReadTableVersions(db, ReorderListTables(), now) && now == made.versions;
        if (!current && !made.versions.isEmpty() && tries < Tries) {
            begin(); // a write overtook it: made again (or answered when that cannot be)
            return;
        }
        ReorderDraftOutcome outcome;
        QString error;
        const int result = current ? DraftPurchaseOrdersFromRows(db, made.rows, {}, UtcNowSeconds(), outcome, error)
                                   : DraftPurchaseOrdersFromReorderList(db, {}, UtcNowSeconds(), outcome, error);
        if (GuardAnswer failed = answerOutcome(draftOutcome(result), error, draftAnswers()))
            answer = std::move(*failed);
        else
            answer = draftMade(userName, outcome);
    }

    ApiServer &api;
    QString userName;
    int tries = 0;
    bool rowsMade = false; // the list's rows are made: the next turn writes the orders
    std::shared_ptr<SlicedAnswer> making;
    // What the making now under way works on, once its turn has come.
    std::shared_ptr<std::shared_ptr<ReorderRowsWork>> work;
    std::optional<HttpResponse> answer;
};

CommandRoute<DraftWork> draftCommand()
{
    CommandRoute<DraftWork> route;
    route.body = [](const RouteContext &context, DraftWork &work) {
        return readBodyFields(ReorderDraftBodyFields(), context, work);
    };
    route.execute = [](const RouteContext &context, DraftWork &work, QString &error) {
        work.wholeList = work.Parts.isEmpty();
        if (work.wholeList)
            return Outcome::Done; // made in slices by the answer
        return draftOutcome(
            DraftPurchaseOrdersFromReorderList(context.database(), work.Parts, UtcNowSeconds(), work.outcome, error));
    };
    route.answers = [](const RouteContext &, const DraftWork &) { return draftAnswers(); };
    route.done = [](const RouteContext &context, DraftWork &work) {
        if (work.wholeList)
            return HttpResponse::sliced(std::make_shared<WholeListDraft>(context.api, context.caller.userName));
        return draftMade(context.caller.userName, work.outcome);
    };
    return route;
}

} // namespace

// The routes of server/sales/purchaseroutes.h, in their order.
void ApiServer::registerPurchaseRoutes()
{
    const QString base = QStringLiteral("/api/purchase-orders/<arg>/");
    const RouteAccess view = RouteAccess::right(RightsArea::PurchaseOrders, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(RightsArea::PurchaseOrders, PermissionVerb::Change);
    addRoute(base + QStringLiteral("receipts"), HttpMethod::Get, view.withDatabase(), getReceipts);
    addCommand(*this, base + QStringLiteral("receipts/<arg>/undo"), HttpMethod::Post,
               change
                   .andRightWhen(RightsArea::PartInventory, PermissionVerb::Change,
                                 QStringLiteral("when the delivery holds a part's line, or is not found"))
                   .andRightWhen(RightsArea::Products, PermissionVerb::Change,
                                 QStringLiteral("when the delivery holds a product's line")),
               undoCommand());
    addRoute(base + QStringLiteral("summary"), HttpMethod::Get, view.withDatabase(),
             [](const RouteContext &context) { return summaryAnswer(context.database(), context.argument()); });
    const RouteAccess stockViews = RouteAccess::right(RightsArea::Parts, PermissionVerb::Read)
                                       .andRight(RightsArea::PartInventory, PermissionVerb::Read);
    addCommand(*this, QStringLiteral("/api/reorder-list/purchase-orders"), HttpMethod::Post,
               RouteAccess::right(RightsArea::PurchaseOrders, PermissionVerb::Add)
                   .andRight(RightsArea::Parts, PermissionVerb::Read)
                   .andRight(RightsArea::PartInventory, PermissionVerb::Read)
                   .withBodyUnlessBlank()
                   .readingBody(bodyKeysOf(ReorderDraftBodyFields())),
               draftCommand());
    addRoute(QStringLiteral("/api/reorder-list"), HttpMethod::Get, stockViews.withDatabase(), getReorderList);
    const QList<QPair<QString, PurchaseStep>> steps = {{QStringLiteral("place"), PurchaseStep::Place},
                                                       {QStringLiteral("reopen"), PurchaseStep::Reopen},
                                                       {QStringLiteral("receive"), PurchaseStep::Receive},
                                                       {QStringLiteral("close"), PurchaseStep::Close}};
    const RouteAccess receive =
        change
            .andRightWhen(RightsArea::PartInventory, PermissionVerb::Change,
                          QStringLiteral("when a line sent is a part's, or none is a line of the order"))
            .andRightWhen(RightsArea::Products, PermissionVerb::Change,
                          QStringLiteral("when a line sent is a product's"))
            .withBody()
            .readingBody(bodyKeysOf(PurchaseDeliveryKeys()));
    for (const auto &[word, step] : steps) {
        // Only receive reads its body; the others take whatever is sent as nothing.
        addCommand(*this, base + word, HttpMethod::Post, step == PurchaseStep::Receive ? receive : change,
                   stepCommand(step, word));
    }
}
