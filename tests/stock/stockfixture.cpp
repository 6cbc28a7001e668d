/*
 * Puts products, variants and lots into a test's database through the data layer, and logs a user
 * in for the tests that go through the HTTP routes. The row helpers write straight to db and
 * report a failed insert or read through gtest. The route tests first need SetUp() to finish,
 * because send() puts the session token fetched there on its requests.
 */
#include "stockfixture.h"

#include "server/accounts/userstore.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "support/storedpasswords.h"

#include <QJsonDocument>

namespace stocktest {

int StockDbTest::count(const QString &table, const QString &where, const QVariantList &values)
{
    // Only the values are bound. The table and the condition become part of the statement as they
    // stand, so both must be SQL written by the test itself.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)
                        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    return value(sql, values).toInt();
}

void StockDbTest::product(const QString &id)
{
    CDBRecord_Product record;
    record.ID = id;
    record.Name = QStringLiteral("Product ") + id;
    record.DateAdded = QStringLiteral("2025-01-01T00:00:00Z");
    testsupport::insertRecord<CDBAccess_Products>(*db, record);
}

void StockDbTest::variant(const QString &id, const QString &productId, const QString &attributes)
{
    CDBRecord_ProductVariant record;
    record.id = id;
    record.ownerTable = QStringLiteral("products");
    record.ownerId = productId;
    record.attributes = attributes;
    record.dateAdded = QStringLiteral("2025-01-01T00:00:00Z");
    testsupport::insertRecord<CDBAccess_ProductVariants>(*db, record);
}

void StockDbTest::twoProductsWithVariants()
{
    product("P1");
    product("P2");
    variant("V1", "P1", "Colour=Red, Size=M");
    variant("V2", "P2", "Colour=Blue");
}

CDBRecord_ProductInventory StockDbTest::lot(const QString &productId, int quantity, const QString &unitCost,
                                            const QString &variantId, const QString &dateAdded)
{
    CDBRecord_ProductInventory record;
    // The counter goes up before it is used, so a test's first lot is "lot01", and the default
    // date below reads the same number.
    record.ID = QStringLiteral("lot%1").arg(++lotsMade, 2, 10, QLatin1Char('0'));
    record.ProductID = productId;
    record.VariantID = variantId;
    record.Quantity = quantity;
    record.UnitCost = unitCost;
    // Lots made without a date are one day apart in the order they were made: the third gets
    // 2025-01-03. The counter is the day of January, so this gives real dates for up to 31 lots.
    const QString date = dateAdded.isEmpty()
                             ? QStringLiteral("2025-01-%1T00:00:00.000Z").arg(lotsMade, 2, 10, QLatin1Char('0'))
                             : dateAdded;
    QString error;
    // An ASSERT cannot be used in a function that returns a value, so a failed insert is recorded
    // and the test carries on with the record.
    EXPECT_EQ(CDBAccess_ProductInventory::InsertLot(*db, record, QStringLiteral("received"), QStringLiteral("tester"),
                                                    QString(), date, error),
              DBResult::Done)
        << error.toStdString();
    return record;
}

CDBRecord_ProductInventory StockDbTest::stored(const QString &lotId)
{
    CDBRecord_ProductInventory record;
    QString error;
    EXPECT_EQ(CDBAccess_ProductInventory::GetLot(*db, lotId, record, error), DBResult::Done) << error.toStdString();
    return record;
}

void StockRoutesTest::SetUp()
{
    StockDbTest::SetUp();
    // A skip or fatal failure in the base SetUp() only returns from that function. Without this
    // check startServer() would go on to use a database that may not be open.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startServer());

    // An administrator, as the first user made through the routes would be. Stored directly,
    // with a quick hash: the account routes have tests of their own.
    QString error;
    CDBRecord_UserGroup administrators;
    administrators.GroupName = QStringLiteral("Administrators");
    administrators.IsAdmin = true;
    ASSERT_EQ(AddGroup(*db, administrators, error), DBResult::Done) << error.toStdString();
    CDBRecord_User owner;
    owner.UserName = QStringLiteral("owner");
    owner.DisplayName = owner.UserName;
    owner.PasswordHash = testsupport::quickPasswordHash(QStringLiteral("owner password 1"));
    owner.Groups = QStringList{administrators.GroupName};
    ASSERT_EQ(AddUser(*db, owner, error), DBResult::Done) << error.toStdString();
    // This call carries no bearer token, since the token is what it fetches. Its password must be
    // the text hashed above.
    testsupport::HttpCall login;
    login.method = "POST";
    login.path = "/api/login";
    login.json(R"({"userName": "owner", "password": "owner password 1"})");
    const testsupport::HttpReply loggedIn = server->send(login);
    ASSERT_EQ(loggedIn.status, 200) << loggedIn.body.constData();
    token = loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();
}

testsupport::HttpReply StockRoutesTest::send(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    testsupport::HttpCall call;
    call.method = method;
    call.path = path;
    call.bearer(token);
    // Null and empty differ here: QByteArray() sends no body, while QByteArray("") is not null and
    // goes through json().
    if (!body.isNull())
        call.json(body);
    return server->send(call);
}

testsupport::HttpReply StockRoutesTest::send(const QByteArray &method, const QByteArray &path, const QJsonObject &body)
{
    // An empty object becomes "{}", which is not null, so this overload always sends a body.
    return send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace stocktest
