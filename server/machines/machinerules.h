#pragma once

#include "server/db/ruleanswer.h"

#include <QLoggingCategory>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_MachineAttribute;
struct CDBRecord_MachineGroupAttribute;

// The log of the machines' rules and of the hand-on of group attributes.
Q_DECLARE_LOGGING_CATEGORY(lcMachines)

// The rules that the owned-record routes run for machine and machine-group attributes. Each
// answers nothing when the route may go on, else the refusal (or 500 after a logged failure).

// One attribute of a name per machine (names compared trimmed, without regard to case): a
// second is refused with 409 naming ownerNoun ("The machine").
CRuleResponse checkMachineAttributeUnique(IDatabaseConnection &db, const CDBRecord_MachineAttribute &attribute,
                                          const QString &ownerNoun);
// The same per machine group ("The group").
CRuleResponse checkMachineGroupAttributeUnique(IDatabaseConnection &db,
                                               const CDBRecord_MachineGroupAttribute &attribute,
                                               const QString &ownerNoun);
// Fills in the attribute's group: by name when the JSON named one ("group"; a group of that
// name is made when there is none), else by its ID, which must name a group.
CRuleResponse ensureMachineAttributeGroup(IDatabaseConnection &db, CDBRecord_MachineAttribute &attribute);
// After a group attribute is added or changed: every machine of the group that lacks the
// name gets it. Failures only reach the log.
void giveAttributeToGroupMachines(IDatabaseConnection &db, const CDBRecord_MachineGroupAttribute &attribute);
