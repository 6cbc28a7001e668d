#pragma once

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// Named text values in VL_Settings. The store's own codes: ReadSetting 0 found, 1 no such
// setting (value and error untouched), 2 database error; WriteSetting 0 stored, 2 error.
int ReadSetting(IDatabaseConnection &connection, const QString &name, QString &value, QString &error);
// Updates the row of that name, or adds it when there is none.
int WriteSetting(IDatabaseConnection &connection, const QString &name, const QString &value, const QString &dateChanged,
                 QString &error);

// Reads a whole number 0 to 1000000 of a stored JSON value. An absent key leaves value alone
// and succeeds; anything else fails with "\"key\" must be a whole number.".
bool ReadWholeNumberMember(const QJsonObject &object, const QString &key, int &value, QString &error);
