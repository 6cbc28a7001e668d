#pragma once

#include "server/db/fieldtable.h"
#include "server/db/tabletemplate.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

#include <memory>

class CJsonText;
class IDatabaseConnection;

// The times of the schedule: stored and shown in UTC as "yyyy-MM-ddTHH:mm:ssZ".

// The trimmed text as ISO 8601 date and time in UTC; a time without a zone is local time.
// Invalid when it does not parse.
QDateTime ParseScheduleTime(const QString &text);
// "2024-05-06T07:15:00Z".
QString FormatScheduleTime(const QDateTime &time);
// "2024-05-06 07:15 UTC", for messages.
QString ScheduleTimeText(const QDateTime &time);
// Hours text (at most 2 decimals, no sign) in seconds; 0 for anything else.
qint64 HoursToSeconds(const QString &hours);
// The seconds since 1970 of a text in the stored form, "yyyy-MM-ddTHH:mm:ssZ" of a year from 1
// to 9999, read without QDateTime; false for any other text (ParseScheduleTime reads those).
bool StoredScheduleSeconds(const QString &text, qint64 &seconds);
// A stored start in the stored form and its end after the hours: the texts FormatScheduleTime
// gives of ParseScheduleTime(stored) and of that plus HoursToSeconds(hours). A list reads
// thousands of entries: the stored form is read and written without QDateTime.
void ScheduleStartAndEnd(const QString &stored, const QString &hours, QString &start, QString &end);

// Most entries one read of the schedule takes: the database stops there.
constexpr int MaxScheduleRows = 100000;

// One entry of VL_Schedule, with what is worked out of it when it is read (EndsAt) and when
// it is described (the names, the owner's status and the problem).
struct CDBRecord_ScheduleEntry : CDBKeyedRecord<CDBRecord_ScheduleEntry>
{
    QString OwnerTable;
    QString OwnerID;
    QString MachineID;
    QString StartsAt;
    QString Hours;
    QString UserName;
    QString EndsAt;
    QString JobName;
    QString JobStatus;
    QString MachineName;
    QString Problem;

    static CDBFieldTable<CDBRecord_ScheduleEntry> BindFields();
    // The stored columns; StartsAt in the uniform form and EndsAt from it.
    static CDBRecord_ScheduleEntry ReadRow(const CDBQueryResult &result, int row);
    QJsonObject ToJson() const;
    // The same object as ToJson, written as text.
    void WriteJson(CJsonText &json) const;
};

// The schedule list (CDBAccess_Schedule::ListEntries) made a piece at a time, so that a schedule
// of thousands of runs can be made in slices: each Next reads one kind of the facts the entries'
// descriptions need, or the next page of up to count entries; once Done, Take gives them in the
// list's order. Its reads together read what the list reads when they read one state (a
// snapshot). False with the database error text.
class CScheduleListMaking
{
public:
    // machineId empty: every machine; from: as ListEntries takes it.
    CScheduleListMaking(const QString &machineId, const QString &from);
    ~CScheduleListMaking();
    CScheduleListMaking(const CScheduleListMaking &) = delete;
    CScheduleListMaking &operator=(const CScheduleListMaking &) = delete;
    bool Next(IDatabaseConnection &db, int count, QString &error);
    bool Done() const;
    // The next Next reads a page of entries (its time grows with count), not a kind of facts.
    bool Paging() const;
    QList<CDBRecord_ScheduleEntry> Take();

private:
    struct State;
    std::unique_ptr<State> state;
};

// A machine put down for an assembly, with the first free start on it.
struct ScheduleMachineOption
{
    QString MachineID;
    QString MachineName;
    QString Status;
    QString Hours;
    QString Problem;
    QString NextFree;

    QJsonObject ToJson() const;
};

struct ScheduleOwnerInfo
{
    bool Found = false;
    QString Name;
    QString Status;
};

struct ScheduleMachineInfo
{
    bool Found = false;
    QString Name;
    QString Status;
};

// Why a machine of that status takes no work.
QString MachineOfflineText(const QString &name, const QString &status);
// "assembly" for "assemblies", else "job".
QString ScheduleKindWord(const QString &ownerTable);
// Why a job is not scheduled as one assembly; "This" stands for an empty name.
QString JobScheduleRefusalText(const QString &name);
// "Nothing is scheduled.", or how many assemblies on how many machines, and how many cannot run.
QString ScheduleSummaryText(const QList<CDBRecord_ScheduleEntry> &entries);
// The first entry, other than the own one, whose run overlaps [start, end); runs that only
// touch do not. Null when none.
const CDBRecord_ScheduleEntry *FirstClashingEntry(const QList<CDBRecord_ScheduleEntry> &entries, const QDateTime &start,
                                                  const QDateTime &end, const QString &ownEntryId);
// The first start at or after start (moved up to a quarter hour) where a run of seconds fits
// between the entries, which are in start order and do not overlap one another.
QDateTime NextFreeStart(const QList<CDBRecord_ScheduleEntry> &entries, const QDateTime &start, qint64 seconds,
                        const QString &ownEntryId);

// The machine schedule: at most one entry per assembly, no two runs on a machine at once.
// Conditions are fixed texts of the calling code, never request input.
class CDBAccess_Schedule
{
public:
    static CDatabaseTableTemplate TableTemplate();

    static int CountWhere(IDatabaseConnection &db, const QString &condition, const QVariantList &values,
                          QString &error);
    static int CountByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error);
    // The same for many owners in one statement: counts gets each of ownerIds.
    static bool CountByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QHash<QString, int> &counts, QString &error);
    static int CountByMachine(IDatabaseConnection &db, const QString &machineId, QString &error);
    static bool CountByMachines(IDatabaseConnection &db, const QStringList &machineIds, QHash<QString, int> &counts,
                                QString &error);
    // In start order.
    static bool List(IDatabaseConnection &db, const QString &condition, const QVariantList &values,
                     QList<CDBRecord_ScheduleEntry> &out, QString &error);
    static bool DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                              QString &error);
    static bool DeleteByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                               QString &error);
    static bool DeleteByOwnerAndMachine(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        const QString &machineId, QString &error);
    static bool DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error);
    // 0 taken off, 1 it had no entry, 3 failed.
    static int Unschedule(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error);

    static bool LoadOwnerInfo(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                              ScheduleOwnerInfo &info, QString &error);
    static bool LoadMachineInfo(IDatabaseConnection &db, const QString &machineId, ScheduleMachineInfo &info,
                                QString &error);
    static void OwnerProblem(const QString &ownerTable, const ScheduleOwnerInfo &info, QString &problem);
    // The run's hours on the machine and why it cannot run there; false only on a failure.
    static bool CheckMachineFit(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                const QString &machineId, const ScheduleMachineInfo &machine, QString &hours,
                                QString &problem, QString &error);
    static bool NextFreeOnMachine(IDatabaseConnection &db, const QString &machineId, const QString &hours,
                                  const QString &start, const QString &ownEntryId, QString &nextFree, QString &error);
    static bool DescribeEntry(IDatabaseConnection &db, CDBRecord_ScheduleEntry &entry, QString &error);
    // By machine name (case aside), then start.
    static bool ListEntries(IDatabaseConnection &db, const QString &machineId, const QString &from,
                            QList<CDBRecord_ScheduleEntry> &out, QString &error);
    // The schedule view of one assembly or job: CheckedWrite codes.
    static int LoadForOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                            const QString &from, bool &scheduled, CDBRecord_ScheduleEntry &entry, QString &problem,
                            QList<ScheduleMachineOption> &options, QString &error);
    // The described entries of a job's assemblies, by assembly.
    static bool ListForJob(IDatabaseConnection &db, const QString &jobId, QMap<QString, CDBRecord_ScheduleEntry> &out,
                           QString &error);
    // Replaces the assembly's entry: CheckedWrite codes; a refusal or failure writes nothing
    // (a caller's transaction is joined).
    static int ScheduleAssembly(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                const QString &machineId, const QString &start, const QString &userName,
                                const QString &now, CDBRecord_ScheduleEntry &entry, QString &error);
};
