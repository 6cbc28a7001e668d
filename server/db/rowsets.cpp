/*
 * Runs statements over whole sets of rows or keys. For bulk writes, InsertRowsSql turns a
 * single-row insert into one that selects from a row source and counts the columns it needs;
 * ExecForRows takes that text and count and supplies the rows in groups, in a form chosen by
 * driver. The reads gather the rows found for a key list, or fetch records with their lines and
 * index the lines by record.
 */
#include "server/db/rowsets.h"

#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/sqlhelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

CDBQueryResult ReadForKeys(IDatabaseConnection &connection, const QString &sql, const QStringList &keys)
{
    CDBQueryResult result;
    result.Ok = ExecWithKeyList(
        connection, sql, keys,
        [&result](const QVariantList &row) {
            result.Rows.append(row);
            return true;
        },
        result.Error);
    return result;
}

// sql holds %1 where the row source goes, with columns c0, c1 and so on. No transaction is opened
// here, so groups written before a failing one stay unless the caller rolls back. Without rows
// nothing runs and the answer is true.
bool ExecForRows(IDatabaseConnection &connection, const QString &sql, int columns, const QList<QStringList> &rows,
                 QString &error)
{
    const QString driver = connection.DriverName();
    const bool sqlite = driver == QLatin1String("QSQLITE");
    const bool json = sqlite || driver == QLatin1String("QPSQL");
    QStringList picked;
    QStringList marks;
    for (int column = 0; column < columns; ++column) {
        picked.append(sqlite ? QStringLiteral("json_extract(value, '$[%1]') AS c%1").arg(column)
                             : QStringLiteral("value ->> %1 AS c%1").arg(column));
        marks.append(QStringLiteral("? AS c%1").arg(column));
    }
    const QString source = sqlite ? QStringLiteral("SELECT %1 FROM json_each(?)")
                                  : QStringLiteral("SELECT %1 FROM json_array_elements(CAST(? AS json))");
    const qsizetype group = json ? RowGroupSize : KeyGroupSize;
    for (qsizetype first = 0; first < rows.size(); first += group) {
        const qsizetype count = qMin<qsizetype>(group, rows.size() - first);
        QVariantList values;
        QString statement;
        if (json) {
            QJsonArray array;
            for (qsizetype i = first; i < first + count; ++i)
                array.append(QJsonArray::fromStringList(rows.at(i)));
            values.append(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
            statement = sql.arg(source.arg(picked.join(QStringLiteral(", "))));
        } else {
            const QString one = QStringLiteral("SELECT ") + marks.join(QStringLiteral(", "));
            // Two rows of two columns give "SELECT ? AS c0, ? AS c1" twice, joined by UNION ALL,
            // which keeps equal rows; the four values are bound row by row to match.
            statement = sql.arg(QStringList(count, one).join(QStringLiteral(" UNION ALL ")));
            for (qsizetype i = first; i < first + count; ++i) {
                for (int column = 0; column < columns; ++column)
                    values.append(BindText(rows.at(i).value(column)));
            }
        }
        const CDBQueryResult result = connection.Exec(statement, values);
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

QString InsertRowsSql(const QString &insertSql, int &columns)
{
    columns = 0;
    const qsizetype values = insertSql.lastIndexOf(QLatin1String(" VALUES ("));
    if (values < 0 || !insertSql.endsWith(QLatin1Char(')')))
        return QString();
    const qsizetype open = values + int(sizeof(" VALUES (")) - 1;
    QStringList picked;
    // "VALUES (?, 0, ?)" becomes "SELECT c0, 0, c1 FROM (%1) R" with columns 2. Only an item that
    // is exactly "?" takes a column; anything else is copied as it stands.
    for (const QString &mark : insertSql.mid(open, insertSql.size() - 1 - open).split(QLatin1Char(','))) {
        const QString trimmed = mark.trimmed();
        picked.append(trimmed == QLatin1String("?") ? QStringLiteral("c%1").arg(columns++) : trimmed);
    }
    return insertSql.left(values) + QStringLiteral(" SELECT ") + picked.join(QStringLiteral(", "))
           + QStringLiteral(" FROM (%1) R");
}

QStringList RowTexts(const QVariantList &values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant &value : values)
        texts.append(value.toString());
    return texts;
}

bool ReadRowsWithLines(IDatabaseConnection &connection, const QString &recordsSql, const QString &linesSql,
                       const QVariantList &values, CDBRowsWithLines &out, QString &error)
{
    out.records = connection.Exec(recordsSql, values);
    out.lines = connection.Exec(linesSql, values);
    out.linesOf.clear();
    if (!out.records.Ok || !out.lines.Ok) {
        error = out.records.Ok ? out.lines.Error : out.records.Error;
        return false;
    }
    // linesSql must select the record's key first: lines keyed A, B, A give A the rows 0 and 2,
    // and B row 1. A record without lines gets no entry.
    for (int row = 0; row < out.lines.Rows.size(); ++row)
        out.linesOf[RowText(out.lines, row, 0)].append(row);
    return true;
}
