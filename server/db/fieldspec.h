#pragma once

#include <QString>
#include <QStringList>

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
constexpr unsigned Loose = 1u << 11;      // read from JSON whatever it holds: another type reads as '' (or false)
constexpr unsigned Distinct = 1u << 12;   // a list keeps each text once and drops empty ones
constexpr unsigned NumberText = 1u << 13; // a JSON number reads as its text; another non-text as ''
constexpr unsigned Needed = 1u << 14;     // an add (and a change) is refused when its value is empty
constexpr unsigned ServerSets = 1u << 15; // an add takes no value for it: the server sets it
constexpr unsigned RuleUpdate = 1u << 16; // a change sets it by the record type's own rule, not the update
constexpr unsigned ServerMade = 1u << 17; // an add without a value gets one the server makes (a new ID)
constexpr unsigned RuleNeeds = 1u << 18;  // the record type's own rule refuses an add without a value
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
    Custom,    // the field's own test (TextTest, NumberTest or TextsTest)
};

// The limit of a field of a table's description that is its column's width: the description
// takes the width from the table's columns when it is made, so a width is written once, with
// its column, and that is the limit that acts.
constexpr int ColumnWidth = -1;

// What a field's value is held in: the kind of member a record type binds to it.
enum class CDBFieldKind {
    Text,
    Flag,
    Number,
    Bytes,
    Computed, // no member: worked out from the record whenever the row is written
};

// A field's own test of its value, for rules with sentences of their own: true, or false with
// the sentence for people. label and limit are the field's.
using CDBTextTest = bool (*)(const QString &value, const QString &label, int limit, QString &error);
using CDBNumberTest = bool (*)(int value, QString &error);
using CDBTextsTest = bool (*)(const QStringList &values, QString &error);

// What one field of a record is, apart from the member that holds it: its JSON key, its
// column, what it takes part in and the check of its value.
struct CDBFieldData
{
    QString Key;    // JSON key; empty when not in JSON
    QString Column; // column; empty when not stored
    unsigned Use = 0;
    CDBFieldKind Kind = CDBFieldKind::Text;
    bool FlagWhenNull = false;
    QString RowValue; // with FixedOnRow
    CDBFieldCheck Check = CDBFieldCheck::None;
    QString Label;
    int Limit = 0;
    CDBTextTest TextTest = nullptr;
    CDBNumberTest NumberTest = nullptr;
    CDBTextsTest TextsTest = nullptr;
    // The sentence that refuses a JSON value of the wrong kind in place of the generic one;
    // for a map of texts, %1 in it is the member's name.
    QString KindRefusal;
    // With Needed: the sentence that refuses an empty value; empty for the refusal of the
    // field's own check.
    QString Missing;

    bool Has(unsigned use) const { return (Use & use) == use; }
    // Whether an add is refused without a value for it: declared Needed or needed by the
    // type's rule, or by a check that refuses an empty value; never a key the server makes
    // when it is left out.
    bool NeededByAdd() const
    {
        if (Has(DBFieldUse::ServerMade))
            return false;
        return Has(DBFieldUse::Needed) || Has(DBFieldUse::RuleNeeds) || Check == CDBFieldCheck::Name
               || Check == CDBFieldCheck::Required;
    }
};

// The declarations that take uses away from a field or give it a check, for a field with
// its member (CDBField) and without (CDBFieldSpec) alike. Each returns a changed copy.
template <typename Self>
struct CDBFieldModifiers
{
    // The primary key: read from JSON, written on insert, named in the WHERE of an update.
    Self PrimaryKey() const { return With(DBFieldUse::Key, DBFieldUse::Update); }
    // Written on insert only (owner, date added): a change never moves or redates the row.
    Self InsertOnly() const { return With(0, DBFieldUse::Update); }
    // A record is refused without it: an empty value is refused with sentence (with the
    // refusal of the field's own check when sentence is empty), before that check.
    Self Needed(const QString &sentence = QString()) const
    {
        Self field = With(DBFieldUse::Needed, 0);
        field.Missing = sentence;
        return field;
    }
    // Needed by the record type's own rule, which refuses an add without a value with its own
    // sentence (in its own order); the field table runs no check for it.
    Self NeededByRule() const { return With(DBFieldUse::RuleNeeds, 0); }
    // A key that an add may leave out: the server then makes one (MakeEmptyKeys).
    Self MadeByServerIfEmpty() const { return With(DBFieldUse::ServerMade, 0); }
    // Set by the server: an add drops the value sent once the record passed its checks, and a
    // change never writes it (the status of an order, the date a record was added).
    Self SetByServer() const { return With(DBFieldUse::ServerSets, DBFieldUse::Update); }
    // Left out of the update statement, but not fixed: the record type's rule after a change
    // sets it, and may refuse the new value (an assembly's quantity, while it is planned).
    Self UpdatedByRule() const { return With(DBFieldUse::RuleUpdate, DBFieldUse::Update); }
    // Kept by other code: written to JSON and read from the row, inserted as '', never
    // read from JSON nor updated.
    Self KeptElsewhere() const
    {
        return With(DBFieldUse::InsertBlank, DBFieldUse::JsonIn | DBFieldUse::Insert | DBFieldUse::Update);
    }
    // Not stored: every row read holds value (the single owner collection of a type).
    Self ReadsAs(const QString &value) const
    {
        Self field = With(DBFieldUse::FixedOnRow, 0);
        field.RowValue = value;
        return field;
    }
    // Stored, but read only by reads that ask for the whole row (a picture's or file's content).
    Self OnlyOnRequest() const { return With(DBFieldUse::OnRequest, DBFieldUse::Select); }
    Self Trimmed() const { return With(DBFieldUse::Trim, 0); }
    // A command's key as its route always read it: a value of another type reads as the
    // empty text (false for a flag, '' for an element of a list), and the text is taken as it
    // comes.
    Self Loosely() const { return With(DBFieldUse::Loose, 0); }
    // A list of texts that keeps each once, in the order given, and drops the empty ones (the
    // keys of records a command names).
    Self Distinct() const { return With(DBFieldUse::Distinct, 0); }
    // A command's text that may come as a JSON number too (a count typed either way): 3 reads
    // "3"; any other value that is no text reads as the empty text.
    Self TakingNumbers() const { return With(DBFieldUse::NumberText, 0); }
    // Read from JSON as well (a whole number that a body brings).
    Self ReadFromJson() const { return With(DBFieldUse::JsonIn, 0); }
    // A value of the wrong kind is refused with this sentence. A text field then refuses any
    // value but a text, null included; a list refuses anything but a list.
    Self Refusing(const QString &sentence) const
    {
        Self field = Copy();
        field.KindRefusal = sentence;
        return field;
    }
    Self TrimmedAlways() const { return With(DBFieldUse::Trim | DBFieldUse::TrimBound, 0); }
    Self Without(unsigned use) const { return With(0, use); }
    Self NullMeans(bool value) const
    {
        Self field = Copy();
        field.FlagWhenNull = value;
        return field;
    }
    Self Name(const QString &label, int limit) const { return Checked(CDBFieldCheck::Name, label, limit); }
    Self Required(const QString &label, int limit = 0) const { return Checked(CDBFieldCheck::Required, label, limit); }
    Self MaxLength(const QString &label, int limit) const { return Checked(CDBFieldCheck::MaxLength, label, limit); }
    Self Amount(const QString &label) const { return Checked(CDBFieldCheck::Amount, label, 0); }
    Self TestedBy(CDBTextTest test, const QString &label = QString(), int limit = 0) const
    {
        Self field = Checked(CDBFieldCheck::Custom, label, limit);
        field.TextTest = test;
        return field;
    }
    Self TestedBy(CDBNumberTest test, const QString &label = QString()) const
    {
        Self field = Checked(CDBFieldCheck::Custom, label, 0);
        field.NumberTest = test;
        return field;
    }
    Self TestedBy(CDBTextsTest test, const QString &label = QString()) const
    {
        Self field = Checked(CDBFieldCheck::Custom, label, 0);
        field.TextsTest = test;
        return field;
    }
    // A check of the field's own whose test the record type gives (CDBFieldTable::Testing).
    Self TestedAbove(const QString &label) const { return Checked(CDBFieldCheck::Custom, label, 0); }

protected:
    Self Copy() const { return static_cast<const Self &>(*this); }
    Self With(unsigned add, unsigned remove) const
    {
        Self field = Copy();
        field.Use = (field.Use | add) & ~remove;
        return field;
    }
    Self Checked(CDBFieldCheck check, const QString &label, int limit) const
    {
        Self field = Copy();
        field.Check = check;
        field.Label = label;
        field.Limit = limit;
        return field;
    }
};

// One field as a table's description declares it; the record type binds its member to it
// by column (by JSON key for a field without one).
struct CDBFieldSpec : CDBFieldData, CDBFieldModifiers<CDBFieldSpec>
{
    // The column, or for a field without one its JSON key.
    const QString &BoundName() const { return Column.isEmpty() ? Key : Column; }
};

// A text field (FieldText), a true/false field stored as 1 or 0 whose NULL reads as whenNull
// (FieldFlag), a whole number written to JSON and read from it only when declared so (FieldNumber), a column
// of bytes never in JSON (FieldBytes), a column worked out from the other fields whenever the
// row is written (FieldComputed), and a column written on insert as '' and never read
// (FieldBlank). An empty column makes a field JSON only, an empty key column only.
CDBFieldSpec FieldText(const QString &key, const QString &column);
CDBFieldSpec FieldFlag(const QString &key, const QString &column, bool whenNull);
CDBFieldSpec FieldNumber(const QString &key, const QString &column);
CDBFieldSpec FieldBytes(const QString &column);
CDBFieldSpec FieldComputed(const QString &column);
CDBFieldSpec FieldBlank(const QString &column);
