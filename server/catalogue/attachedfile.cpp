/*
 * Turns an attached file's record into JSON and back, and checks its name, type and size. FromJson
 * decodes the base64 content and counts its bytes; ToJson leaves the content out unless asked, and
 * ToJsonTextWithData splices it into finished text. ValidateValues looks at identity, name and
 * field values, and Validate adds the rules for the type and the content.
 */
#include "server/catalogue/attachedfile.h"

#include "server/catalogue/base64field.h"
#include "server/db/validators.h"

#include <QJsonDocument>

namespace {

const QString KeySize = QStringLiteral("size");
const QString KeyData = QStringLiteral("data");

// Counts the bytes themselves instead of reading the ByteCount field; BindFields hands this
// function to that field's binding.
QVariant DataSize(const CDBRecord_File &file)
{
    return static_cast<int>(file.Data.size());
}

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
    // Only the part before the first dot counts, without regard to case or outer blanks:
    // "nul.tar.gz" gives NUL and is reserved.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString stem = (dot < 0 ? name : name.left(dot)).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
           && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
}

// Returns the first problem found as a message for the user, or an empty string when the name can
// be used.
QString CheckFileName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A file needs a name.");
    // QString::size counts UTF-16 units, so a character such as an emoji takes two or more of the
    // limit.
    if (name.size() > CDBRecord_File::MaxNameLength)
        return QStringLiteral("The name is %1 characters; the limit is %2.")
            .arg(QString::number(name.size()), QString::number(CDBRecord_File::MaxNameLength));
    for (const QChar c : name) {
        if (HasForbiddenFileNameChar(c))
            return QStringLiteral("A file's name cannot have \\ / : * ? \" < > | or a control character in it.");
    }
    if (HasFormatCharacter(name))
        return QStringLiteral("A file's name cannot have an invisible or direction-changing character in it.");
    // Tested before the rule about a final dot, which would also catch these two but with a less
    // fitting message.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" is no name for a file.").arg(name);
    // Windows drops blanks and dots at the end of a name, so "a.txt." would be stored there as
    // "a.txt".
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
    // Adding 512 rounds to the nearest KB: 1535 bytes give 1 KB and 1536 give 2 KB.
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    // QString::number is not localised: the decimal point is always ".".
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1048576.0, 'f', 1));
}

QString DefaultFileMimeType()
{
    return QStringLiteral("application/octet-stream");
}

CDBFieldTable<CDBRecord_File> CDBRecord_File::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_Files"), &R::FileID,
                              {&R::Name, &R::Description, &R::MimeType, Bind("ByteCount", &R::ByteCount, &DataSize),
                               &R::UserName, &R::Data});
}

bool CDBRecord_File::FromJson(const QJsonObject &json, CDBRecord_File &out, QString &error)
{
    // Read into a local record, so out stays untouched when a field or the base64 text is refused.
    CDBRecord_File read;
    if (!Fields().ReadJson(json, read, error) || !DecodeBase64Field(json, KeyData, read.Data, error))
        return false;
    // Replaces whatever count the JSON may have brought with the size of the decoded content.
    read.ByteCount = static_cast<int>(read.Data.size());
    out = read;
    return true;
}

QList<QPair<QString, QString>> CDBRecord_File::JsonKeys()
{
    return JsonKeysOf(Fields().Fields) + QList<QPair<QString, QString>>{{KeyData, QStringLiteral("text (base64)")}};
}

QJsonObject CDBRecord_File::ToJson(bool withData) const
{
    QJsonObject json = Fields().ToJson(*this);
    // Worked out from ByteCount and not from Data, so a record held without its content can still
    // show its size.
    json.insert(KeySize, ByteSizeText(ByteCount));
    if (withData)
        json.insert(KeyData, EncodeBase64(Data));
    return json;
}

QByteArray CDBRecord_File::ToJsonTextWithData() const
{
    // Base64 needs no escaping in JSON: the text is the same as QJsonDocument would write.
    QJsonObject json = ToJson(false);
    json.insert(KeyData, QString());
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // The text searched for is "data":"" with its quotes. It cannot match inside a value, because
    // quotes there are escaped with a backslash.
    const QByteArray emptyData = '"' + KeyData.toUtf8() + QByteArrayLiteral("\":\"\"");
    const qsizetype at = text.indexOf(emptyData);
    Q_ASSERT(at >= 0);
    // Points between the two empty quotes: the pattern has 9 characters, so the split is at + 8
    // and the closing quote falls into the second part.
    const qsizetype split = at + emptyData.size() - 1;
    QByteArray out;
    // Base64 makes 4 characters of every 3 bytes or part of them: 10 bytes need 16. Reserving the
    // full size avoids copying a large file again as the text grows.
    out.reserve(text.size() + (Data.size() + 2) / 3 * 4);
    out += QByteArrayView(text).first(split);
    out += Data.toBase64(QByteArray::Base64Encoding);
    out += QByteArrayView(text).sliced(split);
    return out;
}

bool CDBRecord_File::ValidateValues(QString &error) const
{
    // The checks stop at the first failure, so error holds a single message. The content is not
    // looked at here.
    if (!CheckOwnedIdentity(Fields(), Owner(), *this, error))
        return false;
    const QString nameProblem = CheckFileName(Name);
    if (!nameProblem.isEmpty()) {
        error = nameProblem;
        return false;
    }
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}

bool CDBRecord_File::Validate(QString &error, int maxBytes) const
{
    if (!ValidateValues(error) || !CheckMaxLength(MimeType, QStringLiteral("Type"), MaxMimeTypeLength, error))
        return false;
    // Only printable ASCII, 32 to 126, gets through. An empty type passes this loop.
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
    // A file of exactly maxBytes is still accepted.
    if (Data.size() > maxBytes) {
        error = QStringLiteral("The file is %1; the server takes files of up to %2.")
                    .arg(ByteSizeText(Data.size()), ByteSizeText(maxBytes));
        return false;
    }
    return true;
}
