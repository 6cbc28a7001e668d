// A request body as the writing routes read it: the JSON body guard, then the JSON reader
// and the check of one record type, chosen by the first byte (its top bit picks the
// Content-Type spelling).
#include "fuzz/fuzzsupport.h"

#include "server/accounts/userrecords.h"
#include "server/accounts/userrights.h"
#include "server/api/apiserver.h"
#include "server/catalogue/address.h"
#include "server/catalogue/attribute.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/config/serverconfig.h"
#include "server/machines/machine.h"
#include "server/machines/machineattribute.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/production/job.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/production/wastetype.h"
#include "server/sales/customerorder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <type_traits>
#include <utility>

namespace {

// The check of the values a change may touch, for the types that have one apart from
// the full check of a new record.
template <typename R, typename = void>
struct HasValueCheck : std::false_type
{ };
template <typename R>
struct HasValueCheck<R, std::void_t<decltype(std::declval<const R &>().ValidateValues(std::declval<QString &>()))>>
    : std::true_type
{ };

// A record read from JSON, written back and read again must come out the same, and a
// record that passed its check must pass it again.
template <typename R>
void checkRecord(const QJsonObject &json)
{
    R record;
    QString error;
    if (!R::FromJson(json, record, error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused body has a message");
        return;
    }
    const bool valid = record.Validate(error);
    FUZZ_CHECK(valid || !error.isEmpty(), "a refused record has a message");
    if constexpr (HasValueCheck<R>::value) {
        QString valuesError;
        const bool values = record.ValidateValues(valuesError);
        FUZZ_CHECK(values || !valuesError.isEmpty(), "a refused change has a message");
        // The full check of a new record includes the check of its values.
        FUZZ_CHECK(!valid || values, valuesError);
    }

    const QJsonObject written = record.ToJson();
    R again;
    QString againError;
    FUZZ_CHECK(R::FromJson(written, again, againError), againError);
    FUZZ_CHECK(again.ToJson() == written, QJsonDocument(written).toJson(QJsonDocument::Compact));
    if (valid) {
        FUZZ_CHECK(again.Validate(againError), againError);
    }
}

void checkRights(const QJsonObject &json)
{
    const CDBTableRights rights = CDBTableRights::FromJson(json);
    FUZZ_CHECK(CDBTableRights::FromJson(rights.ToJson()).ToJson() == rights.ToJson(), "rights round trip");
    for (int action = -1; action <= 4; ++action)
        rights.Allows(action);
}

// Every text of an accepted body, keys included, survives UTF-8 as it is and holds no NUL: what
// the databases are given is what they store.
void checkStorable(const QJsonValue &value)
{
    const auto storable = [](const QString &text) {
        FUZZ_CHECK(!text.contains(QChar(0)), "an accepted text holds no NUL");
        FUZZ_CHECK(QString::fromUtf8(text.toUtf8()) == text, "an accepted text has a UTF-8 form");
    };
    if (value.isString()) {
        storable(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            checkStorable(item);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            storable(member.key());
            checkStorable(member.value());
        }
    }
}

// The costing setting's body merged into a setting: a refusal changes nothing, and what was
// taken reads back the same.
void checkCosting(const QJsonObject &json)
{
    CDBAssemblyCosting costing;
    costing.chooseLots = false;
    const QJsonObject before = AssemblyCostingToJson(costing);
    QString error;
    if (!AssemblyCostingFromJson(json, costing, error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused body has a message");
        FUZZ_CHECK(AssemblyCostingToJson(costing) == before, "a refused body changes nothing");
        return;
    }
    CDBAssemblyCosting again;
    FUZZ_CHECK(AssemblyCostingFromJson(AssemblyCostingToJson(costing), again, error), error);
    FUZZ_CHECK(AssemblyCostingToJson(again) == AssemblyCostingToJson(costing), "costing round trip");
}

using Check = void (*)(const QJsonObject &);
const Check checks[] = {
    &checkRecord<CDBRecord_Part>,
    &checkRecord<CDBRecord_Product>,
    &checkRecord<CDBRecord_Category>,
    &checkRecord<CDBRecord_Manufacturer>,
    &checkRecord<CDBRecord_ManufacturerPartNumber>,
    &checkRecord<CDBRecord_Customer>,
    &checkRecord<CDBRecord_Supplier>,
    &checkRecord<CDBRecord_PartAttributeGroup>,
    &checkRecord<CDBRecord_ProductAttributeGroup>,
    &checkRecord<CDBRecord_MachineAttributeGroup>,
    &checkRecord<CDBRecord_Address>,
    &checkRecord<CDBRecord_PartSupplier>,
    &checkRecord<CDBRecord_User>,
    &checkRecord<CDBRecord_UserGroup>,
    &checkRights,
    &checkRecord<CDBRecord_Attribute>,
    &checkRecord<CDBRecord_ProductComponent>,
    &checkRecord<CDBRecord_Contact>,
    &checkRecord<CDBRecord_ProductPart>,
    &checkRecord<CDBRecord_ProductSupplier>,
    &checkRecord<CDBRecord_ProductVariant>,
    &checkRecord<CDBRecord_Machine>,
    &checkRecord<CDBRecord_MachineGroup>,
    &checkRecord<CDBRecord_MachineAttribute>,
    &checkRecord<CDBRecord_MachineGroupAttribute>,
    &checkRecord<CDBRecord_MachineRequirement>,
    &checkRecord<CDBRecord_TemplateMachine>,
    &checkRecord<CDBRecord_TemplateWaste>,
    &checkRecord<CDBRecord_JobAttributeOf<1>>,
    &checkRecord<CDBRecord_JobAttributeOf<0>>,
    &checkRecord<CDBRecord_WasteType>,
    &checkRecord<CDBRecord_JobMachine>,
    &checkRecord<CDBRecord_JobWaste>,
    &checkRecord<CDBRecord_AssemblyTemplate>,
    &checkRecord<CDBRecord_Job>,
    &checkRecord<CDBRecord_Assembly>,
    &checkRecord<CDBRecord_AssemblyTemplatePart>,
    &checkRecord<CDBRecord_AssemblyOutput>,
    &checkRecord<CDBRecord_AssemblySubstitute>,
    &checkCosting,
    &checkRecord<CDBRecord_JobTemplate>,
    &checkRecord<CDBRecord_JobTemplateLine>,
    &checkRecord<CDBRecord_CustomerOrder>,
    &checkRecord<CDBRecord_CustomerOrderLine>,
};
constexpr int checkCount = int(sizeof(checks) / sizeof(checks[0]));

ApiServer &apiServer()
{
    static ServerConfig config;
    static ApiServer server(config);
    return server;
}

} // namespace

FUZZ_TARGET(json_records)(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const HttpHeaderList headers{
        {QByteArrayLiteral("Content-Type"), (data[0] & 0x80) ? QByteArrayLiteral("Application/JSON; charset=utf-8")
                                                             : QByteArrayLiteral("application/json")}};
    const HttpRequest request =
        HttpRequest::fromParts(HttpMethod::Post, QUrl(QStringLiteral("https://server/api/records")), headers,
                               fuzzBytes(data + 1, size - 1));

    // The body step of the guard prologue, as the registry runs it for a route that reads one.
    static const RouteAccess access = RouteAccess::anybody().withBody();
    RouteContext context(apiServer(), access, request, {});
    const GuardAnswer answer = apiServer().runPrologue(access, context);
    const QJsonObject &body = context.body;
    if (answer) {
        const int status = int(answer->statusCode());
        FUZZ_CHECK(status == 400 || status == 413, QString::number(status));
        return 0;
    }
    checkStorable(body);
    checks[(data[0] & 0x7f) % checkCount](body);
    return 0;
}
