#include "server/records/deletecascade.h"

// The steps come with the cascade's table; until then a record's dependants stay as they are.
bool DeleteDependents(IDatabaseConnection &, const QString &, const QString &, QString &)
{
    return true;
}
