#pragma once

// The real program on a database of its own, over HTTPS, to be killed and started again: what
// the kill tests share. A subclass names what its [Api] settings add.
#include "support/httpsclient.h"
#include "support/pgtestdb.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

class KilledServerTest : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    // More lines of the [Api] group, each ending in a line break.
    virtual QByteArray apiSettings() const { return {}; }

    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        database = testsupport::CTestDatabase::Create(GetParam());
        ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
        const auto &certs = testsupport::testCerts();
        ASSERT_TRUE(certs.ok) << certs.error.toStdString();
        port = testsupport::freeTcpPort();
        ASSERT_NE(port, 0);
        adminKey = QUuid::createUuid().toString(QUuid::Id128).toLatin1()
                   + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
        server.writeServerIni("[Https]\nEnabled=true\nAddress=127.0.0.1\nPort=" + QByteArray::number(port)
                              + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                              + "\n[Http]\nEnabled=false\n[Discovery]\nEnabled=false\n[Api]\nAuthToken=" + adminKey
                              + "\n" + apiSettings());
        server.writeDatabaseIni(database->IniText(true));
    }

    // Starts the program and waits for its API; runs counts the starts so far.
    void startServer()
    {
        ASSERT_TRUE(server.start());
        ++runs;
        ASSERT_TRUE(
            server.waitUntil([&] { return server.logText().count(QStringLiteral("JSON API listening on")) >= runs; },
                             30000))
            << server.allText().toStdString();
    }

    // The database made by a first start, seeded with the program stopped (so that it keeps
    // nothing of before) and the program started again on it; db: the test's own connection.
    template <typename Seed>
    void startSeeded(Seed seed, std::unique_ptr<IDatabaseConnection> &db)
    {
        startServer();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(server.requestStop().exitCode, 0);
        ASSERT_TRUE(server.waitForExit());
        QString error;
        db = database->Connect(error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_NO_FATAL_FAILURE(seed(*db));
        startServer();
    }

    std::unique_ptr<testsupport::HttpsClient> client()
    {
        auto https = std::make_unique<testsupport::HttpsClient>(port);
        https->setCaCertificates(testsupport::testCerts().rootCertificates());
        https->setTimeoutMs(20000);
        return https;
    }

    std::unique_ptr<testsupport::CTestDatabase> database;
    testsupport::ServerProcess server;
    quint16 port = 0;
    QByteArray adminKey;
    int runs = 0;
};
