#pragma once

#include <QJsonArray>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_Assembly;

// The rules of assemblies in the record routes. An assembly names a template (looked at on
// add) and may name a job; its quantity changes only while it is "Planned", its job in any
// state but "Built". status is set with every refusal.
QString checkAssemblyWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status);
// After an add or update: a "Planned" assembly is planned for its quantity (its needs
// written). A refused or failed plan undoes an add; on update a refusal of an unchanged
// quantity is dropped.
QString afterAssemblyWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status);
// "makes": what a built assembly made, else what its builds of its template will make; left
// out where it cannot be read.
void decorateAssemblies(IDatabaseConnection &db, QJsonArray &assemblies);
