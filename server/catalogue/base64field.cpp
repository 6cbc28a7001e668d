/*
 * Converts between bytes and the base64 text of JSON members, and works out how large a request
 * body carrying such text may be.
 */
#include "server/catalogue/base64field.h"

#include <QJsonValue>

bool DecodeBase64Field(const QJsonObject &json, const QString &key, QByteArray &bytes, QString &error)
{
    const QJsonValue member = json.value(key);
    if (member.isUndefined() || member.isNull()) {
        bytes = QByteArray();
        return true;
    }
    if (!member.isString()) {
        error = QStringLiteral("\"%1\" must be base64 text.").arg(key);
        return false;
    }
    // Characters beyond Latin-1 become '?', which the strict decoder refuses.
    const auto decoded =
        QByteArray::fromBase64Encoding(member.toString().toLatin1(),
                                       QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        error = QStringLiteral("\"%1\" is not valid base64.").arg(key);
        return false;
    }
    bytes = decoded.decoded;
    return true;
}

QString EncodeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
}

qint64 base64BodyBytes(int n)
{
    // Widened before the multiplication, so a large n does not overflow int. For n = 3000000 this
    // is 1000000 * 4 + 65536 = 4065536.
    return qint64(n / 3) * 4 + 65536;
}
