/*
 * Makes a job with its assemblies out of a stored job template, and holds the checks and look-ups
 * of the template's lines. MakeJob reads the template and its lines and refuses bad counts, bad
 * quantities or too large a total before it writes; then, in one unit, it inserts the job and,
 * line by line, the assemblies with their needs and machine requirements. AssemblyCount and
 * BuildQuantity turn a line's texts into numbers, with 0 for unusable, and both ValidateValues and
 * MakeJob go by AssemblyCount. JobNameFromBody reads the optional name from a request body, and
 * JobMadeMessage words the result.
 */
#include "server/production/jobtemplate.h"

#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/requirement.h"

#include <QUuid>

namespace {

const QString JobTemplateOwner = QStringLiteral("jobTemplates");
const QString KeyTemplateId = QStringLiteral("templateId");
// Begins with a space because it is appended to a finished sentence.
const QString NothingMade = QStringLiteral(" Nothing was made.");

// A job name made from a job template keeps this much of the template's name.
constexpr int MadeJobNameStem = 180;
// The longest name NumberedAssemblyName gives an assembly, its "(i of n)" suffix included.
constexpr int JobTemplateNameLimit = 200;
// The longest count text read as a number.
constexpr int CountDigits = 9;

// How the messages of a making name a line: its assembly template's name, or the line's
// template ID when the template cannot be read or has no name.
QString LineTemplateName(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line)
{
    // A failed look-up is dropped on purpose: the name is wanted for a refusal already decided,
    // and the ID serves in its place.
    CDBRecord_AssemblyTemplate assemblyTemplate;
    QString ignored;
    if (CDBAccess_AssemblyTemplates::Get(db, line.TemplateID, assemblyTemplate, ignored) == DBResult::Done
        && !assemblyTemplate.Name.isEmpty())
        return assemblyTemplate.Name;
    return line.TemplateID;
}

// The refusal of a line that does not say how many assemblies of how many pieces.
QString BadLineMessage(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line, const QString &jobTemplateName)
{
    // A blank count is shown as 1 because AssemblyCount reads it so. The texts go in through one
    // arg call, so a "%1" inside a template's name is not taken for a placeholder.
    return QStringLiteral("The line for %1 does not say how many assemblies of how many pieces (it says %2 of %3): "
                          "put it right in %4. Nothing was made.")
        .arg(LineTemplateName(db, line), line.Count.trimmed().isEmpty() ? QStringLiteral("1") : line.Count,
             line.Quantity.isEmpty() ? QStringLiteral("nothing") : line.Quantity, jobTemplateName);
}

// The assemblies of one line, stored with their needs and their template's machine
// requirements, inside the making's transaction. CheckedWrite codes.
int MakeLineAssemblies(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line, const QString &jobTemplateName,
                       const CDBRecord_Job &job, QStringList &names, QString &message)
{
    CDBRecord_AssemblyTemplate assemblyTemplate;
    const int found = CDBAccess_AssemblyTemplates::Get(db, line.TemplateID, assemblyTemplate, message);
    // A template that is gone is something the user can put right, so it becomes a refusal that
    // names the ID, the name being unreadable by now. Other failures keep the message Get left.
    if (found == DBResult::NotFound) {
        message = QStringLiteral("The assembly template %1 is not there any more: take its line out of %2. Nothing "
                                 "was made.")
                      .arg(line.TemplateID, jobTemplateName);
        return CheckedWrite::Refused;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    // MakeJob has already refused lines whose count is 0; without that check such a line would
    // make no assemblies here and still answer Done.
    const int count = line.AssemblyCount();
    for (int i = 1; i <= count; ++i) {
        CDBRecord_Assembly assembly;
        assembly.ID = NewId();
        assembly.Name = NumberedAssemblyName(assemblyTemplate.Name, i, count);
        assembly.TemplateID = line.TemplateID;
        assembly.PartID = assemblyTemplate.PartID;
        assembly.Quantity = line.Quantity.trimmed();
        assembly.Status = QStringLiteral("Planned");
        assembly.Notes = BindText(line.Notes);
        // All assemblies of a making carry the job's own time, not the moment of their insert.
        assembly.DateAdded = job.DateAdded;
        assembly.JobID = job.ID;
        QString why;
        if (!assembly.Validate(why)) {
            // Earlier assemblies of the job may already be inserted here, so the closing words
            // hold because the refusal ends the unit that MakeJob runs.
            message = QStringLiteral("%1: %2").arg(assembly.Name, why) + NothingMade;
            return CheckedWrite::Refused;
        }
        if (CDBAccess_Assemblies::Insert(db, assembly, message) != DBResult::Done)
            return CheckedWrite::Error;
        // The assembly's row has to be stored first, since its needs are made by its ID. NotFound
        // and Refused both become a refusal under the assembly's name; anything else is passed on
        // as an error with its text unchanged.
        switch (CDBAccess_Assemblies::InitNeeds(db, assembly.ID, why)) {
        case CheckedWrite::Done:
            break;
        case CheckedWrite::NotFound:
        case CheckedWrite::Refused:
            message = QStringLiteral("%1: %2").arg(assembly.Name, why) + NothingMade;
            return CheckedWrite::Refused;
        default:
            message = why;
            return CheckedWrite::Error;
        }
        int copied = 0;
        if (CDBAccess_MachineRequirements::CopyTemplateToAssembly(db, line.TemplateID, assembly.ID, job.DateAdded,
                                                                  copied, message)
            != DBResult::Done)
            return CheckedWrite::Error;
        names.append(assembly.Name);
    }
    return CheckedWrite::Done;
}

} // namespace

const CDBFieldTable<CDBRecord_Job> &CDBTable_JobTemplates::Fields()
{
    // A job template is held in the same record type as a job, with its field table renamed for
    // VL_JobTemplates. The table is built on the first call and shared afterwards.
    static const CDBFieldTable<CDBRecord_Job> table =
        CDBRecord_Job::Fields().ForTable(QStringLiteral("VL_JobTemplates"));
    return table;
}

CDBFieldTable<CDBRecord_JobTemplateLine> CDBRecord_JobTemplateLine::BindFields()
{
    // Count is bound with its column name spelled out, because the column is AssemblyCount and not
    // Count.
    return OwnedFieldTable<R>(QStringLiteral("VL_JobTemplateLines"),
                              {&R::TemplateID, &R::Quantity, Bind("AssemblyCount", &R::Count), &R::Notes});
}

// A blank count goes out as "1", the number AssemblyCount makes of it, so a reader of the JSON
// need not know that rule. The record itself stays as it is.
QJsonObject CDBRecord_JobTemplateLine::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    if (Count.trimmed().isEmpty())
        json.insert(QStringLiteral("count"), QStringLiteral("1"));
    return json;
}

// The identity is checked first and the values after it, so a line with faults in both is answered
// with the identity's sentence.
bool CDBRecord_JobTemplateLine::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, KeyTemplateId,
                                    QStringLiteral("Choose the assembly template the assemblies are made by."), error)
           && ValidateValues(error);
}

// Checks the quantity and count without asking for the line's identity. A blank quantity gets its
// own sentence before CheckBuildQuantity sees it; a blank count passes, as it means one assembly.
bool CDBRecord_JobTemplateLine::ValidateValues(QString &error) const
{
    const QString quantity = Quantity.trimmed();
    if (quantity.isEmpty()) {
        error = QStringLiteral("Say how many pieces each assembly is of.");
        return false;
    }
    int pieces = 0;
    if (!CheckBuildQuantity(quantity, pieces, error))
        return false;
    if (AssemblyCount() == 0) {
        error = QStringLiteral("How many assemblies there are is a whole number from 1 to %1.").arg(MaxAssemblies);
        return false;
    }
    return CheckOwnedValues(Fields(), Owner(), *this, error, {KeyTemplateId});
}

// Gives 1 for a blank count and 0 for whatever is not a whole number from 1 to MaxAssemblies.
// Callers test for 0, so it must stay outside the valid range.
int CDBRecord_JobTemplateLine::AssemblyCount() const
{
    const QString count = Count.trimmed();
    if (count.isEmpty())
        return 1;
    // Nine digits reach at most 999999999, which fits a 32-bit int, so toInt below cannot
    // overflow. Leading zeros count towards the length: "0000000005" gives 0, not 5.
    if (count.size() > CountDigits)
        return 0;
    // Just the plain digits 0 to 9 pass, so "+5", "2.0" and "1 0" all give 0.
    for (const QChar c : count) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const int value = count.toInt();
    return value >= 1 && value <= MaxAssemblies ? value : 0;
}

// The pieces in each assembly, or 0 where CheckBuildQuantity refuses the text. The reason is
// dropped, as MakeJob words its own refusal from the 0.
int CDBRecord_JobTemplateLine::BuildQuantity() const
{
    int pieces = 0;
    QString ignored;
    return CheckBuildQuantity(Quantity.trimmed(), pieces, ignored) ? pieces : 0;
}

CDatabaseTableTemplate CDBAccess_JobTemplates::TableTemplate()
{
    return DescriptionOf<CDBTable_JobTemplates>().Table;
}

int CDBAccess_JobTemplates::MakeJob(IDatabaseConnection &db, const QString &id, const QString &name,
                                    const QString &time, CDBMadeJob &made, QString &message)
{
    // Emptied at the start and filled after Done, so a refusal or failure leaves the caller with
    // no half-made job.
    made = CDBMadeJob();
    Record jobTemplate;
    const int found = Get(db, id, jobTemplate, message);
    if (found == DBResult::NotFound) {
        message = QStringLiteral("There is no such job template.");
        return CheckedWrite::NotFound;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    QList<CDBRecord_JobTemplateLine> lines;
    if (CDBAccess_JobTemplateLines::ListByOwner(db, JobTemplateOwner, id, lines, message) != DBResult::Done)
        return CheckedWrite::Error;
    if (lines.isEmpty()) {
        message =
            QStringLiteral("%1 says no assemblies yet: add the assemblies a job of it has first. Nothing was made.")
                .arg(jobTemplate.Name);
        return CheckedWrite::Refused;
    }
    // Every line is looked at before the sum: a bad line is the refusal, not the total.
    int total = 0;
    for (const CDBRecord_JobTemplateLine &line : std::as_const(lines)) {
        if (line.AssemblyCount() == 0 || line.BuildQuantity() == 0) {
            message = BadLineMessage(db, line, jobTemplate.Name);
            return CheckedWrite::Refused;
        }
        total += line.AssemblyCount();
    }
    // Lines that each keep to MaxAssemblies can still add up to more than one making allows, hence
    // this second limit on their sum.
    if (total > MaxAssembliesMade) {
        message = QStringLiteral("%1 assemblies are more than a job is made with at once (%2). Nothing was made.")
                      .arg(total)
                      .arg(MaxAssembliesMade);
        return CheckedWrite::Refused;
    }

    CDBMadeJob result;
    // The work fills a local result, not made, because its names are worthless if the unit ends in
    // anything but Done.
    const int done = RunAsOneUnit(db, message, [&]() -> int {
        CDBRecord_Job &job = result.job;
        job.ID = NewId();
        // A given name is used as it stands, trimmed, with no number added if it is taken;
        // UniqueName is asked when the name is blank.
        job.Name = name.trimmed().isEmpty() ? CDBAccess_Jobs::UniqueName(db, jobTemplate.Name, time) : name.trimmed();
        job.Notes = BindText(jobTemplate.Notes);
        job.DateAdded = time;
        QString why;
        if (!job.Validate(why)) {
            message = why + NothingMade;
            return CheckedWrite::Refused;
        }
        // The job goes in before its assemblies, which carry its ID.
        if (CDBAccess_Jobs::Insert(db, job, message) != DBResult::Done)
            return CheckedWrite::Error;
        for (const CDBRecord_JobTemplateLine &line : std::as_const(lines)) {
            const int lineDone = MakeLineAssemblies(db, line, jobTemplate.Name, job, result.assemblyNames, message);
            if (lineDone != CheckedWrite::Done)
                return lineDone;
        }
        return CheckedWrite::Done;
    });
    // Any other code becomes Error, so NotFound from MakeJob means just that the job template is
    // missing.
    if (done != CheckedWrite::Done)
        return done == CheckedWrite::Refused ? int(CheckedWrite::Refused) : int(CheckedWrite::Error);
    message.clear();
    made = result;
    return CheckedWrite::Done;
}

// Joins the shortened base name and the first ten characters of time, then adds a number while the
// name is taken, ignoring case. The longest result is 180 + 1 + 10 characters and 6 for " (999)",
// 197 in all.
QString CDBAccess_Jobs::UniqueName(IDatabaseConnection &db, const QString &baseName, const QString &time)
{
    const QString day = time.left(10);
    const QString stem =
        CutToLength(baseName.trimmed(), MadeJobNameStem) + (day.isEmpty() ? QString() : QStringLiteral(" ") + day);
    QString candidate = stem;
    // The first round tries the name without a number and the last tries "(998)"; if that is taken
    // too, "(999)" is returned without a look-up.
    for (int i = 2; i <= 999; ++i) {
        QString error;
        // A failed count takes the candidate: the job check and the insert still guard the row.
        if (QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_Jobs WHERE LOWER(Name) = LOWER(?)"),
                     {BindText(candidate)}, error)
            < 1)
            return candidate;
        // Built from the stem and not from the last candidate, so the numbers do not pile up.
        candidate = stem + QStringLiteral(" (%1)").arg(i);
    }
    return candidate;
}

CDatabaseTableTemplate CDBAccess_JobTemplateLines::TableTemplate()
{
    return DescriptionOf<CDBTable_JobTemplateLines>().Table;
}

int CDBAccess_JobTemplateLines::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                            QList<Record> &out, QString &error)
{
    out.clear();
    // An owner table that has no such lines gives an empty list and Done, not an error.
    if (!IsOwnerTable(ownerTable))
        return DBResult::Done;
    // The LEFT JOIN keeps lines whose assembly template is gone, so that MakeJob can refuse them
    // instead of passing over them. The IDs at the end of the order settle equal names, and this
    // order is also the one the assemblies are made in.
    const QString sql = QStringLiteral(
        "SELECT L.ID, L.JobTemplateID, L.TemplateID, L.Quantity, L.AssemblyCount, L.Notes, L.DateAdded FROM "
        "VL_JobTemplateLines L LEFT JOIN VL_AssemblyTemplates T ON T.ID = L.TemplateID WHERE L.JobTemplateID = ? "
        "ORDER BY LOWER(T.Name), T.Name, L.TemplateID, L.ID");
    return db.Exec(db.LimitQuery(sql, MaxLines), {BindText(ownerId)}).ReadAll(out, MaxLines, &Record::ReadRow, error);
}

int CDBAccess_JobTemplateLines::CountForOwner(IDatabaseConnection &db, const QString &jobTemplateId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_JobTemplateLines WHERE JobTemplateID = ?"),
                    {BindText(jobTemplateId)}, error);
}

int CDBAccess_JobTemplateLines::CountForTemplate(IDatabaseConnection &db, const QString &templateId, QString &error)
{
    // Counts lines, not job templates: one that names the assembly template on two lines counts
    // twice.
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_JobTemplateLines WHERE TemplateID = ?"),
                    {BindText(templateId)}, error);
}

QString NumberedAssemblyName(const QString &baseName, int i, int n)
{
    if (n <= 1)
        return CutToLength(baseName.trimmed(), JobTemplateNameLimit);
    // The suffix is kept whole and the base name gives way: " (3 of 12)" has 10 characters, so the
    // base is cut to 190 and the name stays within 200.
    const QString suffix = QStringLiteral(" (%1 of %2)").arg(i).arg(n);
    return CutToLength(baseName.trimmed(), JobTemplateNameLimit - int(suffix.size())) + suffix;
}

QString CutToLength(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    // A negative limit is raised to 0 because left would return the whole text for it. Trimming
    // after the cut drops a space left at the end, which would otherwise double with the suffix's
    // own.
    return text.left(qMax(limit, 0)).trimmed();
}

QString JobMadeMessage(const CDBMadeJob &made)
{
    constexpr int Listed = 12;
    const QStringList &names = made.assemblyNames;
    if (names.size() == 1)
        return QStringLiteral("The job %1 was made, with 1 assembly: %2.").arg(made.job.Name, names.first());
    // With 15 names the first 12 are listed, followed by "and 3 more".
    QString listed = names.mid(0, Listed).join(QStringLiteral(", "));
    if (names.size() > Listed)
        listed += QStringLiteral(" and %1 more").arg(names.size() - Listed);
    return QStringLiteral("The job %1 was made, with %2 assemblies: %3.")
        .arg(made.job.Name, QString::number(names.size()), listed);
}

bool JobNameFromBody(const QJsonObject &body, QString &name, QString &error)
{
    name.clear();
    const auto value = body.constFind(QStringLiteral("name"));
    // A body without a name is accepted and leaves name empty, for which MakeJob finds one itself.
    // A name that is there but is null or a number is refused below.
    if (value == body.constEnd())
        return true;
    if (!value->isString()) {
        error = QStringLiteral("The job's name is a text.");
        return false;
    }
    name = value->toString();
    return true;
}
