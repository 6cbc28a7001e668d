/*
 * Switches a part line of a planned assembly to a permitted substitute or back, and shows in a
 * cost summary what was switched and what could be. The link between the two halves is
 * SubstitutesFor in VL_AssemblyParts, which holds the template's part while another stands in for
 * it. Substitute writes it; AddSubstitutions and SubstitutedLinesOfJob read it into maps keyed by
 * the part now on the line. ApplySubstitutions lays such a map over the summary's lines, which
 * must be filled in beforehand, and gets the alternatives through GetSubstituteOption.
 */
#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/production/assembly.h"
#include "server/production/costviews.h"
#include "server/production/engine.h"
#include "server/production/substitute.h"

#include <QHash>
#include <QSet>

namespace {

// Sets the message and gives the code in one expression, so a rule can refuse in a single return.
// Refused carries a text about the rule that was broken, unlike Error, which reports a failed
// database call.
int SubstitutionRefuse(QString &error, const QString &message)
{
    error = message;
    return CheckedWrite::Refused;
}

} // namespace

// SubstitutesFor keeps the template's part through repeated switches. A line on A switched to B
// becomes B for A; switched on to C it becomes C for A, and the permission checked is that of C
// for A, not C for B. A blank substituteId then puts A back and clears SubstitutesFor.
int CDBAccess_Assemblies::Substitute(IDatabaseConnection &db, const QString &id, const QString &partId,
                                     const QString &substituteId, QString &error)
{
    return RunEngineOperation(db, error, [&]() -> int {
        Record assembly;
        const int found = Get(db, id, assembly, error);
        if (found != DBResult::Done)
            return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
        // Tested apart from the rule below just for its message: a built assembly has no way back,
        // whereas other states are told to release their reservations first.
        if (assembly.Status == AssemblyStatusBuilt())
            return SubstitutionRefuse(error,
                                      QStringLiteral(
                                          "The assembly is built: what went into it cannot be changed any more."));
        if (assembly.Status != QLatin1String("Planned"))
            return SubstitutionRefuse(error, QStringLiteral(
                                                 "Parts are substituted while an assembly is planned: release what it "
                                                 "has reserved first."));

        // The line is found by assembly and part, and the first row is used. That relies on a part
        // standing on one line of an assembly at most, which the check on held below preserves.
        const CDBQueryResult line =
            db.Exec(QStringLiteral(
                        "SELECT L.ID, L.Quantity, L.SubstitutesFor, P.Name FROM VL_AssemblyParts L LEFT JOIN "
                        "VL_Parts P ON P.PartID = L.PartID WHERE L.AssemblyID = ? AND L.PartID = ?"),
                    {BindText(id), BindText(partId)});
        if (!line.Ok) {
            error = line.Error;
            return CheckedWrite::Error;
        }
        if (line.Rows.isEmpty())
            return SubstitutionRefuse(error, QStringLiteral("The assembly does not need a part %1.").arg(partId));
        const QString lineId = RowText(line, 0, 0);
        const QString quantity = RowText(line, 0, 1);
        const QString substitutesFor = RowText(line, 0, 2);
        const QString templatePart = substitutesFor.isEmpty() ? partId : substitutesFor;
        const QString target = substituteId.trimmed().isEmpty() ? templatePart : substituteId.trimmed();
        // Nothing to switch, so this succeeds before the rules below are looked at, even if the
        // template has since dropped the substitute. A blank substituteId on a line that carries
        // its own part ends here too.
        if (partId == target)
            return int(CheckedWrite::Done);

        const CDBQueryResult targetPart =
            db.Exec(QStringLiteral("SELECT Name, WholeUnits FROM VL_Parts WHERE PartID = ?"), {BindText(target)});
        const CDBQueryResult held =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyParts WHERE AssemblyID = ? AND PartID = ?"),
                    {BindText(id), BindText(target)});
        const CDBQueryResult templateName =
            db.Exec(QStringLiteral("SELECT Name FROM VL_Parts WHERE PartID = ?"), {BindText(templatePart)});
        // The three reads are independent, so they are checked together; the first one that failed
        // gives the error text.
        for (const CDBQueryResult *read : {&targetPart, &held, &templateName}) {
            if (!read->Ok) {
                error = read->Error;
                return CheckedWrite::Error;
            }
        }
        const QString storedName = templateName.Rows.isEmpty() ? QString() : RowText(templateName, 0, 0);
        const QString templatePartName = NameOrId(storedName, templatePart);
        // Holds for the way back as well: a template part that has been deleted cannot be put on
        // the line again.
        if (targetPart.Rows.isEmpty())
            return SubstitutionRefuse(error, QStringLiteral("There is no part %1.").arg(target));
        const QString targetName = RowText(targetPart, 0, 0).isEmpty() ? target : RowText(targetPart, 0, 0);

        if (target != templatePart) {
            CDBRecord_AssemblySubstitute allowed;
            const int named = CDBAccess_AssemblySubstitutes::GetByParts(db, assembly.TemplateID, templatePart, target,
                                                                        allowed, error);
            if (named == DBResult::NotFound)
                return SubstitutionRefuse(error,
                                          QStringLiteral("%1 is not put down as a substitute for %2: add it to the "
                                                         "template's Substitutes first.")
                                              .arg(targetName, templatePartName));
            if (named != DBResult::Done)
                return CheckedWrite::Error;
            if (target == assembly.PartID)
                return SubstitutionRefuse(
                    error,
                    QStringLiteral("%1 is what the assembly makes: it cannot be made from itself.").arg(targetName));
            // The line's quantity is carried over unchanged, so it has to suit the new part. With
            // 2.5 on the line, a part counted in whole units is refused; with 3 it passes.
            if (RowFlag(targetPart, 0, 1, true) && !IsWholeNumberText(quantity))
                return SubstitutionRefuse(error,
                                          QStringLiteral(
                                              "%1 is counted in whole units, and the assembly needs %2 of %3: it "
                                              "cannot stand in for it.")
                                              .arg(targetName, quantity, templatePartName));
        }
        // Applies in both directions. The line being switched cannot be the one counted, since an
        // equal target returned earlier. Letting this through would put the part on two lines, and
        // both the lookup by part above and the maps keyed by part below would mix them up.
        if (RowInt(held, 0, 0) >= 1)
            return SubstitutionRefuse(error, QStringLiteral(
                                                 "The assembly needs %1 already, as a part of its own: it cannot also "
                                                 "stand in for %2.")
                                                 .arg(targetName, templatePartName));
        // PartID and SubstitutesFor change in one statement, so a line cannot end up with a new
        // part and no record of what it replaced. The line's ID picks the row, as PartID itself is
        // changing.
        if (!ExecStep(db, QStringLiteral("UPDATE VL_AssemblyParts SET PartID = ?, SubstitutesFor = ? WHERE ID = ?"),
                      {BindText(target), target == templatePart ? QStringLiteral("") : templatePart, BindText(lineId)},
                      "switching the part", error))
            return CheckedWrite::Error;
        return CheckedWrite::Done;
    });
}

// For a single assembly: reads its switched lines, then asks for options on all lines by passing
// no exclusions.
bool CDBAccess_Assemblies::AddSubstitutions(IDatabaseConnection &db, const Record &assembly, CDBCostSummary &summary,
                                            QString &error)
{
    // The join is on SubstitutesFor, so the name is that of the replaced part, not of the part on
    // the line. It comes back empty when that part no longer exists.
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT L.PartID, L.SubstitutesFor, P.Name FROM VL_AssemblyParts L LEFT JOIN VL_Parts P "
                               "ON P.PartID = L.SubstitutesFor WHERE L.AssemblyID = ? AND L.SubstitutesFor IS NOT "
                               "NULL AND L.SubstitutesFor <> ''"),
                {BindText(assembly.ID)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    CDBSubstitutedLines substituted;
    for (int row = 0; row < rows.Rows.size(); ++row)
        substituted.insert(RowText(rows, row, 0), {RowText(rows, row, 1), RowText(rows, row, 2)});
    return ApplySubstitutions(db, assembly, substituted, summary, nullptr, error);
}

// One query serves the whole job, so a caller going through its assemblies needs no read for each.
// An assembly without switched lines has no entry in out, which a caller has to treat as an empty
// map.
bool CDBAccess_Assemblies::SubstitutedLinesOfJob(IDatabaseConnection &db, const QString &jobId,
                                                 QHash<QString, CDBSubstitutedLines> &out, QString &error)
{
    out.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral(
                    "SELECT L.AssemblyID, L.PartID, L.SubstitutesFor, P.Name FROM VL_AssemblyParts L LEFT JOIN "
                    "VL_Parts P ON P.PartID = L.SubstitutesFor WHERE L.AssemblyID IN (SELECT ID FROM VL_Assemblies "
                    "WHERE JobID = ?) AND L.SubstitutesFor IS NOT NULL AND L.SubstitutesFor <> ''"),
                {BindText(jobId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        out[RowText(rows, row, 0)].insert(RowText(rows, row, 1), {RowText(rows, row, 2), RowText(rows, row, 3)});
    return true;
}

// Takes the switched lines as a map so that one assembly and a whole job can share it.
// noOptionsFor names parts whose lines get no options, and null excludes none. On false, the lines
// handled before the failure keep what was filled in.
bool CDBAccess_Assemblies::ApplySubstitutions(IDatabaseConnection &db, const Record &assembly,
                                              const CDBSubstitutedLines &substituted, CDBCostSummary &summary,
                                              const QSet<QString> *noOptionsFor, QString &error)
{
    // Gathered from all lines before the main loop, because a line's options also depend on lines
    // that come after it.
    QSet<QString> held;
    for (const CDBAssemblyPartLine &line : std::as_const(summary.lines))
        held.insert(line.partId);

    const bool planned = assembly.Status == QLatin1String("Planned");
    for (CDBAssemblyPartLine &line : summary.lines) {
        const auto found = substituted.constFind(line.partId);
        if (found != substituted.constEnd()) {
            line.substitutesFor = found->first;
            line.substitutesForName = found->second.isEmpty() ? found->first : found->second;
        }
        // Comes after the replaced part is noted, so the summary still shows past switches in any
        // status. Options are left out unless the assembly is planned, as Substitute would refuse
        // them.
        if (!planned || (noOptionsFor && noOptionsFor->contains(line.partId)))
            continue;
        const QString templatePart = line.substitutesFor.isEmpty() ? line.partId : line.substitutesFor;
        QStringList candidates;
        if (CDBAccess_AssemblySubstitutes::ListForTemplatePart(db, assembly.TemplateID, templatePart, candidates, error)
            != DBResult::Done)
            return false;
        // The template's list does not name the part itself, since Validate turns such a row down,
        // so the way back is added here and put first.
        if (!line.substitutesFor.isEmpty())
            candidates.prepend(templatePart);
        for (const QString &candidate : std::as_const(candidates)) {
            if (candidate == line.partId || (held.contains(candidate) && candidate != templatePart))
                continue;
            CDBSubstituteOption option;
            bool exists = false;
            if (!GetSubstituteOption(db, candidate, candidate == templatePart, option, exists, error))
                return false;
            // A permitted part that is gone from VL_Parts is dropped quietly instead of failing
            // the whole summary.
            if (exists)
                line.substitutes.append(option);
        }
    }
    return true;
}

// True with found false means that there is no such part; false means a failed read. Since found
// is set before the lots are read, it says nothing useful after false, and out is filled in only
// once both reads have worked.
bool CDBAccess_Assemblies::GetSubstituteOption(IDatabaseConnection &db, const QString &partId, bool templatePart,
                                               CDBSubstituteOption &out, bool &found, QString &error)
{
    found = false;
    const CDBQueryResult name =
        db.Exec(QStringLiteral("SELECT Name FROM VL_Parts WHERE PartID = ?"), {BindText(partId)});
    if (!name.Ok) {
        error = name.Error;
        return false;
    }
    if (name.Rows.isEmpty())
        return true;
    found = true;
    CDBPartLots lots;
    if (!GetPartLots(db, partId, lots, error))
        return false;
    out.partId = partId;
    out.partName = RowText(name, 0, 0).isEmpty() ? partId : RowText(name, 0, 0);
    out.free = FormatFixedDecimal(lots.freeTotal, 3);
    out.original = templatePart;
    return true;
}
