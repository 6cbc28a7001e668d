/*
 * Registers the list, add, change and delete routes of the owned record types, and answers the
 * waste report of a year and the two used-in lookups itself. The rest are steps that the route
 * templates share because they do not depend on the record class: reading a list's owner, merging
 * a change and wording the answers. A database result first becomes an Outcome, and answerOutcome
 * or a route's answers then give the response for a failure. An add passes its state along in
 * OwnedAddState: the step reached and a rule's answer decide which response the caller gets.
 */
#include "server/records/ownedroutes.h"

#include "server/api/bodyslices.h"
#include "server/catalogue/component.h"
#include "server/catalogue/part.h"
#include "server/catalogue/productpart.h"
#include "server/db/rightsareas.h"
#include "server/machines/jobwastereport.h"
#include "server/records/ownedcollections.h"

namespace {

const QString OwnedKeyId = QStringLiteral("id");
const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString OwnedKeyDateAdded = QStringLiteral("dateAdded");
const QString OwnedKeyUnit = QStringLiteral("unit");
const QString KeyUsedIn = QStringLiteral("usedIn");

const QString ProductsNotRead = QStringLiteral("The products could not be read.");

// An empty list gives an empty array, so usedIn is present in the answer even when nothing holds
// the item.
QJsonArray usedInJson(const QList<CDBUsedInRow> &rows)
{
    QJsonArray array;
    for (const CDBUsedInRow &row : rows)
        array.append(UsedInRowToJson(row));
    return array;
}

// GET /api/products/<id>/used-in: the component lines that name the product, with the
// products that hold them.
HttpResponse productUsedIn(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    QString error;
    // Looked up first so that an unknown ID answers 404 instead of passing for a product that is
    // used nowhere.
    const Outcome found = dbOutcome(findOwner(db, QStringLiteral("products"), id, error));
    if (GuardAnswer refused =
            answerOutcome(found, error,
                          OutcomeAnswers(lcRecords, QStringLiteral("looking up product %1").arg(id), ProductsNotRead)
                              .on(Outcome::NotFound, 404, QStringLiteral("no product with ID %1").arg(id))))
        return std::move(*refused);
    QList<CDBUsedInRow> rows;
    const Outcome listed = dbOutcome(CDBAccess_ProductComponents::ListUsedIn(db, id, rows, error));
    // No NotFound case here: the product was found above, so a failure is one of reading the
    // lines.
    if (GuardAnswer failed =
            answerOutcome(listed, error,
                          OutcomeAnswers(lcRecords,
                                         QStringLiteral("listing the products that contain product %1").arg(id),
                                         ProductsNotRead)))
        return std::move(*failed);
    // Both used-in answers carry the keys unit and usedIn; for a product the unit is an empty
    // string.
    return HttpResponse(
        QJsonObject{{QStringLiteral("productId"), id}, {OwnedKeyUnit, QString()}, {KeyUsedIn, usedInJson(rows)}});
}

// GET /api/parts/<id>/used-in: the product-part lines that name the part, with the part's
// unit. It shows products, so it asks the right to view them as well as the part.
struct PartUsedInWork
{
    CDBRecord_Part part;
    QList<CDBUsedInRow> rows;
    // Set between the two reads of execute, so that answers can tell which of them an outcome came
    // from.
    bool partFound = false;
};

CommandRoute<PartUsedInWork> partUsedInCommand()
{
    CommandRoute<PartUsedInWork> route;
    route.execute = [](const RouteContext &context, PartUsedInWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        const Outcome found = dbOutcome(CDBAccess_Parts::Get(db, context.argument(), work.part, error));
        // Returns with partFound still false, which is what leads a missing part to the 404 below.
        if (found != Outcome::Done)
            return found;
        work.partFound = true;
        return dbOutcome(CDBAccess_ProductParts::ListUsedIn(db, context.argument(), work.rows, error));
    };
    route.answers = [](const RouteContext &context, const PartUsedInWork &work) {
        const QString &id = context.argument();
        // Without this split, a failure while listing the lines would be logged as a failed part
        // lookup.
        if (!work.partFound)
            return OutcomeAnswers(lcRecords, QStringLiteral("looking up part %1").arg(id), ProductsNotRead)
                .on(Outcome::NotFound, 404, QStringLiteral("no part with ID %1").arg(id));
        return OutcomeAnswers(lcRecords, QStringLiteral("listing the products that use part %1").arg(id),
                              ProductsNotRead);
    };
    // Works from what execute left in work: the unit comes from the part that the first read
    // filled in, the lines from the second.
    route.done = [](const RouteContext &context, PartUsedInWork &work) {
        return HttpResponse(QJsonObject{{QStringLiteral("partId"), context.argument()},
                                        {OwnedKeyUnit, work.part.Unit},
                                        {KeyUsedIn, usedInJson(work.rows)}});
    };
    return route;
}

const QString WasteYearItem = QStringLiteral("year");

// The answer of the waste of a year, once added up.
HttpResponse wasteReportAnswer(CWasteReportOfYear &report, int year)
{
    QString totalCost;
    // TakeRows also fills totalCost through its reference, so it has to run before the JSON object
    // is built.
    const QList<WasteReportRow> rows = report.TakeRows(totalCost);
    QJsonArray array;
    for (const WasteReportRow &row : rows)
        array.append(WasteReportToJson(row));
    return HttpResponse(QJsonObject{{QStringLiteral("year"), year},
                                    {QStringLiteral("totalCost"), totalCost},
                                    {QStringLiteral("rows"), array}});
}

// GET /api/waste-report?year=: the waste of a year by waste type and machine model, month by
// month. The year is read after the rights and the database.
HttpResponse wasteReport(const RouteContext &context)
{
    const QString text = context.query(WasteYearItem);
    bool whole = false;
    // A missing or non-numeric year leaves whole false: "2026" passes, while "" and "20x6" give 0
    // and are refused.
    const int year = text.toInt(&whole);
    // Both bounds are accepted: 1900 and 9998 pass, 1899 and 9999 answer 400.
    if (!whole || year < 1900 || year > 9998)
        return errorResponse(400, QStringLiteral("Say which year: ?year=2026."));
    // The waste of a busy year takes longer to add up than a request should hold the server's one
    // thread: it is made in slices from a state of its own, and other requests are answered
    // between them.
    return snapshotSlices<BodySlices<CWasteReportOfYear>>(
        context,
        OutcomeAnswers(lcRecords, QStringLiteral("the waste report of %1").arg(year),
                       QStringLiteral("The waste could not be read.")),
        [year](CWasteReportOfYear &report) { return wasteReportAnswer(report, year); }, year);
}

} // namespace

HttpResponse ruleResponse(const CRuleAnswer &answer)
{
    if (answer.IsError())
        return errorResponse(answer.Status, answer.Message);
    // An answer that is no error keeps the status the rule chose, so a rule that did the write
    // itself also decides its success code.
    return HttpResponse(answer.Body, HttpResponse::StatusCode(answer.Status));
}

// The closure holds its own copy of the rights and does not refer back to the caller. ListWriter
// keeps it as a member while a long list is written in slices.
CMayView mayViewOf(const ApiCaller &caller)
{
    return [rights = caller.rights](const QString &area) {
        return rights.Allows(area, static_cast<int>(PermissionVerb::Read));
    };
}

// Must be applied after bodyOver, as changeRecord does: insert replaces a key that is already
// there. With a stored ownerId of "A" and a body that sends "B", the merged record still says "A".
QJsonObject withKeptKeys(QJsonObject json, const QString &id, const QString &ownerTable, const QString &ownerId,
                         const QString &dateAdded)
{
    json.insert(OwnedKeyId, id);
    json.insert(KeyOwnerTable, ownerTable);
    json.insert(KeyOwnerId, ownerId);
    json.insert(OwnedKeyDateAdded, dateAdded);
    return json;
}

QString sayWhoseText(const QStringList &ownerTables)
{
    return QStringLiteral("Say whose they are: ?table=%1&key=<its ID>.").arg(ownerTables.join(QLatin1Char('|')));
}

// Merges the top level only: {"a":1,"b":2} under a body of {"b":3} gives {"a":1,"b":3}. A key the
// body leaves out keeps its stored value, and a nested object or array in the body replaces the
// stored one whole.
QJsonObject bodyOver(QJsonObject json, const QJsonObject &body)
{
    for (auto key = body.constBegin(); key != body.constEnd(); ++key)
        json.insert(key.key(), key.value());
    return json;
}

// The table is checked against ownerTables before the right is asked, so a wrong or missing table
// answers 400, and permit is only asked about a table the type accepts.
GuardAnswer readOwnedListOwner(const RouteContext &context, const QStringList &ownerTables, OwnedListOwner &owner)
{
    if (!readOwnerQuery(context, ownerTables, owner.table, owner.key))
        return errorResponse(400, sayWhoseText(ownerTables));
    return context.permit(owner.table);
}

OutcomeAnswers ownedListAnswers(const QString &singularName, const OwnedListOwner &owner)
{
    // Passing all the texts to one arg() call fills the places in a single pass, so an ID that
    // contains "%1" is not expanded again.
    return OutcomeAnswers(lcRecords,
                          QStringLiteral("listing the %1 records of %2 %3").arg(singularName, owner.table, owner.key),
                          QStringLiteral("The records could not be read."));
}

QString ownedNotStoredText(const QString &singularName)
{
    return QStringLiteral("The %1 could not be stored.").arg(singularName);
}

// Reads the step that addRecord sets before each stage, so the same outcome gets the wording of
// the stage that ended the add. A step set too late would report a failure under the stage before
// it.
OutcomeAnswers ownedAddAnswers(const QString &singularName, const OwnedAddState &work)
{
    const QString &name = singularName;
    switch (work.step) {
    case OwnedAddState::Owner:
        return OutcomeAnswers(lcRecords, QStringLiteral("looking up the owner of a new %1").arg(name),
                              ownedNotStoredText(name))
            .on(Outcome::NotFound, 404,
                QStringLiteral("There is no record %1 in %2 to give the %3 to.")
                    .arg(work.ownerId, work.ownerTable, name));
    case OwnedAddState::Rules:
        // Refused comes from ownedRuled, which has put the rule's message in the error text. The
        // status is the rule's own, such as 409, or 400 when no rule answer is held.
        return OutcomeAnswers().onErrorText(Outcome::Refused, work.ruled ? work.ruled->Status : 400);
    case OwnedAddState::Insert:
        break;
    }
    const QString &id = work.id;
    // A client may send its own ID, so the insert can meet one already in use; that answers 409.
    return OutcomeAnswers(lcRecords, QStringLiteral("adding %1 %2").arg(name, id), ownedNotStoredText(name))
        .on(Outcome::Exists, 409, QStringLiteral("There already is a record %1.").arg(id));
}

Outcome ownedRuled(OwnedAddState &work, CRuleResponse answer, QString &error)
{
    work.ruled = std::move(answer);
    if (!work.ruled->IsError())
        return Outcome::Done;
    error = work.ruled->Message;
    return Outcome::Refused;
}

// Used by loadPermitted, so a change and a delete give the same 404 for an unknown ID before a
// right is asked or a rule runs.
OutcomeAnswers ownedLoadAnswers(const QString &singularName, const QString &id)
{
    return OutcomeAnswers(lcRecords, QStringLiteral("loading %1 %2").arg(singularName, id),
                          QStringLiteral("The %1 could not be read.").arg(singularName))
        .on(Outcome::NotFound, 404, QStringLiteral("There is no %1 %2.").arg(singularName, id));
}

OutcomeAnswers ownedChangeAnswers(const QString &singularName, const QString &id)
{
    return OutcomeAnswers(lcRecords, QStringLiteral("changing %1 %2").arg(singularName, id),
                          ownedNotStoredText(singularName));
}

// Has no NotFound case, because the record was already loaded when the delete is tried.
OutcomeAnswers ownedDeleteAnswers(const QString &singularName, const QString &id)
{
    return OutcomeAnswers(lcRecords, QStringLiteral("deleting %1 %2").arg(singularName, id),
                          QStringLiteral("The %1 could not be deleted.").arg(singularName));
}

template <typename R, typename A>
void ApiServer::registerOwnedRoutes(const QString &path, const QString &jsonKey, const QString &singularName)
{
    // The route handlers hold this one shared object, which keeps the texts and hooks alive for as
    // long as a handler exists.
    OwnedRoutes<R, A>::addTo(*this, path,
                             std::make_shared<const OwnedRoutes<R, A>>(jsonKey, singularName, OwnedHooks<R>()));
}

void ApiServer::registerContactRoutes()
{
    // The collection argument serves only for its type: decltype yields the record and access
    // classes, so each call sets up the routes of one owned type.
    forEachOwnedCollection([this](auto collection, const COwnedCollectionTexts &texts) {
        using Collection = decltype(collection);
        registerOwnedRoutes<typename Collection::Record, typename Collection::Access>(texts.Path, texts.JsonKey,
                                                                                      texts.SingularName);
    });
    // Both rights are required. The query item is declared here, but wasteReport itself checks the
    // range of the year.
    addRoute(QStringLiteral("/api/waste-report"), HttpMethod::Get,
             RouteAccess::right(RightsArea::WasteTypes, PermissionVerb::Read)
                 .andRight(RightsArea::Assemblies, PermissionVerb::Read)
                 .readingQuery({{WasteYearItem, QStringLiteral("whole number"), QStringLiteral("the year; required")}})
                 .withDatabase(),
             GuardedHandler(wasteReport));
    addRoute(QStringLiteral("/api/products/<arg>/used-in"), HttpMethod::Get,
             RouteAccess::right(RightsArea::Products, PermissionVerb::Read).withDatabase(),
             GuardedHandler(productUsedIn));
    addCommand(*this, QStringLiteral("/api/parts/<arg>/used-in"), HttpMethod::Get,
               RouteAccess::right(RightsArea::Parts, PermissionVerb::Read)
                   .andRight(RightsArea::Products, PermissionVerb::Read),
               partUsedInCommand());
}
