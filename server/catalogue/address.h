#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Addresses: a postal address of a manufacturer, a customer or a supplier,
// named by OwnerTable (the owner collection's JSON key) and OwnerID.
struct CDBRecord_Address : CDBOwnedRecord<CDBRecord_Address>
{
    QString Label;
    QString FacilityName;
    QString Line1;
    QString Line2;
    QString City;
    QString Region;
    QString PostalCode;
    QString Country;
    QString Notes;

    // Nothing is trimmed from the JSON.
    static CDBFieldTable<CDBRecord_Address> BindFields();
    // The check of the fields a change may touch.
    bool ValidateValues(QString &error) const;
};

// The addresses of the owners. Texts are stored as the record holds them; an update never
// writes the owner or the date added.
using CDBAccess_Addresses = CDBOwnedAccessOf<CDBRecord_Address>;
