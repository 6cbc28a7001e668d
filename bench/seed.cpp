// Fills a new database for the side-by-side benchmark: the server's own schema build, then
// parts with categories, manufacturers, suppliers, supplier lines and a few lots each, and
// products with variants, lots and their history, stock levels and the parts they are made of,
// a machine's schedule, two jobs of planned assemblies, open customer orders, purchase orders and a purchase order of
// 500 part lines, written directly through SQL from a fixed seed in one transaction, so every run measures the same
// rows. Around them one business's year (2025), sized by the parts: products three levels deep
// that share their sub-products, 60 machines in six groups with attributes, 300 customers,
// PARTS / 20 customer orders all shipped (invoices rising with their dates, a return on every
// twentieth), PARTS / 50 purchase orders received in full or closed part in (each delivery a
// receipt and a lot), and PARTS / 10 built assemblies in jobs of 20 with machine time and waste.
// The rows keep what the server promises: lot quantities are their history, nothing is
// reserved, shipped and received quantities are what the shipments and receipts say. The search indexes are dropped
// before the rows and made from them after, as the first start after an upgrade makes them: the same tables in the end,
// without their triggers' work for every row.
//
//   bench_seed FILE [--parts N] [--seed S] [--plain-search]
//   bench_seed DATABASE --driver postgres --host H --port P --user U [...]
//
// A new SQLite FILE replaces the one there; a PostgreSQL DATABASE must exist and be empty,
// its password comes from VELLART_BENCH_PG_PASSWORD. --plain-search drops the search index of
// the parts after the rows, so searches run the plain statement (the figures from before the
// index). Automatic backups are switched off in the database, so none lands in a measurement.
#include "bench/benchdatabase.h"
#include "server/db/backupschedule.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"
#include "server/db/searchindex.h"
#include "server/db/tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <cstdio>
#include <random>

namespace {

const char *const kAdjectives[] = {"Hex",   "Flat",  "Round", "Square", "Long", "Short",      "Heavy",     "Light",
                                   "Steel", "Brass", "Nylon", "Copper", "Zinc", "Galvanised", "Stainless", "Black"};
const char *const kNouns[] = {"Bolt",    "Nut",     "Washer", "Screw",     "Bracket", "Hinge",   "Spring",
                              "Bearing", "Gasket",  "Clamp",  "Pin",       "Rivet",   "Bushing", "Spacer",
                              "Valve",   "Fitting", "Cable",  "Connector", "Switch",  "Relay"};
const char *const kUses[] = {"frames", "housings", "pumps", "doors", "panels", "motors", "carts", "racks"};
const char *const kPlaces[] = {"Hall A", "Hall B", "Store", "Yard", "Cage"};

class Random
{
public:
    explicit Random(quint32 seed) : engine(seed) { }
    // 0 .. n-1; the engine's sequence is fixed by the standard, so is this.
    int below(int n) { return int(engine() % quint32(n)); }
    template <typename T, size_t N>
    const char *pick(const T (&list)[N])
    {
        return list[below(int(N))];
    }

private:
    std::mt19937 engine;
};

QString number(const char *format, int value)
{
    return QString::asprintf(format, value);
}

QString dateText(int index)
{
    return QStringLiteral("2023-%1-%2T%3:%4:%5Z")
        .arg(1 + index % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
        .arg(index % 24, 2, 10, QLatin1Char('0'))
        .arg(index % 60, 2, 10, QLatin1Char('0'))
        .arg((index / 60) % 60, 2, 10, QLatin1Char('0'));
}

QString money(int cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

bool insert(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
    return false;
}

bool seedRows(QSqlDatabase &db, int partCount, quint32 seed)
{
    Random random(seed);
    const int categories = 40, manufacturers = 30, suppliers = 200;
    QSqlQuery category(db), manufacturer(db), supplier(db), part(db), line(db), lot(db);
    category.prepare(QStringLiteral("INSERT INTO VL_Categories (CategoryID, CategoryName, CategoryValue, "
                                    "CategoryDescription, CategoryDateAdded) VALUES (?, ?, ?, ?, ?)"));
    manufacturer.prepare(QStringLiteral("INSERT INTO VL_Manufacturers (ID, Name, Description, DateAdded, URL) "
                                        "VALUES (?, ?, ?, ?, ?)"));
    supplier.prepare(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    part.prepare(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, CategoryID, "
                                "Unit, WholeUnits, ManufacturerID, AverageCost, SplitLots, ReorderLevel, SupplierID, "
                                "PackQuantity, PackPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, "
                                "PackQuantity, PackPrice, Notes, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    lot.prepare(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                               "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Each lot's arrival in the part's stock history.
    QSqlQuery movement(db);
    movement.prepare(QStringLiteral("INSERT INTO VL_StockMovements (ID, PartID, InventoryID, Kind, QuantityChange, "
                                    "QuantityBefore, QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) "
                                    "VALUES (?, ?, ?, 'added', ?, '0', ?, ?, '', 'bench', '', ?)"));
    const QString empty = QLatin1String("");

    for (int i = 1; i <= categories; ++i) {
        if (!insert(category,
                    {number("CAT-%03d", i), QStringLiteral("%1 %2s").arg(random.pick(kAdjectives), random.pick(kNouns)),
                     empty, QStringLiteral("Parts of group %1").arg(i), dateText(i)}))
            return false;
    }
    for (int i = 1; i <= manufacturers; ++i) {
        if (!insert(manufacturer, {number("MFR-%03d", i), number("Maker %03d Ltd", i), empty, dateText(i),
                                   number("https://maker%d.example", i)}))
            return false;
    }
    for (int i = 1; i <= suppliers; ++i) {
        if (!insert(supplier, {number("SUP-%03d", i), number("Supplier %03d", i), empty, number("+44 20 7946 %04d", i),
                               number("sales%d@supplier.example", i), empty, dateText(i)}))
            return false;
    }
    int lotNumber = 0;
    int lineNumber = 0;
    for (int i = 1; i <= partCount; ++i) {
        const QString partId = number("P-%06d", i);
        const QString noun = QLatin1String(random.pick(kNouns));
        const QString adjective = QLatin1String(random.pick(kAdjectives));
        const int size = 3 + random.below(22);
        const int length = 5 * (1 + random.below(40));
        const QString mainSupplier = number("SUP-%03d", 1 + random.below(suppliers));
        const int packQuantity = 10 * (1 + random.below(20));
        const QString packPrice = money(100 + random.below(20000));
        if (!insert(part,
                    {partId, QStringLiteral("%1 %2 M%3 x %4").arg(adjective, noun).arg(size).arg(length),
                     QStringLiteral("%1 %2 for %3, pack of %4")
                         .arg(adjective, noun.toLower(), QLatin1String(random.pick(kUses)))
                         .arg(packQuantity),
                     number("PN-%06d", 500000 + i), dateText(i), number("CAT-%03d", 1 + random.below(categories)),
                     QStringLiteral("pcs"), 1, number("MFR-%03d", 1 + random.below(manufacturers)), empty, 1,
                     QString::number(10 * random.below(10)), mainSupplier, QString::number(packQuantity), packPrice}))
            return false;
        if (!insert(line, {number("PS-%07d", ++lineNumber), partId, mainSupplier, number("S-%06d", i),
                           QString::number(packQuantity), packPrice, empty, dateText(i)}))
            return false;
        if (random.below(3) == 0
            && !insert(line, {number("PS-%07d", ++lineNumber), partId, number("SUP-%03d", 1 + random.below(suppliers)),
                              number("T-%06d", i), QString::number(packQuantity * 2), money(200 + random.below(40000)),
                              empty, dateText(i)}))
            return false;
        const int lots = 1 + random.below(4);
        for (int l = 0; l < lots; ++l) {
            ++lotNumber;
            const QString quantity = QString::number(1 + random.below(500));
            const QString unitCost = money(5 + random.below(5000));
            if (!insert(lot, {number("L-%07d", lotNumber), partId, QLatin1String(random.pick(kPlaces)),
                              number("Rack %d", 1 + random.below(30)), number("Shelf %d", 1 + random.below(8)), empty,
                              quantity, QStringLiteral("0"), unitCost, empty, dateText(i + l)}))
                return false;
            if (!insert(movement, {number("SM-%07d", lotNumber), partId, number("L-%07d", lotNumber),
                                   QLatin1Char('+') + quantity, quantity, unitCost, dateText(i + l)}))
                return false;
        }
    }
    return true;
}

// Products with lots, some in variants; the first product is the busy one whose stock page
// the benchmark reads (BusyLots lots, every third of a variant, every fifth made here).
bool seedProducts(QSqlDatabase &db, Random &random)
{
    const int products = 2000, busyLots = 400;
    const char *const colours[] = {"Red", "Blue", "Green", "Black"};
    const char *const sizes[] = {"S", "M", "L"};
    QSqlQuery product(db), variant(db), lot(db), make(db), movement(db);
    product.prepare(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, "
                                   "VendorPrice, DateAdded, StockLevel) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    variant.prepare(QStringLiteral("INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, "
                                   "RetailPrice, Notes, DateAdded, StockLevel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    lot.prepare(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Location1, Location2, Location3, "
                               "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded, VariantID) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    make.prepare(QStringLiteral("INSERT INTO VL_ProductMakes (ID, ProductID, Pieces, TakenApart, DateAdded) "
                                "VALUES (?, ?, ?, ?, ?)"));
    movement.prepare(QStringLiteral("INSERT INTO VL_ProductStockMovements (ID, ProductID, InventoryID, Kind, "
                                    "QuantityChange, QuantityBefore, QuantityAfter, UnitCost, Location, UserName, "
                                    "Note, DateAdded) VALUES (?, ?, ?, 'received', ?, 0, ?, ?, ?, 'bench', '', ?)"));
    const QString empty = QLatin1String("");
    int lotNumber = 0;
    for (int i = 1; i <= products; ++i) {
        const QString productId = number("PR-%05d", i);
        if (!insert(product,
                    {productId, QStringLiteral("%1 %2 assembly").arg(random.pick(kAdjectives), random.pick(kNouns)),
                     empty, number("PRN-%05d", i), money(1000 + random.below(50000)), empty, dateText(i), empty}))
            return false;
        QStringList variantIds;
        if (i == 1 || random.below(4) == 0) {
            for (const char *colour : colours) {
                for (const char *size : sizes) {
                    const QString id =
                        QStringLiteral("%1-%2-%3").arg(productId, QLatin1String(colour), QLatin1String(size));
                    const QString attributes =
                        QStringLiteral("Colour=%1, Size=%2").arg(QLatin1String(colour), QLatin1String(size));
                    const QString key =
                        QStringLiteral("colour=%1;size=%2")
                            .arg(QString::fromLatin1(colour).toLower(), QString::fromLatin1(size).toLower());
                    if (!insert(variant, {id, productId, attributes, key, empty, empty, empty, dateText(i), empty}))
                        return false;
                    variantIds.append(id);
                }
            }
        }
        const int lots = i == 1 ? busyLots : 1 + random.below(5);
        for (int l = 0; l < lots; ++l) {
            const QString lotId = number("PL-%07d", ++lotNumber);
            const QString variantId =
                !variantIds.isEmpty() && l % 3 == 0 ? variantIds.at(random.below(int(variantIds.size()))) : empty;
            const int quantity = 1 + random.below(200);
            const QString cost = random.below(10) == 0 ? empty : money(100 + random.below(9000));
            const QString place = QLatin1String(random.pick(kPlaces));
            const QString shelf = number("Shelf %d", 1 + random.below(8));
            // Nothing is held: a lot's reserved pieces are what reservations of orders or
            // assemblies hold, and none are seeded. The draw stays so the rows after it do.
            random.below(quantity / 4 + 1);
            if (!insert(lot, {lotId, productId, place, shelf, empty, empty, quantity, 0, cost, empty, dateText(i + l),
                              variantId}))
                return false;
            if (l % 5 == 0 && !insert(make, {lotId, productId, quantity, 0, dateText(i + l)}))
                return false;
            if (!insert(movement, {number("PM-%07d", lotNumber), productId, lotId, QStringLiteral("+%1").arg(quantity),
                                   quantity, cost, place + QStringLiteral(" / ") + shelf, dateText(i + l)}))
                return false;
        }
    }
    return true;
}

// What the products are made of, for the make list, make-needs and the promotion candidates:
// every other product has a stock level (and so do the medium red variants); every tenth is
// exactly one of a part of its own (that part is a product already, no promotion candidate);
// the others take 2 to 8 parts from the first 20,000, so products share parts; one in fifty
// also takes two of the product before it. WIDE-1, with no stock level, takes 5,000 parts
// spread over the whole catalogue: the make-needs case.
bool seedProductStructure(QSqlDatabase &db, int partCount, Random &random)
{
    const int products = 2000, wideLines = 5000;
    const int sharedParts = qMin(partCount, 20000);
    QSqlQuery level(db), line(db), component(db), product(db), variants(db);
    level.prepare(QStringLiteral("UPDATE VL_Products SET StockLevel = ? WHERE ID = ?"));
    line.prepare(QStringLiteral("INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) "
                                "VALUES (?, ?, ?, ?, '', ?)"));
    component.prepare(QStringLiteral("INSERT INTO VL_ProductComponents (ID, ProductID, ComponentID, Quantity, Notes, "
                                     "DateAdded) VALUES (?, ?, ?, ?, '', ?)"));
    product.prepare(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, "
                                   "VendorPrice, DateAdded, StockLevel) VALUES (?, ?, '', ?, '', '', ?, '')"));
    int lineNumber = 0;
    for (int i = 1; i <= products; ++i) {
        const QString productId = number("PR-%05d", i);
        if (i % 2 == 0 && !insert(level, {QString::number(5 + random.below(200)), productId}))
            return false;
        if (i % 10 == 0) {
            if (i <= partCount
                && !insert(line, {number("PP-%07d", ++lineNumber), productId, number("P-%06d", i), QStringLiteral("1"),
                                  dateText(i)}))
                return false;
            continue;
        }
        QSet<int> taken;
        const int lines = 2 + random.below(7);
        for (int l = 0; l < lines; ++l) {
            const int part = 1 + random.below(sharedParts);
            if (taken.contains(part))
                continue;
            taken.insert(part);
            if (!insert(line, {number("PP-%07d", ++lineNumber), productId, number("P-%06d", part),
                               QString::number(1 + random.below(4)), dateText(i)}))
                return false;
        }
        if (i % 50 == 25
            && !insert(component,
                       {number("PC-%07d", i), productId, number("PR-%05d", i - 1), QStringLiteral("2"), dateText(i)}))
            return false;
    }
    if (!variants.exec(QStringLiteral("UPDATE VL_ProductVariants SET StockLevel = '10' WHERE ID LIKE '%-Red-M'"))) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(variants.lastError().text()));
        return false;
    }
    if (!insert(product,
                {QStringLiteral("WIDE-1"), QStringLiteral("Wide assembly"), QStringLiteral("PRN-WIDE"), dateText(1)}))
        return false;
    const int step = qMax(1, partCount / wideLines);
    for (int l = 0; l < qMin(wideLines, partCount); ++l) {
        if (!insert(line, {number("PP-%07d", ++lineNumber), QStringLiteral("WIDE-1"), number("P-%06d", 1 + l * step),
                           QString::number(1 + random.below(3)), dateText(l)}))
            return false;
    }
    return true;
}

// Deliveries of purchase order lines: one receipt per order, each received line a new lot of
// its part or product, with its arrival in that one's history.
class Deliveries
{
public:
    explicit Deliveries(QSqlDatabase &db)
        : receipt(db), receiptLine(db), partLot(db), partMovement(db), productLot(db), productMovement(db)
    {
        receipt.prepare(QStringLiteral("INSERT INTO VL_PurchaseReceipts (ID, OrderID, UserName, DateAdded) "
                                       "VALUES (?, ?, 'bench', ?)"));
        receiptLine.prepare(QStringLiteral("INSERT INTO VL_PurchaseReceiptLines (ID, ReceiptID, OrderID, LineID, "
                                           "LotID, Kind, Quantity, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        partLot.prepare(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, "
                                       "Location3, Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES "
                                       "(?, ?, 'Goods in', ?, '', '', ?, '0', ?, '', ?)"));
        partMovement.prepare(QStringLiteral("INSERT INTO VL_StockMovements (ID, PartID, InventoryID, Kind, "
                                            "QuantityChange, QuantityBefore, QuantityAfter, UnitCost, Location, "
                                            "UserName, Note, DateAdded) VALUES (?, ?, ?, 'received', ?, '0', ?, ?, "
                                            "'Goods in', 'bench', '', ?)"));
        productLot.prepare(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Location1, Location2, "
                                          "Location3, Location4, Quantity, Reserved, UnitCost, Notes, DateAdded, "
                                          "VariantID) VALUES (?, ?, 'Goods in', ?, '', '', ?, 0, ?, '', ?, '')"));
        productMovement.prepare(QStringLiteral("INSERT INTO VL_ProductStockMovements (ID, ProductID, InventoryID, "
                                               "Kind, QuantityChange, QuantityBefore, QuantityAfter, UnitCost, "
                                               "Location, UserName, Note, DateAdded) VALUES (?, ?, ?, 'received', ?, "
                                               "0, ?, ?, 'Goods in', 'bench', '', ?)"));
    }

    // A line of the order (of a part, or else of a product) received in full or in part.
    bool receive(const QString &orderId, const QString &lineId, const QString &partId, const QString &productId,
                 int quantity, const QString &cost, const QString &date)
    {
        const QString receiptId = QStringLiteral("RC-") + orderId;
        if (!receipts.contains(orderId)) {
            receipts.insert(orderId);
            if (!insert(receipt, {receiptId, orderId, date}))
                return false;
        }
        const bool part = !partId.isEmpty();
        const QString lotId = (part ? QStringLiteral("LR-") : QStringLiteral("PLR-")) + lineId;
        const QString amount = QString::number(quantity);
        if (!insert(receiptLine, {QStringLiteral("RCL-") + lineId, receiptId, orderId, lineId, lotId,
                                  part ? QStringLiteral("part") : QStringLiteral("product"), amount, date}))
            return false;
        if (part)
            return insert(partLot, {lotId, partId, receiptId, amount, cost, date})
                   && insert(partMovement, {QStringLiteral("SM-") + lotId, partId, lotId, QLatin1Char('+') + amount,
                                            amount, cost, date});
        return insert(productLot, {lotId, productId, receiptId, quantity, cost, date})
               && insert(productMovement, {QStringLiteral("PM-") + lotId, productId, lotId, QLatin1Char('+') + amount,
                                           quantity, cost, date});
    }

private:
    QSqlQuery receipt, receiptLine, partLot, partMovement, productLot, productMovement;
    QSet<QString> receipts;
};

// What the order shortages read: 500 open customer orders of 1 to 5 lines (every 25th with an
// empty status, which reads as open), each line a product of the catalogue in a quantity that
// its free stock covers about half the time, so that the rest is broken down into parts; 50
// shipped orders beside them, which the report leaves out; and 200 purchase orders of 1 to 5
// lines (four in five of parts shared by the products, the rest of products), three in four
// of them placed, some of their lines partly in.
bool seedOrders(QSqlDatabase &db, int partCount, Random &random)
{
    const int openOrders = 500, shippedOrders = 50, purchaseOrders = 200;
    const int products = 2000;
    const int sharedParts = qMin(partCount, 20000);
    QSqlQuery order(db), line(db), purchase(db), purchaseLine(db);
    order.prepare(QStringLiteral("INSERT INTO VL_CustomerOrders (ID, Name, CustomerID, Status, Notes, DateShipped, "
                                 "DateAdded) VALUES (?, ?, '', ?, '', '', ?)"));
    line.prepare(
        QStringLiteral("INSERT INTO VL_CustomerOrderLines (ID, OrderID, ProductID, Quantity, UnitPrice, Notes, "
                       "DateAdded, Shipped) VALUES (?, ?, ?, ?, ?, '', ?, ?)"));
    purchase.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrders (ID, Name, SupplierID, Status, Notes, DateOrdered, "
                                    "DateReceived, DateAdded) VALUES (?, ?, ?, ?, '', ?, '', ?)"));
    purchaseLine.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrderLines (ID, OrderID, PartID, Quantity, UnitCost, "
                                        "Received, Notes, DateAdded, ProductID) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?)"));
    // The shipped ones went out on the last day of the year before, on invoices 1 to 50.
    QSqlQuery shipment(db), shipmentLine(db);
    shipment.prepare(QStringLiteral("INSERT INTO VL_CustomerShipments (ID, OrderID, Number, UserName, DateAdded) "
                                    "VALUES (?, ?, ?, 'bench', ?)"));
    shipmentLine.prepare(QStringLiteral("INSERT INTO VL_CustomerShipmentLines (ID, ShipmentID, OrderID, ProductID, "
                                        "Quantity, UnitPrice, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int lineNumber = 0;
    for (int i = 1; i <= openOrders + shippedOrders; ++i) {
        const QString orderId = number("CO-%04d", i);
        const bool open = i <= openOrders;
        const QString status = !open         ? QStringLiteral("Shipped")
                               : i % 25 == 0 ? QString(QLatin1String(""))
                                             : QStringLiteral("Open");
        if (!insert(order, {orderId, number("Order %04d", i), status, dateText(i)}))
            return false;
        const QString shipped = QStringLiteral("2024-12-31T10:%1:00Z").arg(i - openOrders, 2, 10, QLatin1Char('0'));
        if (!open && !insert(shipment, {number("CS-%04d", i), orderId, QString::number(i - openOrders), shipped}))
            return false;
        const int lines = 1 + random.below(5);
        for (int l = 0; l < lines; ++l) {
            const QString quantity =
                QString::number(random.below(2) == 0 ? 1 + random.below(20) : 100 + random.below(400));
            const QString product = number("PR-%05d", 1 + random.below(products));
            const QString price = money(1000 + random.below(50000));
            if (!insert(line, {number("COL-%05d", ++lineNumber), orderId, product, quantity, price, dateText(i + l),
                               open ? QStringLiteral("0") : quantity}))
                return false;
            if (!open
                && !insert(shipmentLine, {number("CSL-%05d", lineNumber), number("CS-%04d", i), orderId, product,
                                          quantity, price, shipped}))
                return false;
        }
    }
    lineNumber = 0;
    Deliveries deliveries(db);
    for (int i = 1; i <= purchaseOrders; ++i) {
        const QString orderId = number("PO-%04d", i);
        const int kind = random.below(8);
        const QString status = kind < 6    ? QStringLiteral("Ordered")
                               : kind == 6 ? QStringLiteral("Open")
                                           : QStringLiteral("Received");
        if (!insert(purchase,
                    {orderId, number("Purchase %04d", i), number("SUP-%03d", 1 + random.below(200)), status,
                     status == QLatin1String("Open") ? QString(QLatin1String("")) : dateText(i), dateText(i)}))
            return false;
        const int lines = 1 + random.below(5);
        for (int l = 0; l < lines; ++l) {
            const bool partLine = random.below(5) > 0;
            const int quantity = partLine ? 10 + random.below(490) : 1 + random.below(50);
            const int received = status == QLatin1String("Received")                          ? quantity
                                 : status == QLatin1String("Ordered") && random.below(4) == 0 ? random.below(quantity)
                                                                                              : 0;
            const QString lineId = number("POL-%05d", ++lineNumber);
            const QString part = partLine ? number("P-%06d", 1 + random.below(sharedParts)) : QString();
            const QString cost = money(5 + random.below(5000));
            const QString product = partLine ? QString() : number("PR-%05d", 1 + random.below(products));
            if (!insert(purchaseLine,
                        {lineId, orderId, partLine ? part : QString(QLatin1String("")), QString::number(quantity), cost,
                         QString::number(received), dateText(i + l), partLine ? QString(QLatin1String("")) : product}))
                return false;
            if (received > 0 && !deliveries.receive(orderId, lineId, part, product, received, cost, dateText(i + l)))
                return false;
        }
    }
    return true;
}

// The search index of the parts, dropped: VL_Parts is searched by the plain statement. The
// server's schema build would make it again (it looks for the first column's index and the
// order table on PostgreSQL, the order table on SQLite), so those are left (on SQLite an empty
// stand-in of the order table's name). A search uses neither: on PostgreSQL it needs every
// column's index or the text table, so it runs the statement searches ran before there was
// an index (a count, then the page).
// The schedule: MC-SCHED holding 2,000 back-to-back runs of an hour around the time of the
// seed, and three more machines of 1,200 runs each (5,600 entries in all), each run of an
// assembly that requires an attribute its machine has and is put down on it for its run. Eight
// more such assemblies, AS-SPARE-1 to 8, put down on MC-SCHED2, are on no schedule: a write of
// the schedule puts one on it.
bool seedSchedule(QSqlDatabase &db)
{
    const QList<QPair<QString, int>> machines = {{QStringLiteral("MC-SCHED"), 2000},
                                                 {QStringLiteral("MC-SCHED2"), 1200},
                                                 {QStringLiteral("MC-SCHED3"), 1200},
                                                 {QStringLiteral("MC-SCHED4"), 1200}};
    const int spares = 8;
    QSqlQuery machine(db), machineAttribute(db), assembly(db), putDown(db), attribute(db), entry(db);
    machine.prepare(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, "
                                   "SerialNumber, Location, GroupID, Status, DateAdded, HourlyRate) VALUES (?, ?, '', "
                                   "'', 'Press', '', '', '', 'Online', ?, '40')"));
    machineAttribute.prepare(QStringLiteral("INSERT INTO VL_MachineAttributes (ID, MachineID, Name, Value, "
                                            "Description, DateAdded) VALUES (?, ?, 'Bed', 'Large', '', ?)"));
    assembly.prepare(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                                    "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, '', '', "
                                    "'1', 'Planned', '', '', '', ?, '', '')"));
    putDown.prepare(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, "
                                   "'0.25', '0.5', '0.25')"));
    attribute.prepare(QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) "
                                     "VALUES (?, ?, 'Required', 'Bed', 'Large', ?)"));
    entry.prepare(QStringLiteral("INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, "
                                 "UserName, DateAdded) VALUES (?, 'assemblies', ?, ?, ?, '1', 'bench', ?)"));
    const QString added = dateText(1);
    const qint64 hour = 3600;
    int run = 0;
    for (int m = 0; m < machines.size(); ++m) {
        const QString &machineId = machines.at(m).first;
        const int runs = machines.at(m).second;
        const QString suffix = m == 0 ? QString() : QString::number(m + 1);
        if (!insert(machine,
                    {machineId, QStringLiteral("Schedule press") + (m == 0 ? QString() : QLatin1Char(' ') + suffix),
                     added})
            || !insert(machineAttribute, {QStringLiteral("MA-SCHED") + suffix, machineId, added}))
            return false;
        // Half of the runs lie before the seed, half after: the next free start is past them all.
        const qint64 first = (QDateTime::currentSecsSinceEpoch() / hour - runs / 2) * hour;
        for (int i = 1; i <= runs; ++i) {
            const QString id = number("AS-%05d", ++run);
            const QString start = QDateTime::fromSecsSinceEpoch(first + (i - 1) * hour, QTimeZone::utc())
                                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                  + QLatin1Char('Z');
            if (!insert(assembly, {id, QStringLiteral("Run %1").arg(run), added})
                || !insert(putDown, {number("JM-%05d", run), id, machineId, added})
                || !insert(attribute, {number("JA-%05d", run), id, added})
                || !insert(entry, {number("SE-%05d", run), id, machineId, start, added}))
                return false;
        }
    }
    for (int i = 1; i <= spares; ++i) {
        const QString id = number("AS-SPARE-%d", i);
        if (!insert(assembly, {id, QStringLiteral("Spare run %1").arg(i), added})
            || !insert(putDown, {number("JM-SPARE-%d", i), id, QStringLiteral("MC-SCHED2"), added})
            || !insert(attribute, {number("JA-SPARE-%d", i), id, added}))
            return false;
    }
    return true;
}

// A job of 200 assemblies, each with time on the same 3 machines (of an hourly rate), for the
// job's machine list: JOB-MACH, its assemblies AM-001 to AM-200.
bool seedJobMachines(QSqlDatabase &db)
{
    const int assemblies = 200;
    const QString added = dateText(1);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES ('JOB-MACH', 'Machine "
                                   "list', '', '%1')")
                        .arg(added))) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    QSqlQuery machine(db), assembly(db), row(db);
    machine.prepare(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, "
                                   "SerialNumber, Location, GroupID, Status, DateAdded, HourlyRate) VALUES (?, ?, '', "
                                   "'', 'Cell', ?, '', '', 'Online', ?, '45.50')"));
    assembly.prepare(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                                    "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, '', '', "
                                    "'1', 'Planned', '', '', '', ?, '', 'JOB-MACH')"));
    row.prepare(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                               "SetupHours, RunHours, TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, '0.25', "
                               "'1.5', '0.25')"));
    for (int m = 1; m <= 3; ++m) {
        if (!insert(machine, {number("MC-JM%d", m), QStringLiteral("Cell %1").arg(m), number("SN-%d", m), added}))
            return false;
    }
    for (int a = 1; a <= assemblies; ++a) {
        const QString id = number("AM-%03d", a);
        if (!insert(assembly, {id, QStringLiteral("Run %1").arg(a), added}))
            return false;
        for (int m = 1; m <= 3; ++m) {
            if (!insert(row, {number("JMR-%05d", a * 10 + m), id, number("MC-JM%d", m), added}))
                return false;
        }
    }
    return true;
}

// Jobs of planned assemblies of one template that takes one each of four parts, each part with
// 200 lots of 10 (taken oldest first). Each job has machine time and a costed waste entry of
// its own, so every assembly's view and build works out its share.
struct JobTemplate
{
    QString id;                      // the template
    QString prefix;                  // its parts are <prefix>1 to 4
    QString linePrefix;              // its part lines
    QString lotPrefix;               // its lots
    QList<QPair<QString, int>> jobs; // each job's ID and its number of assemblies
    int lotsPerPart = 200;
};

bool seedJobTemplate(QSqlDatabase &db, const JobTemplate &plan)
{
    const int lotsPerPart = plan.lotsPerPart;
    const QString added = dateText(1);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                                 "(?, 'Job frame build', '', 'JP-MADE', ?)"));
    if (!insert(query, {plan.id, added}))
        return false;
    QSqlQuery part(db), line(db), lot(db), job(db), assembly(db), need(db), machine(db), waste(db);
    part.prepare(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, "
                                "WholeUnits, SplitLots) VALUES (?, ?, '', '', ?, 'pcs', 1, 1)"));
    line.prepare(QStringLiteral("INSERT INTO VL_AssemblyTemplateParts (ID, TemplateID, PartID, Quantity, Notes, "
                                "DateAdded) VALUES (?, ?, ?, '1', '', ?)"));
    lot.prepare(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                               "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES (?, ?, 'Job store', "
                               "?, '', '', '10', '0', ?, '', ?)"));
    job.prepare(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES (?, ?, '', ?)"));
    assembly.prepare(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                                    "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, ?, "
                                    "'JP-MADE', '1', 'Planned', '', '', '', ?, '', ?)"));
    need.prepare(QStringLiteral("INSERT INTO VL_AssemblyParts (ID, AssemblyID, PartID, Quantity, Cost, "
                                "SubstitutesFor) VALUES (?, ?, ?, '1', '', '')"));
    machine.prepare(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES (?, 'jobs', ?, 'MC-JOBS', '', ?, "
                                   "'1.5', ?, '0.5')"));
    waste.prepare(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, "
                                 "DateAdded, PartID, Cost, Taken) VALUES (?, 'jobs', ?, 'WT-JOBS', ?, '', ?, '', ?, "
                                 "'')"));
    // Each lot's arrival in its part's history.
    QSqlQuery movement(db);
    movement.prepare(QStringLiteral("INSERT INTO VL_StockMovements (ID, PartID, InventoryID, Kind, QuantityChange, "
                                    "QuantityBefore, QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) "
                                    "VALUES (?, ?, ?, 'added', '+10', '0', '10', ?, 'Job store', 'bench', '', ?)"));
    QStringList parts;
    for (int p = 1; p <= 4; ++p)
        parts.append(plan.prefix + QString::number(p));
    int lotNumber = 0;
    for (int p = 0; p < parts.size(); ++p) {
        // JT-1's parts are "Job part 1" to 4, the others' "Job part R1" and so on.
        const QString name = QStringLiteral("Job part %1%2")
                                 .arg(plan.prefix == QLatin1String("JP-") ? QString() : plan.prefix.left(2).mid(1))
                                 .arg(p + 1);
        if (!insert(part, {parts.at(p), name, added})
            || !insert(line, {plan.linePrefix + QString::number(p + 1), plan.id, parts.at(p), added}))
            return false;
        for (int l = 0; l < lotsPerPart; ++l) {
            ++lotNumber;
            const QString lotId = plan.lotPrefix + QString::asprintf("%05d", lotNumber);
            const QString cost = money(25 + (lotNumber * 37) % 400);
            if (!insert(lot, {lotId, parts.at(p), number("Bin %d", 1 + l % 40), cost, dateText(l)})
                || !insert(movement, {QStringLiteral("SM-") + lotId, parts.at(p), lotId, cost, dateText(l)}))
                return false;
        }
    }
    for (const auto &[jobId, count] : plan.jobs) {
        const QString tag = jobId.mid(4); // JOB-125: 125
        if (!insert(job, {jobId, QStringLiteral("Job of %1").arg(count), added})
            || !insert(machine, {QStringLiteral("JJM-") + tag, jobId, added, QString::number(count / 25)})
            || !insert(waste,
                       {QStringLiteral("JJW-") + tag, jobId, QString::number(count / 5), added, money(count * 113)}))
            return false;
        for (int a = 1; a <= count; ++a) {
            const QString id = QStringLiteral("%1-A%2").arg(jobId).arg(a, 3, 10, QLatin1Char('0'));
            if (!insert(assembly, {id, QStringLiteral("%1 frame %2").arg(jobId).arg(a, 3, 10, QLatin1Char('0')),
                                   plan.id, added, jobId}))
                return false;
            for (int p = 0; p < parts.size(); ++p) {
                if (!insert(need, {QStringLiteral("%1-N%2").arg(id).arg(p + 1), id, parts.at(p)}))
                    return false;
            }
        }
    }
    return true;
}

// The jobs: JOB-125 and JOB-500 for timing a job's reserve, view and build one after the
// other (the stock of JT-1's parts covers both), and JOB-2000 beside them for the view only.
// The head-of-line mode takes a fresh job of 500 for each request of a step, as the steps use
// the stock up: JOB-R1 to R3 for reserve (template JT-R), JOB-B1 to B3 for build (JT-B), each
// template's parts covering its three jobs; and JOB-K1 to K3 of 2,000 each (JT-K, 600 lots a
// part) for reserving and then releasing a big job.
bool seedJobs(QSqlDatabase &db)
{
    const QString added = dateText(1);
    QSqlQuery query(db);
    const QStringList fixed = {
        QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, WholeUnits, "
                       "SplitLots) VALUES ('JP-MADE', 'Job frame', '', '', '%1', 'pcs', 1, 1)"),
        QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES ('MC-JOBS', 'Job welder', '', '', "
                       "'Welder', '', '', '', 'Online', '%1', '35.50')"),
        QStringLiteral("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, "
                       "MachineModels) VALUES ('WT-JOBS', '', 'Offcut', 'kg', '', '%1', '')"),
    };
    for (const QString &statement : fixed) {
        if (!query.exec(statement.arg(added))) {
            std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    const auto jobs = [](const QString &prefix, const QList<int> &counts) {
        QList<QPair<QString, int>> out;
        for (int i = 0; i < counts.size(); ++i)
            out.append({prefix.isEmpty() ? QStringLiteral("JOB-%1").arg(counts.at(i))
                                         : QStringLiteral("JOB-%1%2").arg(prefix).arg(i + 1),
                        counts.at(i)});
        return out;
    };
    const QList<JobTemplate> plans = {
        {QStringLiteral("JT-1"), QStringLiteral("JP-"), QStringLiteral("JTP-"), QStringLiteral("JL-"),
         jobs(QString(), {125, 500, 2000})},
        {QStringLiteral("JT-R"), QStringLiteral("JR-"), QStringLiteral("JTR-"), QStringLiteral("JRL-"),
         jobs(QStringLiteral("R"), {500, 500, 500})},
        {QStringLiteral("JT-B"), QStringLiteral("JB-"), QStringLiteral("JTB-"), QStringLiteral("JBL-"),
         jobs(QStringLiteral("B"), {500, 500, 500})},
        {QStringLiteral("JT-K"), QStringLiteral("JK-"), QStringLiteral("JTK-"), QStringLiteral("JKL-"),
         jobs(QStringLiteral("K"), {2000, 2000, 2000}), 600},
    };
    for (const JobTemplate &plan : plans) {
        if (!seedJobTemplate(db, plan))
            return false;
    }
    return true;
}

// A template with 1,350 builds: JT-BLD, whose template machine (model Press) and expected
// waste the builds are compared with. 27 jobs of 50 built assemblies each; every assembly has
// its own time on MC-BLD and a waste entry, every job time of its own on MC-BLD that its
// assemblies share.
bool seedTemplateBuilds(QSqlDatabase &db)
{
    const int jobCount = 27, perJob = 50;
    const QString added = dateText(1);
    QSqlQuery query(db);
    const QStringList fixed = {
        QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit, WholeUnits, "
                       "SplitLots) VALUES ('JP-BLT', 'Built bracket', '', '', '%1', 'pcs', 1, 1)"),
        QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                       "('JT-BLD', 'Bracket build', '', 'JP-BLT', '%1')"),
        QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES ('MC-BLD', 'Bracket press', '', '', "
                       "'Press', '', '', '', 'Online', '%1', '42')"),
        QStringLiteral("INSERT INTO VL_TemplateMachines (ID, TemplateID, MachineModel, SetupHours, RunHours, "
                       "TeardownHours, Notes, DateAdded) VALUES ('TM-BLD', 'JT-BLD', 'Press', '0.5', '0.25', '0.25', "
                       "'', '%1')"),
        QStringLiteral("INSERT INTO VL_TemplateWaste (ID, TemplateID, WasteTypeID, PartID, Quantity, Notes, "
                       "DateAdded) VALUES ('TW-BLD', 'JT-BLD', 'WT-JOBS', '', '0.5', '', '%1')"),
    };
    for (const QString &statement : fixed) {
        if (!query.exec(statement.arg(added))) {
            std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    QSqlQuery job(db), assembly(db), machine(db), waste(db);
    job.prepare(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES (?, ?, '', ?)"));
    assembly.prepare(
        QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                       "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, 'JT-BLD', "
                       "'JP-BLT', ?, 'Built', ?, '', '', ?, ?, ?)"));
    machine.prepare(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES (?, ?, ?, 'MC-BLD', '', ?, ?, ?, "
                                   "'0.25')"));
    waste.prepare(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, "
                                 "DateAdded, PartID, Cost, Taken) VALUES (?, 'assemblies', ?, 'WT-JOBS', ?, '', ?, '', "
                                 "'', '')"));
    int built = 0;
    for (int j = 1; j <= jobCount; ++j) {
        const QString jobId = number("JOB-BLD-%02d", j);
        if (!insert(job, {jobId, QStringLiteral("Bracket job %1").arg(j), added})
            || !insert(machine, {number("JBM-%02d", j), QStringLiteral("jobs"), jobId, added, QStringLiteral("0.5"),
                                 QStringLiteral("1")}))
            return false;
        for (int a = 1; a <= perJob; ++a) {
            const QString id = number("AB-%04d", ++built);
            const int pieces = 1 + built % 4;
            if (!insert(assembly, {id, QStringLiteral("Bracket %1").arg(built), QString::number(pieces),
                                   money(pieces * (900 + (built * 37) % 400)), added, dateText(built), jobId})
                || !insert(machine, {number("ABM-%04d", built), QStringLiteral("assemblies"), id, added,
                                     QStringLiteral("0.5"), money(pieces * (20 + built % 10))})
                || !insert(waste, {number("ABW-%04d", built), id, money(40 + built % 30), added}))
                return false;
        }
    }
    return true;
}

// A purchase order of 500 part lines, PO-LINES, of a supplier of its own that offers every
// part the order names (pack and price), some lines part received: its part-line list and
// the supplier's offers beside it.
bool seedPurchaseLines(QSqlDatabase &db, int partCount)
{
    const int lines = qMin(500, partCount);
    const QString added = dateText(1);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                                   "VALUES ('SUP-LINES', 'Line supplier', '', '', '', '', '%1')")
                        .arg(added))
        || !query.exec(QStringLiteral("INSERT INTO VL_PurchaseOrders (ID, Name, SupplierID, Status, Notes, "
                                      "DateOrdered, DateReceived, DateAdded) VALUES ('PO-LINES', 'Bench order', "
                                      "'SUP-LINES', 'Open', '', '', '', '%1')")
                           .arg(added))) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    QSqlQuery offer(db), line(db);
    offer.prepare(
        QStringLiteral("INSERT INTO VL_PartSuppliers (ID, PartID, SupplierID, SupplierPartNumber, "
                       "PackQuantity, PackPrice, Notes, DateAdded) VALUES (?, ?, 'SUP-LINES', ?, ?, ?, '', ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrderLines (ID, OrderID, PartID, Quantity, UnitCost, Received, "
                                "Notes, DateAdded) VALUES (?, 'PO-LINES', ?, ?, ?, ?, '', ?)"));
    Deliveries deliveries(db);
    for (int i = 1; i <= lines; ++i) {
        const QString partId = number("P-%06d", i), lineId = number("POL-L%05d", i), cost = money(5 + (i * 53) % 5000);
        const int received = i % 3 == 0 ? i % 7 : 0;
        if (!insert(offer, {number("PSL-%05d", i), partId, number("SL-%05d", i), QString::number(10 * (1 + i % 20)),
                            money(100 + (i * 37) % 20000), added})
            || !insert(line,
                       {lineId, partId, QString::number(1 + i % 50), cost, QString::number(received), dateText(i)})
            || (received > 0
                && !deliveries.receive(QStringLiteral("PO-LINES"), lineId, partId, QString(), received, cost,
                                       dateText(i))))
            return false;
    }
    return true;
}

bool dropPartsSearchIndex(IDatabaseConnection &connection, QString &error)
{
    const CDatabaseSearchedTable *parts = FindSearchedTable(QStringLiteral("VL_Parts"));
    if (!parts)
        return true;
    QStringList drops;
    if (connection.DriverName() == QLatin1String("QPSQL")) {
        for (const QString &column : parts->Columns.mid(1))
            drops.append(QStringLiteral("DROP INDEX VL_Parts_Search_%1").arg(column));
        for (const char *event : {"Insert", "Update", "Delete"}) {
            drops.append(QStringLiteral("DROP TRIGGER VL_Parts_Search_%1 ON VL_Parts").arg(QLatin1String(event)));
            drops.append(QStringLiteral("DROP FUNCTION VL_Parts_SearchKeep_%1()").arg(QLatin1String(event)));
        }
        drops.append(QStringLiteral("DROP TABLE VL_Parts_SearchText"));
    } else {
        drops = {"DROP TRIGGER VL_Parts_Search_Insert",
                 "DROP TRIGGER VL_Parts_Search_Update",
                 "DROP TRIGGER VL_Parts_Search_Delete",
                 "DROP TABLE VL_Parts_Search",
                 "DROP TABLE VL_Parts_SearchText",
                 "DROP TABLE VL_Parts_SearchOrder",
                 "CREATE TABLE VL_Parts_SearchOrder (InOrder INTEGER, Version INTEGER)"};
    }
    for (const QString &drop : drops) {
        const CDBQueryResult result = connection.Exec(drop);
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

} // namespace

// The money reports and the reorder list: reorder levels stay on every tenth part only, and
// purchase orders bring open and placed lines with costs for the parts that keep a level.
bool seedMoneyReports(QSqlDatabase &db, int partCount)
{
    QSqlQuery query(db);
    // Every part whose ID ends in 0 keeps its level: a tenth of the numbered parts.
    if (!query.exec(QStringLiteral("UPDATE VL_Parts SET ReorderLevel = '' WHERE PartID NOT LIKE '%0'"))) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    QSqlQuery order(db), line(db);
    order.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrders (ID, Name, SupplierID, Status, Notes, DateOrdered, "
                                 "DateReceived, DateAdded) VALUES (?, ?, ?, ?, '', '', '', ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrderLines (ID, OrderID, PartID, Quantity, UnitCost, "
                                "Received, Notes, DateAdded) VALUES (?, ?, ?, ?, ?, '0', '', ?)"));
    const int orders = 200;
    for (int i = 1; i <= orders; ++i) {
        if (!insert(order, {number("PO-M%04d", i), number("Bench order %d", i), number("SUP-%03d", i),
                            i % 2 == 0 ? QStringLiteral("Open") : QStringLiteral("Ordered"), dateText(i)}))
            return false;
    }
    int lineNumber = 0;
    for (int i = 10; i <= partCount; i += 40) {
        ++lineNumber;
        if (!insert(line,
                    {number("POL-M%06d", lineNumber), number("PO-M%04d", 1 + lineNumber % orders), number("P-%06d", i),
                     QString::number(5 + lineNumber % 50), money(50 + lineNumber % 900), dateText(lineNumber)}))
            return false;
    }
    return true;
}

namespace {

// The business's year: every report of a year reads this one.
constexpr int kYear = 2025;
// A part that much of the business names: the deep sub-products, a tenth of the year's
// purchase lines and the lots they brought in.
const char *const kMuchUsedPart = "P-000600";

// A moment of the year, seconds after its start.
QString yearMoment(qint64 seconds)
{
    return QDateTime(QDate(kYear, 1, 1), QTime(0, 0), QTimeZone::utc())
               .addSecs(seconds)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QLatin1Char('Z');
}

// The i-th of count events spread over the first 350 days, so that what follows each (a
// shipment, a return, a delivery) stays in the year; strictly rising with i.
qint64 spreadOverYear(int i, int count)
{
    return qint64(i) * (350LL * 86400) / count + 8 * 3600;
}

bool execAll(QSqlDatabase &db, const QStringList &statements)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            std::fprintf(stderr, "bench_seed: %s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Products three levels deep: 400 sub-products of two to four shared parts and the much-used
// part, 150 of two or three of those and a part, 50 of two of the second level and one of the
// first (so sub-products are shared all the way down); every fifth of the top level keeps a
// stock level, so the make list breaks them down through every level.
bool seedDeepProducts(QSqlDatabase &db, int partCount, Random &random)
{
    const int levelCounts[] = {400, 150, 50};
    const int sharedParts = qMin(partCount, 20000);
    QSqlQuery product(db), line(db), component(db);
    product.prepare(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, "
                                   "VendorPrice, DateAdded, StockLevel) VALUES (?, ?, '', ?, ?, '', ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) "
                                "VALUES (?, ?, ?, ?, '', ?)"));
    component.prepare(QStringLiteral("INSERT INTO VL_ProductComponents (ID, ProductID, ComponentID, Quantity, Notes, "
                                     "DateAdded) VALUES (?, ?, ?, ?, '', ?)"));
    int lineNumber = 0, componentNumber = 0;
    for (int level = 1; level <= 3; ++level) {
        for (int i = 1; i <= levelCounts[level - 1]; ++i) {
            const QString id = QStringLiteral("SUB%1-%2").arg(level).arg(i, 4, 10, QLatin1Char('0'));
            const QString stockLevel = level == 3 && i % 5 == 0 ? QStringLiteral("5") : QString(QLatin1String(""));
            if (!insert(product, {id, QStringLiteral("%1 unit %2").arg(random.pick(kAdjectives)).arg(id), id,
                                  money(5000 + random.below(100000)), yearMoment(i * 60), stockLevel}))
                return false;
            QStringList parts;
            if (level == 1)
                parts.append(QLatin1String(kMuchUsedPart));
            const int partLines = level == 1 ? 2 + random.below(3) : 1;
            for (int p = 0; p < partLines; ++p) {
                const QString part = number("P-%06d", 1 + random.below(sharedParts));
                if (!parts.contains(part))
                    parts.append(part);
            }
            for (const QString &part : parts) {
                if (!insert(line, {number("PP-D%06d", ++lineNumber), id, part, QString::number(1 + random.below(3)),
                                   yearMoment(i * 60)}))
                    return false;
            }
            if (level == 1)
                continue;
            QStringList components;
            const int below = level == 2 ? 2 + random.below(2) : 2;
            for (int c = 0; c < below; ++c)
                components.append(QStringLiteral("SUB%1-%2")
                                      .arg(level - 1)
                                      .arg(1 + random.below(levelCounts[level - 2]), 4, 10, QLatin1Char('0')));
            if (level == 3)
                components.append(number("SUB1-%04d", 1 + random.below(levelCounts[0])));
            components.removeDuplicates();
            for (const QString &below : std::as_const(components)) {
                if (!insert(component, {number("PC-D%06d", ++componentNumber), id, below,
                                        QString::number(1 + random.below(2)), yearMoment(i * 60)}))
                    return false;
            }
        }
    }
    return true;
}

// Six machine groups of two attributes each, 60 machines in them (twelve models, each with an
// hourly rate and two attributes of its own), eight waste types of the models, and 300
// customers.
bool seedMachinesAndCustomers(QSqlDatabase &db)
{
    const char *const groups[] = {"Presses", "Lathes", "Mills", "Welders", "Saws", "Paint"};
    const QString added = yearMoment(0);
    QSqlQuery group(db), groupAttribute(db), machine(db), attribute(db), waste(db), customer(db);
    group.prepare(
        QStringLiteral("INSERT INTO VL_MachineGroups (ID, Name, Description, DateAdded) VALUES (?, ?, '', ?)"));
    groupAttribute.prepare(QStringLiteral("INSERT INTO VL_MachineGroupAttributes (ID, GroupID, Name, Description, "
                                          "DateAdded) VALUES (?, ?, ?, '', ?)"));
    machine.prepare(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, "
                                   "SerialNumber, Location, GroupID, Status, DateAdded, HourlyRate) VALUES (?, ?, '', "
                                   "?, ?, ?, ?, ?, 'Online', ?, ?)"));
    attribute.prepare(QStringLiteral("INSERT INTO VL_MachineAttributes (ID, MachineID, Name, Value, Description, "
                                     "DateAdded) VALUES (?, ?, ?, ?, '', ?)"));
    waste.prepare(QStringLiteral("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, "
                                 "MachineModels) VALUES (?, ?, ?, 'kg', '', ?, ?)"));
    customer.prepare(QStringLiteral("INSERT INTO VL_Customers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                                    "VALUES (?, ?, '', ?, ?, '', ?)"));
    for (int g = 0; g < 6; ++g) {
        const QString id = number("MG-%02d", g + 1);
        if (!insert(group, {id, QLatin1String(groups[g]), added})
            || !insert(groupAttribute, {id + QStringLiteral("-A1"), id, QStringLiteral("Power"), added})
            || !insert(groupAttribute, {id + QStringLiteral("-A2"), id, QStringLiteral("Bed"), added}))
            return false;
    }
    for (int m = 1; m <= 60; ++m) {
        const QString id = number("MC-Y%02d", m);
        const QString model = number("Model %02d", 1 + m % 12);
        if (!insert(machine,
                    {id, QStringLiteral("%1 %2").arg(QLatin1String(groups[m % 6])).arg(m),
                     number("MFR-%03d", 1 + m % 30), model, number("SN-Y%04d", m), number("Hall %c", 'A' + m % 3),
                     number("MG-%02d", 1 + m % 6), added, money(2500 + (m * 173) % 6000)})
            || !insert(attribute, {id + QStringLiteral("-A1"), id, QStringLiteral("Power"),
                                   QString::number(5 + m % 40) + QStringLiteral(" kW"), added})
            || !insert(attribute, {id + QStringLiteral("-A2"), id, QStringLiteral("Bed"),
                                   m % 2 ? QStringLiteral("Large") : QStringLiteral("Small"), added}))
            return false;
    }
    for (int w = 1; w <= 8; ++w) {
        const QString first = number("Model %02d", 1 + w % 12), second = number("Model %02d", 1 + (w + 6) % 12);
        if (!insert(waste, {number("WT-Y%d", w), first, QStringLiteral("Waste %1").arg(w), added,
                            first + QLatin1Char('\n') + second}))
            return false;
    }
    for (int c = 1; c <= 300; ++c) {
        if (!insert(customer, {number("CU-%04d", c), number("Customer %04d", c), number("+44 161 496 %04d", c),
                               number("orders%d@customer.example", c), added}))
            return false;
    }
    return true;
}

// A year of sales: PARTS / 20 customer orders of one to four lines, spread over the year and
// all shipped two days after, each on one shipment whose invoice numbers follow the 50 of the
// year before; every twentieth order had a piece of its first line back five days later, on a
// credit note of its own (not restocked).
bool seedYearSales(QSqlDatabase &db, int partCount, Random &random)
{
    const int orders = qMax(100, partCount / 20), earlierInvoices = 50, products = 2000;
    QSqlQuery order(db), line(db), shipment(db), shipmentLine(db), back(db), backLine(db);
    order.prepare(QStringLiteral("INSERT INTO VL_CustomerOrders (ID, Name, CustomerID, Status, Notes, DateShipped, "
                                 "DateAdded) VALUES (?, ?, ?, 'Shipped', '', ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_CustomerOrderLines (ID, OrderID, ProductID, Quantity, UnitPrice, "
                                "Notes, DateAdded, Shipped) VALUES (?, ?, ?, ?, ?, '', ?, ?)"));
    shipment.prepare(QStringLiteral("INSERT INTO VL_CustomerShipments (ID, OrderID, Number, UserName, DateAdded) "
                                    "VALUES (?, ?, ?, 'bench', ?)"));
    shipmentLine.prepare(QStringLiteral("INSERT INTO VL_CustomerShipmentLines (ID, ShipmentID, OrderID, ProductID, "
                                        "Quantity, UnitPrice, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    back.prepare(QStringLiteral("INSERT INTO VL_CustomerReturns (ID, OrderID, ShipmentID, Number, Reason, UserName, "
                                "DateAdded) VALUES (?, ?, ?, ?, 'Damaged', 'bench', ?)"));
    backLine.prepare(QStringLiteral("INSERT INTO VL_CustomerReturnLines (ID, ReturnID, OrderID, ShipmentLineID, "
                                    "ProductID, Variant, Quantity, UnitPrice, Restocked, LotID, DateAdded) VALUES (?, "
                                    "?, ?, ?, ?, '', ?, ?, '0', '', ?)"));
    int lineNumber = 0, credits = 0;
    for (int i = 0; i < orders; ++i) {
        const qint64 at = spreadOverYear(i, orders);
        const QString id = number("YO-%06d", i + 1), shipmentId = number("YS-%06d", i + 1);
        const QString shipped = yearMoment(at + 2 * 86400);
        if (!insert(order, {id, number("Year order %06d", i + 1), number("CU-%04d", 1 + random.below(300)), shipped,
                            yearMoment(at)})
            || !insert(shipment, {shipmentId, id, QString::number(earlierInvoices + i + 1), shipped}))
            return false;
        const int lines = 1 + random.below(4);
        for (int l = 0; l < lines; ++l) {
            const QString lineId = number("YOL-%07d", ++lineNumber), shipmentLineId = number("YSL-%07d", lineNumber);
            const QString product = number("PR-%05d", 1 + random.below(products));
            const int quantity = 1 + random.below(20);
            const QString price = money(1000 + random.below(50000));
            if (!insert(line, {lineId, id, product, QString::number(quantity), price, yearMoment(at),
                               QString::number(quantity)})
                || !insert(shipmentLine,
                           {shipmentLineId, shipmentId, id, product, QString::number(quantity), price, shipped}))
                return false;
            if (l == 0 && i % 20 == 19) {
                const QString returnId = number("YR-%06d", ++credits), returned = yearMoment(at + 5 * 86400);
                if (!insert(back, {returnId, id, shipmentId, QString::number(credits), returned})
                    || !insert(backLine, {number("YRL-%06d", credits), returnId, id, shipmentLineId, product,
                                          QString::number(1 + random.below(quantity)), price, returned}))
                    return false;
            }
        }
    }
    const QString now = yearMoment(365 * 86400 - 60);
    return execAll(db, {QStringLiteral("DELETE FROM VL_Settings WHERE Name IN ('lastInvoiceNumber', "
                                       "'lastCreditNumber')"),
                        QStringLiteral("INSERT INTO VL_Settings (Name, Value, DateChanged) VALUES "
                                       "('lastInvoiceNumber', '%1', '%2')")
                            .arg(earlierInvoices + orders)
                            .arg(now),
                        QStringLiteral("INSERT INTO VL_Settings (Name, Value, DateChanged) VALUES "
                                       "('lastCreditNumber', '%1', '%2')")
                            .arg(credits)
                            .arg(now)});
}

// A year of buying: PARTS / 50 purchase orders of one to four part lines (a tenth of them the
// much-used part), spread over the year; nine in ten came in full a week later on one receipt,
// each line a new lot with its arrival in the part's history; the rest were closed with half
// of their first line in.
bool seedYearPurchases(QSqlDatabase &db, int partCount, Random &random)
{
    const int orders = qMax(50, partCount / 50);
    QSqlQuery order(db), line(db), receipt(db), receiptLine(db), lot(db), movement(db);
    order.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrders (ID, Name, SupplierID, Status, Notes, DateOrdered, "
                                 "DateReceived, DateAdded) VALUES (?, ?, ?, ?, '', ?, ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO VL_PurchaseOrderLines (ID, OrderID, PartID, Quantity, UnitCost, "
                                "Received, Notes, DateAdded) VALUES (?, ?, ?, ?, ?, ?, '', ?)"));
    receipt.prepare(QStringLiteral("INSERT INTO VL_PurchaseReceipts (ID, OrderID, UserName, DateAdded) "
                                   "VALUES (?, ?, 'bench', ?)"));
    receiptLine.prepare(QStringLiteral("INSERT INTO VL_PurchaseReceiptLines (ID, ReceiptID, OrderID, LineID, LotID, "
                                       "Kind, Quantity, DateAdded) VALUES (?, ?, ?, ?, ?, 'part', ?, ?)"));
    lot.prepare(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                               "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) "
                               "VALUES (?, ?, 'Goods in', ?, '', '', ?, '0', ?, '', ?)"));
    movement.prepare(QStringLiteral("INSERT INTO VL_StockMovements (ID, PartID, InventoryID, Kind, QuantityChange, "
                                    "QuantityBefore, QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) "
                                    "VALUES (?, ?, ?, 'received', ?, '0', ?, ?, 'Goods in', 'bench', '', ?)"));
    int lineNumber = 0;
    for (int i = 0; i < orders; ++i) {
        const qint64 at = spreadOverYear(i, orders);
        const QString id = number("YP-%06d", i + 1), receiptId = number("YPR-%06d", i + 1);
        const QString ordered = yearMoment(at), arrived = yearMoment(at + 7 * 86400);
        const bool full = i % 10 != 9;
        if (!insert(order, {id, number("Year purchase %06d", i + 1), number("SUP-%03d", 1 + random.below(200)),
                            full ? QStringLiteral("Received") : QStringLiteral("Closed"), ordered, arrived, ordered})
            || !insert(receipt, {receiptId, id, arrived}))
            return false;
        const int lines = 1 + random.below(4);
        for (int l = 0; l < lines; ++l) {
            const QString lineId = number("YPL-%07d", ++lineNumber), lotId = number("LY-%07d", lineNumber);
            const QString part = random.below(10) == 0 ? QString(QLatin1String(kMuchUsedPart))
                                                       : number("P-%06d", 1 + random.below(partCount));
            const int quantity = 10 + random.below(490);
            const int received = full ? quantity : l == 0 ? quantity / 2 : 0;
            const QString cost = money(5 + random.below(5000));
            if (!insert(line, {lineId, id, part, QString::number(quantity), cost, QString::number(received), ordered}))
                return false;
            if (received == 0)
                continue;
            const QString amount = QString::number(received);
            if (!insert(receiptLine, {number("YPRL-%07d", lineNumber), receiptId, id, lineId, lotId, amount, arrived})
                || !insert(lot, {lotId, part, receiptId, amount, cost, arrived})
                || !insert(movement, {number("SMY-%07d", lineNumber), part, lotId, QLatin1Char('+') + amount, amount,
                                      cost, arrived}))
                return false;
        }
    }
    return true;
}

// A year of making: PARTS / 10 built assemblies in jobs of 20, spread over the year, each with
// its time on one of the 60 machines and, for two in three, a waste entry of a type of that
// machine's model; each job has setup time of its own and, every fourth, a waste entry that
// stands for its assemblies' of that type. An assembly's cost is its machine time at the
// machine's rate and its waste.
bool seedYearMaking(QSqlDatabase &db, int partCount, Random &random)
{
    const int assemblies = qMax(200, partCount / 10), perJob = 20;
    QSqlQuery job(db), assembly(db), machine(db), waste(db);
    job.prepare(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES (?, ?, '', ?)"));
    assembly.prepare(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, "
                                    "TotalCost, BuiltLotID, Notes, DateAdded, DateBuilt, JobID) VALUES (?, ?, '', '', "
                                    "?, 'Built', ?, '', '', ?, ?, ?)"));
    machine.prepare(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                                   "SetupHours, RunHours, TeardownHours) VALUES (?, ?, ?, ?, '', ?, ?, ?, ?)"));
    waste.prepare(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, "
                                 "DateAdded, PartID, Cost, Taken) VALUES (?, ?, ?, ?, ?, '', ?, '', ?, '')"));
    const QString quarter = QStringLiteral("0.25");
    QString jobId;
    for (int a = 0; a < assemblies; ++a) {
        const qint64 at = spreadOverYear(a, assemblies);
        const QString added = yearMoment(at);
        const int m = 1 + random.below(60);
        // Waste type w is of models 1 + w % 12 and 1 + (w + 6) % 12; the machine's is 1 + m % 12.
        const int wasteType = m % 12 >= 1 && m % 12 <= 8 ? m % 12 : (m % 12 + 6) % 12;
        if (a % perJob == 0) {
            jobId = number("YJ-%05d", a / perJob + 1);
            if (!insert(job, {jobId, QStringLiteral("Year job %1").arg(a / perJob + 1), added})
                || !insert(machine, {jobId + QStringLiteral("-M"), QStringLiteral("jobs"), jobId, number("MC-Y%02d", m),
                                     added, QStringLiteral("1.5"), QStringLiteral("0"), quarter}))
                return false;
            if ((a / perJob) % 4 == 0
                && !insert(waste, {jobId + QStringLiteral("-W"), QStringLiteral("jobs"), jobId,
                                   number("WT-Y%d", wasteType), QStringLiteral("2.5"), added, QStringLiteral("7.50")}))
                return false;
        }
        const QString id = number("YA-%06d", a + 1);
        const int runQuarters = 2 + random.below(30);
        const int rateCents = 2500 + (m * 173) % 6000;
        qint64 cents = qint64(runQuarters + 2) * rateCents / 4;
        const bool wasted = a % 3 != 2;
        const int wasteCents = 50 + random.below(2000);
        if (wasted)
            cents += wasteCents;
        if (!insert(assembly, {id, QStringLiteral("Year build %1").arg(a + 1), QString::number(1 + random.below(10)),
                               money(int(cents)), added, yearMoment(at + 3600), jobId})
            || !insert(machine, {id + QStringLiteral("-M"), QStringLiteral("assemblies"), id, number("MC-Y%02d", m),
                                 added, quarter, money(runQuarters * 25), quarter}))
            return false;
        if (wasted
            && !insert(waste, {id + QStringLiteral("-W"), QStringLiteral("assemblies"), id, number("WT-Y%d", wasteType),
                               money(10 + random.below(500)), added, money(wasteCents)}))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption partsOption(QStringLiteral("parts"), QStringLiteral("number of parts"),
                                         QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("s"),
                                        QStringLiteral("1"));
    const BenchDatabaseOptions database;
    const QCommandLineOption plainOption(QStringLiteral("plain-search"),
                                         QStringLiteral("drop the search index of the parts"));
    parser.addOptions(database.options());
    parser.addOptions({partsOption, seedOption, plainOption});
    parser.addPositionalArgument(QStringLiteral("database"),
                                 QStringLiteral("the new SQLite file, or the PostgreSQL database"));
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const CDatabaseSettings settings = database.settings(parser, parser.positionalArguments().constFirst());
    const bool sqlite = settings.Driver == QLatin1String("QSQLITE");
    if (sqlite)
        QFile::remove(settings.DatabaseName);
    QString error;
    {
        auto connection = CreateDatabaseConnection(settings);
        if (!connection->Open(error) || !PrepareDatabaseSchema(*connection, error)
            || !DropSearchIndexes(*connection, error)) {
            std::fprintf(stderr, "bench_seed: %s\n", qPrintable(error));
            return 1;
        }
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.Driver, QStringLiteral("seed"));
        db.setDatabaseName(settings.DatabaseName);
        if (!sqlite) {
            db.setHostName(settings.HostName);
            db.setPort(settings.Port);
            db.setUserName(settings.UserName);
            db.setPassword(settings.Password);
        }
        if (!db.open() || !db.transaction()) {
            std::fprintf(stderr, "bench_seed: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        Random products(parser.value(seedOption).toUInt() + 1);
        Random structure(parser.value(seedOption).toUInt() + 2);
        Random orders(parser.value(seedOption).toUInt() + 3);
        const int partCount = parser.value(partsOption).toInt();
        if (!seedRows(db, partCount, parser.value(seedOption).toUInt()) || !seedProducts(db, products)
            || !seedProductStructure(db, partCount, structure) || !seedOrders(db, partCount, orders)
            || !seedSchedule(db) || !seedJobs(db) || !seedTemplateBuilds(db) || !seedJobMachines(db)
            || !seedPurchaseLines(db, partCount) || !seedMoneyReports(db, partCount)
            || !seedDeepProducts(db, partCount, structure) || !seedMachinesAndCustomers(db)
            || !seedYearSales(db, partCount, orders) || !seedYearPurchases(db, partCount, orders)
            || !seedYearMaking(db, partCount, orders) || !db.commit())
            return 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));

    // Indexes after the rows: one sort each instead of an update per row; the search indexes
    // in one pass over the rows each.
    auto connection = CreateDatabaseConnection(settings);
    BackupSettings noBackups;
    noBackups.periodHours = 0;
    if (!connection->Open(error) || !CreateSecondaryIndexes(*connection, error)
        || !BuildSearchIndexes(*connection, error, nullptr)
        || (parser.isSet(plainOption) && !dropPartsSearchIndex(*connection, error))
        || !WriteBackupSettings(*connection, noBackups, QStringLiteral("2023-01-01T00:00:00Z"), error)) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(error));
        return 1;
    }
    // PostgreSQL's planner statistics and its GIN indexes' pending entries merged, as its
    // autovacuum would soon have done after so many inserts.
    const CDBQueryResult analysed = sqlite ? CDBQueryResult() : connection->Exec(QStringLiteral("VACUUM ANALYZE"));
    if (!sqlite && !analysed.Ok) {
        std::fprintf(stderr, "bench_seed: %s\n", qPrintable(analysed.Error));
        return 1;
    }
    return 0;
}
