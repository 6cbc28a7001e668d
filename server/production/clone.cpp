#include "server/production/clone.h"

#include "server/catalogue/attribute.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/results.h"
#include "server/db/rowsets.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/engine.h"
#include "server/production/job.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"

#include <QRegularExpression>
#include <QUuid>

namespace {

constexpr int CloneNameLimit = 200;
const QString PartsOwner = QStringLiteral("parts");

// The free clone name over one table. The look-up asks for an equal name through the name
// index (its first column is the lower-cased name). False with "looking for a free name: %1"
// when a look-up failed; that look-up's candidate is then out.
bool NameFor(IDatabaseConnection &db, const char *table, const QString &name, int maxLength, QString &out,
             QString &error)
{
    bool failed = false;
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LOWER(Name) = LOWER(?) AND Name = ?").arg(QLatin1String(table));
    out = CopyName(name, maxLength, [&](const QString &candidate) {
        QString why;
        const int count = QueryInt(db, sql, {BindText(candidate), BindText(candidate)}, why);
        if (count < 0) {
            error = QStringLiteral("looking for a free name: %1").arg(why);
            failed = true;
            return false;
        }
        return count > 0;
    });
    return !failed;
}

// Stores a copy of each row as the clone's: a new ID, the clone as owner, the time of
// cloning; every other field as it is. False with "<step>: <database's text>".
template <typename A, typename R = typename A::Record>
bool StoreCopies(IDatabaseConnection &db, const QList<R> &rows, const QString &cloneId, const QString &time,
                 const char *step, QString &error)
{
    for (R row : rows) {
        row.ID = NewId();
        row.OwnerID = cloneId;
        row.DateAdded = time;
        QString why;
        if (A::Insert(db, row, why) != DBResult::Done) {
            error = QStringLiteral("%1: %2").arg(QLatin1String(step), why);
            return false;
        }
    }
    return true;
}

// The source owner's rows of A copied to the clone: a failed read gives its own text.
template <typename A, typename R = typename A::Record>
bool CopyOwnedRows(IDatabaseConnection &db, const QString &ownerTable, const QString &sourceId, const QString &cloneId,
                   const QString &time, const char *step, QString &error)
{
    QList<R> rows;
    if (A::ListByOwner(db, ownerTable, sourceId, rows, error) != DBResult::Done)
        return false;
    return StoreCopies<A, R>(db, rows, cloneId, time, step, error);
}

// What a template makes: the source's lines in place of the main line that storing the clone
// gave it; a source without any leaves that line.
bool CopyTemplateOutputs(IDatabaseConnection &db, const QString &sourceId, const QString &cloneId, const QString &time,
                         QString &error)
{
    const QString owner = CDBRecord_AssemblyOutput::OwnerTables().first();
    QList<CDBRecord_AssemblyOutput> lines;
    if (CDBAccess_AssemblyOutputs::ListByOwner(db, owner, sourceId, lines, error) != DBResult::Done)
        return false;
    if (lines.isEmpty())
        return true;
    if (CDBAccess_AssemblyOutputs::DeleteByOwner(db, owner, cloneId, error) != DBResult::Done)
        return false;
    return StoreCopies<CDBAccess_AssemblyOutputs>(db, lines, cloneId, time, "copying what the template makes", error);
}

// The machine models and the expected waste of a template, both read before either is stored.
bool CopyTemplateMachinesAndWaste(IDatabaseConnection &db, const QString &sourceId, const QString &cloneId,
                                  const QString &time, QString &error)
{
    QList<CDBRecord_TemplateMachine> machines;
    QList<CDBRecord_TemplateWaste> waste;
    if (CDBAccess_TemplateMachines::ListByOwner(db, TableKey::AssemblyTemplates, sourceId, machines, error)
            != DBResult::Done
        || CDBAccess_TemplateWaste::ListByOwner(db, TableKey::AssemblyTemplates, sourceId, waste, error)
               != DBResult::Done)
        return false;
    return StoreCopies<CDBAccess_TemplateMachines>(db, machines, cloneId, time, "copying the template's machine models",
                                                   error)
           && StoreCopies<CDBAccess_TemplateWaste>(db, waste, cloneId, time, "copying the template's expected waste",
                                                   error);
}

// The lines of the source's needs that stand in for a template part; the rest of its needs
// are written afresh.
bool CopySubstitutions(IDatabaseConnection &db, const QString &sourceId, const QString &cloneId, QString &error)
{
    const CDBQueryResult lines =
        db.Exec(QStringLiteral("SELECT PartID, Quantity, SubstitutesFor FROM VL_AssemblyParts WHERE AssemblyID = ? AND "
                               "SubstitutesFor IS NOT NULL AND SubstitutesFor <> ''"),
                {BindText(sourceId)});
    if (!lines.Ok) {
        error = QStringLiteral("reading what the assembly needs: %1").arg(lines.Error);
        return false;
    }
    for (int row = 0; row < lines.Rows.size(); ++row) {
        if (!ExecStep(db,
                      QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, "
                                     "SubstitutesFor) VALUES (?, ?, ?, ?, ?, ?)"),
                      {NewId(), BindText(cloneId), RowText(lines, row, 0), RowText(lines, row, 1), QStringLiteral(""),
                       RowText(lines, row, 2)},
                      "copying what the assembly needs", error))
            return false;
    }
    return true;
}

// A source read inside the clone's transaction: NotFound passes on, any other failure is Error.
int SourceFound(int found)
{
    if (found == DBResult::Done || found == DBResult::NotFound)
        return found;
    return CheckedWrite::Error;
}

// The source read and its copy begun: a new key, the time of cloning, a free name over table;
// the caller sets what else differs, then checks it. Done, NotFound or Error.
template <typename A, typename R, typename Key>
int CopyOfSource(IDatabaseConnection &db, const QString &id, Key key, const char *table, const QString &time, R &source,
                 R &clone, QString &error)
{
    const int found = SourceFound(A::Get(db, id, source, error));
    if (found != DBResult::Done)
        return found;
    clone = source;
    clone.*key = NewId();
    clone.DateAdded = time;
    return NameFor(db, table, source.Name, CloneNameLimit, clone.Name, error) ? int(CheckedWrite::Done)
                                                                              : int(CheckedWrite::Error);
}

// The insert of the clone's own row: "<step>: <database's text>" on any failure.
template <typename A, typename R>
bool StoreClone(IDatabaseConnection &db, const R &clone, const char *step, QString &error)
{
    QString why;
    if (A::Insert(db, clone, why) == DBResult::Done)
        return true;
    error = QStringLiteral("%1: %2").arg(QLatin1String(step), why);
    return false;
}

// The copy of an assembly as its clone stores it: name in the job jobId (empty: none),
// "Planned", with nothing of what its source went through.
CDBRecord_Assembly AssemblyCopy(const CDBRecord_Assembly &source, const QString &name, const QString &jobId,
                                const QString &time)
{
    CDBRecord_Assembly clone = source;
    clone.ID = NewId();
    clone.Name = name;
    clone.JobID = BindText(jobId);
    clone.Status = QStringLiteral("Planned");
    const QString none = QStringLiteral("");
    clone.TotalCost = none;
    clone.BuiltLotID = none;
    clone.BuiltProductLotID = none;
    clone.DateBuilt = none;
    clone.DateAdded = time;
    return clone;
}

// Rows read for the source assemblies (select, its first column the source's ID, "%1" the
// list of their IDs) made into the copies' by make and written by insert (of columns texts a
// row), each in one statement per group of rows. False with "<step>: <database's text>".
bool CopyRowsOfMany(IDatabaseConnection &db, const QString &select, const QStringList &sources, const QString &insert,
                    int columns, const std::function<bool(const CDBQueryResult &, int, QStringList &)> &make,
                    const char *step, QString &error)
{
    const CDBQueryResult read = ReadForKeys(db, select, sources);
    QString why = read.Error;
    QList<QStringList> rows;
    for (int row = 0; read.Ok && row < read.Rows.size(); ++row) {
        QStringList texts;
        if (make(read, row, texts))
            rows.append(texts);
    }
    if (read.Ok && ExecForRows(db, insert, columns, rows, why))
        return true;
    error = QStringLiteral("%1: %2").arg(QLatin1String(step), why);
    return false;
}

// The members of a job cloned into the job jobId, each as CloneAssemblyInTransaction clones
// one and in job order, but each kind of row written for all of them in one statement per
// group of rows: a statement or more for each member held the one thread for seconds on a job
// of thousands. Refused with "<name>: <sentence>" of the first member whose own clone would be
// refused (what was written before it goes with the caller's transaction).
int CloneMembers(IDatabaseConnection &db, const QList<CDBRecord_Assembly> &members, const QString &jobId,
                 const QString &time, QString &error)
{
    QList<CDBRecord_Assembly> copies;
    QStringList sources;
    QHash<QString, QString> copyOf;
    QString invalid;
    for (const CDBRecord_Assembly &member : members) {
        const CDBRecord_Assembly copy = AssemblyCopy(member, member.Name, jobId, time);
        if (!copy.Validate(invalid))
            break;
        copies.append(copy);
        sources.append(member.ID);
        copyOf.insert(member.ID, copy.ID);
    }
    const auto &fields = CDBRecord_Assembly::Fields();
    int columns = 0;
    const QString insertAssemblies = InsertRowsSql(fields.InsertSql, columns);
    QList<QStringList> rows;
    for (const CDBRecord_Assembly &copy : std::as_const(copies))
        rows.append(RowTexts(fields.InsertValues(copy)));
    QString why;
    if (!ExecForRows(db, insertAssemblies, columns, rows, why)) {
        error = QStringLiteral("storing the assemblies: %1").arg(why);
        return CheckedWrite::Error;
    }
    // What each asks of its machine, as the copy of a row of either kind stores it.
    const auto attribute = [&](const CDBQueryResult &read, int row, QStringList &texts) {
        const QString kind = RowText(read, row, 1);
        if (kind != JobAttributeKind::Required && kind != JobAttributeKind::Preferred)
            return false;
        texts = QStringList{NewId(),
                            copyOf.value(RowText(read, row, 0)),
                            kind,
                            RowText(read, row, 2).trimmed(),
                            RowText(read, row, 3).trimmed(),
                            time};
        return true;
    };
    const auto &machineFields = CDBRecord_JobMachine::Fields();
    int machineColumns = 0;
    const QString insertMachines = InsertRowsSql(machineFields.InsertSql, machineColumns);
    const auto machine = [&](const CDBQueryResult &read, int row, QStringList &texts) {
        CDBRecord_JobMachine copy = CDBRecord_JobMachine::ReadRow(read, row);
        copy.ID = NewId();
        copy.OwnerID = copyOf.value(copy.OwnerID);
        copy.DateAdded = time;
        texts = RowTexts(machineFields.InsertValues(copy));
        return true;
    };
    // The lines that stand in for a template part; the rest of the needs are written afresh.
    const auto substitution = [&](const CDBQueryResult &read, int row, QStringList &texts) {
        texts = QStringList{NewId(),
                            copyOf.value(RowText(read, row, 0)),
                            RowText(read, row, 1),
                            RowText(read, row, 2),
                            QString(),
                            RowText(read, row, 3)};
        return true;
    };
    const char *asked = "copying what the assembly asks of its machine";
    if (!CopyRowsOfMany(db,
                        QStringLiteral("SELECT AssemblyID, Kind, Name, Value FROM VL_JobAttributes WHERE AssemblyID IN "
                                       "(%1)"),
                        sources,
                        QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) "
                                       "SELECT c0, c1, c2, c3, c4, c5 FROM (%1) R"),
                        6, attribute, asked, error)
        || !CopyRowsOfMany(db,
                           QStringLiteral("SELECT %1 FROM VL_JobMachines WHERE OwnerTable = '%2' AND OwnerID IN (%3)")
                               .arg(machineFields.Columns, TableKey::Assemblies, QStringLiteral("%1")),
                           sources, insertMachines, machineColumns, machine, "copying the machines", error)
        || !CopyRowsOfMany(db,
                           QStringLiteral("SELECT AssemblyID, PartID, Quantity, SubstitutesFor FROM VL_AssemblyParts "
                                          "WHERE AssemblyID IN (%1) AND SubstitutesFor IS NOT NULL AND SubstitutesFor "
                                          "<> ''"),
                           sources,
                           QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, "
                                          "SubstitutesFor) SELECT c0, c1, c2, c3, c4, c5 FROM (%1) R"),
                           6, substitution, "copying what the assembly needs", error))
        return CheckedWrite::Error;
    int stop = 0;
    QString refusal;
    if (CDBAccess_Assemblies::WriteNeedsOfMany(db, copies, false, true, stop, refusal, error) != CheckedWrite::Done)
        return CheckedWrite::Error;
    if (stop < copies.size() || copies.size() < members.size()) {
        error = QStringLiteral("%1: %2").arg(members.at(stop).Name, stop < copies.size() ? refusal : invalid);
        return CheckedWrite::Refused;
    }
    return CheckedWrite::Done;
}

} // namespace

QString CopyName(const QString &name, int maxLength, const std::function<bool(const QString &)> &taken)
{
    static const QRegularExpression copyMark(QStringLiteral("\\s*\\(copy(?: (\\d+))?\\)\\s*$"));
    const QString trimmed = name.trimmed();
    QString base = trimmed;
    const QRegularExpressionMatch mark = copyMark.match(base);
    if (mark.hasMatch())
        base = base.left(mark.capturedStart()).trimmed();
    const auto withMark = [&base, maxLength](const QString &suffix) {
        return (base.left(qMax(0, maxLength - int(suffix.size()))) + suffix).trimmed();
    };
    for (int i = 1; i <= 9999; ++i) {
        const QString candidate = withMark(i == 1 ? QStringLiteral(" (copy)") : QStringLiteral(" (copy %1)").arg(i));
        if (candidate.compare(trimmed, Qt::CaseInsensitive) != 0 && !taken(candidate))
            return candidate;
    }
    return withMark(QStringLiteral(" (copy)"));
}

bool CloneRequiredMachineAttributes(IDatabaseConnection &db, const QString &ownerTable, const QString &sourceId,
                                    const QString &cloneId, const QString &time, QString &error)
{
    return CopyOwnedRows<CDBAccess_MachineRequirements>(db, ownerTable, sourceId, cloneId, time,
                                                        "copying the required machine attributes", error);
}

int ClonePart(IDatabaseConnection &db, const QString &partId, const QString &time, CDBRecord_Part &out, QString &error)
{
    CDBRecord_Part clone;
    const int done = RunAsOneUnit(db, error, [&]() -> int {
        CDBRecord_Part source;
        const int copied =
            CopyOfSource<CDBAccess_Parts>(db, partId, &CDBRecord_Part::PartID, "VL_Parts", time, source, clone, error);
        if (copied != CheckedWrite::Done)
            return copied;
        clone.PartNumber = QStringLiteral("");
        clone.AverageCost = QStringLiteral("");
        if (!clone.Validate(error))
            return CheckedWrite::Refused;
        if (!StoreClone<CDBAccess_Parts>(db, clone, "storing the part", error)
            || !CopyOwnedRows<CDBAccess_Attributes, CDBRecord_Attribute>(db, PartsOwner, source.PartID, clone.PartID,
                                                                         time, "copying the attributes", error)
            || !CloneRequiredMachineAttributes(db, PartsOwner, source.PartID, clone.PartID, time, error)
            || !CopyOwnedRows<CDBAccess_PartSuppliers>(db, PartsOwner, source.PartID, clone.PartID, time,
                                                       "copying the suppliers", error))
            return CheckedWrite::Error;
        return CheckedWrite::Done;
    });
    if (done == CheckedWrite::Done)
        out = clone;
    return done;
}

int CloneAssemblyTemplate(IDatabaseConnection &db, const QString &templateId, const QString &time,
                          CDBRecord_AssemblyTemplate &out, QString &error)
{
    CDBRecord_AssemblyTemplate clone;
    const int done = RunAsOneUnit(db, error, [&]() -> int {
        CDBRecord_AssemblyTemplate source;
        const int copied =
            CopyOfSource<CDBAccess_AssemblyTemplates>(db, templateId, &CDBRecord_AssemblyTemplate::ID,
                                                      "VL_AssemblyTemplates", time, source, clone, error);
        if (copied != CheckedWrite::Done)
            return copied;
        if (!clone.Validate(error))
            return CheckedWrite::Refused;
        if (!StoreClone<CDBAccess_AssemblyTemplates>(db, clone, "storing the template", error)
            || !CopyTemplateOutputs(db, source.ID, clone.ID, time, error)
            || !CopyOwnedRows<CDBAccess_AssemblyTemplateParts>(db, TableKey::AssemblyTemplates, source.ID, clone.ID,
                                                               time, "copying the template's parts", error)
            || !CopyOwnedRows<CDBAccess_AssemblySubstitutes>(db, TableKey::AssemblyTemplates, source.ID, clone.ID, time,
                                                             "copying the template's substitutes", error)
            || !CloneRequiredMachineAttributes(db, TableKey::AssemblyTemplates, source.ID, clone.ID, time, error)
            || !CopyTemplateMachinesAndWaste(db, source.ID, clone.ID, time, error))
            return CheckedWrite::Error;
        return CheckedWrite::Done;
    });
    if (done == CheckedWrite::Done)
        out = clone;
    return done;
}

int CloneAssemblyInTransaction(IDatabaseConnection &db, const CDBRecord_Assembly &source, const QString &name,
                               const QString &jobId, const QString &time, CDBRecord_Assembly &out, QString &error)
{
    const CDBRecord_Assembly clone = AssemblyCopy(source, name, jobId, time);
    if (!clone.Validate(error))
        return CheckedWrite::Refused;
    const char *asked = "copying what the assembly asks of its machine";
    if (!StoreClone<CDBAccess_Assemblies>(db, clone, "storing the assembly", error)
        || !CopyOwnedRows<CDBAccess_JobAttributesOf<1>>(db, TableKey::Assemblies, source.ID, clone.ID, time, asked,
                                                        error)
        || !CopyOwnedRows<CDBAccess_JobAttributesOf<0>>(db, TableKey::Assemblies, source.ID, clone.ID, time, asked,
                                                        error)
        || !CopyOwnedRows<CDBAccess_JobMachines>(db, TableKey::Assemblies, source.ID, clone.ID, time,
                                                 "copying the machines", error)
        || !CopySubstitutions(db, source.ID, clone.ID, error))
        return CheckedWrite::Error;
    switch (CDBAccess_Assemblies::InitNeeds(db, clone.ID, error)) {
    case CheckedWrite::Done:
        break;
    case CheckedWrite::NotFound:
    case CheckedWrite::Refused:
        return CheckedWrite::Refused;
    default:
        return CheckedWrite::Error;
    }
    return CDBAccess_Assemblies::Get(db, clone.ID, out, error) == DBResult::Done ? int(CheckedWrite::Done)
                                                                                 : int(CheckedWrite::Error);
}

int CloneAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &time, CDBRecord_Assembly &out,
                  QString &error)
{
    CDBRecord_Assembly clone;
    const int done = RunAsOneUnit(db, error, [&]() -> int {
        CDBRecord_Assembly source;
        const int found = SourceFound(CDBAccess_Assemblies::Get(db, assemblyId, source, error));
        if (found != DBResult::Done)
            return found;
        QString name;
        if (!NameFor(db, "VL_Assemblies", source.Name, CloneNameLimit, name, error))
            return CheckedWrite::Error;
        // A single assembly's clone belongs to no job, whatever job its source is in.
        return CloneAssemblyInTransaction(db, source, name, QString(), time, clone, error);
    });
    if (done == CheckedWrite::Done)
        out = clone;
    return done;
}

int CloneJob(IDatabaseConnection &db, const QString &jobId, const QString &time, CDBRecord_Job &out, int &assemblies,
             QString &error)
{
    assemblies = 0;
    CDBRecord_Job clone;
    int cloned = 0;
    const int done = RunAsOneUnit(db, error, [&]() -> int {
        CDBRecord_Job source;
        const int copied =
            CopyOfSource<CDBAccess_Jobs>(db, jobId, &CDBRecord_Job::ID, "VL_Jobs", time, source, clone, error);
        if (copied != CheckedWrite::Done)
            return copied;
        if (!clone.Validate(error))
            return CheckedWrite::Refused;
        if (!StoreClone<CDBAccess_Jobs>(db, clone, "storing the job", error))
            return CheckedWrite::Error;
        QList<CDBRecord_Assembly> members;
        if (CDBAccess_Assemblies::ListForJob(db, source.ID, members, error) != DBResult::Done)
            return CheckedWrite::Error;
        const int stored = CloneMembers(db, members, clone.ID, time, error);
        if (stored == CheckedWrite::Done)
            cloned = int(members.size());
        return stored;
    });
    if (done == CheckedWrite::Done) {
        out = clone;
        assemblies = cloned;
    }
    return done;
}
