#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class IDatabaseConnection;

// What deleting one of the main records would also delete, release, detach or leave without a
// reference: one complete English sentence per kind of row it touches, in the order of the
// steps below; empty when it touches nothing else.
using DeleteConsequences = QStringList;

// "1 picture", "2 pictures", "0 pictures": the count in decimal and the singular word for
// exactly 1, else the plural.
QString FormatCount(int count, const QString &singular, const QString &plural);

// "A, B, C, D, E" and, past five names, "and N more" as one more item.
QString NameList(const QStringList &names);

// What one step's statement found: a number of rows and, for a name list, their names.
struct CDeleteCount
{
    int Rows = 0;
    QStringList Names;
};

// What one step's counting found for each of many IDs (an ID without an entry: none).
using CDeleteCounts = QHash<QString, CDeleteCount>;

// The column of a described table by which the rows a step counts name the deleted record:
// a reference of the table's description, or its owner columns (Column is then the owner's ID
// column).
struct CDeleteStepReference
{
    QString Table;
    QString Column;
};

// How the values of a step's statement are bound.
enum class CDeleteBind {
    Id,            // the ID
    OwnerKeyAndId, // the owner key, then the ID
    IdTwice,       // the ID twice
};

// How a step's sentence is filled from its count.
enum class CDeleteFill {
    Count,          // %1 the count with its word
    CountAndWord,   // %1 the count with its word, %2 the step's word
    CountAndItThem, // %2 "it" or "them" by the count
    CountAndIsAre,  // %2 "is" or "are" by the count
    CountAndNames,  // %2 the name list
    NoNumber,       // the text as it stands
};

// One step of the list: which owner keys it applies to (compared exactly), the statement or
// operation that counts, the turn at which it counts and the sentence it adds when the count
// is above 0.
struct CDeleteStep
{
    int Number = 0;
    QStringList Owners;
    // The statement: CountRowsWhere(Table, Condition, the bound values, then Words)...
    QString Table;
    QString Condition;
    CDeleteBind Bind = CDeleteBind::Id;
    QVariantList Words;
    // ...or, when set, an operation of the subsystem that keeps the rows: false with the error.
    std::function<bool(IDatabaseConnection &db, const QString &ownerKey, const QString &id, CDeleteCount &count,
                       QString &error)>
        Operation;
    // The same operation for many IDs at once, one statement for all of them; unset: Operation
    // runs once for each ID.
    std::function<bool(IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids, CDeleteCounts &counts,
                       QString &error)>
        OperationForIds;
    // The step at whose turn the count runs, before that step's sentence (0: its own): the
    // statements of a block run first where the block says so.
    int CountedAt = 0;
    QString Text; // the sentence, with %1 (and %2)
    QString Singular;
    QString Plural;
    CDeleteFill Fill = CDeleteFill::Count;
    QString Word; // CountAndWord only
    CDeleteStepReference Reference;
    // The rows the sentence stands for beside those it counts, as the delete takes them with
    // those (the lines of a shipment with the shipment, a product's stock history with its lots).
    QList<CDeleteStepReference> Also;

    bool AppliesTo(const QString &ownerKey) const { return Owners.contains(ownerKey); }
    int Turn() const { return CountedAt ? CountedAt : Number; }
    // The sentence for that count (none for 0).
    QString Sentence(const CDeleteCount &count) const;
};

// The 61 steps, in the order of their sentences.
const QList<CDeleteStep> &DeleteSteps();

// The consequences of deleting the record of that owner key (its collection's JSON key, as
// owned rows store it in OwnerTable) and ID. lines is emptied first. False with the database's
// text as soon as one statement fails; the sentences of the steps before it stay in lines, and
// callers use none of them. An owner key no step knows, or an ID no row names, gives true and
// no sentence. Reads only; opens no transaction.
bool ListDeleteConsequences(IDatabaseConnection &db, const QString &ownerKey, const QString &id,
                            DeleteConsequences &lines, QString &error);

// The consequences of deleting each of ids: the sentences ListDeleteConsequences gives for
// each, in the order of ids, counted a step at a time for all of them (one statement per step,
// not one per step and ID). False with the database's text as soon as one statement fails;
// lines is then incomplete. Reads only; opens no transaction.
bool ListDeleteConsequencesOfIds(IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids,
                                 QList<DeleteConsequences> &lines, QString &error);

// The consequences of deleting each of keys, in order, as the consequences and delete-several
// routes answer them: answer gets "records" ([{"key", "consequences"}], one per key) and "any"
// (whether one has a sentence). False, with answer untouched, as soon as one look-up fails.
bool consequencesOfKeys(IDatabaseConnection &db, const QString &jsonKey, const QStringList &keys, QJsonObject &answer,
                        QString &error);
