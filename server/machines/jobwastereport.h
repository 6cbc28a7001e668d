#pragma once

#include "server/production/wastetype.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class IDatabaseConnection;

// One row of the yearly waste report: one waste type on the machine model it was made on
// (empty when that is not one model), its quantities and costs month by month.
struct WasteReportRow
{
    QString machineModel;
    QStringList machineModels;
    QString madeOn;
    QString wasteType;
    QString unit;
    QStringList quantities; // January to December, at most 3 decimals
    QString total;
    QStringList costs; // January to December, money texts
    QString totalCost;
};

// What one report run looks up, each at most once: the waste types, and the machine models of
// the assemblies that put waste down.
class CWasteReportLookups
{
public:
    explicit CWasteReportLookups(IDatabaseConnection &db) : db(db) { }

    // Reads the models of these assemblies in one statement (on SQLite and PostgreSQL). False
    // with the database's text when that fails: then each assembly not read before is read
    // alone when it is first needed.
    bool ReadAssemblyModels(const QStringList &assemblyIds, QString &error);

    // The one model of the assembly's machines that the waste type is for; empty for waste of
    // a job, of a type that cannot be read, and when none or several fit.
    QString MadeOnModel(const QString &wasteTypeId, const QString &ownerTable, const QString &ownerId);

    // The type, or null when it cannot be read.
    const CDBRecord_WasteType *WasteType(const QString &wasteTypeId);
    // The assembly's models (trimmed, in normal form).
    const QStringList &AssemblyModels(const QString &assemblyId);

private:
    IDatabaseConnection &db;
    QHash<QString, bool> typeFound;
    QHash<QString, CDBRecord_WasteType> types;
    QHash<QString, QStringList> assemblyModels;
    bool preloaded = false; // every assembly asked for by the last ReadAssemblyModels is in assemblyModels
};

// The waste put down in the year by waste type and the model it was made on, month by month,
// sorted by model then type (case-blind). An assembly's entry that its job's entry of the same
// type supersedes is left out. totalCost is the sum of every row's cost. False with the
// database's text when a read fails.
bool WasteReportOfYear(IDatabaseConnection &db, int year, QList<WasteReportRow> &rows, QString &totalCost,
                       QString &error);
// The same rows made a step at a time, so that a busy year's do not hold the server's one
// thread at once: each step reads the waste of a few days or weeks, with the models of their
// assemblies, for about the time it is given. Its reads see one state of the database as long
// as nothing writes between its steps (the caller's part).
class CWasteReportOfYear
{
public:
    CWasteReportOfYear(IDatabaseConnection &db, int year);
    ~CWasteReportOfYear();
    CWasteReportOfYear(const CWasteReportOfYear &) = delete;
    CWasteReportOfYear &operator=(const CWasteReportOfYear &) = delete;

    // Works for about ms milliseconds (the jobs' entries, or a window of days, at least);
    // false with the first failing read's error text.
    bool Step(int ms, QString &error);
    bool Done() const;
    QList<WasteReportRow> TakeRows(QString &totalCost);

private:
    struct State;
    std::unique_ptr<State> state;
};

QJsonObject WasteReportToJson(const WasteReportRow &row);
