#pragma once

#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Categories, which group parts. Its columns and JSON keys all carry the
// word "Category" in front. The table's CategoryValue column is written empty on insert and
// not read here.
struct CDBRecord_Category
{
    QString CategoryID;
    QString CategoryName;
    QString CategoryDescription;
    QString CategoryDateAdded;

    static bool FromJson(const QJsonObject &json, CDBRecord_Category &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBRecord_Category ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_Categories
{
    using Record = CDBRecord_Category;
    static inline const QString Name = QStringLiteral("VL_Categories");
    static inline const QString Columns =
        QStringLiteral("CategoryID, CategoryName, CategoryDescription, CategoryDateAdded");
    static inline const QString Key = QStringLiteral("CategoryID");
    static inline const QString OrderBy = QStringLiteral("LOWER(CategoryName), CategoryName, CategoryID");
    static inline const QStringList SearchColumns = {QStringLiteral("CategoryID"), QStringLiteral("CategoryName"),
                                                     QStringLiteral("CategoryDescription")};
    static inline const QString InsertSql =
        QStringLiteral("INSERT INTO VL_Categories (%1, CategoryValue) VALUES (?, ?, ?, ?, '')");
    static inline const QString UpdateSql =
        QStringLiteral("UPDATE VL_Categories SET CategoryName = ?, CategoryDescription = ? WHERE CategoryID = ?");
    static QString IdOf(const Record &record) { return record.CategoryID; }
    static QVariantList InsertValues(const Record &record);
    static QVariantList UpdateValues(const Record &record);
};

class CDBAccess_Categories : public CDBRecordAccess<CDBTable_Categories>
{
};
