#pragma once

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// The settings store's own codes: its failure is 2, not the data layer's 3, and WriteSetting
// never answers NoSuchSetting. No route answers them: their callers read them as true or false.
namespace SettingResult {
enum Code : int {
    Found = 0,         // ReadSetting: value is the stored text
    Stored = 0,        // WriteSetting
    NoSuchSetting = 1, // ReadSetting: value and error untouched
    Failed = 2         // database error; the text is in error
};
} // namespace SettingResult

// Named text values in VL_Settings; both answer a SettingResult.
int ReadSetting(IDatabaseConnection &connection, const QString &name, QString &value, QString &error);
// Updates the row of that name, or adds it when there is none.
int WriteSetting(IDatabaseConnection &connection, const QString &name, const QString &value, const QString &dateChanged,
                 QString &error);

// Reads a whole number 0 to 1000000 of a stored JSON value. An absent key leaves value alone
// and succeeds; anything else fails with "\"key\" must be a whole number.".
bool ReadWholeNumberMember(const QJsonObject &object, const QString &key, int &value, QString &error);
