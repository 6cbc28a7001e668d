/*
 * Pins down the sales currency table and the functions that work on it. One test checks the
 * table's size and order; the others look codes up, or pass codes, locales and amounts to the
 * label, JSON, formatting and error-text functions, and compare the exact text that comes back.
 * The tests are plain TEST cases that share no state and need no database or server, so they can
 * run in any order.
 */
#include "server/sales/currency.h"

#include <gtest/gtest.h>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(CurrencyTable, HoldsNoCurrencyFirstThenTheCurrenciesByName)
{
    const QList<CurrencyInfo> &table = CurrencyTable();
    ASSERT_EQ(table.size(), 42);
    EXPECT_EQ(table.at(0).code, QStringLiteral("XXX"));
    EXPECT_EQ(table.at(0).name, QStringLiteral("No currency"));
    EXPECT_TRUE(table.at(0).symbol.isEmpty());
    EXPECT_EQ(table.at(1).code, QStringLiteral("ARS"));
    // Starts at 2 so that "No currency" at index 0 stays out of the comparison; it stands first
    // whatever its name. The comparison is strict, so two equal names fail as well.
    for (int i = 2; i < table.size(); ++i)
        EXPECT_LT(table.at(i - 1).name.compare(table.at(i).name, Qt::CaseInsensitive), 0) << i;
    QStringList codes;
    for (const CurrencyInfo &c : table)
        codes << c.code;
    EXPECT_LT(codes.indexOf(QStringLiteral("AED")), codes.indexOf(QStringLiteral("UAH")));
    EXPECT_LT(codes.indexOf(QStringLiteral("UAH")), codes.indexOf(QStringLiteral("USD")));
    // removeDuplicates returns how many entries it took out and changes the list, so it comes
    // after the index checks.
    EXPECT_EQ(codes.removeDuplicates(), 0);
}

TEST(CurrencyTable, FindsCodesWhateverTheirCaseAndBlanks)
{
    struct Case
    {
        const char *code;
        const char *found; // nullptr: not found
    } cases[] = {{"usd", "USD"}, {"  USD  ", "USD"}, {"Usd", "USD"},   {"xxx", "XXX"}, {"eur", "EUR"},
                 {"", nullptr},  {"   ", nullptr},   {"ABC", nullptr}, {"US", nullptr}};
    for (const Case &c : cases) {
        CurrencyInfo out;
        // A name set beforehand shows whether a failed lookup wrote to its output.
        out.name = QStringLiteral("untouched");
        const bool found = FindCurrency(QString::fromLatin1(c.code), out);
        EXPECT_EQ(found, c.found != nullptr) << c.code;
        if (c.found)
            EXPECT_EQ(out.code, QString::fromLatin1(c.found)) << c.code;
        else
            EXPECT_EQ(out.name, QStringLiteral("untouched")) << c.code;
    }
}

TEST(CurrencyTable, LocaleCurrencyIsKnownOrUsd)
{
    EXPECT_EQ(LocaleCurrencyCode(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("EUR"));
    EXPECT_EQ(LocaleCurrencyCode(QLocale(QLocale::Japanese, QLocale::Japan)), QStringLiteral("JPY"));
    // The C locale has no currency; Iceland's is not in the table.
    EXPECT_EQ(LocaleCurrencyCode(QLocale::c()), QStringLiteral("USD"));
    EXPECT_EQ(LocaleCurrencyCode(QLocale(QLocale::Icelandic, QLocale::Iceland)), QStringLiteral("USD"));
}

// A minus sign goes ahead of a leading symbol, as in -CHF 3.00, and stays with the number when the
// symbol follows it. An unknown code such as ABC formats like XXX, without a symbol. No digits are
// added or grouped: 1000 stays 1000.
TEST(CurrencyTable, FormatsPlainNumbersWithTheSymbol)
{
    struct Case
    {
        const char *amount;
        const char *code;
        const char *expected;
    } cases[] = {
        {"12.50", "USD", "$12.50"},
        {"12.50", "EUR", "12.50 \u20AC"},
        {"12.50", "CHF", "CHF 12.50"},
        {"12.50", "XXX", "12.50"},
        {"12.50", "ABC", "12.50"},
        {"-3.00", "GBP", "-\u00A33.00"},
        {"-3.00", "EUR", "-3.00 \u20AC"},
        {"-3.00", "CHF", "-CHF 3.00"},
        {" 7 ", "USD", "$7"},
        {"1000", "IDR", "Rp 1000"},
        // No plain decimal number: given back as it came, blanks and all.
        {".5", "USD", ".5"},
        {"5.", "USD", "5."},
        {"1.2.3", "USD", "1.2.3"},
        {"5-", "USD", "5-"},
        {"-", "USD", "-"},
        {"+5", "USD", "+5"},
        {"1,5", "USD", "1,5"},
        {"n/a", "USD", "n/a"},
        {" -. ", "USD", " -. "},
        {"", "USD", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatMoney(text(c.amount), QString::fromLatin1(c.code)), text(c.expected))
            << c.amount << " " << c.code;
}

TEST(CurrencyTable, LabelsAndJson)
{
    struct Case
    {
        const char *code;
        const char *label;
    } cases[] = {{"XXX", "No currency sign - plain numbers"},
                 {"AED", "UAE dirham (AED)"},
                 {"CHF", "Swiss franc (CHF)"},
                 {"EUR", "Euro (EUR, \u20AC)"},
                 {"PLN", "Polish zloty (PLN, z\u0142)"}};
    for (const Case &c : cases) {
        CurrencyInfo currency;
        ASSERT_TRUE(FindCurrency(QString::fromLatin1(c.code), currency));
        EXPECT_EQ(CurrencyLabel(currency), text(c.label)) << c.code;
    }
    CurrencyInfo euro;
    ASSERT_TRUE(FindCurrency(QStringLiteral("EUR"), euro));
    const QJsonObject json = CurrencyToJson(euro);
    EXPECT_EQ(json.value(QStringLiteral("code")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QStringLiteral("Euro"));
    EXPECT_EQ(json.value(QStringLiteral("symbol")).toString(), text("\u20AC"));
    // The default is the opposite of the expected value, here and for "space" below, so a missing
    // key fails the check.
    EXPECT_EQ(json.value(QStringLiteral("symbolFirst")).toBool(true), false);
    EXPECT_EQ(json.value(QStringLiteral("space")).toBool(), true);
    EXPECT_EQ(json.value(QStringLiteral("label")).toString(), text("Euro (EUR, \u20AC)"));
    EXPECT_EQ(json.size(), 6);
}

// The blanks are trimmed before the cut: of the 25 letters A to Y the first 20 remain, ending at
// T.
TEST(CurrencyTable, UnknownCodeSentenceQuotesTwentyCharacters)
{
    EXPECT_EQ(UnknownCurrencyText(QStringLiteral("  ABCDEFGHIJKLMNOPQRSTUVWXY ")),
              QStringLiteral("\"ABCDEFGHIJKLMNOPQRST\" is no currency this server knows. Choose one of the list."));
}

} // namespace
