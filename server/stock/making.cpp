// Making products of part stock and taking made lots apart again.
#include "server/stock/making.h"

#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/db/writeunit.h"
#include "server/stock/billofparts.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "shared/jsontext.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

const QString MakesTable = QStringLiteral("VL_ProductMakes");
const QString MakePartsTable = QStringLiteral("VL_ProductMakeParts");
constexpr int QuantityScale = 3;
constexpr int NoteLength = 500;

QString FormatThousandths(qint64 value)
{
    return FormatFixedDecimal(value, QuantityScale);
}

qint64 FreeThousandths(const CDBRecord_PartInventory &lot)
{
    return QuantityThousandths(lot.FreeQuantity());
}

QString NewMakingId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool CaseBlindLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The part's name, or its ID when it cannot be read.
QString PartName(IDatabaseConnection &db, const QString &partId, QString *unit = nullptr)
{
    CDBRecord_Part part;
    QString ignored;
    if (CDBAccess_Parts::Get(db, partId, part, ignored) != DBResult::Done) {
        if (unit)
            unit->clear();
        return partId;
    }
    if (unit)
        *unit = part.Unit;
    return part.Name;
}

// One portion of a part lot that went into a made lot.
struct MakePortion
{
    QString PartID;
    QString PartLotID;
    QString Quantity;
    QString UnitCost;
    QStringList Locations;
};

QString TooLargeText(const CDBRecord_Product &product)
{
    return BillTooLargeText(NameOrId(product.Name, product.ID));
}

// What a failed breakdown of the bill answers: refused when it overflowed (with tail after
// the sentence), else the database failure.
int TooLargeOrFailed(const CDBRecord_Product &product, QString &error, const QString &tail)
{
    if (error != PartOverflowText() && error != ProductOverflowText())
        return DBResult::Error;
    error = TooLargeText(product) + tail;
    return CheckedWrite::Refused;
}

bool Exec(IDatabaseConnection &db, const QString &sql, const QVariantList &values, QString &error)
{
    const CDBQueryResult result = db.Exec(sql, values);
    if (!result.Ok)
        error = result.Error;
    return result.Ok;
}

// Puts back quantity back (thousandths) of the part of row of a made lot's part rows into the
// lot it came from, or, where that is gone, into a new lot where it lay at what it cost then.
// The lot is in partLot after.
int PutBackIntoLot(IDatabaseConnection &db, const CDBQueryResult &rows, int row, qint64 back, const QString &partName,
                   const QString &userName, const QString &note, const QString &dateAdded,
                   CDBRecord_PartInventory &partLot, QString &error)
{
    const int lotFound = CDBAccess_PartInventory::Get(db, RowText(rows, row, 2), partLot, error);
    if (lotFound == DBResult::Done) {
        partLot.Quantity = FormatThousandths(QuantityThousandths(partLot.Quantity) + back);
        const int changed = CDBAccess_PartInventory::ChangeStock(db, partLot, StockMovementKind::Received, userName,
                                                                 note, dateAdded, error);
        if (changed != StockWrite::Done) {
            error = QStringLiteral("%1: %2 Nothing was taken apart.").arg(partName, error);
            return changed == StockWrite::Refused ? int(CheckedWrite::Refused) : int(DBResult::Error);
        }
    } else if (lotFound == DBResult::NotFound) {
        // The lot it came from is gone: a new one where it lay, at what it cost then.
        partLot = CDBRecord_PartInventory();
        partLot.InventoryID = NewMakingId();
        partLot.PartID = RowText(rows, row, 1);
        partLot.Quantity = FormatThousandths(back);
        partLot.UnitCost = RowText(rows, row, 5);
        partLot.DateAdded = dateAdded;
        partLot.Location1 = RowText(rows, row, 6);
        partLot.Location2 = RowText(rows, row, 7);
        partLot.Location3 = RowText(rows, row, 8);
        partLot.Location4 = RowText(rows, row, 9);
        if (CDBAccess_PartInventory::InsertWithMovement(db, partLot, userName, note, dateAdded, error)
            != StockWrite::Done)
            return DBResult::Error;
    } else {
        return DBResult::Error;
    }
    return DBResult::Done;
}

// Whether count of a made lot (of pieces made here, takenApart of them taken apart before)
// can be taken apart; false with the sentence that refuses it.
bool CanTakeApart(const CDBRecord_ProductInventory &lot, int count, int pieces, int takenApart, QString &error)
{
    if (count < 1) {
        error = QStringLiteral("How many are taken apart must be a whole number from 1. Nothing was taken apart.");
        return false;
    }
    const int free = lot.Quantity - lot.Reserved;
    if (count > free) {
        if (lot.Reserved > 0)
            error = QStringLiteral("Only %1 of this lot are free - %2 are reserved - so %3 cannot be taken apart. "
                                   "Nothing was taken apart.")
                        .arg(free)
                        .arg(lot.Reserved)
                        .arg(count);
        else if (free == 1)
            error = QStringLiteral("There is only 1 in this lot, not %1. Nothing was taken apart.").arg(count);
        else
            error =
                QStringLiteral("There are only %1 in this lot, not %2. Nothing was taken apart.").arg(free).arg(count);
        return false;
    }
    const int left = pieces - takenApart;
    if (count > left || pieces < 1) {
        error = QStringLiteral("Only %1 of this lot are left of what was made of parts here, so %2 cannot be taken "
                               "apart. Nothing was taken apart.")
                    .arg(qMax(left, 0))
                    .arg(count);
        return false;
    }
    return true;
}

// What one piece of product takes (part ID to thousandths, components broken down): 0,
// CheckedWrite::Refused a bill too large to count (with the sentence), 3.
int ReadBillOfOnePiece(IDatabaseConnection &db, const CDBRecord_Product &product, PartQuantities &bill, QString &error)
{
    QStringList path;
    if (!CDBAccess_ProductInventory::BillOfParts(db, product.ID, 1, path, bill, error))
        return TooLargeOrFailed(product, error, QString());
    return DBResult::Done;
}

// Part ID to its name and unit.
using PartNamesAndUnits = QHash<QString, QPair<QString, QString>>;

// The names and units of the parts of partIds (no repeats) into names, in one statement on
// SQLite and PostgreSQL; a part that is not there is left out. False with the error text.
bool ReadPartNames(IDatabaseConnection &db, const QStringList &partIds, PartNamesAndUnits &names, QString &error)
{
    return ExecOverSortedKeys(
        db, QStringLiteral("SELECT P.PartID, P.Name, P.Unit FROM K JOIN VL_Parts P ON P.PartID = K.Key"), partIds,
        [&names](const QVariantList &row) {
            names.insert(row.value(0).toString(),
                         {BindText(row.value(1).toString()), BindText(row.value(2).toString())});
            return true;
        },
        error);
}

// The free stock of the lots of the parts of partIds (no repeats), thousandths, added to freeOf
// (a part without lots stays out). False with the error text.
bool ReadFreeStock(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, qint64> &freeOf, QString &error)
{
    return ExecOverSortedKeys(
        db,
        QStringLiteral("SELECT I.PartID, I.Quantity, I.Reserved FROM K JOIN VL_PartInventory I ON I.PartID = K.Key"),
        partIds,
        [&freeOf](const QVariantList &row) {
            CDBRecord_PartInventory lot;
            lot.Quantity = BindText(row.value(1).toString());
            lot.Reserved = BindText(row.value(2).toString());
            freeOf[row.value(0).toString()] += FreeThousandths(lot);
            return true;
        },
        error);
}

// The lines of read, one a part of bill in its order, named from names (a part not there by
// its ID, without a unit).
void NameBillLines(const PartQuantities &bill, const PartNamesAndUnits &names, MakeNeedsBill &read)
{
    read.Lines.clear();
    read.Lines.reserve(bill.size());
    for (auto part = bill.cbegin(); part != bill.cend(); ++part) {
        MakeNeedsBill::Line line;
        line.PartID = part.key();
        line.PerPiece = part.value();
        const auto named = names.constFind(part.key());
        line.PartName = named == names.constEnd() ? part.key() : named->first;
        if (named != names.constEnd())
            line.Unit = named->second;
        read.Lines.append(line);
    }
}

QStringList BillPartIds(const MakeNeedsBill &bill)
{
    QStringList partIds;
    partIds.reserve(bill.Lines.size());
    for (const MakeNeedsBill::Line &line : bill.Lines)
        partIds.append(line.PartID);
    return partIds;
}

} // namespace

QString TakeApartResult::Message() const
{
    QString message = QStringLiteral("%1 x %2 taken apart.").arg(Pieces).arg(ProductName);
    if (!Back.isEmpty())
        message += QStringLiteral(" Back in stock: %1.").arg(Back.join(QStringLiteral(", ")));
    if (!NotBack.isEmpty())
        message +=
            QStringLiteral(" Not back, because it is no part any more: %1.").arg(NotBack.join(QStringLiteral(", ")));
    return message;
}

int CDBAccess_ProductInventory::RequireProduct(IDatabaseConnection &db, const QString &productId,
                                               CDBRecord_Product &product, QString &error)
{
    const int found = CDBAccess_Products::Get(db, productId, product, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no product %1.").arg(productId);
        return DBResult::NotFound;
    }
    return found == DBResult::Done ? DBResult::Done : DBResult::Error;
}

int CDBAccess_ProductInventory::MakeNeeds(IDatabaseConnection &db, const QString &productId, int count,
                                          QList<ProductMakeNeed> &needs, int &makeable, QString &error)
{
    needs.clear();
    makeable = 0;
    MakeNeedsBill bill;
    const int read = ReadMakeNeedsBill(db, productId, bill, error);
    if (read != DBResult::Done)
        return read;
    return MakeNeedsOfBill(db, bill, count, needs, makeable, error);
}

int CDBAccess_ProductInventory::ReadMakeNeedsBill(IDatabaseConnection &db, const QString &productId,
                                                  MakeNeedsBill &read, QString &error)
{
    read = MakeNeedsBill();
    int found = RequireProduct(db, productId, read.Product, error);
    PartQuantities bill;
    if (found == DBResult::Done)
        found = ReadBillOfOnePiece(db, read.Product, bill, error);
    if (found != DBResult::Done)
        return found;
    // The names of all the bill's parts, a few statements for the lot: a product of thousands
    // of part lines is read in as many groups, not a statement a line.
    PartNamesAndUnits names;
    QString ignored;
    if (!ReadPartNames(db, bill.keys(), names, ignored))
        names.clear(); // unread names stand as the part IDs, as a part that is missing
    NameBillLines(bill, names, read);
    return DBResult::Done;
}

int CDBAccess_ProductInventory::MakeNeedsOfBill(IDatabaseConnection &db, const MakeNeedsBill &bill, int count,
                                                QList<ProductMakeNeed> &needs, int &makeable, QString &error)
{
    needs.clear();
    makeable = 0;
    // The free stock of all the bill's parts, a few statements for the lot.
    QHash<QString, qint64> freeOf;
    if (!ReadFreeStock(db, BillPartIds(bill), freeOf, error))
        return DBResult::Error;
    return MakeNeedsOfFreeStock(bill, freeOf, count, needs, makeable, error);
}

int MakeNeedsOfFreeStock(const MakeNeedsBill &bill, const QHash<QString, qint64> &freeOf, int count,
                         QList<ProductMakeNeed> &needs, int &makeable, QString &error)
{
    needs.clear();
    makeable = 0;
    const qint64 pieces = qMax(count, 0);
    qint64 smallest = -1;
    QList<ProductMakeNeed> lines;
    lines.reserve(bill.Lines.size());
    for (const MakeNeedsBill::Line &part : bill.Lines) {
        const qint64 perPiece = part.PerPiece;
        const qint64 free = freeOf.value(part.PartID, 0);
        qint64 needed = 0;
        if (!MultiplyChecked(perPiece, pieces, needed)) {
            error = TooLargeText(bill.Product);
            return CheckedWrite::Refused;
        }
        ProductMakeNeed line;
        line.PartID = part.PartID;
        line.PartName = part.PartName;
        line.Unit = part.Unit;
        line.Needed = FormatThousandths(needed);
        line.Free = FormatThousandths(free);
        line.Short = free < needed;
        if (perPiece > 0) {
            const qint64 allows = free / perPiece;
            smallest = smallest < 0 ? allows : qMin(smallest, allows);
        }
        lines.append(line);
    }
    std::sort(lines.begin(), lines.end(),
              [](const ProductMakeNeed &a, const ProductMakeNeed &b) { return CaseBlindLess(a.PartName, b.PartName); });
    needs = lines;
    makeable = smallest < 0 ? 0 : int(qMin<qint64>(smallest, MakingLimits::MaxPieces));
    return DBResult::Done;
}

const QStringList &CDBAccess_ProductInventory::MakeNeedsBillTables()
{
    static const QStringList tables = {QStringLiteral("VL_Products"), QStringLiteral("VL_ProductParts"),
                                       QStringLiteral("VL_ProductComponents"), PartNamesVersion};
    return tables;
}

qsizetype MakeNeedsBill::Bytes() const
{
    qsizetype bytes = 256 + 2 * (Product.ID.size() + Product.Name.size());
    for (const Line &line : Lines)
        bytes += 96 + 2 * (line.PartID.size() + line.PartName.size() + line.Unit.size());
    return bytes;
}

const QStringList &CDBAccess_ProductInventory::MakeNeedsTables()
{
    // The bill's parts' names and units and their lots' free stock: a lot's notes or places
    // and a part's average cost leave the answer as it was.
    static const QStringList tables = {QStringLiteral("VL_Products"), QStringLiteral("VL_ProductParts"),
                                       QStringLiteral("VL_ProductComponents"), PartNamesVersion, PartStockVersion};
    return tables;
}

struct MakeNeedsState
{
    enum class Stage { Product, Bill, Names, Stock, Lines, Write, Done };
    using Bill = std::shared_ptr<const MakeNeedsBill>;

    MakeNeedsState(IDatabaseConnection &db, QString productId, int count, qint64 quantity)
        : db(db), productId(std::move(productId)), count(count), quantity(quantity)
    { }

    // One read, group of keys or batch of lines; false with the failing read's error text.
    bool Unit(int ms, QString &error)
    {
        switch (stage) {
        case Stage::Product:
            return ReadProduct(error);
        case Stage::Bill:
            return ReadBill(error);
        case Stage::Names:
            ReadNames(ms);
            return true;
        case Stage::Stock:
            return ReadStock(ms, error);
        case Stage::Lines:
            MakeLines(error);
            return true;
        case Stage::Write:
            WriteLines();
            return true;
        case Stage::Done:
            return true;
        }
        return true;
    }

    // The bill kept for the versions this state reads, else the product.
    bool ReadProduct(QString &error)
    {
        keptBill.emplace(db, KeptAnswerKey::Of(KeptAnswerKey::MakeNeedsBill, {productId}),
                         CDBAccess_ProductInventory::MakeNeedsBillTables());
        bill = keptBill->Kept().value<Bill>();
        if (bill) {
            StartKeys(BillPartIds(*bill), Stage::Stock);
            return true;
        }
        reading = std::make_shared<MakeNeedsBill>();
        return Then(CDBAccess_ProductInventory::RequireProduct(db, productId, reading->Product, error), Stage::Bill,
                    error);
    }

    // Its part and component rows, broken down (a unit of its own: thousands of rows).
    bool ReadBill(QString &error)
    {
        if (!Then(ReadBillOfOnePiece(db, reading->Product, parts, error), Stage::Names, error))
            return false;
        if (stage == Stage::Names)
            StartKeys(parts.keys(), Stage::Names);
        return true;
    }

    // On to next when read is Done; refused (ended) when it says so; false on a failure.
    bool Then(int read, Stage next, QString &error)
    {
        result = read;
        if (read == DBResult::Error)
            return false;
        if (read != DBResult::Done)
            return Refuse(error);
        stage = next;
        return true;
    }

    // A group of the parts' names; once all are read the bill is named and kept. A failed read
    // names every part by its ID, as ReadMakeNeedsBill does.
    void ReadNames(int ms)
    {
        QString ignored;
        if (!ReadGroup(ms, [&](const QStringList &group) { return ReadPartNames(db, group, names, ignored); })) {
            names.clear();
            at = keys.size();
        }
        if (at < keys.size())
            return;
        NameBillLines(parts, names, *reading);
        keptBill->Keep(QVariant::fromValue(Bill(reading)), reading->Bytes());
        bill = std::move(reading);
        parts.clear();
        names.clear();
        StartKeys(BillPartIds(*bill), Stage::Stock);
    }

    bool ReadStock(int ms, QString &error)
    {
        if (!ReadGroup(ms, [&](const QStringList &group) { return ReadFreeStock(db, group, freeOf, error); }))
            return false;
        if (at >= keys.size())
            stage = Stage::Lines;
        return true;
    }

    void MakeLines(QString &error)
    {
        result = MakeNeedsOfFreeStock(*bill, freeOf, count, needs, canMake, error);
        if (result != DBResult::Done) {
            Refuse(error);
            return;
        }
        at = 0;
        stage = Stage::Write;
    }

    // Written straight as text, keys in sorted order: a bill of thousands of lines cost more to
    // build as objects than to read.
    void WriteLines()
    {
        if (at == 0) {
            json.reserve(160 * (needs.size() + 1));
            json.beginObject();
            json.key(QLatin1StringView("canMake"));
            json.integer(canMake);
            json.key(QLatin1StringView("needs"));
            json.beginArray();
        }
        const qsizetype end = qMin(needs.size(), at + LinesAUnit);
        for (; at < end; ++at) {
            const ProductMakeNeed &need = needs.at(at);
            json.beginObject();
            json.stringField("free", need.Free);
            json.stringField("needed", need.Needed);
            json.stringField("partId", need.PartID);
            json.stringField("partName", need.PartName);
            json.booleanField("short", need.Short);
            json.stringField("unit", need.Unit);
            json.endObject();
        }
        if (at < needs.size())
            return;
        json.endArray();
        json.stringField("productId", productId);
        json.key(QLatin1StringView("quantity"));
        json.integer(quantity);
        json.endObject();
        body = json.take();
        stage = Stage::Done;
    }

    // The keys (part IDs) the next stage reads a group at a time, sorted.
    void StartKeys(QStringList partIds, Stage next)
    {
        std::sort(partIds.begin(), partIds.end());
        keys = std::move(partIds);
        at = 0;
        stage = next;
    }

    // Reads the next group of keys through read, as many as the last groups' times let a read
    // take a quarter to half of the step: a step runs reads until its time is over, so it ends
    // within half a step after it. False with read's failure.
    template <typename Read>
    bool ReadGroup(int ms, Read read)
    {
        const qsizetype size = qMin<qsizetype>(keyGroup.Size(), keys.size() - at);
        QElapsedTimer clock;
        clock.start();
        if (size > 0 && !read(keys.mid(at, size)))
            return false;
        keyGroup.Took(clock.elapsed(), ms / 2);
        at += size;
        return true;
    }

    // Ends without a body: refused with the sentence in error.
    bool Refuse(QString &error)
    {
        refusal = error;
        error.clear();
        stage = Stage::Done;
        return true;
    }

    // A group of keys is one statement. The first reads of a reader are the slowest: its pages
    // come from the file (at a million parts on SQLite 512 part keys took 50 ms, later ones 8),
    // on PostgreSQL its session plans them for the first time.
    static constexpr int FirstKeyGroup = 128;
    static constexpr int LargestKeyGroup = 16384;
    static constexpr int SmallestKeyGroup = 32;
    static constexpr qsizetype LinesAUnit = 1024;

    IDatabaseConnection &db;
    const QString productId;
    const int count;
    const qint64 quantity;
    Stage stage = Stage::Product;
    int result = DBResult::Done;
    QString refusal;
    std::optional<CKeptAnswer> keptBill;
    Bill bill;
    std::shared_ptr<MakeNeedsBill> reading; // the bill while its names are read
    PartQuantities parts;                   // its parts, while their names are read
    PartNamesAndUnits names;
    QStringList keys;
    qsizetype at = 0; // where the groups of keys or the lines have come to
    CGrowingBatch keyGroup{FirstKeyGroup, LargestKeyGroup, SmallestKeyGroup};
    QHash<QString, qint64> freeOf;
    QList<ProductMakeNeed> needs;
    int canMake = 0;
    CJsonText json;
    QByteArray body;
};

template class CBodyWriter<MakeNeedsState>;

CMakeNeedsWriter::CMakeNeedsWriter(IDatabaseConnection &db, const QString &productId, int count, qint64 quantity)
    : CBodyWriter(std::make_unique<MakeNeedsState>(db, productId, count, quantity))
{ }

int CMakeNeedsWriter::Result() const
{
    return state->result;
}

const QString &CMakeNeedsWriter::Refusal() const
{
    return state->refusal;
}

void CMakeNeedsWriter::SetKeyGroup(int keys)
{
    state->keyGroup = CGrowingBatch(keys, keys, keys);
}

int CDBAccess_ProductInventory::Make(IDatabaseConnection &db, const QString &productId, int count,
                                     const QStringList &locations, const QString &userName, const QString &dateAdded,
                                     Lot &lot, QString &error, const QString &variantId, bool *costTooLarge)
{
    if (costTooLarge)
        *costTooLarge = false;
    CDBRecord_Product product;
    const int found = RequireProduct(db, productId, product, error);
    if (found != DBResult::Done)
        return found;
    if (count < 1 || count > MakingLimits::MaxPieces) {
        error = QStringLiteral("How many are made must be a whole number from 1 to %1. Nothing was made.")
                    .arg(MakingLimits::MaxPieces);
        return CheckedWrite::Refused;
    }
    // Everything that can refuse reads only, so a refusal leaves a caller's transaction as it was.
    PartQuantities bill;
    QStringList path;
    if (!BillOfParts(db, productId, count, path, bill, error))
        return TooLargeOrFailed(product, error, QStringLiteral(" Nothing was made."));
    if (bill.isEmpty()) {
        error = QStringLiteral("%1 is made of no parts, so there is nothing to make it of: add its stock as it comes "
                               "in instead. Nothing was made.")
                    .arg(product.Name);
        return CheckedWrite::Refused;
    }
    QHash<QString, QList<CDBRecord_PartInventory>> lotsOfPart;
    QStringList shortages;
    for (auto part = bill.cbegin(); part != bill.cend(); ++part) {
        QList<CDBRecord_PartInventory> &lots = lotsOfPart[part.key()];
        if (!CDBAccess_PartInventory::ListByPartOldestFirst(db, part.key(), lots, error))
            return DBResult::Error;
        qint64 free = 0;
        for (const CDBRecord_PartInventory &partLot : lots)
            free += FreeThousandths(partLot);
        if (free < part.value())
            shortages.append(
                QStringLiteral("%1 (needs %2, %3 free)")
                    .arg(PartName(db, part.key()), FormatThousandths(part.value()), FormatThousandths(free)));
    }
    if (!shortages.isEmpty()) {
        std::stable_sort(shortages.begin(), shortages.end(), CaseBlindLess);
        error = QStringLiteral("Not enough stock: %1. Nothing was made.").arg(shortages.join(QStringLiteral(", ")));
        return CheckedWrite::Refused;
    }

    Lot made;
    const int result = RunAsOneUnit(db, error, [&]() -> int {
        const QString note = QStringLiteral("Made into %1 x %2").arg(count).arg(product.Name).left(NoteLength);
        QList<MakePortion> portions;
        qint64 cents = 0;
        bool costMissing = false; // a part lot without a cost that reads
        bool tooLarge = false;    // the total beyond counting
        for (auto part = bill.cbegin(); part != bill.cend(); ++part) {
            qint64 remaining = part.value();
            for (CDBRecord_PartInventory partLot : lotsOfPart.value(part.key())) {
                if (remaining <= 0)
                    break;
                const qint64 take = qMin(remaining, FreeThousandths(partLot));
                if (take <= 0)
                    continue;
                const QString taken = FormatThousandths(take);
                portions.append({part.key(), partLot.InventoryID, taken, partLot.UnitCost, partLot.Locations()});
                qint64 lineCents = 0;
                if (partLot.UnitCost.isEmpty() || !LineValueCents(taken, partLot.UnitCost, lineCents))
                    costMissing = true;
                else if (!tooLarge && __builtin_add_overflow(cents, lineCents, &cents))
                    tooLarge = true;
                partLot.Quantity = FormatThousandths(QuantityThousandths(partLot.Quantity) - take);
                if (CDBAccess_PartInventory::ChangeStock(db, partLot, StockMovementKind::Used, userName, note,
                                                         dateAdded, error)
                    != StockWrite::Done)
                    return DBResult::Error;
                remaining -= take;
            }
        }

        made.ProductID = productId;
        made.VariantID = variantId;
        made.Location1 = locations.value(0);
        made.Location2 = locations.value(1);
        made.Location3 = locations.value(2);
        made.Location4 = locations.value(3);
        made.Quantity = count;
        // The cost of one piece in currency units, halves rounded up, to 4 decimals; a total
        // beyond counting is as unknown as a missing cost.
        qint64 scaled = 0;
        tooLarge = tooLarge || __builtin_mul_overflow(cents, qint64(200), &scaled)
                   || __builtin_add_overflow(scaled, qint64(count), &scaled);
        made.UnitCost = costMissing || tooLarge ? QString() : FormatFixedDecimal(scaled / (2 * qint64(count)), 4);
        // A missing part cost is what the caller is told first: it would leave the cost
        // unknown whatever the total.
        if (costTooLarge)
            *costTooLarge = tooLarge && !costMissing;
        const int inserted =
            InsertLot(db, made, ProductMovementKind::Made, userName, QStringLiteral("Made of parts"), dateAdded, error);
        if (inserted != DBResult::Done)
            return inserted;
        if (!Exec(db,
                  QStringLiteral("INSERT INTO %1 (ID, ProductID, Pieces, TakenApart, DateAdded) VALUES (?, ?, ?, ?, ?)")
                      .arg(MakesTable),
                  {BindText(made.ID), BindText(productId), count, 0, BindText(dateAdded)}, error))
            return DBResult::Error;
        for (int i = 0; i < portions.size(); ++i) {
            const MakePortion &portion = portions.at(i);
            if (!Exec(db,
                      QStringLiteral("INSERT INTO %1 (ID, LotID, Position, PartID, PartLotID, Quantity, Returned, "
                                     "UnitCost, Location1, Location2, Location3, Location4) VALUES (?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?, ?, ?)")
                          .arg(MakePartsTable),
                      {NewMakingId(), BindText(made.ID), i, BindText(portion.PartID), BindText(portion.PartLotID),
                       BindText(portion.Quantity), QStringLiteral("0"), BindText(portion.UnitCost),
                       BindText(portion.Locations.value(0)), BindText(portion.Locations.value(1)),
                       BindText(portion.Locations.value(2)), BindText(portion.Locations.value(3))},
                      error))
                return DBResult::Error;
        }
        return DBResult::Done;
    });
    if (result != DBResult::Done)
        return result;
    made.Variant = CDBAccess_ProductVariants::GetAttributes(db, made.VariantID);
    lot = made;
    return DBResult::Done;
}

int CDBAccess_ProductInventory::TakeApart(IDatabaseConnection &db, const QString &lotId, int count,
                                          const QString &userName, const QString &dateAdded, TakeApartResult &result,
                                          QString &error)
{
    result = TakeApartResult();
    Lot lot;
    const int found = GetLot(db, lotId, lot, error);
    if (found != DBResult::Done)
        return found;
    QString productName = lot.ProductID;
    {
        CDBRecord_Product product;
        QString ignored;
        if (CDBAccess_Products::Get(db, lot.ProductID, product, ignored) == DBResult::Done)
            productName = product.Name;
    }
    const CDBQueryResult make =
        db.Exec(QStringLiteral("SELECT Pieces, TakenApart FROM %1 WHERE ID = ?").arg(MakesTable), {BindText(lotId)});
    if (!make.Ok) {
        error = make.Error;
        return DBResult::Error;
    }
    if (make.Rows.isEmpty()) {
        error = QStringLiteral("This lot was not made here of parts, so nothing says what went into it. Nothing was "
                               "taken apart.");
        return CheckedWrite::Refused;
    }
    const int pieces = RowInt(make, 0, 0);
    const int takenApart = RowInt(make, 0, 1);
    if (!CanTakeApart(lot, count, pieces, takenApart, error))
        return CheckedWrite::Refused;
    // Last taken first, so that taking a lot apart piece by piece empties the portions from
    // the highest position down.
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, PartID, PartLotID, Quantity, Returned, UnitCost, Location1, Location2, "
                               "Location3, Location4 FROM %1 WHERE LotID = ? ORDER BY Position DESC")
                    .arg(MakePartsTable),
                {BindText(lotId)});
    if (!rows.Ok) {
        error = rows.Error;
        return DBResult::Error;
    }
    QMap<QString, qint64> toPlace;
    for (int row = 0; row < rows.Rows.size(); ++row)
        toPlace[RowText(rows, row, 1)] += QuantityThousandths(RowText(rows, row, 3));
    for (qint64 &share : toPlace)
        share = share / pieces * count;

    TakeApartResult done;
    done.ProductName = productName;
    done.Pieces = count;
    const int written = RunAsOneUnit(db, error, [&]() -> int {
        const QString note = QStringLiteral("Taken apart: %1 x %2").arg(count).arg(productName).left(NoteLength);
        struct PartSeen
        {
            QString name;
            QString unit;
        };
        QHash<QString, PartSeen> partsSeen;
        QSet<QString> missing;
        QMap<QString, qint64> putBack;
        for (int row = 0; row < rows.Rows.size(); ++row) {
            const QString partId = RowText(rows, row, 1);
            const qint64 quantity = QuantityThousandths(RowText(rows, row, 3));
            const qint64 returned = QuantityThousandths(RowText(rows, row, 4));
            const qint64 back = qMin(quantity - returned, toPlace.value(partId, 0));
            if (back <= 0 || missing.contains(partId))
                continue;
            if (!partsSeen.contains(partId)) {
                CDBRecord_Part part;
                const int read = CDBAccess_Parts::Get(db, partId, part, error);
                if (read == DBResult::NotFound) {
                    done.NotBack.append(partId);
                    missing.insert(partId);
                    continue;
                }
                if (read != DBResult::Done)
                    return DBResult::Error;
                partsSeen.insert(partId, {NameOrId(part.Name, partId), part.WholeUnits ? QString() : part.Unit});
            }
            const PartSeen &part = partsSeen[partId];

            CDBRecord_PartInventory partLot;
            const int placed =
                PutBackIntoLot(db, rows, row, back, part.name, userName, note, dateAdded, partLot, error);
            if (placed != DBResult::Done)
                return placed;
            if (!Exec(db, QStringLiteral("UPDATE %1 SET Returned = ?, PartLotID = ? WHERE ID = ?").arg(MakePartsTable),
                      {FormatThousandths(returned + back), BindText(partLot.InventoryID),
                       BindText(RowText(rows, row, 0))},
                      error))
                return DBResult::Error;
            toPlace[partId] -= back;
            putBack[partId] += back;
        }

        Lot smaller = lot;
        smaller.Quantity -= count;
        const int updated = UpdateLot(db, smaller, ProductMovementKind::TakenApart, userName,
                                      QStringLiteral("Its parts went back into stock"), dateAdded, error);
        if (updated != DBResult::Done)
            return updated;
        if (!Exec(db, QStringLiteral("UPDATE %1 SET TakenApart = ? WHERE ID = ?").arg(MakesTable),
                  {takenApart + count, BindText(lotId)}, error))
            return DBResult::Error;

        for (auto part = putBack.cbegin(); part != putBack.cend(); ++part) {
            if (part.value() <= 0)
                continue;
            const PartSeen &seen = partsSeen[part.key()];
            done.Back.append(
                seen.unit.isEmpty()
                    ? QStringLiteral("%1 %2").arg(FormatThousandths(part.value()), seen.name)
                    : QStringLiteral("%1 %2 %3").arg(FormatThousandths(part.value()), seen.unit, seen.name));
        }
        std::stable_sort(done.Back.begin(), done.Back.end(), CaseBlindLess);
        return DBResult::Done;
    });
    if (written != DBResult::Done)
        return written;
    result = done;
    return DBResult::Done;
}
