/*
 * Builds the sheet people count stock from, and posts what they counted. The sheet merges part
 * lots and product lots that match a search into rows sorted by name, along with the number of all
 * matches. Posting runs in one transaction: each entry is looked up as a part lot, then as a
 * product lot, checked against the units and the reserved amount, and written only where the count
 * differs from the books. The helpers share a PostState, through which they tally results and set
 * the error text. Product lots are searched in SQL where ASCII rules suffice, and in C++
 * otherwise.
 */
#include "server/stock/stockcounts.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/keptanswerkeys.h"
#include "server/db/recordaccess.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/tableversions.h"
#include "server/db/transaction.h"
#include "server/stock/lotfields.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Decimals a part's count is parsed and formatted with. It has to stay 3, because the parsed
// number is compared directly with QuantityThousandths: 2.5 is 2500 on both sides.
constexpr int CountQuantityScale = 3;
// History notes keep this many characters; the count's own words come first.
constexpr int HistoryNoteLimit = 500;
// Its 13 characters count towards HistoryNoteLimit, so a person's own note may have 487.
const QString NotePrefix = QStringLiteral("Stock count: ");
const QString AdjustedKind = QStringLiteral("adjusted");

// The location tells apart several lots of the same part or product in messages; a lot without one
// is named by its label alone.
QString lotLabel(const QString &label, const QString &location)
{
    return location.isEmpty() ? label : QStringLiteral("%1 at %2").arg(label, location);
}

// The "(product)" ending keeps a product apart from a part of the same name in sheet rows and
// messages.
QString countedProductLabel(const QString &name, const QString &variant)
{
    return variant.isEmpty() ? QStringLiteral("%1 (product)").arg(name)
                             : QStringLiteral("%1, %2 (product)").arg(name, variant);
}

QString reservedRefusal(const QString &label, const QString &reserved)
{
    return QStringLiteral("%1: %2 of it are reserved, so fewer than that cannot be counted. Release what is "
                          "reserved first, or count again.")
        .arg(label, reserved);
}

// The trimmed count as a quantity, or the refusal for people.
bool readCounted(const QString &label, const QString &counted, QString &error)
{
    // This only checks the text and words the refusal; the caller converts the same text
    // afterwards and relies on this check having passed.
    QString why;
    if (CheckQuantityText(counted, why))
        return true;
    error = QStringLiteral("%1: \"%2\" is no amount. %3").arg(label, counted, why);
    return false;
}

// What the two count functions need from PostStockCount. All members are references, some to its
// local variables, so a PostState must not outlive that call.
struct PostState
{
    IDatabaseConnection &db;
    const QString &note;
    const QString &userName;
    const QString &time;
    StockCountResult &result;
    QString &error;
};

// Puts one part lot right and returns a StockCountPost value, with state.error set unless it is
// Done. The lot is taken by value because its quantity is changed here before it is handed to
// ChangeStock.
int countPartLot(PostState &state, CDBRecord_PartInventory lot, const QString &counted)
{
    CDBRecord_Part part;
    QString readError;
    const int found = CDBAccess_Parts::Get(state.db, lot.PartID, part, readError);
    if (found == DBResult::Error) {
        state.error = readError;
        return StockCountPost::Failed;
    }
    // A part that is not found does not stop the count: the label falls back to the part's ID and
    // the whole units rule is not applied. Only a failed read ends the post.
    const bool partFound = found == DBResult::Done;
    const QString name = NameOrId(partFound ? part.Name : QString(), lot.PartID);
    const QString label = lotLabel(name, lot.LocationText());

    if (!readCounted(label, counted, state.error))
        return StockCountPost::Refused;
    if (partFound && part.WholeUnits && !IsWholeNumberText(counted)) {
        state.error = QStringLiteral("%1: it is counted in whole units, so %2 cannot be there.").arg(label, counted);
        return StockCountPost::Refused;
    }
    // Counted before the comparison with the books, so lots that agree are in the tally too. The
    // tally is not taken back on a later refusal, so the result describes the stock only when the
    // post ends with Done.
    ++state.result.Counted;

    qint64 countedValue = 0;
    // The return value can be ignored because readCounted has already accepted this text.
    ParseFixedDecimal(counted, CountQuantityScale, countedValue);
    // Compared as integers, so "5" and "5.000" are the same count. A lot that agrees is left
    // alone: nothing is written and no difference is listed.
    if (countedValue == QuantityThousandths(lot.Quantity))
        return StockCountPost::Done;
    // A count equal to the reserved amount passes: with 2.000 reserved, 2 is accepted and 1.999 is
    // refused.
    if (countedValue < QuantityThousandths(lot.Reserved)) {
        state.error = reservedRefusal(label, lot.ReservedQuantity());
        return StockCountPost::Refused;
    }
    // Kept before the quantity is overwritten, since the difference line shows both, as in "Bolt
    // at A1: 10.000 -> 8.500".
    const QString before = lot.Quantity;
    lot.Quantity = FormatFixedDecimal(countedValue, CountQuantityScale);
    QString writeError;
    const int written = CDBAccess_PartInventory::ChangeStock(state.db, lot, AdjustedKind, state.userName, state.note,
                                                             state.time, writeError);
    // A refusal carries a reason the person can act on, so it stays a refusal; every other result
    // than Done is a failure of the write. Either one makes PostStockCount leave without
    // committing.
    if (written == StockWrite::Refused) {
        state.error = QStringLiteral("%1: %2").arg(label, writeError);
        return StockCountPost::Refused;
    }
    if (written != StockWrite::Done) {
        state.error = QStringLiteral("putting %1 right: %2").arg(label, writeError);
        return StockCountPost::Failed;
    }
    state.result.Differences.append(QStringLiteral("%1: %2 -> %3").arg(label, before, lot.Quantity));
    return StockCountPost::Done;
}

// The counterpart of countPartLot for product lots, with the same order of checks, but quantities
// are plain integers and every count must be whole, without asking the product.
int countProductLot(PostState &state, CDBRecord_ProductInventory lot, const QString &counted)
{
    // A name that cannot be read is no reason to refuse the count: the ID stands in.
    const CDBQueryResult named =
        state.db.Exec(QStringLiteral("SELECT Name FROM VL_Products WHERE ID = ?"), {lot.ProductID});
    QString name = named.Ok ? named.Value(0, 0).toString() : QString();
    if (name.isEmpty())
        name = lot.ProductID;
    const QString label = lotLabel(countedProductLabel(name, lot.Variant), lot.LocationText());

    if (!readCounted(label, counted, state.error))
        return StockCountPost::Refused;
    // Whole text may still have a decimal point, so only what stands before it is converted below:
    // "12.000" gives 12, whereas toInt on the full text would fail and give 0.
    if (!IsWholeNumberText(counted)) {
        state.error = QStringLiteral("%1: products are counted, so %2 cannot be there.").arg(label, counted);
        return StockCountPost::Refused;
    }
    ++state.result.Counted;

    // At most 6 integer digits, so the whole part fits an int.
    const int pieces = counted.section(QLatin1Char('.'), 0, 0).toInt();
    if (pieces == lot.Quantity)
        return StockCountPost::Done;
    // Must come before the write, and lets a count equal to the reserved pieces through: with 4
    // reserved, 4 passes and 3 is refused.
    if (pieces < lot.Reserved) {
        state.error = reservedRefusal(label, QString::number(lot.Reserved));
        return StockCountPost::Refused;
    }
    const int before = lot.Quantity;
    lot.Quantity = pieces;
    QString writeError;
    const int written = CDBAccess_ProductInventory::UpdateLot(state.db, lot, AdjustedKind, state.userName, state.note,
                                                              state.time, writeError);
    // UpdateLot reports a refusal as CheckedWrite::Refused and success as DBResult::Done, so the
    // refusal is tested first, before everything that is not Done is taken as a failure.
    if (written == CheckedWrite::Refused) {
        state.error = QStringLiteral("%1: %2").arg(label, writeError);
        return StockCountPost::Refused;
    }
    if (written != DBResult::Done) {
        state.error = QStringLiteral("putting %1 right: %2").arg(label, writeError);
        return StockCountPost::Failed;
    }
    state.result.Differences.append(
        QStringLiteral("%1: %2 -> %3").arg(label, QString::number(before), QString::number(pieces)));
    return StockCountPost::Done;
}

// Whether a product lot's sheet texts hold every word, case blind as people read them.
bool SheetTextMatches(const QString &name, const QString &number, const CDBRecord_ProductInventory &lot,
                      const QStringList &words)
{
    // The line break keeps a word from matching across two texts: the name "AB" followed by the
    // number "CD" does not hold "BC". The texts listed here must stay the same as those in the SQL
    // conditions of ListProductLotsToCount, or the two ways of matching would disagree.
    const QString text = QStringList{name, number, lot.Variant, lot.LocationText(), lot.Notes}.join(QLatin1Char('\n'));
    // Each word may be found in a different text. Without words this is true, so an empty search
    // lists every lot.
    return std::all_of(words.cbegin(), words.cend(),
                       [&text](const QString &word) { return text.contains(word, Qt::CaseInsensitive); });
}

// Words of printable ASCII other than the blank and the slash: in texts of ASCII only, such a
// word is found case blind exactly where LIKE (with the texts' ASCII letters lowered) finds it,
// within one of the texts (it cannot meet the line breaks and " / " that join them).
bool PlainWords(const QStringList &words)
{
    // An empty list is plain, so an empty search takes the database path.
    for (const QString &word : words) {
        for (const QChar c : word) {
            if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == QLatin1Char('/'))
                return false;
        }
    }
    return true;
}

// The pattern for "contains this word", to be used with ESCAPE '!'. LIKE's own wildcards and the
// escape character itself are escaped so they match literally: "50%_A" becomes "%50!%!_a%". The
// word is lowered because the PostgreSQL condition compares it with lowered text.
QString LikePattern(const QString &word)
{
    QString escaped;
    for (const QChar c : word.toLower()) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('!'));
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The product lots of the count sheet: the first limit of those matching every word, in the
// order they were added, appended to rows, and their number added to total. With plain words
// the database finds and counts the matches among the lots whose texts are all ASCII; the few
// others are read and matched here. Other words match every lot here.
bool ListProductLotsToCount(IDatabaseConnection &db, const QString &search, int limit, QList<StockCountRow> &rows,
                            unsigned int &total, QString &error)
{
    const auto &fields = CDBRecord_ProductInventory::Fields();
    const QString &table = fields.Table;
    // Each lot with its product's name (its ID when it has none), part number and variant text.
    // Joined, not looked up in subqueries: the texts are named several times in the conditions.
    QStringList lotColumns;
    // The prefix is needed because the joined tables share column names, such as ID, which would
    // be ambiguous without it.
    for (const QString &column : fields.Columns.split(QLatin1Char(',')))
        lotColumns.append(QStringLiteral("L.") + column.trimmed());
    // The joins are LEFT JOINs so that a lot whose product or variant row is gone still appears on
    // the sheet and can be counted. The three sheet columns come after the lot's own, and the code
    // below reads them by position.
    const QString sheetRows =
        QStringLiteral("SELECT %1, COALESCE(NULLIF(P.Name, ''), L.ProductID) AS SheetName, COALESCE(P.PartNumber, "
                       "'') AS SheetNumber, CASE WHEN COALESCE(L.VariantID, '') = '' THEN '' ELSE "
                       "COALESCE(V.Attributes, '') END AS SheetVariant FROM %2 L LEFT JOIN VL_Products P ON P.ID = "
                       "L.ProductID LEFT JOIN VL_ProductVariants V ON V.ID = L.VariantID")
            .arg(lotColumns.join(QStringLiteral(", ")), table);
    // The number of the lot's own columns, and so the index of SheetName; SheetNumber is at named
    // + 1 and SheetVariant at named + 2. Adding a column to sheetRows before these shifts every
    // read below.
    const int named = fields.SelectedCount();
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // ReadRow takes the lot's own columns from the front of the row; the variant text is then set
    // from the join, so no further query is needed for each lot.
    const auto readLot = [named](const CDBQueryResult &result, int row) {
        CDBRecord_ProductInventory lot = CDBRecord_ProductInventory::ReadRow(result, row);
        lot.Variant = result.Value(row, named + 2).toString();
        return lot;
    };
    const auto addLine = [&rows](const QString &name, const CDBRecord_ProductInventory &lot) {
        StockCountRow line;
        line.Name = name;
        line.IsProduct = true;
        line.ProductLot = lot;
        rows.append(line);
    };

    // Words with a blank-like character, a slash or anything beyond ASCII cannot be left to LIKE,
    // so all lots are read and matched here.
    if (!PlainWords(words)) {
        const CDBQueryResult lots =
            db.Exec(QStringLiteral("SELECT * FROM (%1) AS S ORDER BY S.DateAdded, S.ID").arg(sheetRows));
        if (!lots.Ok) {
            error = lots.Error;
            return false;
        }
        int matching = 0;
        for (int row = 0; row < lots.Rows.size(); ++row) {
            const CDBRecord_ProductInventory lot = readLot(lots, row);
            const QString name = lots.Value(row, named).toString();
            if (!SheetTextMatches(name, lots.Value(row, named + 1).toString(), lot, words))
                continue;
            // Every match is counted, but only the first limit of them become rows, so the loop
            // must run to the end even when the page is full.
            ++total;
            if (++matching <= limit)
                addLine(name, lot);
        }
        return true;
    }

    const bool postgres = db.DriverName() == QLatin1String("QPSQL");
    // COALESCE matters beyond tidiness: a NULL text would make the all ASCII test NULL, and its
    // negation too, so the lot would be neither matched by the database nor read here and would
    // vanish from the sheet.
    const QStringList texts = {QStringLiteral("COALESCE(S.SheetName, '')"),
                               QStringLiteral("S.SheetNumber"),
                               QStringLiteral("S.SheetVariant"),
                               QStringLiteral("COALESCE(S.Location1, '')"),
                               QStringLiteral("COALESCE(S.Location2, '')"),
                               QStringLiteral("COALESCE(S.Location3, '')"),
                               QStringLiteral("COALESCE(S.Location4, '')"),
                               QStringLiteral("COALESCE(S.Notes, '')")};
    QStringList ascii;
    // A text is all ASCII when it has as many bytes as characters: "Cafe" is 4 and 4, while "Café"
    // is 5 bytes in UTF-8 for 4 characters.
    for (const QString &text : texts)
        ascii.append(postgres ? QStringLiteral("octet_length(%1) = char_length(%1)").arg(text)
                              : QStringLiteral("length(CAST(%1 AS BLOB)) = length(%1)").arg(text));
    const QString allAscii = QLatin1Char('(') + ascii.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    QStringList groups;
    QVariantList binds;
    // One group for each word, joined by AND, and in it one alternative for each text, joined by
    // OR. The values are bound in the same order as the placeholders, 8 for each word, so two
    // words bind 16. A statement using these binds may contain the conditions only once.
    for (const QString &word : words) {
        QStringList alternatives;
        for (const QString &text : texts) {
            // PostgreSQL's LIKE keeps case, and its LOWER() follows the database's locale.
            alternatives.append(postgres ? QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
                                                          "'abcdefghijklmnopqrstuvwxyz') LIKE ? ESCAPE '!'")
                                               .arg(text)
                                         : QStringLiteral("%1 LIKE ? ESCAPE '!'").arg(text));
            binds.append(LikePattern(word));
        }
        groups.append(QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    const QString matches = groups.isEmpty() ? QStringLiteral("1 = 1") : groups.join(QStringLiteral(" AND "));

    // The matches are counted over every product lot: once per version of the lots and the
    // texts they show, not at every page.
    CKeptAnswer kept(db, KeptAnswerKey::Of(KeptAnswerKey::StockCountProducts, words),
                     {table, QStringLiteral("VL_Products"), QStringLiteral("VL_ProductVariants")});
    // An answer is used only when it is the pair stored below; anything else, such as nothing kept
    // yet, leads to a fresh count.
    const QVariantList known = kept.Kept().toList();
    qint64 matched = 0;
    qint64 others = 0;
    if (known.size() == 2) {
        matched = known.at(0).toLongLong();
        others = known.at(1).toLongLong();
    } else {
        // One pass gives both numbers: the all ASCII lots that match, and the lots that are not
        // all ASCII whether they match or not. SUM over no rows is NULL, hence the COALESCE to 0.
        const CDBQueryResult counted =
            db.Exec(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 AND %2 THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE "
                                   "WHEN %1 THEN 0 ELSE 1 END), 0) FROM (%3) AS S")
                        .arg(allAscii, matches, sheetRows),
                    binds);
        if (!counted.Ok) {
            error = counted.Error;
            return false;
        }
        matched = counted.Value(0, 0).toLongLong();
        others = counted.Value(0, 1).toLongLong();
        // The database cannot judge these lots, so their matches are found here and added to
        // matched. The number others itself stays as it is, because the page query needs it.
        if (others > 0) {
            const CDBQueryResult otherLots =
                db.Exec(QStringLiteral("SELECT * FROM (%1) AS S WHERE NOT %2").arg(sheetRows, allAscii));
            if (!otherLots.Ok) {
                error = otherLots.Error;
                return false;
            }
            for (int row = 0; row < otherLots.Rows.size(); ++row) {
                if (SheetTextMatches(otherLots.Value(row, named).toString(), otherLots.Value(row, named + 1).toString(),
                                     readLot(otherLots, row), words))
                    ++matched;
            }
        }
        // Stored in the order it is read above, matches first. The limit is no part of the key,
        // since neither number depends on it.
        kept.Keep(QVariantList{matched, others}, 64);
    }
    total += unsigned(matched);
    // The caller wants the number only, so no page is read.
    if (limit <= 0)
        return true;
    // The first limit matches are among the first limit + others rows that match or are not
    // all ASCII.
    const CDBQueryResult page =
        db.Exec(db.LimitQuery(QStringLiteral(
                                  "SELECT S.*, CASE WHEN %1 THEN 1 ELSE 0 END FROM (%2) AS S WHERE (%1 AND %3) OR "
                                  "NOT %1 ORDER BY S.DateAdded, S.ID")
                                  .arg(allAscii, sheetRows, matches),
                              int(qMin<qint64>(limit + others, std::numeric_limits<int>::max()))),
                binds);
    // With a limit of 50 and 3 lots that are not all ASCII, up to 53 rows are read; at most 3 can
    // be dropped below, so 50 matches remain if there are that many.
    if (!page.Ok) {
        error = page.Error;
        return false;
    }
    int matching = 0;
    for (int row = 0; row < page.Rows.size() && matching < limit; ++row) {
        const CDBRecord_ProductInventory lot = readLot(page, row);
        const QString name = page.Value(row, named).toString();
        // The column after the three sheet columns is 1 for an all ASCII lot, which the database
        // has already matched. Only a lot marked 0 came in unchecked and must be matched here.
        if (page.Value(row, named + 3).toInt() == 0
            && !SheetTextMatches(name, page.Value(row, named + 1).toString(), lot, words))
            continue;
        ++matching;
        addLine(name, lot);
    }
    return true;
}

} // namespace

QString StockCountRow::Label() const
{
    return IsProduct ? countedProductLabel(Name, ProductLot.Variant) : Name;
}

// Product rows also carry partName, unit and wholeUnits, so a reader can show both kinds through
// the same keys and tell them apart by "kind". Their quantities are sent as text.
QJsonObject StockCountRow::ToJson() const
{
    if (!IsProduct) {
        QJsonObject json = PartLot.ToJson();
        json.insert(QStringLiteral("kind"), QStringLiteral("part"));
        json.insert(QStringLiteral("partName"), Name);
        json.insert(QStringLiteral("unit"), Unit);
        json.insert(QStringLiteral("wholeUnits"), WholeUnits);
        return json;
    }
    QJsonObject json{
        {QStringLiteral("id"), ProductLot.ID},
        {QStringLiteral("kind"), QStringLiteral("product")},
        {QStringLiteral("productId"), ProductLot.ProductID},
        {QStringLiteral("productName"), Name},
        {QStringLiteral("variantId"), ProductLot.VariantID},
        {QStringLiteral("variant"), ProductLot.Variant},
        {QStringLiteral("partName"), Label()},
        {QStringLiteral("unit"), QString()},
        {QStringLiteral("wholeUnits"), true},
        {QStringLiteral("quantity"), QString::number(ProductLot.Quantity)},
        {QStringLiteral("reserved"), QString::number(ProductLot.Reserved)},
        {QStringLiteral("unitCost"), ProductLot.UnitCost},
        {QStringLiteral("notes"), ProductLot.Notes},
        {QStringLiteral("dateAdded"), ProductLot.DateAdded},
    };
    const QStringList locations = ProductLot.Locations();
    for (int index = 0; index < locations.size(); ++index)
        json.insert(LocationKey(index), locations.at(index));
    return json;
}

// Writes the row as text without building a QJsonObject. A member added to or changed in ToJson
// has to be changed here as well, or the two forms of a row would differ.
void StockCountRow::WriteJson(CJsonText &json) const
{
    // One member waiting to be sorted. The key is a view that owns no characters, so they must
    // outlive the list: they come from literals or from the static locationKeys below. When isFlag
    // is set, flag is written as a boolean and text is ignored.
    struct Member
    {
        QLatin1StringView key;
        QString text;
        bool flag = false;
        bool isFlag = false;
    };
    QList<Member> members;
    // Room for the largest product row, which has 14 fixed members and up to 4 locations.
    members.reserve(20);
    const auto text = [&members](const char *key, const QString &value) {
        members.append({QLatin1StringView(key), value});
    };
    if (!IsProduct) {
        for (const auto &[key, value] : PartLot.JsonMembers())
            members.append({key, value});
        text("kind", QStringLiteral("part"));
        text("partName", Name);
        text("unit", Unit);
        members.append({QLatin1StringView("wholeUnits"), QString(), WholeUnits, true});
    } else {
        text("id", ProductLot.ID);
        text("kind", QStringLiteral("product"));
        text("productId", ProductLot.ProductID);
        text("productName", Name);
        text("variantId", ProductLot.VariantID);
        text("variant", ProductLot.Variant);
        text("partName", Label());
        text("unit", QString());
        members.append({QLatin1StringView("wholeUnits"), QString(), true, true});
        text("quantity", QString::number(ProductLot.Quantity));
        text("reserved", QString::number(ProductLot.Reserved));
        text("unitCost", ProductLot.UnitCost);
        text("notes", ProductLot.Notes);
        text("dateAdded", ProductLot.DateAdded);
        // Made once and kept for the life of the program, since the members only point into these
        // byte arrays.
        static const QList<QByteArray> locationKeys = [] {
            QList<QByteArray> keys;
            for (int index = 0; index < 4; ++index)
                keys.append(LocationKey(index).toLatin1());
            return keys;
        }();
        const QStringList locations = ProductLot.Locations();
        for (int index = 0; index < locations.size() && index < locationKeys.size(); ++index)
            members.append({QLatin1StringView(locationKeys.at(index)), locations.at(index)});
    }
    // In key order, as a QJsonObject keeps them.
    std::sort(members.begin(), members.end(), [](const Member &a, const Member &b) { return a.key < b.key; });
    json.beginObject();
    for (const Member &member : std::as_const(members)) {
        json.key(member.key);
        if (member.isFlag)
            json.boolean(member.flag);
        else
            json.string(member.text);
    }
    json.endObject();
}

// One sentence for people, in the singular or plural as needed: "1 lot counted; the stock is as
// the books say." or "3 lots counted; 2 differed and were put right: ...", followed by the
// difference lines.
QString StockCountResult::SummaryText() const
{
    const QString counted =
        Counted == 1 ? QStringLiteral("1 lot counted") : QStringLiteral("%1 lots counted").arg(Counted);
    if (Differences.isEmpty())
        return QStringLiteral("%1; the stock is as the books say.").arg(counted);
    const bool one = Differences.size() == 1;
    const QString differed =
        one ? QStringLiteral("1 differed") : QStringLiteral("%1 differed").arg(QString::number(Differences.size()));
    return QStringLiteral("%1; %2 and %3 put right: %4.")
        .arg(counted, differed, one ? QStringLiteral("was") : QStringLiteral("were"),
             Differences.join(QStringLiteral("; ")));
}

// The number of changed lots is taken from the list of differences, which gets one line for each
// lot written, so the two cannot disagree.
QJsonObject StockCountResult::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("counted"), Counted},
        {QStringLiteral("changed"), int(Differences.size())},
        {QStringLiteral("differences"), QJsonArray::fromStringList(Differences)},
        {QStringLiteral("summary"), SummaryText()},
    };
}

QList<StockCountEntry> ReadStockCountEntries(const QJsonObject &body)
{
    // A count that is no text is no count, which the post refuses with the lot named.
    return ReadLotLines(body, &StockCountEntry::InventoryID, &StockCountEntry::Counted, QStringLiteral("counted"));
}

// Given the same members and key name as ReadStockCountEntries, so that the keys described are
// those that are read. A change to one call belongs in the other.
QList<QPair<QString, QString>> StockCountEntryKeys()
{
    return LotLinesKeys(&StockCountEntry::InventoryID, &StockCountEntry::Counted, QStringLiteral("counted"));
}

// The tables whose contents the sheet shows. A table newly read for the sheet must be added here
// too. The list is static, so the returned reference stays valid.
const QStringList &StockCountSheetTables()
{
    static const QStringList tables = {
        QStringLiteral("VL_PartInventory"), QStringLiteral("VL_Parts"),           QStringLiteral("VL_ProductInventory"),
        QStringLiteral("VL_Products"),      QStringLiteral("VL_ProductVariants"),
    };
    return tables;
}

// Part lots and product lots are fetched separately, each up to limit, then merged, sorted and cut
// to limit again. With a limit of 50, up to 100 rows are gathered and 50 kept, while total may say
// 400. On false, rows and total may be partly filled and are not to be used.
bool ListStockCountSheet(IDatabaseConnection &db, const QString &search, int limit, QList<StockCountRow> &rows,
                         unsigned int &total, QString &error, bool includeProducts)
{
    rows.clear();
    total = 0;
    QList<CDBRecord_PartInventory> partLots;
    int partTotal = 0;
    if (CDBAccess_PartInventory::Search(db, search, limit, partLots, partTotal, error) != DBResult::Done)
        return false;
    // The part total is signed; a negative one would turn into a huge number as unsigned, so it is
    // raised to 0 first.
    total = unsigned(qMax(partTotal, 0));

    // Only the parts of the page's lots are read.
    QStringList partIds;
    for (const CDBRecord_PartInventory &lot : partLots)
        partIds.append(lot.PartID);
    QHash<QString, QVariantList> partRow;
    // The IDs are asked for in batches, each with its own placeholders and values. Several lots of
    // one part share a single entry, as the hash is keyed by the part's ID.
    const bool partsRead = DBAccess::ForIdBatches(partIds, [&](const QString &marks, const QVariantList &values) {
        const CDBQueryResult parts = db.Exec(
            QStringLiteral("SELECT PartID, Name, Unit, WholeUnits FROM VL_Parts WHERE PartID IN (%1)").arg(marks),
            values);
        if (!parts.Ok) {
            error = parts.Error;
            return false;
        }
        for (const QVariantList &row : parts.Rows)
            partRow.insert(row.value(0).toString(), row);
        return true;
    });
    if (!partsRead)
        return false;

    for (const CDBRecord_PartInventory &lot : partLots) {
        StockCountRow line;
        line.PartLot = lot;
        // The ID stands in when the part's row is missing or its name is empty, so a line always
        // has something to be sorted and shown by.
        line.Name = lot.PartID;
        const auto found = partRow.constFind(lot.PartID);
        if (found != partRow.constEnd()) {
            const QString name = found->value(1).toString();
            if (!name.isEmpty())
                line.Name = name;
            line.Unit = found->value(2).toString();
            const QVariant whole = found->value(3);
            // A part with no value stored here is taken as counted in whole units; only a stored 0
            // makes it a measured one.
            line.WholeUnits = whole.isNull() || whole.toString().toLongLong() != 0;
        }
        rows.append(line);
    }

    if (includeProducts && !ListProductLotsToCount(db, search, limit, rows, total, error))
        return false;

    // Sorted by position, each row's place text made once: the rows are large to move and
    // their places costly to make at every comparison.
    QStringList places;
    places.reserve(rows.size());
    for (const StockCountRow &row : std::as_const(rows))
        places.append(row.IsProduct ? row.ProductLot.LocationText() : row.PartLot.LocationText());
    // Positions are sorted instead of rows. Each one indexes both rows and places, so neither list
    // may be reordered until the sort is over.
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    // By name without regard to case, then parts before products, then by place. The sort is
    // stable, so rows equal in all three keep the order their queries gave them.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const StockCountRow &rowA = rows.at(a);
        const StockCountRow &rowB = rows.at(b);
        const int byName = rowA.Name.compare(rowB.Name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        if (rowA.IsProduct != rowB.IsProduct)
            return !rowA.IsProduct;
        return places.at(a).compare(places.at(b), Qt::CaseInsensitive) < 0;
    });
    // Cut only after sorting, so that parts and products compete for the page by name. A limit of
    // 0 or less cuts nothing here.
    if (limit > 0 && qsizetype(order.size()) > limit)
        order.resize(size_t(limit));
    QList<StockCountRow> sorted;
    sorted.reserve(qsizetype(order.size()));
    // Moving is possible because each position occurs once, so no row is taken twice; the emptied
    // list is replaced right after.
    for (const qsizetype index : order)
        sorted.append(std::move(rows[index]));
    rows = std::move(sorted);
    return true;
}

// Tells whether at least one entry names a product lot, stopping at the first. The return value
// says only whether the reading worked; the answer is in has. An ID that is in neither table is
// passed over here and refused by PostStockCount.
bool StockCountHasProductLots(IDatabaseConnection &db, const QList<StockCountEntry> &entries, bool &has, QString &error)
{
    has = false;
    for (const StockCountEntry &entry : entries) {
        CDBRecord_PartInventory partLot;
        QString partError;
        if (CDBAccess_PartInventory::Get(db, entry.InventoryID, partLot, partError) == DBResult::Done)
            continue;
        CDBRecord_ProductInventory productLot;
        const int found = CDBAccess_ProductInventory::GetLot(db, entry.InventoryID, productLot, error);
        if (found == DBResult::Error)
            return false;
        if (found == DBResult::Done) {
            has = true;
            return true;
        }
    }
    return true;
}

// Any value other than Done and Refused counts as a failure, so an unexpected one is never
// reported as success.
Outcome stockCountOutcome(int result)
{
    switch (result) {
    case StockCountPost::Done:
        return Outcome::Done;
    case StockCountPost::Refused:
        return Outcome::Refused;
    default:
        return Outcome::Failed;
    }
}

// Returns a StockCountPost value; error is set for every one but Done. The time is the caller's
// and is passed on unchanged, so all lots of one count carry the same time in their history.
int PostStockCount(IDatabaseConnection &db, const QList<StockCountEntry> &entries, const QString &note,
                   const QString &userName, const QString &time, StockCountResult &result, QString &error)
{
    result = StockCountResult();
    if (entries.isEmpty()) {
        error = QStringLiteral("Nothing was counted: fill in what is there for at least one lot.");
        return StockCountPost::Refused;
    }
    const QString trimmedNote = note.trimmed();
    const QString historyNote = trimmedNote.isEmpty() ? QStringLiteral("Stock count") : NotePrefix + trimmedNote;
    // Measured with the prefix included and after trimming, since this joined text is what goes
    // into the history. The message names what is left for the person: 500 less 13, so 487.
    if (historyNote.size() > HistoryNoteLimit) {
        error = QStringLiteral("The note is too long; the limit is %1 characters.")
                    .arg(HistoryNoteLimit - NotePrefix.size());
        return StockCountPost::Refused;
    }

    // Every lot is put right, or (on any refusal or failure) none: leaving without Commit
    // rolls back.
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = transaction.Error();
        return StockCountPost::Failed;
    }
    PostState state{db, historyNote, userName, time, result, error};
    QSet<QString> seen;
    for (const StockCountEntry &entry : entries) {
        // A second entry for a lot would be compared with the quantity the first had just written,
        // so the last one would silently win and the lot would be tallied twice.
        if (seen.contains(entry.InventoryID)) {
            error = QStringLiteral("A lot is in the count twice.");
            return StockCountPost::Refused;
        }
        seen.insert(entry.InventoryID);

        // Trimmed once here; both count functions expect text without surrounding blanks and quote
        // it in their messages.
        const QString counted = entry.Counted.trimmed();
        CDBRecord_PartInventory partLot;
        QString readError;
        const int partFound = CDBAccess_PartInventory::Get(db, entry.InventoryID, partLot, readError);
        int counting = StockCountPost::Done;
        if (partFound == DBResult::Error) {
            error = readError;
            return StockCountPost::Failed;
        }
        // An entry does not say which kind of lot it names. The part lots are asked first, and the
        // product lots only when no part lot has the ID.
        if (partFound == DBResult::Done) {
            counting = countPartLot(state, partLot, counted);
        } else {
            CDBRecord_ProductInventory productLot;
            const int productFound = CDBAccess_ProductInventory::GetLot(db, entry.InventoryID, productLot, readError);
            if (productFound == DBResult::Error) {
                error = readError;
                return StockCountPost::Failed;
            }
            if (productFound != DBResult::Done) {
                error = QStringLiteral(
                    "A lot that was counted is not there any more. Load the list again and count again.");
                return StockCountPost::Refused;
            }
            counting = countProductLot(state, productLot, counted);
        }
        // The error text was set by the count function. Leaving here also undoes the lots already
        // written in this loop.
        if (counting != StockCountPost::Done)
            return counting;
    }
    // Nothing is final until this succeeds, so a failed commit is reported as a failure although
    // every lot was accepted.
    if (!transaction.Commit()) {
        error = transaction.Error();
        return StockCountPost::Failed;
    }
    return StockCountPost::Done;
}
