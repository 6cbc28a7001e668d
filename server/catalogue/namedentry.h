#pragma once

#include <QJsonObject>
#include <QString>

struct CDBQueryResult;

// The four-text layout of plain named entries (manufacturer part numbers and the attribute
// groups): ID, name, description, date added; keys "id", "name", "description", "dateAdded";
// columns "ID, Name, Description, DateAdded".
struct CDBNamedEntry
{
    QString ID;
    QString Name;
    QString Description;
    QString DateAdded;

    static const QString Columns;

    // Fills out only when every key was read.
    static bool FromJson(const QJsonObject &json, CDBNamedEntry &out, QString &error);
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBNamedEntry ReadRow(const CDBQueryResult &result, int row);
};
