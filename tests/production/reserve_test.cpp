// Part lots in reserve order, the automatic pick and lots chosen by hand, reserving and
// releasing assemblies and jobs at the data layer on each backend, and a randomised run that
// keeps every lot's reserved quantity equal to the sum of its reservations.

#include "framerows.h"
#include "reservedcheck.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/settingsstore.h"
#include "server/production/assembly.h"
#include "server/production/build.h"
#include "server/production/costviews.h"
#include "server/production/job.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Builds the line that the pick tests ask for, always of part P. The amount stays text, as the
// pick parses it itself, and the split flag decides whether several lots may share the need. The
// unit matters only for the wording of a refusal.
CDBAssemblyPartLine Need(const char *needed, bool split, const char *unit = "m")
{
    CDBAssemblyPartLine line;
    line.partId = QStringLiteral("P");
    line.needed = QLatin1String(needed);
    line.unit = QLatin1String(unit);
    line.splitLots = split;
    return line;
}

// Builds a part's lots from their free amounts, oldest first, since the pick takes the list's
// order as the order of age. Ids count up from L1 in that order, so Lots({"4", "0"}) gives L1 with
// 4 and L2 with 0.
CDBPartLots Lots(std::initializer_list<const char *> free)
{
    CDBPartLots lots;
    int n = 0;
    for (const char *quantity : free) {
        CDBRecord_PartInventory lot;
        lot.InventoryID = QStringLiteral("L%1").arg(++n);
        lot.Quantity = QLatin1String(quantity);
        qint64 value = 0;
        // Amounts are summed as whole thousandths, so "4" adds 4000 and "0.25" adds 250. The
        // result of the parse is not looked at, so the literals given must be plain decimals of at
        // most three places.
        ParseFixedDecimal(lot.Quantity, 3, value);
        // The total has to be kept in step with the lots by hand, because the refusal for a line
        // that may be split quotes it ("8 needed, 7 free").
        lots.freeTotal += value;
        lots.lots.append(lot);
    }
    return lots;
}

// A reserve's body: each element of "lots" in order, a value that is no text (or an element
// that is no object) read as empty, anything but a list choosing nothing.
TEST(LotPick, TheReserveBodyReadsEachChoiceAsTexts)
{
    // The spaces in " 2 " must survive: reading the body only copies texts, and trimming is left
    // to the reserve. A bad element still yields an empty choice instead of being dropped, so the
    // last case gives four choices for four elements, and a good quantity is kept beside a bad id.
    const struct
    {
        const char *body;
        QList<CDBChosenLot> chosen;
    } cases[] = {
        {R"({})", {}},
        {R"({"lots": {"inventoryId": "B-1", "quantity": "2"}})", {}},
        {R"({"lots": "B-1"})", {}},
        {R"({"lots": [{"inventoryId": "B-1", "quantity": " 2 "}, {"inventoryId": "T-a"}]})",
         {{"B-1", " 2 "}, {"T-a", ""}}},
        {R"({"lots": [7, null, {"inventoryId": 5, "quantity": 2}, {"inventoryId": ["B-1"], "quantity": "1"}]})",
         {{"", ""}, {"", ""}, {"", ""}, {"", "1"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChosenLotsFromJson(QJsonDocument::fromJson(c.body).object()), c.chosen) << c.body;
}

// Checks PickOldestFirst without a database: the amounts picked are in thousandths, keyed by lot
// id, and the message is set only when the pick fails.
TEST(LotPick, OldestFirstSplitOrFromOneLot)
{
    struct Row
    {
        CDBPartLots lots;
        CDBAssemblyPartLine line;
        bool picked;
        QHash<QString, qint64> pick;
        QString message;
    };
    // Splitting 10 over 4, 0 and 7 takes all of L1, passes over the empty L2 and takes the
    // remaining 6 from L3. Without splitting, a need of 5 skips the older lot of 3 and takes the
    // first lot that holds it all, L2. A need of zero still succeeds, with the first lot named at
    // 0. The unit "each" is left out of the message, while "m" is shown.
    const Row rows[] = {
        {Lots({"4", "0", "7"}), Need("10", true), true, {{"L1", 4000}, {"L3", 6000}}, {}},
        {Lots({"3", "6", "9"}), Need("5", false), true, {{"L2", 5000}}, {}},
        {Lots({"3", "4"}), Need("5", false), false, {}, "5 m needed from one lot, and no lot has more than 4 m free"},
        {Lots({"3", "4"}), Need("8", true, "each"), false, {}, "8 needed, 7 free"},
        {Lots({"3", "4"}), Need("0", false), true, {{"L1", 0}}, {}},
        {Lots({"0.5", "0.25"}), Need("0.75", true, ""), true, {{"L1", 500}, {"L2", 250}}, {}},
    };
    for (const Row &row : rows) {
        // The pick starts with an entry that belongs to no lot, so a row passes only if the call
        // clears the map first, also when it fails and an empty map is expected.
        QHash<QString, qint64> pick{{"stale", 1}};
        QString message;
        EXPECT_EQ(row.lots.PickOldestFirst(row.line, pick, message), row.picked) << row.line.needed.toStdString();
        EXPECT_EQ(pick, row.pick) << row.line.needed.toStdString();
        EXPECT_EQ(message, row.message);
    }
}

// Fixture of the database tests: stock of two parts with opposite rules, and assembly A1 of three
// builds in job J1. One build needs 0.5 of TUBE, which may be split across lots, and 2 of BOLT,
// which is counted in whole units and must come from one lot. A1 therefore needs 1.5 and 6.
class Reserving : public FrameRowsTest
{
protected:
    Reserving() : FrameRowsTest("") { }

    void SetUp() override
    {
        // The base has to run first, as it provides the connection that the rows below are written
        // through. A skip or fatal failure inside it only leaves the base's own function, so this
        // one has to check for both and return before it touches the database.
        FrameRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Same age for T-b and T-a: their locations decide.
        lot("T-c", "TUBE", "z", "1", "2024-01-03");
        // T-b is inserted before T-a and sorts after it by id, so an order that puts T-b first
        // can't be explained by the ids.
        lot("T-b", "TUBE", "B shelf", "1", "2024-01-02");
        lot("T-a", "TUBE", "c shelf", "1", "2024-01-02");
        // The oldest bolt lot holds only 3, too few for A1's 6 but enough for an assembly of one
        // build, which needs 2. The expected lots in the tests below depend on this, so changing
        // the amount changes them.
        lot("B-1", "BOLT", "bin", "3", "2024-01-01");
        lot("B-2", "BOLT", "bin 2", "10", "2024-01-05");
        seedRows().job("J1", "Week");
        assembly("A1", "3", "J1");
    }

    // Adds one lot with a unit cost of 2.50, the same for both parts. The cost figures in the
    // tests rest on that price: 1.5 of tube is 3.75 and 6 bolts are 15.00.
    void lot(const char *id, const char *part, const char *location, const char *quantity, const char *date)
    {
        testsupport::insertPartLots(*db, {{id, part, quantity, "2.50", date, location}});
    }

    // "lot:quantity" of every reservation of the assembly, by lot.
    QStringList reservations(const char *assemblyId)
    {
        // The owner is matched by table and id together, since the reservation rows name both.
        // Sorting by lot makes the result independent of the order in which the lots were
        // reserved.
        const CDBQueryResult rows = db->Exec(QStringLiteral("SELECT InventoryID, Quantity FROM VL_StockReservations "
                                                            "WHERE OwnerTable = 'assemblies' AND OwnerID = ? ORDER BY "
                                                            "InventoryID"),
                                             {QLatin1String(assemblyId)});
        QStringList lines;
        for (const QVariantList &row : rows.Rows)
            lines.append(row[0].toString() + QLatin1Char(':') + row[1].toString());
        return lines;
    }

    // Reads the stored status straight from the table, so the tests see what was written and not
    // what a data layer call reports.
    QString status(const char *assemblyId)
    {
        return value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = ?"), {QLatin1String(assemblyId)});
    }

    // Every lot's Reserved equals the sum of its reservations.
    void expectLotsAgree() { ExpectLotsAgree(*db); }
};

// Follows A1 through the whole cycle: the lots in order, the suggested choice, the reservation,
// the refused repeats and the release. After each change the lots are compared with their
// reservations.
TEST_P(Reserving, OldestLotFirstAndReleaseGivesItAllBack)
{
    QString error;
    CDBPartLots lots;
    ASSERT_TRUE(CDBAccess_Assemblies::GetPartLots(*db, QStringLiteral("TUBE"), lots, error)) << error.toStdString();
    QStringList order;
    for (const CDBRecord_PartInventory &lot : lots.lots)
        order.append(lot.InventoryID);
    EXPECT_EQ(order, QStringList({"T-b", "T-a", "T-c"}));
    // The free total is in thousandths and the value in cents: three lots of 1 make 3000, and at
    // 2.50 each they are worth 750.
    EXPECT_EQ(lots.freeTotal, 3000);
    EXPECT_EQ(lots.costedValue, 750);

    QList<CDBLotChoice> choices;
    ASSERT_EQ(CDBAccess_Assemblies::ListLotChoices(*db, QStringLiteral("A1"), choices, error), CheckedWrite::Done);
    ASSERT_EQ(choices.size(), 2);
    // The bolts come first in the list and the tube second. Its need of 1.5 is met by all of T-b
    // and half of T-a, and T-c is still listed with a suggestion of 0, so that it can be chosen
    // instead.
    const QJsonObject tube = LotChoicesToJson(choices.at(1));
    EXPECT_EQ(tube.value("needed").toString(), QStringLiteral("1.5"));
    QStringList suggested;
    for (const QJsonValue &lot : tube.value("lots").toArray())
        suggested.append(lot.toObject().value("inventoryId").toString() + QLatin1Char('=')
                         + lot.toObject().value("suggested").toString());
    EXPECT_EQ(suggested, QStringList({"T-b=1", "T-a=0.5", "T-c=0"}));

    // Six bolts from one lot: the second, as the first has only three.
    ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A1"), QStringLiteral(" ann "), Added, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(reservations("A1"), QStringList({"B-2:6", "T-a:0.5", "T-b:1"}));
    EXPECT_EQ(status("A1"), QStringLiteral("Reserved"));
    // The reservation's reason is made from the assembly's name, and the user passed as " ann " is
    // stored without the spaces.
    EXPECT_EQ(value(QStringLiteral("SELECT Reason || '|' || UserName FROM VL_StockReservations WHERE InventoryID = "
                                   "'B-2'")),
              QStringLiteral("Assembly Frame A1|ann"));
    expectLotsAgree();
    // Once the parts are reserved, neither the choices nor a second reserve is allowed, so an
    // assembly can't hold its parts twice.
    EXPECT_EQ(CDBAccess_Assemblies::ListLotChoices(*db, QStringLiteral("A1"), choices, error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The assembly's parts are reserved already."));
    EXPECT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A1"), QString(), Added, error), CheckedWrite::Refused);

    // Releasing removes the reservation rows, returns the lots' reserved amounts and sets the
    // status back to Planned. A second release finds nothing to give back and is refused, whereas
    // an id that doesn't exist is reported as NotFound.
    ASSERT_EQ(CDBAccess_Assemblies::Release(*db, QStringLiteral("A1"), error), CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(reservations("A1"), QStringList());
    EXPECT_EQ(status("A1"), QStringLiteral("Planned"));
    expectLotsAgree();
    EXPECT_EQ(CDBAccess_Assemblies::Release(*db, QStringLiteral("A1"), error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The assembly has nothing reserved."));
    EXPECT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("none"), QString(), Added, error),
              CheckedWrite::NotFound);
}

// The refusals run one after another on the same assembly, and the single success comes last,
// because it leaves A1 reserved and any later row would be refused for that reason. The alias Lots
// hides the helper function of the same name inside this test.
TEST_P(Reserving, LotsChosenByHandAndTheirRefusals)
{
    using Lots = QList<CDBChosenLot>;
    struct Row
    {
        Lots chosen;
        int result;
        QString message;
    };
    // Two entries for B-1 are added up before they are checked, so 2 and 3 ask for 5 of the 3
    // free. Taking 3 and 3 reaches the right total of 6 but splits a part that must not be split,
    // and 5 from one lot falls short of it. The last row chooses only tube, 1 and 0.5 with spaces
    // around it, and leaves the bolts to the automatic pick.
    const Row rows[] = {
        {{{"T-b", "abc"}}, CheckedWrite::Refused, "\"abc\" is not an amount to take from a lot."},
        {{{"nowhere", "1"}},
         CheckedWrite::Refused,
         "One of the lots chosen is not stock of a part this assembly needs, or is not there any more."},
        {{{"B-1", "2"}, {"B-1", "3"}},
         CheckedWrite::Refused,
         "Only 3 is free in the lot at bin; 5 cannot be taken from it."},
        {{{"B-2", "5.5"}, {"nowhere", "0"}},
         CheckedWrite::Refused,
         "Bolt is counted in whole units: take a whole number from each lot."},
        {{{"B-1", "3"}, {"B-2", "3"}},
         CheckedWrite::Refused,
         "Bolt is not to be split across lots: take all of it from one lot."},
        {{{"B-2", "5"}}, CheckedWrite::Refused, "Bolt: 6 needed, 5 chosen. Choose exactly what the assembly needs."},
        {{{"T-c", "1"}, {"T-a", " 0.5 "}}, CheckedWrite::Done, {}},
    };
    for (const Row &row : rows) {
        QString error;
        EXPECT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A1"), QString(), Added, error, row.chosen),
                  row.result)
            << error.toStdString();
        // Rows with a message are the refused ones. Each must leave A1 without reservations,
        // otherwise the next row would start from less free stock and fail for the wrong reason.
        if (!row.message.isEmpty()) {
            EXPECT_EQ(error, row.message);
            EXPECT_EQ(reservations("A1"), QStringList()); // a refusal reserves nothing
        }
    }
    // Parts without a choice are picked oldest first in the same step.
    EXPECT_EQ(reservations("A1"), QStringList({"B-2:6", "T-a:0.5", "T-c:1"}));
    expectLotsAgree();

    // With choosing switched off, a choice is refused before the assembly is looked at.
    QString error;
    // The setting is changed only after the rows above, as all of them need choosing by hand to be
    // allowed.
    ASSERT_EQ(WriteSetting(*db, QStringLiteral("AssemblyCosting"), QStringLiteral(R"({"chooseLots":false})"), Added,
                           error),
              SettingResult::Stored);
    // The id "none" would give NotFound if the assembly were looked up first, so the expected
    // Refused proves the order of the two checks.
    EXPECT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("none"), QString(), Added, error, {{"T-b", "1"}}),
              CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("Choosing the lots by hand is switched off: the parts are picked for the assembly, "
                                    "the oldest lot first."));
}

// A job reserves its assemblies one after the other, each from what the earlier ones left, and
// undoes all of them if one fails. Releasing is less strict: it gives back the reserved assemblies
// and passes over the rest.
TEST_P(Reserving, ShortStockReservesNothingAndAJobIsAllOrNothing)
{
    assembly("A2", "3", "J1");
    QString error;
    // A1 takes 6 bolts and 1.5 m of tube; A2 would need 6 more bolts from one lot and 1.5 m
    // of tube, of which 1.5 m are left: the bolts are short.
    EXPECT_EQ(CDBAccess_Jobs::Reserve(*db, QStringLiteral("J1"), QString(), Added, error), CheckedWrite::Refused);
    // A1 has by then taken 6 of the 10 in B-2, so the most left in one lot is 4, against 3 in B-1.
    // The message carries the name of the assembly that failed and is closed by the job's own
    // sentence.
    EXPECT_EQ(error,
              QStringLiteral("Frame A2: Not everything is in stock, so nothing was reserved. Bolt: 6 needed from "
                             "one lot, and no lot has more than 4 free. Nothing was reserved for the job."));
    // A1 could be reserved by itself, so its empty list and Planned status show that its part of
    // the work was rolled back too.
    EXPECT_EQ(reservations("A1"), QStringList());
    EXPECT_EQ(status("A1"), QStringLiteral("Planned"));
    expectLotsAgree();

    // Six bolts in one new lot are all that A2 was short of. The extra tube isn't touched: A1
    // takes T-b and half of T-a, and A2 the other half and T-c, which come before the younger T-d.
    lot("B-3", "BOLT", "bin 3", "6", "2024-01-06");
    lot("T-d", "TUBE", "", "0.5", "2024-01-07");
    ASSERT_EQ(CDBAccess_Jobs::Reserve(*db, QStringLiteral("J1"), QString(), Added, error), CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(status("A2"), QStringLiteral("Reserved"));
    EXPECT_EQ(reservations("A2"), QStringList({"B-3:6", "T-a:0.5", "T-c:1"}));
    EXPECT_EQ(CDBAccess_Jobs::Reserve(*db, QStringLiteral("J1"), QString(), Added, error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("There is nothing to reserve: no assembly of the job is planned."));
    EXPECT_EQ(CDBAccess_Jobs::Reserve(*db, QStringLiteral("J-empty"), QString(), Added, error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The job has no assemblies. Put assemblies into it first: an assembly's Job field "
                                    "says which job it is in."));

    // Only the status is set here, without a real build, so that the job holds one reserved and
    // one built assembly. The release must return A1 to Planned and leave A2 as Built.
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A2'"));
    ASSERT_EQ(CDBAccess_Jobs::Release(*db, QStringLiteral("J1"), error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(status("A1"), QStringLiteral("Planned"));
    EXPECT_EQ(status("A2"), QStringLiteral("Built"));
    EXPECT_EQ(CDBAccess_Jobs::Release(*db, QStringLiteral("J1"), error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("There is nothing to release: no assembly of the job has parts reserved."));
    // Releasing the built assembly directly is refused with its own reason, while the job's
    // release skips it without a word.
    EXPECT_EQ(CDBAccess_Assemblies::Release(*db, QStringLiteral("A2"), error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The assembly is built: what it used cannot be given back."));

    // Deleting the tube takes the unbuilt assemblies that need it, the template and the
    // reservations of its lots; the built one stays.
    ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A1"), QString(), Added, error), CheckedWrite::Done)
        << error.toStdString();
    // The first callback only reports success, so no part row is deleted by it. What the checks
    // below see is the work of DeleteForPart and of the dependants function passed to it.
    ASSERT_TRUE(CDBAccess_Assemblies::DeleteForPart(
        *db, QStringLiteral("TUBE"), [](IDatabaseConnection &, const QString &, QString &) { return true; },
        &CDBAccess_Assemblies::DeleteDependantsOfMany, error))
        << error.toStdString();
    // The one assembly left is A2, which is built. A1 is gone, and the 6 bolts it had reserved in
    // B-2 are free again although the deleted part was the tube.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateParts WHERE PartID = 'TUBE'")),
              QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Reserved FROM VL_PartInventory WHERE InventoryID = 'B-2'")),
              QStringLiteral("0"));
}

// Covers the switch of a line to another part and back. A substitute must be named by the template
// for that very part, must exist, must suit the amount needed, and can be set only while the
// assembly is planned.
TEST_P(Reserving, ALineTakesASubstituteTheTemplateNamesAndGoesBack)
{
    // Each part serves one case: ALU can replace the tube, ROD is counted in whole units and can't
    // supply 1.5, and PIN has no name, so messages and options fall back to its id.
    run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, WholeUnits) VALUES "
                       "('ALU', 'Alu tube', '', '', ?, 0), ('ROD', 'Rod', '', '', ?, 1), ('PIN', '', '', '', ?, 0)"),
        {Added, Added, Added});
    // PIN is a substitute for the bolt only, which makes it a wrong choice for the tube. GONE is
    // named by the template but has no part row.
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                       "DateAdded) VALUES ('S1', 'T1', 'TUBE', 'ALU', '', ''), ('S2', 'T1', 'TUBE', 'ROD', '', ''), "
                       "('S3', 'T1', 'BOLT', 'PIN', '', ''), ('S4', 'T1', 'TUBE', 'GONE', '', '')"));
    lot("A-1", "ALU", "rack", "2.5", "2024-01-01");
    // Gives a line as "part<part it stands in for quantity", with nothing after the "<" when the
    // line has the template's own part.
    const auto line = [this](const char *partId) {
        return value(QStringLiteral("SELECT PartID || '<' || SubstitutesFor || ' ' || Quantity FROM VL_AssemblyParts "
                                    "WHERE AssemblyID = 'A1' AND PartID = ?"),
                     {QLatin1String(partId)});
    };
    QString error;
    struct Row
    {
        const char *partId;
        const char *substituteId;
        int result;
        QString message;
    };
    // The order matters: the first four rows must leave the TUBE line alone so that the fifth can
    // switch it, with the spaces around the id ignored. From then on the line is found under ALU,
    // and choosing the part it already has succeeds without changing anything.
    const Row rows[] = {
        {"NOPE", "ALU", CheckedWrite::Refused, "The assembly does not need a part NOPE."},
        {"TUBE", "PIN", CheckedWrite::Refused,
         "PIN is not put down as a substitute for Tube: add it to the template's Substitutes first."},
        {"TUBE", "ROD", CheckedWrite::Refused,
         "Rod is counted in whole units, and the assembly needs 1.5 of Tube: it cannot stand in for it."},
        {"TUBE", "GONE", CheckedWrite::Refused, "There is no part GONE."},
        {"TUBE", " ALU ", CheckedWrite::Done, {}},
        {"ALU", "ALU", CheckedWrite::Done, {}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(CDBAccess_Assemblies::Substitute(*db, QStringLiteral("A1"), QLatin1String(row.partId),
                                                   QLatin1String(row.substituteId), error),
                  row.result)
            << row.partId << " " << row.substituteId;
        if (!row.message.isEmpty()) {
            EXPECT_EQ(error, row.message);
        }
    }
    EXPECT_EQ(line("ALU"), QStringLiteral("ALU<TUBE 1.5"));

    // The options: the template part first, flagged; the line's own part and a part gone left out.
    CDBRecord_Assembly assembly;
    ASSERT_EQ(CDBAccess_Assemblies::Get(*db, QStringLiteral("A1"), assembly, error), DBResult::Done);
    CDBCostSummary summary;
    // The lines are read first because AddSubstitutions works on a summary that already holds
    // them, adding to each the parts it could be switched to.
    ASSERT_TRUE(CDBAccess_Assemblies::ListPartLines(*db, "VL_AssemblyParts", "AssemblyID", true, QStringLiteral("A1"),
                                                    summary.lines, error));
    ASSERT_TRUE(CDBAccess_Assemblies::AddSubstitutions(*db, assembly, summary, error)) << error.toStdString();
    QStringList options;
    for (const CDBAssemblyPartLine &one : std::as_const(summary.lines)) {
        QStringList offered;
        for (const CDBSubstituteOption &option : one.substitutes)
            offered.append(QStringLiteral("%1 %2%3").arg(option.partName, option.free,
                                                         option.original ? QStringLiteral(" (original)") : QString()));
        options.append(one.partId + QLatin1Char('<') + one.substitutesForName + QLatin1String(": ")
                       + offered.join(QStringLiteral(", ")));
    }
    // Tube shows 3 free from its three lots of 1. Rod is offered with 0 free, even though a switch
    // to it was refused above for this amount: the list follows the template, and the amount is
    // checked at the switch. The bolt line has its own part, so no original is shown.
    EXPECT_EQ(options, QStringList({"ALU<Tube: Tube 3 (original), Rod 0", "BOLT<: PIN 0"}));

    // Back to the template part; a reserved assembly is not switched.
    ASSERT_EQ(CDBAccess_Assemblies::Substitute(*db, QStringLiteral("A1"), QStringLiteral("ALU"), QStringLiteral(" "),
                                               error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(line("TUBE"), QStringLiteral("TUBE< 1.5"));
    // Only the status is changed and no reservation exists, so the refusal that follows goes by
    // the status alone.
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Reserved' WHERE ID = 'A1'"));
    EXPECT_EQ(CDBAccess_Assemblies::Substitute(*db, QStringLiteral("A1"), QStringLiteral("TUBE"), QStringLiteral("ALU"),
                                               error),
              CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral(
                         "Parts are substituted while an assembly is planned: release what it has reserved first."));
    EXPECT_EQ(CDBAccess_Assemblies::Substitute(*db, QStringLiteral("none"), QStringLiteral("TUBE"), QString(), error),
              CheckedWrite::NotFound);
}

// Checks how the costs written on a job are divided among its assemblies by their number of
// builds. Of the four builds in J1, A1 has three and A2 one, and each assembly's own entries are
// added in full.
TEST_P(Reserving, MachineAndWasteCostsWithTheShareOfTheJob)
{
    // A1 (3 builds) and A2 (1 build) in job J1; the job's machine time costs 10.00, its waste 4.00.
    assembly("A2", "1", "J1");
    run(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES ('M1', 'Lathe', '', '', '', '', '', "
                       "'', '', '', '20.00'), ('M2', 'Old', '', '', '', '', '', '', '', '', 'none')"));
    // The job's half hour at 20.00 makes the 10.00 to be shared. The 9 hours on M2, whose rate is
    // no number, and the 9 hours on a machine that doesn't exist add nothing to A1's cost.
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'A1', 'M1', '', '', '0.25', '1', ''), "
                       "('JM2', 'jobs', 'J1', 'M1', '', '', '', '0.5', ''), ('JM3', 'assemblies', 'A1', 'M2', '', '', "
                       "'', '9', ''), ('JM4', 'assemblies', 'A1', 'M-gone', '', '', '', '9', '')"));
    // The job's waste has a known cost of 4.00. The entry on A2 took 2 bolts but has no cost
    // written, so it can add no amount and has to show as incomplete instead.
    run(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, "
                       "PartID, Cost, Taken) VALUES ('W1', 'jobs', 'J1', 'WT', '1', '', '', '', '4.00', ''), ('W2', "
                       "'assemblies', 'A2', 'WT', '1', '', '', 'BOLT', '', '2')"));
    QString error;
    // The start values differ from what is expected, so a call that returned true without setting
    // its outputs would fail the checks.
    qint64 cents = -1;
    bool counted = false;
    ASSERT_TRUE(CDBAccess_JobMachines::AssemblyMachineCost(*db, QStringLiteral("A1"), cents, counted, error))
        << error.toStdString();
    EXPECT_EQ(cents, 2500 + 750); // 1.25 h at 20.00, and three quarters of the job's 10.00
    EXPECT_TRUE(counted);
    ASSERT_TRUE(CDBAccess_JobMachines::AssemblyMachineCost(*db, QStringLiteral("A2"), cents, counted, error));
    EXPECT_EQ(cents, 250);
    bool complete = false;
    ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, QStringLiteral("A1"), cents, complete, error));
    // A1 gets three quarters of 4.00 and is complete, because the entry without a cost belongs to
    // A2 and doesn't affect it.
    EXPECT_EQ(cents, 300);
    EXPECT_TRUE(complete);
    ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, QStringLiteral("A2"), cents, complete, error));
    EXPECT_EQ(cents, 100);
    EXPECT_FALSE(complete); // bolts were taken whose cost is not known
}

// A job's view reads each kind of row once for all its assemblies; each assembly's line shows
// what that assembly's own view (which reads its job alone) shows, and each merged line the
// substitutes of the first assembly that needs the part.
TEST_P(Reserving, AJobsViewShowsWhatEachAssemblyShowsAlone)
{
    // A1 planned (3 builds, a substituted tube), A2 reserved, A3 built, A4 planned without needs
    // and of a part that is gone, A5 in another job; machine time and waste on the job and its
    // assemblies, one machine gone and one entry of material of unknown cost.
    assembly("A2", "1", "J1");
    assembly("A3", "2", "J1");
    assembly("A4", "1", "J1");
    assembly("A5", "1", "J2");
    seedRows().job("J2", "Other");
    run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, WholeUnits) VALUES "
                       "('ALU', 'tube', '', '', ?, 0), ('PIN', '', '', '', ?, 0), ('FRAME', 'Frame', '', '', ?, 1)"),
        {Added, Added, Added});
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                       "DateAdded) VALUES ('S1', 'T1', 'TUBE', 'ALU', '', ''), ('S3', 'T1', 'BOLT', 'PIN', '', '')"));
    lot("A-1", "ALU", "rack", "2.5", "2024-01-01");
    QString error;
    // The switch needs A1 to be planned and the template's substitutes to be in place, so it comes
    // after the inserts above. It makes ALU the part of A1's line while the others keep TUBE, and
    // the merged view therefore has lines for both.
    ASSERT_EQ(CDBAccess_Assemblies::Substitute(*db, QStringLiteral("A1"), QStringLiteral("TUBE"), QStringLiteral("ALU"),
                                               error),
              CheckedWrite::Done)
        << error.toStdString();
    ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A2"), QString(), Added, error), CheckedWrite::Done)
        << error.toStdString();
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A3'"));
    // Both part lines of A3 get a stored cost, as a built assembly shows the costs kept with it
    // and not an estimate from today's lots.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '7.25' WHERE AssemblyID = 'A3'"));
    // A4 has no needs left and its part doesn't exist, yet its build still counts when the job's
    // costs are shared out.
    run(QStringLiteral("DELETE FROM VL_AssemblyParts WHERE AssemblyID = 'A4'"));
    run(QStringLiteral("UPDATE VL_Assemblies SET PartID = 'GONE' WHERE ID = 'A4'"));
    run(QStringLiteral("INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, "
                       "Location, GroupID, Status, DateAdded, HourlyRate) VALUES ('M1', 'Lathe', '', '', '', '', '', "
                       "'', '', '', '20.00')"));
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'A1', 'M1', '', '', '0.25', '1', ''), "
                       "('JM2', 'jobs', 'J1', 'M1', '', '', '', '0.5', ''), ('JM3', 'assemblies', 'A3', 'M-gone', "
                       "'', '', '', '9', ''), ('JM4', 'assemblies', 'A5', 'M1', '', '', '', '1', '')"));
    run(QStringLiteral("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, "
                       "PartID, Cost, Taken) VALUES ('W1', 'jobs', 'J1', 'WT', '1', '', '', '', '4.00', ''), ('W2', "
                       "'assemblies', 'A2', 'WT', '1', '', '', 'BOLT', '', '2'), ('W3', 'assemblies', 'A3', 'WT', "
                       "'1', '', '', '', '1.10', ''), ('W4', 'assemblies', 'A3', 'WT2', '1', '', '', '', '0.15', '')"));

    CDBJobCostSummary summary;
    ASSERT_TRUE(CDBAccess_Jobs::GetCostSummary(*db, QStringLiteral("J1"), summary, error)) << error.toStdString();
    // Four assemblies, as A5 belongs to J2 and must appear neither here nor in the sharing of J1's
    // costs.
    ASSERT_EQ(summary.assemblies.size(), 4);
    QHash<QString, CDBAssemblyPartLine> firstLines; // of each part, as the first assembly needing it shows it
    for (const CDBJobAssemblyLine &line : std::as_const(summary.assemblies)) {
        CDBRecord_Assembly assembly;
        ASSERT_EQ(CDBAccess_Assemblies::Get(*db, line.id, assembly, error), DBResult::Done);
        CDBCostSummary alone;
        ASSERT_TRUE(CDBAccess_Assemblies::GetCostSummary(*db, assembly, alone, error)) << error.toStdString();
        EXPECT_EQ(line.cost, alone.totalCost) << line.id.toStdString();
        EXPECT_EQ(line.complete, alone.complete) << line.id.toStdString();
        EXPECT_EQ(line.estimated, alone.estimated) << line.id.toStdString();
        // Only A4 points to a part that is gone, and its name is expected to be empty rather than
        // an error.
        EXPECT_EQ(line.partName, assembly.PartID == QLatin1String("FRAME") ? QStringLiteral("Frame") : QString());
        for (const CDBAssemblyPartLine &part : std::as_const(alone.lines)) {
            // The first assembly in the job's order wins, as in the merged view. Overwriting would
            // keep the last one, whose TUBE or BOLT line may differ in what it offers.
            if (!firstLines.contains(part.partId))
                firstLines.insert(part.partId, part);
        }
    }
    // A1: 1.5 of the substitute and 6 bolts at 2.50, 1.25 h at 20.00, 3/7 of the job's 10.00 and 4.00.
    EXPECT_EQ(summary.assemblies.at(0).cost, QStringLiteral("49.75"));
    ASSERT_EQ(summary.lines.size(), firstLines.size());
    for (const CDBAssemblyPartLine &merged : std::as_const(summary.lines)) {
        const QJsonObject first = AssemblyNeedsToJson(firstLines.value(merged.partId));
        const QJsonObject shown = AssemblyNeedsToJson(merged);
        // Only facts about the part itself are compared. The amounts needed and reserved and the
        // cost are sums over the assemblies in a merged line, so they can't match those of a
        // single assembly.
        for (const char *key :
             {"partName", "partNumber", "unit", "available", "substitutesFor", "substitutesForName", "substitutes"})
            EXPECT_EQ(shown.value(QLatin1String(key)), first.value(QLatin1String(key)))
                << merged.partId.toStdString() << " " << key;
    }
    // The substitute options are there to compare.
    EXPECT_FALSE(firstLines.value(QStringLiteral("ALU")).substitutes.isEmpty());
}

// Checks the figures of the job's view against worked numbers: the line of each assembly, the
// lines merged by part, the count of each status and the state drawn from those counts.
TEST_P(Reserving, AJobsViewMergesItsAssembliesByPartAndCountsTheirStates)
{
    // J1: A1 planned (3 builds), A2 reserved (1 build), A3 built (2 builds) with the costs its
    // build wrote. J2: one built assembly whose bolts were never costed. J-empty has none.
    assembly("A2", "1", "J1");
    assembly("A3", "2", "J1");
    assembly("A5", "1", "J2");
    seedRows().job("J2", "Spare");
    seedRows().job("J-empty", "Nothing");
    run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('FRAME', "
                       "'Frame', '', '', ?)"),
        {Added});
    QString error;
    // This assembly needs 2 bolts, which the oldest lot can supply, so B-1 keeps 1 and the tube
    // comes from T-b. That leaves the 11 and 2.5 shown as available for every job, as stock isn't
    // divided between jobs.
    ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QStringLiteral("A2"), QString(), Added, error), CheckedWrite::Done)
        << error.toStdString();
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID IN ('A3', 'A5')"));
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = CASE WHEN PartID = 'TUBE' THEN '2.40' ELSE '9.60' END "
                       "WHERE AssemblyID = 'A3'"));
    // The empty cost means that the bolts of A5 were never costed. Since it is built, no estimate
    // takes its place, and J2 becomes incomplete with only the 1.00 of its tube.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = CASE WHEN PartID = 'TUBE' THEN '1.00' ELSE '' END WHERE "
                       "AssemblyID = 'A5'"));

    struct Row
    {
        const char *job;
        QStringList assemblies; // id|status|cost|complete|estimated
        QStringList lines;      // part|needed|reserved|available|cost|estimated|from
        const char *total;
        bool complete;
        bool estimated;
        int planned, reserved, built;
        const char *state;
    };
    // In J1 the bolts needed are 6, 2 and 4, together 12, and they cost 15.00, 5.00 and 9.60,
    // together 29.60. The tube comes to 3.75, 1.25 and 2.40, together 7.40, and both make 37.00.
    // One estimated assembly is enough to mark a merged line and the job as estimated. A job
    // without assemblies is complete at 0.00.
    const Row rows[] = {
        // Planned at the average (2.50 a unit): 3.75 + 15.00; reserved: 1.25 + 5.00; built:
        // 2.40 + 9.60 as stored.
        {"J1",
         {"A1|Planned|18.75|1|1", "A2|Reserved|6.25|1|1", "A3|Built|12.00|1|0"},
         {"BOLT|12|2|11|29.60|1|bin: 2", "TUBE|3|0.5|2.5|7.40|1|B shelf: 0.5"},
         "37.00",
         true,
         true,
         1,
         1,
         1,
         "Partly built"},
        {"J2",
         {"A5|Built|1.00|0|0"},
         {"BOLT|2|0|11||0|", "TUBE|0.5|0|2.5|1.00|0|"},
         "1.00",
         false,
         false,
         0,
         0,
         1,
         "Built"},
        {"J-empty", {}, {}, "0.00", true, false, 0, 0, 0, "Empty"},
    };
    for (const Row &row : rows) {
        CDBJobCostSummary summary;
        summary.planned = 9; // a stale summary is reset
        ASSERT_TRUE(CDBAccess_Jobs::GetCostSummary(*db, QLatin1String(row.job), summary, error)) << error.toStdString();
        QStringList assemblies;
        for (const CDBJobAssemblyLine &line : std::as_const(summary.assemblies)) {
            assemblies.append(QStringList({line.id, line.status, line.cost, QString::number(line.complete),
                                           QString::number(line.estimated)})
                                  .join(QLatin1Char('|')));
            EXPECT_EQ(line.name, QStringLiteral("Frame ") + line.id);
            EXPECT_EQ(line.partId, QStringLiteral("FRAME"));
            EXPECT_EQ(line.partName, QStringLiteral("Frame"));
            // The quantity of an assembly's line is its number of builds, not an amount of any
            // part.
            const QHash<QString, QString> builds{{"A1", "3"}, {"A2", "1"}, {"A3", "2"}, {"A5", "1"}};
            EXPECT_EQ(line.quantity, builds.value(line.id));
        }
        QStringList lines;
        for (const CDBAssemblyPartLine &line : std::as_const(summary.lines))
            lines.append(QStringList({line.partId, line.needed, line.reserved, line.available, line.cost,
                                      QString::number(line.estimated), line.from.join(QLatin1Char(','))})
                             .join(QLatin1Char('|')));
        EXPECT_EQ(assemblies, row.assemblies) << row.job;
        EXPECT_EQ(lines, row.lines) << row.job;
        EXPECT_EQ(summary.totalCost, QLatin1String(row.total)) << row.job;
        EXPECT_EQ(summary.complete, row.complete) << row.job;
        EXPECT_EQ(summary.estimated, row.estimated) << row.job;
        EXPECT_EQ(summary.planned, row.planned) << row.job;
        EXPECT_EQ(summary.reserved, row.reserved) << row.job;
        EXPECT_EQ(summary.built, row.built) << row.job;
        EXPECT_EQ(JobStateOf(summary), QLatin1String(row.state)) << row.job;
    }

    CDBJobCostSummary summary;
    ASSERT_TRUE(CDBAccess_Jobs::GetCostSummary(*db, QStringLiteral("J1"), summary, error));
    // Entry 1 is A2, the reserved assembly, so each value in the JSON can be compared with its row
    // above.
    const QJsonObject json = JobAssembliesToJson(summary.assemblies.at(1));
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("A2"));
    EXPECT_EQ(json.value("name").toString(), QStringLiteral("Frame A2"));
    EXPECT_EQ(json.value("quantity").toString(), QStringLiteral("1"));
    EXPECT_EQ(json.value("status").toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(json.value("cost").toString(), QStringLiteral("6.25"));
    EXPECT_EQ(json.value("partId").toString(), QStringLiteral("FRAME"));
    EXPECT_EQ(json.value("partName").toString(), QStringLiteral("Frame"));
    EXPECT_TRUE(json.value("complete").toBool());
    EXPECT_TRUE(json.value("estimated").toBool());

    // A failed read of the assemblies, of a part's lots or of the waste fails the view.
    for (const char *table : {"VL_Assemblies", "VL_PartInventory", "VL_JobWaste"}) {
        // A new wrapper for each table makes sure that only that table's reads fail in this round,
        // and each of the three reads is shown to stop the view by itself.
        testsupport::FailingConnection broken(*db);
        broken.failOn(QLatin1String(table));
        // The message is cleared so that one left by the previous round can't satisfy the check.
        error.clear();
        EXPECT_FALSE(CDBAccess_Jobs::GetCostSummary(broken, QStringLiteral("J1"), summary, error)) << table;
        EXPECT_EQ(error, testsupport::FailingConnection::injectedError()) << table;
    }
}

// The average is weighted over the lots that have a cost. The three costed lots give 7.50 for 3,
// or 2.50 a metre. If the uncosted 5 counted as well, the average would fall below 1.00 and the
// first row would not reach 375.
TEST_P(Reserving, EstimatePartCostIsAtTheAverageOfTheCostedLots)
{
    // An uncosted lot counts for nothing: the tube stays at 2.50 a metre.
    run(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Location2, Location3, "
                       "Location4, Quantity, Reserved, UnitCost, Notes, DateAdded) VALUES ('T-x', 'TUBE', '', '', '', "
                       "'', '5', '0', '', '', ?)"),
        {Added});
    // A part that exists but has no lots, to set beside GONE, which isn't a part at all. Both are
    // expected to give an unknown cost.
    run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('BARE', "
                       "'Bare', '', '', ?)"),
        {Added});
    struct Row
    {
        const char *part;
        const char *quantity;
        bool known;
        qint64 cents;
    };
    // 1.5 at 2.50 is 375 cents, and 0.001 is a quarter of a cent and rounds to 0. A quantity that
    // is no number also costs 0, but the cost counts as known because the part has costed lots. An
    // unknown cost is no failure: the call still returns true.
    const Row rows[] = {
        {"TUBE", "1.5", true, 375}, {"TUBE", " 0.001 ", true, 0}, {"TUBE", "junk", true, 0},
        {"BARE", "2", false, 0},    {"GONE", "2", false, 0},
    };
    for (const Row &row : rows) {
        QString error;
        // Both outputs start at values the row doesn't expect, so the call has to set them itself
        // to pass.
        qint64 cents = -1;
        bool known = !row.known;
        ASSERT_TRUE(CDBAccess_Assemblies::EstimatePartCost(*db, QLatin1String(row.part), QLatin1String(row.quantity),
                                                           cents, known, error))
            << error.toStdString();
        EXPECT_EQ(known, row.known) << row.part << " " << row.quantity;
        EXPECT_EQ(cents, row.cents) << row.part << " " << row.quantity;
    }
}

// Repeats reserve and release on four assemblies that share the same lots, to catch an amount left
// behind by some order of calls that the fixed tests don't try.
TEST_P(Reserving, ARandomRunKeepsEveryLotsReservedEqualToItsReservations)
{
    for (const char *id : {"A2", "A3", "A4"})
        assembly(id, "1");
    lot("B-4", "BOLT", "bin 4", "7", "2024-01-08");
    lot("T-e", "TUBE", "", "2.25", "2024-01-09");
    // The fixed seed gives the same sequence of steps on each run and each backend, so a failure
    // can be repeated.
    QRandomGenerator random(45);
    const QStringList ids = {"A1", "A2", "A3", "A4"};
    for (int step = 0; step < 60; ++step) {
        const QString id = ids.at(random.bounded(int(ids.size())));
        QString error;
        const int result = random.bounded(2) == 0 ? CDBAccess_Assemblies::Reserve(*db, id, QString(), Added, error)
                                                  : CDBAccess_Assemblies::Release(*db, id, error);
        // Refusals are part of the run, as a step may reserve an assembly that is reserved already
        // or release one that is only planned. Only an error of the data layer ends it.
        ASSERT_NE(result, CheckedWrite::Error) << error.toStdString();
        // The check comes after each step and not just at the end, since a later release could
        // hide a wrong amount.
        ASSERT_NO_FATAL_FAILURE(expectLotsAgree());
    }
}

// Runs each test of the fixture once for each backend in the list, with the backend's name in the
// test's name. The LotPick tests are plain tests without a database and run once. A new test that
// uses the fixture has to be a TEST_P to be included here.
INSTANTIATE_TEST_SUITE_P(Backends, Reserving, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
