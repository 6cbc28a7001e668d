// Every route that ApiServer registers, taken from its own list of routes: without a token
// it answers 401 (except the few routes open to anybody), and a caller who lacks exactly
// the route's right gets 403, while a caller who has it does not.
#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/api/discoveryresponder.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/attribute.h"
#include "server/catalogue/image.h"
#include "server/catalogue/part.h"
#include "server/db/databasesettings.h"
#include "server/records/collections.h"

#include "support/pgtestdb.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// SetUp puts this key in the server's config as authToken, and a request that carries it as bearer
// token needs no login. The fixture uses it twice over: to add the stored records through the API,
// and as the caller who may use the administrators' routes.
const QByteArray AdminKey = "rights-matrix-admin-key";
// Shared by every account that addUser makes, so tokenFor can log any of them in. The example for
// PUT /api/password sends it as the old password too, and that works only while both use this one
// constant.
const QString Password = QStringLiteral("a password of the matrix");
// What stands for a path argument when a route needs nothing particular there.
const QString AnyArgument = QStringLiteral("rights-matrix");

// Gives a route its name in every table and set here, the method and the path pattern with its
// <arg> marks kept, as in "PUT /api/files/<arg>". The tables are looked up by this exact text, so
// a change of the format has to be made in openRoutes, examples, handlerRights and the list of
// seven routes as well.
QString routeName(const RegisteredRoute &route)
{
    return methodName(route.method) + QLatin1Char(' ') + route.path;
}

// The routes that anybody may call, without a token.
const QSet<QString> &openRoutes()
{
    // Compared as a whole set with the routes registered as Public, so a new open route fails the
    // test until it is listed here, and a listed route that is no longer open fails it too. The
    // description route takes its path from DiscoveryResponder, so a changed path needs no edit
    // here.
    static const QSet<QString> routes = {
        QStringLiteral("GET /api/health"),
        QStringLiteral("GET ") + DiscoveryResponder::descriptionPath(),
        QStringLiteral("POST /api/login"),
    };
    // The set is a function-local static, built at the first call and kept to the end of the
    // program, so handing out a reference is sound.
    return routes;
}

// A request that gets as far as the right check. Most routes check the right before they
// look at anything else; these need to be told which area they work on (the owner table
// in the query or body), or a stored record whose owner decides it, or a body that keeps
// a route's own 403 answers out of the way.
struct Example
{
    // An empty target means that there is no example: callFor finds a default Example for a route
    // that is not in the table and then makes a general request of its own. An entry therefore has
    // to fill this in, even when only its body matters.
    QString target; // path and query
    // A null body, written {} in the table, means that the request goes out without JSON. That
    // differs from the text "{}", which is sent as an empty JSON object.
    QByteArray body;
};

// Keyed by routeName, so a key must match the registered pattern to the letter. A key that matches
// no route raises no error: the route it was meant for simply gets the general request of callFor.
const QHash<QString, Example> &examples()
{
    // The ids in the targets and bodies are those that SetUp stores: A1, I1 and F1 belong to part
    // P1, AD1 to customer C1, COL1 to order O2, and so on. Rename one there and it has to be
    // renamed here, because for an owned record the stored owner decides which right is asked, and
    // without the record a 403 cannot be told from a record not found.
    static const QHash<QString, Example> table = {
        {QStringLiteral("GET /api/attributes"), {QStringLiteral("/api/attributes?table=parts&key=P1"), {}}},
        {QStringLiteral("GET /api/attribute-names"), {QStringLiteral("/api/attribute-names?table=parts"), {}}},
        {QStringLiteral("POST /api/attributes"),
         {QStringLiteral("/api/attributes"), R"({"ownerTable":"parts","ownerId":"P1","name":"Size","value":"M4"})"}},
        {QStringLiteral("PUT /api/attributes/<arg>"), {QStringLiteral("/api/attributes/A1"), R"({"value":"M5"})"}},
        {QStringLiteral("DELETE /api/attributes/<arg>"), {QStringLiteral("/api/attributes/A1"), {}}},
        {QStringLiteral("GET /api/images"), {QStringLiteral("/api/images?table=parts&key=P1"), {}}},
        {QStringLiteral("POST /api/images/icons"),
         {QStringLiteral("/api/images/icons"), R"({"table":"parts","keys":["P1"]})"}},
        {QStringLiteral("GET /api/images/<arg>"), {QStringLiteral("/api/images/I1"), {}}},
        {QStringLiteral("POST /api/images"),
         {QStringLiteral("/api/images"),
          R"({"ownerTable":"parts","ownerId":"P1","name":"Photo","mimeType":"image/png","data":"iVBORw0KGgoAAAAN"})"}},
        {QStringLiteral("PUT /api/images/<arg>"), {QStringLiteral("/api/images/I1"), R"({"name":"Side"})"}},
        {QStringLiteral("DELETE /api/images/<arg>"), {QStringLiteral("/api/images/I1"), {}}},
        {QStringLiteral("GET /api/files"), {QStringLiteral("/api/files?table=parts&key=P1"), {}}},
        {QStringLiteral("GET /api/files/<arg>"), {QStringLiteral("/api/files/F1"), {}}},
        {QStringLiteral("POST /api/files"),
         {QStringLiteral("/api/files"),
          R"({"ownerTable":"parts","ownerId":"P1","name":"notes.txt","mimeType":"text/plain","data":"aGVsbG8="})"}},
        {QStringLiteral("PUT /api/files/<arg>"), {QStringLiteral("/api/files/F1"), R"({"name":"other.txt"})"}},
        {QStringLiteral("DELETE /api/files/<arg>"), {QStringLiteral("/api/files/F1"), {}}},
        // Owned records: the list and the add name their owner, a change and a delete find
        // the stored record whose owner decides.
        {QStringLiteral("GET /api/addresses"), {QStringLiteral("/api/addresses?table=customers&key=C1"), {}}},
        {QStringLiteral("POST /api/addresses"),
         {QStringLiteral("/api/addresses"),
          R"({"ownerTable":"customers","ownerId":"C1","label":"Works","city":"Leeds"})"}},
        {QStringLiteral("PUT /api/addresses/<arg>"), {QStringLiteral("/api/addresses/AD1"), R"({"label":"Yard"})"}},
        {QStringLiteral("DELETE /api/addresses/<arg>"), {QStringLiteral("/api/addresses/AD1"), {}}},
        {QStringLiteral("GET /api/contacts"), {QStringLiteral("/api/contacts?table=suppliers&key=S1"), {}}},
        {QStringLiteral("POST /api/contacts"),
         {QStringLiteral("/api/contacts"), R"({"ownerTable":"suppliers","ownerId":"S1","name":"Ann"})"}},
        {QStringLiteral("PUT /api/contacts/<arg>"), {QStringLiteral("/api/contacts/CO1"), R"({"name":"Bea"})"}},
        {QStringLiteral("DELETE /api/contacts/<arg>"), {QStringLiteral("/api/contacts/CO1"), {}}},
        {QStringLiteral("GET /api/product-parts"), {QStringLiteral("/api/product-parts?table=products&key=PR1"), {}}},
        {QStringLiteral("POST /api/product-parts"),
         {QStringLiteral("/api/product-parts"),
          R"({"ownerTable":"products","ownerId":"PR1","partId":"P1","quantity":"1"})"}},
        {QStringLiteral("PUT /api/product-parts/<arg>"),
         {QStringLiteral("/api/product-parts/PP1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/product-parts/<arg>"), {QStringLiteral("/api/product-parts/PP1"), {}}},
        {QStringLiteral("GET /api/part-suppliers"), {QStringLiteral("/api/part-suppliers?table=parts&key=P1"), {}}},
        {QStringLiteral("POST /api/part-suppliers"),
         {QStringLiteral("/api/part-suppliers"), R"({"ownerTable":"parts","ownerId":"P1","supplierId":"S1"})"}},
        {QStringLiteral("PUT /api/part-suppliers/<arg>"),
         {QStringLiteral("/api/part-suppliers/PS1"), R"({"notes":"x"})"}},
        {QStringLiteral("DELETE /api/part-suppliers/<arg>"), {QStringLiteral("/api/part-suppliers/PS1"), {}}},
        {QStringLiteral("GET /api/product-suppliers"),
         {QStringLiteral("/api/product-suppliers?table=products&key=PR1"), {}}},
        {QStringLiteral("POST /api/product-suppliers"),
         {QStringLiteral("/api/product-suppliers"), R"({"ownerTable":"products","ownerId":"PR1","supplierId":"S1"})"}},
        {QStringLiteral("PUT /api/product-suppliers/<arg>"),
         {QStringLiteral("/api/product-suppliers/PSU1"), R"({"notes":"x"})"}},
        {QStringLiteral("DELETE /api/product-suppliers/<arg>"), {QStringLiteral("/api/product-suppliers/PSU1"), {}}},
        {QStringLiteral("GET /api/product-variants"),
         {QStringLiteral("/api/product-variants?table=products&key=PR1"), {}}},
        {QStringLiteral("POST /api/product-variants"),
         {QStringLiteral("/api/product-variants"),
          R"({"ownerTable":"products","ownerId":"PR1","attributes":"Size=L"})"}},
        {QStringLiteral("PUT /api/product-variants/<arg>"),
         {QStringLiteral("/api/product-variants/PV1"), R"({"notes":"x"})"}},
        {QStringLiteral("DELETE /api/product-variants/<arg>"), {QStringLiteral("/api/product-variants/PV1"), {}}},
        {QStringLiteral("GET /api/product-components"),
         {QStringLiteral("/api/product-components?table=products&key=PR1"), {}}},
        {QStringLiteral("POST /api/product-components"),
         {QStringLiteral("/api/product-components"),
          R"({"ownerTable":"products","ownerId":"PR1","componentId":"PR2","quantity":"1"})"}},
        {QStringLiteral("PUT /api/product-components/<arg>"),
         {QStringLiteral("/api/product-components/PC1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/product-components/<arg>"), {QStringLiteral("/api/product-components/PC1"), {}}},
        {QStringLiteral("GET /api/machine-group-attributes"),
         {QStringLiteral("/api/machine-group-attributes?table=machineGroups&key=MG1"), {}}},
        {QStringLiteral("POST /api/machine-group-attributes"),
         {QStringLiteral("/api/machine-group-attributes"),
          R"({"ownerTable":"machineGroups","ownerId":"MG1","name":"Phase"})"}},
        {QStringLiteral("PUT /api/machine-group-attributes/<arg>"),
         {QStringLiteral("/api/machine-group-attributes/MGA1"), R"({"description":"x"})"}},
        {QStringLiteral("DELETE /api/machine-group-attributes/<arg>"),
         {QStringLiteral("/api/machine-group-attributes/MGA1"), {}}},
        {QStringLiteral("GET /api/machine-attributes"),
         {QStringLiteral("/api/machine-attributes?table=machines&key=MC1"), {}}},
        {QStringLiteral("POST /api/machine-attributes"),
         {QStringLiteral("/api/machine-attributes"),
          R"({"ownerTable":"machines","ownerId":"MC1","name":"Speed","value":"900"})"}},
        {QStringLiteral("PUT /api/machine-attributes/<arg>"),
         {QStringLiteral("/api/machine-attributes/MA1"), R"({"value":"x"})"}},
        {QStringLiteral("DELETE /api/machine-attributes/<arg>"), {QStringLiteral("/api/machine-attributes/MA1"), {}}},
        {QStringLiteral("GET /api/assembly-template-parts"),
         {QStringLiteral("/api/assembly-template-parts?table=assemblyTemplates&key=T1"), {}}},
        {QStringLiteral("POST /api/assembly-template-parts"),
         {QStringLiteral("/api/assembly-template-parts"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P4","quantity":"1"})"}},
        {QStringLiteral("PUT /api/assembly-template-parts/<arg>"),
         {QStringLiteral("/api/assembly-template-parts/TP1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/assembly-template-parts/<arg>"),
         {QStringLiteral("/api/assembly-template-parts/TP1"), {}}},
        {QStringLiteral("GET /api/assembly-template-outputs"),
         {QStringLiteral("/api/assembly-template-outputs?table=assemblyTemplates&key=T1"), {}}},
        {QStringLiteral("POST /api/assembly-template-outputs"),
         {QStringLiteral("/api/assembly-template-outputs"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P4","quantity":"1"})"}},
        {QStringLiteral("PUT /api/assembly-template-outputs/<arg>"),
         {QStringLiteral("/api/assembly-template-outputs/TO1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/assembly-template-outputs/<arg>"),
         {QStringLiteral("/api/assembly-template-outputs/TO1"), {}}},
        {QStringLiteral("GET /api/assembly-template-substitutes"),
         {QStringLiteral("/api/assembly-template-substitutes?table=assemblyTemplates&key=T1"), {}}},
        {QStringLiteral("POST /api/assembly-template-substitutes"),
         {QStringLiteral("/api/assembly-template-substitutes"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P2","substituteId":"P3"})"}},
        {QStringLiteral("PUT /api/assembly-template-substitutes/<arg>"),
         {QStringLiteral("/api/assembly-template-substitutes/TS1"), R"({"notes":"x"})"}},
        {QStringLiteral("DELETE /api/assembly-template-substitutes/<arg>"),
         {QStringLiteral("/api/assembly-template-substitutes/TS1"), {}}},
        {QStringLiteral("GET /api/job-template-lines"),
         {QStringLiteral("/api/job-template-lines?table=jobTemplates&key=JT1"), {}}},
        {QStringLiteral("POST /api/job-template-lines"),
         {QStringLiteral("/api/job-template-lines"),
          R"({"ownerTable":"jobTemplates","ownerId":"JT1","templateId":"T1","quantity":"1"})"}},
        {QStringLiteral("PUT /api/job-template-lines/<arg>"),
         {QStringLiteral("/api/job-template-lines/JTL1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/job-template-lines/<arg>"), {QStringLiteral("/api/job-template-lines/JTL1"), {}}},
        {QStringLiteral("GET /api/customer-order-lines"),
         {QStringLiteral("/api/customer-order-lines?table=customerOrders&key=O2"), {}}},
        {QStringLiteral("POST /api/customer-order-lines"),
         {QStringLiteral("/api/customer-order-lines"),
          R"({"ownerTable":"customerOrders","ownerId":"O2","productId":"PR2","quantity":"1"})"}},
        {QStringLiteral("PUT /api/customer-order-lines/<arg>"),
         {QStringLiteral("/api/customer-order-lines/COL1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/customer-order-lines/<arg>"),
         {QStringLiteral("/api/customer-order-lines/COL1"), {}}},
        {QStringLiteral("GET /api/purchase-order-lines"),
         {QStringLiteral("/api/purchase-order-lines?table=purchaseOrders&key=PO1"), {}}},
        {QStringLiteral("POST /api/purchase-order-lines"),
         {QStringLiteral("/api/purchase-order-lines"),
          R"({"ownerTable":"purchaseOrders","ownerId":"PO1","partId":"P1","quantity":"1"})"}},
        {QStringLiteral("PUT /api/purchase-order-lines/<arg>"),
         {QStringLiteral("/api/purchase-order-lines/POL1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/purchase-order-lines/<arg>"),
         {QStringLiteral("/api/purchase-order-lines/POL1"), {}}},
        {QStringLiteral("GET /api/purchase-order-product-lines"),
         {QStringLiteral("/api/purchase-order-product-lines?table=purchaseOrders&key=PO1"), {}}},
        {QStringLiteral("POST /api/purchase-order-product-lines"),
         {QStringLiteral("/api/purchase-order-product-lines"),
          R"({"ownerTable":"purchaseOrders","ownerId":"PO1","productId":"PR2","quantity":"1"})"}},
        {QStringLiteral("PUT /api/purchase-order-product-lines/<arg>"),
         {QStringLiteral("/api/purchase-order-product-lines/PPL1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/purchase-order-product-lines/<arg>"),
         {QStringLiteral("/api/purchase-order-product-lines/PPL1"), {}}},
        // A product that is there: its used-in list is answered.
        {QStringLiteral("GET /api/products/<arg>/used-in"), {QStringLiteral("/api/products/PR2/used-in"), {}}},
        {QStringLiteral("GET /api/job-required-attributes"),
         {QStringLiteral("/api/job-required-attributes?table=assemblies&key=AS1"), {}}},
        {QStringLiteral("POST /api/job-required-attributes"),
         {QStringLiteral("/api/job-required-attributes"),
          R"({"ownerTable":"assemblies","ownerId":"AS1","name":"Size","value":"M"})"}},
        {QStringLiteral("PUT /api/job-required-attributes/<arg>"),
         {QStringLiteral("/api/job-required-attributes/JRA1"), R"({"value":"Blue"})"}},
        {QStringLiteral("DELETE /api/job-required-attributes/<arg>"),
         {QStringLiteral("/api/job-required-attributes/JRA1"), {}}},
        {QStringLiteral("GET /api/job-preferred-attributes"),
         {QStringLiteral("/api/job-preferred-attributes?table=jobs&key=J1"), {}}},
        {QStringLiteral("POST /api/job-preferred-attributes"),
         {QStringLiteral("/api/job-preferred-attributes"),
          R"({"ownerTable":"assemblies","ownerId":"AS1","name":"Grade"})"}},
        {QStringLiteral("PUT /api/job-preferred-attributes/<arg>"),
         {QStringLiteral("/api/job-preferred-attributes/JPA1"), R"({"value":"Matt"})"}},
        {QStringLiteral("DELETE /api/job-preferred-attributes/<arg>"),
         {QStringLiteral("/api/job-preferred-attributes/JPA1"), {}}},
        {QStringLiteral("GET /api/machine-requirements"),
         {QStringLiteral("/api/machine-requirements?table=parts&key=P1"), {}}},
        {QStringLiteral("POST /api/machine-requirements"),
         {QStringLiteral("/api/machine-requirements"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","name":"Bed"})"}},
        {QStringLiteral("PUT /api/machine-requirements/<arg>"),
         {QStringLiteral("/api/machine-requirements/MR1"), R"({"value":"230"})"}},
        {QStringLiteral("DELETE /api/machine-requirements/<arg>"),
         {QStringLiteral("/api/machine-requirements/MR1"), {}}},
        {QStringLiteral("GET /api/template-machines"),
         {QStringLiteral("/api/template-machines?table=assemblyTemplates&key=T1"), {}}},
        {QStringLiteral("POST /api/template-machines"),
         {QStringLiteral("/api/template-machines"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","machineModel":"L-1"})"}},
        {QStringLiteral("PUT /api/template-machines/<arg>"),
         {QStringLiteral("/api/template-machines/TM1"), R"({"runHours":"2"})"}},
        {QStringLiteral("DELETE /api/template-machines/<arg>"), {QStringLiteral("/api/template-machines/TM1"), {}}},
        {QStringLiteral("GET /api/template-waste"),
         {QStringLiteral("/api/template-waste?table=assemblyTemplates&key=T1"), {}}},
        {QStringLiteral("POST /api/template-waste"),
         {QStringLiteral("/api/template-waste"),
          R"({"ownerTable":"assemblyTemplates","ownerId":"T1","wasteTypeId":"WT1","quantity":"2"})"}},
        {QStringLiteral("PUT /api/template-waste/<arg>"),
         {QStringLiteral("/api/template-waste/TW1"), R"({"quantity":"3"})"}},
        {QStringLiteral("DELETE /api/template-waste/<arg>"), {QStringLiteral("/api/template-waste/TW1"), {}}},
        {QStringLiteral("GET /api/job-machines"), {QStringLiteral("/api/job-machines?table=jobs&key=J1"), {}}},
        {QStringLiteral("POST /api/job-machines"),
         {QStringLiteral("/api/job-machines"), R"({"ownerTable":"assemblies","ownerId":"AS1","machineId":"MC2"})"}},
        {QStringLiteral("PUT /api/job-machines/<arg>"),
         {QStringLiteral("/api/job-machines/JM1"), R"({"runHours":"1"})"}},
        {QStringLiteral("DELETE /api/job-machines/<arg>"), {QStringLiteral("/api/job-machines/JM1"), {}}},
        {QStringLiteral("GET /api/job-waste"), {QStringLiteral("/api/job-waste?table=assemblies&key=AS1"), {}}},
        {QStringLiteral("POST /api/job-waste"),
         {QStringLiteral("/api/job-waste"),
          R"({"ownerTable":"assemblies","ownerId":"AS1","wasteTypeId":"WT1","quantity":"1"})"}},
        {QStringLiteral("PUT /api/job-waste/<arg>"), {QStringLiteral("/api/job-waste/JWA1"), R"({"quantity":"2"})"}},
        {QStringLiteral("DELETE /api/job-waste/<arg>"), {QStringLiteral("/api/job-waste/JWA1"), {}}},
        {QStringLiteral("GET /api/waste-report"), {QStringLiteral("/api/waste-report?year=2026"), {}}},
        // The schedule of one assembly names its table in the query or the body.
        {QStringLiteral("GET /api/schedule/job"), {QStringLiteral("/api/schedule/job?table=assemblies&key=AS1"), {}}},
        {QStringLiteral("PUT /api/schedule/job"),
         {QStringLiteral("/api/schedule/job"), R"({"ownerTable":"assemblies","ownerId":"AS1","machineId":"MC1"})"}},
        {QStringLiteral("DELETE /api/schedule/job"),
         {QStringLiteral("/api/schedule/job?table=assemblies&key=AS1"), {}}},
        // A machine that exists, and a status body that the status rules refuse.
        {QStringLiteral("GET /api/machine-time"), {QStringLiteral("/api/machine-time?year=2026"), {}}},
        {QStringLiteral("PUT /api/machines/<arg>/status"),
         {QStringLiteral("/api/machines/MC1/status"), R"({"status":"Offline"})"}},
        {QStringLiteral("GET /api/machines/<arg>/status-history"),
         {QStringLiteral("/api/machines/MC1/status-history?limit=5"), {}}},
        // The planning routes on a template that is there, so that an allowed caller is answered.
        {QStringLiteral("POST /api/assembly-templates/<arg>/reload-machine-attributes"),
         {QStringLiteral("/api/assembly-templates/T1/reload-machine-attributes"), {}}},
        {QStringLiteral("GET /api/assembly-templates/<arg>/machine-options"),
         {QStringLiteral("/api/assembly-templates/T1/machine-options?quantity=2"), {}}},
        {QStringLiteral("POST /api/assembly-templates/<arg>/plan-assembly"),
         {QStringLiteral("/api/assembly-templates/T1/plan-assembly"), R"({"name":"Matrix run","quantity":1})"}},
        {QStringLiteral("POST /api/assembly-templates/<arg>/apply-times"),
         {QStringLiteral("/api/assembly-templates/T1/apply-times"), R"({"machineModel":"Lathe"})"}},
        {QStringLiteral("GET /api/assembly-templates/<arg>/builds"),
         {QStringLiteral("/api/assembly-templates/T1/builds"), {}}},
        // The order steps and summary on an order that is there: an allowed caller reaches the
        // engine (an order without lines is refused 409, its summary answered).
        {QStringLiteral("GET /api/customer-orders/<arg>/summary"),
         {QStringLiteral("/api/customer-orders/O1/summary"), {}}},
        {QStringLiteral("POST /api/customer-orders/<arg>/reserve"),
         {QStringLiteral("/api/customer-orders/O1/reserve"), {}}},
        {QStringLiteral("POST /api/customer-orders/<arg>/release"),
         {QStringLiteral("/api/customer-orders/O1/release"), {}}},
        // Shipping and returns name lines; a return that keeps its goods out of stock asks no
        // right on products.
        {QStringLiteral("POST /api/customer-orders/<arg>/ship"),
         {QStringLiteral("/api/customer-orders/CUO1/ship"), R"({"lines":[{"lineId":"L1","quantity":"1"}]})"}},
        {QStringLiteral("POST /api/customer-orders/<arg>/return"),
         {QStringLiteral("/api/customer-orders/CUO1/return"),
          R"({"shipmentId":"SH1","lines":[{"lineId":"L1","quantity":"1","restock":false}]})"}},
        {QStringLiteral("GET /api/customer-orders/<arg>/shipments"),
         {QStringLiteral("/api/customer-orders/CUO1/shipments"), {}}},
        {QStringLiteral("GET /api/customer-orders/<arg>/returns"),
         {QStringLiteral("/api/customer-orders/CUO1/returns"), {}}},
        // The sales report needs its year; the drafting names a part, so that an allowed caller
        // is answered by the engine.
        {QStringLiteral("GET /api/product-sales"), {QStringLiteral("/api/product-sales?year=2024"), {}}},
        {QStringLiteral("POST /api/reorder-list/purchase-orders"),
         {QStringLiteral("/api/reorder-list/purchase-orders"), R"({"parts":["P1"]})"}},
        // A wrong current password is answered 403 too: the right one, with a new password
        // that the rules refuse, changes nothing.
        {QStringLiteral("PUT /api/password"),
         {QStringLiteral("/api/password"), QJsonDocument(QJsonObject{{QStringLiteral("oldPassword"), Password},
                                                                     {QStringLiteral("newPassword"), QString()}})
                                               .toJson(QJsonDocument::Compact)}},
    };
    return table;
}

// The rights a route's handler asks by what the request touches, given to the caller who
// may call it: receiving into an order and taking a delivery back ask the part stock when
// what they touch is not known (no such order here).
const QHash<QString, QList<RouteAccess::AreaRight>> &handlerRights()
{
    // These rights are only added to the caller who is expected to get through. Unlike the
    // furtherRights that a route declares, they are not taken away one by one in the test, because
    // the handler asks for them according to what the request touches. Both routes here ask for
    // Change on partInventory.
    static const QHash<QString, QList<RouteAccess::AreaRight>> table = {
        {QStringLiteral("POST /api/purchase-orders/<arg>/receive"),
         {{QStringLiteral("partInventory"), PermissionVerb::Change}}},
        {QStringLiteral("POST /api/purchase-orders/<arg>/receipts/<arg>/undo"),
         {{QStringLiteral("partInventory"), PermissionVerb::Change}}},
    };
    return table;
}

// Builds the request for a route, without a token, which send adds later. An entry in examples is
// taken as it stands; any other route gets a general request made from its path pattern and
// method. The 401 test and the 403 test both use it, so a route is asked the same thing whoever is
// calling.
HttpCall callFor(const RegisteredRoute &route)
{
    // value() answers a default Example for an unknown name, with an empty target and a null body,
    // and that is what the next test looks for.
    Example example = examples().value(routeName(route));
    if (example.target.isEmpty()) {
        // Works on a copy, since replace() changes the string it is called on and the route
        // belongs to the server. It fills in every <arg>:
        // "/api/purchase-orders/<arg>/receipts/<arg>/undo" becomes
        // "/api/purchase-orders/rights-matrix/receipts/rights-matrix/undo".
        example.target = QString(route.path).replace(QStringLiteral("<arg>"), AnyArgument);
        // Without an example, a POST or PUT still carries a JSON object, while GET and DELETE keep
        // the null body. The two kinds of route that want keys replace the empty object just
        // below.
        if (route.method == HttpMethod::Post || route.method == HttpMethod::Put)
            example.body = "{}";
        // The consequences of several and delete-several get as far as the database with a key
        // (one that is not there: nothing is deleted).
        if (route.method == HttpMethod::Post
            && (route.path.endsWith(QLatin1String("/consequences"))
                || route.path.endsWith(QLatin1String("/delete-several"))))
            example.body = R"({"keys":["rights-matrix"]})";
    }
    HttpCall call;
    call.method = methodName(route.method).toLatin1();
    call.path = example.target.toUtf8();
    // Asks isNull, not isEmpty, because null is the mark for no body. A POST whose example has {}
    // there, such as the reserve step of an order, is therefore sent without any JSON, and only
    // the routes left out of the table get the empty object.
    if (!example.body.isNull())
        call.json(example.body);
    return call;
}

QStringList areasOf(const RouteAccess &access)
{
    // One route may name several areas with a bar between them: "parts|products" gives the list
    // parts, products. Skipping empty parts matters for a route that names none: an empty text
    // gives an empty list, which the first test reports, where a plain split would give one empty
    // name and pass.
    return access.area.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// The four flags go by position: read, add, change, delete. All four are set each time, so the
// result does not depend on the defaults of CDBTableRights.
CDBTableRights rightsWith(bool read, bool add, bool change, bool remove)
{
    CDBTableRights rights;
    rights.CanRead = read;
    rights.CanAdd = add;
    rights.CanChange = change;
    rights.CanDelete = remove;
    return rights;
}

// Sets exactly one of the four flags, the one of the verb. A caller with these rights shows that
// the route asks for nothing beyond its declared verb, apart from the further rights that are
// granted openly.
CDBTableRights onlyVerb(PermissionVerb verb)
{
    return rightsWith(verb == PermissionVerb::Read, verb == PermissionVerb::Add, verb == PermissionVerb::Change,
                      verb == PermissionVerb::Delete);
}

// The complement of onlyVerb: for Change it gives read, add and delete. A 403 for this caller
// shows that the route asks for this very verb and is not content with another right on the same
// area.
CDBTableRights allButVerb(PermissionVerb verb)
{
    return rightsWith(verb != PermissionVerb::Read, verb != PermissionVerb::Add, verb != PermissionVerb::Change,
                      verb != PermissionVerb::Delete);
}

} // namespace

// Runs the API over HTTPS on a SQLite database of its own and supplies callers with chosen rights.
// SetUp stores the records that the examples name; a test then walks the server's list of routes,
// builds each request with callFor, gets a token from tokenFor and sends both with send.
// GoogleTest makes a new fixture for each TEST_F, so database, server and accounts start afresh,
// and what one test deletes is there again for the next. The RouteRegistry test at the end needs
// none of this.
class RightsMatrix : public ::testing::Test
{
protected:
    // The order counts: the schema is copied before the database is opened, the first rows and the
    // user go straight into the database, the server is configured before it starts, and the
    // remaining records are posted to the running server. A failed ASSERT here ends SetUp, and
    // GoogleTest then leaves out the test body.
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        ASSERT_TRUE(folder.isValid());
        CDatabaseSettings settings;
        settings.DatabaseName = folder.filePath(QStringLiteral("matrix.sqlite"));
        QString error;
        // Starts from a copy of the schema database in the temporary folder, so the tables are
        // there before the first insert and nothing is written to the shared one.
        ASSERT_TRUE(testsupport::CopySchemaDatabase(settings.DatabaseName, error)) << error.toStdString();
        db = CreateDatabaseConnection(settings);
        ASSERT_TRUE(db->Open(error)) << error.toStdString();

        // P1 goes in before everything else because much of the rest leans on it: the attribute,
        // image and file below are owned by it, and records posted later, such as PP1, PS1, T1 and
        // POL1, name it as their part.
        CDBRecord_Part part;
        part.PartID = QStringLiteral("P1");
        part.Name = QStringLiteral("Bolt");
        part.DateAdded = QStringLiteral("2024-03-01T10:00:00Z");
        ASSERT_EQ(CDBAccess_Parts::Insert(*db, part, error), DBResult::Done) << error.toStdString();
        // A1 stands under the owner table "parts", so the examples that change or delete it are
        // judged by the caller's rights on parts. The image I1 and the file F1 below are set up in
        // the same way.
        CDBRecord_Attribute attribute;
        attribute.ID = QStringLiteral("A1");
        attribute.OwnerTable = QStringLiteral("parts");
        attribute.OwnerID = QStringLiteral("P1");
        attribute.Name = QStringLiteral("Size");
        attribute.DateAdded = part.DateAdded;
        ASSERT_EQ(CDBAccess_Attributes::Insert(*db, attribute, error), DBResult::Done) << error.toStdString();
        CDBRecord_Image image;
        image.ImageID = QStringLiteral("I1");
        image.OwnerTable = QStringLiteral("parts");
        image.OwnerID = QStringLiteral("P1");
        image.Name = QStringLiteral("Front");
        image.MimeType = QStringLiteral("image/png");
        image.Data = QByteArray::fromBase64("iVBORw0KGgoAAAAN");
        image.DateAdded = part.DateAdded;
        ASSERT_EQ(CDBAccess_Images::Insert(*db, image, error), DBResult::Done) << error.toStdString();
        CDBRecord_File file;
        file.FileID = QStringLiteral("F1");
        file.OwnerTable = QStringLiteral("parts");
        file.OwnerID = QStringLiteral("P1");
        file.Name = QStringLiteral("drawing.txt");
        file.MimeType = QStringLiteral("text/plain");
        file.Data = "drawing";
        file.DateAdded = part.DateAdded;
        ASSERT_EQ(CDBAccess_Files::Insert(*db, file, error), DBResult::Done) << error.toStdString();

        // A non-administrator who may do everything else: administrators' routes refuse them.
        addUser(QStringLiteral("everything"), {{QStringLiteral("*"), rightsWith(true, true, true, true)}});
        // Entered by hand because this account was not made by tokenFor. Without it, the later
        // call of tokenFor with empty areas would try to add the user a second time, with no
        // rights, instead of just logging in.
        users.insert(QStringLiteral("everything"));

        // Set before the server starts, and needed before the records below are posted, since each
        // of those requests carries AdminKey.
        server.config().authToken = QString::fromLatin1(AdminKey);
        server.config().discoveryEnabled = true; // so that the description route is registered
        // The server gets a bare pointer and the fixture keeps the ownership, so db has to outlive
        // the server.
        server.api().setDatabase(db.get());
        // Every route logs in afresh from this one address, far more often than the login
        // limit per address lets a real client.
        server.api().sessionStore().attemptLimit() = LoginAttemptLimit(1000000, LoginAttemptLimit::defaultWindowMs);
        // And it sends several requests per route as fast as they are answered: the rate
        // limit per address is not what is tested here.
        server.config().requestsPerSecond = 0;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // One client serves the whole test: the posts below, the logins in tokenFor and the
        // requests to the routes all go through it, one after another.
        client = server.httpsClient();

        // The owners of owned records and one record of each owned type.
        const std::pair<QByteArray, QByteArray> records[] = {
            {"/api/customers", R"({"id":"C1","name":"Acme"})"},
            {"/api/suppliers", R"({"id":"S1","name":"Bolts Ltd"})"},
            {"/api/products", R"({"id":"PR1","name":"Lamp"})"},
            {"/api/products", R"({"id":"PR2","name":"Shade"})"},
            {"/api/addresses",
             R"({"id":"AD1","ownerTable":"customers","ownerId":"C1","label":"Works","city":"Leeds"})"},
            {"/api/contacts", R"({"id":"CO1","ownerTable":"suppliers","ownerId":"S1","name":"Ann"})"},
            {"/api/product-parts",
             R"({"id":"PP1","ownerTable":"products","ownerId":"PR1","partId":"P1","quantity":"1"})"},
            {"/api/part-suppliers", R"({"id":"PS1","ownerTable":"parts","ownerId":"P1","supplierId":"S1"})"},
            {"/api/product-suppliers", R"({"id":"PSU1","ownerTable":"products","ownerId":"PR1","supplierId":"S1"})"},
            {"/api/product-variants", R"({"id":"PV1","ownerTable":"products","ownerId":"PR1","attributes":"Size=M"})"},
            {"/api/product-components",
             R"({"id":"PC1","ownerTable":"products","ownerId":"PR1","componentId":"PR2","quantity":"1"})"},
            {"/api/machine-groups", R"({"id":"MG1","name":"Presses"})"},
            {"/api/machines", R"({"id":"MC1","name":"Lathe","machineGroupId":"MG1"})"},
            {"/api/machine-group-attributes",
             R"({"id":"MGA1","ownerTable":"machineGroups","ownerId":"MG1","name":"Voltage"})"},
            {"/api/machine-attributes", R"({"id":"MA1","ownerTable":"machines","ownerId":"MC1","name":"Bed"})"},
            {"/api/parts", R"({"partId":"P2","name":"Nut"})"},
            {"/api/parts", R"({"partId":"P3","name":"Washer"})"},
            {"/api/parts", R"({"partId":"P4","name":"Offcut"})"},
            {"/api/assembly-templates", R"({"id":"T1","name":"Bolt build","partId":"P1"})"},
            {"/api/assembly-template-parts",
             R"({"id":"TP1","ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P2","quantity":"1"})"},
            {"/api/assembly-template-outputs",
             R"({"id":"TO1","ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P3","quantity":"1"})"},
            {"/api/assembly-template-substitutes",
             R"({"id":"TS1","ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P2","substituteId":"P4"})"},
            {"/api/job-templates", R"({"id":"JT1","name":"Weekly"})"},
            {"/api/customer-orders", R"({"id":"O1","name":"Matrix order","customerId":"C1"})"},
            // The lines' orders, apart from O1, whose steps find it without lines.
            {"/api/customer-orders", R"({"id":"O2","name":"Matrix lines","customerId":"C1"})"},
            {"/api/purchase-orders", R"({"id":"PO1","name":"Matrix buy","supplierId":"S1"})"},
            {"/api/customer-order-lines",
             R"({"id":"COL1","ownerTable":"customerOrders","ownerId":"O2","productId":"PR2","quantity":"1"})"},
            {"/api/purchase-order-lines",
             R"({"id":"POL1","ownerTable":"purchaseOrders","ownerId":"PO1","partId":"P1","quantity":"1"})"},
            {"/api/purchase-order-product-lines",
             R"({"id":"PPL1","ownerTable":"purchaseOrders","ownerId":"PO1","productId":"PR2","quantity":"1"})"},
            {"/api/job-template-lines",
             R"({"id":"JTL1","ownerTable":"jobTemplates","ownerId":"JT1","templateId":"T1","quantity":"1"})"},
            {"/api/machines", R"({"id":"MC2","name":"Mill","model":"L-1"})"},
            {"/api/waste-types", R"({"id":"WT1","name":"Swarf","unit":"kg"})"},
            {"/api/jobs", R"({"id":"J1","name":"Batch"})"},
            {"/api/assemblies", R"({"id":"AS1","name":"Run","templateId":"T1","quantity":"1","jobId":"J1"})"},
            {"/api/job-required-attributes",
             R"({"id":"JRA1","ownerTable":"assemblies","ownerId":"AS1","name":"Colour"})"},
            {"/api/job-preferred-attributes",
             R"({"id":"JPA1","ownerTable":"assemblies","ownerId":"AS1","name":"Finish"})"},
            {"/api/machine-requirements", R"({"id":"MR1","ownerTable":"parts","ownerId":"P1","name":"Voltage"})"},
            {"/api/template-machines",
             R"({"id":"TM1","ownerTable":"assemblyTemplates","ownerId":"T1","machineModel":"l-1"})"},
            {"/api/template-waste",
             R"({"id":"TW1","ownerTable":"assemblyTemplates","ownerId":"T1","wasteTypeId":"WT1","quantity":"1"})"},
            {"/api/job-machines", R"({"id":"JM1","ownerTable":"assemblies","ownerId":"AS1","machineId":"MC1"})"},
            {"/api/job-waste",
             R"({"id":"JWA1","ownerTable":"assemblies","ownerId":"AS1","wasteTypeId":"WT1","quantity":"1"})"},
        };
        // Sent in the order of the array, which puts a record after those it names: machine group
        // MG1 before machine MC1, parts P2 and P4 before substitute TS1, and job J1 and template
        // T1 before assembly AS1. A new record belongs below its owner and below whatever else its
        // body refers to.
        for (const auto &[path, body] : records) {
            HttpCall call;
            call.method = "POST";
            call.path = path;
            call.json(body);
            const HttpReply reply = send(call, AdminKey);
            // Every body brings its own id, and the examples count on finding it. The first
            // refused record stops SetUp with its path and the server's answer, rather than
            // leaving the tests to fail later on routes that have nothing to work on.
            ASSERT_EQ(reply.status, 201) << path.constData() << ": " << reply.body.constData();
        }
    }

    // Writes straight to the database, so it works before the server runs as well as during a
    // test. Each user gets a group of their own, named after them, and the rights sit on that
    // group. The group is added first because the user record names it. A failed ASSERT returns
    // only from this helper: the caller carries on, and the login in tokenFor then reports the
    // missing account.
    void addUser(const QString &name, const QList<CDBGroupPermission> &permissions)
    {
        QString error;
        CDBRecord_UserGroup group;
        group.GroupName = name + QStringLiteral("-group");
        group.Permissions = permissions;
        ASSERT_EQ(::AddGroup(*db, group, error), DBResult::Done) << error.toStdString();
        CDBRecord_User user;
        user.UserName = name;
        user.DisplayName = name;
        user.PasswordHash = hashPassword(Password, 1000);
        user.Groups.append(group.GroupName);
        ASSERT_EQ(::AddUser(*db, user, error), DBResult::Done) << error.toStdString();
    }

    // A user whose groups give the rights on each of the areas, made on first use; a fresh
    // session each time, since some routes end the caller's session.
    QByteArray tokenFor(const QString &name, const QStringList &areas, const CDBTableRights &rights,
                        const QList<RouteAccess::AreaRight> &further = {})
    {
        // For a name that is already known, the areas and rights passed in are ignored and only a
        // login follows. A name must therefore stand for one set of rights, which is why the
        // callers build the verb, the areas and, where it matters, the route into it.
        if (!users.contains(name)) {
            // Gathers the rights by area first, so that each area ends up in one permission of the
            // group, however many verbs are asked on it.
            QMap<QString, CDBTableRights> byArea;
            for (const QString &area : areas)
                byArea.insert(area, rights);
            // A further right on an area already given adds its verb to that area's rights.
            for (const RouteAccess::AreaRight &right : further) {
                // operator[] adds a default entry when the area is not there yet, so a further
                // right may be on an area that the route itself does not name. The reference lets
                // the lines below change the entry in place.
                CDBTableRights &held = byArea[right.area];
                // Each flag is kept or raised, never cleared. With Read held on an area and Change
                // as a further right on the same one, the caller ends with both; a plain
                // assignment would lose the Read.
                held.CanRead = held.CanRead || right.verb == PermissionVerb::Read;
                held.CanAdd = held.CanAdd || right.verb == PermissionVerb::Add;
                held.CanChange = held.CanChange || right.verb == PermissionVerb::Change;
                held.CanDelete = held.CanDelete || right.verb == PermissionVerb::Delete;
            }
            QList<CDBGroupPermission> permissions;
            for (auto it = byArea.cbegin(); it != byArea.cend(); ++it)
                permissions.append(CDBGroupPermission{it.key(), it.value()});
            // With no areas and no further rights the list is empty, and the user belongs to a
            // group that grants nothing. That is the caller used for the routes that ask only for
            // a login.
            addUser(name, permissions);
            users.insert(name);
        }
        const QJsonObject body{{QStringLiteral("userName"), name}, {QStringLiteral("password"), Password}};
        HttpCall login;
        login.method = "POST";
        login.path = "/api/login";
        login.json(QJsonDocument(body).toJson(QJsonDocument::Compact));
        // Goes to the client directly, without a token, as the login route is open to anybody. It
        // runs on every call, also for a user made long before.
        const HttpReply reply = client->request(login);
        // An EXPECT and not an ASSERT, because an ASSERT cannot be used in a function that returns
        // a value. After a failed login the function goes on and normally returns an empty token;
        // the failure is recorded by then, even though the 403 check is skipped for an empty
        // token.
        EXPECT_EQ(reply.status, 200) << name.toStdString() << ": " << reply.body.toStdString();
        return reply.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // Makes the name under which tokenFor remembers a user: the prefix, the verb as a number and
    // the areas, with "+" for the bar, so that "parts|products" ends in "parts+products". Routes
    // that ask the same verb on the same areas share one account, which is right as long as the
    // prefix tells apart callers whose rights differ.
    static QString userName(const QString &prefix, const RouteAccess &access)
    {
        return QStringLiteral("%1-%2-%3").arg(prefix).arg(int(access.verb)).arg(QString(access.area).replace('|', '+'));
    }

    // Takes the call by value, so adding the token leaves the caller's request as it was. An empty
    // token means that no bearer token is put on the request at all, which is how the 401 test
    // asks without one.
    HttpReply send(HttpCall call, const QByteArray &token)
    {
        if (!token.isEmpty())
            call.bearer(token);
        return client->request(call);
    }

    // Members are destroyed from the last to the first: the client goes before the server, the
    // server before the database it points to, and the database before the folder that holds its
    // file. Keep this order when adding a member.
    QTemporaryDir folder;
    std::unique_ptr<IDatabaseConnection> db;
    TestServer server;
    std::unique_ptr<HttpsClient> client;
    // Names of the accounts that exist in this fixture's database. tokenFor adds to it, and SetUp
    // enters the one account it makes itself.
    QSet<QString> users;
};

// Checks the declarations only and sends no request of its own. The two tests after it trust these
// declarations when they choose their callers, so a wrong or empty one is caught here by name.
TEST_F(RightsMatrix, EveryRouteDeclaresWhoMayCallIt)
{
    const QList<RegisteredRoute> &routes = server.api().routes();
    // The loops over the routes would pass without checking anything if the list were empty.
    ASSERT_FALSE(routes.isEmpty());
    QSet<QString> seen;
    QSet<QString> open;
    for (const RegisteredRoute &route : routes) {
        const QString name = routeName(route);
        // Method and path together must be unique. The tables are looked up by this name, and the
        // hash in the test of the seven routes would keep just one of two equal entries.
        EXPECT_FALSE(seen.contains(name)) << name.toStdString() << " is registered twice";
        seen.insert(name);
        if (route.access.kind == RouteAccess::Public)
            open.insert(name);
        if (route.access.kind == RouteAccess::Right) {
            // A Right route without an area would give the test of rights nobody to build: both
            // the refused and the allowed caller would have a group with no area in it.
            EXPECT_FALSE(areasOf(route.access).isEmpty()) << name.toStdString() << " names no area";
            // "*" is what the group of the user "everything" holds to cover all areas. A route has
            // to name real areas, or the callers made for it would be given the wildcard instead
            // of a right on one area.
            EXPECT_FALSE(route.access.area.contains(QLatin1Char('*'))) << name.toStdString();
        }
    }
    // A route open to anybody is a decision of the API, not of its registrar alone.
    EXPECT_EQ(open, openRoutes());
    // A few names from different parts of the API, as a check that the list is the full one. The
    // set comparison above looks only at open routes and would not notice a missing guarded one.
    for (const QString &name : {QStringLiteral("GET /api/status"), QStringLiteral("GET /api/users"),
                                QStringLiteral("PUT /api/backup"), QStringLiteral("POST /api/attributes")})
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
}

TEST_F(RightsMatrix, WithoutAValidTokenEveryGuardedRouteAnswers401)
{
    for (const RegisteredRoute &route : server.api().routes()) {
        // Only the open routes are left out. Routes that need a login, a right or an administrator
        // must all ask who is calling before anything else.
        if (route.access.kind == RouteAccess::Public)
            continue;
        const QString name = routeName(route);
        // The empty token sends no bearer token, the other sends one that belongs to no session.
        // Both must end in 401, so a route that only looks whether some token is present fails on
        // the second.
        for (const QByteArray &token : {QByteArray(), QByteArray("not-a-session")}) {
            // The request is the same one that an allowed caller sends in the next test, with its
            // body and stored ids, so the token is the only thing wanting. An answer such as 400
            // or 404 here means that the route looked at the request before the caller.
            const HttpReply reply = send(callFor(route), token);
            EXPECT_EQ(reply.status, 401) << name.toStdString()
                                         << (token.isEmpty() ? " without a token: " : " with a wrong token: ")
                                         << reply.body.toStdString();
        }
    }
}

// Chooses up to two callers by the kind of the route: one who must get 403 and one who must get
// past the check. A Right route with further rights adds one refused caller for each of them. The
// failures are EXPECTs, so one run reports every route that is wrong.
TEST_F(RightsMatrix, ACallerWithoutTheRouteRightGets403AndOneWithItDoesNot)
{
    for (const RegisteredRoute &route : server.api().routes()) {
        const QString name = routeName(route);
        const RouteAccess &access = route.access;
        // Left empty for the routes that ask only for a login, since there any account may call
        // and nobody can be refused for lack of a right.
        QByteArray refused;
        QByteArray allowed;
        switch (access.kind) {
        case RouteAccess::Public:
            // Goes on with the next route, past the requests below the switch: an open route has
            // no caller to refuse.
            continue;
        case RouteAccess::Login:
            // The account holds no right at all, so getting through shows that a login alone is
            // enough for these routes.
            allowed = tokenFor(QStringLiteral("no-rights"), {}, {});
            break;
        case RouteAccess::Admin:
            // The empty areas and rights are not used here: SetUp has already made this user with
            // the full rights on "*", and tokenFor only logs in. A 403 then shows that no
            // permission on the areas makes up for being an administrator.
            refused = tokenFor(QStringLiteral("everything"), {}, {});
            allowed = AdminKey;
            break;
        case RouteAccess::Right: {
            // Every other action on the area, but not this one; then this one alone with the
            // further rights the route asks for.
            refused = tokenFor(userName(QStringLiteral("lacks"), access), areasOf(access), allButVerb(access.verb));
            // Joins the rights the route declares with those its handler asks for by itself. Only
            // the declared ones are tried one by one in the loop below.
            const QList<RouteAccess::AreaRight> granted = access.furtherRights + handlerRights().value(name);
            // Users named "only" hold a single verb on the areas and can be shared between routes.
            // Once more is granted, the rights depend on the route, so a hash of its name goes
            // into the prefix; otherwise a second route with the same verb and area would log in
            // as the first one's user, with the wrong further rights. The hash only has to be the
            // same within one run.
            const QString prefix =
                granted.isEmpty() ? QStringLiteral("only") : QStringLiteral("also%1").arg(qHash(name), 0, 16);
            allowed = tokenFor(userName(prefix, access), areasOf(access), onlyVerb(access.verb), granted);
            // Each further right is asked too: a caller with all the others but that one is refused.
            for (int missing = 0; missing < access.furtherRights.size(); ++missing) {
                // A fresh copy for each round, from which takeAt removes one right and returns it
                // for the message. With two further rights, the first round leaves the second
                // right and the second round leaves the first.
                QList<RouteAccess::AreaRight> others = access.furtherRights;
                const RouteAccess::AreaRight lacked = others.takeAt(missing);
                // Holds the route's hash and the index of the lacking right, because each round
                // needs an account of its own: under a name used before, tokenFor would hand back
                // the earlier set of rights.
                const QString lacker =
                    userName(QStringLiteral("lacks%1-%2").arg(qHash(name), 0, 16).arg(missing), access);
                const HttpReply reply =
                    send(callFor(route), tokenFor(lacker, areasOf(access), onlyVerb(access.verb), others));
                // This caller holds the route's own verb on all its areas, so a 403 can be put
                // down to the one further right that was left out.
                EXPECT_EQ(reply.status, 403) << name.toStdString() << " without " << lacked.area.toStdString() << ": "
                                             << reply.body.toStdString();
            }
            break;
        }
        }
        if (!refused.isEmpty()) {
            // The refused caller goes first because the allowed request may really change the
            // data. For DELETE /api/attributes/<arg>, A1 has to be there still when its owner is
            // looked up for the refused caller; after the allowed call it may be gone.
            const HttpReply reply = send(callFor(route), refused);
            EXPECT_EQ(reply.status, 403) << name.toStdString() << ": " << reply.body.toStdString();
        }
        // Sent for each kind that reaches this point, with the session of a user or with AdminKey.
        const HttpReply reply = send(callFor(route), allowed);
        // Only 401 and 403 count as failures. The general requests name things that do not exist,
        // and some examples are meant to be turned down by the rules, so an answer like 400, 404
        // or 409 shows just as well that the caller got past the check.
        EXPECT_NE(reply.status, 401) << name.toStdString() << ": " << reply.body.toStdString();
        EXPECT_NE(reply.status, 403) << name.toStdString() << ": " << reply.body.toStdString();
    }
}

// Every main record type has its seven routes, each asking the type's own right: list, add,
// change, delete, the consequences of several and of one, and delete-several.
TEST_F(RightsMatrix, EveryMainRecordTypeHasItsSevenRoutes)
{
    // The pointers lead into the list that routes() hands out, so they are good only while that
    // list lives and does not change. All routes are registered before the test body runs, and
    // nothing here adds one.
    QHash<QString, const RegisteredRoute *> byName;
    for (const RegisteredRoute &route : server.api().routes())
        byName.insert(routeName(route), &route);
    int types = 0;
    for (const CCollection &collection : Collections()) {
        // Owned types are left out because they ask the right of their owner's area, and a type
        // without a path has no routes to look for.
        if (collection.Owned || collection.Path.isEmpty())
            continue;
        ++types;
        const QString &path = collection.Path;
        // The names are put together from the type's path in the same form as routeName gives
        // them. For a path of /api/parts the sixth is "GET /api/parts/<arg>/consequences". Both
        // consequences routes ask for Delete although they delete nothing, so a caller with only
        // Read must not see them.
        const QList<QPair<QString, PermissionVerb>> seven = {
            {QStringLiteral("GET ") + path, PermissionVerb::Read},
            {QStringLiteral("POST ") + path, PermissionVerb::Add},
            {QStringLiteral("PUT ") + path + QStringLiteral("/<arg>"), PermissionVerb::Change},
            {QStringLiteral("DELETE ") + path + QStringLiteral("/<arg>"), PermissionVerb::Delete},
            {QStringLiteral("POST ") + path + QStringLiteral("/consequences"), PermissionVerb::Delete},
            {QStringLiteral("GET ") + path + QStringLiteral("/<arg>/consequences"), PermissionVerb::Delete},
            {QStringLiteral("POST ") + path + QStringLiteral("/delete-several"), PermissionVerb::Delete},
        };
        for (const auto &[name, verb] : seven) {
            // value() gives a null pointer for a name that is not registered. The check below
            // reports it and moves on, so the pointer is not used and the other routes of the type
            // are still looked at.
            const RegisteredRoute *route = byName.value(name);
            if (!route) {
                ADD_FAILURE() << name.toStdString() << " is not registered";
                continue;
            }
            EXPECT_EQ(route->access.kind, RouteAccess::Right) << name.toStdString();
            // The area must be exactly the type's JsonKey. A route that named a second area beside
            // it would fail here.
            EXPECT_EQ(route->access.area, collection.JsonKey) << name.toStdString();
            // Compared as numbers so that a failure prints values that can be read.
            EXPECT_EQ(int(route->access.verb), int(verb)) << name.toStdString();
        }
    }
    // An exact count, to be raised or lowered together with the list of main record types. It also
    // catches a loop that went over too few collections, which would otherwise pass in silence.
    EXPECT_EQ(types, 19);
}

// A route handed to the router directly would be missing from the list above.
TEST(RouteRegistry, RoutesReachTheRouterOnlyThroughTheRegistry)
{
    // The build has to define the macro as a string literal that holds the path of the server's
    // sources.
    const QString serverFolder = QStringLiteral(VELLART_SERVER_SOURCE_DIR);
    // An iterator over a folder that is not there finds no files and raises no error, so the
    // folder is checked first.
    ASSERT_TRUE(QFileInfo(serverFolder).isDir()) << serverFolder.toStdString();
    // Finds a member call named route, with or without template arguments and spaces: "x.route("
    // and "x->route<int> (" both match. "addRoute(" does not, as the dot or arrow must stand right
    // before the name, and neither does "routes(", because of its last letter. Comments are
    // searched like code, so the same text in a comment counts as well.
    const QRegularExpression routeCall(QStringLiteral(R"((\.|->)\s*route\s*(<[^>]*>)?\s*\()"));
    int files = 0;
    QDirIterator it(serverFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Counted before the registry's own file is skipped, so the total covers every source file
        // found.
        ++files;
        // The one file that may call the router. Its place in the tree is part of the rule: if it
        // is moved or renamed, this path has to follow. Qt gives paths with forward slashes on
        // every platform.
        if (path.endsWith(QLatin1String("/server/api/routeregistry.cpp")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch match = routeCall.match(text);
        EXPECT_FALSE(match.hasMatch()) << path.toStdString() << " line "
                                       << text.left(match.capturedStart()).count(QLatin1Char('\n')) + 1
                                       << ": add routes with ApiServer::addRoute";
    }
    // Guards against a folder that exists but is the wrong one or nearly empty, where the search
    // would find nothing to object to.
    EXPECT_GT(files, 10);
}
