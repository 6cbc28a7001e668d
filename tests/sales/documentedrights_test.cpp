// The rights docs/routes.md gives for the routes whose rights depend on what a request touches,
// over HTTPS on each database: a group set up exactly from the route's row (every right it
// names, those asked only on some requests included) is answered 2xx on a request that asks
// them all, and a group without one of those asked on some requests is refused 403.
#include "ordertestrows.h"
#include "support/routesdoc.h"

#include "server/db/results.h"
#include "server/sales/purchaseorder.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace testsupport;

namespace {

const QByteArray DocAdminKey = "documented-rights-admin-key";

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class DocumentedRights : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(DocAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // The first user is an administrator: the others are not.
        send("POST", "/api/users", R"({"userName": "boss", "password": "boss password 1"})", 201);
    }

    HttpReply send(const char *method, const QByteArray &path, const QByteArray &body = QByteArray(), int expected = 0,
                   const QByteArray &token = DocAdminKey)
    {
        const HttpReply reply = server.send(method, path, token, body);
        if (expected != 0) {
            EXPECT_EQ(reply.status, expected) << method << " " << path.constData() << ": " << reply.body.constData();
        }
        return reply;
    }

    // A user whose one group holds rights, logged in: the session token.
    QByteArray userWith(const QString &name, const QList<DocumentedRight> &rights)
    {
        send("POST", "/api/groups", jsonText({{"groupName", name}, {"permissions", PermissionsOf(rights)}}), 201);
        send("POST", "/api/users",
             jsonText({{"userName", name}, {"password", "a password of 1"}, {"groups", QJsonArray{name}}}), 201);
        const HttpReply login =
            send("POST", "/api/login", jsonText({{"userName", name}, {"password", "a password of 1"}}), 200, {});
        return login.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // The caller set up from route's row, and for each right the row names for some requests
    // only, a caller without it (in the row's order).
    struct Callers
    {
        QByteArray documented;
        QList<QByteArray> lacking;
    };
    Callers callersOf(const QString &route, const QString &name)
    {
        const QList<DocumentedRight> rights = testsupport::DocumentedRights(QStringLiteral(VELLART_ROUTES_DOC), route);
        Callers callers;
        callers.documented = userWith(name, rights);
        for (qsizetype at = 0; at < rights.size(); ++at) {
            if (!rights.at(at).onSomeRequests)
                continue;
            QList<DocumentedRight> fewer = rights;
            fewer.removeAt(at);
            callers.lacking.append(userWith(name + QStringLiteral("-lacks-%1").arg(at), fewer));
        }
        EXPECT_FALSE(callers.lacking.isEmpty()) << route.toStdString() << " names no right asked on some requests";
        return callers;
    }

    // Each caller lacking a right is refused the request, the documented one answered expected.
    void expectDocumented(const Callers &callers, const char *method, const QByteArray &path, const QByteArray &body,
                          int expected)
    {
        for (const QByteArray &token : callers.lacking) {
            const HttpReply refused = send(method, path, body, 0, token);
            EXPECT_EQ(refused.status, 403) << path.constData() << ": " << refused.body.constData();
        }
        const HttpReply reply = send(method, path, body, 0, callers.documented);
        EXPECT_EQ(reply.status, expected) << path.constData() << ": " << reply.body.constData();
    }
};

// A delivery of a part line and a product line asks both stock rights, and so does taking it
// back.
TEST_P(DocumentedRights, AReceiveAndItsUndoOfPartsAndProducts)
{
    row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
    send("POST", "/api/parts", R"({"partId":"P-BOLT","name":"Bolt","unit":"pcs","wholeUnits":true})", 201);
    product(QStringLiteral("PR-W"), QStringLiteral("Widget"));
    send("POST", "/api/purchase-orders", R"({"id":"PO-1","name":"Spring stock","supplierId":"S-1"})", 201);
    CDBRecord_PurchaseOrderLine bolt;
    bolt.ID = QStringLiteral("L-BOLT");
    bolt.OwnerTable = PurchaseOrdersTableKey;
    bolt.OwnerID = QStringLiteral("PO-1");
    bolt.PartID = QStringLiteral("P-BOLT");
    bolt.Quantity = QStringLiteral("10");
    bolt.DateAdded = QStringLiteral("2024-01-01T00:00:01Z");
    CDBRecord_PurchaseOrderProductLine widget;
    widget.ID = QStringLiteral("L-WID");
    widget.OwnerTable = PurchaseOrdersTableKey;
    widget.OwnerID = QStringLiteral("PO-1");
    widget.ProductID = QStringLiteral("PR-W");
    widget.Quantity = QStringLiteral("5");
    widget.DateAdded = QStringLiteral("2024-01-01T00:00:02Z");
    QString error;
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::Insert(*db, bolt, error), DBResult::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::Insert(*db, widget, error), DBResult::Done) << error.toStdString();
    send("POST", "/api/purchase-orders/PO-1/place", "{}", 200);

    expectDocumented(callersOf(QStringLiteral("POST /api/purchase-orders/<arg>/receive"), QStringLiteral("receiver")),
                     "POST", "/api/purchase-orders/PO-1/receive",
                     R"({"lines":[{"lineId":"L-BOLT","quantity":"2"},{"lineId":"L-WID","quantity":"1"}]})", 200);
    const HttpReply receipts = send("GET", "/api/purchase-orders/PO-1/receipts", QByteArray(), 200);
    const QJsonArray listed = receipts.json().value(QStringLiteral("receipts")).toArray();
    ASSERT_EQ(listed.size(), 1);
    const QByteArray receipt = listed.at(0).toObject().value(QStringLiteral("id")).toString().toLatin1();
    expectDocumented(callersOf(QStringLiteral("POST /api/purchase-orders/<arg>/receipts/<arg>/undo"),
                               QStringLiteral("undoer")),
                     "POST", "/api/purchase-orders/PO-1/receipts/" + receipt + "/undo", QByteArray(), 200);
}

// A return whose line leaves "restock" out puts the goods back into stock.
TEST_P(DocumentedRights, AReturnIntoStock)
{
    product(QStringLiteral("B"), QStringLiteral("Bolt box"));
    order(QStringLiteral("O1"), QStringLiteral("Seven"));
    line(QStringLiteral("L2"), QStringLiteral("O1"), QStringLiteral("B"), QStringLiteral("2"),
         QStringLiteral("2024-01-02T00:00:00Z"));
    productLot(QStringLiteral("PB"), QStringLiteral("B"), 2);
    ASSERT_FALSE(HasFatalFailure());
    send("POST", "/api/customer-orders/O1/ship", QByteArray(), 200);
    const HttpReply shipments = send("GET", "/api/customer-orders/O1/shipments", QByteArray(), 200);
    const QJsonObject shipment = shipments.json().value(QStringLiteral("shipments")).toArray().at(0).toObject();
    const QString lineId =
        shipment.value(QStringLiteral("lines")).toArray().at(0).toObject().value(QStringLiteral("lineId")).toString();
    const QJsonObject body{{"shipmentId", shipment.value(QStringLiteral("id"))},
                           {"lines", QJsonArray{QJsonObject{{"lineId", lineId}, {"quantity", "1"}}}}};
    expectDocumented(callersOf(QStringLiteral("POST /api/customer-orders/<arg>/return"), QStringLiteral("returner")),
                     "POST", "/api/customer-orders/O1/return", jsonText(body), 201);
}

// Making a part a product with its stock moves part lots into product lots, one part or several.
TEST_P(DocumentedRights, APromotionThatMovesStock)
{
    send("POST", "/api/parts", R"({"partId":"LAMP","name":"Lamp","unit":"pcs","wholeUnits":true})", 201);
    send("POST", "/api/parts", R"({"partId":"CORD","name":"Cord","unit":"pcs","wholeUnits":true})", 201);
    partLot(QStringLiteral("LA-1"), QStringLiteral("LAMP"), QStringLiteral("5"),
            QStringLiteral("2026-01-01T00:00:00Z"));
    partLot(QStringLiteral("CO-1"), QStringLiteral("CORD"), QStringLiteral("3"),
            QStringLiteral("2026-01-01T00:00:00Z"));
    ASSERT_FALSE(HasFatalFailure());
    expectDocumented(callersOf(QStringLiteral("POST /api/parts/<arg>/promote"), QStringLiteral("promoter")), "POST",
                     "/api/parts/LAMP/promote", R"({"moveStock":true})", 201);
    expectDocumented(callersOf(QStringLiteral("POST /api/part-promotion"), QStringLiteral("batcher")), "POST",
                     "/api/part-promotion", R"({"parts":["CORD"],"moveStock":true})", 201);
}

// Counting a product lot changes product stock.
TEST_P(DocumentedRights, ACountOfAProductLot)
{
    product(QStringLiteral("B"), QStringLiteral("Bolt box"));
    productLot(QStringLiteral("PB"), QStringLiteral("B"), 2);
    ASSERT_FALSE(HasFatalFailure());
    expectDocumented(callersOf(QStringLiteral("POST /api/stock-count"), QStringLiteral("counter")), "POST",
                     "/api/stock-count", R"({"lots":[{"inventoryId":"PB","counted":"3"}],"note":"shelf"})", 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentedRights, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
