#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/tabletemplate.h"
#include "support/pgtestdb.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariantList>

// Picture and file bytes for the media tests: a type's first bytes followed by every byte
// value, so that anything that treats the content as text shows.
namespace mediatest {

inline QByteArray everyByte(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256);
    return bytes;
}

inline QByteArray withPrefix(const QByteArray &prefix, qsizetype size)
{
    QByteArray bytes = everyByte(size);
    bytes.replace(0, prefix.size(), prefix);
    return bytes;
}

inline QByteArray png(qsizetype size = 600)
{
    return withPrefix(QByteArray("\x89PNG\r\n\x1A\n", 8), size);
}

inline QByteArray jpeg(qsizetype size = 600)
{
    return withPrefix(QByteArray("\xFF\xD8\xFF\xE0", 4), size);
}

inline QByteArray gif(qsizetype size = 600)
{
    return withPrefix(QByteArray("GIF89a"), size);
}

inline QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Inserts rows into a table of the schema with every NOT NULL column filled (empty text, 0 or
// empty bytes) except those given, so a test can make rows of tables whose own data access
// does not exist here. Every row gives the same columns; they are written a few hundred to a
// statement.
inline bool insertFilledRows(IDatabaseConnection &db, const CDatabaseTableTemplate &table,
                             const QList<QHash<QString, QVariant>> &rows, QString &error)
{
    if (rows.isEmpty())
        return true;
    QList<const CDatabaseTableColumn *> written;
    QStringList names;
    QStringList marks;
    for (const CDatabaseTableColumn &column : table.Columns) {
        if (!rows.first().value(column.Name).isValid() && column.Nullable)
            continue;
        written.append(&column);
        names.append(column.Name);
        marks.append(QStringLiteral("?"));
    }
    QVariantList values;
    for (const QHash<QString, QVariant> &given : rows) {
        for (const CDatabaseTableColumn *column : written) {
            QVariant value = given.value(column->Name);
            if (!value.isValid()) {
                const int code = column->Type;
                if (code >= 1 && code <= 11)
                    value = 0;
                else if (code >= 21 && code <= 23)
                    value = QByteArray("");
                else
                    value = QStringLiteral("");
            }
            values.append(value);
        }
    }
    return testsupport::InsertRows(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.Name, names.join(QStringLiteral(", "))),
        QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), int(names.size()), values, error);
}

inline bool insertFilledRow(IDatabaseConnection &db, const CDatabaseTableTemplate &table,
                            const QHash<QString, QVariant> &given, QString &error)
{
    return insertFilledRows(db, table, {given}, error);
}

} // namespace mediatest
