// curl sends what no database can store as sent, a NUL and half of a surrogate pair, in a body,
// a search word and a path, to the real program: each is refused with 400 and nothing is stored.
#include "frontdoor/frontdoorfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace frontdoor {
namespace {

using testsupport::ProcessResult;

class UnstorableText : public FrontDoorTest
{ };

// Each case is one curl run whose status and message are checked. The list of parts is read at the
// end, so a refusal that had stored something anyway would still fail the test.
TEST_F(UnstorableText, CurlsNulsAndHalfSurrogatesAreRefused)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    // Runs curl once with the administrator's key and the test's root certificate, and gives back
    // the body followed by a line with the status.
    const auto call = [&](const char *method, const char *path, const char *body) {
        QStringList arguments{QStringLiteral("-sS"),
                              QStringLiteral("--max-time"),
                              QStringLiteral("20"),
                              QStringLiteral("--cacert"),
                              rootCaPath(),
                              QStringLiteral("-X"),
                              QLatin1String(method),
                              QStringLiteral("-H"),
                              QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(adminKey()),
                              QStringLiteral("-w"),
                              QStringLiteral("\n%{http_code}")};
        // An empty body means that neither data nor a Content-Type is sent.
        if (*body) {
            arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                      << QStringLiteral("--data-binary") << QLatin1String(body);
        }
        // The path goes in last, so the percent signs in it, as in Z%001, are not searched for
        // place markers.
        arguments << QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(path));
        return runClient(curl, arguments, 30000);
    };
    const struct
    {
        const char *method;
        const char *path;
        const char *body;
        const char *message;
    } cases[] = {
        {"POST", "/api/parts", R"({"partId":"Z1","name":"z\u0000"})",
         "\"name\" must not contain the NUL character (U+0000)."},
        {"POST", "/api/parts", R"({"partId":"x\ud800y","name":"z"})",
         "\"partId\" must not contain half of a UTF-16 surrogate pair."},
        {"POST", "/api/parts", R"({"partId":"..","name":"z"})", "Part ID must not be \".\" or \"..\"."},
        {"GET", "/api/parts?search=%00", "", "\"search\" must not contain the NUL character (U+0000)."},
        {"PUT", "/api/parts/Z%001", R"({"name":"z"})",
         "The ID in the path must not contain the NUL character (U+0000)."},
    };
    for (const auto &c : cases) {
        const ProcessResult result = call(c.method, c.path, c.body);
        ASSERT_TRUE(result.finished && result.exitCode == 0) << c.path << ": " << result.err.toStdString();
        // Split at the last line feed, the one -w writes, so line feeds within the body would do
        // no harm.
        const qsizetype split = result.out.lastIndexOf('\n');
        EXPECT_EQ(result.out.mid(split + 1), "400") << c.path << " " << c.body << ": " << result.out.constData();
        const QJsonObject error =
            QJsonDocument::fromJson(result.out.left(split)).object().value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("message")).toString(), QString::fromUtf8(c.message)) << c.body;
    }
    const ProcessResult listed = call("GET", "/api/parts", "");
    ASSERT_TRUE(listed.finished && listed.exitCode == 0) << listed.err.toStdString();
    // Only the start is compared, since the status line at least follows the array. The check
    // relies on a database that had no parts before the test.
    EXPECT_TRUE(listed.out.startsWith(R"({"parts":[])")) << listed.out.constData();
}

} // namespace
} // namespace frontdoor
