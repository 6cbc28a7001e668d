#pragma once

#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The rules that part lots and product lots share for their location fields and unit cost.

// The JSON key of location field index (0 to 3): "location1" to "location4".
QString LocationKey(int index);
// The non-empty trimmed fields joined by " / ", as people read a place.
QString LocationText(const QStringList &fields);
// Empty, or a decimal of at most 7 integer digits and 6 decimals; else false with the
// sentence for people.
bool CheckUnitCostText(const QString &text, QString &error);
// The same as a field's test (the unit cost's of both lot tables).
bool UnitCostFieldTest(const QString &text, const QString &label, int limit, QString &error);

// The four location texts of a body that says where made lots go, each read whatever it
// holds (a value that is no text reads as empty), in field order.
QStringList ReadLotLocations(const QJsonObject &body);

// The keys ReadLotLocations reads, with their JSON types.
QList<QPair<QString, QString>> LotLocationKeys();

// The members part lots and product lots bind alike: the four location fields, the quantity
// and what is reserved of it, the unit cost and the notes.
template <typename R>
QList<CDBMember<R>> LotMembers()
{
    return {
        Bind(QStringLiteral("Location1"), &R::Location1), Bind(QStringLiteral("Location2"), &R::Location2),
        Bind(QStringLiteral("Location3"), &R::Location3), Bind(QStringLiteral("Location4"), &R::Location4),
        Bind(QStringLiteral("Quantity"), &R::Quantity),   Bind(QStringLiteral("Reserved"), &R::Reserved),
        Bind(QStringLiteral("UnitCost"), &R::UnitCost),   Bind(QStringLiteral("Notes"), &R::Notes),
    };
}

// The lines of a body's "lots" that each name a lot by its "inventoryId" and give an amount
// under amountKey, in order. Both are read whatever they hold: a value that is no text, or
// an element that is no object, reads as empty, and anything but a list gives no lines.
template <typename E>
CDBFieldTable<E> LotLineFields(QString E::*lot, QString E::*amount, const QString &amountKey)
{
    return CDBFieldTable<E>({
        BodyText(QStringLiteral("inventoryId"), lot).Loosely(),
        BodyText(amountKey, amount).Loosely(),
    });
}
template <typename E>
QList<E> ReadLotLines(const QJsonObject &body, QString E::*lot, QString E::*amount, const QString &amountKey)
{
    QList<E> lines;
    QString error;
    ReadBodyEntries(body, QStringLiteral("lots"), LotLineFields(lot, amount, amountKey), lines, error);
    return lines;
}
// The key ReadLotLines reads, with its JSON type.
template <typename E>
QList<QPair<QString, QString>> LotLinesKeys(QString E::*lot, QString E::*amount, const QString &amountKey)
{
    struct Lines
    {
        QList<E> List;
    };
    return JsonKeysOf<Lines>(
        {BodyEntries(QStringLiteral("lots"), &Lines::List, LotLineFields(lot, amount, amountKey))});
}
