#pragma once

#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QString>

// The four-text layout of plain named entries (manufacturer part numbers and the attribute
// groups): ID, name, description, date added; keys "id", "name", "description", "dateAdded";
// columns "ID, Name, Description, DateAdded".
struct CDBNamedEntry
{
    QString ID;
    QString Name;
    QString Description;
    QString DateAdded;

    // Over VL_ManufacturerPartNumbers; ForTable gives the other tables of the layout.
    static const CDBFieldTable<CDBNamedEntry> &Fields();

    // Fills out only when every key was read.
    static bool FromJson(const QJsonObject &json, CDBNamedEntry &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    bool Validate(QString &error) const { return Fields().CheckFields(*this, error); }
    static CDBNamedEntry ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};
