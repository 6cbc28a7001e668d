// A client's first flight, as the server's TLS channel reads it from the network.
#include "fuzz/fuzzsupport.h"

#include "server/api/tlschannel.h"

#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// BIO_get_mem_data hands out a pointer into the BIO's own buffer. The QByteArray copies the bytes,
// so the result outlives BIO_free.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// A throwaway P-256 key and self-signed certificate, made in memory for this run.
std::shared_ptr<TlsServerContext> makeContext()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    FUZZ_CHECK(key && certificate, QStringLiteral("no key"));
    // The version field counts from zero, so 2 stands for X.509 version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from now for 24 hours; both offsets are seconds from the current time.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    // This is the certificate's own name object, not a copy: adding an entry changes the
    // certificate, and the name must not be freed separately.
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1,
                               0);
    // Issuer equal to subject is what makes the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    // The signature covers the fields set above, so signing comes last. X509_sign returns the
    // signature's length, or 0 on failure.
    FUZZ_CHECK(X509_sign(certificate, key, EVP_sha256()) > 0, QStringLiteral("signing failed"));

    BIO *certificatePem = BIO_new(BIO_s_mem());
    BIO *keyPem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certificatePem, certificate);
    PEM_write_bio_PrivateKey(keyPem, key, nullptr, nullptr, 0, nullptr, nullptr);
    QSslConfiguration configuration;
    configuration.setLocalCertificateChain({QSslCertificate(drain(certificatePem))});
    configuration.setPrivateKey(QSslKey(drain(keyPem), QSsl::Ec));
    // The Qt objects were built from drained copies, so the OpenSSL objects can go now.
    BIO_free(certificatePem);
    BIO_free(keyPem);
    X509_free(certificate);
    EVP_PKEY_free(key);

    QString error;
    std::shared_ptr<TlsServerContext> context = TlsServerContext::create(configuration, error);
    FUZZ_CHECK(context, error);
    return context;
}

const std::shared_ptr<TlsServerContext> &context()
{
    // Made on the first call and shared by all later inputs, since making a key for each one would
    // cost far more than reading the input.
    static const std::shared_ptr<TlsServerContext> made = makeContext();
    return made;
}

} // namespace

FUZZ_TARGET(tls_channel)(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0; // several records already; more only repeats them
    const QByteArray bytes = fuzzBytes(data, size);

    TlsChannel whole(context());
    QByteArray plain;
    const bool ok = whole.receive(bytes, plain);
    // No application data before the handshake: early data is not accepted.
    FUZZ_CHECK(plain.isEmpty(), QString::number(plain.size()));
    FUZZ_CHECK(ok || !whole.errorText().isEmpty(), QStringLiteral("failure without a reason"));
    // OpenSSL's error queue belongs to the thread, not to a connection, so an error left here
    // could be taken for the failure of another channel's next call.
    FUZZ_CHECK(ERR_peek_error() == 0, QStringLiteral("errors left on the OpenSSL queue"));
    whole.takeOutgoing();
    // Sending has to work exactly when receiving did, even though no handshake may be complete
    // yet.
    FUZZ_CHECK(whole.send(QByteArrayLiteral("answer")) == ok, whole.errorText());
    whole.shutdown();
    whole.takeOutgoing();

    // The same bytes in two pieces read the same way.
    TlsChannel split(context());
    // An odd size puts the extra byte in the second piece: 5 bytes split into 2 and 3. With 0 or 1
    // byte the first piece is empty.
    const qsizetype half = bytes.size() / 2;
    const bool firstOk = split.receive(QByteArrayView(bytes).first(half), plain);
    // The second piece is not fed to a channel that failed on the first; such a failure must show
    // up in the whole read too.
    const bool splitOk = firstOk && split.receive(QByteArrayView(bytes).sliced(half), plain);
    FUZZ_CHECK(splitOk == ok, QStringLiteral("whole %1, split %2").arg(ok).arg(splitOk));
    FUZZ_CHECK(split.handshakeDone() == whole.handshakeDone(), QStringLiteral("handshake state differs"));
    FUZZ_CHECK(plain.isEmpty() && ERR_peek_error() == 0, QStringLiteral("split read"));
    split.takeOutgoing();
    return 0;
}
