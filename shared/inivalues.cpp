#include "shared/inivalues.h"

#include <QFile>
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
        if (eq < 1)
            continue;
        const bool inSection = wantGeneral ? isGeneralSection(current)
                                           : current.compare(section, Qt::CaseInsensitive) == 0;
        if (!inSection)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            *found = true;
        return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString rawIniValueOr(const QString &filePath, const QString &section, const QString &key,
                      const QString &fallback)
{
    bool found = false;
    const QString raw = readIniValue(filePath, section, key, &found);
    if (found && raw.contains(QLatin1Char('\\')) && !raw.startsWith(QLatin1Char('"')))
        return raw;
    return fallback;
}
