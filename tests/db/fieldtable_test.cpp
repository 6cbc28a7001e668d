// The statements and conversions a field table generates, on a small record of its own.

#include "server/db/fieldtable.h"

#include <QJsonArray>
#include <QMap>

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

// Built at the first call and then shared unchanged by the tests. The markers decide where a
// column turns up: the primary key moves to the WHERE clause of the update, InsertOnly keeps
// OwnerID out of the SET list, and Kept and Legacy get a literal empty text on insert and are
// never updated.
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
    // Kept is listed although its value is not written from here. Legacy has no member to go with
    // it, so it appears in the INSERT only.
    EXPECT_EQ(Fields().Columns, QStringLiteral("ID, OwnerID, Name, Amount, Kept, Active, Count"));
    EXPECT_EQ(Fields().InsertSql, QStringLiteral("INSERT INTO T_Sample (ID, OwnerID, Name, Amount, Kept, Active, "
                                                 "Count, Legacy) VALUES (?, ?, ?, ?, '', ?, ?, '')"));
    EXPECT_EQ(Fields().UpdateSql,
              QStringLiteral("UPDATE T_Sample SET Name = ?, Amount = ?, Active = ?, Count = ? WHERE ID = ?"));
    // ForTable() gives the same fields under another table name; the shared table keeps its own.
    EXPECT_EQ(Fields().ForTable(QStringLiteral("T_Other")).UpdateSql,
              QStringLiteral("UPDATE T_Other SET Name = ?, Amount = ?, Active = ?, Count = ? WHERE ID = ?"));

    Sample sample;
    sample.ID = QStringLiteral("S-1");
    sample.Owner = QStringLiteral("O-1");
    sample.Amount = QStringLiteral(" 2.5 ");
    sample.Active = false;
    sample.Count = 7;
    const QVariantList inserted = Fields().InsertValues(sample);
    // Six values for eight columns, because Kept and Legacy are written into the statement itself.
    // Binding them as well would shift the values after them onto the wrong placeholders.
    ASSERT_EQ(inserted.size(), 6);
    EXPECT_EQ(inserted.at(2).toString(), QString());
    EXPECT_FALSE(inserted.at(2).toString().isNull()); // empty text, never NULL
    // TrimmedAlways() works on the way to the database too: the blanks were set directly on the
    // record, not read from JSON.
    EXPECT_EQ(inserted.at(3).toString(), QStringLiteral("2.5"));
    // Flags are bound as numbers, so false goes out as 0.
    EXPECT_EQ(inserted.at(4).toInt(), 0);
    // The values follow the placeholders of UpdateSql: Name, Amount, Active, Count and, last, the
    // ID for the WHERE clause.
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
    // The body says 4, but a number field is read from JSON only when it is declared with
    // ReadFromJson().
    EXPECT_EQ(sample.Count, 0);
    EXPECT_TRUE(sample.Active); // a flag left out keeps its default
    // Writing is wider than reading: kept and count go out although FromJson() takes neither of
    // them in.
    EXPECT_EQ(Fields().ToJson(sample), (QJsonObject{{"id", "S-1"},
                                                    {"owner", ""},
                                                    {"name", ""},
                                                    {"amount", "3"},
                                                    {"kept", ""},
                                                    {"active", true},
                                                    {"count", 0}}));

    // The first wrong key in declaration order gives the message; out stays as it was.
    EXPECT_FALSE(Fields().FromJson({{"id", "S-2"}, {"active", "yes"}, {"name", 1}}, sample, error));
    // Both active and name are of the wrong type. QJsonObject keeps its keys sorted, so going by
    // the body would meet active first; name wins because it is declared earlier.
    EXPECT_EQ(error, QStringLiteral("\"name\" must be a string."));
    // The body's id was fine and would have been S-2, so values must not reach the record before
    // the whole body has been read.
    EXPECT_EQ(sample.ID, QStringLiteral("S-1"));
}

TEST(FieldTable, ChecksInDeclarationOrder)
{
    Sample sample;
    sample.Name = QStringLiteral("toolong");
    QString error;
    EXPECT_FALSE(Fields().CheckFields(sample, error));
    // The name is too long as well, but ID is declared first and only one message is given.
    EXPECT_EQ(error, QStringLiteral("ID is required."));
    // Fields are left out by their JSON key, here id, not by their column name. With ID skipped,
    // the 7 characters of "toolong" against the limit of 5 come up next.
    EXPECT_FALSE(Fields().CheckFieldsExcept(sample, {QStringLiteral("id")}, error));
    EXPECT_EQ(error, QStringLiteral("Name is 7 characters; the limit is 5."));
    sample.ID = QStringLiteral("S-1");
    sample.Name = QStringLiteral("ok");
    EXPECT_TRUE(Fields().CheckFields(sample, error));
}

// A record whose add needs keys declared in each way, and keys the server sets.
struct Order
{
    // The test cases fill an Order by position, so a change to the order of these members has to
    // be carried into them.
    QString ID;
    QString Customer;
    QString Template;
    QString Quantity;
    QString Status;
};

// A test of the shape TestedBy() takes for texts: value, label, limit, error. Label and limit are
// unnamed because the sentence here is fixed. It refuses blanks too, which a plain check for empty
// text would let through.
bool CustomerTest(const QString &value, const QString &, int, QString &error)
{
    if (!value.trimmed().isEmpty())
        return true;
    error = QStringLiteral("Choose the customer.");
    return false;
}

const CDBFieldTable<Order> &OrderFields()
{
    // Three ways to be needed: the customer's sentence comes from its test, the template brings
    // its own, and the quantity has neither and gets a general one built from its key. The id
    // counts as needed without a Needed() call.
    static const CDBFieldTable<Order> table(
        QStringLiteral("T_Order"),
        {
            TextField("id", "ID", &Order::ID).PrimaryKey().Name("ID", 10),
            TextField("customerId", "CustomerID", &Order::Customer).Needed().TestedBy(&CustomerTest, "Customer"),
            TextField("templateId", "TemplateID", &Order::Template)
                .InsertOnly()
                .Needed("Choose the template.")
                .Name("Template", 10),
            TextField("quantity", "Quantity", &Order::Quantity).UpdatedByRule().Needed(),
            TextField("status", "Status", &Order::Status).MaxLength("Status", 3).SetByServer(),
        });
    return table;
}

TEST(FieldTable, NeededKeysAreRefusedEmptyWithTheirSentences)
{
    struct Case
    {
        const char *name;
        Order order;
        const char *error; // empty when the record is accepted
    };
    // Each case starts from the good order O1, C1, T1, 1 and spoils one member. An empty template
    // gets the sentence given to Needed(), while " T1" is not empty and so reaches the name check,
    // which objects to the leading space.
    const Case cases[] = {
        {"the check's sentence", {"O1", "", "T1", "1", ""}, "Choose the customer."},
        {"blanks are the check's to refuse", {"O1", "  ", "T1", "1", ""}, "Choose the customer."},
        {"its own sentence, before its check", {"O1", "C1", "", "1", ""}, "Choose the template."},
        {"the check after it", {"O1", "C1", " T1", "1", ""}, "Template must not start or end with a space."},
        {"no check, no sentence", {"O1", "C1", "T1", "", ""}, "\"quantity\" is required."},
        {"a key the server sets is still held to its limits",
         {"O1", "C1", "T1", "1", "Open"},
         "Status is 4 characters; the limit is 3."},
        {"accepted", {"O1", "C1", "T1", "1", ""}, ""},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QString error;
        // The expected result follows from the sentence: no sentence means accepted. The next line
        // therefore also demands that an accepted order leaves the error empty.
        EXPECT_EQ(OrderFields().CheckFields(test.order, error), QByteArray(test.error).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(test.error));
    }

    QStringList needed;
    for (const CDBField<Order> &field : OrderFields().Fields) {
        if (field.NeededByAdd())
            needed.append(field.Key);
    }
    // Status is absent although it has a length check: a limit alone does not make a key needed.
    EXPECT_EQ(needed, QStringList({"id", "customerId", "templateId", "quantity"}));
    // The template is set once, the quantity by the type's rule, the status by the server.
    EXPECT_EQ(OrderFields().UpdateSql, QStringLiteral("UPDATE T_Order SET CustomerID = ? WHERE ID = ?"));

    Order order{"O1", "C1", "T1", "1", "Shipped"};
    // Discards a value the caller sent for a key that belongs to the server. Shipped becomes an
    // empty text and not a null one.
    OrderFields().DropServerSet(order);
    EXPECT_EQ(order.Status, QString());
    EXPECT_FALSE(order.Status.isNull());
    // The joined text C1, T1, 1 shows in one comparison that the other members were left alone.
    EXPECT_EQ(order.Customer + order.Template + order.Quantity, QStringLiteral("C1T11"));
}

// A command's body declared as a field table: keys only, read and checked by the same code.
struct Body
{
    QString User;
    QString Code;
    QString Note;
    QString Size;
    int Count = 0;
};

// Label and limit are those given to TestedBy(), here "Size" and 3, so "long" with its 4
// characters fails.
bool SizeTest(const QString &value, const QString &label, int limit, QString &error)
{
    if (value.size() <= limit)
        return true;
    error = QStringLiteral("%1 is too long.").arg(label);
    return false;
}

// The form Testing() takes for a number: value and error only, so the sentence has to name the
// field itself.
bool CountTest(int value, QString &error)
{
    if (value >= 0)
        return true;
    error = QStringLiteral("The count must not be negative.");
    return false;
}

const CDBFieldTable<Body> &BodyFields()
{
    // The reading order, the checking order and the count's test are set on a table that already
    // exists, while the shared one is const. The lambda finishes it first and then hands it over.
    static const CDBFieldTable<Body> table = [] {
        CDBFieldTable<Body> fields({
            BodyText("user", &Body::User).Loosely().Required("User"),
            BodyText("code", &Body::Code).Trimmed().MaxLength("Code", 4),
            BodyText("note", &Body::Note),
            BodyText("size", &Body::Size).TestedBy(&SizeTest, "Size", 3),
            NumberField("count", QString(), &Body::Count).TestedAbove("Count"),
        });
        // Read and checked in an order of its own, not the declaration's.
        fields.ReadInOrder({QStringLiteral("note"), QStringLiteral("code")})
            .CheckInOrder({QStringLiteral("size"), QStringLiteral("count")})
            .Testing(QStringLiteral("count"), &CountTest);
        return fields;
    }();
    return table;
}

TEST(FieldTable, BodiesGiveTheirSentences)
{
    struct Case
    {
        const char *name;
        QJsonObject body;
        int count;
        const char *error; // empty when the body is accepted
    };
    // When several things are wrong, the order decides which sentence is given. With a missing
    // user, a code of 5 characters and the size "long", size speaks first, then the count, and the
    // user only after both, since fields not named in CheckInOrder() follow as declared. A loose
    // user of 5 passes the reading as an empty text and fails the check, while a strict code of 5
    // already fails the reading. " abcd " is trimmed to 4 characters and just fits.
    const Case cases[] = {
        {"accepted", {{"user", "ann"}, {"code", " ab "}}, 0, ""},
        {"loose key of another type reads as empty", {{"user", 5}}, 0, "User is required."},
        {"strict key of another type", {{"user", "ann"}, {"code", 5}}, 0, "\"code\" must be a string."},
        {"read order names note before code", {{"code", 5}, {"note", 5}}, 0, "\"note\" must be a string."},
        {"trimmed before the limit", {{"user", "ann"}, {"code", " abcd "}}, 0, ""},
        {"limit", {{"user", "ann"}, {"code", "abcde"}}, 0, "Code is 5 characters; the limit is 4."},
        {"check order puts size first", {{"code", "abcde"}, {"size", "long"}}, 0, "Size is too long."},
        {"then the count", {{"code", "abcde"}}, -1, "The count must not be negative."},
        {"then the declared checks", {{"code", "abcde"}}, 0, "User is required."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Body body;
        // Set before the reading and still there for the checks, so ReadJson() must leave a field
        // alone that it does not read.
        body.Count = test.count;
        QString error;
        // The count is no JSON key: it stands for a value the route works out before the checks.
        const bool read = BodyFields().ReadJson(test.body, body, error) && BodyFields().CheckFields(body, error);
        EXPECT_EQ(read, QByteArray(test.error).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(test.error));
    }

    Body body;
    QString error;
    ASSERT_TRUE(BodyFields().ReadChecked({{"user", "ann"}, {"code", " ab "}, {"note", "n"}}, body, error));
    EXPECT_EQ(body.Code, QStringLiteral("ab"));
    EXPECT_EQ(body.Note, QStringLiteral("n"));
    // A marker to reveal an early write. The next body can be read, as its code is a text, but has
    // no user and fails the check, so ReadChecked() has to hold its values back until the checks
    // have passed too.
    body.Code = QStringLiteral("kept");
    EXPECT_FALSE(BodyFields().ReadChecked({{"code", "x"}}, body, error));
    EXPECT_EQ(body.Code, QStringLiteral("kept")); // a refused body leaves out as it was
}

// The kinds a command's body brings besides texts: whole numbers, true/false read loosely,
// lists of texts and objects of texts.
struct Command
{
    int Count = 0;
    bool Move = false;
    QStringList Keys;
    QStringList Names;
    QMap<QString, QString> Set;
};

// Judges the list as a whole, after its elements have been read and trimmed.
bool FourNames(const QStringList &names, QString &error)
{
    if (names.size() == 4)
        return true;
    error = QStringLiteral("Four names.");
    return false;
}

const CDBFieldTable<Command> &CommandFields()
{
    // Refusing() replaces the general sentence for a value of the wrong kind; in the one for set,
    // the marker is filled with the name of the offending member. Loosely() never refuses and
    // falls back to false or to an empty list.
    static const CDBFieldTable<Command> table({
        BodyNumber("count", &Command::Count).Refusing("A whole count."),
        BodyFlag("move", &Command::Move).Loosely(),
        BodyTexts("keys", &Command::Keys).Loosely().Distinct(),
        BodyTexts("names", &Command::Names).Trimmed().Refusing("Names: a list.").TestedBy(&FourNames),
        BodyTextMap("set", &Command::Set).Refusing("Set \"%1\" as text."),
    });
    return table;
}

TEST(FieldTable, CommandBodiesReadNumbersFlagsListsAndMaps)
{
    // The blanks around the first name show that Trimmed() works on each element of a list.
    const QJsonArray four{" a ", "b", "c", "d"};
    struct Case
    {
        const char *name;
        QJsonObject body;
        const char *error; // empty when the body is accepted
    };
    // The count has to be there as a whole number or a text holding one: missing, null, 2.5 and
    // true get the same sentence, and so does 3e9, which lies above the largest 32-bit int,
    // 2147483647. The keys and the set may be left out. Names that are no list fail the reading
    // with their own sentence, while a wrong element only empties the list and leaves the refusal
    // to FourNames().
    const Case cases[] = {
        {"accepted", {{"count", 3}, {"names", four}}, ""},
        {"a count as text, trimmed", {{"count", " 3 "}, {"names", four}}, ""},
        {"no count", {{"names", four}}, "A whole count."},
        {"a null count", {{"count", QJsonValue::Null}, {"names", four}}, "A whole count."},
        {"a fraction", {{"count", 2.5}, {"names", four}}, "A whole count."},
        {"a count past int", {{"count", 3e9}, {"names", four}}, "A whole count."},
        {"a count as true", {{"count", true}, {"names", four}}, "A whole count."},
        {"names not a list", {{"count", 1}, {"names", "a"}}, "Names: a list."},
        {"three names", {{"count", 1}, {"names", QJsonArray{"a", "b", "c"}}}, "Four names."},
        // A strict list with an element that is no text reads as none, for its test to refuse.
        {"a number among the names", {{"count", 1}, {"names", QJsonArray{"a", "b", "c", 4}}}, "Four names."},
        {"a set member that is no text",
         {{"count", 1}, {"names", four}, {"set", QJsonObject{{"b", 1}, {"a", "x"}}}},
         "Set \"b\" as text."},
        // Read before the checks: the read's refusal comes first.
        {"a bad count and bad names", {{"count", "x"}, {"names", 1}}, "A whole count."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Command command;
        QString error;
        EXPECT_EQ(CommandFields().ReadChecked(test.body, command, error), QByteArray(test.error).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(test.error));
    }

    Command command;
    QString error;
    // A mixed body shows what is let through: the text "7" is taken as a number, but the text
    // "true" is not taken as a flag.
    ASSERT_TRUE(CommandFields().ReadChecked({{"count", "7"},
                                             {"move", "true"},
                                             {"keys", QJsonArray{"K", "", 5, "K", "L", QJsonValue::Null}},
                                             {"names", four},
                                             {"set", QJsonObject{{"b", "2"}, {"a", "1"}}}},
                                            command, error))
        << error.toStdString();
    EXPECT_EQ(command.Count, 7);
    EXPECT_FALSE(command.Move); // only true moves
    // The empty text, the number and the null are dropped, and the second K goes because of
    // Distinct(). The rest keep their order.
    EXPECT_EQ(command.Keys, (QStringList{"K", "L"}));
    EXPECT_EQ(command.Names, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(command.Set, (QMap<QString, QString>{{"a", "1"}, {"b", "2"}}));

    // The same command is used again on purpose. Its keys and set still hold the entries from
    // above, so they come out empty only if a read replaces them instead of adding to them. A set
    // that is no object at all reads as empty; its sentence is for members that are no text.
    ASSERT_TRUE(
        CommandFields().ReadChecked({{"count", -2}, {"move", true}, {"keys", "K"}, {"names", four}, {"set", "x"}},
                                    command, error));
    EXPECT_EQ(command.Count, -2);
    EXPECT_TRUE(command.Move);
    EXPECT_TRUE(command.Keys.isEmpty()); // anything but a list reads as none
    EXPECT_TRUE(command.Set.isEmpty());
}

// A change's body: only the keys it holds, never a field stored on insert only, and a text
// with a sentence of its own refuses null too.
TEST(FieldTable, ChangesReadOnlyTheKeysTheBodyHolds)
{
    struct Stored
    {
        QString ID;
        QString Owner;
        QString Name;
        QString Note;
        int Count = 0;
    };
    // Unlike the count of Sample, this one is declared with ReadFromJson(), so a change may carry
    // it and may also be refused for it.
    const CDBFieldTable<Stored> fields(
        QStringLiteral("T_Stored"),
        {
            TextField("id", "ID", &Stored::ID).PrimaryKey(),
            TextField("owner", "Owner", &Stored::Owner).InsertOnly().Loosely(),
            TextField("name", "Name", &Stored::Name).Refusing("Name: text.").Trimmed(),
            TextField("note", "Note", &Stored::Note).Loosely(),
            NumberField("count", "Count", &Stored::Count).ReadFromJson().Refusing("Count: a whole number."),
        });
    const Stored before{QStringLiteral("S-1"), QStringLiteral("O-1"), QStringLiteral("kept"), QStringLiteral("n"), 4};

    Stored changed = before;
    QStringList read;
    QString error;
    // The note is missing from the body and keeps its value, where reading a whole record would
    // have emptied it. The last argument collects the keys that were taken; the call further down
    // leaves it out.
    ASSERT_TRUE(fields.ReadChanges({{"owner", "O-2"}, {"name", " new "}, {"count", "5"}}, changed, error, &read));
    // The owner was in the body but is not listed, as an insert-only field is passed over without
    // an error. The keys come in declaration order: the body, sorted by key, would have given
    // count first.
    EXPECT_EQ(read, (QStringList{"name", "count"}));
    EXPECT_EQ(changed.Owner, QStringLiteral("O-1"));
    EXPECT_EQ(changed.Name, QStringLiteral("new"));
    EXPECT_EQ(changed.Note, QStringLiteral("n"));
    EXPECT_EQ(changed.Count, 5);
    ASSERT_TRUE(fields.ReadChanges({{"note", 3}}, changed, error));
    EXPECT_EQ(changed.Note, QString()); // loosely: another type reads as empty

    // Each body pairs a good value with a bad one. In the second, name is read before the count of
    // 1.5 is refused, so a reader that wrote each value at once would leave "x" in the record.
    for (const QJsonObject &body :
         {QJsonObject{{"note", "x"}, {"name", QJsonValue::Null}}, QJsonObject{{"name", "x"}, {"count", 1.5}}}) {
        Stored refused = before;
        EXPECT_FALSE(fields.ReadChanges(body, refused, error));
        EXPECT_EQ(refused.Note, QStringLiteral("n")); // nothing is written on a refusal
        EXPECT_EQ(refused.Name, QStringLiteral("kept"));
    }
    // The text of the second body's refusal, as both passes share one error.
    EXPECT_EQ(error, QStringLiteral("Count: a whole number."));
}

// A table's description, and a record that binds its members to it.
CDBTableDescription BoundDescription()
{
    // Holds names, kinds and markers but no members, so it does not depend on a record type. The
    // order of the fields matters twice: it is the order of the columns in the SQL and the order
    // in which unnamed members are handed out.
    CDBTableDescription table;
    table.Table.Name = QStringLiteral("T_Bound");
    table.Fields = {
        FieldText("id", "ID").PrimaryKey(),  FieldText("owner", "OwnerID").InsertOnly(),
        FieldText("name", "Name"),           FieldBlank("Legacy"),
        FieldFlag("active", "Active", true), FieldNumber("count", "Count"),
    };
    return table;
}

TEST(FieldTable, BindsNamedMembersByNameAndTheOthersInTheDescriptionsOrder)
{
    // The owner named out of order, the rest by their places; the blank column takes none.
    const CDBFieldTable<Sample> fields(BoundDescription(), {Bind("OwnerID", &Sample::Owner), &Sample::ID, &Sample::Name,
                                                            &Sample::Active, &Sample::Count});
    // The owner goes to OwnerID by name, and ID, Name, Active and Count fill the remaining places
    // in turn. Legacy stands in the middle here, so its literal empty text has to sit between the
    // placeholders without using one up.
    EXPECT_EQ(fields.InsertSql,
              QStringLiteral(
                  "INSERT INTO T_Bound (ID, OwnerID, Name, Legacy, Active, Count) VALUES (?, ?, ?, '', ?, ?)"));
    // Each key lands in its own member, and each member goes out under its own column.
    Sample sample;
    QString error;
    ASSERT_TRUE(fields.FromJson({{"id", "S-1"}, {"owner", "O-1"}, {"name", "N"}, {"active", false}}, sample, error));
    // Set by hand, since this count is not declared as readable from JSON.
    sample.Count = 3;
    // The values all differ, so two members bound the wrong way round would show up here. Five
    // values meet six columns because Legacy is not bound.
    EXPECT_EQ(fields.InsertValues(sample),
              (QVariantList{QStringLiteral("S-1"), QStringLiteral("O-1"), QStringLiteral("N"), 0, 3}));
    EXPECT_EQ(fields.ToJson(sample),
              (QJsonObject{{"id", "S-1"}, {"owner", "O-1"}, {"name", "N"}, {"active", false}, {"count", 3}}));
}

// A binding that does not fit its description stops the program when the table is built,
// before any row could be read into the wrong member.
TEST(FieldTableDeathTest, StopsOnABindingThatDoesNotFit)
{
    // This style starts the test program again for each death test instead of only forking it, as
    // a forked copy is unreliable once the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Members are matched to fields by place and by kind. Four members leave nothing for Count, a
    // sixth remains over after five fields, and a text in fourth place does not fit the flag
    // Active. In the last case the five fields are served, but the name Gone matches no column.
    const struct
    {
        const char *what;
        QList<CDBMember<Sample>> members;
        const char *message;
    } cases[] = {
        {"one member short",
         {&Sample::ID, &Sample::Owner, &Sample::Name, &Sample::Active},
         "T_Bound: no member of its kind for the field Count"},
        {"one member more",
         {&Sample::ID, &Sample::Owner, &Sample::Name, &Sample::Active, &Sample::Count, &Sample::Kept},
         "T_Bound: 1 more members than fields"},
        {"a text where the flag goes",
         {&Sample::ID, &Sample::Owner, &Sample::Name, &Sample::Kept, &Sample::Count},
         "T_Bound: no member of its kind for the field Active"},
        {"a name the description lacks",
         {&Sample::ID, &Sample::Owner, &Sample::Name, &Sample::Active, &Sample::Count, Bind("Gone", &Sample::Kept)},
         "T_Bound: no field for the member Gone"},
    };
    for (const auto &fault : cases) {
        SCOPED_TRACE(fault.what);
        // The message is used as a regular expression and searched for in what the dying process
        // wrote to its error output, so special characters in a new case would need escaping.
        EXPECT_DEATH(CDBFieldTable<Sample>(BoundDescription(), fault.members), fault.message);
    }
}

} // namespace
