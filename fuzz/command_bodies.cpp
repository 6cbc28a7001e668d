// A command's body read through a field table of every kind a body brings: texts loose and
// strict, a text that may come as a number, a whole number, a loose true/false, lists of
// texts loose, distinct and strict, an object of texts and a list of entries of their own
// table; read whole with its checks, and as a change of a stored record. The JSON object is
// the input.
#include "fuzz/fuzzsupport.h"

#include "server/db/fieldtable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// One entry of the body's list, each value read whatever it holds.
struct Entry
{
    QString Id;
    QString Amount;
};

const CDBFieldTable<Entry> &EntryFields()
{
    static const CDBFieldTable<Entry> table({
        BodyText(QStringLiteral("id"), &Entry::Id).Loosely(),
        BodyText(QStringLiteral("amount"), &Entry::Amount).Loosely(),
    });
    return table;
}

struct Body
{
    QString Loose;
    QString Strict;
    QString Refused;
    QString Amount;
    int Count = 0;
    bool Flag = false;
    QStringList Keys;
    QStringList Names;
    QMap<QString, QString> Set;
    QList<Entry> Entries;
};

bool NotTooMany(const QStringList &names, QString &error)
{
    if (names.size() <= 4)
        return true;
    error = QStringLiteral("At most four names.");
    return false;
}

const CDBFieldTable<Body> &Fields()
{
    static const CDBFieldTable<Body> table({
        BodyText(QStringLiteral("loose"), &Body::Loose).Loosely().Trimmed(),
        BodyText(QStringLiteral("strict"), &Body::Strict).MaxLength(QStringLiteral("Strict"), 20),
        BodyText(QStringLiteral("refused"), &Body::Refused).Refusing(QStringLiteral("refused must be text.")),
        BodyText(QStringLiteral("amount"), &Body::Amount).TakingNumbers().Trimmed(),
        BodyNumber(QStringLiteral("count"), &Body::Count).Refusing(QStringLiteral("A whole count.")),
        BodyFlag(QStringLiteral("flag"), &Body::Flag).Loosely(),
        BodyTexts(QStringLiteral("keys"), &Body::Keys).Loosely().Distinct(),
        BodyTexts(QStringLiteral("names"), &Body::Names).Trimmed().TestedBy(&NotTooMany),
        BodyTextMap(QStringLiteral("set"), &Body::Set).Refusing(QStringLiteral("Set \"%1\" as text.")),
        BodyEntries(QStringLiteral("entries"), &Body::Entries, EntryFields()),
    });
    return table;
}

} // namespace

FUZZ_TARGET(command_bodies)(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    QString error;

    Body body;
    body.Count = -7;
    if (Fields().ReadChecked(json, body, error)) {
        const QJsonValue count = json.value(QStringLiteral("count"));
        FUZZ_CHECK(!count.isDouble() || double(body.Count) == count.toDouble(), "a number reads as itself");
        FUZZ_CHECK(body.Flag == (json.value(QStringLiteral("flag")) == QJsonValue(true)), "only true is true");
        FUZZ_CHECK(QSet<QString>(body.Keys.begin(), body.Keys.end()).size() == body.Keys.size(), "each key once");
        FUZZ_CHECK(!body.Keys.contains(QString()), "no empty key");
        FUZZ_CHECK(body.Names.size() <= 4, "the list's test ran");
        for (const QString &name : std::as_const(body.Names))
            FUZZ_CHECK(name == name.trimmed(), "names are trimmed");
        FUZZ_CHECK(body.Loose == body.Loose.trimmed(), "the loose text is trimmed");
        FUZZ_CHECK(body.Strict.size() <= 20, "the strict text's limit held");
        const QJsonValue amount = json.value(QStringLiteral("amount"));
        FUZZ_CHECK(body.Amount
                       == (amount.isDouble()   ? amount.toVariant().toString().trimmed()
                           : amount.isString() ? amount.toString().trimmed()
                                               : QString()),
                   "an amount is its text or its number's, anything else none");
        const QJsonValue entries = json.value(QStringLiteral("entries"));
        FUZZ_CHECK(body.Entries.size() == (entries.isArray() ? entries.toArray().size() : 0),
                   "one entry per element of a list");
        for (qsizetype at = 0; at < body.Entries.size(); ++at) {
            const QJsonValue id = entries.toArray().at(at).toObject().value(QStringLiteral("id"));
            FUZZ_CHECK(body.Entries.at(at).Id == (id.isString() ? id.toString() : QString()),
                       "an entry's text reads as itself, anything else as empty");
        }
    } else {
        FUZZ_CHECK(!error.isEmpty(), "a refused body says why");
        FUZZ_CHECK(body.Count == -7, "a refused body leaves out as it was");
    }

    // As a change: only the keys the body holds, and nothing on a refusal.
    Body stored;
    stored.Loose = QStringLiteral("kept");
    stored.Count = 5;
    stored.Keys = {QStringLiteral("K")};
    Body changed = stored;
    QStringList read;
    if (Fields().ReadChanges(json, changed, error, &read)) {
        for (const QString &key : std::as_const(read))
            FUZZ_CHECK(json.contains(key), "a key read is one the body holds");
        if (!json.contains(QStringLiteral("loose")))
            FUZZ_CHECK(changed.Loose == stored.Loose, "a key left out keeps its value");
        if (!json.contains(QStringLiteral("count")))
            FUZZ_CHECK(changed.Count == stored.Count, "a number left out keeps its value");
    } else {
        FUZZ_CHECK(changed.Loose == stored.Loose && changed.Count == stored.Count && changed.Keys == stored.Keys,
                   "a refused change changes nothing");
    }
    return 0;
}
