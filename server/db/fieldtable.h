#pragma once

#include "server/db/fieldspec.h"
#include "server/db/queryresult.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/validators.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

template <typename R>
class CDBFieldTable;

// Cell readers for ReadRow. A NULL cell reads as the empty text (never a null QString,
// which would be written back as NULL).
QString RowText(const CDBQueryResult &result, int row, int column);
// 0 for NULL or a value that is no whole number.
int RowInt(const CDBQueryResult &result, int row, int column);
// NULL gives whenNull; otherwise true exactly when the integer value is not 0.
bool RowFlag(const CDBQueryResult &result, int row, int column, bool whenNull);

// One field of a record type: its JSON key, its column, the member that holds it, what it
// takes part in and the check of its value. Written as one line of a CDBFieldTable with the
// builders below, e.g. TextField("name", "Name", &R::Name).Required("Name", 200), or bound
// to a description's field with Bind.
template <typename R>
struct CDBField : CDBFieldData, CDBFieldModifiers<CDBField<R>>
{
    QString R::*Text = nullptr;
    bool R::*Flag = nullptr;
    int R::*Number = nullptr;
    QByteArray R::*Bytes = nullptr;
    QStringList R::*Texts = nullptr;              // a list of texts (a command's body only)
    QMap<QString, QString> R::*TextMap = nullptr; // an object of texts (a command's body only)
    QVariant (*Computed)(const R &) = nullptr;    // the bound value, worked out from the record
    // A list of entries, each read by its own field table (a command's body only).
    std::function<bool(const QJsonValue &value, R &out, QString &error)> Entries;
    // The keys of each entry with their JSON types, as JsonTypeOf gives them.
    QList<QPair<QString, QString>> EntryKeys;

    // Bound as compute(record) whatever the field holds (a size kept beside its content).
    CDBField BoundAs(QVariant (*compute)(const R &)) const
    {
        CDBField field = *this;
        field.Computed = compute;
        return field;
    }

    // As the field's declaration says (CDBFieldData::NeededByAdd), and a whole number read
    // from JSON, which a body without it is refused for.
    bool NeededByAdd() const
    {
        return CDBFieldData::NeededByAdd() || (Number && Has(DBFieldUse::JsonIn) && !Has(DBFieldUse::ServerMade));
    }
};

// The member a record type binds to a field of its table's description: by the field's
// column, or by its JSON key for a field without one; a bare member pointer (no Name) goes
// to the next field in the description's order that no named member takes. A computed value
// goes with it where the row stores one worked out from the record.
template <typename R>
struct CDBMember
{
    QString Name;
    QString R::*Text = nullptr;
    bool R::*Flag = nullptr;
    int R::*Number = nullptr;
    QByteArray R::*Bytes = nullptr;
    QVariant (*Computed)(const R &) = nullptr;

    CDBMember() = default;
    CDBMember(QString R::*member) : Text(member) { }
    CDBMember(bool R::*member) : Flag(member) { }
    CDBMember(int R::*member) : Number(member) { }
    CDBMember(QByteArray R::*member) : Bytes(member) { }
    CDBMember(QVariant (*compute)(const R &)) : Computed(compute) { }

    CDBFieldKind Kind() const
    {
        if (Text)
            return CDBFieldKind::Text;
        if (Flag)
            return CDBFieldKind::Flag;
        if (Number)
            return CDBFieldKind::Number;
        return Bytes ? CDBFieldKind::Bytes : CDBFieldKind::Computed;
    }
};

// The member bound to name, held in the slot of its kind.
template <typename R, typename M>
CDBMember<R> BindMember(const QString &name, M R::*CDBMember<R>::*slot, M R::*member)
{
    CDBMember<R> bound;
    bound.Name = name;
    bound.*slot = member;
    return bound;
}

template <typename R>
CDBMember<R> Bind(const QString &name, QString R::*member)
{
    return BindMember(name, &CDBMember<R>::Text, member);
}

template <typename R>
CDBMember<R> Bind(const QString &name, bool R::*member)
{
    return BindMember(name, &CDBMember<R>::Flag, member);
}

template <typename R>
CDBMember<R> Bind(const QString &name, int R::*member, QVariant (*compute)(const R &) = nullptr)
{
    CDBMember<R> bound = BindMember(name, &CDBMember<R>::Number, member);
    bound.Computed = compute;
    return bound;
}

template <typename R>
CDBMember<R> Bind(const QString &name, QByteArray R::*member)
{
    return BindMember(name, &CDBMember<R>::Bytes, member);
}

template <typename R>
CDBMember<R> Bind(const QString &name, QVariant (*compute)(const R &))
{
    CDBMember<R> bound;
    bound.Name = name;
    bound.Computed = compute;
    return bound;
}

// A field of key and column held by member in the field's slot of its kind, taking part in
// use for its key and in what a column takes part in for its column (either may be empty).
template <typename R, typename M>
CDBField<R> MemberField(const QString &key, const QString &column, M R::*CDBField<R>::*slot, M R::*member, unsigned use)
{
    CDBField<R> field;
    field.Key = key;
    field.Column = column;
    field.*slot = member;
    field.Use = (key.isEmpty() ? 0 : use) | (column.isEmpty() ? 0 : DBFieldUse::Stored);
    return field;
}

// A text field; an empty column makes it JSON only, an empty key column only.
template <typename R>
CDBField<R> TextField(const QString &key, const QString &column, QString R::*member)
{
    return MemberField(key, column, &CDBField<R>::Text, member, DBFieldUse::Json);
}

// A text key of a command's body (no column).
template <typename R>
CDBField<R> BodyText(const QString &key, QString R::*member)
{
    return TextField(key, QString(), member);
}

// A key of a command's body (no column), held by member in the field's slot of its kind.
template <typename R, typename M>
CDBField<R> BodyKey(const QString &key, M R::*CDBField<R>::*slot, M R::*member)
{
    return MemberField(key, QString(), slot, member, DBFieldUse::Json);
}

// A true/false key of a command's body; as its routes read it, Loosely() makes anything but
// true read as false.
template <typename R>
CDBField<R> BodyFlag(const QString &key, bool R::*member)
{
    return BodyKey(key, &CDBField<R>::Flag, member);
}

// A whole number of a command's body, read as ReadWholeNumber reads it: anything else, a
// missing key too, is refused (with the field's Refusing sentence).
template <typename R>
CDBField<R> BodyNumber(const QString &key, int R::*member)
{
    return BodyKey(key, &CDBField<R>::Number, member);
}

// A list of texts of a command's body. Anything but a list reads as the empty list unless the
// field is Refusing. Loosely() reads an element that is no text as ''; otherwise a list with
// such an element reads as empty, for the field's test to refuse as a whole.
template <typename R>
CDBField<R> BodyTexts(const QString &key, QStringList R::*member)
{
    return BodyKey(key, &CDBField<R>::Texts, member);
}

// An object of texts of a command's body, by member name; anything but an object reads as
// empty, and a member that is no text is refused.
template <typename R>
CDBField<R> BodyTextMap(const QString &key, QMap<QString, QString> R::*member)
{
    return BodyKey(key, &CDBField<R>::TextMap, member);
}

// The JSON type a field of a body takes, as people read it: "text", "true/false", "whole
// number", "list of texts", "object of texts", or "list of objects" with each entry's keys.
template <typename R>
QString JsonTypeOf(const CDBField<R> &field)
{
    if (field.Text)
        return field.Has(DBFieldUse::NumberText) ? QStringLiteral("text or number") : QStringLiteral("text");
    if (field.Flag)
        return QStringLiteral("true/false");
    if (field.Number)
        return QStringLiteral("whole number");
    if (field.Texts)
        return QStringLiteral("list of texts");
    if (field.TextMap)
        return QStringLiteral("object of texts");
    QStringList keys;
    for (const auto &[key, type] : field.EntryKeys)
        keys.append(QStringLiteral("`%1` %2").arg(key, type));
    return QStringLiteral("list of objects {%1}").arg(keys.join(QStringLiteral(", ")));
}

// The JSON keys a field table reads, each with its JSON type (JsonTypeOf), in order.
template <typename R>
QList<QPair<QString, QString>> JsonKeysOf(const QList<CDBField<R>> &fields)
{
    QList<QPair<QString, QString>> keys;
    for (const CDBField<R> &field : fields) {
        if (field.Has(DBFieldUse::JsonIn))
            keys.append({field.Key, JsonTypeOf(field)});
    }
    return keys;
}

// A list of entries of a command's body, each element read by the entries' field table as a
// body is (ReadJson, no checks: the command checks its entries as a whole). Anything but a
// list reads as no entries, an element that is no object as the empty object.
template <typename R, typename E>
CDBField<R> BodyEntries(const QString &key, QList<E> R::*member, const CDBFieldTable<E> &entryFields)
{
    CDBField<R> field;
    field.Key = key;
    field.Use = DBFieldUse::Json;
    field.Entries = [member, entryFields](const QJsonValue &value, R &out, QString &error) {
        QList<E> entries;
        for (const QJsonValue &element : value.toArray()) {
            E entry;
            if (!entryFields.ReadJson(element.toObject(), entry, error))
                return false;
            entries.append(entry);
        }
        out.*member = entries;
        return true;
    };
    field.EntryKeys = JsonKeysOf(entryFields.Fields);
    return field;
}

// Reads the entries of a body that is nothing but its list under key (see BodyEntries);
// false, with out untouched, when an entry was refused.
template <typename E>
bool ReadBodyEntries(const QJsonObject &body, const QString &key, const CDBFieldTable<E> &entryFields, QList<E> &out,
                     QString &error)
{
    struct Entries
    {
        QList<E> List;
    };
    const CDBFieldTable<Entries> table({BodyEntries(key, &Entries::List, entryFields)});
    Entries read;
    if (!table.ReadJson(body, read, error))
        return false;
    out = read.List;
    return true;
}

// A true/false field, stored as 1 or 0; whenNull is what a NULL cell reads as.
template <typename R>
CDBField<R> FlagField(const QString &key, const QString &column, bool R::*member, bool whenNull)
{
    CDBField<R> field = MemberField(key, column, &CDBField<R>::Flag, member, DBFieldUse::Json);
    field.FlagWhenNull = whenNull;
    return field;
}

// A whole-number field, written to JSON as a number; read from JSON only where declared so
// (ReadFromJson), the other types that take one reading it by rules of their own.
template <typename R>
CDBField<R> NumberField(const QString &key, const QString &column, int R::*member)
{
    return MemberField(key, column, &CDBField<R>::Number, member, DBFieldUse::JsonOut);
}

// A column of bytes, bound as bytes; never in JSON (bytes travel as base64, which the record
// type writes itself).
template <typename R>
CDBField<R> BytesField(const QString &column, QByteArray R::*member)
{
    return MemberField(QString(), column, &CDBField<R>::Bytes, member, 0);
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

    // The fields of the table's description, each with the member the record type binds to
    // it: the named members by name, the others in the description's order. A field left
    // without a member (but a blank column), a member that no field takes or one of another
    // kind than its field is a fault of the code and stops the program at the table's first
    // use, before any row is read.
    CDBFieldTable(const CDBTableDescription &table, std::initializer_list<CDBMember<R>> members)
        : CDBFieldTable(table, QList<CDBMember<R>>(members))
    { }
    CDBFieldTable(const CDBTableDescription &table, QList<CDBMember<R>> unbound) : Table(table.Name())
    {
        QList<CDBMember<R>> placed;
        for (qsizetype at = unbound.size() - 1; at >= 0; --at) {
            if (unbound.at(at).Name.isEmpty())
                placed.prepend(unbound.takeAt(at));
        }
        for (const CDBFieldSpec &spec : table.Fields) {
            CDBField<R> field;
            static_cast<CDBFieldData &>(field) = spec;
            qsizetype at = 0;
            while (at < unbound.size() && unbound.at(at).Name != spec.BoundName())
                ++at;
            if (at < unbound.size()) {
                BindTo(field, unbound.takeAt(at));
            } else if (spec.Use != DBFieldUse::InsertBlank) {
                if (placed.isEmpty() || placed.first().Kind() != spec.Kind)
                    qFatal("%s: no member of its kind for the field %s", qPrintable(Table),
                           qPrintable(spec.BoundName()));
                BindTo(field, placed.takeFirst());
            }
            Fields.append(field);
        }
        if (!unbound.isEmpty())
            qFatal("%s: no field for the member %s", qPrintable(Table), qPrintable(unbound.first().Name));
        if (!placed.isEmpty())
            qFatal("%s: %d more members than fields", qPrintable(Table), int(placed.size()));
        Build();
    }

    // A body without a table: fields of JSON keys only (a command route's body), read and
    // checked as a record's are by ReadChecked.
    explicit CDBFieldTable(std::initializer_list<CDBField<R>> fields) : Fields(fields) { Build(); }

    // Reads the JSON keys in that order, the other JSON fields after them in declaration
    // order (a type whose wrong-type sentence names the first key of its own order).
    CDBFieldTable &ReadInOrder(const QStringList &keys)
    {
        ReadOrder = Ordered(keys);
        return *this;
    }

    // Checks the fields of the keys in that order, the others' declared checks after them in
    // declaration order (a type whose first refusal follows an order of its own).
    CDBFieldTable &CheckInOrder(const QStringList &keys)
    {
        CheckOrder = Ordered(keys);
        return *this;
    }

    // The test of a field whose description declares a check of its own (Custom) but cannot
    // name it, the test living above the description's layer.
    CDBFieldTable &Testing(const QString &key, CDBTextTest test)
    {
        Fields[IndexOfKey(key)].TextTest = test;
        return *this;
    }
    CDBFieldTable &Testing(const QString &key, CDBNumberTest test)
    {
        Fields[IndexOfKey(key)].NumberTest = test;
        return *this;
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
    QString UpdateSql;           // the updated columns, then the key
    QList<qsizetype> ReadOrder;  // the fields in the order ReadJson reads them
    QList<qsizetype> CheckOrder; // the fields in the order CheckFields checks them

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
    // with its message. Fields the JSON leaves out become empty texts, lists and maps; flags
    // keep out's value; a whole number is refused.
    bool ReadJson(const QJsonObject &json, R &out, QString &error) const
    {
        for (const qsizetype at : ReadOrder) {
            const CDBField<R> &field = Fields.at(at);
            if (field.Has(DBFieldUse::JsonIn) && !ReadField(json, field, out, error))
                return false;
        }
        return true;
    }

    // A change's body: reads only the keys the JSON holds, of the fields a change may set (not
    // those stored on insert only), into out, which keeps the rest. out is written only when
    // every key was read; read, when given, gets the keys read.
    bool ReadChanges(const QJsonObject &json, R &out, QString &error, QStringList *read = nullptr) const
    {
        R changed = out;
        QStringList keys;
        for (const qsizetype at : ReadOrder) {
            const CDBField<R> &field = Fields.at(at);
            if (!field.Has(DBFieldUse::JsonIn) || !json.contains(field.Key)
                || (field.Has(DBFieldUse::Insert) && !field.Has(DBFieldUse::Update)))
                continue;
            if (!ReadField(json, field, changed, error))
                return false;
            keys.append(field.Key);
        }
        out = changed;
        if (read)
            *read = keys;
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

    // The text members ToJson writes with their keys, in the order a QJsonObject keeps them:
    // for writing the same object as JSON text without making it (a type whose JSON has
    // flags or numbers too writes those itself).
    QList<QPair<QByteArray, QString R::*>> SortedJsonTexts() const
    {
        QList<QPair<QByteArray, QString R::*>> sorted;
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::JsonOut) && field.Text)
                sorted.append({field.Key.toLatin1(), field.Text});
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return sorted;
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

    // Reads the JSON as FromJson does, then runs the declared checks: a command's body.
    bool ReadChecked(const QJsonObject &json, R &out, QString &error) const
    {
        R read;
        if (!ReadJson(json, read, error) || !CheckFields(read, error))
            return false;
        out = read;
        return true;
    }

    // A record smaller than a text has no text field (gcc's optimiser would warn of the read
    // it cannot follow there).
    static bool NeededTextMissing(const CDBField<R> &field, const R &record)
    {
        if constexpr (sizeof(R) < sizeof(QString))
            return false;
        else
            return field.Text && (record.*field.Text).isEmpty();
    }

    // The declared checks in their order; the first refusal ends them. only, when not null,
    // limits them to the fields it names by JSON key.
    bool CheckFields(const R &record, QString &error, const QStringList *only = nullptr) const
    {
        for (const qsizetype at : CheckOrder) {
            const CDBField<R> &field = Fields.at(at);
            if (only && !only->contains(field.Key))
                continue;
            if (field.Has(DBFieldUse::Needed) && NeededTextMissing(field, record)) {
                RefuseMissing(field, record, error);
                return false;
            }
            if (!CheckField(field, record, error))
                return false;
        }
        return true;
    }

    // A new record's keys that the server makes (MadeByServerIfEmpty), each a new UUID where
    // the add left it empty.
    void MakeEmptyKeys(R &record) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::ServerMade) && field.Text && (record.*field.Text).isEmpty())
                record.*field.Text = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
    }

    // An add's record without what the server sets (SetByServer): the server's values go in
    // after its checks.
    void DropServerSet(R &record) const
    {
        for (const CDBField<R> &field : Fields) {
            if (field.Has(DBFieldUse::ServerSets) && field.Text)
                record.*field.Text = QStringLiteral("");
        }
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
    // Reads the JSON key of one field into out by the field's kind.
    // Kept out of line: inlined into a body of numbers alone, GCC 12 at -O2 follows the text
    // branch it never takes and warns of members the body does not have.
    [[gnu::noinline]] static bool ReadField(const QJsonObject &json, const CDBField<R> &field, R &out, QString &error)
    {
        const bool loose = field.Has(DBFieldUse::Loose);
        if (field.Text) {
            QString &text = out.*field.Text;
            if (field.Has(DBFieldUse::NumberText)) {
                const QJsonValue value = json.value(field.Key);
                text = value.isDouble() ? value.toVariant().toString() : value.toString();
            } else if (loose) {
                text = json.value(field.Key).toString();
            } else if (!field.KindRefusal.isEmpty()) {
                const QJsonValue value = json.value(field.Key);
                if (!value.isUndefined() && !value.isString()) {
                    error = field.KindRefusal;
                    return false;
                }
                text = value.isString() ? value.toString() : QStringLiteral("");
            } else if (!ReadOptionalString(json, field.Key, text, error)) {
                return false;
            }
            if (field.Has(DBFieldUse::Trim))
                text = text.trimmed();
        } else if (field.Flag) {
            if (loose)
                out.*field.Flag = json.value(field.Key).toBool();
            else if (!ReadOptionalBool(json, field.Key, out.*field.Flag, error))
                return false;
        } else if (field.Number) {
            if (!ReadWholeNumber(json.value(field.Key), out.*field.Number)) {
                error = field.KindRefusal.isEmpty() ? QStringLiteral("\"%1\" must be a whole number.").arg(field.Key)
                                                    : field.KindRefusal;
                return false;
            }
        } else if (field.Texts) {
            return ReadTexts(json.value(field.Key), field, out.*field.Texts, error);
        } else if (field.TextMap) {
            return ReadTextMap(json.value(field.Key), field, out.*field.TextMap, error);
        } else if (field.Entries) {
            return field.Entries(json.value(field.Key), out, error);
        }
        return true;
    }

    static bool ReadTexts(const QJsonValue &value, const CDBField<R> &field, QStringList &out, QString &error)
    {
        out.clear();
        if (!value.isArray()) {
            if (field.KindRefusal.isEmpty())
                return true;
            error = field.KindRefusal;
            return false;
        }
        QSet<QString> seen;
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isString() && !field.Has(DBFieldUse::Loose)) {
                out.clear();
                return true;
            }
            const QString text = field.Has(DBFieldUse::Trim) ? element.toString().trimmed() : element.toString();
            if (field.Has(DBFieldUse::Distinct)) {
                if (text.isEmpty() || seen.contains(text))
                    continue;
                seen.insert(text);
            }
            out.append(text);
        }
        return true;
    }

    // The members in the order of their names, as a JSON object keeps them: the first refused
    // is the first in that order.
    static bool ReadTextMap(const QJsonValue &value, const CDBField<R> &field, QMap<QString, QString> &out,
                            QString &error)
    {
        out.clear();
        const QJsonObject members = value.toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            if (!member.value().isString()) {
                error = field.KindRefusal.isEmpty() ? QStringLiteral("\"%1\" must be a string.") : field.KindRefusal;
                error = error.arg(member.key());
                return false;
            }
            out.insert(member.key(), member.value().toString());
        }
        return true;
    }

    // The declared check of one field.
    static bool CheckField(const CDBField<R> &field, const R &record, QString &error)
    {
        if (field.Check == CDBFieldCheck::None)
            return true;
        if (field.Check == CDBFieldCheck::Custom && field.NumberTest && field.Number)
            return field.NumberTest(record.*field.Number, error);
        if (field.Check == CDBFieldCheck::Custom && field.TextsTest && field.Texts)
            return field.TextsTest(record.*field.Texts, error);
        if (!field.Text)
            return true;
        const QString &value = record.*field.Text;
        switch (field.Check) {
        case CDBFieldCheck::Name:
            return CheckNameText(value, field.Label, field.Limit, error);
        case CDBFieldCheck::Required:
            return CheckRequired(value, field.Label, error)
                   && (field.Limit <= 0 || CheckMaxLength(value, field.Label, field.Limit, error));
        case CDBFieldCheck::MaxLength:
            return CheckMaxLength(value, field.Label, field.Limit, error);
        case CDBFieldCheck::Amount:
            return CheckAmountText(value, field.Label, error);
        case CDBFieldCheck::Custom:
            return !field.TextTest || field.TextTest(value, field.Label, field.Limit, error);
        case CDBFieldCheck::None:
            break;
        }
        return true;
    }

    // The refusal of a Needed field left empty: its own sentence, else its check's, else the
    // plain one.
    static void RefuseMissing(const CDBField<R> &field, const R &record, QString &error)
    {
        if (!field.Missing.isEmpty()) {
            error = field.Missing;
            return;
        }
        if (CheckField(field, record, error))
            error = field.Label.isEmpty() ? QStringLiteral("\"%1\" is required.").arg(field.Key)
                                          : QStringLiteral("%1 is required.").arg(field.Label);
    }

    qsizetype IndexOfKey(const QString &key) const
    {
        for (qsizetype at = 0; at < Fields.size(); ++at) {
            if (Fields.at(at).Key == key)
                return at;
        }
        qFatal("%s: no field for the key %s", qPrintable(Table), qPrintable(key));
        return -1;
    }

    // The fields of keys, in that order, then every other field in declaration order.
    QList<qsizetype> Ordered(const QStringList &keys) const
    {
        QList<qsizetype> order;
        for (const QString &key : keys)
            order.append(IndexOfKey(key));
        for (qsizetype at = 0; at < Fields.size(); ++at) {
            if (!order.contains(at))
                order.append(at);
        }
        return order;
    }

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
        if (ReadOrder.size() != Fields.size())
            ReadOrder = Ordered({});
        if (CheckOrder.size() != Fields.size())
            CheckOrder = Ordered({});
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
        if (Table.isEmpty())
            return;
        Columns = columns.join(QStringLiteral(", "));
        WholeColumns = (columns + requested).join(QStringLiteral(", "));
        InsertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(Table, inserted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        UpdateSql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(Table, updated.join(QStringLiteral(", ")), KeyColumn);
    }

    static void BindTo(CDBField<R> &field, const CDBMember<R> &member)
    {
        field.Text = member.Text;
        field.Flag = member.Flag;
        field.Number = member.Number;
        field.Bytes = member.Bytes;
        field.Computed = member.Computed;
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

// What a record type has from its field table (Fields()): its JSON form, its row reader and
// the check of its declared fields. A type with rules of its own for one of them declares its
// own, which hides this one.
template <typename Self>
struct CDBTableRecord
{
    // The record type, for the member pointers its BindFields() names.
    using R = Self;

    // Built on first use from the type's BindFields(): its members bound to its table's fields.
    static const CDBFieldTable<Self> &Fields()
    {
        static const CDBFieldTable<Self> table = Self::BindFields();
        return table;
    }
    // Fills out only when every key was read.
    static bool FromJson(const QJsonObject &json, Self &out, QString &error)
    {
        return Self::Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Self::Fields().ToJson(static_cast<const Self &>(*this)); }
    static Self ReadRow(const CDBQueryResult &result, int row) { return Self::Fields().ReadRow(result, row); }
    bool Validate(QString &error) const { return Self::Fields().CheckFields(static_cast<const Self &>(*this), error); }
};

// A record kept under the key ID with the date it was added, which KeyedFieldTable binds.
template <typename Self>
struct CDBKeyedRecord : CDBTableRecord<Self>
{
    QString ID;
    QString DateAdded;
};

// A keyed record with a name and a description, which NamedFieldTable binds.
template <typename Self>
struct CDBNamedRecord : CDBKeyedRecord<Self>
{
    QString Name;
    QString Description;
};

// The field table of a record type over its table's description: the key member (bound to
// the key column) and DateAdded, then the type's own.
template <typename R>
CDBFieldTable<R> KeyedFieldTable(const QString &table, QString R::*key, QList<CDBMember<R>> own)
{
    const CDBTableDescription &description = DescribedTable(table);
    own.prepend(Bind<R>(QStringLiteral("DateAdded"), &R::DateAdded));
    own.prepend(Bind(description.KeyColumn(), key));
    return CDBFieldTable<R>(description, own);
}

// The same with the key in the member ID.
template <typename R>
CDBFieldTable<R> KeyedFieldTable(const QString &table, QList<CDBMember<R>> own)
{
    return KeyedFieldTable<R>(table, &R::ID, std::move(own));
}
