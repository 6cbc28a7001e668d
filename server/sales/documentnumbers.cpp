/*
 * Formats document numbers for display and works out the next one of a series. NextDocumentNumber
 * takes the larger of the stored setting and the highest number in the series' table, then adds
 * one. Nothing is reserved by that: a second call before the caller has stored the result gives
 * the same number.
 */
#include "server/sales/documentnumbers.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/settingsstore.h"

#include <limits>

namespace {

QString Padded(const char *prefix, const QString &number)
{
    // Six is the least width, not a limit: "42" becomes 000042, while 1234567 keeps its seven
    // digits.
    return QLatin1String(prefix) + QStringLiteral("%1").arg(WholeNumberOrZero(number), 6, 10, QLatin1Char('0'));
}

// The largest stored number: texts of digits only, compared by their length without leading
// zeros and then as text, which orders such texts as numbers. Longer ones do not fit 64 bits.
bool HighestStored(IDatabaseConnection &db, const char *table, qint64 &highest, QString &error)
{
    // Ordering by length first puts 100 above 99, which plain text order would not. Eighteen
    // digits always fit a qint64.
    const CDBQueryResult result =
        db.Exec(db.LimitQuery(QStringLiteral("SELECT LTRIM(Number, '0') FROM %1 WHERE Number <> '' AND LTRIM(Number, "
                                             "'0123456789') = '' AND LENGTH(LTRIM(Number, '0')) <= 18 ORDER BY "
                                             "LENGTH(LTRIM(Number, '0')) DESC, LTRIM(Number, '0') DESC")
                                  .arg(QLatin1String(table)),
                              1));
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    highest = result.Rows.isEmpty() ? 0 : WholeNumberOrZero(RowText(result, 0, 0));
    return true;
}

} // namespace

QString InvoiceNumberText(const QString &number)
{
    return Padded("INV-", number);
}

QString CreditNumberText(const QString &number)
{
    return Padded("CN-", number);
}

bool NextDocumentNumber(IDatabaseConnection &db, const DocumentSeries::Series &series, qint64 &number, QString &error)
{
    QString stored;
    if (ReadSetting(db, QLatin1String(series.setting), stored, error) == SettingResult::Failed)
        return false;
    qint64 highest = 0;
    if (!HighestStored(db, series.table, highest, error))
        return false;
    // A setting of 41 and a highest number of 57 give 58. The 0 keeps a negative setting from
    // producing a number below 1.
    const qint64 last = qMax(qMax(WholeNumberOrZero(stored), highest), qint64(0));
    // Tested before the addition, because signed overflow is undefined.
    if (last == std::numeric_limits<qint64>::max()) {
        error = QStringLiteral("the numbers of %1 have run out").arg(QLatin1String(series.setting));
        return false;
    }
    number = last + 1;
    return true;
}
