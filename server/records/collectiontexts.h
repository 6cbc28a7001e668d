#pragma once

#include <QString>

#include <tuple>
#include <type_traits>

// What the routes and the registry of collections know of one record collection besides its
// types: the key of its list answer, one record's name in messages and log lines, and its
// path, which follows from the key ("partAttributeGroups" is at "/api/part-attribute-groups").
struct CCollectionTexts
{
    CCollectionTexts(const QString &jsonKey, const QString &singularName)
        : Path(PathOf(jsonKey)), JsonKey(jsonKey), SingularName(singularName)
    { }

    QString Path;
    QString JsonKey;
    QString SingularName;

    static QString PathOf(const QString &jsonKey)
    {
        QString path = QStringLiteral("/api/");
        for (const QChar c : jsonKey) {
            if (c.isUpper())
                path += QLatin1Char('-');
            path += c.toLower();
        }
        return path;
    }
};

// Calls visit(Entry::Collection{}, entry.Texts) for every entry of a registry's tuple, in its
// order.
template <typename Entries, typename Visit>
void forEachCollectionEntry(const Entries &entries, Visit &&visit)
{
    std::apply(
        [&visit](const auto &...entry) {
            (visit(typename std::decay_t<decltype(entry)>::Collection{}, entry.Texts), ...);
        },
        entries);
}
