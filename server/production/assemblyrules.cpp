/*
 * Guards the writing of an assembly and follows it up. checkAssemblyWrite judges the record before
 * it is written; afterAssemblyWrite runs once the row is there, settles its waste with its job and
 * plans its quantity, deleting a new row that cannot be planned. Both answer an empty string when
 * all is well, or else a text with the status set. decorateAssemblies stands apart: it adds a text
 * of what is made to assemblies already turned into JSON.
 */
#include "server/production/assemblyrules.h"

#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/job.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAssemblyRules, "vellart.production.assemblies")

namespace {

// Answered with status 500, while the database's own text goes only to the log.
const QString NotSaved = QStringLiteral("the record could not be saved");

} // namespace

QString checkAssemblyWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status)
{
    QString error;
    const auto failed = [&status](const QString &warning) {
        qCWarning(lcAssemblyRules).noquote() << warning;
        status = 500;
        return NotSaved;
    };
    if (adding) {
        CDBRecord_AssemblyTemplate tpl;
        const int found = CDBAccess_AssemblyTemplates::Get(db, record.TemplateID, tpl, error);
        if (found == DBResult::NotFound) {
            status = 400;
            return QStringLiteral("There is no assembly template %1.").arg(record.TemplateID);
        }
        if (found != DBResult::Done)
            return failed(QStringLiteral("looking up assembly template %1 failed: %2").arg(record.TemplateID, error));
    }
    // storedRead stays false on an add, so the rules below that compare with the stored row apply
    // to updates only.
    CDBRecord_Assembly stored;
    const bool storedRead = !adding && CDBAccess_Assemblies::Get(db, record.ID, stored, error) == DBResult::Done;
    if (storedRead && stored.Status != QLatin1String("Planned") && record.Quantity != stored.Quantity) {
        status = 409;
        return QStringLiteral("The quantity cannot be changed any more: the assembly is %1.")
            .arg(stored.Status.toLower());
    }
    // A job the stored row already names is not looked up again, so an update that leaves it alone
    // still passes when that job is gone.
    if (!record.JobID.isEmpty() && !(storedRead && stored.JobID == record.JobID)) {
        CDBRecord_Job job;
        const int found = CDBAccess_Jobs::Get(db, record.JobID, job, error);
        if (found == DBResult::NotFound) {
            status = 400;
            return QStringLiteral("There is no job %1.").arg(record.JobID);
        }
        if (found != DBResult::Done)
            return failed(QStringLiteral("looking up job %1 failed: %2").arg(record.JobID, error));
    }
    // Comes after the lookup, so an unknown job is answered with 400 even on a built assembly.
    // Taking the job away counts as a change too.
    if (storedRead && stored.Status == QLatin1String("Built") && stored.JobID != record.JobID) {
        status = 409;
        return QStringLiteral("The assembly is built: the job it was built in cannot be changed any more.");
    }
    return QString();
}

// The row is already written when this runs, so a refusal on an update does not put the old values
// back. The waste is settled whatever the status is; planning follows only for a "Planned"
// assembly.
QString afterAssemblyWrite(IDatabaseConnection &db, const CDBRecord_Assembly &record, bool adding, int &status)
{
    QString error;
    if (!adding) {
        // All of the assembly's waste or none of it follows its job: a refused entry puts
        // back what the ones before it took.
        const int settled = RunAsOneUnit(db, error, [&] {
            return CDBAccess_JobWaste::SettleAssembly(db, record.ID, QString(), QString(), error);
        });
        if (settled == WasteEntry::Refused) {
            status = 409;
            return QStringLiteral("The assembly was saved, but its waste could not be brought in line with its job: %1")
                .arg(error);
        }
        if (settled != WasteEntry::Done)
            qCWarning(lcAssemblyRules).noquote()
                << QStringLiteral("bringing the waste of assembly %1 in line with its job failed: %2")
                       .arg(record.ID, error);
    }
    CDBRecord_Assembly stored;
    if (CDBAccess_Assemblies::Get(db, record.ID, stored, error) != DBResult::Done
        || stored.Status != QLatin1String("Planned"))
        return QString();
    // Kept apart from error, because undoing an add below hands error to Delete, which could
    // overwrite the text of the refusal.
    QString answer;
    const int planned = CDBAccess_Assemblies::SetQuantity(db, record.ID, record.Quantity, error);
    if (planned == CheckedWrite::Done) {
        int count = 0;
        // The machine needs are copied from the template once, on the add; a failure here is only
        // logged and the assembly stays.
        if (adding
            && CDBAccess_MachineRequirements::CopyTemplateToAssembly(db, stored.TemplateID, record.ID, UtcNowSeconds(),
                                                                     count, error)
                   != DBResult::Done)
            qCWarning(lcAssemblyRules).noquote()
                << QStringLiteral("giving assembly %1 what its template requires of a machine failed: %2")
                       .arg(record.ID, error);
        return QString();
    }
    if (planned == CheckedWrite::Refused) {
        if (!adding && record.Quantity == stored.Quantity)
            return QString();
        status = 400;
        answer = error;
    } else {
        qCWarning(lcAssemblyRules).noquote() << QStringLiteral("planning assembly %1 failed: %2").arg(record.ID, error);
        status = 500;
        answer = NotSaved;
    }
    // A new assembly that cannot be planned is not left behind.
    if (adding)
        CDBAccess_Assemblies::Delete(db, record.ID, error);
    return answer;
}

void decorateAssemblies(IDatabaseConnection &db, QJsonArray &assemblies)
{
    for (qsizetype at = 0; at < assemblies.size(); ++at) {
        QJsonObject element = assemblies.at(at).toObject();
        QList<CDBMadePart> made;
        QString error;
        if (!CDBAccess_AssemblyOutputs::ListBuilt(db, element.value(QStringLiteral("id")).toString(), made, error))
            continue;
        // BuildInTransaction records quantities already multiplied by the builds, so they are
        // shown times 1. A template's quantities are per build and still need the factor.
        if (!made.isEmpty()) {
            element.insert(QStringLiteral("makes"), MadePartsText(made, 1));
        } else {
            bool whole = false;
            // The text "4" gives 4 builds; an empty text reads as 0 and is raised to 1.
            const int builds = qMax(1, element.value(QStringLiteral("quantity")).toString().toInt(&whole, 10));
            if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, element.value(QStringLiteral("templateId")).toString(),
                                                           made, error)
                || made.isEmpty())
                continue;
            element.insert(QStringLiteral("makes"), MadePartsText(made, builds));
        }
        // toObject gave a copy, so the changed element has to be put back into the array.
        assemblies[at] = element;
    }
}
