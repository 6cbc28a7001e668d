#pragma once

#include "support/backendtest.h"
#include "support/failingconnection.h"
#include "support/httpsclient.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

namespace recordstest {

using testsupport::FailingConnection;

// A fresh database with the whole schema on the backend of the parameter, thrown away after
// each test. Suites run with RECORDS_ON_EVERY_BACKEND(fixture).
using RecordsDbTest = testsupport::BackendDbTest;

#define RECORDS_ON_EVERY_BACKEND(fixture)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::ValuesIn(testsupport::AllBackends()),                       \
                             testsupport::BackendTestName)

// The columns of one row: name and value.
using Row = QList<QPair<QString, QVariant>>;

// One column of a row, as text.
inline QPair<QString, QVariant> col(const char *name, const char *value)
{
    return {QString::fromLatin1(name), QString::fromUtf8(value)};
}

// The real API over HTTPS on a port the OS picks, on its own database reached through a
// FailingConnection (startServer()). Users and their groups are stored directly, with an
// administrator first; tests act as those users.
class RecordRoutesTest : public RecordsDbTest
{
protected:
    void SetUp() override;

    // A user in a group of its own with these rights ({"table": ..., "read": true, ...});
    // returns the user's session token.
    QByteArray userWith(const QString &name, const QJsonArray &permissions);
    // A user who may read, add, change and delete in every area.
    QByteArray clerk();
    // Stores a user in the group, with the stored hash of password.
    void addUser(const QString &name, const QString &password, const QString &group);

    // A null body sends none; any other is sent as JSON.
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                                const QByteArray &body = QByteArray());
    testsupport::HttpReply get(const QByteArray &path, const QByteArray &token) { return send("GET", path, token); }

    static QJsonObject rights(const QString &area, bool read, bool add = false, bool change = false,
                              bool remove = false);

    // Stores a row of a described table with these columns; every other column that takes no
    // NULL gets an empty text, 0 or a date.
    void insert(const QString &table, const Row &columns);
};

// The statement that stores a row of a described table with these columns, and its values: every
// other column that takes no NULL gets an empty text, 0 or a date.
QPair<QString, QVariantList> describedInsert(const QString &table, const Row &columns);

// The values of one key of every object of an array, in order.
QStringList valuesOf(const QJsonArray &array, const QString &key);

} // namespace recordstest
