/*
 * Adds many records at once and reads the assemblies a job could still take. Both additions pass
 * through AddEachChosen, which cleans and counts the chosen IDs, then runs a step for one record
 * (AddPartLine or PutAssemblyIntoJob) on each inside one unit of work. A step answers with a
 * CheckedWrite code and leaves its sentence in the shared message, and anything but Done stops the
 * run. Names gather in a local list that reaches the caller only on success. The candidate read is
 * paged: Next is called until Done, then Take hands over what passed the filter.
 */
#include "server/production/additions.h"

#include "server/catalogue/part.h"
#include "server/catalogue/rulehelpers.h"
#include "server/db/databaseconnection.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/job.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/templatepart.h"
#include "shared/filterterms.h"

#include <QSet>
#include <QUuid>

#include <optional>

namespace {

// Closes the refusal sentences built here, so the texts put before it end with a space.
const QString NothingAdded = QStringLiteral("Nothing was added.");

// The chosen IDs as the operations take them: trimmed, the empty ones dropped, each once
// (exact comparison), in their order.
QStringList NormalisedIds(const QStringList &ids)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &id : ids) {
        // Trimmed before the comparison, so " A1" and "A1" are one choice, while "a1" and "A1"
        // stay two.
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        kept.append(trimmed);
    }
    return kept;
}

// The chosen IDs as the operations count them, refused when there are none or more than
// MaxChosen (before anything is read); then add for each of them in one unit of work, the
// first refusal or failure ending it and undoing the ones before.
template <typename Add>
int AddEachChosen(IDatabaseConnection &db, const QStringList &chosen, const QString &none, const QString &tooMany,
                  QString &message, Add add)
{
    const QStringList ids = NormalisedIds(chosen);
    // The limit applies to the normalised list: 501 IDs of which two are equal after trimming
    // count as 500 and pass, 501 different ones are refused. In tooMany, %1 is the count and %2
    // the limit.
    if (ids.isEmpty() || ids.size() > AdditionLimits::MaxChosen) {
        message = ids.isEmpty() ? none : tooMany.arg(ids.size()).arg(AdditionLimits::MaxChosen);
        return CheckedWrite::Refused;
    }
    const int written = RunAsOneUnit(db, message, [&]() -> int {
        for (const QString &id : ids) {
            const int one = add(id);
            // The code goes out unchanged, with the message the step has set, so a caller can tell
            // a refusal from a database failure.
            if (one != CheckedWrite::Done)
                return one;
        }
        return CheckedWrite::Done;
    });
    // The steps share message with lookups for which NotFound is the good answer, so any text left
    // by one of them must not go out with a success.
    if (written == CheckedWrite::Done)
        message.clear();
    return written;
}

// The refusal of a part that would come to be made from itself: the made part's display
// name and the path, each part by its display name.
QString LoopRefusal(IDatabaseConnection &db, const QString &madePart, const QStringList &path)
{
    QStringList names;
    for (const QString &id : path)
        names.append(partDisplayName(db, id));
    // Both values go into one arg call, which fills the places in a single pass: a part name that
    // itself contains "%2" is left as it is. A path of Frame, Panel and Frame reads "Frame > Panel
    // > Frame".
    return QStringLiteral("%1 would be made from itself: %2. ")
               .arg(partDisplayName(db, madePart), names.join(QStringLiteral(" > ")))
           + NothingAdded;
}

// Whether a template that makes the made parts may take the part: Done, Refused with the
// loop's sentence, or Error. The main part decides failures; a by-product whose walk fails
// is passed over, as the part line's own rule does.
int CheckPartMakesNoLoop(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &tpl, const QList<CDBMadePart> &made,
                         const QString &partId, QString &message)
{
    for (const CDBMadePart &other : made) {
        // The main part waits for the check after the loop, because only there do the walk's
        // failure and its error text count.
        if (other.partId == tpl.PartID)
            continue;
        QStringList path;
        QString ignored;
        if (CDBAccess_AssemblyTemplates::CheckNoCycle(db, other.partId, partId, path, ignored) == TemplateCycle::Loop) {
            message = LoopRefusal(db, other.partId, path);
            return CheckedWrite::Refused;
        }
    }
    QStringList path;
    const int loop = CDBAccess_AssemblyTemplates::CheckNoCycle(db, tpl.PartID, partId, path, message);
    if (loop == TemplateCycle::Loop) {
        message = LoopRefusal(db, tpl.PartID, path);
        return CheckedWrite::Refused;
    }
    // A result that is neither Loop nor None is a failed walk, whose text CheckNoCycle was given
    // message to put in.
    return loop == TemplateCycle::None ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
}

// One chosen part of AddPartsToTemplate, inside its transaction.
int AddPartLine(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &tpl, const QList<CDBMadePart> &made,
                const QString &partId, const QString &time, CDBAddPartsResult &result, QString &message)
{
    CDBRecord_Part part;
    const int found = CDBAccess_Parts::Get(db, partId, part, message);
    if (found == DBResult::NotFound) {
        message = QStringLiteral("There is no part %1 any more. ").arg(partId) + NothingAdded;
        return CheckedWrite::Refused;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    const QString name = NameOrId(part.Name, partId);
    // Tested before the walk through the templates, so that the plain case of a part made directly
    // from itself gets its own sentence instead of a path.
    if (partId == tpl.PartID) {
        message =
            QStringLiteral("%1 is what the template makes: it cannot be made of itself. ").arg(name) + NothingAdded;
        return CheckedWrite::Refused;
    }
    CDBRecord_AssemblyTemplatePart line;
    // Here NotFound is the way on. A part that has a line already counts as Done without a write,
    // so its quantity stays as it is and the remaining parts still go in.
    const int listed = CDBAccess_AssemblyTemplateParts::GetByPart(db, tpl.ID, partId, line, message);
    if (listed == DBResult::Done) {
        result.existed.append(name);
        return CheckedWrite::Done;
    }
    if (listed != DBResult::NotFound)
        return CheckedWrite::Error;
    const int loop = CheckPartMakesNoLoop(db, tpl, made, partId, message);
    if (loop != CheckedWrite::Done)
        return loop;

    // The lookup was given this same record to fill, so it is reset to keep anything from there
    // out of the new line.
    line = CDBRecord_AssemblyTemplatePart();
    line.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.OwnerTable = TableKey::AssemblyTemplates;
    line.OwnerID = tpl.ID;
    line.PartID = partId;
    line.Quantity = QStringLiteral("1");
    line.DateAdded = time;
    if (CDBAccess_AssemblyTemplateParts::Insert(db, line, message) != DBResult::Done)
        return CheckedWrite::Error;
    // The same hand-over as a line added on its own, but here its failure fails the whole.
    int handed = 0;
    // Only Error stops the run; other codes count as success, and the number handed over is not
    // used.
    if (CDBAccess_MachineRequirements::CopyPartToTemplate(db, tpl.ID, partId, time, handed, message) == DBResult::Error)
        return CheckedWrite::Error;
    // Noted only after both writes, in the list that AddPartsToTemplate discards if a later part
    // fails.
    result.added.append(name);
    return CheckedWrite::Done;
}

// One chosen assembly of AddAssembliesToJob, inside its transaction.
int PutAssemblyIntoJob(IDatabaseConnection &db, const QString &jobId, const QString &assemblyId,
                       const QString &userName, const QString &time, QStringList &names, QString &message)
{
    CDBRecord_Assembly assembly;
    const int found = CDBAccess_Assemblies::Get(db, assemblyId, assembly, message);
    if (found == DBResult::NotFound) {
        message = QStringLiteral("There is no assembly %1. ").arg(assemblyId) + NothingAdded;
        return CheckedWrite::Refused;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    QString refusal;
    // The order decides the sentence: a built assembly that is also in this job is told that it is
    // built. An assembly gets past these tests only when it is not built and has no job.
    if (assembly.Status == AssemblyStatusBuilt())
        refusal = QStringLiteral("%1 is built: it stays where it was built. ");
    else if (assembly.JobID == jobId)
        refusal = QStringLiteral("%1 is in this job already. ");
    else if (!assembly.JobID.isEmpty())
        refusal = QStringLiteral("%1 is in another job: change its Job field to move it. ");
    if (!refusal.isEmpty()) {
        message = refusal.arg(assembly.Name) + NothingAdded;
        return CheckedWrite::Refused;
    }
    // The job is written first because SettleAssembly is given only the assembly's ID, not the
    // job's. Update compares the stored job with this one and, as they differ, also renews the
    // cost shares of the job joined; the empty old job needs no such work.
    assembly.JobID = jobId;
    if (CDBAccess_Assemblies::Update(db, assembly, message) != DBResult::Done)
        return CheckedWrite::Error;
    const int settled = CDBAccess_JobWaste::SettleAssembly(db, assemblyId, userName, time, message);
    // The assembly is already written at this point, so the refusal must leave through the unit to
    // be undone. The waste's own sentence is kept, with the assembly's name put before it.
    if (settled == WasteEntry::Refused) {
        message = QStringLiteral("%1: %2 ").arg(assembly.Name, message) + NothingAdded;
        return CheckedWrite::Refused;
    }
    if (settled != WasteEntry::Done)
        return CheckedWrite::Error;
    names.append(assembly.Name);
    return CheckedWrite::Done;
}

} // namespace

int AddPartsToTemplate(IDatabaseConnection &db, const QString &templateId, const QStringList &partIds,
                       const QString &time, CDBAddPartsResult &result, QString &message)
{
    result = CDBAddPartsResult();
    CDBRecord_AssemblyTemplate tpl;
    const int found = CDBAccess_AssemblyTemplates::Get(db, templateId, tpl, message);
    if (found == DBResult::NotFound) {
        message = QStringLiteral("There is no such assembly template.");
        return CheckedWrite::NotFound;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    // Parts before a refusal are already noted here although their lines are undone. If the third
    // of three is refused, this holds two names while result stays empty.
    CDBAddPartsResult done;
    std::optional<QList<CDBMadePart>> made;
    const int written =
        AddEachChosen(db, partIds, QStringLiteral("No part was chosen. ") + NothingAdded,
                      QStringLiteral("%1 parts are more than a template takes at once (%2). ") + NothingAdded, message,
                      [&](const QString &partId) -> int {
                          // Read once, inside the unit, when the first part comes up. The optional
                          // tells "not read yet" from "read, and the template lists none", which a
                          // bare empty list could not.
                          if (!made) {
                              made.emplace();
                              if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, tpl.ID, *made, message))
                                  return CheckedWrite::Error;
                          }
                          return AddPartLine(db, tpl, *made, partId, time, done, message);
                      });
    if (written != CheckedWrite::Done)
        return written;
    result = done;
    return CheckedWrite::Done;
}

QString AddedToTemplateMessage(const CDBAddPartsResult &result)
{
    // Used only when something was added. With Bolt added and Nut there before, the whole reads "1
    // part was added to the template: Bolt. It had Nut already."
    const QString tail = result.existed.isEmpty()
                             ? QString()
                             : QStringLiteral(" It had %1 already.").arg(result.existed.join(QStringLiteral(", ")));
    if (result.added.size() == 1)
        return QStringLiteral("1 part was added to the template: %1.").arg(result.added.first()) + tail;
    if (result.added.size() > 1)
        return QStringLiteral("%1 parts were added to the template, one of each: %2.")
                   .arg(result.added.size())
                   .arg(result.added.join(QStringLiteral(", ")))
               + tail;
    if (result.existed.size() == 1)
        return QStringLiteral("The template has %1 already. ").arg(result.existed.first()) + NothingAdded;
    return QStringLiteral("The template has all of those parts already. ") + NothingAdded;
}

int AddAssembliesToJob(IDatabaseConnection &db, const QString &jobId, const QStringList &assemblyIds,
                       const QString &userName, const QString &time, QStringList &names, QString &message)
{
    names.clear();
    // Comes before the choice is looked at, so an unknown job answers NotFound even when no
    // assembly was chosen.
    const int exists = CheckJobExists(db, jobId, message);
    if (exists != CheckedWrite::Done)
        return exists;
    QStringList added;
    const int written =
        AddEachChosen(db, assemblyIds, QStringLiteral("No assembly was chosen. ") + NothingAdded,
                      QStringLiteral("%1 assemblies are more than one import takes (%2). ") + NothingAdded, message,
                      [&](const QString &assemblyId) {
                          return PutAssemblyIntoJob(db, jobId, assemblyId, userName, time, added, message);
                      });
    if (written != CheckedWrite::Done)
        return written;
    names = added;
    return CheckedWrite::Done;
}

QString AddedToJobMessage(const QStringList &names)
{
    if (names.isEmpty())
        return QStringLiteral("No assembly was added to the job.");
    if (names.size() == 1)
        return QStringLiteral("1 assembly was added to the job: %1.").arg(names.first());
    return QStringLiteral("%1 assemblies were added to the job: %2.")
        .arg(names.size())
        .arg(names.join(QStringLiteral(", ")));
}

int CheckJobExists(IDatabaseConnection &db, const QString &jobId, QString &error)
{
    CDBRecord_Job job;
    // The record is read only to learn that it exists. For a failure other than NotFound, the text
    // from Get stays in error.
    const int found = CDBAccess_Jobs::Get(db, jobId, job, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no job %1.").arg(jobId);
        return CheckedWrite::NotFound;
    }
    return found == DBResult::Done ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
}

struct CJobCandidatesRead::State
{
    explicit State(const QString &filter) : terms(filter) { }
    const CFilterTerms terms;
    QList<CDBJobCandidate> kept;
    int read = 0; // assemblies read, kept or not
    bool ended = false;
    // The list order's values of the last assembly read (CDBTable_Assemblies::ListOrder):
    // the next page begins after them.
    QVariantList after;
};

CJobCandidatesRead::CJobCandidatesRead(const QString &filter) : state(std::make_unique<State>(filter)) { }

// Defined here, where State is complete, because the unique_ptr needs the whole type to delete it.
CJobCandidatesRead::~CJobCandidatesRead() = default;

bool CJobCandidatesRead::Next(IDatabaseConnection &db, int count, QString &error)
{
    // At least 1 and at most what is left of MaxOfJob: with 40 left, a count of 100 reads 40. Ask
    // Done before calling, since at the cap nothing is left and the upper bound would fall below
    // 1.
    const int page = qBound(1, count, CDBAccess_Assemblies::MaxOfJob - state->read);
    // The database leaves out the built assemblies and those in a job (through the job's
    // index) and names each one's part (its ID when there is no such part); the filter, a glob,
    // is matched here. The pages follow each other in the list order, LOWER(Name), Name, ID,
    // whose values of the last assembly of a page are read with it.
    const QString order = CDBTable_Assemblies::ListOrder();
    // The values follow the order of the question marks in the statement: the status first, then
    // the three of the page's start.
    QVariantList values{AssemblyStatusBuilt()};
    QString after;
    if (!state->after.isEmpty()) {
        // Compares all three values together. After (bolt, Bolt, A7) comes (bolt, Bolt, A8);
        // comparing names alone would skip the other assemblies called Bolt.
        after = QStringLiteral(" AND (%1) > (?, ?, ?)").arg(order);
        values.append(state->after);
    }
    // The inner COALESCE gives an empty text for a part without a name, so that the outer one
    // falls back to the ID only when the part itself is missing.
    const QString sql =
        db.LimitQuery(QStringLiteral(
                          "SELECT ID, Name, COALESCE((SELECT COALESCE(P.Name, '') FROM VL_Parts P WHERE P.PartID = "
                          "VL_Assemblies.PartID), PartID), Quantity, Status, LOWER(Name) FROM VL_Assemblies WHERE "
                          "(JobID IS NULL OR JobID = '') AND Status <> ?%1 ORDER BY %2")
                          .arg(after, order),
                      page);
    int paged = 0;
    const auto keep = [&](const QVariantList &row) {
        // Counted before the filter, because the end of the list and the cap go by rows read; a
        // page whose rows all fail the filter must not look like the last.
        ++paged;
        CDBJobCandidate candidate;
        candidate.id = row.value(0).toString();
        candidate.name = row.value(1).toString();
        // Moved on for rows the filter drops too, or the next page would read them again. The
        // lower-case name is the database's own, so it agrees with the order the database sorts
        // by.
        state->after = {row.value(5), candidate.name, candidate.id};
        if (!state->terms.Matches(candidate.name) && !state->terms.Matches(candidate.id))
            return true;
        candidate.partName = row.value(2).toString();
        candidate.quantity = row.value(3).toString();
        candidate.status = row.value(4).toString();
        if (candidate.status.isEmpty())
            candidate.status = QStringLiteral("Planned");
        state->kept.append(candidate);
        return true;
    };
    if (!db.ExecEach(sql, values, keep, error))
        return false;
    state->read += paged;
    // A short page is the last. Below the cap, 250 assemblies read by 100 end with the page of 50,
    // while 200 need a third, empty page to show the end.
    state->ended = paged < page || state->read >= CDBAccess_Assemblies::MaxOfJob;
    return true;
}

bool CJobCandidatesRead::Done() const
{
    return state->ended;
}

QList<CDBJobCandidate> CJobCandidatesRead::Take()
{
    // Moves the list out instead of copying it, so it is meant to be called once, after the last
    // page.
    return std::move(state->kept);
}

int CDBAccess_Assemblies::ListJobCandidates(IDatabaseConnection &db, const QString &jobId, const QString &filter,
                                            QList<CDBJobCandidate> &out, QString &error)
{
    out.clear();
    const int exists = CheckJobExists(db, jobId, error);
    if (exists != CheckedWrite::Done)
        return exists;
    CJobCandidatesRead read(filter);
    while (!read.Done()) {
        // Asking for MaxOfJob makes one page enough: it either comes back short or reaches the
        // cap, and both end the read. out is filled only after that, so it stays empty on failure.
        if (!read.Next(db, MaxOfJob, error))
            return CheckedWrite::Error;
    }
    out = read.Take();
    return CheckedWrite::Done;
}
