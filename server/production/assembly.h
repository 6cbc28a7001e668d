#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/production/assemblyoutput.h"
#include "server/stock/partlot.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One row of VL_Assemblies: one planned, reserved or built run of a template for a number of
// builds. Made "Planned"; reserving, releasing and building move it on; "Built" is final.
struct CDBRecord_Assembly : CDBKeyedRecord<CDBRecord_Assembly>
{
    QString Name;
    QString TemplateID;
    QString PartID;   // what the run makes: the template's main part
    QString Quantity; // how many builds, 1 to 999999
    QString Status;   // an AssemblyStatus word; an empty stored one reads "Planned"
    QString TotalCost;
    QString BuiltLotID;
    QString BuiltProductLotID; // never read from JSON
    QString Notes;
    QString DateBuilt;
    QString JobID; // empty when it belongs to no job

    // JSON: trims the quantity.
    static CDBFieldTable<CDBRecord_Assembly> BindFields();

    static CDBRecord_Assembly ReadRow(const CDBQueryResult &result, int row);
};

// The words of an assembly's state ("Planned" is written out where it is used).
QString AssemblyStatusReserved();
QString AssemblyStatusBuilt();

// The number of builds of an assembly or a job template line: a whole number from 1 to
// 999999 written as digits alone.
bool CheckBuildQuantity(const QString &quantity, int &value, QString &error);

// A part that may be put in for a needs line.
struct CDBSubstituteOption
{
    QString partId;
    QString partName;      // the part's ID when it has no name
    QString free;          // its free stock over all its lots, 3 decimals
    bool original = false; // the part the template line names
};

// One needs line (of an assembly, or a part line of a template) with the data of its part,
// completed by the cost views and substitution.
struct CDBAssemblyPartLine
{
    QString partId;
    QString partName; // empty when the part row is missing
    QString partNumber;
    QString unit;
    QString needed; // 3 decimals
    QString reserved = QStringLiteral("0");
    QString available = QStringLiteral("0");
    QString cost;
    bool estimated = true;
    QStringList from;
    QString substitutesFor;
    QString substitutesForName;
    QList<CDBSubstituteOption> substitutes;
    QString storedCost; // the needs row's Cost; empty for template lines
    bool splitLots = true;
    bool wholeUnits = true;
};

// The line as the views show it (not the stored cost nor the part's flags).
QJsonObject AssemblyNeedsToJson(const CDBAssemblyPartLine &line);

// The stock of one part as reserving and costing use it: its lots in reserve order (oldest
// first, same age in location order) and its sums.
struct CDBPartLots
{
    QList<CDBRecord_PartInventory> lots;
    qint64 freeTotal = 0;      // thousandths
    qint64 costedQuantity = 0; // thousandths, over the lots with a unit cost
    qint64 costedValue = 0;    // cents, of those lots

    // The automatic pick for one need, lot ID to thousandths: oldest lot first, taking from
    // several lots only where the part allows it. False with the sentence for people when
    // the stock does not cover the need.
    // from: the number of lots at the start that are known to have nothing free, passed over.
    bool PickOldestFirst(const CDBAssemblyPartLine &line, QHash<QString, qint64> &pick, QString &message,
                         qsizetype from = 0) const;
    // The sums worked out again from the lots.
    void Sum();
    // The lot at that place replaced by (or, at the end, added as) lot, the sums moved by
    // what it changed: as Sum() after it, without going over every lot again.
    void PutLot(qsizetype at, const CDBRecord_PartInventory &lot);
    // Records thousandths more reserved in the lot, as reserving writes it, and sums again.
    void AddReserved(const QString &inventoryId, qint64 amount);
};

// One lot offered for choosing by hand, with what the automatic pick would take from it.
struct CDBLotChoiceLot
{
    QString inventoryId;
    QString location;
    QString free;
    QString unitCost;
    QString dateAdded;
    QString suggested;
};

// One needed part of a "Planned" assembly with the lots it can come from.
struct CDBLotChoice
{
    QString partId;
    QString partName;
    QString unit;
    QString needed;
    bool splitLots = true;
    bool wholeUnits = true;
    QList<CDBLotChoiceLot> lots;
};

QJsonObject LotChoicesToJson(const CDBLotChoice &choice);
// The amount with its unit for messages; alone for no unit or "each".
QString AmountWithUnit(const QString &amount, const QString &unit);
// The condition on VL_Assemblies of the unbuilt assemblies that make or need a part; both
// placeholders take the part's ID.
QString UnbuiltAssembliesUsingPartWhere();

struct CDBCostSummary;
struct CDBJobCandidate;
// A substituted needs line's part to the template part it stands in for and that part's name.
using CDBSubstitutedLines = QHash<QString, QPair<QString, QString>>;
struct CDBJobCostShares;
struct CDBJobBuild;

// A lot chosen by hand: its ID and the amount to take from it as sent.
using CDBChosenLot = QPair<QString, QString>;

// The lots a reserve body chooses: the elements of "lots" in order, each its "inventoryId"
// and its "quantity" as texts (a value that is no text, like a number, reads as the empty
// text; an element that is no object gives two empty texts). No "lots" array: none chosen.
QList<CDBChosenLot> ChosenLotsFromJson(const QJsonObject &body);
// The key it reads, with its JSON type.
QList<QPair<QString, QString>> ChosenLotsKeys();

struct CDBTable_Assemblies : CDBTableOf<CDBRecord_Assembly>
{ };

// Part ID to the average unit cost of its costed stock, six decimals at most.
using PartAverageCosts = QHash<QString, QString>;

// The assemblies. An insert stores the row "Planned", without costs, lots or a build date;
// an update writes the name, the notes and the job. Nothing here opens a transaction but
// Update, whose unit joins a caller's.
class CDBAccess_Assemblies : public CDBRecordAccess<CDBTable_Assemblies>
{
public:
    // The most assemblies one job lists.
    static constexpr int MaxOfJob = 100000;

    // Stores the assembly; one of a job comes into that job's shares, so the job's built
    // assemblies take their new shares in the same unit.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // Writes the assembly; when that moves it to another job or out of one, the built
    // assemblies of the job it leaves and of the job it joins take their new shares of those
    // jobs' machine time and waste, all in one unit (inside the caller's transaction when it
    // holds one). NotFound writes nothing; a failure changes nothing and answers Error.
    static int Update(IDatabaseConnection &db, const Record &record, QString &error);
    // Deletes the assembly's row; the built assemblies of the job it leaves take their new
    // shares in the same unit. NotFound deletes nothing.
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // The built assemblies of the job take their shares of its machine time and waste again,
    // after its assemblies or their quantities changed; nothing for no job, nor for a job
    // without machine time or waste of its own. Inside the caller's transaction; false with
    // "bringing the costs of job %1 up to date: %2".
    static bool UpdateJobShares(IDatabaseConnection &db, const QString &jobId, QString &error);
    // Each row of `states` (an assembly's ID, its new status) in one statement, the word index
    // held back until the end: a job's reserve and release set hundreds at once.
    static bool WriteStatuses(IDatabaseConnection &db, const QList<QStringList> &states, QString &error);
    static int ListForJob(IDatabaseConnection &db, const QString &jobId, QList<Record> &out, QString &error);
    // The job's assemblies stay, in no job.
    static int DetachFromJob(IDatabaseConnection &db, const QString &jobId, QString &error);
    // The assemblies that may join the job (neither built nor in any job) whose name or ID
    // passes the filter terms, in list order, at most MaxOfJob (additions.cpp).
    // NotFound with "There is no job %1.".
    static int ListJobCandidates(IDatabaseConnection &db, const QString &jobId, const QString &filter,
                                 QList<CDBJobCandidate> &out, QString &error);

    // Rewrites the assembly's needs from its template for quantity builds (substitutions the
    // template still allows kept) and stores the quantity and the template's main part on it.
    // With templateMayBeGone a missing template is success and nothing is written. Opens no
    // transaction: the caller's holds the rewrite together. CheckedWrite codes.
    static int WriteNeeds(IDatabaseConnection &db, const Record &assembly, int quantity, bool templateMayBeGone,
                          QString &error);
    // The needs of the stored assembly for its own quantity, inside the caller's transaction.
    static int InitNeeds(IDatabaseConnection &db, const QString &id, QString &error);
    // WriteNeeds for many assemblies in their order, each kind of row written for all of them
    // in one statement per group of rows (each template read once); trimQuantity reads each
    // quantity trimmed, as InitNeeds does. stop becomes the index of the first that WriteNeeds
    // would refuse (refusal says why), or their number: the caller's transaction is then to
    // write nothing, as what came before it is written. Done or Error.
    static int WriteNeedsOfMany(IDatabaseConnection &db, const QList<Record> &assemblies, bool templateMayBeGone,
                                bool trimQuantity, int &stop, QString &refusal, QString &error);
    // A new quantity for a "Planned" assembly, its needs rewritten and the built assemblies of
    // its job given their new shares, all in one transaction.
    static int SetQuantity(IDatabaseConnection &db, const QString &id, const QString &quantity, QString &error);
    // The lines of one assembly (VL_AssemblyParts by AssemblyID, with their stored cost) or
    // of one template (VL_AssemblyTemplateParts by TemplateID), by part name.
    static bool ListPartLines(IDatabaseConnection &db, const char *table, const char *ownerColumn, bool withCost,
                              const QString &ownerId, QList<CDBAssemblyPartLine> &out, QString &error);

    // The needs lines of every assembly of the job, by assembly ID, each in ListPartLines'
    // order, in one statement.
    static bool ListPartLinesOfJob(IDatabaseConnection &db, const QString &jobId,
                                   QHash<QString, QList<CDBAssemblyPartLine>> &out, QString &error);
    // The part's lots in reserve order with their sums.
    static bool GetPartLots(IDatabaseConnection &db, const QString &partId, CDBPartLots &out, QString &error);
    // The same from kept when it holds the part's lots; read lots are kept there when given.
    static bool GetPartLots(IDatabaseConnection &db, const QString &partId, QHash<QString, CDBPartLots> *kept,
                            CDBPartLots &out, QString &error);
    // A "Planned" assembly's needs with the lots each can come from. CheckedWrite codes.
    static int ListLotChoices(IDatabaseConnection &db, const QString &id, QList<CDBLotChoice> &out, QString &error);

    // Sets stock aside for a "Planned" assembly: its needs rewritten from its template, each
    // covered by the chosen lots or oldest lot first, one reservation per lot; then
    // "Reserved". All or nothing, in a transaction of its own or the caller's (the InTransaction
    // form opens none). CheckedWrite codes.
    static int Reserve(IDatabaseConnection &db, const QString &id, const QString &userName, const QString &time,
                       QString &error, const QList<CDBChosenLot> &chosen = {});
    // keptLots, when given, holds the lots of the parts that the reserves of one job have read
    // so far, kept in step with what they reserve: each part's lots are read once per job.
    static int ReserveInTransaction(IDatabaseConnection &db, const QString &id, const QString &userName,
                                    const QString &time, QString &error, const QList<CDBChosenLot> &chosen = {},
                                    QHash<QString, CDBPartLots> *keptLots = nullptr);
    // Gives every reservation of a "Reserved" assembly back; "Planned" again, needs kept.
    static int Release(IDatabaseConnection &db, const QString &id, QString &error);
    static int ReleaseInTransaction(IDatabaseConnection &db, const QString &id, QString &error);
    // For the deletion of an assembly: its reservations given back, what it made and what it
    // needs deleted. Inside the caller's transaction.
    static bool DeleteDependants(IDatabaseConnection &db, const QString &id, QString &error);
    // The same for many assemblies, each kind of row in one statement.
    static bool DeleteDependantsOfMany(IDatabaseConnection &db, const QStringList &ids, QString &error);
    // What else goes with a record that the deletion of a part deletes: for a template its
    // pictures, lists, machines and waste and the job-template lines that name it; for an
    // assembly its reservations, lines, machine time, waste, schedule and attributes. Run for
    // each such record before its row goes, false with the error.
    using OwnedDependants = std::function<bool(IDatabaseConnection &db, const QString &id, QString &error)>;
    // The same for many records at once.
    using OwnedDependantsOfMany = std::function<bool(IDatabaseConnection &db, const QStringList &ids, QString &error)>;
    // For the deletion of a part: the unbuilt assemblies that make or need it (all of them with
    // assemblyDependants, then their rows in one statement), the templates that make it (each
    // with templateDependants) and the rows that name it, and its reservations. Built assemblies
    // stay. Inside the caller's transaction.
    static bool DeleteForPart(IDatabaseConnection &db, const QString &partId, const OwnedDependants &templateDependants,
                              const OwnedDependantsOfMany &assemblyDependants, QString &error);

    // The parts-and-cost view of the assembly: planned lines at the average of their part's
    // costed lots, reserved ones by what is reserved (at the average, or at the lots' own unit
    // costs), built ones at what the build wrote; then its waste and machine costs. job, when
    // given, describes the assembly's job, and keptLots keeps the lots read (read once for the
    // assemblies of a job).
    static bool GetCostSummary(IDatabaseConnection &db, const Record &assembly, CDBCostSummary &out, QString &error,
                               const CDBJobCostShares *job = nullptr, QHash<QString, CDBPartLots> *keptLots = nullptr);

    // Switches one needs line of a "Planned" assembly to a substitute its template names for
    // the line's template part, or (an empty substitute) back to that part, in one
    // transaction. CheckedWrite codes; Done also when nothing had to change.
    static int Substitute(IDatabaseConnection &db, const QString &id, const QString &partId,
                          const QString &substituteId, QString &error);
    // Which part each substituted line stands in for and, while the assembly is planned, the
    // parts each line may be switched to, with their free stock.
    static bool AddSubstitutions(IDatabaseConnection &db, const Record &assembly, CDBCostSummary &summary,
                                 QString &error);
    // The substituted lines of every assembly of the job, by assembly ID, in one statement.
    static bool SubstitutedLinesOfJob(IDatabaseConnection &db, const QString &jobId,
                                      QHash<QString, CDBSubstitutedLines> &out, QString &error);
    // AddSubstitutions over lines read beforehand; no options are read for the lines of the
    // parts in noOptionsFor (a job's view shows only the first line of each part).
    static bool ApplySubstitutions(IDatabaseConnection &db, const Record &assembly,
                                   const CDBSubstitutedLines &substituted, CDBCostSummary &summary,
                                   const QSet<QString> *noOptionsFor, QString &error);
    // One entry of a line's options: found false when the part is not there.
    static bool GetSubstituteOption(IDatabaseConnection &db, const QString &partId, bool templatePart,
                                    CDBSubstituteOption &out, bool &found, QString &error);

    // What the assemblies that are not built yet will make: part ID to thousandths.
    static bool PlannedOutputs(IDatabaseConnection &db, QHash<QString, qint64> &out, QString &error);
    // The same of the parts named alone (their figures are those PlannedOutputs gives), read
    // through the assemblies of those parts and of the templates that make them.
    static bool PlannedOutputsOf(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, qint64> &out,
                                 QString &error);

    // The lots' value per unit, weighted by lot quantity, over every lot with a unit cost
    // and a quantity above 0; a part without such lots is absent. False with the database
    // error text.
    static bool AveragePartCosts(IDatabaseConnection &db, PartAverageCosts &costs, QString &error);
    // The same for the listed parts only (a list answer reads the lots of its own parts).
    static bool AveragePartCosts(IDatabaseConnection &db, const QStringList &partIds, PartAverageCosts &costs,
                                 QString &error);
    // What quantity (3 decimals; unreadable reads 0) of the part costs at the average of its
    // costed lots: known false with 0 cents when it has no costed stock or the cost would not
    // fit. False only when the lots cannot be read.
    static bool EstimatePartCost(IDatabaseConnection &db, const QString &partId, const QString &quantity, qint64 &cents,
                                 bool &known, QString &error);
    // Writes the average unit cost of the part's costed lots into the part; a part without
    // costed stock keeps its own.
    static bool UpdatePartAverageCost(IDatabaseConnection &db, const QString &partId, QString &error);

    // Builds a "Reserved" assembly: the lots set aside for it are taken, its parts costed,
    // what its template makes put into new part lots (or its main part into a product lot
    // when the template names a product), the cost split over them, and the assembly
    // "Built". All of it or nothing, in a transaction of its own or the caller's (the
    // InTransaction form opens none). locations are the new lots' four location texts.
    // CheckedWrite codes.
    static int Build(IDatabaseConnection &db, const QString &id, const QStringList &locations, const QString &userName,
                     const QString &date, QString &error);
    // job, when given, is what the builds of one job's assemblies share (build.h).
    static int BuildInTransaction(IDatabaseConnection &db, const QString &id, const QStringList &locations,
                                  const QString &userName, const QString &date, QString &error,
                                  CDBJobBuild *job = nullptr);
    // Brings a built assembly's cost up to date after its machine time or waste changed: its
    // total, the unit costs of the lots it made and what it recorded as made. True when done
    // or when there is nothing to do (no such assembly, not built, a part without cost). job,
    // when given, describes the assembly's job.
    static bool UpdateBuiltCost(IDatabaseConnection &db, const QString &id, const QString &userName,
                                const QString &date, QString &error, const CDBJobCostShares *job = nullptr);
};

// What PlannedOutputs counts, read a page of assemblies at a time (by ID) for answers made in
// slices: a cold read of every assembly at once held the one thread past its bound. Once Done,
// Outputs holds the same figures.
class CPlannedOutputsPages
{
public:
    // Assemblies a page, of every status: a few ms cold.
    static constexpr int APage = 4096;
    // The next page of at most size assemblies; false with the error text.
    bool Next(IDatabaseConnection &db, int size, QString &error);
    bool Done() const { return done; }
    QHash<QString, qint64> &Outputs() { return out; }

private:
    QHash<QString, QList<CDBMadePart>> madeOf;
    QHash<QString, qint64> out;
    QString after;
    bool first = true;
    bool done = false;
};
