/*
 * Drives the picture and file routes of the catalogue API with real HTTP calls and checks the
 * status, the exact error text, the stored data and the log lines that come back. SetUp fills a
 * database, registers sessions with differing rights, sets small size limits and starts the
 * server; the tests then go through call(), or through addPicture() and addFile() where an upload
 * has to succeed first. The parameterised tests run once per database backend, while the upload
 * limit arithmetic is tested without a server. Many tests are tables of cases that run in order
 * against the same database, so what one case stores is there for the next.
 */
#include "api/apifakes.h"
#include "mediafixtures.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include "server/api/requestlimits.h"
#include "server/catalogue/imageroutes.h"
#include "server/db/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace mediatest;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::LogCapture;

namespace {

// Sent in the same place as a session token, but it belongs to no user: a file uploaded with it is
// stored with an empty userName.
const QByteArray kAdminKey = "media-admin-key";
const QByteArray kEditor = "token-edith"; // every right
const QByteArray kProducts = "token-pat"; // view and change products
const QByteArray kVariants = "token-vic"; // view and change productVariants only
const QByteArray kViewer = "token-val";   // view everything

// With 16384 bytes for both, the body limits become 16384 / 3 * 4 + 262144 = 283988 for picture
// uploads and 16384 / 3 * 4 + 65536 = 87380 for file uploads. kMaxBody lies between the two, so
// the picture route takes more than the general limit and the file route less.
constexpr int kMaxImage = 16384;
constexpr int kMaxFile = 16384;
constexpr int kMaxBody = 100000;

QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Builds a valid upload; tests spoil or extend one field with insert(), which replaces a value
// that is already there. The thumbnail field is sent even when no thumbnail is given.
QJsonObject pictureBody(const QString &ownerTable, const QString &ownerId, const QByteArray &data,
                        const QString &mimeType, const QByteArray &thumbnail = QByteArray())
{
    return {{"ownerTable", ownerTable},
            {"ownerId", ownerId},
            {"name", "Front"},
            {"mimeType", mimeType},
            {"width", 640},
            {"height", 480},
            {"data", base64(data)},
            {"thumbnail", base64(thumbnail)}};
}

// Has no description, fileId or userName, so tests that depend on those insert them. The type is
// application/pdf whatever the name or content.
QJsonObject fileBody(const QString &ownerTable, const QString &ownerId, const QString &name, const QByteArray &data)
{
    return {{"ownerTable", ownerTable},
            {"ownerId", ownerId},
            {"name", name},
            {"mimeType", "application/pdf"},
            {"data", base64(data)}};
}

// The real API over loopback HTTPS with a live database holding one record of each
// owner kind, the admin key and sessions of users with differing rights. Pictures and
// files are small here, so the limits can be tried exactly.
class MediaRoutes : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    // The order matters: the database has to be chosen before db can be fetched and filled, and
    // the limits and accounts are in place before start(). A failed ASSERT here ends SetUp and
    // keeps the test body from running.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        ASSERT_TRUE(testsupport::testCerts().ok) << testsupport::testCerts().error.toStdString();
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        db = server.database();
        // The key column is named per table because parts use PartID where the others use ID. P-3
        // and T-2 are never given a picture, which the icon test relies on.
        const struct
        {
            CDatabaseTableTemplate table;
            const char *key;
            QStringList ids;
        } owners[] = {
            {PartsTableTemplate(), "PartID", {"P-1", "P-2", "P-3"}},
            {ProductsTableTemplate(), "ID", {"PR-1"}},
            {CustomersTableTemplate(), "ID", {"C-1"}},
            {ManufacturersTableTemplate(), "ID", {"M-1"}},
            {AssemblyTemplatesTableTemplate(), "ID", {"T-1", "T-2"}},
            {ProductVariantsTableTemplate(), "ID", {"V-1"}},
        };
        for (const auto &owner : owners) {
            for (const QString &id : owner.ids)
                ASSERT_TRUE(insertFilledRow(*db, owner.table, {{QString::fromLatin1(owner.key), id}}, error))
                    << error.toStdString();
        }
        // Assemblies need a second column, so they are inserted apart from the owners. The three
        // cover a template that gets a picture (T-1), no template at all, and a template without a
        // picture (T-2).
        for (const auto &[id, templateId] :
             std::initializer_list<std::pair<const char *, const char *>>{{"A-1", "T-1"}, {"A-2", ""}, {"A-3", "T-2"}}) {
            ASSERT_TRUE(
                insertFilledRow(*db, AssembliesTableTemplate(),
                                {{"ID", QString::fromLatin1(id)}, {"TemplateID", QString::fromLatin1(templateId)}},
                                error))
                << error.toStdString();
        }

        // In CDBTableRights the first flag is the right to view and the third the right to change.
        // Pat can delete a product's picture with just these two, so deleting a picture counts as
        // changing its owner. "*" stands for every table.
        auto accounts = std::make_unique<FakeAccounts>();
        accounts->addSession(kEditor, "edith", {{"*", CDBTableRights{true, true, true, true}}});
        accounts->addSession(kProducts, "pat", {{"products", CDBTableRights{true, false, true, false}}});
        accounts->addSession(kVariants, "vic", {{"productVariants", CDBTableRights{true, false, true, false}}});
        accounts->addSession(kViewer, "val", {{"*", CDBTableRights{true, false, false, false}}});
        accounts->users = 4;

        // The admin key works next to the sessions and needs no account. Ownership of the accounts
        // passes to the API below, so the local pointer must not be used after that.
        server.config().authToken = QString::fromLatin1(kAdminKey);
        server.config().maxImageBytes = kMaxImage;
        server.config().maxFileBytes = kMaxFile;
        server.config().maxBodyBytes = kMaxBody;
        server.api().setAccountDirectory(std::move(accounts));
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // A body given with GET or DELETE is dropped, which lets the case tables pass one for any
    // method. POST and PUT without a body send "{}", so the server still receives valid JSON.
    HttpReply call(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                   const QJsonObject &body = QJsonObject())
    {
        const bool withBody = method == "POST" || method == "PUT";
        return server.send(method, path, token, withBody ? compact(body) : QByteArray());
    }

    // Uploads and answers the new picture's ID (empty on failure, with the reason reported).
    QString addPicture(const QJsonObject &body, const QByteArray &token = kAdminKey)
    {
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a string. After a failed upload the reply has no imageId and the
        // caller goes on with an empty one.
        const HttpReply reply = call("POST", "/api/images", token, body);
        EXPECT_EQ(reply.status, 201) << reply.body.toStdString();
        return reply.json().value(QStringLiteral("imageId")).toString();
    }

    // The counterpart of addPicture() for files, with the same behaviour on failure; it answers
    // the fileId.
    QString addFile(const QJsonObject &body, const QByteArray &token = kAdminKey)
    {
        const HttpReply reply = call("POST", "/api/files", token, body);
        EXPECT_EQ(reply.status, 201) << reply.body.toStdString();
        return reply.json().value(QStringLiteral("fileId")).toString();
    }

    testsupport::TestServer server;
    // Null until SetUp has chosen the database. The fixture only borrows it and must not delete
    // it.
    IDatabaseConnection *db = nullptr; // the server's
};
INSTANTIATE_TEST_SUITE_P(Backends, MediaRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// Accepts 36 characters in lower case without braces, so an ID in the braced form that
// QUuid::toString() gives by default does not match.
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

// Checks how the limits follow from the configuration: the size in bytes is divided by 3 as a
// whole number, multiplied by 4 for base64, and given a fixed allowance for the rest of the JSON,
// 262144 for pictures and 65536 for files.
TEST(UploadLimits, OnlyTheUploadRoutesTakeMoreThanMaxBodyBytes)
{
    ServerConfig config;
    const RequestLimits limits = requestLimitsFor(config);
    // The overall limit is the largest of the route limits, here the one for file uploads. It has
    // to be, as anything smaller would stop a file upload before its own limit counted.
    EXPECT_EQ(limits.maxBodyBytes, 28027560);
    EXPECT_EQ(imageUploadBodyBytes(config.maxImageBytes), 7252648);
    struct Case
    {
        QByteArray method;
        QByteArray target;
        qint64 limit;
    };
    // The path is compared after decoding and without its query, so "%69mages?x=1" is the picture
    // upload, %69 being "i". Method and full path both have to match: a PUT to one picture, the
    // icons route and a GET of the file list stay at 1048576.
    const Case cases[] = {
        {"POST", "/api/images", 7252648},    {"POST", "/api/%69mages?x=1", 7252648}, {"POST", "/api/files", 28027560},
        {"PUT", "/api/images/I-1", 1048576}, {"POST", "/api/images/icons", 1048576}, {"GET", "/api/files", 1048576},
        {"POST", "/api/parts", 1048576},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + ' ' + c.target).toStdString());
        EXPECT_EQ(limits.bodyLimitFor(c.method, c.target), c.limit);
    }
    // The limits follow the configured sizes. For files 268435456 / 3 = 89478485, times 4 is
    // 357913940, plus 65536 gives 357979476. For pictures 67108864 / 3 = 22369621, times 4 is
    // 89478484, plus 262144 gives 89740628.
    config.maxImageBytes = 67108864;
    config.maxFileBytes = 268435456;
    EXPECT_EQ(requestLimitsFor(config).bodyLimitFor("POST", "/api/files"), 357979476);
    EXPECT_EQ(requestLimitsFor(config).bodyLimitFor("POST", "/api/images"), 89740628);
}

// Uploads a picture with a thumbnail and one without, then reads both back. The content comes only
// with a single picture; the upload's answer and the list leave out "data".
TEST_P(MediaRoutes, PicturesComeBackByteForByte)
{
    LogCapture log;
    const QByteArray picture = png(9000);
    const QByteArray thumbnail = jpeg(700);
    QJsonObject body = pictureBody("parts", "P-1", picture, "image/png", thumbnail);
    // The server sets these two itself. The values sent here are plainly wrong, so the checks
    // below show that they are ignored and not stored.
    body.insert(QStringLiteral("dateAdded"), QStringLiteral("1999-01-01T00:00:00Z"));
    body.insert(QStringLiteral("byteCount"), 1);
    HttpReply reply = call("POST", "/api/images", kAdminKey, body);
    ASSERT_EQ(reply.status, 201) << reply.body.toStdString();
    const QString pngId = reply.json().value(QStringLiteral("imageId")).toString();
    EXPECT_TRUE(kUuid.match(pngId).hasMatch()) << pngId.toStdString();
    EXPECT_FALSE(reply.json().contains(QStringLiteral("data")));
    EXPECT_EQ(reply.json().value(QStringLiteral("byteCount")).toInt(), 9000);
    EXPECT_NE(reply.json().value(QStringLiteral("dateAdded")).toString(), QStringLiteral("1999-01-01T00:00:00Z"));
    // The size in the log is cut to whole units of 1024 bytes: 9000 / 1024 is 8.79, written as 8
    // KB.
    EXPECT_TRUE(log.contains(QStringLiteral("image %1 (8 KB) added to parts P-1").arg(pngId)));

    // Exactly the largest size allowed, and with an ID chosen by the caller, which the server
    // keeps instead of making a UUID.
    const QByteArray photo = jpeg(kMaxImage);
    QJsonObject jpegBody = pictureBody("parts", "P-1", photo, "image/jpeg");
    jpegBody.insert(QStringLiteral("imageId"), QStringLiteral("I-jpeg"));
    EXPECT_EQ(addPicture(jpegBody), QStringLiteral("I-jpeg"));

    for (const auto &[id, bytes, thumb] :
         {std::tuple{pngId, picture, thumbnail}, std::tuple{QStringLiteral("I-jpeg"), photo, QByteArray()}}) {
        SCOPED_TRACE(id.toStdString());
        reply = call("GET", "/api/images/" + id.toUtf8(), kViewer);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const QJsonObject json = reply.json();
        EXPECT_EQ(QByteArray::fromBase64(json.value(QStringLiteral("data")).toString().toLatin1()), bytes);
        EXPECT_EQ(QByteArray::fromBase64(json.value(QStringLiteral("thumbnail")).toString().toLatin1()), thumb);
        EXPECT_EQ(json.value(QStringLiteral("byteCount")).toInt(), bytes.size());
    }

    // The list is asked for by owner. Both pictures belong to P-1, so P-2, which exists but has
    // none, must give an empty list.
    reply = call("GET", "/api/images?table=parts&key=P-1", kViewer);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonArray images = reply.json().value(QStringLiteral("images")).toArray();
    ASSERT_EQ(images.size(), 2);
    for (const QJsonValue &image : images)
        EXPECT_FALSE(image.toObject().contains(QStringLiteral("data")));
    reply = call("GET", "/api/images?table=parts&key=P-2", kViewer);
    EXPECT_EQ(reply.json().value(QStringLiteral("images")).toArray().size(), 0);
}

// Each refusal has its own status: 400 for a body that is wrong in itself, 404 for an owner record
// that does not exist and 409 for an ID already in use. The successful cases mark where the limits
// and the permitted owners lie.
TEST_P(MediaRoutes, PicturesAreRefusedWithTheirReason)
{
    addPicture([] {
        QJsonObject body = pictureBody("parts", "P-1", png(), "image/png");
        body.insert(QStringLiteral("imageId"), QStringLiteral("I-taken"));
        return body;
    }());
    struct Case
    {
        const char *name;
        QJsonObject body;
        int status;
        QString message; // empty: stored
    };
    // Valid in every way except for its ID, so the 409 can only come from the clash with the
    // picture added above.
    QJsonObject taken = pictureBody("parts", "P-1", png(), "image/png");
    taken.insert(QStringLiteral("imageId"), QStringLiteral("I-taken"));
    QJsonObject notBase64 = pictureBody("parts", "P-1", png(), "image/png");
    notBase64.insert(QStringLiteral("data"), 5);
    // The type is found from the bytes, so a PNG called a JPEG is refused by its real type. For
    // 16385 bytes the message gives 16 KB for both size and limit, because whole units of 1024 are
    // shown. Assembly A-1 does exist, so its 400 is about the table, while P-9 and T-9 give 404
    // because only the record is missing.
    const Case cases[] = {
        {"a GIF", pictureBody("parts", "P-1", gif(), "image/gif"), 400,
         QStringLiteral("The picture is neither a JPEG nor a PNG file.")},
        {"a PNG said to be a JPEG", pictureBody("parts", "P-1", png(), "image/jpeg"), 400,
         QStringLiteral("The picture is image/png, not image/jpeg.")},
        {"exactly the largest picture", pictureBody("parts", "P-2", png(kMaxImage), "image/png"), 201, QString()},
        {"one byte more", pictureBody("parts", "P-2", png(kMaxImage + 1), "image/png"), 400,
         QStringLiteral("The picture is 16 KB; the limit is 16 KB.")},
        {"a part that is not there", pictureBody("parts", "P-9", png(), "image/png"), 404,
         QStringLiteral("There is no record P-9 in parts to attach the image to.")},
        {"an ID that is taken", taken, 409, QStringLiteral("There already is an image I-taken.")},
        {"an assembly", pictureBody("assemblies", "A-1", png(), "image/png"), 400,
         QStringLiteral("An image belongs to a part, a product, a variant of a product or an assembly template "
                        "(ownerTable \"parts\", \"products\", \"productVariants\" or \"assemblyTemplates\").")},
        {"a number as data", notBase64, 400, QStringLiteral("\"data\" must be base64 text.")},
        {"a variant", pictureBody("productVariants", "V-1", jpeg(), "image/jpeg"), 201, QString()},
        {"an assembly template", pictureBody("assemblyTemplates", "T-1", jpeg(), "image/jpeg"), 201, QString()},
        {"a template that is not there", pictureBody("assemblyTemplates", "T-9", jpeg(), "image/jpeg"), 404,
         QStringLiteral("There is no record T-9 in assemblyTemplates to attach the image to.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = call("POST", "/api/images", kEditor, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
    }
    // png() without a size makes 600 bytes, and the picture under this ID still has that size
    // after the refused upload.
    const HttpReply stored = call("GET", "/api/images/I-taken", kViewer);
    EXPECT_EQ(stored.json().value(QStringLiteral("byteCount")).toInt(), 600);
}

// Shows that the limits worked out from the configuration are the ones the running server applies,
// and that it applies them from the announced length, before the body has arrived.
TEST_P(MediaRoutes, UploadBodiesAreCutOffAtTheirOwnLimit)
{
    const RequestLimits limits = server.api().requestLimits();
    // Whole-number division: 16384 / 3 is 5461, so the base64 part comes to 21844. The real text
    // takes 21848 characters because of its padded last group; the fixed allowance covers the
    // difference.
    const qint64 imageLimit = kMaxImage / 3 * 4 + 262144;
    const qint64 fileLimit = kMaxFile / 3 * 4 + 65536;
    ASSERT_EQ(limits.bodyLimitFor("POST", "/api/images"), imageLimit);
    ASSERT_EQ(limits.bodyLimitFor("POST", "/api/files"), fileLimit);

    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        qint64 limit;
    };
    // Picture I-1 does not exist in this test. The 413 shows that the size is judged before the
    // route looks for the picture.
    const Case cases[] = {
        {"image upload", "POST", "/api/images", imageLimit},
        {"file upload", "POST", "/api/files", fileLimit},
        {"picture change", "PUT", "/api/images/I-1", kMaxBody},
        {"icons", "POST", "/api/images/icons", kMaxBody},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpCall head;
        head.method = c.method;
        head.path = c.path;
        head.bearer(kAdminKey);
        // One byte above the limit is the smallest length that must be refused. The reply names
        // the limit, not the length that was sent.
        head.header("Content-Type", "application/json").header("Content-Length", QByteArray::number(c.limit + 1));
        auto client = server.httpsClient();
        // Only the start of the body goes out: the answer must come without the rest.
        ASSERT_TRUE(client->sendHead(head, "{\"name\": \"")) << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        EXPECT_EQ(reply.status, 413) << reply.error.toStdString();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("request body larger than %1 bytes").arg(c.limit));
    }

    // A picture body above MaxBodyBytes reaches the upload route, but not the change route.
    QJsonObject body = pictureBody("parts", "P-1", png(kMaxImage), "image/png");
    body.insert(QStringLiteral("imageId"), QStringLiteral("I-big"));
    // The extra field is ignored by the upload, so it can add 100000 characters without making the
    // body invalid. With about 21848 characters of base64 the whole lies well between 100000 and
    // 283988, which the two ASSERTs make sure of.
    body.insert(QStringLiteral("padding"), QString(kMaxBody, QLatin1Char('x')));
    ASSERT_GT(compact(body).size(), kMaxBody);
    ASSERT_LT(compact(body).size(), imageLimit);
    EXPECT_EQ(addPicture(body), QStringLiteral("I-big"));
    // The same body that was just accepted as an upload is refused here, because a change has only
    // the general limit.
    const HttpReply change = call("PUT", "/api/images/I-big", kAdminKey, body);
    EXPECT_EQ(change.status, 413);
    EXPECT_EQ(change.errorMessage(), QStringLiteral("request body larger than %1 bytes").arg(kMaxBody));
}

// An icon is the thumbnail of a record's picture. The reply maps record IDs to icons and leaves
// out records that have none, without treating them as an error.
TEST_P(MediaRoutes, IconsOfSeveralRecordsComeInOneCall)
{
    const QByteArray first = png(300);
    const QByteArray second = jpeg(310);
    const QByteArray templateIcon = png(320);
    // P-1 gets a picture without a thumbnail first, so its icon has to come from the second one.
    addPicture(pictureBody("parts", "P-1", png(), "image/png"));
    addPicture(pictureBody("parts", "P-1", png(), "image/png", first));
    addPicture(pictureBody("parts", "P-2", jpeg(), "image/jpeg", second));
    addPicture(pictureBody("assemblyTemplates", "T-1", png(), "image/png", templateIcon));

    // Besides two parts with icons there is a part without pictures, a repeated key, an empty one,
    // a number and an unknown part. All of these are passed over and the call still succeeds.
    QJsonArray keys{"P-1", "P-2", "P-3", "P-1", "", 5, "P-9"};
    HttpReply reply = call("POST", "/api/images/icons", kViewer, {{"table", "parts"}, {"keys", keys}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    QJsonObject icons = reply.json().value(QStringLiteral("icons")).toObject();
    // QJsonObject::keys() gives the names in sorted order, so the comparison does not depend on
    // the order of the request.
    EXPECT_EQ(icons.keys(), (QStringList{"P-1", "P-2"}));
    EXPECT_EQ(icons.value(QStringLiteral("P-1")).toString(), base64(first));
    EXPECT_EQ(icons.value(QStringLiteral("P-2")).toString(), base64(second));

    // An assembly has no pictures of its own and shows the icon of its template. A-1 gets the one
    // of T-1; A-2 has no template and T-2 of A-3 has no picture, so both are left out.
    reply = call("POST", "/api/images/icons", kViewer,
                 {{"table", "assemblies"}, {"keys", QJsonArray{"A-1", "A-2", "A-3"}}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    icons = reply.json().value(QStringLiteral("icons")).toObject();
    EXPECT_EQ(icons.keys(), QStringList{"A-1"});
    EXPECT_EQ(icons.value(QStringLiteral("A-1")).toString(), base64(templateIcon));

    // The limit counts different keys. i % 500 makes 600 entries out of K-0 to K-499, which is
    // exactly 500 and passes; K-500 is the 501st and is refused. None of these parts has to exist.
    QJsonArray many;
    for (int i = 0; i < 600; ++i)
        many.append(QStringLiteral("K-%1").arg(i % 500));
    EXPECT_EQ(call("POST", "/api/images/icons", kViewer, {{"table", "parts"}, {"keys", many}}).status, 200);
    many.append(QStringLiteral("K-500"));
    reply = call("POST", "/api/images/icons", kViewer, {{"table", "parts"}, {"keys", many}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("At most 500 records at a time."));

    const QString sayWhose = QStringLiteral("Say whose icons: { \"table\": \"parts\" (or products, assemblyTemplates, "
                                            "assemblies), \"keys\": [ IDs ] }.");
    // Variants can own pictures but are not among the tables for icons, and the keys must be an
    // array even for a single record. Both mistakes get the same hint.
    for (const QJsonObject &body : {QJsonObject{{"table", "productVariants"}, {"keys", QJsonArray{"V-1"}}},
                                    QJsonObject{{"table", "parts"}, {"keys", "P-1"}}}) {
        reply = call("POST", "/api/images/icons", kViewer, body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.errorMessage(), sayWhose);
    }
}

// Runs one picture through its changes and its deletion. The owner is a product, so pat's right to
// change products is enough for both.
TEST_P(MediaRoutes, PicturesAreChangedAndDeleted)
{
    addPicture([] {
        QJsonObject body = pictureBody("products", "PR-1", png(), "image/png");
        body.insert(QStringLiteral("imageId"), QStringLiteral("I-1"));
        return body;
    }());
    struct Case
    {
        const char *name;
        QJsonObject body;
        int status;
        QString message; // or, on success, the name then stored
    };
    // The order matters: "nothing" still answers "Front", which shows that the refused changes
    // before it stored nothing, and the last case leaves the description that is read afterwards.
    // A picture's name keeps its outer blanks, unlike a file's name, which is trimmed.
    const Case cases[] = {
        {"a null name", {{"name", QJsonValue::Null}}, 400, QStringLiteral("name and description must be text.")},
        {"a number as description", {{"description", 3}}, 400, QStringLiteral("name and description must be text.")},
        {"nothing", {}, 200, QStringLiteral("Front")},
        {"an empty name", {{"name", ""}}, 400, QStringLiteral("Name is required.")},
        {"a new name", {{"name", " Back "}, {"description", "rear"}}, 200, QStringLiteral(" Back ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = call("PUT", "/api/images/I-1", kProducts, c.body);
        ASSERT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (c.status == 200)
            EXPECT_EQ(reply.json().value(QStringLiteral("name")).toString(), c.message);
        else
            EXPECT_EQ(reply.errorMessage(), c.message);
    }
    EXPECT_EQ(call("GET", "/api/images/I-1", kViewer).json().value(QStringLiteral("description")).toString(),
              QStringLiteral("rear"));

    // Refused for want of the change right; the deletion that follows succeeds only because the
    // picture is still there.
    EXPECT_EQ(call("DELETE", "/api/images/I-1", kViewer).errorMessage(),
              QStringLiteral("val may not change products."));
    LogCapture log;
    HttpReply reply = call("DELETE", "/api/images/I-1", kProducts);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), (QJsonObject{{"deleted", "I-1"}}));
    EXPECT_TRUE(log.contains(QStringLiteral("image I-1 deleted from products PR-1")));
    // The viewer may not change products, yet PUT and DELETE answer 404 and not 403. The rights
    // depend on the picture's owner, and without a picture there is no owner to check.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("PUT"), QByteArray("DELETE")}) {
        reply = call(method, "/api/images/I-1", kViewer);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("There is no image I-1."));
    }
}

// Covers what the server makes of the texts sent with a file, whose name it records as the
// uploader, and what the list shows.
TEST_P(MediaRoutes, FilesKeepTheirContentAndWhoAddedThem)
{
    LogCapture log;
    // The content runs through byte values that are not text, so a conversion to text on the way
    // would show up when it is read back.
    const QByteArray content = everyByte(5000);
    QJsonObject body = fileBody("customers", "C-1", "  Drawing.pdf  ", content);
    // A type of nothing but blanks becomes application/octet-stream. The userName in the body is
    // ignored: it comes from the session, and the admin key has none.
    body.insert(QStringLiteral("mimeType"), QStringLiteral("   "));
    body.insert(QStringLiteral("userName"), QStringLiteral("mallory"));
    body.insert(QStringLiteral("description"), QStringLiteral(" rev B "));
    HttpReply reply = call("POST", "/api/files", kAdminKey, body);
    ASSERT_EQ(reply.status, 201) << reply.body.toStdString();
    QJsonObject stored = reply.json();
    const QString byKey = stored.value(QStringLiteral("fileId")).toString();
    EXPECT_TRUE(kUuid.match(byKey).hasMatch()) << byKey.toStdString();
    // Compared as a JSON value, because toString() would also give an empty text if the field were
    // missing.
    EXPECT_EQ(stored.value(QStringLiteral("userName")), QJsonValue(QStringLiteral("")));
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Drawing.pdf"));
    EXPECT_EQ(stored.value(QStringLiteral("description")).toString(), QStringLiteral("rev B"));
    EXPECT_EQ(stored.value(QStringLiteral("mimeType")).toString(), QStringLiteral("application/octet-stream"));
    // File sizes are not cut down as in the log line for pictures: 5000 / 1024 is 4.88, which
    // cutting would turn into 4 KB.
    EXPECT_EQ(stored.value(QStringLiteral("size")).toString(), QStringLiteral("5 KB"));
    EXPECT_FALSE(stored.contains(QStringLiteral("data")));
    EXPECT_TRUE(log.contains(QStringLiteral("file %1 (5 KB) added to customers C-1").arg(byKey)));

    QJsonObject second = fileBody("customers", "C-1", "a.txt", QByteArray("hello"));
    second.insert(QStringLiteral("fileId"), QStringLiteral("F-2"));
    // The leading blank is kept as sent, since a type, unlike name and description, is not
    // trimmed.
    second.insert(QStringLiteral("mimeType"), QStringLiteral(" text/plain"));
    reply = call("POST", "/api/files", kEditor, second);
    ASSERT_EQ(reply.status, 201) << reply.body.toStdString();
    EXPECT_EQ(reply.json().value(QStringLiteral("userName")).toString(), QStringLiteral("edith"));
    EXPECT_EQ(reply.json().value(QStringLiteral("mimeType")).toString(), QStringLiteral(" text/plain"));

    reply = call("GET", "/api/files/" + byKey.toUtf8(), kViewer);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(reply.json().value(QStringLiteral("data")).toString().toLatin1()), content);
    EXPECT_EQ(reply.json().value(QStringLiteral("userName")), QJsonValue(QStringLiteral("")));

    reply = call("GET", "/api/files?table=customers&key=C-1", kViewer);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonArray files = reply.json().value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2);
    // F-2 was added second but is expected first, so the list is not in the order of upload.
    EXPECT_EQ(files.at(0).toObject().value(QStringLiteral("fileId")).toString(), QStringLiteral("F-2"));
    EXPECT_FALSE(files.at(1).toObject().contains(QStringLiteral("data")));
    // The list also carries the size limit, as a number and as text, and the text is there even
    // for an owner without files, as the check for M-1 shows.
    EXPECT_EQ(reply.json().value(QStringLiteral("maxBytes")).toInt(), kMaxFile);
    EXPECT_EQ(reply.json().value(QStringLiteral("maxSize")).toString(), QStringLiteral("16 KB"));
    reply = call("GET", "/api/files?table=manufacturers&key=M-1", kViewer);
    EXPECT_EQ(reply.json().value(QStringLiteral("files")).toArray().size(), 0);
    EXPECT_EQ(reply.json().value(QStringLiteral("maxSize")).toString(), QStringLiteral("16 KB"));
}

// Unlike a picture, which gets 400, a file above the limit gets 413. The cases also cover the
// rules for names, types and owners.
TEST_P(MediaRoutes, FilesAreRefusedWithTheirReason)
{
    QJsonObject taken = fileBody("parts", "P-1", "taken.pdf", everyByte(10));
    taken.insert(QStringLiteral("fileId"), QStringLiteral("F-taken"));
    addFile(taken);
    QJsonObject tabType = fileBody("parts", "P-1", "t.txt", everyByte(10));
    tabType.insert(QStringLiteral("mimeType"), QStringLiteral("text/\tplain"));
    // Breaks two rules at once to fix which one shows: the status is 413 for the size, but the
    // message is the one about the name.
    QJsonObject tooLargeAndBadName = fileBody("parts", "P-1", "a|b", everyByte(kMaxFile + 1));
    const QString forbidden =
        QStringLiteral("A file's name cannot have \\ / : * ? \" < > | or a control character in it.");
    struct Case
    {
        const char *name;
        QJsonObject body;
        int status;
        QString message; // empty: stored
    };
    // "report. " still ends in a dot once the outer blanks are gone, so trimming does not rescue
    // it. "CON.txt" is refused although it has an extension. 16384 bytes are stored and 16385
    // refused, both shown as 16 KB. The tab stands inside the type, so it cannot pass as a stray
    // blank at the edge.
    const Case cases[] = {
        {"a reserved name", fileBody("parts", "P-1", "CON.txt", everyByte(10)), 400,
         QStringLiteral("Windows keeps the name \"CON.txt\" for itself: call the file something else.")},
        {"a final dot", fileBody("parts", "P-1", "report. ", everyByte(10)), 400,
         QStringLiteral("A file's name cannot begin with a blank or end with a blank or a dot.")},
        {"a colon", fileBody("parts", "P-1", "a:b", everyByte(10)), 400, forbidden},
        {"no content", fileBody("parts", "P-1", "empty.txt", QByteArray()), 400, QStringLiteral("The file is empty.")},
        {"exactly the largest file", fileBody("products", "PR-1", "max.bin", everyByte(kMaxFile)), 201, QString()},
        {"one byte more", fileBody("products", "PR-1", "over.bin", everyByte(kMaxFile + 1)), 413,
         QStringLiteral("The file is 16 KB; the server takes files of up to 16 KB.")},
        {"too large with a bad name", tooLargeAndBadName, 413, forbidden},
        {"a tab in the type", tabType, 400, QStringLiteral("The file's type is no type a file can have.")},
        {"a manufacturer that is not there", fileBody("manufacturers", "M-9", "m.pdf", everyByte(10)), 404,
         QStringLiteral("There is no record M-9 in manufacturers to keep the file with.")},
        {"a manufacturer", fileBody("manufacturers", "M-1", "m.pdf", everyByte(10)), 201, QString()},
        {"a supplier", fileBody("suppliers", "S-1", "s.pdf", everyByte(10)), 400,
         QStringLiteral("A file belongs to a part, a product, a customer or a manufacturer (ownerTable \"parts\", "
                        "\"products\", \"customers\" or \"manufacturers\").")},
        {"an ID that is taken", taken, 409, QStringLiteral("There already is a file F-taken.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = call("POST", "/api/files", kEditor, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
    }
}

// Renaming follows the same rules for names as uploading, and neither a good nor a refused rename
// may touch the content.
TEST_P(MediaRoutes, FilesAreRenamedAndDeleted)
{
    QJsonObject body = fileBody("customers", "C-1", "plan.pdf", everyByte(100));
    body.insert(QStringLiteral("fileId"), QStringLiteral("F-1"));
    body.insert(QStringLiteral("description"), QStringLiteral("old"));
    addFile(body);

    // Both texts are trimmed before they are stored, so a description of blanks alone clears the
    // old one.
    HttpReply reply = call("PUT", "/api/files/F-1", kEditor, {{"description", "   "}, {"name", " plan-b.pdf "}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json().value(QStringLiteral("description")).toString(), QString());
    EXPECT_EQ(reply.json().value(QStringLiteral("name")).toString(), QStringLiteral("plan-b.pdf"));
    reply = call("PUT", "/api/files/F-1", kEditor, {{"name", 5}});
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("name and description must be text."));
    // The reserved names are recognised in lower case and in front of an extension too.
    reply = call("PUT", "/api/files/F-1", kEditor, {{"name", "lpt1.pdf"}});
    EXPECT_EQ(reply.errorMessage(),
              QStringLiteral("Windows keeps the name \"lpt1.pdf\" for itself: call the file something else."));
    // Read again after the two refused renames: the name from the successful one stands and the
    // content is as uploaded.
    reply = call("GET", "/api/files/F-1", kViewer);
    EXPECT_EQ(reply.json().value(QStringLiteral("name")).toString(), QStringLiteral("plan-b.pdf"));
    EXPECT_EQ(QByteArray::fromBase64(reply.json().value(QStringLiteral("data")).toString().toLatin1()), everyByte(100));

    LogCapture log;
    reply = call("DELETE", "/api/files/F-1", kEditor);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), (QJsonObject{{"deleted", "F-1"}}));
    EXPECT_TRUE(log.contains(QStringLiteral("file F-1 deleted from customers C-1")));
    reply = call("GET", "/api/files/F-1", kViewer);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("There is no file F-1."));
}

// Rights are checked on the record that owns the picture or file, and variants count under
// products: the right to products opens their pictures, and the right to productVariants alone
// does not. Adding and renaming need the right to change the owner.
TEST_P(MediaRoutes, RightsFollowTheOwner)
{
    addPicture([] {
        QJsonObject body = pictureBody("productVariants", "V-1", png(), "image/png");
        body.insert(QStringLiteral("imageId"), QStringLiteral("I-v"));
        return body;
    }());
    QJsonObject file = fileBody("customers", "C-1", "c.pdf", everyByte(10));
    file.insert(QStringLiteral("fileId"), QStringLiteral("F-c"));
    addFile(file);

    const QString sayWhoseImages = QStringLiteral(
        "Say whose images: ?table=parts (or products, productVariants, assemblyTemplates) &key=<its ID>.");
    const QString sayWhoseFiles =
        QStringLiteral("Say whose files: ?table=parts (or products, customers, manufacturers) &key=<its ID>.");
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        QByteArray token;
        QJsonObject body;
        int status;
        QString message;
    };
    // Some cases fix the order of the checks. Without a login the answer is 401 even though the
    // table name is wrong and the key missing, and a picture that does not exist gives 404 to a
    // user who could not have viewed it. Table names are compared by case, so "Parts" is unknown.
    // Vic's right to change variants does not help with the icons of products.
    const Case cases[] = {
        {"variants with the products right",
         "GET",
         "/api/images?table=productVariants&key=V-1",
         kProducts,
         {},
         200,
         QString()},
        {"variants with their own right only",
         "GET",
         "/api/images?table=productVariants&key=V-1",
         kVariants,
         {},
         403,
         QStringLiteral("vic may not view products.")},
        {"one variant picture",
         "GET",
         "/api/images/I-v",
         kVariants,
         {},
         403,
         QStringLiteral("vic may not view products.")},
        {"a table in other case", "GET", "/api/images?table=Parts&key=P-1", kViewer, {}, 400, sayWhoseImages},
        {"no key", "GET", "/api/images?table=parts", kViewer, {}, 400, sayWhoseImages},
        {"not logged in",
         "GET",
         "/api/images?table=Parts",
         QByteArray(),
         {},
         401,
         QStringLiteral("You are not logged in.")},
        {"adding needs change", "POST", "/api/images", kViewer, pictureBody("parts", "P-1", png(), "image/png"), 403,
         QStringLiteral("val may not change parts.")},
        {"icons need view of the named table",
         "POST",
         "/api/images/icons",
         kVariants,
         {{"table", "products"}, {"keys", QJsonArray{"PR-1"}}},
         403,
         QStringLiteral("vic may not view products.")},
        {"a missing picture", "GET", "/api/images/none", kVariants, {}, 404, QStringLiteral("There is no image none.")},
        {"files of templates", "GET", "/api/files?table=assemblyTemplates&key=T-1", kViewer, {}, 400, sayWhoseFiles},
        {"files of customers",
         "GET",
         "/api/files?table=customers&key=C-1",
         kProducts,
         {},
         403,
         QStringLiteral("pat may not view customers.")},
        {"one customer file", "GET", "/api/files/F-c", kProducts, {}, 403, QStringLiteral("pat may not view customers.")},
        {"renaming needs change",
         "PUT",
         "/api/files/F-c",
         kViewer,
         {{"name", "x.pdf"}},
         403,
         QStringLiteral("val may not change customers.")},
        {"adding a file needs change", "POST", "/api/files", kProducts,
         fileBody("customers", "C-1", "d.pdf", everyByte(10)), 403, QStringLiteral("pat may not change customers.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = call(c.method, c.path, c.token, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
    }
}
