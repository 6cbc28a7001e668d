/*
 * Checks the path from the certificate settings to a running HTTPS server. loadTlsConfiguration
 * turns the files named in a ServerConfig into a QSslConfiguration or an error text, and the first
 * tests cover both outcomes. The helpers for date warnings, chain order, Schannel's limits and
 * listen addresses are then called directly with chosen input. The last tests start whole servers
 * and look at what a client is presented, or at what is left after a failed start. The
 * certificates come from one shared set, which the fixture checks before each test that uses it.
 */
#include "server/api/apiserver.h"
#include "server/api/listeners.h"
#include "server/api/tls.h"
#include "server/config/serverconfig.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const TestCerts &certs()
{
    return testCerts();
}

// Qt takes the common name when the subject has one, so the tests can compare plain names.
QString subjectOf(const QSslCertificate &certificate)
{
    return certificate.subjectDisplayName();
}

} // namespace

// For the tests that need the certificate set; the address parsing below is a plain TEST, so it
// still runs when the set could not be made.
class Tls : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(certs().ok) << certs().error.toStdString(); }
};

// Whatever the format or the order in the file, the loaded chain must be the server certificate
// followed by its intermediate, with the matching kind of key.
TEST_F(Tls, LoadsPemAndPkcs12)
{
    struct Case
    {
        const char *name;
        QString certificate;
        QString key;
        QString keyPassphrase;
        QString pkcs12;
        QString pkcs12Passphrase;
        QSsl::KeyAlgorithm algorithm;
        // The name expected on the first certificate of the chain and in the log line.
        QString server;
    };
    const QString rsa = QStringLiteral("Vellart Test Server RSA");
    const Case cases[] = {
        {"RSA chain", certs().rsaChain, certs().rsaKey, {}, {}, {}, QSsl::Rsa, rsa},
        {"EC chain", certs().ecChain, certs().ecKey, {}, {}, {}, QSsl::Ec, QStringLiteral("Vellart Test Server EC")},
        {"intermediate first", certs().rsaChainIntermediateFirst, certs().rsaKey, {}, {}, {}, QSsl::Rsa, rsa},
        {"encrypted key", certs().rsaChain, certs().rsaKeyEncrypted, certs().keyPassphrase, {}, {}, QSsl::Rsa, rsa},
        // PKCS#12 replaces the PEM settings, even broken ones.
        {"PKCS#12",
         QStringLiteral("/nonexistent.pem"),
         QString(),
         {},
         certs().pkcs12,
         certs().pkcs12Passphrase,
         QSsl::Rsa,
         rsa},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        config.certificate = c.certificate;
        config.privateKey = c.key;
        config.privateKeyPassphrase = c.keyPassphrase;
        config.pkcs12 = c.pkcs12;
        config.pkcs12Passphrase = c.pkcs12Passphrase;
        QSslConfiguration tls;
        QString error;
        // Must exist before the load, whose log line it is to catch.
        LogCapture log;
        ASSERT_TRUE(loadTlsConfiguration(config, tls, error)) << error.toStdString();
        const QList<QSslCertificate> chain = tls.localCertificateChain();
        // Fatal, because the next checks index both certificates.
        ASSERT_EQ(chain.size(), 2);
        EXPECT_EQ(subjectOf(chain[0]), c.server);
        EXPECT_EQ(subjectOf(chain[1]), QStringLiteral("Vellart Test Intermediate CA"));
        EXPECT_EQ(tls.privateKey().algorithm(), c.algorithm);
        EXPECT_EQ(tls.protocol(), QSsl::TlsV1_2OrLater);
        // The server asks clients for no certificate of their own.
        EXPECT_EQ(tls.peerVerifyMode(), QSslSocket::VerifyNone);
        // The text stops before the date, which the test does not fix. Exactly one such line may
        // be logged for each load.
        EXPECT_EQ(log.matching(QStringLiteral("TLS certificate: %1, valid until ").arg(c.server)).size(), 1);
    }
}

// Each case must fail with a text that names the file at fault. The PEM cases leave pkcs12 empty
// and the PKCS#12 cases leave the PEM settings empty, so one kind of file is tried at a time.
TEST_F(Tls, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char *name;
        QString certificate;
        QString key;
        QString keyPassphrase;
        QString pkcs12;
        QString pkcs12Passphrase;
        QString error; // a prefix
    };
    // Lies in the folder of the test certificates but names no file there. It serves as
    // certificate, key and PKCS#12 file in turn, and each use has its own message.
    const QString missing = certs().folder + QStringLiteral("/missing.pem");
    // A wrong passphrase and a file without a key get the same explanation, so the text lists the
    // possible causes instead of naming one.
    const QString keyText = QStringLiteral("(wrong PrivateKeyPassphrase, unsupported format, or the TLS backend can't "
                                           "load PEM keys - with Windows' Schannel use a .pfx via [Https] Pkcs12)");
    const QString p12Text = QStringLiteral("(wrong Pkcs12Passphrase, or not a .pfx/.p12 file)");
    const Case cases[] = {
        {"no certificate file",
         missing,
         certs().rsaKey,
         {},
         {},
         {},
         QStringLiteral("no PEM certificate found in ") + missing},
        {"no certificate in the file",
         certs().rsaKey,
         certs().rsaKey,
         {},
         {},
         {},
         QStringLiteral("no PEM certificate found in ") + certs().rsaKey},
        {"no key file",
         certs().rsaChain,
         missing,
         {},
         {},
         {},
         QStringLiteral("cannot open private key %1: ").arg(missing)},
        {"wrong key passphrase",
         certs().rsaChain,
         certs().rsaKeyEncrypted,
         QStringLiteral("nope"),
         {},
         {},
         QStringLiteral("cannot read private key %1 %2").arg(certs().rsaKeyEncrypted, keyText)},
        {"a certificate as the key",
         certs().rsaChain,
         certs().rsaCert,
         {},
         {},
         {},
         QStringLiteral("cannot read private key %1 %2").arg(certs().rsaCert, keyText)},
        {"no PKCS#12 file", {}, {}, {}, missing, {}, QStringLiteral("cannot open PKCS#12 file %1: ").arg(missing)},
        {"wrong PKCS#12 passphrase",
         {},
         {},
         {},
         certs().pkcs12,
         QStringLiteral("nope"),
         QStringLiteral("cannot read PKCS#12 file %1 %2").arg(certs().pkcs12, p12Text)},
        {"PEM as PKCS#12",
         {},
         {},
         {},
         certs().rsaChain,
         certs().pkcs12Passphrase,
         QStringLiteral("cannot read PKCS#12 file %1 %2").arg(certs().rsaChain, p12Text)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        config.certificate = c.certificate;
        config.privateKey = c.key;
        config.privateKeyPassphrase = c.keyPassphrase;
        config.pkcs12 = c.pkcs12;
        config.pkcs12Passphrase = c.pkcs12Passphrase;
        QSslConfiguration tls;
        QString error;
        EXPECT_FALSE(loadTlsConfiguration(config, tls, error));
        // A prefix is enough: the messages for files that cannot be opened are given here only up
        // to the colon.
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
}

// One certificate for each state: expired, soon to expire, not yet valid and plainly valid. The
// first three must log exactly one warning each, so an expired certificate is not also reported as
// about to expire.
TEST_F(Tls, WarnsAboutCertificateDates)
{
    struct Case
    {
        QString certificate;
        QString warning; // empty: none
    };
    const QString name = QStringLiteral("Vellart Test Server Dated");
    // Only the expired certificate has a fixed end date to compare; the texts for the other two
    // stop before their dates.
    const Case cases[] = {
        {certs().expiredCert,
         QStringLiteral("TLS certificate '%1' EXPIRED on 2020-02-01T00:00:00Z - clients will reject it").arg(name)},
        {certs().soonCert, QStringLiteral("TLS certificate '%1' expires on ").arg(name)},
        {certs().futureCert, QStringLiteral("TLS certificate '%1' is not valid until ").arg(name)},
        {certs().rsaCert, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.certificate.toStdString());
        // A new capture for each case, so warnings of the one before are not counted again.
        LogCapture log;
        warnCertificateValidity(certs().certificate(c.certificate));
        const QStringList warnings = log.lines(QtWarningMsg);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        // Fatal, because the next line reads the first warning.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(c.warning)) << warnings[0].toStdString();
    }
    // A certificate that expired only warns: the server still starts with it.
    ServerConfig config;
    config.certificate = certs().expiredCert;
    config.privateKey = certs().expiringKey;
    QSslConfiguration tls;
    QString error;
    EXPECT_TRUE(loadTlsConfiguration(config, tls, error)) << error.toStdString();
}

// The server certificate is the one that is not a CA. It moves to the front and the others keep
// their order: intermediate, root, server becomes server, intermediate, root. A list of CAs only,
// or an empty one, comes back unchanged.
TEST_F(Tls, ServerCertificateComesFirst)
{
    const QSslCertificate root = certs().certificate(certs().rootCa);
    const QSslCertificate intermediate = certs().certificate(certs().intermediateCa);
    const QSslCertificate server = certs().certificate(certs().rsaCert);
    EXPECT_TRUE(isCaCertificate(root));
    EXPECT_TRUE(isCaCertificate(intermediate));
    EXPECT_FALSE(isCaCertificate(server));

    using List = QList<QSslCertificate>;
    EXPECT_EQ(serverCertificateFirst(List{intermediate, root, server}), (List{server, intermediate, root}));
    EXPECT_EQ(serverCertificateFirst(List{server, intermediate}), (List{server, intermediate}));
    EXPECT_EQ(serverCertificateFirst(List{intermediate, root}), (List{intermediate, root}));
    EXPECT_EQ(serverCertificateFirst(List{intermediate}), (List{intermediate}));
    EXPECT_TRUE(serverCertificateFirst(List{}).isEmpty());
}

// The backend's name and the store lookup are passed in as arguments, so the Schannel rules can be
// tested on any platform, without reading real Windows stores.
TEST_F(Tls, SchannelChecksApplyOnlyToSchannel)
{
    const QSslCertificate root = certs().certificate(certs().rootCa);
    const QSslCertificate intermediate = certs().certificate(certs().intermediateCa);
    const QSslCertificate server = certs().certificate(certs().rsaCert);
    const QList<QSslCertificate> chain{server, intermediate, root};
    const QString schannel = QStringLiteral("schannel");

    ServerConfig config;
    config.certificate = certs().ecChain;
    config.privateKey = certs().ecKey;
    QSslConfiguration ec;
    QString error;
    ASSERT_TRUE(loadTlsConfiguration(config, ec, error));
    // An EC key is a problem for Schannel only; the same key passes with OpenSSL.
    EXPECT_TRUE(
        schannelKeyProblem(ec.privateKey(), schannel).startsWith(QStringLiteral("The private key is an EC key")));
    EXPECT_TRUE(schannelKeyProblem(ec.privateKey(), QStringLiteral("openssl")).isEmpty());
    // A null key gives no message, even for Schannel.
    EXPECT_TRUE(schannelKeyProblem(QSslKey(), schannel).isEmpty());

    // With Schannel just the server certificate is handed over, whereas OpenSSL gets the whole
    // chain as it is.
    EXPECT_EQ(chainToPresent(chain, schannel), QList<QSslCertificate>{server});
    EXPECT_EQ(chainToPresent(chain, QStringLiteral("openssl")), chain);
    EXPECT_EQ(chainToPresent({server}, schannel), QList<QSslCertificate>{server});

    // The self-signed root is never reported; the intermediate is, unless a store holds it.
    const CertificateStoreLookup empty = [](const QSslCertificate &) { return false; };
    // Stands in for a Windows store that has the intermediate but not the root.
    const CertificateStoreLookup holdsIntermediate = [&](const QSslCertificate &c) { return c == intermediate; };
    EXPECT_EQ(certificatesMissingFromWindowsStores(chain, empty), QList<QSslCertificate>{intermediate});
    EXPECT_TRUE(certificatesMissingFromWindowsStores(chain, holdsIntermediate).isEmpty());
    // A server certificate on its own is not reported, although the lookup does not find it.
    EXPECT_TRUE(certificatesMissingFromWindowsStores({server}, empty).isEmpty());

    // The warning needs both conditions: the Schannel backend and an intermediate that no store
    // holds. The two checks after it take away one condition each and expect an empty text.
    const QString warning = schannelChainWarning(chain, schannel, empty);
    EXPECT_TRUE(warning.startsWith(QStringLiteral(
        "Windows does not have the CA certificate Vellart Test Intermediate CA of the chain, so it is not sent")))
        << warning.toStdString();
    EXPECT_TRUE(schannelChainWarning(chain, schannel, holdsIntermediate).isEmpty());
    EXPECT_TRUE(schannelChainWarning(chain, QStringLiteral("openssl"), empty).isEmpty());
}

// Words are read without regard to case or surrounding blanks, and an empty setting means every
// address. Host names other than localhost are refused, as is an address with a part above 255.
TEST(ListenAddress, ReadsTheSettingsWords)
{
    struct Case
    {
        const char *text;
        // The null address can mark a refusal because QHostAddress::Any is not null itself.
        QHostAddress address; // null: refused
    } cases[] = {
        {"", QHostAddress(QHostAddress::Any)},
        {"*", QHostAddress(QHostAddress::Any)},
        {" ANY ", QHostAddress(QHostAddress::Any)},
        {"::", QHostAddress(QHostAddress::Any)}, // every address, not IPv6 only
        {"0.0.0.0", QHostAddress(QHostAddress::AnyIPv4)},
        {"LocalHost", QHostAddress(QHostAddress::LocalHost)},
        {" 192.0.2.5 ", QHostAddress(QStringLiteral("192.0.2.5"))},
        {"::1", QHostAddress(QHostAddress::LocalHostIPv6)},
        {"fe80::1", QHostAddress(QStringLiteral("fe80::1"))},
        {"server.local", QHostAddress()},
        {"300.1.1.1", QHostAddress()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QHostAddress address;
        // The return value must agree with the table; the parsed address is compared only where
        // one is expected.
        EXPECT_EQ(parseListenAddress(QString::fromLatin1(c.text), address), !c.address.isNull());
        if (!c.address.isNull()) {
            EXPECT_EQ(address, c.address);
        }
    }
}

// The server over real TLS with each kind of certificate the settings can name.
TEST_F(Tls, ServesWithEachCertificateKind)
{
    struct Case
    {
        const char *name;
        QString certificate;
        QString key;
        QString pkcs12;
        QString server;
        // The client must then report a certificate error, and is told beforehand to accept it.
        bool expired;
    };
    const QString rsa = QStringLiteral("Vellart Test Server RSA");
    const Case cases[] = {
        {"RSA", certs().rsaChain, certs().rsaKey, {}, rsa, false},
        {"EC", certs().ecChain, certs().ecKey, {}, QStringLiteral("Vellart Test Server EC"), false},
        {"intermediate first", certs().rsaChainIntermediateFirst, certs().rsaKey, {}, rsa, false},
        {"PKCS#12", {}, {}, certs().pkcs12, rsa, false},
        {"expired", certs().expiredChain, certs().expiringKey, {}, QStringLiteral("Vellart Test Server Dated"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, as the certificate settings are read when it starts.
        TestServer server;
        server.config().certificate = c.certificate;
        server.config().privateKey = c.key;
        server.config().pkcs12 = c.pkcs12;
        // Set for the PEM cases too, where pkcs12 is empty and the passphrase must do no harm.
        server.config().pkcs12Passphrase = certs().pkcs12Passphrase;
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();

        auto client = server.httpsClient();
        // Accepts this single error, so that the call can finish. The error must still be listed
        // in sslErrors(), which is checked below.
        if (c.expired)
            client->setAcceptedErrors({QSslError::CertificateExpired});
        // No such route exists: a 404 shows that the handshake succeeded and that the HTTP layer
        // answered over it.
        const HttpReply reply = client->get("/api/nothing");
        ASSERT_EQ(reply.status, 404) << reply.error.toStdString();
        const QList<QSslCertificate> presented = client->peerCertificateChain();
        // Only one certificate is required at first, so that a chain that came without its
        // intermediate still has its server name checked before the test stops at the size.
        ASSERT_GE(presented.size(), 1);
        EXPECT_EQ(subjectOf(presented[0]), c.server);
        ASSERT_EQ(presented.size(), 2);
        EXPECT_EQ(subjectOf(presented[1]), QStringLiteral("Vellart Test Intermediate CA"));
        EXPECT_EQ(client->sslErrors().isEmpty(), !c.expired);
        EXPECT_TRUE(client->sessionProtocol() == QSsl::TlsV1_2 || client->sessionProtocol() == QSsl::TlsV1_3);
        // The fingerprint is the SHA-256 of the DER form of the presented server certificate, as
        // 64 lowercase hex digits without separators.
        EXPECT_EQ(server.api().tlsFingerprint(),
                  QString::fromLatin1(
                      QCryptographicHash::hash(presented[0].toDer(), QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(server.api().httpsHost(), QStringLiteral("127.0.0.1"));
        // Exactly one URL, with the port really in use: these settings open no second listener.
        EXPECT_EQ(server.api().listenerUrls(),
                  QStringList{QStringLiteral("https://127.0.0.1:%1").arg(server.httpsPort())});
    }
}

// The loader's text must come out of start() unchanged, and the failed start must leave neither a
// started server nor a listener URL behind.
TEST_F(Tls, WrongPassphraseStopsTheStart)
{
    TestServer server;
    server.config().pkcs12 = certs().pkcs12;
    server.config().pkcs12Passphrase = QStringLiteral("wrong");
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_EQ(error, QStringLiteral("cannot read PKCS#12 file %1 (wrong Pkcs12Passphrase, or not a .pfx/.p12 file)")
                         .arg(certs().pkcs12));
    EXPECT_FALSE(server.api().isStarted());
    EXPECT_TRUE(server.api().listenerUrls().isEmpty());
}
