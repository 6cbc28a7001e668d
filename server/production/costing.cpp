/*
 * Keeps the costing flags as one JSON object under a single name in the settings store. Loading
 * begins with the defaults and lays the stored object over them; saving writes the flags back as
 * compact JSON.
 */
#include "server/production/costing.h"

#include "server/db/settingsstore.h"

#include <QJsonDocument>

namespace {

const QString CostingSettingName = QStringLiteral("AssemblyCosting");
// These keys are part of the stored format: after a rename, the old key in a stored object is
// ignored and its flag falls back to the default.
const QString KeyAveragePartCost = QStringLiteral("averagePartCost");
const QString KeyAverageIntoPart = QStringLiteral("averageIntoPart");
const QString KeyChooseLots = QStringLiteral("chooseLots");

// An absent key keeps the flag; null is no answer either.
bool CostingReadFlag(const QJsonObject &json, const QString &key, bool &flag, QString &error)
{
    if (!json.contains(key))
        return true;
    const QJsonValue value = json.value(key);
    if (!value.isBool()) {
        error = QStringLiteral("\"%1\" must be true or false.").arg(key);
        return false;
    }
    flag = value.toBool();
    return true;
}

} // namespace

bool LoadAssemblyCosting(IDatabaseConnection &db, CDBAssemblyCosting &costing, QString &error)
{
    // Reset first, so the caller's old flags do not survive when nothing is stored or the read
    // fails.
    costing = CDBAssemblyCosting();
    QString stored;
    const int read = ReadSetting(db, CostingSettingName, stored, error);
    if (read == SettingResult::NoSuchSetting)
        return true;
    if (read != SettingResult::Found)
        return false;
    // Text that does not parse gives an empty object, which keeps the defaults. The message about
    // a wrong value is dropped, because the load still counts as successful.
    QString ignored;
    AssemblyCostingFromJson(QJsonDocument::fromJson(stored.toUtf8()).object(), costing, ignored);
    return true;
}

bool SaveAssemblyCosting(IDatabaseConnection &db, const CDBAssemblyCosting &costing, const QString &dateChanged,
                         QString &error)
{
    const QString text =
        QString::fromUtf8(QJsonDocument(AssemblyCostingToJson(costing)).toJson(QJsonDocument::Compact));
    return WriteSetting(db, CostingSettingName, text, dateChanged, error) == SettingResult::Stored;
}

bool AssemblyCostingFromJson(const QJsonObject &json, CDBAssemblyCosting &costing, QString &error)
{
    // Read into a copy, so a wrong third value cannot leave the first two already changed.
    CDBAssemblyCosting read = costing;
    if (!CostingReadFlag(json, KeyAveragePartCost, read.averagePartCost, error)
        || !CostingReadFlag(json, KeyAverageIntoPart, read.averageIntoPart, error)
        || !CostingReadFlag(json, KeyChooseLots, read.chooseLots, error))
        return false;
    costing = read;
    return true;
}

QJsonObject AssemblyCostingToJson(const CDBAssemblyCosting &costing)
{
    return QJsonObject{{KeyAveragePartCost, costing.averagePartCost},
                       {KeyAverageIntoPart, costing.averageIntoPart},
                       {KeyChooseLots, costing.chooseLots}};
}

QList<QPair<QString, QString>> AssemblyCostingKeys()
{
    const QString flag = QStringLiteral("true/false");
    return {{KeyAveragePartCost, flag}, {KeyAverageIntoPart, flag}, {KeyChooseLots, flag}};
}
