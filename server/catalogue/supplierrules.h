#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonObject>

class IDatabaseConnection;
struct CDBRecord_PartSupplier;
struct CDBRecord_ProductSupplier;

// The suppliers of parts and products, and the main supplier of a part (VL_Parts.SupplierID)
// that follows its supplier lines. A stored line never changes its supplier, so the supplier
// checks run on add only.

// A whole-unit part is bought in whole packs (add and change); on add the supplier exists
// and is not on the part yet.
CRuleResponse validatePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding);
// On add the supplier exists and is not on the product yet.
CRuleResponse validateProductSupplier(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line, bool adding);

// After a part-supplier line was written: "preferred" true makes its supplier the main one;
// false on the main one hands the role to the first other supplier by name (or none); a new
// line of a part without a main supplier becomes the main one. Failures are logged only;
// the choice itself is all or nothing.
void choosePreferredSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding);

// Stores a change of a part-supplier line and the main-supplier choice it asks for, all or
// nothing, and answers 200 with the line as listed. The supplier is always the stored line's.
// Fields of other areas appear only where mayView allows.
CRuleResponse changePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &stored,
                                 const CDBRecord_PartSupplier &changed, const CMayView &mayView);

// Deletes the line; when its supplier was the part's main one the role passes to the first
// remaining supplier, or to none. All or nothing: 200 {"deleted": id}, or 500.
CRuleResponse deletePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &stored);

// The supplier's name, whether it is the main one, its pack offer and the part's unit; the
// supplier's phone and e-mail only for callers who may view suppliers.
QJsonObject decoratePartSupplier(IDatabaseConnection &db, const CDBRecord_PartSupplier &line, const CMayView &mayView);
// The supplier's name; its phone and e-mail only for callers who may view suppliers.
QJsonObject decorateProductSupplier(IDatabaseConnection &db, const CDBRecord_ProductSupplier &line,
                                    const CMayView &mayView);
