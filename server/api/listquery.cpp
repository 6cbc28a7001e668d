#include "server/api/listquery.h"

#include "server/db/pagedsearch.h"

#include "server/api/httprequest.h"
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

bool readListQuery(const HttpRequest &request, QString &search, int &limit)
{
    return readListQuery(request.url(), search, limit);
}
