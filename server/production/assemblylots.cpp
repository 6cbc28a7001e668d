/*
 * Works out which lots of a part cover a need and what the part's stock adds up to, in whole
 * thousandths and cents. GetPartLots takes the lots oldest first, from the database or a kept
 * hash, with their sums; PickOldestFirst relies on that order and on freeTotal, so a changed lot
 * has to be followed by new sums, as PutLot and AddReserved do. ListLotChoices runs the same pick
 * for each needs line of a planned assembly and shows it beside the free lots.
 */
#include "server/production/assembly.h"

#include "server/db/amounts.h"
#include "server/stock/lotfields.h"

#include <QJsonArray>

namespace {

QString Amount(qint64 thousandths, const QString &unit)
{
    return AmountWithUnit(FormatFixedDecimal(thousandths, 3), unit);
}

} // namespace

QString AmountWithUnit(const QString &amount, const QString &unit)
{
    if (unit.isEmpty() || unit == QLatin1String("each"))
        return amount;
    return amount + QLatin1Char(' ') + unit;
}

bool CDBPartLots::PickOldestFirst(const CDBAssemblyPartLine &line, QHash<QString, qint64> &pick, QString &message,
                                  qsizetype from) const
{
    pick.clear();
    const qint64 need = ThousandthsOrZero(line.needed);
    const QString needText = AmountWithUnit(line.needed, line.unit);
    // This is the only check that the stock suffices when lots may be split: the loop below
    // returns true without looking at what is left over. So freeTotal must match the lots, and the
    // lots before from must really have nothing free.
    if (freeTotal < need) {
        message = QStringLiteral("%1 needed, %2 free").arg(needText, Amount(freeTotal, line.unit));
        return false;
    }
    // A need of 5.000 over lots with 2.000, 0 and 4.000 free takes 2000 from the first, passes the
    // second over and takes 3000 from the third. A need of 0 succeeds with an empty pick.
    if (line.splitLots) {
        qint64 rest = need;
        for (qsizetype at = from; at < lots.size(); ++at) {
            const CDBRecord_PartInventory &lot = lots.at(at);
            if (rest <= 0)
                break;
            const qint64 taken = qMin(rest, ThousandthsOrZero(lot.FreeQuantity()));
            if (taken <= 0)
                continue;
            pick[lot.InventoryID] += taken;
            rest -= taken;
        }
        return true;
    }
    // One lot has to cover the whole need, and the oldest that does wins, even if a later one fits
    // more closely. The largest free amount is gathered only for the message.
    qint64 largest = 0;
    for (qsizetype at = from; at < lots.size(); ++at) {
        const CDBRecord_PartInventory &lot = lots.at(at);
        const qint64 free = ThousandthsOrZero(lot.FreeQuantity());
        largest = qMax(largest, free);
        if (free >= need) {
            pick.insert(lot.InventoryID, need);
            return true;
        }
    }
    message = QStringLiteral("%1 needed from one lot, and no lot has more than %2 free")
                  .arg(needText, Amount(largest, line.unit));
    return false;
}

namespace {

// What one lot adds to the sums of its part's lots, times sign.
void AddToSums(const CDBRecord_PartInventory &lot, qint64 sign, CDBPartLots &sums)
{
    sums.freeTotal += sign * ThousandthsOrZero(lot.FreeQuantity());
    const qint64 quantity = ThousandthsOrZero(lot.Quantity);
    qint64 cents = 0;
    // A lot enters both costed sums or neither, so that value divided by quantity stays an average
    // of costed stock. It counts with its whole quantity, reserved or not: 2.000 at 3.00 beside
    // 3.000 without a cost gives 2000 thousandths and 600 cents.
    if (!lot.UnitCost.isEmpty() && quantity > 0 && LineValueCents(lot.Quantity, lot.UnitCost, cents)) {
        sums.costedQuantity += sign * quantity;
        sums.costedValue += sign * cents;
    }
}

} // namespace

void CDBPartLots::Sum()
{
    freeTotal = 0;
    costedQuantity = 0;
    costedValue = 0;
    for (const CDBRecord_PartInventory &lot : std::as_const(lots))
        AddToSums(lot, 1, *this);
}

void CDBPartLots::PutLot(qsizetype at, const CDBRecord_PartInventory &lot)
{
    if (at < lots.size()) {
        // The old lot's amounts must come off before it is overwritten, as they are worked out
        // from the lot itself.
        AddToSums(lots.at(at), -1, *this);
        lots[at] = lot;
    } else {
        lots.append(lot);
    }
    AddToSums(lot, 1, *this);
}

void CDBPartLots::AddReserved(const QString &inventoryId, qint64 amount)
{
    for (CDBRecord_PartInventory &lot : lots) {
        if (lot.InventoryID == inventoryId)
            lot.Reserved = FormatFixedDecimal(QuantityThousandths(lot.ReservedQuantity()) + amount, 3);
    }
    Sum();
}

bool CDBAccess_Assemblies::GetPartLots(IDatabaseConnection &db, const QString &partId, CDBPartLots &out, QString &error)
{
    out = CDBPartLots();
    if (!CDBAccess_PartInventory::ListByPartOldestFirst(db, partId, out.lots, error))
        return false;
    out.Sum();
    return true;
}

bool CDBAccess_Assemblies::GetPartLots(IDatabaseConnection &db, const QString &partId,
                                       QHash<QString, CDBPartLots> *kept, CDBPartLots &out, QString &error)
{
    // A kept part is answered without a read, and out is a copy: what the caller changes in it
    // does not reach the kept lots.
    if (kept) {
        const auto found = kept->constFind(partId);
        if (found != kept->cend()) {
            out = found.value();
            return true;
        }
    }
    if (!GetPartLots(db, partId, out, error))
        return false;
    if (kept)
        kept->insert(partId, out);
    return true;
}

int CDBAccess_Assemblies::ListLotChoices(IDatabaseConnection &db, const QString &id, QList<CDBLotChoice> &out,
                                         QString &error)
{
    out.clear();
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    if (assembly.Status != QLatin1String("Planned")) {
        error = assembly.Status == AssemblyStatusBuilt() ? QStringLiteral("The assembly is built already.")
                                                         : QStringLiteral("The assembly's parts are reserved already.");
        return CheckedWrite::Refused;
    }
    QList<CDBAssemblyPartLine> lines;
    if (!ListPartLines(db, "VL_AssemblyParts", "AssemblyID", true, id, lines, error))
        return CheckedWrite::Error;
    for (const CDBAssemblyPartLine &line : std::as_const(lines)) {
        CDBPartLots lots;
        if (!GetPartLots(db, line.partId, lots, error))
            return CheckedWrite::Error;
        QHash<QString, qint64> pick;
        QString ignored;
        // The result is dropped on purpose: when the stock does not cover the need the pick stays
        // empty, so every lot is still offered, with a suggested amount of zero.
        lots.PickOldestFirst(line, pick, ignored);
        CDBLotChoice choice{line.partId, line.partName, line.unit, line.needed, line.splitLots, line.wholeUnits, {}};
        for (const CDBRecord_PartInventory &lot : std::as_const(lots.lots)) {
            if (ThousandthsOrZero(lot.FreeQuantity()) <= 0)
                continue;
            choice.lots.append({lot.InventoryID, lot.LocationText(), lot.FreeQuantity(), lot.UnitCost, lot.DateAdded,
                                FormatFixedDecimal(pick.value(lot.InventoryID), 3)});
        }
        // A part with no free lot is listed too, with an empty list of lots.
        out.append(choice);
    }
    return CheckedWrite::Done;
}

QJsonObject LotChoicesToJson(const CDBLotChoice &choice)
{
    QJsonArray lots;
    for (const CDBLotChoiceLot &lot : choice.lots) {
        lots.append(QJsonObject{{QStringLiteral("inventoryId"), lot.inventoryId},
                                {QStringLiteral("location"), lot.location},
                                {QStringLiteral("free"), lot.free},
                                {QStringLiteral("unitCost"), lot.unitCost},
                                {QStringLiteral("dateAdded"), lot.dateAdded},
                                {QStringLiteral("suggested"), lot.suggested}});
    }
    return QJsonObject{{QStringLiteral("partId"), choice.partId},
                       {QStringLiteral("partName"), choice.partName},
                       {QStringLiteral("unit"), choice.unit},
                       {QStringLiteral("needed"), choice.needed},
                       {QStringLiteral("splitLots"), choice.splitLots},
                       {QStringLiteral("wholeUnits"), choice.wholeUnits},
                       {QStringLiteral("lots"), lots}};
}

QList<CDBChosenLot> ChosenLotsFromJson(const QJsonObject &body)
{
    return ReadLotLines(body, &CDBChosenLot::first, &CDBChosenLot::second, QStringLiteral("quantity"));
}

QList<QPair<QString, QString>> ChosenLotsKeys()
{
    // Names the same members and quantity key as ChosenLotsFromJson; change both together, or the
    // keys told differ from those read.
    return LotLinesKeys(&CDBChosenLot::first, &CDBChosenLot::second, QStringLiteral("quantity"));
}
