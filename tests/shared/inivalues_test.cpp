/*
 * Checks the reading of single values straight out of an INI file: small files go in, and the text
 * that comes back is compared with what stands in them. A test that needs a file hands its bytes
 * to the fixture's write and passes the returned path to readIniValue or rawIniValueOr. The first
 * gives a value with its quotes, backslashes and semicolons kept; the second gives it only in one
 * special case and a fallback otherwise.
 */
#include "shared/inivalues.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniValues : public ::testing::Test
{
protected:
    // The file name is fixed, so a test works with one file at a time.
    QString write(const QByteArray &content)
    {
        return testsupport::writeFile(dir.filePath(QStringLiteral("settings.ini")), content);
    }
    // A new fixture is made for each test, so each has a directory of its own, which is removed
    // with its content when the fixture goes.
    QTemporaryDir dir;
};

TEST_F(IniValues, FindsValuesAsWrittenWhateverTheCaseOfSectionAndKey)
{
    // Line ends are mixed on purpose, and the lines without a key or an equals sign stand before
    // Token: they must be passed over without ending the search.
    const QString path = write("; comment\n"
                               "# another\n"
                               "[Server]\r\n"
                               "  ServerName =  \"Shop  floor\" ; not a comment  \r\n"
                               "Path=C:\\Data\\logs\\a.log\n"
                               "=no key\n"
                               "no equals sign\n"
                               "Token=a, b;c\\d\n"
                               "Token=second\n");
    struct Case
    {
        const char *section;
        const char *key;
        const char *value;
        bool found;
    };
    const Case cases[] = {
        {"Server", "ServerName", "\"Shop  floor\" ; not a comment", true},
        {"server", "servername", "\"Shop  floor\" ; not a comment", true},
        {"SERVER", "PATH", "C:\\Data\\logs\\a.log", true},
        {"Server", "Token", "a, b;c\\d", true}, // the first of two lines wins
        {"Server", "Missing", "", false},
        {"Other", "ServerName", "", false},
        {"", "ServerName", "", false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected answer, so a reader that leaves the flag alone
        // fails.
        bool found = !c.found;
        EXPECT_EQ(readIniValue(path, QString::fromUtf8(c.section), QString::fromUtf8(c.key), &found),
                  QString::fromUtf8(c.value))
            << c.section << "/" << c.key;
        EXPECT_EQ(found, c.found) << c.section << "/" << c.key;
    }
}

TEST_F(IniValues, GeneralSectionMeansKeysAboveTheFirstHeaderAndUnderGeneral)
{
    // The three bytes in front are a UTF-8 byte order mark; if it were taken as part of the first
    // key, Top would not be found.
    const QString top = write("\xEF\xBB\xBFTop=1\n[Other]\nInner=2\n[GENERAL]\nLater=3\n");
    for (const char *section : {"", "General", "general"}) {
        EXPECT_EQ(readIniValue(top, QString::fromUtf8(section), QStringLiteral("Top")), QStringLiteral("1"));
        EXPECT_EQ(readIniValue(top, QString::fromUtf8(section), QStringLiteral("Later")), QStringLiteral("3"));
        EXPECT_TRUE(readIniValue(top, QString::fromUtf8(section), QStringLiteral("Inner")).isEmpty());
    }
}

TEST_F(IniValues, MissingFileIsNotFound)
{
    // Starts as true, so the reader has to clear it itself.
    bool found = true;
    EXPECT_TRUE(
        readIniValue(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("Server"), QStringLiteral("Name"), &found)
            .isEmpty());
    EXPECT_FALSE(found);
}

TEST_F(IniValues, RawValueOnlyForUnquotedTextWithBackslashes)
{
    // In the file Raw has one backslash and no quotes, Quoted has two backslashes inside quotes,
    // and Plain has none. Only Raw may come back as its own text.
    const QString path = write("[Server]\nRaw=logs\\server.log\nQuoted=\"logs\\\\server.log\"\nPlain=logs/a.log\n");
    const QString fallback = QStringLiteral("fallback");
    EXPECT_EQ(rawIniValueOr(path, QStringLiteral("server"), QStringLiteral("raw"), fallback),
              QStringLiteral("logs\\server.log"));
    EXPECT_EQ(rawIniValueOr(path, QStringLiteral("Server"), QStringLiteral("Quoted"), fallback), fallback);
    EXPECT_EQ(rawIniValueOr(path, QStringLiteral("Server"), QStringLiteral("Plain"), fallback), fallback);
    EXPECT_EQ(rawIniValueOr(path, QStringLiteral("Server"), QStringLiteral("Missing"), fallback), fallback);
}

} // namespace
