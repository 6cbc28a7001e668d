// The operations that work on several variants of one product at once: generation, bulk
// change, lookup by a person's text and the check before deletion.

#include "server/catalogue/productvariant.h"

#include "server/catalogue/variantattributes.h"
#include "server/db/writeunit.h"

#include <QRegularExpression>
#include <QUuid>

#include <optional>

namespace {

const QString BulkProductsTable = QStringLiteral("products");
const QString BulkKeyRetailPrice = QStringLiteral("retailPrice");
const QString BulkKeyStockLevel = QStringLiteral("stockLevel");

// Counts all combinations of the specification, including those the product already has, because
// it is checked before the database is read.
constexpr int MostVariantsMadeAtOnce = 200;
// Caps the running product in Generate so that it always fits an int. It only has to lie above
// MostVariantsMadeAtOnce for the refusal to work.
constexpr int CombinationCeiling = 1000000;
constexpr int MostVariantsChangedAtOnce = 500;
constexpr int NameShownInMessages = 30;

// One attribute of a specification. Once ReadSpecification has accepted it, the name is not empty
// and there is at least one value, trimmed, in the order written and without repeats in another
// case.
struct GenerationAttribute
{
    QString Name;
    QStringList Values;
};

// Commas are left out because they separate the values within one attribute; only semicolons and
// line breaks end an attribute. The + makes a run such as ";" and a line break count as one
// separator.
const QRegularExpression &SpecificationSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[;\\n\\r]+"));
    return separators;
}

// A space separates words here, so a value of several words is looked up word by word; see
// WordsMatch for how it is still found.
const QRegularExpression &LookupWordSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n\\v\\f\\r,;]+"));
    return separators;
}

// Reads the attributes of a generation with their values; false with the sentence for people.
bool ReadSpecification(const QString &specification, QList<GenerationAttribute> &attributes, QString &error)
{
    // The list may hold the attributes read before a faulty one when this returns false, so
    // callers must not use it after a failure.
    attributes.clear();
    // ":" is looked for first, so a name may hold "=" when the values follow a colon.
    for (const CAttributePiece &piece :
         AttributePieces(specification, SpecificationSeparators(), QLatin1Char(':'), QLatin1Char('='))) {
        const QString &trimmed = piece.Text;
        GenerationAttribute attribute;
        attribute.Name = piece.Name;
        for (const QString &written : piece.Rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString value = written.trimmed();
            // Blank and repeated values are skipped without a complaint: "Red, , red" leaves just
            // "Red". A repeat left in would produce the same combination twice and distort the
            // count.
            if (value.isEmpty() || attribute.Values.contains(value, Qt::CaseInsensitive))
                continue;
            attribute.Values.append(value);
        }
        // Also catches a piece whose values are nothing but commas and spaces, as in "Colour: , ".
        // Without this, an empty value list would make the number of combinations 0.
        if (attribute.Name.isEmpty() || attribute.Values.isEmpty()) {
            error = QStringLiteral("\"%1\" is no attribute with its values: write a name and what it can be, like "
                                   "Colour: Red, Blue, Green.")
                        .arg(trimmed);
            return false;
        }
        if (attribute.Name.size() > VariantLimits::Name) {
            // The overlong name is cut for the message, so that the sentence stays readable
            // whatever was pasted in.
            error = QStringLiteral("%1 is too long: a name has at most %2 characters.")
                        .arg(attribute.Name.left(NameShownInMessages))
                        .arg(VariantLimits::Name);
            return false;
        }
        for (const QString &value : std::as_const(attribute.Values)) {
            if (value.size() > VariantLimits::Value) {
                error = QStringLiteral("%1 is too long: a value has at most %2 characters.")
                            .arg(value.left(NameShownInMessages))
                            .arg(VariantLimits::Value);
                return false;
            }
        }
        // "Colour: Red; colour: Blue" is refused rather than merged. Let through, it would build
        // variants that carry the same attribute twice.
        for (const GenerationAttribute &earlier : std::as_const(attributes)) {
            if (earlier.Name.compare(attribute.Name, Qt::CaseInsensitive) == 0) {
                error = QStringLiteral("%1 is there twice: say all its values in one place.").arg(earlier.Name);
                return false;
            }
        }
        attributes.append(attribute);
    }
    if (attributes.isEmpty()) {
        error = QStringLiteral("Say what the product comes in: its attributes, each with its values - Colour: Red, "
                               "Blue, Green; Size: S, M, L.");
        return false;
    }
    return true;
}

// Done when the product exists, NotFound when it does not (error is the sentence), or Error.
int CheckProductExists(IDatabaseConnection &db, const QString &productId, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT ID FROM VL_Products WHERE ID = ?"), {BindText(productId)});
    if (!result.Ok) {
        error = result.Error;
        return CheckedWrite::Error;
    }
    if (result.Rows.isEmpty()) {
        error = QStringLiteral("There is no product %1.").arg(productId);
        return CheckedWrite::NotFound;
    }
    return CheckedWrite::Done;
}

// The writes of a bulk change to the variants of a product as one unit of work; a product
// that is not there or cannot be looked up is answered before anything is written.
template <typename Writes>
int WriteToProduct(IDatabaseConnection &db, const QString &productId, QString &error, Writes writes)
{
    const int product = CheckProductExists(db, productId, error);
    if (product != CheckedWrite::Done)
        return product;
    return RunAsOneUnit(db, error, writes);
}

// Drops the names, since a person who writes "red L" gives only values.
QStringList ValuesOf(const VariantAttributePairs &pairs)
{
    QStringList values;
    for (const auto &pair : pairs)
        values.append(pair.second);
    return values;
}

// Every word equals one of the values (exact), or is contained in one of them (partly).
bool WordsMatch(const QStringList &words, const QStringList &values, bool exact)
{
    // The order of the words does not matter, and several words may be satisfied by the same
    // value: "dark" and "blue" are both contained in "Dark Blue", though neither equals it.
    for (const QString &word : words) {
        bool found = false;
        for (const QString &value : values) {
            if (exact ? value.compare(word, Qt::CaseInsensitive) == 0 : value.contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// Reads the specification, refuses one that is too large, then goes through all combinations in
// one unit of work, looking each up by its key and inserting those that are missing. The two
// results are filled only after the whole unit has succeeded, so after a failure added is empty
// and alreadyThere is 0.
int CDBAccess_ProductVariants::Generate(IDatabaseConnection &db, const QString &productId, const QString &specification,
                                        const QString &dateAdded, QStringList &added, int &alreadyThere, QString &error)
{
    added.clear();
    alreadyThere = 0;

    QList<GenerationAttribute> attributes;
    if (!ReadSpecification(specification, attributes, error))
        return CheckedWrite::Refused;

    int combinations = 1;
    for (const GenerationAttribute &attribute : std::as_const(attributes)) {
        // Multiplied in 64 bits and capped after each attribute, so many long lists cannot
        // overflow. Three colours and four sizes give 1 * 3 = 3, then 3 * 4 = 12. Past the ceiling
        // the message names 1000000 instead of the true number.
        const qint64 next = qint64(combinations) * attribute.Values.size();
        combinations = int(qMin<qint64>(next, CombinationCeiling));
    }
    if (combinations > MostVariantsMadeAtOnce) {
        error = QStringLiteral("That is %1 variants; at most %2 are made at once. Make them in several goes.")
                    .arg(combinations)
                    .arg(MostVariantsMadeAtOnce);
        return CheckedWrite::Refused;
    }

    // Collected in locals because the unit may still fail after some inserts; the caller must not
    // be told of variants that were not kept.
    QStringList made;
    int found = 0;
    const int written = WriteToProduct(db, productId, error, [&] {
        // Holds, per attribute, the index of the value used in the current combination. It starts
        // at the first value of each.
        QList<int> position(attributes.size(), 0);
        for (int combination = 0; combination < combinations; ++combination) {
            VariantAttributePairs pairs;
            for (int i = 0; i < attributes.size(); ++i)
                pairs.append(qMakePair(attributes.at(i).Name, attributes.at(i).Values.at(position.at(i))));

            Record existing;
            // The key is built from the pairs, just as the one stored with a row is, so a variant
            // counts as present by its attributes and not by its text.
            const int lookup = FindByKey(db, productId, VariantKey(pairs), existing, error);
            if (lookup == DBResult::Done) {
                ++found;
            } else if (lookup == DBResult::NotFound) {
                Record variant;
                variant.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                variant.ownerTable = BulkProductsTable;
                variant.ownerId = productId;
                variant.attributes = VariantAttributesText(pairs);
                variant.dateAdded = dateAdded;
                // Insert does not validate, so this is the only check before the row is written.
                // One refused combination ends the whole generation.
                if (!variant.Validate(error))
                    return CheckedWrite::Refused;
                if (Insert(db, variant, error) != DBResult::Done)
                    return CheckedWrite::Error;
                made.append(variant.attributes);
            } else {
                // FindByKey has already put its text in error. Treating a failed lookup as a
                // missing variant could insert a duplicate.
                return CheckedWrite::Error;
            }

            // Like an odometer: the last attribute turns fastest.
            for (int i = int(attributes.size()) - 1; i >= 0; --i) {
                // With Colour: Red, Blue and Size: S, M the positions run 0,0 then 0,1 then 1,0
                // then 1,1, which is Red S, Red M, Blue S, Blue M. An index that reaches the end
                // returns to 0 and carries to the attribute before it. After the last combination
                // all are back at 0, so the outer count is what ends the loop.
                if (++position[i] < attributes.at(i).Values.size())
                    break;
                position[i] = 0;
            }
        }
        return CheckedWrite::Done;
    });
    if (written != CheckedWrite::Done)
        return written;
    added = made;
    alreadyThere = found;
    return CheckedWrite::Done;
}

// Expects the counts of a successful Generate, which add up to at least 1 because each combination
// is either made or found.
QString VariantsAddedText(int added, int alreadyThere)
{
    if (added > 0) {
        const QString addedPart =
            added == 1 ? QStringLiteral("1 variant was added") : QStringLiteral("%1 variants were added").arg(added);
        if (alreadyThere > 0) {
            // The verb belongs to this part so that it agrees with the number: "2 variants were
            // added; 1 was there already."
            const QString therePart =
                alreadyThere == 1 ? QStringLiteral("1 was") : QStringLiteral("%1 were").arg(alreadyThere);
            return QStringLiteral("%1; %2 there already.").arg(addedPart, therePart);
        }
        return addedPart + QLatin1Char('.');
    }
    if (alreadyThere == 1)
        return QStringLiteral("That variant is there already.");
    // Reached when nothing was added and more than one was found, for example "All 4 of those
    // variants are there already."
    return QStringLiteral("All %1 of those variants are there already.").arg(alreadyThere);
}

// Checks the whole request before the database is touched, then reads, changes, validates and
// writes the variants one after another in a single unit. The messages that say nothing was
// changed depend on that unit: a variant refused late in the list must also undo the ones written
// before it.
int CDBAccess_ProductVariants::ChangeInBulk(IDatabaseConnection &db, const QString &productId,
                                            const QStringList &variantIds, const QMap<QString, QString> &values,
                                            int &changed, QString &error)
{
    changed = 0;
    QStringList ids;
    for (const QString &given : variantIds) {
        const QString id = given.trimmed();
        // An ID given twice is kept once, so the limit and the reported number count distinct
        // variants and no row is written twice.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty()) {
        error = QStringLiteral("Choose the variants to change.");
        return CheckedWrite::Refused;
    }
    if (ids.size() > MostVariantsChangedAtOnce) {
        error = QStringLiteral("That is %1 variants; at most %2 are changed at once.")
                    .arg(ids.size())
                    .arg(MostVariantsChangedAtOnce);
        return CheckedWrite::Refused;
    }
    if (values.isEmpty()) {
        error = QStringLiteral("Say what to set: the retail price, the stock level, or both.");
        return CheckedWrite::Refused;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // An unknown key is refused instead of ignored; otherwise the caller would hear of success
        // for a value that was never set.
        if (it.key() != BulkKeyRetailPrice && it.key() != BulkKeyStockLevel) {
            error = QStringLiteral("Only the retail price and the stock level can be set for several variants at "
                                   "once, not \"%1\".")
                        .arg(it.key());
            return CheckedWrite::Refused;
        }
    }

    const int written = WriteToProduct(db, productId, error, [&] {
        for (const QString &id : std::as_const(ids)) {
            Record variant;
            const int found = Get(db, id, variant, error);
            if (found == DBResult::NotFound) {
                // Replaces the text from Get, because a missing row here usually means a list that
                // is out of date, and reading it again is what helps.
                error = QStringLiteral("One of the variants is not there any more. Nothing was changed; read the "
                                       "list again.");
                return CheckedWrite::Refused;
            }
            if (found != DBResult::Done)
                return CheckedWrite::Error;
            // The IDs come from the caller and Get finds a variant by ID alone, so this comparison
            // is what keeps the change within the given product.
            if (variant.ownerId != productId) {
                error =
                    QStringLiteral("%1 is no variant of this product. Nothing was changed.").arg(variant.attributes);
                return CheckedWrite::Refused;
            }
            // Whether the key is present decides, not whether its value is empty: a missing key
            // leaves the field as it is, while an empty value clears it.
            if (values.contains(BulkKeyRetailPrice))
                variant.retailPrice = values.value(BulkKeyRetailPrice).trimmed();
            if (values.contains(BulkKeyStockLevel))
                variant.stockLevel = values.value(BulkKeyStockLevel).trimmed();
            // Checks the complete variant, not just the new values. A row whose stored attributes
            // do not parse is therefore refused even when only its price changes.
            if (!variant.ValidateValues(error))
                return CheckedWrite::Refused;
            if (Update(db, variant, error) != DBResult::Done)
                return CheckedWrite::Error;
        }
        return CheckedWrite::Done;
    });
    if (written != CheckedWrite::Done)
        return written;
    // Counts the variants written, including those that already had the given values.
    changed = int(ids.size());
    return CheckedWrite::Done;
}

// Expects at least one of the two keys in values, as ChangeInBulk enforces; with a single key, the
// absence of the price is taken to mean the stock level.
QString VariantsChangedText(const QMap<QString, QString> &values, int changed)
{
    const QString count = changed == 1 ? QStringLiteral("1 variant") : QStringLiteral("%1 variants").arg(changed);
    if (values.contains(BulkKeyRetailPrice) && values.contains(BulkKeyStockLevel))
        return QStringLiteral("The retail price and the stock level of %1 were set.").arg(count);
    const bool price = values.contains(BulkKeyRetailPrice);
    const QString label = price ? QStringLiteral("retail price") : QStringLiteral("stock level");
    // Trimmed like the value ChangeInBulk stores, so a value of blanks is reported as taken away:
    // "The stock level of 2 variants was taken away."
    const QString value = values.value(price ? BulkKeyRetailPrice : BulkKeyStockLevel).trimmed();
    if (value.isEmpty())
        return QStringLiteral("The %1 of %2 was taken away.").arg(label, count);
    return QStringLiteral("The %1 of %2 was set to %3.").arg(label, count, value);
}

// Tries two readings of the text. If it holds "=" or ":" and parses as attributes, it must equal
// one variant's key; otherwise its words are compared with the values of each variant. Found is
// answered only for a clear result, and the sentences for the other cases list the variants to
// choose from.
int CDBAccess_ProductVariants::FindByText(IDatabaseConnection &db, const QString &productId, const QString &text,
                                          Record &out, QString &error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return VariantLookup::NoText;
    QList<Record> variants;
    if (ListByOwner(db, BulkProductsTable, productId, variants, error) != DBResult::Done)
        return VariantLookup::Error;
    // Read once here because the sentences below need it; a failed read only puts the ID in its
    // place and does not stop the lookup.
    const QString productName = ProductNameOf(db, productId);
    if (variants.isEmpty()) {
        error = QStringLiteral("%1 has no variants. Leave the variant empty, or add the product's variants first.")
                    .arg(productName);
        return VariantLookup::NotClear;
    }

    VariantAttributePairs pairs;
    QString ignored;
    // The separator is required first so that plain words go to the word search. Text with a
    // separator that does not parse goes there too, but text that parses is decided here and never
    // falls through to a looser match.
    if ((trimmed.contains(QLatin1Char('=')) || trimmed.contains(QLatin1Char(':')))
        && ParseVariantAttributes(trimmed, pairs, ignored)) {
        const QString key = VariantKey(pairs);
        for (const Record &variant : std::as_const(variants)) {
            // The key is computed from the attributes of the row read, so both sides of the
            // comparison are made by the same rules.
            if (variant.ComputeKey() == key) {
                out = variant;
                return VariantLookup::Found;
            }
        }
        error = QStringLiteral("%1 has no variant %2. It has: %3.")
                    .arg(productName, VariantAttributesText(pairs), VariantListText(variants));
        return VariantLookup::NotClear;
    }

    const QStringList words = trimmed.split(LookupWordSeparators(), Qt::SkipEmptyParts);
    QList<Record> exact;
    QList<Record> partly;
    for (const Record &variant : std::as_const(variants)) {
        VariantAttributePairs variantPairs;
        // Without pairs there are no values to compare, so such a variant cannot be found by
        // words, though it may still appear in the list of a message.
        if (!ParseVariantAttributes(variant.attributes, variantPairs, ignored))
            continue;
        const QStringList values = ValuesOf(variantPairs);
        // Exact and partial matches are kept apart so that a short value is not drowned by a
        // longer one. For "red L", the variant Red, L is exact, while Red, XL is only partly a
        // match because "XL" contains "L".
        if (WordsMatch(words, values, true))
            exact.append(variant);
        else if (WordsMatch(words, values, false))
            partly.append(variant);
    }
    // Partial matches count only when there is no exact one. "red X" equals nothing, but is
    // contained in Red, XL, which is found if no other variant fits.
    const QList<Record> &candidates = exact.isEmpty() ? partly : exact;
    if (candidates.size() == 1) {
        out = candidates.first();
        return VariantLookup::Found;
    }
    if (candidates.size() > 1) {
        error = QStringLiteral("\"%1\" fits several variants of %2: %3. Say which.")
                    .arg(trimmed, productName, VariantListText(candidates));
        return VariantLookup::NotClear;
    }
    error =
        QStringLiteral("%1 has no variant \"%2\". It has: %3.").arg(productName, trimmed, VariantListText(variants));
    return VariantLookup::NotClear;
}

// Looks for whatever still uses the variant and reports the first use in a fixed order: stock,
// open customer orders, components, assembly templates, purchase orders. A true result means only
// that the check ran; callers must read reason to know whether they may delete.
bool CDBAccess_ProductVariants::CheckDeletable(IDatabaseConnection &db, const QString &id, QString &reason,
                                               QString &error)
{
    reason.clear();
    // Each query below has exactly one placeholder, the variant's ID, so they can share this list.
    const QVariantList variant{BindText(id)};
    // A sum over no lots is null; COALESCE makes it 0. The aggregate returns a row even then,
    // which is why Value(0, 0) can be read below without testing for rows.
    const CDBQueryResult stock =
        db.Exec(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM VL_ProductInventory WHERE VariantID = ?"),
                variant);
    const CDBQueryResult orders =
        db.Exec(QStringLiteral(
                    "SELECT O.Name FROM VL_CustomerOrderLines L JOIN VL_CustomerOrders O ON O.ID = L.OrderID "
                    "WHERE L.VariantID = ? AND O.Status <> 'Shipped' ORDER BY LOWER(O.Name)"),
                variant);
    if (!stock.Ok || !orders.Ok) {
        error = !stock.Ok ? stock.Error : orders.Error;
        return false;
    }
    // The left join keeps a component line whose product row is missing and shows the product's ID
    // in place of the name. An inner join would hide that use.
    const CDBQueryResult components =
        db.Exec(QStringLiteral(
                    "SELECT COALESCE(P.Name, C.ProductID) FROM VL_ProductComponents C LEFT JOIN VL_Products P "
                    "ON P.ID = C.ProductID WHERE C.VariantID = ? ORDER BY 1"),
                variant);
    const CDBQueryResult templates =
        db.Exec(QStringLiteral("SELECT Name FROM VL_AssemblyTemplates WHERE VariantID = ? ORDER BY LOWER(Name)"),
                variant);
    if (!components.Ok || !templates.Ok) {
        error = !components.Ok ? components.Error : templates.Error;
        return false;
    }

    const qint64 inStock = stock.Value(0, 0).toLongLong();
    // Lots that are used up do not stand in the way: what counts is the sum of their quantities,
    // not whether lots exist.
    if (inStock >= 1) {
        reason = QStringLiteral("%1 of this variant are in stock. Use them up, or change what their lots are of, "
                                "before it is deleted.")
                     .arg(inStock);
        return true;
    }
    if (!orders.Rows.isEmpty()) {
        reason = QStringLiteral("An order that is not shipped asks for this variant: %1. Take it out of the order "
                                "first.")
                     .arg(RowText(orders, 0, 0));
        return true;
    }
    if (!components.Rows.isEmpty()) {
        reason = QStringLiteral("%1 contains this variant. Take it out of that product first.")
                     .arg(RowText(components, 0, 0));
        return true;
    }
    if (!templates.Rows.isEmpty()) {
        reason = QStringLiteral("The assembly template %1 builds this variant. Change what it builds first.")
                     .arg(RowText(templates, 0, 0));
        return true;
    }

    // Asked last and only when nothing above gave a reason. Orders with status Received or Closed
    // do not hold the variant back. NULLIF turns an empty name into null, so that COALESCE falls
    // back to the order's ID and the sentence always has something to name.
    const CDBQueryResult purchases =
        db.Exec(QStringLiteral(
                    "SELECT COALESCE(NULLIF(O.Name, ''), O.ID) FROM VL_PurchaseOrderLines L JOIN "
                    "VL_PurchaseOrders O ON O.ID = L.OrderID WHERE L.VariantID = ? AND O.Status <> 'Received' "
                    "AND O.Status <> 'Closed' ORDER BY 1"),
                variant);
    if (!purchases.Ok) {
        error = purchases.Error;
        return false;
    }
    if (!purchases.Rows.isEmpty()) {
        reason = QStringLiteral("The purchase order %1 is buying this variant. Take it out of that order first, or "
                                "wait until it has come in.")
                     .arg(RowText(purchases, 0, 0));
    }
    // With no open purchase order either, reason is still empty from the clear at the start, which
    // is the answer that the variant may go.
    return true;
}
