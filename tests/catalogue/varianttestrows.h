#pragma once

#include "cataloguedb.h"

#include "server/catalogue/attribute.h"
#include "server/catalogue/productvariant.h"

#include <QStringList>
#include <QVariantMap>

// An attribute record; the date added is fixed.
inline CDBRecord_Attribute Attribute(const QString &id, const QString &ownerTable, const QString &ownerId,
                                     const QString &name, const QString &groupId = QString())
{
    CDBRecord_Attribute attribute;
    attribute.ID = id;
    attribute.OwnerTable = ownerTable;
    attribute.OwnerID = ownerId;
    attribute.Name = name;
    attribute.GroupID = groupId;
    attribute.DateAdded = QStringLiteral("2024-03-01T10:00:00Z");
    return attribute;
}

// The attribute texts of a product's variants, in the order of their list.
inline QStringList AttributesOf(IDatabaseConnection &db, const QString &product)
{
    QList<CDBRecord_ProductVariant> variants;
    QString error;
    EXPECT_EQ(CDBAccess_ProductVariants::ListByOwner(db, "products", product, variants, error), DBResult::Done);
    QStringList texts;
    for (const auto &variant : variants)
        texts.append(variant.attributes);
    return texts;
}

// Fixture rows for the variant and attribute tests: every NOT NULL column that a test does
// not name is filled with '' (0 for whole-number columns), so a row says only what matters.
inline void InsertFixtureRow(IDatabaseConnection &db, const QString &table, const QVariantMap &values)
{
    // Name, type and NOT NULL flag of each column, in order (PostgreSQL names in lower case).
    const bool postgres = db.DriverName() == QLatin1String("QPSQL");
    const CDBQueryResult columns = db.Exec(
        postgres
            ? QStringLiteral("SELECT attname, format_type(atttypid, NULL), CASE WHEN attnotnull THEN 1 ELSE 0 END "
                             "FROM pg_attribute WHERE attrelid = LOWER('%1')::regclass AND attnum > 0 AND NOT "
                             "attisdropped ORDER BY attnum")
                  .arg(table)
            : QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('%1') ORDER BY cid").arg(table));
    ASSERT_TRUE(columns.Ok) << columns.Error.toStdString();
    QStringList names;
    QVariantList bound;
    int named = 0;
    for (int row = 0; row < columns.Rows.size(); ++row) {
        QString name = columns.Value(row, 0).toString();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                name = it.key();
        }
        const bool notNull = columns.Value(row, 2).toInt() != 0;
        if (values.contains(name)) {
            bound.append(values.value(name));
            ++named;
        } else if (notNull) {
            const QString type = columns.Value(row, 1).toString();
            const bool whole = type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                               || type.compare(QLatin1String("BIGINT"), Qt::CaseInsensitive) == 0;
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
