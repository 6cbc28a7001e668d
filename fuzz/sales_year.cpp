// The year of the sales report's query, ?year=: taken only as a whole number from 1900 to 9999,
// and the bounds of its dates then hold four digits. The bytes are the query item's text.
#include "fuzz/fuzzsupport.h"

#include "server/sales/moneyreports.h"

#include <QUrlQuery>

FUZZ_TARGET(sales_year)(const uint8_t *data, size_t size)
{
    const QString query = QStringLiteral("year=") + QString::fromUtf8(fuzzBytes(data, size));
    const QString text = QUrlQuery(query).queryItemValue(QStringLiteral("year"), QUrl::FullyDecoded);
    int year = -1;
    const bool read = ReadSalesYear(text, year);
    FUZZ_CHECK(read == (year != -1), "the year is written only when it is read");
    if (!read)
        return 0;
    FUZZ_CHECK(year >= 1900 && year <= 9999, "only the years the report can bound");
    bool ok = false;
    FUZZ_CHECK(text.toInt(&ok, 10) == year && ok, "the year is the number sent");
    return 0;
}
