// The naming rules of made jobs and of copies, the count of a job-template line, the sentence
// a making ends with and the make-job body's name, without a database.

#include "server/production/clone.h"
#include "server/production/jobtemplate.h"

#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

// A table pins how a count text is read, then one record is reused to check what its JSON shows
// and in which order Validate looks at its fields.
TEST(JobTemplateLine, CountsAreWholeNumbersFrom1To100AndEmptyIsOne)
{
    // An expected 0 stands for a count that is refused. Outer blanks and leading zeros are
    // accepted, but the text's length is limited too: nine characters ending in 1 read as 1, while
    // ten give 0 although the number is the same.
    const struct
    {
        const char *count;
        int assemblies;
    } cases[] = {{"", 1},   {"  ", 1}, {" 7 ", 7}, {"007", 7}, {"100", 100},      {"101", 0},      {"0", 0},
                 {"-1", 0}, {"+5", 0}, {"5.0", 0}, {"1e2", 0}, {"0000000001", 0}, {"000000001", 1}};
    for (const auto &item : cases) {
        CDBRecord_JobTemplateLine line;
        line.Count = QString::fromLatin1(item.count);
        EXPECT_EQ(line.AssemblyCount(), item.assemblies) << item.count;
    }
    // The JSON gives a blank count as 1, yet keeps a written one as typed, so 007 does not become
    // 7.
    CDBRecord_JobTemplateLine line;
    line.Count = QStringLiteral(" ");
    EXPECT_EQ(line.ToJson().value("count").toString(), QStringLiteral("1"));
    line.Count = QStringLiteral("007");
    EXPECT_EQ(line.ToJson().value("count").toString(), QStringLiteral("007"));

    // The owner word is compared exactly; a missing template is named before the owner ID.
    QString error;
    // A fresh record drops the count left from above; the owner word is then wrong only in the
    // case of its first letter.
    line = CDBRecord_JobTemplateLine();
    line.ID = QStringLiteral("L1");
    line.OwnerTable = QStringLiteral("JobTemplates");
    line.Quantity = QStringLiteral("1");
    EXPECT_FALSE(line.Validate(error));
    EXPECT_EQ(error, QStringLiteral("An assembly of a job template belongs to a job template (ownerTable: "
                                    "\"jobTemplates\")."));
    line.OwnerTable = QStringLiteral("jobTemplates");
    EXPECT_FALSE(line.Validate(error));
    EXPECT_EQ(error, QStringLiteral("Choose the assembly template the assemblies are made by."));
    // ValidateValues is called directly because Validate would already fail on the missing
    // template, whatever the quantity.
    line.Quantity = QStringLiteral("1000000");
    EXPECT_FALSE(line.ValidateValues(error));
}

TEST(MadeJobNames, AssemblyNamesAreNumberedAndCutToTwoHundred)
{
    // Blanks around the base name go before the number is added, and a single assembly gets no
    // number at all.
    EXPECT_EQ(NumberedAssemblyName(QStringLiteral(" Gearbox "), 2, 3), QStringLiteral("Gearbox (2 of 3)"));
    EXPECT_EQ(NumberedAssemblyName(QStringLiteral("Gearbox"), 1, 1), QStringLiteral("Gearbox"));
    // The cut part loses its trailing blanks; the whole stays within 200.
    const QString base = QString(188, QLatin1Char('a')) + QStringLiteral(" ") + QString(20, QLatin1Char('b'));
    // The suffix takes 11 characters, which leaves 189 for the base: 188 letters and the blank.
    // Dropping that blank makes the result 199 long, not 200.
    const QString named = NumberedAssemblyName(base, 12, 12);
    EXPECT_EQ(named, QString(188, QLatin1Char('a')) + QStringLiteral(" (12 of 12)"));
    EXPECT_LE(named.size(), 200);
    EXPECT_EQ(CutToLength(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    // The cut comes before the trim: the first four characters are " ab ", which trim to "ab".
    // Trimming first would give "ab c".
    EXPECT_EQ(CutToLength(QStringLiteral(" ab cd"), 4), QStringLiteral("ab"));
}

TEST(MadeJobNames, TheMessageListsTwelveAndCountsTheRest)
{
    CDBMadeJob made;
    made.job.Name = QStringLiteral("Week 1");
    made.assemblyNames = {QStringLiteral("A")};
    EXPECT_EQ(JobMadeMessage(made), QStringLiteral("The job Week 1 was made, with 1 assembly: A."));
    made.assemblyNames.clear();
    for (int i = 1; i <= 14; ++i)
        made.assemblyNames.append(QString::number(i));
    EXPECT_EQ(JobMadeMessage(made), QStringLiteral("The job Week 1 was made, with 14 assemblies: 1, 2, 3, 4, 5, 6, 7, "
                                                   "8, 9, 10, 11, 12 and 2 more."));
    // Exactly twelve names are all listed, with no count of a rest.
    made.assemblyNames = made.assemblyNames.mid(0, 12);
    EXPECT_TRUE(JobMadeMessage(made).endsWith(QStringLiteral("11, 12.")));
}

TEST(MadeJobNames, TheBodyNameIsATextOrAbsent)
{
    const struct
    {
        QJsonObject body;
        bool read;
        QString name;
    } cases[] = {{{}, true, QString()},
                 {{{"name", " Rush "}}, true, QStringLiteral(" Rush ")},
                 {{{"name", 5}}, false, QString()},
                 {{{"name", QJsonValue::Null}}, false, QString()},
                 {{{"other", 5}}, true, QString()}};
    for (const auto &item : cases) {
        // The old text shows that the name is emptied when the key is absent or refused. A null
        // counts as a wrong value, not as absent, and blanks in a text are kept.
        QString name = QStringLiteral("stale");
        QString error;
        EXPECT_EQ(JobNameFromBody(item.body, name, error), item.read);
        EXPECT_EQ(name, item.name);
        EXPECT_EQ(error, item.read ? QString() : QStringLiteral("The job's name is a text."));
    }
}

TEST(CopyNames, TheMarkIsReplacedAndTheFirstFreeNumberTaken)
{
    QSet<QString> taken;
    // The set is captured by reference, so each refill of it below changes what this check
    // answers.
    const auto isTaken = [&taken](const QString &name) { return taken.contains(name); };
    // Only the lower-case mark is recognised and replaced; in other letter case it stays as part
    // of the name. The search restarts at the unnumbered mark, so a copy of "Bolt (copy 2)" can
    // become "Bolt (copy)".
    const struct
    {
        const char *source;
        QStringList inUse;
        const char *copy;
    } cases[] = {
        {"Bolt", {}, "Bolt (copy)"},
        {"Bolt", {"Bolt (copy)"}, "Bolt (copy 2)"},
        {"Bolt (copy)", {"Bolt (copy)"}, "Bolt (copy 2)"},
        {"Bolt (copy 2)", {"Bolt (copy 2)"}, "Bolt (copy)"},
        {"bolt (COPY)", {}, "bolt (COPY) (copy)"},
        {"Widget (Copy)", {}, "Widget (Copy) (copy)"},
        // Equal to the source but for letter case: never used.
        {"  Bolt (copy)  ", {}, "Bolt (copy 2)"},
    };
    for (const auto &item : cases) {
        taken = QSet<QString>(item.inUse.begin(), item.inUse.end());
        EXPECT_EQ(CopyName(QString::fromLatin1(item.source), 200, isTaken), QString::fromLatin1(item.copy))
            << item.source;
    }
    taken.clear();
    const QString longName(200, QLatin1Char('n'));
    // The mark's 7 characters come out of the name: 193 + 7 = 200.
    EXPECT_EQ(CopyName(longName, 200, isTaken), QString(193, QLatin1Char('n')) + QStringLiteral(" (copy)"));
    taken = {QString(193, QLatin1Char('n')) + QStringLiteral(" (copy)")};
    // The base shrinks as the number grows: 191 letters for 2 to 9, 190 for 10 and 11. These must
    // match the tried names exactly, or an earlier number would count as free and 12 would not be
    // reached.
    for (int i = 2; i < 12; ++i)
        taken.insert(QString(200 - 9 - (i >= 10 ? 1 : 0), QLatin1Char('n')) + QStringLiteral(" (copy %1)").arg(i));
    EXPECT_EQ(CopyName(longName, 200, isTaken), QString(190, QLatin1Char('n')) + QStringLiteral(" (copy 12)"));
    // Every name taken: the first mark, untested.
    EXPECT_EQ(CopyName(QStringLiteral("Bolt"), 200, [](const QString &) { return true; }),
              QStringLiteral("Bolt (copy)"));
}
