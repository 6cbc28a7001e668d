#pragma once

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

class IDatabaseConnection;

// One currency the server can count in.
struct CurrencyInfo
{
    QString code; // ISO 4217 in capitals; "XXX" is no currency
    QString name;
    QString symbol; // empty for "XXX"
    bool symbolFirst = true;
    bool space = false;
};

// The fixed table: "XXX" first, then the currencies by name (case-insensitive). Built on
// first use and never changed.
const QList<CurrencyInfo> &CurrencyTable();

// The entry whose code equals the trimmed code, ignoring case; out is left as it was when
// there is none.
bool FindCurrency(const QString &code, CurrencyInfo &out);

// The locale's currency when the table has it and it is not "XXX", else "USD".
QString LocaleCurrencyCode(const QLocale &locale);

// The amount with the currency's symbol, when it is a plain decimal number and the
// currency has a symbol; otherwise the amount as given.
QString FormatMoney(const QString &amount, const QString &code);

QString CurrencyLabel(const CurrencyInfo &currency);
// {"code", "name", "symbol", "symbolFirst", "space", "label"}
QJsonObject CurrencyToJson(const CurrencyInfo &currency);

// The stored "currency" setting as the table writes it, when it names a table entry; in
// every other case (none stored, unknown, database error) the default.
QString ReadCurrencySetting(IDatabaseConnection &connection, const QString &defaultCode);
// Stores the table's code as "currency". False with the sentence for people when the
// table lacks the code, or with the store's error.
bool WriteCurrencySetting(IDatabaseConnection &connection, const QString &code, const QString &changedAt,
                          QString &error);
// "\"%1\" is no currency this server knows. Choose one of the list." with the trimmed code
// cut to 20 characters.
QString UnknownCurrencyText(const QString &code);
