// Parts that are sold as they are become products, optionally with their stock.
#include "server/stock/promotion.h"

#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tableversions.h"
#include "server/db/writeunit.h"
#include "server/stock/making.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

const QString ProductsOwner = QStringLiteral("products");
constexpr qint64 OnePiece = 1000; // thousandths
constexpr int LastNumberLookedUp = 998;
constexpr int NumberTakenBlind = 999;

QString NewPromotionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int WholePieces(qint64 thousandths)
{
    return int(qBound(qint64(0), thousandths / OnePiece, qint64(MakingLimits::MaxPieces)));
}

bool IsExactlyOne(const QString &quantity)
{
    qint64 value = 0;
    return ParseFixedDecimal(quantity, 3, value) && value == OnePiece;
}

// The texts a trigram index may hold where folded text has c: c itself and every other
// character folding to c, as SQLite's LOWER leaves it (it lowers ASCII letters only: the
// Kelvin sign stays itself but folds to "k") and as VL_CaseFold lowers it (into two
// characters for some: a dotted capital I gives "i" and a combining dot).
struct CIndexedForms
{
    QHash<char16_t, QStringList> others;
    // The lowered forms that differ from their character's folding: where the index shows one,
    // the folded text may not. One character (the Kelvin sign under SQLite's LOWER) in unlike;
    // longer ones (a dotted capital I lowers to "i" and a combining dot, and folds to itself)
    // in longer.
    QSet<char16_t> unlike;
    QStringList longer;
};

const CIndexedForms &IndexedFormsTable()
{
    static const CIndexedForms table = [] {
        CIndexedForms made;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const QChar x{char16_t(u)};
            if (x.isSurrogate())
                continue;
            const QString folded(x.toCaseFolded());
            const QString lowered = u >= 'A' && u <= 'Z' ? QString(QChar(char16_t(u + 32))) : QString(x);
            for (const QString &form : {lowered, QString(x).toLower()}) {
                if (form == folded)
                    continue;
                if (!made.others[folded.at(0).unicode()].contains(form))
                    made.others[folded.at(0).unicode()].append(form);
                if (form.size() == 1)
                    made.unlike.insert(form.at(0).unicode());
                else if (!made.longer.contains(form))
                    made.longer.append(form);
            }
        }
        return made;
    }();
    return table;
}

QStringList IndexedForms(QChar c)
{
    return QStringList{QString(c)} + IndexedFormsTable().others.value(c.unicode());
}

QString QuotedPhrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// More forms of one trigram than this and it is left out of the query (which then keeps more).
constexpr int MaxTrigramForms = 64;

// One candidate row of "SELECT PartID, Name, PartNumber, Unit, WholeUnits ...".
PromotionCandidate CandidateOf(const QVariantList &row)
{
    PromotionCandidate candidate;
    candidate.ID = BindText(row.value(0).toString());
    candidate.Name = BindText(row.value(1).toString());
    candidate.PartNumber = BindText(row.value(2).toString());
    candidate.Unit = BindText(row.value(3).toString());
    const QVariant wholeUnits = row.value(4);
    candidate.WholeUnits = wholeUnits.isNull() || wholeUnits.toLongLong() != 0;
    return candidate;
}

// Whether a part fits a filter: one of its name, number and key does.
bool CandidateFits(const CPromotionFilter &pieces, const PromotionCandidate &candidate)
{
    return pieces.Matches(candidate.Name.toCaseFolded()) || pieces.Matches(candidate.PartNumber.toCaseFolded())
           || pieces.Matches(candidate.ID.toCaseFolded());
}

// The free stock of the rows answered, read for them alone.
bool AddFreeStock(IDatabaseConnection &db, QList<PromotionCandidate> &rows, QString &error)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const PromotionCandidate &candidate : rows)
        ids.append(candidate.ID);
    QHash<QString, qint64> free;
    const auto addLot = [&free](const QVariantList &lot) {
        const qint64 lotFree =
            QuantityThousandths(lot.value(1).toString()) - QuantityThousandths(lot.value(2).toString());
        if (lotFree > 0)
            free[lot.value(0).toString()] += lotFree;
        return true;
    };
    if (!ExecWithKeyList(db,
                         QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"),
                         ids, addLot, error))
        return false;
    for (PromotionCandidate &candidate : rows) {
        const qint64 partFree = free.value(candidate.ID, 0);
        candidate.Free = FormatFixedDecimal(partFree, 3);
        candidate.Pieces = candidate.WholeUnits ? WholePieces(partFree) : 0;
    }
    return true;
}

// The matches of a filter that no index bounds (a piece shorter than three characters, or any
// filter on PostgreSQL), counted and listed by the database: a row whose columns are all ASCII
// folds as LOWER does, so the pieces' LIKE conditions decide it there exactly; the few rows
// with any other character (or a NUL) are read and matched here, and the products among the
// matches taken off. The page then walks the list order and stops after as many rows as the
// answer holds and those that may still not fit (the other rows read and the products).
bool CountedFilteredCandidates(IDatabaseConnection &db, const CPromotionFilter &pieces, const QSet<QString> &products,
                               QList<PromotionCandidate> &rows, unsigned int &total, QString &error)
{
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("PartNumber"), QStringLiteral("PartID")};
    const bool postgres = db.DriverName() == QLatin1String("QPSQL");
    // A text with a character beyond ASCII has more bytes than characters (SQLite's length()
    // also ends at a NUL), which is cheaper to see than a pattern of every such character.
    QStringList others;
    for (const QString &column : columns)
        others.append((postgres ? QStringLiteral("octet_length(%1) <> char_length(%1)")
                                : QStringLiteral("length(CAST(%1 AS BLOB)) <> length(%1)"))
                          .arg(column));
    const QString other = QLatin1Char('(') + others.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    QVariantList binds;
    const QString ascii = QLatin1Char('(') + pieces.AsciiNarrowing(columns, !postgres, binds) + QLatin1Char(')');
    const auto fits = [&pieces](const PromotionCandidate &candidate) { return CandidateFits(pieces, candidate); };
    const QString candidates = QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits FROM VL_Parts WHERE ");
    qint64 matching = 0;
    QStringList otherKeys;
    const QString shortPiece = pieces.ShortPlainPiece();
    if (!shortPiece.isEmpty() && HasNamePieceCounts(db, QStringLiteral("VL_Parts"))) {
        // One short piece: the plain rows that hold it are counted by the parts' name piece
        // counts, which hold exactly the rows the ASCII condition fits, and the others are listed
        // beside them; no pass over the parts.
        matching = QueryInt(db,
                            QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)")
                                .arg(NameGramsTableName(QStringLiteral("VL_Parts"))),
                            {shortPiece}, error);
        if (matching < 0)
            return false;
        const CDBQueryResult listed =
            db.Exec(QStringLiteral("SELECT RowKey FROM %1").arg(NameOthersTableName(QStringLiteral("VL_Parts"))));
        if (!listed.Ok) {
            error = listed.Error;
            return false;
        }
        for (const QVariantList &row : listed.Rows)
            otherKeys.append(row.value(0).toString());
    } else {
        // SQLite: one pass over the parts gives the count of the plain rows that fit and the keys
        // of the others. PostgreSQL: the count on its own, which the trigram indexes of the
        // columns serve (LOWER of every row costs more than the pass), and the keys in a pass that
        // lowers nothing.
        const QString keys = postgres ? QStringLiteral("json_agg(PartID)") : QStringLiteral("json_group_array(PartID)");
        const CDBQueryResult pass =
            postgres ? db.Exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM VL_Parts WHERE %2 AND NOT %1), (SELECT %3 "
                                              "FROM VL_Parts WHERE %1)")
                                   .arg(other, ascii, keys),
                               binds)
                     : db.Exec(QStringLiteral("SELECT COUNT(*) FILTER (WHERE %2 AND NOT %1), %3 FILTER (WHERE %1) "
                                              "FROM VL_Parts")
                                   .arg(other, ascii, keys),
                               binds);
        if (!pass.Ok || pass.Rows.isEmpty()) {
            error = pass.Ok ? QStringLiteral("no count of the parts") : pass.Error;
            return false;
        }
        matching = pass.Value(0, 0).toLongLong();
        for (const QJsonValue key : QJsonDocument::fromJson(pass.Value(0, 1).toString().toUtf8()).array())
            otherKeys.append(key.toString());
    }
    const qsizetype otherRows = otherKeys.size();
    if (!ExecWithKeyList(
            db, candidates + QStringLiteral("PartID IN (%1)"), otherKeys,
            [&](const QVariantList &row) {
                const PromotionCandidate candidate = CandidateOf(row);
                matching += !products.contains(candidate.ID) && fits(candidate) ? 1 : 0;
                return true;
            },
            error))
        return false;
    otherKeys.clear();
    if (!ExecWithKeyList(
            db, candidates + QStringLiteral("PartID IN (%1) AND NOT ") + other, products.values(),
            [&](const QVariantList &row) {
                matching -= fits(CandidateOf(row)) ? 1 : 0;
                return true;
            },
            error))
        return false;
    QList<PromotionCandidate> kept;
    if (matching > 0) {
        const QString page =
            db.LimitQuery(candidates + QStringLiteral("%1 OR %2 ORDER BY LOWER(Name), Name, PartID").arg(ascii, other),
                          PromotionLimits::MaxCandidates + int(products.size() + otherRows));
        const auto visit = [&](const QVariantList &row) {
            PromotionCandidate candidate = CandidateOf(row);
            if (!products.contains(candidate.ID) && fits(candidate))
                kept.append(candidate);
            return kept.size() < PromotionLimits::MaxCandidates;
        };
        if (!db.ExecEach(page, binds, visit, error))
            return false;
    }
    rows = kept;
    total = unsigned(qMax<qint64>(matching, 0));
    return true;
}

// SQLite: the matches of a filter in one pass in the table's own order, which reads each page
// once (a walk in name order reads a page again for each row), the database passing over the
// rows no piece can fit; the first rows in list order are kept as they come, by the list's
// sort values compared as SQLite compares them (the bytes of their UTF-8 text; LOWER as the
// database gives it).
bool SqliteFilteredCandidates(IDatabaseConnection &db, const CPromotionFilter &pieces, const QSet<QString> &products,
                              QList<PromotionCandidate> &rows, unsigned int &total, QString &error)
{
    struct Ranked
    {
        QByteArray lowerName, name, id;
        PromotionCandidate candidate;
        bool operator<(const Ranked &other) const
        {
            return std::tie(lowerName, name, id) < std::tie(other.lowerName, other.name, other.id);
        }
    };
    std::vector<Ranked> first; // a heap whose top is the last in list order
    unsigned int matching = 0;
    const auto fits = [&pieces](const PromotionCandidate &candidate) { return CandidateFits(pieces, candidate); };
    bool ordered = false; // the rows come in list order: the first ones found are the answer
    const auto keep = [&](const QVariantList &row) {
        PromotionCandidate candidate = CandidateOf(row);
        if (products.contains(candidate.ID) || !fits(candidate))
            return true;
        Ranked ranked{row.value(5).toString().toUtf8(), candidate.Name.toUtf8(), candidate.ID.toUtf8(), candidate};
        if (first.size() < size_t(PromotionLimits::MaxCandidates)) {
            first.push_back(std::move(ranked));
            std::push_heap(first.begin(), first.end());
        } else if (ranked < first.front()) {
            std::pop_heap(first.begin(), first.end());
            first.back() = std::move(ranked);
            std::push_heap(first.begin(), first.end());
        }
        return !ordered || first.size() < size_t(PromotionLimits::MaxCandidates);
    };
    // Through the parts' trigram index when every piece has a run it can look up: the rows
    // where LOWER() of a column holds a plain piece all fit and are counted by the index
    // alone; the few others that may fit are matched here, and the products among the
    // matches taken off. Then the index gives its candidates in list order (while it keeps
    // it), and the walk stops at the last row the answer holds.
    const QStringList indexed{QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("PartNumber")};
    QString plain, others;
    QStringList runs;
    CSearchNarrowing narrowing;
    if (pieces.TrigramQueries(indexed, plain, others, runs)
        && SearchIndexNarrowing(db, QStringLiteral("VL_Parts"), indexed, CDBTable_Parts::ListOrder(), runs,
                                narrowing)) {
        const QString index = QStringLiteral("VL_Parts_Search");
        const QString candidates =
            QStringLiteral("SELECT P.PartID, P.Name, P.PartNumber, P.Unit, P.WholeUnits, LOWER(P.Name) "
                           "FROM %1 F JOIN %1Text T ON T.RowID = F.rowid JOIN VL_Parts P ON "
                           "P.PartID = T.RowKey WHERE %1 MATCH ?")
                .arg(index);
        qint64 count = 0;
        if (!plain.isEmpty()) {
            count = QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?").arg(index), {plain}, error);
            if (count < 0)
                return false;
        }
        if (!others.isEmpty()) {
            const QString rest = plain.isEmpty()
                                     ? others
                                     : QLatin1Char('(') + others + QStringLiteral(") NOT (") + plain + QLatin1Char(')');
            const auto countRest = [&](const QVariantList &row) {
                count += fits(CandidateOf(row)) ? 1 : 0;
                return true;
            };
            if (!db.ExecEach(candidates, {rest}, countRest, error))
                return false;
        }
        if (!ExecWithKeyList(
                db,
                QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits FROM VL_Parts WHERE PartID IN (%1)"),
                products.values(),
                [&](const QVariantList &row) {
                    count -= fits(CandidateOf(row)) ? 1 : 0;
                    return true;
                },
                error))
            return false;
        matching = unsigned(qMax<qint64>(count, 0));
        ordered = !narrowing.OrderedRows.isEmpty();
        const QString any = plain.isEmpty() ? others
                            : others.isEmpty()
                                ? plain
                                : QLatin1Char('(') + plain + QStringLiteral(") OR (") + others + QLatin1Char(')');
        if (!db.ExecEach(candidates + QStringLiteral(" ORDER BY F.rowid"), {any}, keep, error))
            return false;
    } else {
        return CountedFilteredCandidates(db, pieces, products, rows, total, error);
    }
    std::sort_heap(first.begin(), first.end());
    QList<PromotionCandidate> kept;
    kept.reserve(qsizetype(first.size()));
    for (const Ranked &ranked : first)
        kept.append(ranked.candidate);
    rows = kept;
    total = matching;
    return true;
}

} // namespace

CPromotionFilter::CPromotionFilter(const QString &filter)
{
    QSet<QString> seen;
    for (const QString &term : SplitIdList(filter)) {
        const QString piece = term.toCaseFolded();
        if (seen.contains(piece))
            continue;
        seen.insert(piece);
        pieces.push_back({piece, piece.contains(QLatin1Char('*')) || piece.contains(QLatin1Char('?'))});
    }
}

bool CPromotionFilter::Matches(const QString &folded) const
{
    if (pieces.empty())
        return true;
    for (const Piece &piece : pieces) {
        if (piece.pattern ? FitsGlob(piece.text, folded) : folded.contains(piece.text))
            return true;
    }
    return false;
}

QString CPromotionFilter::AsciiNarrowing(const QStringList &columns, bool caseBlindLike, QVariantList &binds) const
{
    QStringList conditions;
    for (const QString &column : columns) {
        // A folded piece with a character beyond ASCII fits no column of ASCII alone, so the
        // piece needs no LIKE.
        for (const Piece &piece : pieces) {
            bool ascii = true;
            QString like;
            for (const QChar c : piece.text) {
                ascii = ascii && c.unicode() < 0x80;
                if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
                    like.append(QLatin1Char('!')).append(c);
                else if (piece.pattern && c == QLatin1Char('*'))
                    like.append(QLatin1Char('%'));
                else if (piece.pattern && c == QLatin1Char('?'))
                    like.append(QLatin1Char('_'));
                else
                    like.append(c);
            }
            if (!ascii)
                continue;
            conditions.append(
                (caseBlindLike ? QStringLiteral("%1 LIKE ? ESCAPE '!'") : QStringLiteral("LOWER(%1) LIKE ? ESCAPE '!'"))
                    .arg(column));
            binds.append(piece.pattern ? like : QLatin1Char('%') + like + QLatin1Char('%'));
        }
    }
    return conditions.isEmpty() ? QStringLiteral("0 = 1") : conditions.join(QStringLiteral(" OR "));
}

bool CPromotionFilter::TrigramQueries(const QStringList &columns, QString &plain, QString &others,
                                      QStringList &runs) const
{
    const QString scope = QStringLiteral("{%1} : ").arg(columns.join(QLatin1Char(' ')));
    QStringList plainPieces, otherPieces;
    runs.clear();
    for (const Piece &piece : pieces) {
        QStringList pieceRuns;
        QString run;
        for (const QChar c : piece.text) {
            if (c.isNull() || c.isSurrogate())
                return false;
            if (piece.pattern && (c == QLatin1Char('*') || c == QLatin1Char('?'))) {
                pieceRuns.append(run);
                run.clear();
            } else {
                run.append(c);
            }
        }
        pieceRuns.append(run);
        // Each trigram of a run as any of its indexed forms; those with a form other than the
        // folded text itself apart, for a plain piece that LOWER() may not show as it is.
        QStringList all, unusual;
        for (const QString &text : pieceRuns) {
            if (text.size() < 3)
                continue;
            runs.append(text);
            for (qsizetype at = 0; at + 3 <= text.size(); ++at) {
                QStringList forms{QString()};
                for (qsizetype k = at; k < at + 3; ++k) {
                    QStringList longer;
                    for (const QString &start : forms) {
                        for (const QString &form : IndexedForms(text.at(k)))
                            longer.append(start + form);
                    }
                    forms = longer;
                }
                if (forms.size() > MaxTrigramForms)
                    continue;
                QStringList quoted;
                for (const QString &form : forms) {
                    quoted.append(QuotedPhrase(form));
                    if (form != text.mid(at, 3))
                        unusual.append(quoted.last());
                }
                all.append(QLatin1Char('(') + quoted.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
            }
        }
        if (all.isEmpty())
            return false;
        const QString every = QLatin1Char('(') + all.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        // "*run*" is a plain piece, and "run*" one the column starts with (the index's "^"):
        // both found by the index exactly where it shows the run as it is.
        QString core = piece.text;
        bool leading = false, trailing = false;
        while (piece.pattern && core.startsWith(QLatin1Char('*'))) {
            core.remove(0, 1);
            leading = true;
        }
        while (piece.pattern && core.endsWith(QLatin1Char('*'))) {
            core.chop(1);
            trailing = true;
        }
        const bool simple =
            !piece.pattern || (trailing && !core.contains(QLatin1Char('*')) && !core.contains(QLatin1Char('?')));
        bool exact = simple;
        for (const QChar c : core)
            exact = exact && !IndexedFormsTable().unlike.contains(c.unicode());
        // A longer form shows where the run holds it, or begins or ends with a part of it.
        for (const QString &form : IndexedFormsTable().longer) {
            for (qsizetype cut = 1; exact && cut < form.size(); ++cut)
                exact = !core.startsWith(form.mid(cut)) && !core.endsWith(form.left(cut));
            exact = exact && !core.contains(form) && !form.contains(core);
        }
        if (exact) {
            plainPieces.append((piece.pattern && !leading ? QStringLiteral("^") : QString()) + QuotedPhrase(core));
            if (!unusual.isEmpty())
                otherPieces.append(QLatin1Char('(') + every + QStringLiteral(" AND (")
                                   + unusual.join(QStringLiteral(" OR ")) + QStringLiteral("))"));
        } else {
            otherPieces.append(every);
        }
    }
    plain = plainPieces.isEmpty()
                ? QString()
                : scope + QLatin1Char('(') + plainPieces.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    others = otherPieces.isEmpty()
                 ? QString()
                 : scope + QLatin1Char('(') + otherPieces.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return true;
}

QString CPromotionFilter::ShortPlainPiece() const
{
    if (pieces.size() != 1 || pieces.front().pattern)
        return QString();
    const QString &text = pieces.front().text;
    if (text.isEmpty() || text.size() > 2)
        return QString();
    for (const QChar c : text) {
        if (c.isNull() || c.isSurrogate())
            return QString();
    }
    return text;
}

QString PromotionFilterRefusal(const QString &filter)
{
    // The length first: a filter too long to look at is refused without being split.
    if (filter.size() > PromotionLimits::MaxFilterCharacters
        || CPromotionFilter(filter).PieceCount() > PromotionLimits::MaxFilterPieces)
        return QStringLiteral("A filter can have at most %1 characters and %2 pieces.")
            .arg(PromotionLimits::MaxFilterCharacters)
            .arg(PromotionLimits::MaxFilterPieces);
    return QString();
}

QJsonObject PromotionCandidate::ToJson() const
{
    return QJsonObject{{QStringLiteral("id"), ID},
                       {QStringLiteral("name"), Name},
                       {QStringLiteral("partNumber"), PartNumber},
                       {QStringLiteral("unit"), Unit},
                       {QStringLiteral("wholeUnits"), WholeUnits},
                       {QStringLiteral("free"), Free},
                       {QStringLiteral("pieces"), Pieces}};
}

QString PromotionResult::Message() const
{
    QString message =
        VariantAttributes.isEmpty()
            ? QStringLiteral("%1 is now a product as well.").arg(ProductName)
            : QStringLiteral("%1 is now a product as well, with the variant %2.").arg(ProductName, VariantAttributes);
    if (Moved == 1)
        message += QStringLiteral(" 1 piece of its stock was moved into the product's stock.");
    else if (Moved > 1)
        message += QStringLiteral(" %1 pieces of its stock were moved into the product's stock.").arg(Moved);
    return message;
}

QString PromotionBatchResult::Message() const
{
    if (Results.isEmpty())
        return QStringLiteral("Nothing was made.");
    QString message;
    if (Results.size() == 1) {
        message = QStringLiteral("%1 is now a product as well.").arg(Results.first().ProductName);
    } else {
        QStringList names;
        for (const PromotionResult &result : Results)
            names.append(result.ProductName);
        message = QStringLiteral("%1 parts are now products as well: %2.")
                      .arg(Results.size())
                      .arg(names.join(QStringLiteral(", ")));
    }
    int moved = 0;
    for (const PromotionResult &result : Results)
        moved += result.Moved;
    if (moved == 1)
        message += QStringLiteral(" 1 piece of stock was moved into the products' stock.");
    else if (moved > 1)
        message += QStringLiteral(" %1 pieces of stock were moved into the products' stock.").arg(moved);
    if (!MeasuredParts.isEmpty())
        message += QStringLiteral(" The stock of %1 stays with the part: it is measured, not counted.")
                       .arg(MeasuredParts.join(QStringLiteral(", ")));
    return message;
}

bool CDBAccess_ProductInventory::PartsThatAreProducts(IDatabaseConnection &db, QSet<QString> &partIds, QString &error)
{
    partIds.clear();
    // The products of one part row are found in one pass over the rows grouped by product: a
    // count of the product's rows for each of its rows would take a product of thousands of
    // lines millions of steps.
    const CDBQueryResult result = db.Exec(QStringLiteral(
        "SELECT PP.PartID, PP.Quantity FROM VL_ProductParts PP JOIN VL_Products P ON P.ID = PP.ProductID WHERE "
        "PP.ProductID IN (SELECT X.ProductID FROM VL_ProductParts X GROUP BY X.ProductID HAVING COUNT(*) = 1) AND "
        "NOT EXISTS (SELECT 1 FROM VL_ProductComponents C WHERE C.ProductID = PP.ProductID)"));
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        if (IsExactlyOne(RowText(result, row, 1)))
            partIds.insert(RowText(result, row, 0));
    }
    return true;
}

bool CDBAccess_ProductInventory::ProductsMadeOfPart(IDatabaseConnection &db, const QString &partId, QString &productId,
                                                    QString &error)
{
    productId.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT PP.ProductID, P.Name, PP.Quantity FROM VL_ProductParts PP JOIN VL_Products P ON "
                               "P.ID = PP.ProductID WHERE PP.PartID = ? ORDER BY LOWER(P.Name), P.Name, P.ID"),
                {BindText(partId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        if (!IsExactlyOne(RowText(rows, row, 2)))
            continue;
        const QString candidate = RowText(rows, row, 0);
        QString partError;
        QString componentError;
        const int partRows = QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_ProductParts WHERE ProductID = ?"),
                                      {BindText(candidate)}, partError);
        const int componentRows =
            QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_ProductComponents WHERE ProductID = ?"),
                     {BindText(candidate)}, componentError);
        if (partRows < 0 || componentRows < 0) {
            error = partRows < 0 ? partError : componentError;
            return false;
        }
        if (partRows != 1 || componentRows != 0)
            continue;
        if (candidate == partId) {
            productId = candidate;
            return true;
        }
        if (productId.isEmpty())
            productId = candidate;
    }
    return true;
}

const QStringList &CDBAccess_ProductInventory::PromotionCandidatesTables()
{
    static const QStringList tables = {QStringLiteral("VL_Parts"), QStringLiteral("VL_PartInventory"),
                                       QStringLiteral("VL_Products"), QStringLiteral("VL_ProductParts"),
                                       QStringLiteral("VL_ProductComponents")};
    return tables;
}

const QStringList &CDBAccess_ProductInventory::PromotionMatchesTables()
{
    static const QStringList tables = {PartNamesVersion, QStringLiteral("VL_Products"),
                                       QStringLiteral("VL_ProductParts"), QStringLiteral("VL_ProductComponents")};
    return tables;
}

bool CDBAccess_ProductInventory::PromotionCandidates(IDatabaseConnection &db, const QString &filter,
                                                     QList<PromotionCandidate> &rows, unsigned int &total,
                                                     QString &error)
{
    return PromotionMatches(db, filter, rows, total, error) && AddPromotionFreeStock(db, rows, error);
}

bool CDBAccess_ProductInventory::AddPromotionFreeStock(IDatabaseConnection &db, QList<PromotionCandidate> &rows,
                                                       QString &error)
{
    return AddFreeStock(db, rows, error);
}

bool CDBAccess_ProductInventory::PromotionMatches(IDatabaseConnection &db, const QString &filter,
                                                  QList<PromotionCandidate> &rows, unsigned int &total, QString &error)
{
    rows.clear();
    total = 0;
    QSet<QString> products;
    if (!PartsThatAreProducts(db, products, error))
        return false;
    const CPromotionFilter pieces(filter);
    if (!pieces.IsEmpty()) {
        if (db.DriverName() == QLatin1String("QSQLITE"))
            return SqliteFilteredCandidates(db, pieces, products, rows, total, error);
        return CountedFilteredCandidates(db, pieces, products, rows, total, error);
    }
    // Every part but the products matches: counted in the database, and the first rows in
    // list order are the only ones read; a part's free stock is read for the rows answered.
    const int all = QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts"), {}, error);
    if (all < 0)
        return false;
    qint64 productParts = 0;
    if (!ExecWithKeyList(
            db, QStringLiteral("SELECT COUNT(*) FROM VL_Parts WHERE PartID IN (%1)"), products.values(),
            [&productParts](const QVariantList &row) {
                productParts += row.value(0).toLongLong();
                return true;
            },
            error))
        return false;
    const QString parts =
        db.LimitQuery(QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits FROM VL_Parts ORDER BY "
                                     "LOWER(Name), Name, PartID"),
                      PromotionLimits::MaxCandidates + int(products.size()));
    QList<PromotionCandidate> kept;
    const auto visit = [&](const QVariantList &row) {
        PromotionCandidate candidate = CandidateOf(row);
        if (!products.contains(candidate.ID))
            kept.append(candidate);
        return kept.size() < PromotionLimits::MaxCandidates;
    };
    if (!db.ExecEach(parts, {}, visit, error))
        return false;
    rows = kept;
    total = unsigned(qMax<qint64>(all - productParts, 0));
    return true;
}

bool CPromotionMatchSlices::Needed(IDatabaseConnection &db, const QString &filter)
{
    if (db.DriverName() == QLatin1String("QPSQL"))
        return true;
    if (db.DriverName() != QLatin1String("QSQLITE"))
        return false;
    // SQLite answers at once without a filter, and a short piece from the parts' piece counts.
    const CPromotionFilter pieces(filter);
    if (pieces.IsEmpty())
        return false;
    const QString parts = QStringLiteral("VL_Parts");
    const bool counted = HasNamePieceCounts(db, parts);
    if (!pieces.ShortPlainPiece().isEmpty())
        return !counted;
    // Through the trigram index it reads each trigram's rows of every column (a description's
    // words too: "pack of" at a million parts took about 0.35 s a query however few it found),
    // each no more than the rows holding the rarer of its two pairs of characters, which the
    // piece counts hold. Without the index it reads every part.
    QString plain, others;
    CSearchNarrowing narrowing;
    QStringList runs;
    const QStringList indexed{QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("PartNumber")};
    if (!counted || !pieces.TrigramQueries(indexed, plain, others, runs)
        || !SearchIndexNarrowing(db, parts, indexed, CDBTable_Parts::ListOrder(), runs, narrowing))
        return true;
    QStringList pairs;
    for (const QString &run : std::as_const(runs)) {
        for (qsizetype at = 0; at + 2 <= run.size(); ++at)
            pairs.append(run.mid(at, 2));
    }
    QHash<QString, qint64> held;
    QString error;
    if (!ExecWithKeyList(
            db,
            QStringLiteral("SELECT Gram, Rows FROM ") + NameGramsTableName(parts)
                + QStringLiteral(" WHERE Gram IN (%1)"),
            pairs,
            [&held](const QVariantList &row) {
                held.insert(row.value(0).toString(), row.value(1).toLongLong());
                return true;
            },
            error))
        return true;
    qint64 read = 0;
    for (const QString &run : std::as_const(runs)) {
        for (qsizetype at = 0; at + 3 <= run.size(); ++at)
            read += qMin(held.value(run.mid(at, 2)), held.value(run.mid(at + 1, 2)));
    }
    return read > PromotionLimits::IndexRowsAtOnce;
}

namespace {

// A batch of the parts walked by the slices, first and most (the rows of one statement).
constexpr int FirstMatchBatch = 1024;
constexpr int MostMatchBatch = 16384;

} // namespace

CPromotionMatchSlices::CPromotionMatchSlices(IDatabaseConnection &db, const QString &filter)
    : db(db), pieces(filter), batch(FirstMatchBatch, MostMatchBatch, FirstMatchBatch / 4)
{ }

bool CPromotionMatchSlices::Step(int ms, QString &error)
{
    return done
           || RunUnitsFor(
               ms, [&] { return Unit(ms, error); }, [this] { return done; });
}

bool CPromotionMatchSlices::Unit(int ms, QString &error)
{
    if (!productsRead) {
        productsRead = true;
        return CDBAccess_ProductInventory::PartsThatAreProducts(db, products, error);
    }
    // The next parts after the last read, in list order (the name index's own order, so each
    // batch reads its rows of the index and no more: SQLite seeks its expression index by the
    // first column's bound alone, and scans it from the start for the row value).
    const QString next =
        QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits, LOWER(Name) FROM VL_Parts %1 ORDER BY "
                       "LOWER(Name), Name, PartID")
            .arg(after.isEmpty()
                     ? QString()
                     : QStringLiteral("WHERE LOWER(Name) >= ? AND (LOWER(Name), Name, PartID) > (?, ?, ?)"));
    const int asked = batch.Size();
    QElapsedTimer took;
    took.start();
    const CDBQueryResult read =
        db.Exec(db.LimitQuery(next, asked), after.isEmpty() ? after : QVariantList{after.value(0)} + after);
    if (!read.Ok) {
        error = read.Error;
        return false;
    }
    batch.Took(took.elapsed(), ms);
    for (const QVariantList &row : read.Rows) {
        const PromotionCandidate candidate = CandidateOf(row);
        if (products.contains(candidate.ID) || !CandidateFits(pieces, candidate))
            continue;
        ++Total;
        if (Rows.size() < PromotionLimits::MaxCandidates)
            Rows.append(candidate);
    }
    if (read.Rows.size() < asked) {
        done = true;
        return true;
    }
    const QVariantList &last = read.Rows.constLast();
    after = {last.value(5), last.value(1), last.value(0)};
    return true;
}

bool CDBAccess_ProductInventory::PatchPromotionMatches(IDatabaseConnection &db, const QString &filter,
                                                       const QString &partId, const QVariantList &before,
                                                       QList<PromotionCandidate> &rows, unsigned int &total,
                                                       QString &error)
{
    // The order of the first rows is asked of the database in one statement (see ExecWithKeyList).
    if (db.DriverName() != QLatin1String("QSQLITE") && db.DriverName() != QLatin1String("QPSQL"))
        return false;
    const CPromotionFilter pieces(filter);
    const auto fits = [&pieces](const PromotionCandidate &candidate) { return CandidateFits(pieces, candidate); };
    QSet<QString> products;
    if (!PartsThatAreProducts(db, products, error))
        return false;
    const QString columns = QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits FROM VL_Parts ");
    const CDBQueryResult now = db.Exec(columns + QStringLiteral("WHERE PartID = ?"), {partId});
    if (!now.Ok) {
        error = now.Error;
        return false;
    }
    const bool wasThere = !before.isEmpty();
    const PromotionCandidate old = wasThere ? CandidateOf(before) : PromotionCandidate();
    const bool isThere = !now.Rows.isEmpty();
    const PromotionCandidate changed = isThere ? CandidateOf(now.Rows.first()) : PromotionCandidate();
    const bool fitted = wasThere && !products.contains(old.ID) && fits(old);
    const bool fitsNow = isThere && !products.contains(changed.ID) && fits(changed);
    // Rows holds every match, or the first MaxCandidates of more.
    const bool whole = qsizetype(total) == rows.size();
    const qsizetype held = rows.size();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const PromotionCandidate &row) {
                                  return (wasThere && row.ID == old.ID) || (isThere && row.ID == changed.ID);
                              }),
               rows.end());
    if (fitted && whole && rows.size() == held)
        return false; // a match that was not among them: not the matches they were kept as
    if (fitsNow) {
        // Its place among the first rows, as the list orders them.
        QStringList keys;
        keys.reserve(rows.size() + 1);
        for (const PromotionCandidate &row : std::as_const(rows))
            keys.append(row.ID);
        keys.append(changed.ID);
        qsizetype place = -1;
        qsizetype seen = 0;
        const auto find = [&](const QVariantList &row) {
            if (row.value(0).toString() == changed.ID)
                place = seen;
            ++seen;
            return true;
        };
        if (!ExecWithKeyList(db, columns + QStringLiteral("WHERE PartID IN (%1) ORDER BY LOWER(Name), Name, PartID"),
                             keys, find, error))
            return false;
        if (place < 0 || seen != keys.size())
            return false;
        // After the last of rows that are not all the matches: where others may come first.
        if (whole || place < rows.size())
            rows.insert(place, changed);
    }
    total = unsigned(qint64(total) - (fitted ? 1 : 0) + (fitsNow ? 1 : 0));
    if (rows.size() > PromotionLimits::MaxCandidates)
        rows.removeLast();
    // A row that left the first ones leaves a place that only the whole matching can fill.
    return rows.size() == qMin<qsizetype>(qsizetype(total), PromotionLimits::MaxCandidates);
}

int CDBAccess_ProductInventory::MakeProductOfPart(IDatabaseConnection &db, const CDBRecord_Part &part, bool moveStock,
                                                  const QString &userName, const QString &dateAdded,
                                                  PromotionResult &result, QString &error, const QString &variantText)
{
    result = PromotionResult();
    QString productId = part.PartID;
    for (int number = 2;; ++number) {
        CDBRecord_Product existing;
        const int found = CDBAccess_Products::Get(db, productId, existing, error);
        if (found == DBResult::NotFound)
            break;
        if (found != DBResult::Done)
            return DBResult::Error;
        productId = QStringLiteral("%1-P%2").arg(part.PartID.left(194)).arg(number);
        // Past this the insert itself finds out whether the ID is taken.
        if (number > LastNumberLookedUp) {
            productId = QStringLiteral("%1-P%2").arg(part.PartID.left(194)).arg(NumberTakenBlind);
            break;
        }
    }
    error.clear();

    CDBRecord_Product product;
    product.ID = productId;
    product.Name = part.Name.left(200);
    product.Description = part.Description.left(2048);
    product.PartNumber = part.PartNumber.left(200);
    product.DateAdded = dateAdded;
    if (!product.Validate(error))
        return CheckedWrite::Refused;
    if (CDBAccess_Products::Insert(db, product, error) != DBResult::Done)
        return DBResult::Error;

    CDBRecord_ProductPart line;
    line.ID = NewPromotionId();
    line.OwnerTable = ProductsOwner;
    line.OwnerID = product.ID;
    line.PartID = part.PartID;
    line.Quantity = QStringLiteral("1");
    line.DateAdded = dateAdded;
    if (CDBAccess_ProductParts::Insert(db, line, error) != DBResult::Done)
        return DBResult::Error;

    PromotionResult made;
    made.ProductID = product.ID;
    made.ProductName = product.Name;

    QString variantId;
    if (!variantText.isEmpty()) {
        CDBRecord_ProductVariant variant;
        variant.id = NewPromotionId();
        variant.ownerTable = ProductsOwner;
        variant.ownerId = product.ID;
        variant.attributes = variantText;
        variant.dateAdded = dateAdded;
        if (!variant.Validate(error))
            return CheckedWrite::Refused;
        if (CDBAccess_ProductVariants::Insert(db, variant, error) != DBResult::Done)
            return DBResult::Error;
        variantId = variant.id;
        made.VariantAttributes = variantText;
    }

    if (moveStock) {
        QList<CDBRecord_PartInventory> lots;
        if (!CDBAccess_PartInventory::ListByPartOldestFirst(db, part.PartID, lots, error))
            return DBResult::Error;
        const QString partNote = QStringLiteral("Made into product %1").arg(product.Name).left(500);
        const QString productNote = QStringLiteral("From the stock of part %1").arg(part.Name);
        for (CDBRecord_PartInventory lot : lots) {
            const int pieces = WholePieces(QuantityThousandths(lot.FreeQuantity()));
            if (pieces < 1)
                continue;
            CDBRecord_ProductInventory productLot;
            productLot.ProductID = product.ID;
            productLot.VariantID = variantId;
            productLot.Location1 = lot.Location1;
            productLot.Location2 = lot.Location2;
            productLot.Location3 = lot.Location3;
            productLot.Location4 = lot.Location4;
            productLot.Quantity = pieces;
            productLot.UnitCost = lot.UnitCost;
            productLot.DateAdded = lot.DateAdded.isEmpty() ? dateAdded : lot.DateAdded;
            lot.Quantity = FormatFixedDecimal(QuantityThousandths(lot.Quantity) - pieces * OnePiece, 3);
            if (CDBAccess_PartInventory::ChangeStock(db, lot, StockMovementKind::Used, userName, partNote, dateAdded,
                                                     error)
                != StockWrite::Done)
                return DBResult::Error;
            const int inserted =
                InsertLot(db, productLot, ProductMovementKind::Promoted, userName, productNote, dateAdded, error);
            if (inserted == CheckedWrite::Refused)
                return CheckedWrite::Refused;
            if (inserted != DBResult::Done)
                return DBResult::Error;
            made.Moved += pieces;
            made.Lots += 1;
        }
    }
    result = made;
    return DBResult::Done;
}

int CDBAccess_ProductInventory::PromotePart(IDatabaseConnection &db, const QString &partId, bool moveStock,
                                            const QString &userName, const QString &dateAdded, PromotionResult &result,
                                            QString &error, const QString &variantText)
{
    result = PromotionResult();
    VariantAttributePairs pairs;
    const bool withVariant = !variantText.trimmed().isEmpty();
    if (withVariant && !ParseVariantAttributes(variantText.trimmed(), pairs, error))
        return CheckedWrite::Refused;
    CDBRecord_Part part;
    const int found = CDBAccess_Parts::Get(db, partId, part, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no part %1.").arg(partId);
        return DBResult::NotFound;
    }
    if (found != DBResult::Done)
        return DBResult::Error;
    if (moveStock && !part.WholeUnits) {
        error = QStringLiteral("%1 is measured, not counted, so its stock cannot become a stock of products. It can be "
                               "made a product without moving its stock.")
                    .arg(part.Name);
        return CheckedWrite::Refused;
    }
    PromotionResult made;
    const int written = RunAsOneUnit(db, error, [&] {
        return MakeProductOfPart(db, part, moveStock, userName, dateAdded, made, error,
                                 withVariant ? VariantAttributesText(pairs) : QString());
    });
    if (written != DBResult::Done)
        return written;
    result = made;
    return DBResult::Done;
}

int CDBAccess_ProductInventory::PromoteParts(IDatabaseConnection &db, const QStringList &partIds, bool moveStock,
                                             const QString &userName, const QString &dateAdded,
                                             PromotionBatchResult &result, QString &error)
{
    result = PromotionBatchResult();
    QStringList ids;
    QSet<QString> seen;
    for (const QString &id : partIds) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty()) {
        error = QStringLiteral("No part was chosen. Nothing was made.");
        return CheckedWrite::Refused;
    }
    if (ids.size() > PromotionLimits::MaxParts) {
        error = QStringLiteral("At most %1 parts can be made products at once, and %2 were chosen. Nothing was made.")
                    .arg(PromotionLimits::MaxParts)
                    .arg(ids.size());
        return CheckedWrite::Refused;
    }
    PromotionBatchResult batch;
    const int written = RunAsOneUnit(db, error, [&]() -> int {
        QSet<QString> products;
        if (!PartsThatAreProducts(db, products, error))
            return DBResult::Error;
        for (const QString &id : ids) {
            CDBRecord_Part part;
            const int found = CDBAccess_Parts::Get(db, id, part, error);
            if (found == DBResult::NotFound) {
                error = QStringLiteral("There is no part %1 any more. Nothing was made.").arg(id);
                return CheckedWrite::Refused;
            }
            if (found != DBResult::Done)
                return DBResult::Error;
            if (products.contains(part.PartID)) {
                error = QStringLiteral("%1 is a product already. Nothing was made.").arg(part.Name);
                return CheckedWrite::Refused;
            }
            if (moveStock && !part.WholeUnits)
                batch.MeasuredParts.append(part.Name);
            PromotionResult entry;
            const int made =
                MakeProductOfPart(db, part, moveStock && part.WholeUnits, userName, dateAdded, entry, error);
            if (made != DBResult::Done) {
                error = QStringLiteral("%1: %2 Nothing was made.").arg(part.Name, error);
                return made == DBResult::Error ? int(DBResult::Error) : int(CheckedWrite::Refused);
            }
            batch.Results.append(entry);
        }
        return DBResult::Done;
    });
    if (written != DBResult::Done)
        return written;
    result = batch;
    return DBResult::Done;
}
