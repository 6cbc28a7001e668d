/*
 * Holds an INI file as a list of lines, so that one value can be changed while comments, order and
 * unknown lines stay. load decodes the bytes and parse splits them; value and setValue find their
 * line through findKey, and setValue asks sectionEnd where a new key belongs. Changes stay in
 * memory until save joins and encodes the lines. The Reader given to a search decides whether the
 * case of names counts and which of two equal keys is meant, so reading and writing a value should
 * use the same one.
 */
#include "setup/inidocument.h"

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// A byte that is not UTF-8 is kept as this number plus the byte: 0xE4 becomes U+DCE4. Valid UTF-8
// never yields such a low surrogate on its own, so it cannot be mistaken for text.
constexpr char16_t ByteEscape = 0xDC00;

// The length of the UTF-8 character at i, or 0 when the bytes there are none.
int utf8Length(const QByteArray &bytes, qsizetype i)
{
    // Beyond the end this gives 0, which is no continuation byte. A character cut off by the end
    // of the data therefore counts as invalid, and nothing is read out of bounds.
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes.at(k)) : 0u; };
    const auto tail = [&](qsizetype k) { return (at(k) & 0xC0u) == 0x80u; };
    const uint lead = at(i);
    if (lead < 0x80u)
        return 1;
    // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2u && lead <= 0xDFu)
        return tail(i + 1) ? 2 : 0;
    if (lead >= 0xE0u && lead <= 0xEFu) {
        const uint second = at(i + 1);
        // No overlong forms and no surrogates.
        const bool secondOk = lead == 0xE0u   ? second >= 0xA0u && second <= 0xBFu
                              : lead == 0xEDu ? second >= 0x80u && second <= 0x9Fu
                                              : tail(i + 1);
        return secondOk && tail(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0u && lead <= 0xF4u) {
        const uint second = at(i + 1);
        // After 0xF0 the lower bound rules out overlong forms; after 0xF4 the upper bound ends the
        // range at U+10FFFF, the last code point.
        const bool secondOk = lead == 0xF0u   ? second >= 0x90u && second <= 0xBFu
                              : lead == 0xF4u ? second >= 0x80u && second <= 0x8Fu
                                              : tail(i + 1);
        return secondOk && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

// A low surrogate after a high one is half of a real character: U+1F480 is stored as D83D DC80,
// and its second half must not be written as the byte 0x80.
bool isByteEscape(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    return c >= ByteEscape + 0x80 && c <= ByteEscape + 0xFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

} // namespace

// The counterpart of encodeIniText: whatever bytes come in, encoding the result gives the same
// bytes again.
QString decodeIniBytes(const QByteArray &bytes)
{
    // Character by character: Qt's own decoder would also drop a byte-order mark at the start of
    // each run between two bytes that are none.
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = utf8Length(bytes, i);
        const auto byte = [&](int k) { return char32_t(uchar(bytes.at(i + k))); };
        if (length == 0) {
            // Bytes below 0x80 always have length 1, so only 0x80 to 0xFF get here, just the range
            // isByteEscape looks for.
            text += QChar(char16_t(ByteEscape + byte(0)));
            // Goes on by a single byte, so the next one is tried as the start of a character: in
            // E4 41 the first is escaped and the second is read as "A".
            ++i;
            continue;
        }
        // The lead byte gives its low bits and each further byte six more. For C3 A4 that is 3,
        // then 3 * 64 + 0x24 = 0xE4, the letter "ä".
        char32_t code = length == 1   ? byte(0)
                        : length == 2 ? byte(0) & 0x1Fu
                        : length == 3 ? byte(0) & 0x0Fu
                                      : byte(0) & 0x07u;
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (byte(k) & 0x3Fu);
        text += QStringView(QChar::fromUcs4(code));
        i += length;
    }
    return text;
}

// Text between two escapes is encoded as a run starting at start; each escape becomes its one byte
// again, U+DCE4 the byte 0xE4.
QByteArray encodeIniText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isByteEscape(text, i))
            continue;
        bytes += QStringView(text).mid(start, i - start).toUtf8();
        bytes += char(text.at(i).unicode() - ByteEscape);
        start = i + 1;
    }
    bytes += QStringView(text).mid(start).toUtf8();
    return bytes;
}

// Gives the trimmed name, "Server" for "[ Server ]", and an empty string for a line that is no
// header. "[]" gives an empty string too, so the searches do not take it as the start of a
// section.
QString iniSectionName(const QString &line)
{
    const QString text = line.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return QString();
    return text.mid(1, text.size() - 2).trimmed();
}

// Gives the text before the first "=", trimmed, or an empty string for comments, headers and lines
// without a key.
QString iniKeyName(const QString &line)
{
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')) || !iniSectionName(line).isEmpty())
        return QString();
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 1)
        return QString();
    return line.left(eq).trimmed();
}

// Line breaks are among these characters. In a value they would start a new line in the file and
// could pass for another key, so setValue refuses them.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString quoteIniValue(const QString &value)
{
    // A reader such as QSettings takes a bare comma as a list separator and a semicolon as the
    // start of a comment. Spaces at the ends would be trimmed away, so they need quotes as well.
    const bool special = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char(';'))
                         || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\\'));
    if (!special && value.trimmed() == value)
        return value;
    QString quoted = value;
    // Backslashes are doubled first; done second, this would also double those put before the
    // quotes. C:\Data becomes "C:\\Data".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IniDocument::load(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    // Left in place, the mark would stand before the "[" of the first line and hide that header.
    // It is not written back by save.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    parse(decodeIniBytes(bytes));
    return true;
}

void IniDocument::parse(const QString &text)
{
    // Bare line feeds are kept only if the text has no CRLF at all. A mixed file, or one without a
    // line break, is saved with CRLF.
    const bool bareLineFeeds = !text.contains(CrLf) && text.contains(QLatin1Char('\n'));
    lineEnding = bareLineFeeds ? QStringLiteral("\n") : CrLf;
    QString normal = text;
    normal.replace(CrLf, QStringLiteral("\n"));
    lines = normal.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty piece that is no line. Only this one is removed,
    // so blank lines at the end survive; save puts an ending after the last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

bool IniDocument::save(const QString &path, QString &error) const
{
    const QFileDevice::Permissions before = QFile::exists(path) ? QFile::permissions(path) : QFileDevice::Permissions();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    // The new file takes the old one's place: it keeps the old one's permission bits.
    if (before != QFileDevice::Permissions())
        file.setPermissions(before);
    // Without lines the file becomes empty instead of holding a lone line ending.
    const QByteArray content = lines.isEmpty() ? QByteArray() : encodeIniText(lines.join(lineEnding) + lineEnding);
    // Until commit() succeeds the old file stays in place, so a failed write does not cost the
    // settings.
    if (file.write(content) != content.size() || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

namespace {

Qt::CaseSensitivity nameCase(IniDocument::Reader reader)
{
    return reader == IniDocument::Reader::Settings ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace

int IniDocument::findKey(const QString &section, const QString &key, Reader reader) const
{
    // Blank lines and comments have an empty key name too, and would match an empty key.
    if (key.isEmpty())
        return -1;
    const Qt::CaseSensitivity names = nameCase(reader);
    // Empty until the first header, so an empty section name finds the keys above it.
    QString current;
    int found = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = iniSectionName(lines.at(i));
        if (!name.isEmpty()) {
            current = name;
            continue;
        }
        if (current.compare(section, names) == 0 && iniKeyName(lines.at(i)).compare(key, names) == 0) {
            if (reader == Reader::Lines)
                return i;
            found = i;
        }
    }
    return found;
}

// Gives the index at which a new key is inserted: behind the last key of the section, or behind
// its header if it has none. With "[A]", "x=1", a blank line and "[B]" the answer for A is 2, so
// the blank line stays before B. -1 means there is no such place.
int IniDocument::sectionEnd(const QString &section, Reader reader) const
{
    const Qt::CaseSensitivity names = nameCase(reader);
    QString current;
    int result = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = iniSectionName(lines.at(i));
        if (!name.isEmpty()) {
            current = name;
            if (name.compare(section, names) == 0)
                result = i + 1;
            continue;
        }
        if (current.compare(section, names) == 0 && !iniKeyName(lines.at(i)).isEmpty())
            result = i + 1;
    }
    return result;
}

// The fallback is for a missing key only; a key with nothing after "=" gives an empty string.
QString IniDocument::value(const QString &section, const QString &key, const QString &fallback, Reader reader) const
{
    const int i = findKey(section, key, reader);
    if (i < 0)
        return fallback;
    const QString &line = lines.at(i);
    const QString text = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    const QString inner = text.mid(1, text.size() - 2);
    QString result;
    result.reserve(inner.size());
    // Undoes quoteIniValue: a backslash is dropped and the character after it taken as it is. A
    // single backslash at the very end stays.
    for (int j = 0; j < inner.size(); ++j) {
        if (inner.at(j) == QLatin1Char('\\') && j + 1 < inner.size())
            ++j;
        result.append(inner.at(j));
    }
    return result;
}

// False means that a name or the value holds a control character and nothing was changed. True
// speaks of the lines in memory only.
bool IniDocument::setValue(const QString &section, const QString &key, const QString &value, Reader reader)
{
    if (hasControlCharacter(value) || hasControlCharacter(key) || hasControlCharacter(section))
        return false;
    const QString line = key + QLatin1Char('=') + quoteIniValue(value);
    const int i = findKey(section, key, reader);
    if (i >= 0) {
        // Replaces the whole line, so the key takes the spelling given here. Of several equal keys
        // only the one this reader uses is changed.
        lines[i] = line;
        return true;
    }
    const int end = sectionEnd(section, reader);
    if (end >= 0) {
        lines.insert(end, line);
        return true;
    }
    // A new section goes to the end of the file, set off by one blank line unless there is one
    // already or the file is empty.
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
        lines.append(QString());
    lines.append(QStringLiteral("[%1]").arg(section));
    lines.append(line);
    return true;
}
