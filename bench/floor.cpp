// The floor of the side-by-side benchmark: a bare Qt HTTP server over TLS that answers the
// measured routes with the same statements as VellartServer and nothing else (no
// authentication, no limits, no log, no decorations). What VellartServer does beyond this
// is what the ratios of bench/run.sh price.
//
//   bench_floor --db FILE --cert PEM --key PEM [--port N]
//   bench_floor --db DATABASE --driver QPSQL --db-host H --db-port P --db-user U --cert ... --key ...
//
// The PostgreSQL password comes from VELLART_BENCH_PG_PASSWORD.
// Prints "listening on <port>" once it accepts connections.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <cstdio>

namespace {

const QString kColumns = QStringLiteral("PartID, Name, Description, PartNumber, DateAdded, CategoryID, Unit, "
                                        "WholeUnits, ManufacturerID, AverageCost, SplitLots, ReorderLevel, "
                                        "SupplierID, PackQuantity, PackPrice");
const char *const kKeys[] = {"partId",     "name",         "description", "partNumber",     "dateAdded",
                             "categoryId", "unit",         "wholeUnits",  "manufacturerId", "averageCost",
                             "splitLots",  "reorderLevel", "supplierId",  "packQuantity",   "packPrice"};
const QString kOrder = QStringLiteral("LOWER(Name), Name, PartID");
const QStringList kSearchColumns = {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("Description"),
                                    QStringLiteral("PartNumber")};

const QString kLotColumns = QStringLiteral("InventoryID, PartID, Location1, Location2, Location3, Location4, Quantity, "
                                           "UnitCost, Notes, DateAdded, Reserved");
const char *const kLotKeys[] = {"id",       "partId",   "location1", "location2", "location3", "location4",
                                "quantity", "unitCost", "notes",     "dateAdded", "reserved"};
const QString kLotOrder = QStringLiteral("LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), "
                                         "LOWER(Location4), DateAdded, InventoryID");
const QStringList kLotSearchColumns = {QStringLiteral("InventoryID"),
                                       QStringLiteral("PartID"),
                                       QStringLiteral("Location1"),
                                       QStringLiteral("Location2"),
                                       QStringLiteral("Location3"),
                                       QStringLiteral("Location4"),
                                       QStringLiteral("Notes"),
                                       QStringLiteral(
                                           "(SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_PartInventory.PartID)")};

QHttpServerResponse fail(const QString &message)
{
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}},
                               QHttpServerResponder::StatusCode::InternalServerError);
}

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// The same filter as the server's paged search: every word in one of the columns, case
// blind, with ! % _ taken literally.
QString searchFilter(const QString &search, QVariantList &values, const QStringList &columns = kSearchColumns)
{
    const QStringList words = search.left(200).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 8);
    if (words.isEmpty())
        return QString();
    QStringList groups;
    for (const QString &word : words) {
        QString escaped;
        for (const QChar c : word) {
            if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
                escaped.append(QLatin1Char('!'));
            escaped.append(c);
        }
        const QString pattern = QLatin1Char('%') + escaped.toLower() + QLatin1Char('%');
        QStringList conditions;
        for (const QString &column : columns) {
            conditions.append(QStringLiteral("LOWER(%1) LIKE ? ESCAPE '!'").arg(column));
            values.append(pattern);
        }
        groups.append(QLatin1Char('(') + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    return QStringLiteral(" WHERE ") + groups.join(QStringLiteral(" AND "));
}

QHttpServerResponse listParts(const QHttpServerRequest &request)
{
    const QUrlQuery url(request.url());
    const bool paged = url.hasQueryItem(QStringLiteral("limit")) || url.hasQueryItem(QStringLiteral("search"));
    int limit = 1000;
    QVariantList values;
    QString filter;
    QJsonObject answer;
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery query(db);
    if (paged) {
        bool ok = false;
        limit = url.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        limit = ok ? qBound(1, limit, 1000) : 32;
        filter = searchFilter(url.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed(), values);
        if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_Parts%1").arg(filter), values) || !query.next())
            return fail(query.lastError().text());
        answer.insert(QStringLiteral("total"), query.value(0).toInt());
        answer.insert(QStringLiteral("limit"), limit);
    }
    const QString page =
        QStringLiteral("SELECT %1 FROM VL_Parts%2 ORDER BY %3 LIMIT %4").arg(kColumns, filter, kOrder).arg(limit);
    if (!run(query, page, values))
        return fail(query.lastError().text());
    QJsonArray parts;
    while (query.next()) {
        QJsonObject part;
        for (int i = 0; i < int(std::size(kKeys)); ++i) {
            const QString key = QLatin1String(kKeys[i]);
            if (i == 7 || i == 10)
                part.insert(key, query.isNull(i) || query.value(i).toInt() != 0);
            else
                part.insert(key, query.isNull(i) ? QString(QLatin1String("")) : query.value(i).toString());
        }
        parts.append(part);
    }
    answer.insert(QStringLiteral("parts"), parts);
    return QHttpServerResponse(answer);
}

// The stock page of one product: its lots oldest first with their variant texts, what can
// be taken apart, the totals and value, and the product's variants.
QHttpServerResponse productStock(const QHttpServerRequest &request)
{
    const QString product = QUrlQuery(request.url()).queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded);
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query,
             QStringLiteral("SELECT ID, ProductID, Location1, Location2, Location3, Location4, Quantity, Reserved, "
                            "UnitCost, Notes, DateAdded, VariantID FROM VL_ProductInventory WHERE ProductID = ? "
                            "ORDER BY DateAdded, ID"),
             {product}))
        return fail(query.lastError().text());
    QList<QJsonObject> lots;
    qint64 inStock = 0, free = 0, cents = 0;
    bool complete = true;
    bool anyVariant = false;
    while (query.next()) {
        QJsonObject lot;
        const char *const keys[] = {"id", "productId", "location1", "location2", "location3", "location4"};
        QStringList places;
        for (int i = 0; i < 6; ++i) {
            lot.insert(QLatin1String(keys[i]), query.value(i).toString());
            if (i >= 2 && !query.value(i).toString().trimmed().isEmpty())
                places.append(query.value(i).toString().trimmed());
        }
        const int quantity = query.value(6).toInt(), reserved = query.value(7).toInt();
        const QString cost = query.value(8).toString();
        lot.insert(QStringLiteral("location"), places.join(QStringLiteral(" / ")));
        lot.insert(QStringLiteral("quantity"), quantity);
        lot.insert(QStringLiteral("reserved"), reserved);
        lot.insert(QStringLiteral("free"), quantity - reserved);
        lot.insert(QStringLiteral("unitCost"), cost);
        lot.insert(QStringLiteral("notes"), query.value(9).toString());
        lot.insert(QStringLiteral("dateAdded"), query.value(10).toString());
        lot.insert(QStringLiteral("variantId"), query.value(11).toString());
        anyVariant = anyVariant || !query.value(11).toString().isEmpty();
        inStock += quantity;
        free += quantity - reserved;
        if (quantity != 0 && cost.isEmpty())
            complete = false;
        else if (quantity != 0)
            cents += qRound64(quantity * cost.toDouble() * 100);
        lots.append(lot);
    }
    QHash<QString, QString> attributes;
    if (anyVariant) {
        if (!run(query, QStringLiteral("SELECT ID, Attributes FROM VL_ProductVariants"), {}))
            return fail(query.lastError().text());
        while (query.next())
            attributes.insert(query.value(0).toString(), query.value(1).toString());
    }
    QHash<QString, int> takeApart;
    if (!run(query,
             QStringLiteral("SELECT M.ID, M.Pieces - M.TakenApart, L.Quantity - L.Reserved FROM VL_ProductMakes M "
                            "JOIN VL_ProductInventory L ON L.ID = M.ID WHERE L.ProductID = ?"),
             {product}))
        return fail(query.lastError().text());
    while (query.next())
        takeApart.insert(query.value(0).toString(), qMin(query.value(1).toInt(), query.value(2).toInt()));
    QJsonArray lotsJson;
    for (QJsonObject &lot : lots) {
        const QString variant = attributes.value(lot.value(QStringLiteral("variantId")).toString());
        lot.insert(QStringLiteral("variant"), variant);
        QJsonObject values;
        for (const QString &pair : variant.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        lot.insert(QStringLiteral("variantValues"), values);
        lot.insert(QStringLiteral("canTakeApart"),
                   qMax(0, takeApart.value(lot.value(QStringLiteral("id")).toString())));
        lotsJson.append(lot);
    }
    if (!run(query,
             QStringLiteral("SELECT ID, Attributes FROM VL_ProductVariants WHERE ProductID = ? "
                            "ORDER BY LOWER(Attributes), Attributes, ID"),
             {product}))
        return fail(query.lastError().text());
    QJsonArray variants;
    while (query.next())
        variants.append(QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                    {QStringLiteral("attributes"), query.value(1).toString()}});
    return QHttpServerResponse(QJsonObject{
        {QStringLiteral("productId"), product},
        {QStringLiteral("lots"), lotsJson},
        {QStringLiteral("variants"), variants},
        {QStringLiteral("totalQuantity"), inStock},
        {QStringLiteral("totalFree"), free},
        {QStringLiteral("totalValue"), QString::number(cents / 100.0, 'f', 2)},
        {QStringLiteral("valueComplete"), complete},
    });
}

// The part lots: a page of a search (with its total) or the first 1000, in the server's order.
QHttpServerResponse listLots(const QHttpServerRequest &request)
{
    const QUrlQuery url(request.url());
    const bool paged = url.hasQueryItem(QStringLiteral("limit")) || url.hasQueryItem(QStringLiteral("search"));
    int limit = 1000;
    QVariantList values;
    QString filter;
    QJsonObject answer;
    QSqlQuery query(QSqlDatabase::database());
    if (paged) {
        bool ok = false;
        limit = url.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        limit = ok ? qBound(1, limit, 1000) : 32;
        filter = searchFilter(url.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed(), values,
                              kLotSearchColumns);
        if (!run(query, QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory%1").arg(filter), values) || !query.next())
            return fail(query.lastError().text());
        answer.insert(QStringLiteral("total"), query.value(0).toInt());
        answer.insert(QStringLiteral("limit"), limit);
    }
    const QString page = QStringLiteral("SELECT %1 FROM VL_PartInventory%2 ORDER BY %3 LIMIT %4")
                             .arg(kLotColumns, filter, kLotOrder)
                             .arg(limit);
    if (!run(query, page, values))
        return fail(query.lastError().text());
    QJsonArray lots;
    while (query.next()) {
        QJsonObject lot;
        for (int i = 0; i < int(std::size(kLotKeys)); ++i)
            lot.insert(QLatin1String(kLotKeys[i]),
                       query.isNull(i) ? QString(QLatin1String("")) : query.value(i).toString());
        lots.append(lot);
    }
    answer.insert(QStringLiteral("partInventory"), lots);
    return QHttpServerResponse(answer);
}

// The stored hash "pbkdf2-sha256$<rounds>$<salt>$<key>" checked with libcrypto alone.
QHttpServerResponse login(const QHttpServerRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    QSqlQuery query(QSqlDatabase::database());
    if (!run(query, QStringLiteral("SELECT PasswordHash FROM VL_Users WHERE UserName = ?"),
             {body.value(QStringLiteral("userName")).toString()}))
        return fail(query.lastError().text());
    const QStringList pieces = query.next() ? query.value(0).toString().split(QLatin1Char('$')) : QStringList();
    if (pieces.size() != 4)
        return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
    const QByteArray password = body.value(QStringLiteral("password")).toString().toUtf8();
    const QByteArray salt = QByteArray::fromBase64(pieces.at(2).toLatin1());
    const QByteArray stored = QByteArray::fromBase64(pieces.at(3).toLatin1());
    QByteArray key(stored.size(), '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), pieces.at(1).toInt(),
                      EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data()));
    if (key != stored)
        return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    return QHttpServerResponse(QJsonObject{{QStringLiteral("token"), QString::fromLatin1(token)}});
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite file"), QStringLiteral("file"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("PEM certificate"),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM key"), QStringLiteral("file"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("port (0: any)"), QStringLiteral("port"),
                                        QStringLiteral("0"));
    const QCommandLineOption driverOption(QStringLiteral("driver"), QStringLiteral("Qt SQL driver"),
                                          QStringLiteral("driver"), QStringLiteral("QSQLITE"));
    const QCommandLineOption dbHostOption(QStringLiteral("db-host"), QStringLiteral("database host"),
                                          QStringLiteral("host"));
    const QCommandLineOption dbPortOption(QStringLiteral("db-port"), QStringLiteral("database port"),
                                          QStringLiteral("port"), QStringLiteral("5432"));
    const QCommandLineOption dbUserOption(QStringLiteral("db-user"), QStringLiteral("database user"),
                                          QStringLiteral("user"));
    parser.addOptions(
        {dbOption, certOption, keyOption, portOption, driverOption, dbHostOption, dbPortOption, dbUserOption});
    parser.addHelpOption();
    parser.process(app);

    QSqlDatabase db = QSqlDatabase::addDatabase(parser.value(driverOption));
    db.setDatabaseName(parser.value(dbOption));
    if (parser.value(driverOption) != QLatin1String("QSQLITE")) {
        db.setHostName(parser.value(dbHostOption));
        db.setPort(parser.value(dbPortOption).toInt());
        db.setUserName(parser.value(dbUserOption));
        db.setPassword(qEnvironmentVariable("VELLART_BENCH_PG_PASSWORD"));
    }
    if (!db.open()) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromData(readFile(parser.value(certOption)), QSsl::Pem));
    tls.setPrivateKey(QSslKey(readFile(parser.value(keyOption)), QSsl::Rsa, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    QHttpServer http;
    http.route(QStringLiteral("/api/health"), QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    });
    http.route(QStringLiteral("/api/parts"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return listParts(request); });
    http.route(QStringLiteral("/api/product-inventory"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return productStock(request); });
    http.route(QStringLiteral("/api/part-inventory"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return listLots(request); });
    http.route(QStringLiteral("/api/login"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) { return login(request); });

    auto *server = new QSslServer;
    server->setSslConfiguration(tls);
    if (!server->listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(server->errorString()));
        delete server;
        return 1;
    }
    http.bind(server); // the HTTP server owns it from here on
    std::printf("listening on %u\n", unsigned(server->serverPort()));
    std::fflush(stdout);
    return app.exec();
}
