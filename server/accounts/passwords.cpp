#include "server/accounts/passwords.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

const QString AlgorithmWord = QStringLiteral("pbkdf2-sha256");

// Runs over every byte whatever the inputs hold, so the time taken says nothing about
// where a guessed key differs from the stored one.
bool sameKey(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != PasswordKeyBytes || b.size() != PasswordKeyBytes)
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < PasswordKeyBytes; ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    if (iterations < 1)
        return QByteArray();
    QByteArray key(PasswordKeyBytes, '\0');
    // libcrypto keys the HMAC once and only resets it between rounds; a loop over Qt's
    // HMAC class re-keys every round and is several times slower on the login path.
    const int ok =
        PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), PasswordKeyBytes, reinterpret_cast<unsigned char *>(key.data()));
    if (ok != 1)
        return QByteArray();
    return key;
}

QString hashPassword(const QString &password, int iterations)
{
    quint32 words[PasswordSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char *>(words), sizeof(words));
    const QByteArray key = pbkdf2HmacSha256(password.toUtf8(), salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(AlgorithmWord, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(key.toBase64()));
}

bool verifyPassword(const QString &password, const QString &storedHash)
{
    const QStringList pieces = storedHash.split(QLatin1Char('$'), Qt::KeepEmptyParts);
    if (pieces.size() != 4 || pieces.at(0) != AlgorithmWord)
        return false;
    bool ok = false;
    const qlonglong iterations = pieces.at(1).toLongLong(&ok, 10);
    if (!ok || iterations < 1 || iterations > PasswordMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(pieces.at(2).toLatin1());
    const QByteArray storedKey = QByteArray::fromBase64(pieces.at(3).toLatin1());
    if (salt.isEmpty() || storedKey.size() != PasswordKeyBytes)
        return false;
    const QByteArray key = pbkdf2HmacSha256(password.toUtf8(), salt, static_cast<int>(iterations));
    return sameKey(key, storedKey);
}
