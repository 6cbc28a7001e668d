#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <functional>

struct ServerConfig;
class QSslSocket;

// Reads the [Https] certificate and key (PEM files, or a PKCS#12 file when one is named)
// into a server TLS configuration: server certificate first, TLS 1.2 or later, no client
// certificates. False with the error text when they cannot be read.
bool loadTlsConfiguration(const ServerConfig &config, QSslConfiguration &configuration, QString &error);

// Warnings for a certificate that expired, expires within 30 days or is not valid yet.
void warnCertificateValidity(const QSslCertificate &certificate);
// The debug line of a TLS handshake that failed: the peer's address and the TLS error.
void logTlsHandshakeError(const QHostAddress &peer, const QString &errorText);

// The server certificate (the first that is no CA certificate) first, then the others in order.
QList<QSslCertificate> serverCertificateFirst(const QList<QSslCertificate> &certificates);
bool isCaCertificate(const QSslCertificate &certificate);

// Windows' TLS backend ("schannel") takes RSA keys only and sends only the chain
// certificates that Windows holds itself. For every other backend these change nothing.
QString schannelKeyProblem(const QSslKey &key, const QString &backend);
QList<QSslCertificate> chainToPresent(const QList<QSslCertificate> &fullChain, const QString &backend);

// Whether Windows' certificate stores hold a certificate.
using CertificateStoreLookup = std::function<bool(const QSslCertificate &)>;
// The stores of this PC. Only Windows has them; elsewhere the look-up finds nothing.
CertificateStoreLookup systemCertificateStores();

// The chain certificates after the first, not self-signed, that no store holds, in order.
QList<QSslCertificate> certificatesMissingFromWindowsStores(const QList<QSslCertificate> &fullChain,
                                                            const CertificateStoreLookup &stores);
QList<QSslCertificate> certificatesMissingFromWindowsStores(const QList<QSslCertificate> &fullChain);
QString schannelChainWarning(const QList<QSslCertificate> &fullChain, const QString &backend,
                             const CertificateStoreLookup &stores);
QString schannelChainWarning(const QList<QSslCertificate> &fullChain, const QString &backend);
