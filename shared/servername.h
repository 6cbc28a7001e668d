#pragma once

#include <QString>

// The server's name as the apps see it, and the rules both programs hold it to.

// Trims, drops one pair of surrounding double quotes, and folds inner white space to one blank.
QString trimmedServerName(const QString &text);

// A sentence for people when the name is refused; empty when it is acceptable.
QString checkServerName(const QString &name);

// The name, else the host name, else the product's own name.
QString productDisplayName(const QString &name, const QString &hostName);
