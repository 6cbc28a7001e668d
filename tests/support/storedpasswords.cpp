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
                               .arg(kPasswordIterations)
                               .arg(QString::fromLatin1(
                                   QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // Test programs started together hash each password once between them.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // only a lock whose program is gone is stale
    const bool locked = lock.lock();
    QFile kept(file);
    if (locked && kept.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromLatin1(kept.readAll()).trimmed();
        if (stored.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)))
            return stored;
        kept.close();
    }
    const QString stored = hashPassword(password, kPasswordIterations);
    if (locked)
        writeFile(file, stored.toLatin1());
    return stored;
}

} // namespace testsupport
