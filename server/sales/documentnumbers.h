#pragma once

#include <QString>

class IDatabaseConnection;

// The numbers of the documents that sales writes: invoices (shipments) and credit notes
// (returns). Each series keeps its last number in a setting and every number in the Number
// column of its table.
namespace DocumentSeries {
struct Series
{
    const char *setting; // "lastInvoiceNumber", "lastCreditNumber"
    const char *table;   // the table whose Number column holds the given numbers
};
inline constexpr Series Invoices{"lastInvoiceNumber", "VL_CustomerShipments"};
inline constexpr Series CreditNotes{"lastCreditNumber", "VL_CustomerReturns"};
} // namespace DocumentSeries

// "INV-000042": the number with at least 6 digits.
QString InvoiceNumberText(const QString &number);
// "CN-000007", in the same way.
QString CreditNumberText(const QString &number);

// The next number of the series: one above the larger of its setting and the highest number
// its table holds, both read as integers. A missing or unreadable setting alone would give a
// number already printed on a document. Reads only; the caller writes the setting. False
// with the error text when a read fails or the numbers have run out.
bool NextDocumentNumber(IDatabaseConnection &db, const DocumentSeries::Series &series, qint64 &number, QString &error);
