// A job's candidates among thousands of free assemblies are read in slices from a state of their
// own: a health request and a write sent behind them are answered between the slices, the answer
// is byte for byte the candidates read whole and written as an object, and the write does not
// tear it (it shows the state it began with). Over HTTPS, on each database.
#include "server/api/httpresponse.h"
#include "server/production/additions.h"
#include "server/production/assembly.h"
#include "support/askedbehind.h"
#include "support/backendtest.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace testsupport;

namespace {

constexpr int FreeAssemblies = 700;
// A statement of every page of candidates (and of the whole read).
const QString PageRead = QStringLiteral("WHERE (JobID IS NULL OR JobID = '') AND Status <> ?");

class CandidateSlices : public ServerDbTest
{
protected:
    void setUpMore() override
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const QString numbers = numbersSql(postgres, FreeAssemblies);
        const QString id = paddedIdSql(postgres, QStringLiteral("AS-"));
        SeedRows rows(*db, QStringLiteral("2024-01-01T00:00:00Z"));
        rows.part("WP-1", "Wide frame", "pcs", true, false);
        rows.part("WP-2", "Narrow frame", "pcs", true, false);
        rows.job("J1", "Big job");
        // Names that repeat (the ID orders them), in both cases; every fifth of a part that is not
        // there (its ID is shown), every seventh built, every eleventh in the job.
        run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                           "BuiltLotID, Notes, DateAdded, DateBuilt, JobID) SELECT %1, CASE WHEN I % 2 = 0 THEN "
                           "'frame ' ELSE 'Frame ' END || (I * 7919 % 150), '', CASE WHEN I % 5 = 0 THEN 'WP-GONE' "
                           "WHEN I % 3 = 0 THEN 'WP-2' ELSE 'WP-1' END, '' || (I % 4 + 1), CASE WHEN I % 7 = 0 THEN "
                           "'Built' WHEN I % 13 = 0 THEN '' ELSE 'Planned' END, '', '', '', '2024-01-01T00:00:00Z', "
                           "'', CASE WHEN I % 11 = 0 THEN 'J1' ELSE NULL END FROM (%2) AS S")
                .arg(id, numbers));
        run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                           "BuiltLotID, Notes, DateAdded, DateBuilt) VALUES ('AS-Q', 'Quote \"and\" \u00c4rm', '', "
                           "'WP-1', '1', 'Planned', '', '', '', '2024-01-01T00:00:00Z', '')"));
    }

public:
    // The candidates read whole in one go, written as an object as the route wrote them.
    QByteArray wholeCandidates(const QString &filter)
    {
        QList<CDBJobCandidate> candidates;
        QString error;
        EXPECT_EQ(CDBAccess_Assemblies::ListJobCandidates(*db, QStringLiteral("J1"), filter, candidates, error),
                  CheckedWrite::Done)
            << error.toStdString();
        QJsonArray rows;
        for (const CDBJobCandidate &candidate : std::as_const(candidates))
            rows.append(QJsonObject{{QStringLiteral("id"), candidate.id},
                                    {QStringLiteral("name"), candidate.name},
                                    {QStringLiteral("partName"), candidate.partName},
                                    {QStringLiteral("quantity"), candidate.quantity},
                                    {QStringLiteral("status"), candidate.status},
                                    {QStringLiteral("problem"), QString()}});
        const qint64 count = rows.size();
        return QJsonDocument(QJsonObject{{QStringLiteral("jobId"), QStringLiteral("J1")},
                                         {QStringLiteral("filter"), filter},
                                         {QStringLiteral("candidates"), rows},
                                         {QStringLiteral("total"), count},
                                         {QStringLiteral("fitting"), count}})
            .toJson(QJsonDocument::Compact);
    }

protected:
    // The reads of its pages slow, as slowReadsOf makes them.
    void slowReads(int reads, int ms) { slowReadsOf(*faulty, PageRead, reads, ms, slow, events); }

    bool slow = false;
    QStringList events;
};

INSTANTIATE_TEST_SUITE_P(Backends, CandidateSlices, ::testing::ValuesIn(AllBackends()), BackendTestName);

// Every filter's answer is the candidates read whole. Then, asked with its reads slow: a health
// request and a write sent behind it are answered while it still reads (between its slices),
// the health request well before it; the answer is byte for byte what it was before the write,
// and the one asked after shows it.
TEST_P(CandidateSlices, HealthAndAWriteBehindManyCandidatesAreAnsweredBetweenTheSlicesAndDoNotTearThem)
{
    for (const QString &filter :
         {QString(), QStringLiteral("frame 1*"), QStringLiteral("AS-00*;*rm"), QStringLiteral("nothing")}) {
        SCOPED_TRACE(filter.toStdString());
        const HttpReply whole = get("/api/jobs/J1/candidates?filter=" + QUrl::toPercentEncoding(filter));
        ASSERT_EQ(whole.status, 200) << whole.body.left(300).constData();
        EXPECT_EQ(whole.body, wholeCandidates(filter));
    }

    const QByteArray path = "/api/jobs/J1/candidates";
    const HttpReply before = get(path);
    ASSERT_EQ(before.status, 200);
    ASSERT_TRUE(before.body.contains("\"Wide frame\""));
    events.clear();
    slowReads(8, SlicedAnswer::sliceMs + 5);
    slow = true;
    const AskedBehind asked =
        askWithHealthAndWriteBehind(*server, *faulty, slow, events, apiCall("GET", path, AdminKey),
                                    apiCall("PUT", "/api/parts/WP-1", AdminKey,
                                            R"({"name": "Aardvark", "unit": "pcs"})"));
    ASSERT_EQ(asked.answer.status, 200) << asked.answer.body.left(300).constData();
    EXPECT_EQ(asked.answer.body, before.body);
    expectAnsweredBetweenItsSlices(asked, events);

    const HttpReply after = get(path);
    ASSERT_EQ(after.status, 200);
    EXPECT_TRUE(after.body.contains("\"Aardvark\""));
    EXPECT_EQ(after.body, wholeCandidates(QString()));
}

// A page that cannot be read in its slice answers the route's error and no half list; a job that
// is not there is answered at once.
TEST_P(CandidateSlices, APageWhoseReadFailsAnswersAnErrorAndNoHalfList)
{
    faulty->failOn(PageRead, 1, 1);
    const HttpReply failed = get("/api/jobs/J1/candidates");
    EXPECT_EQ(faulty->failureCount(), 1);
    faulty->heal();
    EXPECT_EQ(failed.status, 500) << failed.body.left(300).constData();
    EXPECT_FALSE(failed.body.contains("AS-0001")) << failed.body.left(300).constData();
    EXPECT_EQ(get("/api/jobs/J1/candidates").body, wholeCandidates(QString()));
    EXPECT_EQ(get("/api/jobs/NOPE/candidates").status, 404);
}

} // namespace
