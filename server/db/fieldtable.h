#pragma once

#include "server/db/queryresult.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>

// Cell readers for ReadRow. A NULL cell reads as the empty text (never a null QString,
// which would be written back as NULL).
QString RowText(const CDBQueryResult &result, int row, int column);
// 0 for NULL or a value that is no whole number.
int RowInt(const CDBQueryResult &result, int row, int column);
// NULL gives whenNull; otherwise true exactly when the integer value is not 0.
bool RowFlag(const CDBQueryResult &result, int row, int column, bool whenNull);

// What a field takes part in. A stored field is selected, inserted and updated, and read from
// and written to JSON, unless its declaration takes some of that away.
namespace DBFieldUse {
constexpr unsigned JsonIn = 1u << 0;      // read by FromJson
constexpr unsigned JsonOut = 1u << 1;     // written by ToJson
constexpr unsigned Select = 1u << 2;      // in the column list and read by ReadRow
constexpr unsigned Insert = 1u << 3;      // its value bound on insert
constexpr unsigned Update = 1u << 4;      // its value bound on update
constexpr unsigned Key = 1u << 5;         // the primary key: the WHERE of get, update, delete
constexpr unsigned Trim = 1u << 6;        // trimmed when read from JSON
constexpr unsigned InsertBlank = 1u << 7; // inserted as '' whatever the record holds
constexpr unsigned TrimBound = 1u << 8;   // trimmed when bound, whatever the record holds
constexpr unsigned FixedOnRow = 1u << 9;  // no column: ReadRow sets the field's RowValue
constexpr unsigned OnRequest = 1u << 10;  // left out of the usual reads: only a read of the whole row has it
constexpr unsigned Json = JsonIn | JsonOut;
constexpr unsigned Stored = Select | Insert | Update;
} // namespace DBFieldUse

// The check a field's value passes, in the order the fields are declared.
enum class CDBFieldCheck {
    None,
    Name,      // CheckNameText: required, within the limit, no blanks at the ends, no / \ ? # %
    Required,  // CheckRequired, then CheckMaxLength when there is a limit
    MaxLength, // CheckMaxLength
    Amount,    // CheckAmountText on the value as it stands
};

// One field of a record type: its JSON key, its column, the member that holds it, what it
// takes part in and the check of its value. Written as one line of a CDBFieldTable with the
// builders below, e.g. TextField("name", "Name", &R::Name).Required("Name", 200).
template <typename R>
struct CDBField
{
    QString Key;    // JSON key; empty when not in JSON
    QString Column; // column; empty when not stored
    QString R::*Text = nullptr;
    bool R::*Flag = nullptr;
    int R::*Number = nullptr;
    QByteArray R::*Bytes = nullptr;
    QVariant (*Computed)(const R &) = nullptr; // the bound value, worked out from the record
    unsigned Use = 0;
    bool FlagWhenNull = false;
    QString RowValue; // with FixedOnRow
    CDBFieldCheck Check = CDBFieldCheck::None;
    QString Label;
    int Limit = 0;

    bool Has(unsigned use) const { return (Use & use) == use; }

    // The primary key: read from JSON, written on insert, named in the WHERE of an update.
    CDBField PrimaryKey() const { return With(DBFieldUse::Key, DBFieldUse::Update); }
    // Written on insert only (owner, date added): a change never moves or redates the row.
    CDBField InsertOnly() const { return With(0, DBFieldUse::Update); }
    // Kept by other code: written to JSON and read from the row, inserted as '', never
    // read from JSON nor updated.
    CDBField KeptElsewhere() const
    {
        return With(DBFieldUse::InsertBlank, DBFieldUse::JsonIn | DBFieldUse::Insert | DBFieldUse::Update);
    }
    // Not stored: every row read holds value (the single owner collection of a type).
    CDBField ReadsAs(const QString &value) const
    {
        CDBField field = With(DBFieldUse::FixedOnRow, 0);
        field.RowValue = value;
        return field;
    }
    // Stored, but read only by reads that ask for the whole row (a picture's or file's content).
    CDBField OnlyOnRequest() const { return With(DBFieldUse::OnRequest, DBFieldUse::Select); }
    // Bound as compute(record) whatever the field holds (a size kept beside its content).
    CDBField BoundAs(QVariant (*compute)(const R &)) const
    {
        CDBField field = *this;
        field.Computed = compute;
        return field;
    }
    CDBField Trimmed() const { return With(DBFieldUse::Trim, 0); }
    CDBField TrimmedAlways() const { return With(DBFieldUse::Trim | DBFieldUse::TrimBound, 0); }
    CDBField Without(unsigned use) const { return With(0, use); }
    CDBField NullMeans(bool value) const
    {
        CDBField field = *this;
        field.FlagWhenNull = value;
        return field;
    }
    CDBField Name(const QString &label, int limit) const { return Checked(CDBFieldCheck::Name, label, limit); }
    CDBField Required(const QString &label, int limit = 0) const
    {
        return Checked(CDBFieldCheck::Required, label, limit);
    }
    CDBField MaxLength(const QString &label, int limit) const
    {
        return Checked(CDBFieldCheck::MaxLength, label, limit);
    }
    CDBField Amount(const QString &label) const { return Checked(CDBFieldCheck::Amount, label, 0); }

private:
    CDBField With(unsigned add, unsigned remove) const
    {
        CDBField field = *this;
        field.Use = (field.Use | add) & ~remove;
        return field;
    }
    CDBField Checked(CDBFieldCheck check, const QString &label, int limit) const
    {
        CDBField field = *this;
        field.Check = check;
        field.Label = label;
        field.Limit = limit;
        return field;
    }
};

// A text field; an empty column makes it JSON only, an empty key column only.
template <typename R>
CDBField<R> TextField(const QString &key, const QString &column, QString R::*member)
{
    CDBField<R> field;
    field.Key = key;
    field.Column = column;
    field.Text = member;
    field.Use = (key.isEmpty() ? 0 : DBFieldUse::Json) | (column.isEmpty() ? 0 : DBFieldUse::Stored);
    return field;
}

// A true/false field, stored as 1 or 0; whenNull is what a NULL cell reads as.
template <typename R>
CDBField<R> FlagField(const QString &key, const QString &column, bool R::*member, bool whenNull)
{
    CDBField<R> field;
    field.Key = key;
    field.Column = column;
    field.Flag = member;
    field.FlagWhenNull = whenNull;
    field.Use = (key.isEmpty() ? 0 : DBFieldUse::Json) | (column.isEmpty() ? 0 : DBFieldUse::Stored);
    return field;
}

// A whole-number field, written to JSON as a number; never read from JSON (the types that
// take one read it by rules of their own).
template <typename R>
CDBField<R> NumberField(const QString &key, const QString &column, int R::*member)
{
    CDBField<R> field;
    field.Key = key;
    field.Column = column;
    field.Number = member;
    field.Use = (key.isEmpty() ? 0 : DBFieldUse::JsonOut) | (column.isEmpty() ? 0 : DBFieldUse::Stored);
    return field;
}

// A column of bytes, bound as bytes; never in JSON (bytes travel as base64, which the record
// type writes itself).
template <typename R>
CDBField<R> BytesField(const QString &column, QByteArray R::*member)
{
    CDBField<R> field;
    field.Column = column;
    field.Bytes = member;
    field.Use = DBFieldUse::Stored;
    return field;
}

// A column whose value is worked out from the other fields whenever the row is written (a
// key for look-ups); never read nor in JSON.
template <typename R>
CDBField<R> ComputedColumn(const QString &column, QVariant (*compute)(const R &))
{
    CDBField<R> field;
    field.Column = column;
    field.Computed = compute;
    field.Use = DBFieldUse::Insert | DBFieldUse::Update;
    return field;
}

// A column written on insert as '' and never read.
template <typename R>
CDBField<R> BlankColumn(const QString &column)
{
    CDBField<R> field;
    field.Column = column;
    field.Use = DBFieldUse::InsertBlank;
    return field;
}

// The fields of one record type, declared once, and everything generated from them: the
// JSON reader and writer, the row reader, the column list, the insert and update statements
// with their values, and the checks of the values.
template <typename R>
class CDBFieldTable
{
public:
    CDBFieldTable(const QString &table, std::initializer_list<CDBField<R>> fields) : Table(table), Fields(fields)
    {
        Build();
    }

    // The same fields over another table of the same layout.
    CDBFieldTable ForTable(const QString &table) const
    {
        CDBFieldTable other = *this;
        other.Table = table;
        other.Build();
        return other;
    }

    QString Table;
    QList<CDBField<R>> Fields;
    QString Columns;      // the selected columns, in the order ReadRow reads them
    QString WholeColumns; // Columns, then those read only on request
    QString KeyColumn;
    QString InsertSql;
    QString UpdateSql; // the updated columns, then the key

    // The primary key's value.
    QString KeyOf(const R &record) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::Key) && field.Text)
                return record.*field.Text;
        }
        return QString();
    }

    // How many columns ReadRow reads.
    int SelectedCount() const
    {
        int count = 0;
        for (const CDBField<R> &field : Fields)
            count += field.Has(DBFieldUse::Select) ? 1 : 0;
        return count;
    }

    // Reads every JSON field into out in declaration order; a wrong type stops at that key
    // with its message. Fields the JSON leaves out become empty texts; flags keep out's value.
    bool ReadJson(const QJsonObject &json, R &out, QString &error) const
    {
        for (const CDBField<R> &field : Fields) {
            if (!field.Has(DBFieldUse::JsonIn))
                continue;
            if (field.Text) {
                if (!ReadOptionalString(json, field.Key, out.*field.Text, error))
                    return false;
                if (field.Has(DBFieldUse::Trim))
                    out.*field.Text = (out.*field.Text).trimmed();
            } else if (field.Flag && !ReadOptionalBool(json, field.Key, out.*field.Flag, error)) {
                return false;
            }
        }
        return true;
    }

    // FromJson as the record types declare it: out is written only when every key was read.
    bool FromJson(const QJsonObject &json, R &out, QString &error) const
    {
        R read;
        if (!ReadJson(json, read, error))
            return false;
        out = read;
        return true;
    }

    QJsonObject ToJson(const R &record) const
    {
        QJsonObject json;
        for (const CDBField<R> &field : Fields) {
            if (!field.Has(DBFieldUse::JsonOut))
                continue;
            if (field.Text)
                json.insert(field.Key, record.*field.Text);
            else if (field.Flag)
                json.insert(field.Key, record.*field.Flag);
            else if (field.Number)
                json.insert(field.Key, record.*field.Number);
        }
        return json;
    }

    // Reads the selected columns from column first on.
    void ReadRowInto(const CDBQueryResult &result, int row, R &record, int first = 0) const
    {
        int column = first;
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::FixedOnRow) && field.Text)
                record.*field.Text = field.RowValue;
            if (field.Has(DBFieldUse::Select))
                ReadCell(result, row, column++, field, record);
        }
    }

    // A row of WholeColumns when whole, else of Columns.
    R ReadRow(const CDBQueryResult &result, int row, bool whole = false) const
    {
        R record;
        ReadRowInto(result, row, record);
        if (whole) {
            int column = SelectedCount();
            for (const CDBField<R> &field : Fields) {
                if (field.Has(DBFieldUse::OnRequest))
                    ReadCell(result, row, column++, field, record);
            }
        }
        return record;
    }

    QVariantList InsertValues(const R &record) const
    {
        QVariantList values;
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::Insert))
                values.append(Bound(field, record));
        }
        return values;
    }

    QVariantList UpdateValues(const R &record) const
    {
        QVariantList values;
        QVariant key;
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::Key))
                key = Bound(field, record);
            else if (field.Has(DBFieldUse::Update))
                values.append(Bound(field, record));
        }
        values.append(key);
        return values;
    }

    // The declared checks in declaration order; the first refusal ends them. only, when not
    // null, limits them to the fields it names by JSON key.
    bool CheckFields(const R &record, QString &error, const QStringList *only = nullptr) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Check == CDBFieldCheck::None || !field.Text || (only && !only->contains(field.Key)))
                continue;
            const QString &value = record.*field.Text;
            switch (field.Check) {
            case CDBFieldCheck::Name:
                if (!CheckNameText(value, field.Label, field.Limit, error))
                    return false;
                break;
            case CDBFieldCheck::Required:
                if (!CheckRequired(value, field.Label, error)
                    || (field.Limit > 0 && !CheckMaxLength(value, field.Label, field.Limit, error)))
                    return false;
                break;
            case CDBFieldCheck::MaxLength:
                if (!CheckMaxLength(value, field.Label, field.Limit, error))
                    return false;
                break;
            case CDBFieldCheck::Amount:
                if (!CheckAmountText(value, field.Label, error))
                    return false;
                break;
            case CDBFieldCheck::None:
                break;
            }
        }
        return true;
    }

    // The declared checks of every field but those named (by JSON key).
    bool CheckFieldsExcept(const R &record, const QStringList &skipped, QString &error) const
    {
        QStringList only;
        for (const CDBField<R> &field : Fields) {
            if (!skipped.contains(field.Key))
                only.append(field.Key);
        }
        return CheckFields(record, error, &only);
    }

    // The field of that column, or null.
    const CDBField<R> *FindColumn(const QString &column) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Column == column)
                return &field;
        }
        return nullptr;
    }

    // The field of that JSON key, or null.
    const CDBField<R> *FindKey(const QString &key) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Key == key)
                return &field;
        }
        return nullptr;
    }

private:
    static void ReadCell(const CDBQueryResult &result, int row, int column, const CDBField<R> &field, R &record)
    {
        if (field.Text)
            record.*field.Text = RowText(result, row, column);
        else if (field.Flag)
            record.*field.Flag = RowFlag(result, row, column, field.FlagWhenNull);
        else if (field.Number)
            record.*field.Number = RowInt(result, row, column);
        else if (field.Bytes)
            record.*field.Bytes = result.Value(row, column).toByteArray();
    }

    void Build()
    {
        QStringList columns;
        QStringList requested;
        QStringList inserted;
        QStringList marks;
        QStringList updated;
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::Select))
                columns.append(field.Column);
            if (field.Has(DBFieldUse::OnRequest))
                requested.append(field.Column);
            if (field.Has(DBFieldUse::Insert)) {
                inserted.append(field.Column);
                marks.append(QStringLiteral("?"));
            } else if (field.Has(DBFieldUse::InsertBlank)) {
                inserted.append(field.Column);
                marks.append(QStringLiteral("''"));
            }
            if (field.Has(DBFieldUse::Key))
                KeyColumn = field.Column;
            else if (field.Has(DBFieldUse::Update))
                updated.append(field.Column + QStringLiteral(" = ?"));
        }
        Columns = columns.join(QStringLiteral(", "));
        WholeColumns = (columns + requested).join(QStringLiteral(", "));
        InsertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(Table, inserted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        UpdateSql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(Table, updated.join(QStringLiteral(", ")), KeyColumn);
    }

    static QVariant Bound(const CDBField<R> &field, const R &record)
    {
        if (field.Computed)
            return field.Computed(record);
        if (field.Text)
            return BindText(field.Has(DBFieldUse::TrimBound) ? (record.*field.Text).trimmed() : record.*field.Text);
        if (field.Flag)
            return record.*field.Flag ? 1 : 0;
        if (field.Bytes)
            return BindBytes(record.*field.Bytes);
        return record.*field.Number;
    }
};
