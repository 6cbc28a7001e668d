#include "support/storedpasswords.h"

#include "server/accounts/passwords.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace testsupport {

QString storedPasswordHash(const QString &password)
{
    const QString folder = QStringLiteral(VELLART_TEST_CACHE_DIR "/passwords");
    QDir().mkpath(folder);
    // The strength is part of the name, so a changed count makes new hashes.
    const QString file = folder
                         + QStringLiteral("/%1-%2")
                               .arg(PasswordIterations)
                               .arg(QString::fromLatin1(
                                   QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex()));
    const QString prefix = QStringLiteral("pbkdf2-sha256$%1$").arg(PasswordIterations);
    auto readKept = [&file, &prefix] {
        QFile kept(file);
        if (!kept.open(QIODevice::ReadOnly))
            return QString();
        const QString stored = QString::fromLatin1(kept.readAll()).trimmed();
        return stored.startsWith(prefix) ? stored : QString();
    };
    // A kept hash is written whole under another name and renamed into place, so it is read
    // without the lock; test programs started together hash each password once between them.
    QString stored = readKept();
    if (!stored.isEmpty())
        return stored;
    QLockFile lock(file + QStringLiteral(".lock"));
    const bool locked = takeSharedLock(lock);
    if (locked) {
        stored = readKept();
        if (!stored.isEmpty())
            return stored;
    }
    stored = hashPassword(password, PasswordIterations);
    if (locked) {
        const QString partial = file + QStringLiteral(".part");
        writeFile(partial, stored.toLatin1());
        QFile::remove(file);
        QFile::rename(partial, file);
    }
    return stored;
}

QString quickPasswordHash(const QString &password)
{
    return hashPassword(password, 1000);
}

} // namespace testsupport
