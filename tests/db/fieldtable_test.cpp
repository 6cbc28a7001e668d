// The statements and conversions a field table generates, on a small record of its own.

#include "server/db/fieldtable.h"

#include <gtest/gtest.h>

namespace {

struct Sample
{
    QString ID;
    QString Owner;
    QString Name;
    QString Amount;
    QString Kept;
    bool Active = true;
    int Count = 0;
};

const CDBFieldTable<Sample> &Fields()
{
    static const CDBFieldTable<Sample> table(QStringLiteral("T_Sample"),
                                             {
                                                 TextField("id", "ID", &Sample::ID).PrimaryKey().Name("ID", 10),
                                                 TextField("owner", "OwnerID", &Sample::Owner).InsertOnly(),
                                                 TextField("name", "Name", &Sample::Name).Required("Name", 5),
                                                 TextField("amount", "Amount", &Sample::Amount).TrimmedAlways(),
                                                 TextField("kept", "Kept", &Sample::Kept).KeptElsewhere(),
                                                 FlagField("active", "Active", &Sample::Active, true),
                                                 NumberField("count", "Count", &Sample::Count),
                                                 BlankColumn<Sample>("Legacy"),
                                             });
    return table;
}

TEST(FieldTable, WritesItsStatements)
{
    EXPECT_EQ(Fields().Columns, QStringLiteral("ID, OwnerID, Name, Amount, Kept, Active, Count"));
    EXPECT_EQ(Fields().InsertSql, QStringLiteral("INSERT INTO T_Sample (ID, OwnerID, Name, Amount, Kept, Active, "
                                                 "Count, Legacy) VALUES (?, ?, ?, ?, '', ?, ?, '')"));
    EXPECT_EQ(Fields().UpdateSql,
              QStringLiteral("UPDATE T_Sample SET Name = ?, Amount = ?, Active = ?, Count = ? WHERE ID = ?"));
    EXPECT_EQ(Fields().ForTable(QStringLiteral("T_Other")).UpdateSql,
              QStringLiteral("UPDATE T_Other SET Name = ?, Amount = ?, Active = ?, Count = ? WHERE ID = ?"));

    Sample sample;
    sample.ID = QStringLiteral("S-1");
    sample.Owner = QStringLiteral("O-1");
    sample.Amount = QStringLiteral(" 2.5 ");
    sample.Active = false;
    sample.Count = 7;
    const QVariantList inserted = Fields().InsertValues(sample);
    ASSERT_EQ(inserted.size(), 6);
    EXPECT_EQ(inserted.at(2).toString(), QString());
    EXPECT_FALSE(inserted.at(2).toString().isNull()); // empty text, never NULL
    EXPECT_EQ(inserted.at(3).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(inserted.at(4).toInt(), 0);
    EXPECT_EQ(Fields().UpdateValues(sample),
              (QVariantList{QStringLiteral(""), QStringLiteral("2.5"), 0, 7, QStringLiteral("S-1")}));
}

TEST(FieldTable, ReadsJsonInOrderAndWritesItBack)
{
    Sample sample;
    QString error;
    ASSERT_TRUE(Fields().FromJson({{"id", "S-1"}, {"amount", " 3 "}, {"kept", "x"}, {"count", 4}}, sample, error));
    EXPECT_EQ(sample.Amount, QStringLiteral("3"));
    EXPECT_EQ(sample.Kept, QString()); // never read from JSON
    EXPECT_EQ(sample.Count, 0);
    EXPECT_TRUE(sample.Active); // a flag left out keeps its default
    EXPECT_EQ(Fields().ToJson(sample), (QJsonObject{{"id", "S-1"},
                                                    {"owner", ""},
                                                    {"name", ""},
                                                    {"amount", "3"},
                                                    {"kept", ""},
                                                    {"active", true},
                                                    {"count", 0}}));

    // The first wrong key in declaration order gives the message; out stays as it was.
    EXPECT_FALSE(Fields().FromJson({{"id", "S-2"}, {"active", "yes"}, {"name", 1}}, sample, error));
    EXPECT_EQ(error, QStringLiteral("\"name\" must be a string."));
    EXPECT_EQ(sample.ID, QStringLiteral("S-1"));
}

TEST(FieldTable, ChecksInDeclarationOrder)
{
    Sample sample;
    sample.Name = QStringLiteral("toolong");
    QString error;
    EXPECT_FALSE(Fields().CheckFields(sample, error));
    EXPECT_EQ(error, QStringLiteral("ID is required."));
    EXPECT_FALSE(Fields().CheckFieldsExcept(sample, {QStringLiteral("id")}, error));
    EXPECT_EQ(error, QStringLiteral("Name is 7 characters; the limit is 5."));
    sample.ID = QStringLiteral("S-1");
    sample.Name = QStringLiteral("ok");
    EXPECT_TRUE(Fields().CheckFields(sample, error));
}

} // namespace
