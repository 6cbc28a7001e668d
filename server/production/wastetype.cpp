/*
 * Turns kinds of waste to and from JSON and table rows, and compares them by the machine models
 * they name. NormalizeModels is the shared step: reading, writing, counting and comparing lists go
 * through it, so letter case, outer blanks and order make no difference. An empty list means any
 * machine, a case that matching a model and looking for conflicts treat on their own. Validate is
 * a separate call that neither FromJson nor ReadRow makes.
 */
#include "server/production/wastetype.h"

#include "server/db/validators.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString WasteTypeKeyId = QStringLiteral("id");
const QString KeyMachineModel = QStringLiteral("machineModel");
const QString WasteTypeKeyMachineModels = QStringLiteral("machineModels");
const QString KeyName = QStringLiteral("name");
const QString KeyUnit = QStringLiteral("unit");
const QString KeyDescription = QStringLiteral("description");
const QString WasteTypeKeyDateAdded = QStringLiteral("dateAdded");

const QString ModelLabel = QStringLiteral("Machine model");
// At both limits, 16 models of 200 characters and 15 line feeds make 3215 characters; raising
// either limit means checking that sum against the column again.
constexpr int ModelLimit = 200;
// 16 models of 200 characters with their line feeds fit the 4000 of MachineModels.
constexpr int MaxModels = 16;
// The most same-named types a conflict check reads.
constexpr int MaxSameNamed = 100000;

bool SameModel(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool HoldsModel(const QStringList &models, const QString &model)
{
    return std::any_of(models.cbegin(), models.cend(),
                       [&model](const QString &held) { return SameModel(held, model); });
}

// Gives the first model in sorted order, not the first entered: of Zeta and alpha the column gets
// alpha. A type of any machine binds an empty text.
QVariant FirstModel(const CDBRecord_WasteType &record)
{
    const QStringList models = NormalizeModels(record.MachineModels);
    return BindText(models.isEmpty() ? QString() : models.first());
}

QVariant ModelLines(const CDBRecord_WasteType &record)
{
    return BindText(record.MachineModelsLines());
}

// Where a row of the field table's columns holds a column.
int ColumnIndex(const QString &column)
{
    // Relies on the column list being joined with exactly a comma and a blank; a column that is
    // not found gives -1.
    return int(CDBRecord_WasteType::Fields().Columns.split(QStringLiteral(", ")).indexOf(column));
}

} // namespace

// For example " Beta", "alpha", "BETA" and "" become alpha, Beta. Applying it again changes
// nothing, so callers need not know whether a list is in normal form already.
QStringList NormalizeModels(const QStringList &models)
{
    QStringList normal;
    for (const QString &model : models) {
        const QString trimmed = model.trimmed();
        if (!trimmed.isEmpty() && !HoldsModel(normal, trimmed))
            normal.append(trimmed);
    }
    std::stable_sort(normal.begin(), normal.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return normal;
}

QStringList ModelsFromLines(const QString &lines)
{
    return NormalizeModels(lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

CDBFieldTable<CDBRecord_WasteType> CDBRecord_WasteType::BindFields()
{
    // FirstModel and ModelLines lead just from the record to the columns, so ReadRow has to
    // rebuild the list itself.
    return NamedFieldTable<R>(QStringLiteral("VL_WasteTypes"),
                              {Bind("MachineModel", &FirstModel), &R::Unit, Bind("MachineModels", &ModelLines)});
}

QList<QPair<QString, QString>> CDBRecord_WasteType::JsonKeys()
{
    const QString text = QStringLiteral("text");
    return {{WasteTypeKeyId, text},
            {KeyMachineModel, QStringLiteral("text (one model; machineModels wins)")},
            {WasteTypeKeyMachineModels, QStringLiteral("list of texts")},
            {KeyName, text},
            {KeyUnit, text},
            {KeyDescription, text},
            {WasteTypeKeyDateAdded, text}};
}

bool CDBRecord_WasteType::FromJson(const QJsonObject &json, CDBRecord_WasteType &out, QString &error)
{
    CDBRecord_WasteType read;
    QString model;
    if (!ReadOptionalString(json, WasteTypeKeyId, read.ID, error)
        || !ReadOptionalString(json, KeyMachineModel, model, error)
        || !ReadOptionalString(json, KeyName, read.Name, error) || !ReadOptionalString(json, KeyUnit, read.Unit, error)
        || !ReadOptionalString(json, KeyDescription, read.Description, error)
        || !ReadOptionalString(json, WasteTypeKeyDateAdded, read.DateAdded, error))
        return false;
    const QJsonValue models = json.value(WasteTypeKeyMachineModels);
    QStringList list;
    // An absent or null list falls back to machineModel; if that is missing too, NormalizeModels
    // drops the one empty text and the type is for any machine. An empty array still counts as a
    // list, so it gives any machine even beside a machineModel.
    if (models.isUndefined() || models.isNull()) {
        list = {model};
    } else if (models.isArray()) {
        for (const QJsonValue &entry : models.toArray()) {
            if (!entry.isString()) {
                error = QStringLiteral("machineModels must be a list of texts");
                return false;
            }
            if (!CheckStorableText(entry.toString(), ModelLabel, error))
                return false;
            list.append(entry.toString());
        }
    } else {
        error = QStringLiteral("machineModels must be a list of texts");
        return false;
    }
    read.MachineModels = NormalizeModels(list);
    // Assigned at the very end, so out is untouched when anything before it fails.
    out = read;
    return true;
}

QJsonObject CDBRecord_WasteType::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Two models make machineModel "A, B", a text for display that FromJson would read back as one
    // model; the list is the exact form.
    json.insert(WasteTypeKeyMachineModels, QJsonArray::fromStringList(MachineModels));
    json.insert(KeyMachineModel, MachineModelsText());
    return json;
}

bool CDBRecord_WasteType::Validate(QString &error) const
{
    for (const QString &model : MachineModels) {
        if (!CheckMaxLength(model, ModelLabel, ModelLimit, error))
            return false;
        // Models are stored one a line, so a line break inside one would come back as two models.
        if (model.contains(QLatin1Char('\n')) || model.contains(QLatin1Char('\r'))) {
            error = QStringLiteral("Machine model is one line of text");
            return false;
        }
    }
    // Counted in normal form, as stored: 17 models of which two differ in letter case alone pass
    // as 16.
    if (NormalizeModels(MachineModels).size() > MaxModels) {
        error = QStringLiteral("A waste type names at most %1 machine models; one that names none is of any machine")
                    .arg(MaxModels);
        return false;
    }
    return Fields().CheckFields(*this, error);
}

CDBRecord_WasteType CDBRecord_WasteType::ReadRow(const CDBQueryResult &result, int row)
{
    // Looked up once, on the first call, as the positions hold for every row. The result must
    // therefore have the field table's columns in their order, as the SELECT in FindConflicting
    // gives them.
    static const int single = ColumnIndex(QStringLiteral("MachineModel"));
    static const int lines = ColumnIndex(QStringLiteral("MachineModels"));
    CDBRecord_WasteType record = Fields().ReadRow(result, row);
    // A row from before the list was kept (NULL there) has its one model in MachineModel.
    record.MachineModels = ModelsFromLines(RowText(result, row, lines));
    if (record.MachineModels.isEmpty())
        record.MachineModels = NormalizeModels({RowText(result, row, single)});
    return record;
}

bool CDBRecord_WasteType::IsForMachineModel(const QString &model) const
{
    // The normal form's entries without making it: reports ask this for every row they read.
    const QStringView wanted = QStringView(model).trimmed();
    // Stays true until a listed model that is not blank fails to match: a list of A and B fits b
    // but not C, while an empty list fits C too.
    bool anyMachine = true;
    for (const QString &listed : MachineModels) {
        const QStringView entry = QStringView(listed).trimmed();
        if (entry.isEmpty())
            continue;
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
        anyMachine = false;
    }
    return anyMachine;
}

QString CDBRecord_WasteType::MachineModelsText() const
{
    return NormalizeModels(MachineModels).join(QStringLiteral(", "));
}

QString CDBRecord_WasteType::MachineModelsLines() const
{
    return NormalizeModels(MachineModels).join(QLatin1Char('\n'));
}

bool CDBRecord_WasteType::SharesModelsWith(const CDBRecord_WasteType &other) const
{
    const QStringList mine = NormalizeModels(MachineModels);
    const QStringList theirs = NormalizeModels(other.MachineModels);
    // None against none is shared, none against A is not. Otherwise one model in common is enough,
    // as for the lists A, B and b, C.
    if (mine.isEmpty() || theirs.isEmpty())
        return mine.isEmpty() && theirs.isEmpty();
    return std::any_of(mine.cbegin(), mine.cend(),
                       [&theirs](const QString &model) { return HoldsModel(theirs, model); });
}

int CDBAccess_WasteTypes::FindConflicting(IDatabaseConnection &db, const CDBRecord_WasteType &candidate,
                                          CDBRecord_WasteType &found, QString &error)
{
    const auto &fields = CDBRecord_WasteType::Fields();
    QList<CDBRecord_WasteType> sameNamed;
    // The statement narrows by name alone; a type's models lie together in one text column, so
    // they are compared in the loop below.
    const int read = db.Exec(db.LimitQuery(QStringLiteral("SELECT %1 FROM %2 WHERE LOWER(Name) = LOWER(?) ORDER BY ID")
                                               .arg(fields.Columns, fields.Table),
                                           MaxSameNamed),
                             {BindText(candidate.Name.trimmed())})
                         .ReadAll(sameNamed, MaxSameNamed, &CDBRecord_WasteType::ReadRow, error);
    if (read != DBResult::Done)
        return read;
    for (const CDBRecord_WasteType &other : sameNamed) {
        // The candidate's own stored row is skipped, so saving a type again does not conflict with
        // itself.
        if (other.ID != candidate.ID && other.SharesModelsWith(candidate)) {
            found = other;
            return DBResult::Done;
        }
    }
    return DBResult::NotFound;
}
