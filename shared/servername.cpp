/*
 * Tidies, checks and chooses a server's name; each function folds the white space itself, so text
 * may be passed as it was typed.
 */
#include "shared/servername.h"

namespace {

constexpr int MaxServerNameLength = 60;

} // namespace

QString trimmedServerName(const QString &text)
{
    QString name = text.trimmed();
    // A lone quote both starts and ends the text; without the length check it would count as a
    // pair and vanish.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name.simplified();
}

QString checkServerName(const QString &name)
{
    const QString simple = name.simplified();
    if (simple.size() > MaxServerNameLength)
        return QStringLiteral("A server's name is at most %1 characters; this one has %2.")
            .arg(MaxServerNameLength)
            .arg(simple.size());
    for (const QChar c : simple) {
        // simplified() has already turned tabs and line breaks into blanks, so this meets the
        // other control characters, such as NUL or escape.
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A server's name is one line of text.");
        if (c == QLatin1Char('"') || c == QLatin1Char(';') || c == QLatin1Char('\\'))
            return QStringLiteral("A server's name cannot have %1 in it.").arg(c);
    }
    return QString();
}

QString productDisplayName(const QString &name, const QString &hostName)
{
    const QString simple = name.simplified();
    if (!simple.isEmpty())
        return simple;
    const QString host = hostName.trimmed();
    if (!host.isEmpty())
        return host;
    return QStringLiteral("Vellart Inventory Server");
}
