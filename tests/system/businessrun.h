#pragma once

// One small business run at random over the real program's API: the requests of every area
// (catalogue and owned rows, lots and stock changes, making, production and its machine time
// and waste, machines and the schedule, customer orders, purchase orders, deletes) and reads,
// by users of different rights. The run reads the database through a connection of its own
// between requests: to pick the records of the next one, and to check what the areas promise
// together (support/businesschecks.h).
#include "support/httpsclient.h"
#include "support/pgtestdb.h"

#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

class IDatabaseConnection;

namespace testsupport {

// The database as the run last read it: every row of every table, and each table's keys in
// the order the run first saw them (a seed picks the same records again, whatever keys the
// server made).
class BusinessRows
{
public:
    bool read(IDatabaseConnection &db, QString &error);

    const QStringList &all() const { return rows; }
    // Keys in the order first seen, of the rows that pass (all when none is given).
    QStringList keys(const QString &table, const std::function<bool(const QString &key)> &pass = {}) const;
    // A column of a row; empty when either is not there.
    QString field(const QString &table, const QString &key, const QString &column) const;

private:
    QStringList rows;
    QHash<QString, QHash<QString, QStringList>> byTable; // table, key: the values in column order
    QHash<QString, QHash<QString, int>> seen;            // table, key: when it was first seen
};

// A request of the run: who sends it and what it is, and for a delete what must be gone.
struct BusinessRequest
{
    QString kind; // "add part", "ship", ... for the counts and the messages
    QString user; // a key of BusinessRun::users(); empty: the admin key
    QByteArray method;
    QByteArray path;
    QByteArray body; // null: none
    // Deletes: the records that must leave no row naming them once the request is done.
    struct Deleted
    {
        QString collection;
        QString id;
        QString table;
        QString keyColumn;
    };
    QList<Deleted> deletes;
    bool writes() const { return method != "GET"; }
    QString text() const;
};

class BusinessRun
{
public:
    BusinessRun(IDatabaseConnection &db, quint32 seed) : db(db), random(seed) { }

    // The users and their groups, written into the database (before the program reads them).
    void addUsers();
    // Logs every user in (again, after a restart): false with the answer when one fails.
    bool logIn(HttpsClient &https, QString &error);
    // The starting business, posted by the admin: false with the request and its answer.
    bool seed(HttpsClient &https, const QByteArray &adminKey, QString &error);

    // Reads the database again; call after every request.
    bool refresh(QString &error) { return rows.read(db, error); }
    const BusinessRows &state() const { return rows; }

    BusinessRequest next();
    HttpCall call(const BusinessRequest &request, const QByteArray &adminKey) const;

    // Everything the areas promise together that the rows break (empty when nothing).
    QStringList faults();
    // What a done delete left naming the records it deleted.
    QStringList deleteFaults(const BusinessRequest &request);

    QRandomGenerator &generator() { return random; }

private:
    int below(int n) { return int(random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    QString pick(const QStringList &list)
    {
        return list.isEmpty() ? QStringLiteral("NONE") : list.at(below(int(list.size())));
    }
    QString pickKey(const QString &table, const std::function<bool(const QString &)> &pass = {});
    QString newId(const char *prefix) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++made); }
    QString someUser(const QStringList &likely);
    QString amount(bool whole);
    // A part's quantity, whole when the part is counted in whole units.
    QString amountOf(const QString &part);
    // Mostly one of the records the business started with, which have stock and structures.
    QString usualPart();
    QString usualProduct();

    BusinessRequest catalogueRequest();
    BusinessRequest ownedRowRequest();
    BusinessRequest stockRequest();
    BusinessRequest productionRequest();
    // The writes that change a job's assemblies or their quantities, and with them the shares
    // of the job's machine time and waste that its built assemblies store.
    BusinessRequest jobShareRequest();
    BusinessRequest machineRequest();
    BusinessRequest salesRequest();
    BusinessRequest purchaseRequest();
    BusinessRequest deleteRequest();
    // The writing routes of the areas that the others leave out, less often.
    BusinessRequest furtherRequest();
    BusinessRequest readRequest();

    IDatabaseConnection &db;
    QRandomGenerator random;
    BusinessRows rows;
    QHash<QString, QByteArray> tokens; // user: session
    int made = 0;
};

} // namespace testsupport
