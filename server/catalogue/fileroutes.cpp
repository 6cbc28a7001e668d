#include "server/catalogue/fileroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/config/serverconfig.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Files per list.
constexpr int MaxListed = 1000;
// The longest user name stored with a file.
constexpr int MaxUserName = 200;

const CDBFieldTable<CDBRecord_File> &FileChangeFields()
{
    static const CDBFieldTable<CDBRecord_File> table = attachmentChangeFields<CDBRecord_File>(true);
    return table;
}

const QString FileNotRead = QStringLiteral("The file could not be read.");
const QString FileNotStored = QStringLiteral("The file could not be stored.");

OutcomeAnswers loadAnswers(const QString &id)
{
    return OutcomeAnswers(lcApi, QStringLiteral("loading file %1").arg(id), FileNotRead);
}

// Loads the file of the path without its content, once the caller may see or change it by
// the rights on its owner: 404 when there is none, 500 (after the warning) when it cannot be
// read.
GuardAnswer loadFile(const RouteContext &context, CDBRecord_File &file)
{
    const QString &id = context.argument();
    QString error;
    const Outcome found = dbOutcome(CDBAccess_Files::Get(context.database(), id, false, file, error));
    if (GuardAnswer refused =
            answerOutcome(found, error,
                          loadAnswers(id).on(Outcome::NotFound, 404, QStringLiteral("There is no file %1.").arg(id))))
        return refused;
    return context.permit(file.OwnerTable);
}

// The answers with content that are being written right now, by database and the file's
// stored fields (its content never changes once stored): a caller who asks for a file that
// others are still reading shares its bytes instead of reading and encoding them again. An
// entry lives as long as an answer holds it.
QHash<QString, std::weak_ptr<const QByteArray>> &answersBeingWritten()
{
    static QHash<QString, std::weak_ptr<const QByteArray>> answers;
    return answers;
}

QString answerKey(const IDatabaseConnection &database, const CDBRecord_File &file)
{
    return QString::number(quintptr(&database)) + QLatin1Char('\n')
           + QString::fromUtf8(QJsonDocument(file.ToJson(false)).toJson(QJsonDocument::Compact));
}

// The largest upload body: base64BodyBytes(maxFileBytes), at most 2147483647.
qint64 fileUploadBodyBytes(int maxFileBytes)
{
    return std::min<qint64>(base64BodyBytes(maxFileBytes), std::numeric_limits<int>::max());
}

HttpResponse getFile(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(context, file))
        return std::move(*refused);
    // The content is read only for a caller who may see it.
    auto &answers = answersBeingWritten();
    const QString key = answerKey(context.database(), file);
    if (std::shared_ptr<const QByteArray> shared = answers.value(key).lock())
        return HttpResponse(QByteArrayLiteral("application/json"), std::move(shared));
    QString error;
    const Outcome read = dbOutcome(CDBAccess_Files::Get(context.database(), id, true, file, error));
    if (GuardAnswer failed = answerOutcome(read, error, loadAnswers(id)))
        return std::move(*failed);
    auto text = std::make_shared<const QByteArray>(file.ToJsonTextWithData());
    answers.removeIf([](const auto &entry) { return entry.value().expired(); });
    answers.insert(key, text);
    return HttpResponse(QByteArrayLiteral("application/json"), std::move(text));
}

// A new file: read and checked before the database is asked, then its owner looked up and
// the file stored.
struct AddFileWork
{
    CDBRecord_File file;
    bool ownerFound = false;
};

CommandRoute<AddFileWork> addFileCommand()
{
    CommandRoute<AddFileWork> route;
    route.body = [](const RouteContext &context, AddFileWork &work) -> GuardAnswer {
        CDBRecord_File &file = work.file;
        QString error;
        if (!CDBRecord_File::FromJson(context.body, file, error))
            return errorResponse(400, error);
        if (file.FileID.isEmpty())
            file.FileID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        file.Name = file.Name.trimmed();
        file.Description = file.Description.trimmed();
        if (file.MimeType.trimmed().isEmpty())
            file.MimeType = DefaultFileMimeType();
        if (!file.Validate(error, context.api.serverConfig().maxFileBytes))
            return errorResponse(file.Data.size() > context.api.serverConfig().maxFileBytes ? 413 : 400, error);
        return context.permit(file.OwnerTable);
    };
    route.execute = [](const RouteContext &context, AddFileWork &work, QString &error) {
        CDBRecord_File &file = work.file;
        const Outcome owner = lookUpOwner(context, file.OwnerTable, file.OwnerID, error);
        if (owner != Outcome::Done)
            return owner;
        work.ownerFound = true;
        file.ByteCount = static_cast<int>(file.Data.size());
        file.UserName = context.caller.userName.left(MaxUserName);
        file.DateAdded = UtcNowSeconds();
        return dbOutcome(CDBAccess_Files::Insert(context.database(), file, error));
    };
    route.answers = [](const RouteContext &, const AddFileWork &work) {
        const CDBRecord_File &file = work.file;
        if (!work.ownerFound)
            return ownerAnswers(lcApi, QStringLiteral("a file"), FileNotStored, file.OwnerTable, file.OwnerID,
                                QStringLiteral("There is no record %1 in %2 to keep the file with."));
        return OutcomeAnswers(lcApi, QStringLiteral("adding file %1").arg(file.FileID), FileNotStored)
            .on(Outcome::Exists, 409, QStringLiteral("There already is a file %1.").arg(file.FileID));
    };
    route.done = [](const RouteContext &, AddFileWork &work) {
        const CDBRecord_File &file = work.file;
        qCInfo(lcApi).noquote() << QStringLiteral("file %1 (%2) added to %3 %4")
                                       .arg(file.FileID, ByteSizeText(file.ByteCount), file.OwnerTable, file.OwnerID);
        return HttpResponse(file.ToJson(false), HttpResponse::StatusCode::Created);
    };
    return route;
}

HttpResponse putFile(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(context, file))
        return std::move(*refused);

    QString error;
    if (!FileChangeFields().ReadChanges(context.body, file, error) || !file.ValidateValues(error))
        return errorResponse(400, error);
    const Outcome updated = dbOutcome(CDBAccess_Files::Update(context.database(), file, error));
    if (GuardAnswer failed =
            answerOutcome(updated, error,
                          OutcomeAnswers(lcApi, QStringLiteral("updating file %1").arg(id), FileNotStored)))
        return std::move(*failed);
    return HttpResponse(file.ToJson(false));
}

HttpResponse deleteFile(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(context, file))
        return std::move(*refused);
    return deleteAttachment<CDBAccess_Files>(context.database(), QStringLiteral("file"), id, file.OwnerTable,
                                             file.OwnerID);
}

} // namespace

// The routes of server/catalogue/fileroutes.h, in their order.
void ApiServer::registerFileRoutes()
{
    using Method = HttpMethod;
    const QString collection = QStringLiteral("/api/files");
    const QString one = collection + QStringLiteral("/<arg>");
    // The owner table that the request (or the stored file) names decides the area; a stored
    // file is looked up (404) before its owner's rights are asked.
    const QString owners = CDBRecord_File::OwnerTables().join(QLatin1Char('|'));
    const RouteAccess read = RouteAccess::right(owners, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change);

    addCommand(*this, collection, Method::Get, read.readingQuery(ownerQueryItems()),
               attachmentListCommand<CDBRecord_File, CDBAccess_Files>(
                   QStringLiteral("files"),
                   QStringLiteral("Say whose files: ?table=parts (or products, customers, "
                                  "manufacturers) &key=<its ID>."),
                   [](const QString &table) { return table; }, MaxListed,
                   [](const RouteContext &context) {
                       const int maxFileBytes = context.api.serverConfig().maxFileBytes;
                       return QJsonObject{{QStringLiteral("maxBytes"), maxFileBytes},
                                          {QStringLiteral("maxSize"), ByteSizeText(maxFileBytes)}};
                   }));
    addRoute(one, Method::Get, read.withDatabase(), getFile);
    addCommand(*this, collection, Method::Post,
               change.withBody(int(fileUploadBodyBytes(config.maxFileBytes)))
                   .readingBody(bodyKeysOf(CDBRecord_File::JsonKeys())),
               addFileCommand());
    addRoute(one, Method::Put, change.withBody().readingBody(bodyKeysOf(FileChangeFields())).withDatabase(), putFile);
    addRoute(one, Method::Delete, change.withDatabase(), deleteFile);
}
