/*
 * Keeps each part's choice of main supplier in step with its supplier lines, and works out pack
 * costs from a line's figures laid over the part's own. The main supplier is the SupplierID column
 * of VL_Parts, while the lines are rows of VL_PartSuppliers, so several functions here have to
 * touch both tables in a set order. The cost readers share one row layout and one reader,
 * ReadPackCosts, which applies EffectivePackCost to each row. No transaction is opened here, so
 * undoing the earlier steps after a later one fails is up to the caller.
 */
#include "server/catalogue/mainsupplier.h"

#include "server/catalogue/partsupplier.h"
#include "server/db/schemadatamoves.h"

#include <QUuid>

namespace {

// The pack costs of a supplier's lines: (part ID, part's pack quantity and price, line's).
const QString SupplierLineCostsSql =
    QStringLiteral("SELECT L.PartID, P.PackQuantity, P.PackPrice, L.PackQuantity, L.PackPrice "
                   "FROM VL_PartSuppliers L JOIN VL_Parts P ON P.PartID = L.PartID WHERE L.SupplierID = ?");

// The supplier is bound first and the part second, the reverse of WriteMainSupplier's parameters.
const QString WriteMainSupplierSql = QStringLiteral("UPDATE VL_Parts SET SupplierID = ? WHERE PartID = ?");

bool WriteMainSupplier(IDatabaseConnection &db, const QString &partId, const QString &supplierId, QString &error)
{
    return ExecStatement(db, WriteMainSupplierSql, {BindText(supplierId), BindText(partId)}, error) == DBResult::Done;
}

// Rows of (part ID, part's pack quantity, part's pack price, line's pack quantity, line's
// pack price) into costs, a later row of a part replacing an earlier one.
bool ReadPackCosts(const CDBQueryResult &result, PackCostsByPart &costs, QString &error)
{
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        // The line's pair (columns 3 and 4) goes in ahead of the part's (1 and 2), although the
        // statements select the part's first. A new statement for this reader has to keep the same
        // five columns in the same order.
        const CPackCost cost = EffectivePackCost(RowText(result, row, 3), RowText(result, row, 4),
                                                 RowText(result, row, 1), RowText(result, row, 2));
        // A part with neither text gets no entry, which keeps the rule stated at PackCostsByPart.
        if (!cost.PackQuantity.isEmpty() || !cost.PackUnitCost.isEmpty())
            costs.insert(RowText(result, row, 0), cost);
    }
    return true;
}

} // namespace

// Example: a line with no quantity and a price of 12.50, over a part's own pack of 100 at 9.00,
// gives quantity 100 and 12.50 / 100 = 0.125 a unit. If the line has quantity 50 and no price, the
// quantity is 50 and the cost stays empty, since 9.00 is the price of a different pack.
CPackCost EffectivePackCost(const QString &supplierPackQuantity, const QString &supplierPackPrice,
                            const QString &partPackQuantity, const QString &partPackPrice)
{
    const QString lineQuantity = supplierPackQuantity.trimmed();
    const QString linePrice = supplierPackPrice.trimmed();
    const QString ownQuantity = partPackQuantity.trimmed();
    const QString ownPrice = partPackPrice.trimmed();

    CPackCost cost;
    cost.PackQuantity = BindText(lineQuantity.isEmpty() ? ownQuantity : lineQuantity);
    // The quantity was settled just above, so a supplier's price is divided by the part's quantity
    // when the line has none of its own.
    if (!linePrice.isEmpty())
        cost.PackUnitCost = PackUnitCostText(cost.PackQuantity, linePrice);
    else if (lineQuantity.isEmpty())
        cost.PackUnitCost = PackUnitCostText(ownQuantity, ownPrice);
    cost.PackUnitCost = BindText(cost.PackUnitCost);
    return cost;
}

// An empty result stands for no main supplier, for a part that does not exist and for a failed
// read alike; the overload with an error text tells these apart.
QString CDBAccess_PartSuppliers::GetMainSupplier(IDatabaseConnection &db, const QString &partId)
{
    QString supplierId;
    QString error;
    GetMainSupplier(db, partId, supplierId, error);
    return supplierId;
}

int CDBAccess_PartSuppliers::GetMainSupplier(IDatabaseConnection &db, const QString &partId, QString &supplierId,
                                             QString &error)
{
    // Cleared before the query, so a caller never sees an old value after NotFound or Error.
    supplierId = QStringLiteral("");
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT SupplierID FROM VL_Parts WHERE PartID = ?"), {BindText(partId)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    if (result.Rows.isEmpty())
        return DBResult::NotFound;
    supplierId = RowText(result, 0, 0);
    return DBResult::Done;
}

bool CDBAccess_PartSuppliers::SetMainSupplierIfNone(IDatabaseConnection &db, const QString &partId,
                                                    const QString &supplierId, QString &error)
{
    if (!GetMainSupplier(db, partId).isEmpty())
        return true;
    return WriteMainSupplier(db, partId, supplierId, error);
}

// The line is added before the part is pointed at the supplier, so a failed insert leaves the main
// supplier as it was. An empty supplier ID adds no line and clears the main supplier.
bool CDBAccess_PartSuppliers::SetMainSupplier(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                                              const QString &dateAdded, QString &error)
{
    bool added = false;
    if (!AddIfMissing(db, partId, supplierId, dateAdded, added, error))
        return false;
    return WriteMainSupplier(db, partId, supplierId, error);
}

// Does nothing unless the going supplier is the part's main one. Its lines must be deleted before
// this is called, or the first line found could be the going supplier's own and it would be chosen
// again. With lines left for S2 and S3, the one ListByOwner puts first takes over; with none left,
// the main supplier is written empty.
bool CDBAccess_PartSuppliers::ReplaceMainSupplier(IDatabaseConnection &db, const QString &partId,
                                                  const QString &goingSupplierId, QString &error)
{
    // An empty ID is "no main supplier", never one that can go: without this, a part with
    // none would be handed the first of its lines.
    if (goingSupplierId.isEmpty() || GetMainSupplier(db, partId) != goingSupplierId)
        return true;
    QList<CDBRecord_PartSupplier> lines;
    if (ListByOwner(db, CDBRecord_PartSupplier::OwnerTables().first(), partId, lines, error) != DBResult::Done)
        return false;
    const QString next = lines.isEmpty() ? QString() : lines.first().SupplierID;
    return WriteMainSupplier(db, partId, next, error);
}

// The result tells whether the step worked, and added whether a row was inserted: a line that is
// there already, or an empty supplier ID, returns true with added false.
bool CDBAccess_PartSuppliers::AddIfMissing(IDatabaseConnection &db, const QString &partId, const QString &supplierId,
                                           const QString &dateAdded, bool &added, QString &error)
{
    added = false;
    if (supplierId.isEmpty())
        return true;
    CDBRecord_PartSupplier line;
    const int found = Find(db, partId, supplierId, line, error);
    if (found == DBResult::Done)
        return true;
    if (found != DBResult::NotFound)
        return false;

    // Starts again from a blank record, so nothing the search may have left in it is stored.
    line = CDBRecord_PartSupplier();
    line.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.OwnerTable = CDBRecord_PartSupplier::OwnerTables().first();
    line.OwnerID = partId;
    line.SupplierID = supplierId;
    line.DateAdded = dateAdded;
    const int inserted = Insert(db, line, error);
    // Callers see only false, so this outcome needs an error text of its own.
    if (inserted == DBResult::Exists)
        error = QStringLiteral("a supplier line with the ID %1 is there already").arg(line.ID);
    if (inserted != DBResult::Done)
        return false;
    added = true;
    return true;
}

bool CDBAccess_PartSuppliers::AddMissingMainSupplierRows(IDatabaseConnection &db, const QString &dateAdded, int &count,
                                                         QString &error)
{
    return PartSuppliersAddMainSupplierLines(db, dateAdded, count, error);
}

// The affected parts are read before the delete, because afterwards no line is left to name them.
// The second half of the UNION adds parts that name the supplier as their main one without having
// a line for it, and UNION returns a part found both ways once. Parts with another main supplier
// pass through ReplaceMainSupplier unchanged.
bool CDBAccess_PartSuppliers::DeleteBySupplier(IDatabaseConnection &db, const QString &supplierId, QString &error)
{
    const CDBQueryResult parts = db.Exec(QStringLiteral("SELECT PartID FROM VL_PartSuppliers WHERE SupplierID = ? "
                                                        "UNION SELECT PartID FROM VL_Parts WHERE SupplierID = ?"),
                                         {BindText(supplierId), BindText(supplierId)});
    if (!parts.Ok) {
        error = parts.Error;
        return false;
    }
    if (ExecStatement(db, QStringLiteral("DELETE FROM VL_PartSuppliers WHERE SupplierID = ?"), {BindText(supplierId)},
                      error)
        != DBResult::Done)
        return false;
    for (int row = 0; row < parts.Rows.size(); ++row) {
        if (!ReplaceMainSupplier(db, RowText(parts, row, 0), supplierId, error))
            return false;
    }
    return true;
}

// The LEFT JOIN keeps parts without a main supplier line, whose cost then comes from their own
// pack. The test for an empty SupplierID stands in the join condition; in a WHERE clause it would
// drop the parts that have no main supplier.
bool CDBAccess_PartSuppliers::MainPackUnitCosts(IDatabaseConnection &db, PackCostsByPart &costs, QString &error)
{
    costs.clear();
    return ReadPackCosts(db.Exec(
                             QStringLiteral("SELECT P.PartID, P.PackQuantity, P.PackPrice, L.PackQuantity, L.PackPrice "
                                            "FROM VL_Parts P LEFT JOIN VL_PartSuppliers L ON L.PartID = P.PartID "
                                            "AND L.SupplierID = P.SupplierID AND P.SupplierID <> ''")),
                         costs, error);
}

bool CDBAccess_PartSuppliers::PackUnitCostsOfSupplier(IDatabaseConnection &db, const QString &supplierId,
                                                      PackCostsByPart &costs, QString &error)
{
    costs.clear();
    if (supplierId.isEmpty())
        return true;
    return ReadPackCosts(db.Exec(SupplierLineCostsSql, {BindText(supplierId)}), costs, error);
}

bool CDBAccess_PartSuppliers::PackUnitCostOfPart(IDatabaseConnection &db, const QString &supplierId,
                                                 const QString &partId, CPackCost &cost, QString &error)
{
    cost = CPackCost();
    if (supplierId.isEmpty())
        return true;
    PackCostsByPart costs;
    // The shared statement ends inside its WHERE clause, so a further condition can be appended;
    // its value is bound after the supplier's.
    if (!ReadPackCosts(db.Exec(SupplierLineCostsSql + QStringLiteral(" AND L.PartID = ?"),
                               {BindText(supplierId), BindText(partId)}),
                       costs, error))
        return false;
    // A part without a usable line is missing from the map, which gives a blank cost and still
    // counts as success.
    cost = costs.value(partId);
    return true;
}
