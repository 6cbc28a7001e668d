// Case-blind searches find the same rows on both databases for every letter, not only ASCII's:
// SQLite's own LOWER() changes ASCII letters only, so its connections fold with a function of
// the server's, in the search conditions and the search index's text.
#include "server/api/apiserver.h"
#include "server/db/schemabuild.h"
#include "support/pgtestdb.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::DbBackend;
using testsupport::HttpReply;

const QByteArray AdminKey = "letter-case-admin-key";

// Parts whose names hold letters beyond ASCII in both cases; the IDs share no letter with the
// words searched.
const char *const Names[] = {
    "ÉCROU M6",     "écrou m8",   "café noir", "CAFÉ CRÈME",  "Ångström ruler", "ÅNGSTRÖM gauge", "Straße sign",
    "STRASSE SIGN", "ΩΜΈΓΑ bolt", "ωμέγα nut", "ГАЙКА large", "гайка small",    "ŁÓDŹ washer",    "plain nut",
};

// Long words (found through the search index), short ones (by the conditions alone) and
// several in one search.
const char *const Searches[] = {
    "ÉCROU",   "écrou",   "Écrou", "CAFÉ",  "café",  "crème",      "ÅNGSTRÖM", "ångström", "straße",
    "STRASSE", "strasse", "ΩΜΈΓΑ", "ωμέγα", "ГАЙКА", "гайка",      "łódź",     "é",        "Ö",
    "ω",       "й",       "nut",   "É M",   "ÉC",    "café CRÈME", "ΓΑ BOLT",  "Гай ка",
};

QString PartId(int index)
{
    return QStringLiteral("Q%1").arg(index, 2, 10, QLatin1Char('0'));
}

// The rows a case-blind search should give, by Qt's own case folding: every word of the search
// is in the name.
QStringList Expected(const QString &search)
{
    QStringList ids;
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < int(std::size(Names)); ++i) {
        const QString name = QString::fromUtf8(Names[i]).toCaseFolded();
        bool all = true;
        for (const QString &word : words)
            all = all && name.contains(word.toCaseFolded());
        if (all)
            ids.append(PartId(i));
    }
    ids.sort();
    return ids;
}

class LetterCaseSearch : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        database = testsupport::CTestDatabase::CreateWithUnicodeCase(GetParam());
        ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
        QString error;
        db = database->Connect(error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(PrepareDatabaseSchema(*db, error)) << error.toStdString();
    }

    void TearDown() override
    {
        server.reset();
        db.reset();
    }

    void StartServer()
    {
        server = std::make_unique<testsupport::TestServer>();
        server->config().authToken = QString::fromLatin1(AdminKey);
        server->api().setDatabase(db.get());
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }

    void AddParts()
    {
        for (int i = 0; i < int(std::size(Names)); ++i) {
            const QJsonObject part{{QStringLiteral("partId"), PartId(i)},
                                   {QStringLiteral("name"), QString::fromUtf8(Names[i])}};
            const HttpReply made =
                server->send("POST", "/api/parts", AdminKey, QJsonDocument(part).toJson(QJsonDocument::Compact));
            ASSERT_EQ(made.status, 201) << made.body.constData();
        }
    }

    QStringList Found(const QString &search)
    {
        const HttpReply reply =
            server->send("GET", "/api/parts?limit=1000&search=" + QUrl::toPercentEncoding(search), AdminKey);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        QStringList ids;
        for (const QJsonValue &row : reply.json().value(QStringLiteral("parts")).toArray())
            ids.append(row.toObject().value(QStringLiteral("partId")).toString());
        ids.sort();
        EXPECT_EQ(reply.json().value(QStringLiteral("total")).toInt(), ids.size()) << search.toStdString();
        return ids;
    }

    std::unique_ptr<testsupport::CTestDatabase> database;
    std::unique_ptr<IDatabaseConnection> db;
    std::unique_ptr<testsupport::TestServer> server;
};

TEST_P(LetterCaseSearch, EveryLetterIsFoundWhateverItsCase)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(AddParts());
    int found = 0;
    for (const char *search : Searches) {
        const QString text = QString::fromUtf8(search);
        const QStringList expected = Expected(text);
        EXPECT_EQ(Found(text).join(QLatin1Char(',')), expected.join(QLatin1Char(','))) << search;
        found += expected.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(found, 20) << "the table finds little";

    // A renamed part is found by its new name only.
    const HttpReply renamed = server->send("PUT", "/api/parts/Q00", AdminKey, R"({"name":"ÉTAU"})");
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    EXPECT_EQ(Found(QStringLiteral("étau")), QStringList{QStringLiteral("Q00")});
    EXPECT_EQ(Found(QStringLiteral("ÉCROU")), QStringList{QStringLiteral("Q01")});
}

INSTANTIATE_TEST_SUITE_P(Backends, LetterCaseSearch, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// SQLite only: what a server of before left in the file, and what SQLite's own tool makes of it.
class LetterCaseSqliteFile : public LetterCaseSearch
{ };

// A database whose search text an earlier server folded with LOWER() is folded anew at the
// next start, once.
TEST_P(LetterCaseSqliteFile, AnEarlierIndexIsFoldedAgainOnceAtStart)
{
    // The index as an earlier server made it: its triggers fold with LOWER().
    for (const char *event : {"Insert", "Update"}) {
        const QString name = QStringLiteral("VL_Parts_Search_%1").arg(QLatin1String(event));
        const CDBQueryResult trigger =
            db->Exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name});
        ASSERT_TRUE(trigger.Ok && trigger.Rows.size() == 1) << trigger.Error.toStdString();
        const QString sql =
            trigger.Value(0, 0).toString().replace(QStringLiteral("VL_CaseFold("), QStringLiteral("LOWER("));
        ASSERT_TRUE(db->Exec(QStringLiteral("DROP TRIGGER %1").arg(name)).Ok);
        const CDBQueryResult made = db->Exec(sql);
        ASSERT_TRUE(made.Ok) << made.Error.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(AddParts());
    // The earlier text misses capitals beyond ASCII.
    EXPECT_EQ(Found(QStringLiteral("écrou")), QStringList{QStringLiteral("Q01")});

    QString error;
    QStringList notes;
    ASSERT_TRUE(PrepareDatabaseSchema(*db, error, &notes)) << error.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("search index of VL_Parts made, %1 rows indexed").arg(std::size(Names))))
        << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Found(QStringLiteral("écrou")), (QStringList{QStringLiteral("Q00"), QStringLiteral("Q01")}));
    for (const char *search : Searches) {
        const QString text = QString::fromUtf8(search);
        EXPECT_EQ(Found(text).join(QLatin1Char(',')), Expected(text).join(QLatin1Char(','))) << search;
    }

    // Once: the next start finds the index as it should be.
    notes.clear();
    ASSERT_TRUE(PrepareDatabaseSchema(*db, error, &notes)) << error.toStdString();
    EXPECT_TRUE(notes.filter(QStringLiteral("search index of")).isEmpty())
        << notes.join(QLatin1Char('\n')).toStdString();
}

// The file the server wrote passes SQLite's own tool's check: the indexes over LOWER() hold
// what SQLite's LOWER() gives, whatever the letters.
TEST_P(LetterCaseSqliteFile, TheSqliteToolFindsTheFileWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(AddParts());
    const HttpReply renamed = server->send("PUT", "/api/parts/Q03", AdminKey, R"({"name":"ÇA VA"})");
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    server.reset();
    db.reset();

    const testsupport::ProcessResult checked =
        testsupport::runProgram(QStringLiteral("sqlite3"), {database->Name(), QStringLiteral("PRAGMA integrity_check")},
                                QDir::tempPath());
    EXPECT_EQ(checked.exitCode, 0) << checked.err.constData();
    EXPECT_EQ(checked.out.trimmed(), QByteArray("ok"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LetterCaseSqliteFile, ::testing::Values(DbBackend::Sqlite),
                         testsupport::BackendTestName);

} // namespace
