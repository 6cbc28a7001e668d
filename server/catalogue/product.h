#pragma once

#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Products: what the business makes and sells.
struct CDBRecord_Product
{
    QString ID;
    QString Name;
    QString Description;
    QString PartNumber;
    QString RetailPrice;
    QString VendorPrice;
    // How many there should always be on the shelf: 1 to 6 digits, or empty.
    QString StockLevel;
    QString DateAdded;

    // Fills out only when every key was read; trims the stock level.
    static bool FromJson(const QJsonObject &json, CDBRecord_Product &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBRecord_Product ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_Products
{
    using Record = CDBRecord_Product;
    static inline const QString Name = QStringLiteral("VL_Products");
    static inline const QString Columns =
        QStringLiteral("ID, Name, Description, PartNumber, RetailPrice, VendorPrice, DateAdded, StockLevel");
    static inline const QString Key = QStringLiteral("ID");
    static inline const QString OrderBy = QStringLiteral("LOWER(Name), Name, ID");
    static inline const QStringList SearchColumns = {QStringLiteral("ID"), QStringLiteral("Name"),
                                                     QStringLiteral("Description"), QStringLiteral("PartNumber")};
    static inline const QString InsertSql = QStringLiteral("INSERT INTO VL_Products (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    static inline const QString UpdateSql =
        QStringLiteral("UPDATE VL_Products SET Name = ?, Description = ?, PartNumber = ?, RetailPrice = ?, "
                       "VendorPrice = ?, StockLevel = ? WHERE ID = ?");
    static QString IdOf(const Record &record) { return record.ID; }
    static QVariantList InsertValues(const Record &record);
    static QVariantList UpdateValues(const Record &record);
};

class CDBAccess_Products : public CDBRecordAccess<CDBTable_Products>
{
};
