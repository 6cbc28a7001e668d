#pragma once

#include <QJsonArray>
#include <QJsonObject>

class IDatabaseConnection;

// Figures that are no columns of a type's own table, added in place to the JSON objects
// that the type's ToJson wrote. They never fail the request: a figure that cannot be read
// is left out (or blank) and the failure logged.

// "preferredSupplier" (the supplier's name), "buyQuantity" and "buyUnitCost" (through the
// main supplier's pack); a blank "averageCost" replaced by the average over the part's lots.
void decorateParts(IDatabaseConnection &db, QJsonArray &parts);
// "inStock" and "free" (decimal texts), "variants" (each with its stock) and
// "stockByVariant" ("Red M: 5, no variant: 2").
void decorateProducts(IDatabaseConnection &db, QJsonArray &products);
