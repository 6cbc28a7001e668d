#pragma once

#include <QString>
#include <QStringList>

// A settings file held as its text lines, read and changed one line at a time, so that
// comments, blank lines, the order and letter case of other keys and keys nobody here knows
// stay as they were. Every settings file the setup tool writes goes through it.
class IniDocument
{
public:
    QStringList lines;
    QString lineEnding = QStringLiteral("\r\n");

    bool load(const QString &path, QString &error);
    // Keeps the permission bits of the file it replaces: a file that holds a passphrase stays
    // readable by its owner only.
    bool save(const QString &path, QString &error) const;
    void parse(const QString &text);

    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    // False, and nothing changed, for a value that holds a control character: a line break
    // would add lines, and so keys, to the file.
    bool setValue(const QString &section, const QString &key, const QString &value);

    int findKey(const QString &section, const QString &key) const;
    int sectionEnd(const QString &section) const;
};

QString iniSectionName(const QString &line);
QString iniKeyName(const QString &line);
QString quoteIniValue(const QString &value);
// True when the text holds a line break or any other control character.
bool hasControlCharacter(const QString &text);
