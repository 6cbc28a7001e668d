#pragma once

#include <QString>
#include <QStringList>

// The words a machine's status is stored as, in order: "Online", "Offline", "Reserved".
const QStringList &MachineStatuses();
// The status word equal to the text trimmed, compared without regard to case; empty when the
// text is none of them.
QString CanonicalMachineStatus(const QString &text);
// The status of every new machine, and the reading of an empty or unknown stored status.
QString DefaultMachineStatus();
