/*
 * Turns users and groups from JSON into records and back, and checks their contents. Reading and
 * checking are separate steps: FromJson judges only the JSON types and drops what carries no
 * meaning, while Validate judges lengths, names and repeated tables, so a record from a request
 * needs both, in that order. Both stop at the first problem and put its text in message. The keys
 * appear three times for each record, in FromJson, JsonKeys and ToJson, and must be kept in step
 * by hand.
 */
#include "server/accounts/userrecords.h"

#include "server/db/validators.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

namespace {

constexpr int AccountNameLimit = 100;
constexpr int DisplayNameLimit = 200;
constexpr int DescriptionLimit = 200;
constexpr int AreaNameLimit = 100;

// Flags in account bodies are lenient: anything but JSON true is false, without a message.
bool LenientBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// The elements of the list under key, none when the key is missing or null; false with
// notList as the message when it holds anything else.
bool ReadOptionalList(const QJsonObject &object, const QString &key, const QString &notList, QJsonArray &elements,
                      QString &message)
{
    const QJsonValue value = object.value(key);
    elements = QJsonArray();
    // A missing key reads as undefined and an explicit null as null; both leave the empty list set
    // above, so a caller can't tell them from [].
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray()) {
        message = notList;
        return false;
    }
    elements = value.toArray();
    return true;
}

} // namespace

bool CDBRecord_User::FromJson(const QJsonObject &object, CDBRecord_User &user, QString &message)
{
    // Everything is gathered in a local record first, so a bad element late in the list can't
    // leave the caller's user half overwritten.
    CDBRecord_User read;
    if (!ReadOptionalString(object, QStringLiteral("userName"), read.UserName, message)
        || !ReadOptionalString(object, QStringLiteral("displayName"), read.DisplayName, message)
        || !ReadOptionalString(object, QStringLiteral("dateAdded"), read.DateAdded, message))
        return false;
    read.Disabled = LenientBool(object, QStringLiteral("disabled"));

    const QString notNames = QStringLiteral("groups must be a list of group names.");
    QJsonArray groups;
    if (!ReadOptionalList(object, QStringLiteral("groups"), notNames, groups, message))
        return false;
    for (const QJsonValue &element : groups) {
        if (!element.isString()) {
            message = notNames;
            return false;
        }
        const QString name = element.toString();
        // Repeated names are dropped quietly and the first position kept: ["a", "b", "a"] becomes
        // a, b. The comparison is exact, so names differing only in case both stay.
        if (!read.Groups.contains(name))
            read.Groups.append(name);
    }
    // Replaces the whole record, PasswordHash included. A caller that reads over a user loaded
    // from the database loses the hash it held and must keep it elsewhere if it still needs it.
    user = read;
    return true;
}

QList<QPair<QString, QString>> CDBRecord_User::JsonKeys()
{
    const QString text = QStringLiteral("text");
    return {{QStringLiteral("userName"), text},
            {QStringLiteral("displayName"), text},
            {QStringLiteral("dateAdded"), text},
            {QStringLiteral("disabled"), QStringLiteral("true/false")},
            {QStringLiteral("groups"), QStringLiteral("list of texts")}};
}

QJsonObject CDBRecord_User::ToJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("userName"), UserName);
    object.insert(QStringLiteral("displayName"), DisplayName);
    object.insert(QStringLiteral("disabled"), Disabled);
    object.insert(QStringLiteral("groups"), QJsonArray::fromStringList(Groups));
    object.insert(QStringLiteral("dateAdded"), DateAdded);
    return object;
}

bool CDBRecord_User::Validate(QString &message) const
{
    if (!CheckNameText(UserName, QStringLiteral("User name"), AccountNameLimit, message))
        return false;
    if (!CheckMaxLength(DisplayName, QStringLiteral("Display name"), DisplayNameLimit, message))
        return false;
    // Only the user name is refused for spaces; the group names below go through the common name
    // check alone, with the same limit of 100.
    if (UserName.contains(QLatin1Char(' '))) {
        message = QStringLiteral("User name must not contain spaces.");
        return false;
    }
    for (const QString &group : Groups) {
        if (!CheckNameText(group, QStringLiteral("Group name"), AccountNameLimit, message))
            return false;
    }
    return true;
}

bool CDBRecord_UserGroup::FromJson(const QJsonObject &object, CDBRecord_UserGroup &group, QString &message)
{
    CDBRecord_UserGroup read;
    if (!ReadOptionalString(object, QStringLiteral("groupName"), read.GroupName, message)
        || !ReadOptionalString(object, QStringLiteral("description"), read.Description, message)
        || !ReadOptionalString(object, QStringLiteral("dateAdded"), read.DateAdded, message))
        return false;
    // The text "true" or the number 1 gives false here, so a wrongly typed flag never makes a
    // group an administrators' group.
    read.IsAdmin = LenientBool(object, QStringLiteral("admin"));

    QJsonArray permissions;
    if (!ReadOptionalList(object, QStringLiteral("permissions"), QStringLiteral("permissions must be a list."),
                          permissions, message))
        return false;
    for (const QJsonValue &element : permissions) {
        if (!element.isObject()) {
            message = QStringLiteral("each permission must name a table.");
            return false;
        }
        const QJsonObject entry = element.toObject();
        CDBGroupPermission permission;
        if (!ReadOptionalString(entry, QStringLiteral("table"), permission.TableName, message))
            return false;
        // The rights stand in the same object as the table name, not in one nested below it, so
        // the whole entry is handed over and the table key is simply not looked at.
        permission.Rights = CDBTableRights::FromJson(entry);
        // Dropping happens before Validate sees the list. With {"table": "A", "read": true} and
        // {"table": "A"}, only the first is kept and the check for repeated tables passes; had the
        // second held "add": true, both would be kept and Validate would refuse the group.
        if (permission.Rights.Any())
            read.Permissions.append(permission);
    }
    group = read;
    return true;
}

QList<QPair<QString, QString>> CDBRecord_UserGroup::JsonKeys()
{
    const QString text = QStringLiteral("text");
    return {{QStringLiteral("groupName"), text},
            {QStringLiteral("description"), text},
            {QStringLiteral("dateAdded"), text},
            {QStringLiteral("admin"), QStringLiteral("true/false")},
            {QStringLiteral("permissions"),
             QStringLiteral("list of objects {`table` text (an area), %1}").arg(CDBTableRights::JsonKeysText())}};
}

QJsonObject CDBRecord_UserGroup::ToJson() const
{
    QJsonArray permissions;
    for (const CDBGroupPermission &permission : Permissions) {
        // Starts from the four flags and adds the table name to them, which gives the same flat
        // shape that FromJson reads, for example read true, add, change and delete false, table
        // "A". All four flags are written, also the false ones.
        QJsonObject entry = permission.Rights.ToJson();
        entry.insert(QStringLiteral("table"), permission.TableName);
        permissions.append(entry);
    }
    QJsonObject object;
    object.insert(QStringLiteral("groupName"), GroupName);
    object.insert(QStringLiteral("description"), Description);
    object.insert(QStringLiteral("admin"), IsAdmin);
    object.insert(QStringLiteral("permissions"), permissions);
    object.insert(QStringLiteral("dateAdded"), DateAdded);
    return object;
}

bool CDBRecord_UserGroup::Validate(QString &message) const
{
    if (!CheckNameText(GroupName, QStringLiteral("Group name"), AccountNameLimit, message))
        return false;
    if (!CheckMaxLength(Description, QStringLiteral("Description"), DescriptionLimit, message))
        return false;
    // Each table may appear once, so that one entry holds all of a group's rights on it. The names
    // are compared exactly: "A" and "a" count as two tables.
    QSet<QString> seen;
    for (const CDBGroupPermission &permission : Permissions) {
        if (!CheckRequired(permission.TableName, QStringLiteral("Table name"), message)
            || !CheckMaxLength(permission.TableName, QStringLiteral("Table name"), AreaNameLimit, message))
            return false;
        if (seen.contains(permission.TableName)) {
            message = QStringLiteral("Table %1 is listed twice.").arg(permission.TableName);
            return false;
        }
        seen.insert(permission.TableName);
    }
    return true;
}

QString administratorsGroupName()
{
    return QStringLiteral("Administrators");
}

QString administratorsGroupDescription()
{
    return QStringLiteral("May do everything, and manage users and groups.");
}
