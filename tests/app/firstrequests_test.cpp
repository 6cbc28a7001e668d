// The README's "First requests", run as written with bash and curl against the real program,
// so the commands and the answers it shows cannot drift from what the server does.
#include "support/pgtestdb.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testsupport::DbBackend;
using testsupport::ServerProcess;

const QString BlockStart = QStringLiteral("<!-- first-requests -->");
const QString BlockEnd = QStringLiteral("<!-- /first-requests -->");
const QString AnswerPrefix = QStringLiteral("#>");
// Shown answers use it for values that differ every time.
const QString AnyValue = QStringLiteral("...");
// The README's login; the test makes this administrator.
const QString AdminName = QStringLiteral("admin");
const QByteArray AdminPassword = "correct horse battery staple";

struct ReadmeCommand
{
    QString command;
    QString answer; // the "#>" line that follows it
};

// The variables whose values the reader puts in by hand, which the test gives itself: the
// server's port and the login's token.
const QStringList GivenVariables = {QStringLiteral("PORT"), QStringLiteral("TOKEN")};
// NAME=value, the value without blanks.
const QRegularExpression AssignmentLine(QStringLiteral("^[A-Z][A-Z0-9_]*=\\S*$"));

struct ReadmeBlock
{
    QStringList assignments; // the names of the variables the block sets, in its order
    QStringList prelude;     // the assignments the test does not give, run before each command
    QList<ReadmeCommand> commands;
};

// The lines between the markers, without the code fence: commands (continued with a
// backslash), comments, answers after "#>", and NAME=value lines.
bool readBlock(const QString &readme, ReadmeBlock &block, QString &error)
{
    const int start = readme.indexOf(BlockStart);
    const int end = readme.indexOf(BlockEnd);
    if (start < 0 || end < start) {
        error = QStringLiteral("README.md has no block between %1 and %2").arg(BlockStart, BlockEnd);
        return false;
    }
    const QStringList lines =
        readme.mid(start + BlockStart.size(), end - start - BlockStart.size()).split(QLatin1Char('\n'));
    QString pending;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!pending.isEmpty()) {
            pending += QLatin1Char(' ') + line;
        } else if (line.isEmpty() || line.startsWith(QStringLiteral("```"))) {
            continue;
        } else if (line.startsWith(AnswerPrefix)) {
            if (block.commands.isEmpty() || !block.commands.last().answer.isEmpty()) {
                error = QStringLiteral("an answer without its command: %1").arg(line);
                return false;
            }
            block.commands.last().answer = line.mid(AnswerPrefix.size()).trimmed();
            continue;
        } else if (line.startsWith(QLatin1Char('#'))) {
            continue;
        } else if (AssignmentLine.match(line).hasMatch()) {
            const QString name = line.section(QLatin1Char('='), 0, 0);
            block.assignments << name;
            if (!GivenVariables.contains(name))
                block.prelude << line;
            continue;
        } else {
            pending = line;
        }
        if (pending.endsWith(QLatin1Char('\\'))) {
            pending.chop(1);
            continue;
        }
        block.commands.append({pending.simplified(), QString()});
        pending.clear();
    }
    return true;
}

// True when everything the README shows is in the real answer: every key of a shown object
// with a matching value, arrays element by element and of the same length; "..." matches any
// value.
bool shownIn(const QJsonValue &shown, const QJsonValue &actual, const QString &where, QString &mismatch)
{
    if (shown.isString() && shown.toString() == AnyValue)
        return true;
    if (shown.isObject() && actual.isObject()) {
        const QJsonObject shownObject = shown.toObject();
        const QJsonObject actualObject = actual.toObject();
        for (auto it = shownObject.begin(); it != shownObject.end(); ++it) {
            if (!actualObject.contains(it.key())) {
                mismatch = QStringLiteral("%1.%2 is missing").arg(where, it.key());
                return false;
            }
            if (!shownIn(it.value(), actualObject.value(it.key()), where + QLatin1Char('.') + it.key(), mismatch))
                return false;
        }
        return true;
    }
    if (shown.isArray() && actual.isArray()) {
        const QJsonArray shownArray = shown.toArray();
        const QJsonArray actualArray = actual.toArray();
        if (shownArray.size() != actualArray.size()) {
            mismatch =
                QStringLiteral("%1 has %2 entries, not %3").arg(where).arg(actualArray.size()).arg(shownArray.size());
            return false;
        }
        for (int i = 0; i < shownArray.size(); ++i) {
            if (!shownIn(shownArray.at(i), actualArray.at(i), QStringLiteral("%1[%2]").arg(where).arg(i), mismatch))
                return false;
        }
        return true;
    }
    if (shown != actual) {
        mismatch = QStringLiteral("%1 differs").arg(where);
        return false;
    }
    return true;
}

class FirstRequests : public ::testing::TestWithParam<DbBackend>
{ };

TEST_P(FirstRequests, ReadmeCommandsGetTheAnswersItShows)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();

    QFile readmeFile(QStringLiteral(VELLART_README));
    ASSERT_TRUE(readmeFile.open(QIODevice::ReadOnly)) << readmeFile.fileName().toStdString();
    ReadmeBlock block;
    QString error;
    ASSERT_TRUE(readBlock(QString::fromUtf8(readmeFile.readAll()), block, error)) << error.toStdString();
    EXPECT_EQ(block.assignments,
              QStringList({QStringLiteral("PORT"), QStringLiteral("VELLART"), QStringLiteral("TOKEN")}));
    ASSERT_GE(block.commands.size(), 6);

    const quint16 port = testsupport::freeTcpPort();
    ASSERT_NE(port, 0);
    ServerProcess server;
    server.writeServerIni("[Https]\nAddress=127.0.0.1\nPort=" + QByteArray::number(port)
                          + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                          + "\n[Discovery]\nEnabled=false\n");
    ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
    // What the README's curl trusts as data/server.crt is the root of the test certificate.
    ASSERT_TRUE(QDir(server.folder()).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::copy(certs.rootCa, server.filePath(QStringLiteral("data/server.crt"))));

    const auto added =
        server.runProgram({QStringLiteral("--config"), server.filePath(QStringLiteral("VellartServer.ini")),
                           QStringLiteral("--add-admin"), AdminName},
                          AdminPassword + "\n" + AdminPassword + "\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started"), 30000)) << server.allText().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PORT"), QString::number(port));
    const QString prelude = block.prelude.join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const ReadmeCommand &c : block.commands) {
        SCOPED_TRACE(c.command.toStdString());
        ASSERT_FALSE(c.answer.isEmpty()) << "the README shows no answer for this command";
        EXPECT_TRUE(c.command.contains(QStringLiteral("--cacert data/server.crt")));

        QProcess bash;
        bash.setProcessEnvironment(environment);
        bash.setWorkingDirectory(server.folder());
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), prelude + c.command});
        ASSERT_TRUE(bash.waitForFinished(30000));
        const QByteArray out = bash.readAllStandardOutput();
        ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();

        QJsonParseError parseError;
        const QJsonDocument shown = QJsonDocument::fromJson(c.answer.toUtf8(), &parseError);
        ASSERT_TRUE(shown.isObject()) << "the shown answer is no JSON object: "
                                      << parseError.errorString().toStdString();
        const QJsonDocument actual = QJsonDocument::fromJson(out);
        ASSERT_TRUE(actual.isObject()) << out.toStdString();
        QString mismatch;
        EXPECT_TRUE(shownIn(shown.object(), actual.object(), QStringLiteral("answer"), mismatch))
            << mismatch.toStdString() << "\nreal answer: " << out.toStdString();

        const QString token = actual.object().value(QStringLiteral("token")).toString();
        if (!token.isEmpty())
            environment.insert(QStringLiteral("TOKEN"), token);
    }
    EXPECT_TRUE(environment.contains(QStringLiteral("TOKEN"))) << "no command of the README logged in";
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstRequests, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
