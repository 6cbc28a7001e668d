#pragma once

#include "cataloguedb.h"

#include <QVariantMap>

// Fixture rows for the variant and attribute tests: every NOT NULL column that a test does
// not name is filled with '' (0 for whole-number columns), so a row says only what matters.
inline void InsertFixtureRow(IDatabaseConnection &db, const QString &table, const QVariantMap &values)
{
    const CDBQueryResult columns = db.Exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    ASSERT_TRUE(columns.Ok) << columns.Error.toStdString();
    QStringList names;
    QVariantList bound;
    int named = 0;
    for (int row = 0; row < columns.Rows.size(); ++row) {
        const QString name = columns.Value(row, 1).toString();
        const bool notNull = columns.Value(row, 3).toInt() != 0;
        if (values.contains(name)) {
            bound.append(values.value(name));
            ++named;
        } else if (notNull) {
            const bool whole = columns.Value(row, 2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            bound.append(whole ? QVariant(0) : QVariant(QStringLiteral("")));
        } else {
            continue;
        }
        names.append(name);
    }
    ASSERT_EQ(named, values.size()) << "a column " << table.toStdString() << " does not have";
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    const CDBQueryResult result = db.Exec(sql, bound);
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}
