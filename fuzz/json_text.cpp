// Texts from the database written into list answers: every input, read as UTF-16 code
// units (lone surrogates included), must come out as the bytes QJsonDocument writes.
#include "fuzz/fuzzsupport.h"

#include "shared/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

FUZZ_TARGET(json_text)(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2); // the input need not be aligned for char16_t
    CJsonText json;
    json.beginObject();
    json.key(QLatin1StringView("t"));
    json.beginArray();
    json.string(text);
    json.boolean(size % 2 == 1);
    json.endArray();
    json.endObject();
    const QJsonObject same{{QStringLiteral("t"), QJsonArray{text, size % 2 == 1}}};
    const QByteArray expected = QJsonDocument(same).toJson(QJsonDocument::Compact);
    FUZZ_CHECK(json.take() == expected, QString::fromUtf8(expected));
    return 0;
}
