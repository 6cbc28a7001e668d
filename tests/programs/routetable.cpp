// Writes docs/routes.md: every route the server registers, with who may call it (the rights
// some requests ask too, and when), what each route reads of its request (body keys with their
// JSON types, query items) as its registrar declares it, and the JSON keys of every main and
// owned record collection and of the part and product lots as their field tables declare them. Generated, so that the
// table cannot drift from the code; the "routetable" test compares it with the file.
//
//   routetable <file>                 writes the table to file
//   routetable --check <file>         exit 1 when file differs from what would be written
//   routetable --check-inputs <file>  exit 1 when a route's declared body keys or query
//                                     items are missing from file, a route that reads a
//                                     body declares none, or a key an add needs, makes or
//                                     fills in is not marked so
#include "server/api/apiserver.h"
#include "server/config/serverconfig.h"
#include "server/records/maincollections.h"
#include "server/records/ownedcollections.h"
#include "server/records/ownedhooks.h"
#include "server/stock/partlot.h"
#include "server/stock/productlots.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

namespace {

const QString RegenerateCommand = QStringLiteral("<build folder>/tests/routetable docs/routes.md");
// The mark of a key an add is refused without.
const QString NeededMark = QStringLiteral("**needs it**");

// A table cell: a literal '|' would end the cell.
QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

QString whoMayCall(const RouteAccess &access)
{
    switch (access.kind) {
    case RouteAccess::Public:
        return QStringLiteral("anybody");
    case RouteAccess::Login:
        return QStringLiteral("any logged-in user");
    case RouteAccess::Admin:
        return QStringLiteral("administrators");
    case RouteAccess::Right:
        break;
    }
    const QString verb = permissionVerbWord(access.verb);
    // The rights only some requests ask, each with when.
    QString some;
    for (const RouteAccess::RightWhen &right : access.rightsWhen)
        some +=
            QStringLiteral("; and %1 %2 %3").arg(permissionVerbWord(right.right.verb), right.right.area, right.when);
    if (access.areaFromRequest()) {
        const QString areas = access.area.split(QLatin1Char('|')).join(QStringLiteral(", "));
        QString who = QStringLiteral("users who may %1 the area the request names (%2)").arg(verb, areas);
        // The further rights are asked as well, whichever area the request names.
        for (const RouteAccess::AreaRight &right : access.furtherRights)
            who += QStringLiteral(" and %1 %2").arg(permissionVerbWord(right.verb), right.area);
        return who + some;
    }
    QStringList rights;
    for (const RouteAccess::AreaRight &right : access.rights())
        rights.append(QStringLiteral("%1 %2").arg(permissionVerbWord(right.verb), right.area));
    return QStringLiteral("users who may %1").arg(rights.join(QStringLiteral(" and "))) + some;
}

// The heading of a route's block under "What each route reads".
QString inputsHeading(const RegisteredRoute &route)
{
    return QStringLiteral("#### %1 `%2`").arg(methodName(route.method), route.path);
}

// The line of one body key or query item in a route's block.
QString inputLine(const QString &where, const RouteInput &input)
{
    QString line = QStringLiteral("- %1 `%2`: %3").arg(where, input.name, input.type);
    if (!input.note.isEmpty())
        line += QStringLiteral(" - ") + input.note;
    return line;
}

// The line of a body that is one record of a main collection.
QString recordBodyLine(const QString &path)
{
    return QStringLiteral("- body: one record, the keys of `%1` under \"Keys of the main record collections\"")
        .arg(path);
}

// The heading of a main collection's keys.
QString collectionHeading(const QString &path, const QString &jsonKey)
{
    return QStringLiteral("### `%1` (list key `\"%2\"`)").arg(path, jsonKey);
}

bool readsSomething(const RegisteredRoute &route)
{
    return route.access.readsBody || !route.access.queryItems.isEmpty();
}

// The routes as the server registers them (main sets them).
const QList<RegisteredRoute> *theRoutes = nullptr;

const QList<RegisteredRoute> &registeredRoutes()
{
    return *theRoutes;
}

// The lines of doc from the one after heading to the next heading of any level; none when
// the heading is not there.
QStringList blockUnder(const QStringList &doc, const QString &heading)
{
    QStringList block;
    qsizetype at = doc.indexOf(heading);
    if (at < 0)
        return block;
    for (++at; at < doc.size() && !doc.at(at).startsWith(QLatin1Char('#')); ++at)
        block.append(doc.at(at));
    return block;
}

template <typename R>
QString kindOf(const CDBField<R> &field)
{
    if (field.Flag)
        return QStringLiteral("flag (true/false)");
    if (field.Number)
        return QStringLiteral("number");
    return QStringLiteral("text");
}

template <typename R>
QString directionOf(const CDBField<R> &field)
{
    if (field.Has(DBFieldUse::Key))
        return field.Has(DBFieldUse::JsonIn)
                   ? QStringLiteral("sent and answered; the record's key, the `<id>` of a change")
                   : QStringLiteral("answered; the record's key, the `<id>` of a change");
    if (field.Has(DBFieldUse::ServerSets))
        return QStringLiteral("answered; the server sets it");
    if (!field.Has(DBFieldUse::JsonIn))
        return QStringLiteral("answered only");
    if (!field.Has(DBFieldUse::JsonOut))
        return QStringLiteral("sent only");
    if (field.Has(DBFieldUse::RuleUpdate))
        return QStringLiteral("sent and answered; a change sets it by the record's own rule, which may refuse it");
    if (field.Has(DBFieldUse::Insert) && !field.Has(DBFieldUse::Update))
        return QStringLiteral("sent and answered; set once, when the record is added: a change keeps it");
    return QStringLiteral("sent and answered");
}

// The value a key left out of an add takes, in JSON, when it is neither empty nor false: the
// record's as its reader leaves it without the key (the type's default), else none.
template <typename R>
QString leftOutValue(const CDBField<R> &field)
{
    if (!field.Has(DBFieldUse::JsonIn))
        return QString();
    // As an add reads it: a fresh record read from a body without the key (a body without a
    // whole number it needs is refused: the fresh record then).
    R record;
    R read;
    QString error;
    if (R::FromJson(QJsonObject(), read, error))
        record = read;
    if (field.Flag)
        return record.*field.Flag ? QStringLiteral("true") : QString();
    if (field.Text && !(record.*field.Text).isEmpty())
        return QStringLiteral("\"%1\"").arg(record.*field.Text);
    return QString();
}

// What an add does with the key.
template <typename R>
QString onAddOf(const CDBField<R> &field)
{
    if (field.NeededByAdd())
        return NeededMark;
    if (field.Has(DBFieldUse::ServerMade))
        return field.Has(DBFieldUse::JsonIn) ? QStringLiteral("may leave it out: the server makes one")
                                             : QStringLiteral("ignores it: the server makes one");
    if (field.Has(DBFieldUse::ServerSets) || !field.Has(DBFieldUse::JsonIn))
        return QStringLiteral("ignores it");
    const QString value = leftOutValue(field);
    return value.isEmpty() ? QStringLiteral("may leave it out") : QStringLiteral("may leave it out: then ") + value;
}

// Whether the row of a key says more than that an add may leave it out or ignores it: that an
// add needs it, that the server makes it, or what it is when left out.
template <typename R>
bool marked(const CDBField<R> &field)
{
    return field.NeededByAdd() || field.Has(DBFieldUse::ServerMade) || !leftOutValue(field).isEmpty();
}

template <typename R>
QString limitsOf(const CDBField<R> &field)
{
    QStringList parts;
    // A key the server makes when it is left out is required only of the server.
    const bool required = !field.Has(DBFieldUse::ServerMade);
    switch (field.Check) {
    case CDBFieldCheck::Name:
        if (required)
            parts << QStringLiteral("required");
        parts << QStringLiteral("no blanks at the ends, no control characters, none of `/ \\ ? # %`");
        break;
    case CDBFieldCheck::Required:
        if (required)
            parts << QStringLiteral("required");
        break;
    case CDBFieldCheck::Amount:
        parts << QStringLiteral("an amount: up to 10 digits and 2 decimals");
        break;
    case CDBFieldCheck::MaxLength:
    case CDBFieldCheck::Custom:
    case CDBFieldCheck::None:
        break;
    }
    if (field.Limit > 0)
        parts << QStringLiteral("at most %1 characters").arg(field.Limit);
    if (field.Has(DBFieldUse::Trim))
        parts << QStringLiteral("trimmed");
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral("; "));
}

// The row of one key in its collection's table.
template <typename R>
QString keyRow(const CDBField<R> &field)
{
    return QStringLiteral("| `%1` | %2 | %3 | %4 | %5 |")
        .arg(field.Key, kindOf(field), directionOf(field), onAddOf(field), cell(limitsOf(field)));
}

// The table of the JSON keys of R's records.
template <typename R>
void writeKeyTable(QTextStream &out)
{
    out << "| Key | Kind | Use | An add | Limits |\n"
        << "|---|---|---|---|---|\n";
    for (const auto &field : R::Fields().Fields) {
        if (!field.Key.isEmpty())
            out << keyRow(field) << "\n";
    }
}

// Each key of R whose row under heading lacks what an add does with it (it needs it, the server
// makes it, or its value when left out), as a sentence naming what.
template <typename R>
void findUnmarkedKeys(const QStringList &doc, const QString &heading, const QString &what, QStringList &missing)
{
    const QStringList block = blockUnder(doc, heading);
    for (const auto &field : R::Fields().Fields) {
        if (!field.Key.isEmpty() && marked(field) && !block.contains(keyRow(field)))
            missing.append(QStringLiteral("%1: what an add does with the key \"%2\" is not said").arg(what, field.Key));
    }
}

// The part and product lots: their path, heading and record type.
const QString PartLotsPath = QStringLiteral("/api/part-inventory");
const QString ProductLotsPath = QStringLiteral("/api/product-inventory");

QString lotsHeading(const QString &path, const QString &name)
{
    return QStringLiteral("### `%1` (%2)").arg(path, name);
}

// Calls visit(record, path, heading) for the part lots, then the product lots.
template <typename Visit>
void forEachLotType(Visit &&visit)
{
    visit(CDBRecord_PartInventory(), PartLotsPath, lotsHeading(PartLotsPath, QStringLiteral("part lots")));
    visit(CDBRecord_ProductInventory(), ProductLotsPath, lotsHeading(ProductLotsPath, QStringLiteral("product lots")));
}

// What a route declares that the text leaves out: each a sentence naming the route.
QStringList missingInputs(const QString &text)
{
    const QStringList doc = text.split(QLatin1Char('\n'));
    QHash<QString, QString> headingOfPath;
    forEachMainCollection([&headingOfPath](auto, const QString &path, const QString &jsonKey, const QString &) {
        headingOfPath.insert(path, collectionHeading(path, jsonKey));
    });
    QStringList missing;
    for (const RegisteredRoute &route : registeredRoutes()) {
        const QString name = QStringLiteral("%1 %2").arg(methodName(route.method), route.path);
        const RouteAccess &access = route.access;
        if (access.readsBody && access.bodyKeys.isEmpty() && access.bodyRecordOf.isEmpty())
            missing.append(QStringLiteral("%1 reads a body but declares no key of it").arg(name));
        if (!readsSomething(route))
            continue;
        const QStringList block = blockUnder(doc, inputsHeading(route));
        if (block.isEmpty()) {
            missing.append(QStringLiteral("%1 has no block under \"What each route reads\"").arg(name));
            continue;
        }
        for (const RouteInput &key : access.bodyKeys) {
            if (!block.contains(inputLine(QStringLiteral("body"), key)))
                missing.append(QStringLiteral("%1: the body key \"%2\" is missing").arg(name, key.name));
        }
        for (const RouteInput &item : access.queryItems) {
            if (!block.contains(inputLine(QStringLiteral("query"), item)))
                missing.append(QStringLiteral("%1: the query item \"%2\" is missing").arg(name, item.name));
        }
        if (!access.bodyRecordOf.isEmpty()) {
            if (!block.contains(recordBodyLine(access.bodyRecordOf))
                || blockUnder(doc, headingOfPath.value(access.bodyRecordOf)).isEmpty())
                missing.append(QStringLiteral("%1: its record's keys are missing").arg(name));
        }
    }
    // Every key an add needs, makes or fills in, with its mark, in its collection's table.
    forEachMainCollection(
        [&doc, &missing](auto collection, const QString &path, const QString &jsonKey, const QString &) {
            using R = typename decltype(collection)::Record;
            findUnmarkedKeys<R>(doc, collectionHeading(path, jsonKey), path, missing);
        });
    forEachOwnedCollection([&doc, &missing](auto collection, const COwnedCollectionTexts &texts) {
        using R = typename decltype(collection)::Record;
        findUnmarkedKeys<R>(doc, collectionHeading(texts.Path, texts.JsonKey), texts.Path, missing);
    });
    forEachLotType([&doc, &missing](auto lot, const QString &path, const QString &heading) {
        findUnmarkedKeys<decltype(lot)>(doc, heading, path, missing);
    });
    return missing;
}

QString routeTable()
{
    QString text;
    QTextStream out(&text);
    out << "# Routes and JSON keys\n\n"
        << "Generated by `tests/programs/routetable.cpp` from the routes the server registers (who may\n"
        << "call each, and what each reads, as its registrar declares them) and the field tables of the\n"
        << "record types: do not edit it by hand. After adding a route, a key or a query item,\n"
        << "regenerate it in the checkout with `" << RegenerateCommand << "`\n"
        << "(the `routetable` and `routeinputs` tests fail until then).\n\n"
        << "## Every route\n\n"
        << "In the order the server tries them; `<arg>` stands for one path segment. A HEAD request\n"
        << "is answered by the GET route. A right followed by \"when ...\" is asked only of the requests\n"
        << "it names: a group that makes such requests needs it too.\n\n"
        << "| Method | Path | Who may call it |\n"
        << "|---|---|---|\n";

    for (const RegisteredRoute &route : registeredRoutes())
        out << "| " << methodName(route.method) << " | `" << cell(route.path) << "` | "
            << cell(whoMayCall(route.access)) << " |\n";

    out << "\n## What each route reads\n\n"
        << "The keys of its JSON body, each with the JSON type it takes, and the items of its URL query,\n"
        << "as the route declares them: it reads no other key or item. Routes that read neither are\n"
        << "left out. Most routes take a body key left out as empty (or false; a record's keys as its\n"
        << "table below says) and refuse a body that lacks one they need; a query item's value is text,\n"
        << "in the form shown.\n";
    for (const RegisteredRoute &route : registeredRoutes()) {
        if (!readsSomething(route))
            continue;
        out << "\n" << inputsHeading(route) << "\n\n";
        if (!route.access.bodyRecordOf.isEmpty())
            out << recordBodyLine(route.access.bodyRecordOf) << "\n";
        for (const RouteInput &key : route.access.bodyKeys)
            out << inputLine(QStringLiteral("body"), key) << "\n";
        for (const RouteInput &item : route.access.queryItems)
            out << inputLine(QStringLiteral("query"), item) << "\n";
    }

    out << "\n## Keys of the main record collections\n\n"
        << "A list (GET) answers the records under the collection's key; an add (POST) and a change\n"
        << "(PUT `<path>/<id>`) take one record as the body and answer it. A change takes the whole\n"
        << "record: a key its body leaves out is set as an add would set it, not kept (but for the\n"
        << "keys set once and those the server sets), so a change sends every key, with the record's\n"
        << "values and the new values of those it changes. Lists may add figures of their own that\n"
        << "are no stored keys.\n\n"
        << "\"An add\" says what an add does with the key: " << NeededMark << " - an add without it, or\n"
        << "with it empty, is refused (400), and so is a change, but for the record's key, which a change\n"
        << "takes from its address; \"ignores it\" - the server sets it, and a value sent is only held to\n"
        << "the key's limits (a change never writes it either); \"may leave it out\" - it is then empty\n"
        << "(a flag false), or the value after \"then\" where the cell names one. \"Set once\" keys are\n"
        << "taken from the add and kept by every change.\n";
    forEachMainCollection([&out](auto collection, const QString &path, const QString &jsonKey, const QString &) {
        using R = typename decltype(collection)::Record;
        out << "\n" << collectionHeading(path, jsonKey) << "\n\n";
        writeKeyTable<R>(out);
    });

    out << "\n## Keys of the owned record collections\n\n"
        << "The rows that belong to another record, their owner: a list (GET\n"
        << "`<path>?table=<owner's collection>&key=<owner's ID>`) answers the owner's rows under the\n"
        << "collection's key; an add (POST `<path>`) takes one row as the body and answers it (201); a\n"
        << "change (PUT `<path>/<id>`) takes the keys its body holds over the stored row and keeps the\n"
        << "others. `ownerTable` names the owner's collection, one of those under the heading, and\n"
        << "`ownerId` the owner; a change never moves a row to another owner, nor changes its `id` or\n"
        << "`dateAdded`. Lists may add figures of their own that are no stored keys.\n\n"
        << "\"An add\" as for the main records, and: \"may leave it out: the server makes one\" - an add\n"
        << "without it, or with it empty, gets a new one (a UUID), which its answer holds. An add may be\n"
        << "refused by the row's own rules as well (its owner or the record it names not there, a\n"
        << "second row of the same, a closed order).\n";
    forEachOwnedCollection([&out](auto collection, const COwnedCollectionTexts &texts) {
        using R = typename decltype(collection)::Record;
        QStringList owners;
        for (const QString &owner : R::OwnerTables())
            owners.append(QStringLiteral("`\"%1\"`").arg(owner));
        const QString refused = OwnedHooksFor(static_cast<const R *>(nullptr)).OwnerTableNote;
        out << "\n"
            << collectionHeading(texts.Path, texts.JsonKey) << "\n\n"
            << "Owners (`ownerTable`): " << owners.join(QStringLiteral(", ")) << "."
            << (refused.isEmpty() ? QString() : QStringLiteral(" Of these: ") + refused + QLatin1Char('.')) << "\n\n";
        writeKeyTable<R>(out);
    });

    out << "\n## Keys of the lots\n\n"
        << "Part lots and product lots are added (POST `<path>`, answering the lot: 201) and changed\n"
        << "(PUT `<path>/<id>`) one at a time, each with a row of the lot's history. A change takes the\n"
        << "keys its body holds over the stored lot and keeps the others; it never moves a lot to\n"
        << "another part or product. Beside the lot's keys a body may hold `movementNote` and\n"
        << "`movement`, the note and the kind of that history row (see each route under \"What each\n"
        << "route reads\"). \"An add\" as for the owned records.\n";
    forEachLotType([&out](auto lot, const QString &, const QString &heading) {
        out << "\n" << heading << "\n\n";
        writeKeyTable<decltype(lot)>(out);
    });
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const QStringList arguments = app.arguments().mid(1);
    const bool checkInputs = !arguments.isEmpty() && arguments.first() == QStringLiteral("--check-inputs");
    const bool check = checkInputs || (!arguments.isEmpty() && arguments.first() == QStringLiteral("--check"));
    // An option it does not know (say --help) is not a file name to write the table into.
    if (arguments.size() != (check ? 2 : 1) || arguments.last().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: routetable [--check | --check-inputs] <file>\n");
        return 2;
    }
    ServerConfig config;
    ApiServer api(config);
    api.limitsOfRoutes(); // registers the routes without opening a listener
    theRoutes = &api.routes();
    QFile file(arguments.last());
    const QByteArray table = routeTable().toUtf8();
    if (check) {
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QStringList missing = missingInputs(QString::fromUtf8(text));
        for (const QString &line : missing)
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(line));
        if (checkInputs)
            return missing.isEmpty() && !text.isEmpty() ? 0 : 1;
        if (!missing.isEmpty() || text != table) {
            std::fprintf(stderr,
                         "%s is not the table the code gives: a route or a JSON key changed.\n"
                         "Regenerate it with: %s %s\n",
                         qPrintable(file.fileName()), qPrintable(QCoreApplication::applicationFilePath()),
                         qPrintable(file.fileName()));
            return 1;
        }
        return 0;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(table) != table.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
