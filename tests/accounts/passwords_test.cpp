/*
 * Checks the PBKDF2-HMAC-SHA256 key derivation and the stored password text built on it. The
 * derivation is compared with published results and with a slow reference written out here, which
 * covers inputs the published ones lack. The remaining tests take stored texts of the form
 * algorithm$count$salt$key, made by hashPassword or by the local storedHash, alter one piece, and
 * ask verifyPassword whether the password still fits.
 */
#include "server/accounts/passwords.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Straight from the definition, without the crypto library, to check the fast path.
QByteArray referencePbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // The password is the HMAC key in every round; only the message changes.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // The first message is the salt followed by the block number 1 as four big-endian bytes. The
    // length is given because a plain C string would end at the first zero byte.
    mac.addData(salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    // Starts at 1 because the first round is already in out: a count of 3 makes two passes here.
    for (int i = 1; i < iterations; ++i) {
        // Clears the message but keeps the key, so the object can serve every round.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j)
            out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    // One SHA-256 block is already the 32 bytes wanted, so no second block number is needed.
    return out;
}

struct Vector
{
    QByteArray password;
    QByteArray salt;
    int iterations;
    const char *keyHex; // a prefix of the derived key where the published key is shorter
};

TEST(Pbkdf2, PublishedVectors)
{
    // The row with zero bytes inside gives explicit lengths, or its password would be cut to
    // "pass" and its salt to "sa".
    const Vector vectors[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
    };
    for (const auto &v : vectors) {
        const QByteArray key = pbkdf2HmacSha256(v.password, v.salt, v.iterations);
        // Fatal, since the comparison below takes a prefix and would be misleading on a key of
        // another length.
        ASSERT_EQ(key.size(), 32);
        const QByteArray expected = QByteArray::fromHex(v.keyHex);
        // Compares only as many bytes as were published: the row with 32 hex digits checks the
        // first 16 bytes of the 32.
        EXPECT_EQ(key.left(expected.size()).toHex(), expected.toHex()) << v.password.constData() << " " << v.iterations;
    }
}

TEST(Pbkdf2, AgreesWithDefinition)
{
    // The 100-byte password is longer than SHA-256's 64-byte block, so HMAC hashes it before using
    // it as the key.
    const Vector cases[] = {
        {QByteArray(), "salt", 3, ""},            // an empty key is allowed
        {"secret", QByteArray(1, '\xff'), 1, ""}, // one round is U1 itself
        {QByteArray(100, 'k'), "long key is hashed", 5, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pbkdf2HmacSha256(c.password, c.salt, c.iterations).toHex(),
                  referencePbkdf2(c.password, c.salt, c.iterations).toHex());
    // A count of zero gives an empty result instead of a key, which callers can tell from the
    // usual 32 bytes.
    EXPECT_TRUE(pbkdf2HmacSha256("x", "salt", 0).isEmpty());
}

// A stored hash in the same form, with a chosen count, salt and key.
QString storedHash(const QString &password, int iterations, const QByteArray &salt = "0123456789abcdef")
{
    // The first arg() puts in the count; the second, with two strings, fills the salt and key
    // places together.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(pbkdf2HmacSha256(password.toUtf8(), salt, iterations).toBase64()));
}

TEST(PasswordHash, StoredFormAndVerification)
{
    // The outer spaces, the capital and the umlaut are all part of the password, as the two
    // failing checks at the end confirm.
    const QString password = QStringLiteral("  Grün passwort ");
    const QString first = hashPassword(password, PasswordIterations);
    const QString second = hashPassword(password, PasswordIterations);
    // The same password gives two texts because each hash gets a salt of its own.
    EXPECT_NE(first, second);
    // 22 characters and two pad signs hold a 16-byte salt; 43 and one pad sign hold the 32-byte
    // key.
    const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$150000\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=$"));
    for (const QString &hash : {first, second}) {
        // 13 for the algorithm, 6 for the count, 24 for the salt, 44 for the key and 3 separators
        // make 90.
        EXPECT_EQ(hash.size(), 90);
        EXPECT_TRUE(form.match(hash).hasMatch()) << hash.toStdString();
        EXPECT_TRUE(verifyPassword(password, hash));
    }
    EXPECT_FALSE(verifyPassword(password.trimmed(), first));
    EXPECT_FALSE(verifyPassword(QStringLiteral("  grün passwort "), first));
}

TEST(PasswordHash, EveryChangedByteOfTheKeyFails)
{
    // A low count, because this test derives a key 34 times: once to store it, once for each of
    // the 32 key bytes and once for the salt.
    const QString hash = hashPassword(QStringLiteral("password1"), 1000);
    const QStringList pieces = hash.split(QLatin1Char('$'));
    const QByteArray key = QByteArray::fromBase64(pieces.at(3).toLatin1());
    // Flips a single bit in one byte at a time, so a comparison that stopped short of the last
    // byte would show up at that index.
    for (int i = 0; i < key.size(); ++i) {
        QByteArray changed = key;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        QStringList damaged = pieces;
        damaged[3] = QString::fromLatin1(changed.toBase64());
        EXPECT_FALSE(verifyPassword(QStringLiteral("password1"), damaged.join(QLatin1Char('$')))) << i;
    }
    // The key is left intact here; the check fails because another salt derives another key.
    QByteArray salt = QByteArray::fromBase64(pieces.at(2).toLatin1());
    salt[0] = static_cast<char>(salt[0] ^ 0x01);
    QStringList otherSalt = pieces;
    otherSalt[2] = QString::fromLatin1(salt.toBase64());
    EXPECT_FALSE(verifyPassword(QStringLiteral("password1"), otherSalt.join(QLatin1Char('$'))));
}

TEST(PasswordHash, StoredTextIsTakenApartStrictly)
{
    const QString pw = QStringLiteral("password1");
    // Ten rounds instead of the usual count: verification has to take the number from the text
    // itself.
    const QString good = storedHash(pw, 10);
    const QString key = good.section(QLatin1Char('$'), 3, 3);
    const QString salt = good.section(QLatin1Char('$'), 2, 2);
    struct Case
    {
        const char *label;
        QString hash;
        bool verifies;
    };
    // Most rows spoil one piece of a text that is otherwise good, so the label names the only
    // reason to refuse it. A trailing separator counts as a fifth, empty piece, and the
    // algorithm's name must match in case. The short key decodes to 31 bytes instead of 32. Stray
    // characters inside the Base64 are the exception: they are passed over and the key still fits.
    const Case cases[] = {
        {"own count", good, true},
        {"count of one", storedHash(pw, 1), true},
        {"stray characters skipped",
         QStringLiteral("pbkdf2-sha256$10$%1$%2").arg(salt, key.left(20) + QStringLiteral("\n*") + key.mid(20)), true},
        {"capital algorithm", QString(good).replace(QStringLiteral("pbkdf2-sha256"), QStringLiteral("PBKDF2-SHA256")),
         false},
        {"other algorithm", QString(good).replace(QStringLiteral("sha256"), QStringLiteral("sha512")), false},
        {"five pieces", good + QStringLiteral("$"), false},
        {"three pieces", good.section(QLatin1Char('$'), 0, 2), false},
        {"count zero", QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, key), false},
        {"count too high", QStringLiteral("pbkdf2-sha256$10000001$%1$%2").arg(salt, key), false},
        {"count not a number", QStringLiteral("pbkdf2-sha256$ten$%1$%2").arg(salt, key), false},
        {"empty salt", QStringLiteral("pbkdf2-sha256$10$$%1").arg(key), false},
        {"short key",
         QStringLiteral("pbkdf2-sha256$10$%1$%2").arg(salt, QString::fromLatin1(QByteArray(31, 'a').toBase64())),
         false},
        {"empty text", QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(verifyPassword(pw, c.hash), c.verifies) << c.label;
}

} // namespace
