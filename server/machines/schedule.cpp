/*
 * Keeps the schedule of which assembly runs on which machine and when, in the table VL_Schedule. A
 * run is stored as a start and a length in hours; its end, names, status and problem are worked
 * out on reading. ScheduleAssembly checks owner, machine, fit and clashes in one transaction
 * before it replaces the owner's entry. Single entries are described by DescribeEntry with queries
 * of their own, lists by CDescribedEntriesRead, which gathers shared facts first and then reads
 * pages; both must reach the same texts.
 */
#include "server/machines/schedule.h"

#include "server/db/tabledescription.h"
#include "shared/jsontext.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/recordaccess.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"
#include "server/machines/machineattribute.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinestatus.h"
#include "server/production/assembly.h"
#include "server/production/hours.h"
#include "server/production/jobmachine.h"

#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Compared exactly, case included; a machine with another status takes no work.
const QString onlineStatus = QStringLiteral("Online");
// The conditions name the columns without an alias, so they suit statements over VL_Schedule
// alone. The described reads, which call the table s, bring their own.
const QString ownerCondition = QStringLiteral("OwnerTable = ? AND OwnerID = ?");
const QString machineCondition = QStringLiteral("MachineID = ?");
constexpr qint64 quarterHour = 900;

// Jobs pass here although they can't be scheduled: OwnerProblem refuses them later with a sentence
// that names the job, and old entries of jobs can still be looked at.
bool IsScheduleOwner(const QString &ownerTable)
{
    return ownerTable == TableKey::Assemblies || ownerTable == TableKey::Jobs;
}

QString OnlyAssembliesText()
{
    return QStringLiteral("Only an assembly or a job of assemblies can be scheduled.");
}

// Hours that give no length leave the end at the start, and an invalid start stays invalid.
QDateTime EndOf(const QDateTime &start, const QString &hours)
{
    return start.addSecs(HoursToSeconds(hours));
}

} // namespace

// Gives UTC, or an invalid time for a blank or unreadable text; callers test isValid.
// "2024-05-01T10:30:00+02:00" becomes 08:30 UTC of that day.
QDateTime ParseScheduleTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDateTime();
    // ISODateWithMs reads fractional seconds too; a time without a zone reads as local time.
    const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        return QDateTime();
    return time.toUTC();
}

// The form in which starts are stored. Its fixed width and UTC make text order the same as time
// order, which ORDER BY StartsAt and SortByMachine rely on. Fractions of a second are dropped.
QString FormatScheduleTime(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// The form for sentences to people: minutes are enough, and the zone is spelled out.
QString ScheduleTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

// Hours have up to two decimals, and a hundredth of an hour is 36 seconds: "1.25" gives 125
// hundredths, so 4500 seconds. Blank, unreadable, zero, negative and far too large texts give 0,
// which callers take to mean that no length is known.
qint64 HoursToSeconds(const QString &hours)
{
    qint64 hundredths = 0;
    const QString trimmed = hours.trimmed();
    if (trimmed.isEmpty() || !ParseFixedDecimal(trimmed, 2, hundredths) || hundredths <= 0)
        return 0;
    // Far beyond any run; a product that does not fit is no length either.
    if (hundredths > std::numeric_limits<qint64>::max() / 36)
        return 0;
    return hundredths * 36;
}

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), and back.
qint64 DaysFromCivil(qint64 year, qint64 month, qint64 day)
{
    // Counts the year from March, so that the leap day is its last day. January and February
    // belong to the year before. For 1970-01-01 this gives year 1969, era 4, year of era 369, day
    // of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Division cuts towards zero, so a negative year is shifted first to make the era round down.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The reverse of DaysFromCivil, by the same March-based year and the same 400-year eras of 146097
// days.
void CivilFromDays(qint64 days, qint64 &year, qint64 &month, qint64 &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For day of era 135080 that is (135080 - 92 +
    // 3 - 0) / 365, which is year 369.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, so 10 and 11 are January and February of the next civil year.
    // Day of year 306 gives month 10, which becomes January, and day 1.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A century is a leap year only when 400 divides it: 2000 is one, 1900 is not.
bool IsLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The seconds of the first and the last second of the years 1 to 9999: the stored form's.
const qint64 firstStoredSecond = DaysFromCivil(1, 1, 1) * 86400;
// One second before the year 10000 begins. A later second would need five digits for its year and
// break the 20 characters of the stored form.
const qint64 lastStoredSecond = DaysFromCivil(10000, 1, 1) * 86400 - 1;

// The stored form of seconds of the years 1 to 9999.
QString StoredScheduleText(qint64 seconds)
{
    // Rounds down for times before 1970 too: second -1 gives day -1, and the rest of 86399 seconds
    // reads as 23:59:59 on 1969-12-31.
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 inDay = seconds - days * 86400;
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    CivilFromDays(days, year, month, day);
    // Exactly the 20 characters, without a terminating zero, so the length has to be given to
    // fromLatin1.
    char text[20];
    // Writes the digits from the right and pads with zeros to the full width: 7 in two places
    // gives "07".
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = 'T';
    put(11, inDay / 3600, 2);
    text[13] = ':';
    put(14, inDay / 60 % 60, 2);
    text[16] = ':';
    put(17, inDay % 60, 2);
    text[19] = 'Z';
    return QString::fromLatin1(text, 20);
}

} // namespace

// A strict and quick reader for the exact stored form, yyyy-MM-ddTHH:mm:ssZ. False doesn't mean
// that the text is no time, only that it has another form: callers then fall back on
// ParseScheduleTime. On false, seconds is left as it was.
bool StoredScheduleSeconds(const QString &text, qint64 &seconds)
{
    if (text.size() != 20 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':')
        || text.at(19) != QLatin1Char('Z'))
        return false;
    // Takes the digits 0 to 9 only, so a sign or a space in a number's place refuses the text.
    const auto number = [&text](int at, int digits, qint64 &value) {
        value = 0;
        for (int i = at; i < at + digits; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour)
        || !number(14, 2, minute) || !number(17, 2, second))
        return false;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it is used as an index into monthDays below.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    // February gets its 29th day in leap years only: 2024-02-29 passes, 2023-02-29 doesn't.
    if (day > monthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0))
        return false;
    seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// Fills the start in stored form and the end worked out from the length. "2024-03-01T08:00:00Z"
// with "1.50" hours adds 5400 seconds and ends at "2024-03-01T09:30:00Z". An unreadable start
// leaves both texts empty.
void ScheduleStartAndEnd(const QString &stored, const QString &hours, QString &start, QString &end)
{
    qint64 seconds = 0;
    qint64 ends = 0;
    // The quick way is plain integer arithmetic. It is taken only if the start has the stored form
    // and the sum neither overflows nor leaves the years 1 to 9999, which StoredScheduleText can
    // write.
    if (StoredScheduleSeconds(stored, seconds) && !__builtin_add_overflow(seconds, HoursToSeconds(hours), &ends)
        && ends >= firstStoredSecond && ends <= lastStoredSecond) {
        // The text already has the wanted form, so it is reused as it is; a run without a length
        // ends where it starts.
        start = stored;
        end = ends == seconds ? stored : StoredScheduleText(ends);
        return;
    }
    // The slower way for starts in another ISO form, such as one with an offset: they come out in
    // the stored form.
    const QDateTime time = ParseScheduleTime(stored);
    start = FormatScheduleTime(time);
    end = FormatScheduleTime(EndOf(time, hours));
}

// Only the stored columns are bound; EndsAt, the names, the status and the problem are worked out.
// The insert in ScheduleAssembly binds its values by hand in column order, with ID first and
// DateAdded last, so a field added here has to be added there as well.
CDBFieldTable<CDBRecord_ScheduleEntry> CDBRecord_ScheduleEntry::BindFields()
{
    return KeyedFieldTable<R>(QStringLiteral("VL_Schedule"),
                              {&R::OwnerTable, &R::OwnerID, &R::MachineID, &R::StartsAt, &R::Hours, &R::UserName});
}

// Gives the entry its end at once. Names, status and problem stay empty until DescribeEntry fills
// them.
CDBRecord_ScheduleEntry CDBRecord_ScheduleEntry::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_ScheduleEntry entry = Fields().ReadRow(result, row);
    // Copied first, since StartsAt is also one of the texts that ScheduleStartAndEnd writes.
    const QString stored = entry.StartsAt;
    ScheduleStartAndEnd(stored, entry.Hours, entry.StartsAt, entry.EndsAt);
    return entry;
}

// The stored fields and the worked-out ones in one object. A key added here must be added to
// WriteJson too, in its sorted place.
QJsonObject CDBRecord_ScheduleEntry::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    json.insert(QStringLiteral("endsAt"), EndsAt);
    json.insert(QStringLiteral("jobName"), JobName);
    json.insert(QStringLiteral("jobStatus"), JobStatus);
    json.insert(QStringLiteral("machineName"), MachineName);
    json.insert(QStringLiteral("problem"), Problem);
    return json;
}

// Writes the same object straight to text, without building a QJsonObject for each entry of a long
// list.
void CDBRecord_ScheduleEntry::WriteJson(CJsonText &json) const
{
    // The keys of ToJson in their sorted order.
    const std::pair<const char *, const QString *> members[] = {
        {"dateAdded", &DateAdded}, {"endsAt", &EndsAt},
        {"hours", &Hours},         {"id", &ID},
        {"jobName", &JobName},     {"jobStatus", &JobStatus},
        {"machineId", &MachineID}, {"machineName", &MachineName},
        {"ownerId", &OwnerID},     {"ownerTable", &OwnerTable},
        {"problem", &Problem},     {"startsAt", &StartsAt},
        {"userName", &UserName},
    };
    json.beginObject();
    for (const auto &[key, value] : members)
        json.stringField(key, *value);
    json.endObject();
}

QJsonObject ScheduleMachineOption::ToJson() const
{
    return QJsonObject{{QStringLiteral("machineId"), MachineID}, {QStringLiteral("machineName"), MachineName},
                       {QStringLiteral("status"), Status},       {QStringLiteral("hours"), Hours},
                       {QStringLiteral("problem"), Problem},     {QStringLiteral("nextFree"), NextFree}};
}

// A sentence for any status other than online, with the status in lower case: "Saw 2 is offline:
// it takes no work ...".
QString MachineOfflineText(const QString &name, const QString &status)
{
    return QStringLiteral("%1 is %2: it takes no work until it is online again.").arg(name, status.toLower());
}

// Any table other than the assemblies counts as a job.
QString ScheduleKindWord(const QString &ownerTable)
{
    return ownerTable == TableKey::Assemblies ? QStringLiteral("assembly") : QStringLiteral("job");
}

// An entry whose job has no name begins with "This is a job" instead.
QString JobScheduleRefusalText(const QString &name)
{
    return QStringLiteral("%1 is a job, and a job is not scheduled as one assembly: its assemblies run on their own "
                          "machines at their own times. Schedule each assembly.")
        .arg(name.isEmpty() ? QStringLiteral("This") : name);
}

// Machines are counted once each however many runs they have. Three entries on two machines, one
// with a problem, give "3 assemblies are scheduled on 2 machines; 1 cannot run as planned." The
// entries must have been described first, or no problem is counted.
QString ScheduleSummaryText(const QList<CDBRecord_ScheduleEntry> &entries)
{
    if (entries.isEmpty())
        return QStringLiteral("Nothing is scheduled.");
    QSet<QString> machines;
    qsizetype problems = 0;
    for (const CDBRecord_ScheduleEntry &entry : entries) {
        machines.insert(entry.MachineID);
        if (!entry.Problem.isEmpty())
            ++problems;
    }
    const QString assemblyPart = entries.size() == 1
                                     ? QStringLiteral("1 assembly is scheduled")
                                     : QStringLiteral("%1 assemblies are scheduled").arg(entries.size());
    const QString machinePart =
        machines.size() == 1 ? QStringLiteral("1 machine") : QStringLiteral("%1 machines").arg(machines.size());
    const QString joined = QStringLiteral("%1 on %2").arg(assemblyPart, machinePart);
    if (problems > 0)
        return QStringLiteral("%1; %2 cannot run as planned.").arg(joined).arg(problems);
    return joined + QLatin1Char('.');
}

// Returns a pointer into entries, valid only while that list is unchanged, or null when the time
// is free. The owner's own entry is passed over, as scheduling anew replaces it.
const CDBRecord_ScheduleEntry *FirstClashingEntry(const QList<CDBRecord_ScheduleEntry> &entries, const QDateTime &start,
                                                  const QDateTime &end, const QString &ownEntryId)
{
    for (const CDBRecord_ScheduleEntry &entry : entries) {
        if (entry.ID == ownEntryId)
            continue;
        const QDateTime entryStart = ParseScheduleTime(entry.StartsAt);
        const QDateTime entryEnd = ParseScheduleTime(entry.EndsAt);
        // The end doesn't belong to the run: one that ends at 10:00 and one that starts at 10:00
        // don't clash. Both comparisons are needed to catch a run that lies wholly inside the
        // other.
        if (entryStart < end && start < entryEnd)
            return &entry;
    }
    return nullptr;
}

// Finds the first gap that holds a run of that many seconds. The entries must be in start order,
// as List returns them. From 10:07 with one hour to place and runs 10:00 to 10:50 and 11:30 to
// 12:00, the candidate goes from 10:15 to 10:50, and then, as 11:30 comes before 11:50, to 12:00.
QDateTime NextFreeStart(const QList<CDBRecord_ScheduleEntry> &entries, const QDateTime &from, qint64 seconds,
                        const QString &ownEntryId)
{
    const qint64 s = from.toSecsSinceEpoch();
    qint64 rounded = s;
    // Rounds up to the next quarter hour and leaves a time on the quarter alone: 10:07 becomes
    // 10:15, 10:15 stays. Only this first candidate is rounded; one moved by a clash starts right
    // at the end of the other run.
    if (s % quarterHour != 0)
        rounded = (s / quarterHour) * quarterHour + quarterHour;
    qint64 start = rounded;
    // In start order a run that the candidate clashes with moves it to that run's end; runs
    // listed before it end no later, so one pass finds the start.
    for (const CDBRecord_ScheduleEntry &entry : entries) {
        if (entry.ID == ownEntryId)
            continue;
        const QDateTime entryStart = ParseScheduleTime(entry.StartsAt);
        const QDateTime entryEnd = ParseScheduleTime(entry.EndsAt);
        // A run without readable times can't be placed, so it blocks nothing here.
        if (!entryStart.isValid() || !entryEnd.isValid())
            continue;
        const qint64 a = entryStart.toSecsSinceEpoch();
        const qint64 b = entryEnd.toSecsSinceEpoch();
        if (a < start + seconds && start < b)
            start = b;
    }
    return QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
}

CDatabaseTableTemplate CDBAccess_Schedule::TableTemplate()
{
    return ScheduleTableTemplate();
}

// The condition is joined into the statement as it stands, so it must be fixed text of the code;
// anything from a caller goes into values, in the order of the question marks. A negative result
// means failure, as Unschedule relies on.
int CDBAccess_Schedule::CountWhere(IDatabaseConnection &db, const QString &condition, const QVariantList &values,
                                   QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_Schedule WHERE ") + condition, values, error);
}

int CDBAccess_Schedule::CountByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                     QString &error)
{
    return CountWhere(db, ownerCondition, {BindText(ownerTable), BindText(ownerId)}, error);
}

// Counts for many owners in one call; the inner statement refers to the owner at hand as K.Key.
bool CDBAccess_Schedule::CountByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                                       QHash<QString, int> &counts, QString &error)
{
    return CountForEachKey(db,
                           QStringLiteral("SELECT COUNT(*) FROM VL_Schedule WHERE OwnerTable = ? AND OwnerID = K.Key"),
                           ownerIds, {BindText(ownerTable)}, counts, error);
}

int CDBAccess_Schedule::CountByMachine(IDatabaseConnection &db, const QString &machineId, QString &error)
{
    return CountWhere(db, machineCondition, {BindText(machineId)}, error);
}

bool CDBAccess_Schedule::CountByMachines(IDatabaseConnection &db, const QStringList &machineIds,
                                         QHash<QString, int> &counts, QString &error)
{
    return CountForEachKey(db, QStringLiteral("SELECT COUNT(*) FROM VL_Schedule WHERE MachineID = K.Key"), machineIds,
                           {}, counts, error);
}

// An empty condition takes the whole table. The result is in start order, with the ID to settle
// equal starts; FirstClashingEntry, NextFreeStart and the callers that take the first entry depend
// on it. At most MaxScheduleRows entries are read, and they aren't described.
bool CDBAccess_Schedule::List(IDatabaseConnection &db, const QString &condition, const QVariantList &values,
                              QList<CDBRecord_ScheduleEntry> &out, QString &error)
{
    out.clear();
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    const QString sql = QStringLiteral("SELECT %1 FROM VL_Schedule%2 ORDER BY StartsAt, ID")
                            .arg(CDBRecord_ScheduleEntry::Fields().Columns, where);
    return db.Exec(db.LimitQuery(sql, MaxScheduleRows), values)
               .ReadAll(out, MaxScheduleRows, &CDBRecord_ScheduleEntry::ReadRow, error)
           == DBResult::Done;
}

bool CDBAccess_Schedule::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                       QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_Schedule WHERE OwnerTable = ? AND OwnerID = ?"),
                         {BindText(ownerTable), BindText(ownerId)}, error)
           == DBResult::Done;
}

// The owners are reached through K, which holds the keys, so the statement keeps its length
// whatever their number.
bool CDBAccess_Schedule::DeleteByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                                        QString &error)
{
    return WriteOverKeys(db,
                         QStringLiteral(
                             "DELETE FROM VL_Schedule WHERE OwnerTable = ? AND OwnerID IN (SELECT Key FROM K)"),
                         ownerIds, {BindText(ownerTable)}, error);
}

bool CDBAccess_Schedule::DeleteByOwnerAndMachine(IDatabaseConnection &db, const QString &ownerTable,
                                                 const QString &ownerId, const QString &machineId, QString &error)
{
    return ExecStatement(db,
                         QStringLiteral(
                             "DELETE FROM VL_Schedule WHERE OwnerTable = ? AND OwnerID = ? AND MachineID = ?"),
                         {BindText(ownerTable), BindText(ownerId), BindText(machineId)}, error)
           == DBResult::Done;
}

bool CDBAccess_Schedule::DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_Schedule WHERE MachineID = ?"), {BindText(machineId)},
                         error)
           == DBResult::Done;
}

// Counts first because DeleteByOwner reports only whether the statement worked, not whether a row
// was there; this way an owner without an entry is told apart as NotFound.
int CDBAccess_Schedule::Unschedule(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                   QString &error)
{
    const int count = CountByOwner(db, ownerTable, ownerId, error);
    if (count < 0)
        return DBResult::Error;
    if (count == 0)
        return DBResult::NotFound;
    return DeleteByOwner(db, ownerTable, ownerId, error) ? DBResult::Done : DBResult::Error;
}

// False means that a read failed. An owner that doesn't exist is a success with Found off, so
// callers must look at Found. Any table other than the assemblies is read as jobs.
bool CDBAccess_Schedule::LoadOwnerInfo(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                       ScheduleOwnerInfo &info, QString &error)
{
    info = ScheduleOwnerInfo();
    if (ownerTable == TableKey::Assemblies) {
        const CDBQueryResult row =
            db.Exec(QStringLiteral("SELECT Name, Status FROM VL_Assemblies WHERE ID = ?"), {BindText(ownerId)});
        if (!row.Ok) {
            error = row.Error;
            return false;
        }
        if (!row.Rows.isEmpty()) {
            info.Found = true;
            info.Name = row.Value(0, 0).toString();
            info.Status = row.Value(0, 1).toString();
        }
        return true;
    }
    // A job has no status column to read here: its status is drawn from its assemblies. Without
    // any it is "Empty", with all of them built it is built, otherwise "Not built".
    const CDBQueryResult job = db.Exec(QStringLiteral("SELECT Name FROM VL_Jobs WHERE ID = ?"), {BindText(ownerId)});
    const CDBQueryResult statuses =
        db.Exec(db.LimitQuery(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE JobID = ?"), MaxScheduleRows),
                {BindText(ownerId)});
    if (!job.Ok || !statuses.Ok) {
        error = !job.Ok ? job.Error : statuses.Error;
        return false;
    }
    if (job.Rows.isEmpty())
        return true;
    info.Found = true;
    info.Name = job.Value(0, 0).toString();
    // Must come before the all_of below, which is true for an empty list and would call a job
    // without assemblies built.
    if (statuses.Rows.isEmpty()) {
        info.Status = QStringLiteral("Empty");
        return true;
    }
    const bool allBuilt = std::all_of(statuses.Rows.cbegin(), statuses.Rows.cend(), [](const QVariantList &row) {
        return row.value(0).toString() == AssemblyStatusBuilt();
    });
    info.Status = allBuilt ? AssemblyStatusBuilt() : QStringLiteral("Not built");
    return true;
}

namespace {

// LoadOwnerInfo as a DBResult code: Done, NotFound or Error.
int FindOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, ScheduleOwnerInfo &owner,
              QString &error)
{
    if (!CDBAccess_Schedule::LoadOwnerInfo(db, ownerTable, ownerId, owner, error))
        return DBResult::Error;
    return owner.Found ? DBResult::Done : DBResult::NotFound;
}

} // namespace

// As with LoadOwnerInfo, a machine that isn't there is a success with Found off.
bool CDBAccess_Schedule::LoadMachineInfo(IDatabaseConnection &db, const QString &machineId, ScheduleMachineInfo &info,
                                         QString &error)
{
    info = ScheduleMachineInfo();
    const CDBQueryResult row =
        db.Exec(QStringLiteral("SELECT Name, Status FROM VL_Machines WHERE ID = ?"), {BindText(machineId)});
    if (!row.Ok) {
        error = row.Error;
        return false;
    }
    if (row.Rows.isEmpty())
        return true;
    info.Found = true;
    info.Name = row.Value(0, 0).toString();
    info.Status = row.Value(0, 1).toString();
    // The fallbacks give later sentences a name to show, and the check for the online status a
    // status to compare. ReadEntryRow applies the same ones to lists.
    if (info.Name.isEmpty())
        info.Name = machineId;
    if (info.Status.isEmpty())
        info.Status = DefaultMachineStatus();
    return true;
}

// What keeps the owner from being scheduled whatever the machine; empty when nothing does. An
// assembly is held back only by being built, a job always.
void CDBAccess_Schedule::OwnerProblem(const QString &ownerTable, const ScheduleOwnerInfo &info, QString &problem)
{
    problem.clear();
    if (ownerTable == TableKey::Assemblies) {
        if (info.Status == AssemblyStatusBuilt())
            problem = QStringLiteral("%1 is built already: there is nothing left to schedule.").arg(info.Name);
        return;
    }
    problem = JobScheduleRefusalText(info.Name);
}

// The checks go from the basic to the particular, and the first that fails gives the problem: put
// down for the owner, a known length, online, required attributes. DescribeFromFacts repeats this
// order and these sentences for lists, so a change here belongs there too. False means that a read
// failed; a misfit returns true with a problem.
bool CDBAccess_Schedule::CheckMachineFit(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                         const QString &machineId, const ScheduleMachineInfo &machine, QString &hours,
                                         QString &problem, QString &error)
{
    hours.clear();
    problem.clear();
    CDBRecord_JobMachine row;
    const int found = CDBAccess_JobMachines::FindByOwnerAndMachine(db, ownerTable, ownerId, machineId, row, error);
    if (found == DBResult::Error)
        return false;
    const QString kind = ScheduleKindWord(ownerTable);
    if (found != DBResult::Done) {
        problem = QStringLiteral("%1 is not put down for this %2: add it to its Machines first, with how long it runs.")
                      .arg(machine.Name, kind);
        return true;
    }
    hours = row.TotalHours();
    // Times that add up to nothing count as not given, since a run without a length would take no
    // place on the machine. The hours are cleared so that no "0" is passed on as a length.
    if (HoursToSeconds(hours) == 0) {
        hours.clear();
        problem = QStringLiteral("Nobody has said how long %1 runs for this %2: put its setup, run and teardown time "
                                 "down first.")
                      .arg(machine.Name, kind);
        return true;
    }
    if (machine.Status != onlineStatus) {
        problem = MachineOfflineText(machine.Name, machine.Status);
        return true;
    }
    // The attributes come last, as they take further reading; problem is filled there if one is
    // missing.
    return MachineMeetsAssemblyRequirements(db, ownerTable, ownerId, machineId, problem, error);
}

// Without a readable start the search begins now. Pass the owner's entry ID to have its present
// run count as free.
bool CDBAccess_Schedule::NextFreeOnMachine(IDatabaseConnection &db, const QString &machineId, const QString &hours,
                                           const QString &start, const QString &ownEntryId, QString &nextFree,
                                           QString &error)
{
    nextFree.clear();
    QList<CDBRecord_ScheduleEntry> entries;
    if (!List(db, machineCondition, {BindText(machineId)}, entries, error))
        return false;
    QDateTime from = ParseScheduleTime(start);
    if (!from.isValid())
        from = QDateTime::currentDateTimeUtc();
    nextFree = FormatScheduleTime(NextFreeStart(entries, from, HoursToSeconds(hours), ownEntryId));
    return true;
}

// Fills the names, the status and the problem of one entry. A missing owner or machine isn't an
// error: its ID is shown in place of the name, so the entry can still be recognised.
bool CDBAccess_Schedule::DescribeEntry(IDatabaseConnection &db, CDBRecord_ScheduleEntry &entry, QString &error)
{
    ScheduleOwnerInfo owner;
    ScheduleMachineInfo machine;
    if (!LoadOwnerInfo(db, entry.OwnerTable, entry.OwnerID, owner, error)
        || !LoadMachineInfo(db, entry.MachineID, machine, error))
        return false;
    entry.JobName = owner.Found ? owner.Name : entry.OwnerID;
    entry.JobStatus = owner.Found ? owner.Status : QString();
    entry.MachineName = machine.Found ? machine.Name : entry.MachineID;
    entry.Problem.clear();
    if (entry.OwnerTable == TableKey::Jobs) {
        entry.Problem = JobScheduleRefusalText(entry.JobName) + QStringLiteral(" Take this entry off the schedule.");
        return true;
    }
    // A built assembly has no problem left to report, and without the owner or the machine there
    // is nothing to check the fit of.
    if (!owner.Found || owner.Status == AssemblyStatusBuilt() || !machine.Found)
        return true;
    // CheckMachineFit needs a place for the hours put down now. The entry keeps the hours it was
    // scheduled with, which may differ.
    QString hours;
    return CheckMachineFit(db, entry.OwnerTable, entry.OwnerID, entry.MachineID, machine, hours, entry.Problem, error);
}

namespace {

// Which entries a described read takes: a condition on the schedule table (alias s), a fixed
// text of the calling code, with its values. Every statement of the read selects by it, so
// the owners and machines are joined to the entries, never sent to the database as key lists.
struct CScheduleSelection
{
    QString condition;
    QVariantList values;

    // "WHERE <own> AND <condition>", without either part that is empty.
    QString Where(const QString &own) const
    {
        // The two parts are joined by AND without brackets, so a condition with an OR at its top
        // level has to bring its own.
        QStringList parts;
        if (!own.isEmpty())
            parts.append(own);
        if (!condition.isEmpty())
            parts.append(condition);
        return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
};

// What describing an entry needs beyond its own row: its job's status (a job on the schedule
// is a mistake, but it is shown) and the required attributes of the assemblies with the
// attributes of the machines, which only a misfit text looks at.
struct CScheduleFacts
{
    // By job ID, while required goes by assembly ID and attributes by machine ID.
    QHash<QString, QString> jobStatuses;
    QHash<QString, QList<CDBRecord_JobAttribute>> required;
    CMachineAttributeMaps attributes;
};

// What the entry's statement reads beside the entry: its owner, its machine and the hours the
// machine is put down for the owner with.
struct CEntryFacts
{
    ScheduleOwnerInfo owner;
    ScheduleMachineInfo machine;
    // Set once a row shows that the entry's machine is put down for its owner; until then hours
    // says nothing.
    bool putDown = false;
    QString hours;
};

// A null cell reads as an empty text, as for columns of a join that found no row. Test the cell
// itself where the difference matters, as ReadEntryRow does for Found.
QString CellText(const QVariantList &row, int column)
{
    const QVariant &value = row.at(column);
    return value.isNull() ? QStringLiteral("") : value.toString();
}

// How many reads the facts take (ReadFact): the jobs' statuses, the assemblies' required
// attributes, the machines' attributes.
constexpr int FactReads = 3;

// The facts' read of that place (0 to FactReads - 1).
bool ReadFact(IDatabaseConnection &db, const CScheduleSelection &selection, int read, CScheduleFacts &facts,
              QString &error)
{
    if (read == 0) {
        // Counted in the database: a job's status is "Built" only when all its assemblies are.
        QVariantList jobValues{AssemblyStatusBuilt()};
        // The status goes first, because its question mark stands in the SELECT part, ahead of
        // those of the selection in the WHERE part.
        jobValues.append(selection.values);
        const QString jobSql =
            QStringLiteral("SELECT s.OwnerID, COUNT(a.ID), SUM(CASE WHEN a.Status = ? THEN 1 ELSE 0 END) FROM "
                           "VL_Schedule s LEFT JOIN VL_Assemblies a ON a.JobID = s.OwnerID%1 GROUP BY s.OwnerID")
                .arg(selection.Where(QStringLiteral("s.OwnerTable <> 'assemblies'")));
        return db.ExecEach(
            jobSql, jobValues,
            [&](const QVariantList &row) {
                // A job that is on the schedule twice has its assemblies joined twice, but that
                // raises both numbers alike: 2 built of 3 become 4 of 6, still "Not built". A job
                // without assemblies counts 0, as COUNT skips the null of the left join.
                const qint64 count = row.at(1).toLongLong();
                const qint64 built = row.at(2).toLongLong();
                facts.jobStatuses.insert(CellText(row, 0), count == 0       ? QStringLiteral("Empty")
                                                           : built == count ? AssemblyStatusBuilt()
                                                                            : QStringLiteral("Not built"));
                return true;
            },
            error);
    }
    if (read == 1) {
        const QString requiredSql =
            QStringLiteral("SELECT ja.AssemblyID, ja.ID, ja.Name, ja.Value FROM VL_JobAttributes ja WHERE ja.Kind = "
                           "'Required' AND ja.AssemblyID IN (SELECT s.OwnerID FROM VL_Schedule s%1) ORDER BY "
                           "ja.AssemblyID, LOWER(ja.Name), ja.Name, ja.ID")
                .arg(selection.Where(QStringLiteral("s.OwnerTable = 'assemblies'")));
        return db.ExecEach(
            requiredSql, selection.values,
            [&](const QVariantList &row) {
                CDBRecord_JobAttribute attribute;
                attribute.OwnerTable = TableKey::Assemblies;
                attribute.OwnerID = CellText(row, 0);
                attribute.ID = CellText(row, 1);
                attribute.Name = CellText(row, 2);
                attribute.Value = CellText(row, 3);
                // The rows come sorted by name within an assembly, and the list keeps that order
                // for MachineMisfitText.
                facts.required[attribute.OwnerID].append(attribute);
                return true;
            },
            error);
    }
    // Only a machine whose required attributes count is looked at.
    return facts.required.isEmpty() || CDBAccess_MachineAttributes::AllByMachine(db, facts.attributes, error);
}

// DescribeEntry over facts read beforehand: the same names, status and problem.
void DescribeFromFacts(const CScheduleFacts &facts, const CEntryFacts &read, CDBRecord_ScheduleEntry &entry)
{
    // DescribeEntry and CheckMachineFit give the same result for a single entry by queries of
    // their own; the two ways must be changed together.
    const bool isJob = entry.OwnerTable != TableKey::Assemblies;
    const ScheduleOwnerInfo &owner = read.owner;
    const ScheduleMachineInfo &machine = read.machine;
    entry.JobName = owner.Found ? owner.Name : entry.OwnerID;
    entry.JobStatus = owner.Found ? owner.Status : QString();
    entry.MachineName = machine.Found ? machine.Name : entry.MachineID;
    entry.Problem.clear();
    if (entry.OwnerTable == TableKey::Jobs) {
        entry.Problem = JobScheduleRefusalText(entry.JobName) + QStringLiteral(" Take this entry off the schedule.");
        return;
    }
    if (!owner.Found || owner.Status == AssemblyStatusBuilt() || !machine.Found)
        return;
    const QString kind = ScheduleKindWord(entry.OwnerTable);
    // Machines are put down for "assemblies" only: an entry of another table has none.
    if (isJob || !read.putDown)
        entry.Problem =
            QStringLiteral("%1 is not put down for this %2: add it to its Machines first, with how long it runs.")
                .arg(machine.Name, kind);
    else if (HoursToSeconds(read.hours) == 0)
        entry.Problem = QStringLiteral("Nobody has said how long %1 runs for this %2: put its setup, run and teardown "
                                       "time down first.")
                            .arg(machine.Name, kind);
    else if (machine.Status != onlineStatus)
        entry.Problem = MachineOfflineText(machine.Name, machine.Status);
    else if (const auto required = facts.required.constFind(entry.OwnerID); required != facts.required.cend())
        entry.Problem = MachineMisfitText(machine.Name, facts.attributes.value(entry.MachineID), *required);
}

// An entry's own columns and what its statement joins to it, from the first row of the entry.
void ReadEntryRow(const QVariantList &row, const CScheduleFacts &facts, CDBRecord_ScheduleEntry &entry,
                  CEntryFacts &read)
{
    // The column numbers follow the SELECT of readPage: 0 to 7 the entry, 8 to 10 the assembly, 11
    // and 12 the job, 13 to 15 the machine, 16 to 19 the machine put down and its three times. A
    // column added there shifts the numbers here.
    entry = CDBRecord_ScheduleEntry();
    entry.ID = CellText(row, 0);
    entry.OwnerTable = CellText(row, 1);
    entry.OwnerID = CellText(row, 2);
    entry.MachineID = CellText(row, 3);
    entry.Hours = CellText(row, 5);
    entry.UserName = CellText(row, 6);
    entry.DateAdded = CellText(row, 7);
    ScheduleStartAndEnd(CellText(row, 4), entry.Hours, entry.StartsAt, entry.EndsAt);
    const bool isAssembly = entry.OwnerTable == TableKey::Assemblies;
    // The place of the owner's ID, with its name one further on. The joins exclude each other, so
    // for an assembly the job's columns are null and the other way round.
    const int owner = isAssembly ? 8 : 11;
    // The ID is null only when the join found no owner, while a name may be empty for one that
    // exists.
    read.owner.Found = !row.at(owner).isNull();
    read.owner.Name = CellText(row, owner + 1);
    read.owner.Status =
        isAssembly ? CellText(row, 10) : facts.jobStatuses.value(entry.OwnerID, QStringLiteral("Empty"));
    read.machine.Found = !row.at(13).isNull();
    const QString machineName = CellText(row, 14);
    const QString machineStatus = CellText(row, 15);
    read.machine.Name = NameOrId(machineName, entry.MachineID);
    read.machine.Status = machineStatus.isEmpty() ? DefaultMachineStatus() : machineStatus;
    // Reset for each entry: the same object is reused, and the hours of the entry before would
    // otherwise carry over.
    read.putDown = false;
    read.hours.clear();
}

// The selected entries in start order (at most MaxScheduleRows of them), each with its names,
// status and problem, read a piece at a time: the facts one kind at a time, then the entries a
// page at a time, each page with its owners, machines and the machines put down for its
// assemblies in one statement, described as they are read. A since time (valid) leaves out the
// runs that end before it. Pages follow each other by their place in start order: every page
// reads the same state (one transaction, or a snapshot), so together they read what one
// statement reads.
class CDescribedEntriesRead
{
public:
    // An invalid since means no limit, and sinceMs isn't looked at then.
    CDescribedEntriesRead(CScheduleSelection selection, const QDateTime &since)
        : selection(std::move(selection)), since(since), sinceMs(since.isValid() ? since.toMSecsSinceEpoch() : 0)
    { }

    // The next read of facts, or the next page of up to count entries.
    bool Next(IDatabaseConnection &db, int count, QList<CDBRecord_ScheduleEntry> &out, QString &error)
    {
        // One call does one read, so the first FactReads calls add nothing to out. The facts have
        // to be complete before the first page, since entries are described as they are read.
        if (factsRead < FactReads) {
            if (!ReadFact(db, selection, factsRead, facts, error))
                return false;
            ++factsRead;
            return true;
        }
        // The page is cut to what is left up to MaxScheduleRows. Don't call Next once Done is
        // true: at that limit nothing is left, and qBound needs an upper bound no smaller than its
        // lower one.
        return readPage(db, qBound(1, count, MaxScheduleRows - entries), out, error);
    }

    // An empty schedule is done only after its first page has been read and found short.
    bool Done() const { return Paging() && ended; }
    bool Paging() const { return factsRead >= FactReads; }

private:
    const CScheduleSelection selection;
    const QDateTime since;
    const qint64 sinceMs;
    int factsRead = 0;
    CScheduleFacts facts;
    int entries = 0; // read so far, before any is left out
    bool ended = false;

    // Reads one page and describes its entries. LIMIT and OFFSET stand in the inner select so that
    // they count entries and not joined rows. The order is given again outside, because the rows
    // of an entry must come one after the other; the ID in it settles equal starts, so no entry
    // falls on two pages or between them.
    bool readPage(IDatabaseConnection &db, int count, QList<CDBRecord_ScheduleEntry> &out, QString &error)
    {
        // The machines put down are joined by their owner alone, and the entry's one picked out
        // here: SQLite, left to choose, looked each up by the machine's index, every put-down row
        // of the machine for every entry. An entry comes in as many rows as its assembly has
        // machines put down, one after the other; the first row of its machine counts. The
        // numbers of the page are the reader's own.
        const QString sql =
            QStringLiteral("SELECT s.ID, s.OwnerTable, s.OwnerID, s.MachineID, s.StartsAt, s.Hours, s.UserName, "
                           "s.DateAdded, a.ID, a.Name, a.Status, j.ID, j.Name, m.ID, m.Name, m.Status, jm.MachineID, "
                           "jm.SetupHours, jm.RunHours, jm.TeardownHours FROM (SELECT s.* FROM VL_Schedule s%1 "
                           "ORDER BY s.StartsAt, s.ID LIMIT %2 OFFSET %3) s "
                           "LEFT JOIN VL_Assemblies a ON s.OwnerTable = 'assemblies' AND a.ID = s.OwnerID "
                           "LEFT JOIN VL_Jobs j ON s.OwnerTable <> 'assemblies' AND j.ID = s.OwnerID "
                           "LEFT JOIN VL_Machines m ON m.ID = s.MachineID "
                           "LEFT JOIN VL_JobMachines jm ON s.OwnerTable = 'assemblies' AND jm.OwnerTable = "
                           "'assemblies' AND jm.OwnerID = s.OwnerID ORDER BY s.StartsAt, s.ID")
                .arg(selection.Where(QString()))
                .arg(count)
                .arg(entries);
        CDBRecord_ScheduleEntry entry;
        CEntryFacts read;
        bool pending = false; // entry holds an entry whose rows may go on
        bool kept = false;    // and it ends no earlier than since
        int paged = 0;
        // Describes and hands on the entry whose rows have ended. It runs when a row of another
        // entry arrives, and since the last entry has none after it, once more after the walk.
        const auto finish = [&]() {
            if (pending && kept) {
                DescribeFromFacts(facts, read, entry);
                out.append(std::move(entry));
            }
            pending = false;
        };
        const bool walked = db.ExecEach(
            sql, selection.values,
            [&](const QVariantList &row) {
                // A new ID begins a new entry; further rows with the same ID differ only in the
                // machine put down.
                if (!pending || entry.ID != CellText(row, 0)) {
                    finish();
                    // Counts entries that since leaves out too, as the offset of the next page and
                    // the test for the last page go by what the table holds.
                    ++paged;
                    ReadEntryRow(row, facts, entry, read);
                    pending = true;
                    kept = true;
                    qint64 ends = 0;
                    // Compares in milliseconds, as since may have fractions of a second. A run
                    // that ends exactly at since is kept. Only an end that isn't in the stored
                    // form takes the slower comparison.
                    if (since.isValid())
                        kept = StoredScheduleSeconds(entry.EndsAt, ends) ? ends * 1000 >= sinceMs
                                                                         : !(ParseScheduleTime(entry.EndsAt) < since);
                }
                // Null when the assembly has no machine put down. Once a row has matched, later
                // rows for the same machine are ignored.
                if (kept && !read.putDown && !row.at(16).isNull() && CellText(row, 16) == entry.MachineID) {
                    read.putDown = true;
                    read.hours = TotalHoursText(CellText(row, 17), CellText(row, 18), CellText(row, 19));
                }
                return true;
            },
            error);
        if (!walked)
            return false;
        finish();
        // A schedule of exactly 50 entries read 50 at a time gets a second, empty page before it
        // counts as ended, unless 50 is already the limit.
        entries += paged;
        // A page short of its count is the last; as is the page that reaches as many entries as
        // one read of the schedule takes.
        ended = paged < count || entries >= MaxScheduleRows;
        return true;
    }
};

// The selected entries as CDescribedEntriesRead reads them, in one go.
bool ReadDescribedEntries(IDatabaseConnection &db, const CScheduleSelection &selection, const QDateTime &since,
                          QList<CDBRecord_ScheduleEntry> &out, QString &error)
{
    out.clear();
    CDescribedEntriesRead read(selection, since);
    // Makes one call for each kind of fact and one for the page, as a page of MaxScheduleRows is
    // the last either way.
    while (!read.Done()) {
        if (!read.Next(db, MaxScheduleRows, out, error))
            return false;
    }
    return true;
}

// The entries by machine name (case aside), then start; entries of the same both keep their
// order.
void SortByMachine(QList<CDBRecord_ScheduleEntry> &entries)
{
    // The places are sorted, not the entries: each entry is moved once, into its place.
    QList<qsizetype> order(entries.size());
    // After the sort, order says for each place which entry belongs there: the names C, A, B give
    // 1, 2, 0.
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&entries](qsizetype i, qsizetype j) {
        const CDBRecord_ScheduleEntry &a = entries.at(i);
        const CDBRecord_ScheduleEntry &b = entries.at(j);
        const int byName = a.MachineName.compare(b.MachineName, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        // The starts are compared as text, which is time order thanks to the fixed stored form.
        return a.StartsAt < b.StartsAt;
    });
    // Each entry is moved within the list it was read into, along the cycles of the order:
    // a second list of thousands of entries would be memory the request touches once more.
    for (qsizetype start = 0; start < entries.size(); ++start) {
        // Already in place, either from the beginning or because an earlier cycle put it there and
        // marked it.
        if (order.at(start) == start)
            continue;
        // Taking out the first entry of the cycle opens a gap. Each step fills it with the entry
        // that belongs there, and the gap moves to where that one came from. With 1, 2, 0 the
        // entry C is held, A goes to place 0, B to 1, and C at last to 2.
        CDBRecord_ScheduleEntry held = std::move(entries[start]);
        qsizetype at = start;
        while (order.at(at) != start) {
            const qsizetype from = order.at(at);
            entries[at] = std::move(entries[from]);
            // Marks the place as settled, so that the outer loop doesn't walk the cycle again.
            order[at] = at;
            at = from;
        }
        entries[at] = std::move(held);
        order[at] = at;
    }
}

// An empty machine ID selects the whole schedule.
CScheduleSelection MachineSelection(const QString &machineId)
{
    if (machineId.isEmpty())
        return CScheduleSelection();
    return CScheduleSelection{QStringLiteral("s.MachineID = ?"), {BindText(machineId)}};
}

} // namespace

// The list in one go, by the same steps as a caller that drives CScheduleListMaking piece by
// piece. An unreadable from sets no limit. On failure out stays empty.
bool CDBAccess_Schedule::ListEntries(IDatabaseConnection &db, const QString &machineId, const QString &from,
                                     QList<CDBRecord_ScheduleEntry> &out, QString &error)
{
    out.clear();
    CScheduleListMaking making(machineId, from);
    while (!making.Done()) {
        if (!making.Next(db, MaxScheduleRows, error))
            return false;
    }
    out = making.Take();
    return true;
}

// Defined here because CDescribedEntriesRead is local to this code and can't be named in the
// header. The entries gather in start order until Take sorts them.
struct CScheduleListMaking::State
{
    CDescribedEntriesRead read;
    QList<CDBRecord_ScheduleEntry> entries;
};

CScheduleListMaking::CScheduleListMaking(const QString &machineId, const QString &from)
    : state(
        std::make_unique<State>(State{CDescribedEntriesRead(MachineSelection(machineId), ParseScheduleTime(from)), {}}))
{ }

// Defaulted here and not in the class, as unique_ptr needs the complete State to delete it.
CScheduleListMaking::~CScheduleListMaking() = default;

// Call until Done. An error ends the making: what has been gathered by then may be part of a page.
bool CScheduleListMaking::Next(IDatabaseConnection &db, int count, QString &error)
{
    return state->read.Next(db, count, state->entries, error);
}

bool CScheduleListMaking::Done() const
{
    return state->read.Done();
}

bool CScheduleListMaking::Paging() const
{
    return state->read.Paging();
}

// Sorts and hands the list over, so it is meant to be called once, after Done. Sorting waits until
// the end because the pages come in start order, not by machine.
QList<CDBRecord_ScheduleEntry> CScheduleListMaking::Take()
{
    SortByMachine(state->entries);
    return std::move(state->entries);
}

// Gathers what the view of one owner needs: its present entry if it has one, what stands against
// scheduling it, and the machines put down for it with their next free start. A problem isn't a
// failure: the result is still Done, and the problem is shown beside the options.
int CDBAccess_Schedule::LoadForOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                     const QString &from, bool &scheduled, CDBRecord_ScheduleEntry &entry,
                                     QString &problem, QList<ScheduleMachineOption> &options, QString &error)
{
    scheduled = false;
    entry = CDBRecord_ScheduleEntry();
    problem.clear();
    options.clear();
    if (!IsScheduleOwner(ownerTable)) {
        error = OnlyAssembliesText();
        return CheckedWrite::Refused;
    }
    ScheduleOwnerInfo owner;
    if (const int found = FindOwner(db, ownerTable, ownerId, owner, error); found != DBResult::Done)
        return found;
    OwnerProblem(ownerTable, owner, problem);
    QList<CDBRecord_ScheduleEntry> own;
    if (!List(db, ownerCondition, {BindText(ownerTable), BindText(ownerId)}, own, error))
        return DBResult::Error;
    // The first is the earliest, as List sorts by start.
    if (!own.isEmpty()) {
        scheduled = true;
        entry = own.constFirst();
        if (!DescribeEntry(db, entry, error))
            return DBResult::Error;
    }
    // A job as such isn't run on a machine, so it gets its refusal in problem and no options.
    if (ownerTable == TableKey::Jobs)
        return DBResult::Done;
    QList<CDBRecord_JobMachine> rows;
    if (CDBAccess_JobMachines::ListByOwner(db, ownerTable, ownerId, rows, error) != DBResult::Done)
        return DBResult::Error;
    for (const CDBRecord_JobMachine &row : std::as_const(rows)) {
        ScheduleMachineInfo machine;
        if (!LoadMachineInfo(db, row.MachineID, machine, error))
            return DBResult::Error;
        // A machine put down but since gone can't be chosen.
        if (!machine.Found)
            continue;
        ScheduleMachineOption option;
        option.MachineID = row.MachineID;
        option.MachineName = machine.Name;
        option.Status = machine.Status;
        if (!CheckMachineFit(db, ownerTable, ownerId, row.MachineID, machine, option.Hours, option.Problem, error))
            return DBResult::Error;
        // A free start is looked up only if neither the owner nor this machine has a problem,
        // which saves a read and offers no time that couldn't be taken. The owner's present run
        // counts as free, because a new one would replace it.
        if (option.Problem.isEmpty() && problem.isEmpty()
            && !NextFreeOnMachine(db, row.MachineID, option.Hours, from, scheduled ? entry.ID : QString(),
                                  option.NextFree, error))
            return DBResult::Error;
        options.append(option);
    }
    return DBResult::Done;
}

// The described entries of a job's assemblies, by assembly ID. Should an assembly have several,
// the one that starts last stays, since they come in start order and insert replaces.
bool CDBAccess_Schedule::ListForJob(IDatabaseConnection &db, const QString &jobId,
                                    QMap<QString, CDBRecord_ScheduleEntry> &out, QString &error)
{
    out.clear();
    const CScheduleSelection selection{
        QStringLiteral(
            "s.OwnerTable = 'assemblies' AND s.OwnerID IN (SELECT x.ID FROM VL_Assemblies x WHERE x.JobID = ?)"),
        {BindText(jobId)}};
    QList<CDBRecord_ScheduleEntry> entries;
    if (!ReadDescribedEntries(db, selection, QDateTime(), entries, error))
        return false;
    for (CDBRecord_ScheduleEntry &entry : entries)
        out.insert(entry.OwnerID, std::move(entry));
    return true;
}

// The checks and the write share one transaction, so no run can be put in on the strength of rows
// that are only half changed. Refused comes with a sentence for the caller, and entry is filled
// only on success. A blank start asks for the next free one.
int CDBAccess_Schedule::ScheduleAssembly(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                         const QString &machineId, const QString &start, const QString &userName,
                                         const QString &now, CDBRecord_ScheduleEntry &entry, QString &error)
{
    entry = CDBRecord_ScheduleEntry();
    if (!IsScheduleOwner(ownerTable)) {
        error = OnlyAssembliesText();
        return CheckedWrite::Refused;
    }
    CDBTransaction transaction(db);
    if (!transaction.Ok()) {
        error = QStringLiteral("starting the transaction: %1").arg(transaction.Error());
        return DBResult::Error;
    }
    ScheduleOwnerInfo owner;
    if (const int found = FindOwner(db, ownerTable, ownerId, owner, error); found != DBResult::Done)
        return found;
    // The problem is written straight into error, which OwnerProblem clears first, so an error
    // text here means a refusal. Jobs are turned away at this point.
    OwnerProblem(ownerTable, owner, error);
    if (!error.isEmpty())
        return CheckedWrite::Refused;
    ScheduleMachineInfo machine;
    if (!LoadMachineInfo(db, machineId, machine, error))
        return DBResult::Error;
    if (!machine.Found) {
        error = machineId.isEmpty() ? QStringLiteral("Say which machine it is to run on.")
                                    : QStringLiteral("There is no machine %1.").arg(machineId);
        return CheckedWrite::Refused;
    }
    QString hours;
    QString problem;
    if (!CheckMachineFit(db, ownerTable, ownerId, machineId, machine, hours, problem, error))
        return DBResult::Error;
    if (!problem.isEmpty()) {
        error = problem;
        return CheckedWrite::Refused;
    }
    // Two lists: own gives the entry to be replaced, which may be on another machine, and
    // onMachine the runs that may be in the way.
    QList<CDBRecord_ScheduleEntry> own;
    QList<CDBRecord_ScheduleEntry> onMachine;
    if (!List(db, ownerCondition, {BindText(ownerTable), BindText(ownerId)}, own, error)
        || !List(db, machineCondition, {BindText(machineId)}, onMachine, error))
        return DBResult::Error;
    const QString ownEntryId = own.isEmpty() ? QString() : own.constFirst().ID;
    // A given start is taken as it is, not rounded to a quarter hour or moved out of the way; if
    // it clashes, the request is refused.
    QString startText = start.trimmed();
    if (startText.isEmpty()) {
        QDateTime from = ParseScheduleTime(now);
        if (!from.isValid())
            from = QDateTime::currentDateTimeUtc();
        startText = FormatScheduleTime(NextFreeStart(onMachine, from, HoursToSeconds(hours), ownEntryId));
    }
    const QDateTime begin = ParseScheduleTime(startText);
    if (!begin.isValid()) {
        error = QStringLiteral("\"%1\" is no date and time to start at.").arg(startText);
        return CheckedWrite::Refused;
    }
    const QDateTime end = EndOf(begin, hours);
    // Tested for a start found by NextFreeStart as well, so both ways in pass the same check. The
    // own entry is left out, so a run may be moved to a time that overlaps its present one.
    if (const CDBRecord_ScheduleEntry *clash = FirstClashingEntry(onMachine, begin, end, ownEntryId)) {
        // A copy, as describing it fills in the name that the sentence needs and the list is only
        // pointed into.
        CDBRecord_ScheduleEntry busy = *clash;
        if (!DescribeEntry(db, busy, error))
            return DBResult::Error;
        error = QStringLiteral("%1 is busy then: %2 runs on it from %3 to %4. Two assemblies cannot run on a machine "
                               "at once.")
                    .arg(machine.Name, busy.JobName, ScheduleTimeText(ParseScheduleTime(busy.StartsAt)),
                         ScheduleTimeText(ParseScheduleTime(busy.EndsAt)));
        return CheckedWrite::Refused;
    }
    // Deleted only after all checks have passed, so a refusal leaves the present run in place. It
    // goes before the insert, so the owner ends up with one entry.
    if (!DeleteByOwner(db, ownerTable, ownerId, error))
        return DBResult::Error;
    CDBRecord_ScheduleEntry made;
    made.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    made.OwnerTable = ownerTable;
    made.OwnerID = ownerId;
    made.MachineID = machineId;
    // Written in the stored form whatever form the caller used, because sorting and the quick
    // reader depend on it.
    made.StartsAt = FormatScheduleTime(begin);
    made.EndsAt = FormatScheduleTime(end);
    made.Hours = hours;
    made.UserName = userName.trimmed();
    made.DateAdded = now;
    if (ExecStatement(db,
                      QStringLiteral("INSERT INTO VL_Schedule (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(CDBRecord_ScheduleEntry::Fields().Columns),
                      {BindText(made.ID), BindText(made.OwnerTable), BindText(made.OwnerID), BindText(made.MachineID),
                       BindText(made.StartsAt), BindText(made.Hours), BindText(made.UserName),
                       BindText(made.DateAdded)},
                      error)
        != DBResult::Done)
        return DBResult::Error;
    // Described before the commit: a failure here writes nothing rather than answering a
    // failure for an entry that stays.
    if (!DescribeEntry(db, made, error))
        return DBResult::Error;
    if (!transaction.Commit()) {
        error = QStringLiteral("completing the transaction: %1").arg(transaction.Error());
        return DBResult::Error;
    }
    // Handed out only after the commit, so a caller never gets an entry that wasn't kept.
    entry = made;
    return DBResult::Done;
}
