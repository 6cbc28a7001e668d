/*
 * Turns a finished estimate into JSON and a summary sentence, and holds the arithmetic shared with
 * the code that builds it: ordering the options, counting the pieces of a build and splitting a
 * cost among the parts it makes. SummaryText speaks about the first option only, so
 * SortMachineOptions must have run on the list before. PiecesPerBuild reads the made parts and
 * leaves the counting to PiecesOfMadeParts, which callers that hold the parts already use
 * directly. Apart from that one read, everything here works on values in memory.
 */
#include "server/machines/estimate.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/machines/machinetexts.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The per-piece text of the summary: the option's low cost per piece, or each made part's
// when a build makes more than one part.
QString PerPieceText(const CMachineOption &option)
{
    return option.perPart.size() < 2 ? option.perPieceLow : JoinWithAnd(option.perPart);
}

} // namespace

QJsonObject CPartShare::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("partId"), partId},
        {QStringLiteral("partName"), partName},
        {QStringLiteral("pieces"), pieces},
        {QStringLiteral("perPieceLow"), perPieceLow},
        {QStringLiteral("perPieceHigh"), perPieceHigh},
    };
}

QJsonObject COptionWaste::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("wasteType"), wasteType}, {QStringLiteral("unit"), unit},
        {QStringLiteral("quantity"), quantity},   {QStringLiteral("material"), material},
        {QStringLiteral("cost"), cost},
    };
}

QJsonObject CMachineOption::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("machineModel"), machineModel},
        {QStringLiteral("machines"), machines},
        {QStringLiteral("fitting"), fitting},
        {QStringLiteral("setupHours"), setupHours},
        {QStringLiteral("runHours"), runHours},
        {QStringLiteral("teardownHours"), teardownHours},
        {QStringLiteral("hours"), hours},
        {QStringLiteral("rateLow"), rateLow},
        {QStringLiteral("rateHigh"), rateHigh},
        {QStringLiteral("machineCostLow"), machineCostLow},
        {QStringLiteral("machineCostHigh"), machineCostHigh},
        {QStringLiteral("wasteCost"), wasteCost},
        {QStringLiteral("partsCost"), partsCost},
        {QStringLiteral("totalLow"), totalLow},
        {QStringLiteral("totalHigh"), totalHigh},
        {QStringLiteral("perPieceLow"), perPieceLow},
        {QStringLiteral("perPieceHigh"), perPieceHigh},
        {QStringLiteral("perPart"), JsonArrayOf(perPart)},
        {QStringLiteral("machineId"), machineId},
        {QStringLiteral("machineName"), machineName},
        {QStringLiteral("complete"), complete},
        {QStringLiteral("note"), note},
        {QStringLiteral("waste"), JsonArrayOf(waste)},
    };
}

// The outcome of the parse decides, so a text that does not read answers 0 whatever the parse left
// in cents.
qint64 CMachineOption::TotalLowCents(const CMachineOption &option)
{
    qint64 cents = 0;
    return ParseCents(option.totalLow, cents) ? cents : 0;
}

QJsonObject CMachineOptions::ToJson() const
{
    // Up to 1000000 pieces a build times 9999 builds: past the 32-bit range.
    const qint64 pieces = qint64(piecesPerBuild) * quantity;
    return QJsonObject{
        {QStringLiteral("templateName"), templateName},
        {QStringLiteral("partName"), partName},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("piecesPerBuild"), piecesPerBuild},
        {QStringLiteral("pieces"), pieces},
        {QStringLiteral("partsCost"), partsCost},
        {QStringLiteral("partsComplete"), partsComplete},
        {QStringLiteral("requires"), QJsonArray::fromStringList(requirements)},
        {QStringLiteral("summary"), SummaryText()},
        {QStringLiteral("options"), JsonArrayOf(options)},
    };
}

// Picks the wording by three things: whether a build makes one piece or more, whether there is one
// build or more, and whether there is more than one model to be the cheapest of.
QString CMachineOptions::SummaryText() const
{
    const qsizetype w = options.size();
    if (w == 0)
        return QStringLiteral("No machine model is put down for this template yet.");
    const QString models = CountText(w, QStringLiteral("machine model"), QStringLiteral("machine models"));
    // Fitting options are sorted to the front, so a first option without a fitting machine means
    // that none of them has one.
    const CMachineOption &s = options.first();
    if (s.fitting == 0)
        return QStringLiteral("%1, none of which can make it as things are.").arg(models);

    const int n = quantity;
    const int p = piecesPerBuild;
    QString sentence;
    // Here a build makes one piece, so the number of builds can be called pieces and no count of
    // builds is needed.
    if (p < 2 && n < 2) {
        sentence = w > 1 ? QStringLiteral("%1: %2 is the cheapest at about %3 and takes %4 h")
                         : QStringLiteral("%1: one build on %2 costs about %3 and takes %4 h");
        sentence = sentence.arg(models, s.machineModel, s.totalLow, s.hours);
    } else if (p < 2) {
        // The placeholders are numbered by argument and not by their place in the sentence. arg()
        // gives its texts to the numbers in rising order, so both wordings must use each of %1 to
        // %6; leaving one out would shift the texts after it.
        sentence = w > 1
                       ? QStringLiteral("%1: for %5 pieces %2 is the cheapest at about %3 (%6 a piece) and takes %4 h")
                       : QStringLiteral("%1: %5 pieces on %2 cost about %3 (%6 a piece) and take %4 h");
        sentence = sentence.arg(models, s.machineModel, s.totalLow, s.hours, QString::number(n), s.perPieceLow);
    } else {
        // Builds and pieces differ here and both are named: 4 pieces a build and 3 builds are 12
        // pieces. The product is formed in 64 bits because 1000000 times 9999 does not fit an int.
        const QString pieces = PiecesText(qint64(p) * n);
        const QString buildsText = n == 1 ? QStringLiteral("one build (%1)").arg(pieces)
                                          : QStringLiteral("%1 builds (%2)").arg(QString::number(n), pieces);
        if (w == 1) {
            // With a single model the builds are the subject of the sentence, so the two verbs %7
            // and %8 must agree with n. In the other branch the model is the subject and the verbs
            // stay singular.
            sentence = QStringLiteral("%1: %5 on %2 %7 about %3 (%6 a piece) and %8 %4 h")
                           .arg(models, s.machineModel, s.totalLow, s.hours, buildsText, PerPieceText(s),
                                n == 1 ? QStringLiteral("costs") : QStringLiteral("cost"),
                                n == 1 ? QStringLiteral("takes") : QStringLiteral("take"));
        } else {
            sentence = QStringLiteral("%1: for %5 %2 is the cheapest at about %3 (%6 a piece) and takes %4 h")
                           .arg(models, s.machineModel, s.totalLow, s.hours, buildsText, PerPieceText(s));
        }
    }
    // Added before the full stop, and for each wording above, since any of them may quote a total
    // that lacks a cost.
    if (!s.complete)
        sentence += QStringLiteral(" (as far as the costs are known)");
    return sentence + QLatin1Char('.');
}

QString JoinWithAnd(const QList<CPartShare> &shares)
{
    QStringList items;
    for (const CPartShare &share : shares) {
        items.append(QStringLiteral("%1 %2").arg(share.partName, share.perPieceLow.isEmpty()
                                                                     ? QStringLiteral("not known")
                                                                     : share.perPieceLow));
    }
    // value(0) answers the only item, or an empty text for an empty list, so takeLast() below
    // always has something to take. Three shares give "a 1.20, b 0.40 and c not known".
    if (items.size() < 2)
        return items.value(0);
    const QString last = items.takeLast();
    return QStringLiteral("%1 and %2").arg(items.join(QStringLiteral(", ")), last);
}

void SortMachineOptions(QList<CMachineOption> &options)
{
    std::stable_sort(options.begin(), options.end(), [](const CMachineOption &a, const CMachineOption &b) {
        const bool aFits = a.fitting > 0;
        const bool bFits = b.fitting > 0;
        // Fit comes before cost because an option without a fitting machine has no machine time in
        // its total and would look cheaper than it is.
        if (aFits != bFits)
            return aFits;
        const qint64 aCents = CMachineOption::TotalLowCents(a);
        const qint64 bCents = CMachineOption::TotalLowCents(b);
        if (aCents != bCents)
            return aCents < bCents;
        // Options that are equal in this too keep the order they came in, as the sort is stable.
        return a.machineModel.compare(b.machineModel, Qt::CaseInsensitive) < 0;
    });
}

int PiecesOfMadeParts(const QList<CDBMadePart> &made)
{
    qint64 sum = 0;
    for (const CDBMadePart &part : made) {
        // A quantity below 1 counts as one piece, so quantities 4 and 0 give 5. Returning as soon
        // as the cap is reached also keeps the sum far from overflowing, however long the list is.
        sum += qMax(part.quantity, 1);
        if (sum >= MaxEstimatedPieces)
            return MaxEstimatedPieces;
    }
    // An empty list sums to 0 and is answered as 1, so the result can always be used as a divisor.
    return sum < 2 ? 1 : int(sum);
}

int PiecesPerBuild(IDatabaseConnection &db, const QString &templateId)
{
    QList<CDBMadePart> made;
    // The error text is dropped here: a failed read cannot be told from a build of one piece. A
    // caller that has to report the failure must read the made parts itself.
    QString error;
    if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, made, error))
        return 1;
    return PiecesOfMadeParts(made);
}

// A part's cost per piece is total * weight / (sum of weights * its pieces), divided once so that
// it is rounded once. Take n = 2, a total of 1200 cents, weights 3 and 1, quantities 4 and 1: the
// first part makes 8 pieces, 3600 / 32 = 112.5, so 1.13; the second makes 2, 1200 / 8 = 150, so
// 1.50.
QList<CPartShare> SharePerMadePart(const QList<CDBMadePart> &madeParts, int n, qint64 totalLow, qint64 totalHigh)
{
    bool byMaterial = false;
    // byMaterial is only there to take the second answer of the call; the split needs nothing but
    // the weights.
    const QList<qint64> weights = MadePartCostWeights(madeParts, byMaterial);
    qint64 sum = 0;
    bool sumFits = true;
    for (const qint64 weight : weights)
        sumFits = sumFits && !__builtin_add_overflow(sum, weight, &sum);
    QList<CPartShare> shares;
    shares.reserve(madeParts.size());
    for (qsizetype i = 0; i < madeParts.size(); ++i) {
        const CDBMadePart &part = madeParts.at(i);
        CPartShare share;
        share.partId = part.partId;
        share.partName = NameOrId(part.partName, part.partId);
        const qint64 g = qint64(n) * part.quantity;
        // The bound applies to the count that is shown. The cost below is divided by the unbounded
        // g, so capping the display does not change the price.
        share.pieces = int(qBound<qint64>(0, g, MaxSharePieces));
        // value() answers 0 when there are fewer weights than parts, where at() would reach past
        // the end.
        const qint64 weight = weights.value(i);
        qint64 h = 0;
        qint64 lowPart = 0;
        qint64 highPart = 0;
        qint64 lowEach = 0;
        qint64 highEach = 0;
        // Both or neither: a figure that would pass 64 bits leaves the part without them.
        if (sumFits && sum > 0 && g > 0 && weight >= 0 && totalLow >= 0 && totalHigh >= 0
            && !__builtin_mul_overflow(g, sum, &h) && !__builtin_mul_overflow(totalLow, weight, &lowPart)
            && !__builtin_mul_overflow(totalHigh, weight, &highPart) && DivideHalfUp(lowPart, h, lowEach)
            && DivideHalfUp(highPart, h, highEach)) {
            // Reached only when both totals are known, so a total of -1 from the caller leaves
            // both texts empty. The part is still appended below with its name and pieces, and the
            // result has one entry for each made part.
            share.perPieceLow = FormatCents(lowEach);
            share.perPieceHigh = FormatCents(highEach);
        }
        shares.append(share);
    }
    return shares;
}
