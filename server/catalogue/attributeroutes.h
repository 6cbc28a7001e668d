#pragma once

#include "server/catalogue/attribute.h"

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// The group's name, empty without a group. 0 found or no group, 1 no such group (also
// for an owner table without attributes), 3 database error.
int findAttributeGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId, QString &groupName,
                       QString &error);
// "product attribute group" or "part attribute group", for messages.
QString attributeGroupKind(const QString &ownerTable);
// The attribute as the routes answer it: its JSON with "groupName".
QJsonObject attributeJsonWithGroupName(const CDBRecord_Attribute &attribute, const QString &groupName);
