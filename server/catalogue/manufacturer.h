#pragma once

#include "server/catalogue/namedentry.h"
#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Manufacturers: the maker of a part or a machine. The table keeps DateAdded
// before URL; the JSON keys are "url" and "dateAdded" whatever the column order.
struct CDBRecord_Manufacturer
{
    QString ID;
    QString Name;
    QString Description;
    QString URL;
    QString DateAdded;

    static bool FromJson(const QJsonObject &json, CDBRecord_Manufacturer &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBRecord_Manufacturer ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_Manufacturers
{
    using Record = CDBRecord_Manufacturer;
    static inline const QString Name = QStringLiteral("VL_Manufacturers");
    static inline const QString Columns = QStringLiteral("ID, Name, Description, DateAdded, URL");
    static inline const QString Key = QStringLiteral("ID");
    static inline const QString OrderBy = QStringLiteral("LOWER(Name), Name, ID");
    static inline const QStringList SearchColumns = {QStringLiteral("ID"), QStringLiteral("Name"),
                                                     QStringLiteral("Description"), QStringLiteral("URL")};
    static inline const QString InsertSql = QStringLiteral("INSERT INTO VL_Manufacturers (%1) VALUES (?, ?, ?, ?, ?)");
    static inline const QString UpdateSql =
        QStringLiteral("UPDATE VL_Manufacturers SET Name = ?, Description = ?, URL = ? WHERE ID = ?");
    static QString IdOf(const Record &record) { return record.ID; }
    static QVariantList InsertValues(const Record &record);
    static QVariantList UpdateValues(const Record &record);
};

class CDBAccess_Manufacturers : public CDBRecordAccess<CDBTable_Manufacturers>
{
};

// One row of VL_ManufacturerPartNumbers: a plain named entry.
struct CDBRecord_ManufacturerPartNumber : CDBRecordOfLayout<CDBRecord_ManufacturerPartNumber, CDBNamedEntry>
{
};

struct CDBTable_ManufacturerPartNumbers
{
    using Record = CDBRecord_ManufacturerPartNumber;
    static inline const QString Name = QStringLiteral("VL_ManufacturerPartNumbers");
    static inline const QString Columns = QStringLiteral("ID, Name, Description, DateAdded");
    static inline const QString Key = QStringLiteral("ID");
    static inline const QString OrderBy = QStringLiteral("LOWER(Name), Name, ID");
    static inline const QStringList SearchColumns = {QStringLiteral("ID"), QStringLiteral("Name"),
                                                     QStringLiteral("Description")};
    static inline const QString InsertSql =
        QStringLiteral("INSERT INTO VL_ManufacturerPartNumbers (%1) VALUES (?, ?, ?, ?)");
    static inline const QString UpdateSql =
        QStringLiteral("UPDATE VL_ManufacturerPartNumbers SET Name = ?, Description = ? WHERE ID = ?");
    static QString IdOf(const Record &record) { return record.ID; }
    static QVariantList InsertValues(const Record &record);
    static QVariantList UpdateValues(const Record &record);
};

class CDBAccess_ManufacturerPartNumbers : public CDBRecordAccess<CDBTable_ManufacturerPartNumbers>
{
};
