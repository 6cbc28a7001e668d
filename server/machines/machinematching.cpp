/*
 * Decides which machines meet the attributes an assembly or job requires or prefers, and words the
 * reason when one does not. The yes or no answers and the sentences both rest on the same search
 * for the first unmet attribute, so they cannot disagree. The checks read attributes through the
 * database, match them in memory and hand back a text or lists, with the bool result kept for
 * failed reads. Separately, the attribute names and values in use are gathered into merged, sorted
 * pick lists.
 */
#include "server/machines/machinematching.h"

#include "server/db/databaseconnection.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Texts that differ only in case count as equal here, so the stable sorts below keep them in the
// order they were met.
bool CaseBlindBefore(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Attributes with blank values alone do not count: a list holding only those neither limits nor
// prefers anything.
bool AnyValue(const QList<CDBRecord_JobAttribute> &attributes)
{
    return std::any_of(attributes.cbegin(), attributes.cend(),
                       [](const CDBRecord_JobAttribute &attribute) { return !attribute.Value.trimmed().isEmpty(); });
}

// The first attribute the machine does not meet, or null.
const CDBRecord_JobAttribute *FirstUnmet(const CMachineAttributeMap &machine,
                                         const QList<CDBRecord_JobAttribute> &attributes)
{
    // The order of the list decides which attribute a message names. The result points into the
    // caller's list, so it is good only while that list lives unchanged.
    for (const CDBRecord_JobAttribute &attribute : attributes) {
        if (!MachineHasRequiredAttribute(machine, attribute))
            return &attribute;
    }
    return nullptr;
}

// A table name cannot be bound like a value, so it has to come from this fixed set.
const char *TableName(CNamedTable table)
{
    switch (table) {
    case CNamedTable::Machines:
        return "VL_Machines";
    case CNamedTable::Assemblies:
        return "VL_Assemblies";
    case CNamedTable::Jobs:
        return "VL_Jobs";
    case CNamedTable::AssemblyTemplates:
        return "VL_AssemblyTemplates";
    }
    // Reached only by a value outside the enumerators; it gives every path a result.
    return "VL_Machines";
}

} // namespace

bool MachineHasRequiredAttribute(const CMachineAttributeMap &machine, const CDBRecord_JobAttribute &attribute)
{
    // Every list check here goes through this one call, so a change to the matching rule reaches
    // choices and messages alike.
    return MachineMeetsAttribute(&machine, attribute.Name, attribute.Value);
}

bool MachineMeetsAllAttributes(const CMachineAttributeMap &machine, const QList<CDBRecord_JobAttribute> &attributes)
{
    return FirstUnmet(machine, attributes) == nullptr;
}

QString MachineAttributeStandingText(const CMachineAttributeMap &machine, const CDBRecord_JobAttribute &attribute)
{
    const QString name = attribute.Name.trimmed();
    // The name is trimmed and put in lower case for the lookup, so the map's keys must be in lower
    // case: "Max Load " is looked up as "max load".
    const auto found = machine.constFind(name.toLower());
    if (found == machine.cend())
        return QStringLiteral("has no attribute %1").arg(name);
    if (found->isEmpty())
        return QStringLiteral("has no value for %1").arg(name);
    return QStringLiteral("has %1 = %2").arg(name, *found);
}

QString NameOfRecord(IDatabaseConnection &db, CNamedTable table, const QString &id)
{
    const CDBQueryResult found =
        db.Exec(QStringLiteral("SELECT Name FROM %1 WHERE ID = ?").arg(QLatin1String(TableName(table))),
                {BindText(id)});
    // A failed read is not reported, because the name only serves a message: the empty name makes
    // NameOrId fall back to the ID.
    const QString name = found.Ok ? RowText(found, 0, 0) : QString();
    return NameOrId(name, id);
}

bool MachineMeetsAssemblyRequirements(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      const QString &machineId, QString &misfit, QString &error)
{
    misfit.clear();
    QList<CDBRecord_JobAttribute> required;
    QList<CDBRecord_JobAttribute> preferred;
    CMachineAttributeMap machine;
    if (!CollatedJobAttributes(db, ownerTable, ownerId, required, preferred, error)
        || !CDBAccess_MachineAttributes::NameValuesOfMachine(db, machineId, machine, error))
        return false;
    // The machine's name costs another query, so it is read only once a misfit is certain.
    if (!MachineMeetsAllAttributes(machine, required))
        misfit = MachineMisfitText(NameOfRecord(db, CNamedTable::Machines, machineId), machine, required);
    return true;
}

QString MachineMisfitText(const QString &machineName, const CMachineAttributeMap &machine,
                          const QList<CDBRecord_JobAttribute> &required)
{
    const CDBRecord_JobAttribute *unmet = FirstUnmet(machine, required);
    if (!unmet)
        return QString();
    // For a machine Saw without the required attribute Cooling = Water this gives "Saw has no
    // attribute Cooling; this assembly requires Cooling = Water."
    return QStringLiteral("%1 %2; this assembly requires %3 = %4.")
        .arg(machineName, MachineAttributeStandingText(machine, *unmet), unmet->Name.trimmed(), unmet->Value.trimmed());
}

bool MachinesFittingAssembly(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, bool &limited,
                             QStringList &fitting, QStringList &preferred, QString &error)
{
    limited = false;
    fitting.clear();
    preferred.clear();
    QList<CDBRecord_JobAttribute> requiredAttributes;
    QList<CDBRecord_JobAttribute> preferredAttributes;
    if (!CollatedJobAttributes(db, ownerTable, ownerId, requiredAttributes, preferredAttributes, error))
        return false;
    limited = AnyValue(requiredAttributes);
    const bool prefers = AnyValue(preferredAttributes);
    // With no value asked for, the machines are not read at all. Both lists stay empty although
    // every machine fits, so callers must look at limited before they read fitting.
    if (!limited && !prefers)
        return true;

    // Name and ID break the ties left by the lower-case name, so the order is the same on each
    // call; both result lists take it over.
    const CDBQueryResult machines =
        db.Exec(QStringLiteral("SELECT ID FROM VL_Machines ORDER BY LOWER(Name), Name, ID"));
    if (!machines.Ok) {
        error = machines.Error;
        return false;
    }
    CMachineAttributeMaps maps;
    // One read for all machines, instead of a query for each in the loop.
    if (!CDBAccess_MachineAttributes::AllByMachine(db, maps, error))
        return false;
    // Stands in for a machine that has no entry in maps. It lives outside the loop so that the
    // reference below can bind to it without a copy.
    const CMachineAttributeMap none;
    for (int row = 0; row < machines.Rows.size(); ++row) {
        const QString id = RowText(machines, row, 0);
        const auto found = maps.constFind(id);
        const CMachineAttributeMap &machine = found == maps.cend() ? none : *found;
        if (!MachineMeetsAllAttributes(machine, requiredAttributes))
            continue;
        // If A meets both lists, B only the required one and C neither, fitting is A, B and
        // preferred is A. Without a limit fitting stays empty, yet preferred is still filled.
        if (limited)
            fitting.append(id);
        if (prefers && MachineMeetsAllAttributes(machine, preferredAttributes))
            preferred.append(id);
    }
    return true;
}

bool JobMachineIdsOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                          QStringList &machineIds, QString &error)
{
    machineIds.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT MachineID FROM VL_JobMachines WHERE OwnerTable = ? AND OwnerID = ?"),
                {BindText(ownerTable), BindText(ownerId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        machineIds.append(RowText(rows, row, 0));
    return true;
}

bool PutDownMachineMisfitText(IDatabaseConnection &db, const QStringList &machineIds,
                              const QList<CDBRecord_JobAttribute> &attributes, const QString &who, const QString &what,
                              QString &text, QString &error)
{
    text.clear();
    // Stops at the first misfit, so the order of machineIds decides which machine is named; later
    // ones are not read.
    for (const QString &machineId : machineIds) {
        CMachineAttributeMap machine;
        if (!CDBAccess_MachineAttributes::NameValuesOfMachine(db, machineId, machine, error))
            return false;
        if (const CDBRecord_JobAttribute *unmet = FirstUnmet(machine, attributes)) {
            text = QStringLiteral("%1, which is put down for %2, %3; %4 requires %5 = %6.")
                       .arg(NameOfRecord(db, CNamedTable::Machines, machineId), what,
                            MachineAttributeStandingText(machine, *unmet), who, unmet->Name.trimmed(),
                            unmet->Value.trimmed());
            // A misfit is an answer and not a failure: callers tell it from a fit by the text, not
            // by the result.
            return true;
        }
    }
    return true;
}

bool CheckRequirementAgainstPutDownMachines(IDatabaseConnection &db, const QString &assemblyId, const QString &name,
                                            const QString &value, QString &message, QString &error)
{
    message.clear();
    // An empty value demands nothing of a machine, so no read is needed.
    if (value.trimmed().isEmpty())
        return true;
    QStringList machineIds;
    if (!JobMachineIdsOfOwner(db, TableKey::Assemblies, assemblyId, machineIds, error))
        return false;
    // Built in memory only, so a requirement can be tested before it is stored.
    CDBRecord_JobAttribute attribute;
    attribute.Name = name;
    attribute.Value = value;
    if (!PutDownMachineMisfitText(db, machineIds, {attribute}, QStringLiteral("it"), QStringLiteral("this assembly"),
                                  message, error))
        return false;
    // Depends on the exact wording of PutDownMachineMisfitText with "it" as who; change either and
    // the phrase is no longer found. The result reads "Saw, which is put down for this assembly,
    // has no attribute Cooling: the assembly cannot require Cooling = Water." An empty message
    // stays empty.
    message.replace(QStringLiteral("; it requires "), QStringLiteral(": the assembly cannot require "));
    return true;
}

QJsonObject CMachineAttributeChoice::ToJson() const
{
    return {{QStringLiteral("name"), Name}, {QStringLiteral("values"), QJsonArray::fromStringList(Values)}};
}

bool MachineAttributeChoices(IDatabaseConnection &db, QList<CMachineAttributeChoice> &out, QString &error)
{
    out.clear();
    const CDBQueryResult values = db.Exec(QStringLiteral("SELECT Name, Value FROM VL_MachineAttributes"));
    const CDBQueryResult groupNames = db.Exec(QStringLiteral("SELECT Name FROM VL_MachineGroupAttributes"));
    if (!values.Ok || !groupNames.Ok) {
        error = values.Ok ? groupNames.Error : values.Error;
        return false;
    }
    // Holds positions in out and not pointers, since appending may move the entries.
    QHash<QString, qsizetype> byKey;
    // Finds the entry for a name in any case or adds one, noting its position before the append
    // makes it real. The reference it returns holds only until the next append to out.
    const auto choiceOf = [&out, &byKey](const QString &name) -> CMachineAttributeChoice & {
        const QString key = name.toLower();
        const auto found = byKey.constFind(key);
        if (found != byKey.cend())
            return out[*found];
        byKey.insert(key, out.size());
        out.append({name, {}});
        return out.last();
    };
    for (int row = 0; row < values.Rows.size(); ++row) {
        const QString name = RowText(values, row, 0).trimmed();
        if (name.isEmpty())
            continue;
        CMachineAttributeChoice &choice = choiceOf(name);
        const QString value = RowText(values, row, 1).trimmed();
        // Rows Color = Red, color = red and COLOR = Blue make one entry, Color, with the values
        // Red and Blue before sorting.
        if (!value.isEmpty() && !choice.Values.contains(value, Qt::CaseInsensitive))
            choice.Values.append(value);
    }
    // Comes after the machines' own names, so their spelling wins; a name found only in groups
    // gets an entry without values.
    for (int row = 0; row < groupNames.Rows.size(); ++row) {
        const QString name = RowText(groupNames, row, 0).trimmed();
        if (!name.isEmpty())
            choiceOf(name);
    }
    for (CMachineAttributeChoice &choice : out)
        std::stable_sort(choice.Values.begin(), choice.Values.end(), CaseBlindBefore);
    // Must come last: sorting moves the entries, after which the positions in byKey no longer
    // hold.
    std::stable_sort(out.begin(), out.end(), [](const CMachineAttributeChoice &a, const CMachineAttributeChoice &b) {
        return CaseBlindBefore(a.Name, b.Name);
    });
    return true;
}
