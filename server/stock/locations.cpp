/*
 * Keeps the names of the four location fields as one JSON array in a single setting, and lists the
 * places in use in the stock tables. A load takes the stored text through LocationNamesFromJson
 * and CheckLocationNames and falls back on the defaults; a save goes through LocationNamesToJson
 * straight to the setting. Renaming a field therefore writes to no lot. Names and places are both
 * compared ignoring case.
 */
#include "server/stock/locations.h"

#include "server/db/databaseconnection.h"
#include "server/db/settingsstore.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

const QString SettingName = QStringLiteral("inventoryLocationNames");
constexpr int FieldCount = 4;
constexpr int NameLimit = 40;

bool LessIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList DefaultLocationNames()
{
    return {QStringLiteral("Facility"), QStringLiteral("Room"), QStringLiteral("Shelf"), QStringLiteral("Bin")};
}

QStringList LocationNamesFromJson(const QJsonArray &array)
{
    // An empty list stands for unusable input. CheckLocationNames refuses it for its size, so
    // LoadLocationNames needs no test of its own for it.
    if (array.size() != FieldCount)
        return {};
    QStringList names;
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return {};
        names.append(value.toString().trimmed());
    }
    return names;
}

QJsonArray LocationNamesToJson(const QStringList &names)
{
    QJsonArray array;
    for (const QString &name : names)
        array.append(name.trimmed());
    return array;
}

bool CheckLocationNames(const QStringList &names, QString &error)
{
    if (names.size() != FieldCount) {
        error = QStringLiteral("There are %1 location fields: give each of them a name.").arg(FieldCount);
        return false;
    }
    QStringList seen;
    for (int index = 0; index < names.size(); ++index) {
        // Length and likeness are judged on the trimmed text, the form LocationNamesToJson stores,
        // so blanks around a name neither count towards the limit nor make it differ: "Shelf" and
        // " shelf " clash.
        const QString name = names.at(index).trimmed();
        if (name.isEmpty()) {
            error = QStringLiteral("Location field %1 needs a name.").arg(index + 1);
            return false;
        }
        if (name.size() > NameLimit) {
            error = QStringLiteral("The name of location field %1 is %2 characters; the limit is %3.")
                        .arg(index + 1)
                        .arg(name.size())
                        .arg(NameLimit);
            return false;
        }
        if (seen.contains(name, Qt::CaseInsensitive)) {
            error = QStringLiteral("Two location fields are called \"%1\": each needs its own name.").arg(name);
            return false;
        }
        seen.append(name);
    }
    return true;
}

bool LoadLocationNames(IDatabaseConnection &db, QStringList &names, QString &error)
{
    // Set before the read, so that every early return leaves four usable names.
    names = DefaultLocationNames();
    QString stored;
    const int found = ReadSetting(db, SettingName, stored, error);
    if (found == SettingResult::Failed)
        return false;
    if (found == SettingResult::NoSuchSetting)
        return true;
    // A stored value that is no longer acceptable is passed over: the defaults stand.
    const QStringList read = LocationNamesFromJson(QJsonDocument::fromJson(stored.toUtf8()).array());
    // Dropped on purpose: text that is no JSON array ends up as an empty list, fails the check
    // like any bad name, and is no error to the caller.
    QString refusal;
    if (CheckLocationNames(read, refusal))
        names = read;
    return true;
}

bool SaveLocationNames(IDatabaseConnection &db, const QStringList &names, const QString &dateChanged, QString &error)
{
    const QString value = QString::fromUtf8(QJsonDocument(LocationNamesToJson(names)).toJson(QJsonDocument::Compact));
    return WriteSetting(db, SettingName, value, dateChanged, error) == SettingResult::Stored;
}

bool ListStockPlaces(IDatabaseConnection &db, QList<QStringList> &places, QString &error)
{
    places.clear();
    for (int field = 1; field <= FieldCount; ++field) {
        QStringList taken;
        QSet<QString> folded; // the places taken, case folded, for a look-up that stays cheap
        // The recursion ends when no greater value is left: MIN then gives NULL, which the outer
        // SELECT drops. Values A, A, B are read as A, B, NULL. Part lots come first, so their
        // spelling of a place wins over that of product lots.
        for (const char *table : {"VL_PartInventory", "VL_ProductInventory"}) {
            // Each distinct value is one step along the column's index from the one before, so
            // the statement reads as many index entries as there are places, not lots.
            const CDBQueryResult result = db.Exec(
                QStringLiteral("WITH RECURSIVE Places(Place) AS (SELECT MIN(Location%1) FROM %2 UNION ALL SELECT "
                               "(SELECT MIN(Location%1) FROM %2 WHERE Location%1 > Places.Place) FROM Places WHERE "
                               "Places.Place IS NOT NULL) SELECT Place FROM Places WHERE Place IS NOT NULL")
                    .arg(field)
                    .arg(QLatin1String(table)));
            // places then holds just the fields finished before the failure.
            if (!result.Ok) {
                error = result.Error;
                return false;
            }
            for (int row = 0; row < result.Rows.size(); ++row) {
                const QString place = result.Value(row, 0).toString().trimmed();
                // The database tells apart values that differ in case or outer blanks, so they
                // arrive as separate rows and are merged here: "A1" and "a1 " give one place. Lots
                // without a place can give an empty row.
                if (place.isEmpty() || folded.contains(place.toCaseFolded()))
                    continue;
                folded.insert(place.toCaseFolded());
                taken.append(place);
            }
        }
        std::stable_sort(taken.begin(), taken.end(), LessIgnoringCase);
        // Appended even when empty, so that the position in places stays the field's number less
        // one.
        places.append(taken);
    }
    return true;
}
