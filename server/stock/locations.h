#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The names people give the four location fields of lots; the columns and JSON keys stay
// Location1..4 / "location1".."location4" whatever they are called.
QStringList DefaultLocationNames();
// The four trimmed texts, or an empty list when the array is anything else.
QStringList LocationNamesFromJson(const QJsonArray &array);
QJsonArray LocationNamesToJson(const QStringList &names);
// Four names, each 1 to 40 characters, no two alike ignoring case.
bool CheckLocationNames(const QStringList &names, QString &error);
// The stored names when they pass the check, else the defaults. False only on a database
// error (names then hold the defaults).
bool LoadLocationNames(IDatabaseConnection &db, QStringList &names, QString &error);
// Stores without checking: the caller checked.
bool SaveLocationNames(IDatabaseConnection &db, const QStringList &names, const QString &dateChanged, QString &error);
// Per location field, the places used in part lots and then product lots, trimmed, each
// once ignoring case, sorted ignoring case.
bool ListStockPlaces(IDatabaseConnection &db, QList<QStringList> &places, QString &error);
