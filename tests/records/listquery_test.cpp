/*
 * Turns list-request URLs into a paging decision, a search text and a page size through
 * readListQuery, and bare numbers into page sizes through ClampPageSize, comparing each result
 * with a table row, with no server or database started.
 */
#include "server/db/pagedsearch.h"
#include "server/records/recordroutes.h"
#include "support/testsupport.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(ListQuery, PagedOnlyWithASearchOrALimit)
{
    struct Case
    {
        const char *url;
        bool paged;
        QString search;
        int limit;
    };
    // A limit that is no whole decimal number, or does not fit an int, gives 32 instead of being
    // clamped: 2147483647 still fits and becomes 1000, 2147483648 becomes 32. Percent codes are
    // decoded, so %2B10 reads as +10 and gives 10, but a bare plus in the search stays a plus.
    const Case cases[] = {
        {"/api/parts", false, "untouched", -7},
        {"/api/parts?other=1", false, "untouched", -7},
        {"/api/parts?search", true, "", 32},
        {"/api/parts?search=", true, "", 32},
        {"/api/parts?limit", true, "", 32},
        {"/api/parts?limit=10", true, "", 10},
        {"/api/parts?limit=%2B10", true, "", 10},
        {"/api/parts?limit=0", true, "", 1},
        {"/api/parts?limit=-5", true, "", 1},
        {"/api/parts?limit=1001", true, "", 1000},
        {"/api/parts?limit=2147483647", true, "", 1000},
        {"/api/parts?limit=2147483648", true, "", 32},
        {"/api/parts?limit=-2147483649", true, "", 32},
        {"/api/parts?limit=1e3", true, "", 32},
        {"/api/parts?limit=0x10", true, "", 32},
        {"/api/parts?limit=2.0", true, "", 32},
        {"/api/parts?limit=ten&search=bolt", true, "bolt", 32},
        {"/api/parts?search=%20%20red%20bolt%20", true, "red bolt", 32},
        {"/api/parts?search=a+b", true, "a+b", 32},
        {"/api/parts?search=50%25%20off", true, "50% off", 32},
        {"/api/parts?search=%C3%A9crou&limit=3", true,
         QString::fromUtf8("\xc3\xa9"
                           "crou"),
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Set afresh for each URL, so the unpaged rows prove that both outputs are left alone; a
        // paged limit is at least 1, never -7.
        QString search = QStringLiteral("untouched");
        int limit = -7;
        EXPECT_EQ(readListQuery(QUrl(QString::fromLatin1(c.url)), search, limit), c.paged);
        EXPECT_EQ(search, c.search);
        EXPECT_EQ(limit, c.limit);
    }
}

TEST(ListQuery, PageSizesStayWithinOneToAThousand)
{
    // Values on and beside both bounds, plus the int extremes: 1000 stays, 1001 drops to 1000, 0
    // rises to 1.
    const std::pair<int, int> cases[] = {{INT_MIN, 1}, {-5, 1},      {0, 1},       {1, 1},         {2, 2},
                                         {999, 999},   {1000, 1000}, {1001, 1000}, {INT_MAX, 1000}};
    for (const auto &[asked, given] : cases)
        EXPECT_EQ(ClampPageSize(asked), given) << asked;
}
