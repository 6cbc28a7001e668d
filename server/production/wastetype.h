#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Machine models in their one normal form: each trimmed, empty ones dropped, of those equal
// but for letter case the first kept as it came, sorted case-insensitively (stably).
QStringList NormalizeModels(const QStringList &models);
// The models of a text of one model a line (the stored form), in normal form.
QStringList ModelsFromLines(const QString &lines);

// One row of VL_WasteTypes: a kind of waste that building leaves, counted in its unit, on
// the machine models it names (none: any machine). The record holds the list of models
// alone; the table keeps the first of them in MachineModel (what lists sort by, and what
// readers of one model see) and all of them one a line in MachineModels.
struct CDBRecord_WasteType : CDBNamedRecord<CDBRecord_WasteType>
{
    QStringList MachineModels; // in normal form whenever read from JSON or a row
    QString Unit;

    static CDBFieldTable<CDBRecord_WasteType> BindFields();

    // "machineModels" (an array of texts) wins over "machineModel" (one model), which is
    // what apps that know a single model send. Nothing else is trimmed.
    static bool FromJson(const QJsonObject &json, CDBRecord_WasteType &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // Both: the list, and its text for those apps.
    QJsonObject ToJson() const;
    bool Validate(QString &error) const;
    static CDBRecord_WasteType ReadRow(const CDBQueryResult &result, int row);

    // Whether waste of this type arises on the model (trimmed, letter case aside); a type of
    // any machine fits every model, even none.
    bool IsForMachineModel(const QString &model) const;
    // The models joined with ", ", for people.
    QString MachineModelsText() const;
    // The models one a line, as the column MachineModels keeps them.
    QString MachineModelsLines() const;
    // Whether the two name a model in common, or both name none: a type of any machine and
    // one of particular models may share a name.
    bool SharesModelsWith(const CDBRecord_WasteType &other) const;
};

struct CDBTable_WasteTypes : CDBTableOf<CDBRecord_WasteType>
{ };

// Get, List, Search, Insert, Update and Delete as every main type; an update never changes
// the date added.
class CDBAccess_WasteTypes : public CDBRecordAccess<CDBTable_WasteTypes>
{
public:
    // Another type (by ID) of the same name, letter case and blanks aside, that shares models
    // with the candidate: the first by ID into found. Done found, NotFound none, Error.
    static int FindConflicting(IDatabaseConnection &db, const CDBRecord_WasteType &candidate,
                               CDBRecord_WasteType &found, QString &error);
};
