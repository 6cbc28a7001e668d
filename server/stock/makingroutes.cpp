#include "server/stock/makingroutes.h"

#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/catalogue/product.h"
#include "server/db/fieldtable.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/stock/lotfields.h"
#include "server/stock/making.h"
#include "server/stock/productstockroutes.h"
#include "server/stock/promotion.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcMaking, "vellart.making")

namespace {

const QString MakingKeyQuantity = QStringLiteral("quantity");
const QString KeyMoveStock = QStringLiteral("moveStock");
const QString KeyVariantId = QStringLiteral("variantId");
const QString KeyMessage = QStringLiteral("message");
const QString KeyFilter = QStringLiteral("filter");
const QString KeyMoved = QStringLiteral("moved");

// The answers of a making step: missing records 404 and refusals 409, each with the
// operation's sentence; anything else is logged with what was being done.
OutcomeAnswers makingAnswers(const QString &doing)
{
    return OutcomeAnswers(lcMaking, doing, QStringLiteral("That could not be done; nothing was changed."))
        .onErrorText(Outcome::NotFound, 404)
        .onErrorText(Outcome::Refused, 409);
}

// Moving stock changes part lots and product lots besides adding products.
GuardAnswer moveStockRights(const RouteContext &context, bool moveStock)
{
    if (!moveStock)
        return std::nullopt;
    if (GuardAnswer refused = context.permitWhen(RightsArea::PartInventory))
        return refused;
    return context.permitWhen(RightsArea::Products);
}

// Making pieces of a product: how many, where they go (texts whatever the body holds,
// trimmed) and of which variant.
struct MakeBody
{
    int Count = 0;
    QString Location1;
    QString Location2;
    QString Location3;
    QString Location4;
    QString VariantID;

    QStringList Locations() const { return {Location1, Location2, Location3, Location4}; }
};

const CDBFieldTable<MakeBody> &MakeFields()
{
    static const CDBFieldTable<MakeBody> table({
        BodyNumber(MakingKeyQuantity, &MakeBody::Count)
            .Refusing(QStringLiteral("How many are made must be a whole number.")),
        BodyText(LocationKey(0), &MakeBody::Location1).Loosely().Trimmed(),
        BodyText(LocationKey(1), &MakeBody::Location2).Loosely().Trimmed(),
        BodyText(LocationKey(2), &MakeBody::Location3).Loosely().Trimmed(),
        BodyText(LocationKey(3), &MakeBody::Location4).Loosely().Trimmed(),
        BodyText(KeyVariantId, &MakeBody::VariantID).Loosely().Trimmed(),
    });
    return table;
}

struct TakeApartBody
{
    int Count = 0;
};

const CDBFieldTable<TakeApartBody> &TakeApartFields()
{
    static const CDBFieldTable<TakeApartBody> table({
        BodyNumber(MakingKeyQuantity, &TakeApartBody::Count)
            .Refusing(QStringLiteral("How many are taken apart must be a whole number.")),
    });
    return table;
}

// Making products of parts: whether their stock moves (only true moves it), and which parts,
// each once, or the variant of one part's product (a text whatever the body holds).
struct PromotionBody
{
    bool MoveStock = false;
    QStringList Parts;
    QString Variant;
};

const CDBFieldTable<PromotionBody> &PromotionFields()
{
    static const CDBFieldTable<PromotionBody> table({
        BodyFlag(KeyMoveStock, &PromotionBody::MoveStock).Loosely(),
        BodyTexts(QStringLiteral("parts"), &PromotionBody::Parts).Loosely().Distinct(),
    });
    return table;
}

const CDBFieldTable<PromotionBody> &PromotePartFields()
{
    static const CDBFieldTable<PromotionBody> table({
        BodyFlag(KeyMoveStock, &PromotionBody::MoveStock).Loosely(),
        BodyText(QStringLiteral("variant"), &PromotionBody::Variant).Loosely(),
    });
    return table;
}

// A bill of thousands of parts read for the first time (their names and lots from pages spread
// over the file, or on PostgreSQL statements planned for the first time) held the one thread
// for a hundred ms and more: what making a product takes is made in slices from a state of its
// own, other requests answered between them. It is the same for everybody who may see it: those
// who ask at the same state share it, and it is kept per version of what it reads.
HttpResponse getMakeNeeds(const RouteContext &context)
{
    const QString product = context.argument();
    // Absent asks for one piece; a quantity that is no number for none.
    const qint64 quantity =
        context.hasQuery(MakingKeyQuantity) ? context.query(MakingKeyQuantity).toLongLong(nullptr, 10) : 1;
    const int count = int(qBound(qint64(0), quantity, qint64(MakingLimits::MaxPieces)));
    const OutcomeAnswers answers = makingAnswers(QStringLiteral("reading what product %1 takes").arg(product));
    return sharedSnapshotSlices<BodySlices<CMakeNeedsWriter>>(
        context,
        SharedAnswer{KeptAnswerKey::Of(KeptAnswerKey::MakeNeeds, {product, QString::number(quantity)}),
                     CDBAccess_ProductInventory::MakeNeedsTables()},
        answers,
        [answers](CMakeNeedsWriter &needs) -> HttpResponse {
            if (GuardAnswer refused = answerOutcome(checkedWriteOutcome(needs.Result()), needs.Refusal(), answers))
                return std::move(*refused);
            return jsonBody(needs);
        },
        product, count, quantity);
}

struct MakeWork : MakeBody
{
    CDBRecord_ProductInventory lot;
    bool costTooLarge = false;
};

CommandRoute<MakeWork> makeCommand()
{
    CommandRoute<MakeWork> route;
    route.body = [](const RouteContext &context, MakeWork &work) {
        return readBodyFields(MakeFields(), context, work);
    };
    route.execute = [](const RouteContext &context, MakeWork &work, QString &error) {
        return checkedWriteOutcome(CDBAccess_ProductInventory::Make(context.database(), context.argument(), work.Count,
                                                                    work.Locations(), context.caller.userName,
                                                                    UtcNowMilliseconds(), work.lot, error,
                                                                    work.VariantID, &work.costTooLarge));
    };
    route.answers = [](const RouteContext &context, const MakeWork &) {
        return makingAnswers(QStringLiteral("making product %1").arg(context.argument()));
    };
    route.done = [](const RouteContext &, MakeWork &work) {
        QJsonObject json = work.lot.ToJson();
        QString message = QStringLiteral("%1 made, at %2 each.").arg(work.Count).arg(work.lot.UnitCost);
        if (work.costTooLarge)
            message = QStringLiteral("%1 made. What they cost is not known: it is too large to count.").arg(work.Count);
        else if (work.lot.UnitCost.isEmpty())
            message = QStringLiteral("%1 made. What they cost is not known: a part's cost is not.").arg(work.Count);
        json.insert(KeyMessage, message);
        return HttpResponse(json, HttpResponse::StatusCode::Created);
    };
    return route;
}

struct TakeApartWork : TakeApartBody
{
    TakeApartResult taken;
    CDBRecord_ProductInventory lot;
};

CommandRoute<TakeApartWork> takeApartCommand()
{
    CommandRoute<TakeApartWork> route;
    route.body = [](const RouteContext &context, TakeApartWork &work) {
        return readBodyFields(TakeApartFields(), context, work);
    };
    route.execute = [](const RouteContext &context, TakeApartWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        const QString &lotId = context.argument();
        const int result = CDBAccess_ProductInventory::TakeApart(db, lotId, work.Count, context.caller.userName,
                                                                 UtcNowMilliseconds(), work.taken, error);
        if (result == CheckedWrite::Done) {
            QString unread;
            CDBAccess_ProductInventory::GetLot(db, lotId, work.lot, unread);
        }
        return checkedWriteOutcome(result);
    };
    route.answers = [](const RouteContext &context, const TakeApartWork &) {
        return makingAnswers(QStringLiteral("taking product lot %1 apart").arg(context.argument()));
    };
    route.done = [](const RouteContext &, TakeApartWork &work) {
        return HttpResponse(QJsonObject{{QStringLiteral("lot"), work.lot.ToJson()},
                                        {QStringLiteral("back"), QJsonArray::fromStringList(work.taken.Back)},
                                        {KeyMessage, work.taken.Message()}});
    };
    return route;
}

// The parts a promotion filter matches, kept without their free stock.
struct KeptPromotionMatches
{
    bool valid = false;
    QList<PromotionCandidate> rows;
    unsigned int total = 0;
};

OutcomeAnswers candidatesNotReadAnswers()
{
    return OutcomeAnswers(lcMaking, QStringLiteral("reading the parts that can be made products"),
                          QStringLiteral("The parts could not be read."));
}

// The answer of the parts matches holds (kept as they are in keptMatches, when given), with their
// free stock read on db; kept as the answer of its filter.
HttpResponse candidatesAnswer(IDatabaseConnection &db, const QString &filter, const KeptPromotionMatches &matches,
                              CKeptAnswer &kept, CKeptAnswer *keptMatches)
{
    if (keptMatches) {
        qsizetype bytes = 0;
        for (const PromotionCandidate &candidate : std::as_const(matches.rows))
            bytes += 96
                     + 2
                           * (candidate.ID.size() + candidate.Name.size() + candidate.PartNumber.size()
                              + candidate.Unit.size());
        keptMatches->Keep(QVariant::fromValue(matches), bytes);
    }
    QList<PromotionCandidate> candidates = matches.rows;
    QString error;
    if (!CDBAccess_ProductInventory::AddPromotionFreeStock(db, candidates, error))
        return std::move(*answerOutcome(Outcome::Failed, error, candidatesNotReadAnswers()));
    QJsonArray rows;
    for (const PromotionCandidate &candidate : candidates)
        rows.append(candidate.ToJson());
    HttpResponse answer(QJsonObject{{QStringLiteral("filter"), filter},
                                    {QStringLiteral("candidates"), rows},
                                    {QStringLiteral("total"), qint64(matches.total)}});
    kept.Keep(answer.data(), answer.data().size());
    return answer;
}

QString candidatesKey(const QString &filter)
{
    return KeptAnswerKey::Of(KeptAnswerKey::PromotionCandidates, {filter});
}

QString matchesKey(const QString &filter)
{
    return KeptAnswerKey::Of(KeptAnswerKey::PromotionMatches, {filter});
}

// The parts a filter matches, made in slices over a state of their own.
struct PromotionMatchWork : CPromotionMatchSlices
{
    PromotionMatchWork(IDatabaseConnection &db, const QString &filter)
        : CPromotionMatchSlices(db, filter), db(db), filter(filter)
    { }
    HttpResponse Answer()
    {
        CKeptAnswer kept(db, candidatesKey(filter), CDBAccess_ProductInventory::PromotionCandidatesTables());
        CKeptAnswer keptMatches(db, matchesKey(filter), CDBAccess_ProductInventory::PromotionMatchesTables());
        return candidatesAnswer(db, filter, KeptPromotionMatches{true, Rows, Total}, kept, &keptMatches);
    }

    IDatabaseConnection &db;
    const QString filter;
};

HttpResponse getPromotionCandidates(const RouteContext &context)
{
    const QString filter = context.query(KeyFilter);
    const QString refusal = PromotionFilterRefusal(filter);
    if (!refusal.isEmpty())
        return errorResponse(400, refusal);
    IDatabaseConnection &db = context.database();
    // Read over every part: kept per version of the parts, their lots and the products.
    CKeptAnswer kept(db, candidatesKey(filter), CDBAccess_ProductInventory::PromotionCandidatesTables());
    const QVariant known = kept.Kept();
    if (known.isValid())
        return HttpResponse(QByteArrayLiteral("application/json"), known.toByteArray());
    // The matching itself reads every part once; it is kept through the writes that leave the
    // parts' names and the products as they were (a stock movement, which changes the parts'
    // average costs and their lots), and only the free stock of the rows answered is read again.
    CKeptAnswer keptMatches(db, matchesKey(filter), CDBAccess_ProductInventory::PromotionMatchesTables());
    KeptPromotionMatches matches = keptMatches.Kept().value<KeptPromotionMatches>();
    if (matches.valid)
        return candidatesAnswer(db, filter, matches, kept, nullptr);
    // After one part's change (a rename) the matches kept before are brought up to date with
    // that part alone.
    QVariant before;
    QString partId;
    QVariantList oldRow;
    if (keptMatches.KeptBeforeOneRow(PartNamesVersion, before, partId, oldRow)) {
        matches = before.value<KeptPromotionMatches>();
        QString unpatched;
        matches.valid = matches.valid
                        && CDBAccess_ProductInventory::PatchPromotionMatches(db, filter, partId, oldRow, matches.rows,
                                                                             matches.total, unpatched);
        if (matches.valid)
            return candidatesAnswer(db, filter, matches, kept, &keptMatches);
    }
    // The whole matching reads every part, or on SQLite every match of the parts' index: where
    // its count and its page may take longer than a turn may, it walks them in slices over a
    // state of its own.
    if (CPromotionMatchSlices::Needed(db, filter))
        return snapshotSlices<BodySlices<PromotionMatchWork>>(
            context, candidatesNotReadAnswers(), [](PromotionMatchWork &work) { return work.Answer(); }, filter);
    QString error;
    if (!CDBAccess_ProductInventory::PromotionMatches(db, filter, matches.rows, matches.total, error))
        return std::move(*answerOutcome(Outcome::Failed, error, candidatesNotReadAnswers()));
    matches.valid = true;
    return candidatesAnswer(db, filter, matches, kept, &keptMatches);
}

// Making products of parts, of several named in the body or of the one the path names: the
// same body step (its fields, then the rights moving stock takes) and the same answers.
struct PromotionWork : PromotionBody
{
    PromotionBatchResult batch; // of several parts
    PromotionResult made;       // of one part
    CDBRecord_Product product;  // of one part
};

CommandRoute<PromotionWork> promotionCommand(bool onePart)
{
    CommandRoute<PromotionWork> route;
    route.body = [onePart](const RouteContext &context, PromotionWork &work) {
        if (GuardAnswer refused = readBodyFields(onePart ? PromotePartFields() : PromotionFields(), context, work))
            return refused;
        return moveStockRights(context, work.MoveStock);
    };
    route.execute = [onePart](const RouteContext &context, PromotionWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        if (!onePart)
            return checkedWriteOutcome(
                CDBAccess_ProductInventory::PromoteParts(db, work.Parts, work.MoveStock, context.caller.userName,
                                                         UtcNowMilliseconds(), work.batch, error));
        const int result =
            CDBAccess_ProductInventory::PromotePart(db, context.argument(), work.MoveStock, context.caller.userName,
                                                    UtcNowMilliseconds(), work.made, error, work.Variant);
        if (result == CheckedWrite::Done) {
            QString unread;
            CDBAccess_Products::Get(db, work.made.ProductID, work.product, unread);
        }
        return checkedWriteOutcome(result);
    };
    route.answers = [onePart](const RouteContext &context, const PromotionWork &work) {
        return makingAnswers(onePart ? QStringLiteral("making a product of part %1").arg(context.argument())
                                     : QStringLiteral("making products of %1 parts").arg(work.Parts.size()));
    };
    route.done = [onePart](const RouteContext &, PromotionWork &work) {
        if (onePart) {
            return HttpResponse(QJsonObject{{QStringLiteral("product"), work.product.ToJson()},
                                            {KeyMoved, work.made.Moved},
                                            {QStringLiteral("lots"), work.made.Lots},
                                            {KeyMessage, work.made.Message()}},
                                HttpResponse::StatusCode::Created);
        }
        QJsonArray products;
        int moved = 0;
        for (const PromotionResult &made : work.batch.Results) {
            products.append(QJsonObject{{QStringLiteral("id"), made.ProductID},
                                        {QStringLiteral("name"), made.ProductName},
                                        {KeyMoved, made.Moved}});
            moved += made.Moved;
        }
        return HttpResponse(QJsonObject{{QStringLiteral("products"), products},
                                        {QStringLiteral("made"), int(work.batch.Results.size())},
                                        {KeyMoved, moved},
                                        {KeyMessage, work.batch.Message()}},
                            HttpResponse::StatusCode::Created);
    };
    return route;
}

} // namespace

void registerMakingRoutes(ApiServer &api)
{
    using Method = HttpMethod;
    // Making and taking apart change part stock as well as product stock.
    const RouteAccess changeBoth = RouteAccess::right(RightsArea::Products, PermissionVerb::Change)
                                       .andRight(RightsArea::PartInventory, PermissionVerb::Change)
                                       .withBody();
    // Moving stock changes part lots and product lots besides adding products.
    const QString moving = QStringLiteral("when \"%1\" is true").arg(KeyMoveStock);
    const RouteAccess promote = RouteAccess::right(RightsArea::Products, PermissionVerb::Add)
                                    .andRight(RightsArea::Parts, PermissionVerb::Read)
                                    .andRightWhen(RightsArea::PartInventory, PermissionVerb::Change, moving)
                                    .andRightWhen(RightsArea::Products, PermissionVerb::Change, moving)
                                    .withBody();
    api.addRoute(QStringLiteral("/api/products/<arg>/make-needs"), Method::Get,
                 RouteAccess::right(RightsArea::Products, PermissionVerb::Read)
                     .readingQuery({{MakingKeyQuantity, QStringLiteral("whole number"),
                                     QStringLiteral("how many pieces; 1 when absent")}})
                     .withDatabase(),
                 getMakeNeeds);
    addCommand(api, QStringLiteral("/api/products/<arg>/make"), Method::Post,
               changeBoth.readingBody(bodyKeysOf(MakeFields())), makeCommand());
    addCommand(api, QStringLiteral("/api/product-inventory/<arg>/take-apart"), Method::Post,
               changeBoth.readingBody(bodyKeysOf(TakeApartFields())), takeApartCommand());
    api.addRoute(QStringLiteral("/api/part-promotion/candidates"), Method::Get,
                 RouteAccess::right(RightsArea::Parts, PermissionVerb::Read)
                     .andRight(RightsArea::Products, PermissionVerb::Read)
                     .readingQuery(
                         {{KeyFilter, QStringLiteral("text"), QStringLiteral("a pattern of the parts' names")}})
                     .withDatabase(),
                 getPromotionCandidates);
    addCommand(api, QStringLiteral("/api/part-promotion"), Method::Post,
               promote.readingBody(bodyKeysOf(PromotionFields())), promotionCommand(false));
    addCommand(api, QStringLiteral("/api/parts/<arg>/promote"), Method::Post,
               promote.readingBody(bodyKeysOf(PromotePartFields())), promotionCommand(true));
}
