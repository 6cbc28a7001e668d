#include "server/records/recordroutes.h"

#include "server/api/apiserver.h"
#include "server/db/databaseconnection.h"
#include "server/records/recordlog.h"
#include "server/records/recordtypes.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

Q_LOGGING_CATEGORY(lcRecords, "vellart.records")

namespace {

const QString KeyTotal = QStringLiteral("total");
const QString KeyLimit = QStringLiteral("limit");

// GET <path>: the records of one type, whole (at most 1000) or as the first page of a search.
template <typename R, typename A>
QHttpServerResponse listRecords(ApiServer &api, const QHttpServerRequest &request, const QString &jsonKey,
                                const QString &singularName)
{
    if (GuardAnswer refused = api.authorize(request, jsonKey, PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer notReady = api.requireDatabase())
        return std::move(*notReady);
    IDatabaseConnection &db = *api.databaseConnection();

    QString search;
    int limit = DefaultListLimit;
    const bool paged = readListQuery(request, search, limit);

    QList<R> records;
    int total = 0;
    QString error;
    const int result = paged ? A::Search(db, search, limit, records, total, error)
                             : A::List(db, records, error, MaxUnpagedRecords);
    if (result != 0) {
        qCWarning(lcRecords).noquote() << QStringLiteral("listing %1 records failed: %2").arg(singularName, error);
        return errorResponse(500, QStringLiteral("the records could not be read"));
    }

    QJsonArray array;
    for (const R &record : records)
        array.append(record.ToJson());
    CRecordType<R>::decorate(db, array);

    QJsonObject answer{{jsonKey, array}};
    if (paged) {
        answer.insert(KeyTotal, total);
        answer.insert(KeyLimit, limit);
    }
    return QHttpServerResponse(answer);
}

} // namespace

template <typename R, typename A>
void ApiServer::registerRecordRoutes(const QString &path, const QString &jsonKey, const QString &singularName)
{
    using Method = QHttpServerRequest::Method;
    QHttpServer &http = *httpServer;

    http.route(path, Method::Get, [this, jsonKey, singularName](const QHttpServerRequest &request) {
        return listRecords<R, A>(*this, request, jsonKey, singularName);
    });
}

void ApiServer::registerMainRecordRoutes()
{
    using PartGroups = CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>;
    using ProductGroups = CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>;
    using MachineGroups = CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>;

    registerRecordRoutes<CDBRecord_Part, CDBAccess_Parts>(QStringLiteral("/api/parts"), QStringLiteral("parts"),
                                                          QStringLiteral("part"));
    registerRecordRoutes<CDBRecord_Category, CDBAccess_Categories>(
        QStringLiteral("/api/categories"), QStringLiteral("categories"), QStringLiteral("category"));
    registerRecordRoutes<CDBRecord_PartAttributeGroup, PartGroups>(QStringLiteral("/api/part-attribute-groups"),
                                                                   QStringLiteral("partAttributeGroups"),
                                                                   QStringLiteral("part attribute group"));
    registerRecordRoutes<CDBRecord_ProductAttributeGroup, ProductGroups>(
        QStringLiteral("/api/product-attribute-groups"), QStringLiteral("productAttributeGroups"),
        QStringLiteral("product attribute group"));
    registerRecordRoutes<CDBRecord_MachineAttributeGroup, MachineGroups>(
        QStringLiteral("/api/machine-attribute-groups"), QStringLiteral("machineAttributeGroups"),
        QStringLiteral("machine attribute group"));
    registerRecordRoutes<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers>(
        QStringLiteral("/api/manufacturer-part-numbers"), QStringLiteral("manufacturerPartNumbers"),
        QStringLiteral("manufacturer part number"));
    registerRecordRoutes<CDBRecord_Manufacturer, CDBAccess_Manufacturers>(
        QStringLiteral("/api/manufacturers"), QStringLiteral("manufacturers"), QStringLiteral("manufacturer"));
    registerRecordRoutes<CDBRecord_Customer, CDBAccess_Customers>(
        QStringLiteral("/api/customers"), QStringLiteral("customers"), QStringLiteral("customer"));
    registerRecordRoutes<CDBRecord_Supplier, CDBAccess_Suppliers>(
        QStringLiteral("/api/suppliers"), QStringLiteral("suppliers"), QStringLiteral("supplier"));
    // Machine groups, machines, the orders, waste types and the production types come
    // between suppliers and products, in that order, as their areas are built.
    registerRecordRoutes<CDBRecord_Product, CDBAccess_Products>(
        QStringLiteral("/api/products"), QStringLiteral("products"), QStringLiteral("product"));
}
