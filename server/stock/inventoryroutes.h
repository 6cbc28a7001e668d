#pragma once

#include "server/api/apiserver.h"
#include "server/api/outcome.h"

#include <functional>

// The part-stock routes, in this order (area "partInventory" unless said otherwise):
//   GET    /api/part-inventory                  lots: all (at most 1000), a page with ?search=&limit=,
//                                               or those of ?part= with what each is reserved for  (view)
//   POST   /api/part-inventory                  add a lot; its history row says "added"           (add to)
//   PUT    /api/part-inventory/<id>             change a lot; a new quantity writes a history row (change)
//   DELETE /api/part-inventory/<id>             delete a lot; its history row says "removed"      (delete from)
//   POST   /api/part-inventory/consequences     what deleting {"keys": [...]} would touch: nothing else (delete from)
//   POST   /api/part-inventory/delete-several   delete {"keys": [...]}, 1 to 500, one by one      (delete from)
//   GET    /api/stock-count, POST /api/stock-count  the count sheet and posting a count (countroutes.h)
//   GET    /api/stock-movements?part=&limit=    the history of a part, newest first               (view)
//   GET    /api/location-names                  the names of the four location fields             (logged in)
//   GET    /api/stock-places                    the places used in each location field            (view)
//   PUT    /api/location-names                  {"names": [four texts]} renames them              (administrators)
// Registered by ApiServer::registerInventoryRoutes (server/stock/inventoryroutes.cpp).

// The keys of a lot's history row beside a lot's body (movementNote, movement), with what they
// do: in an add, whose row is always of firstKind, and in a change.
QList<RouteInput> AddedLotMovementKeys(QList<RouteInput> keys, const QString &firstKind);
QList<RouteInput> ChangedLotMovementKeys(QList<RouteInput> keys);

// The page of a search of the part lots, read on db (the main connection, or the state its count
// was made in).
using LotSearchPage = std::function<HttpResponse(IDatabaseConnection &db, const QString &search, int limit)>;
// The answer of a search of the part lots: its page at once where the lots' count of the search is
// kept or made at once; else the count made in slices over a state of the database of its own,
// taken through SlicedMakings as every answer made in slices is, and the page then read in that
// state. A count that fails is answered as failed says of Outcome::Failed.
HttpResponse answerLotSearch(const RouteContext &context, const QString &search, int limit,
                             const OutcomeAnswers &failed, LotSearchPage page);
