#pragma once

#include <QString>
#include <QStringList>

class IDatabaseConnection;

// Brings the database to the schema the server expects, whatever its earlier shape: makes
// the missing tables, renames old tables and columns, adds missing columns and moves old
// data. Runs in full at every call and changes nothing on an up-to-date database. Stops at
// the first failing step (error holds its message); steps before it stay done. messages
// (when given) gets one line per change, in order.
bool PrepareDatabaseSchema(IDatabaseConnection &connection, QString &error, QStringList *messages = nullptr);
