/*
 * Keeps the stock lots of parts: turns them from JSON to rows of VL_PartInventory and back, checks
 * them, and lists, searches, adds and deletes them. Quantities are kept as decimal texts and
 * reckoned with as whole thousandths, so no sum passes through floating point. A whole lot's body
 * goes through FromJson and a partial change through ApplyLotChange, while CheckLotPart compares
 * the lot with the part it belongs to. The reserved quantity is never taken from a body by
 * FromJson: Insert starts it at zero and SetLotReserved writes it.
 */
#include "server/stock/partlot.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/rowsets.h"
#include "server/db/validators.h"
#include "server/stock/lotfields.h"
#include "server/stock/lotsets.h"
#include "server/stock/stocklog.h"

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcStock, "vellart.stock")

namespace {

constexpr int QuantityDigits = 6;
// Also the scale of the reckoning: with three decimals one piece is 1000 thousandths. Parsing and
// formatting must use the same value, or stored amounts would shift by powers of ten.
constexpr int QuantityDecimals = 3;

const QString KeyId = QStringLiteral("id");
const QString KeyPartId = QStringLiteral("partId");
const QString KeyQuantity = QStringLiteral("quantity");
const QString KeyReserved = QStringLiteral("reserved");
const QString KeyUnitCost = QStringLiteral("unitCost");
const QString KeyNotes = QStringLiteral("notes");
const QString KeyDateAdded = QStringLiteral("dateAdded");

// Ignores case, so "a1" and "A1" sort together. The queries using it add DateAdded and
// InventoryID, which gives lots at the same place a fixed order.
const QString LocationOrder = QStringLiteral("LOWER(Location1), LOWER(Location2), LOWER(Location3), LOWER(Location4)");

} // namespace

namespace {

// Fits CheckQuantityText to the signature the field table calls; a quantity's test needs neither
// of the two unnamed arguments.
bool QuantityTest(const QString &value, const QString &, int, QString &error)
{
    return CheckQuantityText(value, error);
}

} // namespace

CDBFieldTable<CDBRecord_PartInventory> CDBRecord_PartInventory::BindFields()
{
    CDBFieldTable<R> fields = KeyedFieldTable<R>(QStringLiteral("VL_PartInventory"), &R::InventoryID,
                                                 QList<CDBMember<R>>{&R::PartID} + LotMembers<R>());
    // A lot's body names its first wrong key and its first refusal in this order, which
    // is not the columns'. Literal keys: the table may be built before this file's statics.
    fields
        .ReadInOrder({QStringLiteral("id"), QStringLiteral("partId"), QStringLiteral("quantity"),
                      QStringLiteral("unitCost"), QStringLiteral("notes"), QStringLiteral("dateAdded")})
        .CheckInOrder({LocationKey(0), LocationKey(1), LocationKey(2), LocationKey(3)})
        .Testing(QStringLiteral("quantity"), &QuantityTest)
        .Testing(QStringLiteral("unitCost"), &UnitCostFieldTest);
    return fields;
}

// Reads into a lot of its own, so out is left as it was when the body is refused.
bool CDBRecord_PartInventory::FromJson(const QJsonObject &json, CDBRecord_PartInventory &out, QString &error)
{
    CDBRecord_PartInventory read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    // Whatever the body said of the reserved quantity is dropped here, so sending back a lot as
    // ToJson wrote it cannot change a reservation.
    read.Reserved = QStringLiteral("");
    out = read;
    return true;
}

QJsonObject CDBRecord_PartInventory::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Replaces the stored text with the one ReservedQuantity makes, so a text that is no number is
    // answered as zero. JsonMembers makes the same exception, and the two must stay alike.
    json.insert(KeyReserved, ReservedQuantity());
    return json;
}

// The keys returned are views into the static list below, which outlives the call; the values are
// copies.
QList<QPair<QLatin1StringView, QString>> CDBRecord_PartInventory::JsonMembers() const
{
    // ToJson's keys in the order a QJsonObject keeps them, found once.
    static const QList<QPair<QByteArray, QString CDBRecord_PartInventory::*>> keys = Fields().SortedJsonTexts();
    static const QByteArray reserved = KeyReserved.toLatin1();
    QList<QPair<QLatin1StringView, QString>> members;
    members.reserve(keys.size());
    for (const auto &[key, member] : keys)
        members.append({QLatin1StringView(key), key == reserved ? ReservedQuantity() : this->*member});
    return members;
}

// Writes the members ToJson gives, in the same key order, straight to text without building a
// QJsonObject. Each value is written as a string, numbers included.
void CDBRecord_PartInventory::WriteJson(CJsonText &json) const
{
    json.beginObject();
    for (const auto &[key, value] : JsonMembers()) {
        json.key(key);
        json.string(value);
    }
    json.endObject();
}

// Looks at the lot's own fields only. Whether its part is counted in whole units is not known
// here; CheckWholeUnits tests that once the part has been read.
bool CDBRecord_PartInventory::Validate(QString &error) const
{
    return Fields().CheckFields(*this, error);
}

QString CDBRecord_PartInventory::ReservedQuantity() const
{
    return FormatFixedDecimal(QuantityThousandths(Reserved), QuantityDecimals);
}

QString CDBRecord_PartInventory::FreeQuantity() const
{
    // With a quantity of 5 and 1.25 reserved, 5000 - 1250 leaves 3750 thousandths. A negative
    // reservation counts as none, so it cannot make more free than the lot holds.
    const qint64 free = QuantityThousandths(Quantity) - qMax<qint64>(QuantityThousandths(Reserved), 0);
    // A reservation larger than the quantity, such as 3 of 2, gives -1000 and is answered as zero.
    return FormatFixedDecimal(qMax<qint64>(free, 0), QuantityDecimals);
}

QString CDBRecord_PartInventory::LocationText() const
{
    // The leading :: is needed: without it the name would find this member, which takes no
    // arguments, instead of the free function.
    return ::LocationText(Locations());
}

bool CDBRecord_PartInventory::CheckWholeUnits(bool wholeUnits, QString &error) const
{
    if (!wholeUnits || IsWholeNumberText(Quantity))
        return true;
    error = QStringLiteral("This part is counted in whole units: the quantity must be a whole number.");
    return false;
}

bool CheckQuantityText(const QString &text, QString &error)
{
    if (IsFixedDecimalText(text, QuantityDigits, QuantityDecimals))
        return true;
    // The sentence takes its limits from the constants the test above uses, so the two cannot
    // disagree.
    error = QStringLiteral("Quantity must be a number such as 12 or 0.25 (at most %1 digits, and at most %2 "
                           "decimals).")
                .arg(QuantityDigits)
                .arg(QuantityDecimals);
    return false;
}

// Gives 250 for "0.25". A text that cannot be parsed also gives 0, so a caller who must tell it
// from a real zero has to call CheckQuantityText first.
qint64 QuantityThousandths(const QString &text)
{
    qint64 value = 0;
    if (!ParseFixedDecimal(text, QuantityDecimals, value))
        return 0;
    return value;
}

// What a change of a lot may set, each only when the body names it, and then only as a text
// (null refused): the quantity, unit cost and notes are refused with one sentence before any
// location field is looked at.
const CDBFieldTable<CDBRecord_PartInventory> &LotChangeFields()
{
    using R = CDBRecord_PartInventory;
    static const CDBFieldTable<R> table = [] {
        const QString texts = QStringLiteral("quantity, unitCost and notes must be text.");
        // Each location has a refusal naming its own key, unlike the three fields that share one
        // sentence.
        const auto location = [](int index, QString R::*member) {
            return BodyText(LocationKey(index), member)
                .Refusing(QStringLiteral("%1 must be text.").arg(LocationKey(index)));
        };
        return CDBFieldTable<R>({
            BodyText(KeyQuantity, &R::Quantity).Refusing(texts),
            BodyText(KeyUnitCost, &R::UnitCost).Refusing(texts),
            BodyText(KeyNotes, &R::Notes).Refusing(texts),
            location(0, &R::Location1),
            location(1, &R::Location2),
            location(2, &R::Location3),
            location(3, &R::Location4),
        });
    }();
    return table;
}

// Fields the body does not name keep their values in lot. This table carries no quantity or unit
// cost test, unlike the one BindFields makes, so the form of the new texts is left to Validate.
bool ApplyLotChange(const QJsonObject &body, CDBRecord_PartInventory &lot, QString &error)
{
    return LotChangeFields().ReadChanges(body, lot, error);
}

int CDBAccess_PartInventory::ListByPart(IDatabaseConnection &db, const QString &partId, QList<Record> &out,
                                        QString &error)
{
    const auto &fields = Record::Fields();
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PartInventory WHERE PartID = ? ORDER BY %2, DateAdded, InventoryID")
                  .arg(fields.Columns, LocationOrder),
              {BindText(partId)})
        .ReadAll(out, std::numeric_limits<int>::max(), &Record::ReadRow, error);
}

bool CDBAccess_PartInventory::ListByPartOldestFirst(IDatabaseConnection &db, const QString &partId, QList<Record> &out,
                                                    QString &error)
{
    // The locations' order made by this query is what the stable sort falls back on for equal
    // dates.
    if (ListByPart(db, partId, out, error) != DBResult::Done)
        return false;
    // Exact text order of the dates; equal dates keep the locations' order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Record &a, const Record &b) { return a.DateAdded < b.DateAdded; });
    return true;
}

// Reads the lots of many parts together instead of calling ListByPartOldestFirst for each. A part
// without lots has no entry in out, so callers must expect missing keys.
bool ListLotsOfPartsOldestFirst(IDatabaseConnection &db, const QStringList &partIds,
                                QHash<QString, QList<CDBRecord_PartInventory>> &out, QString &error)
{
    out.clear();
    // Within a part, the order of ListByPart.
    const CDBQueryResult rows = ReadForKeys(
        db,
        QStringLiteral(
            "SELECT %1 FROM VL_PartInventory WHERE PartID IN (%2) ORDER BY PartID, %3, DateAdded, InventoryID")
            .arg(CDBRecord_PartInventory::Fields().Columns, QStringLiteral("%1"), LocationOrder),
        partIds);
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        CDBRecord_PartInventory lot = CDBRecord_PartInventory::ReadRow(rows, row);
        // The subscript has found or made the part's list before append moves the lot away, so its
        // PartID is still there to be read.
        out[lot.PartID].append(std::move(lot));
    }
    for (QList<CDBRecord_PartInventory> &lots : out) {
        std::stable_sort(lots.begin(), lots.end(),
                         [](const CDBRecord_PartInventory &a, const CDBRecord_PartInventory &b) {
                             return a.DateAdded < b.DateAdded;
                         });
    }
    return true;
}

// An id without a row is simply missing from out and is no error; callers must look for each id
// they need.
bool ListLotsById(IDatabaseConnection &db, const QStringList &inventoryIds,
                  QHash<QString, CDBRecord_PartInventory> &out, QString &error)
{
    out.clear();
    // The "%1" filled in for the second placeholder survives this call, because all arguments are
    // replaced in one pass. It is left for ReadForKeys to put the keys' placeholders in.
    const CDBQueryResult rows = ReadForKeys(db,
                                            QStringLiteral("SELECT %1 FROM VL_PartInventory WHERE InventoryID IN (%2)")
                                                .arg(CDBRecord_PartInventory::Fields().Columns, QStringLiteral("%1")),
                                            inventoryIds);
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        CDBRecord_PartInventory lot = CDBRecord_PartInventory::ReadRow(rows, row);
        out.insert(lot.InventoryID, lot);
    }
    return true;
}

int CDBAccess_PartInventory::ListAll(IDatabaseConnection &db, QList<Record> &out, QString &error, int limit)
{
    // A negative limit counts as zero.
    const int kept = qMax(limit, 0);
    const QString sql = QStringLiteral("SELECT %1 FROM VL_PartInventory ORDER BY LOWER(PartID), %2, DateAdded, "
                                       "InventoryID")
                            .arg(Record::Fields().Columns, LocationOrder);
    return DBAccess::ListRecords(db, db.LimitQuery(sql, kept), out, error, kept);
}

int CDBAccess_PartInventory::Search(IDatabaseConnection &db, const QString &search, int limit, QList<Record> &out,
                                    int &total, QString &error)
{
    return DBAccess::SearchRecordPage(db, Record::Fields().Columns, Record::Fields().Table,
                                      CDBTable_PartInventory::SearchColumns(), CDBTable_PartInventory::ListOrder(),
                                      search, limit, out, total, error);
}

// Takes the same columns, table, search columns and order as Search, so that the count made in
// slices is of the same matches; change both together.
bool CDBAccess_PartInventory::BeginSearchCount(IDatabaseConnection &db, const QString &search, int limit,
                                               CSearchCountSlices &count)
{
    return count.Begin(db, Record::Fields().Columns, Record::Fields().Table, CDBTable_PartInventory::SearchColumns(),
                       CDBTable_PartInventory::ListOrder(), search, limit);
}

int CDBAccess_PartInventory::Insert(IDatabaseConnection &db, const Record &lot, QString &error)
{
    Record stored = lot;
    // A new lot starts with nothing reserved, whatever the caller's record holds; the caller's own
    // copy is not changed.
    stored.Reserved = QStringLiteral("0");
    return CDBKeyedAccess<CDBTable_PartInventory>::Insert(db, stored, error);
}

int CDBAccess_PartInventory::DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_PartInventory WHERE PartID = ?"), {BindText(partId)},
                         error);
}

// The ids reach the statement as the key set K. The outcome is Done or Error, so ids that match no
// lot are not reported as NotFound.
int CDBAccess_PartInventory::DeleteByParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_PartInventory WHERE PartID IN (SELECT Key FROM K)"),
                         partIds, {}, error)
               ? DBResult::Done
               : DBResult::Error;
}

// Takes thousandths, so 1250 stores one and a quarter. It replaces the reserved quantity and does
// not add to it: the caller works out the new total.
bool CDBAccess_PartInventory::SetLotReserved(IDatabaseConnection &db, const QString &inventoryId, qint64 reserved,
                                             QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_PartInventory SET Reserved = ? WHERE InventoryID = ?"),
                         {FormatFixedDecimal(reserved, QuantityDecimals), BindText(inventoryId)}, error)
           == DBResult::Done;
}

// An empty answer means the lot fits its part, and status is then left untouched. Otherwise the
// answer is the sentence for the client and status its HTTP code: 404 without the part, 500 when
// reading it failed, 400 for a fraction of a part counted in whole units.
QString CheckLotPart(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, int &status)
{
    CDBRecord_Part part;
    QString error;
    const int found = CDBAccess_Parts::Get(db, lot.PartID, part, error);
    if (found == DBResult::NotFound) {
        status = 404;
        return QStringLiteral("There is no part %1 to keep stock of.").arg(lot.PartID);
    }
    if (found != DBResult::Done) {
        // The database's own error goes to the log only; the client gets a general sentence.
        qCWarning(lcStock).noquote() << QStringLiteral("looking up part %1 failed: %2").arg(lot.PartID, error);
        status = 500;
        return QStringLiteral("The stock could not be stored.");
    }
    if (!lot.CheckWholeUnits(part.WholeUnits, error)) {
        status = 400;
        return error;
    }
    return QString();
}
