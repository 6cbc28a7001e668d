#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

class IDatabaseConnection;

// What purchase orders placed with suppliers ("Ordered") still bring of each part, in
// thousandths: each part line's quantity less what was received, when above 0. Product lines
// and lines of open, received or closed orders count nothing. The map is emptied first; false
// with the error text (and an empty map) when the read fails.
bool OnOrderPartQuantities(IDatabaseConnection &db, QHash<QString, qint64> &parts, QString &error);
// The same of the lines whose part meets partCondition (SQL on "l.PartID", with its values).
bool OnOrderPartQuantities(IDatabaseConnection &db, const QString &partCondition, const QVariantList &values,
                           QHash<QString, qint64> &parts, QString &error);
// Adds one part line of an order placed with a supplier to parts as those count it (its quantity
// less what was received, when above 0), for a caller that reads the lines with others.
void AddOnOrderLine(QHash<QString, qint64> &parts, const QString &partId, const QString &quantity,
                    const QString &received);
