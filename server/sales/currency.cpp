/*
 * Holds the fixed list of currencies, looks codes up in it, puts the symbol to an amount and keeps
 * the chosen currency in the settings. FindCurrency is the gate for the rest: formatting, the
 * locale's choice, reading the setting and writing it all pass their code through it, and the
 * codes they return or store are in the table's own spelling. Amounts stay text from start to end,
 * so nothing is rounded or loses a trailing zero. The table is the only shared state, and it is
 * read only once built.
 */
#include "server/sales/currency.h"

#include "server/db/settingsstore.h"

#include <algorithm>

namespace {

const QString CurrencySettingName = QStringLiteral("currency");

// The rows may stand in any order because they are sorted below. Codes must be unique:
// FindCurrency takes the first match, so a second row with the same code would never be found.
QList<CurrencyInfo> buildTable()
{
    // Code, name, symbol, symbol first, blank between symbol and amount.
    QList<CurrencyInfo> table{
        {QStringLiteral("ARS"), QStringLiteral("Argentine peso"), QStringLiteral("$"), true, false},
        {QStringLiteral("AUD"), QStringLiteral("Australian dollar"), QStringLiteral("$"), true, false},
        {QStringLiteral("BRL"), QStringLiteral("Brazilian real"), QStringLiteral("R$"), true, false},
        {QStringLiteral("BGN"), QStringLiteral("Bulgarian lev"), QStringLiteral("\u043B\u0432"), false, true},
        {QStringLiteral("CAD"), QStringLiteral("Canadian dollar"), QStringLiteral("$"), true, false},
        {QStringLiteral("CLP"), QStringLiteral("Chilean peso"), QStringLiteral("$"), true, false},
        {QStringLiteral("CNY"), QStringLiteral("Chinese yuan"), QStringLiteral("\u00A5"), true, false},
        {QStringLiteral("COP"), QStringLiteral("Colombian peso"), QStringLiteral("$"), true, false},
        {QStringLiteral("CZK"), QStringLiteral("Czech koruna"), QStringLiteral("K\u010D"), false, true},
        {QStringLiteral("DKK"), QStringLiteral("Danish krone"), QStringLiteral("kr"), false, true},
        {QStringLiteral("EGP"), QStringLiteral("Egyptian pound"), QStringLiteral("E\u00A3"), true, false},
        {QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("\u20AC"), false, true},
        {QStringLiteral("HKD"), QStringLiteral("Hong Kong dollar"), QStringLiteral("HK$"), true, false},
        {QStringLiteral("HUF"), QStringLiteral("Hungarian forint"), QStringLiteral("Ft"), false, true},
        {QStringLiteral("INR"), QStringLiteral("Indian rupee"), QStringLiteral("\u20B9"), true, false},
        {QStringLiteral("IDR"), QStringLiteral("Indonesian rupiah"), QStringLiteral("Rp"), true, true},
        {QStringLiteral("ILS"), QStringLiteral("Israeli new shekel"), QStringLiteral("\u20AA"), true, false},
        {QStringLiteral("JPY"), QStringLiteral("Japanese yen"), QStringLiteral("\u00A5"), true, false},
        {QStringLiteral("MYR"), QStringLiteral("Malaysian ringgit"), QStringLiteral("RM"), true, false},
        {QStringLiteral("MXN"), QStringLiteral("Mexican peso"), QStringLiteral("$"), true, false},
        {QStringLiteral("TWD"), QStringLiteral("New Taiwan dollar"), QStringLiteral("NT$"), true, false},
        {QStringLiteral("NZD"), QStringLiteral("New Zealand dollar"), QStringLiteral("$"), true, false},
        {QStringLiteral("NGN"), QStringLiteral("Nigerian naira"), QStringLiteral("\u20A6"), true, false},
        {QStringLiteral("NOK"), QStringLiteral("Norwegian krone"), QStringLiteral("kr"), false, true},
        {QStringLiteral("PKR"), QStringLiteral("Pakistani rupee"), QStringLiteral("Rs"), true, true},
        {QStringLiteral("PHP"), QStringLiteral("Philippine peso"), QStringLiteral("\u20B1"), true, false},
        {QStringLiteral("PLN"), QStringLiteral("Polish zloty"), QStringLiteral("z\u0142"), false, true},
        {QStringLiteral("GBP"), QStringLiteral("Pound sterling"), QStringLiteral("\u00A3"), true, false},
        {QStringLiteral("RON"), QStringLiteral("Romanian leu"), QStringLiteral("lei"), false, true},
        {QStringLiteral("SAR"), QStringLiteral("Saudi riyal"), QStringLiteral("SAR"), true, true},
        {QStringLiteral("SGD"), QStringLiteral("Singapore dollar"), QStringLiteral("$"), true, false},
        {QStringLiteral("ZAR"), QStringLiteral("South African rand"), QStringLiteral("R"), true, false},
        {QStringLiteral("KRW"), QStringLiteral("South Korean won"), QStringLiteral("\u20A9"), true, false},
        {QStringLiteral("SEK"), QStringLiteral("Swedish krona"), QStringLiteral("kr"), false, true},
        {QStringLiteral("CHF"), QStringLiteral("Swiss franc"), QStringLiteral("CHF"), true, true},
        {QStringLiteral("THB"), QStringLiteral("Thai baht"), QStringLiteral("\u0E3F"), true, false},
        {QStringLiteral("TRY"), QStringLiteral("Turkish lira"), QStringLiteral("\u20BA"), true, false},
        {QStringLiteral("AED"), QStringLiteral("UAE dirham"), QStringLiteral("AED"), true, true},
        {QStringLiteral("UAH"), QStringLiteral("Ukrainian hryvnia"), QStringLiteral("\u20B4"), false, true},
        {QStringLiteral("USD"), QStringLiteral("US dollar"), QStringLiteral("$"), true, false},
        {QStringLiteral("VND"), QStringLiteral("Vietnamese dong"), QStringLiteral("\u20AB"), false, true},
    };
    // Orders by name, not by code. Ignoring case matters for names with two leading capitals: "US
    // dollar" comes after "Ukrainian hryvnia", while a comparison with case would put it before,
    // as "S" sorts ahead of "k".
    std::sort(table.begin(), table.end(), [](const CurrencyInfo &a, const CurrencyInfo &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    // Added after the sort, which would otherwise move "No currency" in among the other names
    // under N. Its empty symbol is what FormatMoney and CurrencyLabel test for, not the code.
    table.prepend(CurrencyInfo{QStringLiteral("XXX"), QStringLiteral("No currency"), QString(), true, false});
    return table;
}

// Digits anywhere, "-" only in front of more, one "." neither first nor last, a digit somewhere.
bool isPlainDecimal(const QString &text)
{
    bool digit = false;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Compares with the ASCII digits instead of asking QChar for a digit, which would also
        // accept the digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
        } else if (c == QLatin1Char('-')) {
            // A sign counts only at index 0 with something behind it: "-5" goes on, "5-" and a
            // lone "-" end here.
            if (i != 0 || text.size() < 2)
                return false;
        } else if (c == QLatin1Char('.')) {
            // Refuses ".5", "5." and the second point of "1.2.3".
            if (point || i == 0 || i == text.size() - 1)
                return false;
            point = true;
        } else {
            // Blanks inside, a plus sign, an exponent and grouping commas end here, so "1,234.50"
            // is no plain decimal.
            return false;
        }
    }
    // Only an empty text gets here without a digit; a lone sign or point has been refused in the
    // loop.
    return digit;
}

} // namespace

const QList<CurrencyInfo> &CurrencyTable()
{
    // A local static is initialised once, even when several threads make the first call together,
    // and lives until the program ends, so callers may keep the reference.
    static const QList<CurrencyInfo> table = buildTable();
    return table;
}

// Searches the table from the front and copies the whole entry. Callers that need the proper
// spelling take the code from the entry, not from their input: " eur " finds "EUR".
bool FindCurrency(const QString &code, CurrencyInfo &out)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const CurrencyInfo &currency : CurrencyTable()) {
        if (currency.code.compare(wanted, Qt::CaseInsensitive) == 0) {
            out = currency;
            return true;
        }
    }
    return false;
}

QString LocaleCurrencyCode(const QLocale &locale)
{
    CurrencyInfo found;
    // An empty ISO code finds nothing and falls through to the default. "XXX" needs its own test
    // because it is a regular table entry and would be found.
    if (FindCurrency(locale.currencySymbol(QLocale::CurrencyIsoCode), found) && found.code != QLatin1String("XXX"))
        return found.code;
    return QStringLiteral("USD");
}

// Places the symbol by the entry's two flags. "-12.50" becomes "-12.50 €" for EUR, "-$12.50" for
// USD and "-CHF 12.50" for CHF.
QString FormatMoney(const QString &amount, const QString &code)
{
    CurrencyInfo currency;
    if (!FindCurrency(code, currency))
        return amount;
    const QString trimmed = amount.trimmed();
    // The unformatted way out returns the amount with its blanks; the formatted ones use the
    // trimmed text. An amount that already has its symbol, such as "$12.50", is not plain and so
    // does not get a second one.
    if (trimmed.isEmpty() || currency.symbol.isEmpty() || !isPlainDecimal(trimmed))
        return amount;
    const QString separator = currency.space ? QStringLiteral(" ") : QString();
    if (!currency.symbolFirst)
        return trimmed + separator + currency.symbol;
    // The sign is taken off the number and set before the symbol, which would otherwise stand in
    // front of it as in "$-12.50".
    if (trimmed.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + currency.symbol + separator + trimmed.mid(1);
    return currency.symbol + separator + trimmed;
}

QString CurrencyLabel(const CurrencyInfo &currency)
{
    if (currency.symbol.isEmpty())
        return QStringLiteral("No currency sign - plain numbers");
    // Leaves out a symbol that only repeats the code: "Swiss franc (CHF)", but "Euro (EUR, €)".
    if (currency.symbol == currency.code)
        return QStringLiteral("%1 (%2)").arg(currency.name, currency.code);
    return QStringLiteral("%1 (%2, %3)").arg(currency.name, currency.code, currency.symbol);
}

QJsonObject CurrencyToJson(const CurrencyInfo &currency)
{
    // The two flags go out with the symbol, so a reader of this JSON can lay out amounts by the
    // same rules as FormatMoney.
    return QJsonObject{{QStringLiteral("code"), currency.code},
                       {QStringLiteral("name"), currency.name},
                       {QStringLiteral("symbol"), currency.symbol},
                       {QStringLiteral("symbolFirst"), currency.symbolFirst},
                       {QStringLiteral("space"), currency.space},
                       {QStringLiteral("label"), CurrencyLabel(currency)}};
}

QString ReadCurrencySetting(IDatabaseConnection &connection, const QString &defaultCode)
{
    QString value;
    QString error;
    CurrencyInfo currency;
    // The value is looked up only when the setting was found, and the error text is dropped. The
    // default is returned as given, without a check against the table.
    if (ReadSetting(connection, CurrencySettingName, value, error) == SettingResult::Found
        && FindCurrency(value, currency))
        return currency.code;
    return defaultCode;
}

QString UnknownCurrencyText(const QString &code)
{
    // Trimming comes before the cut, so leading blanks do not use up the 20 characters that are
    // quoted.
    return QStringLiteral("\"%1\" is no currency this server knows. Choose one of the list.")
        .arg(code.trimmed().left(20));
}

bool WriteCurrencySetting(IDatabaseConnection &connection, const QString &code, const QString &changedAt,
                          QString &error)
{
    CurrencyInfo currency;
    // An unknown code ends here and leaves the stored setting alone. "XXX" passes, since it is in
    // the table, and so can be stored as the choice of no currency.
    if (!FindCurrency(code, currency)) {
        error = UnknownCurrencyText(code);
        return false;
    }
    // Stores the entry's code, not the caller's text: " usd " is saved as "USD".
    return WriteSetting(connection, CurrencySettingName, currency.code, changedAt, error) == SettingResult::Stored;
}
