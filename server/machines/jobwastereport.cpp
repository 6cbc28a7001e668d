#include "server/machines/jobwastereport.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/jobmachineload.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int WasteReportQuantityDecimals = 3;
constexpr int Months = 12;
// How many jobs' assemblies one read takes: a step of the report reads a few such groups.
constexpr int JobsAtOnce = 100;

// One row of the report while the year's entries are added up.
struct WasteSums
{
    QString typeId;
    QString madeOn; // as first met on the machines, before the type's own letter case wins
    std::array<qint64, Months> quantities{};
    std::array<qint64, Months> costs{};
};

QString FirstSameModel(const QStringList &models, const QString &model)
{
    for (const QString &candidate : models) {
        if (QString::compare(candidate, model, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

QStringList FormatAll(const std::array<qint64, Months> &values, bool money, qint64 &sum)
{
    QStringList texts;
    sum = 0;
    for (const qint64 value : values) {
        texts.append(money ? FormatCents(value) : FormatFixedDecimal(value, WasteReportQuantityDecimals));
        AddUnlessTooLarge(sum, value);
    }
    return texts;
}

// The report's rows of the sums, named by their waste types and sorted by model and type, and
// what they cost together.
qint64 ReportRows(const QList<WasteSums> &sums, CWasteReportLookups &lookups, QList<WasteReportRow> &rows)
{
    qint64 reportCents = 0;
    for (const WasteSums &sum : sums) {
        WasteReportRow out;
        if (const CDBRecord_WasteType *type = lookups.WasteType(sum.typeId)) {
            out.machineModels = NormalizeModels(type->MachineModels);
            out.madeOn = FirstSameModel(out.machineModels, sum.madeOn);
            if (out.madeOn.isEmpty())
                out.madeOn = sum.madeOn;
            out.machineModel = out.madeOn.isEmpty() ? type->MachineModelsText() : out.madeOn;
            if (!out.madeOn.isEmpty())
                out.machineModels = QStringList{out.madeOn};
            out.wasteType = type->Name;
            out.unit = type->Unit;
        } else {
            out.wasteType = sum.typeId;
        }
        qint64 quantity = 0;
        qint64 cents = 0;
        out.quantities = FormatAll(sum.quantities, false, quantity);
        out.costs = FormatAll(sum.costs, true, cents);
        out.total = FormatFixedDecimal(quantity, WasteReportQuantityDecimals);
        out.totalCost = FormatCents(cents);
        AddUnlessTooLarge(reportCents, cents);
        rows.append(out);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const WasteReportRow &a, const WasteReportRow &b) {
        const int byModel = QString::compare(a.machineModel, b.machineModel, Qt::CaseInsensitive);
        if (byModel != 0)
            return byModel < 0;
        return QString::compare(a.wasteType, b.wasteType, Qt::CaseInsensitive) < 0;
    });
    return reportCents;
}

} // namespace

bool CWasteReportLookups::ReadAssemblyModels(const QStringList &assemblyIds, QString &error)
{
    // Each machine of an assembly once (its rows often name the same one); a model that two of
    // its machines share comes twice and is folded below.
    QHash<QString, QStringList> read;
    for (const QString &id : assemblyIds)
        read.insert(id, QStringList());
    const bool ok = ExecOverKeyTable(
        db,
        QStringLiteral("SELECT D.OwnerID, M.Model FROM (SELECT DISTINCT J.OwnerID, J.MachineID FROM VL_JobMachines J "
                       "WHERE J.OwnerTable = 'assemblies' AND J.OwnerID IN (SELECT Key FROM K)) D JOIN VL_Machines "
                       "M ON M.ID = D.MachineID"),
        assemblyIds, {},
        [&read](const QVariantList &cells) {
            read[cells.value(0).toString()].append(cells.value(1).toString().trimmed());
            return true;
        },
        error);
    // Read alone from now on: an assembly read here without machines has none.
    preloaded = ok;
    if (!ok)
        return false;
    for (auto it = read.begin(); it != read.end(); ++it)
        assemblyModels.insert(it.key(), NormalizeModels(it.value()));
    return true;
}

const CDBRecord_WasteType *CWasteReportLookups::WasteType(const QString &wasteTypeId)
{
    auto found = typeFound.constFind(wasteTypeId);
    if (found == typeFound.cend()) {
        CDBRecord_WasteType type;
        QString error;
        const bool read = CDBAccess_WasteTypes::Get(db, wasteTypeId, type, error) == DBResult::Done;
        if (read)
            types.insert(wasteTypeId, type);
        found = typeFound.insert(wasteTypeId, read);
    }
    return found.value() ? &types[wasteTypeId] : nullptr;
}

const QStringList &CWasteReportLookups::AssemblyModels(const QString &assemblyId)
{
    auto found = assemblyModels.find(assemblyId);
    if (found != assemblyModels.end())
        return found.value();
    QStringList models;
    // Read all at once, an assembly without machines has none; read alone, a failed read
    // leaves it with none.
    if (!preloaded) {
        const CDBQueryResult result =
            db.Exec(QStringLiteral("SELECT M.Model FROM VL_JobMachines J JOIN VL_Machines M ON M.ID = J.MachineID "
                                   "WHERE J.OwnerTable = 'assemblies' AND J.OwnerID = ?"),
                    {assemblyId});
        for (int row = 0; result.Ok && row < result.Rows.size(); ++row)
            models.append(RowText(result, row, 0).trimmed());
    }
    return assemblyModels.insert(assemblyId, NormalizeModels(models)).value();
}

QString CWasteReportLookups::MadeOnModel(const QString &wasteTypeId, const QString &ownerTable, const QString &ownerId)
{
    const CDBRecord_WasteType *type = WasteType(wasteTypeId);
    if (!type || ownerTable != TableKey::Assemblies)
        return QString();
    QString fitting;
    for (const QString &model : AssemblyModels(ownerId)) {
        if (!type->IsForMachineModel(model))
            continue;
        if (!fitting.isEmpty())
            return QString();
        fitting = model;
    }
    return fitting;
}

struct CWasteReportOfYear::State
{
    // Each assembly once: the types its job's entries supersede, and its models as the index
    // of their list among those met. Assemblies of the same models make each waste type on
    // the same model, so that is worked out once per type and list.
    struct OwnerFacts
    {
        const QSet<int> *supersededTypes = nullptr;
        int modelSet = -1; // -1 until its models are looked up
    };

    IDatabaseConnection &db;
    CDateWindows windows;
    CWasteReportLookups lookups;
    bool jobEntriesRead = false;
    QStringList jobsLeft; // the jobs with entries whose assemblies are still to read
    bool done = false;
    // Types by index, so what an entry is checked against is looked up by number.
    QHash<QString, int> typeIndexes;
    QStringList typeIds;
    QHash<QString, QSet<int>> typesOfJob;
    QHash<QString, OwnerFacts> assemblies;
    QHash<QStringList, int> modelSets;
    QStringList modelSetOwners{QString()}; // an assembly of each list; the first stands for a job's entry
    // The rows by waste type, then by the model lower-cased; each type and list of models
    // points at its row once known.
    QList<WasteSums> sums;
    QHash<int, QHash<QString, int>> keys;
    QHash<qint64, int> rowOf;
    QList<WasteReportRow> rows;
    QString totalCost = FormatCents(0);

    State(IDatabaseConnection &db, const QString &from, const QString &to) : db(db), windows(from, to), lookups(db) { }

    int IndexOfType(const QString &typeId)
    {
        auto found = typeIndexes.constFind(typeId);
        if (found == typeIndexes.cend()) {
            found = typeIndexes.insert(typeId, int(typeIds.size()));
            typeIds.append(typeId);
        }
        return found.value();
    }

    // The entries of every job: an assembly's entry of a type its job has an entry of is
    // superseded by it. The assemblies of those jobs are read a group of jobs at a time.
    bool ReadJobEntries(QString &error)
    {
        const CDBQueryResult jobEntries =
            db.Exec(QStringLiteral("SELECT OwnerID, WasteTypeID FROM VL_JobWaste WHERE OwnerTable = 'jobs'"));
        if (!jobEntries.Ok) {
            error = jobEntries.Error;
            return false;
        }
        for (int row = 0; row < jobEntries.Rows.size(); ++row)
            typesOfJob[RowText(jobEntries, row, 0)].insert(IndexOfType(RowText(jobEntries, row, 1)));
        jobsLeft = typesOfJob.keys();
        jobsLeft.removeAll(QString());
        jobEntriesRead = true;
        return true;
    }

    // The assemblies of the next group of those jobs.
    bool ReadJobAssemblies(QString &error)
    {
        const QStringList group = jobsLeft.mid(0, JobsAtOnce);
        jobsLeft.remove(0, group.size());
        return ExecOverKeyTable(
            db, QStringLiteral("SELECT ID, JobID FROM VL_Assemblies WHERE JobID IN (SELECT Key FROM K)"), group, {},
            [this](const QVariantList &cells) {
                const auto types = typesOfJob.constFind(cells.value(1).toString());
                if (types != typesOfJob.cend())
                    assemblies[cells.value(0).toString()].supersededTypes = &types.value();
                return true;
            },
            error);
    }

    const OwnerFacts &FactsOf(const QString &assemblyId)
    {
        auto found = assemblies.find(assemblyId);
        if (found == assemblies.end())
            found = assemblies.insert(assemblyId, OwnerFacts());
        if (found.value().modelSet < 0) {
            const QStringList &models = lookups.AssemblyModels(assemblyId);
            auto set = modelSets.constFind(models);
            if (set == modelSets.cend()) {
                set = modelSets.insert(models, int(modelSetOwners.size()));
                modelSetOwners.append(assemblyId);
            }
            found.value().modelSet = set.value();
        }
        return found.value();
    }

    // The window's entries, after the models of their assemblies not met before are read at
    // once (without them, each assembly's are read when first needed).
    bool ReadWindow(const QString &from, const QString &to, QString &error)
    {
        const CDBQueryResult entries =
            db.Exec(QStringLiteral(
                        "SELECT WasteTypeID, Quantity, Cost, DateAdded, OwnerTable, OwnerID FROM VL_JobWaste WHERE "
                        "DateAdded >= ? AND DateAdded < ?"),
                    {from, to});
        if (!entries.Ok) {
            error = entries.Error;
            return false;
        }
        QStringList unmet;
        QSet<QString> listed;
        for (const QVariantList &cells : entries.Rows) {
            const QString owner = cells.at(5).toString();
            if (cells.at(4).toString() != TableKey::Assemblies || listed.contains(owner))
                continue;
            const auto known = assemblies.constFind(owner);
            if (known == assemblies.cend() || known.value().modelSet < 0) {
                listed.insert(owner);
                unmet.append(owner);
            }
        }
        QString modelsError;
        if (!unmet.isEmpty())
            lookups.ReadAssemblyModels(unmet, modelsError);
        for (const QVariantList &cells : entries.Rows)
            AddEntry(cells);
        return true;
    }

    // One entry: the cells as they are, a report reads tens of thousands of them (NULL reads as
    // empty).
    void AddEntry(const QVariantList &cells)
    {
        bool monthRead = false;
        const int month = QStringView(cells.at(3).toString()).mid(5, 2).toInt(&monthRead);
        if (!monthRead || month < 1 || month > Months)
            return;
        const int type = IndexOfType(cells.at(0).toString());
        int modelSet = 0;
        if (cells.at(4).toString() == TableKey::Assemblies) {
            const OwnerFacts &facts = FactsOf(cells.at(5).toString());
            if (facts.supersededTypes && facts.supersededTypes->contains(type))
                return;
            modelSet = facts.modelSet;
        }
        const qint64 pair = (qint64(type) << 32) | modelSet;
        auto at = rowOf.constFind(pair);
        if (at == rowOf.cend()) {
            const QString &typeId = typeIds.at(type);
            const QString made = modelSet == 0
                                     ? QString()
                                     : lookups.MadeOnModel(typeId, TableKey::Assemblies, modelSetOwners.at(modelSet));
            QHash<QString, int> &ofType = keys[type];
            auto known = ofType.constFind(made.toLower());
            if (known == ofType.cend()) {
                known = ofType.insert(made.toLower(), int(sums.size()));
                WasteSums added;
                added.typeId = typeId;
                added.madeOn = made;
                sums.append(added);
            }
            at = rowOf.insert(pair, known.value());
        }
        WasteSums &sum = sums[at.value()];
        qint64 amount = 0;
        if (ParseFixedDecimal(cells.at(1).toString(), WasteReportQuantityDecimals, amount))
            AddUnlessTooLarge(sum.quantities[month - 1], amount);
        if (ParseFixedDecimal(cells.at(2).toString(), 2, amount))
            AddUnlessTooLarge(sum.costs[month - 1], amount);
    }

    bool Unit(int ms, QString &error)
    {
        if (!jobEntriesRead)
            return ReadJobEntries(error);
        if (!jobsLeft.isEmpty())
            return ReadJobAssemblies(error);
        if (!windows.Step(ms, [this, &error](const QString &from, const QString &to) {
                return ReadWindow(from, to, error);
            }))
            return false;
        if (windows.Done()) {
            totalCost = FormatCents(ReportRows(sums, lookups, rows));
            done = true;
        }
        return true;
    }
};

CWasteReportOfYear::CWasteReportOfYear(IDatabaseConnection &db, int year)
{
    QString from;
    QString to;
    YearBounds(year, from, to);
    state = std::make_unique<State>(db, from, to);
}

CWasteReportOfYear::~CWasteReportOfYear() = default;

bool CWasteReportOfYear::Step(int ms, QString &error)
{
    return RunUnitsFor(
        ms, [this, ms, &error] { return state->Unit(ms, error); }, [this] { return Done(); });
}

bool CWasteReportOfYear::Done() const
{
    return state->done;
}

QList<WasteReportRow> CWasteReportOfYear::TakeRows(QString &totalCost)
{
    totalCost = state->totalCost;
    return std::move(state->rows);
}

bool WasteReportOfYear(IDatabaseConnection &db, int year, QList<WasteReportRow> &rows, QString &totalCost,
                       QString &error)
{
    rows.clear();
    totalCost = FormatCents(0);
    CWasteReportOfYear report(db, year);
    while (!report.Done()) {
        if (!report.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    rows = report.TakeRows(totalCost);
    return true;
}

QJsonObject WasteReportToJson(const WasteReportRow &row)
{
    return {{QStringLiteral("machineModel"), row.machineModel},
            {QStringLiteral("machineModels"), QJsonArray::fromStringList(row.machineModels)},
            {QStringLiteral("madeOn"), row.madeOn},
            {QStringLiteral("wasteType"), row.wasteType},
            {QStringLiteral("unit"), row.unit},
            {QStringLiteral("quantities"), QJsonArray::fromStringList(row.quantities)},
            {QStringLiteral("total"), row.total},
            {QStringLiteral("costs"), QJsonArray::fromStringList(row.costs)},
            {QStringLiteral("totalCost"), row.totalCost}};
}
