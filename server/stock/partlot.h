#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/stock/lotfields.h"
#include "shared/jsontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One part lot: a quantity of one part lying in one place (VL_PartInventory). Every text is
// stored as written; quantities are decimal text computed on in thousandths.
struct CDBRecord_PartInventory : CDBTableRecord<CDBRecord_PartInventory>
{
    QString InventoryID;
    QString PartID;
    QString Location1;
    QString Location2;
    QString Location3;
    QString Location4;
    QString Quantity;
    QString Reserved; // kept by the reservations; empty or unreadable counts as 0
    QString UnitCost;
    QString Notes;
    QString DateAdded;

    static CDBFieldTable<CDBRecord_PartInventory> BindFields();

    // Reads every key but "reserved"; out is written only when every key was a text (or
    // absent or null).
    static bool FromJson(const QJsonObject &json, CDBRecord_PartInventory &out, QString &error);
    // "reserved" is the amount as ReservedQuantity gives it.
    QJsonObject ToJson() const;
    // ToJson's members (all texts) in the order of their keys.
    QList<QPair<QLatin1StringView, QString>> JsonMembers() const;
    // The same object written as text, byte for byte what ToJson gives serialised compactly.
    void WriteJson(CJsonText &json) const;
    // Locations, ID, part, quantity, unit cost, notes: the first refusal wins.
    bool Validate(QString &error) const;
    QString ReservedQuantity() const;
    // Quantity less what is reserved, never below 0.
    QString FreeQuantity() const;
    QString LocationText() const;
    QStringList Locations() const { return {Location1, Location2, Location3, Location4}; }
    bool CheckWholeUnits(bool wholeUnits, QString &error) const;
};

// The quantity of stock: at most 6 integer digits and 3 decimals.
bool CheckQuantityText(const QString &text, QString &error);

// Stock quantities in thousandths; an unreadable text counts as 0.
qint64 QuantityThousandths(const QString &text);

// What a change of a lot may bring: "quantity", "unitCost", "notes" and the four locations,
// each a text or absent. Applies them to lot; false with the sentence for people and lot
// untouched when one has another type. Read through a field table of its own: its sentences
// are not those of a new lot's.
bool ApplyLotChange(const QJsonObject &body, CDBRecord_PartInventory &lot, QString &error);
// The keys ApplyLotChange reads: its field table.
const CDBFieldTable<CDBRecord_PartInventory> &LotChangeFields();

struct CDBTable_PartInventory : CDBDescribedTable<CDBTable_PartInventory>
{
    using Record = CDBRecord_PartInventory;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

class IDatabaseConnection;

// The lots of part stock. Get, the lists and the plain Insert, Update and Delete are the
// steps of the stock writer below; nothing else changes a lot (but DeleteByPart, the part
// cascade's step, and SetLotReserved, the reservations').
//
// The writer answers its own codes (StockWrite) and puts down one history row for every
// change of a lot's quantity. The plain forms run inside the caller's transaction; the
// InOwnTransaction forms hold one of their own (or join the caller's).
class CDBAccess_PartInventory : public CDBKeyedAccess<CDBTable_PartInventory>
{
public:
    // Locations case blind, then age, then key.
    static int ListByPart(IDatabaseConnection &db, const QString &partId, QList<Record> &out, QString &error);
    // The order stock is taken and reserved in: age, ties as ListByPart gives them.
    static bool ListByPartOldestFirst(IDatabaseConnection &db, const QString &partId, QList<Record> &out,
                                      QString &error);
    // The first max(limit, 0) lots by part, locations, age and key.
    static int ListAll(IDatabaseConnection &db, QList<Record> &out, QString &error, int limit);
    // One page of the lots matching every word, with the total of matches.
    static int Search(IDatabaseConnection &db, const QString &search, int limit, QList<Record> &out, int &total,
                      QString &error);
    // Where that search would count its matches block by block now: the count (and the page of
    // limit lots) to make in steps first (true), after which Search answers at once.
    static bool BeginSearchCount(IDatabaseConnection &db, const QString &search, int limit, CSearchCountSlices &count);
    // Exists when the key is taken; the lot starts with nothing reserved, whatever it holds.
    static int Insert(IDatabaseConnection &db, const Record &lot, QString &error);
    static int DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement.
    static int DeleteByParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);
    // reserved in thousandths; below 0 is written as "0". A missing lot is no failure.
    static bool SetLotReserved(IDatabaseConnection &db, const QString &inventoryId, qint64 reserved, QString &error);

    static int InsertWithMovement(IDatabaseConnection &db, const Record &lot, const QString &userName,
                                  const QString &note, const QString &date, QString &error);
    static int ChangeStock(IDatabaseConnection &db, const Record &lot, const QString &kind, const QString &userName,
                           const QString &note, const QString &date, QString &error);
    static int DeleteWithMovement(IDatabaseConnection &db, const QString &inventoryId, const QString &userName,
                                  const QString &note, const QString &date, QString &error);
    // DeleteWithMovement of each key in order, in the caller's transaction, each kind of row in
    // one statement for all keys: results gets each key's result (Done, NotFound: not there or
    // deleted by the same key before, Refused: sentences gets why) in order. False with error
    // where a statement failed; the caller's transaction then writes nothing.
    static bool DeleteSeveralWithMovement(IDatabaseConnection &db, const QStringList &inventoryIds,
                                          const QString &userName, const QString &note, const QString &date,
                                          QList<int> &results, QStringList &sentences, QString &error);
    static int InsertWithMovementInOwnTransaction(IDatabaseConnection &db, const Record &lot, const QString &userName,
                                                  const QString &note, const QString &date, QString &error);
    static int ChangeStockInOwnTransaction(IDatabaseConnection &db, const Record &lot, const QString &kind,
                                           const QString &userName, const QString &note, const QString &date,
                                           QString &error);
    static int DeleteWithMovementInOwnTransaction(IDatabaseConnection &db, const QString &inventoryId,
                                                  const QString &userName, const QString &note, const QString &date,
                                                  QString &error);
};

// The results of the stock writer, which differ from the shared ones.
namespace StockWrite {
enum Code : int {
    Done = 0,
    NotFound = 1, // no such lot
    Exists = 2,   // the key is taken (insert only)
    Refused = 3,  // a sentence for people in the error
    Error = 4     // the database's text in the error
};
} // namespace StockWrite
// The stock writer's codes as outcomes.
Outcome stockOutcome(int result);

// Whether the lot may be stored for its part: the empty text, or the sentence to answer with
// status set (404 no such part, 400 whole units, 500 when the part could not be read, after
// a warning in the log).
QString CheckLotPart(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, int &status);
