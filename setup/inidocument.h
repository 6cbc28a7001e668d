#pragma once

#include <QString>
#include <QStringList>

// A settings file held as its text lines, read and changed one line at a time, so that
// comments, blank lines, the order and letter case of other keys and keys nobody here knows
// stay as they were. Every settings file the setup tool writes goes through it.
class IniDocument
{
public:
    // Which line of a key counts, as the server's two readers find it: its settings reader
    // (QSettings, on this system) matches section and key names in their exact letter case and
    // keeps the last line of a key written twice; its own line reader matches them whatever
    // their case and keeps the first. The tool reads and changes the line the server uses.
    enum class Reader { Lines, Settings };

    // A line that is not UTF-8 is held with each byte that does not decode as a character of
    // its own (U+DC80 to U+DCFF) and written back as that byte, so it stays as it was.
    QStringList lines;
    QString lineEnding = QStringLiteral("\r\n");

    bool load(const QString &path, QString &error);
    // Keeps the permission bits of the file it replaces: a file that holds a passphrase stays
    // readable by its owner only.
    bool save(const QString &path, QString &error) const;
    void parse(const QString &text);

    QString value(const QString &section, const QString &key, const QString &fallback = QString(),
                  Reader reader = Reader::Lines) const;
    // False, and nothing changed, for a value that holds a control character: a line break
    // would add lines, and so keys, to the file.
    bool setValue(const QString &section, const QString &key, const QString &value, Reader reader = Reader::Lines);

    int findKey(const QString &section, const QString &key, Reader reader = Reader::Lines) const;
    // Just after the last key line of the section's last occurrence, or after its header.
    int sectionEnd(const QString &section, Reader reader = Reader::Lines) const;
};

QString iniSectionName(const QString &line);
QString iniKeyName(const QString &line);
QString quoteIniValue(const QString &value);
// True when the text holds a line break or any other control character.
bool hasControlCharacter(const QString &text);
// UTF-8 both ways, except that a byte that is not part of a UTF-8 character becomes a character
// of its own (U+DC80 to U+DCFF) and that character that byte again.
QString decodeIniBytes(const QByteArray &bytes);
QByteArray encodeIniText(const QString &text);
