#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/pagedsearch.h"
#include "server/db/queryresult.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <limits>
#include <type_traits>
#include <utility>

// A record type that shares the fields, JSON form and checks of Base but is a type of its
// own (a supplier is laid out as a customer; the attribute-group kinds as one group row), so
// that templates and overloads can tell them apart.
template <typename Self, typename Base>
struct CDBRecordOfLayout : Base
{
    static Self Of(const Base &base)
    {
        Self record;
        static_cast<Base &>(record) = base;
        return record;
    }
    static bool FromJson(const QJsonObject &json, Self &out, QString &error)
    {
        Base read;
        if (!Base::FromJson(json, read, error))
            return false;
        out = Of(read);
        return true;
    }
    static Self ReadRow(const CDBQueryResult &result, int row) { return Of(Base::ReadRow(result, row)); }
};

// The steps that the data access of every record with a caller-chosen ID shares.
namespace DBAccess {

template <typename R>
int GetRecord(IDatabaseConnection &db, const QString &sql, const QString &id, R &out, QString &error)
{
    return db.Exec(sql, {BindText(id)}).ReadFirst(out, &R::ReadRow, error);
}

// Reads the whole statement and converts the first limit rows (negative counts as 0).
template <typename R>
int ListRecords(IDatabaseConnection &db, const QString &sql, QList<R> &out, QString &error, int limit)
{
    return db.Exec(sql).ReadAll(out, limit, &R::ReadRow, error);
}

template <typename R>
int SearchRecordPage(IDatabaseConnection &db, const QString &columns, const QString &table,
                     const QStringList &searchColumns, const QString &orderBy, const QString &search, int limit,
                     QList<R> &out, int &total, QString &error)
{
    out.clear();
    CDBQueryResult page;
    if (!SearchRecords(db, columns, table, searchColumns, orderBy, search, limit, page, total, error))
        return DBResult::Error;
    return page.ReadAll(out, ClampPageSize(limit), &R::ReadRow, error);
}

// Runs an insert after the read of its ID: a found row gives Exists and writes nothing, a
// failed read passes its Error on.
inline int InsertWhenAbsent(int found, IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                            QString &error)
{
    if (found == DBResult::Done)
        return DBResult::Exists;
    if (found != DBResult::NotFound)
        return found;
    return ExecStatement(db, sql, values, error);
}

// Runs an update or delete after the read of its ID: NotFound and Error pass on and nothing
// is written.
inline int WriteWhenPresent(int found, IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                            QString &error)
{
    if (found != DBResult::Done)
        return found;
    return ExecStatement(db, sql, values, error);
}

// Runs read(marks, values) for the distinct IDs in batches: marks is "?, ?, ..." for an
// "IN (%1)" and values the batch's IDs bound in that order. Batches keep each statement
// within what every database accepts, and small: Qt hands SQLite its "?" as named values,
// whose look-up grows with the square of their number. Stops at the first read that returns
// false.
template <typename Read>
bool ForIdBatches(const QStringList &ids, Read read)
{
    constexpr qsizetype Batch = 100;
    QStringList distinct = ids;
    distinct.removeDuplicates();
    for (qsizetype from = 0; from < distinct.size(); from += Batch) {
        QStringList marks;
        QVariantList values;
        for (const QString &id : distinct.mid(from, Batch)) {
            marks.append(QStringLiteral("?"));
            values.append(BindText(id));
        }
        if (!read(marks.join(QStringLiteral(", ")), values))
            return false;
    }
    return true;
}

// A look-up as the owner checks of pictures, files and attributes answer it: Done, NotFound,
// or Error for anything else.
inline int OwnerLookUpResult(int found)
{
    return found == DBResult::Done || found == DBResult::NotFound ? found : int(DBResult::Error);
}

// Whether the record of a main table that an owned record names exists: Done, NotFound or
// Error as above.
template <typename Access>
int OwnerExists(IDatabaseConnection &db, const QString &id, QString &error)
{
    typename Access::Record record;
    return OwnerLookUpResult(Access::Get(db, id, record, error));
}

template <typename Table, typename = void>
struct HasOwnRowReader : std::false_type
{ };
template <typename Table>
struct HasOwnRowReader<Table, std::void_t<decltype(Table::ReadRow(std::declval<const CDBQueryResult &>(), 0))>>
    : std::true_type
{ };

// How the rows of Table become records: by the table's own ReadRow where it declares one
// (one record type kept in several tables), else by the record's.
template <typename Table>
auto RowReader()
{
    return [](const CDBQueryResult &result, int row) {
        if constexpr (HasOwnRowReader<Table>::value)
            return Table::ReadRow(result, row);
        else
            return Table::Record::ReadRow(result, row);
    };
}

} // namespace DBAccess

// Get, Insert, Update and Delete by the key of the record table described by Table: the
// record type and its field table (Fields()). Every operation takes the connection first and
// an error text last and answers a DBResult.
template <typename Table>
class CDBKeyedAccess
{
public:
    using Record = typename Table::Record;
    using Described = Table;

    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        const auto &fields = Table::Fields();
        return db
            .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(fields.Columns, fields.Table, fields.KeyColumn),
                  {BindText(id)})
            .ReadFirst(out, DBAccess::RowReader<Table>(), error);
    }

    // With the fields read only on request when whole (a picture's or file's content).
    static int Get(IDatabaseConnection &db, const QString &id, bool whole, Record &out, QString &error)
    {
        return whole ? GetWhole(db, id, out, error) : Get(db, id, out, error);
    }

    // With the fields read only on request.
    static int GetWhole(IDatabaseConnection &db, const QString &id, Record &out, QString &error)
    {
        const auto &fields = Table::Fields();
        return db
            .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(fields.WholeColumns, fields.Table, fields.KeyColumn),
                  {BindText(id)})
            .ReadFirst(
                out, [](const CDBQueryResult &result, int row) { return Table::Fields().ReadRow(result, row, true); },
                error);
    }

    // Exists when a record has the key already.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error)
    {
        const auto &fields = Table::Fields();
        Record existing;
        const int found = Get(db, fields.KeyOf(record), existing, error);
        return DBAccess::InsertWhenAbsent(found, db, fields.InsertSql, fields.InsertValues(record), error);
    }

    // Writes the updated fields only.
    static int Update(IDatabaseConnection &db, const Record &record, QString &error)
    {
        const auto &fields = Table::Fields();
        Record existing;
        const int found = Get(db, fields.KeyOf(record), existing, error);
        return DBAccess::WriteWhenPresent(found, db, fields.UpdateSql, fields.UpdateValues(record), error);
    }

    static int Delete(IDatabaseConnection &db, const QString &id, QString &error)
    {
        const auto &fields = Table::Fields();
        Record existing;
        const int found = Get(db, id, existing, error);
        return DBAccess::WriteWhenPresent(
            found, db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(fields.Table, fields.KeyColumn),
            {BindText(id)}, error);
    }

    // Delete for many IDs, in one statement: the table's statement triggers run once for all of
    // them, not once for each. gone gets those that were there (the others were not). Done or
    // Error; on an error the caller's transaction decides what is kept.
    static int DeleteMany(IDatabaseConnection &db, const QStringList &ids, QSet<QString> &gone, QString &error)
    {
        const auto &fields = Table::Fields();
        gone.clear();
        if (!ExecOverKeyTable(
                db,
                QStringLiteral("SELECT %2 FROM %1 WHERE %2 IN (SELECT Key FROM K)").arg(fields.Table, fields.KeyColumn),
                ids, {},
                [&gone](const QVariantList &row) {
                    gone.insert(row.value(0).toString());
                    return true;
                },
                error))
            return DBResult::Error;
        if (gone.isEmpty())
            return DBResult::Done;
        return WriteOverKeys(
                   db,
                   QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT Key FROM K)").arg(fields.Table, fields.KeyColumn),
                   QStringList(gone.cbegin(), gone.cend()), {}, error)
                   ? DBResult::Done
                   : DBResult::Error;
    }
};

// The description of the table that Table's field table names, looked up once.
template <typename Table>
const CDBTableDescription &DescriptionOf()
{
    static const CDBTableDescription &description = DescribedTable(Table::Fields().Table);
    return description;
}

// What a record table takes from its table's description: the order of its lists (and of an
// owner's list) and the searched columns with the related ones' expressions. Self declares
// Record and Fields(). Functions, not constants: a field table is built on first use, after
// the texts it is made of.
template <typename Self>
struct CDBDescribedTable
{
    static const CDBTableDescription &Description() { return DescriptionOf<Self>(); }
    static const QString &ListOrder() { return Description().ListOrder; }
    static const QStringList &SearchColumns()
    {
        static const QStringList columns = Description().SearchedExpressions();
        return columns;
    }
};

// A record table whose record type declares its fields (Fields()); the rest comes from the
// table's description.
template <typename R>
struct CDBTableOf : CDBDescribedTable<CDBTableOf<R>>
{
    using Record = R;
    static const CDBFieldTable<R> &Fields() { return R::Fields(); }
};

// The data access of one main record table, described by Table: the record type, its field
// table (Fields()), the list order and the searched columns (ListOrder(), SearchColumns()).
template <typename Table>
class CDBRecordAccess : public CDBKeyedAccess<Table>
{
public:
    using Record = typename Table::Record;

    static int List(IDatabaseConnection &db, QList<Record> &out, QString &error, int limit)
    {
        const auto &fields = Table::Fields();
        // The database stops at the limit: rows past it would be read only to be dropped.
        return DBAccess::ListRecords(db,
                                     db.LimitQuery(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                       .arg(fields.Columns, fields.Table, Table::ListOrder()),
                                                   qMax(limit, 0)),
                                     out, error, limit);
    }

    // At most ClampPageSize(limit) records; total counts every match.
    static int Search(IDatabaseConnection &db, const QString &search, int limit, QList<Record> &out, int &total,
                      QString &error)
    {
        const auto &fields = Table::Fields();
        return DBAccess::SearchRecordPage(db, fields.Columns, fields.Table, Table::SearchColumns(), Table::ListOrder(),
                                          search, limit, out, total, error);
    }
};

// The JSON key of the field stored in column, or an empty text.
template <typename R>
QString KeyOfColumn(const CDBFieldTable<R> &fields, const QString &column)
{
    const CDBField<R> *field = fields.FindColumn(column);
    return field ? field->Key : QString();
}

// The owner collection a record names: the field stored in the owner's table column, or for
// a type with a single collection the field every row reads as it.
template <typename R>
QString OwnerTableOf(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record)
{
    for (const CDBField<R> &field : fields.Fields) {
        if (field.Text && (owner.Single() ? field.Has(DBFieldUse::FixedOnRow) : field.Column == owner.TableColumn))
            return record.*field.Text;
    }
    return QString();
}

// The owner-collection check alone: the refusal when the record names one its type cannot
// belong to.
template <typename R>
bool CheckOwnerTable(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record, QString &error)
{
    if (owner.Accepts(OwnerTableOf(fields, owner, record)))
        return true;
    error = owner.Refusal;
    return false;
}

// The first checks of a new owned record: its ID (as the field table declares), then its
// owner collection.
template <typename R>
bool CheckIdAndOwnerTable(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record, QString &error)
{
    const QStringList keyOnly = {KeyOfColumn(fields, fields.KeyColumn)};
    return fields.CheckFields(record, error, &keyOnly) && CheckOwnerTable(fields, owner, record, error);
}

// The check of the owner's ID as the field table declares it.
template <typename R>
bool CheckOwnerId(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record, QString &error)
{
    const QStringList ownerOnly = {KeyOfColumn(fields, owner.IdColumn)};
    return fields.CheckFields(record, error, &ownerOnly);
}

// ID, owner collection, owner ID.
template <typename R>
bool CheckOwnedIdentity(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record, QString &error)
{
    return CheckIdAndOwnerTable(fields, owner, record, error) && CheckOwnerId(fields, owner, record, error);
}

// The identity of a new owned record that names another record in the field of key (a part,
// a supplier): ID and owner collection, then chooseMessage when that field was not sent at
// all (blanks get its declared check), then the owner's ID and that field's check.
template <typename R>
bool CheckOwnedIdentityNaming(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record,
                              const QString &key, const QString &chooseMessage, QString &error)
{
    if (!CheckIdAndOwnerTable(fields, owner, record, error))
        return false;
    const CDBField<R> *named = fields.FindKey(key);
    if (named && named->Text && (record.*named->Text).isEmpty()) {
        error = chooseMessage;
        return false;
    }
    const QStringList only = {key};
    return CheckOwnerId(fields, owner, record, error) && fields.CheckFields(record, error, &only);
}

// The check of the values a change of an owned record may touch: every declared check but
// those of its ID, its owner and the keys in skipped.
template <typename R>
bool CheckOwnedValues(const CDBFieldTable<R> &fields, const CDBOwnerColumns &owner, const R &record, QString &error,
                      QStringList skipped = QStringList())
{
    skipped << KeyOfColumn(fields, fields.KeyColumn) << KeyOfColumn(fields, owner.IdColumn);
    return fields.CheckFieldsExcept(record, skipped, error);
}

// What an owned record type has from its field table (Fields()): its owner as its table's
// description declares it, its collections, its JSON form, its row reader and its check. A
// type with rules of its own for one of them declares its own, which hides this one.
template <typename Self>
struct CDBOwnedRules : CDBTableRecord<Self>
{
    // Looked up once, on first use (the field table names the table).
    static const CDBOwnerColumns &Owner()
    {
        static const CDBOwnerColumns &owner = DescribedTable(Self::Fields().Table).Owner;
        return owner;
    }
    // Compared exactly.
    static const QStringList &OwnerTables() { return Self::Owner().Tables; }
    // The full check of a new record: its ID and owner, then the type's ValidateValues (the
    // check of what a change may touch).
    bool Validate(QString &error) const
    {
        const Self &self = static_cast<const Self &>(*this);
        return CheckOwnedIdentity(Self::Fields(), Self::Owner(), self, error) && self.ValidateValues(error);
    }
};

// An owned record kept under the key ID, with the members OwnedFieldTable binds: the owner's
// collection (its JSON key) and ID, and the date it was added.
template <typename Self>
struct CDBOwnedRecord : CDBOwnedRules<Self>
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString DateAdded;
};

// The field table of an owned record type over its table's description: the key member,
// OwnerTable and OwnerID bound as the description's owner names them (the owner collection
// by its column, or by its JSON key for a single collection), DateAdded, then the type's own.
template <typename R>
CDBFieldTable<R> OwnedFieldTable(const QString &table, QString R::*key, std::initializer_list<CDBMember<R>> own)
{
    const CDBOwnerColumns &owner = DescribedTable(table).Owner;
    return KeyedFieldTable<R>(table, key,
                              QList<CDBMember<R>>{
                                  Bind<R>(owner.Single() ? QStringLiteral("ownerTable") : owner.TableColumn,
                                          &R::OwnerTable),
                                  Bind<R>(owner.IdColumn, &R::OwnerID),
                              } + QList<CDBMember<R>>(own));
}

// The same with the key in the member ID.
template <typename R>
CDBFieldTable<R> OwnedFieldTable(const QString &table, std::initializer_list<CDBMember<R>> own)
{
    return OwnedFieldTable<R>(table, &R::ID, own);
}

// The field table of a named main record type over its table's description: the key
// member, Name, Description and DateAdded, then the type's own.
template <typename R>
CDBFieldTable<R> NamedFieldTable(const QString &table, QString R::*key, std::initializer_list<CDBMember<R>> own)
{
    return KeyedFieldTable<R>(table, key,
                              QList<CDBMember<R>>{
                                  Bind<R>(QStringLiteral("Name"), &R::Name),
                                  Bind<R>(QStringLiteral("Description"), &R::Description),
                              } + QList<CDBMember<R>>(own));
}

// The same with the key in the member ID.
template <typename R>
CDBFieldTable<R> NamedFieldTable(const QString &table, std::initializer_list<CDBMember<R>> own)
{
    return NamedFieldTable<R>(table, &R::ID, own);
}

// An owned record table whose record type declares its fields and owner; the order of an
// owner's list (ListOrder()) comes from the table's description.
template <typename R>
struct CDBOwnedTableOf : CDBTableOf<R>
{
    static const CDBOwnerColumns &Owner() { return R::Owner(); }
};

// The data access of one owned record table, described by Table: the record type (with
// members OwnerTable and OwnerID), its field table (Fields()), its owner (Owner()) and the
// order of an owner's list (ListOrder(), which may name the table's columns). Every
// operation takes the connection first and the error text last and answers a DBResult. None
// opens a transaction: a caller that needs several statements to hold together wraps them.
template <typename Table>
class CDBOwnedAccess : public CDBKeyedAccess<Table>
{
public:
    using Record = typename Table::Record;

    static bool IsOwnerTable(const QString &ownerTable) { return Table::Owner().Accepts(ownerTable); }

    // Every record of the owner in ListOrder. A collection the type cannot belong to lists
    // nothing and answers Done.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error)
    {
        return ListByOwner(db, ownerTable, ownerId, out, error, std::numeric_limits<int>::max());
    }

    // The first limit of them (none for a negative limit).
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error, int limit)
    {
        out.clear();
        QString where;
        QVariantList values;
        if (!OwnerWhere(ownerTable, ownerId, where, values))
            return DBResult::Done;
        const auto &fields = Table::Fields();
        const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                                                  .arg(fields.Columns, fields.Table, where, Table::ListOrder()),
                                              values);
        return result.ReadAll(out, limit, DBAccess::RowReader<Table>(), error);
    }

    // How many records the owner has (none in a collection the type cannot belong to).
    static int CountByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, int &count,
                            QString &error)
    {
        count = 0;
        QString where;
        QVariantList values;
        if (!OwnerWhere(ownerTable, ownerId, where, values))
            return DBResult::Done;
        count = CountRowsWhere(db, Table::Fields().Table, where, values, error);
        return count < 0 ? DBResult::Error : DBResult::Done;
    }

    // Done also when the owner had none; a collection the type cannot belong to deletes
    // nothing.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
    {
        QString where;
        QVariantList values;
        if (!OwnerWhere(ownerTable, ownerId, where, values))
            return DBResult::Done;
        return ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(Table::Fields().Table, where), values,
                             error);
    }

    // The same for many owners of one collection in one statement.
    static int DeleteByOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QString &error)
    {
        const CDBOwnerColumns &owner = Table::Owner();
        if (owner.Single() && ownerTable != owner.Tables.first())
            return DBResult::Done;
        const QString where = owner.Single() ? QString() : QStringLiteral("%1 = ? AND ").arg(owner.TableColumn);
        return WriteOverKeys(db,
                             QStringLiteral("DELETE FROM %1 WHERE %2%3 IN (SELECT Key FROM K)")
                                 .arg(Table::Fields().Table, where, owner.IdColumn),
                             ownerIds, owner.Single() ? QVariantList() : QVariantList{BindText(ownerTable)}, error)
                   ? DBResult::Done
                   : DBResult::Error;
    }

    // The first record the database returns of the owner (by ID) whose column holds value.
    static int FindOfOwner(IDatabaseConnection &db, const QString &ownerId, const QString &column, const QString &value,
                           Record &out, QString &error)
    {
        const auto &fields = Table::Fields();
        return db
            .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                      .arg(fields.Columns, fields.Table, Table::Owner().IdColumn, column),
                  {BindText(ownerId), BindText(value)})
            .ReadFirst(out, DBAccess::RowReader<Table>(), error);
    }

    // Removes every record whose column holds value (a record named in it has gone); Done
    // also when none did.
    static int DeleteWhere(IDatabaseConnection &db, const QString &column, const QString &value, QString &error)
    {
        return ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Table::Fields().Table, column),
                             {BindText(value)}, error);
    }

    // The same for many values in one statement.
    static int DeleteWhereAny(IDatabaseConnection &db, const QString &column, const QStringList &values, QString &error)
    {
        return WriteOverKeys(
                   db,
                   QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT Key FROM K)").arg(Table::Fields().Table, column),
                   values, {}, error)
                   ? DBResult::Done
                   : DBResult::Error;
    }

private:
    // The condition that picks the owner's rows; false for a collection the type cannot
    // belong to when it has a single one (a type with an OwnerTable column matches the text
    // as stored).
    static bool OwnerWhere(const QString &ownerTable, const QString &ownerId, QString &where, QVariantList &values)
    {
        const CDBOwnerColumns &owner = Table::Owner();
        if (owner.Single()) {
            if (ownerTable != owner.Tables.first())
                return false;
            where = QStringLiteral("%1 = ?").arg(owner.IdColumn);
            values = {BindText(ownerId)};
            return true;
        }
        where = QStringLiteral("%1 = ? AND %2 = ?").arg(owner.TableColumn, owner.IdColumn);
        values = {BindText(ownerTable), BindText(ownerId)};
        return true;
    }
};

// The data access of an owned record type that needs nothing beyond what its record and its
// table's description declare.
template <typename R>
using CDBOwnedAccessOf = CDBOwnedAccess<CDBOwnedTableOf<R>>;
