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

// The attribute routes, in this order:
//   GET    /api/attributes?table=parts|products&key=<owner ID>   the attributes of one owner
//   GET    /api/attribute-names?table=parts|products[&group=<ID>] the names in use
//   POST   /api/attributes                                       add an attribute
//   PUT    /api/attributes/<id>                                  change name, value, description, group
//   DELETE /api/attributes/<id>                                  delete an attribute
// An attribute is guarded by its owner's collection: viewing needs its read right; adding,
// changing and deleting all need its change right.
// Registered by ApiServer::registerAttributeRoutes (server/catalogue/attributeroutes.cpp).
