/*
 * Checks how one setting is read from and written to VL_Settings, and how a whole number is taken
 * out of a JSON object. The database cases run once per backend, on a temporary database that
 * SetUp opens and gives its tables before the test body starts. The calls report a result code and
 * hand back the value and error text through arguments, so the tests preload those arguments to
 * see which ones a call leaves alone.
 */
#include "schema_testdb.h"

#include "server/db/schema.h"
#include "server/db/settingsstore.h"
#include "server/db/tables.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using schematest::CInjectingConnection;
using schematest::Str;
using schematest::TempDatabase;

namespace {

class SettingsStore : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<TempDatabase>(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the bodies use db without
        // checking it.
        ASSERT_TRUE(db->Opened);
        ASSERT_TRUE(CreateTableStep(db->Db(), SchemaVersionTableTemplate(), error, nullptr)) << Str(error);
        ASSERT_TRUE(CreateTableStep(db->Db(), SettingsTableTemplate(), error, nullptr)) << Str(error);
    }

    std::unique_ptr<TempDatabase> db;
    // Shared by SetUp and the test body; text from one failed call stays here until something
    // overwrites or clears it.
    QString error;
};

INSTANTIATE_TEST_SUITE_P(Backends, SettingsStore, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(SettingsStore, WriteAddsThenUpdatesTheOneRow)
{
    QString value = QStringLiteral("kept");
    // A missing setting leaves the caller's value as it was, so a default can be put in before the
    // read.
    EXPECT_EQ(ReadSetting(db->Db(), QStringLiteral("currency"), value, error), SettingResult::NoSuchSetting);
    EXPECT_EQ(Str(value), "kept");

    EXPECT_EQ(WriteSetting(db->Db(), QStringLiteral("currency"), QStringLiteral("EUR"),
                           QStringLiteral("2025-03-01T10:20:30Z"), error),
              SettingResult::Stored);
    EXPECT_EQ(ReadSetting(db->Db(), QStringLiteral("currency"), value, error), SettingResult::Found);
    EXPECT_EQ(Str(value), "EUR");

    // Writing the value already stored still counts as Stored; there is no separate result for
    // "unchanged".
    EXPECT_EQ(WriteSetting(db->Db(), QStringLiteral("currency"), QStringLiteral("EUR"),
                           QStringLiteral("2025-03-02T00:00:00Z"), error),
              SettingResult::Stored);
    EXPECT_EQ(WriteSetting(db->Db(), QStringLiteral("currency"), QStringLiteral("CHF"),
                           QStringLiteral("2025-03-03T00:00:00Z"), error),
              SettingResult::Stored);
    // The whole table is compared, so a second currency row would fail here as well as a stale
    // value or date.
    EXPECT_EQ(Str(db->Rows(QStringLiteral("SELECT Name, Value, DateChanged FROM VL_Settings"))),
              "currency|CHF|2025-03-03T00:00:00Z");

    // An unset value is stored as an empty text, not as NULL.
    EXPECT_EQ(WriteSetting(db->Db(), QStringLiteral("blank"), QString(), QStringLiteral("2025-03-03T00:00:00Z"), error),
              SettingResult::Stored);
    value = QStringLiteral("x");
    EXPECT_EQ(ReadSetting(db->Db(), QStringLiteral("blank"), value, error), SettingResult::Found);
    EXPECT_TRUE(value.isEmpty());
    // isEmpty() is also true for a null QString, so only this check tells '' from NULL.
    EXPECT_FALSE(value.isNull());
}

TEST_P(SettingsStore, DatabaseErrorsAreCodeTwo)
{
    // The store's own failure code, not the data layer's 3.
    EXPECT_EQ(int(SettingResult::Failed), 2);
    CInjectingConnection connection(db->Db());
    connection.failOn(QStringLiteral("SELECT Value FROM VL_Settings"));
    QString value = QStringLiteral("kept");
    EXPECT_EQ(ReadSetting(connection, QStringLiteral("currency"), value, error), SettingResult::Failed);
    EXPECT_EQ(Str(error), "injected failure");
    EXPECT_EQ(Str(value), "kept");

    // A failed read stops the write before it tries anything.
    connection.statements.clear();
    EXPECT_EQ(WriteSetting(connection, QStringLiteral("currency"), QStringLiteral("EUR"), QStringLiteral("t"), error),
              SettingResult::Failed);
    EXPECT_EQ(connection.statements.size(), 1);

    connection.failOn(QStringLiteral("INSERT INTO VL_Settings"));
    // The earlier failure left the same text in error; without the clear, the check below could
    // pass on it.
    error.clear();
    EXPECT_EQ(WriteSetting(connection, QStringLiteral("currency"), QStringLiteral("EUR"), QStringLiteral("t"), error),
              SettingResult::Failed);
    EXPECT_EQ(Str(error), "injected failure");

    // Closing comes last because the steps above need the open connection.
    db->Db().Close();
    EXPECT_EQ(WriteSetting(db->Db(), QStringLiteral("currency"), QStringLiteral("EUR"), QStringLiteral("t"), error),
              SettingResult::Failed);
    EXPECT_EQ(Str(error), "the database is not connected");
}

TEST(ReadWholeNumberMember, AcceptsWholeNumbersUpToAMillion)
{
    struct Case
    {
        const char *Json;
        bool Ok;
        // What value must hold after the call: the parsed number, or the preset 7 when it is left
        // alone.
        int Value;
    };
    // Both ends, 0 and 1000000, are accepted, and 14.0 counts as whole. A missing member succeeds
    // and keeps 7, while an explicit null is refused. Nothing is converted: "3" and true fail too.
    const Case cases[] = {
        {R"({"keep": 0})", true, 0},        {R"({"keep": 1000000})", true, 1000000},
        {R"({"keep": 14.0})", true, 14},    {R"({})", true, 7},
        {R"({"keep": 1000001})", false, 7}, {R"({"keep": -1})", false, 7},
        {R"({"keep": 2.5})", false, 7},     {R"({"keep": "3"})", false, 7},
        {R"({"keep": null})", false, 7},    {R"({"keep": true})", false, 7},
    };
    for (const Case &c : cases) {
        int value = 7;
        QString error;
        // JSON that fails to parse gives an empty object, so a typo in a case would behave like {}
        // and be accepted with 7.
        const QJsonObject object = QJsonDocument::fromJson(QByteArray(c.Json)).object();
        EXPECT_EQ(ReadWholeNumberMember(object, QStringLiteral("keep"), value, error), c.Ok) << c.Json;
        EXPECT_EQ(value, c.Value) << c.Json;
        EXPECT_EQ(Str(error), c.Ok ? "" : "\"keep\" must be a whole number.") << c.Json;
    }
}

} // namespace
