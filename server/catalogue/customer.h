#pragma once

#include "server/catalogue/recordaccess.h"

#include <QHash>

#include <QJsonObject>
#include <QString>

// The seven texts of a customer, which a supplier shares: the same keys, checks and row
// reader. Columns "ID, Name, Description, Phone, Email, URL, DateAdded".
struct CDBCustomerLayout
{
    QString ID;
    QString Name;
    QString Description;
    QString Phone;
    QString Email;
    QString URL;
    QString DateAdded;

    static bool FromJson(const QJsonObject &json, CDBCustomerLayout &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBCustomerLayout ReadRow(const CDBQueryResult &result, int row);
};

// One row of VL_Customers: a person or firm that customer orders are made out for.
struct CDBRecord_Customer : CDBRecordOfLayout<CDBRecord_Customer, CDBCustomerLayout>
{
};

// One row of VL_Suppliers: a firm that parts and products are bought from.
struct CDBRecord_Supplier : CDBRecordOfLayout<CDBRecord_Supplier, CDBCustomerLayout>
{
};

QVariantList CustomerLayoutInsertValues(const CDBCustomerLayout &record);
QVariantList CustomerLayoutUpdateValues(const CDBCustomerLayout &record);

template <typename R>
struct CDBCustomerLayoutTable
{
    using Record = R;
    static inline const QString Columns = QStringLiteral("ID, Name, Description, Phone, Email, URL, DateAdded");
    static inline const QString Key = QStringLiteral("ID");
    static inline const QString OrderBy = QStringLiteral("LOWER(Name), Name, ID");
    static inline const QStringList SearchColumns = {QStringLiteral("ID"),    QStringLiteral("Name"),
                                                     QStringLiteral("Description"), QStringLiteral("Phone"),
                                                     QStringLiteral("Email"), QStringLiteral("URL")};
    static QString IdOf(const Record &record) { return record.ID; }
    static QVariantList InsertValues(const Record &record) { return CustomerLayoutInsertValues(record); }
    static QVariantList UpdateValues(const Record &record) { return CustomerLayoutUpdateValues(record); }
};

struct CDBTable_Customers : CDBCustomerLayoutTable<CDBRecord_Customer>
{
    static inline const QString Name = QStringLiteral("VL_Customers");
    static inline const QString InsertSql = QStringLiteral("INSERT INTO VL_Customers (%1) VALUES (?, ?, ?, ?, ?, ?, ?)");
    static inline const QString UpdateSql = QStringLiteral(
        "UPDATE VL_Customers SET Name = ?, Description = ?, Phone = ?, Email = ?, URL = ? WHERE ID = ?");
};

struct CDBTable_Suppliers : CDBCustomerLayoutTable<CDBRecord_Supplier>
{
    static inline const QString Name = QStringLiteral("VL_Suppliers");
    static inline const QString InsertSql = QStringLiteral("INSERT INTO VL_Suppliers (%1) VALUES (?, ?, ?, ?, ?, ?, ?)");
    static inline const QString UpdateSql = QStringLiteral(
        "UPDATE VL_Suppliers SET Name = ?, Description = ?, Phone = ?, Email = ?, URL = ? WHERE ID = ?");
};

class CDBAccess_Customers : public CDBRecordAccess<CDBTable_Customers>
{
};

class CDBAccess_Suppliers : public CDBRecordAccess<CDBTable_Suppliers>
{
};
