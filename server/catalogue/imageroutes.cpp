/*
 * Answers the requests under /api/images: lists, icons, and reading, adding, changing and deleting
 * one picture. Handlers for a stored picture start with loadImage, which finds the record and asks
 * for the caller's rights on its owner before anything is sent or changed. Icons and uploads are
 * commands whose steps share a work record: body reads, checks and asks for rights, execute uses
 * the database, and answers or done shapes the response. registerImageRoutes ties each of them to
 * its path, method, rights and body.
 */
#include "server/catalogue/imageroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/image.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/config/serverconfig.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

// Records per icons request.
constexpr int MaxIconKeys = 500;
// Pictures per list.
constexpr int ImageMaxListed = 1000;

const QString SayWhoseIcons = QStringLiteral("Say whose icons: { \"table\": \"parts\" (or products, "
                                             "assemblyTemplates, assemblies), \"keys\": [ IDs ] }.");

// Whose icons: a collection that has them (a text whatever the body holds) and a list of its
// records' keys, each once.
struct IconsBody
{
    QString Table;
    QStringList Keys;
};

// The comparison is exact: "parts" passes, while "Parts" is answered with SayWhoseIcons.
bool HasIcons(const QString &table, const QString &, int, QString &error)
{
    if (CDBRecord_Image::IconOwnerTables().contains(table))
        return true;
    error = SayWhoseIcons;
    return false;
}

// Used twice: iconsCommand reads the body with it and the route takes its list of body keys from
// it, so the two stay in step.
const CDBFieldTable<IconsBody> &IconsFields()
{
    static const CDBFieldTable<IconsBody> table({
        BodyText(QStringLiteral("table"), &IconsBody::Table).Loosely().TestedBy(&HasIcons),
        BodyTexts(QStringLiteral("keys"), &IconsBody::Keys).Loosely().Distinct().Refusing(SayWhoseIcons),
    });
    return table;
}

// Shared by putImage, which reads the changes with it, and by the route's list of body keys.
const CDBFieldTable<CDBRecord_Image> &ImageChangeFields()
{
    static const CDBFieldTable<CDBRecord_Image> table = attachmentChangeFields<CDBRecord_Image>(false);
    return table;
}

QString noSuchImage(const QString &id)
{
    return QStringLiteral("There is no image %1.").arg(id);
}

HttpResponse imageCreated(const QJsonObject &json)
{
    return HttpResponse(json, HttpResponse::StatusCode::Created);
}

const QString ImageNotStored = QStringLiteral("The image could not be stored.");

// Loads the picture of the path, once the caller may see or change it by the rights of
// imagePermissionArea: 404 when there is none, 500 (after the warning) when it cannot be read.
GuardAnswer loadImage(const RouteContext &context, bool withData, CDBRecord_Image &image)
{
    const QString &id = context.argument();
    QString error;
    const Outcome found = dbOutcome(CDBAccess_Images::Get(context.database(), id, withData, image, error));
    // A set GuardAnswer holds the response that ends the request; an empty one lets the handler go
    // on.
    if (GuardAnswer refused = answerOutcome(found, error,
                                            OutcomeAnswers(lcApi, QStringLiteral("loading image %1").arg(id),
                                                           QStringLiteral("The image could not be read."))
                                                .on(Outcome::NotFound, 404, noSuchImage(id))))
        return refused;
    // Asked after the read because only the stored record tells which owner table, and so which
    // area, applies. When this refuses, image is already filled, so callers must return before
    // using it.
    return context.permit(imagePermissionArea(image.OwnerTable));
}

} // namespace

// Base64 writes 3 bytes as 4 characters, and 262144 bytes are added for the rest of the body; the
// largest thumbnail takes 136536 of them. A limit of 3000000 gives 4262144. The sum is done in 64
// bits: 1800000000 gives 2400262144, which is cut to 2147483647 so that the route's cast to int
// keeps the value.
qint64 imageUploadBodyBytes(int maxImageBytes)
{
    return std::min<qint64>(qint64(maxImageBytes / 3) * 4 + 262144, std::numeric_limits<int>::max());
}

// Handlers and registration both take the area from here. They must agree, or a route would be
// registered for other rights than its handler asks for. The icons command goes by the table name
// itself.
QString imagePermissionArea(const QString &ownerTable)
{
    return ApiServer::rightsAreaOf(ownerTable);
}

namespace {

// Thumbnails of several records of one collection.
struct IconsWork : IconsBody
{
    // Filled by execute and turned into the answer by done.
    QHash<QString, QByteArray> thumbnails;
};

CommandRoute<IconsWork> iconsCommand()
{
    CommandRoute<IconsWork> route;
    route.body = [](const RouteContext &context, IconsWork &work) -> GuardAnswer {
        if (GuardAnswer refused = readBodyFields(IconsFields(), context, work))
            return refused;
        // HasIcons has already limited Table to the collections whose rights the route is
        // registered with.
        return context.permit(work.Table);
    };
    route.execute = [](const RouteContext &context, IconsWork &work, QString &error) {
        // 500 keys pass; 501 are refused before a statement is run. ThumbnailsOfOwners takes 100
        // at a time, so a table with pictures of its own costs at most 5 statements.
        if (work.Keys.size() > MaxIconKeys) {
            error = QStringLiteral("At most %1 records at a time.").arg(MaxIconKeys);
            return Outcome::Refused;
        }
        return dbOutcome(
            CDBAccess_Images::ThumbnailsOfOwners(context.database(), work.Table, work.Keys, work.thumbnails, error));
    };
    // The text that execute sets for too many records reaches the caller with a 400; a failed read
    // is answered with the general sentence.
    route.answers = [](const RouteContext &, const IconsWork &work) {
        return OutcomeAnswers(lcApi, QStringLiteral("reading the icons of %1").arg(work.Table),
                              QStringLiteral("The pictures could not be read."))
            .onErrorText(Outcome::Refused, 400);
    };
    route.done = [](const RouteContext &, IconsWork &work) {
        // Built from the thumbnails found, not from the keys asked for: a record without one has
        // no entry, and icons is an empty object when none has.
        QJsonObject icons;
        for (auto it = work.thumbnails.cbegin(); it != work.thumbnails.cend(); ++it)
            icons.insert(it.key(), EncodeBase64(it.value()));
        return HttpResponse(QJsonObject{{QStringLiteral("icons"), icons}});
    };
    return route;
}

HttpResponse getImage(const RouteContext &context)
{
    CDBRecord_Image image;
    // One read brings the record and its content together; the content is sent only once loadImage
    // has let the caller through.
    if (GuardAnswer refused = loadImage(context, true, image))
        return std::move(*refused);
    return HttpResponse(image.ToJson(true));
}

// A new picture: read and checked before the database is asked, then its owner looked up
// and the picture stored.
struct AddImageWork
{
    // Filled by body, given its size and date by execute, and reported by done.
    CDBRecord_Image image;
    // Tells route.answers whether an outcome came from the owner lookup or from the insert, which
    // need different texts.
    bool ownerFound = false;
};

CommandRoute<AddImageWork> addImageCommand()
{
    CommandRoute<AddImageWork> route;
    route.body = [](const RouteContext &context, AddImageWork &work) -> GuardAnswer {
        CDBRecord_Image &image = work.image;
        QString error;
        if (!CDBRecord_Image::FromJson(context.body, image, error))
            return errorResponse(400, error);
        // Must come before Validate, which checks the ID too. A client may send its own ID; one
        // that is already taken ends as a 409.
        if (image.ImageID.isEmpty())
            image.ImageID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!image.Validate(error, context.api.serverConfig().maxImageBytes))
            return errorResponse(400, error);
        // Comes last because the area follows from OwnerTable, which Validate has checked by now.
        return context.permit(imagePermissionArea(image.OwnerTable));
    };
    route.execute = [](const RouteContext &context, AddImageWork &work, QString &error) {
        CDBRecord_Image &image = work.image;
        // A missing owner ends the command here with ownerFound still false, so no picture is
        // stored for a record that does not exist.
        const Outcome owner = lookUpOwner(context, image.OwnerTable, image.OwnerID, error);
        if (owner != Outcome::Done)
            return owner;
        work.ownerFound = true;
        image.ByteCount = static_cast<int>(image.Data.size());
        // Replaces any date from the body. ThumbnailsOfOwners sorts by DateAdded, so this value
        // helps decide which picture becomes the icon.
        image.DateAdded = UtcNowSeconds();
        return dbOutcome(CDBAccess_Images::Insert(context.database(), image, error));
    };
    route.answers = [](const RouteContext &, const AddImageWork &work) {
        const CDBRecord_Image &image = work.image;
        if (!work.ownerFound)
            return ownerAnswers(lcApi, QStringLiteral("an image"), ImageNotStored, image.OwnerTable, image.OwnerID,
                                QStringLiteral("There is no record %1 in %2 to attach the image to."));
        return OutcomeAnswers(lcApi, QStringLiteral("adding image %1").arg(image.ImageID), ImageNotStored)
            .on(Outcome::Exists, 409, QStringLiteral("There already is an image %1.").arg(image.ImageID));
    };
    route.done = [](const RouteContext &, AddImageWork &work) {
        const CDBRecord_Image &image = work.image;
        qCInfo(lcApi).noquote() << QStringLiteral("image %1 (%2 KB) added to %3 %4")
                                       .arg(image.ImageID, QString::number(image.ByteCount / 1024), image.OwnerTable,
                                            image.OwnerID);
        // Sent without the content, which the client already has; the ID in it may be the one made
        // in body.
        return imageCreated(image.ToJson(false));
    };
    return route;
}

HttpResponse putImage(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Image image;
    // Data is left unread, so only ValidateValues fits below: the full Validate would refuse the
    // record for having no picture.
    if (GuardAnswer refused = loadImage(context, false, image))
        return std::move(*refused);

    QString error;
    // The changes are read into the loaded record, so the check sees them together with the stored
    // values, and a failure returns before the update.
    if (!ImageChangeFields().ReadChanges(context.body, image, error) || !image.ValidateValues(error))
        return errorResponse(400, error);
    const Outcome updated = dbOutcome(CDBAccess_Images::Update(context.database(), image, error));
    if (GuardAnswer failed =
            answerOutcome(updated, error,
                          OutcomeAnswers(lcApi, QStringLiteral("updating image %1").arg(id), ImageNotStored)))
        return std::move(*failed);
    return HttpResponse(image.ToJson(false));
}

HttpResponse deleteImage(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Image image;
    // The load settles the rights and also supplies the owner that deleteAttachment is given.
    if (GuardAnswer refused = loadImage(context, false, image))
        return std::move(*refused);
    return deleteAttachment<CDBAccess_Images>(context.database(), QStringLiteral("image"), id, image.OwnerTable,
                                              image.OwnerID);
}

} // namespace

// The routes of server/catalogue/imageroutes.h, in their order.
void ApiServer::registerImageRoutes()
{
    using Method = HttpMethod;
    const QString collection = QStringLiteral("/api/images");
    const QString one = collection + QStringLiteral("/<arg>");
    // The owner table that the request (or the stored picture) names decides the area; a
    // variant's pictures are its product's. A stored picture is looked up (404) before its
    // owner's rights are asked.
    QStringList areas;
    // Several owner tables can share an area, and each area is listed once: products and
    // productVariants together add only "products".
    for (const QString &table : CDBRecord_Image::OwnerTables()) {
        if (!areas.contains(imagePermissionArea(table)))
            areas.append(imagePermissionArea(table));
    }
    const RouteAccess read = RouteAccess::right(areas.join(QLatin1Char('|')), PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(areas.join(QLatin1Char('|')), PermissionVerb::Change);
    const RouteAccess readIcons =
        RouteAccess::right(CDBRecord_Image::IconOwnerTables().join(QLatin1Char('|')), PermissionVerb::Read);

    addCommand(*this, collection, Method::Get, read.readingQuery(ownerQueryItems()),
               attachmentListCommand<CDBRecord_Image, CDBAccess_Images>(
                   QStringLiteral("images"),
                   QStringLiteral("Say whose images: ?table=parts (or products, productVariants, "
                                  "assemblyTemplates) &key=<its ID>."),
                   imagePermissionArea, ImageMaxListed));
    // A POST because the keys travel in the body, yet it asks only for the right to read, since
    // nothing is changed. The <arg> path has no POST, so "icons" is not taken for an image ID
    // here.
    addCommand(*this, collection + QStringLiteral("/icons"), Method::Post,
               readIcons.withBody().readingBody(bodyKeysOf(IconsFields())), iconsCommand());
    // The handlers added with addRoute use the database from their first step, hence withDatabase;
    // the two commands defined above first use it in execute.
    addRoute(one, Method::Get, read.withDatabase(), getImage);
    // The body limit is worked out once, at registration. A body within it can still be refused by
    // Validate, which measures the decoded picture.
    addCommand(*this, collection, Method::Post,
               change.withBody(int(imageUploadBodyBytes(config.maxImageBytes)))
                   .readingBody(bodyKeysOf(CDBRecord_Image::JsonKeys())),
               addImageCommand());
    addRoute(one, Method::Put, change.withBody().readingBody(bodyKeysOf(ImageChangeFields())).withDatabase(), putImage);
    addRoute(one, Method::Delete, change.withDatabase(), deleteImage);
}
