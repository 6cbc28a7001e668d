/*
 * Turns the prose of a documented route's table row into data a test can act on. The row is found
 * by its method and path, its last cell is cut into phrases, and each phrase yields one verb and
 * one or more areas. The resulting list can then be folded into a JSON array with one entry per
 * area, ready for a group. Anything unreadable is reported as a test failure, and what could be
 * read is still returned.
 */
#include "support/routesdoc.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {

QList<DocumentedRight> DocumentedRights(const QString &docPath, const QString &route)
{
    QFile file(docPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << docPath.toStdString();
        return {};
    }
    const qsizetype space = route.indexOf(QLatin1Char(' '));
    // "POST /api/parts" gives "| POST | `/api/parts` | ", so the method and the path need exactly
    // one space between them. If several rows match, the last one counts.
    const QString start = QStringLiteral("| %1 | `%2` | ").arg(route.left(space), route.mid(space + 1));
    QString who;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(start) && line.endsWith(QLatin1String(" |")))
            who = line.mid(start.size()).chopped(2);
    }
    const QString prefix = QStringLiteral("users who may ");
    if (!who.startsWith(prefix)) {
        ADD_FAILURE() << route.toStdString() << " has no row of rights: " << who.toStdString();
        return {};
    }
    // "users who may change purchaseOrders and view parts; and change products when ..."
    const QStringList parts = who.mid(prefix.size()).split(QStringLiteral("; and "));
    static const QRegularExpression right(QStringLiteral("^(view|add to|change|delete from) (\\w+)"));
    // A route whose area the request names: "change the area the request names (a, b)".
    static const QRegularExpression named(
        QStringLiteral("^(view|add to|change|delete from) the area the request names \\(([^)]*)\\)"));
    // The keys must cover the verbs of both patterns above: value() gives an empty key for a verb
    // that is not here.
    static const QHash<QString, QString> verbKeys{{QStringLiteral("view"), QStringLiteral("read")},
                                                  {QStringLiteral("add to"), QStringLiteral("add")},
                                                  {QStringLiteral("change"), QStringLiteral("change")},
                                                  {QStringLiteral("delete from"), QStringLiteral("delete")}};
    QList<DocumentedRight> rights;
    for (qsizetype at = 0; at < parts.size(); ++at) {
        // Only the first part is split at " and ", since a later one carries a condition that may
        // contain the word itself.
        const QStringList each = at == 0 ? parts.at(0).split(QStringLiteral(" and ")) : QStringList{parts.at(at)};
        for (const QString &text : each) {
            // This pattern goes first, because the plain one would also match and take "the" as
            // the area.
            const QRegularExpressionMatch areas = named.match(text);
            if (areas.hasMatch()) {
                for (const QString &area : areas.captured(2).split(QStringLiteral(", ")))
                    rights.append({verbKeys.value(areas.captured(1)), area, at > 0});
                continue;
            }
            const QRegularExpressionMatch match = right.match(text);
            if (!match.hasMatch()) {
                ADD_FAILURE() << route.toStdString() << ": no right in " << text.toStdString();
                continue;
            }
            rights.append({verbKeys.value(match.captured(1)), match.captured(2), at > 0});
        }
    }
    return rights;
}

QJsonArray PermissionsOf(const QList<DocumentedRight> &rights)
{
    // Rights on one area merge: read and change on parts become one entry with both set to true.
    // Rights asked only on some requests are granted too.
    QMap<QString, QJsonObject> byArea;
    for (const DocumentedRight &right : rights) {
        QJsonObject &entry = byArea[right.area];
        entry.insert(QStringLiteral("table"), right.area);
        entry.insert(right.verbKey, true);
    }
    QJsonArray permissions;
    for (const QJsonObject &entry : std::as_const(byArea))
        permissions.append(entry);
    return permissions;
}

} // namespace testsupport
