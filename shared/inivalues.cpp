/*
 * Reads INI files as raw text, beside QSettings, for values whose backslashes and quotes have to
 * survive. rawIniValueOr builds on readIniValue and just decides whether the raw text or the
 * caller's fallback wins; the two helpers at the end read a yes/no word and flatten a QSettings
 * value to text. No state is kept, so each lookup opens and reads the whole file again.
 */
#include "shared/inivalues.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

bool isGeneralSection(const QString &name)
{
    return name.isEmpty() || name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString readIniValue(const QString &filePath, const QString &section, const QString &key, bool *found)
{
    if (found)
        *found = false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const bool wantGeneral = isGeneralSection(section);
    QString current; // keys above the first header belong to the general section
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" (-1) and one that starts with it (0), which has no key.
        if (eq < 1)
            continue;
        const bool inSection =
            wantGeneral ? isGeneralSection(current) : current.compare(section, Qt::CaseInsensitive) == 0;
        if (!inSection)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            *found = true;
        // The first match wins over later duplicates. Just the first "=" splits: "a=b=c" gives
        // "b=c".
        return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString rawIniValueOr(const QString &filePath, const QString &section, const QString &key, const QString &fallback)
{
    bool found = false;
    const QString raw = readIniValue(filePath, section, key, &found);
    // A value in quotes is left to the fallback: C:\data comes back raw, "C:\\data" with its
    // quotes does not.
    if (found && raw.contains(QLatin1Char('\\')) && !raw.startsWith(QLatin1Char('"')))
        return raw;
    return fallback;
}

bool parseBoolWord(const QString &text, bool &value)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1")
        || word == QLatin1String("on")) {
        value = true;
        return true;
    }
    if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0")
        || word == QLatin1String("off")) {
        value = false;
        return true;
    }
    return false;
}

QString settingValueOr(QSettings &settings, const QString &key, const QString &fallback)
{
    if (!settings.contains(key))
        return fallback;
    const QVariant value = settings.value(key);
    // QSettings reads a,b as a list of two, and toString() on such a list would give an empty
    // text.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
