#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonObject>

class IDatabaseConnection;
struct CDBRecord_ProductVariant;

// The variants of a product: told apart by their attributes, deleted with their pictures,
// and kept while anything still uses them.

// No other variant of the product has the same key (attributes without regard to order or
// case); a variant may keep its own. Add and change alike.
CRuleResponse validateProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &variant, bool adding);

// Refuses (409) while stock, an order, a product or a template still uses the variant.
CRuleResponse checkVariantUnused(IDatabaseConnection &db, const CDBRecord_ProductVariant &stored);
// Deletes the variant and its pictures, all or nothing.
CRuleResponse deleteProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &stored);

// "pictures" (empty for none), "inStock" and "free" (whole numbers; empty when unreadable).
QJsonObject decorateProductVariant(IDatabaseConnection &db, const CDBRecord_ProductVariant &variant);
