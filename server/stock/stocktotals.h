#pragma once

#include "server/stock/productlots.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class IDatabaseConnection;
struct CDBRecord_Product;
struct CDBRecord_Part;
struct ProductMakeNeed;
struct MakeNeedsBill;
struct TakeApartResult;
struct PromotionCandidate;
struct PromotionResult;
struct PromotionBatchResult;

// The pieces of one product in its lots: all of them, and those not set aside.
struct CDBProductStockTotals
{
    qint64 InStock = 0;
    qint64 Free = 0;
};

// Product ID (exact) to its totals; a product without lots is absent.
using ProductStockTotals = QMap<QString, CDBProductStockTotals>;

// What a product's lots hold together, and what they are worth.
struct CDBProductStockSummary
{
    int InStock = 0;
    int Free = 0;
    qint64 ValueCents = 0;
    // False when a lot with pieces has no unit cost, or one that cannot be valued.
    bool ValueComplete = true;
};

// What taking pieces was worth, added up over every call that shares it.
struct CDBTakenValue
{
    qint64 Cents = 0;
    bool Complete = true;
};

// The data access of product lots, their history and their reservations. Product stock
// changes only through here. Every operation takes the connection first and an error text
// last. Lot operations answer CheckedWrite codes (Refused with a sentence for people).
// Every operation that writes runs its writes as one unit: inside the caller's transaction
// when there is one, else in one of its own, so a failure part-way writes nothing; a refusal
// is decided before the first write and leaves the caller's transaction as it was. The
// InOwnTransaction forms are the ones the routes call.
class CDBAccess_ProductInventory
{
public:
    using Lot = CDBRecord_ProductInventory;
    using Movement = CDBRecord_ProductStockMovement;

    // Lots (server/stock/productlotaccess.cpp).
    // Stores a new lot with Reserved 0 and a history row from 0 to its quantity. An empty ID
    // becomes a new UUID and an empty DateAdded the given one; lot holds what was stored.
    static int InsertLot(IDatabaseConnection &db, Lot &lot, const QString &kind, const QString &userName,
                         const QString &note, const QString &dateAdded, QString &error);
    static int InsertLotInOwnTransaction(IDatabaseConnection &db, Lot &lot, const QString &kind,
                                         const QString &userName, const QString &note, const QString &dateAdded,
                                         QString &error);
    // Writes the new locations, quantity, cost, notes and variant of the lot lot.ID names,
    // never below what is reserved; a history row when the quantity changed, of the given
    // kind, or "used"/"received" by the direction when kind is empty.
    static int UpdateLot(IDatabaseConnection &db, const Lot &lot, const QString &kind, const QString &userName,
                         const QString &note, const QString &dateAdded, QString &error);
    static int UpdateLotInOwnTransaction(IDatabaseConnection &db, const Lot &lot, const QString &kind,
                                         const QString &userName, const QString &note, const QString &dateAdded,
                                         QString &error);
    // Deletes a lot without reservations, with its make records; history "removed" when it
    // still held pieces.
    static int DeleteLot(IDatabaseConnection &db, const QString &lotId, const QString &userName, const QString &note,
                         const QString &dateAdded, QString &error);
    static int DeleteLotInOwnTransaction(IDatabaseConnection &db, const QString &lotId, const QString &userName,
                                         const QString &note, const QString &dateAdded, QString &error);
    // 0 found (with its variant text), 1 no such lot (with the sentence), 3.
    static int GetLot(IDatabaseConnection &db, const QString &lotId, Lot &lot, QString &error);
    // Oldest first (DateAdded, then ID): the order in which pieces are set aside and taken.
    static bool ListLotsOfProduct(IDatabaseConnection &db, const QString &productId, QList<Lot> &lots, QString &error);
    static bool ListAllLots(IDatabaseConnection &db, QList<Lot> &lots, QMap<QString, QString> &productNames,
                            QMap<QString, QString> &productPartNumbers, QString &error);
    // Per made lot, how many of its pieces can still be taken apart; others are absent.
    static bool TakeApartableByLot(IDatabaseConnection &db, const QString &productId, QMap<QString, int> &pieces,
                                   QString &error);
    // The totals of a product's lots as ListLotsOfProduct read them.
    static CDBProductStockSummary StockSummary(const QList<Lot> &lots);
    // Newest first, at most ClampPageSize(limit); total counts every history row of the product.
    static bool ListMovementsOfProduct(IDatabaseConnection &db, const QString &productId, int limit,
                                       QList<Movement> &movements, int &total, QString &error);
    // -1 with the error text on failure.
    static int CountLotsOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    // Lots, history, reservations and make records of a product, inside the caller's transaction.
    static bool DeleteAllOfProduct(IDatabaseConnection &db, const QString &productId, QString &error);
    static bool WriteMovement(IDatabaseConnection &db, const Lot &lot, const QString &kind, int quantityBefore,
                              int quantityAfter, const QString &userName, const QString &note, const QString &dateAdded,
                              QString &error);
    // Empty when the variant is one of the product's (or none), else the refusal.
    static QString CheckVariantOfProduct(IDatabaseConnection &db, const QString &productId, const QString &variantId);
    static bool FillVariantTexts(IDatabaseConnection &db, QList<Lot> &lots, QString &error);

    // One grouped read of the lots of the given products (through the lots' product index, so a
    // page of products costs its own lots). False with the database error text.
    static bool TotalsByProduct(IDatabaseConnection &db, const QStringList &productIds, ProductStockTotals &totals,
                                QString &error);

    // Reservations and taking by product and variant, oldest lot first
    // (server/stock/productreservations.cpp).
    // The lots of the key's product whose variant is exactly the key's.
    static bool ListLotsOfKey(IDatabaseConnection &db, const QString &key, QString &productId, QList<Lot> &lots,
                              QString &error);
    // Keys with free pieces only.
    static bool FreeByProductVariant(IDatabaseConnection &db, ProductVariantQuantities &free, QString &error);
    static bool ReservedByProductVariant(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                         ProductVariantQuantities &held, QString &error);
    // Sets all n pieces aside for the owner, or nothing (with the sentence) when fewer are free.
    static bool Reserve(IDatabaseConnection &db, const QString &key, int n, const QString &ownerTable,
                        const QString &ownerId, const QString &reason, const QString &userName,
                        const QString &dateAdded, QString &error);
    // Gives back everything the owner holds.
    static bool ReleaseReservationsOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                           QString &error);
    // Takes n free pieces with a history row of kind per lot; value adds what they were worth.
    static bool Take(IDatabaseConnection &db, const QString &key, int n, const QString &kind, const QString &userName,
                     const QString &note, const QString &dateAdded, CDBTakenValue &value, QString &error);

    // Making products of parts and taking them apart (server/stock/billofparts.cpp,
    // server/stock/making.cpp).
    // Adds what multiplier pieces of the product take to parts (part ID to thousandths),
    // components broken down (see CBillOfParts); path: the products above, top first.
    static bool BillOfParts(IDatabaseConnection &db, const QString &productId, qint64 multiplier, QStringList &path,
                            QMap<QString, qint64> &parts, QString &error);
    // 0 found, 1 no such product (with the sentence), 3.
    static int RequireProduct(IDatabaseConnection &db, const QString &productId, CDBRecord_Product &product,
                              QString &error);
    // What count pieces take of each part and how many pieces the free part stock makes. A bill
    // that passes what 64 bits hold is refused with a sentence naming the product.
    static int MakeNeeds(IDatabaseConnection &db, const QString &productId, int count, QList<ProductMakeNeed> &needs,
                         int &makeable, QString &error);
    // Every table MakeNeeds reads.
    static const QStringList &MakeNeedsTables();
    // MakeNeeds in two steps: the bill of one piece with the parts' names, which reads only
    // MakeNeedsBillTables() (no stock), then what count pieces take of the stock now.
    static int ReadMakeNeedsBill(IDatabaseConnection &db, const QString &productId, MakeNeedsBill &bill,
                                 QString &error);
    static const QStringList &MakeNeedsBillTables();
    static int MakeNeedsOfBill(IDatabaseConnection &db, const MakeNeedsBill &bill, int count,
                               QList<ProductMakeNeed> &needs, int &makeable, QString &error);
    // Takes the parts, oldest lot first, and adds one lot of count pieces with a record of
    // what went into it; all or nothing. The lot's unit cost is empty when a part's cost is
    // not known or the total is too large to count; costTooLarge, when given, says which. A
    // bill of parts too large to count is refused, as for MakeNeeds.
    static int Make(IDatabaseConnection &db, const QString &productId, int count, const QStringList &locations,
                    const QString &userName, const QString &dateAdded, Lot &lot, QString &error,
                    const QString &variantId = QString(), bool *costTooLarge = nullptr);
    // Puts the parts of count pieces of a made lot back where they came from; all or nothing.
    static int TakeApart(IDatabaseConnection &db, const QString &lotId, int count, const QString &userName,
                         const QString &dateAdded, TakeApartResult &result, QString &error);

    // Parts that become products (server/stock/promotion.cpp).
    static bool PartsThatAreProducts(IDatabaseConnection &db, QSet<QString> &partIds, QString &error);
    static bool ProductsMadeOfPart(IDatabaseConnection &db, const QString &partId, QString &productId, QString &error);
    static bool PromotionCandidates(IDatabaseConnection &db, const QString &filter, QList<PromotionCandidate> &rows,
                                    unsigned int &total, QString &error);
    // Every table PromotionCandidates reads.
    static const QStringList &PromotionCandidatesTables();
    // PromotionCandidates in two steps: the matching parts (without their free stock), which
    // read only PromotionMatchesTables() (a stock movement leaves them as they were), then
    // the free stock of those rows.
    static bool PromotionMatches(IDatabaseConnection &db, const QString &filter, QList<PromotionCandidate> &rows,
                                 unsigned int &total, QString &error);
    static const QStringList &PromotionMatchesTables();
    // Brings PromotionMatches of filter up to date with one changed part (the parts' names
    // set's one row change, see CKeptAnswer::KeptBeforeOneRow): its key now (or before, when
    // it was removed) and its columns before (empty: it was added). False when that cannot be
    // done (a row left the first ones and only the whole matching finds the next) or a read
    // failed (error set): then the matching is done again.
    static bool PatchPromotionMatches(IDatabaseConnection &db, const QString &filter, const QString &partId,
                                      const QVariantList &before, QList<PromotionCandidate> &rows, unsigned int &total,
                                      QString &error);
    static bool AddPromotionFreeStock(IDatabaseConnection &db, QList<PromotionCandidate> &rows, QString &error);
    static int PromotePart(IDatabaseConnection &db, const QString &partId, bool moveStock, const QString &userName,
                           const QString &dateAdded, PromotionResult &result, QString &error,
                           const QString &variantText = QString());
    static int PromoteParts(IDatabaseConnection &db, const QStringList &partIds, bool moveStock,
                            const QString &userName, const QString &dateAdded, PromotionBatchResult &result,
                            QString &error);
    // Inside the caller's transaction: the product, its one part row, the variant, the stock.
    static int MakeProductOfPart(IDatabaseConnection &db, const CDBRecord_Part &part, bool moveStock,
                                 const QString &userName, const QString &dateAdded, PromotionResult &result,
                                 QString &error, const QString &variantText = QString());
};
