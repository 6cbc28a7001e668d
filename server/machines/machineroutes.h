#pragma once

#include "server/db/fieldtable.h"

#include <QString>

// What a status change asks for: texts whatever the body holds (a key that is missing or no
// text reads as empty); the status change itself judges them.
struct CMachineStatusBody
{
    QString Status;
    QString Reason;
};

const CDBFieldTable<CMachineStatusBody> &MachineStatusBodyFields();
