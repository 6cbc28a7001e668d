/*
 * Reads the search and limit items of a list URL and declares them for routes, using the same name
 * constants for both so that they cannot drift apart.
 */
#include "server/api/listquery.h"

#include "server/db/pagedsearch.h"

#include "server/api/apiserver.h"
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString SearchItem = QStringLiteral("search");
const QString LimitItem = QStringLiteral("limit");
} // namespace

bool readListQuery(const QUrl &url, QString &search, int &limit)
{
    const QUrlQuery query(url);
    const bool hasLimit = query.hasQueryItem(LimitItem);
    if (!hasLimit && !query.hasQueryItem(SearchItem))
        return false;

    search = query.queryItemValue(SearchItem, QUrl::FullyDecoded).trimmed();

    // The default survives an absent or unreadable limit: "abc" gives 32. A readable number
    // replaces it and is then clamped, so 5000 gives 1000.
    int asked = DefaultListLimit;
    if (hasLimit) {
        bool ok = false;
        const int value = query.queryItemValue(LimitItem, QUrl::FullyDecoded).toInt(&ok, 10);
        if (ok)
            asked = value;
    }
    limit = ClampPageSize(asked);
    return true;
}

bool readListQuery(const RouteContext &context, QString &search, int &limit)
{
    // Returns before the URL is parsed, leaving search and limit as the caller set them.
    if (!context.hasQuery(LimitItem) && !context.hasQuery(SearchItem))
        return false;
    return readListQuery(context.request.url(), search, limit);
}

QList<RouteInput> listQueryItems()
{
    return {RouteInput{SearchItem, QStringLiteral("text"), QStringLiteral("answers the first page of a search for it")},
            RouteInput{LimitItem, QStringLiteral("whole number"),
                       QStringLiteral("the page's size, 1 to 1000 (32 when it is no number)")}};
}
