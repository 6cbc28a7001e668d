#include "setup/inidocument.h"

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

QString iniSectionName(const QString &line)
{
    const QString text = line.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return QString();
    return text.mid(1, text.size() - 2).trimmed();
}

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
    const bool special = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char(';'))
                         || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\\'));
    if (!special && value.trimmed() == value)
        return value;
    QString quoted = value;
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
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    parse(QString::fromUtf8(bytes));
    return true;
}

void IniDocument::parse(const QString &text)
{
    const bool bareLineFeeds = !text.contains(CrLf) && text.contains(QLatin1Char('\n'));
    lineEnding = bareLineFeeds ? QStringLiteral("\n") : CrLf;
    QString normal = text;
    normal.replace(CrLf, QStringLiteral("\n"));
    lines = normal.split(QLatin1Char('\n'));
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
    const QByteArray content = lines.isEmpty() ? QByteArray() : (lines.join(lineEnding) + lineEnding).toUtf8();
    if (file.write(content) != content.size() || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int IniDocument::findKey(const QString &section, const QString &key) const
{
    if (key.isEmpty())
        return -1;
    QString current;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = iniSectionName(lines.at(i));
        if (!name.isEmpty()) {
            current = name;
            continue;
        }
        if (current.compare(section, Qt::CaseInsensitive) == 0
            && iniKeyName(lines.at(i)).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniDocument::sectionEnd(const QString &section) const
{
    QString current;
    int result = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = iniSectionName(lines.at(i));
        if (!name.isEmpty()) {
            current = name;
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                result = i + 1;
            continue;
        }
        if (current.compare(section, Qt::CaseInsensitive) == 0 && !iniKeyName(lines.at(i)).isEmpty())
            result = i + 1;
    }
    return result;
}

QString IniDocument::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return fallback;
    const QString &line = lines.at(i);
    const QString text = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    const QString inner = text.mid(1, text.size() - 2);
    QString result;
    result.reserve(inner.size());
    for (int j = 0; j < inner.size(); ++j) {
        if (inner.at(j) == QLatin1Char('\\') && j + 1 < inner.size())
            ++j;
        result.append(inner.at(j));
    }
    return result;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    if (hasControlCharacter(value) || hasControlCharacter(key) || hasControlCharacter(section))
        return false;
    const QString line = key + QLatin1Char('=') + quoteIniValue(value);
    const int i = findKey(section, key);
    if (i >= 0) {
        lines[i] = line;
        return true;
    }
    const int end = sectionEnd(section);
    if (end >= 0) {
        lines.insert(end, line);
        return true;
    }
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
        lines.append(QString());
    lines.append(QStringLiteral("[%1]").arg(section));
    lines.append(line);
    return true;
}
