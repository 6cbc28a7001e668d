// The uniform shape of every main catalogue type: JSON form, and the data access with its
// result codes, order, limits and search, on a throwaway database of each backend.

#include "cataloguecases.h"
#include "cataloguedb.h"
#include "server/records/maincollections.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// A main type as the tests see it: its keys, and the steps of its record type on records
// given as JSON. Only these steps are compiled per type; the tests are compiled once, not
// once per type and backend.
struct MainTypeSteps
{
    std::string Name;
    QString Table;
    QString IdKey;
    QString NameKey;
    QString DescriptionKey;
    QString DateKey;
    QStringList WriteOnlyKeys;
    // The five records the order test stores, as the list gives them.
    QStringList ListedByName;
    QJsonObject (*Sample)();
    // The JSON read into a fresh record and written back.
    QJsonObject (*Read)(const QJsonObject &json);
    bool (*Check)(const QJsonObject &json, QString &error);
    // Reads json over the record read from start; before and after are the record then, and
    // afterwards, read or not.
    bool (*ReadOver)(const QJsonObject &start, const QJsonObject &json, QJsonObject &before, QJsonObject &after,
                     QString &error);
    // Reads into a fresh record; out is it afterwards, whatever the answer.
    int (*Get)(IDatabaseConnection &db, const QString &id, QJsonObject &out, QString &error);
    int (*Insert)(IDatabaseConnection &db, const QJsonObject &record, QString &error);
    int (*Update)(IDatabaseConnection &db, const QJsonObject &record, QString &error);
    int (*Delete)(IDatabaseConnection &db, const QString &id, QString &error);
    // Fill records, which come in as what the list held before and go out as the list after.
    int (*List)(IDatabaseConnection &db, QList<QJsonObject> &records, QString &error, int limit);
    int (*Search)(IDatabaseConnection &db, const QString &search, int limit, QList<QJsonObject> &records, int &total,
                  QString &error);
};

// By folded name, then name, then ID; a case whose list breaks ties of the folded name by ID
// alone gives its own.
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

template <typename C>
struct MainTypeStepsOf
{
    using R = typename C::Record;
    using A = typename C::Access;

    static QList<R> Records(const QList<QJsonObject> &records)
    {
        QList<R> read;
        for (const QJsonObject &record : records)
            read.append(RecordFromJson<R>(record));
        return read;
    }
    static QList<QJsonObject> Json(const QList<R> &records)
    {
        QList<QJsonObject> written;
        for (const R &record : records)
            written.append(record.ToJson());
        return written;
    }

    static QJsonObject Read(const QJsonObject &json) { return RecordFromJson<R>(json).ToJson(); }
    static bool Check(const QJsonObject &json, QString &error) { return RecordFromJson<R>(json).Validate(error); }
    static bool ReadOver(const QJsonObject &start, const QJsonObject &json, QJsonObject &before, QJsonObject &after,
                         QString &error)
    {
        R record = RecordFromJson<R>(start);
        before = record.ToJson();
        const bool read = R::FromJson(json, record, error);
        after = record.ToJson();
        return read;
    }
    static int Get(IDatabaseConnection &db, const QString &id, QJsonObject &out, QString &error)
    {
        R record;
        const int result = A::Get(db, id, record, error);
        out = record.ToJson();
        return result;
    }
    static int Insert(IDatabaseConnection &db, const QJsonObject &record, QString &error)
    {
        return A::Insert(db, RecordFromJson<R>(record), error);
    }
    static int Update(IDatabaseConnection &db, const QJsonObject &record, QString &error)
    {
        return A::Update(db, RecordFromJson<R>(record), error);
    }
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error) { return A::Delete(db, id, error); }
    static int List(IDatabaseConnection &db, QList<QJsonObject> &records, QString &error, int limit)
    {
        QList<R> read = Records(records);
        const int result = A::List(db, read, error, limit);
        records = Json(read);
        return result;
    }
    static int Search(IDatabaseConnection &db, const QString &search, int limit, QList<QJsonObject> &records,
                      int &total, QString &error)
    {
        QList<R> read = Records(records);
        const int result = A::Search(db, search, limit, read, total, error);
        records = Json(read);
        return result;
    }

    static const MainTypeSteps *Steps()
    {
        // The table without its prefix names the case in the tests' names.
        static const MainTypeSteps steps{QString(C::Table).remove(QStringLiteral("VL_")).toStdString(),
                                         C::Table,
                                         C::IdKey,
                                         C::NameKey,
                                         C::DescriptionKey,
                                         C::DateKey,
                                         C::WriteOnlyKeys,
                                         ListedNames<C>::value(),
                                         &C::Sample,
                                         &Read,
                                         &Check,
                                         &ReadOver,
                                         &Get,
                                         &Insert,
                                         &Update,
                                         &Delete,
                                         &List,
                                         &Search};
        return &steps;
    }
};

// Every main type of the registry that has a case, in its order.
std::vector<const MainTypeSteps *> MainTypes()
{
    return StepsOfCases<MainTypeStepsOf, CatalogueCases>::Get();
}

void PrintTo(const MainTypeSteps *steps, std::ostream *out)
{
    *out << steps->Name;
}

std::string MainTypeName(const ::testing::TestParamInfo<const MainTypeSteps *> &info)
{
    return info.param->Name;
}

// A main type on one backend.
struct MainTypeOnBackend
{
    const MainTypeSteps *Type;
    testsupport::DbBackend Backend;
};

void PrintTo(const MainTypeOnBackend &param, std::ostream *out)
{
    *out << testsupport::BackendName(param.Backend) << ' ' << param.Type->Name;
}

std::vector<MainTypeOnBackend> MainTypesOnEveryBackend()
{
    return OnEveryBackend<MainTypeOnBackend>(MainTypes());
}

std::string MainTypeOnBackendName(const ::testing::TestParamInfo<MainTypeOnBackend> &info)
{
    return testsupport::BackendName(info.param.Backend) + "_" + info.param.Type->Name;
}

} // namespace

TEST(RecordCases, EveryRegisteredMainTypeHasACase)
{
    forEachMainCollection([](auto collection, const QString &, const QString &jsonKey, const QString &) {
        using R = typename decltype(collection)::Record;
        EXPECT_TRUE(HasCase<R>::value) << jsonKey.toStdString();
    });
}

class RecordJson : public ::testing::TestWithParam<const MainTypeSteps *>
{
protected:
    const MainTypeSteps &Type = *GetParam();
};
INSTANTIATE_TEST_SUITE_P(MainTypes, RecordJson, ::testing::ValuesIn(MainTypes()), MainTypeName);

TEST_P(RecordJson, RoundTripKeepsEveryKey)
{
    const QJsonObject sample = Type.Sample();
    QString error;
    EXPECT_TRUE(Type.Check(sample, error)) << error.toStdString();
    EXPECT_EQ(Text(Type.Read(sample)), Text(sample));
}

TEST_P(RecordJson, AbsentAndNullKeysReadAsEmptyStrings)
{
    QJsonObject nulls;
    for (const QString &key : Type.Sample().keys())
        nulls.insert(key, QJsonValue::Null);

    for (const QJsonObject &json : {QJsonObject(), nulls}) {
        const QJsonObject written = Type.Read(json);
        EXPECT_EQ(written.keys(), Type.Sample().keys());
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it->isBool()) // the part's flags default to true, a template's product stock to false
                EXPECT_EQ(it->toBool(), it.key() != QLatin1String("intoProductStock")) << it.key().toStdString();
            else
                EXPECT_EQ(it->toString(), QString()) << it.key().toStdString();
            EXPECT_FALSE(it->isNull()) << it.key().toStdString();
        }
    }
}

TEST_P(RecordJson, WrongTypeStopsReadingAndKeepsTheRecord)
{
    const QJsonObject sample = Type.Sample();
    for (const QString &key : sample.keys()) {
        if (Type.WriteOnlyKeys.contains(key))
            continue;
        const bool flag = sample.value(key).isBool();
        QJsonObject json = sample;
        json[key] = flag ? QJsonValue(QStringLiteral("yes")) : QJsonValue(5);

        QJsonObject before;
        QJsonObject after;
        QString error;
        EXPECT_FALSE(Type.ReadOver(sample, json, before, after, error)) << key.toStdString();
        const QString expected =
            flag ? QStringLiteral("\"%1\" must be true or false.") : QStringLiteral("\"%1\" must be a string.");
        EXPECT_EQ(error, expected.arg(key));
        EXPECT_EQ(Text(after), Text(before)) << key.toStdString();
    }
}

class RecordAccess : public ::testing::TestWithParam<MainTypeOnBackend>, protected CatalogueDatabase
{
protected:
    const MainTypeSteps &Type = *GetParam().Type;

    void SetUp() override { MakeDatabase(GetParam().Backend); }

    // The sample with this ID and name and without a description.
    QJsonObject Sample(const QString &id, const QString &name) const
    {
        QJsonObject json = Type.Sample();
        json[Type.IdKey] = id;
        json[Type.NameKey] = name;
        json[Type.DescriptionKey] = QString();
        return json;
    }

    QString IdOf(const QJsonObject &record) const { return record.value(Type.IdKey).toString(); }
    QString NameOf(const QJsonObject &record) const { return record.value(Type.NameKey).toString(); }
    QStringList NamesOf(const QList<QJsonObject> &records) const
    {
        QStringList names;
        for (const QJsonObject &record : records)
            names.append(IdOf(record) + QLatin1Char(':') + NameOf(record));
        return names;
    }

    void Insert(const QJsonObject &record)
    {
        QString error;
        ASSERT_EQ(Type.Insert(*Db, record, error), DBResult::Done) << error.toStdString();
    }

    QJsonObject Stored(const QString &id)
    {
        QJsonObject record;
        QString error;
        EXPECT_EQ(Type.Get(*Db, id, record, error), DBResult::Done) << error.toStdString();
        return record;
    }
};
INSTANTIATE_TEST_SUITE_P(Backends, RecordAccess, ::testing::ValuesIn(MainTypesOnEveryBackend()), MainTypeOnBackendName);

TEST_P(RecordAccess, InsertGetUpdateDelete)
{
    QString error;
    QJsonObject record;

    EXPECT_EQ(Type.Get(*Db, QStringLiteral("X-1"), record, error), DBResult::NotFound);

    // The sample as given, and as its record writes it.
    const QJsonObject given = Type.Sample();
    const QJsonObject sample = Type.Read(given);
    Insert(given);
    EXPECT_EQ(Text(Stored(IdOf(sample))), Text(Type.Sample()));

    // A repeated ID writes nothing.
    EXPECT_EQ(Type.Insert(*Db, Sample(IdOf(sample), QStringLiteral("Other")), error), DBResult::Exists);
    EXPECT_EQ(NameOf(Stored(IdOf(sample))), NameOf(sample));

    // An update changes the name and description but never the date added.
    QJsonObject changed = Type.Sample();
    changed[Type.NameKey] = QStringLiteral("Renamed");
    changed[Type.DescriptionKey] = QStringLiteral("New text");
    changed[Type.DateKey] = QStringLiteral("2030-01-01T00:00:00Z");
    EXPECT_EQ(Type.Update(*Db, changed, error), DBResult::Done) << error.toStdString();
    const QJsonObject stored = Stored(IdOf(sample));
    EXPECT_EQ(stored.value(Type.NameKey).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(stored.value(Type.DescriptionKey).toString(), QStringLiteral("New text"));
    EXPECT_EQ(stored.value(Type.DateKey).toString(), SampleDate);

    EXPECT_EQ(Type.Update(*Db, Sample(QStringLiteral("X-1"), QStringLiteral("Missing")), error), DBResult::NotFound);
    EXPECT_EQ(Type.Get(*Db, QStringLiteral("X-1"), record, error), DBResult::NotFound);
    EXPECT_EQ(Type.Delete(*Db, QStringLiteral("X-1"), error), DBResult::NotFound);

    EXPECT_EQ(Type.Delete(*Db, IdOf(sample), error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(Type.Get(*Db, IdOf(sample), record, error), DBResult::NotFound);
}

TEST_P(RecordAccess, ListSortsByFoldedNameThenNameThenIdUpToTheLimit)
{
    // Inserted out of order; SQLite's LOWER folds ASCII, and upper case sorts first.
    for (const auto &[id, name] : {std::pair{"k3", "beta"}, std::pair{"k9", "Same"}, std::pair{"k2", "alpha"},
                                   std::pair{"k1", "Same"}, std::pair{"k5", "Alpha"}})
        Insert(Sample(QLatin1String(id), QLatin1String(name)));

    QList<QJsonObject> records;
    QString error;
    ASSERT_EQ(Type.List(*Db, records, error, 1000), DBResult::Done) << error.toStdString();
    EXPECT_EQ(NamesOf(records), Type.ListedByName);

    ASSERT_EQ(Type.List(*Db, records, error, 2), DBResult::Done);
    EXPECT_EQ(NamesOf(records), Type.ListedByName.mid(0, 2));

    for (const int limit : {0, -1}) {
        records = {Sample(QStringLiteral("stale"), QStringLiteral("stale"))};
        EXPECT_EQ(Type.List(*Db, records, error, limit), DBResult::Done);
        EXPECT_TRUE(records.isEmpty());
    }
}

TEST_P(RecordAccess, SearchCountsEveryMatchAndReadsOnePage)
{
    for (const auto &[id, name] :
         {std::pair{"k1", "Red bolt"}, std::pair{"k2", "red NUT"}, std::pair{"k3", "Blue bolt"},
          std::pair{"k4", "50% off"}, std::pair{"k5", "500 items"}})
        Insert(Sample(QLatin1String(id), QLatin1String(name)));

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
        QList<QJsonObject> records;
        int total = -1;
        QString error;
        ASSERT_EQ(Type.Search(*Db, QLatin1String(row.search), row.limit, records, total, error), DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(total, row.total) << row.search;
        EXPECT_EQ(NamesOf(records), row.page) << row.search;
    }
}

TEST_P(RecordAccess, DatabaseFailuresAnswerThreeWithTheText)
{
    const QJsonObject given = Type.Sample();
    const QJsonObject sample = Type.Read(given);
    Insert(given);

    // The existence read passes, the write itself is refused.
    RefuseWrites(Type.Table);
    QString error;
    EXPECT_EQ(Type.Insert(*Db, Sample(QStringLiteral("new"), QStringLiteral("New")), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    error.clear();
    EXPECT_EQ(Type.Update(*Db, Sample(IdOf(sample), QStringLiteral("Renamed")), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    error.clear();
    EXPECT_EQ(Type.Delete(*Db, IdOf(sample), error), DBResult::Error);
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    EXPECT_EQ(NameOf(Stored(IdOf(sample))), NameOf(sample));

    // Every read fails once the connection is gone; a failed list comes back empty.
    Db->Close();
    QJsonObject record;
    QList<QJsonObject> records = {given};
    int total = -1;
    error.clear();
    EXPECT_EQ(Type.Get(*Db, IdOf(sample), record, error), DBResult::Error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Type.List(*Db, records, error, 10), DBResult::Error);
    EXPECT_TRUE(records.isEmpty());
    records = {given};
    EXPECT_EQ(Type.Search(*Db, QString(), 10, records, total, error), DBResult::Error);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(total, 0);
    EXPECT_EQ(Type.Insert(*Db, given, error), DBResult::Error);
    EXPECT_EQ(Type.Update(*Db, given, error), DBResult::Error);
    EXPECT_EQ(Type.Delete(*Db, IdOf(sample), error), DBResult::Error);
}
