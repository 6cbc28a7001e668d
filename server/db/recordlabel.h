#pragma once

#include <QString>

// How answers, messages and lists name a record: its name, or its ID when it has none.
inline QString NameOrId(const QString &name, const QString &id)
{
    return name.isEmpty() ? id : name;
}
