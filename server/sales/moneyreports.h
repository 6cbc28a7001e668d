#pragma once

#include "server/db/bodywriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <memory>

class CJsonText;
class IDatabaseConnection;

// The money reports on the finished products: what one piece costs and earns, what the stock
// on the shelf is worth, and what a year's shipments brought in net of returns. They only
// read; amounts are 64-bit cents, written by FormatSignedCents.

// The sums over the lots of one product (or product and variant) in VL_ProductInventory.
struct ProductStockSums
{
    qint64 pieces = 0;
    qint64 free = 0;         // pieces less those reserved
    qint64 costedPieces = 0; // pieces of the lots whose unit cost could be valued
    qint64 cost = 0;         // cents of those lots
    bool complete = true;    // false once a lot of 1 piece or more has no usable unit cost
};

// Keyed by MakeProductVariantKey, and by product ID alone (every lot of the product).
using ProductStockSumsByKey = QMap<QString, ProductStockSums>;

// One product's or variant's row of the margins.
struct ProductMarginRow
{
    QString productId;
    QString variantId; // empty on a product's own row
    QString name;
    QString retailPrice;
    QString vendorPrice;
    QString cost; // of one piece, cents text
    QString basis;
    QString margin;
    QString percent;
    QString note;
};

struct FinishedStockRow
{
    QString productId;
    QString variantId;
    QString name;
    qint64 inStock = 0;
    qint64 free = 0;
    QString costValue;
    bool costComplete = true;
    QString retailValue; // empty when there is no usable retail price
};

struct FinishedStockReport
{
    QList<FinishedStockRow> rows;
    qint64 pieces = 0;
    QString costValue;
    bool costComplete = true;
    QString retailValue;
    bool retailComplete = true;
};

struct ProductSalesRow
{
    QString productId;
    QString name;
    std::array<qint64, 12> quantities{}; // [0] is January
    std::array<qint64, 12> amounts{};    // cents
    qint64 total = 0;
    qint64 amount = 0;
    bool complete = true;
};

struct ProductSalesReport
{
    int year = 0;
    QList<ProductSalesRow> rows;
    qint64 pieces = 0;
    qint64 amount = 0;
    bool complete = true;
    qint64 returned = 0;
};

// "1 product or variant", else "%1 products and variants".
QString ProductsAndVariantsText(qint64 count);
// "%1, %2" with the attributes, or the name alone when they are empty.
QString ProductVariantDisplayName(const QString &name, const QString &attributes);
// FormatCents of the value, with "-" in front of a negative one.
QString FormatSignedCents(qint64 cents);

// One read of every product lot into both maps. False with the error text.
bool SumProductStock(IDatabaseConnection &db, ProductStockSumsByKey &byKey, ProductStockSumsByKey &byProduct,
                     QString &error);

// Every product, then its variants, with what a piece costs: from the costed stock on the
// shelf, or else from its parts at their current cost.
bool ProductMargins(IDatabaseConnection &db, QList<ProductMarginRow> &rows, QString &error);

struct ProductMarginsState; // the writer's own, in the .cpp
extern template class CBodyWriter<ProductMarginsState>;
// The margins' answer {"currency", "rows", "summary"} as JSON text, made a step at a time so that
// a large catalogue's does not hold the server's one thread at once: each step reads the
// products, their stock, the bills or lots of a batch, or makes a batch of rows, for about the
// time it is given. Its reads see one state of the database as long as nothing writes between
// its steps (the caller's part).
class CProductMarginsWriter : public CBodyWriter<ProductMarginsState>
{
public:
    CProductMarginsWriter(IDatabaseConnection &db, const QString &currency);

    // How many products or parts a batch takes; tests make it small.
    void SetBatch(int size);

private:
    friend bool ProductMargins(IDatabaseConnection &db, QList<ProductMarginRow> &rows, QString &error);
};
// Sets cost, basis, margin, percent and note of a row whose IDs, name and prices are set.
void FillMarginRow(ProductMarginRow &row, bool costKnown, qint64 cost, const QString &basis);
QString ProductMarginsSummary(const QList<ProductMarginRow> &rows);
QJsonObject ProductMarginRowToJson(const ProductMarginRow &row);
// The object ProductMarginRowToJson makes, written as text.
void WriteProductMarginRow(CJsonText &json, const ProductMarginRow &row);

bool FinishedStockValue(IDatabaseConnection &db, FinishedStockReport &report, QString &error);
QString FinishedStockSummary(const FinishedStockReport &report, const QString &currency);
// One row of the answer as text, its keys in sorted order.
void WriteFinishedStockRow(CJsonText &json, const FinishedStockRow &row);

// The year of a request's ?year=: a base-10 number from 1900 to 9999; false (year
// untouched) for anything else.
bool ReadSalesYear(const QString &text, int &year);
bool ProductSalesOfYear(IDatabaseConnection &db, int year, ProductSalesReport &report, QString &error);
// The same report made a step at a time, so that a busy year's does not hold the server's one
// thread at once: each step reads the lines of a few days or weeks for about the time it is
// given. Its reads see one state of the database as long as nothing writes between its steps
// (the caller's part).
class CProductSalesOfYear
{
public:
    CProductSalesOfYear(IDatabaseConnection &db, int year);
    ~CProductSalesOfYear();
    CProductSalesOfYear(const CProductSalesOfYear &) = delete;
    CProductSalesOfYear &operator=(const CProductSalesOfYear &) = delete;

    // Works for about ms milliseconds (a window of days at least); false with the first
    // failing read's error text.
    bool Step(int ms, QString &error);
    bool Done() const;
    ProductSalesReport TakeReport();

private:
    struct State;
    std::unique_ptr<State> state;
};
QString ProductSalesSummary(const ProductSalesReport &report, const QString &currency);
QJsonObject ProductSalesRowToJson(const ProductSalesRow &row);
