#pragma once

#include "server/stock/partlot.h"
#include "server/stock/productlots.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class IDatabaseConnection;
struct CDBRecord_CustomerOrderLine;

// Whole counts of finished products by product and variant (MakeProductVariantKey).
using ProductCounts = QMap<QString, qint64>;
// Quantities of parts by part ID, in thousandths of the part's unit.
using PartNeeds = QMap<QString, qint64>;
// The lots of each needed part, oldest first, as CheckPartLots read them.
using LotsByPart = QMap<QString, QList<CDBRecord_PartInventory>>;

// What the planner made of the quantities it was given.
struct COrderPlan
{
    // Finished products the quantities take from free stock.
    ProductCounts takes;
    // The parts the rest needs once broken down into parts and component products.
    PartNeeds parts;
    // Quantities nothing covers: a product without free stock, parts or components, or one
    // cut off inside a loop of its structure or nested too deep. A plan with any is short.
    ProductCounts unmet;

    void Clear()
    {
        takes.clear();
        parts.clear();
        unmet.clear();
    }
};

// What planning one order line came to.
enum class LinePlan {
    Planned,
    TooLarge, // its quantities pass what 64 bits hold: the error names its product's bill
    Failed,   // a database error, in the error text
};

// The one planner of what customer orders take: from finished stock first, at every level,
// and the parts of the rest. It reads each product's structure once, however often the
// operation it serves breaks that product down, so one planner serves one operation: what it
// keeps goes stale when the structure changes. Nothing here writes.
class COrderNeedsPlanner
{
public:
    explicit COrderNeedsPlanner(IDatabaseConnection &db) : m_db(db) { }

    // Plans count pieces of the product (and variant; an empty one takes the plain product
    // and then any variant), lowering free as it takes from it. path holds the products above
    // it, top first. False with the error text on a database error or an overflow; plan may
    // then hold part of the work.
    bool ExplodeProductNeeds(const QString &productId, const QString &variantId, qint64 count,
                             ProductVariantQuantities &free, COrderPlan &plan, QStringList &path, QString &error);
    // The line's product and variant, count pieces, with a new path.
    bool ExplodeLineNeeds(const CDBRecord_CustomerOrderLine &line, qint64 count, ProductVariantQuantities &free,
                          COrderPlan &plan, QString &error);
    // PlanOrderLines, true when every line was planned.
    bool ExplodeOrderLines(const QList<CDBRecord_CustomerOrderLine> &lines, ProductVariantQuantities &free,
                           COrderPlan &plan, QString &error);

    // Adds count pieces of the line's product and variant, with a new path, to plan. A line
    // whose quantities cannot be counted, alone or with what plan holds already, leaves plan
    // and free as they were and answers TooLarge with the sentence for people that names the
    // line's product (BillTooLargeText); the steps that write refuse it, the views show it.
    LinePlan PlanLine(const CDBRecord_CustomerOrderLine &line, qint64 count, ProductVariantQuantities &free,
                      COrderPlan &plan, QString &error);
    // Empties plan, then plans every line's outstanding quantity in list order, up to the
    // first line that is not Planned.
    LinePlan PlanOrderLines(const QList<CDBRecord_CustomerOrderLine> &lines, ProductVariantQuantities &free,
                            COrderPlan &plan, QString &error);

    // Reads the structures of the products and of every component below them at once, two
    // statements a level of components, for an operation that plans many products: the
    // planner then reads no structure of its own for them. False with the error text.
    bool ReadStructures(const QStringList &productIds, QString &error);

    // The most products one path holds before what lies below is cut off.
    static constexpr int MaxDepth = 50;

private:
    struct Component
    {
        QString productId;
        QString variantId;
        QString quantity;
    };
    struct Structure
    {
        QList<QPair<QString, QString>> parts; // part ID, quantity per product
        QList<Component> components;
    };

    // The product's part and component rows, read on first use.
    bool StructureOf(const QString &productId, const Structure *&structure, QString &error);

    IDatabaseConnection &m_db;
    QHash<QString, Structure> m_structures;
};

// The stock keys a product and variant may be served from, in the order they are taken.
QStringList CandidateStockKeys(const QString &productId, const QString &variantId,
                               const ProductVariantQuantities &free);

// Reads the lots of every needed part, oldest first, into lots, and lists a text "%1 (needs
// %2, %3 free)" for each part whose free stock falls short, sorted without regard to case.
// False with the error text when a read fails.
bool CheckPartLots(IDatabaseConnection &db, const PartNeeds &needs, LotsByPart &lots, QStringList &shortages,
                   QString &error);

// The texts of the plan's unmet products in the same form, "<name, variant> (needs N, F free)":
// N what the plan wanted of it (taken and unmet), F what was free before planning.
QStringList UnmetProductTexts(IDatabaseConnection &db, const COrderPlan &plan,
                              const ProductVariantQuantities &freeBefore);

// Sorted without regard to case (then exactly, so the order is fixed).
void SortTextsCaseBlind(QStringList &texts);

// Sets name and unit from the part when it can be read; otherwise leaves them as they are.
void PartNameAndUnit(IDatabaseConnection &db, const QString &partId, QString &name, QString &unit);

// A product's name for people: its name, or its ID when it has none or cannot be read, with
// ", " and the variant's attributes when there are any.
QString ProductVariantName(IDatabaseConnection &db, const QString &productId, const QString &variantId);
