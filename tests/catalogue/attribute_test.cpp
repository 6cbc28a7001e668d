// Attributes of parts and products: the record and the data access over both tables.

#include "recordjson.h"
#include "varianttestrows.h"

#include "server/catalogue/attribute.h"

#include <QJsonDocument>

namespace { } // namespace

TEST(AttributeRecord, FromJsonTakesAllOrNothing)
{
    CDBRecord_Attribute attribute = Attribute("A1", "parts", "P1", "Colour");
    QString error;
    // The ID in this JSON is valid and only the group is not; the record must still keep "A1", so
    // nothing is stored until every key has been read.
    EXPECT_FALSE(
        CDBRecord_Attribute::FromJson(QJsonDocument::fromJson(R"({"id":"x","groupId":7})").object(), attribute, error));
    EXPECT_EQ(Show(error), "\"groupId\" must be a string.");
    EXPECT_EQ(attribute.ID, "A1");

    const QJsonObject json{{"id", "A2"},         {"ownerTable", "products"}, {"ownerId", "PR"},
                           {"groupId", "G"},     {"name", "Size"},           {"value", "M"},
                           {"description", "d"}, {"dateAdded", "2024"}};
    ASSERT_TRUE(CDBRecord_Attribute::FromJson(json, attribute, error));
    EXPECT_EQ(attribute.ToJson(), json);
    // A successful read replaces the whole record: the ID "A2" from the read before is gone,
    // because this JSON has no ID. The null name is no error.
    ASSERT_TRUE(CDBRecord_Attribute::FromJson(QJsonObject{{"name", QJsonValue::Null}}, attribute, error));
    EXPECT_TRUE(attribute.ID.isEmpty());
}

TEST(AttributeRecord, ChecksInOrder)
{
    // Each case changes one field of a valid attribute. Value passes at 200 characters and fails
    // at 201, while a description may have 2048.
    const struct
    {
        const char *name;
        std::function<void(CDBRecord_Attribute &)> change;
        QString error;
    } cases[] = {
        {"valid", [](auto &) {}, {}},
        {"empty ID", [](auto &a) { a.ID.clear(); }, "ID is required."},
        {"owner table with a capital", [](auto &a) { a.OwnerTable = "Parts"; },
         "An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\")."},
        {"owner with a slash", [](auto &a) { a.OwnerID = "a/b"; }, "Owner ID must not contain any of / \\ ? # %"},
        {"blank name", [](auto &a) { a.Name = "  "; }, "Name is required."},
        {"value of 200", [](auto &a) { a.Value = QString(200, 'v'); }, {}},
        {"value of 201", [](auto &a) { a.Value = QString(201, 'v'); }, "Value is 201 characters; the limit is 200."},
        {"description of 2048", [](auto &a) { a.Description = QString(2048, 'd'); }, {}},
        {"group ID", [](auto &a) { a.GroupID = QString(201, 'g'); }, "Group ID is 201 characters; the limit is 200."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one change can't hide the next.
        CDBRecord_Attribute attribute = Attribute("A1", "parts", "P1", "Colour");
        c.change(attribute);
        QString error;
        EXPECT_EQ(attribute.Validate(error), c.error.isEmpty());
        EXPECT_EQ(Show(error), Show(c.error));
    }
    EXPECT_EQ(AttributeGroupKeyFor("parts"), "partAttributeGroups");
    EXPECT_EQ(AttributeGroupKeyFor("products"), "productAttributeGroups");
    // Table names are matched with their case; an unknown one gives an empty key.
    EXPECT_EQ(AttributeGroupKeyFor("Parts"), "");
}

class AttributeAccess : public CatalogueDbTest
{
protected:
    // Adds a row that must go in. Inserts that are expected to fail call the data access directly.
    void Add(const CDBRecord_Attribute &attribute)
    {
        QString error;
        ASSERT_EQ(CDBAccess_Attributes::Insert(*Db, attribute, error), DBResult::Done) << Show(error);
    }
    // Gives each attribute as name/group in list order, so an attribute without a group ends in a
    // slash, such as "alpha/". The list call must return Done, even for an unknown owner table.
    QStringList Names(const QString &ownerTable, const QString &ownerId)
    {
        QList<CDBRecord_Attribute> list;
        QString error;
        EXPECT_EQ(CDBAccess_Attributes::ListByOwner(*Db, ownerTable, ownerId, list, error), DBResult::Done);
        QStringList names;
        for (const auto &attribute : list)
            names.append(attribute.Name + QLatin1Char('/') + attribute.GroupID);
        return names;
    }
    // Counts with plain SQL, which shows what a given table holds without relying on the attribute
    // calls being tested.
    int Count(const QString &sql)
    {
        QString error;
        return QueryInt(*Db, sql, {}, error);
    }
};

TEST_P(AttributeAccess, AnIdIsFoundInEitherTable)
{
    Add(Attribute("A1", "products", "PR1", "Colour"));
    CDBRecord_Attribute found;
    QString error;
    // Get is given no owner table; the record it fills says which one the row came from.
    ASSERT_EQ(CDBAccess_Attributes::Get(*Db, "A1", found, error), DBResult::Done);
    EXPECT_EQ(found.OwnerTable, "products");
    EXPECT_EQ(found.OwnerID, "PR1");
    EXPECT_EQ(CDBAccess_Attributes::Get(*Db, "A2", found, error), DBResult::NotFound);

    // The ID is taken across both tables.
    EXPECT_EQ(CDBAccess_Attributes::Insert(*Db, Attribute("A1", "parts", "P1", "Size"), error), DBResult::Exists);
    // The refused insert has left no row behind in the other table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_PartAttributes"), 0);
    // A3 is an unused ID, so the error comes from the owner table, which is refused for its
    // capital.
    EXPECT_EQ(CDBAccess_Attributes::Insert(*Db, Attribute("A3", "Parts", "P1", "Size"), error), DBResult::Error);
    EXPECT_EQ(Show(error), "records of \"Parts\" have no attributes");

    // A null group is written as ''.
    Add(Attribute("A4", "parts", "P1", "Size", QString()));
    // In SQL a NULL never equals '', so this count would be 0 if the group had been stored as
    // NULL.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_PartAttributes WHERE GroupID = ''"), 1);
}

TEST_P(AttributeAccess, UpdateAndDeleteUseTheStoredTable)
{
    Add(Attribute("A1", "parts", "P1", "Colour"));
    // The change names another table and another owner than the stored row. Update finds the row
    // by its ID, writes the new name and group, and leaves it in the parts table under P1.
    CDBRecord_Attribute change = Attribute("A1", "products", "PR9", "Shade", "G1");
    change.Value = QStringLiteral("Red");
    QString error;
    ASSERT_EQ(CDBAccess_Attributes::Update(*Db, change, error), DBResult::Done) << Show(error);
    EXPECT_EQ(Names("parts", "P1"), QStringList{"Shade/G1"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_ProductAttributes"), 0);
    EXPECT_EQ(CDBAccess_Attributes::Update(*Db, Attribute("A9", "parts", "P1", "x"), error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_Attributes::Delete(*Db, "A9", error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_Attributes::Delete(*Db, "A1", error), DBResult::Done);
    EXPECT_TRUE(Names("parts", "P1").isEmpty());
}

// The same owner ID P1 is used for a part and a product, and G1 occurs in both tables, so a call
// that reached into the wrong table would show.
TEST_P(AttributeAccess, ListsClearsAndDeletesByOwnerAndGroup)
{
    Add(Attribute("A3", "parts", "P1", "beta", "G1"));
    Add(Attribute("A2", "parts", "P1", "alpha", "G1"));
    Add(Attribute("A1", "parts", "P1", "Alpha", "G2"));
    Add(Attribute("A4", "parts", "P2", "alpha", "G1"));
    Add(Attribute("A5", "products", "P1", "alpha", "G1"));
    // The rows went in as beta, alpha, Alpha, so this order can't be the order of insertion.
    EXPECT_EQ(Names("parts", "P1"), (QStringList{"Alpha/G2", "alpha/G1", "beta/G1"}));
    // An unknown owner table lists as empty and Done, unlike Insert, which returns an error for
    // it.
    EXPECT_TRUE(Names("Parts", "P1").isEmpty());

    QString error;
    EXPECT_EQ(CDBAccess_Attributes::ClearGroup(*Db, "parts", "G1", error), DBResult::Done);
    // Clearing a group empties the group field of its attributes and keeps the rows; Alpha stays
    // in G2.
    EXPECT_EQ(Names("parts", "P1"), (QStringList{"Alpha/G2", "alpha/", "beta/"}));
    EXPECT_EQ(Names("products", "P1"), QStringList{"alpha/G1"});
    EXPECT_EQ(CDBAccess_Attributes::ClearGroup(*Db, "machines", "G2", error), DBResult::Done);

    EXPECT_EQ(CDBAccess_Attributes::DeleteByOwner(*Db, "parts", "P1", error), DBResult::Done);
    EXPECT_TRUE(Names("parts", "P1").isEmpty());
    EXPECT_EQ(Names("parts", "P2").size(), 1);
    EXPECT_EQ(Names("products", "P1").size(), 1);
    // Nothing is deleted for an unknown table, but the result is still Done, so a caller can't
    // learn from it that the name was wrong.
    EXPECT_EQ(CDBAccess_Attributes::DeleteByOwner(*Db, "Parts", "P2", error), DBResult::Done);
    EXPECT_EQ(Names("parts", "P2").size(), 1);
}

TEST_P(AttributeAccess, DistinctNamesKeepOneWrittenFormEach)
{
    Add(Attribute("A1", "parts", "P1", "colour", "G1"));
    Add(Attribute("A2", "parts", "P2", "Colour ", "G2"));
    Add(Attribute("A3", "parts", "P2", "Size", "G2"));
    Add(Attribute("A4", "parts", "P3", "", "G1"));
    Add(Attribute("A5", "parts", "P3", "able", "G1"));
    Add(Attribute("A6", "products", "P3", "Weight", ""));
    // Starts with an entry to show that the call replaces the list rather than adding to it.
    QStringList names{"stale"};
    QString error;
    ASSERT_EQ(CDBAccess_Attributes::DistinctNames(*Db, "parts", "", names, error), DBResult::Done);
    // Five part rows give three names: "colour" and "Colour " count as one once trimmed and
    // compared without case, and the empty name is skipped. "Weight" belongs to a product and
    // stays out.
    ASSERT_EQ(names.size(), 3) << Show(names.join('|'));
    EXPECT_EQ(names.at(0), "able");
    // Either written form may be kept, so only the lower-case text is compared; it must have lost
    // its trailing blank.
    EXPECT_EQ(names.at(1).toLower(), "colour");
    EXPECT_EQ(names.at(2), "Size");
    ASSERT_EQ(CDBAccess_Attributes::DistinctNames(*Db, "parts", "G2", names, error), DBResult::Done);
    // Within G2 only "Colour " is left to choose from, so here the trimmed form is known exactly.
    EXPECT_EQ(names, (QStringList{"Colour", "Size"}));
    ASSERT_EQ(CDBAccess_Attributes::DistinctNames(*Db, "parts", "G9", names, error), DBResult::Done);
    EXPECT_TRUE(names.isEmpty());
    ASSERT_EQ(CDBAccess_Attributes::DistinctNames(*Db, "machines", "", names, error), DBResult::Done);
    EXPECT_TRUE(names.isEmpty());
}

TEST_P(AttributeAccess, CategoryAttributesAreHandedOn)
{
    InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P1"}, {"CategoryID", "C1"}});
    InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P2"}, {"CategoryID", "C1"}});
    InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P3"}, {"CategoryID", "C1"}});
    InsertFixtureRow(*Db, "VL_Parts", {{"PartID", "P4"}, {"CategoryID", "C2"}});
    // P1 already has Colour, so the forms on P2 add nothing. "thread" and "Thread" are one name,
    // the blank name is skipped, and Weight belongs to a part of another category. That leaves one
    // attribute to hand on to P1.
    Add(Attribute("A1", "parts", "P1", "Colour"));
    Add(Attribute("A2", "parts", "P2", "colour"));
    Add(Attribute("A3", "parts", "P2", "Colour "));
    Add(Attribute("A4", "parts", "P2", "thread", "G-new"));
    Add(Attribute("A5", "parts", "P3", "Thread", "G-old"));
    Add(Attribute("A6", "parts", "P3", "  "));
    Add(Attribute("A7", "parts", "P4", "Weight"));

    // Starts at a value the call never has to give, so a count that was not written would show.
    int count = -1;
    QString error;
    ASSERT_EQ(CDBAccess_Attributes::AddCategoryAttributes(*Db, "P1", "C1", "2024-05-05T00:00:00Z", count, error),
              DBResult::Done)
        << Show(error);
    EXPECT_EQ(count, 1);
    // SQLite sorts upper case first, so the written form "Thread" and its group win.
    EXPECT_EQ(Names("parts", "P1"), (QStringList{"Colour/", "Thread/G-old"}));
    // The new row takes over name and group but not the value, carries the date passed in, and
    // gets an ID of its own, 36 characters long.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_PartAttributes WHERE PartID = 'P1' AND Value = '' AND "
                    "DateAdded = '2024-05-05T00:00:00Z' AND LENGTH(ID) = 36"),
              1);

    // P4 is the only part in C2, so there is no other part to take attributes from.
    ASSERT_EQ(CDBAccess_Attributes::AddCategoryAttributes(*Db, "P4", "C2", "d", count, error), DBResult::Done);
    EXPECT_EQ(count, 0);
    // An empty category is no error: the call returns Done and adds nothing.
    ASSERT_EQ(CDBAccess_Attributes::AddCategoryAttributes(*Db, "P4", "", "d", count, error), DBResult::Done);
    EXPECT_EQ(count, 0);
}

CATALOGUE_ON_EVERY_BACKEND(AttributeAccess);
