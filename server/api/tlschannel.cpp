#include "server/api/tlschannel.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <QElapsedTimer>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// TLS 1.2 suites: forward secrecy and authenticated encryption only. TLS 1.3 keeps
// OpenSSL's default suites, which are all of that kind.
const char tls12Ciphers[] = "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL:!PSK:!DSS";
// Names the sessions this server issues; a session of another program is not resumed here.
const unsigned char sessionIdContext[] = "vellart-server";
// Bytes handed to OpenSSL at a time, so a megabyte of input never sits in the read buffer
// at once; a little over one full record.
constexpr qsizetype feedChunkBytes = 17 * 1024;
constexpr int readChunkBytes = 16 * 1024;
constexpr qsizetype writeChunkBytes = 16 * 1024;

struct SslCtxFree
{
    void operator()(SSL_CTX *ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree
{
    void operator()(SSL *ssl) const { SSL_free(ssl); }
};
struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

// Empties this thread's OpenSSL error queue into one text. Qt's own TLS sockets on the same
// thread read that queue, so nothing may stay on it.
QString takeOpenSslErrors()
{
    QStringList texts;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        texts << QString::fromLatin1(text);
    }
    return texts.join(QStringLiteral("; "));
}

std::unique_ptr<X509, X509Free> toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &p, long(der.size())));
}

// PEM rather than DER: OpenSSL reads any key type and either PEM layout Qt writes.
std::unique_ptr<EVP_PKEY, PkeyFree> toPkey(const QSslKey &key)
{
    const QByteArray pem = key.toPem();
    if (pem.isEmpty())
        return nullptr;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, PkeyFree>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

// One key that seals session tickets: its name (carried in the ticket), the cipher key and
// the MAC key.
struct TicketKey
{
    unsigned char name[16] = {};
    unsigned char aes[32] = {};
    unsigned char hmac[32] = {};
    bool valid = false;

    bool make()
    {
        valid = RAND_bytes(name, sizeof name) == 1 && RAND_bytes(aes, sizeof aes) == 1
                && RAND_bytes(hmac, sizeof hmac) == 1;
        return valid;
    }
    void wipe()
    {
        OPENSSL_cleanse(this, sizeof *this);
        valid = false;
    }
};

struct TlsServerContextData
{
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx;
    TicketKey current;
    TicketKey previous;
    QElapsedTimer currentAge;

    ~TlsServerContextData()
    {
        current.wipe();
        previous.wipe();
    }

    void rotate()
    {
        previous = current;
        current.make();
        currentAge.start();
    }
    void rotateWhenDue()
    {
        if (!currentAge.isValid() || currentAge.elapsed() >= TlsServerContext::ticketKeyLifetimeMs)
            rotate();
    }
};

namespace {

bool setTicketMac(EVP_MAC_CTX *mac, unsigned char *key)
{
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key, 32),
                                 OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    return EVP_MAC_CTX_set_params(mac, params) == 1;
}

// OpenSSL's ticket callback: seals new tickets with the current key; opens tickets of the
// current key (1) and of the previous one (2: take it, issue a new ticket); others are not
// known (0: a full handshake).
int ticketKeyCallback(SSL *ssl, unsigned char *name, unsigned char *iv, EVP_CIPHER_CTX *cipher, EVP_MAC_CTX *mac,
                      int encrypt)
{
    auto *data = static_cast<TlsServerContextData *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!data)
        return -1;
    data->rotateWhenDue();
    if (encrypt) {
        TicketKey &key = data->current;
        if (!key.valid || RAND_bytes(iv, EVP_MAX_IV_LENGTH) != 1)
            return -1;
        memcpy(name, key.name, sizeof key.name);
        if (EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.aes, iv) != 1 || !setTicketMac(mac, key.hmac))
            return -1;
        return 1;
    }
    for (TicketKey *key : {&data->current, &data->previous}) {
        if (!key->valid || memcmp(name, key->name, sizeof key->name) != 0)
            continue;
        if (EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key->aes, iv) != 1 || !setTicketMac(mac, key->hmac))
            return -1;
        return key == &data->current ? 1 : 2;
    }
    return 0;
}

} // namespace

TlsServerContext::TlsServerContext() : d(std::make_unique<TlsServerContextData>()) { }

TlsServerContext::~TlsServerContext() = default;

void TlsServerContext::rotateTicketKeys()
{
    d->rotate();
}

std::shared_ptr<TlsServerContext> TlsServerContext::create(const QSslConfiguration &configuration, QString &error)
{
    ERR_clear_error();
    // Every refusal also empties the error queue.
    const auto fail = [&error](const QString &what) {
        const QString details = takeOpenSslErrors();
        error = details.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, details);
        return std::shared_ptr<TlsServerContext>();
    };

    const QList<QSslCertificate> chain = configuration.localCertificateChain();
    if (chain.isEmpty() || chain.first().isNull())
        return fail(QStringLiteral("The TLS configuration has no certificate"));
    if (configuration.privateKey().isNull())
        return fail(QStringLiteral("The TLS configuration has no private key"));

    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx)
        return fail(QStringLiteral("OpenSSL could not make a TLS context"));

    const std::unique_ptr<X509, X509Free> certificate = toX509(chain.first());
    if (!certificate || SSL_CTX_use_certificate(ctx.get(), certificate.get()) != 1)
        return fail(QStringLiteral("OpenSSL refused the server certificate"));
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const std::unique_ptr<X509, X509Free> issuer = toX509(chain.at(i));
        if (!issuer || SSL_CTX_add1_chain_cert(ctx.get(), issuer.get()) != 1)
            return fail(QStringLiteral("OpenSSL refused certificate %1 of the chain").arg(i + 1));
    }
    const std::unique_ptr<EVP_PKEY, PkeyFree> key = toPkey(configuration.privateKey());
    if (!key || SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
        return fail(QStringLiteral("OpenSSL refused the private key"));
    if (SSL_CTX_check_private_key(ctx.get()) != 1)
        return fail(QStringLiteral("The private key does not match the certificate"));

    if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1
        || SSL_CTX_set_cipher_list(ctx.get(), tls12Ciphers) != 1)
        return fail(QStringLiteral("OpenSSL refused the TLS protocol settings"));
    // No renegotiation: a client could make the server redo its most expensive step at will.
    // A peer that drops the connection without close_notify has simply closed it.
    SSL_CTX_set_options(ctx.get(), SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION
                                       | SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_clear_options(ctx.get(), SSL_OP_NO_TICKET);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    // A connection holds record buffers only while a record is in them: a thousand idle or
    // stalled connections would otherwise hold two each.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_RELEASE_BUFFERS);
    // Resumption by session id (TLS 1.2) from this cache, by ticket with the context's own
    // ticket keys; both live as long as the listener's context.
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_SERVER);
    if (SSL_CTX_set_session_id_context(ctx.get(), sessionIdContext, sizeof sessionIdContext - 1) != 1)
        return fail(QStringLiteral("OpenSSL refused the session settings"));

    std::shared_ptr<TlsServerContext> context(new TlsServerContext);
    // The tickets' keys are ours, so they can be replaced while the server runs.
    if (!context->d->current.make())
        return fail(QStringLiteral("OpenSSL could not make a session ticket key"));
    context->d->currentAge.start();
    SSL_CTX_set_app_data(ctx.get(), context->d.get());
    if (SSL_CTX_set_tlsext_ticket_key_evp_cb(ctx.get(), ticketKeyCallback) != 1)
        return fail(QStringLiteral("OpenSSL refused the session ticket settings"));
    context->d->ctx = std::move(ctx);
    ERR_clear_error();
    error.clear();
    return context;
}

struct TlsChannelData
{
    std::shared_ptr<TlsServerContext> context;
    std::unique_ptr<SSL, SslFree> ssl;
    BIO *incoming = nullptr; // owned by ssl
    BIO *outgoing = nullptr; // owned by ssl
    QByteArray pendingPlain; // sent before the handshake finished
    bool failed = false;
    bool handshakeDone = false;
    bool peerClosed = false;
    bool shutdownWanted = false;
    bool shutdownSent = false;
    QString error;

    // Marks the channel failed with OpenSSL's reason, or the given text when it has none.
    bool fail(const QString &what)
    {
        const QString details = takeOpenSslErrors();
        failed = true;
        pendingPlain.clear();
        error = details.isEmpty() ? what : details;
        return false;
    }

    bool writePlain(QByteArrayView plain)
    {
        for (qsizetype done = 0; done < plain.size();) {
            const qsizetype n = std::min(writeChunkBytes, plain.size() - done);
            size_t written = 0;
            if (SSL_write_ex(ssl.get(), plain.data() + done, size_t(n), &written) != 1)
                return fail(QStringLiteral("TLS write failed (error %1)").arg(SSL_get_error(ssl.get(), 0)));
            done += qsizetype(written);
        }
        return true;
    }

    void sendShutdown()
    {
        if (shutdownSent || failed)
            return;
        shutdownSent = true;
        SSL_shutdown(ssl.get()); // 0: ours is out, the peer's not yet read; nothing to wait for
        ERR_clear_error();
    }

    // Runs the handshake and reads what the buffered bytes complete.
    bool pump(QByteArray &plain)
    {
        for (;;) {
            char buffer[readChunkBytes];
            size_t got = 0;
            const int result = SSL_read_ex(ssl.get(), buffer, sizeof buffer, &got);
            // Asked before anything else touches the connection: a write resets what the
            // read left for SSL_get_error.
            const int reason = result == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl.get(), result);
            if (reason == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                // Ignored by the context's options already; kept in case OpenSSL reports it anyway.
                ERR_clear_error();
                peerClosed = true;
                return true;
            }
            if (reason != SSL_ERROR_NONE && reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_ZERO_RETURN)
                return fail(QStringLiteral("TLS read failed (error %1)").arg(reason));
            if (!handshakeDone && SSL_is_init_finished(ssl.get())) {
                handshakeDone = true;
                const QByteArray queued = std::exchange(pendingPlain, QByteArray());
                if (!writePlain(queued))
                    return false;
                if (shutdownWanted)
                    sendShutdown();
            }
            if (reason == SSL_ERROR_NONE) {
                plain.append(buffer, qsizetype(got));
                continue;
            }
            if (reason == SSL_ERROR_ZERO_RETURN)
                peerClosed = true;
            return true;
        }
    }
};

TlsChannel::TlsChannel(std::shared_ptr<TlsServerContext> context) : d(std::make_unique<TlsChannelData>())
{
    ERR_clear_error();
    d->context = std::move(context);
    if (d->context && d->context->d->ctx)
        d->ssl.reset(SSL_new(d->context->d->ctx.get()));
    if (d->ssl) {
        d->incoming = BIO_new(BIO_s_mem());
        d->outgoing = BIO_new(BIO_s_mem());
    }
    if (!d->ssl || !d->incoming || !d->outgoing) {
        BIO_free(d->incoming);
        BIO_free(d->outgoing);
        d->incoming = d->outgoing = nullptr;
        d->ssl.reset();
        d->fail(QStringLiteral("OpenSSL could not make a TLS connection"));
        return;
    }
    // An empty read buffer means "more to come", never end of file.
    BIO_set_mem_eof_return(d->incoming, -1);
    SSL_set_bio(d->ssl.get(), d->incoming, d->outgoing);
    SSL_set_accept_state(d->ssl.get());
}

TlsChannel::~TlsChannel()
{
    d->ssl.reset();
    ERR_clear_error();
}

bool TlsChannel::receive(QByteArrayView cipher, QByteArray &plain)
{
    ERR_clear_error();
    if (d->failed) {
        d->error = QStringLiteral("The TLS connection has already failed");
        return false;
    }
    d->error.clear();
    qsizetype done = 0;
    do {
        const qsizetype n = std::min(feedChunkBytes, cipher.size() - done);
        if (n > 0 && BIO_write(d->incoming, cipher.data() + done, int(n)) != int(n))
            return d->fail(QStringLiteral("Out of memory for TLS input"));
        done += n;
        if (!d->pump(plain))
            return false;
        // Nothing may follow the peer's close_notify; whatever does is dropped unread.
        if (d->peerClosed)
            break;
    } while (done < cipher.size());
    return true;
}

bool TlsChannel::send(QByteArrayView plain)
{
    ERR_clear_error();
    if (d->failed) {
        d->error = QStringLiteral("The TLS connection has already failed");
        return false;
    }
    d->error.clear();
    if (d->shutdownWanted) {
        d->error = QStringLiteral("The TLS connection is shut down");
        return false;
    }
    if (!d->handshakeDone) {
        d->pendingPlain.append(plain.data(), plain.size());
        return true;
    }
    return d->writePlain(plain);
}

void TlsChannel::shutdown()
{
    ERR_clear_error();
    if (d->failed)
        return;
    d->shutdownWanted = true;
    // During the handshake OpenSSL cannot close yet: the close_notify follows the data
    // queued for after it.
    if (d->handshakeDone)
        d->sendShutdown();
}

QByteArray TlsChannel::takeOutgoing()
{
    if (!d->outgoing)
        return QByteArray();
    QByteArray out;
    while (const size_t pending = BIO_ctrl_pending(d->outgoing)) {
        const int n = int(std::min<size_t>(pending, 1 << 30));
        const qsizetype start = out.size();
        out.resize(start + n);
        const int got = BIO_read(d->outgoing, out.data() + start, n);
        out.resize(start + std::max(got, 0));
        if (got <= 0)
            break;
    }
    ERR_clear_error();
    return out;
}

bool TlsChannel::handshakeDone() const
{
    return d->handshakeDone;
}

bool TlsChannel::peerClosed() const
{
    return d->peerClosed;
}

bool TlsChannel::sessionReused() const
{
    return d->handshakeDone && SSL_session_reused(d->ssl.get()) == 1;
}

QString TlsChannel::errorText() const
{
    return d->error;
}

QString TlsChannel::protocol() const
{
    return d->handshakeDone ? QString::fromLatin1(SSL_get_version(d->ssl.get())) : QString();
}

QString TlsChannel::cipher() const
{
    return d->handshakeDone ? QString::fromLatin1(SSL_get_cipher_name(d->ssl.get())) : QString();
}
