/*
 * Looks up and stores rows of VL_Settings by Name, and checks whole numbers held in JSON objects.
 * The two database functions answer with SettingResult codes and fill error only for Failed.
 */
#include "server/db/settingsstore.h"

#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"

#include <QJsonValue>

#include <cmath>

// Without a matching row, value and error both stay as they were, so callers must go by the
// result.
int ReadSetting(IDatabaseConnection &connection, const QString &name, QString &value, QString &error)
{
    const CDBQueryResult result =
        connection.Exec(QStringLiteral("SELECT Value FROM VL_Settings WHERE Name = ?"), {BindText(name)});
    if (!result.Ok) {
        error = result.Error;
        return SettingResult::Failed;
    }
    if (result.Rows.isEmpty())
        return SettingResult::NoSuchSetting;
    // A NULL value reads as the empty text.
    value = BindText(result.Value(0, 0).toString());
    return SettingResult::Found;
}

// The row is looked up first to choose between UPDATE and INSERT; one with a NULL Value still
// counts as found.
int WriteSetting(IDatabaseConnection &connection, const QString &name, const QString &value, const QString &dateChanged,
                 QString &error)
{
    QString current;
    const int found = ReadSetting(connection, name, current, error);
    if (found == SettingResult::Failed)
        return SettingResult::Failed;
    // Placeholders are positional: name is bound last for the UPDATE, first for the INSERT.
    const CDBQueryResult result =
        found == SettingResult::Found
            ? connection.Exec(QStringLiteral("UPDATE VL_Settings SET Value = ?, DateChanged = ? WHERE Name = ?"),
                              {BindText(value), BindText(dateChanged), BindText(name)})
            : connection.Exec(QStringLiteral("INSERT INTO VL_Settings (Name, Value, DateChanged) VALUES (?, ?, ?)"),
                              {BindText(name), BindText(value), BindText(dateChanged)});
    if (!result.Ok) {
        error = result.Error;
        return SettingResult::Failed;
    }
    return SettingResult::Stored;
}

// A missing key succeeds and leaves value alone, so a default set beforehand survives.
bool ReadWholeNumberMember(const QJsonObject &object, const QString &key, int &value, QString &error)
{
    if (!object.contains(key))
        return true;
    const QJsonValue member = object.value(key);
    if (member.isDouble()) {
        const double number = member.toDouble();
        // 3.0 passes as 3, while 2.5, -1 and 1000001 fail; the range also keeps the cast within
        // int.
        if (std::floor(number) == number && number >= 0 && number <= 1000000) {
            value = static_cast<int>(number);
            return true;
        }
    }
    // A present null or a string such as "5" ends here too.
    error = QStringLiteral("\"%1\" must be a whole number.").arg(key);
    return false;
}
