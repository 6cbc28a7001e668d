/*
 * Judges the part and component lines of a product before they are written, and adds the names a
 * line shows. The validating functions return an empty response when the line may go ahead, a 400
 * or 409 when the request is at fault, and a logged failure when a needed read went wrong.
 * validateProductComponent and resolveComponentVariant both settle the variant through
 * checkProductVariant, so the variant checked is found the same way as the one written. The
 * decorating functions refuse nothing: a part or product they cannot read shows as empty texts.
 */
#include "server/catalogue/productrules.h"

#include "server/catalogue/component.h"
#include "server/catalogue/containment.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/rulehelpers.h"
#include "server/catalogue/variantattributes.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "shared/jsontext.h"

#include <QHash>
#include <QLatin1StringView>
#include <QStringList>

#include <algorithm>

using namespace CatalogueRule;

namespace {

const QString RulesProductsTable = QStringLiteral("products");

const QString NoPart = QStringLiteral("There is no part %1.");
const QString NoProduct = QStringLiteral("There is no product %1.");
// Shared by parts and components: %1 is what the product holds, %2 the quantity already stored, as
// in "The product already contains Bolt (4)."
const QString AlreadyContains = QStringLiteral("The product already contains %1 (%2). Change its quantity instead.");

// The part of a product line as the hooks judge it: on change the stored line's, since a
// change never moves a line to another part.
QString JudgedPartOf(IDatabaseConnection &db, const CDBRecord_ProductPart &line, bool adding)
{
    if (adding)
        return line.PartID;
    CDBRecord_ProductPart stored;
    QString error;
    if (CDBAccess_ProductParts::Get(db, line.ID, stored, error) == DBResult::Done)
        return stored.PartID;
    // The stored line could not be read; its error is dropped and the part named by the line
    // passed in is judged instead.
    return line.PartID;
}

// The keys a line shows of its part.
void InsertPartKeys(QJsonObject &json, const CDBRecord_Part &part)
{
    // writePartLines lists these same three keys in its own table. A key added or renamed here
    // must change there too, or the two ways of showing a line no longer agree.
    json.insert(QStringLiteral("partName"), part.Name);
    json.insert(QStringLiteral("partNumber"), part.PartNumber);
    json.insert(QStringLiteral("unit"), part.Unit);
}

} // namespace

CRuleResponse validateProductPart(IDatabaseConnection &db, const CDBRecord_ProductPart &line, bool adding)
{
    const QString partId = JudgedPartOf(db, line, adding);
    CDBRecord_Part part;
    QString error;
    const int found = CDBAccess_Parts::Get(db, partId, part, error);
    // A new line needs its part, but an existing line whose part has gone may still be changed.
    // The whole-unit rule is then skipped, as no part says how it is counted.
    if (found == DBResult::NotFound)
        return adding ? Refuse(400, NoPart.arg(partId)) : CRuleResponse();
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up part %1 failed: %2").arg(partId, error),
                                QStringLiteral("The part could not be looked up."));
    // Runs on add and on change alike: a quantity of 2.5 is refused for a part with WholeUnits
    // set, and passes this step for other parts.
    if (part.WholeUnits && !IsWholeNumberText(line.Quantity.trimmed()))
        return Refuse(400, QStringLiteral("This part is counted in whole units: the quantity must be a whole number."));
    if (!adding)
        return {};

    CDBRecord_ProductPart existing;
    // NotFound is the good outcome here. Done means the pair is already stored, and the refusal
    // shows that line's quantity so the user can change it instead.
    const int listed = CDBAccess_ProductParts::Find(db, line.OwnerID, line.PartID, existing, error);
    if (listed == DBResult::Done)
        return Refuse(409, AlreadyContains.arg(NameOrId(part.Name, line.PartID), existing.Quantity));
    if (listed != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking for part %1 in product %2 failed: %3").arg(line.PartID, line.OwnerID, error),
            QStringLiteral("The part could not be added."));
    return {};
}

CRuleResponse validateProductComponent(IDatabaseConnection &db, const CDBRecord_ProductComponent &line, bool adding)
{
    if (!adding)
        return {};
    CDBRecord_Product component;
    QString error;
    const int found = CDBAccess_Products::Get(db, line.ComponentID, component, error);
    if (found == DBResult::NotFound)
        return Refuse(400, NoProduct.arg(line.ComponentID));
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up product %1 failed: %2").arg(line.ComponentID, error),
                                QStringLiteral("The product could not be looked up."));

    QStringList path;
    const int loop = CDBAccess_ProductComponents::FindContainmentPath(db, line.OwnerID, line.ComponentID, path, error);
    if (loop == ContainmentSearch::Loop) {
        // A product put straight into itself gives a path such as A > A, two entries, and needs no
        // way round shown. A longer loop such as A > B > A has at least three and is spelled out
        // below.
        if (path.size() <= 2)
            return Refuse(400, QStringLiteral("A product cannot contain itself."));
        const QString pathText = productPathText(db, path);
        // The first name of the path is the product that would contain itself: "Frame > Wheel >
        // Frame" yields "Frame" as the subject of the sentence.
        return Refuse(400, QStringLiteral("%1 would contain itself: %2. A product cannot contain itself anywhere in "
                                          "what it contains.")
                               .arg(pathText.section(QStringLiteral(" > "), 0, 0), pathText));
    }
    if (loop != ContainmentSearch::NoLoop)
        return FailAfterWarning(QStringLiteral("checking product %1 in product %2 for a loop failed: %3")
                                    .arg(line.ComponentID, line.OwnerID, error),
                                QStringLiteral("The product could not be added."));

    const QString componentName = NameOrId(component.Name, line.ComponentID);
    CDBRecord_ProductVariant chosen;
    // A response that tests true is a refusal or failure and is passed on as it is. With required
    // false, a component that has variants may still be added without naming one; chosen then
    // stays empty.
    if (CRuleResponse answer =
            checkProductVariant(db, line.ComponentID, componentName, line.VariantID, line.Variant, false, chosen))
        return answer;

    CDBRecord_ProductComponent existing;
    // Looks with the ID of the settled variant, not line.VariantID, because the request may have
    // named the variant by text alone. The same component can therefore stand once for each
    // variant and once with none.
    const int listed =
        CDBAccess_ProductComponents::Find(db, line.OwnerID, line.ComponentID, chosen.id, existing, error);
    if (listed == DBResult::Done) {
        const QString named =
            chosen.id.isEmpty() ? componentName : QStringLiteral("%1, %2").arg(componentName, chosen.attributes);
        return Refuse(409, AlreadyContains.arg(named, existing.Quantity));
    }
    if (listed != DBResult::NotFound)
        return FailAfterWarning(QStringLiteral("looking for product %1 in product %2 failed: %3")
                                    .arg(line.ComponentID, line.OwnerID, error),
                                QStringLiteral("The product could not be added."));
    return {};
}

CRuleResponse checkProductVariant(IDatabaseConnection &db, const QString &productId, const QString &displayName,
                                  const QString &variantId, const QString &variantText, bool required,
                                  CDBRecord_ProductVariant &chosen)
{
    // Cleared first, so that an answer without a variant, or a refusal, leaves nothing from an
    // earlier use of the caller's record.
    chosen = CDBRecord_ProductVariant();
    QString error;
    if (!variantId.isEmpty() && variantText.isEmpty()) {
        CDBRecord_ProductVariant variant;
        // Get looks by ID alone and can return a variant of another product, so the owner is
        // compared as well. Without that, a line could name a variant its component does not have.
        if (CDBAccess_ProductVariants::Get(db, variantId, variant, error) == DBResult::Done
            && variant.ownerId == productId) {
            chosen = variant;
            return {};
        }
        return Refuse(400, QStringLiteral("That variant is not one of %1's.").arg(displayName));
    }

    CDBRecord_ProductVariant found;
    // Reached with a text, with or without an ID, or with neither. NotClear brings an error worded
    // for the user, so it goes out as a 400; NoText goes on to the test of required.
    switch (CDBAccess_ProductVariants::FindByText(db, productId, variantText, found, error)) {
    case VariantLookup::Found:
        chosen = found;
        return {};
    case VariantLookup::NotClear:
        return Refuse(400, error);
    case VariantLookup::NoText:
        break;
    default:
        return FailAfterWarning(QStringLiteral("looking for a variant of product %1 failed: %2").arg(productId, error),
                                QStringLiteral("The record could not be stored."));
    }
    if (!required)
        return {};
    QList<CDBRecord_ProductVariant> variants;
    if (CDBAccess_ProductVariants::ListByOwner(db, RulesProductsTable, productId, variants, error) != DBResult::Done)
        return FailAfterWarning(QStringLiteral("reading the variants of product %1 failed: %2").arg(productId, error),
                                QStringLiteral("The record could not be stored."));
    // Even with required set, a product that has no variants passes, since there is nothing to
    // choose from.
    if (variants.isEmpty())
        return {};
    return Refuse(400, QStringLiteral("%1 comes in variants: say which one the customer wants - %2.")
                           .arg(displayName, VariantListText(variants)));
}

CRuleResponse resolveComponentVariant(IDatabaseConnection &db, CDBRecord_ProductComponent &line)
{
    CDBRecord_ProductVariant chosen;
    // The component's name is not loaded here, so its ID serves as the display name and is what a
    // refusal would show.
    if (CRuleResponse answer =
            checkProductVariant(db, line.ComponentID, line.ComponentID, line.VariantID, line.Variant, false, chosen))
        return answer;
    // The line is changed only once its variant is settled; after a refusal above it still holds
    // what the request gave.
    line.VariantID = BindText(chosen.id);
    line.Variant = BindText(chosen.attributes);
    return {};
}

QJsonObject decoratePartLine(IDatabaseConnection &db, const CDBRecord_ProductPart &line)
{
    return decoratePartLine(db, line.ToJson(), line.PartID);
}

// json is taken by value, so the caller's object stays as it was and the filled copy is returned.
QJsonObject decoratePartLine(IDatabaseConnection &db, QJsonObject json, const QString &partId)
{
    CDBRecord_Part part;
    QString error;
    // Starts again from an empty record, whatever a failed read may have put into it, so the three
    // keys are still present but empty.
    if (CDBAccess_Parts::Get(db, partId, part, error) != DBResult::Done)
        part = CDBRecord_Part();
    InsertPartKeys(json, part);
    return json;
}

namespace {

// The name, number and unit of the parts named, in one statement; none when it fails, as if
// no part could be read.
QHash<QString, CDBRecord_Part> readNamedParts(IDatabaseConnection &db, const QStringList &partIds)
{
    QHash<QString, CDBRecord_Part> parts;
    // Several lines may name the same part; each ID is asked for once, and the lines then share
    // one entry of the hash.
    QStringList distinct = partIds;
    distinct.removeDuplicates();
    QString error;
    const bool read = ExecWithKeyList(
        db, QStringLiteral("SELECT PartID, Name, PartNumber, Unit FROM VL_Parts WHERE PartID IN (%1)"), distinct,
        [&parts](const QVariantList &row) {
            // The index operator creates the entry, so a part without a row has none and callers
            // must look it up with a fallback. Only the three fields set below are read; the
            // others, WholeUnits among them, keep their defaults and must not be judged from these
            // records.
            CDBRecord_Part &part = parts[row.value(0).toString()];
            part.Name = row.value(1).toString();
            part.PartNumber = row.value(2).toString();
            part.Unit = row.value(3).toString();
            return true;
        },
        error);
    // As a line whose part cannot be read alone: its keys are there, empty.
    if (!read)
        parts.clear();
    return parts;
}

} // namespace

void decoratePartLines(IDatabaseConnection &db, QList<QJsonObject> &lines, const QStringList &partIds)
{
    const QHash<QString, CDBRecord_Part> parts = readNamedParts(db, partIds);
    const CDBRecord_Part unread;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // partIds is walked in step with lines and must be at least as long, because at() requires
        // a valid index.
        const auto part = parts.constFind(partIds.at(i));
        InsertPartKeys(lines[i], part == parts.cend() ? unread : *part);
    }
}

void writePartLines(IDatabaseConnection &db, const QList<CDBRecord_ProductPart> &lines, CJsonText &json)
{
    QStringList partIds;
    partIds.reserve(lines.size());
    for (const CDBRecord_ProductPart &line : lines)
        partIds.append(line.PartID);
    const QHash<QString, CDBRecord_Part> parts = readNamedParts(db, partIds);

    // The line's own keys and InsertPartKeys' in one sorted order, found once: a member of the
    // line, or of its part.
    struct Member
    {
        QByteArray key;
        // One of the two pointers is set and the other is null; the writing loop takes the line's
        // member when there is one, else the part's.
        QString CDBRecord_ProductPart::*line = nullptr;
        QString CDBRecord_Part::*part = nullptr;
    };
    // Built on the first call and shared by later ones; C++ guards the initialisation of a local
    // static when threads arrive together.
    static const QList<Member> members = [] {
        QList<Member> sorted;
        for (const auto &[key, member] : CDBRecord_ProductPart::Fields().SortedJsonTexts())
            sorted.append({key, member, nullptr});
        sorted.append({QByteArrayLiteral("partName"), nullptr, &CDBRecord_Part::Name});
        sorted.append({QByteArrayLiteral("partNumber"), nullptr, &CDBRecord_Part::PartNumber});
        sorted.append({QByteArrayLiteral("unit"), nullptr, &CDBRecord_Part::Unit});
        // QJsonObject keeps its keys sorted, so the text written by hand must follow that order to
        // match decoratePartLine. The part's keys were appended at the end and have to be sorted
        // in among the line's own.
        std::sort(sorted.begin(), sorted.end(), [](const Member &a, const Member &b) { return a.key < b.key; });
        return sorted;
    }();
    const CDBRecord_Part unread;
    json.reserve(lines.size() * 256);
    for (const CDBRecord_ProductPart &line : lines) {
        const auto found = parts.constFind(line.PartID);
        // Both choices are const objects that already exist, so the reference binds without a
        // copy; unread is declared outside the loop and serves each line whose part was not read.
        const CDBRecord_Part &part = found == parts.cend() ? unread : *found;
        json.beginObject();
        for (const Member &member : members) {
            json.key(QLatin1StringView(member.key));
            json.string(member.line ? line.*member.line : part.*member.part);
        }
        json.endObject();
    }
}

QJsonObject decorateProductComponent(IDatabaseConnection &db, const CDBRecord_ProductComponent &line)
{
    CDBRecord_Product component;
    QString error;
    // A component that has gone, or a failed read, leaves both keys present but empty, and the
    // line is still shown.
    if (CDBAccess_Products::Get(db, line.ComponentID, component, error) != DBResult::Done)
        component = CDBRecord_Product();
    QJsonObject json = line.ToJson();
    json.insert(QStringLiteral("componentName"), component.Name);
    json.insert(QStringLiteral("componentPartNumber"), component.PartNumber);
    const QString attributes = CDBAccess_ProductVariants::GetAttributes(db, line.VariantID);
    // Empty attributes mean no variant or one that could not be read; whatever ToJson gave for the
    // variant then stays instead of being blanked.
    if (!attributes.isEmpty())
        json.insert(QStringLiteral("variant"), attributes);
    return json;
}
