/*
 * Builds a small certificate tree with the openssl command line tool: a root CA, an intermediate
 * CA signed by it, and server certificates signed by the intermediate that are valid, expired,
 * close to expiry or not yet valid. The first call of testCerts() reuses the set in the build
 * tree's cache or makes a new one under a lock file. File names and passphrases come from one
 * function and the files from another, so a cached set can be described without running openssl. A
 * failed step comes back as text in the error field of TestCerts.
 */
#include "support/testcerts.h"

#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace testsupport {

namespace {

// Runs openssl steps in one folder and remembers the first failure. Later steps then do nothing,
// so a caller can write a long sequence and look at error once at the end.
class CertMaker
{
public:
    explicit CertMaker(const QString &folder) : dir(folder) { }

    // openssl runs inside dir and takes bare names, but files opened by the test program itself
    // need the full path.
    QString path(const QString &name) const { return QDir(dir).absoluteFilePath(name); }

    bool run(const QStringList &args)
    {
        if (!error.isEmpty())
            return false;
        const ProcessResult result = runProgram(QStringLiteral("openssl"), args, dir);
        if (!result.finished || result.exitCode != 0) {
            error = QStringLiteral("openssl %1 failed: %2")
                        .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(result.err));
            return false;
        }
        return true;
    }

    void write(const QString &name, const QByteArray &content) { writeFile(path(name), content); }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        // A missing file reads as empty, so callers joining files must know beforehand that they
        // were made.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A key and a signing request for a server certificate.
    bool request(const QString &base, const QString &cn, bool ec)
    {
        // With base "rsa" this leaves rsa.key and rsa.csr. The -nodes option keeps the key
        // unencrypted, so openssl does not ask for a passphrase.
        QStringList args{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey")};
        if (ec)
            args << QStringLiteral("ec") << QStringLiteral("-pkeyopt")
                 << QStringLiteral("ec_paramgen_curve:prime256v1");
        else
            args << QStringLiteral("rsa:2048");
        args << QStringLiteral("-nodes") << QStringLiteral("-keyout") << base + QStringLiteral(".key")
             << QStringLiteral("-out") << base + QStringLiteral(".csr") << QStringLiteral("-subj")
             << QStringLiteral("/CN=") + cn;
        return run(args);
    }

    // Signs base.csr with the intermediate CA for the given number of days.
    bool signServer(const QString &base, int days)
    {
        // The extensions come from server.ext, not from the request. The result is base.pem, which
        // replaces an earlier one of that name.
        return run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    base + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("intermediate.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("intermediate.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), base + QStringLiteral(".pem"), QStringLiteral("-days"),
                    QString::number(days), QStringLiteral("-sha256"), QStringLiteral("-extfile"),
                    QStringLiteral("server.ext")});
    }

    // Signs with fixed validity dates ("YYYYMMDDHHMMSSZ"), which x509 -days cannot give.
    bool signServerDated(const QString &base, const QString &start, const QString &end)
    {
        // The ca command keeps records, so index.txt, serial and the issued folder named in ca.cnf
        // must exist first. The -batch option stops its questions, and -notext leaves only the PEM
        // block in the output, ready to be joined into a chain.
        return run({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), QStringLiteral("ca.cnf"),
                    QStringLiteral("-cert"), QStringLiteral("intermediate.pem"), QStringLiteral("-keyfile"),
                    QStringLiteral("intermediate.key"), QStringLiteral("-in"), base + QStringLiteral(".csr"),
                    QStringLiteral("-out"), base + QStringLiteral(".pem"), QStringLiteral("-startdate"), start,
                    QStringLiteral("-enddate"), end, QStringLiteral("-extfile"), QStringLiteral("server.ext"),
                    QStringLiteral("-notext")});
    }

    QString dir;
    // Empty as long as every run() so far has succeeded.
    QString error;
};

// The passphrases and the file names in folder.
TestCerts describeTestCerts(const QString &folder)
{
    // Only names are filled in and nothing on disk is looked at, yet ok is set to true; call it
    // for a finished set, or just for the names as makeTestCerts() does.
    TestCerts certs;
    certs.folder = folder;
    // The two escaped bytes are the UTF-8 form of one letter outside ASCII, so this needs
    // fromUtf8().
    certs.keyPassphrase = QString::fromUtf8("key pass \xc3\xa4");
    certs.pkcs12Passphrase = QStringLiteral("p12-pass");
    const CertMaker m(folder);
    certs.rootCa = m.path(QStringLiteral("root.pem"));
    certs.intermediateCa = m.path(QStringLiteral("intermediate.pem"));
    certs.rsaCert = m.path(QStringLiteral("rsa.pem"));
    certs.rsaKey = m.path(QStringLiteral("rsa.key"));
    certs.rsaKeyEncrypted = m.path(QStringLiteral("rsa-encrypted.key"));
    certs.rsaChain = m.path(QStringLiteral("rsa-chain.pem"));
    certs.rsaChainIntermediateFirst = m.path(QStringLiteral("rsa-chain-intermediate-first.pem"));
    certs.ecCert = m.path(QStringLiteral("ec.pem"));
    certs.ecKey = m.path(QStringLiteral("ec.key"));
    certs.ecChain = m.path(QStringLiteral("ec-chain.pem"));
    certs.pkcs12 = m.path(QStringLiteral("server.p12"));
    certs.expiredCert = m.path(QStringLiteral("expired.pem"));
    certs.expiredChain = m.path(QStringLiteral("expired-chain.pem"));
    certs.soonCert = m.path(QStringLiteral("soon.pem"));
    certs.futureCert = m.path(QStringLiteral("future.pem"));
    certs.expiringKey = m.path(QStringLiteral("expiring.key"));
    certs.ok = true;
    return certs;
}

// Makes every file into folder; the error text when one step failed.
QString makeTestCerts(const QString &folder)
{
    TestCerts certs = describeTestCerts(folder);
    CertMaker m(folder);

    // Without CA:TRUE and keyCertSign, clients would reject a chain that runs through the
    // intermediate.
    m.write(QStringLiteral("ca.ext"), "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    m.write(QStringLiteral("server.ext"),
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n");
    m.write(QStringLiteral("index.txt"), "");
    m.write(QStringLiteral("serial"), "1000\n");
    QDir(folder).mkpath(QStringLiteral("issued"));
    // The expired and the future certificate share one subject; unique_subject = no lets the ca
    // command issue the second while the first is still in its index.
    m.write(QStringLiteral("ca.cnf"), "[ca]\ndefault_ca = CA_default\n"
                                      "[CA_default]\ndir = .\ndatabase = index.txt\nnew_certs_dir = issued\n"
                                      "serial = serial\ndefault_md = sha256\npolicy = policy_any\n"
                                      "unique_subject = no\ncopy_extensions = none\n"
                                      "[policy_any]\ncommonName = supplied\n");

    m.run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
           QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("root.key"), QStringLiteral("-out"),
           QStringLiteral("root.pem"), QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
           QStringLiteral("/CN=Vellart Test Root CA"), QStringLiteral("-addext"),
           QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
           QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    // The intermediate starts as a plain request like a server's; signing it with ca.ext in the
    // next step is what makes it a CA.
    m.request(QStringLiteral("intermediate"), QStringLiteral("Vellart Test Intermediate CA"), false);
    m.run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("intermediate.csr"),
           QStringLiteral("-CA"), QStringLiteral("root.pem"), QStringLiteral("-CAkey"), QStringLiteral("root.key"),
           QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("intermediate.pem"),
           QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-sha256"), QStringLiteral("-extfile"),
           QStringLiteral("ca.ext")});

    m.request(QStringLiteral("rsa"), QStringLiteral("Vellart Test Server RSA"), false);
    m.signServer(QStringLiteral("rsa"), 825);
    // An encrypted copy of the same key; rsa.key stays as it is, and the PKCS#12 step below still
    // reads it.
    m.run({QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("rsa.key"), QStringLiteral("-out"),
           QStringLiteral("rsa-encrypted.key"), QStringLiteral("-aes256"), QStringLiteral("-passout"),
           QStringLiteral("pass:") + certs.keyPassphrase});
    m.request(QStringLiteral("ec"), QStringLiteral("Vellart Test Server EC"), true);
    m.signServer(QStringLiteral("ec"), 825);
    m.run({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), QStringLiteral("rsa.key"),
           QStringLiteral("-in"), QStringLiteral("rsa.pem"), QStringLiteral("-certfile"),
           QStringLiteral("intermediate.pem"), QStringLiteral("-out"), QStringLiteral("server.p12"),
           QStringLiteral("-passout"), QStringLiteral("pass:") + certs.pkcs12Passphrase});

    // One key and one request serve three certificates, so expiring.key fits them all. Each
    // signing writes expiring.pem, which must be renamed before the next one overwrites it.
    m.request(QStringLiteral("expiring"), QStringLiteral("Vellart Test Server Dated"), false);
    // A window of one month in 2020, long past.
    m.signServerDated(QStringLiteral("expiring"), QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z"));
    if (m.error.isEmpty())
        QFile::rename(m.path(QStringLiteral("expiring.pem")), m.path(QStringLiteral("expired.pem")));
    m.signServer(QStringLiteral("expiring"), 10);
    if (m.error.isEmpty())
        QFile::rename(m.path(QStringLiteral("expiring.pem")), m.path(QStringLiteral("soon.pem")));
    // The period starts a year from now and lasts a year: a set made on 5 March 2030 at 10:00 UTC
    // gets 20310305100000Z to 20320305100000Z. The time must be UTC, because the Z is only a
    // quoted letter in the format.
    const QDateTime nextYear = QDateTime::currentDateTimeUtc().addYears(1);
    m.signServerDated(QStringLiteral("expiring"), nextYear.toString(QStringLiteral("yyyyMMddHHmmss'Z'")),
                      nextYear.addYears(1).toString(QStringLiteral("yyyyMMddHHmmss'Z'")));
    if (m.error.isEmpty())
        QFile::rename(m.path(QStringLiteral("expiring.pem")), m.path(QStringLiteral("future.pem")));

    // Stops before the chains are joined, since read() would turn a missing certificate into an
    // empty piece without an error.
    if (!m.error.isEmpty())
        return m.error;
    // TLS expects the server's own certificate first, then its issuer. The root is left out, as
    // clients hold it themselves.
    m.write(QStringLiteral("rsa-chain.pem"),
            m.read(QStringLiteral("rsa.pem")) + m.read(QStringLiteral("intermediate.pem")));
    // The same two certificates in the reverse order, with the issuer ahead of the server
    // certificate.
    m.write(QStringLiteral("rsa-chain-intermediate-first.pem"),
            m.read(QStringLiteral("intermediate.pem")) + m.read(QStringLiteral("rsa.pem")));
    m.write(QStringLiteral("expired-chain.pem"),
            m.read(QStringLiteral("expired.pem")) + m.read(QStringLiteral("intermediate.pem")));
    m.write(QStringLiteral("ec-chain.pem"),
            m.read(QStringLiteral("ec.pem")) + m.read(QStringLiteral("intermediate.pem")));
    return m.error;
}

// Certificates made by an earlier test program of this build tree are used again while they
// are younger than a day: "soon" then still has more than nine days and "future" is still
// in the future. A lock file keeps test programs started together from making them at once.
TestCerts cachedTestCerts()
{
    const QString root = QStringLiteral(VELLART_TEST_CACHE_DIR "/certs");
    if (!QDir().mkpath(root)) {
        TestCerts failed;
        failed.error = QStringLiteral("cannot make %1").arg(root);
        return failed;
    }
    const QString folder = root + QStringLiteral("/set");
    const QString madeMark = folder + QStringLiteral("/made");
    // Age is taken from the file's modification time, not from the text in it: a mark 23 hours old
    // gives 82800 seconds, under the limit of 86400.
    auto fresh = [&madeMark] {
        const QFileInfo made(madeMark);
        return made.exists() && made.lastModified().secsTo(QDateTime::currentDateTime()) < 24 * 3600;
    };
    // The mark is written after every file of the set, so a set with a fresh mark is read
    // without the lock.
    if (fresh())
        return describeTestCerts(folder);
    // The lock lies beside the set folder, not in it, because that folder is deleted below. It is
    // held until the function returns, so it also covers the writing of the mark.
    QLockFile lock(root + QStringLiteral("/lock"));
    if (!takeSharedLock(lock)) {
        TestCerts failed;
        failed.error = QStringLiteral("cannot lock %1").arg(root);
        return failed;
    }
    // Another test program may have finished the set while this one waited for the lock.
    if (fresh())
        return describeTestCerts(folder);

    // Clears an old or half-made set together with its mark and the records of the ca command, so
    // every step starts from an empty folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString error = makeTestCerts(folder);
    // No mark is written on failure, so the next test program makes the set again.
    if (!error.isEmpty()) {
        TestCerts failed;
        failed.error = error;
        return failed;
    }
    writeFile(madeMark, QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8());
    return describeTestCerts(folder);
}

} // namespace

QList<QSslCertificate> TestCerts::rootCertificates() const
{
    return QSslCertificate::fromPath(rootCa);
}

QSslCertificate TestCerts::certificate(const QString &path) const
{
    return QSslCertificate::fromPath(path).value(0);
}

const TestCerts &testCerts()
{
    // Made once per test program, on the first call. A failure is kept as well, so later calls
    // return the same error without another try.
    static const TestCerts certs = cachedTestCerts();
    return certs;
}

} // namespace testsupport
