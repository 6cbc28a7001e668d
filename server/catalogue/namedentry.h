#pragma once

#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QString>

// The four-text layout of plain named entries (manufacturer part numbers and the attribute
// groups): ID, name, description, date added; keys "id", "name", "description", "dateAdded";
// columns "ID, Name, Description, DateAdded".
struct CDBNamedEntry : CDBNamedRecord<CDBNamedEntry>
{
    // Over VL_ManufacturerPartNumbers; ForTable gives the other tables of the layout.
    static CDBFieldTable<CDBNamedEntry> BindFields();
};
