#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/rowsets.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/engine.h"
#include "server/production/job.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/stock/lotsets.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>

// A job's reserve does what the reserve of each of its planned assemblies does, one after the
// other, but reads each kind of row once for all of them (templates, needs, parts, lots) and
// writes each kind in one statement per group of rows at the end: its work grows with the
// assemblies, not with the assemblies times the lots they touch.

namespace {

const QString JobPlanned = QStringLiteral("Planned");

QString JobNameOf(const CDBAssemblyPartLine &line)
{
    return NameOrId(line.partName, line.partId);
}

class CJobReserve
{
public:
    CJobReserve(IDatabaseConnection &db, const QString &userName, const QString &time)
        : db(db), userName(userName.trimmed()), time(time)
    { }

    // The planned assemblies in job order. Refused with "<name>: <refusal>" of the first
    // assembly whose own reserve would refuse; Error with the database's text.
    int Run(const QList<CDBRecord_Assembly> &planned, QString &error, QString &refusedName);

private:
    IDatabaseConnection &db;
    const QString userName;
    const QString time;
    QHash<QString, CDBPartLots> lots;
    QHash<QString, QString> partOfLot;
    QHash<QString, qsizetype> placeOfLot; // in its part's lots
    // By part: how many of its lots, the oldest, have nothing free any more. The assemblies take
    // them in job order, oldest first: looking at every spent lot again for each assembly cost
    // the assemblies times the lots.
    QHash<QString, qsizetype> spent;
    QList<QStringList> reservations;
    QSet<QString> touchedLots;

    bool ReadLines(const QList<CDBRecord_Assembly> &planned, int count, QHash<QString, QList<CDBAssemblyPartLine>> &out,
                   QString &error);
    bool ReadLots(const QHash<QString, QList<CDBAssemblyPartLine>> &lines, QString &error);
    int ReserveOne(const CDBRecord_Assembly &assembly, const QList<CDBAssemblyPartLine> &lines, QString &error);
    bool Write(const QList<CDBRecord_Assembly> &planned, QString &error);
};

// The needs lines of the first count assemblies, each assembly's in the order of its own
// reserve (by part name).
bool CJobReserve::ReadLines(const QList<CDBRecord_Assembly> &planned, int count,
                            QHash<QString, QList<CDBAssemblyPartLine>> &out, QString &error)
{
    QStringList ids;
    for (int at = 0; at < count; ++at)
        ids.append(planned.at(at).ID);
    const CDBQueryResult rows =
        ReadForKeys(db,
                    QStringLiteral(
                        "SELECT L.AssemblyID, L.PartID, L.Quantity, L.Cost, P.Name, P.PartNumber, P.Unit, P.SplitLots, "
                        "P.WholeUnits FROM VL_AssemblyParts L LEFT JOIN VL_Parts P ON P.PartID = L.PartID WHERE "
                        "L.AssemblyID IN (%1) ORDER BY L.AssemblyID, LOWER(P.Name), P.Name, L.PartID"),
                    ids);
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        CDBAssemblyPartLine line;
        line.partId = RowText(rows, row, 1);
        line.needed = RowText(rows, row, 2);
        line.storedCost = RowText(rows, row, 3);
        line.partName = RowText(rows, row, 4);
        line.partNumber = RowText(rows, row, 5);
        line.unit = RowText(rows, row, 6);
        line.splitLots = RowFlag(rows, row, 7, true);
        line.wholeUnits = RowFlag(rows, row, 8, true);
        out[RowText(rows, row, 0)].append(line);
    }
    return true;
}

bool CJobReserve::ReadLots(const QHash<QString, QList<CDBAssemblyPartLine>> &lines, QString &error)
{
    QSet<QString> parts;
    for (const QList<CDBAssemblyPartLine> &ofAssembly : lines) {
        for (const CDBAssemblyPartLine &line : ofAssembly)
            parts.insert(line.partId);
    }
    QHash<QString, QList<CDBRecord_PartInventory>> read;
    if (!ListLotsOfPartsOldestFirst(db, QStringList(parts.cbegin(), parts.cend()), read, error))
        return false;
    for (const QString &part : std::as_const(parts)) {
        CDBPartLots &ofPart = lots[part];
        ofPart.lots = read.value(part);
        ofPart.Sum();
        for (qsizetype place = 0; place < ofPart.lots.size(); ++place) {
            partOfLot.insert(ofPart.lots.at(place).InventoryID, part);
            placeOfLot.insert(ofPart.lots.at(place).InventoryID, place);
        }
    }
    return true;
}

// One assembly's reserve on the lots as the assemblies before it left them: Done with its
// reservations noted, Refused with the sentence, Error as its reservation writes would fail.
int CJobReserve::ReserveOne(const CDBRecord_Assembly &assembly, const QList<CDBAssemblyPartLine> &lines, QString &error)
{
    if (lines.isEmpty()) {
        error = QStringLiteral("There is nothing to reserve: the assembly's template has no parts.");
        return CheckedWrite::Refused;
    }
    QList<QHash<QString, qint64>> picks;
    QStringList shortages;
    for (const CDBAssemblyPartLine &line : lines) {
        QHash<QString, qint64> pick;
        QString message;
        if (!lots.value(line.partId).PickOldestFirst(line, pick, message, spent.value(line.partId)))
            shortages.append(QStringLiteral("%1: %2").arg(JobNameOf(line), message));
        picks.append(pick);
    }
    if (!shortages.isEmpty()) {
        error = QStringLiteral("Not everything is in stock, so nothing was reserved. %1.")
                    .arg(shortages.join(QStringLiteral("; ")));
        return CheckedWrite::Refused;
    }
    // Each pick in the order the lots were listed before this assembly, each checked against
    // the lot as the picks before it left it, as a reservation's own write checks it.
    const QString reason = QStringLiteral("Assembly %1").arg(assembly.Name).trimmed().left(MaxReservationReason);
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const CDBAssemblyPartLine &line = lines.at(at);
        CDBPartLots &ofPart = lots[line.partId];
        QList<qsizetype> places;
        for (auto pick = picks.at(at).cbegin(); pick != picks.at(at).cend(); ++pick) {
            if (pick.value() > 0)
                places.append(placeOfLot.value(pick.key()));
        }
        std::sort(places.begin(), places.end());
        for (const qsizetype place : std::as_const(places)) {
            const qint64 amount = picks.at(at).value(ofPart.lots.at(place).InventoryID);
            CDBRecord_PartInventory lot = ofPart.lots.at(place);
            if (QuantityThousandths(lot.FreeQuantity()) < amount) {
                error = QStringLiteral("reserving %1: Only %2 of this lot is free; %3 cannot be reserved.")
                            .arg(JobNameOf(line), lot.FreeQuantity(), FormatFixedDecimal(amount, 3));
                return CheckedWrite::Error;
            }
            lot.Reserved = FormatFixedDecimal(QuantityThousandths(lot.ReservedQuantity()) + amount, 3);
            touchedLots.insert(lot.InventoryID);
            reservations.append({NewId(), lot.InventoryID, lot.PartID, FormatFixedDecimal(amount, 3),
                                 TableKey::Assemblies, assembly.ID, reason, userName, time});
            ofPart.PutLot(place, lot);
        }
    }
    for (const CDBAssemblyPartLine &line : lines) {
        const QList<CDBRecord_PartInventory> &ofPart = lots[line.partId].lots;
        qsizetype &first = spent[line.partId];
        while (first < ofPart.size() && ThousandthsOrZero(ofPart.at(first).FreeQuantity()) <= 0)
            ++first;
    }
    return CheckedWrite::Done;
}

bool CJobReserve::Write(const QList<CDBRecord_Assembly> &planned, QString &error)
{
    QList<QStringList> reserved;
    for (const QString &lotId : std::as_const(touchedLots))
        reserved.append({lotId, lots[partOfLot.value(lotId)].lots.at(placeOfLot.value(lotId)).Reserved});
    QList<QStringList> states;
    for (const CDBRecord_Assembly &assembly : planned)
        states.append({assembly.ID, AssemblyStatusReserved()});
    return ExecForRows(db,
                       QStringLiteral(
                           "INSERT INTO VL_StockReservations (ID, InventoryID, PartID, Quantity, OwnerTable, "
                           "OwnerID, Reason, UserName, DateAdded) SELECT c0, c1, c2, c3, c4, c5, c6, c7, c8 "
                           "FROM (%1) R"),
                       9, reservations, error)
           && ExecForRows(db,
                          QStringLiteral("UPDATE VL_PartInventory SET Reserved = R.c1 FROM (%1) R WHERE "
                                         "VL_PartInventory.InventoryID = R.c0"),
                          2, reserved, error)
           && CDBAccess_Assemblies::WriteStatuses(db, states, error);
}

int CJobReserve::Run(const QList<CDBRecord_Assembly> &planned, QString &error, QString &refusedName)
{
    int stop = 0;
    QString refusal;
    // The needs of each assembly written again from its template, as an assembly's reserve does
    // (an assembly whose template is gone keeps its needs).
    const int rewritten = CDBAccess_Assemblies::WriteNeedsOfMany(db, planned, true, false, stop, refusal, error);
    if (rewritten != CheckedWrite::Done)
        return rewritten;
    QHash<QString, QList<CDBAssemblyPartLine>> lines;
    if (!ReadLines(planned, stop, lines, error) || !ReadLots(lines, error))
        return CheckedWrite::Error;
    for (int at = 0; at < stop; ++at) {
        const CDBRecord_Assembly &assembly = planned.at(at);
        const int result = ReserveOne(assembly, lines.value(assembly.ID), error);
        if (result == CheckedWrite::Refused)
            refusedName = assembly.Name;
        if (result != CheckedWrite::Done)
            return result;
    }
    if (stop < planned.size()) {
        refusedName = planned.at(stop).Name;
        error = refusal;
        return CheckedWrite::Refused;
    }
    return Write(planned, error) ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
}

} // namespace

int CDBAccess_Jobs::Reserve(IDatabaseConnection &db, const QString &id, const QString &userName, const QString &time,
                            QString &error)
{
    return RunEngineOperation(db, error, [&] {
        QList<CDBRecord_Assembly> assemblies;
        if (CDBAccess_Assemblies::ListForJob(db, id, assemblies, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        QList<CDBRecord_Assembly> planned;
        for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
            if (assembly.Status == JobPlanned)
                planned.append(assembly);
        }
        if (planned.isEmpty()) {
            error = assemblies.isEmpty() ? QStringLiteral("The job has no assemblies. Put assemblies into it first: an "
                                                          "assembly's Job field says which job it is in.")
                                         : QStringLiteral("There is nothing to reserve: no assembly of the job is "
                                                          "planned.");
            return int(CheckedWrite::Refused);
        }
        CJobReserve reserve(db, userName, time);
        QString message;
        QString refusedName;
        const int result = reserve.Run(planned, message, refusedName);
        if (result == CheckedWrite::Refused)
            error = QStringLiteral("%1: %2 Nothing was reserved for the job.").arg(refusedName, message);
        else if (result != CheckedWrite::Done)
            error = message;
        return result;
    });
}
