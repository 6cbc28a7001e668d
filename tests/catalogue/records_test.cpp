// The uniform shape of every main catalogue type: JSON form, and the data access with its
// result codes, order, limits and search, on a throwaway database of each backend.

#include "cataloguecases.h"
#include "cataloguedb.h"
#include "server/records/maincollections.h"

namespace {

template <typename C>
typename C::Record Sample(const QString &id, const QString &name)
{
    QJsonObject json = C::Sample();
    json[C::IdKey] = id;
    json[C::NameKey] = name;
    json[C::DescriptionKey] = QString();
    return RecordFromJson<typename C::Record>(json);
}

template <typename C>
QString IdOf(const typename C::Record &record)
{
    return record.ToJson().value(C::IdKey).toString();
}

template <typename C>
QString NameOf(const typename C::Record &record)
{
    return record.ToJson().value(C::NameKey).toString();
}

template <typename C>
QStringList NamesOf(const QList<typename C::Record> &records)
{
    QStringList names;
    for (const auto &record : records)
        names.append(IdOf<C>(record) + QLatin1Char(':') + NameOf<C>(record));
    return names;
}

// The five records the order test stores, as the list gives them: by folded name, then name,
// then ID; a case whose list breaks ties of the folded name by ID alone gives its own.
template <typename C, typename = void>
struct ListedNames
{
    static QStringList value() { return {"k5:Alpha", "k2:alpha", "k3:beta", "k1:Same", "k9:Same"}; }
};
template <typename C>
struct ListedNames<C, std::void_t<decltype(C::ListedByName)>>
{
    static QStringList value() { return C::ListedByName; }
};

} // namespace

TEST(RecordCases, EveryRegisteredMainTypeHasACase)
{
    forEachMainCollection([](auto collection, const QString &, const QString &jsonKey, const QString &) {
        using R = typename decltype(collection)::Record;
        EXPECT_TRUE(HasCase<R>::value) << jsonKey.toStdString();
    });
}

template <typename C>
class RecordJson : public ::testing::Test
{ };
TYPED_TEST_SUITE(RecordJson, CatalogueCases);

TYPED_TEST(RecordJson, RoundTripKeepsEveryKey)
{
    using R = typename TypeParam::Record;
    const QJsonObject sample = TypeParam::Sample();
    const R record = RecordFromJson<R>(sample);
    QString error;
    EXPECT_TRUE(record.Validate(error)) << error.toStdString();
    EXPECT_EQ(Text(record.ToJson()), Text(sample));
}

TYPED_TEST(RecordJson, AbsentAndNullKeysReadAsEmptyStrings)
{
    using R = typename TypeParam::Record;
    QJsonObject nulls;
    for (const QString &key : TypeParam::Sample().keys())
        nulls.insert(key, QJsonValue::Null);

    for (const QJsonObject &json : {QJsonObject(), nulls}) {
        const QJsonObject written = RecordFromJson<R>(json).ToJson();
        EXPECT_EQ(written.keys(), TypeParam::Sample().keys());
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it->isBool()) // the part's flags default to true, a template's product stock to false
                EXPECT_EQ(it->toBool(), it.key() != QLatin1String("intoProductStock")) << it.key().toStdString();
            else
                EXPECT_EQ(it->toString(), QString()) << it.key().toStdString();
            EXPECT_FALSE(it->isNull()) << it.key().toStdString();
        }
    }
}

TYPED_TEST(RecordJson, WrongTypeStopsReadingAndKeepsTheRecord)
{
    using R = typename TypeParam::Record;
    const QJsonObject sample = TypeParam::Sample();
    for (const QString &key : sample.keys()) {
        if (TypeParam::WriteOnlyKeys.contains(key))
            continue;
        const bool flag = sample.value(key).isBool();
        QJsonObject json = sample;
        json[key] = flag ? QJsonValue(QStringLiteral("yes")) : QJsonValue(5);

        R record = RecordFromJson<R>(sample);
        const QJsonObject before = record.ToJson();
        QString error;
        EXPECT_FALSE(R::FromJson(json, record, error)) << key.toStdString();
        const QString expected =
            flag ? QStringLiteral("\"%1\" must be true or false.") : QStringLiteral("\"%1\" must be a string.");
        EXPECT_EQ(error, expected.arg(key));
        EXPECT_EQ(Text(record.ToJson()), Text(before)) << key.toStdString();
    }
}

template <typename C>
class RecordAccess : public ::testing::Test, protected CatalogueDatabase
{
protected:
    void SetUp() override { this->MakeDatabase(C::Backend); }

    using R = typename C::Record;
    using A = typename C::Access;

    void Insert(const R &record)
    {
        QString error;
        ASSERT_EQ(A::Insert(*this->Db, record, error), DBResult::Done) << error.toStdString();
    }

    R Stored(const QString &id)
    {
        R record;
        QString error;
        EXPECT_EQ(A::Get(*this->Db, id, record, error), DBResult::Done) << error.toStdString();
        return record;
    }
};
TYPED_TEST_SUITE(RecordAccess, CatalogueCasesOnBackends, CatalogueCaseName);

TYPED_TEST(RecordAccess, InsertGetUpdateDelete)
{
    using C = TypeParam;
    using R = typename C::Record;
    using A = typename C::Access;
    QString error;
    R record;

    EXPECT_EQ(A::Get(*this->Db, QStringLiteral("X-1"), record, error), DBResult::NotFound);

    const R sample = RecordFromJson<R>(C::Sample());
    this->Insert(sample);
    EXPECT_EQ(Text(this->Stored(IdOf<C>(sample)).ToJson()), Text(C::Sample()));

    // A repeated ID writes nothing.
    EXPECT_EQ(A::Insert(*this->Db, Sample<C>(IdOf<C>(sample), QStringLiteral("Other")), error), DBResult::Exists);
    EXPECT_EQ(NameOf<C>(this->Stored(IdOf<C>(sample))), NameOf<C>(sample));

    // An update changes the name and description but never the date added.
    QJsonObject changed = C::Sample();
    changed[C::NameKey] = QStringLiteral("Renamed");
    changed[C::DescriptionKey] = QStringLiteral("New text");
    changed[C::DateKey] = QStringLiteral("2030-01-01T00:00:00Z");
    EXPECT_EQ(A::Update(*this->Db, RecordFromJson<R>(changed), error), DBResult::Done) << error.toStdString();
    const QJsonObject stored = this->Stored(IdOf<C>(sample)).ToJson();
    EXPECT_EQ(stored.value(C::NameKey).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(stored.value(C::DescriptionKey).toString(), QStringLiteral("New text"));
    EXPECT_EQ(stored.value(C::DateKey).toString(), SampleDate);

    EXPECT_EQ(A::Update(*this->Db, Sample<C>(QStringLiteral("X-1"), QStringLiteral("Missing")), error),
              DBResult::NotFound);
    EXPECT_EQ(A::Get(*this->Db, QStringLiteral("X-1"), record, error), DBResult::NotFound);
    EXPECT_EQ(A::Delete(*this->Db, QStringLiteral("X-1"), error), DBResult::NotFound);

    EXPECT_EQ(A::Delete(*this->Db, IdOf<C>(sample), error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(A::Get(*this->Db, IdOf<C>(sample), record, error), DBResult::NotFound);
}

TYPED_TEST(RecordAccess, ListSortsByFoldedNameThenNameThenIdUpToTheLimit)
{
    using C = TypeParam;
    using R = typename C::Record;
    using A = typename C::Access;
    // Inserted out of order; SQLite's LOWER folds ASCII, and upper case sorts first.
    for (const auto &[id, name] : {std::pair{"k3", "beta"}, std::pair{"k9", "Same"}, std::pair{"k2", "alpha"},
                                   std::pair{"k1", "Same"}, std::pair{"k5", "Alpha"}})
        this->Insert(Sample<C>(QLatin1String(id), QLatin1String(name)));

    QList<R> records;
    QString error;
    ASSERT_EQ(A::List(*this->Db, records, error, 1000), DBResult::Done) << error.toStdString();
    EXPECT_EQ(NamesOf<C>(records), ListedNames<C>::value());

    ASSERT_EQ(A::List(*this->Db, records, error, 2), DBResult::Done);
    EXPECT_EQ(NamesOf<C>(records), ListedNames<C>::value().mid(0, 2));

    for (const int limit : {0, -1}) {
        records = {Sample<C>(QStringLiteral("stale"), QStringLiteral("stale"))};
        EXPECT_EQ(A::List(*this->Db, records, error, limit), DBResult::Done);
        EXPECT_TRUE(records.isEmpty());
    }
}

TYPED_TEST(RecordAccess, SearchCountsEveryMatchAndReadsOnePage)
{
    using C = TypeParam;
    using R = typename C::Record;
    using A = typename C::Access;
    for (const auto &[id, name] :
         {std::pair{"k1", "Red bolt"}, std::pair{"k2", "red NUT"}, std::pair{"k3", "Blue bolt"},
          std::pair{"k4", "50% off"}, std::pair{"k5", "500 items"}})
        this->Insert(Sample<C>(QLatin1String(id), QLatin1String(name)));

    struct Row
    {
        const char *search;
        int limit;
        int total;
        QStringList page;
    };
    const Row rows[] = {
        {"RED", 10, 2, {"k1:Red bolt", "k2:red NUT"}},
        {"  red   bolt ", 10, 1, {"k1:Red bolt"}}, // words are ANDed, blanks collapse
        {"50%", 10, 1, {"k4:50% off"}},            // % matches itself only
        {"k3", 10, 1, {"k3:Blue bolt"}},           // the ID is searched too
        {"", 0, 5, {"k4:50% off"}},                // a limit below 1 reads one row
        {"bolt", 5000, 2, {"k3:Blue bolt", "k1:Red bolt"}},
    };
    for (const Row &row : rows) {
        QList<R> records;
        int total = -1;
        QString error;
        ASSERT_EQ(A::Search(*this->Db, QLatin1String(row.search), row.limit, records, total, error), DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(total, row.total) << row.search;
        EXPECT_EQ(NamesOf<C>(records), row.page) << row.search;
    }
}

TYPED_TEST(RecordAccess, DatabaseFailuresAnswerThreeWithTheText)
{
    using C = TypeParam;
    using R = typename C::Record;
    using A = typename C::Access;
    const R sample = RecordFromJson<R>(C::Sample());
    this->Insert(sample);

    // The existence read passes, the write itself is refused.
    this->RefuseWrites(C::Table);
    QString error;
    EXPECT_EQ(A::Insert(*this->Db, Sample<C>(QStringLiteral("new"), QStringLiteral("New")), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    error.clear();
    EXPECT_EQ(A::Update(*this->Db, Sample<C>(IdOf<C>(sample), QStringLiteral("Renamed")), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    error.clear();
    EXPECT_EQ(A::Delete(*this->Db, IdOf<C>(sample), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    EXPECT_EQ(NameOf<C>(this->Stored(IdOf<C>(sample))), NameOf<C>(sample));

    // Every read fails once the connection is gone; a failed list comes back empty.
    this->Db->Close();
    R record;
    QList<R> records = {sample};
    int total = -1;
    error.clear();
    EXPECT_EQ(A::Get(*this->Db, IdOf<C>(sample), record, error), DBResult::Error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(A::List(*this->Db, records, error, 10), DBResult::Error);
    EXPECT_TRUE(records.isEmpty());
    records = {sample};
    EXPECT_EQ(A::Search(*this->Db, QString(), 10, records, total, error), DBResult::Error);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(total, 0);
    EXPECT_EQ(A::Insert(*this->Db, sample, error), DBResult::Error);
    EXPECT_EQ(A::Update(*this->Db, sample, error), DBResult::Error);
    EXPECT_EQ(A::Delete(*this->Db, IdOf<C>(sample), error), DBResult::Error);
}
