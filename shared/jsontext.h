#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

// Compact JSON text written as it goes, byte for byte what QJsonDocument::toJson(Compact)
// writes for the same values when the caller gives each object's keys in sorted order.
// For large answers: building QJsonObjects first and serialising them cost more than the
// database reads behind them.
class CJsonText
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A key of the current object: plain ASCII, written as given.
    void key(QLatin1StringView name);
    void string(const QString &text);
    void boolean(bool value);
    void integer(qint64 value);
    // A key and its value at once (the key as key() takes it).
    void stringField(const char *name, const QString &text)
    {
        key(QLatin1StringView(name));
        string(text);
    }
    void booleanField(const char *name, bool value)
    {
        key(QLatin1StringView(name));
        boolean(value);
    }

    QByteArray take() { return std::move(out); }
    void reserve(qsizetype bytes) { out.reserve(bytes); }

private:
    void separate();

    QByteArray out;
    bool first = true;     // nothing written yet in the current object or array
    bool afterKey = false; // a key waits for its value
};
