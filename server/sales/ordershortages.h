#pragma once

#include "server/db/bodywriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CJsonText;
class IDatabaseConnection;

// One part that the open customer orders need, with where it may come from. Quantities are
// texts with up to 3 decimals.
struct OrderShortageRow
{
    QString partId;
    QString partName; // empty when the part cannot be read
    QString unit;
    QString needed;   // after finished products are used
    QString free;     // what the part's lots hold that is not set aside
    QString shortage; // needed less free, not below 0 ("short")
    QString madeBy;   // the first template that makes the part, by name without case
    QString madeById;
    QString beingMade;  // what assemblies not yet built make of it
    QString onOrder;    // what placed purchase orders still bring
    QString toMake;     // the shortage nothing covers, in whole units rounded up
    QStringList orders; // the names (IDs without one) of the orders that need it, in order

    bool IsShort() const { return shortage != QLatin1String("0"); }
    QJsonObject ToJson() const;
    // The object ToJson makes, written as text.
    void WriteJson(CJsonText &json) const;
};

// An open order whose needs cannot be counted (a product's bill too large to count, or more of
// a part than 64 bits hold beside the older orders): the report leaves it out and says why.
struct OrderNotCounted
{
    QString orderId;
    QString order;   // its name, or its ID without one, as the rows' orders name it
    QString message; // for people
    QJsonObject ToJson() const;
    // The object ToJson makes, written as text.
    void WriteJson(CJsonText &json) const;
};

// What every open order (its status "Open", empty or NULL) still needs in parts, one row per
// part, short ones first, then by name without case. Finished stock goes to the orders oldest
// first. The free products, planned outputs and on-order quantities are read once per report,
// and the parts' lots, names and making templates once for all the parts. An order that
// cannot be counted takes nothing and is listed in notCounted, oldest first. False with the
// error text when a read fails.
bool OpenOrderShortages(IDatabaseConnection &db, QList<OrderShortageRow> &rows, int &openOrders,
                        QList<OrderNotCounted> &notCounted, QString &error);

struct OrderShortagesState; // the writer's own, in the .cpp
extern template class CBodyWriter<OrderShortagesState>;
// The answer {"notCounted", "openOrders", "parts", "summary"} as JSON text, made a step at a time
// so that many orders do not hold the server's one thread at once: each step reads, plans a
// batch of orders or writes a batch of rows for about the time it is given. Its reads see one
// state of the database as long as nothing writes between its steps (the caller's part).
class COrderShortagesWriter : public CBodyWriter<OrderShortagesState>
{
public:
    explicit COrderShortagesWriter(IDatabaseConnection &db);

    // How many orders or rows a batch takes; tests make it small.
    void SetBatch(int size);

private:
    friend bool OpenOrderShortages(IDatabaseConnection &db, QList<OrderShortageRow> &rows, int &openOrders,
                                   QList<OrderNotCounted> &notCounted, QString &error);
};

// "3 open orders need 5 parts; 2 are short." and its other forms.
QString OrderShortageSummaryText(const QList<OrderShortageRow> &rows, int openOrders);
