// The makings of answers in slices (SlicedMakings), driven here as the HTTP layer drives them:
// askers of one answer at one state share one making and its bytes, a write of a table it reads
// makes it anew, an answer too large to keep is shared while an asker holds it, and as many are
// made at once as snapshot readers are kept, the rest in the order they came.
#include "server/api/slicedmakings.h"
#include "server/db/databaseconnection.h"
#include "server/db/readsnapshot.h"

#include "support/backendtest.h"

#include <gtest/gtest.h>

namespace {

// An answer made in a few slices whose body is given; counts the slices made.
class CountedSlices : public SlicedAnswer
{
public:
    CountedSlices(QByteArray body, int steps, int &sliced) : body(std::move(body)), steps(steps), sliced(sliced) { }
    bool next() override
    {
        ++sliced;
        return --steps <= 0;
    }
    HttpResponse take() override { return HttpResponse(QByteArrayLiteral("application/json"), body); }
    bool holdsWrites() const override { return false; }

private:
    QByteArray body;
    int steps;
    int &sliced;
};

class SlicedMakingsOfAnswers : public testsupport::BackendDbTest
{
protected:
    void SetUp() override
    {
        BackendDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        snapshots = std::make_unique<CReadSnapshots>(*db);
        makings = std::make_unique<SlicedMakings>(
            [this](GuardAnswer &refusal) {
                QString error;
                std::shared_ptr<CReadSnapshot> snapshot = snapshots->Take(error);
                if (!snapshot)
                    refusal = HttpResponse(HttpStatusCode::ServiceUnavailable);
                return snapshot;
            },
            [this] { return db.get(); });
    }
    void TearDown() override
    {
        makings.reset();
        snapshots.reset();
    }

    // The answer of key, a list of the parts, whose making would answer body.
    HttpResponse ask(const QString &key, const QByteArray &body)
    {
        return makings->answer(SharedAnswer{key, {QStringLiteral("VL_Parts")}},
                               [this, body](std::shared_ptr<CReadSnapshot> snapshot) -> std::shared_ptr<SlicedAnswer> {
                                   EXPECT_TRUE(snapshot);
                                   ++made;
                                   return std::make_shared<CountedSlices>(body, 3, sliced);
                               });
    }
    // Its slices made to the end, as the HTTP layer makes them, and its answer.
    static HttpResponse finish(const std::shared_ptr<SlicedAnswer> &slices)
    {
        for (int i = 0; i < 100 && !slices->next(); ++i) { }
        return slices->take();
    }
    void addPart(const QString &id)
    {
        run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit) VALUES (?, "
                           "'Washer', '', '', '2024-01-01T00:00:00Z', 'pcs')"),
            {id});
    }

    std::unique_ptr<CReadSnapshots> snapshots;
    std::unique_ptr<SlicedMakings> makings;
    int made = 0;
    int sliced = 0;
};

INSTANTIATE_TEST_SUITE_P(Backends, SlicedMakingsOfAnswers, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// Two askers at once share one making, whichever drives it, and the same bytes; one after it is
// given them too (kept); a write of the parts makes the next anew, and another key is its own.
TEST_P(SlicedMakingsOfAnswers, AskersAtOneStateShareOneMakingAndItsBytes)
{
    HttpResponse first = ask(QStringLiteral("list"), "[1]");
    HttpResponse second = ask(QStringLiteral("list"), "[2]");
    ASSERT_TRUE(first.slices() && second.slices());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(makings->shared(), 1);
    std::shared_ptr<SlicedAnswer> one = first.takeSlices();
    std::shared_ptr<SlicedAnswer> two = second.takeSlices();
    // The second asker's slices make the answer: the first's find it made.
    const HttpResponse twoAnswer = finish(two);
    EXPECT_EQ(sliced, 3);
    ASSERT_TRUE(one->next());
    const HttpResponse oneAnswer = one->take();
    EXPECT_EQ(sliced, 3);
    EXPECT_EQ(oneAnswer.data(), "[1]");
    EXPECT_EQ(oneAnswer.mimeType(), "application/json");
    EXPECT_EQ(twoAnswer.data().constData(), oneAnswer.data().constData());
    EXPECT_EQ(makings->making(), 0);

    one.reset();
    two.reset();
    const HttpResponse later = ask(QStringLiteral("list"), "[3]");
    ASSERT_FALSE(later.slices());
    EXPECT_EQ(later.data().constData(), oneAnswer.data().constData());
    EXPECT_EQ(made, 1);

    addPart(QStringLiteral("P-NEW"));
    HttpResponse afterWrite = ask(QStringLiteral("list"), "[4]");
    ASSERT_TRUE(afterWrite.slices());
    EXPECT_EQ(finish(afterWrite.takeSlices()).data(), "[4]");
    HttpResponse other = ask(QStringLiteral("other list"), "[5]");
    ASSERT_TRUE(other.slices());
    EXPECT_EQ(finish(other.takeSlices()).data(), "[5]");
    EXPECT_EQ(made, 3);
    EXPECT_EQ(makings->shared(), 2);
}

// An answer too large to keep (over 4 MB) is given to a later asker while an earlier one still
// holds its bytes (being written to its client), and made anew once none does.
TEST_P(SlicedMakingsOfAnswers, AnAnswerTooLargeToKeepIsSharedWhileAnAskerHoldsIt)
{
    const QByteArray large(5 * 1024 * 1024, 'x');
    HttpResponse asked = ask(QStringLiteral("large"), large);
    ASSERT_TRUE(asked.slices());
    std::optional<HttpResponse> held = finish(asked.takeSlices());
    {
        const HttpResponse again = ask(QStringLiteral("large"), "[]");
        ASSERT_FALSE(again.slices());
        EXPECT_EQ(again.data().constData(), held->data().constData());
        EXPECT_EQ(made, 1);
    }
    held.reset();
    HttpResponse anew = ask(QStringLiteral("large"), "[]");
    ASSERT_TRUE(anew.slices());
    EXPECT_EQ(finish(anew.takeSlices()).data(), "[]");
    EXPECT_EQ(made, 2);
}

// Two are made at once; the third and fourth wait without a snapshot, and begin in the order
// they came as the makings before them end; one that goes away while it waits gives its turn.
TEST_P(SlicedMakingsOfAnswers, AsManyAreMadeAtOnceAsReadersAreKeptAndTheRestInTurn)
{
    ASSERT_EQ(CReadSnapshots::KeptReaders, 2);
    std::shared_ptr<SlicedAnswer> a = ask(QStringLiteral("a"), "[\"a\"]").takeSlices();
    std::shared_ptr<SlicedAnswer> b = ask(QStringLiteral("b"), "[\"b\"]").takeSlices();
    std::shared_ptr<SlicedAnswer> c = ask(QStringLiteral("c"), "[\"c\"]").takeSlices();
    std::shared_ptr<SlicedAnswer> d = ask(QStringLiteral("d"), "[\"d\"]").takeSlices();
    std::shared_ptr<SlicedAnswer> e = ask(QStringLiteral("e"), "[\"e\"]").takeSlices();
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(makings->making(), 2);
    EXPECT_EQ(makings->waiting(), 3);
    EXPECT_FALSE(d->next());
    EXPECT_EQ(finish(a).data(), "[\"a\"]");
    // A turn is there, and it is c's: d, asked after it, still waits.
    EXPECT_FALSE(d->next());
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(c->next());
    EXPECT_EQ(made, 3);
    EXPECT_EQ(makings->waiting(), 2);
    // d goes away while it waits: e is next.
    d.reset();
    EXPECT_EQ(makings->waiting(), 1);
    EXPECT_EQ(finish(b).data(), "[\"b\"]");
    EXPECT_EQ(finish(e).data(), "[\"e\"]");
    EXPECT_EQ(finish(c).data(), "[\"c\"]");
    EXPECT_EQ(made, 4);
    EXPECT_EQ(makings->making(), 0);
    EXPECT_EQ(makings->waiting(), 0);
}

// A making whose askers all went away before it was made gives its turn back.
TEST_P(SlicedMakingsOfAnswers, AMakingLeftByItsAskersGivesItsTurn)
{
    std::shared_ptr<SlicedAnswer> a = ask(QStringLiteral("a"), "[]").takeSlices();
    std::shared_ptr<SlicedAnswer> b = ask(QStringLiteral("b"), "[]").takeSlices();
    std::shared_ptr<SlicedAnswer> c = ask(QStringLiteral("c"), "[]").takeSlices();
    EXPECT_FALSE(a->next());
    EXPECT_EQ(makings->waiting(), 1);
    a.reset();
    EXPECT_EQ(makings->making(), 1);
    EXPECT_EQ(finish(c).data(), "[]");
    EXPECT_EQ(made, 3);
    b.reset();
    EXPECT_EQ(makings->making(), 0);
}

} // namespace
