#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One free attribute of a part (VL_PartAttributes) or a product (VL_ProductAttributes).
// OwnerTable is the owner's collection key and says which table holds the row; it is no
// column. An empty GroupID means no group.
struct CDBRecord_Attribute : CDBOwnedRecord<CDBRecord_Attribute>
{
    QString GroupID;
    QString Name;
    QString Value;
    QString Description;

    // The fields as the part attributes' table holds them; the product attributes' table
    // differs only in its name and its owner column.
    static const CDBFieldTable<CDBRecord_Attribute> &Fields();
    // "parts", "products" (compared exactly), for the checks; each table has one of them.
    static const CDBOwnerColumns &Owner();

    // For a new attribute: ID, owner table and owner, then ValidateValues.
    bool Validate(QString &error) const;
    // The fields a change may set.
    bool ValidateValues(QString &error) const;
    static CDBRecord_Attribute ReadRow(const CDBQueryResult &result, int row, const QString &ownerTable);
};

// Where the attributes of one owner kind live. Every name is a fixed text of this code.
struct CDBAttributeTables
{
    QString AttributeTable;
    QString OwnerColumn;
    QString GroupTable;
};

// The collection key of the owner's group kind ("partAttributeGroups" for "parts",
// "productAttributeGroups" for "products"), empty for any other text.
QString AttributeGroupKeyFor(const QString &ownerTable);

// One of the two attribute tables, each with a single owner collection.
struct CDBTable_PartAttributes : CDBDescribedTable<CDBTable_PartAttributes>
{
    using Record = CDBRecord_Attribute;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
    static const CDBOwnerColumns &Owner();
    static Record ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

struct CDBTable_ProductAttributes : CDBDescribedTable<CDBTable_ProductAttributes>
{
    using Record = CDBRecord_Attribute;
    static const CDBFieldTable<Record> &Fields();
    static const CDBOwnerColumns &Owner();
    static Record ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

// The data access of both attribute tables. An attribute is found by its ID alone (IDs are
// unique across both tables); where it is found says whose it is. Results 0 done or found,
// 1 not found, 2 already there, 3 database error (error set).
class CDBAccess_Attributes
{
public:
    // None for an owner table without attributes (compared exactly).
    static std::optional<CDBAttributeTables> TablesFor(const QString &ownerTable);

    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_Attribute &out, QString &error);
    // Empty list for an owner table without attributes.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_Attribute> &out, QString &error);
    // 2 when either table has the ID; 3 for an owner table without attributes.
    static int Insert(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error);
    // Writes name, value, description and group into the table of the stored attribute.
    static int Update(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // Steps of deleting an owner or a group, inside the caller's transaction.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    // The same for many owners of one collection in one statement.
    static int DeleteByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QString &error);
    static int ClearGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId, QString &error);
    // The names in use (of one group, or of all when groupId is empty), trimmed, one written
    // form per name without regard to case, sorted case-blind and then exactly.
    static int DistinctNames(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                             QStringList &names, QString &error);
    // Gives the part the attribute names that the other parts of its category have, with
    // empty values. Opens no transaction: a failure leaves the ones added so far.
    static int AddCategoryAttributes(IDatabaseConnection &db, const QString &partId, const QString &categoryId,
                                     const QString &dateAdded, int &count, QString &error);
    static int NoAttributesError(const QString &ownerTable, QString &error);
};
