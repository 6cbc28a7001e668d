// The floor of the side-by-side benchmark: a bare Qt HTTP server over TLS that answers the
// measured routes with the bare statements their answers need and nothing else (no
// authentication, no limits, no log); the figures a list answers with (the parts' costs and
// main suppliers) are read and worked out too, so that it reads what the server reads. What
// VellartServer does beyond this is what the ratios of bench/run.sh price.
//
//   bench_floor --db FILE --cert PEM --key PEM [--port N]
//   bench_floor --db DATABASE --driver QPSQL --db-host H --db-port P --db-user U --cert ... --key ...
//
// The PostgreSQL password comes from VELLART_BENCH_PG_PASSWORD.
// Prints "listening on <port>" once it accepts connections.
#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTimeZone>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace {

// The order is a contract: kKeys names these columns by position, and listParts reads some of them
// by number (7 WholeUnits, 9 AverageCost, 10 SplitLots, 12 SupplierID, 13 PackQuantity, 14
// PackPrice). A column added or moved here has to be matched in both places.
const QString kColumns = QStringLiteral("PartID, Name, Description, PartNumber, DateAdded, CategoryID, Unit, "
                                        "WholeUnits, ManufacturerID, AverageCost, SplitLots, ReorderLevel, "
                                        "SupplierID, PackQuantity, PackPrice");
// One JSON key for each column of kColumns, in the same order. Its size is also the offset at
// which the three figure columns start in a row of listParts, so a missing key would shift those
// too.
const char *const kKeys[] = {"partId",     "name",         "description", "partNumber",     "dateAdded",
                             "categoryId", "unit",         "wholeUnits",  "manufacturerId", "averageCost",
                             "splitLots",  "reorderLevel", "supplierId",  "packQuantity",   "packPrice"};
// Names that differ in case alone sort together; Name and then PartID break the ties, so that the
// cut made by LIMIT falls at the same place for equal names on each request.
const QString kOrder = QStringLiteral("LOWER(Name), Name, PartID");
// The default columns of searchFilter. They stand without a table name, which works in the joined
// parts statement because kPartFigureJoin gives its own columns other names.
const QStringList kSearchColumns = {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("Description"),
                                    QStringLiteral("PartNumber")};

// Read by position: kLotKeys names these columns in order, and stockCount takes column 1 as the
// part's ID when it collects the names to look up.
const QString kLotColumns = QStringLiteral("InventoryID, PartID, Location1, Location2, Location3, Location4, Quantity, "
                                           "UnitCost, Notes, DateAdded, Reserved");
// Goes with kLotColumns position by position; the loops over it take its size as the number of
// columns to read. The first key is plain "id" though the column is InventoryID.
const char *const kLotKeys[] = {"id",       "partId",   "location1", "location2", "location3", "location4",
                                "quantity", "unitCost", "notes",     "dateAdded", "reserved"};
// Lots of one part stay together and follow its places without regard to case; among lots at the
// same place the older comes first, and InventoryID settles what is left.
const QString kLotOrder = QStringLiteral("LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), "
                                         "LOWER(Location4), DateAdded, InventoryID");
// The last entry is a subquery instead of a column: searchFilter wraps it in LOWER(...) like the
// others, so a word of the part's name finds its lots without a join. It refers to
// VL_PartInventory by that name, so the statements that use this list must not give the table an
// alias.
const QStringList kLotSearchColumns = {QStringLiteral("InventoryID"),
                                       QStringLiteral("PartID"),
                                       QStringLiteral("Location1"),
                                       QStringLiteral("Location2"),
                                       QStringLiteral("Location3"),
                                       QStringLiteral("Location4"),
                                       QStringLiteral("Notes"),
                                       QStringLiteral(
                                           "(SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_PartInventory.PartID)")};

// The common end of a failed read: handlers pass the query's error text and the client gets it
// under "error" with status 500. A record that is not there is no failure and is answered with 404
// where a handler looks for one.
QHttpServerResponse fail(const QString &message)
{
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}},
                               QHttpServerResponder::StatusCode::InternalServerError);
}

// Prepares, binds and executes one statement. The values go to the ? marks by position, so the
// list must hold exactly one value for each mark, in the order of the text. Running it again on
// the same query drops the earlier result, so a caller must first have read the rows it still
// wants.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // Set before prepare so that it applies to the result that follows. The rows are then not kept
    // for going back: callers read them once, forwards, with next().
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// The same filter as the server's paged search: every word in one of the columns, case
// blind, with ! % _ taken literally.
QString searchFilter(const QString &search, QVariantList &values, const QStringList &columns = kSearchColumns)
{
    // At most 200 characters and eight words are taken, which bounds the statement: a lot search
    // with its eight columns has at most 64 conditions. Runs of spaces give no empty words.
    const QStringList words = search.left(200).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 8);
    // Without a word there is no WHERE at all and values stays as it was, so the caller can put
    // the result into its statement either way.
    if (words.isEmpty())
        return QString();
    QStringList groups;
    for (const QString &word : words) {
        QString escaped;
        for (const QChar c : word) {
            // The mark ! itself has to be escaped as well, since the ESCAPE clause below gives it
            // a meaning. The word 50%_a! becomes 50!%!_a!! and so matches just those characters.
            if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
                escaped.append(QLatin1Char('!'));
            escaped.append(c);
        }
        // Lowered here because the column is lowered in the statement; the two must go together
        // for the match to be case blind. The outer % signs let the word stand anywhere in the
        // column.
        const QString pattern = QLatin1Char('%') + escaped.toLower() + QLatin1Char('%');
        QStringList conditions;
        for (const QString &column : columns) {
            // The column becomes part of the SQL text, so it has to come from the constants of
            // this program; what the user typed travels as a bound value.
            conditions.append(QStringLiteral("LOWER(%1) LIKE ? ESCAPE '!'").arg(column));
            // One value for each ? just added, in the same order, although the pattern repeats.
            // Adding it outside this loop would leave marks without a value.
            values.append(pattern);
        }
        // The brackets keep one word's alternatives together, since AND binds tighter than OR. For
        // the words "red bolt" the filter reads (red in one of the columns) AND (bolt in one of
        // the columns), and the two may be found in different columns.
        groups.append(QLatin1Char('(') + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    return QStringLiteral(" WHERE ") + groups.join(QStringLiteral(" AND "));
}

// Declared ahead because averageCosts uses it and its definition stands further down, beside the
// reports that read by key as well.
bool forKeyArray(QSqlQuery &query, const QString &sql, const QStringList &keys,
                 const std::function<void(const QSqlQuery &)> &visit);

// The server's list figures of a part read with it: its main supplier line's pack (of several
// lines for that supplier the largest pack and price) and the supplier's name, NULL when the
// supplier does not exist.
const QString kPartFigureColumns = QStringLiteral(
    "(SELECT L.PackQuantity FROM VL_PartSuppliers L WHERE L.PartID = VL_Parts.PartID AND L.SupplierID = "
    "VL_Parts.SupplierID AND VL_Parts.SupplierID <> '' ORDER BY L.PackQuantity DESC, L.PackPrice DESC LIMIT 1), "
    "(SELECT L.PackPrice FROM VL_PartSuppliers L WHERE L.PartID = VL_Parts.PartID AND L.SupplierID = "
    "VL_Parts.SupplierID AND VL_Parts.SupplierID <> '' ORDER BY L.PackQuantity DESC, L.PackPrice DESC LIMIT 1), "
    "MainSupplierName");
// The supplier's ID and Name are renamed inside the subselect so that the plain Name in kColumns,
// kOrder and the search filter still means the part's. COALESCE turns a supplier's missing name
// into an empty text, which leaves NULL to mean that no supplier row was found; listParts relies
// on that difference.
const QString kPartFigureJoin = QStringLiteral(
    " LEFT JOIN (SELECT ID AS MainSupplierID, COALESCE(Name, '') AS MainSupplierName FROM VL_Suppliers) MainSupplier "
    "ON MainSupplier.MainSupplierID = VL_Parts.SupplierID");

// The average unit cost of the lots of parts (their summed value over their summed quantity,
// six decimals), for the parts whose lots have a cost: one statement for all of them.
bool averageCosts(QSqlQuery &query, const QStringList &partIds, QHash<QString, QString> &averages)
{
    // The running sums of one part's lots: quantity in thousandths of a unit, value in whole
    // cents. Once overflowed is set the part gets no average, whatever its later lots add.
    struct Sums
    {
        qint64 thousandths = 0, cents = 0;
        bool overflowed = false;
    };
    QHash<QString, Sums> sums;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Handed to forKeyArray as the visitor, so it runs once for each lot of the wanted parts. It
    // must not use the query itself, as that would end the reading in progress.
    const auto addLot = [&sums](const QSqlQuery &lot) {
        const QString quantity = lot.value(1).toString().trimmed();
        const QString unitCost = lot.value(2).toString().trimmed();
        qint64 thousandths = 0, cents = 0;
        // Lots without a cost, with a quantity that does not read or is not above zero, or whose
        // value cannot be worked out are left out of both sums. Counting their quantity alone
        // would pull the average down.
        if (unitCost.isEmpty() || !ParseFixedDecimal(quantity, 3, thousandths) || thousandths <= 0
            || !LineValueCents(quantity, unitCost, cents))
            return;
        Sums &sum = sums[lot.value(0).toString()];
        // Tested by subtraction before adding, because the sum itself could pass the range of
        // qint64, and signed overflow is undefined in C++.
        if (sum.thousandths > kMax - thousandths || sum.cents > kMax - cents) {
            sum.overflowed = true;
            return;
        }
        sum.thousandths += thousandths;
        sum.cents += cents;
    };
    const QString lots = QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory WHERE PartID IN (%1)");
    // Runs one statement for all the parts and reuses the caller's query, so the caller must have
    // finished reading its own rows. With an empty list nothing is run and averages stays empty.
    if (!forKeyArray(query, lots, partIds, addLot))
        return false;
    constexpr qint64 kScale = 10000000; // cents per thousandth to millionths per unit
    // Parts none of whose lots counted have no entry in sums and so get none in averages; the
    // caller sees an empty text for them.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const Sums &sum = it.value();
        // The order of the tests matters: the cents are compared with kMax / kScale before they
        // are multiplied, and the product is then checked to leave room for the half divisor added
        // below. A part that fails a test simply gets no average.
        if (sum.overflowed || sum.thousandths <= 0 || sum.cents < 0 || sum.cents > kMax / kScale
            || sum.cents * kScale > kMax - sum.thousandths / 2)
            continue;
        // Half the divisor is added so that the division rounds half up. A lot of 2.5 units worth
        // 300 cents gives (300 * 10000000 + 1250) / 2500 = 1200000 millionths, which is 1.20 a
        // unit.
        averages.insert(it.key(), FormatFixedDecimal((sum.cents * kScale + sum.thousandths / 2) / sum.thousandths, 6));
    }
    return true;
}

// The parts as the server lists them: a page of a search (with its total) or the first 1000,
// each with its figures: the average cost of its lots where it has none stored, the pack it is
// bought by through its main supplier, its own pack's unit cost and that supplier's name.
QHttpServerResponse listParts(const QHttpServerRequest &request)
{
    const QUrlQuery url(request.url());
    // Either parameter asks for a page. Without both, the answer holds no total and no limit, and
    // the count statement is saved.
    const bool paged = url.hasQueryItem(QStringLiteral("limit")) || url.hasQueryItem(QStringLiteral("search"));
    int limit = 1000;
    QVariantList values;
    QString filter;
    QJsonObject answer;
    // The default connection, which main opens before the server listens. The handlers all take it
    // from here instead of opening their own.
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery query(db);
    if (paged) {
        bool ok = false;
        limit = url.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        // A limit of 0 becomes 1, one of 5000 becomes 1000, and one that is missing or no number
        // becomes 32. The last case arises when just search is given.
        limit = ok ? qBound(1, limit, 1000) : 32;
        // Decoded fully, so that a percent-encoded % or space reaches the filter as the character
        // itself and is escaped or split on there.
        filter = searchFilter(url.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed(), values);
        // The count uses the filter without the figure join, as the join adds no column the filter
        // looks at.
        if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_Parts%1").arg(filter), values) || !query.next())
            return fail(query.lastError().text());
        answer.insert(QStringLiteral("total"), query.value(0).toInt());
        answer.insert(QStringLiteral("limit"), limit);
    }
    // The five texts are put in by one arg call and the number by a second, which fills the one
    // place left. The join has to come before the filter, since the filter starts with WHERE. The
    // filter's ? marks are the statement's only ones, so the values of the count serve again.
    const QString page = QStringLiteral("SELECT %1, %2 FROM VL_Parts%3%4 ORDER BY %5 LIMIT %6")
                             .arg(kColumns, kPartFigureColumns, kPartFigureJoin, filter, kOrder)
                             .arg(limit);
    if (!run(query, page, values))
        return fail(query.lastError().text());
    // Read whole before the lots' statement: on PostgreSQL a statement started on the
    // connection ends the reading of the one before. Each row: the part's columns, then its
    // main line's pack quantity and price and its supplier's name (null when not found).
    const int figures = int(std::size(kKeys));
    QList<QVariantList> rows;
    QStringList partIds;
    // The ID list and the rows grow together and keep the same index; the loop that writes the
    // answer depends on it.
    while (query.next()) {
        QVariantList row;
        row.reserve(figures + 3);
        for (int i = 0; i < figures + 3; ++i)
            row.append(query.value(i));
        partIds.append(row.at(0).toString());
        rows.append(std::move(row));
    }
    QHash<QString, QString> averages;
    // Uses the same query again, which is possible since the rows above have been copied out.
    if (!averageCosts(query, partIds, averages))
        return fail(query.lastError().text());
    QJsonArray list;
    for (const QVariantList &row : std::as_const(rows)) {
        QJsonObject part;
        for (int i = 0; i < figures; ++i) {
            const QString key = QLatin1String(kKeys[i]);
            // WholeUnits and SplitLots are written as booleans, and NULL counts as true. The other
            // columns are written as text, with NULL as an empty one. The numbers are positions in
            // kColumns and have to follow it.
            if (i == 7 || i == 10)
                part.insert(key, row.at(i).isNull() || row.at(i).toInt() != 0);
            else
                part.insert(key, row.at(i).isNull() ? QString(QLatin1String("")) : row.at(i).toString());
        }
        const QString packQuantity = row.at(13).toString(), packPrice = row.at(14).toString();
        // Given two packs: first the one of the main supplier's line, from the two columns after
        // the part's own, then the one stored with the part. Both may be empty texts.
        const CPackCost buy =
            EffectivePackCost(row.at(figures).toString(), row.at(figures + 1).toString(), packQuantity, packPrice);
        part.insert(QStringLiteral("buyQuantity"), buy.PackQuantity);
        part.insert(QStringLiteral("buyUnitCost"), buy.PackUnitCost);
        part.insert(QStringLiteral("packUnitCost"), PackUnitCostText(packQuantity, packPrice));
        // The number of parts written so far is the index of this row, because each pass of the
        // loop appends exactly one. A part skipped with continue would put the averages out of
        // step.
        const QString average = averages.value(partIds.at(list.size()));
        // The figure worked out from the lots replaces the stored one only when that is blank;
        // insert overwrites the empty text the loop above has put under the same key.
        if (row.at(9).toString().trimmed().isEmpty() && !average.isEmpty())
            part.insert(QStringLiteral("averageCost"), average);
        const QString supplierId = row.at(12).toString();
        const QString name = row.at(figures + 2).toString();
        QString preferred = QStringLiteral("");
        // Three cases: no supplier set or none found by the join leaves the text empty, a supplier
        // with a blank name is shown by its ID, and otherwise its name is shown.
        if (!supplierId.isEmpty() && !row.at(figures + 2).isNull())
            preferred = name.trimmed().isEmpty() ? supplierId : name;
        part.insert(QStringLiteral("preferredSupplier"), preferred);
        list.append(part);
    }
    answer.insert(QStringLiteral("parts"), list);
    return QHttpServerResponse(answer);
}

// The stock page of one product: its lots oldest first with their variant texts, what can
// be taken apart, the totals and value, and the product's variants.
QHttpServerResponse productStock(const QHttpServerRequest &request)
{
    const QString product = QUrlQuery(request.url()).queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded);
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query,
             QStringLiteral("SELECT ID, ProductID, Location1, Location2, Location3, Location4, Quantity, Reserved, "
                            "UnitCost, Notes, DateAdded, VariantID FROM VL_ProductInventory WHERE ProductID = ? "
                            "ORDER BY DateAdded, ID"),
             {product}))
        return fail(query.lastError().text());
    // Held here until the variants and the take-apart figures are known. Both are read through the
    // same query, so the lots must be complete before either statement starts.
    QList<QJsonObject> lots;
    qint64 inStock = 0, free = 0, cents = 0;
    // Turns false at the first lot that holds pieces but has no cost; the total value then covers
    // the other lots, and the client can tell from valueComplete.
    bool complete = true;
    bool anyVariant = false;
    while (query.next()) {
        QJsonObject lot;
        // Names for the first six columns of the statement. From index 2 on they are the four
        // locations, whose trimmed texts also go into "location" when not blank: "A", "" and "3"
        // give "A / 3".
        const char *const keys[] = {"id", "productId", "location1", "location2", "location3", "location4"};
        QStringList places;
        for (int i = 0; i < 6; ++i) {
            lot.insert(QLatin1String(keys[i]), query.value(i).toString());
            if (i >= 2 && !query.value(i).toString().trimmed().isEmpty())
                places.append(query.value(i).toString().trimmed());
        }
        const int quantity = query.value(6).toInt(), reserved = query.value(7).toInt();
        const QString cost = query.value(8).toString();
        lot.insert(QStringLiteral("location"), places.join(QStringLiteral(" / ")));
        lot.insert(QStringLiteral("quantity"), quantity);
        lot.insert(QStringLiteral("reserved"), reserved);
        lot.insert(QStringLiteral("free"), quantity - reserved);
        lot.insert(QStringLiteral("unitCost"), cost);
        lot.insert(QStringLiteral("notes"), query.value(9).toString());
        lot.insert(QStringLiteral("dateAdded"), query.value(10).toString());
        lot.insert(QStringLiteral("variantId"), query.value(11).toString());
        // Remembers whether a lot names a variant, so that a product without variants is spared
        // the read of the variants' texts below.
        anyVariant = anyVariant || !query.value(11).toString().isEmpty();
        inStock += quantity;
        free += quantity - reserved;
        // A lot of quantity 0 has no influence on the value and so does not make it incomplete.
        // Otherwise each lot is rounded to whole cents before it is added: 3 pieces at 1.25 add
        // 375.
        if (quantity != 0 && cost.isEmpty())
            complete = false;
        else if (quantity != 0)
            cents += qRound64(quantity * cost.toDouble() * 100);
        lots.append(lot);
    }
    QHash<QString, QString> attributes;
    if (anyVariant) {
        // Reads the attributes of all variants and picks from the hash later, so the lots need no
        // statement of their own.
        if (!run(query, QStringLiteral("SELECT ID, Attributes FROM VL_ProductVariants"), {}))
            return fail(query.lastError().text());
        while (query.next())
            attributes.insert(query.value(0).toString(), query.value(1).toString());
    }
    // How many pieces of a lot can be taken apart, by lot ID: the made pieces not yet taken apart,
    // but no more than the lot has free. With 5 left of what was made and 3 free it is 3.
    QHash<QString, int> takeApart;
    if (!run(query,
             QStringLiteral("SELECT M.ID, M.Pieces - M.TakenApart, L.Quantity - L.Reserved FROM VL_ProductMakes M "
                            "JOIN VL_ProductInventory L ON L.ID = M.ID WHERE L.ProductID = ?"),
             {product}))
        return fail(query.lastError().text());
    while (query.next())
        takeApart.insert(query.value(0).toString(), qMin(query.value(1).toInt(), query.value(2).toInt()));
    QJsonArray lotsJson;
    for (QJsonObject &lot : lots) {
        // A lot without a variant, or with one that is not found, gets an empty text and therefore
        // an empty object of values.
        const QString variant = attributes.value(lot.value(QStringLiteral("variantId")).toString());
        lot.insert(QStringLiteral("variant"), variant);
        QJsonObject values;
        // "Colour=Red, Size=L" becomes {Colour: Red, Size: L}. The value is all that follows the
        // first equals sign, so one inside the value is kept. A comma with a space ends a pair.
        for (const QString &pair : variant.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        lot.insert(QStringLiteral("variantValues"), values);
        // A lot that was not made here has no entry and gets 0; a difference below zero, such as
        // with more reserved than in stock, is raised to 0 as well.
        lot.insert(QStringLiteral("canTakeApart"),
                   qMax(0, takeApart.value(lot.value(QStringLiteral("id")).toString())));
        lotsJson.append(lot);
    }
    // Read by product and not taken from the hash above, as this list has its own order and also
    // holds variants that have no lots.
    if (!run(query,
             QStringLiteral("SELECT ID, Attributes FROM VL_ProductVariants WHERE ProductID = ? "
                            "ORDER BY LOWER(Attributes), Attributes, ID"),
             {product}))
        return fail(query.lastError().text());
    QJsonArray variants;
    while (query.next())
        variants.append(QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                    {QStringLiteral("attributes"), query.value(1).toString()}});
    // The value was added up in whole cents and is divided only here, for the text with two
    // decimals.
    return QHttpServerResponse(QJsonObject{
        {QStringLiteral("productId"), product},
        {QStringLiteral("lots"), lotsJson},
        {QStringLiteral("variants"), variants},
        {QStringLiteral("totalQuantity"), inStock},
        {QStringLiteral("totalFree"), free},
        {QStringLiteral("totalValue"), QString::number(cents / 100.0, 'f', 2)},
        {QStringLiteral("valueComplete"), complete},
    });
}

// The part lots: a page of a search (with its total) or the first 1000, in the server's order.
QHttpServerResponse listLots(const QHttpServerRequest &request)
{
    const QUrlQuery url(request.url());
    // The same paging rules as for the parts: with limit or search the answer has a total and a
    // limit, without them it has the first 1000 lots and neither figure.
    const bool paged = url.hasQueryItem(QStringLiteral("limit")) || url.hasQueryItem(QStringLiteral("search"));
    int limit = 1000;
    QVariantList values;
    QString filter;
    QJsonObject answer;
    QSqlQuery query(QSqlDatabase::database());
    if (paged) {
        bool ok = false;
        limit = url.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        limit = ok ? qBound(1, limit, 1000) : 32;
        // The filter searches the lots' own eight columns, so a word brings eight values. Count
        // and page share the filter text and the list of values, which keeps the total in step
        // with the rows.
        filter = searchFilter(url.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed(), values,
                              kLotSearchColumns);
        if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory%1").arg(filter), values) || !query.next())
            return fail(query.lastError().text());
        answer.insert(QStringLiteral("total"), query.value(0).toInt());
        answer.insert(QStringLiteral("limit"), limit);
    }
    // The filter is empty for an unpaged request, and the text then closes up to a plain ordered
    // list.
    const QString page = QStringLiteral("SELECT %1 FROM VL_PartInventory%2 ORDER BY %3 LIMIT %4")
                             .arg(kLotColumns, filter, kLotOrder)
                             .arg(limit);
    if (!run(query, page, values))
        return fail(query.lastError().text());
    QJsonArray lots;
    while (query.next()) {
        QJsonObject lot;
        // Numbers such as quantity and reserved go out as the text the database gives, and NULL as
        // an empty text.
        for (int i = 0; i < int(std::size(kLotKeys)); ++i)
            lot.insert(QLatin1String(kLotKeys[i]),
                       query.isNull(i) ? QString(QLatin1String("")) : query.value(i).toString());
        lots.append(lot);
    }
    answer.insert(QStringLiteral("partInventory"), lots);
    return QHttpServerResponse(answer);
}

// Thousandths of a quantity text ("12.5" -> 12500); what does not read counts as 0.
qint64 thousandths(const QString &text)
{
    // Rounded and not cut, because a decimal fraction is seldom exact in a double. From here on
    // the quantities are whole numbers, so sums and comparisons of them are exact.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? qRound64(value * 1000) : 0;
}

// The way back from thousandths, with three decimals throughout: 12500 gives "12.500" and 0 gives
// "0.000".
QString decimalText(qint64 thousandths)
{
    return QString::number(thousandths / 1000.0, 'f', 3);
}

// Runs sql ("... IN (%1)") for the keys in groups of 500, handing each row to visit.
bool forKeys(QSqlQuery &query, const QString &sql, const QStringList &keys,
             const std::function<void(const QSqlQuery &)> &visit)
{
    // The groups keep the number of ? marks in one statement bounded: 1200 keys make statements of
    // 500, 500 and 200. Without keys nothing is run and the answer is true.
    for (qsizetype first = 0; first < keys.size(); first += 500) {
        const QStringList group = keys.mid(first, 500);
        // Builds "?, ?, ?" with one mark for each key of the group and binds the keys in that
        // order. As the statement runs once a group, an aggregate in it yields one row for each
        // group and the visitor has to add them up.
        if (!run(query, sql.arg(QStringList(group.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                 QVariantList(group.cbegin(), group.cend())))
            return false;
        // The visitor is called while the result is still open, so it may read the row but must
        // not start a statement on the same query.
        while (query.next())
            visit(query);
    }
    return true;
}

// Parts that are exactly one of a product without components.
bool productParts(QSqlQuery &query, QSet<QString> &parts)
{
    // The inner select keeps products that have exactly one part row, and NOT EXISTS drops those
    // that also contain other products.
    if (!run(query,
             QStringLiteral("SELECT PP.PartID, PP.Quantity FROM VL_ProductParts PP JOIN VL_Products P ON P.ID = "
                            "PP.ProductID WHERE PP.ProductID IN (SELECT X.ProductID FROM VL_ProductParts X GROUP BY "
                            "X.ProductID HAVING COUNT(*) = 1) AND NOT EXISTS (SELECT 1 FROM VL_ProductComponents C "
                            "WHERE C.ProductID = PP.ProductID)"),
             {}))
        return false;
    while (query.next()) {
        // The quantity is compared after conversion, so "1", "1.0" and "1.000" all count as
        // exactly one piece.
        if (thousandths(query.value(1).toString()) == 1000)
            parts.insert(query.value(0).toString());
    }
    return true;
}

// The promotion candidates without a filter: the parts that are products, how many parts
// there are, the first 500 others by name and their lots.
QHttpServerResponse promotionCandidates()
{
    QSqlQuery query(QSqlDatabase::database());
    QSet<QString> products;
    if (!productParts(query, products))
        return fail(query.lastError().text());
    if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_Parts"), {}) || !query.next())
        return fail(query.lastError().text());
    // Starts as the number of all parts; the parts that are products are then taken off. They are
    // counted in VL_Parts and not by the size of the set, so an ID in a bill that has no part row
    // is not subtracted.
    qint64 total = query.value(0).toLongLong();
    if (!forKeys(query, QStringLiteral("SELECT COUNT(*) FROM VL_Parts WHERE PartID IN (%1)"), products.values(),
                 [&total](const QSqlQuery &row) { total -= row.value(0).toLongLong(); }))
        return fail(query.lastError().text());
    // The parts that are products are skipped in code, so that many more rows are asked for: with
    // 40 of them 540 rows are read, and 500 candidates remain even when all 40 sort first.
    if (!run(query,
             QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits FROM VL_Parts ORDER BY LOWER(Name), "
                            "Name, PartID LIMIT %1")
                 .arg(500 + products.size()),
             {}))
        return fail(query.lastError().text());
    QList<QJsonObject> rows;
    QStringList ids;
    // Stops at 500 candidates, although further rows may be waiting; the next statement on this
    // query discards them.
    while (query.next() && rows.size() < 500) {
        const QString id = query.value(0).toString();
        if (products.contains(id))
            continue;
        ids.append(id);
        rows.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("name"), query.value(1).toString()},
                                {QStringLiteral("partNumber"), query.value(2).toString()},
                                {QStringLiteral("unit"), query.value(3).toString()},
                                {QStringLiteral("wholeUnits"), query.value(4).toInt() != 0}});
    }
    // Free stock by part in thousandths. A lot that has more reserved than it holds adds nothing
    // and so does not lessen what the part's other lots have free.
    QHash<QString, qint64> free;
    if (!forKeys(query, QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"),
                 ids, [&free](const QSqlQuery &lot) {
                     const qint64 left = thousandths(lot.value(1).toString()) - thousandths(lot.value(2).toString());
                     if (left > 0)
                         free[lot.value(0).toString()] += left;
                 }))
        return fail(query.lastError().text());
    QJsonArray candidates;
    for (QJsonObject &row : rows) {
        // A part without lots is not in the hash and reads as 0, so it stays in the list with
        // nothing free.
        const qint64 partFree = free.value(row.value(QStringLiteral("id")).toString());
        row.insert(QStringLiteral("free"), decimalText(partFree));
        // Whole pieces make sense just for parts counted in whole units: 12500 thousandths give 12
        // pieces, while a part sold by length gives 0.
        row.insert(QStringLiteral("pieces"), row.value(QStringLiteral("wholeUnits")).toBool() ? partFree / 1000 : 0);
        candidates.append(row);
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("filter"), QString()},
                                           {QStringLiteral("candidates"), candidates},
                                           {QStringLiteral("total"), total}});
}

// The make list: the products and variants with a stock level, their stock, what is being
// made and ordered, and how many the free stock of their parts makes (one level of parts).
QHttpServerResponse makeList()
{
    QSqlQuery query(QSqlDatabase::database());
    // One line of the list: a product, or a variant of one when variantId is set. The figures
    // after level start at 0 and are filled in once all reads are done.
    struct Row
    {
        QString productId, variantId, name;
        qint64 level = 0, inStock = 0, free = 0, beingMade = 0, onOrder = 0;
    };
    QList<Row> rows;
    // The names of all products, also of those without a level, because the variants read next are
    // named after their product. The product read must therefore stay first.
    QHash<QString, QString> names;
    if (!run(query, QStringLiteral("SELECT ID, Name, StockLevel FROM VL_Products"), {}))
        return fail(query.lastError().text());
    while (query.next()) {
        names.insert(query.value(0).toString(), query.value(1).toString());
        // The level goes through text to a number, so a blank or unreadable one counts as 0 and
        // the product is left out.
        if (query.value(2).toString().toLongLong() > 0)
            rows.append({query.value(0).toString(), QString(), query.value(1).toString(),
                         query.value(2).toString().toLongLong()});
    }
    if (!run(query, QStringLiteral("SELECT ID, ProductID, Attributes, StockLevel FROM VL_ProductVariants"), {}))
        return fail(query.lastError().text());
    while (query.next()) {
        // Here the columns come as variant first and product second, while Row wants the product
        // first. The name is made of both, such as "Chair, Colour=Red".
        if (query.value(3).toString().toLongLong() > 0)
            rows.append({query.value(1).toString(), query.value(0).toString(),
                         names.value(query.value(1).toString()) + QStringLiteral(", ") + query.value(2).toString(),
                         query.value(3).toString().toLongLong()});
    }
    // Pieces in stock and pieces free, under two kinds of key: the product alone, and product,
    // line break and variant.
    QHash<QString, QPair<qint64, qint64>> stock;
    if (!run(query,
             QStringLiteral("SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity), SUM(Quantity - Reserved) FROM "
                            "VL_ProductInventory GROUP BY ProductID, COALESCE(VariantID, '')"),
             {}))
        return fail(query.lastError().text());
    while (query.next()) {
        // Each group is added under both keys, so the product's own key sums up its lots of all
        // variants. With 2 pieces without a variant and 3 of V1, product P1 has 5 and P1 with V1
        // has 3.
        for (const QString &key :
             {query.value(0).toString(), query.value(0).toString() + QLatin1Char('\n') + query.value(1).toString()}) {
            stock[key].first += query.value(2).toLongLong();
            stock[key].second += query.value(3).toLongLong();
        }
    }
    // Whole pieces in the making and on order, keyed by the product ID alone. The assemblies
    // counted are those not yet built, and the purchase lines those of orders with status Ordered.
    QHash<QString, qint64> made, ordered;
    if (!run(query,
             QStringLiteral("SELECT T.ProductID, A.Quantity FROM VL_Assemblies A JOIN VL_AssemblyTemplates T ON T.ID = "
                            "A.TemplateID WHERE A.Status <> 'Built' AND T.ProductID IS NOT NULL AND T.ProductID <> ''"),
             {}))
        return fail(query.lastError().text());
    // Each quantity is cut to whole pieces before it is added: 2.5 counts as 2.
    while (query.next())
        made[query.value(0).toString()] += thousandths(query.value(1).toString()) / 1000;
    if (!run(query,
             QStringLiteral("SELECT ProductID, Quantity, Received FROM VL_PurchaseOrderLines WHERE ProductID IS NOT "
                            "NULL AND ProductID <> '' AND OrderID IN (SELECT ID FROM VL_PurchaseOrders WHERE Status = "
                            "'Ordered')"),
             {}))
        return fail(query.lastError().text());
    while (query.next())
        ordered[query.value(0).toString()] +=
            (thousandths(query.value(1).toString()) - thousandths(query.value(2).toString())) / 1000;
    // What one piece takes of each part, in thousandths, by product. partSet gathers the IDs once
    // each, however many products share a part.
    QHash<QString, QList<QPair<QString, qint64>>> bills;
    QSet<QString> partSet;
    if (!run(query, QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts"), {}))
        return fail(query.lastError().text());
    while (query.next()) {
        bills[query.value(0).toString()].append({query.value(1).toString(), thousandths(query.value(2).toString())});
        partSet.insert(query.value(1).toString());
    }
    if (!run(query, QStringLiteral("SELECT ProductID, ComponentID, Quantity FROM VL_ProductComponents"), {}))
        return fail(query.lastError().text());
    // The components are fetched row by row but do not enter the answer, which goes one level
    // deep; the reading is part of the work this program stands for.
    while (query.next()) { }
    const QStringList partIds = partSet.values();
    QHash<QString, QString> partNames;
    QHash<QString, qint64> partFree;
    // The two reads are joined by ||, so the second is not started when the first fails and the
    // query still holds the error that is reported.
    if (!forKeys(query, QStringLiteral("SELECT PartID, Name FROM VL_Parts WHERE PartID IN (%1)"), partIds,
                 [&partNames](const QSqlQuery &part) {
                     partNames.insert(part.value(0).toString(), part.value(1).toString());
                 })
        || !forKeys(query,
                    QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"),
                    partIds, [&partFree](const QSqlQuery &lot) {
                        // Clipped lot by lot: a lot with more reserved than it holds counts as 0
                        // instead of taking from the others.
                        partFree[lot.value(0).toString()] +=
                            qMax<qint64>(0,
                                         thousandths(lot.value(1).toString()) - thousandths(lot.value(2).toString()));
                    }))
        return fail(query.lastError().text());
    QList<QJsonObject> answer;
    int below = 0;
    for (Row &row : rows) {
        // The same two kinds of key as in the stock hash; the two places have to build them alike
        // or the row finds no stock.
        const QString key = row.variantId.isEmpty() ? row.productId : row.productId + QLatin1Char('\n') + row.variantId;
        row.inStock = stock.value(key).first;
        row.free = stock.value(key).second;
        // Measured against the free pieces, not against all in stock: what is reserved does not
        // count towards the level. The name ends in an underscore because short is a keyword.
        const qint64 short_ = qMax<qint64>(row.level - row.free, 0);
        below += short_ > 0;
        // What is already being made or ordered lessens the need, down to 0. With level 10, 3
        // free, 2 being made and 1 on order, 7 are short and 4 are to be made.
        const qint64 toMake = qMax<qint64>(short_ - made.value(key) - ordered.value(key), 0);
        // -1 means that no part has set a bound yet. It has to differ from 0, which is a real
        // result when a part has run out.
        qint64 canMake = -1;
        QStringList shortOf;
        for (const auto &[part, perPiece] : bills.value(row.productId)) {
            // Leaves out rows without a real quantity, which also keeps the divisions below from
            // dividing by zero.
            if (perPiece <= 0)
                continue;
            const qint64 free = partFree.value(part);
            // The scarcest part decides. Whole-number division cuts to full pieces: 12500 free at
            // 2000 a piece allow 6. Variants use the bill of their product.
            canMake = canMake < 0 ? free / perPiece : qMin(canMake, free / perPiece);
            // Parts that do not cover the whole number to make are noted with what is needed and
            // what is free, using the ID for a part that has no name entry.
            if (free < perPiece * toMake)
                shortOf.append(
                    QStringLiteral("%1 (needs %2, %3 free)")
                        .arg(partNames.value(part, part), decimalText(perPiece * toMake), decimalText(free)));
        }
        // A product without usable part rows still has -1 here and becomes 0. The upper bound is
        // set before the figure is added to the free pieces below.
        canMake = qMin<qint64>(qMax<qint64>(canMake, 0), 999999);
        // The short parts are named only when the pieces that can be made do not reach the number
        // to make. With nothing to make the text is therefore empty.
        answer.append(QJsonObject{{QStringLiteral("productId"), row.productId},
                                  {QStringLiteral("variantId"), row.variantId},
                                  {QStringLiteral("name"), row.name},
                                  {QStringLiteral("level"), row.level},
                                  {QStringLiteral("inStock"), row.inStock},
                                  {QStringLiteral("free"), row.free},
                                  {QStringLiteral("below"), short_},
                                  {QStringLiteral("beingMade"), made.value(key)},
                                  {QStringLiteral("onOrder"), ordered.value(key)},
                                  {QStringLiteral("toMake"), toMake},
                                  {QStringLiteral("canMake"), canMake},
                                  {QStringLiteral("availableToSell"), canMake + row.free},
                                  {QStringLiteral("shortOf"), canMake >= toMake ? QString() : shortOf.join(", ")}});
    }
    // Rows below their level come first, and within both halves the name decides without case. The
    // sort is stable, so rows with equal names keep the order in which they were read, products
    // ahead of variants.
    std::stable_sort(answer.begin(), answer.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const bool belowA = a.value(QStringLiteral("below")).toInteger() > 0;
        const bool belowB = b.value(QStringLiteral("below")).toInteger() > 0;
        if (belowA != belowB)
            return belowA;
        return a.value(QStringLiteral("name"))
                   .toString()
                   .compare(b.value(QStringLiteral("name")).toString(), Qt::CaseInsensitive)
               < 0;
    });
    QJsonArray list;
    for (const QJsonObject &row : answer)
        list.append(row);
    return QHttpServerResponse(QJsonObject{{QStringLiteral("rows"), list},
                                           {QStringLiteral("below"), below},
                                           {QStringLiteral("summary"), QStringLiteral("%1 rows").arg(list.size())}});
}

// What one piece of a product takes: its part rows (one level), their free stock and names.
QHttpServerResponse makeNeeds(const QString &product)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT ID FROM VL_Products WHERE ID = ?"), {product}))
        return fail(query.lastError().text());
    // Checked before the other reads, so an unknown product is answered with 404 instead of with
    // an empty bill.
    if (!query.next())
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    // An ordered map, so that the lines are built in order of the part's ID; several rows of the
    // product for the same part are added into one.
    QMap<QString, qint64> bill;
    if (!run(query, QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts WHERE ProductID = ?"), {product}))
        return fail(query.lastError().text());
    while (query.next())
        bill[query.value(0).toString()] += thousandths(query.value(1).toString());
    if (!run(query, QStringLiteral("SELECT ComponentID, Quantity FROM VL_ProductComponents WHERE ProductID = ?"),
             {product}))
        return fail(query.lastError().text());
    while (query.next()) { }
    const QStringList partIds = bill.keys();
    QHash<QString, QPair<QString, QString>> names;
    QHash<QString, qint64> partFree;
    // Names and free stock are read for the bill's parts only. A part that is missing in VL_Parts
    // keeps its line, with an empty name and unit.
    if (!forKeys(query, QStringLiteral("SELECT PartID, Name, Unit FROM VL_Parts WHERE PartID IN (%1)"), partIds,
                 [&names](const QSqlQuery &part) {
                     names.insert(part.value(0).toString(), {part.value(1).toString(), part.value(2).toString()});
                 })
        || !forKeys(query,
                    QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"),
                    partIds, [&partFree](const QSqlQuery &lot) {
                        partFree[lot.value(0).toString()] +=
                            qMax<qint64>(0,
                                         thousandths(lot.value(1).toString()) - thousandths(lot.value(2).toString()));
                    }))
        return fail(query.lastError().text());
    QList<QJsonObject> lines;
    qint64 canMake = -1;
    for (auto part = bill.cbegin(); part != bill.cend(); ++part) {
        const qint64 free = partFree.value(part.key());
        // A part with no positive need sets no bound and would divide by zero here. It still gets
        // its line below.
        if (part.value() > 0)
            canMake = canMake < 0 ? free / part.value() : qMin(canMake, free / part.value());
        // "needed" is the amount for a single piece, and "short" says whether the free stock fails
        // to cover even that one.
        lines.append(QJsonObject{{QStringLiteral("partId"), part.key()},
                                 {QStringLiteral("partName"), names.value(part.key()).first},
                                 {QStringLiteral("unit"), names.value(part.key()).second},
                                 {QStringLiteral("needed"), decimalText(part.value())},
                                 {QStringLiteral("free"), decimalText(free)},
                                 {QStringLiteral("short"), free < part.value()}});
    }
    std::sort(lines.begin(), lines.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("partName"))
                   .toString()
                   .compare(b.value(QStringLiteral("partName")).toString(), Qt::CaseInsensitive)
               < 0;
    });
    QJsonArray needs;
    for (const QJsonObject &line : lines)
        needs.append(line);
    // A product without parts leaves canMake at -1, which is reported as 0.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("productId"), product},
                                           {QStringLiteral("quantity"), 1},
                                           {QStringLiteral("canMake"), qMax<qint64>(canMake, 0)},
                                           {QStringLiteral("needs"), needs}});
}

// A job's machine list: the job's own rows, then each of its assemblies' rows in name order, one
// statement per assembly in the list's order, each machine read once; hours and costs in
// whole hundredths and cents.
qint64 hundredthsOf(const QString &text)
{
    // Works on the text, without a double. "1.5" gives 100 and, from "5" filled up to "50", 150 in
    // all; "2" has no second part and gives 200. Digits after the second are cut, so "1.999" gives
    // 199.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    const qint64 whole = parts.value(0).toLongLong() * 100;
    const QString fraction = (parts.value(1) + QStringLiteral("00")).left(2);
    return whole + fraction.toLongLong();
}

// Builds one row from the nine cells of the select in jobMachineList, read by position. With a
// machine, its name, model, serial number and rate are merged in and the cost is worked out;
// without one those keys are missing and the cost is empty.
QJsonObject jobMachineRow(const QVariantList &rows, const QJsonObject *machine)
{
    const QString setup = rows.value(4).toString();
    const QString run = rows.value(5).toString();
    const QString teardown = rows.value(6).toString();
    const qint64 hours = hundredthsOf(setup) + hundredthsOf(run) + hundredthsOf(teardown);
    // Two decimals when there is a fraction and none otherwise: 200 gives "2", 150 gives "1.50"
    // and 105 gives "1.05", which needs the padding with a zero.
    const QString total = QString::number(hours / 100)
                          + (hours % 100 ? QStringLiteral(".%1").arg(hours % 100, 2, 10, QLatin1Char('0')) : QString());
    QJsonObject json{{QStringLiteral("id"), rows.value(0).toString()},
                     {QStringLiteral("ownerTable"), rows.value(1).toString()},
                     {QStringLiteral("ownerId"), rows.value(2).toString()},
                     {QStringLiteral("machineId"), rows.value(3).toString()},
                     {QStringLiteral("setupHours"), setup},
                     {QStringLiteral("runHours"), run},
                     {QStringLiteral("teardownHours"), teardown},
                     {QStringLiteral("notes"), rows.value(7).toString()},
                     {QStringLiteral("dateAdded"), rows.value(8).toString()},
                     {QStringLiteral("totalHours"), total}};
    QString cost;
    if (machine) {
        const qint64 rate = hundredthsOf(machine->value(QStringLiteral("hourlyRate")).toString());
        // Hundredths of money times hundredths of hours are ten-thousandths, so the product is
        // divided by 100 with half a cent added first. A rate of 12.50 for 1.50 hours gives (1250
        // * 150 + 50) / 100 = 1875 cents, or "18.75".
        const qint64 cents = (rate * hours + 50) / 100;
        cost = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        for (auto it = machine->constBegin(); it != machine->constEnd(); ++it)
            json.insert(it.key(), it.value());
    }
    json.insert(QStringLiteral("cost"), cost);
    return json;
}

QHttpServerResponse jobMachineList(const QHttpServerRequest &request)
{
    const QString job = QUrlQuery(request.url()).queryItemValue(QStringLiteral("key"));
    QSqlDatabase db = QSqlDatabase::database();
    // One query for each kind of statement, so that the error reported further down is the one of
    // the statement that failed and not of a machine looked up in between.
    QSqlQuery assemblies(db), rows(db), machine(db);
    // Sorted by the machine's name, or by the stored ID when there is no such machine, then by
    // date. The two ? marks are the owner's table and ID, so the same text serves the job and its
    // assemblies.
    const QString select = QStringLiteral(
        "SELECT ID, OwnerTable, OwnerID, MachineID, SetupHours, RunHours, TeardownHours, Notes, DateAdded FROM "
        "VL_JobMachines WHERE OwnerTable = ? AND OwnerID = ? ORDER BY LOWER(COALESCE((SELECT M.Name FROM VL_Machines M "
        "WHERE M.ID = VL_JobMachines.MachineID), MachineID)), DateAdded, ID");
    // An empty optional means that the machine was looked for and not found. Keeping that answer
    // too stops the same ID from being asked for again at each row.
    QHash<QString, std::optional<QJsonObject>> machines;
    // Returns a pointer into the hash, which a later insert may move. It is used up within the
    // call that asks for it and must not be kept across another lookup.
    const auto machineOf = [&](const QString &id) -> const QJsonObject * {
        auto at = machines.find(id);
        if (at == machines.end()) {
            // A read that fails is treated like a machine that is missing: the row appears without
            // the machine's details and the request goes on.
            std::optional<QJsonObject> found;
            if (run(machine,
                    QStringLiteral("SELECT Name, Model, SerialNumber, HourlyRate FROM VL_Machines WHERE ID = ?"), {id})
                && machine.next())
                found = QJsonObject{{QStringLiteral("machineName"), machine.value(0).toString()},
                                    {QStringLiteral("machineModel"), machine.value(1).toString()},
                                    {QStringLiteral("serialNumber"), machine.value(2).toString()},
                                    {QStringLiteral("hourlyRate"), machine.value(3).toString()}};
            at = machines.insert(id, found);
        }
        return at->has_value() ? &at->value() : nullptr;
    };
    // Each statement's rows are read whole before the next statement runs: on PostgreSQL a
    // statement started on the connection ends the reading of the one before.
    const auto readAll = [](QSqlQuery &query, int columns) {
        QList<QVariantList> all;
        while (query.next()) {
            QVariantList row;
            for (int column = 0; column < columns; ++column)
                row.append(query.value(column));
            all.append(row);
        }
        return all;
    };
    // Appends the rows of one owner and marks each with where it comes from. False means that the
    // select failed; the caller then reports the error held by rows.
    const auto addRows = [&](QJsonArray &list, const QString &table, const QString &owner, const QString &from) {
        if (!run(rows, select, {table, owner}))
            return false;
        // readAll finishes the result before the loop body runs, since machineOf starts statements
        // of its own inside it.
        for (const QVariantList &cells : readAll(rows, 9)) {
            QJsonObject row = jobMachineRow(cells, machineOf(cells.value(3).toString()));
            row.insert(QStringLiteral("from"), from);
            list.append(row);
        }
        return true;
    };
    QJsonArray list;
    // The job's own rows have to be added first, as the answer keeps the order in which rows are
    // appended.
    if (!addRows(list, QStringLiteral("jobs"), job, QStringLiteral("the job itself, from before")))
        return fail(rows.lastError().text());
    if (!run(assemblies,
             QStringLiteral("SELECT ID, Name FROM VL_Assemblies WHERE JobID = ? ORDER BY LOWER(Name), Name, "
                            "ID"),
             {job}))
        return fail(assemblies.lastError().text());
    for (const QVariantList &assembly : readAll(assemblies, 2)) {
        const QString id = assembly.value(0).toString();
        const QString name = assembly.value(1).toString();
        // An assembly without a name is shown by its ID. One statement runs for each assembly, so
        // the number of reads grows with the job.
        if (!addRows(list, QStringLiteral("assemblies"), id, name.isEmpty() ? id : name))
            return fail(rows.lastError().text());
    }
    // Apart from the list the values are fixed: they fill the keys of the answer, and nothing is
    // read for them.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("jobMachines"), list},
                                           {QStringLiteral("machinesLimited"), false},
                                           {QStringLiteral("fittingMachines"), QJsonArray()},
                                           {QStringLiteral("preferredMachines"), QJsonArray()},
                                           {QStringLiteral("plannedTimes"), QJsonObject()}});
}

// Runs sql ("... IN (%1)") once for all the keys, given as one JSON array, as the server reads
// by a set of keys; hands each row to visit.
bool forKeyArray(QSqlQuery &query, const QString &sql, const QStringList &keys,
                 const std::function<void(const QSqlQuery &)> &visit)
{
    // Spares the statement when there is nothing to look for; the caller's containers simply stay
    // empty.
    if (keys.isEmpty())
        return true;
    // The two databases unpack a JSON array with different functions, so the driver of the default
    // connection decides which one goes into the statement.
    const bool sqlite = QSqlDatabase::database().driverName() == QLatin1String("QSQLITE");
    const QString list = sqlite ? QStringLiteral("SELECT value FROM json_each(?)")
                                : QStringLiteral("SELECT json_array_elements_text(CAST(? AS json))");
    // The keys travel as one bound text such as ["P1","P2"], so the statement has a single ?
    // however many keys there are, unlike forKeys with a mark for each. Since the array stands
    // inside IN, a key that occurs twice does not bring its rows twice.
    if (!run(query, sql.arg(list),
             {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact))}))
        return false;
    while (query.next())
        visit(query);
    return true;
}

// The order shortages: each set-based read the report needs run once (the open orders and
// their lines, the free products, the structures of the products the lines name and of their
// components, the planned outputs, the placed purchase lines, and the needed parts' names,
// lots and making templates), the orders' needs added up oldest first from finished stock
// and parts, and a row per part written as JSON.
QHttpServerResponse orderShortages()
{
    QSqlQuery query(QSqlDatabase::database());
    // An order without a status, be it empty or NULL, counts as open. The same condition is used
    // for the orders and for their lines, so both reads agree on which orders are meant.
    const QString open = QStringLiteral("(Status = 'Open' OR Status = '' OR Status IS NULL)");
    // Keeps the orders oldest first, which later decides who gets the finished stock. The labels,
    // name or else ID, are what the report shows for them.
    QStringList orderIds;
    QHash<QString, QString> labels;
    if (!run(query, QStringLiteral("SELECT ID, Name FROM VL_CustomerOrders WHERE %1 ORDER BY DateAdded, ID").arg(open),
             {}))
        return fail(query.lastError().text());
    while (query.next()) {
        orderIds.append(query.value(0).toString());
        const QString name = query.value(1).toString();
        labels.insert(orderIds.last(), name.isEmpty() ? orderIds.last() : name);
    }
    struct Line
    {
        QString productId, variantId;
        qint64 outstanding = 0;
    };
    // The lines of each order by its ID, in the order they were added. wanted collects the
    // products they name as the starting point for reading the structures.
    QHash<QString, QList<Line>> linesOf;
    QSet<QString> wanted;
    if (!run(query,
             QStringLiteral("SELECT OrderID, ProductID, COALESCE(VariantID, ''), Quantity, Shipped FROM "
                            "VL_CustomerOrderLines WHERE OrderID IN (SELECT ID FROM VL_CustomerOrders WHERE %1) ORDER "
                            "BY DateAdded, ID")
                 .arg(open),
             {}))
        return fail(query.lastError().text());
    while (query.next()) {
        linesOf[query.value(0).toString()].append(
            {query.value(1).toString(), query.value(2).toString(),
             query.value(3).toString().toLongLong() - query.value(4).toString().toLongLong()});
        wanted.insert(query.value(1).toString());
    }
    // Finished pieces free by product, with all variants in one sum. It is a store that is used
    // up: explode takes from it as the orders are worked through.
    QHash<QString, qint64> free;
    if (!run(query,
             QStringLiteral("SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity - Reserved) FROM "
                            "VL_ProductInventory GROUP BY ProductID, COALESCE(VariantID, '')"),
             {}))
        return fail(query.lastError().text());
    // A variant with more reserved than in stock counts as 0 and does not lessen the other
    // variants' pieces.
    while (query.next())
        free[query.value(0).toString()] += qMax<qint64>(query.value(2).toLongLong(), 0);
    // The structures, a level of components at a time.
    QHash<QString, QList<QPair<QString, qint64>>> bills;
    QHash<QString, QList<QPair<QString, qint64>>> components;
    // Products whose structure has been asked for already. It keeps a component used in several
    // places from being read twice and ends the loop when products contain each other.
    QSet<QString> known;
    while (!wanted.isEmpty()) {
        const QStringList ids = wanted.values();
        // The current level is marked as known and wanted is emptied before the reads, because the
        // second visitor fills wanted with the next level while it runs. Cleared after the reads,
        // the components just found would be lost.
        known.unite(wanted);
        wanted.clear();
        if (!forKeyArray(query,
                         QStringLiteral(
                             "SELECT ProductID, PartID, Quantity FROM VL_ProductParts WHERE ProductID IN (%1)"),
                         ids,
                         [&bills](const QSqlQuery &row) {
                             bills[row.value(0).toString()].append(
                                 {row.value(1).toString(), thousandths(row.value(2).toString())});
                         })
            || !forKeyArray(query,
                            QStringLiteral("SELECT ProductID, ComponentID, Quantity FROM VL_ProductComponents WHERE "
                                           "ProductID IN (%1)"),
                            ids, [&](const QSqlQuery &row) {
                                // Components are counted in whole pieces, whereas the parts above
                                // are in thousandths; explode multiplies both by a whole number of
                                // pieces.
                                components[row.value(0).toString()].append(
                                    {row.value(1).toString(), row.value(2).toString().toLongLong()});
                                if (!known.contains(row.value(1).toString()))
                                    wanted.insert(row.value(1).toString());
                            }))
            return fail(query.lastError().text());
    }
    // Finished stock first, then the parts of the rest (components at most 50 deep).
    QMap<QString, qint64> needed;
    // For each part the labels of the orders that need it, in the order in which the orders are
    // served.
    QHash<QString, QStringList> ordersOf;
    // Resolves count pieces of a product into parts. It is a std::function because it calls
    // itself, and it holds free by reference, so what one call takes is gone for all later ones.
    std::function<void(const QString &, qint64, int, QHash<QString, qint64> &)> explode =
        [&](const QString &product, qint64 count, int depth, QHash<QString, qint64> &parts) {
            // Finished pieces are used before anything is broken down. With 5 wanted and 2 free, 3
            // remain, and a part that takes 2000 thousandths a piece is needed with 6000.
            const qint64 take = qMin(count, free.value(product));
            free[product] -= take;
            count -= take;
            // Ends when the stock covers everything. The depth limit ends the recursion for
            // products that contain themselves, directly or through others.
            if (count <= 0 || depth > 50)
                return;
            for (const auto &[part, each] : bills.value(product))
                parts[part] += count * each;
            // A component is treated like a product ordered on its own: its finished pieces are
            // used first, and just the rest adds to the parts.
            for (const auto &[component, each] : components.value(product))
                explode(component, count * each, depth + 1, parts);
        };
    for (const QString &orderId : std::as_const(orderIds)) {
        // Filled for one order at a time, so a part needed by several lines of an order lists that
        // order once.
        QHash<QString, qint64> parts;
        for (const Line &line : linesOf.value(orderId))
            explode(line.productId, line.outstanding, 0, parts);
        for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
            if (part.value() <= 0)
                continue;
            // Adds this order's need to the total over all orders; nothing is taken from the part
            // stock yet, that happens in one go further down.
            needed[part.key()] += part.value();
            ordersOf[part.key()].append(labels.value(orderId));
        }
    }
    QHash<QString, qint64> planned, onOrder;
    // The left join gives a row for each output of the assembly's template. An assembly whose
    // template has no outputs gives one row with its own part and a quantity of 1.
    if (!run(query,
             QStringLiteral("SELECT COALESCE(O.PartID, A.PartID), A.Quantity, COALESCE(O.Quantity, '1') FROM "
                            "VL_Assemblies A LEFT JOIN VL_AssemblyTemplateOutputs O ON O.TemplateID = A.TemplateID "
                            "WHERE A.Status <> 'Built'"),
             {}))
        return fail(query.lastError().text());
    // Thousandths times a whole number stay thousandths: an assembly of 2 with an output of 3 a
    // piece plans 6000.
    while (query.next())
        planned[query.value(0).toString()] += thousandths(query.value(1).toString()) * query.value(2).toLongLong();
    if (!run(query,
             QStringLiteral("SELECT PartID, Quantity, Received FROM VL_PurchaseOrderLines WHERE PartID <> '' AND "
                            "(ProductID IS NULL OR ProductID = '') AND OrderID IN (SELECT ID FROM VL_PurchaseOrders "
                            "WHERE Status = 'Ordered')"),
             {}))
        return fail(query.lastError().text());
    // What has been ordered and not received, line by line; a line that received more than was
    // ordered counts as 0 instead of lessening others.
    while (query.next())
        onOrder[query.value(0).toString()] +=
            qMax<qint64>(0, thousandths(query.value(1).toString()) - thousandths(query.value(2).toString()));
    // Just the parts that some order needs are looked up from here on. The map gives them sorted
    // by ID, which is the order that remains among parts of the same name.
    const QStringList partIds = needed.keys();
    QHash<QString, QPair<QString, QString>> names, makers;
    QHash<QString, qint64> partFree;
    if (!forKeyArray(query, QStringLiteral("SELECT PartID, Name, Unit FROM VL_Parts WHERE PartID IN (%1)"), partIds,
                     [&names](const QSqlQuery &part) {
                         names.insert(part.value(0).toString(), {part.value(1).toString(), part.value(2).toString()});
                     })
        || !forKeyArray(query,
                        QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"),
                        partIds,
                        [&partFree](const QSqlQuery &lot) {
                            // Free stock is the sum over the lots of what is not reserved, with 0
                            // as the least a lot can add.
                            partFree[lot.value(0).toString()] +=
                                qMax<qint64>(0, thousandths(lot.value(1).toString())
                                                    - thousandths(lot.value(2).toString()));
                        })
        || !forKeyArray(
            query,
            QStringLiteral("SELECT X.PartID, T.ID, T.Name FROM (SELECT ID AS TemplateID, PartID FROM "
                           "VL_AssemblyTemplates UNION SELECT TemplateID, PartID FROM "
                           "VL_AssemblyTemplateOutputs) X JOIN VL_AssemblyTemplates T ON T.ID = X.TemplateID "
                           "WHERE X.PartID IN (%1) ORDER BY LOWER(T.Name), T.ID"),
            partIds, [&makers](const QSqlQuery &row) {
                // The rows come sorted by the template's name, so keeping the first one for each
                // part picks the first template by name when several make the part.
                if (!makers.contains(row.value(0).toString()))
                    makers.insert(row.value(0).toString(), {row.value(1).toString(), row.value(2).toString()});
            }))
        return fail(query.lastError().text());
    // Short parts first, then by name without case.
    QList<QPair<qint64, QString>> order;
    // Pairs the shortage, need less free stock and at least 0, with the part's ID, so that the
    // sort can look at the figure without working it out again.
    for (auto need = needed.cbegin(); need != needed.cend(); ++need)
        order.append({qMax<qint64>(need.value() - partFree.value(need.key()), 0), need.key()});
    // The test is whether a part is short, not by how much: within both halves the names decide.
    // Being stable, the sort leaves parts with equal names in order of their ID.
    std::stable_sort(order.begin(), order.end(), [&names](const auto &a, const auto &b) {
        if ((a.first > 0) != (b.first > 0))
            return a.first > 0;
        return QString::compare(names.value(a.second).first, names.value(b.second).first, Qt::CaseInsensitive) < 0;
    });
    QList<QJsonObject> rows;
    int shortCount = 0;
    for (const auto &[shortage, partId] : std::as_const(order)) {
        // What remains after the pieces on order and in the making. toMake rounds it up to whole
        // pieces: 2500 short with 1000 on order leave 1500, and (1500 + 999) / 1000 gives 2.
        const qint64 uncovered = qMax<qint64>(shortage - onOrder.value(partId) - planned.value(partId), 0);
        // Counts the parts that are short even when orders or assemblies under way would cover
        // them.
        shortCount += shortage > 0;
        rows.append(QJsonObject{{QStringLiteral("partId"), partId},
                                {QStringLiteral("partName"), names.value(partId).first},
                                {QStringLiteral("unit"), names.value(partId).second},
                                {QStringLiteral("needed"), decimalText(needed.value(partId))},
                                {QStringLiteral("free"), decimalText(partFree.value(partId))},
                                {QStringLiteral("short"), decimalText(shortage)},
                                {QStringLiteral("madeBy"), makers.value(partId).second},
                                {QStringLiteral("madeById"), makers.value(partId).first},
                                {QStringLiteral("beingMade"), decimalText(planned.value(partId))},
                                {QStringLiteral("onOrder"), decimalText(onOrder.value(partId))},
                                {QStringLiteral("toMake"), QString::number((uncovered + 999) / 1000)},
                                {QStringLiteral("orders"), QJsonArray::fromStringList(ordersOf.value(partId))}});
    }
    QJsonArray list;
    for (const QJsonObject &row : rows)
        list.append(row);
    return QHttpServerResponse(
        QJsonObject{{QStringLiteral("parts"), list},
                    {QStringLiteral("openOrders"), int(orderIds.size())},
                    {QStringLiteral("summary"), QStringLiteral("%1 open orders need %2 parts; %3 are short.")
                                                    .arg(orderIds.size())
                                                    .arg(rows.size())
                                                    .arg(shortCount)}});
}

// The schedule: the rows of one machine's entries with what describes them, each read in one
// statement for all of them, and the first free start found in one pass.
const QString kScheduleColumns = QStringLiteral("ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                                                "DateAdded");

// Times are compared and added as seconds. A text with a Z is read as UTC, one without an offset
// as local time.
qint64 scheduleSeconds(const QString &time)
{
    return QDateTime::fromString(time.trimmed(), Qt::ISODate).toSecsSinceEpoch();
}

// The counterpart of scheduleSeconds: formats in UTC and appends the Z, so that the text reads
// back as the same second. 0 gives "1970-01-01T00:00:00Z".
QString scheduleText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QLatin1Char('Z');
}

// "1.5" gives 5400. Parts of a second are cut, and a text that is no number counts as no time at
// all.
qint64 hoursSeconds(const QString &hours)
{
    return qint64(hours.toDouble() * 3600);
}

// An entry in two forms: the JSON that goes to the client, and its start and end as seconds for
// the comparisons in scheduleJob. The end is not included.
struct FloorEntry
{
    QJsonObject json;
    qint64 start = 0;
    qint64 end = 0;
};

// Appends the machine's entries in the order of their start, on which the search for a free place
// in scheduleJob depends. The columns are read by their position in kScheduleColumns.
bool machineEntries(QSqlQuery &query, const QString &machine, QList<FloorEntry> &entries)
{
    if (!run(query,
             QStringLiteral("SELECT %1 FROM VL_Schedule WHERE MachineID = ? ORDER BY StartsAt, ID")
                 .arg(kScheduleColumns),
             {machine}))
        return false;
    while (query.next()) {
        FloorEntry entry;
        entry.start = scheduleSeconds(query.value(4).toString());
        // The end is not stored; it follows from start and hours, so 09:00 with "1.5" ends at
        // 10:30.
        entry.end = entry.start + hoursSeconds(query.value(5).toString());
        entry.json = QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                 {QStringLiteral("ownerTable"), query.value(1).toString()},
                                 {QStringLiteral("ownerId"), query.value(2).toString()},
                                 {QStringLiteral("machineId"), query.value(3).toString()},
                                 {QStringLiteral("startsAt"), scheduleText(entry.start)},
                                 {QStringLiteral("endsAt"), scheduleText(entry.end)},
                                 {QStringLiteral("hours"), query.value(5).toString()},
                                 {QStringLiteral("userName"), query.value(6).toString()},
                                 {QStringLiteral("dateAdded"), query.value(7).toString()}};
        entries.append(entry);
    }
    return true;
}

// Reads the machine's entries first and then, in one read for each subject, what describes them:
// the assemblies, their hours on machines, the attributes they require, and the machine with its
// own attributes. The entries are then completed from these hashes without further statements.
QHttpServerResponse scheduleList(const QHttpServerRequest &request)
{
    const QString machine = QUrlQuery(request.url()).queryItemValue(QStringLiteral("machine"), QUrl::FullyDecoded);
    QSqlQuery query(QSqlDatabase::database());
    QList<FloorEntry> entries;
    if (!machineEntries(query, machine, entries))
        return fail(query.lastError().text());
    QStringList owners;
    // One owner for each entry, used as the keys of the three reads that follow.
    for (const FloorEntry &entry : std::as_const(entries))
        owners.append(entry.json.value(QStringLiteral("ownerId")).toString());
    QHash<QString, QPair<QString, QString>> names;
    // Here it matters whether an assembly has an entry at all: a missing one means that it has no
    // row for this machine.
    QHash<QString, QString> hours;
    // The attributes an assembly requires, written "name=value" with the name in lower case.
    // machineHas uses the same form, so a requirement is met when the text is in that set; the
    // value is compared with its case.
    QHash<QString, QStringList> required;
    QString machineName;
    QString status;
    QSet<QString> machineHas;
    if (!forKeys(query, QStringLiteral("SELECT ID, Name, Status FROM VL_Assemblies WHERE ID IN (%1)"), owners,
                 [&](const QSqlQuery &row) {
                     names.insert(row.value(0).toString(), {row.value(1).toString(), row.value(2).toString()});
                 })
        || !forKeys(query,
                    QStringLiteral("SELECT OwnerID, MachineID, SetupHours, RunHours, TeardownHours FROM "
                                   "VL_JobMachines WHERE OwnerTable = 'assemblies' AND OwnerID IN (%1)"),
                    owners,
                    [&](const QSqlQuery &row) {
                        // An assembly may have rows for other machines as well; those say nothing
                        // about this one.
                        if (row.value(1).toString() == machine)
                            hours.insert(row.value(0).toString(),
                                         QString::number(row.value(2).toDouble() + row.value(3).toDouble()
                                                         + row.value(4).toDouble()));
                    })
        || !forKeys(query,
                    QStringLiteral("SELECT AssemblyID, Name, Value FROM VL_JobAttributes WHERE Kind = 'Required' AND "
                                   "AssemblyID IN (%1)"),
                    owners,
                    [&](const QSqlQuery &row) {
                        required[row.value(0).toString()].append(row.value(1).toString().toLower() + QLatin1Char('=')
                                                                 + row.value(2).toString());
                    })
        || !run(query, QStringLiteral("SELECT Name, Status FROM VL_Machines WHERE ID = ?"), {machine}))
        return fail(query.lastError().text());
    // Without a row for the machine its name and status stay empty, and an empty status counts as
    // not online below.
    if (query.next()) {
        machineName = query.value(0).toString();
        status = query.value(1).toString();
    }
    if (!run(query, QStringLiteral("SELECT Name, Value FROM VL_MachineAttributes WHERE MachineID = ?"), {machine}))
        return fail(query.lastError().text());
    while (query.next())
        machineHas.insert(query.value(0).toString().toLower() + QLatin1Char('=') + query.value(1).toString());
    QJsonArray list;
    for (FloorEntry &entry : entries) {
        const QString owner = entry.json.value(QStringLiteral("ownerId")).toString();
        QString problem;
        // One problem is reported for each entry, the first that applies: the assembly has no row
        // for this machine, the machine is not online, or an attribute is lacking.
        if (!hours.contains(owner))
            problem = QStringLiteral("not put down");
        else if (status != QLatin1String("Online"))
            problem = QStringLiteral("offline");
        for (const QString &attribute : required.value(owner)) {
            // Once a problem is set the remaining attributes change nothing, so it is the first
            // lacking one that is shown.
            if (problem.isEmpty() && !machineHas.contains(attribute))
                problem = attribute;
        }
        entry.json.insert(QStringLiteral("jobName"), names.value(owner).first);
        entry.json.insert(QStringLiteral("jobStatus"), names.value(owner).second);
        entry.json.insert(QStringLiteral("machineName"), machineName);
        entry.json.insert(QStringLiteral("problem"), problem);
        list.append(entry.json);
    }
    return QHttpServerResponse(
        QJsonObject{{QStringLiteral("entries"), list},
                    {QStringLiteral("summary"),
                     QStringLiteral("%1 assemblies are scheduled on 1 machine.").arg(entries.size())}});
}

// Answers where one assembly stands in the schedule and, for each machine it has a row for, when
// that machine could next take it. Its own entry is found first because the search must leave it
// out.
QHttpServerResponse scheduleJob(const QHttpServerRequest &request)
{
    const QString key = QUrlQuery(request.url()).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT Name, Status FROM VL_Assemblies WHERE ID = ?"), {key}))
        return fail(query.lastError().text());
    if (!query.next())
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    const QString name = query.value(0).toString();
    if (!run(query,
             QStringLiteral("SELECT %1 FROM VL_Schedule WHERE OwnerTable = 'assemblies' AND OwnerID = ? ORDER BY "
                            "StartsAt, ID")
                 .arg(kScheduleColumns),
             {key}))
        return fail(query.lastError().text());
    // Stays empty when the assembly is not scheduled; "scheduled" in the answer is derived from
    // it. If there are several entries the earliest one is used.
    QString ownId;
    QJsonObject own;
    if (query.next()) {
        ownId = query.value(0).toString();
        own = QJsonObject{{QStringLiteral("id"), ownId},
                          {QStringLiteral("startsAt"), query.value(4).toString()},
                          {QStringLiteral("hours"), query.value(5).toString()},
                          {QStringLiteral("jobName"), name}};
    }
    // The inner join leaves out rows whose machine no longer exists, as there would be no status
    // or schedule to show for it.
    if (!run(query,
             QStringLiteral("SELECT J.MachineID, J.SetupHours, J.RunHours, J.TeardownHours, M.Name, M.Status FROM "
                            "VL_JobMachines J JOIN VL_Machines M ON M.ID = J.MachineID WHERE J.OwnerTable = "
                            "'assemblies' AND J.OwnerID = ?"),
             {key}))
        return fail(query.lastError().text());
    // Copied out before the loop, since machineEntries runs its statements on the same query.
    QList<QJsonObject> options;
    while (query.next())
        options.append(
            QJsonObject{{QStringLiteral("machineId"), query.value(0).toString()},
                        {QStringLiteral("machineName"), query.value(4).toString()},
                        {QStringLiteral("status"), query.value(5).toString()},
                        {QStringLiteral("hours"), QString::number(query.value(1).toDouble() + query.value(2).toDouble()
                                                                  + query.value(3).toDouble())}});
    QJsonArray machines;
    for (QJsonObject &option : options) {
        QList<FloorEntry> entries;
        if (!machineEntries(query, option.value(QStringLiteral("machineId")).toString(), entries))
            return fail(query.lastError().text());
        // The time the assembly needs on this machine, with setup, run and teardown together.
        const qint64 length = hoursSeconds(option.value(QStringLiteral("hours")).toString());
        // Now, rounded up to a quarter of an hour: with a clock at 1000 seconds (1000 + 899) / 900
        // * 900 gives 1800. A time already on the quarter stays.
        qint64 start = (QDateTime::currentSecsSinceEpoch() + 899) / 900 * 900;
        for (const FloorEntry &entry : std::as_const(entries)) {
            // Two spans overlap when each starts before the other ends; one that merely touches is
            // not in the way. For a length of 3600 from 1800, an entry from 3600 to 7200 moves the
            // start to 7200. One pass is enough because the entries come by start time and the
            // start only moves forward. The assembly's own entry is left out, as it would move.
            if (entry.json.value(QStringLiteral("id")).toString() != ownId && entry.start < start + length
                && start < entry.end)
                start = entry.end;
        }
        option.insert(QStringLiteral("problem"), QString());
        option.insert(QStringLiteral("nextFree"), scheduleText(start));
        machines.append(option);
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("ownerTable"), QStringLiteral("assemblies")},
                                           {QStringLiteral("jobId"), key},
                                           {QStringLiteral("scheduled"), !ownId.isEmpty()},
                                           {QStringLiteral("entry"), own},
                                           {QStringLiteral("problem"), QString()},
                                           {QStringLiteral("machines"), machines}});
}

// The count sheet: the page of the lot search with its total, the names of its parts, and the
// product lots whose product's name holds every word.
QHttpServerResponse stockCount(const QHttpServerRequest &request)
{
    const QUrlQuery url(request.url());
    bool ok = false;
    int limit = url.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    // A page is made here in any case: without a readable limit it has 32 rows.
    limit = ok ? qBound(1, limit, 1000) : 32;
    const QString search = url.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
    QVariantList values;
    // Part lots are searched in the same columns and listed in the same order as in listLots, so
    // both routes find the same lots for a search.
    const QString filter = searchFilter(search, values, kLotSearchColumns);
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory%1").arg(filter), values) || !query.next())
        return fail(query.lastError().text());
    qint64 total = query.value(0).toLongLong();
    if (!run(query,
             QStringLiteral("SELECT %1 FROM VL_PartInventory%2 ORDER BY %3 LIMIT %4")
                 .arg(kLotColumns, filter, kLotOrder)
                 .arg(limit),
             values))
        return fail(query.lastError().text());
    // Part lots and product lots are collected in one list and told apart by "kind", so that they
    // can be sorted together below.
    QList<QJsonObject> rows;
    QStringList partIds;
    while (query.next()) {
        QJsonObject lot;
        for (int i = 0; i < int(std::size(kLotKeys)); ++i)
            lot.insert(QLatin1String(kLotKeys[i]), query.value(i).toString());
        lot.insert(QStringLiteral("kind"), QStringLiteral("part"));
        // The part's ID of each lot; parts with several lots appear several times, which does no
        // harm inside IN.
        partIds.append(query.value(1).toString());
        rows.append(lot);
    }
    QHash<QString, QPair<QString, QString>> names;
    if (!forKeys(query, QStringLiteral("SELECT PartID, Name, Unit FROM VL_Parts WHERE PartID IN (%1)"), partIds,
                 [&names](const QSqlQuery &part) {
                     names.insert(part.value(0).toString(), {part.value(1).toString(), part.value(2).toString()});
                 }))
        return fail(query.lastError().text());
    // The names are added before the sort, which compares "partName". A lot whose part is missing
    // gets an empty name and moves to the front.
    for (QJsonObject &row : rows) {
        const auto name = names.value(row.value(QStringLiteral("partId")).toString());
        row.insert(QStringLiteral("partName"), name.first);
        row.insert(QStringLiteral("unit"), name.second);
    }
    // A list of its own, because this filter looks at one column and brings one value for each
    // word, whereas the list of the lot search holds eight for each.
    QVariantList productValues;
    const QString productFilter = searchFilter(search, productValues, {QStringLiteral("P.Name")});
    // At most as many product lots as the page can hold are read, since more could not appear in
    // it.
    if (!run(query,
             QStringLiteral("SELECT L.ID, L.ProductID, P.Name, L.Quantity, L.Reserved FROM VL_ProductInventory L JOIN "
                            "VL_Products P ON P.ID = L.ProductID%1 ORDER BY LOWER(P.Name), L.ID LIMIT %2")
                 .arg(productFilter)
                 .arg(limit),
             productValues))
        return fail(query.lastError().text());
    while (query.next()) {
        ++total;
        rows.append(QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                {QStringLiteral("kind"), QStringLiteral("product")},
                                {QStringLiteral("productId"), query.value(1).toString()},
                                {QStringLiteral("partName"), query.value(2).toString()},
                                {QStringLiteral("quantity"), query.value(3).toString()},
                                {QStringLiteral("reserved"), query.value(4).toString()}});
    }
    // Merges both kinds by name without case. The sort is stable: part lots of the same name keep
    // their order by place and stand before product lots of that name.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("partName"))
                   .toString()
                   .compare(b.value(QStringLiteral("partName")).toString(), Qt::CaseInsensitive)
               < 0;
    });
    QJsonArray lots;
    // Cut after the merge, because either kind may fill the page alone: with a limit of 32 up to
    // 64 rows are sorted and 32 are returned.
    for (int i = 0; i < rows.size() && i < limit; ++i)
        lots.append(rows.at(i));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("lots"), lots},
                                           {QStringLiteral("total"), total},
                                           {QStringLiteral("limit"), limit}});
}

// The places in use in each of the four location fields, part and product lots together.
QHttpServerResponse stockPlaces()
{
    QSqlQuery query(QSqlDatabase::database());
    QJsonArray fields;
    for (int field = 1; field <= 4; ++field) {
        // Started afresh for each of the four fields, so the same text can be a place in several
        // of them.
        QStringList places;
        QSet<QString> seen;
        // The part lots are read first, so where the two tables spell a place differently in case,
        // the spelling found there is the one shown.
        for (const char *table : {"VL_PartInventory", "VL_ProductInventory"}) {
            if (!run(query, QStringLiteral("SELECT DISTINCT Location%1 FROM %2").arg(field).arg(QLatin1String(table)),
                     {}))
                return fail(query.lastError().text());
            while (query.next()) {
                const QString place = query.value(0).toString().trimmed();
                // DISTINCT compares the stored texts exactly; the comparison here also joins those
                // that differ in case or in outer spaces. "Shelf A" and "shelf a " give one place,
                // spelled as first read.
                if (!place.isEmpty() && !seen.contains(place.toCaseFolded())) {
                    seen.insert(place.toCaseFolded());
                    places.append(place);
                }
            }
        }
        std::sort(places.begin(), places.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // The answer is an array of four arrays, whose position tells the location field: index 0
        // holds the places of Location1.
        fields.append(QJsonArray::fromStringList(places));
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("places"), fields}});
}

// What deleting a part would touch: the same fifteen counts the server runs for a part, each
// a plain statement, and a sentence for each count above 0. False on a failed read.
bool consequencesOf(QSqlQuery &query, const QString &id, QJsonArray &lines)
{
    // Each text takes the part's ID through a single ? or, marked ?1, through exactly two places;
    // the loop below binds one or two values accordingly. A statement that names ?1 three times
    // would lack a value.
    static const char *const counts[] = {
        "SELECT COUNT(*) FROM VL_Images WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "SELECT COUNT(*) FROM VL_Files WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "SELECT COUNT(*) FROM VL_PartAttributes WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_StockMovements WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_MachineRequirements WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "SELECT COUNT(*) FROM VL_PurchaseOrderLines WHERE PartID = ? AND OrderID NOT IN (SELECT ID FROM "
        "VL_PurchaseOrders WHERE Status = 'Received' OR Status = 'Closed')",
        "SELECT COUNT(*) FROM VL_AssemblyTemplateSubstitutes WHERE PartID = ?1 OR SubstituteID = ?1",
        "SELECT COUNT(*) FROM VL_AssemblyTemplateParts WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_AssemblyTemplates WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_Assemblies WHERE Status <> 'Built' AND (PartID = ?1 OR ID IN (SELECT AssemblyID "
        "FROM VL_AssemblyParts WHERE PartID = ?1))",
        "SELECT COUNT(*) FROM VL_AssemblyTemplateOutputs O WHERE O.PartID = ?1 AND O.TemplateID IN (SELECT T.ID FROM "
        "VL_AssemblyTemplates T WHERE T.PartID <> ?1)",
        "SELECT COALESCE((SELECT P.Name FROM VL_Products P WHERE P.ID = VL_ProductParts.ProductID), ProductID) FROM "
        "VL_ProductParts WHERE PartID = ? ORDER BY 1",
        "SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = ?",
        "SELECT COUNT(*) FROM VL_JobWaste WHERE PartID = ?",
    };
    for (const char *count : counts) {
        QString sql = QString::fromLatin1(count);
        // A part ID bound twice where the statement names it twice.
        const bool twice = sql.contains(QLatin1String("?1"));
        // run binds by position, so the numbered marks become plain ones. Whether there were any
        // has to be found out before this line.
        sql.replace(QLatin1String("?1"), QLatin1String("?"));
        if (!run(query, sql, twice ? QVariantList{id, id} : QVariantList{id}))
            return false;
        int n = 0;
        QStringList names;
        // One statement returns the names of the products that use the part instead of a count. It
        // is recognised by how its text begins, so no counting statement may begin the same way.
        const bool listsNames = sql.startsWith(QLatin1String("SELECT COALESCE"));
        while (query.next()) {
            if (listsNames)
                names.append(query.value(0).toString());
            else
                n = query.value(0).toInt();
        }
        // For the statement that lists names the number of rows is the count.
        if (listsNames)
            n = int(names.size());
        // Nothing is added for a count of 0, so an empty list means that the deletion touches
        // nothing counted here. At most five names are written after the count, though the number
        // covers all.
        if (n > 0)
            lines.append(QStringLiteral("%1 rows: %2").arg(n).arg(names.mid(0, 5).join(QStringLiteral(", "))));
    }
    return true;
}

// What deleting each of {"keys": [...]} parts would touch.
QHttpServerResponse partConsequences(const QHttpServerRequest &request)
{
    // A body that is not JSON or has no "keys" array gives an empty one; the answer then has no
    // records and "any" is false.
    const QJsonArray keys = QJsonDocument::fromJson(request.body()).object().value(QStringLiteral("keys")).toArray();
    QSqlQuery query(QSqlDatabase::database());
    QJsonArray records;
    bool any = false;
    for (const QJsonValue &key : keys) {
        const QString id = key.toString();
        QJsonArray lines;
        // A failed read ends the whole request, and the records gathered so far are not sent.
        if (!consequencesOf(query, id, lines))
            return fail(query.lastError().text());
        any = any || !lines.isEmpty();
        // Every key gets a record, also one for which there is no part: its existence is not
        // looked up here, unlike in partConsequencesOfOne.
        records.append(QJsonObject{{QStringLiteral("key"), id}, {QStringLiteral("consequences"), lines}});
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("records"), records}, {QStringLiteral("any"), any}});
}

// GET /api/parts/<id>/consequences: the part looked up, then what deleting it would touch.
QHttpServerResponse partConsequencesOfOne(const QString &id)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT PartID FROM VL_Parts WHERE PartID = ?"), {id}))
        return fail(query.lastError().text());
    // Without this look-up an unknown part would appear as one that can be deleted without
    // consequences.
    if (!query.next())
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    QJsonArray lines;
    if (!consequencesOf(query, id, lines))
        return fail(query.lastError().text());
    return QHttpServerResponse(QJsonObject{{QStringLiteral("consequences"), lines}});
}

// Deleting each of {"keys": [...]} parts, each in a transaction of its own: the part's row,
// then the plain statements the server's cascade runs for a part that no template makes and
// no assembly in progress needs.
QHttpServerResponse partDeleteSeveral(const QHttpServerRequest &request)
{
    const QJsonArray keys = QJsonDocument::fromJson(request.body()).object().value(QStringLiteral("keys")).toArray();
    // The part's own row has to stay first, as the loop below takes its absence as the sign to
    // leave the rest alone. A text marked ?1 names the part exactly twice, as in consequencesOf.
    static const char *const statements[] = {
        "DELETE FROM VL_Parts WHERE PartID = ?",
        "DELETE FROM VL_Images WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "DELETE FROM VL_Files WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "DELETE FROM VL_PartAttributes WHERE PartID = ?",
        "DELETE FROM VL_PartSuppliers WHERE PartID = ?",
        "DELETE FROM VL_AssemblyTemplateSubstitutes WHERE PartID = ?1 OR SubstituteID = ?1",
        ("DELETE FROM VL_PurchaseOrderLines WHERE PartID = ? AND OrderID NOT IN (SELECT ID FROM VL_PurchaseOrders "
         "WHERE Status = 'Received' OR Status = 'Closed')"),
        "DELETE FROM VL_AssemblyTemplateParts WHERE PartID = ?",
        "DELETE FROM VL_StockReservations WHERE PartID = ?",
        "DELETE FROM VL_MachineRequirements WHERE OwnerTable = 'parts' AND OwnerID = ?",
        "UPDATE VL_TemplateWaste SET PartID = '' WHERE PartID = ?",
        "UPDATE VL_JobWaste SET PartID = NULL WHERE PartID = ?",
        "DELETE FROM VL_ProductParts WHERE PartID = ?",
        "DELETE FROM VL_PartInventory WHERE PartID = ?",
        "DELETE FROM VL_StockMovements WHERE PartID = ?",
    };
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery query(db);
    QJsonArray deleted;
    QJsonArray failed;
    for (const QJsonValue &key : keys) {
        const QString id = key.toString();
        // One transaction for each part: either all of its statements take effect or none. Parts
        // committed earlier in the request stay deleted when a later one fails.
        if (!db.transaction())
            return fail(db.lastError().text());
        bool there = true;
        for (const char *statement : statements) {
            QString sql = QString::fromLatin1(statement);
            const bool twice = sql.contains(QLatin1String("?1"));
            sql.replace(QLatin1String("?1"), QLatin1String("?"));
            if (!run(query, sql, twice ? QVariantList{id, id} : QVariantList{id})) {
                const QString error = query.lastError().text();
                // Ends the transaction before the answer, since the connection is shared and the
                // next request could not begin its own otherwise.
                db.rollback();
                return fail(error);
            }
            // The row first: a part that is not there touches nothing else.
            if (statement == statements[0] && query.numRowsAffected() < 1) {
                there = false;
                break;
            }
        }
        if (!there) {
            // The transaction was opened before it was known that the part is missing, so it must
            // be closed here, or the next key could not start one.
            db.rollback();
            // A missing part is reported under "failed" and the loop goes on with the next key,
            // whereas a database error ends the request.
            failed.append(
                QJsonObject{{QStringLiteral("key"), id}, {QStringLiteral("message"), QStringLiteral("gone")}});
            continue;
        }
        if (!db.commit())
            return fail(db.lastError().text());
        deleted.append(id);
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("deleted"), deleted}, {QStringLiteral("failed"), failed}});
}

// The money reports and the reorder list: each runs once the reads its answer needs and writes
// the rows, the floor's sums in doubles of thousandths. The margins read the lots of the parts
// that bills name, the reorder list the parts that have a level and their lots: no other
// part or lot.

// The reads of a statement, row by row.
bool eachRow(QSqlQuery &query, const QString &sql, const std::function<void(const QSqlQuery &)> &visit)
{
    // For statements without ? marks, as no values are bound. The visitor sees the row while the
    // result is open and must not use the same query.
    if (!run(query, sql, {}))
        return false;
    while (query.next())
        visit(query);
    return true;
}

// The sign is written apart from the digits, because -5 / 100 is 0 and would lose it: -5 gives
// "-0.05", 1234 gives "12.34".
QString centsText(qint64 cents)
{
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(cents) / 100)
        .arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
}

// -1 stands for a blank or unreadable amount, so that callers can tell it from a real 0; they test
// for >= 0 before they use it. Rounding matters: "4.35" times 100 falls just under 435 in a
// double.
qint64 centsOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? qRound64(value * 100) : -1;
}

// Sums over product lots. cost is in cents and covers the costedPieces only, so the average cost
// is cost / costedPieces and not cost / pieces. complete turns false when pieces without a cost
// are met.
struct FloorStock
{
    qint64 pieces = 0, free = 0, costedPieces = 0, cost = 0;
    bool complete = true;
};

// Adds each lot to two sums in one read: byProduct over all lots of the product, and byKey for its
// variant. A lot without a variant goes under the product's ID alone, so that key in byKey does
// not include the variants, unlike in byProduct.
bool productStockSums(QSqlQuery &query, QMap<QString, FloorStock> &byKey, QHash<QString, FloorStock> &byProduct)
{
    return eachRow(query,
                   QStringLiteral("SELECT ProductID, VariantID, Quantity, Reserved, UnitCost FROM VL_ProductInventory"),
                   [&](const QSqlQuery &row) {
                       const QString product = row.value(0).toString();
                       const QString variant = row.value(1).toString();
                       const qint64 quantity = row.value(2).toLongLong();
                       const qint64 cost = centsOf(row.value(4).toString());
                       // The two entries live in different containers, so creating one does not
                       // move the other and both pointers hold for the loop. The separator 0x1F is
                       // a control character; productStockValue splits the key at it again.
                       for (FloorStock *sums : {&byKey[variant.isEmpty() ? product : product + QChar(0x1F) + variant],
                                                &byProduct[product]}) {
                           sums->pieces += quantity;
                           sums->free += quantity - row.value(3).toLongLong();
                           // A cost of 0 is a known cost and counts. Without a cost the pieces are
                           // left out of the average, and only a lot that holds pieces makes the
                           // value incomplete.
                           if (cost >= 0) {
                               sums->costedPieces += quantity;
                               sums->cost += quantity * cost;
                           } else if (quantity > 0) {
                               sums->complete = false;
                           }
                       }
                   });
}

// Margin of each product and, below it, of its variants. The cost is taken from the finished lots
// where they have one, otherwise from the bill at the parts' average cost; a variant uses its own
// lots first and then the product's figure.
QHttpServerResponse productMargins()
{
    QSqlQuery query(QSqlDatabase::database());
    struct Product
    {
        QString id, name, retail, vendor;
    };
    QList<Product> products;
    // By product ID, each variant as ID, attributes and retail price, already in the order in
    // which the rows are written.
    QHash<QString, QList<QStringList>> variants;
    QMap<QString, FloorStock> byKey;
    QHash<QString, FloorStock> byProduct;
    QHash<QString, QList<QPair<QString, qint64>>> bills;
    QHash<QString, QPair<qint64, qint64>> partCosts; // costed thousandths, cents
    // Five reads in a chain of ||: the first that fails stops the rest, and its error is still in
    // the query when it is reported.
    if (!eachRow(query,
                 QStringLiteral("SELECT ID, Name, RetailPrice, VendorPrice FROM VL_Products ORDER BY LOWER(Name), "
                                "Name, ID"),
                 [&](const QSqlQuery &row) {
                     products.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                      row.value(3).toString()});
                 })
        || !eachRow(query,
                    QStringLiteral("SELECT ID, ProductID, Attributes, RetailPrice FROM VL_ProductVariants ORDER BY "
                                   "LOWER(Attributes), Attributes, ID"),
                    [&](const QSqlQuery &row) {
                        variants[row.value(1).toString()].append(
                            {row.value(0).toString(), row.value(2).toString(), row.value(3).toString()});
                    })
        || !productStockSums(query, byKey, byProduct)
        || !eachRow(
            query, QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts"),
            [&](const QSqlQuery &row) {
                bills[row.value(0).toString()].append({row.value(1).toString(), thousandths(row.value(2).toString())});
            })
        || !eachRow(query,
                    QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory WHERE PartID IN (SELECT "
                                   "PartID FROM VL_ProductParts)"),
                    [&](const QSqlQuery &row) {
                        const qint64 quantity = thousandths(row.value(1).toString());
                        const qint64 cost = centsOf(row.value(2).toString());
                        // The lot is left out of quantity and value alike, so that the average is
                        // that of the costed lots.
                        if (quantity <= 0 || cost < 0)
                            return;
                        auto &sums = partCosts[row.value(0).toString()];
                        sums.first += quantity;
                        // Thousandths times cents, divided by 1000, gives cents: 2500 at 120 is
                        // 300.
                        sums.second += qRound64(quantity * cost / 1000.0);
                    }))
        return fail(query.lastError().text());
    QJsonArray rows;
    // Writes one row. An unknown cost leaves cost, margin and percent empty, a missing price the
    // last two, and a price of 0 the percent, which would divide by zero. For a price of 2000 and
    // a cost of 1500 cents the margin is "5.00" and the percent "25.0".
    const auto row = [&](const Product &product, const QString &variantId, const QString &name, const QString &retail,
                         bool known, qint64 cost) {
        const qint64 price = centsOf(retail);
        const qint64 margin = price - cost;
        rows.append(QJsonObject{
            {QStringLiteral("productId"), product.id},
            {QStringLiteral("variantId"), variantId},
            {QStringLiteral("name"), name},
            {QStringLiteral("retailPrice"), retail},
            {QStringLiteral("vendorPrice"), product.vendor},
            {QStringLiteral("cost"), known ? centsText(cost) : QString()},
            {QStringLiteral("margin"), known && price >= 0 ? centsText(margin) : QString()},
            {QStringLiteral("percent"),
             known && price > 0 ? QString::number(margin * 100.0 / price, 'f', 1) : QString()},
        });
    };
    for (const Product &product : std::as_const(products)) {
        const FloorStock stock = byProduct.value(product.id);
        bool known = stock.costedPieces > 0;
        // The average over the costed pieces, rounded to a whole cent.
        qint64 cost = known ? qRound64(double(stock.cost) / stock.costedPieces) : 0;
        if (!known) {
            const auto bill = bills.value(product.id);
            // A product with neither costed lots nor a bill has no known cost, which is different
            // from a cost of 0.
            known = !bill.isEmpty();
            for (const auto &[partId, quantity] : bill) {
                const auto sums = partCosts.value(partId);
                // One part without a costed lot makes the whole cost unknown. The sum then holds
                // the other parts' share only and is not shown.
                known = known && sums.first > 0;
                if (sums.first > 0)
                    cost += qRound64(double(quantity) * sums.second / sums.first);
            }
        }
        const QString name = product.name.isEmpty() ? product.id : product.name;
        row(product, QString(), name, product.retail, known, cost);
        for (const QStringList &variant : variants.value(product.id)) {
            const FloorStock own = byKey.value(product.id + QChar(0x1F) + variant.at(0));
            const bool ownCost = own.costedPieces > 0;
            // A variant without a price of its own is sold at the product's, and one without
            // costed lots falls back on the product's cost, if that is known.
            row(product, variant.at(0), name + QStringLiteral(", ") + variant.at(1),
                variant.at(2).isEmpty() ? product.retail : variant.at(2), ownCost || known,
                ownCost ? qRound64(double(own.cost) / own.costedPieces) : cost);
        }
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("rows"), rows}});
}

// The value of the finished stock at cost and at retail, one row for each product and variant that
// has pieces. Both figures and the totals are whole cents until they are written.
QHttpServerResponse productStockValue()
{
    QSqlQuery query(QSqlDatabase::database());
    QHash<QString, QPair<QString, QString>> products, variants; // name, retail price
    QMap<QString, FloorStock> byKey;
    QHash<QString, FloorStock> byProduct;
    if (!eachRow(query, QStringLiteral("SELECT ID, Name, RetailPrice FROM VL_Products"),
                 [&](const QSqlQuery &row) {
                     products.insert(row.value(0).toString(), {row.value(1).toString(), row.value(2).toString()});
                 })
        || !eachRow(query, QStringLiteral("SELECT ID, Attributes, RetailPrice FROM VL_ProductVariants"),
                    [&](const QSqlQuery &row) {
                        variants.insert(row.value(0).toString(), {row.value(1).toString(), row.value(2).toString()});
                    })
        || !productStockSums(query, byKey, byProduct))
        return fail(query.lastError().text());
    QJsonArray rows;
    qint64 pieces = 0, cost = 0, retail = 0;
    // The map is ordered by key, so the rows come by product ID, with the lots that have no
    // variant ahead of those that have one.
    for (auto entry = byKey.cbegin(); entry != byKey.cend(); ++entry) {
        // Entries without pieces add neither a row nor anything to the totals.
        if (entry->pieces <= 0)
            continue;
        // Undoes the key built in productStockSums: one piece for a product alone, two when a
        // variant follows.
        const QStringList key = entry.key().split(QChar(0x1F));
        const auto product = products.value(key.at(0));
        const auto variant = key.size() > 1 ? variants.value(key.at(1)) : QPair<QString, QString>();
        // The variant's own price goes before the product's. If neither reads as a number the row
        // shows no retail value and adds nothing to that total.
        const qint64 price = centsOf(variant.second.isEmpty() ? product.second : variant.second);
        pieces += entry->pieces;
        cost += entry->cost;
        retail += price >= 0 ? price * entry->pieces : 0;
        rows.append(QJsonObject{
            {QStringLiteral("productId"), key.at(0)},
            {QStringLiteral("variantId"), key.value(1)},
            {QStringLiteral("name"),
             variant.first.isEmpty() ? product.first : product.first + QStringLiteral(", ") + variant.first},
            {QStringLiteral("inStock"), entry->pieces},
            {QStringLiteral("free"), entry->free},
            {QStringLiteral("costValue"), centsText(entry->cost)},
            {QStringLiteral("costComplete"), entry->complete},
            {QStringLiteral("retailValue"), price >= 0 ? centsText(price * entry->pieces) : QString()},
        });
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("rows"), rows},
                                           {QStringLiteral("pieces"), pieces},
                                           {QStringLiteral("costValue"), centsText(cost)},
                                           {QStringLiteral("retailValue"), centsText(retail)}});
}

// Lists the parts with a reorder level against their stock, what is on order, what is being made
// and what is drafted. The parts and the sums are read separately and joined in code by part ID,
// so a part without any of them simply has 0 there.
QHttpServerResponse reorderList()
{
    QSqlQuery query(QSqlDatabase::database());
    // ID, name, number, unit, level, supplier (when it exists), its name, average cost, pack
    QList<QStringList> parts;
    // Thousandths by part ID. drafted comes from purchase orders with status Open, onOrder from
    // those with status Ordered.
    QHash<QString, qint64> drafted, stock, onOrder, made;
    // Read oldest first with a plain insert, so a later line replaces an earlier one and the last
    // cost paid remains.
    QHash<QString, QString> lastCosts;
    // Makes a visitor that adds column 1 to the hash under column 0. The visitor holds a reference
    // to the hash, which therefore has to outlive the read; here both belong to this function.
    const auto sum = [](QHash<QString, qint64> &into) {
        return [&into](const QSqlQuery &row) { into[row.value(0).toString()] += thousandths(row.value(1).toString()); };
    };
    // Used for the parts and for the lots, so that stock is read for the listed parts only. It
    // needs the alias P in both statements.
    const QString levelled = QStringLiteral("P.ReorderLevel IS NOT NULL AND P.ReorderLevel <> ''");
    // The nine columns are later taken by position. The pack is that of the line for the part's
    // supplier unless it is blank or missing, and then the part's own.
    if (!eachRow(query,
                 QStringLiteral("SELECT P.PartID, P.Name, P.PartNumber, P.Unit, P.ReorderLevel, S.ID, S.Name, "
                                "P.AverageCost, COALESCE(NULLIF(L.PackQuantity, ''), P.PackQuantity) FROM VL_Parts P "
                                "LEFT JOIN VL_Suppliers S ON S.ID = P.SupplierID LEFT JOIN VL_PartSuppliers L ON "
                                "L.PartID = P.PartID AND L.SupplierID = P.SupplierID WHERE ")
                     + levelled,
                 [&](const QSqlQuery &row) {
                     QStringList part;
                     for (int column = 0; column < 9; ++column)
                         part.append(row.value(column).toString());
                     parts.append(part);
                 })
        || !eachRow(query,
                    QStringLiteral("SELECT L.PartID, L.Quantity FROM VL_PurchaseOrderLines L JOIN VL_PurchaseOrders O "
                                   "ON O.ID = L.OrderID WHERE O.Status = 'Open'"),
                    sum(drafted))
        || !eachRow(query,
                    QStringLiteral("SELECT PartID, UnitCost FROM VL_PurchaseOrderLines WHERE UnitCost <> '' ORDER BY "
                                   "DateAdded, ID"),
                    [&](const QSqlQuery &row) { lastCosts.insert(row.value(0).toString(), row.value(1).toString()); })
        || !eachRow(query,
                    QStringLiteral("SELECT I.PartID, I.Quantity FROM VL_PartInventory I WHERE I.PartID IN (SELECT "
                                   "P.PartID FROM VL_Parts P WHERE ")
                        + levelled + QLatin1Char(')'),
                    sum(stock))
        || !eachRow(query,
                    QStringLiteral("SELECT L.PartID, L.Quantity FROM VL_PurchaseOrderLines L JOIN VL_PurchaseOrders O "
                                   "ON O.ID = L.OrderID WHERE O.Status = 'Ordered'"),
                    sum(onOrder))
        || !eachRow(query, QStringLiteral("SELECT PartID, Quantity FROM VL_Assemblies WHERE Status <> 'Built'"),
                    sum(made)))
        return fail(query.lastError().text());
    QJsonArray rows;
    int below = 0;
    for (const QStringList &part : std::as_const(parts)) {
        const qint64 level = thousandths(part.at(4));
        // The statement lets through any text that is not empty; a level that is 0 or does not
        // read is dropped here.
        if (level <= 0)
            continue;
        const QString &id = part.at(0);
        // Compared with the whole quantity in stock; reservations are not read for this list.
        const qint64 under = qMax<qint64>(level - stock.value(id), 0);
        below += under > 0 ? 1 : 0;
        // What is on order and being made is taken off the shortfall, down to 0: with a level of
        // 10, 4 in stock, 3 on order and 1 being made, 2 are to be ordered. Drafted quantities are
        // shown but not taken off. Where no purchase line has a cost the part's average cost is
        // given.
        rows.append(QJsonObject{
            {QStringLiteral("partId"), id},
            {QStringLiteral("partName"), part.at(1)},
            {QStringLiteral("partNumber"), part.at(2)},
            {QStringLiteral("unit"), part.at(3)},
            {QStringLiteral("level"), decimalText(level)},
            {QStringLiteral("inStock"), decimalText(stock.value(id))},
            {QStringLiteral("below"), decimalText(under)},
            {QStringLiteral("onOrder"), decimalText(onOrder.value(id))},
            {QStringLiteral("beingMade"), decimalText(made.value(id))},
            {QStringLiteral("toOrder"), decimalText(qMax<qint64>(under - onOrder.value(id) - made.value(id), 0))},
            {QStringLiteral("drafted"), decimalText(drafted.value(id))},
            {QStringLiteral("supplierId"), part.at(5)},
            {QStringLiteral("supplierName"), part.at(6)},
            {QStringLiteral("lastCost"), lastCosts.value(id, part.at(7))},
            {QStringLiteral("packQuantity"), part.at(8)},
        });
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("parts"), rows}, {QStringLiteral("below"), below}});
}

// The reports of a year (?year=): the year's rows read once by their date, added up by month
// in a hash, sorted and written; names come from one read of the small tables they name.
QVariantList yearBounds(const QHttpServerRequest &request)
{
    const int year = QUrlQuery(request.url()).queryItemValue(QStringLiteral("year")).toInt();
    // A half-open span for "DateAdded >= ? AND DateAdded < ?": 2024 gives 2024-01-01 and
    // 2025-01-01. Dates written year first compare correctly as text, and a time after the last
    // day's date does not fall out. The padding to four digits keeps that comparison valid.
    return {QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'))};
}

// Takes the two digits after the year: "2024-03-15" gives 3. Anything that is no month gives 0,
// which callers must test before they use month - 1 as an index.
int monthOf(const QString &date)
{
    const int month = QStringView(date).mid(5, 2).toInt();
    return month >= 1 && month <= 12 ? month : 0;
}

// The parameter is a reference to an array of exactly twelve, so an array of another size does not
// compile. The formatter is passed in: pieces, cents and thousandths are written differently.
QJsonArray monthTexts(const qint64 (&values)[12], const std::function<QString(qint64)> &text)
{
    QJsonArray texts;
    for (const qint64 value : values)
        texts.append(text(value));
    return texts;
}

// GET /api/product-sales?year=: the year's shipment lines less its return lines, by product
// and variant, month by month, in pieces and cents; most money first.
QHttpServerResponse productSales(const QHttpServerRequest &request)
{
    const QVariantList bounds = yearBounds(request);
    QSqlQuery query(QSqlDatabase::database());
    QHash<QString, QString> names;
    // One product and variant: pieces and cents by month, with January at index 0, and their sums
    // over the year. Returns are subtracted, so all of them can fall below zero.
    struct Sales
    {
        QString productId, name;
        qint64 quantities[12] = {}, cents[12] = {}, total = 0, amount = 0;
    };
    QHash<QString, Sales> sales;
    if (!eachRow(query, QStringLiteral("SELECT ID, Name FROM VL_Products"),
                 [&](const QSqlQuery &row) { names.insert(row.value(0).toString(), row.value(1).toString()); }))
        return fail(query.lastError().text());
    // Both tables are read with the same statement; the sign makes a shipment add and a return
    // take away.
    for (const auto &[table, sign] :
         {std::pair{"VL_CustomerShipmentLines", 1}, std::pair{"VL_CustomerReturnLines", -1}}) {
        if (!run(query,
                 QStringLiteral("SELECT ProductID, Variant, Quantity, UnitPrice, DateAdded FROM %1 WHERE DateAdded >= "
                                "? AND DateAdded < ?")
                     .arg(QLatin1String(table)),
                 bounds))
            return fail(query.lastError().text());
        while (query.next()) {
            const int month = monthOf(query.value(4).toString());
            const qint64 quantity = query.value(2).toString().trimmed().toLongLong();
            // Lines without a usable month or a positive quantity are skipped. The quantity must
            // be positive because the direction comes from the sign alone.
            if (month == 0 || quantity <= 0)
                continue;
            const QString product = query.value(0).toString();
            const QString variant = query.value(1).toString();
            Sales &row = sales[product + QChar(0x1F) + variant];
            // A new entry has no product ID yet, which marks the first line for this key. The name
            // is then set once, with the ID in place of a product that has no row.
            if (row.productId.isEmpty()) {
                row.productId = product;
                row.name = names.value(product, product);
                if (!variant.isEmpty())
                    row.name += QStringLiteral(", ") + variant;
            }
            // A price that is missing or does not read counts as 0: the pieces still enter the
            // sums, the money does not.
            const qint64 cents = sign * quantity * qMax<qint64>(centsOf(query.value(3).toString()), 0);
            row.quantities[month - 1] += sign * quantity;
            row.cents[month - 1] += cents;
            row.total += sign * quantity;
            row.amount += cents;
        }
    }
    // Pointers into the hash, which spare copying the monthly arrays. They hold as long as sales
    // is not changed, so no line may be added after this point.
    QList<const Sales *> order;
    for (const Sales &row : std::as_const(sales))
        order.append(&row);
    // The largest amount first; products with the same amount follow by name without case.
    std::sort(order.begin(), order.end(), [](const Sales *a, const Sales *b) {
        return a->amount != b->amount ? a->amount > b->amount : a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    QJsonArray rows;
    qint64 pieces = 0, amount = 0;
    for (const Sales *row : std::as_const(order)) {
        pieces += row->total;
        amount += row->amount;
        rows.append(QJsonObject{{QStringLiteral("productId"), row->productId},
                                {QStringLiteral("name"), row->name},
                                {QStringLiteral("quantities"),
                                 monthTexts(row->quantities, [](qint64 n) { return QString::number(n); })},
                                {QStringLiteral("amounts"), monthTexts(row->cents, centsText)},
                                {QStringLiteral("total"), row->total},
                                {QStringLiteral("amount"), centsText(row->amount)}});
    }
    // The year is read back from the bounds, so it is the one the rows were actually selected by.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("rows"), rows},
                                           {QStringLiteral("year"), bounds.at(0).toString().left(4).toInt()},
                                           {QStringLiteral("pieces"), pieces},
                                           {QStringLiteral("amount"), centsText(amount)}});
}

// GET /api/machine-time?year=: the year's machine time with its machine joined, by machine:
// how often, the hours (hundredths) and their cost at the machine's rate; most hours first.
QHttpServerResponse machineTime(const QHttpServerRequest &request)
{
    const QVariantList bounds = yearBounds(request);
    QSqlQuery query(QSqlDatabase::database());
    // One machine's year. jobs counts its rows, and the three kinds of time are in hundredths of
    // an hour.
    struct Machine
    {
        QString id, name, model, rate;
        int jobs = 0;
        qint64 setup = 0, runs = 0, teardown = 0;
    };
    QHash<QString, Machine> machines;
    // The left join keeps the time of a machine that no longer exists: it is listed by its ID,
    // with no name and no cost.
    if (!run(query,
             QStringLiteral("SELECT J.MachineID, J.SetupHours, J.RunHours, J.TeardownHours, M.Name, M.Model, "
                            "M.HourlyRate FROM VL_JobMachines J LEFT JOIN VL_Machines M ON M.ID = J.MachineID WHERE "
                            "J.DateAdded >= ? AND J.DateAdded < ?"),
             bounds))
        return fail(query.lastError().text());
    while (query.next()) {
        Machine &machine = machines[query.value(0).toString()];
        // Counts the row and at the same time tells whether it is the first, when the machine's
        // details are copied from the joined columns.
        if (machine.jobs++ == 0) {
            machine.id = query.value(0).toString();
            machine.name = query.value(4).toString();
            machine.model = query.value(5).toString();
            machine.rate = query.value(6).toString();
        }
        machine.setup += hundredthsOf(query.value(1).toString());
        machine.runs += hundredthsOf(query.value(2).toString());
        machine.teardown += hundredthsOf(query.value(3).toString());
    }
    QList<const Machine *> order;
    for (const Machine &machine : std::as_const(machines))
        order.append(&machine);
    const auto total = [](const Machine *m) { return m->setup + m->runs + m->teardown; };
    // Most hours first. With equal hours the name decides, or the ID for a machine without a name.
    std::sort(order.begin(), order.end(), [&total](const Machine *a, const Machine *b) {
        return total(a) != total(b) ? total(a) > total(b)
                                    : (a->name.isEmpty() ? a->id : a->name)
                                              .compare(b->name.isEmpty() ? b->id : b->name, Qt::CaseInsensitive)
                                          < 0;
    });
    const auto hours = [](qint64 hundredths) {
        return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    };
    QJsonArray rows;
    qint64 allHours = 0, allCents = 0;
    for (const Machine *machine : std::as_const(order)) {
        const qint64 rate = centsOf(machine->rate);
        // Hours and rate are both in hundredths, so the product is divided by 100, with 50 added
        // to round half up: 150 times 1250 gives 1875 cents. It is worked out once on the year's
        // total, so rounding happens once for a machine. -1 marks a machine without a rate.
        const qint64 cents = rate >= 0 ? (total(machine) * rate + 50) / 100 : -1;
        allHours += total(machine);
        // A machine without a rate adds its hours to the total but no cost.
        allCents += qMax<qint64>(cents, 0);
        rows.append(QJsonObject{{QStringLiteral("machineId"), machine->id},
                                {QStringLiteral("machineName"), machine->name},
                                {QStringLiteral("model"), machine->model},
                                {QStringLiteral("jobs"), machine->jobs},
                                {QStringLiteral("setup"), hours(machine->setup)},
                                {QStringLiteral("run"), hours(machine->runs)},
                                {QStringLiteral("teardown"), hours(machine->teardown)},
                                {QStringLiteral("total"), hours(total(machine))},
                                {QStringLiteral("cost"), cents >= 0 ? centsText(cents) : QString()}});
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("year"), bounds.at(0).toString().left(4).toInt()},
                                           {QStringLiteral("rows"), rows},
                                           {QStringLiteral("totalHours"), hours(allHours)},
                                           {QStringLiteral("totalCost"), centsText(allCents)}});
}

// GET /api/waste-report?year=: the year's waste entries by waste type and the machine model
// it was made on, month by month. An assembly's entry of a type its job has an entry of
// counts as the job's; an assembly's model is the one of its machines' models its type names,
// when exactly one does. Reads: the year's entries, the jobs' entries, the assemblies of those
// jobs, the models of the year's assemblies' machines, and the waste types.
QHttpServerResponse wasteReport(const QHttpServerRequest &request)
{
    const QVariantList bounds = yearBounds(request);
    QSqlQuery query(QSqlDatabase::database());
    struct Type
    {
        QString name, unit;
        QStringList models; // lower case
    };
    QHash<QString, Type> types;
    // Which waste types each job has an entry of, from all years and not just the one asked for.
    // Together with jobOf it decides below whether an assembly's entry is already covered by its
    // job.
    QHash<QString, QSet<QString>> typesOfJob;
    QHash<QString, QString> jobOf;
    QHash<QString, QStringList> modelsOf;
    const bool read =
        eachRow(query, QStringLiteral("SELECT ID, Name, Unit, MachineModels, MachineModel FROM VL_WasteTypes"),
                [&](const QSqlQuery &row) {
                    // The list in MachineModels is used whenever it is not NULL, even if it is
                    // empty; otherwise the single MachineModel is taken. The list has one model a
                    // line.
                    const QString models = row.value(3).isNull() ? row.value(4).toString() : row.value(3).toString();
                    types.insert(row.value(0).toString(),
                                 Type{row.value(1).toString(), row.value(2).toString(),
                                      models.toLower().split(QLatin1Char('\n'), Qt::SkipEmptyParts)});
                })
        && eachRow(query, QStringLiteral("SELECT OwnerID, WasteTypeID FROM VL_JobWaste WHERE OwnerTable = 'jobs'"),
                   [&](const QSqlQuery &row) { typesOfJob[row.value(0).toString()].insert(row.value(1).toString()); })
        && eachRow(query,
                   QStringLiteral("SELECT ID, JobID FROM VL_Assemblies WHERE JobID IN (SELECT OwnerID FROM "
                                  "VL_JobWaste WHERE OwnerTable = 'jobs')"),
                   [&](const QSqlQuery &row) { jobOf.insert(row.value(0).toString(), row.value(1).toString()); });
    if (!read)
        return fail(query.lastError().text());
    // DISTINCT makes a machine count once for an assembly even when it has several rows there. The
    // bounds limit the read to assemblies that have waste in the year.
    if (!run(query,
             QStringLiteral("SELECT D.OwnerID, M.Model FROM (SELECT DISTINCT J.OwnerID, J.MachineID FROM "
                            "VL_JobMachines J WHERE J.OwnerTable = 'assemblies' AND J.OwnerID IN (SELECT DISTINCT "
                            "OwnerID FROM VL_JobWaste WHERE OwnerTable = 'assemblies' AND DateAdded >= ? AND "
                            "DateAdded < ?)) D JOIN VL_Machines M ON M.ID = D.MachineID"),
             bounds))
        return fail(query.lastError().text());
    while (query.next())
        modelsOf[query.value(0).toString()].append(query.value(1).toString().trimmed());
    struct Waste
    {
        QString typeId, model;
        qint64 quantities[12] = {}, cents[12] = {};
    };
    QHash<QString, Waste> sums;
    if (!run(query,
             QStringLiteral("SELECT WasteTypeID, Quantity, Cost, DateAdded, OwnerTable, OwnerID FROM VL_JobWaste WHERE "
                            "DateAdded >= ? AND DateAdded < ?"),
             bounds))
        return fail(query.lastError().text());
    while (query.next()) {
        const int month = monthOf(query.value(3).toString());
        const QString typeId = query.value(0).toString();
        // An entry whose date names no month has no column to go into and is left out of the
        // totals too.
        if (month == 0)
            continue;
        // Stays empty for entries that do not belong to an assembly.
        QString model;
        if (query.value(4).toString() == QLatin1String("assemblies")) {
            const QString assembly = query.value(5).toString();
            const auto job = jobOf.constFind(assembly);
            // The job's own entry of this type stands for its assemblies, so adding theirs would
            // count the same waste twice.
            if (job != jobOf.cend() && typesOfJob.value(job.value()).contains(typeId))
                continue;
            const QStringList typeModels = types.value(typeId).models;
            int fitting = 0;
            for (const QString &candidate : modelsOf.value(assembly)) {
                if (typeModels.contains(candidate.toLower())) {
                    model = candidate;
                    ++fitting;
                }
            }
            // With no match or more than one it cannot be said which model the waste belongs to,
            // so the entry goes into the row without a model.
            if (fitting != 1)
                model.clear();
        }
        // Models that differ in case alone share a row, since the key holds the lower-case form;
        // the spelling shown is that of the last entry added.
        Waste &sum = sums[typeId + QChar(0x1F) + model.toLower()];
        sum.typeId = typeId;
        sum.model = model;
        // Quantities are in thousandths and costs in cents; a cost that is missing or does not
        // read adds 0, while the quantity still counts.
        sum.quantities[month - 1] += thousandths(query.value(1).toString());
        sum.cents[month - 1] += qMax<qint64>(centsOf(query.value(2).toString()), 0);
    }
    QList<const Waste *> order;
    for (const Waste &sum : std::as_const(sums))
        order.append(&sum);
    // By model first, so the rows without one lead the list, then by the name of the waste type.
    std::sort(order.begin(), order.end(), [&types](const Waste *a, const Waste *b) {
        const int byModel = a->model.compare(b->model, Qt::CaseInsensitive);
        return byModel != 0 ? byModel < 0
                            : types.value(a->typeId).name.compare(types.value(b->typeId).name, Qt::CaseInsensitive) < 0;
    });
    QJsonArray rows;
    qint64 allCents = 0;
    for (const Waste *sum : std::as_const(order)) {
        qint64 quantity = 0, cents = 0;
        for (int month = 0; month < 12; ++month) {
            quantity += sum->quantities[month];
            cents += sum->cents[month];
        }
        allCents += cents;
        const Type type = types.value(sum->typeId);
        // A type that has no row any more is shown by its ID, with an empty unit.
        rows.append(QJsonObject{{QStringLiteral("wasteType"), type.name.isEmpty() ? sum->typeId : type.name},
                                {QStringLiteral("unit"), type.unit},
                                {QStringLiteral("machineModel"), sum->model},
                                {QStringLiteral("quantities"), monthTexts(sum->quantities, decimalText)},
                                {QStringLiteral("costs"), monthTexts(sum->cents, centsText)},
                                {QStringLiteral("total"), decimalText(quantity)},
                                {QStringLiteral("totalCost"), centsText(cents)}});
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("year"), bounds.at(0).toString().left(4).toInt()},
                                           {QStringLiteral("totalCost"), centsText(allCents)},
                                           {QStringLiteral("rows"), rows}});
}

// The stored hash "pbkdf2-sha256$<rounds>$<salt>$<key>" checked with libcrypto alone.
QHttpServerResponse login(const QHttpServerRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT PasswordHash FROM VL_Users WHERE UserName = ?"),
             {body.value(QStringLiteral("userName")).toString()}))
        return fail(query.lastError().text());
    // An unknown user gives no row and so an empty list, which the next test answers like a stored
    // text of another form.
    const QStringList pieces = query.next() ? query.value(0).toString().split(QLatin1Char('$')) : QStringList();
    if (pieces.size() != 4)
        return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
    const QByteArray password = body.value(QStringLiteral("password")).toString().toUtf8();
    const QByteArray salt = QByteArray::fromBase64(pieces.at(2).toLatin1());
    const QByteArray stored = QByteArray::fromBase64(pieces.at(3).toLatin1());
    // As long as the stored key, because its size tells PBKDF2 how many bytes to derive; the two
    // could not be compared otherwise.
    QByteArray key(stored.size(), '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), pieces.at(1).toInt(),
                      EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data()));
    if (key != stored)
        return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
    // Eight words of 32 bits from the system's generator make 32 bytes, written as 64 hex digits.
    // The token is handed out but not kept, as no route here asks for one.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    return QHttpServerResponse(QJsonObject{{QStringLiteral("token"), QString::fromLatin1(token)}});
}

// GET /api/purchase-order-lines?table=purchaseOrders&key=: the order's part lines with their
// part's name, number and unit, what is still to come in and the line's value (fixed-point),
// and the pack and price per unit at which the order's supplier sells each part.
QHttpServerResponse purchaseLines(const QHttpServerRequest &request)
{
    const QString orderId = QUrlQuery(request.url()).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    QSqlQuery query(QSqlDatabase::database());
    // The left join keeps a line whose part no longer exists, with empty name, number and unit.
    // Lines that buy a product are left out.
    if (!run(query,
             QStringLiteral("SELECT L.ID, L.PartID, L.Quantity, L.UnitCost, L.Received, L.Notes, L.DateAdded, "
                            "P.Name, P.PartNumber, P.Unit FROM VL_PurchaseOrderLines L LEFT JOIN VL_Parts P ON "
                            "P.PartID = L.PartID WHERE L.OrderID = ? AND (L.ProductID IS NULL OR L.ProductID = '') "
                            "ORDER BY L.DateAdded, L.ID"),
             {orderId}))
        return fail(query.lastError().text());
    QJsonArray lines;
    while (query.next()) {
        const QString quantity = query.value(2).toString();
        const QString unitCost = query.value(3).toString();
        // Ordered less received; it can be negative when more came in, which is written as 0
        // outstanding.
        const qint64 left = thousandths(quantity) - thousandths(query.value(4).toString());
        // Quantity in thousandths times cost in cents, rounded half up (whole cents here).
        const qint64 cents = (thousandths(quantity) * qRound64(unitCost.toDouble() * 100) + 500) / 1000;
        lines.append(QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                 {QStringLiteral("ownerTable"), QStringLiteral("purchaseOrders")},
                                 {QStringLiteral("ownerId"), orderId},
                                 {QStringLiteral("partId"), query.value(1).toString()},
                                 {QStringLiteral("quantity"), quantity},
                                 {QStringLiteral("unitCost"), unitCost},
                                 {QStringLiteral("received"), query.value(4).toString()},
                                 {QStringLiteral("notes"), query.value(5).toString()},
                                 {QStringLiteral("dateAdded"), query.value(6).toString()},
                                 {QStringLiteral("partName"), query.value(7).toString()},
                                 {QStringLiteral("partNumber"), query.value(8).toString()},
                                 {QStringLiteral("unit"), query.value(9).toString()},
                                 {QStringLiteral("outstanding"), decimalText(qMax<qint64>(left, 0))},
                                 {QStringLiteral("lineTotal"),
                                  QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'))}});
    }
    if (!run(query,
             QStringLiteral("SELECT S.PartID, S.PackQuantity, S.PackPrice FROM VL_PartSuppliers S JOIN "
                            "VL_PurchaseOrders O ON O.SupplierID = S.SupplierID WHERE O.ID = ?"),
             {orderId}))
        return fail(query.lastError().text());
    // Keyed by part ID, for all parts the order's supplier sells and not just those on the order.
    QJsonObject offers;
    while (query.next()) {
        const qint64 pack = thousandths(query.value(1).toString());
        const qint64 price = qRound64(query.value(2).toString().toDouble() * 100);
        // The price of one unit to three decimals: cents times 10000 over the pack in thousandths.
        // A pack of 10 at 12.50 gives 1250 * 10000 / 10000 = 1250, or "1.250"; further digits are
        // cut. Without a pack above 0 the price is empty, which also avoids dividing by zero.
        offers.insert(query.value(0).toString(),
                      QJsonObject{{QStringLiteral("pack"), query.value(1).toString()},
                                  {QStringLiteral("price"), pack > 0 ? decimalText(price * 10000 / pack) : QString()}});
    }
    return QHttpServerResponse(
        QJsonObject{{QStringLiteral("purchaseOrderLines"), lines}, {QStringLiteral("supplierOffers"), offers}});
}

// A file that cannot be opened gives an empty result, the same as an empty file; no error is
// reported from here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Sets up in the order in which things depend on each other: options, the database connection the
// handlers use, TLS, routes, and last the listening socket. What can fail before that ends the
// program with 1 and a line on stderr.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite file"), QStringLiteral("file"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("PEM certificate"),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM key"), QStringLiteral("file"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("port (0: any)"), QStringLiteral("port"),
                                        QStringLiteral("0"));
    const QCommandLineOption driverOption(QStringLiteral("driver"), QStringLiteral("Qt SQL driver"),
                                          QStringLiteral("driver"), QStringLiteral("QSQLITE"));
    const QCommandLineOption dbHostOption(QStringLiteral("db-host"), QStringLiteral("database host"),
                                          QStringLiteral("host"));
    const QCommandLineOption dbPortOption(QStringLiteral("db-port"), QStringLiteral("database port"),
                                          QStringLiteral("port"), QStringLiteral("5432"));
    const QCommandLineOption dbUserOption(QStringLiteral("db-user"), QStringLiteral("database user"),
                                          QStringLiteral("user"));
    parser.addOptions(
        {dbOption, certOption, keyOption, portOption, driverOption, dbHostOption, dbPortOption, dbUserOption});
    parser.addHelpOption();
    // Ends the program itself for --help and for options it does not know, so the values below
    // come from a valid command line.
    parser.process(app);

    // Added without a connection name, which makes it the default connection; that is the one
    // QSqlDatabase::database() returns in the handlers.
    QSqlDatabase db = QSqlDatabase::addDatabase(parser.value(driverOption));
    db.setDatabaseName(parser.value(dbOption));
    // SQLite needs the file name alone. For a server the rest is set before open, and the password
    // comes from the environment so that it does not show in the process list.
    if (parser.value(driverOption) != QLatin1String("QSQLITE")) {
        db.setHostName(parser.value(dbHostOption));
        db.setPort(parser.value(dbPortOption).toInt());
        db.setUserName(parser.value(dbUserOption));
        db.setPassword(qEnvironmentVariable("VELLART_BENCH_PG_PASSWORD"));
    }
    if (!db.open()) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    // The functions the schema's search triggers call on SQLite, the server's own: without them
    // no part could be deleted (nor any searched row written).
    QString functionsError;
    if (parser.value(driverOption) == QLatin1String("QSQLITE") && !AddSqliteCaseFold(db, functionsError)) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(functionsError));
        return 1;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromData(readFile(parser.value(certOption)), QSsl::Pem));
    // The key is read as RSA, so a PEM file with a key of another kind does not load here.
    tls.setPrivateKey(QSslKey(readFile(parser.value(keyOption)), QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    QHttpServer http;
    http.route(QStringLiteral("/api/health"), QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    });
    http.route(QStringLiteral("/api/parts"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return listParts(request); });
    http.route(QStringLiteral("/api/product-inventory"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return productStock(request); });
    http.route(QStringLiteral("/api/part-inventory"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return listLots(request); });
    http.route(QStringLiteral("/api/part-promotion/candidates"), QHttpServerRequest::Method::Get,
               [] { return promotionCandidates(); });
    http.route(QStringLiteral("/api/make-list"), QHttpServerRequest::Method::Get, [] { return makeList(); });
    http.route(QStringLiteral("/api/schedule"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return scheduleList(request); });
    http.route(QStringLiteral("/api/job-machines"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return jobMachineList(request); });
    http.route(QStringLiteral("/api/schedule/job"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return scheduleJob(request); });
    // The part of the path in place of <arg> is handed to the function as its text argument.
    http.route(QStringLiteral("/api/products/<arg>/make-needs"), QHttpServerRequest::Method::Get,
               [](const QString &product) { return makeNeeds(product); });
    http.route(QStringLiteral("/api/stock-count"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return stockCount(request); });
    http.route(QStringLiteral("/api/stock-places"), QHttpServerRequest::Method::Get, [] { return stockPlaces(); });
    http.route(QStringLiteral("/api/purchase-order-lines"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return purchaseLines(request); });
    // The fixed paths under /api/parts do not clash with the one that holds an ID: that one has a
    // further segment after the ID and takes GET, while these take POST.
    http.route(QStringLiteral("/api/parts/consequences"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) { return partConsequences(request); });
    http.route(QStringLiteral("/api/parts/delete-several"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) { return partDeleteSeveral(request); });
    http.route(QStringLiteral("/api/product-margins"), QHttpServerRequest::Method::Get,
               [] { return productMargins(); });
    http.route(QStringLiteral("/api/product-stock-value"), QHttpServerRequest::Method::Get,
               [] { return productStockValue(); });
    http.route(QStringLiteral("/api/reorder-list"), QHttpServerRequest::Method::Get, [] { return reorderList(); });
    http.route(QStringLiteral("/api/parts/<arg>/consequences"), QHttpServerRequest::Method::Get,
               [](const QString &id) { return partConsequencesOfOne(id); });
    http.route(QStringLiteral("/api/product-sales"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return productSales(request); });
    http.route(QStringLiteral("/api/machine-time"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return machineTime(request); });
    http.route(QStringLiteral("/api/waste-report"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return wasteReport(request); });
    http.route(QStringLiteral("/api/order-shortages"), QHttpServerRequest::Method::Get,
               [] { return orderShortages(); });
    http.route(QStringLiteral("/api/login"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) { return login(request); });

    // On the heap because the HTTP server takes it over in bind. Until then it belongs to main,
    // which is why the failing branch deletes it.
    auto *server = new QSslServer;
    server->setSslConfiguration(tls);
    // Listens on the local machine only. With the default port 0 the system picks a free one.
    if (!server->listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(server->errorString()));
        delete server;
        return 1;
    }
    http.bind(server); // the HTTP server owns it from here on
    // Asks the server for the port instead of printing the option, which may have been 0. It is
    // printed after bind, so a program that waits for the line can send requests at once.
    std::printf("listening on %u\n", unsigned(server->serverPort()));
    // Needed when the output goes to a pipe or file, where it would otherwise stay in the buffer
    // while the event loop runs.
    std::fflush(stdout);
    // The handlers run from this event loop in the main thread, one after another, which is why
    // they can share one database connection.
    return app.exec();
}
