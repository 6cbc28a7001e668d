/*
 * Loads the server's certificate chain and private key from PEM files or a PKCS#12 file and fits
 * them to the active TLS backend. loadTlsConfiguration drives the rest: it reads the files, puts
 * the server certificate first, checks the dates, the key type and the chain, and only then fills
 * the configuration. Problems that prevent loading end in the error text, while doubtful dates and
 * chain gaps are only logged. The backend checks get the backend name and the store look-up as
 * arguments, so they can run with other values than this machine's.
 */
#include "server/api/tls.h"

#include "server/api/apilog.h"
#include "server/config/serverconfig.h"

#include <QDateTime>
#include <QFile>
#include <QSslCertificateExtension>
#include <QSslSocket>
#include <QVariantMap>

namespace {

// Compared exactly, case included, with the name QSslSocket::activeBackend() reports.
const QString schannel = QStringLiteral("schannel");

QString subjectName(const QSslCertificate &certificate)
{
    return certificate.subjectDisplayName();
}

} // namespace

// A certificate without the basicConstraints extension counts as no CA, so a plain self-signed
// server certificate is taken as the server's.
bool isCaCertificate(const QSslCertificate &certificate)
{
    const auto extensions = certificate.extensions();
    for (const QSslCertificateExtension &extension : extensions) {
        if (extension.name() == QLatin1String("basicConstraints"))
            return extension.value().toMap().value(QStringLiteral("ca")).toBool();
    }
    return false;
}

QList<QSslCertificate> serverCertificateFirst(const QList<QSslCertificate> &certificates)
{
    // Also covers the empty list, for which the access to the first element further down would be
    // invalid.
    if (certificates.size() <= 1)
        return certificates;
    // Stays 0 when every certificate is a CA certificate, which leaves the given order unchanged.
    qsizetype server = 0;
    for (qsizetype i = 0; i < certificates.size(); ++i) {
        if (!isCaCertificate(certificates.at(i))) {
            server = i;
            break;
        }
    }
    // Example: root, server, intermediate becomes server, root, intermediate. Only the server
    // certificate moves; the others are not sorted into issuing order.
    QList<QSslCertificate> ordered;
    ordered.append(certificates.at(server));
    for (qsizetype i = 0; i < certificates.size(); ++i) {
        if (i != server)
            ordered.append(certificates.at(i));
    }
    return ordered;
}

// Only logs: loading goes on with an expired or not yet valid certificate.
void warnCertificateValidity(const QSslCertificate &certificate)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString name = subjectName(certificate);
    const QDateTime expiry = certificate.expiryDate();
    const QDateTime effective = certificate.effectiveDate();
    if (expiry < now)
        qCWarning(lcApi).noquote() << QStringLiteral("TLS certificate '%1' EXPIRED on %2 - clients will reject it")
                                          .arg(name, expiry.toString(Qt::ISODate));
    else if (expiry < now.addDays(30))
        qCWarning(lcApi).noquote()
            << QStringLiteral("TLS certificate '%1' expires on %2").arg(name, expiry.toString(Qt::ISODate));
    // Tested apart from the expiry, since a short-lived certificate can be not yet valid and also
    // expire within 30 days; then both warnings appear.
    if (effective > now)
        qCWarning(lcApi).noquote()
            << QStringLiteral("TLS certificate '%1' is not valid until %2").arg(name, effective.toString(Qt::ISODate));
}

void logTlsHandshakeError(const QHostAddress &peer, const QString &errorText)
{
    qCDebug(lcApi).noquote() << QStringLiteral("TLS connection from %1 failed: %2").arg(peer.toString(), errorText);
}

// An empty result means no objection; loadTlsConfiguration turns any other text into a failure.
QString schannelKeyProblem(const QSslKey &key, const QString &backend)
{
    if (backend != schannel)
        return QString();
    if (!key.isNull() && key.algorithm() != QSsl::Rsa)
        return QStringLiteral("The private key is an EC key, and Windows' TLS (Schannel) as Qt uses it takes RSA keys "
                              "only: every connection would fail. Get an RSA certificate - win-acme does with --csr "
                              "rsa.");
    return QString();
}

// The shortened list is for the configuration only. The chain warning must get the full chain, or
// it would have no intermediates to look for.
QList<QSslCertificate> chainToPresent(const QList<QSslCertificate> &fullChain, const QString &backend)
{
    if (backend == schannel && fullChain.size() > 1)
        return {fullChain.first()};
    return fullChain;
}

// With this look-up every chain certificate that is not self-signed counts as missing. That stays
// without effect on other backends, because schannelChainWarning checks the backend before it
// asks.
CertificateStoreLookup systemCertificateStores()
{
    // Windows' CA, Root and AuthRoot stores exist only there; this build has none to ask.
    return [](const QSslCertificate &) { return false; };
}

QList<QSslCertificate> certificatesMissingFromWindowsStores(const QList<QSslCertificate> &fullChain,
                                                            const CertificateStoreLookup &stores)
{
    QList<QSslCertificate> missing;
    // Starts at 1 because index 0 is the server certificate, which is sent in any case.
    for (qsizetype i = 1; i < fullChain.size(); ++i) {
        const QSslCertificate &certificate = fullChain.at(i);
        // A self-signed certificate is a root: clients must already hold it to trust it, so it
        // need not be sent.
        if (certificate.isNull() || certificate.isSelfSigned())
            continue;
        // Calling an empty std::function would throw, so it is tested first; without a look-up
        // every candidate is reported.
        if (!stores || !stores(certificate))
            missing.append(certificate);
    }
    return missing;
}

QList<QSslCertificate> certificatesMissingFromWindowsStores(const QList<QSslCertificate> &fullChain)
{
    return certificatesMissingFromWindowsStores(fullChain, systemCertificateStores());
}

QString schannelChainWarning(const QList<QSslCertificate> &fullChain, const QString &backend,
                             const CertificateStoreLookup &stores)
{
    if (backend != schannel)
        return QString();
    const QList<QSslCertificate> missing = certificatesMissingFromWindowsStores(fullChain, stores);
    if (missing.isEmpty())
        return QString();
    QStringList names;
    for (const QSslCertificate &certificate : missing)
        names.append(subjectName(certificate));
    return QStringLiteral("Windows does not have the CA certificate %1 of the chain, so it is not sent with the "
                          "server's certificate: a browser fetches it by itself, but an app on a phone refuses the "
                          "connection. Put it into Windows' store of intermediate certificates - win-acme with "
                          "--store pemfiles,certificatestore does that at every renewal - and start the server "
                          "again.")
        .arg(names.join(QStringLiteral(", ")));
}

QString schannelChainWarning(const QList<QSslCertificate> &fullChain, const QString &backend)
{
    return schannelChainWarning(fullChain, backend, systemCertificateStores());
}

// The configuration is assigned only after every check has passed, so a false return leaves the
// caller's object as it was. Each false return sets the error text; success does not clear it.
bool loadTlsConfiguration(const ServerConfig &config, QSslConfiguration &configuration, QString &error)
{
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;

    if (config.pkcs12.isEmpty()) {
        // FixedString takes the path literally, so brackets or asterisks in a file name are not
        // read as a pattern. One file may hold several certificates.
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromPath(config.certificate, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (certificates.isEmpty()) {
            error = QStringLiteral("no PEM certificate found in %1").arg(config.certificate);
            return false;
        }
        // PEM files may list the chain in any order, so the server certificate is looked for
        // instead of assumed to come first.
        const QList<QSslCertificate> ordered = serverCertificateFirst(certificates);
        certificate = ordered.first();
        chain = ordered.mid(1);

        QFile keyFile(config.privateKey);
        if (!keyFile.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot open private key %1: %2").arg(config.privateKey, keyFile.errorString());
            return false;
        }
        const QByteArray pem = keyFile.readAll();
        const QByteArray passphrase = config.privateKeyPassphrase.toUtf8();
        // QSslKey must be told the algorithm, which the configuration does not state: RSA is tried
        // first, and a null key leads to the attempt with EC.
        key = QSslKey(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, passphrase);
        if (key.isNull())
            key = QSslKey(pem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, passphrase);
        if (key.isNull()) {
            error = QStringLiteral("cannot read private key %1 (wrong PrivateKeyPassphrase, unsupported format, or the "
                                   "TLS backend can't load PEM keys - with Windows' Schannel use a .pfx via [Https] "
                                   "Pkcs12)")
                        .arg(config.privateKey);
            return false;
        }
    } else {
        QFile file(config.pkcs12);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot open PKCS#12 file %1: %2").arg(config.pkcs12, file.errorString());
            return false;
        }
        // Fills the same three variables as the PEM branch, with the server certificate kept apart
        // from the rest of the chain.
        if (!QSslCertificate::importPkcs12(&file, &key, &certificate, &chain, config.pkcs12Passphrase.toUtf8())) {
            error = QStringLiteral("cannot read PKCS#12 file %1 (wrong Pkcs12Passphrase, or not a .pfx/.p12 file)")
                        .arg(config.pkcs12);
            return false;
        }
    }

    if (certificate.isNull()) {
        error = QStringLiteral("the server certificate is empty or invalid");
        return false;
    }
    warnCertificateValidity(certificate);

    // Joins both branches again: the server certificate at index 0, as chainToPresent and the look
    // for missing certificates rely on.
    QList<QSslCertificate> fullChain{certificate};
    fullChain.append(chain);
    const QString backend = QSslSocket::activeBackend();
    const QString keyProblem = schannelKeyProblem(key, backend);
    // Stops the start, because with such a key no connection could succeed. A gap in the chain
    // below affects only some clients, so it is merely logged.
    if (!keyProblem.isEmpty()) {
        error = keyProblem;
        return false;
    }
    const QString chainWarning = schannelChainWarning(fullChain, backend);
    if (!chainWarning.isEmpty())
        qCWarning(lcApi).noquote() << chainWarning;

    configuration = QSslConfiguration::defaultConfiguration();
    // The full chain for other backends; for Schannel the server certificate alone.
    configuration.setLocalCertificateChain(chainToPresent(fullChain, backend));
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);

    qCInfo(lcApi).noquote() << QStringLiteral("TLS certificate: %1, valid until %2")
                                   .arg(subjectName(certificate), certificate.expiryDate().toString(Qt::ISODate));
    return true;
}
