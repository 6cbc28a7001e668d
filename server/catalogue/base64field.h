#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Pictures and attached files travel inside JSON bodies as standard base64 text.

// Reads json[key] as strict base64: absent or null gives empty bytes; a string must be
// standard base64 (no blanks, no line breaks), else "\"key\" is not valid base64."; any
// other JSON type gives "\"key\" must be base64 text.". bytes is written only on success.
bool DecodeBase64Field(const QJsonObject &json, const QString &key, QByteArray &bytes, QString &error);

// Standard base64 with "=" padding and no line breaks.
QString EncodeBase64(const QByteArray &bytes);

// The request body a JSON object needs to carry n bytes as base64, with room for its
// other members: (n / 3) * 4 + 65536.
qint64 base64BodyBytes(int n);
