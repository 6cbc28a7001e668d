#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Contacts: a person at a manufacturer, a customer or a supplier, named by
// OwnerTable (the owner collection's JSON key) and OwnerID.
struct CDBRecord_Contact : CDBOwnedRecord<CDBRecord_Contact>
{
    QString Name;
    QString Title;
    QString Role;
    QString Email;
    QString Phone;
    QString Mobile;
    QString Notes;

    // JSON: nothing is trimmed.
    static CDBFieldTable<CDBRecord_Contact> BindFields();

    // The check of the values a change may touch.
    bool ValidateValues(QString &error) const;
};

// The contacts of the owners. An update never writes the owner or the date added; the owner
// table of a list is the caller's to check.
using CDBAccess_Contacts = CDBOwnedAccessOf<CDBRecord_Contact>;
