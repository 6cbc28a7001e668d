#include "server/machines/machinestatus.h"

const QStringList &MachineStatuses()
{
    static const QStringList statuses = {QStringLiteral("Online"), QStringLiteral("Offline"),
                                         QStringLiteral("Reserved")};
    return statuses;
}

QString CanonicalMachineStatus(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &status : MachineStatuses()) {
        if (status.compare(trimmed, Qt::CaseInsensitive) == 0)
            return status;
    }
    return QString();
}

QString DefaultMachineStatus()
{
    return MachineStatuses().constFirst();
}
