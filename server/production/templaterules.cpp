/*
 * Decides whether templates and the rows they own may be written, and adds display fields to their
 * JSON. The validate functions look parts up, then search for loops and duplicates, and answer
 * with the first refusal; an empty answer lets the write go on. A look-up that fails, as opposed
 * to finding nothing, is logged with its detail, while the caller gets a general sentence.
 * checkAssemblyTemplateWrite judges a template before it is stored, and afterAssemblyTemplateWrite
 * reads the stored row back to fill in its product and variant.
 */
#include "server/production/templaterules.h"

#include "server/catalogue/part.h"
#include "server/catalogue/productrules.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/rulehelpers.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/stock/stocktotals.h"

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcProductionRules, "vellart.production.rules")

using namespace CatalogueRule;

namespace {

const QString TemplateNoPart = QStringLiteral("There is no part %1.");
const QString PartNotLookedUp = QStringLiteral("The part could not be looked up.");
const QString PartNotAdded = QStringLiteral("The part could not be added.");
const QString SubstituteNotAdded = QStringLiteral("The substitute could not be added.");
// %1 is the part that would contain itself, %2 the whole path that shows it, such as "A > B > A".
const QString MadeFromItself = QStringLiteral(
    "%1 would be made from itself: %2. A part cannot be made from itself anywhere in what it is made of.");
const QString TemplateNotSaved = QStringLiteral("the record could not be saved");
// The routes' sentences when a check cannot be made: nothing is written.
const QString TemplatePartNotStored = QStringLiteral("The template part could not be stored.");
const QString SubstituteNotStored = QStringLiteral("The substitute could not be stored.");

// A template a check reads: found, gone (the check passes), or the answer after a warning.
CRuleResponse ReadTemplate(IDatabaseConnection &db, const QString &templateId, CDBRecord_AssemblyTemplate &owner,
                           bool &found, const QString &failedSentence)
{
    QString error;
    const int read = CDBAccess_AssemblyTemplates::Get(db, templateId, owner, error);
    // A missing template gives an empty answer too, so a caller must test found before it relies
    // on owner. An empty answer counts as false in the callers' if statements, which is how they
    // carry on.
    found = read == DBResult::Done;
    if (found || read == DBResult::NotFound)
        return {};
    return FailAfterWarning(QStringLiteral("looking up assembly template %1 failed: %2").arg(templateId, error),
                            failedSentence);
}

// The " > " text of a path of part IDs, each named as in messages.
QString PartPathText(IDatabaseConnection &db, const QStringList &path)
{
    QStringList names;
    // Each step costs a name look-up, so the text is built only once a loop is being refused.
    for (const QString &id : path)
        names.append(partDisplayName(db, id));
    return names.join(QStringLiteral(" > "));
}

// The refusal of a part line that closes a loop: its own sentence when the part is what the
// template makes, else the path.
CRuleResponse RefuseLoop(IDatabaseConnection &db, const QStringList &path, const QString &partId)
{
    // A path of two IDs has nothing between its ends, as in A > A, so printing it would explain
    // nothing. A longer one such as A > B > A names the parts in between and is worth showing.
    if (path.size() <= 2)
        return Refuse(400, QStringLiteral("A part cannot be made from itself: %1 is what this template makes.")
                               .arg(partDisplayName(db, partId)));
    const QString pathText = PartPathText(db, path);
    // section(..., 0, 0) takes the text before the first separator: "A > B > A" gives "A", the
    // part the sentence is about.
    return Refuse(400, MadeFromItself.arg(pathText.section(QStringLiteral(" > "), 0, 0), pathText));
}

// Looks a part up: Done with the record, or the answer (missing on add, or the look-up failed).
CRuleResponse LookUpPart(IDatabaseConnection &db, const QString &partId, CDBRecord_Part &part, int &found)
{
    QString error;
    // found is handed back beside the answer because validateAssemblyTemplatePart must tell a
    // missing part, which it lets pass on a change, from a look-up that failed.
    found = CDBAccess_Parts::Get(db, partId, part, error);
    if (found == DBResult::NotFound)
        return Refuse(400, TemplateNoPart.arg(partId));
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up part %1 failed: %2").arg(partId, error), PartNotLookedUp);
    return {};
}

} // namespace

CRuleResponse validateAssemblyOutput(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line, bool adding)
{
    if (!adding)
        return {};
    CDBRecord_Part part;
    int found = 0;
    // Comes first because the refusals below name the part from this record.
    if (CRuleResponse refused = LookUpPart(db, line.PartID, part, found))
        return refused;

    QString error;
    CDBRecord_AssemblyOutput existing;
    // Three outcomes count here: Done means the template makes the part already, NotFound is the
    // one that lets the check go on, and anything else is a failed look-up. The same reading
    // applies to the other duplicate checks below.
    const int made = CDBAccess_AssemblyOutputs::GetByPart(db, line.OwnerID, line.PartID, existing, error);
    if (made == DBResult::Done)
        return Refuse(409, QStringLiteral("This template makes %1 already (%2 per build). Change how many of it one "
                                          "build makes instead.")
                               .arg(part.Name, existing.Quantity));
    if (made != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking into what template %1 makes failed: %2").arg(line.OwnerID, error), PartNotAdded);

    // A new made part has to be compared with every input line, since each of them would become
    // something it is made from.
    QList<CDBRecord_AssemblyTemplatePart> lines;
    if (CDBAccess_AssemblyTemplateParts::ListByOwner(db, TableKey::AssemblyTemplates, line.OwnerID, lines, error)
        != DBResult::Done)
        return FailAfterWarning(QStringLiteral("reading the parts of template %1 failed: %2").arg(line.OwnerID, error),
                                PartNotAdded);
    for (const CDBRecord_AssemblyTemplatePart &input : lines) {
        // The direct case is caught ahead of the search so that it gets a plainer sentence than a
        // path.
        if (input.PartID == line.PartID)
            return Refuse(400, QStringLiteral("%1 is a part this template is made of: it cannot also be what the "
                                              "template makes.")
                                   .arg(part.Name));
        QStringList path;
        // Asks whether the made part could be reached again from this input. If the template takes
        // B and is to make C as well, while another template makes B from C, then C > B > C closes
        // a loop and the line is refused.
        const int loop = CDBAccess_AssemblyTemplates::CheckNoCycle(db, line.PartID, input.PartID, path, error);
        if (loop == TemplateCycle::Loop)
            return Refuse(400, MadeFromItself.arg(part.Name, PartPathText(db, path)));
        // An answer that is neither Loop nor None means the search could not be completed. It
        // refuses the line, because letting it through could store a loop nobody has ruled out.
        if (loop != TemplateCycle::None)
            return FailAfterWarning(QStringLiteral("checking made part %1 of template %2 for a loop failed: %3")
                                        .arg(line.PartID, line.OwnerID, error),
                                    PartNotAdded);
    }
    return {};
}

CRuleResponse validateAssemblySubstitute(IDatabaseConnection &db, const CDBRecord_AssemblySubstitute &line, bool adding)
{
    if (!adding)
        return {};
    // One record serves both look-ups: only their answers matter here, and the sentences below
    // fetch names through partDisplayName.
    CDBRecord_Part part;
    int found = 0;
    if (CRuleResponse refused = LookUpPart(db, line.PartID, part, found))
        return refused;
    if (CRuleResponse refused = LookUpPart(db, line.SubstituteID, part, found))
        return refused;

    // Both look-ups run before either result is judged, so each has its own error text. With a
    // shared one, the second call could overwrite the reason the first one failed.
    QString partError;
    QString substituteError;
    CDBRecord_AssemblyTemplatePart lineOfPart;
    CDBRecord_AssemblyTemplatePart lineOfSubstitute;
    const int partListed =
        CDBAccess_AssemblyTemplateParts::GetByPart(db, line.OwnerID, line.PartID, lineOfPart, partError);
    const int substituteListed = CDBAccess_AssemblyTemplateParts::GetByPart(db, line.OwnerID, line.SubstituteID,
                                                                            lineOfSubstitute, substituteError);
    // Failures are sorted out before the results are interpreted. Otherwise a failed look-up of
    // the part would be reported to the user as "not a part of this template". After this loop
    // each result is either Done or NotFound.
    for (const auto &[listed, error] :
         {qMakePair(partListed, partError), qMakePair(substituteListed, substituteError)}) {
        if (listed != DBResult::Done && listed != DBResult::NotFound)
            return FailAfterWarning(QStringLiteral("looking into template %1 failed: %2").arg(line.OwnerID, error),
                                    SubstituteNotAdded);
    }
    if (partListed != DBResult::Done)
        return Refuse(400, QStringLiteral("%1 is not a part of this template: a substitute stands in for one of the "
                                          "template's own parts.")
                               .arg(partDisplayName(db, line.PartID)));
    if (substituteListed == DBResult::Done)
        return Refuse(400, QStringLiteral("%1 is a part of this template itself: it cannot also stand in for another.")
                               .arg(partDisplayName(db, line.SubstituteID)));

    QString error;
    CDBRecord_AssemblyTemplate owner;
    bool templateFound = false;
    if (CRuleResponse failed = ReadTemplate(db, line.OwnerID, owner, templateFound, SubstituteNotStored))
        return failed;
    // With the template gone there is no main part to test against, so the loop search is skipped
    // and the duplicate check still runs.
    if (templateFound) {
        QStringList path;
        // A substitute may end up in the build in place of the listed part, so it is held to the
        // same rule as an input. If the template makes A and the substitute S is itself made from
        // A, the path A > S > A refuses it.
        const int loop = CDBAccess_AssemblyTemplates::CheckNoCycle(db, owner.PartID, line.SubstituteID, path, error);
        if (loop == TemplateCycle::Loop)
            return Refuse(400, QStringLiteral("%1 cannot be a substitute here: %2 would come to be made from itself.")
                                   .arg(partDisplayName(db, line.SubstituteID), partDisplayName(db, owner.PartID)));
        if (loop != TemplateCycle::None)
            return FailAfterWarning(QStringLiteral("checking substitute %1 in template %2 for a loop failed: %3")
                                        .arg(line.SubstituteID, line.OwnerID, error),
                                    SubstituteNotAdded);
    }

    CDBRecord_AssemblySubstitute existing;
    // The look-up takes the template, the part and the substitute together, so the same substitute
    // put down for a different part of the template is not a duplicate.
    const int listed =
        CDBAccess_AssemblySubstitutes::GetByParts(db, line.OwnerID, line.PartID, line.SubstituteID, existing, error);
    if (listed == DBResult::Done)
        return Refuse(409, QStringLiteral("%1 is put down as a substitute for %2 already.")
                               .arg(partDisplayName(db, line.SubstituteID), partDisplayName(db, line.PartID)));
    if (listed != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking for a substitute in template %1 failed: %2").arg(line.OwnerID, error),
            SubstituteNotAdded);
    return {};
}

CRuleResponse validateAssemblyTemplatePart(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line,
                                           bool adding)
{
    QString error;
    // A change never moves a line to another part: it is judged by the stored line's.
    QString partId = line.PartID;
    CDBRecord_AssemblyTemplatePart stored;
    // If the stored line cannot be read, the part ID that was sent is used instead.
    if (!adding && CDBAccess_AssemblyTemplateParts::Get(db, line.ID, stored, error) == DBResult::Done)
        partId = stored.PartID;

    CDBRecord_Part part;
    int found = 0;
    // On a change, a part that no longer exists does not block the line, so its quantity and notes
    // can still be edited; the whole-unit check is then skipped, as there is no part record to
    // ask. A look-up that failed still refuses, on a change as well as on an add.
    if (CRuleResponse refused = LookUpPart(db, partId, part, found))
        return found == DBResult::NotFound && !adding ? CRuleResponse() : refused;
    // Must stay ahead of the return for changes below, because the quantity is one of the things a
    // change can alter.
    if (!CheckWholeUnits(line, part.WholeUnits, error))
        return Refuse(400, error);
    if (!adding)
        return {};

    CDBRecord_AssemblyTemplate owner;
    bool templateFound = false;
    if (CRuleResponse failed = ReadTemplate(db, line.OwnerID, owner, templateFound, TemplatePartNotStored))
        return failed;
    // Without its template the line has nothing to loop back to, so the remaining checks, the
    // duplicate check included, are passed over.
    if (!templateFound)
        return {};
    // What the template makes besides its main part may not come to be made from the line's
    // part either; a check that cannot be made stores nothing.
    QList<CDBMadePart> made;
    if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, line.OwnerID, made, error))
        return FailAfterWarning(QStringLiteral("reading what template %1 makes failed: %2").arg(line.OwnerID, error),
                                TemplatePartNotStored);
    for (const CDBMadePart &other : made) {
        // The main part has its own check after this loop, so testing it here would only repeat
        // the search.
        if (other.partId == owner.PartID)
            continue;
        QStringList path;
        // If the template makes A and also C, and the new line is D, this asks whether C would
        // come to be made from D. When D is made from C elsewhere, C > D > C is the loop.
        const int loop = CDBAccess_AssemblyTemplates::CheckNoCycle(db, other.partId, partId, path, error);
        if (loop == TemplateCycle::Loop)
            return RefuseLoop(db, path, partId);
        if (loop != TemplateCycle::None)
            return FailAfterWarning(QStringLiteral("checking part %1 against %2 of template %3 for a loop failed: %4")
                                        .arg(partId, other.partId, line.OwnerID, error),
                                    TemplatePartNotStored);
    }
    // Starts the main part's check with an empty text, so that its warning carries only what this
    // check reports.
    error.clear();
    QStringList path;
    const int loop = CDBAccess_AssemblyTemplates::CheckNoCycle(db, owner.PartID, partId, path, error);
    if (loop == TemplateCycle::Loop)
        return RefuseLoop(db, path, partId);
    if (loop != TemplateCycle::None)
        return FailAfterWarning(
            QStringLiteral("checking part %1 in template %2 for a loop failed: %3").arg(partId, line.OwnerID, error),
            PartNotAdded);

    CDBRecord_AssemblyTemplatePart existing;
    // Runs last, so a part that would close a loop is refused for that reason first. The quantity
    // already stored goes into the sentence, as in "Bolt (4)", to show the user what there is to
    // change.
    const int listed = CDBAccess_AssemblyTemplateParts::GetByPart(db, line.OwnerID, partId, existing, error);
    if (listed == DBResult::Done)
        return Refuse(409, QStringLiteral("The template already has %1 (%2). Change its quantity instead.")
                               .arg(NameOrId(part.Name, partId), existing.Quantity));
    if (listed != DBResult::NotFound)
        return FailAfterWarning(
            QStringLiteral("looking for part %1 in template %2 failed: %3").arg(partId, line.OwnerID, error),
            PartNotAdded);
    return {};
}

namespace {

// What the part asks of the machine that makes things from it, handed on to the template.
void HandRequirementsOn(IDatabaseConnection &db, const QString &templateId, const QString &partId)
{
    // The call needs somewhere to put its count, which is not used here. The function returns
    // nothing, so a failed copy shows up in the log alone and callers carry on as if it had
    // worked.
    int count = 0;
    QString error;
    if (CDBAccess_MachineRequirements::CopyPartToTemplate(db, templateId, partId, UtcNowSeconds(), count, error)
        != DBResult::Done)
        qCWarning(lcProductionRules).noquote()
            << QStringLiteral("handing the machine attributes of part %1 on to template %2 failed: %3")
                   .arg(partId, templateId, error);
}

} // namespace

void handPartMachineAttributesToTemplate(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line)
{
    // Takes the same way as the main part's requirements do when a template is added, so both end
    // up on the template through one function.
    HandRequirementsOn(db, line.OwnerID, line.PartID);
}

CRuleResponse deleteTemplatePartWithSubstitutes(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line)
{
    QString error;
    // The line goes first. If that fails, the substitutes are still untouched and the user can try
    // again; the other order could leave a line in place that had lost its substitutes.
    if (CDBAccess_AssemblyTemplateParts::Delete(db, line.ID, error) != DBResult::Done)
        return FailAfterWarning(QStringLiteral("deleting part %1 of a template failed: %2").arg(line.ID, error),
                                QStringLiteral("The part could not be taken out."));
    // The line is already gone at this point, so a failure is logged and the answer still reports
    // the deletion. Substitute rows for the part may then remain in the table.
    if (CDBAccess_AssemblySubstitutes::DeleteForTemplatePart(db, line.OwnerID, line.PartID, error) != DBResult::Done)
        qCWarning(lcProductionRules).noquote()
            << QStringLiteral("deleting the substitutes of part %1 in template %2 failed: %3")
                   .arg(line.PartID, line.OwnerID, error);
    return Deleted(line.ID);
}

CRuleResponse checkMadePartStays(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line)
{
    CDBRecord_AssemblyTemplate owner;
    bool found = false;
    if (CRuleResponse failed =
            ReadTemplate(db, line.OwnerID, owner, found, QStringLiteral("The made part could not be deleted.")))
        return failed;
    // Only the line whose part equals the template's own is held back. Other made parts may go,
    // and so may a line whose template no longer exists.
    if (!found || owner.PartID != line.PartID)
        return {};
    return Refuse(409, QStringLiteral("%1 is the part this template was made for: it stays in the list. Change how "
                                      "many of it one build makes instead.")
                           .arg(partDisplayName(db, line.PartID)));
}

QJsonObject decorateAssemblyOutput(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line)
{
    QJsonObject json = decoratePartLine(db, line.ToJson(), line.PartID);
    // These values stand when the made parts cannot be read: not main, an empty share and
    // "pieces". The three keys are written either way, so a reader of the JSON can count on them.
    bool main = false;
    QString share;
    bool byMaterial = false;
    QList<CDBMadePart> made;
    QString error;
    if (CDBAccess_AssemblyTemplates::GetMadeParts(db, line.OwnerID, made, error)) {
        // The weights run in step with made: the weight at an index belongs to the made part at
        // that index.
        const QList<qint64> weights = MadePartCostWeights(made, byMaterial);
        qint64 sum = 0;
        // -1 marks that the line's part was not met among the made parts. Zero cannot do that job,
        // since it is a weight a part may have and is shown as "0.0%".
        qint64 weight = -1;
        for (qsizetype at = 0; at < made.size(); ++at) {
            // The sum takes in all made parts, so the loop must not stop once the line's own part
            // is found.
            sum += weights.at(at);
            if (made.at(at).partId == line.PartID) {
                weight = weights.at(at);
                main = made.at(at).main;
            }
        }
        // The test on sum also keeps the division below from dividing by zero.
        if (weight >= 0 && sum >= 1) {
            // Works in tenths of a percent with whole numbers, and adding half the sum rounds to
            // the nearest. Weight 2 of 3 gives (2000 + 1) / 3 = 667, shown as "66.7%". Each share
            // is rounded by itself, so three equal ones read "33.3%" and add up to 99.9%.
            const qint64 tenths = (weight * 1000 + sum / 2) / sum;
            share = QStringLiteral("%1.%2%").arg(tenths / 10).arg(tenths % 10);
        }
    }
    json.insert(QStringLiteral("main"), main);
    json.insert(QStringLiteral("share"), share);
    json.insert(QStringLiteral("shareBy"), byMaterial ? QStringLiteral("material") : QStringLiteral("pieces"));
    return json;
}

QJsonObject decorateAssemblySubstitute(IDatabaseConnection &db, const CDBRecord_AssemblySubstitute &line)
{
    QString error;
    CDBRecord_Part part;
    CDBRecord_Part substitute;
    // A part that cannot be read is replaced by a fresh record, so the line is still listed, with
    // nothing left over from a failed read.
    if (CDBAccess_Parts::Get(db, line.PartID, part, error) != DBResult::Done)
        part = CDBRecord_Part();
    if (CDBAccess_Parts::Get(db, line.SubstituteID, substitute, error) != DBResult::Done)
        substitute = CDBRecord_Part();
    QJsonObject json = line.ToJson();
    json.insert(QStringLiteral("partName"), part.Name);
    json.insert(QStringLiteral("substituteName"), substitute.Name);
    json.insert(QStringLiteral("substituteNumber"), substitute.PartNumber);
    return json;
}

QJsonObject decorateTemplatePart(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line)
{
    return decoratePartLine(db, line.ToJson(), line.PartID);
}

void decorateAssemblyTemplates(IDatabaseConnection &db, QJsonArray &templates)
{
    for (qsizetype at = 0; at < templates.size(); ++at) {
        // toObject returns a copy, so the change reaches the array only through the assignment at
        // the end of the loop.
        QJsonObject element = templates.at(at).toObject();
        QList<CDBMadePart> made;
        QString error;
        // One template that cannot be read does not hold up the others: it keeps its JSON as it
        // was, without the "makes" key.
        if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, element.value(QStringLiteral("id")).toString(), made, error))
            continue;
        element.insert(QStringLiteral("makes"), MadePartsText(made, 1));
        templates[at] = element;
    }
}

QString checkAssemblyTemplateWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                                   int &status)
{
    QString error;
    QString partId = record.PartID;
    CDBRecord_AssemblyTemplate stored;
    // On a change the stored part decides, whatever part ID was sent. If the stored template
    // cannot be read, the sent one is used.
    if (!adding && CDBAccess_AssemblyTemplates::Get(db, record.ID, stored, error) == DBResult::Done)
        partId = stored.PartID;
    // Shared ending for look-ups that fail: the detail goes to the log, the caller gets status 500
    // and a general text. Elsewhere in this function an empty string means the write may go on.
    const auto failed = [&status](const QString &warning) {
        qCWarning(lcProductionRules).noquote() << warning;
        status = 500;
        return TemplateNotSaved;
    };

    CDBRecord_Part part;
    const int found = CDBAccess_Parts::Get(db, partId, part, error);
    if (found == DBResult::NotFound) {
        // Letting the change through here also skips the product and variant checks, which both
        // start from the part.
        if (!adding)
            return QString();
        status = 400;
        return TemplateNoPart.arg(record.PartID);
    }
    if (found != DBResult::Done)
        return failed(QStringLiteral("looking up part %1 failed: %2").arg(partId, error));

    if (!record.IntoProductStock) {
        // A variant belongs to a product, so without the product box only an empty variant is
        // accepted.
        if (record.Variant.isEmpty())
            return QString();
        status = 409;
        return QStringLiteral("A variant is of what goes into stock as a product: tick that box, or leave the variant "
                              "empty.");
    }
    QString productId;
    // A false return means the look-up failed; success with an empty productId means that no
    // product is made of the part. The first is a 500, the second a 409 that tells the user what
    // to do.
    if (!CDBAccess_ProductInventory::ProductsMadeOfPart(db, partId, productId, error))
        return failed(QStringLiteral("looking up the product of part %1 failed: %2").arg(partId, error));
    if (productId.isEmpty()) {
        status = 409;
        return QStringLiteral(
                   "%1 is not a product yet, so what is built cannot go into stock as one. Make it a product "
                   "first - Make It a Product on the part's inventory - or leave the box unticked.")
            .arg(part.Name);
    }
    CDBRecord_ProductVariant variant;
    switch (CDBAccess_ProductVariants::FindByText(db, productId, record.Variant, variant, error)) {
    // Leaving the variant empty is allowed for a product, so no text passes just as a match does.
    case VariantLookup::NoText:
    case VariantLookup::Found:
        return QString();
    case VariantLookup::NotClear:
        status = 409;
        // The text the look-up wrote goes to the user as it is, unlike the failure below, where it
        // only reaches the log.
        return error;
    default:
        return failed(QStringLiteral("looking for a variant of product %1 failed: %2").arg(productId, error));
    }
}

QString afterAssemblyTemplateWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                                   int &)
{
    // Done on an add only: a change keeps the stored part, so there is nothing new to hand on. It
    // comes before the early returns below, which would otherwise skip it.
    if (adding)
        HandRequirementsOn(db, record.ID, record.PartID);
    QString error;
    CDBRecord_AssemblyTemplate stored;
    if (record.IntoProductStock) {
        QString productId;
        // The row is read back so that the product follows the part actually stored, and so that
        // the update below writes the stored values of the other fields instead of those that were
        // sent.
        if (CDBAccess_AssemblyTemplates::Get(db, record.ID, stored, error) != DBResult::Done
            || !CDBAccess_ProductInventory::ProductsMadeOfPart(db, stored.PartID, productId, error))
            return QString();
        CDBRecord_ProductVariant variant;
        // With no text or no match the variant is reset to a blank record, which also takes away
        // an ID and a text stored earlier.
        if (CDBAccess_ProductVariants::FindByText(db, productId, record.Variant, variant, error)
            != VariantLookup::Found)
            variant = CDBRecord_ProductVariant();
        // Skips the second write when product, variant ID and variant text already agree with what
        // is stored.
        if (stored.ProductID == productId && stored.VariantID == variant.id && stored.Variant == variant.attributes)
            return QString();
        stored.ProductID = productId;
        stored.VariantID = variant.id;
        stored.Variant = variant.attributes;
        if (CDBAccess_AssemblyTemplates::Update(db, stored, error) != DBResult::Done)
            qCWarning(lcProductionRules).noquote()
                << QStringLiteral("writing the product of template %1 failed: %2").arg(record.ID, error);
        return QString();
    }
    // A new template needs no clearing, since checkAssemblyTemplateWrite refuses a variant without
    // the product box. On a change, a variant may remain from when the box was ticked; if both
    // fields are empty already, nothing is written.
    if (adding || CDBAccess_AssemblyTemplates::Get(db, record.ID, stored, error) != DBResult::Done
        || (stored.VariantID.isEmpty() && stored.Variant.isEmpty()))
        return QString();
    stored.VariantID = QStringLiteral("");
    stored.Variant = QStringLiteral("");
    if (CDBAccess_AssemblyTemplates::Update(db, stored, error) != DBResult::Done)
        qCWarning(lcProductionRules).noquote()
            << QStringLiteral("clearing the variant of template %1 failed: %2").arg(record.ID, error);
    return QString();
}
