#include "server/catalogue/attachedfile.h"

#include "server/catalogue/base64field.h"
#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyFileId = QStringLiteral("fileId");
const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyMimeType = QStringLiteral("mimeType");
const QString KeyByteCount = QStringLiteral("byteCount");
const QString KeySize = QStringLiteral("size");
const QString KeyUserName = QStringLiteral("userName");
const QString KeyData = QStringLiteral("data");

// Data is never part of it: a read that wants the content appends ", Data".
const QString Columns =
    QStringLiteral("FileID, OwnerTable, OwnerID, Name, Description, MimeType, ByteCount, UserName, DateAdded");

constexpr int MaxMimeTypeLength = 100;

} // namespace

bool HasForbiddenFileNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 32 || u == 127)
        return true;
    return u == u'\\' || u == u'/' || u == u':' || u == u'*' || u == u'?' || u == u'"' || u == u'<' || u == u'>'
        || u == u'|';
}

bool IsReservedDeviceName(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString stem = (dot < 0 ? name : name.left(dot)).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
}

QString CheckFileName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A file needs a name.");
    if (name.size() > CDBRecord_File::MaxNameLength)
        return QStringLiteral("The name is %1 characters; the limit is %2.")
            .arg(QString::number(name.size()), QString::number(CDBRecord_File::MaxNameLength));
    for (const QChar c : name) {
        if (HasForbiddenFileNameChar(c))
            return QStringLiteral("A file's name cannot have \\ / : * ? \" < > | or a control character in it.");
    }
    if (HasFormatCharacter(name))
        return QStringLiteral("A file's name cannot have an invisible or direction-changing character in it.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" is no name for a file.").arg(name);
    if (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        return QStringLiteral("A file's name cannot begin with a blank or end with a blank or a dot.");
    if (IsReservedDeviceName(name))
        return QStringLiteral("Windows keeps the name \"%1\" for itself: call the file something else.").arg(name);
    return QString();
}

QString ByteSizeText(qint64 bytes)
{
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    // QString::number is not localised: the decimal point is always ".".
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1048576.0, 'f', 1));
}

QString DefaultFileMimeType()
{
    return QStringLiteral("application/octet-stream");
}

const QStringList &CDBRecord_File::OwnerTables()
{
    static const QStringList tables = {QStringLiteral("parts"), QStringLiteral("products"),
                                       QStringLiteral("customers"), QStringLiteral("manufacturers")};
    return tables;
}

bool CDBRecord_File::FromJson(const QJsonObject &json, CDBRecord_File &out, QString &error)
{
    CDBRecord_File read;
    if (!ReadOptionalString(json, KeyFileId, read.FileID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, KeyMimeType, read.MimeType, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error)
        || !DecodeBase64Field(json, KeyData, read.Data, error))
        return false;
    read.ByteCount = static_cast<int>(read.Data.size());
    out = read;
    return true;
}

QJsonObject CDBRecord_File::ToJson(bool withData) const
{
    QJsonObject json{
        {KeyFileId, FileID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {KeyMimeType, MimeType},
        {KeyByteCount, ByteCount},
        {KeySize, ByteSizeText(ByteCount)},
        {KeyUserName, UserName},
        {CatalogueKeys::DateAdded, DateAdded},
    };
    if (withData)
        json.insert(KeyData, EncodeBase64(Data));
    return json;
}

bool CDBRecord_File::ValidateValues(QString &error) const
{
    if (!CheckNameText(FileID, QStringLiteral("File ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("A file belongs to a part, a product, a customer or a manufacturer (ownerTable "
                               "\"parts\", \"products\", \"customers\" or \"manufacturers\").");
        return false;
    }
    if (!CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error))
        return false;
    const QString nameProblem = CheckFileName(Name);
    if (!nameProblem.isEmpty()) {
        error = nameProblem;
        return false;
    }
    return CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error);
}

bool CDBRecord_File::Validate(QString &error, int maxBytes) const
{
    if (!ValidateValues(error) || !CheckMaxLength(MimeType, QStringLiteral("Type"), MaxMimeTypeLength, error))
        return false;
    for (const QChar c : MimeType) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            error = QStringLiteral("The file's type is no type a file can have.");
            return false;
        }
    }
    if (Data.isEmpty()) {
        error = QStringLiteral("The file is empty.");
        return false;
    }
    if (Data.size() > maxBytes) {
        error = QStringLiteral("The file is %1; the server takes files of up to %2.")
                    .arg(ByteSizeText(Data.size()), ByteSizeText(maxBytes));
        return false;
    }
    return true;
}

CDBRecord_File CDBRecord_File::ReadRow(const CDBQueryResult &result, int row, bool withData)
{
    CDBRecord_File file;
    file.FileID = RowText(result, row, 0);
    file.OwnerTable = RowText(result, row, 1);
    file.OwnerID = RowText(result, row, 2);
    file.Name = RowText(result, row, 3);
    file.Description = RowText(result, row, 4);
    file.MimeType = RowText(result, row, 5);
    file.ByteCount = RowInt(result, row, 6);
    file.UserName = RowText(result, row, 7);
    file.DateAdded = RowText(result, row, 8);
    if (withData)
        file.Data = result.Value(row, 9).toByteArray();
    return file;
}

int CDBAccess_Files::Get(IDatabaseConnection &db, const QString &fileId, bool withData, CDBRecord_File &out,
                         QString &error)
{
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1%2 FROM VL_Files WHERE FileID = ?")
                                              .arg(Columns, withData ? QStringLiteral(", Data") : QString()),
                                          {BindText(fileId)});
    return result.ReadFirst(
        out, [withData](const CDBQueryResult &r, int row) { return CDBRecord_File::ReadRow(r, row, withData); },
        error);
}

int CDBAccess_Files::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                 QList<CDBRecord_File> &out, QString &error, int limit)
{
    out.clear();
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1 FROM VL_Files WHERE OwnerTable = ? AND OwnerID = ? "
                                                         "ORDER BY LOWER(Name), Name, FileID")
                                              .arg(Columns),
                                          {BindText(ownerTable), BindText(ownerId)});
    return result.ReadAll(
        out, limit, [](const CDBQueryResult &r, int row) { return CDBRecord_File::ReadRow(r, row, false); }, error);
}

int CDBAccess_Files::Insert(IDatabaseConnection &db, const CDBRecord_File &file, QString &error)
{
    CDBRecord_File existing;
    const int found = Get(db, file.FileID, false, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db, QStringLiteral("INSERT INTO VL_Files (%1, Data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
        {BindText(file.FileID), BindText(file.OwnerTable), BindText(file.OwnerID), BindText(file.Name),
         BindText(file.Description), BindText(file.MimeType), static_cast<int>(file.Data.size()),
         BindText(file.UserName), BindText(file.DateAdded), BindBytes(file.Data)},
        error);
}

int CDBAccess_Files::Update(IDatabaseConnection &db, const CDBRecord_File &file, QString &error)
{
    CDBRecord_File existing;
    const int found = Get(db, file.FileID, false, existing, error);
    return DBAccess::WriteWhenPresent(
        found, db, QStringLiteral("UPDATE VL_Files SET Name = ?, Description = ? WHERE FileID = ?"),
        {BindText(file.Name), BindText(file.Description), BindText(file.FileID)}, error);
}

int CDBAccess_Files::Delete(IDatabaseConnection &db, const QString &fileId, QString &error)
{
    CDBRecord_File existing;
    const int found = Get(db, fileId, false, existing, error);
    return DBAccess::WriteWhenPresent(found, db, QStringLiteral("DELETE FROM VL_Files WHERE FileID = ?"),
                                             {BindText(fileId)}, error);
}

int CDBAccess_Files::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                   QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_Files WHERE OwnerTable = ? AND OwnerID = ?"),
                         {BindText(ownerTable), BindText(ownerId)}, error);
}
