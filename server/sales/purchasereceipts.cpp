#include "server/sales/purchasereceipts.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasesummary.h"
#include "server/stock/partlot.h"
#include "server/stock/productlots.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>

#include <algorithm>

namespace {

constexpr int ReceiptNoteLimit = 500;

const QString ByHand = QStringLiteral(" Correct the stock by hand instead.");

// What the lot of a receipt line holds and has set aside, in thousandths; false when it
// cannot be read.
bool ReadLot(IDatabaseConnection &db, const CDBRecord_PurchaseReceiptLine &line, qint64 &quantity, qint64 &reserved)
{
    QString error;
    if (line.IsProduct) {
        CDBRecord_ProductInventory lot;
        if (CDBAccess_ProductInventory::GetLot(db, line.LotID, lot, error) != CheckedWrite::Done)
            return false;
        quantity = qint64(lot.Quantity) * 1000;
        reserved = qint64(lot.Reserved) * 1000;
        return true;
    }
    CDBRecord_PartInventory lot;
    if (CDBAccess_PartInventory::Get(db, line.LotID, lot, error) != DBResult::Done)
        return false;
    quantity = PurchaseQuantity(lot.Quantity);
    reserved = PurchaseQuantity(lot.ReservedQuantity());
    return true;
}

// The receipt line's lot gives back what it brought: deleted when that is all it holds,
// else lowered, each with its history row. CheckedWrite codes.
int TakeBack(IDatabaseConnection &db, const CDBRecord_PurchaseReceiptLine &line, const QString &userName,
             const QString &note, const QString &date, QString &error)
{
    const qint64 quantity = PurchaseQuantity(line.Quantity);
    if (line.IsProduct) {
        CDBRecord_ProductInventory lot;
        if (CDBAccess_ProductInventory::GetLot(db, line.LotID, lot, error) != CheckedWrite::Done)
            return CheckedWrite::Error;
        const int pieces = int(quantity / 1000);
        int result = CheckedWrite::Done;
        if (pieces == lot.Quantity) {
            result = CDBAccess_ProductInventory::DeleteLot(db, lot.ID, userName, note, date, error);
        } else {
            lot.Quantity -= pieces;
            result = CDBAccess_ProductInventory::UpdateLot(db, lot, ProductMovementKind::Adjusted, userName, note, date,
                                                           error);
        }
        if (result == CheckedWrite::Done || result == CheckedWrite::Error)
            return result;
        return CheckedWrite::Refused;
    }
    CDBRecord_PartInventory lot;
    if (CDBAccess_PartInventory::Get(db, line.LotID, lot, error) != DBResult::Done)
        return CheckedWrite::Error;
    const qint64 held = PurchaseQuantity(lot.Quantity);
    int result = StockWrite::Done;
    if (quantity == held) {
        result = CDBAccess_PartInventory::DeleteWithMovement(db, lot.InventoryID, userName, note, date, error);
    } else {
        lot.Quantity = FormatFixedDecimal(held - quantity, 3);
        result =
            CDBAccess_PartInventory::ChangeStock(db, lot, StockMovementKind::Adjusted, userName, note, date, error);
    }
    if (result == StockWrite::Done)
        return CheckedWrite::Done;
    return result == StockWrite::Error ? int(CheckedWrite::Error) : int(CheckedWrite::Refused);
}

struct ReceiptLineRow
{
    QString ReceiptID;
    CDBRecord_PurchaseReceiptLine Line;
};

} // namespace

QString CDBRecord_PurchaseReceipt::WhatText() const
{
    QStringList items;
    for (const CDBRecord_PurchaseReceiptLine &line : Lines) {
        QString item = line.Quantity;
        if (!line.Unit.isEmpty() && line.Unit.compare(QLatin1String("each"), Qt::CaseInsensitive) != 0)
            item += QLatin1Char(' ') + line.Unit;
        items.append(item + QLatin1Char(' ') + line.Name);
    }
    return items.join(QStringLiteral(", "));
}

QJsonObject CDBRecord_PurchaseReceipt::ToJson() const
{
    QJsonArray lines;
    for (const CDBRecord_PurchaseReceiptLine &line : Lines) {
        lines.append(
            QJsonObject{{QStringLiteral("lineId"), line.LineID},
                        {QStringLiteral("name"), line.Name},
                        {QStringLiteral("unit"), line.Unit},
                        {QStringLiteral("quantity"), line.Quantity},
                        {QStringLiteral("kind"), line.IsProduct ? QStringLiteral("product") : QStringLiteral("part")}});
    }
    return {{QStringLiteral("id"), ID},
            {QStringLiteral("orderId"), OrderID},
            {QStringLiteral("userName"), UserName},
            {QStringLiteral("dateAdded"), DateAdded},
            {QStringLiteral("undoneBy"), UndoneBy},
            {QStringLiteral("dateUndone"), DateUndone},
            {QStringLiteral("undone"), !DateUndone.isEmpty()},
            {QStringLiteral("canUndo"), DateUndone.isEmpty() && WhyNot.isEmpty() && !Lines.isEmpty()},
            {QStringLiteral("whyNot"), WhyNot},
            {QStringLiteral("what"), WhatText()},
            {QStringLiteral("lines"), lines}};
}

bool CDBAccess_PurchaseReceipts::History(IDatabaseConnection &db, const QString &orderId,
                                         QList<CDBRecord_PurchaseReceipt> &receipts, QString &error)
{
    receipts.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, UserName, DateAdded, COALESCE(UndoneBy, ''), COALESCE(DateUndone, '') FROM "
                               "VL_PurchaseReceipts WHERE OrderID = ? ORDER BY DateAdded DESC, ID"),
                {BindText(orderId)});
    const CDBQueryResult lineRows =
        db.Exec(QStringLiteral("SELECT ReceiptID, LineID, LotID, Kind, Quantity FROM VL_PurchaseReceiptLines WHERE "
                               "OrderID = ? ORDER BY DateAdded, ID"),
                {BindText(orderId)});
    if (!rows.Ok || !lineRows.Ok) {
        error = rows.Ok ? lineRows.Error : rows.Error;
        return false;
    }
    // Names and units as the order names its lines; none when it cannot be read.
    PurchaseOrderSummary summary;
    QString unread;
    CDBAccess_PurchaseOrders::Summary(db, orderId, summary, unread);
    QList<ReceiptLineRow> allLines;
    for (const QVariantList &row : lineRows.Rows) {
        ReceiptLineRow entry;
        entry.ReceiptID = row.value(0).toString();
        CDBRecord_PurchaseReceiptLine &line = entry.Line;
        line.LineID = row.value(1).toString();
        line.LotID = row.value(2).toString();
        line.IsProduct = row.value(3).toString() == QLatin1String("product");
        line.Quantity = row.value(4).toString();
        const qsizetype at = PurchaseOrderSummary::LinePosition(summary, line.LineID);
        if (at < summary.Lines.size()) {
            const PurchaseOrderSummaryLine &named = summary.Lines.at(at);
            line.Name = !named.Name.isEmpty() ? named.Name : !named.PartID.isEmpty() ? named.PartID : named.ProductID;
            line.Unit = named.Unit;
        } else {
            line.Name = line.LineID;
        }
        allLines.append(entry);
    }
    for (const QVariantList &row : rows.Rows) {
        CDBRecord_PurchaseReceipt receipt;
        receipt.ID = row.value(0).toString();
        receipt.OrderID = orderId;
        receipt.UserName = row.value(1).toString();
        receipt.DateAdded = row.value(2).toString();
        receipt.UndoneBy = row.value(3).toString();
        receipt.DateUndone = row.value(4).toString();
        for (const ReceiptLineRow &entry : std::as_const(allLines)) {
            if (entry.ReceiptID == receipt.ID)
                receipt.Lines.append(entry.Line);
        }
        std::stable_sort(receipt.Lines.begin(), receipt.Lines.end(),
                         [&summary](const CDBRecord_PurchaseReceiptLine &a, const CDBRecord_PurchaseReceiptLine &b) {
                             return PurchaseOrderSummary::LinePosition(summary, a.LineID)
                                    < PurchaseOrderSummary::LinePosition(summary, b.LineID);
                         });
        if (receipt.DateUndone.isEmpty())
            receipt.WhyNot = WhyNotUndoable(db, receipt);
        receipts.append(receipt);
    }
    return true;
}

QString CDBAccess_PurchaseReceipts::WhyNotUndoable(IDatabaseConnection &db, const CDBRecord_PurchaseReceipt &receipt)
{
    for (const CDBRecord_PurchaseReceiptLine &line : receipt.Lines) {
        const qint64 quantity = PurchaseQuantity(line.Quantity);
        qint64 held = 0;
        qint64 reserved = 0;
        if (!ReadLot(db, line, held, reserved))
            return QStringLiteral("%1: the lot that came in is not in stock any more.").arg(line.Name) + ByHand;
        if (held < quantity) {
            return QStringLiteral("%1: of the %2 that came in only %3 are still in their lot - the rest was used, "
                                  "shipped or moved.")
                       .arg(line.Name, line.Quantity, FormatFixedDecimal(held, 3))
                   + ByHand;
        }
        if (held - reserved < quantity) {
            return QStringLiteral("%1: %2 of the lot that came in are reserved. Release them first.")
                .arg(line.Name, FormatFixedDecimal(reserved, 3));
        }
    }
    return QString();
}

int CDBAccess_PurchaseReceipts::Undo(IDatabaseConnection &db, const QString &orderId, const QString &receiptId,
                                     const QString &userName, const QString &date, QString &message, QString &error)
{
    message.clear();
    if (!db.SupportsTransactions()) {
        error = PurchaseNoTransactions();
        return CheckedWrite::Error;
    }
    CDBRecord_PurchaseOrder order;
    const int found = CDBAccess_PurchaseOrders::Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    // The refusals are decided on what is read here; on the one thread nothing changes the
    // stock before the writes below.
    QList<CDBRecord_PurchaseReceipt> receipts;
    if (!History(db, orderId, receipts, error))
        return CheckedWrite::Error;
    const auto receipt = std::find_if(receipts.cbegin(), receipts.cend(),
                                      [&](const CDBRecord_PurchaseReceipt &r) { return r.ID == receiptId; });
    if (receipt == receipts.cend()) {
        error = QStringLiteral("The order has no such delivery.");
        return CheckedWrite::Refused;
    }
    if (!receipt->DateUndone.isEmpty()) {
        error = QStringLiteral("That delivery was taken back already.");
        return CheckedWrite::Refused;
    }
    if (!receipt->WhyNot.isEmpty()) {
        error = QStringLiteral("The delivery cannot be taken back. ") + receipt->WhyNot;
        return CheckedWrite::Refused;
    }
    QList<CDBRecord_PurchaseOrderLine> lines;
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, error) != DBResult::Done)
        return CheckedWrite::Error;

    const QString note = QStringLiteral("Delivery taken back: purchase order %1")
                             .arg(NameOrId(order.Name, order.ID))
                             .left(ReceiptNoteLimit);
    const bool reopens = order.Status == PurchaseOrderStatus::Received;
    const int result = RunAsOneUnit(db, error, [&] {
        for (const CDBRecord_PurchaseReceiptLine &taken : receipt->Lines) {
            const int back = TakeBack(db, taken, userName, note, date, error);
            if (back != CheckedWrite::Done)
                return back;
            for (CDBRecord_PurchaseOrderLine &line : lines) {
                if (line.ID != taken.LineID)
                    continue;
                const qint64 left = PurchaseQuantity(line.Received) - PurchaseQuantity(taken.Quantity);
                line.Received = FormatFixedDecimal(left < 1 ? 0 : left, 3);
                if (CDBAccess_PurchaseOrderLines::SetReceived(db, line.ID, line.Received, error) != DBResult::Done)
                    return int(CheckedWrite::Error);
            }
        }
        if (ExecStatement(db,
                          QStringLiteral("UPDATE VL_PurchaseReceipts SET UndoneBy = ?, DateUndone = ? WHERE ID = ?"),
                          {BindText(userName.trimmed()), BindText(date), BindText(receiptId)}, error)
            != DBResult::Done)
            return int(CheckedWrite::Error);
        if (reopens
            && CDBAccess_PurchaseOrders::SetStatus(db, orderId, PurchaseOrderStatus::Ordered, order.DateOrdered,
                                                   QString(), error)
                   != DBResult::Done)
            return int(CheckedWrite::Error);
        return int(CheckedWrite::Done);
    });
    if (result != CheckedWrite::Done)
        return result;
    message =
        QStringLiteral("The delivery was taken back: %1 left the stock again.%2")
            .arg(receipt->WhatText(), reopens ? QStringLiteral(" The order is waiting for it once more.") : QString());
    return CheckedWrite::Done;
}
