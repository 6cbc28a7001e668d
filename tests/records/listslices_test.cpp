// A long list answer (a page of many records whose figures are read record by record, the lines of
// a long bill) is made in slices from a state of its own: a health request and a write sent behind
// it are answered between its slices, its bytes are those of the list made whole, and the write
// does not tear it (it shows the state it began with). Over HTTPS, on each database.
#include "server/api/httpresponse.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productrules.h"
#include "server/production/assembly.h"
#include "server/production/assemblyrules.h"
#include "server/records/decorations.h"
#include "support/askedbehind.h"
#include "support/backendtest.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>

using namespace testsupport;

namespace {

constexpr int WideBillLines = 1500;
constexpr int ListedAssemblies = 400;
constexpr int ListedProducts = 300;

class LongListSlices : public ServerDbTest
{
protected:
    void setUpMore() override
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const auto numbers = [postgres](int count) { return numbersSql(postgres, count); };
        const auto id = [postgres](const char *prefix) { return paddedIdSql(postgres, QLatin1String(prefix)); };
        // PR-WIDE's bill: a line of two of each of its parts WP-0001 ..., whose names repeat;
        // products PR-0001 ... with names that repeat too.
        run(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                           "DateAdded) VALUES ('PR-WIDE', 'Wide', '', '', '', '', '2024-01-01T00:00:00Z')"));
        run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit) SELECT %1, "
                           "'Wide ' || (I * 7919 % 500), '', '', '2024-01-01T00:00:00Z', 'pcs' FROM (%2) AS S")
                .arg(id("WP-"), numbers(WideBillLines)));
        run(QStringLiteral("INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) SELECT "
                           "'WPP-' || %1, 'PR-WIDE', %1, '2', '', '2024-01-01T00:00:00Z' FROM (%2) AS S")
                .arg(id("WP-"), numbers(WideBillLines)));
        // Planned assemblies AS-0001 ... of template JT-L, which makes one WP-0001 a build.
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                           "('JT-L', 'Frame', '', 'WP-0001', '2024-01-01T00:00:00Z')"));
        run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                           "BuiltLotID, Notes, DateAdded, DateBuilt) SELECT %1, 'Frame ' || (I * 7919 % 300), 'JT-L', "
                           "'WP-0001', '' || (I % 3 + 1), 'Planned', '', '', '', '2024-01-01T00:00:00Z', '' FROM (%2) "
                           "AS S")
                .arg(id("AS-"), numbers(ListedAssemblies)));
        // Products PL-0001 ... whose names repeat, every third with two variants; each with a lot
        // of its own, and a lot of a variant where it has them. PR-NONE's lots and variants are
        // of a product no page lists.
        run(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                           "DateAdded) SELECT %1, 'Stool ' || (I * 7919 % 200), '', '', '', '', "
                           "'2024-01-01T00:00:00Z' FROM (%2) AS S")
                .arg(id("PL-"), numbers(ListedProducts)));
        for (const char *size : {"S", "L"})
            run(QStringLiteral("INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, "
                               "RetailPrice, Notes, DateAdded, StockLevel) SELECT %1 || '-%3', %1, 'Size=%3', '', '', "
                               "'', '', '', '' FROM (%2) AS S WHERE I % 3 = 0")
                    .arg(id("PL-"), numbers(ListedProducts), QLatin1String(size)));
        run(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded, VariantID) SELECT 'LOT-' || %1, %1, I % 7 + 1, I % 2, '', '', '', '' FROM (%2) "
                           "AS S")
                .arg(id("PL-"), numbers(ListedProducts)));
        run(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded, VariantID) SELECT 'VLOT-' || %1, %1, I % 5 + 2, 1, '', '', '', %1 || '-L' FROM "
                           "(%2) AS S WHERE I % 3 = 0")
                .arg(id("PL-"), numbers(ListedProducts)));
        run(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded, VariantID) VALUES ('LOT-NONE', 'PR-NONE', 9, 0, '', '', '', '')"));
        // The assemblies are job JB-L's: every second prefers Colour = Red, every third Size
        // (any), every fifth requires Grade = A.
        run(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES ('JB-L', 'Long', '', '')"));
        run(QStringLiteral("UPDATE VL_Assemblies SET JobID = 'JB-L'"));
        const struct
        {
            const char *id, *kind, *name, *value;
            int every;
        } attributes[] = {{"C", "Preferred", "Colour", "Red", 2},
                          {"S", "Preferred", "Size", "", 3},
                          {"G", "Required", "Grade", "A", 5}};
        for (const auto &attribute : attributes)
            run(QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) SELECT "
                               "'%3-' || %1, %1, '%4', '%5', '%6', '' FROM (%2) AS S WHERE I % %7 = 0")
                    .arg(id("AS-"), numbers(ListedAssemblies), QLatin1String(attribute.id),
                         QLatin1String(attribute.kind), QLatin1String(attribute.name), QLatin1String(attribute.value))
                    .arg(attribute.every));
    }

public:
    // The bill of PR-WIDE made whole as its rows are shown one by one (decoratePartLine).
    QByteArray wholeBill()
    {
        QList<CDBRecord_ProductPart> lines;
        QString error;
        EXPECT_EQ(CDBAccess_ProductParts::ListByOwner(*db, QStringLiteral("products"), QStringLiteral("PR-WIDE"), lines,
                                                      error),
                  DBResult::Done)
            << error.toStdString();
        QJsonArray rows;
        for (const CDBRecord_ProductPart &line : std::as_const(lines))
            rows.append(decoratePartLine(*db, line));
        return QJsonDocument(QJsonObject{{QStringLiteral("productParts"), rows}}).toJson(QJsonDocument::Compact);
    }

    // The first 1000 assemblies made whole, with their figures added to all of them at once.
    QByteArray wholeAssemblies()
    {
        QList<CDBRecord_Assembly> assemblies;
        int total = 0;
        QString error;
        EXPECT_EQ(CDBAccess_Assemblies::Search(*db, QString(), 1000, assemblies, total, error), DBResult::Done)
            << error.toStdString();
        QJsonArray array;
        for (const CDBRecord_Assembly &assembly : std::as_const(assemblies))
            array.append(assembly.ToJson());
        decorateAssemblies(*db, array);
        return QJsonDocument(QJsonObject{{QStringLiteral("assemblies"), array},
                                         {QStringLiteral("total"), total},
                                         {QStringLiteral("limit"), 1000}})
            .toJson(QJsonDocument::Compact);
    }

    // The first 1000 products made whole, with their figures added to all of them at once.
    QByteArray wholeProducts()
    {
        QList<CDBRecord_Product> products;
        int total = 0;
        QString error;
        EXPECT_EQ(CDBAccess_Products::Search(*db, QString(), 1000, products, total, error), DBResult::Done)
            << error.toStdString();
        QJsonArray array;
        for (const CDBRecord_Product &product : std::as_const(products))
            array.append(product.ToJson());
        decorateProducts(*db, array);
        return QJsonDocument(QJsonObject{{QStringLiteral("products"), array},
                                         {QStringLiteral("total"), total},
                                         {QStringLiteral("limit"), 1000}})
            .toJson(QJsonDocument::Compact);
    }

protected:
    // Statements holding marker slow, as slowReadsOf makes them.
    void slowReads(const QString &marker, int reads, int ms) { slowReadsOf(*faulty, marker, reads, ms, slow, events); }

    bool slow = false;
    QStringList events;
};

INSTANTIATE_TEST_SUITE_P(Backends, LongListSlices, ::testing::ValuesIn(AllBackends()), BackendTestName);

struct LongList
{
    const char *name;
    QByteArray path;
    // A statement of the list's that each batch of its rows runs, and how long the first reads of
    // it take.
    QString batchRead;
    int slowReads;
    int readMs;
    // A write that changes what the list shows, and what it shows after it.
    QByteArray writeMethod;
    QByteArray writePath;
    QByteArray writeBody;
    QByteArray shownAfter;
    QByteArray (LongListSlices::*whole)();
};

const QList<LongList> &longLists()
{
    static const QList<LongList> lists = {
        {"the bill of 1500 lines", "/api/product-parts?table=products&key=PR-WIDE",
         QStringLiteral("SELECT PartID, Name, PartNumber, Unit FROM VL_Parts"), 20, SlicedAnswer::sliceMs + 5, "PUT",
         "/api/parts/WP-0007", R"({"name": "Aardvark", "unit": "pcs"})", "\"Aardvark\"", &LongListSlices::wholeBill},
        // Read for each assembly.
        {"a page of 400 assemblies", "/api/assemblies?limit=1000", QStringLiteral("WHERE O.AssemblyID = ?"), 200, 2,
         "POST", "/api/assemblies", R"({"id": "AS-AARD", "name": "Aardvark", "templateId": "JT-L", "quantity": "1"})",
         "\"AS-AARD\"", &LongListSlices::wholeAssemblies},
        // Their stock read for each batch of products, not for all products at once.
        {"a page of 300 products", "/api/products?limit=1000",
         QStringLiteral("FROM VL_ProductInventory WHERE ProductID IN"), 20, SlicedAnswer::sliceMs + 5, "POST",
         "/api/products", R"({"id": "PR-AARD", "name": "Aardvark"})", "\"PR-AARD\"", &LongListSlices::wholeProducts},
    };
    return lists;
}

// Each list asked alone is the list made whole. Then, asked with its reads slow: a health request
// and a write sent behind it are answered while it still reads (between its slices), the health
// request well before the list; the list is byte for byte what it was before the write, and the
// list asked after shows the write.
TEST_P(LongListSlices, HealthAndAWriteBehindALongListAreAnsweredBetweenItsSlicesAndDoNotTearIt)
{
    for (const LongList &list : longLists()) {
        SCOPED_TRACE(list.name);
        slow = false;
        events.clear();
        const QByteArray whole = (this->*list.whole)();
        const HttpReply before = get(list.path);
        ASSERT_EQ(before.status, 200) << before.body.left(300).constData();
        EXPECT_EQ(before.body, whole);

        slowReads(list.batchRead, list.slowReads, list.readMs);
        slow = true;
        const AskedBehind asked =
            askWithHealthAndWriteBehind(*server, *faulty, slow, events, apiCall("GET", list.path, AdminKey),
                                        apiCall(list.writeMethod, list.writePath, AdminKey, list.writeBody));
        ASSERT_EQ(asked.answer.status, 200) << asked.answer.body.left(300).constData();
        EXPECT_EQ(asked.answer.body, before.body);
        expectAnsweredBetweenItsSlices(asked, events);

        const HttpReply after = get(list.path);
        ASSERT_EQ(after.status, 200);
        EXPECT_TRUE(after.body.contains(list.shownAfter));
        EXPECT_EQ(after.body, (this->*list.whole)());
    }
}

// A bill whose lines cannot be read in its slice (its count read in the request's turn) answers
// the route's error and no half list.
TEST_P(LongListSlices, ABillWhoseReadFailsInASliceAnswersAnErrorAndNoHalfList)
{
    faulty->failOn(QStringLiteral("FROM VL_ProductParts WHERE"), 1, 1);
    const HttpReply failed = get("/api/product-parts?table=products&key=PR-WIDE");
    EXPECT_EQ(faulty->failureCount(), 1);
    faulty->heal();
    EXPECT_EQ(failed.status, 500) << failed.body.left(300).constData();
    EXPECT_FALSE(failed.body.contains("WP-0001")) << failed.body.left(300).constData();
    EXPECT_EQ(get("/api/product-parts?table=products&key=PR-WIDE").body, wholeBill());
}

// A job's required and preferred attributes collate those of its assemblies: read in a statement a
// kind for all of them, not in two an assembly (a job of 2,000 assemblies made 4,000, each a round
// trip to a database server), with each entry's assemblies in the job's order.
TEST_P(LongListSlices, AJobsAttributesAreReadForAllItsAssembliesAtOnce)
{
    // The names of the assemblies every n-th of which asks, in the job's order.
    const auto askers = [this](int every) {
        const CDBQueryResult names = db->Exec(QStringLiteral("SELECT Name FROM VL_Assemblies WHERE JobID = 'JB-L' AND "
                                                             "CAST(SUBSTR(ID, 4) AS INTEGER) % %1 = 0 ORDER BY "
                                                             "LOWER(Name), Name, ID")
                                                  .arg(every));
        EXPECT_TRUE(names.Ok) << names.Error.toStdString();
        QStringList list;
        for (const QVariantList &row : names.Rows)
            list.append(row.value(0).toString());
        return list.join(QStringLiteral(", "));
    };
    const struct
    {
        QByteArray path;
        const char *key;
        QList<QPair<QString, int>> entries; // name and value, then every n-th assembly asks it
    } lists[] = {
        {"/api/job-preferred-attributes", "jobPreferredAttributes", {{"Colour=Red", 2}, {"Size=", 3}}},
        {"/api/job-required-attributes", "jobRequiredAttributes", {{"Grade=A", 5}}},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.key);
        faulty->statements.clear();
        const HttpReply reply = get(list.path + "?table=jobs&key=JB-L");
        ASSERT_EQ(reply.status, 200) << reply.body.left(300).constData();
        int reads = 0;
        for (const QString &sql : faulty->sqlTexts())
            reads += sql.contains(QStringLiteral("FROM VL_JobAttributes")) ? 1 : 0;
        EXPECT_LE(reads, 4);
        const QJsonArray entries = reply.json().value(QLatin1String(list.key)).toArray();
        ASSERT_EQ(entries.size(), list.entries.size()) << reply.body.left(300).constData();
        for (qsizetype at = 0; at < entries.size(); ++at) {
            const QJsonObject entry = entries.at(at).toObject();
            EXPECT_EQ(entry.value("name").toString() + "=" + entry.value("value").toString(),
                      list.entries.at(at).first);
            EXPECT_EQ(entry.value("from").toString(), askers(list.entries.at(at).second));
        }
    }
}

} // namespace
