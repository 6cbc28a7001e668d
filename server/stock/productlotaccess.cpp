/*
 * Stores the lots of finished products and keeps their history: a lot row and the movement row
 * that explains its quantity are written in one unit, so stock and history move together. The
 * writers check first and write after: the product or the stored lot is read, the new values are
 * validated, reservations and variant are compared, and the SQL starts once nothing refuses.
 * Refusals come back as CheckedWrite::Refused with a sentence in error, database failures as
 * DBResult::Error with the database's text. The readers share one column list and row reader, then
 * fill in the variant's text from the variants table, since a lot row holds just the variant's ID.
 */
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/stock/stocktotals.h"

#include <QUuid>

namespace {

// Table names shared by the statements below. A make has the same ID as the lot it produced, and
// make parts point to it through LotID, which is why the deletes and the take-apart query can go
// from a lot to its make without another key.
const QString AccessLotsTable = QStringLiteral("VL_ProductInventory");
const QString MovementsTable = QStringLiteral("VL_ProductStockMovements");
const QString AccessReservationsTable = QStringLiteral("VL_ProductReservations");
const QString AccessMakesTable = QStringLiteral("VL_ProductMakes");
const QString AccessMakePartsTable = QStringLiteral("VL_ProductMakeParts");

// The columns come from the record's field table, the one ReadRow belongs to, so a SELECT built
// from this list matches the reader. InsertLot also relies on it, but binds its values by
// position.
const QString &LotColumns()
{
    return CDBRecord_ProductInventory::Fields().Columns;
}

// Gives movement rows their keys here: a random UUID as text without the braces.
QString NewProductLotId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The row count is passed as the limit, so the whole result is read, however long.
bool ReadLots(const CDBQueryResult &result, QList<CDBRecord_ProductInventory> &lots, QString &error)
{
    return result.ReadAll(lots, int(result.Rows.size()), &CDBRecord_ProductInventory::ReadRow, error) == DBResult::Done;
}

} // namespace

// Returns the empty text when the variant may be used, otherwise the sentence to refuse with.
// Having no variant is allowed and costs no query.
QString CDBAccess_ProductInventory::CheckVariantOfProduct(IDatabaseConnection &db, const QString &productId,
                                                          const QString &variantId)
{
    if (variantId.isEmpty())
        return QString();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT ProductID FROM VL_ProductVariants WHERE ID = ?"), {BindText(variantId)});
    // An unknown variant, one of another product and a failed query all miss this test and end in
    // the same refusal, so a variant is accepted only when its row was read and names this
    // product.
    if (result.Ok && !result.Rows.isEmpty() && RowText(result, 0, 0) == productId)
        return QString();
    return QStringLiteral("That variant is not one of this product's. Choose one of its variants, or none.");
}

// Adds one history row and opens no unit itself: callers run it inside theirs, next to the lot's
// own write. Unit cost and location are copied into the row as they are now, so the history stays
// readable after the lot changes or is deleted. The lot passed in must have its ProductID set,
// because the history is listed by it.
bool CDBAccess_ProductInventory::WriteMovement(IDatabaseConnection &db, const Lot &lot, const QString &kind,
                                               int quantityBefore, int quantityAfter, const QString &userName,
                                               const QString &note, const QString &dateAdded, QString &error)
{
    // The change is stored as signed text beside the two plain numbers: 10 before and 7 after
    // gives "-3". A note longer than the limit is cut, not refused, so a long note cannot stop a
    // stock change.
    const CDBQueryResult result =
        db.Exec(QStringLiteral(
                    "INSERT INTO %1 (ID, ProductID, InventoryID, Kind, QuantityChange, QuantityBefore, "
                    "QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?, ?, ?)")
                    .arg(MovementsTable),
                {NewProductLotId(), BindText(lot.ProductID), BindText(lot.ID), BindText(kind),
                 QuantityChangeText(quantityBefore, quantityAfter), quantityBefore, quantityAfter,
                 BindText(lot.UnitCost), BindText(lot.LocationText()), BindText(userName),
                 BindText(note.left(ProductLotLimits::Note)), BindText(dateAdded)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    return true;
}

// Changes the caller's lot as well as the database: after success it holds the key, the zero
// reservation and the date that were stored. NotFound here means the product is missing, not the
// lot.
int CDBAccess_ProductInventory::InsertLot(IDatabaseConnection &db, Lot &lot, const QString &kind,
                                          const QString &userName, const QString &note, const QString &dateAdded,
                                          QString &error)
{
    CDBRecord_Product product;
    // The product is looked up before validation, so a lot for an unknown product answers NotFound
    // even when its other fields are wrong too.
    const int found = CDBAccess_Products::Get(db, lot.ProductID, product, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no product %1.").arg(lot.ProductID);
        return DBResult::NotFound;
    }
    if (found != DBResult::Done)
        return DBResult::Error;
    if (!lot.Validate(error))
        return CheckedWrite::Refused;
    const QString variantRefusal = CheckVariantOfProduct(db, lot.ProductID, lot.VariantID);
    if (!variantRefusal.isEmpty()) {
        error = variantRefusal;
        return CheckedWrite::Refused;
    }
    Lot::Fields().MakeEmptyKeys(lot);
    // A new lot starts with nothing set aside, whatever the caller put in; the INSERT below binds
    // a literal 0 for the same column.
    lot.Reserved = 0;
    // A date the lot already has is kept, for instance for stock that came in earlier. The
    // movement still gets dateAdded, so the two dates can differ.
    if (lot.DateAdded.isEmpty())
        lot.DateAdded = dateAdded;
    return RunAsOneUnit(db, error, [&] {
        // The twelve values are bound by position against LotColumns, so they must stay in the
        // field table's column order: a column added or moved there needs the same change here.
        // Locations are trimmed on the way to the database, while the caller's lot keeps them as
        // given.
        const CDBQueryResult inserted =
            db.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(AccessLotsTable, LotColumns()),
                    {BindText(lot.ID), BindText(lot.ProductID), BindText(lot.Location1.trimmed()),
                     BindText(lot.Location2.trimmed()), BindText(lot.Location3.trimmed()),
                     BindText(lot.Location4.trimmed()), lot.Quantity, 0, BindText(lot.UnitCost), BindText(lot.Notes),
                     BindText(lot.DateAdded), BindText(lot.VariantID)});
        if (!inserted.Ok) {
            error = inserted.Error;
            return DBResult::Error;
        }
        // Written even for a quantity of 0, so the history of a new lot starts with its creation.
        // If it fails, the unit ends with Error although the lot row was inserted.
        if (!WriteMovement(db, lot, kind, 0, lot.Quantity, userName, note, dateAdded, error))
            return DBResult::Error;
        return DBResult::Done;
    });
}

// Adds nothing to InsertLot, which already runs its two writes through RunAsOneUnit.
int CDBAccess_ProductInventory::InsertLotInOwnTransaction(IDatabaseConnection &db, Lot &lot, const QString &kind,
                                                          const QString &userName, const QString &note,
                                                          const QString &dateAdded, QString &error)
{
    return InsertLot(db, lot, kind, userName, note, dateAdded, error);
}

// Changes locations, quantity, unit cost, notes and variant. The product, the reserved count and
// the date of the stored lot stay as they are, whatever the passed lot says about them, and the
// checks use the stored values of product and reservation.
int CDBAccess_ProductInventory::UpdateLot(IDatabaseConnection &db, const Lot &lot, const QString &kind,
                                          const QString &userName, const QString &note, const QString &dateAdded,
                                          QString &error)
{
    Lot current;
    const int found = GetLot(db, lot.ID, current, error);
    if (found != DBResult::Done)
        return found;
    if (!lot.Validate(error))
        return CheckedWrite::Refused;
    // Pieces set aside must stay covered. With 10 in the lot and 4 reserved, a new quantity of 3
    // is refused with "4 reserved, 6 free", while 4 is accepted and leaves none free.
    if (lot.Quantity < current.Reserved) {
        error = QStringLiteral("%1 of this lot are reserved, so it cannot go below that; %2 are free.")
                    .arg(current.Reserved)
                    .arg(current.Quantity - current.Reserved);
        return CheckedWrite::Refused;
    }
    // Checked only when the variant changes, so a lot whose variant has since been removed from
    // the catalogue can still be counted, moved or annotated.
    if (lot.VariantID != current.VariantID) {
        // Pieces set aside were set aside as the variant they are.
        if (current.Reserved >= 1) {
            error = QStringLiteral("%1 of this lot are reserved for an order as the variant they are: it cannot "
                                   "become another until they are released.")
                        .arg(current.Reserved);
            return CheckedWrite::Refused;
        }
        // The stored product decides, because the caller's ProductID is not written and may be
        // empty.
        const QString variantRefusal = CheckVariantOfProduct(db, current.ProductID, lot.VariantID);
        if (!variantRefusal.isEmpty()) {
            error = variantRefusal;
            return CheckedWrite::Refused;
        }
    }
    return RunAsOneUnit(db, error, [&] {
        const CDBQueryResult updated =
            db.Exec(QStringLiteral(
                        "UPDATE %1 SET Location1 = ?, Location2 = ?, Location3 = ?, Location4 = ?, Quantity = ?, "
                        "UnitCost = ?, Notes = ?, VariantID = ? WHERE ID = ?")
                        .arg(AccessLotsTable),
                    {BindText(lot.Location1.trimmed()), BindText(lot.Location2.trimmed()),
                     BindText(lot.Location3.trimmed()), BindText(lot.Location4.trimmed()), lot.Quantity,
                     BindText(lot.UnitCost), BindText(lot.Notes), BindText(lot.VariantID), BindText(lot.ID)});
        if (!updated.Ok) {
            error = updated.Error;
            return DBResult::Error;
        }
        // Moving a lot or editing its cost, notes or variant leaves no history row; only a changed
        // quantity does.
        if (lot.Quantity == current.Quantity)
            return DBResult::Done;
        // The movement describes the lot as it is after the change, with the new location and
        // cost, but needs the stored product to appear in that product's history.
        Lot described = lot;
        described.ProductID = current.ProductID;
        QString movementKind = kind;
        // Without a kind from the caller the direction decides: 10 to 7 is Used, 7 to 10 is
        // Received. Equal quantities have already returned above.
        if (movementKind.isEmpty())
            movementKind = lot.Quantity < current.Quantity ? ProductMovementKind::Used : ProductMovementKind::Received;
        if (!WriteMovement(db, described, movementKind, current.Quantity, lot.Quantity, userName, note, dateAdded,
                           error))
            return DBResult::Error;
        return DBResult::Done;
    });
}

// Same as UpdateLot, whose writes already form one unit.
int CDBAccess_ProductInventory::UpdateLotInOwnTransaction(IDatabaseConnection &db, const Lot &lot, const QString &kind,
                                                          const QString &userName, const QString &note,
                                                          const QString &dateAdded, QString &error)
{
    return UpdateLot(db, lot, kind, userName, note, dateAdded, error);
}

// Removes the lot together with the make that produced it and that make's part rows. It is refused
// while even one piece is reserved, since the reservation would then point to a lot that is gone.
int CDBAccess_ProductInventory::DeleteLot(IDatabaseConnection &db, const QString &lotId, const QString &userName,
                                          const QString &note, const QString &dateAdded, QString &error)
{
    Lot current;
    const int found = GetLot(db, lotId, current, error);
    if (found != DBResult::Done)
        return found;
    if (current.Reserved > 0) {
        error = QStringLiteral("%1 of this lot are reserved: it cannot be deleted until they are released.")
                    .arg(current.Reserved);
        return CheckedWrite::Refused;
    }
    return RunAsOneUnit(db, error, [&] {
        // All three run; the first failure in this order is the one reported.
        const CDBQueryResult steps[] = {
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(AccessLotsTable), {BindText(lotId)}),
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE LotID = ?").arg(AccessMakePartsTable), {BindText(lotId)}),
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(AccessMakesTable), {BindText(lotId)}),
        };
        for (const CDBQueryResult &step : steps) {
            if (!step.Ok) {
                error = step.Error;
                return DBResult::Error;
            }
        }
        // The pieces still there leave the stock as one Removed movement, for example 5 to 0 as
        // "-5". An empty lot gets no row, because its quantity does not change. The record read
        // before the delete supplies the location and cost.
        if (current.Quantity > 0
            && !WriteMovement(db, current, ProductMovementKind::Removed, current.Quantity, 0, userName, note, dateAdded,
                              error))
            return DBResult::Error;
        return DBResult::Done;
    });
}

// Same as DeleteLot, whose writes already form one unit.
int CDBAccess_ProductInventory::DeleteLotInOwnTransaction(IDatabaseConnection &db, const QString &lotId,
                                                          const QString &userName, const QString &note,
                                                          const QString &dateAdded, QString &error)
{
    return DeleteLot(db, lotId, userName, note, dateAdded, error);
}

// Reads one lot for display and for the checks of UpdateLot and DeleteLot, which pass its result
// on unchanged. NotFound therefore needs a sentence of its own in error.
int CDBAccess_ProductInventory::GetLot(IDatabaseConnection &db, const QString &lotId, Lot &lot, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(LotColumns(), AccessLotsTable), {BindText(lotId)});
    const int found = result.ReadFirst(lot, &Lot::ReadRow, error);
    if (found == DBResult::NotFound)
        error = QStringLiteral("There is no such lot of a product.");
    if (found != DBResult::Done)
        return found;
    // The variant's text is not a column of the lot, so it is fetched after the row was read.
    lot.Variant = CDBAccess_ProductVariants::GetAttributes(db, lot.VariantID);
    return DBResult::Done;
}

// Does for a list what GetLot does for one lot, with the variants fetched by key list instead of
// one query per lot. When no lot names a variant it returns without touching the database. On
// failure the lots keep the texts they had.
bool CDBAccess_ProductInventory::FillVariantTexts(IDatabaseConnection &db, QList<Lot> &lots, QString &error)
{
    const bool anyVariant =
        std::any_of(lots.cbegin(), lots.cend(), [](const Lot &lot) { return !lot.VariantID.isEmpty(); });
    if (!anyVariant)
        return true;
    // Only the variants the lots name, by ID: a product's page read every variant of the
    // catalogue (thousands) for its few.
    QStringList variantIds;
    for (const Lot &lot : std::as_const(lots)) {
        if (!lot.VariantID.isEmpty())
            variantIds.append(lot.VariantID);
    }
    // Many lots often share a variant; each ID needs to be asked for once.
    variantIds.removeDuplicates();
    QHash<QString, QString> attributes;
    if (!ExecWithKeyList(
            db, QStringLiteral("SELECT ID, Attributes FROM VL_ProductVariants WHERE ID IN (%1)"), variantIds,
            [&attributes](const QVariantList &row) {
                attributes.insert(BindText(row.value(0).toString()), BindText(row.value(1).toString()));
                return true;
            },
            error))
        return false;
    // A variant ID without a row in the table gives an empty text, not an error, so one missing
    // variant does not hide the whole list.
    for (Lot &lot : lots)
        lot.Variant = lot.VariantID.isEmpty() ? QString() : attributes.value(lot.VariantID);
    return true;
}

// Oldest lots first, with the ID breaking ties so that lots of the same date keep a fixed order
// between calls.
bool CDBAccess_ProductInventory::ListLotsOfProduct(IDatabaseConnection &db, const QString &productId, QList<Lot> &lots,
                                                   QString &error)
{
    lots.clear();
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE ProductID = ? ORDER BY DateAdded, ID")
                                              .arg(LotColumns(), AccessLotsTable),
                                          {BindText(productId)});
    if (!ReadLots(result, lots, error))
        return false;
    return FillVariantTexts(db, lots, error);
}

// Fills the two maps by product ID from the whole product table, so they also hold products
// without a lot. Callers look up a lot's name and part number there instead of querying per lot.
bool CDBAccess_ProductInventory::ListAllLots(IDatabaseConnection &db, QList<Lot> &lots,
                                             QMap<QString, QString> &productNames,
                                             QMap<QString, QString> &productPartNumbers, QString &error)
{
    lots.clear();
    productNames.clear();
    productPartNumbers.clear();
    const CDBQueryResult lotRows =
        db.Exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY DateAdded, ID").arg(LotColumns(), AccessLotsTable));
    const CDBQueryResult productRows = db.Exec(QStringLiteral("SELECT ID, Name, PartNumber FROM VL_Products"));
    // Both queries have run by now; if both failed, the lots' error is the one reported, and the
    // outputs stay empty.
    if (!lotRows.Ok || !productRows.Ok) {
        error = !lotRows.Ok ? lotRows.Error : productRows.Error;
        return false;
    }
    if (!ReadLots(lotRows, lots, error))
        return false;
    for (int row = 0; row < productRows.Rows.size(); ++row) {
        const QString id = RowText(productRows, row, 0);
        productNames.insert(id, RowText(productRows, row, 1));
        productPartNumbers.insert(id, RowText(productRows, row, 2));
    }
    return FillVariantTexts(db, lots, error);
}

// Tells how many pieces of each made lot can be taken apart again. The join leaves out lots
// without a make, since there is no record of what went into them.
bool CDBAccess_ProductInventory::TakeApartableByLot(IDatabaseConnection &db, const QString &productId,
                                                    QMap<QString, int> &pieces, QString &error)
{
    pieces.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral(
                    "SELECT M.ID, M.Pieces - M.TakenApart, L.Quantity - L.Reserved FROM %1 M JOIN %2 L ON L.ID = "
                    "M.ID WHERE L.ProductID = ?")
                    .arg(AccessMakesTable, AccessLotsTable),
                {BindText(productId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        // Two limits apply: what is left of the make and what is free in the lot. With 10 made and
        // 3 taken apart, 7 remain; if the lot holds 5 with 1 reserved, 4 are free, so the answer
        // is 4. Lots with nothing to take apart are left out of the map, so a missing key means 0.
        const int number = qMin(RowInt(result, row, 1), RowInt(result, row, 2));
        if (number > 0)
            pieces.insert(RowText(result, row, 0), number);
    }
    return true;
}

// Works on lots already read and asks the database nothing. Lots of 3 pieces at "2.50" and 2
// pieces without a cost give 5 in stock, 750 cents and an incomplete value.
CDBProductStockSummary CDBAccess_ProductInventory::StockSummary(const QList<Lot> &lots)
{
    CDBProductStockSummary summary;
    for (const Lot &lot : lots) {
        summary.InStock += lot.Quantity;
        summary.Free += lot.Quantity - lot.Reserved;
        // An empty lot is worth nothing whatever its cost, so a missing cost there must not mark
        // the total as incomplete.
        if (lot.Quantity == 0)
            continue;
        qint64 cents = 0;
        // An unknown cost is reported through ValueComplete instead of being counted as 0
        // unnoticed; the sum then covers just the lots that could be valued.
        if (lot.UnitCost.isEmpty() || !LineValueCents(QString::number(lot.Quantity), lot.UnitCost, cents))
            summary.ValueComplete = false;
        else
            summary.ValueCents += cents;
    }
    return summary;
}

// Newest first, one page at most, while total counts the product's whole history, so the caller
// can tell that more rows exist than were returned.
bool CDBAccess_ProductInventory::ListMovementsOfProduct(IDatabaseConnection &db, const QString &productId, int limit,
                                                        QList<Movement> &movements, int &total, QString &error)
{
    movements.clear();
    total = 0;
    const int count = QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ProductID = ?").arg(MovementsTable),
                               {BindText(productId)}, error);
    // A negative count is how QueryInt reports failure; 0 is a valid answer and goes on to an
    // empty page.
    if (count < 0)
        return false;
    total = count;
    const int page = ClampPageSize(limit);
    const CDBQueryResult result =
        db.Exec(db.LimitQuery(QStringLiteral("SELECT %1 FROM %2 WHERE ProductID = ? ORDER BY DateAdded DESC, ID DESC")
                                  .arg(Movement::Fields().Columns, MovementsTable),
                              page),
                {BindText(productId)});
    return result.ReadAll(movements, page, &Movement::ReadRow, error) == DBResult::Done;
}

// Passes QueryInt's answer straight on, so callers must test for a negative number before using it
// as a count.
int CDBAccess_ProductInventory::CountLotsOfProduct(IDatabaseConnection &db, const QString &productId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ProductID = ?").arg(AccessLotsTable),
                    {BindText(productId)}, error);
}

// Clears a product's stock without looking at reservations and without writing movements: the
// reservations and the history are deleted too.
bool CDBAccess_ProductInventory::DeleteAllOfProduct(IDatabaseConnection &db, const QString &productId, QString &error)
{
    // Inside the cascade's transaction this joins it.
    return RunAsOneUnitOk(db, error, [&] {
        // The make parts go first: they are found through the makes.
        QStringList statements = {
            QStringLiteral("DELETE FROM %1 WHERE LotID IN (SELECT ID FROM %2 WHERE ProductID = ?)")
                .arg(AccessMakePartsTable, AccessMakesTable)};
        // The makes come last, after the make parts that were selected through them. Each
        // statement, the first included, has exactly one placeholder, which lets the loop below
        // bind the product ID to them all.
        for (const QString &table : {AccessReservationsTable, MovementsTable, AccessLotsTable, AccessMakesTable})
            statements.append(QStringLiteral("DELETE FROM %1 WHERE ProductID = ?").arg(table));
        for (const QString &statement : statements) {
            const CDBQueryResult result = db.Exec(statement, {BindText(productId)});
            // The first failure ends the loop, and the remaining statements are not run.
            if (!result.Ok) {
                error = result.Error;
                return false;
            }
        }
        return true;
    });
}
