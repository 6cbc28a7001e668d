// The setup tool's line-preserving settings file: any bytes come back as they were, any text
// parses, and a value set with setValue reads back unchanged from the line it was set in, in the
// document and after it was written out and read again.
#include "fuzz/fuzzsupport.h"

#include "setup/inidocument.h"

FUZZ_TARGET(setup_ini_document)(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    // The file up to the first NUL, the value after it.
    const int split = bytes.indexOf('\0');
    const QByteArray file = split < 0 ? bytes : bytes.left(split);
    const QString text = decodeIniBytes(file);
    FUZZ_CHECK(encodeIniText(text) == file, "the bytes come back as they were");
    if (QString::fromUtf8(file).toUtf8() == file && !file.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(text == QString::fromUtf8(file), "text that is UTF-8 decodes as UTF-8");
    const QString value = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    IniDocument document;
    document.parse(text);
    FUZZ_CHECK(document.lineEnding == QLatin1String("\n") || document.lineEnding == QLatin1String("\r\n"),
               "a line ending of the two");
    for (const QString &line : std::as_const(document.lines))
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')), "one line each");
    for (int i = 0; i < document.lines.size(); ++i) {
        const QString key = iniKeyName(document.lines.at(i));
        FUZZ_CHECK(key == key.trimmed(), "keys are trimmed");
    }

    const struct
    {
        const char *section;
        const char *key;
    } places[] = {{"Https", "Address"}, {"server", "ServerName"}, {"Backup", "Folder"}};
    for (const auto &place : places) {
        const QString section = QLatin1String(place.section);
        const QString key = QLatin1String(place.key);
        document.value(section, key, QStringLiteral("fallback"));
        for (const IniDocument::Reader reader : {IniDocument::Reader::Lines, IniDocument::Reader::Settings}) {
            IniDocument changed = document;
            const bool set = changed.setValue(section, key, value, reader);
            FUZZ_CHECK(set == !hasControlCharacter(value), "only values with control characters are refused");
            if (!set) {
                FUZZ_CHECK(changed.lines == document.lines, "a refused value changes nothing");
                continue;
            }
            FUZZ_CHECK(changed.value(section, key, QString(), reader) == value, "the value reads back unchanged");
            FUZZ_CHECK(changed.lines.size() <= document.lines.size() + 3, "at most a header, a blank and the line");
            IniDocument reread;
            reread.parse(decodeIniBytes(encodeIniText(changed.lines.join(changed.lineEnding) + changed.lineEnding)));
            FUZZ_CHECK(reread.value(section, key, QString(), reader) == value,
                       "the value reads back from the written text");
        }
    }
    return 0;
}
