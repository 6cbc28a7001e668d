#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace testsupport {

// Certificates and keys for TLS tests, made with the openssl command into a temporary
// folder that lives as long as the test program. Every server certificate names
// localhost, 127.0.0.1 and ::1 and is signed by the intermediate CA, which the root CA
// signed. All paths are absolute; PEM unless named otherwise.
struct TestCerts
{
    bool ok = false;
    QString error; // what failed when ok is false

    QString folder;
    QString rootCa;         // the root CA certificate: trust it in clients
    QString intermediateCa; // the intermediate CA certificate

    QString rsaCert;                   // RSA server certificate alone
    QString rsaKey;                    // its key, unencrypted
    QString rsaKeyEncrypted;           // the same key encrypted with keyPassphrase
    QString rsaChain;                  // server certificate, then the intermediate
    QString rsaChainIntermediateFirst; // the intermediate, then the server certificate

    QString ecCert;  // EC (P-256) server certificate alone
    QString ecKey;   // its key, unencrypted
    QString ecChain; // server certificate, then the intermediate

    QString pkcs12; // RSA key, server certificate and intermediate, with pkcs12Passphrase

    QString expiredCert;  // expired long ago; key: expiringKey
    QString expiredChain; // the expired certificate, then the intermediate
    QString soonCert;     // expires in 10 days; key: expiringKey
    QString futureCert;   // valid only from a year from now on; key: expiringKey
    QString expiringKey;

    QString keyPassphrase;
    QString pkcs12Passphrase;

    QList<QSslCertificate> rootCertificates() const;
    QSslCertificate certificate(const QString &path) const; // the first certificate of a file
};

// Made on first use, once per test program; check ok before use.
const TestCerts &testCerts();

} // namespace testsupport
