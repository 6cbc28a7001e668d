#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// Figures that are no columns of a type's own table, added in place to the JSON objects
// that the type's ToJson wrote. They never fail the request: a figure that cannot be read
// is left out (or blank) and the failure logged.

// "preferredSupplier" (the supplier's name), "buyQuantity" and "buyUnitCost" (through the
// main supplier's pack); a blank "averageCost" replaced by the average over the part's lots.
void decorateParts(IDatabaseConnection &db, QJsonArray &parts);
// The answer of the part list (the parts under jsonKey) with those figures, read with the
// parts themselves: the whole list (at most limit parts) or, when paged, the first page of
// the search with "total" and "limit". Done, or Error with the database's text when the
// parts and their figures cannot be read together (the caller then reads the parts alone
// and decorates them with decorateParts).
int listPartsAnswer(IDatabaseConnection &db, const QString &jsonKey, bool paged, const QString &search, int limit,
                    QByteArray &body, QString &error);
// "inStock" and "free" (decimal texts), "variants" (each with its stock) and
// "stockByVariant" ("Red M: 5, no variant: 2").
void decorateProducts(IDatabaseConnection &db, QJsonArray &products);
