#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class CJsonText;
class IDatabaseConnection;
struct CDBRecord_ProductComponent;
struct CDBRecord_ProductPart;
struct CDBRecord_ProductVariant;

// What a product is made of: its part lines and its component products. The hooks check a
// line before the owned-record routes write it and write nothing themselves; a line's part or
// component never changes once added, so the reference checks run on add only.

// The part exists, a whole-unit part gets a whole quantity (on change against the stored
// line's part), and the product has no line of that part yet.
CRuleResponse validateProductPart(IDatabaseConnection &db, const CDBRecord_ProductPart &line, bool adding);

// The component exists, would not make the product contain itself (the refusal shows the
// way round as names joined by " > "), its variant fits and the product has no line of that
// component and variant yet.
CRuleResponse validateProductComponent(IDatabaseConnection &db, const CDBRecord_ProductComponent &line, bool adding);

// The variant of productId that a row names: the text decides when there is one (or no ID),
// else the ID, which must be one of the product's variants. With required set, no variant
// is refused while the product has variants. chosen is empty when none is named.
CRuleResponse checkProductVariant(IDatabaseConnection &db, const QString &productId, const QString &displayName,
                                  const QString &variantId, const QString &variantText, bool required,
                                  CDBRecord_ProductVariant &chosen);

// Just before a new component line is inserted: its variant ID and text become those of the
// variant it names (both empty for none), whatever form the request named it in.
CRuleResponse resolveComponentVariant(IDatabaseConnection &db, CDBRecord_ProductComponent &line);

// "partName", "partNumber" and "unit" of the line's part (empty when it cannot be read).
QJsonObject decoratePartLine(IDatabaseConnection &db, const CDBRecord_ProductPart &line);
// The same keys of partId added to a line's JSON (of any line that names a part).
QJsonObject decoratePartLine(IDatabaseConnection &db, QJsonObject json, const QString &partId);
// The same keys for many lines at once: lines[i] gets those of partIds[i], the parts read in
// one statement. A failed read shows every part as one that cannot be read.
void decoratePartLines(IDatabaseConnection &db, QList<QJsonObject> &lines, const QStringList &partIds);
// The lines of a bill written as JSON text, each byte for byte as decoratePartLine shows it,
// their parts read in one statement: a bill of thousands of lines makes no JSON objects.
void writePartLines(IDatabaseConnection &db, const QList<CDBRecord_ProductPart> &lines, CJsonText &json);

// "componentName" and "componentPartNumber"; "variant" becomes the variant's attributes as
// they are now, when it can still be read.
QJsonObject decorateProductComponent(IDatabaseConnection &db, const CDBRecord_ProductComponent &line);
