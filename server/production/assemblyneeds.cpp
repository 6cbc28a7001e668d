/*
 * Rewrites what assemblies need from the part lines of their templates, and reads those needs back
 * joined with the data of their parts. WriteNeeds does it for one assembly, row by row;
 * CNeedsOfMany gathers the rows of many and writes them in three statements. Both read the
 * substitutions first, because these are stored only in the needs rows that are then deleted, and
 * both leave the transaction to the caller, who must undo it on a refusal. SetQuantity opens one
 * itself and also renews the shares of the job.
 */
#include "server/db/tabledescription.h"
#include "server/production/assembly.h"

#include "server/db/amounts.h"
#include "server/db/rowsets.h"
#include "server/db/sqlhelpers.h"
#include "server/production/assemblytemplate.h"
#include "server/production/engine.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <limits>

namespace {

constexpr qint64 MostNeeded = 999999999; // 999999.999 in thousandths

// A template as rewriting the needs of its assemblies reads it, once per template.
struct CTemplateNeeds
{
    // False is kept as well, so a missing template is looked up only once; the other fields are
    // then empty.
    bool found = false;
    QString mainPart;
    QList<CDBRecord_AssemblyTemplatePart> lines;
    QSet<QString> lineParts;
};

// WriteNeeds over many assemblies: each template and each allowed substitution read once.
class CNeedsOfMany
{
public:
    explicit CNeedsOfMany(IDatabaseConnection &db) : db(db) { }

    int Write(const QList<CDBRecord_Assembly> &assemblies, bool templateMayBeGone, bool trimQuantity, int &stop,
              QString &refusal, QString &error);

private:
    IDatabaseConnection &db;
    QHash<QString, CTemplateNeeds> templates;
    // Holds refusals as well as permissions, so no combination is looked up twice.
    QHash<QString, bool> allowedSubstitutes; // template, part, substitute joined by '\n'

    bool Template(const QString &id, const CTemplateNeeds *&out, QString &error);
    bool Allowed(const QString &templateId, const QString &part, const QString &substitute, bool &allowed,
                 QString &error);
};

bool CNeedsOfMany::Template(const QString &id, const CTemplateNeeds *&out, QString &error)
{
    auto kept = templates.constFind(id);
    if (kept == templates.cend()) {
        CTemplateNeeds read;
        CDBRecord_AssemblyTemplate tpl;
        const int found = CDBAccess_AssemblyTemplates::Get(db, id, tpl, error);
        // A template that is not there is an answer for the caller to judge; only other results
        // count as failures, and those are not kept.
        if (found != DBResult::Done && found != DBResult::NotFound)
            return false;
        read.found = found == DBResult::Done;
        if (read.found) {
            read.mainPart = tpl.PartID;
            if (CDBAccess_AssemblyTemplateParts::ListByOwner(db, TableKey::AssemblyTemplates, tpl.ID, read.lines, error)
                != DBResult::Done)
                return false;
            for (const CDBRecord_AssemblyTemplatePart &line : std::as_const(read.lines))
                read.lineParts.insert(line.PartID);
        }
        kept = templates.insert(id, read);
    }
    // The pointer leads into the hash and holds only until another template is inserted. Write
    // uses it within one turn of its loop, before it asks for the next template.
    out = &kept.value();
    return true;
}

bool CNeedsOfMany::Allowed(const QString &templateId, const QString &part, const QString &substitute, bool &allowed,
                           QString &error)
{
    // The separator keeps different triples apart: without it "A" and "BC" would give the same key
    // as "AB" and "C".
    const QString key = templateId + QLatin1Char('\n') + part + QLatin1Char('\n') + substitute;
    const auto kept = allowedSubstitutes.constFind(key);
    if (kept != allowedSubstitutes.cend()) {
        allowed = kept.value();
        return true;
    }
    CDBRecord_AssemblySubstitute row;
    const int still = CDBAccess_AssemblySubstitutes::GetByParts(db, templateId, part, substitute, row, error);
    if (still != DBResult::Done && still != DBResult::NotFound)
        return false;
    allowed = still == DBResult::Done;
    allowedSubstitutes.insert(key, allowed);
    return true;
}

// Runs in three steps: one read of all substitutions, a loop that only gathers rows, then the
// writes. A refusal is not an error code here: it returns Done with stop below the number of
// assemblies, so callers have to compare the two.
int CNeedsOfMany::Write(const QList<CDBRecord_Assembly> &assemblies, bool templateMayBeGone, bool trimQuantity,
                        int &stop, QString &refusal, QString &error)
{
    QStringList ids;
    for (const CDBRecord_Assembly &assembly : assemblies)
        ids.append(assembly.ID);
    const CDBQueryResult substituted =
        ReadForKeys(db,
                    QStringLiteral("SELECT AssemblyID, SubstitutesFor, PartID FROM VL_AssemblyParts WHERE AssemblyID "
                                   "IN (%1) AND SubstitutesFor IS NOT NULL AND SubstitutesFor <> ''"),
                    ids);
    if (!substituted.Ok) {
        error = substituted.Error;
        return CheckedWrite::Error;
    }
    // By assembly ID, pairs of the template's part and the part standing in for it.
    QHash<QString, QList<QPair<QString, QString>>> substitutions;
    for (int row = 0; row < substituted.Rows.size(); ++row)
        substitutions[RowText(substituted, row, 0)].append(
            {RowText(substituted, row, 1), RowText(substituted, row, 2)});

    QList<QStringList> cleared;
    QList<QStringList> needs;
    QList<QStringList> quantities;
    stop = int(assemblies.size());
    // The loop condition on stop is needed because the break for a too large amount leaves only
    // the inner loop over the lines. What was gathered up to then, part of the refused assembly
    // included, is still written below, which is why the caller has to roll back.
    for (int at = 0; at < assemblies.size() && stop == assemblies.size(); ++at) {
        const CDBRecord_Assembly &assembly = assemblies.at(at);
        int builds = 0;
        const CTemplateNeeds *tpl = nullptr;
        if (!CheckBuildQuantity(trimQuantity ? assembly.Quantity.trimmed() : assembly.Quantity, builds, refusal)) {
            stop = at;
            break;
        }
        if (!Template(assembly.TemplateID, tpl, error))
            return CheckedWrite::Error;
        if (!tpl->found) {
            // Nothing has been gathered for this assembly yet, so its old needs, quantity and part
            // all stay as they are.
            if (templateMayBeGone)
                continue;
            refusal = QStringLiteral("The assembly's template is not there any more.");
            stop = at;
            break;
        }
        QHash<QString, QString> substituteFor;
        for (const auto &[part, substitute] : substitutions.value(assembly.ID)) {
            bool allowed = false;
            if (!Allowed(assembly.TemplateID, part, substitute, allowed, error))
                return CheckedWrite::Error;
            // A substitute that is itself a part of the template is dropped, as the assembly would
            // otherwise have two lines for one part. With template lines A and B, an A replaced by
            // B goes back to A.
            if (allowed && !tpl->lineParts.contains(substitute))
                substituteFor.insert(part, substitute);
        }
        // Listed even when the template has no lines: the old needs then go and none replace them.
        cleared.append({assembly.ID});
        for (const CDBRecord_AssemblyTemplatePart &line : tpl->lines) {
            const qint64 perBuild = ThousandthsOrZero(line.Quantity);
            // Dividing the limit instead of multiplying the amount tests the product before it is
            // made. For 1000 builds the bound is 999999: 999.999 per build passes, 1000.000 is
            // refused. builds is at least 1 after the check above, so the division holds.
            if (perBuild > MostNeeded / builds) {
                refusal = QStringLiteral("%1 of them would need more of part %2 than a quantity can say (%3 each).")
                              .arg(QString::number(builds), line.PartID, line.Quantity);
                stop = at;
                break;
            }
            const QString substitute = substituteFor.value(line.PartID);
            // The values stand in the order of the INSERT's columns below. Cost starts empty, and
            // the last value names the template's part only when a substitute took its place,
            // which is how the next rewrite finds the substitution again. 2.500 per build for 4
            // builds is stored as 10.000.
            needs.append({NewId(), assembly.ID, substitute.isEmpty() ? line.PartID : substitute,
                          FormatFixedDecimal(perBuild * builds, 3), QString(),
                          substitute.isEmpty() ? QString() : line.PartID});
        }
        // A row written with what it holds still runs the search index's triggers, row by row.
        const QString quantity = QString::number(builds);
        if (assembly.Quantity != quantity || assembly.PartID != tpl->mainPart)
            quantities.append({assembly.ID, quantity, tpl->mainPart});
    }
    // The delete has to come first, since it goes by assembly ID and would take the new rows too.
    // The first statement that fails keeps the later ones from running.
    const bool written =
        ExecForRows(db, QStringLiteral("DELETE FROM VL_AssemblyParts WHERE AssemblyID IN (SELECT c0 FROM (%1) R)"), 1,
                    cleared, error)
        && ExecForRows(db,
                       QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, "
                                      "SubstitutesFor) SELECT c0, c1, c2, c3, c4, c5 FROM (%1) R"),
                       6, needs, error)
        && ExecForRows(db,
                       QStringLiteral("UPDATE VL_Assemblies SET Quantity = R.c1, PartID = R.c2 FROM (%1) R WHERE "
                                      "VL_Assemblies.ID = R.c0"),
                       3, quantities, error);
    return written ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
}

} // namespace

int CDBAccess_Assemblies::WriteNeedsOfMany(IDatabaseConnection &db, const QList<Record> &assemblies,
                                           bool templateMayBeGone, bool trimQuantity, int &stop, QString &refusal,
                                           QString &error)
{
    // The object lives for this one call, so templates and substitutions changed between two calls
    // are read afresh.
    return CNeedsOfMany(db).Write(assemblies, templateMayBeGone, trimQuantity, stop, refusal, error);
}

QJsonObject AssemblyNeedsToJson(const CDBAssemblyPartLine &line)
{
    QJsonArray substitutes;
    for (const CDBSubstituteOption &option : line.substitutes) {
        substitutes.append(QJsonObject{{QStringLiteral("partId"), option.partId},
                                       {QStringLiteral("partName"), option.partName},
                                       {QStringLiteral("free"), option.free},
                                       {QStringLiteral("original"), option.original}});
    }
    return QJsonObject{
        {QStringLiteral("partId"), line.partId},
        {QStringLiteral("partName"), line.partName},
        {QStringLiteral("partNumber"), line.partNumber},
        {QStringLiteral("unit"), line.unit},
        {QStringLiteral("needed"), line.needed},
        {QStringLiteral("reserved"), line.reserved},
        {QStringLiteral("available"), line.available},
        {QStringLiteral("cost"), line.cost},
        {QStringLiteral("estimated"), line.estimated},
        {QStringLiteral("from"), QJsonArray::fromStringList(line.from)},
        {QStringLiteral("substitutesFor"), line.substitutesFor},
        {QStringLiteral("substitutesForName"), line.substitutesForName},
        {QStringLiteral("substitutes"), substitutes},
    };
}

// The rules here must stay those of CNeedsOfMany::Write, which promises to refuse the same
// assemblies. quantity has to be 1 or more, as the limit is divided by it; the callers here get it
// from CheckBuildQuantity.
int CDBAccess_Assemblies::WriteNeeds(IDatabaseConnection &db, const Record &assembly, int quantity,
                                     bool templateMayBeGone, QString &error)
{
    CDBRecord_AssemblyTemplate tpl;
    const int found = CDBAccess_AssemblyTemplates::Get(db, assembly.TemplateID, tpl, error);
    if (found == DBResult::NotFound) {
        if (templateMayBeGone)
            return CheckedWrite::Done;
        error = QStringLiteral("The assembly's template is not there any more.");
        return CheckedWrite::Refused;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    QList<CDBRecord_AssemblyTemplatePart> lines;
    if (CDBAccess_AssemblyTemplateParts::ListByOwner(db, TableKey::AssemblyTemplates, tpl.ID, lines, error)
        != DBResult::Done)
        return CheckedWrite::Error;

    // The substitutions the template still allows for one of its own parts go on.
    const CDBQueryResult substituted =
        db.Exec(QStringLiteral("SELECT SubstitutesFor, PartID FROM VL_AssemblyParts WHERE AssemblyID = ? AND "
                               "SubstitutesFor IS NOT NULL AND SubstitutesFor <> ''"),
                {BindText(assembly.ID)});
    if (!substituted.Ok) {
        error = substituted.Error;
        return CheckedWrite::Error;
    }
    QSet<QString> lineParts;
    for (const CDBRecord_AssemblyTemplatePart &line : lines)
        lineParts.insert(line.PartID);
    QHash<QString, QString> substituteFor;
    for (int row = 0; row < substituted.Rows.size(); ++row) {
        const QString part = RowText(substituted, row, 0);
        const QString substitute = RowText(substituted, row, 1);
        CDBRecord_AssemblySubstitute allowed;
        const int still = CDBAccess_AssemblySubstitutes::GetByParts(db, tpl.ID, part, substitute, allowed, error);
        if (still != DBResult::Done && still != DBResult::NotFound)
            return CheckedWrite::Error;
        // Only a substitute still allowed and not already among the template's own parts is
        // carried over; for the others the line returns to the template's part.
        if (still == DBResult::Done && !lineParts.contains(substitute))
            substituteFor.insert(part, substitute);
    }

    if (!ExecStep(db, QStringLiteral("DELETE FROM VL_AssemblyParts WHERE AssemblyID = ?"), {BindText(assembly.ID)},
                  "clearing what the assembly needs", error))
        return CheckedWrite::Error;
    for (const CDBRecord_AssemblyTemplatePart &line : lines) {
        const qint64 perBuild = ThousandthsOrZero(line.Quantity);
        // The same bound as in the form for many. By now the old needs are deleted and earlier
        // lines may be written, so a caller that gets Refused must not commit.
        if (perBuild > MostNeeded / quantity) {
            error = QStringLiteral("%1 of them would need more of part %2 than a quantity can say (%3 each).")
                        .arg(QString::number(quantity), line.PartID, line.Quantity);
            return CheckedWrite::Refused;
        }
        const QString substitute = substituteFor.value(line.PartID);
        if (!ExecStep(db,
                      QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, "
                                     "SubstitutesFor) VALUES (?, ?, ?, ?, ?, ?)"),
                      {QUuid::createUuid().toString(QUuid::WithoutBraces), BindText(assembly.ID),
                       BindText(substitute.isEmpty() ? line.PartID : substitute),
                       FormatFixedDecimal(perBuild * quantity, 3), QStringLiteral(""),
                       substitute.isEmpty() ? QStringLiteral("") : line.PartID},
                      "writing what the assembly needs", error))
            return CheckedWrite::Error;
    }
    // The main part is stored again along with the quantity, so an assembly follows its template
    // when that has come to make another part.
    if (!ExecStep(db, QStringLiteral("UPDATE VL_Assemblies SET Quantity = ?, PartID = ? WHERE ID = ?"),
                  {QString::number(quantity), BindText(tpl.PartID), BindText(assembly.ID)},
                  "storing the assembly's quantity", error))
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

int CDBAccess_Assemblies::InitNeeds(IDatabaseConnection &db, const QString &id, QString &error)
{
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    int builds = 0;
    if (!CheckBuildQuantity(assembly.Quantity.trimmed(), builds, error))
        return CheckedWrite::Refused;
    // Unlike a caller that passes true, this one gets a refusal when the template is missing.
    return WriteNeeds(db, assembly, builds, false, error);
}

int CDBAccess_Assemblies::SetQuantity(IDatabaseConnection &db, const QString &id, const QString &quantity,
                                      QString &error)
{
    int builds = 0;
    // Checked before the transaction opens, so an unusable quantity touches no row.
    if (!CheckBuildQuantity(quantity.trimmed(), builds, error))
        return CheckedWrite::Refused;
    return RunEngineOperation(db, error, [&] {
        Record assembly;
        const int found = Get(db, id, assembly, error);
        if (found != DBResult::Done)
            return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
        // Reserved lots were set aside for the old needs and a built assembly has used them, so
        // only a planned one may have its needs rewritten.
        if (assembly.Status != QLatin1String("Planned")) {
            error = QStringLiteral("The quantity cannot be changed any more: the assembly is %1.")
                        .arg(assembly.Status.toLower());
            // The casts give each return of the lambda the type int, which a deduced return type
            // requires.
            return int(CheckedWrite::Refused);
        }
        // This changes the stored row and not the record read above, so assembly.Quantity still
        // holds the old number for the comparison that follows.
        const int written = WriteNeeds(db, assembly, builds, false, error);
        // Another quantity is another share of the job's machine time and waste.
        if (written != CheckedWrite::Done || assembly.Quantity == QString::number(builds))
            return written;
        return UpdateJobShares(db, assembly.JobID, error) ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
    });
}

namespace {

// The needs line of a row of ListPartLines' columns, from column on.
CDBAssemblyPartLine PartLineOfRow(const CDBQueryResult &rows, int row, int column)
{
    // The reads below must follow the order of PartLineColumns. column is 0 for a single owner's
    // list and 1 for a job's, where the assembly ID comes first.
    CDBAssemblyPartLine line;
    line.partId = RowText(rows, row, column);
    line.needed = RowText(rows, row, column + 1);
    line.storedCost = RowText(rows, row, column + 2);
    line.partName = RowText(rows, row, column + 3);
    line.partNumber = RowText(rows, row, column + 4);
    line.unit = RowText(rows, row, column + 5);
    line.splitLots = RowFlag(rows, row, column + 6, true);
    line.wholeUnits = RowFlag(rows, row, column + 7, true);
    return line;
}

// %1 is the place of the stored cost and has to be filled before the text goes into a statement.
const char *const PartLineColumns = "L.PartID, L.Quantity, %1, P.Name, P.PartNumber, P.Unit, P.SplitLots, P.WholeUnits";
// Sorts by name without regard to case, then by exact name and part ID, so parts whose names match
// still come in a fixed order.
const char *const PartLineOrder = "ORDER BY LOWER(P.Name), P.Name, L.PartID";

} // namespace

// table and ownerColumn become part of the statement's text, so they have to be fixed names from
// the code; only the owner's ID is bound as a value.
bool CDBAccess_Assemblies::ListPartLines(IDatabaseConnection &db, const char *table, const char *ownerColumn,
                                         bool withCost, const QString &ownerId, QList<CDBAssemblyPartLine> &out,
                                         QString &error)
{
    out.clear();
    // Without a cost an empty text takes its column, so the positions PartLineOfRow reads stay the
    // same.
    const QString columns =
        QLatin1String(PartLineColumns).arg(withCost ? QStringLiteral("L.Cost") : QStringLiteral("''"));
    // The left join keeps a line whose part row is missing; its name, number and unit then read
    // empty.
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT %1 FROM %2 L LEFT JOIN VL_Parts P ON P.PartID = L.PartID WHERE L.%3 = ? %4")
                    .arg(columns, QLatin1String(table), QLatin1String(ownerColumn), QLatin1String(PartLineOrder)),
                {BindText(ownerId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        out.append(PartLineOfRow(rows, row, 0));
    return true;
}

bool CDBAccess_Assemblies::ListPartLinesOfJob(IDatabaseConnection &db, const QString &jobId,
                                              QHash<QString, QList<CDBAssemblyPartLine>> &out, QString &error)
{
    out.clear();
    // In one order over all the assemblies: each assembly's lines keep the order of its own list.
    const CDBQueryResult rows =
        db.Exec(QStringLiteral(
                    "SELECT L.AssemblyID, %1 FROM VL_AssemblyParts L LEFT JOIN VL_Parts P ON P.PartID = L.PartID "
                    "WHERE L.AssemblyID IN (SELECT ID FROM VL_Assemblies WHERE JobID = ?) %2")
                    .arg(QLatin1String(PartLineColumns).arg(QStringLiteral("L.Cost")), QLatin1String(PartLineOrder)),
                {BindText(jobId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    // Each assembly's list made at its size: growing thousands of them line by line copied
    // every line again.
    QHash<QString, qsizetype> counts;
    // A first pass over the rows counts the lines of each assembly, the second fills the lists.
    for (int row = 0; row < rows.Rows.size(); ++row)
        ++counts[RowText(rows, row, 0)];
    out.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out[it.key()].reserve(it.value());
    // An assembly of the job without needs has no row and so no entry in out; whoever looks it up
    // must take absence as an empty list.
    for (int row = 0; row < rows.Rows.size(); ++row)
        out[RowText(rows, row, 0)].append(PartLineOfRow(rows, row, 1));
    return true;
}
