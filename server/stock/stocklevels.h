#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

struct CRowChange;

class IDatabaseConnection;

// One row of the make list: a product, or one variant of it, that has a stock level.
struct MakeListRow
{
    QString ProductID;
    QString VariantID;   // empty in a product row
    QString ProductName; // empty when a variant's product is missing
    QString Variant;     // the variant's attributes text; empty in a product row
    int Level = 0;
    int InStock = 0;
    int Free = 0;
    int Below = 0; // Level - Free, not below 0
    int BeingMade = 0;
    int OnOrder = 0;
    int ToMake = 0; // Below - OnOrder - BeingMade, not below 0
    int CanMake = 0;
    // The parts short for making ToMake pieces, or "it is made of no parts".
    QString ShortOf;
    // False when the product takes more of a part than can be counted: then what the parts
    // make is not known, and CanMake, what is available to sell and ShortOf are empty.
    bool PartsCounted = true;
    QString TemplateID;
    QString TemplateName;

    // The product's name (its ID when it has none), with ", variant" for a variant row.
    QString DisplayName() const;
    QJsonObject ToJson() const;
};

// Every product and variant with a stock level, those below it first, then by name. A
// product row counts all its variants; a variant row only its own. False with the error
// text on a database failure (rows are then of no use).
bool BuildMakeList(IDatabaseConnection &db, QList<MakeListRow> &rows, QString &error);
// Every table the make list reads.
const QStringList &MakeListTables();

// The make list in two steps: what it reads of the catalogue (the products and variants,
// every bill of parts of a product with a stock level and the names of their parts), which
// reads only MakeListStructureTables() and so can be kept through stock movements, then the
// list from it and the stock as it is now. Null with the error text on a database failure.
struct CMakeListStructure;
std::shared_ptr<const CMakeListStructure> ReadMakeListStructure(IDatabaseConnection &db, QString &error);
// A copy of a structure brought up to date with a change of the parts' names (a part renamed,
// given another key, added or removed: PartNamesVersion), the names of partIds read again: a
// part of its bills that is missing is named by its ID. Null with the error text on a database
// failure.
std::shared_ptr<const CMakeListStructure> RenamedInMakeListStructure(IDatabaseConnection &db,
                                                                     const CMakeListStructure &kept,
                                                                     const QStringList &partIds, QString &error);
// About the memory it holds.
qsizetype MakeListStructureBytes(const CMakeListStructure &structure);
const QStringList &MakeListStructureTables();
// The list's widest read, the free stock of the lots of every part the structure's bills take,
// on its own: it reads only MakeListPartStockTables(), so it is kept through changes of the
// parts' names and of all the list reads besides. Null with the error text on a database
// failure.
struct CMakeListPartStock;
std::shared_ptr<const CMakeListPartStock> ReadMakeListPartStock(IDatabaseConnection &db,
                                                                const CMakeListStructure &structure, QString &error);
// A copy of a part stock brought up to date with the changes of some lots, one at a time, in the
// order made (PartStockVersion's columns: InventoryID, PartID, Quantity and Reserved). Null with
// the error text on a database failure.
std::shared_ptr<const CMakeListPartStock> LotsChangedInMakeListPartStock(IDatabaseConnection &db,
                                                                         const CMakeListPartStock &kept,
                                                                         const QList<CRowChange> &changes,
                                                                         QString &error);
qsizetype MakeListPartStockBytes(const CMakeListPartStock &stock);
const QStringList &MakeListPartStockTables();
bool BuildMakeList(IDatabaseConnection &db, const CMakeListStructure &structure, const CMakeListPartStock &partStock,
                   QList<MakeListRow> &rows, QString &error);

QString MakeListSummaryText(const QList<MakeListRow> &rows);

// The make list's answer as the route gives it: the one kept for the present versions of what
// it reads, else worked out and kept. The server's start calls it before it takes requests, so
// that the first list after a restart is not the one that reads the catalogue and the stock
// (hundreds of ms at a million parts). False with the database's error text.
bool MakeListAnswer(IDatabaseConnection &db, QByteArray &answer, QString &error);
