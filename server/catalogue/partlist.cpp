#include "server/catalogue/partlist.h"

#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/recordaccess.h"

namespace {

// The main supplier line's pack quantity and price, of several lines for one supplier the one
// with the largest pack quantity and price. Read from the covering index, once for each row read.
const QString &MainPackColumns()
{
    static const QString mainLine =
        QStringLiteral("FROM VL_PartSuppliers L WHERE L.PartID = VL_Parts.PartID AND L.SupplierID = "
                       "VL_Parts.SupplierID AND VL_Parts.SupplierID <> '' ORDER BY L.PackQuantity DESC, "
                       "L.PackPrice DESC LIMIT 1");
    static const QString columns = QStringLiteral("(SELECT L.PackQuantity %1), (SELECT L.PackPrice %1)").arg(mainLine);
    return columns;
}

// The part's columns, then its main supplier line's pack quantity and price and the
// supplier's name (NULL when the supplier does not exist). A page of a search reads the name
// by a subquery for its rows; the list and the reads by ID join the suppliers (JoinedListFrom):
// PostgreSQL scans the small suppliers table for each row that a subquery names it in, but
// looks a joined one up by its key, once for each supplier.
const QString &SearchColumns()
{
    static const QString columns =
        CDBRecord_Part::Fields().Columns + QStringLiteral(", ") + MainPackColumns()
        + QStringLiteral(", (SELECT COALESCE(S.Name, '') FROM VL_Suppliers S WHERE S.ID = VL_Parts.SupplierID)");
    return columns;
}

const QString &JoinedListColumns()
{
    static const QString columns = CDBRecord_Part::Fields().Columns + QStringLiteral(", ") + MainPackColumns()
                                   + QStringLiteral(", MainSupplierName");
    return columns;
}

// The suppliers' columns renamed, so the part's own (Name, ID...) stay unambiguous.
const QString &JoinedListFrom()
{
    static const QString from =
        CDBRecord_Part::Fields().Table
        + QStringLiteral(" LEFT JOIN (SELECT ID AS MainSupplierID, COALESCE(Name, '') AS MainSupplierName FROM "
                         "VL_Suppliers) MainSupplier ON MainSupplier.MainSupplierID = VL_Parts.SupplierID");
    return from;
}

// After the part's own columns.
int FirstFigure()
{
    return CDBRecord_Part::Fields().SelectedCount();
}

int ReadEntries(const CDBQueryResult &result, int limit, QList<CPartListEntry> &out, QString &error)
{
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    const int count = int(qMin<qsizetype>(result.Rows.size(), qMax(limit, 0)));
    out.reserve(out.size() + count);
    for (int row = 0; row < count; ++row) {
        CPartListEntry entry;
        entry.Part = CDBRecord_Part::ReadRow(result, row);
        entry.Pack = EffectivePackCost(RowText(result, row, FirstFigure()), RowText(result, row, FirstFigure() + 1),
                                       entry.Part.PackQuantity, entry.Part.PackPrice);
        entry.SupplierFound = !result.Value(row, FirstFigure() + 2).isNull();
        entry.SupplierName = RowText(result, row, FirstFigure() + 2);
        out.append(std::move(entry));
    }
    return DBResult::Done;
}

} // namespace

int CDBAccess_PartList::List(IDatabaseConnection &db, QList<CPartListEntry> &out, QString &error, int limit)
{
    out.clear();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(JoinedListColumns(), JoinedListFrom(), CDBTable_Parts::ListOrder());
    return ReadEntries(db.Exec(db.LimitQuery(sql, qMax(limit, 0))), limit, out, error);
}

int CDBAccess_PartList::Search(IDatabaseConnection &db, const QString &search, int limit, QList<CPartListEntry> &out,
                               int &total, QString &error)
{
    out.clear();
    CDBQueryResult page;
    if (!SearchRecords(db, SearchColumns(), CDBRecord_Part::Fields().Table, CDBTable_Parts::SearchColumns(),
                       CDBTable_Parts::ListOrder(), search, limit, page, total, error))
        return DBResult::Error;
    return ReadEntries(page, ClampPageSize(limit), out, error);
}

int CDBAccess_PartList::Read(IDatabaseConnection &db, const QStringList &partIds, QList<CPartListEntry> &out,
                             QString &error)
{
    out.clear();
    const bool read = DBAccess::ForIdBatches(partIds, [&](const QString &marks, const QVariantList &values) {
        const CDBQueryResult result = db.Exec(
            QStringLiteral("SELECT %1 FROM %2 WHERE PartID IN (%3)").arg(JoinedListColumns(), JoinedListFrom(), marks),
            values);
        return ReadEntries(result, int(result.Rows.size()), out, error) == DBResult::Done;
    });
    return read ? DBResult::Done : DBResult::Error;
}
