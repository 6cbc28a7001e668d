#include "server/production/assembly.h"

#include "server/db/amounts.h"
#include "server/db/rowsets.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/production/assemblytemplate.h"
#include "server/production/jobmachine.h"

namespace {

const QString Planned = QStringLiteral("Planned");
constexpr int AssemblyQuantityDigits = 6;

// The assembly's own check of its quantity, as its field table calls it.
bool CheckQuantityField(const QString &value, const QString &, int, QString &error)
{
    int builds = 0;
    return CheckBuildQuantity(value, builds, error);
}

// A write of an assembly of the job (none: the write alone), and the new shares of the job's
// built assemblies, as one unit.
template <typename Write>
int WriteWithJobShares(IDatabaseConnection &db, const QString &jobId, QString &error, Write write)
{
    if (jobId.isEmpty())
        return write();
    return RunAsOneUnit(db, error, [&] {
        const int written = write();
        if (written != DBResult::Done)
            return written;
        return CDBAccess_Assemblies::UpdateJobShares(db, jobId, error) ? int(DBResult::Done) : int(DBResult::Error);
    });
}

} // namespace

CDBFieldTable<CDBRecord_Assembly> CDBRecord_Assembly::BindFields()
{
    CDBFieldTable<R> table =
        KeyedFieldTable<R>(QStringLiteral("VL_Assemblies"),
                           {&R::Name, &R::TemplateID, &R::PartID, &R::Quantity, &R::Status, &R::TotalCost,
                            &R::BuiltLotID, &R::Notes, &R::DateBuilt, &R::JobID, &R::BuiltProductLotID});
    table.Testing(QStringLiteral("quantity"), &CheckQuantityField);
    return table;
}

CDBRecord_Assembly CDBRecord_Assembly::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Assembly record = Fields().ReadRow(result, row);
    if (record.Status.isEmpty())
        record.Status = Planned;
    return record;
}

QString AssemblyStatusReserved()
{
    return QStringLiteral("Reserved");
}

QString AssemblyStatusBuilt()
{
    return QStringLiteral("Built");
}

bool CheckBuildQuantity(const QString &quantity, int &value, QString &error)
{
    qint64 parsed = 0;
    if (IsFixedDecimalText(quantity, AssemblyQuantityDigits, 0) && ParseFixedDecimal(quantity, 0, parsed)
        && parsed > 0) {
        value = static_cast<int>(parsed);
        return true;
    }
    error = QStringLiteral("Quantity - how many to make - must be a whole number, 1 or more (at most %1 digits).")
                .arg(AssemblyQuantityDigits);
    return false;
}

int CDBAccess_Assemblies::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    // What the engine sets is never taken from the caller.
    Record stored = record;
    stored.Status = Planned;
    const QString empty = QStringLiteral("");
    stored.TotalCost = empty;
    stored.BuiltLotID = empty;
    stored.DateBuilt = empty;
    stored.BuiltProductLotID = empty;
    return WriteWithJobShares(db, stored.JobID, error, [&] { return CDBRecordAccess::Insert(db, stored, error); });
}

int CDBAccess_Assemblies::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    // Looked for before the unit, whose refusals would fail a caller's transaction.
    Record stored;
    const int found = Get(db, record.ID, stored, error);
    if (found != DBResult::Done)
        return found;
    return RunAsOneUnit(db, error, [&] {
        const int written = CDBRecordAccess::Update(db, record, error);
        if (written != DBResult::Done || stored.JobID == record.JobID)
            return written;
        // The quantities of both jobs changed, and with them every share of their costs.
        for (const QString &jobId : {stored.JobID, record.JobID}) {
            if (!UpdateJobShares(db, jobId, error))
                return int(DBResult::Error);
        }
        return int(DBResult::Done);
    });
}

int CDBAccess_Assemblies::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    // Looked for before the unit, as in Update.
    Record stored;
    const int found = Get(db, id, stored, error);
    if (found != DBResult::Done)
        return found;
    return WriteWithJobShares(db, stored.JobID, error, [&] { return CDBRecordAccess::Delete(db, id, error); });
}

bool CDBAccess_Assemblies::UpdateJobShares(IDatabaseConnection &db, const QString &jobId, QString &error)
{
    if (jobId.isEmpty())
        return true;
    // Without machine time or waste of the job's own every share is nothing, whatever the
    // quantities: the built assemblies' costs stay as they are.
    const CDBQueryResult own =
        db.Exec(QStringLiteral("SELECT 1 FROM VL_JobMachines WHERE OwnerTable = 'jobs' AND OwnerID = ? UNION ALL "
                               "SELECT 1 FROM VL_JobWaste WHERE OwnerTable = 'jobs' AND OwnerID = ?"),
                {BindText(jobId), BindText(jobId)});
    if (!own.Ok) {
        error = QStringLiteral("bringing the costs of job %1 up to date: %2").arg(jobId, own.Error);
        return false;
    }
    if (own.Rows.isEmpty())
        return true;
    const QString date = UtcNowMilliseconds();
    if (CDBAccess_JobMachines::UpdateOwnerTotalCosts(db, TableKey::Jobs, jobId, QString(), date, error))
        return true;
    error = QStringLiteral("bringing the costs of job %1 up to date: %2").arg(jobId, error);
    return false;
}

int CDBAccess_Assemblies::ListForJob(IDatabaseConnection &db, const QString &jobId, QList<Record> &out, QString &error)
{
    const auto &fields = Record::Fields();
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE JobID = ? ORDER BY %3")
                  .arg(fields.Columns, fields.Table, CDBTable_Assemblies::ListOrder()),
              {BindText(jobId)})
        .ReadAll(out, MaxOfJob, &Record::ReadRow, error);
}

int CDBAccess_Assemblies::DetachFromJob(IDatabaseConnection &db, const QString &jobId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_Assemblies SET JobID = '' WHERE JobID = ?"), {BindText(jobId)},
                         error);
}

namespace {

const QString PlannedGroups = QStringLiteral("SELECT TemplateID, PartID, Quantity, COUNT(*) FROM VL_Assemblies WHERE "
                                             "Status <> 'Built'");
const QString PlannedGrouping = QStringLiteral(" GROUP BY TemplateID, PartID, Quantity");

// Adds what the planned assemblies of rows (alike ones as one row: template, part, quantity and
// their count) make to out; take says which rows count, by whether their template makes parts of
// its own. madeOf keeps each template's made parts, read once however many assemblies use it.
bool AddPlannedRows(IDatabaseConnection &db, const QList<QVariantList> &rows,
                    const std::function<bool(bool templateMakes)> &take, QHash<QString, QList<CDBMadePart>> &madeOf,
                    QHash<QString, qint64> &out, QString &error)
{
    for (const QVariantList &row : rows) {
        qint64 builds = 0;
        if (!ParseFixedDecimal(BindText(row.value(2).toString()), 3, builds) || builds <= 0)
            continue;
        builds *= row.value(3).toLongLong();
        const QString templateId = BindText(row.value(0).toString());
        auto made = madeOf.find(templateId);
        if (made == madeOf.end()) {
            QList<CDBMadePart> list;
            if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, list, error))
                return false;
            made = madeOf.insert(templateId, list);
        }
        if (!take(!made->isEmpty()))
            continue;
        if (made->isEmpty()) {
            out[BindText(row.value(1).toString())] += builds;
            continue;
        }
        for (const CDBMadePart &part : *made)
            out[part.partId] += part.quantity * builds;
    }
    return true;
}

// The rows of sql, read whole (the made parts are read after, on the same connection).
bool RowsOf(IDatabaseConnection &db, const QString &sql, const QStringList &keys, QList<QVariantList> &rows,
            QString &error)
{
    return ExecWithKeyList(
        db, sql, keys,
        [&rows](const QVariantList &row) {
            rows.append(row);
            return true;
        },
        error);
}

} // namespace

bool CDBAccess_Assemblies::PlannedOutputs(IDatabaseConnection &db, QHash<QString, qint64> &out, QString &error)
{
    out.clear();
    // Alike assemblies come as one row with their count: jobs plan thousands of them.
    const CDBQueryResult found = db.Exec(PlannedGroups + PlannedGrouping);
    if (!found.Ok) {
        error = found.Error;
        return false;
    }
    QHash<QString, QList<CDBMadePart>> madeOf;
    return AddPlannedRows(
        db, found.Rows, [](bool) { return true; }, madeOf, out, error);
}

bool CDBAccess_Assemblies::PlannedOutputsOf(IDatabaseConnection &db, const QStringList &partIds,
                                            QHash<QString, qint64> &out, QString &error)
{
    out.clear();
    // The planned assemblies of the templates that make one of the parts (each counted by what its
    // template makes), and those of the parts themselves whose template makes none (each counted
    // as its own part): every assembly counted once, as the whole count counts it, the others not
    // read. Each read's key groups are apart, so no row comes twice.
    QList<QVariantList> templates;
    QList<QVariantList> ofTemplates;
    QList<QVariantList> ofParts;
    if (!RowsOf(db, QStringLiteral("SELECT DISTINCT TemplateID FROM VL_AssemblyTemplateOutputs WHERE PartID IN (%1)"),
                partIds, templates, error))
        return false;
    QStringList templateIds;
    for (const QVariantList &row : std::as_const(templates))
        templateIds.append(BindText(row.value(0).toString()));
    const QString ofKeys = QStringLiteral(" AND %1 IN (%2)") + PlannedGrouping;
    QHash<QString, QList<CDBMadePart>> madeOf;
    if (!RowsOf(db, PlannedGroups + ofKeys.arg(QStringLiteral("TemplateID"), QStringLiteral("%1")), templateIds,
                ofTemplates, error)
        || !RowsOf(db, PlannedGroups + ofKeys.arg(QStringLiteral("PartID"), QStringLiteral("%1")), partIds, ofParts,
                   error)
        || !AddPlannedRows(
            db, ofTemplates, [](bool makes) { return makes; }, madeOf, out, error)
        || !AddPlannedRows(
            db, ofParts, [](bool makes) { return !makes; }, madeOf, out, error))
        return false;
    const QSet<QString> named(partIds.cbegin(), partIds.cend());
    out.removeIf([&named](const QHash<QString, qint64>::iterator &it) { return !named.contains(it.key()); });
    return true;
}

bool CPlannedOutputsPages::Next(IDatabaseConnection &db, int size, QString &error)
{
    if (done)
        return true;
    // The page's last ID (through the key's index alone), then its planned assemblies grouped
    // as PlannedOutputs groups them: alike ones of two pages add up as they would in one.
    const QString from = first ? QStringLiteral("ID >= ?") : QStringLiteral("ID > ?");
    const CDBQueryResult page =
        db.Exec(QStringLiteral(
                    "SELECT MAX(ID), COUNT(*) FROM (SELECT ID FROM VL_Assemblies WHERE %1 ORDER BY ID LIMIT ?) P")
                    .arg(from),
                {BindText(after), qMax(1, size)});
    if (!page.Ok) {
        error = page.Error;
        return false;
    }
    const qint64 count = page.Value(0, 1).toLongLong();
    if (count == 0) {
        done = true;
        return true;
    }
    const QString last = RowText(page, 0, 0);
    const CDBQueryResult found =
        db.Exec(PlannedGroups + QStringLiteral(" AND %1 AND ID <= ?").arg(from) + PlannedGrouping,
                {BindText(after), last});
    if (!found.Ok) {
        error = found.Error;
        return false;
    }
    if (!AddPlannedRows(
            db, found.Rows, [](bool) { return true; }, madeOf, out, error))
        return false;
    first = false;
    after = last;
    done = count < size;
    return true;
}

bool CDBAccess_Assemblies::WriteStatuses(IDatabaseConnection &db, const QList<QStringList> &states, QString &error)
{
    return WriteWithWordIndexHeld(
        db, QStringLiteral("VL_Assemblies"),
        [&] {
            return ExecForRows(db,
                               QStringLiteral("UPDATE VL_Assemblies SET Status = R.c1 FROM (%1) R WHERE "
                                              "VL_Assemblies.ID = R.c0"),
                               2, states, error);
        },
        error);
}
