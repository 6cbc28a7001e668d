// Pictures and attached files as their upload bodies carry them: base64 content (and a
// base64 thumbnail) beside the fixed fields, read, checked and written back. Byte 0 picks
// picture or file, the size limit and whether the content is sent as text; the rest,
// split at NUL or newline, is the content, the thumbnail and the type.
#include "fuzz/fuzzsupport.h"

#include "server/catalogue/attachedfile.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/image.h"

#include <QJsonDocument>

namespace {

constexpr int limits[] = {16, 1024, 5242880, 20971520};

template <typename R>
void checkMedia(const QJsonObject &json, int maxBytes)
{
    R record;
    QString error;
    if (!R::FromJson(json, record, error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused body has a message");
        return;
    }
    FUZZ_CHECK(record.ByteCount == record.Data.size(), QString::number(record.ByteCount));
    // The body limit of an upload leaves room for the content's base64 form.
    FUZZ_CHECK(EncodeBase64(record.Data).size() <= base64BodyBytes(int(record.Data.size())),
               QString::number(record.Data.size()));

    const bool valid = record.Validate(error, maxBytes);
    FUZZ_CHECK(valid || !error.isEmpty(), "a refused upload has a message");
    if (valid)
        FUZZ_CHECK(!record.Data.isEmpty() && record.Data.size() <= maxBytes, QString::number(record.Data.size()));

    const QJsonObject written = record.ToJson(true);
    R again;
    QString againError;
    FUZZ_CHECK(R::FromJson(written, again, againError), againError);
    FUZZ_CHECK(again.Data == record.Data, "the content comes back as it was");
    FUZZ_CHECK(again.ToJson(true) == written, QJsonDocument(written).toJson(QJsonDocument::Compact));
}

} // namespace

FUZZ_TARGET(media_base64)(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool picture = data[0] & 1;
    const int maxBytes = limits[(data[0] >> 1) & 3];
    const bool contentAsText = !(data[0] & 8);
    const QStringList parts = fuzzSplitTexts(fuzzBytes(data + 1, size - 1));
    // Latin-1 keeps every byte a character of its own, as a JSON string may hold it.
    const QString content = QString::fromLatin1(parts.value(0).toUtf8());
    const QString thumbnail = QString::fromLatin1(parts.value(1).toUtf8());

    QJsonObject json{
        {QStringLiteral("ownerTable"), QStringLiteral("parts")},
        {QStringLiteral("ownerId"), QStringLiteral("P1")},
        {QStringLiteral("name"), picture ? QStringLiteral("Front") : QStringLiteral("drawing.pdf")},
        {QStringLiteral("mimeType"),
         parts.value(2, picture ? QStringLiteral("image/png") : QStringLiteral("application/pdf"))},
        {QStringLiteral("data"), contentAsText ? QJsonValue(content) : QJsonValue(double(content.size()))},
    };
    if (picture) {
        json.insert(QStringLiteral("imageId"), QStringLiteral("I1"));
        json.insert(QStringLiteral("thumbnail"), thumbnail);
        json.insert(QStringLiteral("width"), 640);
        json.insert(QStringLiteral("height"), 480);
        checkMedia<CDBRecord_Image>(json, maxBytes);
    } else {
        json.insert(QStringLiteral("fileId"), QStringLiteral("F1"));
        checkMedia<CDBRecord_File>(json, maxBytes);
    }
    return 0;
}
