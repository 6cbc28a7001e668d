#pragma once

#include <QString>

// The Qt driver name for a database settings file's Driver value: a known word ("sqlite",
// "postgres" and the like, whatever the case), or the value upper-cased. The server connects
// with it, and the setup tool says by it what the server does with that database.
QString DriverNameFromWord(const QString &value);
