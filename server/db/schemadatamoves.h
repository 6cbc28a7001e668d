#pragma once

#include <QString>
#include <QStringList>

class IDatabaseConnection;

// Data moves of the schema build: rows of an older database shape go to their present
// places. Each looks first and does nothing when there is nothing to move; error is written
// only on failure and notes (when given) get one line per change.

// "assemblyBatches" and "assemblyBatchTemplates" become "jobs" and "jobTemplates" in the owner
// words of machine time, waste and schedule rows and in the permission areas of groups.
bool RenameBatchOwnerWords(IDatabaseConnection &connection, QString &error, QStringList *notes);

// Moves the legacy attribute table into the part and product attribute tables (with groups
// made of the categories they used) and drops it once it is empty.
bool MoveLegacyAttributes(IDatabaseConnection &connection, const QString &now, QString &error, QStringList *notes);

// The main-supplier repair: every part whose main supplier (VL_Parts.SupplierID) has no line
// of that supplier in VL_PartSuppliers gets one, dated dateAdded, with the other fields
// empty; count says how many. No transaction: lines added before a failure stay.
bool PartSuppliersAddMainSupplierLines(IDatabaseConnection &connection, const QString &dateAdded, int &count,
                                       QString &error);

// The output-line repair: every assembly template without output lines gets the line of its
// main part (quantity 1). Defined beside the assembly-output data access whose rows it writes
// (CDBAccess_AssemblyOutputs::AddMainOutputs), which lies above this layer: the build names it
// here and runs it at its place. No transaction either.
bool AssemblyOutputsAddMainOutputs(IDatabaseConnection &connection, const QString &dateAdded, int &count,
                                   QString &error);
