#pragma once

#include <QString>

#include <functional>

class IDatabaseConnection;
struct CDBRecord_Assembly;
struct CDBRecord_AssemblyTemplate;
struct CDBRecord_Job;
struct CDBRecord_Part;

// Copies of records: a new ID, a free name made of the source's and a copy mark, the time of
// cloning as the date added, and copies of the child rows that describe the record; nothing
// of its history (stock, reservations, builds, costs) is copied. Each clone is made in one
// transaction (or the caller's): a refusal or failure leaves nothing of it. CheckedWrite
// codes: NotFound when there is no source (no message), Refused with a sentence for people
// (the clone fails its record check, or an assembly's needs are refused), Error with the
// failed step and the database's text. The clone is given back as stored.

// A part with its attributes, required machine attributes and supplier lines; no part
// number and no average cost.
int ClonePart(IDatabaseConnection &db, const QString &partId, const QString &time, CDBRecord_Part &out, QString &error);
// An assembly template with its made parts, part lines, substitutes, required machine
// attributes, machine models and expected waste.
int CloneAssemblyTemplate(IDatabaseConnection &db, const QString &templateId, const QString &time,
                          CDBRecord_AssemblyTemplate &out, QString &error);
// An assembly, "Planned" in no job whatever its source, with its required and preferred
// attributes, its machines and its substitutions; its needs are written afresh.
int CloneAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &time, CDBRecord_Assembly &out,
                  QString &error);
// A job with each of its assemblies cloned under its own name into the new job; assemblies
// is how many.
int CloneJob(IDatabaseConnection &db, const QString &jobId, const QString &time, CDBRecord_Job &out, int &assemblies,
             QString &error);

// The clone of one assembly as name in the job jobId (empty: none), inside the caller's
// transaction.
int CloneAssemblyInTransaction(IDatabaseConnection &db, const CDBRecord_Assembly &source, const QString &name,
                               const QString &jobId, const QString &time, CDBRecord_Assembly &out, QString &error);
// The required machine attributes of the source owner given to the clone; false with the
// error text.
bool CloneRequiredMachineAttributes(IDatabaseConnection &db, const QString &ownerTable, const QString &sourceId,
                                    const QString &cloneId, const QString &time, QString &error);

// The name of a copy: the name without its copy mark (" (copy)" or " (copy N)", spelled so),
// cut so that the whole is at most maxLength characters, with " (copy)", then " (copy 2)" up
// to " (copy 9999)": the first that is not the name itself (letter case aside) and that taken
// says is free. Past that, " (copy)" untested.
QString CopyName(const QString &name, int maxLength, const std::function<bool(const QString &)> &taken);
