#pragma once

#include "server/db/fieldspec.h"
#include "server/db/tables.h"
#include "server/db/tabletemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

// The keys (their collections' JSON keys) of the tables whose records rows of other tables
// name by key and table, as the owner of machine time, waste, attributes and requirements, or
// of what is reserved: one spelling each, for the descriptions below and every reader of those
// rows. A key is compared exactly.
namespace TableKey {
inline constexpr QLatin1String Assemblies("assemblies");
inline constexpr QLatin1String AssemblyTemplates("assemblyTemplates");
inline constexpr QLatin1String Jobs("jobs");
} // namespace TableKey

// What becomes of the rows that name a record when that record is deleted with its
// dependants. Every reference says which; the deletion's steps follow the references that
// change rows, and a test holds the two together.
enum class CDBOnDelete {
    Delete,      // the rows go with the record
    DeleteOpen,  // the rows go, but those of finished work (a shipped, received or closed order,
                 // a built assembly) stay and keep naming it, as the record of what was done
    Detach,      // the rows stay, with the column emptied
    ChooseAgain, // the rows stay, with the column chosen again from what is left (a part's main
                 // supplier among its remaining suppliers)
    Keep,        // the rows stay as they are, naming a record that is gone: what was made,
                 // shipped or returned keeps its history
};

// One column of a table that holds the key of a record of a collection (its JSON key).
struct CDBReference
{
    QString Column;
    QString Collection;
    // The record routes look the record up before a write that sets the column; off where the
    // type's own rule does it (with more to do than the look-up).
    bool CheckedOnWrite = true;
    // Every description states it; a reference that forgot would ask the deletion for a step.
    CDBOnDelete OnDelete = CDBOnDelete::Delete;
    // A row may let go of the record it names: the column then holds '' (no record). Whether a
    // deletion of the record does so is OnDelete's to say.
    bool Detachable = false;
    // The table the collection's records are kept in, where code below the collections
    // registry reads the record the column names; empty elsewhere.
    QString Table = {};
};

// The owner of an owned record type: the collections (JSON keys) it may belong to and how the
// row names its owner. With an OwnerTable column the row stores both the collection and the
// owner's ID; without one the type has a single owner collection and stores only the owner's
// ID (in IdColumn).
struct CDBOwnerColumns
{
    QStringList Tables;  // compared exactly
    QString TableColumn; // empty: the single collection Tables.first()
    QString IdColumn;
    QString Refusal; // the message for a record of another collection

    bool Accepts(const QString &ownerTable) const { return Tables.contains(ownerTable); }
    bool Single() const { return TableColumn.isEmpty(); }
    bool Owned() const { return !Tables.isEmpty(); }
};

// A collection whose records are shown with the icon of a picture: by their own pictures or,
// through a reference of their table, by those of the record it names.
struct CDBIconOwner
{
    QString Collection;
    QString Table = {};        // with Through: the collection's table
    CDBReference Through = {}; // empty: the records' own pictures

    bool Own() const { return Through.Column.isEmpty(); }
};

// Everything the server knows of one table, declared once: its columns with their types,
// sizes and key (the schema's template), the order its lists come in, the columns a search
// looks its words up in (with those of a related searched table), the records its columns
// name and, for an owned table, its owner. The schema build, the search indexes, the data
// access, the collections registry and the reference checks all read it.
struct CDBTableDescription
{
    CDatabaseTableTemplate Table;
    QString ListOrder;         // ORDER BY text of its lists; empty for a table without one
    QStringList SearchColumns; // empty: not searched
    QList<CDatabaseRelatedSearchColumn> Related = {};
    // The search index keeps the list order beside each row; off where matches also come
    // through a related table's index, so a page sorts its matches itself.
    bool IndexKeepsOrder = true;
    QList<CDBReference> References = {};
    CDBOwnerColumns Owner = {};
    // The JSON side of the columns, in the order records read and write them (a field without
    // a column is in JSON only): empty for a table whose rows no record type reads by its
    // description.
    QList<CDBFieldSpec> Fields = {};
    // Of the pictures' table: the collections shown with their icons.
    QList<CDBIconOwner> IconOwners = {};

    const QString &Name() const { return Table.Name; }
    // The key column: the column of key position 0.
    QString KeyColumn() const;
    // The columns a search passes: the searched ones, then each related column's expression.
    QStringList SearchedExpressions() const;
    // The reference of that column, or null.
    const CDBReference *FindReference(const QString &column) const;
    // The statement by which the rows that name a record (its ID the one bound value) let go
    // of it, through a Detachable reference's column; any other column is a fault of the code
    // and stops the program.
    QString DetachStatement(const QString &column) const;
    // The collections IconOwners names, in their order.
    QStringList IconCollections() const;
};

// A record type kept in several tables of one layout, one per owner collection (the
// attributes of parts and of products): its tables, and the owner they make together, which
// accepts the collections of all of them (in the tables' order) and speaks with the first
// one's ID column and sentence.
struct CDBTableUnion
{
    QString Name;
    QStringList Tables;
    CDBOwnerColumns Owner;

    // The table of the union that the owner collection's records are kept in, or null.
    const CDBTableDescription *TableOf(const QString &ownerTable) const;
};

// Every table the schema declares, the legacy attribute table included, each once.
const QList<CDBTableDescription> &TableDescriptions();
// The description of the table of that exact name, or null.
const CDBTableDescription *FindTableDescription(const QString &table);
// The description of a table the code names; a name that none has is a fault of the code
// and stops the program.
const CDBTableDescription &DescribedTable(const QString &table);
// The union of tables of that name ("attributes"); as DescribedTable, a name that none has
// stops the program.
const CDBTableUnion &DescribedUnion(const QString &name);
