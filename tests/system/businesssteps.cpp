// The requests of the run, area by area: mostly ones that the records' state allows, so that
// the business moves on, now and then ones that its rules or the caller's rights refuse.
#include "businessrun.h"
#include "support/seeding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

namespace {

// Gathers the fields that the area methods have in common. The deletes list stays empty here, so a
// method that removes records appends to it afterwards; without that entry, judge() would check
// the rows in general but not that nothing still names the deleted record.
BusinessRequest request(const QString &kind, const QString &user, const QByteArray &method, const QString &path,
                        const QJsonObject &body = {})
{
    BusinessRequest made;
    made.kind = kind;
    made.user = user;
    made.method = method;
    made.path = path.toUtf8();
    // A GET or DELETE keeps its null body, which means that none is sent. Other methods get a JSON
    // object even when the caller gave no fields, as the clone, promote and reserve requests do.
    if (method != "GET" && method != "DELETE")
        made.body = jsonText(body);
    return made;
}

// A main collection: its route, JSON key, table and key column.
struct MainCollection
{
    // The path has no slash at its end: callers add "/" and a key, or "/delete-several".
    const char *path;
    const char *collection;
    // The table is where the run looks up keys in its own copy of the rows, while the collection
    // is the API's name for the same records. A wrong pairing would send keys of one type to the
    // route of another.
    const char *table;
    // Part and category rows are keyed by PartID and CategoryID, the others here by ID, so the
    // delete check has to be told the column.
    const char *keyColumn;
};
// deleteRequest() draws evenly from these 14 entries. Adding, removing or moving one changes which
// record type a drawn number stands for, and so what a given seed does from there on.
const MainCollection MainCollections[] = {
    {"/api/parts", "parts", "VL_Parts", "PartID"},
    {"/api/products", "products", "VL_Products", "ID"},
    {"/api/categories", "categories", "VL_Categories", "CategoryID"},
    {"/api/customers", "customers", "VL_Customers", "ID"},
    {"/api/suppliers", "suppliers", "VL_Suppliers", "ID"},
    {"/api/machines", "machines", "VL_Machines", "ID"},
    {"/api/machine-groups", "machineGroups", "VL_MachineGroups", "ID"},
    {"/api/waste-types", "wasteTypes", "VL_WasteTypes", "ID"},
    {"/api/assembly-templates", "assemblyTemplates", "VL_AssemblyTemplates", "ID"},
    {"/api/assemblies", "assemblies", "VL_Assemblies", "ID"},
    {"/api/jobs", "jobs", "VL_Jobs", "ID"},
    {"/api/job-templates", "jobTemplates", "VL_JobTemplates", "ID"},
    {"/api/customer-orders", "customerOrders", "VL_CustomerOrders", "ID"},
    {"/api/purchase-orders", "purchaseOrders", "VL_PurchaseOrders", "ID"},
};

// An owned type: its route, JSON key and table (key column ID).
struct OwnedCollection
{
    const char *path;
    const char *collection;
    const char *table;
};
// Only the last branch of ownedRowRequest() draws from this list. That branch takes 2 of 10 draws,
// so each of the ten types is deleted in about 2% of the owned row requests.
const OwnedCollection OwnedCollections[] = {
    {"/api/product-parts", "productParts", "VL_ProductParts"},
    {"/api/product-components", "productComponents", "VL_ProductComponents"},
    {"/api/product-variants", "productVariants", "VL_ProductVariants"},
    {"/api/part-suppliers", "partSuppliers", "VL_PartSuppliers"},
    {"/api/assembly-template-parts", "assemblyTemplateParts", "VL_AssemblyTemplateParts"},
    {"/api/contacts", "contacts", "VL_Contacts"},
    {"/api/customer-order-lines", "customerOrderLines", "VL_CustomerOrderLines"},
    {"/api/purchase-order-lines", "purchaseOrderLines", "VL_PurchaseOrderLines"},
    {"/api/job-machines", "jobMachines", "VL_JobMachines"},
    {"/api/job-waste", "jobWaste", "VL_JobWaste"},
};

} // namespace

// Returns one of eight requests with equal chance. The user is drawn before the branch, and all
// draws come from the run's one generator, so an added or moved draw shifts everything that
// follows for the same seed.
BusinessRequest BusinessRun::catalogueRequest()
{
    const QString user = someUser({"office", "clerk"});
    switch (below(8)) {
    case 0: {
        // One time in ten the id is that of a part already there, so that adding under a taken key
        // is tried too. The name is built from whichever id was drawn.
        const QString id = chance(90) ? newId("P") : pickKey("VL_Parts");
        return request("add part", user, "POST", "/api/parts",
                       {{"partId", id},
                        {"name", "Part " + id},
                        {"unit", "pcs"},
                        {"wholeUnits", chance(60)},
                        {"categoryId", chance(80) ? pickKey("VL_Categories") : QStringLiteral("NO-CATEGORY")}});
    }
    case 1: {
        // The id is drawn once and used for the path, the body and the lookups, so the unit sent
        // back belongs to the part being changed.
        const QString id = pickKey("VL_Parts");
        // The unit goes back as the rows hold it. The whole-units flag is kept in 90% of the draws
        // and tossed in the rest, so it really flips in about 5%. That moves a part with existing
        // lots and lines between whole and fractional counting. The flag is compared with the text
        // "1" because the run holds column values as strings.
        return request("change part", user, "PUT", "/api/parts/" + id,
                       {{"partId", id},
                        {"name", QStringLiteral("Part %1 (%2)").arg(id).arg(below(100))},
                        {"unit", state().field("VL_Parts", id, "Unit")},
                        {"wholeUnits",
                         chance(90) ? state().field("VL_Parts", id, "WholeUnits") == QLatin1String("1") : chance(50)},
                        {"reorderLevel", QString::number(below(30))},
                        {"supplierId", chance(50) ? pickKey("VL_Suppliers") : QString()}});
    }
    case 2:
        return request("clone part", user, "POST", "/api/parts/" + pickKey("VL_Parts") + "/clone");
    case 3: {
        const QString id = chance(90) ? newId("PR") : pickKey("VL_Products");
        return request("add product", user, "POST", "/api/products",
                       {{"id", id}, {"name", "Product " + id}, {"retailPrice", QStringLiteral("%1.50").arg(below(90))}});
    }
    case 4: {
        const QString id = pickKey("VL_Products");
        // The two prices are drawn apart from each other: retail from 0.25 to 89.25, vendor from
        // 0.00 to 39.00. A product may therefore cost more from the vendor than it sells for, such
        // as 2.25 against 30.00.
        return request("change product", user, "PUT", "/api/products/" + id,
                       {{"id", id},
                        {"name", state().field("VL_Products", id, "Name")},
                        {"retailPrice", QStringLiteral("%1.25").arg(below(90))},
                        {"vendorPrice", QStringLiteral("%1.00").arg(below(40))}});
    }
    case 5:
        return request("promote part", user, "POST", "/api/parts/" + pickKey("VL_Parts") + "/promote");
    case 6: {
        // newId() adds a counter shared by all prefixes, so S12 may be followed by C13. The
        // counter moves on even when the request is refused, so a later request does not try the
        // same number again.
        const QString id = newId("S");
        return request("add supplier", user, "POST", "/api/suppliers", {{"id", id}, {"name", "Supplier " + id}});
    }
    default: {
        const QString id = newId("C");
        return request("add customer", user, "POST", "/api/customers", {{"id", id}, {"name", "Customer " + id}});
    }
    }
}

// Adds, changes or deletes rows that belong to another record. Eight of the ten draws have a
// branch of their own; the last two share the delete of a random owned type.
BusinessRequest BusinessRun::ownedRowRequest()
{
    const QString user = someUser({"office", "clerk", "planner"});
    // The first argument, called table, ends up as the new row's own id, not as a table name:
    // owned(newId("PP"), "products", key) gives ownerTable "products", ownerId key and an id such
    // as PP7. Branches then add the fields of their type.
    const auto owned = [](const QString &table, const QString &owner, const QString &ownerId) {
        return QJsonObject{{"ownerTable", owner}, {"ownerId", ownerId}, {"id", table}};
    };
    switch (below(10)) {
    case 0: {
        // The part is drawn before the body is built because the quantity depends on it:
        // amountOf() gives a whole number for a part counted in whole units. Drawing the part a
        // second time could pair a fraction with such a part.
        const QString part = usualPart();
        QJsonObject body = owned(newId("PP"), "products", usualProduct());
        body.insert("partId", part);
        body.insert("quantity", amountOf(part));
        return request("add product part", user, "POST", "/api/product-parts", body);
    }
    case 1: {
        // Owner and component are drawn independently from all products, so now and then a product
        // is offered as its own component, or two products as components of each other.
        QJsonObject body = owned(newId("PC"), "products", pickKey("VL_Products"));
        body.insert("componentId", pickKey("VL_Products"));
        body.insert("quantity", amount(true));
        return request("add product component", user, "POST", "/api/product-components", body);
    }
    case 2: {
        // With only four attribute texts, the same product is soon offered a variant it already
        // has.
        QJsonObject body = owned(newId("PV"), "products", pickKey("VL_Products"));
        body.insert("attributes", pick({"Size=S", "Size=M", "Size=L", "Colour=Red"}));
        return request("add product variant", user, "POST", "/api/product-variants", body);
    }
    case 3: {
        QJsonObject body = owned(newId("PS"), "parts", pickKey("VL_Parts"));
        body.insert("supplierId", pickKey("VL_Suppliers"));
        return request("add part supplier", user, "POST", "/api/part-suppliers", body);
    }
    case 4: {
        const QString part = usualPart();
        QJsonObject body = owned(newId("TP"), "assemblyTemplates", pickKey("VL_AssemblyTemplates"));
        body.insert("partId", part);
        body.insert("quantity", amountOf(part));
        return request("add template part", user, "POST", "/api/assembly-template-parts", body);
    }
    case 5: {
        // One draw decides both the owner's collection and the table its key comes from; two
        // separate draws could send a customer's key as a supplier's.
        const bool supplier = chance(50);
        QJsonObject body = owned(newId("CO"), supplier ? QStringLiteral("suppliers") : QStringLiteral("customers"),
                                 pickKey(supplier ? QStringLiteral("VL_Suppliers") : QStringLiteral("VL_Customers")));
        body.insert("name", "Ann");
        return request("add contact", user, "POST", "/api/contacts", body);
    }
    case 6: {
        // Only the quantity is sent, but the line's part is looked up so that the amount suits its
        // unit. When there are no lines, the key is "NONE", the looked-up part is empty and the
        // request goes to a record that does not exist.
        const QString line = pickKey("VL_ProductParts");
        return request("change product part", user, "PUT", "/api/product-parts/" + line,
                       {{"quantity", amountOf(state().field("VL_ProductParts", line, "PartID"))}});
    }
    case 7: {
        const QString line = pickKey("VL_AssemblyTemplateParts");
        return request("change template part", user, "PUT", "/api/assembly-template-parts/" + line,
                       {{"quantity", amountOf(state().field("VL_AssemblyTemplateParts", line, "PartID"))}});
    }
    default: {
        // The type is drawn first and the key from its table afterwards. No cascade is asked for
        // here, unlike in the deletes of jobShareRequest().
        const OwnedCollection &type = OwnedCollections[below(int(std::size(OwnedCollections)))];
        const QString id = pickKey(QLatin1String(type.table));
        BusinessRequest made = request(QStringLiteral("delete %1").arg(QLatin1String(type.collection)), user, "DELETE",
                                       QLatin1String(type.path) + QLatin1Char('/') + id);
        // The id is known before sending, so the check after a done delete needs nothing from the
        // answer. After a refusal the entry is not used.
        made.deletes.append({QLatin1String(type.collection), id, QLatin1String(type.table), QStringLiteral("ID")});
        return made;
    }
    }
}

// Works on part lots and product lots. Both keys are drawn before the branch even when it uses
// neither, so each request takes these draws whichever branch follows. A key is "NONE" while its
// table has no rows.
BusinessRequest BusinessRun::stockRequest()
{
    const QString user = someUser({"office", "clerk", "planner"});
    const QString lot = pickKey("VL_PartInventory");
    const QString productLot = pickKey("VL_ProductInventory");
    switch (below(11)) {
    case 0:
    case 1: {
        const QString part = usualPart();
        // One add in twenty reuses the id of a lot that is there. The quantity is a whole number
        // from 5 to 64, which suits parts of either kind. The cents run from 10 to 99 to keep two
        // digits: 3 and 7 + 10 give 3.17, where a bare 7 would give 3.7 and mean 70 cents.
        return request("add lot", user, "POST", "/api/part-inventory",
                       {{"id", chance(95) ? newId("L") : lot},
                        {"partId", part},
                        {"quantity", QString::number(5 + below(60))},
                        {"unitCost", QStringLiteral("%1.%2").arg(below(9)).arg(below(90) + 10)},
                        {"location1", "Shelf"}});
    }
    case 2:
        // Cost and location go back as read, so the quantity is what the request changes. It is a
        // whole number from 0 to 79 in 70% of the draws; otherwise it comes from amount(false),
        // without regard to whether the lot's part is counted in whole units.
        return request("change lot", user, "PUT", "/api/part-inventory/" + lot,
                       {{"quantity", chance(70) ? QString::number(below(80)) : amount(false)},
                        {"unitCost", state().field("VL_PartInventory", lot, "UnitCost")},
                        {"location1", state().field("VL_PartInventory", lot, "Location1")}});
    case 3: {
        BusinessRequest made = request("delete lot", user, "DELETE", "/api/part-inventory/" + lot);
        made.deletes.append({"partInventory", lot, "VL_PartInventory", "InventoryID"});
        return made;
    }
    case 4: {
        // The second key is a draw of its own and may equal the first, so a repeated key is part
        // of what this tries. One list in five also names a lot that does not exist, mixing good
        // and bad keys in one request.
        QJsonArray keys{lot, pickKey("VL_PartInventory")};
        if (chance(20))
            keys.append("NO-LOT");
        // The entry appended below has no id, which is the sign for takeDeleted() to replace it
        // with one entry for each key in the answer's "deleted" list. Listing the requested keys
        // instead would make the check demand the removal of lots that the server may have left
        // alone.
        BusinessRequest made = request("delete several lots", user, "POST", "/api/part-inventory/delete-several",
                                       {{"keys", keys}, {"cascade", chance(50)}});
        // Which of them went, the answer says.
        made.deletes.append({"partInventory", QString(), "VL_PartInventory", "InventoryID"});
        return made;
    }
    case 5:
        // The count is drawn without looking at the lot's quantity, so it can be above it, below
        // it or equal, and zero is possible.
        return request("count stock", user, "POST", "/api/stock-count",
                       {{"lots",
                         QJsonArray{QJsonObject{{"inventoryId", lot}, {"counted", QString::number(below(90))}}}}});
    case 6:
        // No id is sent, so the run does not know the new lot's key from the request. It learns it
        // from the refresh after the answer and can pick it from then on.
        return request("add product lot", user, "POST", "/api/product-inventory",
                       {{"productId", usualProduct()}, {"quantity", 1 + below(10)}});
    case 7:
        // Zero is among the quantities, from 0 to 11, so a product lot can also be emptied by a
        // change rather than a delete.
        return request("change product lot", user, "PUT", "/api/product-inventory/" + productLot,
                       {{"quantity", below(12)}});
    case 8: {
        BusinessRequest made = request("delete product lot", user, "DELETE", "/api/product-inventory/" + productLot);
        made.deletes.append({"productInventory", productLot, "VL_ProductInventory", "ID"});
        return made;
    }
    case 9:
        return request("make product", user, "POST", "/api/products/" + usualProduct() + "/make",
                       {{"quantity", 1 + below(3)}});
    default:
        // One or two units are asked for whatever the lot holds, so a lot that a change has set to
        // 0 can be asked for more than it has.
        return request("take apart", user, "POST", "/api/product-inventory/" + productLot + "/take-apart",
                       {{"quantity", 1 + below(2)}});
    }
}

// Moves assemblies and jobs through their steps and books machine time and waste on them. The
// assembly and the job are drawn independently, so a request that uses both may join an assembly
// to a job it has nothing to do with.
BusinessRequest BusinessRun::productionRequest()
{
    const QString user = someUser({"planner", "office"});
    const QString assembly = pickKey("VL_Assemblies");
    const QString job = pickKey("VL_Jobs");
    // Machine time belongs to assemblies; the job's own is refused, its waste is not.
    const QString owner = chance(85) ? QStringLiteral("assemblies") : QStringLiteral("jobs");
    // The key has to follow the owner drawn above: ownerTable "jobs" with an assembly's key would
    // only test an unknown owner, not the rule about a job's own machine time.
    const QString ownerId = owner == QLatin1String("jobs") ? job : assembly;
    switch (below(14)) {
    case 0:
    case 1:
        // About 60% of the new assemblies name a job, which gives jobShareRequest() jobs with
        // several assemblies to work on. The others stand alone.
        return request("add assembly", user, "POST", "/api/assemblies",
                       {{"id", newId("A")},
                        {"name", "Run"},
                        {"templateId", pickKey("VL_AssemblyTemplates")},
                        {"quantity", QString::number(1 + below(3))},
                        {"jobId", chance(60) ? job : QString()}});
    case 2:
    case 3:
    case 4: {
        // Mostly the step the assembly's status allows.
        const QString status = state().field("VL_Assemblies", assembly, "Status");
        // An even pick among the three steps, replaced in 75% of the draws by one chosen from the
        // status. A reserved assembly is thus built in about 61% of the draws (0.75 × 0.70 + 0.25
        // / 3), released in 31% and reserved again in 8%. One in any other status, Built included,
        // is asked to reserve in about 83%.
        QString step = pick({"reserve", "release", "build"});
        if (chance(75))
            step = status == QLatin1String("Reserved")
                       ? (chance(70) ? QStringLiteral("build") : QStringLiteral("release"))
                       : QStringLiteral("reserve");
        return request("assembly " + step, user, "POST", "/api/assemblies/" + assembly + "/" + step);
    }
    case 5: {
        // Build is listed twice, which gives it half of the draws. The job's status is not looked
        // at, so the step may not fit it.
        const QString step = pick({"reserve", "release", "build", "build"});
        return request("job " + step, user, "POST", "/api/jobs/" + job + "/" + step);
    }
    case 6:
        return request("add job", user, "POST", "/api/jobs", {{"id", newId("J")}, {"name", "Week"}});
    case 7:
        return request("add machine time", user, "POST", "/api/job-machines",
                       {{"ownerTable", owner},
                        {"ownerId", ownerId},
                        {"id", newId("JM")},
                        {"machineId", pickKey("VL_Machines")},
                        {"setupHours", "0.25"},
                        {"runHours", QStringLiteral("%1.5").arg(below(3))}});
    case 8:
        return request("change machine time", user, "PUT", "/api/job-machines/" + pickKey("VL_JobMachines"),
                       {{"runHours", QStringLiteral("%1.25").arg(below(4))}});
    case 9: {
        // The waste quantity may be a fraction even when a part is named, since it comes from
        // amount(false) and not from amountOf(). Half of the entries name no part at all.
        QJsonObject body{{"ownerTable", owner},
                         {"ownerId", ownerId},
                         {"id", newId("JW")},
                         {"wasteTypeId", pickKey("VL_WasteTypes")},
                         {"quantity", amount(false)}};
        if (chance(50))
            body.insert("partId", usualPart());
        return request("add waste", user, "POST", "/api/job-waste", body);
    }
    case 10:
        return request("change waste", user, "PUT", "/api/job-waste/" + pickKey("VL_JobWaste"),
                       {{"quantity", amount(false)}});
    case 11:
        // Assemblies and jobs are counted under the one kind "clone"; the path in a failure
        // message tells which it was.
        return request("clone", user, "POST",
                       chance(50) ? "/api/assemblies/" + assembly + "/clone" : "/api/jobs/" + job + "/clone");
    case 12:
        return request("make job", user, "POST", "/api/job-templates/" + pickKey("VL_JobTemplates") + "/make-job");
    default:
        // The assembly is any one, so it may already belong to this job or to another.
        return request("add assemblies to job", user, "POST", "/api/jobs/" + job + "/add-assemblies",
                       {{"assemblies", QJsonArray{assembly}}});
    }
}

// First narrows the choice to a job with a built assembly and an unbuilt assembly beside it, then
// changes something that the job's cost shares depend on. Purely random picks would seldom meet
// that state. Each narrowing has a fallback to any record, so the method also works while nothing
// is built yet.
BusinessRequest BusinessRun::jobShareRequest()
{
    const QString user = someUser({"planner", "office"});
    const auto field = [this](const QString &table, const QString &key, const char *column) {
        return state().field(table, key, QLatin1String(column));
    };
    const QString assemblies = QStringLiteral("VL_Assemblies");
    // Used both to find the built assemblies and, negated, to find the others, so the two groups
    // cannot overlap. Reserved assemblies count as not built.
    const auto built = [&](const QString &key) { return field(assemblies, key, "Status") == QLatin1String("Built"); };
    // Mostly a job with a built assembly, whose stored cost the write changes.
    QStringList jobs;
    // Each job is listed once, so one with three built assemblies is no likelier than one with a
    // single one. The keys come in the order first seen, which makes the same draw find the same
    // job when a seed is repeated.
    for (const QString &key : state().keys(assemblies, built)) {
        const QString job = field(assemblies, key, "JobID");
        if (!job.isEmpty() && !jobs.contains(job))
            jobs.append(job);
    }
    // With no built assembly in any job the list is empty and any job is taken. The same happens
    // in 20% of the draws otherwise.
    const QString job = chance(80) && !jobs.isEmpty() ? pick(jobs) : pickKey(QStringLiteral("VL_Jobs"));
    // Mostly an assembly of that job that is not built.
    const QStringList ofJob = state().keys(assemblies, [&](const QString &key) {
        // The job is compared first, so the status is read only for assemblies of the job.
        return field(assemblies, key, "JobID") == job && !built(key);
    });
    // In 15% of the draws, or when the job has no unbuilt assembly, this is any assembly at all: a
    // built one, or one of another job. The requests below that speak of the job's assembly can
    // therefore touch such a one too.
    const QString assembly = chance(85) && !ofJob.isEmpty() ? pick(ofJob) : pickKey(assemblies);
    // Asks for the cascade each time and records the single key for the check afterwards, which
    // then covers the rows that the cascade had to take along.
    const auto deleting = [&](const QString &kind, const QString &who, const QString &path, const QString &collection,
                              const QString &id, const QString &table, const QString &keyColumn) {
        BusinessRequest made = request(kind, who, "DELETE", path + QStringLiteral("?cascade=true"));
        made.deletes.append({collection, id, table, keyColumn});
        return made;
    };
    switch (below(8)) {
    case 0:
    case 1: {
        // A new quantity, now and then another job or none.
        const QString moveTo = chance(80) ? field(assemblies, assembly, "JobID") : chance(50) ? job : QString();
        // The quantity is from 1 to 5. In 80% of the draws the assembly stays in its own job, in
        // 10% it goes to the job picked above and in 10% to none. A move between jobs touches the
        // shares of both, the one it leaves and the one it joins.
        return request("change assembly", user, "PUT", "/api/assemblies/" + assembly,
                       {{"id", assembly},
                        {"name", field(assemblies, assembly, "Name")},
                        {"templateId", field(assemblies, assembly, "TemplateID")},
                        {"quantity", QString::number(1 + below(5))},
                        {"jobId", moveTo}});
    }
    case 2:
        // A further assembly in a job that mostly has a built one: the job's machine time and
        // waste then have one more assembly to be shared with.
        return request("add assembly to job", user, "POST", "/api/assemblies",
                       {{"id", newId("A")},
                        {"name", "Extra run"},
                        {"templateId", pickKey(QStringLiteral("VL_AssemblyTemplates"))},
                        {"quantity", QString::number(1 + below(4))},
                        {"jobId", job}});
    case 3:
        return deleting(QStringLiteral("delete assembly of job"), user, "/api/assemblies/" + assembly,
                        QStringLiteral("assemblies"), assembly, assemblies, QStringLiteral("ID"));
    case 4: {
        // The second key comes from the same list, so a job with one unbuilt assembly mostly gives
        // the same key twice, and a job with none gives "NONE" as the second.
        BusinessRequest made =
            request("delete several assemblies of job", user, "POST", "/api/assemblies/delete-several",
                    {{"keys", QJsonArray{assembly, pick(ofJob)}}, {"cascade", chance(90)}});
        made.deletes.append({"assemblies", QString(), assemblies, "ID"});
        return made;
    }
    case 5:
    case 6: {
        // A part that an unbuilt assembly of the job needs or makes: its cascade takes the
        // assembly (and the templates that make the part). Mostly one the business did not
        // start with, whose loss leaves the rest of the run its usual records.
        QStringList used;
        // Holds the used parts other than P1 to P5. Neither list drops repeats, so a part used by
        // two assemblies has twice the chance of being picked.
        QStringList added;
        // Gathers the parts needed; the loop after it adds the part each assembly makes. An
        // assembly without such a part adds an empty entry, which the test for an empty part
        // further down catches.
        for (const QString &line : state().keys(QStringLiteral("VL_AssemblyParts"))) {
            if (ofJob.contains(field(QStringLiteral("VL_AssemblyParts"), line, "AssemblyID")))
                used.append(field(QStringLiteral("VL_AssemblyParts"), line, "PartID"));
        }
        for (const QString &key : ofJob)
            used.append(field(assemblies, key, "PartID"));
        for (const QString &part : std::as_const(used)) {
            if (!QStringList{"P1", "P2", "P3", "P4", "P5"}.contains(part))
                added.append(part);
        }
        // With added parts at hand, one of them is picked in 90% of the draws, any used part in
        // 1.5% (15% of the remaining 10%) and none in 8.5%. Without them a used part, then one of
        // P1 to P5, is picked in 15%, so the starting parts are seldom deleted here.
        const QString part = !added.isEmpty() && chance(90) ? pick(added) : chance(15) ? pick(used) : QString();
        // "NONE" is what pick() returns for an empty list, here when the job's assemblies use no
        // part. Both cases go on to prepare a part that a later call can delete. It takes several
        // calls, since each returns one request: the part, its template line, an assembly that
        // needs it, then the delete.
        if (part.isEmpty() || part == QLatin1String("NONE")) {
            // Else a part of its own into the template of the job's assembly, which its next
            // reserve (or the next assembly of that template) needs; made first when there is none.
            const QStringList own = state().keys(QStringLiteral("VL_Parts"), [&](const QString &key) {
                return !QStringList{"P1", "P2", "P3", "P4", "P5"}.contains(key);
            });
            // Now and then a new part is made even when others exist, so the supply does not run
            // out as these parts are deleted.
            if (own.isEmpty() || chance(30)) {
                // The request is sent with the admin key, as its user is empty, so a lack of
                // rights cannot stop the preparation. The part is counted in whole units, which
                // fits the quantity of 1 in the template line.
                const QString id = newId("PX");
                return request("add part for a template", QString(), "POST", "/api/parts",
                               {{"partId", id}, {"name", "Part " + id}, {"unit", "pcs"}, {"wholeUnits", true}});
            }
            // The template is that of the assembly picked above, which in the fallback case may
            // belong to another job. The part can be any that is not P1 to P5, including one that
            // catalogueRequest() added.
            return request("add part to job's template", user, "POST", "/api/assembly-template-parts",
                           {{"ownerTable", "assemblyTemplates"},
                            {"ownerId", field(assemblies, assembly, "TemplateID")},
                            {"id", newId("TPX")},
                            {"partId", pick(own)},
                            {"quantity", "1"}});
        }
        // Sent with the admin key in 90% of the draws, so that most of these deletes get past the
        // check of rights and reach the cascade; the rest go out as the drawn user.
        return deleting(QStringLiteral("delete part of job's assembly"), chance(90) ? QString() : user,
                        "/api/parts/" + part, QStringLiteral("parts"), part, QStringLiteral("VL_Parts"),
                        QStringLiteral("PartID"));
    }
    default: {
        // Mostly a waste type whose waste a job or an assembly holds.
        QStringList held;
        // One entry for each waste row, so a type booked often is picked more often. While no
        // waste is booked the list is empty and any waste type is taken.
        for (const QString &entry : state().keys(QStringLiteral("VL_JobWaste")))
            held.append(field(QStringLiteral("VL_JobWaste"), entry, "WasteTypeID"));
        const QString type = chance(80) && !held.isEmpty() ? pick(held) : pickKey(QStringLiteral("VL_WasteTypes"));
        return deleting(QStringLiteral("delete waste type"), chance(90) ? QString() : user, "/api/waste-types/" + type,
                        QStringLiteral("wasteTypes"), type, QStringLiteral("VL_WasteTypes"), QStringLiteral("ID"));
    }
    }
}

// Six requests with equal chance. The machine is drawn up front, also for the branches that add a
// machine or a waste type and have no use for it.
BusinessRequest BusinessRun::machineRequest()
{
    const QString user = someUser({"planner", "office"});
    const QString machine = pickKey("VL_Machines");
    switch (below(6)) {
    case 0: {
        const QString id = newId("M");
        // The model comes from a short list so that machines share models. Template machines,
        // added in furtherRequest(), name a model instead of a machine's key, and two of these
        // three models occur there.
        return request("add machine", user, "POST", "/api/machines",
                       {{"id", id},
                        {"name", "Machine " + id},
                        {"model", pick({"Saw", "Welder", "Press"})},
                        {"hourlyRate", QStringLiteral("%1.00").arg(5 + below(50))}});
    }
    case 1:
        // A new rate prices the built assemblies that used the machine again.
        return request("change machine rate", user, "PUT", "/api/machines/" + machine,
                       {{"id", machine},
                        {"name", state().field("VL_Machines", machine, "Name")},
                        {"model", state().field("VL_Machines", machine, "Model")},
                        {"machineGroupId", state().field("VL_Machines", machine, "GroupID")},
                        {"hourlyRate", QStringLiteral("%1.%2").arg(below(80)).arg(10 + below(90))}});
    case 2: {
        // One change in five gives an empty reason, whichever status was drawn.
        const QString status = pick({"Online", "Offline", "Reserved"});
        return request("machine status", user, "PUT", "/api/machines/" + machine + "/status",
                       {{"status", status}, {"reason", chance(80) ? QStringLiteral("Service") : QString()}});
    }
    case 3:
        // The added tens keep day and hour at two digits, as the time format needs: 2 and 4 give
        // 2026-03-12T14:00:00Z. Days 10 to 18 and hours 10 to 17 make only 72 different starts, so
        // assemblies on the same machine often meet at the same time.
        return request("schedule", user, "PUT", "/api/schedule/job",
                       {{"ownerTable", "assemblies"},
                        {"ownerId", pickKey("VL_Assemblies")},
                        {"machineId", machine},
                        {"startsAt", QStringLiteral("2026-03-%1T%2:00:00Z").arg(10 + below(9)).arg(10 + below(8))}});
    case 4:
        // The key in the query is that of an assembly, which stays, so no deleted record is noted
        // for the check. The assembly may not be scheduled at all.
        return request("unschedule", user, "DELETE",
                       "/api/schedule/job?table=assemblies&key=" + pickKey("VL_Assemblies"));
    default: {
        const QString id = newId("W");
        return request("add waste type", user, "POST", "/api/waste-types", {{"id", id}, {"name", "Waste " + id}});
    }
    }
}

// Draws a number once and tests it with ifs rather than a switch, because the middle range depends
// on the order's status. What no branch takes falls through to the return at the end.
BusinessRequest BusinessRun::salesRequest()
{
    const QString user = someUser({"clerk", "office"});
    // Mostly an order with lines.
    const QString order =
        chance(80) ? pick(state().keys("VL_CustomerOrderLines")).isEmpty()
                         ? pickKey("VL_CustomerOrders")
                         : state().field("VL_CustomerOrderLines", pickKey("VL_CustomerOrderLines"), "OrderID")
                   : pickKey("VL_CustomerOrders");
    const QString base = "/api/customer-orders/" + order + "/";
    // Read from the run's own copy of the rows, which is current because the database is read
    // again after each request. It is empty for an order that is not there.
    const QString status = state().field("VL_CustomerOrders", order, "Status");
    // Goes through the whole table and keeps the keys whose column has the value. It serves order
    // lines, shipments and shipment lines, so the column is a parameter here.
    const auto linesOf = [this](const QString &table, const QString &column, const QString &value) {
        return state().keys(table, [&](const QString &key) { return state().field(table, key, column) == value; });
    };
    // 0 to 2 have a request each. 3 to 7 reserve, ship or release where the status fits, and 8 and
    // 9 go straight to a return. An order neither open nor reserved still tries to reserve or ship
    // in 25% of the middle draws and falls through to a return in the other 75%.
    const int choice = below(10);
    if (choice == 0) {
        const QString id = newId("O");
        return request("add order", user, "POST", "/api/customer-orders",
                       {{"id", id}, {"name", "Order " + id}, {"customerId", pickKey("VL_Customers")}});
    }
    if (choice == 1)
        return request("add order line", user, "POST", "/api/customer-order-lines",
                       {{"id", newId("OL")},
                        {"ownerTable", "customerOrders"},
                        {"ownerId", order},
                        {"productId", usualProduct()},
                        {"quantity", QString::number(1 + below(5))},
                        {"unitPrice", "4.75"}});
    if (choice == 2)
        return request("change order line", user, "PUT",
                       "/api/customer-order-lines/" + pickKey("VL_CustomerOrderLines"),
                       {{"quantity", QString::number(below(7))}});
    // An open order gets a reserve in 40% of the draws and a shipment in 60%. The 25% chance also
    // lets a reserved order in, and this is the way that one gets shipped.
    if (choice < 8 && (status == QLatin1String("Open") || status.isEmpty() || chance(25))) {
        if (chance(40))
            return request("order reserve", user, "POST", base + "reserve");
        QJsonArray lines;
        // Each line goes along with a chance of 70%, so shipments are often partial; for an order
        // of two lines the list is empty in 9% of the draws. A line asks for 1 to 3, or for 0 in
        // one case of ten, whatever is still open on it.
        for (const QString &line : linesOf("VL_CustomerOrderLines", "OrderID", order)) {
            if (chance(70))
                lines.append(
                    QJsonObject{{"lineId", line}, {"quantity", QString::number(chance(10) ? 0 : 1 + below(3))}});
        }
        return request("ship", user, "POST", base + "ship", {{"lines", lines}});
    }
    // Reached by the reserved orders that the branch above let pass. Reserving again is the
    // likelier step, which tries what a repeated reserve does to stock already held.
    if (choice < 8 && status == QLatin1String("Reserved")) {
        const QString step = chance(30) ? QStringLiteral("release") : QStringLiteral("reserve");
        return request("order " + step, user, "POST", base + step);
    }
    // A return of some lines of one of the order's shipments.
    const QString shipment = pick(linesOf("VL_CustomerShipments", "OrderID", order));
    QJsonArray lines;
    // The line ids sent are keys of the shipment's lines, not of the order's. One or two units are
    // asked back without looking at how many were shipped or already returned, and restocking is
    // tossed for each line.
    for (const QString &line : linesOf("VL_CustomerShipmentLines", "ShipmentID", shipment)) {
        if (chance(60))
            lines.append(
                QJsonObject{{"lineId", line}, {"quantity", QString::number(1 + below(2))}, {"restock", chance(50)}});
    }
    return request("return", user, "POST", base + "return",
                   {{"shipmentId", shipment}, {"location1", "Returns"}, {"lines", lines}});
}

// Takes purchase orders from adding through placing and receiving to undoing, closing and
// reopening. The step is mostly drawn blind; only the choice between placing and receiving looks
// at the order's status.
BusinessRequest BusinessRun::purchaseRequest()
{
    const QString user = someUser({"clerk", "office"});
    // Mostly an order with lines.
    const QString line = pickKey("VL_PurchaseOrderLines");
    // The test for "NONE" matters because a lookup with it would give an empty order key, and the
    // path would then name no order at all. Without any line the order is drawn from the orders
    // themselves.
    const QString order = chance(80) && line != QLatin1String("NONE")
                              ? state().field("VL_PurchaseOrderLines", line, "OrderID")
                              : pickKey("VL_PurchaseOrders");
    const QString base = "/api/purchase-orders/" + order + "/";
    const QString status = state().field("VL_PurchaseOrders", order, "Status");
    // The column is fixed to OrderID, which the order's lines and its receipts both carry.
    const auto linesOf = [this](const QString &table, const QString &value) {
        return state().keys(table, [&](const QString &key) { return state().field(table, key, "OrderID") == value; });
    };
    switch (below(10)) {
    case 0: {
        const QString id = newId("PO");
        return request("add purchase order", user, "POST", "/api/purchase-orders",
                       {{"id", id}, {"name", "Purchase " + id}, {"supplierId", pickKey("VL_Suppliers")}});
    }
    case 1:
        // The quantity may be a fraction even for a part counted in whole units, as it does not
        // come from amountOf().
        return request("add purchase line", user, "POST", "/api/purchase-order-lines",
                       {{"id", newId("POL")},
                        {"ownerTable", "purchaseOrders"},
                        {"ownerId", order},
                        {"partId", usualPart()},
                        {"quantity", amount(false)},
                        {"unitCost", "1.10"}});
    case 2:
        return request("add purchase product line", user, "POST", "/api/purchase-order-product-lines",
                       {{"id", newId("POP")},
                        {"ownerTable", "purchaseOrders"},
                        {"ownerId", order},
                        {"productId", usualProduct()},
                        {"quantity", QString::number(1 + below(6))},
                        {"unitCost", "2.40"}});
    case 3:
        // The request names only a part; the keys of any orders made from it come from the server
        // and reach the run with the next refresh.
        return request("reorder", user, "POST", "/api/reorder-list/purchase-orders",
                       {{"parts", QJsonArray{pickKey("VL_Parts")}}});
    case 4:
    case 5:
    case 6: {
        // An order with status Ordered goes on to a receipt. Any other is placed in 80% of the
        // draws and received out of turn in 20%.
        if (status == QLatin1String("Ordered") || chance(20)) {
            QJsonArray lines;
            // This line hides the one drawn at the top of the method, which served only to find
            // the order. A receipt names about 70% of the lines, and in 30% of those the full
            // ordered quantity, which lets orders get completed; the rest are random amounts,
            // short or over.
            for (const QString &line : linesOf("VL_PurchaseOrderLines", order)) {
                if (chance(70))
                    lines.append(
                        QJsonObject{{"lineId", line},
                                    {"quantity", chance(30) ? state().field("VL_PurchaseOrderLines", line, "Quantity")
                                                            : amount(false)}});
            }
            return request("receive", user, "POST", base + "receive", {{"lines", lines}, {"location1", "Dock"}});
        }
        return request("place", user, "POST", base + "place");
    }
    case 7:
        // Any receipt of the order may be undone, not just the latest. Its stock may have been
        // used by then, and an order without receipts gives "NONE".
        return request("undo receipt", user, "POST",
                       base + "receipts/" + pick(linesOf("VL_PurchaseReceipts", order)) + "/undo");
    default: {
        // Reopening is three times as likely as closing, so closed orders come back into use and
        // do not pile up over the run.
        const QString step = chance(25) ? QStringLiteral("close") : QStringLiteral("reopen");
        return request(step, user, "POST", base + step);
    }
    }
}

// Deletes a record of any main type, the ones the business started with included. Overall about
// 42% are single deletes with cascade, 28% single without it and 30% deletes of two keys.
BusinessRequest BusinessRun::deleteRequest()
{
    const QString user = someUser({"clerk", "planner"});
    const MainCollection &type = MainCollections[below(int(std::size(MainCollections)))];
    const QString table = QLatin1String(type.table);
    const QString id = pickKey(table);
    if (chance(70)) {
        const bool cascade = chance(60);
        // The cascade is part of the kind, so the counts show separately how often each way is
        // done or refused. For the deletes of several it is not.
        BusinessRequest made =
            request(QStringLiteral("delete %1%2")
                        .arg(QLatin1String(type.collection), QLatin1String(cascade ? " with cascade" : "")),
                    user, "DELETE",
                    QLatin1String(type.path) + QLatin1Char('/') + id + (cascade ? "?cascade=true" : ""));
        // The key column comes from the list of types, since it is not ID for parts and
        // categories.
        made.deletes.append({QLatin1String(type.collection), id, table, QLatin1String(type.keyColumn)});
        return made;
    }
    // The second key is drawn from the same table and may repeat the first, most often when the
    // table has few rows.
    QJsonArray keys{id, pickKey(table)};
    const bool cascade = chance(60);
    BusinessRequest made =
        request(QStringLiteral("delete several %1").arg(QLatin1String(type.collection)), user, "POST",
                QLatin1String(type.path) + QStringLiteral("/delete-several"), {{"keys", keys}, {"cascade", cascade}});
    // The id is left out for takeDeleted() to fill in from the answer, as with the deletes of
    // several lots.
    made.deletes.append({QLatin1String(type.collection), QString(), table, QLatin1String(type.keyColumn)});
    return made;
}

// Twelve requests with equal chance. Several add to templates, so they change what later
// assemblies need, use and waste rather than the assemblies that exist.
BusinessRequest BusinessRun::furtherRequest()
{
    const QString user = someUser({"office", "planner", "clerk"});
    const QString part = usualPart();
    const QString templateId = pickKey("VL_AssemblyTemplates");
    switch (below(12)) {
    case 0:
        return request("add attribute", user, "POST", "/api/attributes",
                       {{"ownerTable", "parts"}, {"ownerId", part}, {"name", "Size"}, {"value", pick({"M4", "M6"})}});
    case 1:
        return request(
            "add address", user, "POST", "/api/addresses",
            {{"ownerTable", "customers"}, {"ownerId", pickKey("VL_Customers")}, {"label", "Works"}, {"city", "Leeds"}});
    case 2: {
        const QString id = pickKey("VL_Categories");
        return request("change category", user, "PUT", "/api/categories/" + id,
                       {{"categoryId", id}, {"categoryName", QStringLiteral("Category %1").arg(below(50))}});
    }
    case 3:
        // Names a machine model and no machine, so it does not depend on which machines have been
        // deleted by then.
        return request("add template machine", user, "POST", "/api/template-machines",
                       {{"ownerTable", "assemblyTemplates"},
                        {"ownerId", templateId},
                        {"id", newId("TM")},
                        {"machineModel", pick({"Saw", "Welder"})},
                        {"runHours", "0.75"}});
    case 4:
        return request("add template waste", user, "POST", "/api/template-waste",
                       {{"ownerTable", "assemblyTemplates"},
                        {"ownerId", templateId},
                        {"id", newId("TW")},
                        {"wasteTypeId", pickKey("VL_WasteTypes")},
                        {"quantity", "0.5"}});
    case 5:
        return request("plan assembly", user, "POST", "/api/assembly-templates/" + templateId + "/plan-assembly",
                       {{"name", "Planned run"}, {"quantity", 1 + below(2)}});
    case 6:
        return request("add parts to template", user, "POST", "/api/assembly-templates/" + templateId + "/add-parts",
                       {{"parts", QJsonArray{part}}});
    case 7:
        // P1 is asked to be replaced in any assembly, whether or not it needs P1. Half of the
        // requests give an empty substitute.
        return request("substitute", user, "POST", "/api/assemblies/" + pickKey("VL_Assemblies") + "/substitute",
                       {{"partId", "P1"}, {"substituteId", chance(50) ? part : QString()}});
    case 8:
        // Gives job templates the lines that the make job request of productionRequest() works
        // from.
        return request("add job template line", user, "POST", "/api/job-template-lines",
                       {{"ownerTable", "jobTemplates"},
                        {"ownerId", pickKey("VL_JobTemplates")},
                        {"id", newId("JTL")},
                        {"templateId", templateId},
                        {"quantity", QString::number(1 + below(2))}});
    case 9:
        // Promotes through a list, where catalogueRequest() promotes one part through its own
        // path.
        return request("promote parts", user, "POST", "/api/part-promotion", {{"parts", QJsonArray{part}}});
    case 10:
        return request("add machine attribute", user, "POST", "/api/machine-attributes",
                       {{"ownerTable", "machines"},
                        {"ownerId", pickKey("VL_Machines")},
                        {"id", newId("MA")},
                        {"name", "Speed"},
                        {"value", QString::number(100 * (1 + below(9)))}});
    default:
        return request("clone template", user, "POST", "/api/assembly-templates/" + templateId + "/clone");
    }
}

// These requests must leave the rows as they were: judge() compares them before and after each
// GET. Half of the draws read the assemblies of a job or the summary of an order, the other half
// one of the fixed paths.
BusinessRequest BusinessRun::readRequest()
{
    // Each of the 20 paths gets one fortieth of the reads. They hold no drawn keys, only P1 and
    // PR2 as filters, so they stay valid requests whatever the run has deleted.
    static const char *const reads[] = {"/api/parts",
                                        "/api/products",
                                        "/api/part-inventory",
                                        "/api/assemblies",
                                        "/api/jobs",
                                        "/api/customer-orders",
                                        "/api/purchase-orders",
                                        "/api/make-list",
                                        "/api/order-shortages",
                                        "/api/reorder-list",
                                        "/api/product-margins",
                                        "/api/product-stock-value",
                                        "/api/product-sales?year=2026",
                                        "/api/machine-time?year=2026",
                                        "/api/waste-report?year=2026",
                                        "/api/schedule",
                                        "/api/stock-count",
                                        "/api/stock-movements?part=P1",
                                        "/api/product-inventory?product=PR2",
                                        "/api/parts?search=Part"};
    const QString user = someUser({"viewer", "office", "clerk", "planner"});
    switch (below(4)) {
    case 0:
        return request("read job", user, "GET", "/api/jobs/" + pickKey("VL_Jobs") + "/assemblies");
    case 1:
        return request("read order", user, "GET", "/api/customer-orders/" + pickKey("VL_CustomerOrders") + "/summary");
    default: {
        const QString path = QLatin1String(reads[below(int(std::size(reads)))]);
        // The kind is the path without its query and without the five characters of "/api/":
        // "/api/product-sales?year=2026" is counted as "read product-sales". The plain list of
        // parts and the search in it share one count.
        return request("read " + path.section(QLatin1Char('?'), 0, 0).mid(5), user, "GET", path);
    }
    }
}

} // namespace testsupport
