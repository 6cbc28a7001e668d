#pragma once

#include "server/catalogue/namedentry.h"
#include "server/db/recordaccess.h"

#include <QList>
#include <QString>

// The three kinds of attribute group share one layout and one behaviour; each kind is its
// own record type and names the table it lives in.
struct CDBRecord_PartAttributeGroup : CDBRecordOfLayout<CDBRecord_PartAttributeGroup, CDBNamedEntry>
{
    static inline const QString Table = QStringLiteral("VL_PartAttributeGroups");
};

struct CDBRecord_ProductAttributeGroup : CDBRecordOfLayout<CDBRecord_ProductAttributeGroup, CDBNamedEntry>
{
    static inline const QString Table = QStringLiteral("VL_ProductAttributeGroups");
};

struct CDBRecord_MachineAttributeGroup : CDBRecordOfLayout<CDBRecord_MachineAttributeGroup, CDBNamedEntry>
{
    static inline const QString Table = QStringLiteral("VL_MachineAttributeGroups");
};

// The data access of any attribute-group table, given by name as the argument after the
// connection. The table is always one of the fixed names above, never request input.
// Order "LOWER(Name), Name, ID"; searched columns ID, Name, Description. Group names need not
// be unique.
class CDBAccess_AttributeGroups
{
public:
    static int Get(IDatabaseConnection &db, const QString &table, const QString &id, CDBNamedEntry &out,
                   QString &error);
    static int List(IDatabaseConnection &db, const QString &table, QList<CDBNamedEntry> &out, QString &error,
                    int limit);
    static int Search(IDatabaseConnection &db, const QString &table, const QString &search, int limit,
                      QList<CDBNamedEntry> &out, int &total, QString &error);
    static int Insert(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record, QString &error);
    // Changes the name and description only.
    static int Update(IDatabaseConnection &db, const QString &table, const CDBNamedEntry &record, QString &error);
    // Removes the group row alone; the attributes that name it are the deletion cascade's.
    static int Delete(IDatabaseConnection &db, const QString &table, const QString &id, QString &error);
};

// The table of one attribute-group kind (R::Table) for the shared record access.
template <typename R>
struct CDBTable_AttributeGroups : CDBDescribedTable<CDBTable_AttributeGroups<R>>
{
    using Record = R;
    static const CDBFieldTable<CDBNamedEntry> &Fields()
    {
        static const CDBFieldTable<CDBNamedEntry> table = CDBNamedEntry::Fields().ForTable(R::Table);
        return table;
    }
};

// The attribute-group access bound to the table of one kind (R::Table), in the shape of
// every other record access.
template <typename R>
class CDBAccess_AttributeGroupsOf : public CDBRecordAccess<CDBTable_AttributeGroups<R>>
{ };
