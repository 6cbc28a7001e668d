#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/db/tabledescription.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The kinds of an assembly's attributes, as VL_JobAttributes stores them in Kind.
namespace JobAttributeKind {
const QString Required = QStringLiteral("Required");
const QString Preferred = QStringLiteral("Preferred");
} // namespace JobAttributeKind

// One required or preferred attribute of an assembly (VL_JobAttributes). From is filled only
// in the entries collated for a job: the assemblies that ask for it.
struct CDBRecord_JobAttribute : CDBOwnedRecord<CDBRecord_JobAttribute>
{
    QString Name;
    QString Value;
    QString From;

    // Name and value trimmed when read from JSON and when written; "from" is never read.
    static CDBFieldTable<CDBRecord_JobAttribute> BindFields();
    // Owned by "assemblies" and "jobs" (a job's list is its assemblies' attributes,
    // collated), but only an assembly's own are written.
    bool Validate(QString &error) const;
    bool ValidateValues(QString &error) const;
};

// The attributes of one kind: K 1 the required, K 0 the preferred ones.
template <int K>
struct CDBRecord_JobAttributeOf : CDBRecordOfLayout<CDBRecord_JobAttributeOf<K>, CDBRecord_JobAttribute>
{
    static QString KindText() { return K == 1 ? JobAttributeKind::Required : JobAttributeKind::Preferred; }
};

struct CDBTable_JobAttributes : CDBTableOf<CDBRecord_JobAttribute>
{ };

// The data access of both kinds, given the kind word (a fixed text of this code). Results 0
// done or found, 1 not found (a row of the other kind is not found), 2 already there (an ID
// of either kind), 3 database error (error set).
class CDBAccess_JobAttributes
{
public:
    using Record = CDBRecord_JobAttribute;

    static CDatabaseTableTemplate TableTemplate();
    static int Exists(IDatabaseConnection &db, const QString &kind, const QString &id, QString &error);
    static int Get(IDatabaseConnection &db, const QString &kind, const QString &id, Record &out, QString &error);
    // The assembly's attribute of that name (trimmed, without regard to case) of either kind,
    // the first the database returns, with its kind.
    static int GetByName(IDatabaseConnection &db, const QString &assemblyId, const QString &name, Record &out,
                         QString &kind, QString &error);
    static int ListByAssembly(IDatabaseConnection &db, const QString &kind, const QString &assemblyId,
                              QList<Record> &out, QString &error);
    // ListByAssembly of every assembly of the job in one statement: each assembly's rows (those
    // with none are absent) in the same order.
    static int ListByJob(IDatabaseConnection &db, const QString &kind, const QString &jobId,
                         QHash<QString, QList<Record>> &byAssembly, QString &error);
    static int Insert(IDatabaseConnection &db, const QString &kind, const Record &record, QString &error);
    // Name and value; never the assembly, the kind or the date added.
    static int Update(IDatabaseConnection &db, const QString &kind, const Record &record, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &kind, const QString &id, QString &error);
    // Both kinds; Done also when there were none.
    static int DeleteByAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &error);
    // The same for many assemblies in one statement.
    static int DeleteByAssemblies(IDatabaseConnection &db, const QStringList &assemblyIds, QString &error);
    // The assembly's rows of one kind; Done also when there were none.
    static int DeleteByAssembly(IDatabaseConnection &db, const QString &kind, const QString &assemblyId,
                                QString &error);
};

// The access of one kind, in the shape of the owned record types.
template <int K>
class CDBAccess_JobAttributesOf
{
public:
    using Record = CDBRecord_JobAttributeOf<K>;
    using Described = CDBTable_JobAttributes;
    using Any = CDBAccess_JobAttributes;

    static CDatabaseTableTemplate TableTemplate() { return Any::TableTemplate(); }
    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        CDBRecord_JobAttribute read;
        const int found = Any::Get(db, Record::KindText(), id, read, error);
        if (found == DBResult::Done)
            out = Record::Of(read);
        return found;
    }
    // An assembly's rows of the kind; a job (or any other owner table) has none of its own.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error)
    {
        out.clear();
        if (ownerTable != TableKey::Assemblies)
            return DBResult::Done;
        QList<CDBRecord_JobAttribute> rows;
        const int listed = Any::ListByAssembly(db, Record::KindText(), ownerId, rows, error);
        for (const CDBRecord_JobAttribute &row : rows)
            out.append(Record::Of(row));
        return listed;
    }
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error)
    {
        return Any::Insert(db, Record::KindText(), record, error);
    }
    static int Update(IDatabaseConnection &db, const Record &record, QString &error)
    {
        return Any::Update(db, Record::KindText(), record, error);
    }
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error)
    {
        return Any::Delete(db, Record::KindText(), id, error);
    }
    // As every owned access: an owner's rows of the kind go; a job (or any other owner table)
    // has none of its own.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
    {
        if (ownerTable != TableKey::Assemblies)
            return DBResult::Done;
        return Any::DeleteByAssembly(db, Record::KindText(), ownerId, error);
    }
};

// One assembly of a job: its ID and its label (its name, or its ID when it has none).
struct CAssemblyLabel
{
    QString id;
    QString label;
};

// The assemblies of the job in name order.
bool AssembliesOfJob(IDatabaseConnection &db, const QString &jobId, QList<CAssemblyLabel> &out, QString &error);

// What an assembly or a job asks of the machine that builds it. For "assemblies" the
// assembly's own rows of each kind; for any other owner table the owner is a job, and the
// rows of its assemblies are collated: one entry per name and value (values compared
// trimmed and case-blind, spelled as first met), "from" naming the assemblies that ask it,
// the assemblies that ask the name alone joining a single value or standing as an entry with
// no value. Kinds are collated apart.
bool CollatedJobAttributes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_JobAttribute> &required, QList<CDBRecord_JobAttribute> &preferred,
                           QString &error);
