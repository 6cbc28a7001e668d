// The narrowing of a search through the index (the parts search and those like it), and the
// texts a search looks words up with.

#include "server/db/searchindex.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/relatedsearch.h"
#include "server/db/search/searchtables.h"
#include "server/db/tables.h"

using namespace searchindex;

bool HasTrigramIndexes(IDatabaseConnection &db, const QString &table)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!IsPostgres(db) || !searched)
        return false;
    // Every column's: the statement's OR of the columns' conditions reads the whole table
    // when one of them has none.
    QStringList indexes;
    for (const QString &column : searched->Columns)
        indexes.append(QString(IndexName(table) + QLatin1Char('_') + column).toLower());
    return HasRelation(db, indexes.join(QLatin1Char(',')), true);
}

bool SearchTextNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                         const QString &orderBy, const QStringList &patterns, CSearchNarrowing &out)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!IsPostgres(db) || !searched || searched->OrderBy.isEmpty() || patterns.isEmpty()
        || orderBy.simplified() != searched->OrderBy.simplified() || columns.size() != searched->Columns.size())
        return false;
    for (const QString &column : columns) {
        if (!searched->Columns.contains(column))
            return false;
    }
    // PostgreSQL text holds no NUL: such a word is left to the plain statement's answer.
    for (const QString &pattern : patterns) {
        if (pattern.contains(QChar(0)))
            return false;
    }
    const QString text = TextTableName(table);
    if (!HasRelation(db, text.toLower(), false))
        return false;
    // A version this transaction wrote is not yet everyone's and is written once per
    // transaction: a count made under it is neither kept nor taken.
    const CDBQueryResult version =
        db.Exec(QStringLiteral("SELECT Version, CASE WHEN ChangedIn = txid_current_if_assigned() THEN 1 ELSE 0 END "
                               "FROM %1")
                    .arg(OrderTableName(table)));
    if (!version.Ok || version.Rows.isEmpty())
        return false;
    QStringList conditions;
    for (qsizetype i = 0; i < patterns.size(); ++i)
        conditions.append(QStringLiteral("SearchText LIKE ? ESCAPE '!'"));
    out = CSearchNarrowing();
    out.Condition = conditions.join(QStringLiteral(" AND "));
    out.Binds = QVariantList(patterns.cbegin(), patterns.cend());
    out.TextTable = text;
    out.SortColumns = SortColumns(*searched);
    out.Version = version.Value(0, 0).toLongLong();
    if (version.Value(0, 1).toInt() == 0)
        out.CountKey = db.Description() + QLatin1Char('\n') + table + QLatin1Char('\n') + patterns.join(QChar(0));
    // One word of one or two characters: its count is read from the piece counts.
    if (patterns.size() == 1 && HasRelation(db, GramsTableName(table).toLower(), false)) {
        QString word;
        const QString &pattern = patterns.constFirst();
        for (qsizetype i = 1; i + 1 < pattern.size(); ++i) {
            if (pattern.at(i) == QLatin1Char('!') && i + 2 < pattern.size())
                ++i;
            word += pattern.at(i);
        }
        const qsizetype characters = word.toUcs4().size();
        if (characters >= 1 && characters <= 2) {
            out.ExactCount =
                QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(GramsTableName(table));
            out.ExactCountBinds = {word};
        }
    }
    return true;
}

QString SearchLikePattern(const QString &word)
{
    QString escaped;
    escaped.reserve(word.size() + 4);
    for (const QChar c : word) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('!'));
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped.toLower() + QLatin1Char('%');
}

QString TrigramQuery(const QStringList &words)
{
    QStringList phrases;
    for (const QString &word : words) {
        // LIKE ends its pattern at a NUL; the index would not.
        if (word.contains(QChar(0)))
            return QString();
        // Characters, not UTF-16 units: the tokenizer makes its trigrams of code points.
        if (word.toUcs4().size() < 3)
            continue;
        QString quoted = word;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return phrases.join(QLatin1Char(' '));
}

bool SearchIndexNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                          const QString &orderBy, const QStringList &words, CSearchNarrowing &out)
{
    if (IsPostgres(db))
        return false;
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!searched)
        return false;
    QList<const CDatabaseRelatedSearchColumn *> related;
    for (const QString &column : columns) {
        if (searched->Columns.contains(column))
            continue;
        const CDatabaseRelatedSearchColumn *relation = FindRelated(*searched, column);
        if (!relation)
            return false;
        related.append(relation);
    }
    // LIKE ends its pattern at a NUL; such a search is left to the plain statement.
    for (const QString &word : words) {
        if (word.contains(QChar(0)))
            return false;
    }
    const QString query = TrigramQuery(words);
    const QString index = IndexName(table);
    const QString text = TextTableName(table);
    const QString order = OrderTableName(table);
    // The order table is made and dropped with the index, so reading it says both whether
    // the index is there (a database the schema build has not been run on is searched as
    // before) and whether it keeps the list order. One kept statement, where a look-up in
    // sqlite_master read every table's and trigger's definition at every search. A table
    // without a list order also gives the highest RowID of its text rows, about its number
    // of rows (a page chooses by it whether to walk the list or sort the matches).
    const CDBQueryResult present =
        db.Exec(searched->OrderBy.isEmpty()
                    ? QStringLiteral("SELECT InOrder, Version, (SELECT MAX(RowID) FROM %1) FROM %2").arg(text, order)
                    : QStringLiteral("SELECT InOrder, Version FROM %1").arg(order));
    if (!present.Ok || present.Rows.isEmpty())
        return false;
    out = CSearchNarrowing();
    // Every count of the search is kept for the version of the rows it read: by its columns
    // and words, whatever their length.
    out.CountKey = db.Description() + QLatin1Char('\n') + table + QLatin1Char('\n') + columns.join(QLatin1Char('\n'))
                   + QLatin1Char('\n') + words.join(QChar(0));
    out.Version = present.Value(0, 1).toLongLong();
    out.Rows = searched->OrderBy.isEmpty() ? present.Value(0, 2).toLongLong() : 0;
    if (!related.isEmpty()) {
        for (const CDatabaseRelatedSearchColumn *relation : related) {
            const CDBQueryResult relatedIndex =
                db.Exec(QStringLiteral("SELECT InOrder, Version FROM %1").arg(OrderTableName(relation->Table)));
            if (!relatedIndex.Ok || relatedIndex.Rows.isEmpty())
                return false;
            // The count depends on the related rows as well: their version is part of its own.
            out.Version = qint64(quint64(out.Version) * 1000003u ^ quint64(relatedIndex.Value(0, 1).toLongLong()));
        }
        RelatedWordsNarrowing(db, *searched, columns, related, words, out);
        return true;
    }
    // No word long enough: nothing to narrow by, but the count is kept all the same. One word of
    // one or two characters in all the searched columns is counted by its piece count.
    if (query.isEmpty()) {
        const qsizetype characters = words.size() == 1 ? words.constFirst().toUcs4().size() : 0;
        QStringList named = columns;
        named.removeDuplicates();
        if (characters >= 1 && characters <= 2 && named.size() == searched->Columns.size()) {
            out.ExactCount =
                QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(GramsTableName(table));
            out.Binds = {words.constFirst()};
        }
        if (!searched->OrderBy.isEmpty() && orderBy.simplified() == searched->OrderBy.simplified()
            && present.Value(0, 0).toInt() == 1 && !words.isEmpty()) {
            // The text rows hold each column as VL_CaseFold gives it, which is what the words'
            // own conditions fold the columns with before LIKE: the same test on the same text.
            QStringList groups;
            for (const QString &word : words) {
                const QString pattern = SearchLikePattern(word);
                QStringList conditions;
                for (const QString &column : columns) {
                    conditions.append(QStringLiteral("%1 LIKE ? ESCAPE '!'").arg(column));
                    out.OrderedTextBinds.append(pattern);
                }
                groups.append(QLatin1Char('(') + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
            }
            out.OrderedText = text;
            out.OrderedTextCondition = groups.join(QStringLiteral(" AND "));
        }
        return true;
    }
    out.Condition = QStringLiteral("%1 IN (SELECT RowKey FROM %2 WHERE %2 MATCH ?)").arg(searched->KeyColumn, index);
    out.Binds = {query};
    bool exact = columns.size() == searched->Columns.size();
    for (const QString &word : words)
        exact = exact && word.toUcs4().size() >= 3;
    out.ExactCount = exact ? QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?").arg(index) : QString();
    if (!searched->OrderBy.isEmpty() && orderBy.simplified() == searched->OrderBy.simplified()
        && present.Value(0, 0).toInt() == 1) {
        // The index gives its matches in RowID order, which is the list order: a page reads
        // them in that order and stops when it is full. A join, not IN (subquery): SQLite
        // would copy the subquery's rows into a temporary table first.
        out.OrderedRows = QStringLiteral("(SELECT F.rowid AS CandidateRow, T.RowKey AS CandidateKey FROM %1 F "
                                         "JOIN %2 T ON T.RowID = F.rowid WHERE %1 MATCH ?) AS SearchCandidates "
                                         "JOIN %3 ON %3.%4 = SearchCandidates.CandidateKey")
                              .arg(index, text, table, searched->KeyColumn);
    }
    return true;
}
