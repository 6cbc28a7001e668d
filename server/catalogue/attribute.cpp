#include "server/catalogue/attribute.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

const QString KeyOwnerTable = QStringLiteral("ownerTable");
const QString KeyOwnerId = QStringLiteral("ownerId");
const QString KeyGroupId = QStringLiteral("groupId");
const QString KeyValue = QStringLiteral("value");
const QString PartsTable = QStringLiteral("parts");
const QString ProductsTable = QStringLiteral("products");

constexpr int ValueLimit = 200;

// The column list of whole rows, with the owner column of the table.
QString RowColumns(const CDBAttributeTables &tables)
{
    return QStringLiteral("ID, %1, GroupID, Name, Value, Description, DateAdded").arg(tables.OwnerColumn);
}

bool NameSortsBefore(const QString &a, const QString &b)
{
    const int blind = a.compare(b, Qt::CaseInsensitive);
    if (blind != 0)
        return blind < 0;
    return a < b;
}

} // namespace

bool CDBRecord_Attribute::FromJson(const QJsonObject &json, CDBRecord_Attribute &out, QString &error)
{
    CDBRecord_Attribute read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, KeyOwnerTable, read.OwnerTable, error)
        || !ReadOptionalString(json, KeyOwnerId, read.OwnerID, error)
        || !ReadOptionalString(json, KeyGroupId, read.GroupID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, KeyValue, read.Value, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBRecord_Attribute::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {KeyOwnerTable, OwnerTable},
        {KeyOwnerId, OwnerID},
        {KeyGroupId, GroupID},
        {CatalogueKeys::Name, Name},
        {KeyValue, Value},
        {CatalogueKeys::Description, Description},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_Attribute::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").");
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), CatalogueLimits::Id, error) && ValidateValues(error);
}

bool CDBRecord_Attribute::ValidateValues(QString &error) const
{
    return CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Value, QStringLiteral("Value"), ValueLimit, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error)
        && CheckMaxLength(GroupID, QStringLiteral("Group ID"), CatalogueLimits::Id, error);
}

const QStringList &CDBRecord_Attribute::OwnerTables()
{
    static const QStringList tables{PartsTable, ProductsTable};
    return tables;
}

CDBRecord_Attribute CDBRecord_Attribute::ReadRow(const CDBQueryResult &result, int row, const QString &ownerTable)
{
    CDBRecord_Attribute attribute;
    attribute.ID = RowText(result, row, 0);
    attribute.OwnerID = RowText(result, row, 1);
    attribute.GroupID = RowText(result, row, 2);
    attribute.Name = RowText(result, row, 3);
    attribute.Value = RowText(result, row, 4);
    attribute.Description = RowText(result, row, 5);
    attribute.DateAdded = RowText(result, row, 6);
    attribute.OwnerTable = ownerTable;
    return attribute;
}

QString AttributeGroupKeyFor(const QString &ownerTable)
{
    if (ownerTable == PartsTable)
        return QStringLiteral("partAttributeGroups");
    if (ownerTable == ProductsTable)
        return QStringLiteral("productAttributeGroups");
    return QString();
}

std::optional<CDBAttributeTables> CDBAccess_Attributes::TablesFor(const QString &ownerTable)
{
    if (ownerTable == PartsTable)
        return CDBAttributeTables{QStringLiteral("VL_PartAttributes"), QStringLiteral("PartID"),
                                  QStringLiteral("VL_PartAttributeGroups")};
    if (ownerTable == ProductsTable)
        return CDBAttributeTables{QStringLiteral("VL_ProductAttributes"), QStringLiteral("ProductID"),
                                  QStringLiteral("VL_ProductAttributeGroups")};
    return std::nullopt;
}

int CDBAccess_Attributes::NoAttributesError(const QString &ownerTable, QString &error)
{
    error = QStringLiteral("records of \"%1\" have no attributes").arg(ownerTable);
    return 3;
}

int CDBAccess_Attributes::Get(IDatabaseConnection &db, const QString &id, CDBRecord_Attribute &out, QString &error)
{
    for (const QString &ownerTable : CDBRecord_Attribute::OwnerTables()) {
        const CDBAttributeTables tables = *TablesFor(ownerTable);
        const CDBQueryResult result = db.Exec(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(RowColumns(tables), tables.AttributeTable),
            {BindText(id)});
        const int found = result.ReadFirst(
            out, [&ownerTable](const CDBQueryResult &r, int row) { return CDBRecord_Attribute::ReadRow(r, row, ownerTable); },
            error);
        if (found != 1)
            return found;
    }
    return 1;
}

int CDBAccess_Attributes::ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      QList<CDBRecord_Attribute> &out, QString &error)
{
    out.clear();
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    if (!tables)
        return 0;
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY LOWER(Name), Name, ID")
                  .arg(RowColumns(*tables), tables->AttributeTable, tables->OwnerColumn),
              {BindText(ownerId)})
        .ReadAll(
            out, std::numeric_limits<int>::max(),
            [&ownerTable](const CDBQueryResult &r, int row) { return CDBRecord_Attribute::ReadRow(r, row, ownerTable); },
            error);
}

int CDBAccess_Attributes::Insert(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error)
{
    const std::optional<CDBAttributeTables> tables = TablesFor(record.OwnerTable);
    if (!tables)
        return NoAttributesError(record.OwnerTable, error);
    CDBRecord_Attribute existing;
    const int found = Get(db, record.ID, existing, error);
    return DBAccess::InsertWhenAbsent(
        found, db,
        QStringLiteral("INSERT INTO %2 (%1) VALUES (?, ?, ?, ?, ?, ?, ?)").arg(RowColumns(*tables), tables->AttributeTable),
        {BindText(record.ID), BindText(record.OwnerID), BindText(record.GroupID), BindText(record.Name),
         BindText(record.Value), BindText(record.Description), BindText(record.DateAdded)},
        error);
}

int CDBAccess_Attributes::Update(IDatabaseConnection &db, const CDBRecord_Attribute &record, QString &error)
{
    CDBRecord_Attribute stored;
    const int found = Get(db, record.ID, stored, error);
    if (found != 0)
        return found;
    // The stored attribute's table: an attribute never moves to another owner.
    const CDBAttributeTables tables = *TablesFor(stored.OwnerTable);
    return ExecStatement(
        db,
        QStringLiteral("UPDATE %1 SET Name = ?, Value = ?, Description = ?, GroupID = ? WHERE ID = ?")
            .arg(tables.AttributeTable),
        {BindText(record.Name), BindText(record.Value), BindText(record.Description), BindText(record.GroupID),
         BindText(record.ID)},
        error);
}

int CDBAccess_Attributes::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    CDBRecord_Attribute stored;
    const int found = Get(db, id, stored, error);
    if (found != 0)
        return found;
    const CDBAttributeTables tables = *TablesFor(stored.OwnerTable);
    return ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(tables.AttributeTable),
                         {BindText(id)}, error);
}

int CDBAccess_Attributes::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        QString &error)
{
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    if (!tables)
        return 0;
    return ExecStatement(db,
                         QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tables->AttributeTable, tables->OwnerColumn),
                         {BindText(ownerId)}, error);
}

int CDBAccess_Attributes::ClearGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                                     QString &error)
{
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    if (!tables)
        return 0;
    return ExecStatement(db,
                         QStringLiteral("UPDATE %1 SET GroupID = '' WHERE GroupID = ?").arg(tables->AttributeTable),
                         {BindText(groupId)}, error);
}

int CDBAccess_Attributes::DistinctNames(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                                        QStringList &names, QString &error)
{
    names.clear();
    const std::optional<CDBAttributeTables> tables = TablesFor(ownerTable);
    if (!tables)
        return 0;
    const CDBQueryResult result =
        groupId.isEmpty()
            ? db.Exec(QStringLiteral("SELECT DISTINCT Name FROM %1").arg(tables->AttributeTable))
            : db.Exec(QStringLiteral("SELECT DISTINCT Name FROM %1 WHERE GroupID = ?").arg(tables->AttributeTable),
                      {BindText(groupId)});
    if (!result.Ok) {
        error = result.Error;
        return 3;
    }
    QSet<QString> seen;
    for (int row = 0; row < result.Rows.size(); ++row) {
        const QString name = RowText(result, row, 0).trimmed();
        if (name.isEmpty())
            continue;
        const QString folded = name.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(name);
    }
    std::sort(names.begin(), names.end(), NameSortsBefore);
    return 0;
}

int CDBAccess_Attributes::AddCategoryAttributes(IDatabaseConnection &db, const QString &partId,
                                                const QString &categoryId, const QString &dateAdded, int &count,
                                                QString &error)
{
    count = 0;
    if (categoryId.isEmpty())
        return 0;
    const CDBQueryResult others = db.Exec(
        QStringLiteral("SELECT A.Name, A.GroupID FROM VL_PartAttributes A WHERE A.PartID <> ? AND A.PartID IN "
                       "(SELECT P.PartID FROM VL_Parts P WHERE P.CategoryID = ?) "
                       "ORDER BY LOWER(A.Name), A.Name, A.DateAdded, A.ID"),
        {BindText(partId), BindText(categoryId)});
    if (!others.Ok) {
        error = others.Error;
        return 3;
    }
    QList<CDBRecord_Attribute> own;
    if (ListByOwner(db, PartsTable, partId, own, error) != 0)
        return 3;
    QSet<QString> names;
    for (const CDBRecord_Attribute &attribute : std::as_const(own))
        names.insert(attribute.Name.trimmed().toLower());

    for (int row = 0; row < others.Rows.size(); ++row) {
        const QString name = RowText(others, row, 0).trimmed();
        const QString folded = name.toLower();
        if (name.isEmpty() || names.contains(folded))
            continue;
        names.insert(folded);
        CDBRecord_Attribute attribute;
        attribute.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        attribute.OwnerTable = PartsTable;
        attribute.OwnerID = partId;
        attribute.GroupID = RowText(others, row, 1);
        attribute.Name = name;
        attribute.Value = QStringLiteral("");
        attribute.Description = QStringLiteral("");
        attribute.DateAdded = dateAdded;
        if (Insert(db, attribute, error) != 0)
            return 3;
        ++count;
    }
    return 0;
}
