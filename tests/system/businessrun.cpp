/*
 * Drives a server with a random but repeatable stream of business requests and checks the database
 * for contradictions. Users are written straight to the database and logged in, and seed() creates
 * a small fixed business over HTTP. After that next() draws a request using the rows last read
 * into BusinessRows, call() adds the token of its user, and faults() and deleteFaults() look at
 * what the database holds. The tokens come from logIn(), which needs the accounts of addUsers(),
 * and the row keys come from read(), so both must have run before requests are drawn and sent.
 */
#include "businessrun.h"

#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/tabledescription.h"
#include "support/builtcosts.h"
#include "support/businesschecks.h"
#include "support/seeding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace testsupport {

namespace {

// Shared by all the test users: addUsers() stores its hash and logIn() sends it as text.
const QString Password = QStringLiteral("a password of the whole run");

// The areas of the rights, and who may do what there.
const QStringList Areas = {"parts",
                           "categories",
                           "partAttributeGroups",
                           "productAttributeGroups",
                           "machineAttributeGroups",
                           "manufacturerPartNumbers",
                           "manufacturers",
                           "customers",
                           "suppliers",
                           "machineGroups",
                           "machines",
                           "customerOrders",
                           "purchaseOrders",
                           "wasteTypes",
                           "assemblyTemplates",
                           "jobs",
                           "jobTemplates",
                           "assemblies",
                           "products",
                           "partInventory"};

// One test user. The name is the login name, the key of its token and, with " group" added, the
// name of its group. Both lists hold entries of Areas and are compared by exact text, so a
// misspelt area would grant nothing and raise no error.
struct UserRights
{
    const char *name;
    QStringList changes; // areas with add and change (the others: view only)
    QStringList deletes;
};
// Reading is granted everywhere by addUsers(), so two empty lists mean view only. The office user
// adds and changes in every area but deletes in none, which sets the delete right apart from the
// others.
const QList<UserRights> &Users()
{
    // The viewer may only look; the others each work in their own areas and are refused in
    // the rest.
    static const QList<UserRights> users = {
        {"viewer", {}, {}},
        {"planner",
         {"assemblyTemplates", "assemblies", "jobs", "jobTemplates", "machines", "machineGroups", "wasteTypes",
          "partInventory"},
         {"assemblies", "jobs"}},
        {"clerk",
         {"customers", "customerOrders", "purchaseOrders", "suppliers", "products", "partInventory", "parts",
          "categories"},
         {"customerOrders", "purchaseOrders", "partInventory", "products"}},
        {"office", Areas, {}},
    };
    return users;
}

} // namespace

// Replaces the rows and their index by table and key with what the database holds now. On an error
// it returns before touching either, so the rows of the last good read stay. The order in seen is
// carried over from read to read and only grows: a deleted key keeps its number.
bool BusinessRows::read(IDatabaseConnection &db, QString &error)
{
    QStringList texts = TableRows(db, error);
    if (!error.isEmpty())
        return false;
    rows = texts;
    byTable.clear();
    // New keys of a table in the order of their rows without the key (the server's keys are
    // random), so that a seed sees them in the same order.
    QHash<QString, QList<QPair<QString, QString>>> fresh;
    for (const QString &row : std::as_const(rows)) {
        // A row is text of the form table|value|value, so T|k1|x gives table T and the values k1
        // and x. With the table name taken off, a value stands at the same position as its column
        // in the table description.
        QStringList values = row.split(QLatin1Char('|'));
        const QString table = values.takeFirst();
        const CDBTableDescription *description = FindTableDescription(table);
        // Rows of a table without a description stay in rows, but keys() and field() do not find
        // them.
        if (!description)
            continue;
        const QString keyColumn = description->KeyColumn();
        // Stays 0, the first column, if no column has the name of the key column.
        int keyAt = 0;
        for (int at = 0; at < description->Table.Columns.size(); ++at) {
            if (description->Table.Columns.at(at).Name == keyColumn)
                keyAt = at;
        }
        const QString key = values.value(keyAt);
        byTable[table].insert(key, values);
        // Only a key never met before needs a number; known ones must keep theirs, or the same
        // draw would pick another row after a later read.
        if (!seen.value(table).contains(key)) {
            QStringList rest = values;
            // The key is left out of the text to sort by, as a random key would shuffle new rows
            // differently in each run. It is kept as the second half of the pair, which decides
            // only between rows that are otherwise equal.
            rest.removeAt(keyAt);
            fresh[table].append({rest.join(QLatin1Char('|')), key});
        }
    }
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        std::sort(it.value().begin(), it.value().end());
        // Numbers go on from those already given in the same table: with three known keys, two new
        // ones get 3 and 4. Each table counts for itself, so the order in which the hash yields
        // the tables does not matter.
        QHash<QString, int> &order = seen[it.key()];
        for (const auto &entry : std::as_const(it.value()))
            order.insert(entry.second, int(order.size()));
    }
    return true;
}

// Gives the keys of a table as of the last read(), in the order they were first seen. An empty
// pass accepts every key, and an unknown table gives an empty list.
QStringList BusinessRows::keys(const QString &table, const std::function<bool(const QString &)> &pass) const
{
    QStringList found;
    for (auto it = byTable.value(table).cbegin(); it != byTable.value(table).cend(); ++it) {
        if (!pass || pass(it.key()))
            found.append(it.key());
    }
    const QHash<QString, int> order = seen.value(table);
    // The hash yields its keys in no dependable order. Sorting by the number from read() makes a
    // draw by position land on the same row whenever the run is repeated with the same seed.
    std::sort(found.begin(), found.end(),
              [&](const QString &a, const QString &b) { return order.value(a) < order.value(b); });
    return found;
}

// Looks a value up by the position of its column in the description. A stored "~" comes back as an
// empty text, and so does an unknown table, key or column, so a caller cannot tell these cases
// apart.
QString BusinessRows::field(const QString &table, const QString &key, const QString &column) const
{
    const CDBTableDescription *description = FindTableDescription(table);
    if (!description)
        return {};
    const QStringList values = byTable.value(table).value(key);
    for (int at = 0; at < description->Table.Columns.size(); ++at) {
        if (description->Table.Columns.at(at).Name == column)
            return values.value(at) == QLatin1String("~") ? QString() : values.value(at);
    }
    return {};
}

// Describes a request for failure messages; an empty user is shown as admin, matching call(). All
// five texts go into one arg() call, which fills them in a single pass, so a %2 inside a path or
// body is left as it is.
QString BusinessRequest::text() const
{
    return QStringLiteral("%1 (%2 as %3) %4 %5")
        .arg(kind, QString::fromLatin1(method), user.isEmpty() ? QStringLiteral("admin") : user,
             QString::fromUtf8(path), QString::fromUtf8(body));
}

// Gives each test user a group of its own and writes both through the stores, not over HTTP, so no
// admin key is needed. The password is hashed once and the hash shared. A failed write marks the
// test as failed but the loop goes on, so one run shows every user that could not be made.
void BusinessRun::addUsers()
{
    const QString hash = hashPassword(Password, 1000);
    for (const UserRights &user : Users()) {
        CDBRecord_UserGroup group;
        group.GroupName = QLatin1String(user.name) + QStringLiteral(" group");
        for (const QString &area : Areas) {
            CDBTableRights rights;
            rights.CanRead = true;
            // Add and change always go together, while delete is looked up separately. The
            // planner, for example, may add, change and delete jobs, may add and change machines
            // but not delete them, and may only view customers.
            rights.CanAdd = rights.CanChange = user.changes.contains(area);
            rights.CanDelete = user.deletes.contains(area);
            group.Permissions.append(CDBGroupPermission{area, rights});
        }
        QString error;
        if (AddGroup(db, group, error) != DBResult::Done)
            ADD_FAILURE() << error.toStdString();
        CDBRecord_User record;
        record.UserName = QLatin1String(user.name);
        record.DisplayName = record.UserName;
        record.PasswordHash = hash;
        record.Groups = QStringList{group.GroupName};
        if (AddUser(db, record, error) != DBResult::Done)
            ADD_FAILURE() << error.toStdString();
    }
}

// Logs every test user in and keeps the tokens by user name for call(). The first answer other
// than 200 ends it with false, leaving the tokens collected so far.
bool BusinessRun::logIn(HttpsClient &https, QString &error)
{
    for (const UserRights &user : Users()) {
        const HttpReply reply = https.request(
            apiCall("POST", "/api/login", {}, jsonText({{"userName", user.name}, {"password", Password}})));
        if (reply.status != 200) {
            error = QStringLiteral("login of %1: %2 %3")
                        .arg(QLatin1String(user.name))
                        .arg(reply.status)
                        .arg(QString::fromUtf8(reply.body));
            return false;
        }
        tokens.insert(QLatin1String(user.name), reply.json().value("token").toString().toLatin1());
    }
    return true;
}

// Builds the starting business with the admin's key: master data, stock, templates, jobs,
// assemblies and orders, then job rows written by SQL, then two finished builds. Any step that
// fails ends it with the request and the answer in error; what was created before stays.
bool BusinessRun::seed(HttpsClient &https, const QByteArray &adminKey, QString &error)
{
    // The order counts: a row comes after the rows it names, such as category CAT1 before part P1
    // and template T1 before assembly A1. The ids are fixed because other code names them:
    // usualPart() and usualProduct() draw from them, and the SQL rows below belong to J1 and J2.
    const std::pair<const char *, const char *> records[] = {
        {"/api/categories", R"({"categoryId":"CAT1","categoryName":"Fasteners"})"},
        {"/api/categories", R"({"categoryId":"CAT2","categoryName":"Tubes"})"},
        {"/api/suppliers", R"({"id":"S1","name":"Steel Ltd"})"},
        {"/api/suppliers", R"({"id":"S2","name":"Bolt Works"})"},
        {"/api/customers", R"({"id":"C1","name":"Acme"})"},
        {"/api/customers", R"({"id":"C2","name":"Bikes and Co"})"},
        {"/api/parts", R"({"partId":"P1","name":"Bolt","categoryId":"CAT1","unit":"pcs","wholeUnits":true})"},
        {"/api/parts", R"({"partId":"P2","name":"Nut","categoryId":"CAT1","unit":"pcs","wholeUnits":true})"},
        {"/api/parts", R"({"partId":"P3","name":"Tube","categoryId":"CAT2","unit":"m","wholeUnits":false})"},
        {"/api/parts", R"({"partId":"P4","name":"Frame","unit":"pcs","wholeUnits":true})"},
        {"/api/parts", R"({"partId":"P5","name":"Paint","unit":"l","wholeUnits":false})"},
        {"/api/products", R"({"id":"PR1","name":"Axle set","retailPrice":"20.00","vendorPrice":"12.00"})"},
        {"/api/products", R"({"id":"PR2","name":"Bolt box","retailPrice":"5.00"})"},
        {"/api/products", R"({"id":"PR3","name":"Crank","retailPrice":"40.00"})"},
        {"/api/product-parts", R"({"id":"PP1","ownerTable":"products","ownerId":"PR1","partId":"P1","quantity":"2"})"},
        {"/api/product-parts",
         R"({"id":"PP2","ownerTable":"products","ownerId":"PR1","partId":"P3","quantity":"0.5"})"},
        {"/api/product-parts", R"({"id":"PP3","ownerTable":"products","ownerId":"PR3","partId":"P4","quantity":"1"})"},
        {"/api/product-components",
         R"({"id":"PC1","ownerTable":"products","ownerId":"PR3","componentId":"PR2","quantity":"1"})"},
        {"/api/part-suppliers", R"({"id":"PS1","ownerTable":"parts","ownerId":"P1","supplierId":"S2"})"},
        {"/api/part-inventory", R"({"id":"L1","partId":"P1","quantity":"200","unitCost":"0.10"})"},
        {"/api/part-inventory", R"({"id":"L2","partId":"P2","quantity":"150","unitCost":"0.05"})"},
        {"/api/part-inventory", R"({"id":"L3","partId":"P3","quantity":"80.5","unitCost":"3.20"})"},
        {"/api/part-inventory", R"({"id":"L4","partId":"P5","quantity":"20","unitCost":"7.00"})"},
        {"/api/part-inventory", R"({"id":"L5","partId":"P1","quantity":"50","unitCost":"0.12"})"},
        {"/api/product-inventory", R"({"productId":"PR2","quantity":30})"},
        {"/api/product-inventory", R"({"productId":"PR1","quantity":5})"},
        {"/api/waste-types", R"({"id":"W1","name":"Offcut","unit":"m"})"},
        {"/api/waste-types", R"({"id":"W2","name":"Scrap","unit":"pcs"})"},
        {"/api/machine-groups", R"({"id":"MG1","name":"Cutting"})"},
        {"/api/machines", R"({"id":"M1","name":"Saw","model":"Saw","hourlyRate":"12.50","machineGroupId":"MG1"})"},
        {"/api/machines", R"({"id":"M2","name":"Welder","model":"Welder","hourlyRate":"40.00"})"},
        {"/api/assembly-templates", R"({"id":"T1","name":"Frame welding","partId":"P4"})"},
        {"/api/assembly-template-parts",
         R"({"id":"TP1","ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P3","quantity":"1.5"})"},
        {"/api/assembly-template-parts",
         R"({"id":"TP2","ownerTable":"assemblyTemplates","ownerId":"T1","partId":"P1","quantity":"4"})"},
        {"/api/template-machines",
         R"({"id":"TM1","ownerTable":"assemblyTemplates","ownerId":"T1","machineModel":"Welder","runHours":"0.5"})"},
        {"/api/template-waste",
         R"({"id":"TW1","ownerTable":"assemblyTemplates","ownerId":"T1","wasteTypeId":"W1","quantity":"0.2"})"},
        {"/api/assembly-templates", R"({"id":"T2","name":"Boxing bolts","partId":"P2"})"},
        {"/api/assembly-template-parts",
         R"({"id":"TP3","ownerTable":"assemblyTemplates","ownerId":"T2","partId":"P1","quantity":"10"})"},
        {"/api/jobs", R"({"id":"J1","name":"Week 1"})"},
        {"/api/jobs", R"({"id":"J2","name":"Week 2"})"},
        {"/api/assemblies", R"({"id":"A1","name":"Frame 1","templateId":"T1","quantity":"2","jobId":"J1"})"},
        {"/api/assemblies", R"({"id":"A2","name":"Frame 2","templateId":"T1","quantity":"1","jobId":"J1"})"},
        {"/api/assemblies", R"({"id":"A3","name":"Box 1","templateId":"T2","quantity":"1"})"},
        // A part of its own in J1's planned run, whose delete takes the run out of the job.
        {"/api/parts", R"({"partId":"PA1","name":"Spacer","unit":"pcs","wholeUnits":true})"},
        {"/api/parts", R"({"partId":"PA2","name":"Bracket","unit":"pcs","wholeUnits":true})"},
        {"/api/assembly-templates", R"({"id":"T3","name":"Bracket bending","partId":"PA2"})"},
        {"/api/assembly-template-parts",
         R"({"id":"TP4","ownerTable":"assemblyTemplates","ownerId":"T3","partId":"PA1","quantity":"2"})"},
        {"/api/assemblies", R"({"id":"A5","name":"Brackets","templateId":"T3","quantity":"3","jobId":"J1"})"},
        {"/api/job-templates", R"({"id":"JT1","name":"Frames"})"},
        {"/api/job-template-lines",
         R"({"id":"JTL1","ownerTable":"jobTemplates","ownerId":"JT1","templateId":"T1","quantity":"1"})"},
        {"/api/customer-orders", R"({"id":"O1","name":"Order 1","customerId":"C1"})"},
        {"/api/customer-order-lines",
         R"({"id":"OL1","ownerTable":"customerOrders","ownerId":"O1","productId":"PR2","quantity":"4","unitPrice":"5.00"})"},
        {"/api/customer-order-lines",
         R"({"id":"OL2","ownerTable":"customerOrders","ownerId":"O1","productId":"PR1","quantity":"2","unitPrice":"20.00"})"},
        {"/api/purchase-orders", R"({"id":"PO1","name":"Steel","supplierId":"S1"})"},
        {"/api/purchase-order-lines",
         R"({"id":"POL1","ownerTable":"purchaseOrders","ownerId":"PO1","partId":"P3","quantity":"25","unitCost":"3.00"})"},
        {"/api/purchase-order-product-lines",
         R"({"id":"POP1","ownerTable":"purchaseOrders","ownerId":"PO1","productId":"PR2","quantity":"10","unitCost":"2.00"})"},
    };
    for (const auto &[path, body] : records) {
        const HttpReply reply = https.request(apiCall("POST", path, adminKey, body));
        // Each of these requests creates a record, so anything but 201 is a failure, even another
        // success status.
        if (reply.status != 201) {
            error = QStringLiteral("%1 %2: %3 %4")
                        .arg(QLatin1String(path), QString::fromUtf8(body))
                        .arg(reply.status)
                        .arg(QString::fromUtf8(reply.body));
            return false;
        }
    }
    // Machine time and waste of the jobs themselves, from before they were refused: the built
    // assemblies of J1 and J2 (below) share them by quantity, so every write that changes which
    // assemblies a job holds, or their quantities, changes what those store.
    const char *const jobRows[] = {
        "INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, SetupHours, RunHours, TeardownHours, Notes, "
        "DateAdded) VALUES ('JM0', 'jobs', 'J1', 'M2', '0.25', '1.5', '', '', ''), ('JM00', 'jobs', 'J2', 'M1', '', "
        "'2', '', '', '')",
        "INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, PartID, Quantity, Cost, Taken, Notes, "
        "DateAdded) VALUES ('JW0', 'jobs', 'J1', 'W1', '', '1', '3.35', '', '', ''), ('JW00', 'jobs', 'J2', 'W2', '', "
        "'2', '1.01', '', '', '')",
    };
    // Written straight to the database, so these rows must already have the form the server
    // stores, with the owner given as table name and id.
    for (const char *sql : jobRows) {
        const CDBQueryResult written = db.Exec(QLatin1String(sql));
        if (!written.Ok) {
            error = QStringLiteral("%1: %2").arg(QLatin1String(sql), written.Error);
            return false;
        }
    }
    // A built assembly in each job, beside a planned one in J1.
    const std::tuple<const char *, const char *, int> builds[] = {
        {"/api/assemblies", R"({"id":"A4","name":"Box 2","templateId":"T2","quantity":"1","jobId":"J2"})", 201},
        {"/api/assemblies/A2/reserve", "{}", 200},
        {"/api/assemblies/A2/build", "{}", 200},
        {"/api/assemblies/A4/reserve", "{}", 200},
        {"/api/assemblies/A4/build", "{}", 200},
    };
    // The order matters here too: A4 is created before it is reserved, and each assembly is
    // reserved before it is built. The seeded lots cover both: A2 asks for 1.5 of P3 and 4 of P1
    // through T1, and A4 for 10 of P1 through T2, while 80.5 of P3 and 250 of P1 are in stock.
    for (const auto &[path, body, status] : builds) {
        const HttpReply reply = https.request(apiCall("POST", path, adminKey, body));
        // Creating answers 201 and the two actions 200, so the expected status travels with each
        // step.
        if (reply.status != status) {
            error = QStringLiteral("%1 %2: %3 %4")
                        .arg(QLatin1String(path), QString::fromUtf8(body))
                        .arg(reply.status)
                        .arg(QString::fromUtf8(reply.body));
            return false;
        }
    }
    return true;
}

// Draws from keys() and so from a repeatable order, even though the server's own keys are random.
// Only rows of the last read() can be drawn; one deleted since then can still turn up.
QString BusinessRun::pickKey(const QString &table, const std::function<bool(const QString &)> &pass)
{
    return pick(rows.keys(table, pass));
}

// Mostly one of the users who may do it; now and then anybody, who may be refused.
QString BusinessRun::someUser(const QStringList &likely)
{
    if (chance(20)) {
        // Draws one number more than there are users: with four users, 0 to 3 pick from the list
        // and 4 stands for the admin, who is written as an empty name.
        const int at = below(int(Users().size()) + 1);
        return at == int(Users().size()) ? QString() : QLatin1String(Users().at(at).name);
    }
    // An empty list of likely users leaves the admin, who is also taken in about half of the other
    // cases.
    return likely.isEmpty() || chance(50) ? QString() : pick(likely);
}

// A quantity: mostly small, now and then none, a fraction where whole units are asked, or too much.
QString BusinessRun::amount(bool whole)
{
    // Of twenty equally likely choices, 0, 1 and 2 give the odd amounts and 3 forces a fraction
    // even for whole units. The other sixteen give 1 to 5 for whole units, or a fraction
    // otherwise.
    const int choice = below(20);
    if (choice == 0)
        return QStringLiteral("0");
    if (choice == 1)
        return QStringLiteral("99999");
    if (choice == 2)
        return QStringLiteral("-1");
    // The digit after the point runs from 1 to 9, so the result lies between 0.1 and 4.9 and is
    // never a whole number in disguise.
    if (!whole || choice == 3)
        return QStringLiteral("%1.%2").arg(below(5)).arg(1 + below(9));
    return QString::number(1 + below(5));
}

// Reads from the last rows whether the part is counted in whole units. A part that is not among
// them gives an empty text and is treated as divisible.
QString BusinessRun::amountOf(const QString &part)
{
    return amount(rows.field(QStringLiteral("VL_Parts"), part, QStringLiteral("WholeUnits")) == QLatin1String("1"));
}

// Favours the four parts that seed() puts in stock, so that many requests have something to work
// on. These names are used without a look at the rows, so a part may be drawn that no longer
// exists; the other branch takes any part from the last read.
QString BusinessRun::usualPart()
{
    return chance(70) ? pick({"P1", "P2", "P3", "P5"}) : pickKey(QStringLiteral("VL_Parts"));
}

// Works like usualPart(), with the three seeded products; PR3 starts without stock.
QString BusinessRun::usualProduct()
{
    return chance(70) ? pick({"PR1", "PR2", "PR3"}) : pickKey(QStringLiteral("VL_Products"));
}

// Draws the kind of the next request. The limits are cumulative, so a share is the distance from
// the limit before: 8, 10, 14, 6, 10, 7, 15, 12, 5 and 4 in a hundred, with the remaining 9 for
// reads. A choice of 30 passes the first two limits and becomes a stock request. To change one
// share, the limits after it have to move as well.
BusinessRequest BusinessRun::next()
{
    const int choice = below(100);
    if (choice < 8)
        return catalogueRequest();
    if (choice < 18)
        return ownedRowRequest();
    if (choice < 32)
        return stockRequest();
    if (choice < 38)
        return productionRequest();
    if (choice < 48)
        return jobShareRequest();
    if (choice < 55)
        return machineRequest();
    if (choice < 70)
        return salesRequest();
    if (choice < 82)
        return purchaseRequest();
    if (choice < 87)
        return deleteRequest();
    if (choice < 91)
        return furtherRequest();
    return readRequest();
}

// An empty user sends the admin's key. Any other name must have been through logIn(), since a name
// without a stored token gives an empty one.
HttpCall BusinessRun::call(const BusinessRequest &request, const QByteArray &adminKey) const
{
    return apiCall(request.method, request.path, request.user.isEmpty() ? adminKey : tokens.value(request.user),
                   request.body);
}

// Gathers what the separate checks find in the database as it stands now; an empty list means none
// of them found anything.
QStringList BusinessRun::faults()
{
    QStringList all =
        LotFaults(db) + ReservationOwnerFaults(db) + ShippedFaults(db) + ReceivedFaults(db) + DocumentNumberFaults(db);
    QString error;
    // Lots are deleted in the run, those that builds made too.
    all += BuiltCostFaults(db, error, true);
    // A check that could not be carried out counts as a fault too, or a failed query would look
    // like a good result.
    if (!error.isEmpty())
        all.append(QStringLiteral("built costs: ") + error);
    return all;
}

// Looks for rows that still name something the request deleted. It goes through the deletes listed
// in the request, so it is meant for a request whose delete went through; after a refused one the
// rows would rightly still be there.
QStringList BusinessRun::deleteFaults(const BusinessRequest &request)
{
    QStringList all;
    for (const BusinessRequest::Deleted &deleted : request.deletes) {
        all += RowsNamingFaults(db, deleted.collection, deleted.id, deleted.table, deleted.keyColumn);
        // A lot's reservations name it by a column no description calls a reference.
        const QString reservations =
            deleted.table == QLatin1String("VL_PartInventory")      ? QStringLiteral("VL_StockReservations")
            : deleted.table == QLatin1String("VL_ProductInventory") ? QStringLiteral("VL_ProductReservations")
                                                                    : QString();
        // Only part lots and product lots have a reservation table to look at; for other tables
        // the check above is all.
        if (reservations.isEmpty())
            continue;
        // A table name cannot be bound as a parameter, so it is put into the text from the two
        // fixed names above, while the id is bound.
        const CDBQueryResult held =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE InventoryID = ?").arg(reservations), {deleted.id});
        // A query that failed is reported as well, with its error at the end. Two reservations
        // left for lot L1 would read: lot L1 was deleted, but VL_StockReservations names it 2
        // times.
        if (!held.Ok || held.Value(0, 0).toLongLong() != 0)
            all.append(QStringLiteral("lot %1 was deleted, but %2 names it %3 times %4")
                           .arg(deleted.id, reservations, held.Value(0, 0).toString(), held.Error));
    }
    return all;
}

} // namespace testsupport
