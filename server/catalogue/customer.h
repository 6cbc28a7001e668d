#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QHash>

#include <QJsonObject>
#include <QString>

// The seven texts of a customer, which a supplier shares: the same keys, checks and row
// reader. Columns "ID, Name, Description, Phone, Email, URL, DateAdded".
struct CDBCustomerLayout : CDBNamedRecord<CDBCustomerLayout>
{
    QString Phone;
    QString Email;
    QString URL;

    // Over VL_Customers; ForTable gives VL_Suppliers.
    static CDBFieldTable<CDBCustomerLayout> BindFields();

    bool Validate(QString &error) const;
};

// One row of VL_Customers: a person or firm that customer orders are made out for.
struct CDBRecord_Customer : CDBRecordOfLayout<CDBRecord_Customer, CDBCustomerLayout>
{ };

// One row of VL_Suppliers: a firm that parts and products are bought from.
struct CDBRecord_Supplier : CDBRecordOfLayout<CDBRecord_Supplier, CDBCustomerLayout>
{ };

template <typename R>
struct CDBCustomerLayoutTable
{
    using Record = R;
};

struct CDBTable_Customers : CDBCustomerLayoutTable<CDBRecord_Customer>, CDBDescribedTable<CDBTable_Customers>
{
    static const CDBFieldTable<CDBCustomerLayout> &Fields() { return CDBCustomerLayout::Fields(); }
};

struct CDBTable_Suppliers : CDBCustomerLayoutTable<CDBRecord_Supplier>, CDBDescribedTable<CDBTable_Suppliers>
{
    static const CDBFieldTable<CDBCustomerLayout> &Fields();
};

class CDBAccess_Customers : public CDBRecordAccess<CDBTable_Customers>
{ };

class CDBAccess_Suppliers : public CDBRecordAccess<CDBTable_Suppliers>
{ };
