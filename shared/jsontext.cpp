/*
 * Appends JSON to one byte buffer and needs just two flags to place the commas. Values, keys and
 * opening brackets first go through separate(), which writes a comma unless the item is the first
 * of its container or follows a key. There is no stack of containers, so the caller must pair each
 * begin with its end and give each key one value.
 */
#include "shared/jsontext.h"

void CJsonText::separate()
{
    // The key wrote the comma for the pair, so its value follows the colon directly.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!first)
        out.append(',');
    first = false;
}

void CJsonText::beginObject()
{
    separate();
    out.append('{');
    first = true;
}

void CJsonText::endObject()
{
    out.append('}');
    // The closed object was itself an item of the outer container, so the next one there needs a
    // comma: [{},{}].
    first = false;
}

void CJsonText::beginArray()
{
    separate();
    out.append('[');
    first = true;
}

void CJsonText::endArray()
{
    out.append(']');
    first = false;
}

void CJsonText::key(QLatin1StringView name)
{
    separate();
    out.append('"').append(name.data(), name.size()).append("\":");
    afterKey = true;
}

void CJsonText::string(const QString &text)
{
    separate();
    static const char hex[] = "0123456789abcdef";
    const auto escapeUnit = [this](char16_t u) {
        out.append("\\u")
            .append(hex[u >> 12])
            .append(hex[(u >> 8) & 0xf])
            .append(hex[(u >> 4) & 0xf])
            .append(hex[u & 0xf]);
    };
    out.append('"');
    const char16_t *const units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype plainFrom = 0;
    // A run of ASCII is its own UTF-8, copied without a converted copy of its own: thousands of
    // short texts make a list.
    const auto flushPlain = [&](qsizetype to) {
        if (to <= plainFrom)
            return;
        const qsizetype length = to - plainFrom;
        const qsizetype at = out.size();
        out.resize(at + length);
        char *bytes = out.data() + at;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t u = units[plainFrom + i];
            if (u >= 0x80) {
                // One unit beyond ASCII drops the bytes copied so far and converts the whole run,
                // since such a unit takes two or more bytes.
                out.resize(at);
                out.append(QStringView(units + plainFrom, length).toUtf8());
                return;
            }
            bytes[i] = char(u);
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u >= 0x20 && u != '"' && u != '\\' && !QChar::isSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            ++i; // a pair is one character, written as UTF-8 with its neighbours
            continue;
        }
        // The run before this unit has to be written first, or the escape would land ahead of it.
        flushPlain(i);
        plainFrom = i + 1;
        switch (u) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            escapeUnit(u); // a control character, or half of a surrogate pair alone
            break;
        }
    }
    flushPlain(size);
    out.append('"');
}

void CJsonText::boolean(bool value)
{
    separate();
    out.append(value ? "true" : "false");
}

void CJsonText::integer(qint64 value)
{
    separate();
    out.append(QByteArray::number(value));
}
