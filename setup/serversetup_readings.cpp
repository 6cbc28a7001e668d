/*
 * Turns what lies on disk (settings, backup folders, log, certificate) into sentences and JSON for
 * display. The ServerSetup methods find paths and values in the settings and hand them to free
 * functions, which parse and choose the words from their arguments. Reads that fail give an empty
 * value, such as an empty string or an invalid time, instead of stopping the caller. The
 * certificate path ends in setupInfo, which takes the PEM from certificatePem and makes a
 * fingerprint of it.
 */
#include "setup/serversetup.h"

#include "shared/databasedriver.h"
#include "shared/setupcode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSysInfo>

// What the window says about the backups, the last start and the certificate, read from the
// server's own files without asking the running server anything.

namespace {

// The name goes on with a stamp of eight date digits, a dash and six time digits, 8 + 1 + 6 = 15
// characters, which newestBackupTime cuts out by position.
const QString BackupPrefix = QStringLiteral("VellartBackup-");

QString noBackupOrNewest(const QDateTime &newest)
{
    if (!newest.isValid())
        return QStringLiteral("There is no backup yet.");
    return QStringLiteral("The newest backup is from %1.")
        .arg(newest.toLocalTime().toString(QStringLiteral("d MMMM yyyy")));
}

QString unreadableCertificate(const QString &path)
{
    return QStringLiteral("The server's certificate (%1) cannot be read.").arg(QDir::toNativeSeparators(path));
}

} // namespace

QDateTime newestBackupTime(const QString &folder)
{
    // QDir takes an empty path for the working directory, so without this check an unset folder
    // would report backups from there.
    if (folder.isEmpty())
        return QDateTime();
    QDateTime newest;
    const QStringList names =
        QDir(folder).entryList({BackupPrefix + QStringLiteral("*.sqlite")}, QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        // Read as UTC directly: a local reading would lose the hour a clock change skips.
        const QString stamp = name.mid(BackupPrefix.size(), 15);
        const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
        const QTime clock = QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss"));
        // The size test comes first and keeps at(8) within the string. VellartBackup-old.sqlite
        // passes the name filter, but its stamp is the 10 characters old.sqlite, so it is skipped.
        if (stamp.size() != 15 || stamp.at(8) != QLatin1Char('-') || !date.isValid() || !clock.isValid())
            continue;
        const QDateTime time(date, clock, Qt::UTC);
        if (!newest.isValid() || time > newest)
            newest = time;
    }
    return newest;
}

QString ServerSetup::databaseSettingsPath() const
{
    return resolvePath(
        serverValue(QStringLiteral("Database"), QStringLiteral("ConfigFile"), QStringLiteral("VellartDB.ini"))
            .trimmed());
}

// A settings file that does not load gives the same empty string as a missing key. The file is
// loaded anew on each call.
QString ServerSetup::databaseValue(const QString &key) const
{
    IniDocument database;
    QString error;
    if (!database.load(databaseSettingsPath(), error))
        return QString();
    // The server reads this file with its settings reader too.
    return database.value(QStringLiteral("Database"), key, QString(), IniDocument::Reader::Settings).trimmed();
}

// Looks in two places, the configured folder and a backups folder beside the SQLite file, and
// keeps the later time. ownFolder stays empty for another driver, for a missing name and for names
// such as :memory:, which have no file.
ServerSetup::BackupInfo ServerSetup::backupInfo() const
{
    BackupInfo info;
    info.folder = resolvePath(serverValue(QStringLiteral("Backup"), QStringLiteral("Folder")).trimmed());
    const QString name = databaseValue(QStringLiteral("DatabaseName"));
    if (databaseDriver().compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0 && !name.isEmpty()
        && !name.startsWith(QLatin1Char(':'))) {
        // A relative name counts from the folder of the database settings file, not from the
        // working directory: with /data/VellartDB.ini, the name db/stock.sqlite gives
        // /data/db/stock.sqlite and own backups in /data/db/backups.
        const QString file = QDir::cleanPath(QFileInfo(databaseSettingsPath()).absoluteDir().absoluteFilePath(name));
        info.ownFolder = QDir::cleanPath(QFileInfo(file).absoluteDir().absoluteFilePath(QStringLiteral("backups")));
    }
    const QDateTime configured = newestBackupTime(info.folder);
    const QDateTime own = newestBackupTime(info.ownFolder);
    info.newest = configured;
    if (own.isValid() && (!configured.isValid() || own > configured))
        info.newest = own;
    return info;
}

QString ServerSetup::databaseDriver() const
{
    const QString word = databaseValue(QStringLiteral("Driver"));
    return word.isEmpty() ? QString() : DriverNameFromWord(word);
}

// An empty driver counts as yes: settings that cannot be read or name no driver are no ground for
// saying that the database is of another kind.
bool ServerSetup::backsUpItsDatabase() const
{
    const QString driver = databaseDriver();
    return driver.isEmpty() || driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0;
}

QString noBackupsText(const QString &driver)
{
    return QStringLiteral("This server's database (%1) is not a file the server can copy, so it makes no backups of "
                          "it: back it up with the database's own tools.")
        .arg(driver);
}

// Reports the first trouble that applies, or gives an empty string for none. usable is the
// caller's finding about the drive. A folder that is there but holds no backup yet gives no text.
QString backupStatusText(const ServerSetup::BackupInfo &info, bool usable, const QDateTime &nowUtc)
{
    const QString newestLine = noBackupOrNewest(info.newest);
    const QString folder = QDir::toNativeSeparators(info.folder);
    // Tested before isDir, which looks from this process and could find a folder on a drive that
    // the server does not have.
    if (!info.folder.isEmpty() && !usable)
        return QStringLiteral("Backups are set to go to %1, but the server cannot use that drive: Windows connects a "
                              "drive letter like %2 for you, not for the server. %3")
            .arg(folder, info.folder.left(2).toUpper(), newestLine);
    if (!info.folder.isEmpty() && !QFileInfo(info.folder).isDir())
        return QStringLiteral("Backups are set to go to %1, and that folder is not there. %2").arg(folder, newestLine);
    // Calendar days in UTC are counted, whatever the hour: a backup from 7 days before passes, one
    // from 8 days before is reported.
    if (info.newest.isValid() && info.newest.toUTC().date().daysTo(nowUtc.toUTC().date()) > 7)
        return QStringLiteral("%1 That is more than a week ago: Database Backups in the desktop app says why.")
            .arg(newestLine);
    return QString();
}

// The yes or no form of the first two cases in backupStatusText, so a change to one belongs in the
// other too.
bool backupFolderUnusable(const QString &folder, bool usable)
{
    if (folder.isEmpty())
        return false;
    if (!usable)
        return true;
    return !QFileInfo(folder).isDir();
}

QString ServerSetup::logFilePath() const
{
    return resolvePath(serverValue(QStringLiteral("Server"), QStringLiteral("LogFile")));
}

// Reads at most the last limit bytes: with 1000 bytes and a limit of 300 it starts at 700. The cut
// may fall inside a line or a UTF-8 character, so the first line can be incomplete.
QString readLogTail(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    if (size > limit)
        file.seek(size - limit);
    return QString::fromUtf8(file.read(limit));
}

QString ServerSetup::lastStartFailure() const
{
    const QString path = logFilePath();
    if (path.isEmpty())
        return QString();
    return findLastStartFailure(readLogTail(path));
}

// Goes through the log from top to bottom, and a later line overrides an earlier one. A starting
// line clears the result, so a failure counts only if no newer start follows it: start, failure,
// start gives an empty string.
QString findLastStartFailure(const QString &logText)
{
    const QString marker = QStringLiteral("start-up failed: ");
    QString result;
    const QStringList lines = logText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("VellartServer ")) && line.contains(QLatin1String(" starting (")))
            result.clear();
        const int at = line.indexOf(marker);
        if (at >= 0)
            result = line.mid(at + marker.size()).trimmed();
    }
    return result;
}

QString startFailureText(const QString &failure)
{
    if (failure.isEmpty())
        return QString();
    const QString prefix = QStringLiteral("cannot listen on ");
    if (failure.startsWith(prefix)
        && failure.contains(QLatin1String("address is not available"), Qt::CaseInsensitive)) {
        // The second word holds the address. From "https HOST:8443: reason", value(1) gives
        // HOST:8443:, the loop takes the end colon off, and the cut at the last colon leaves HOST.
        // With fewer than two words the address is empty.
        const QStringList words = failure.mid(prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString address = words.value(1);
        while (address.endsWith(QLatin1Char(':')))
            address.chop(1);
        const int port = address.lastIndexOf(QLatin1Char(':'));
        if (port >= 0)
            address.truncate(port);
        return QStringLiteral("It did not start the last time: this PC did not have the address %1, which the server "
                              "is set to use - the network was not ready yet, or the PC has another address now. "
                              "Press Start the Server. If it does not start, choose the address again under Advanced.")
            .arg(address);
    }
    return QStringLiteral("It did not start the last time. Its log says: %1").arg(failure);
}

// Gives the certificate without its key, or empty bytes with the reason in error. A Pkcs12 file
// that is named but cannot be read ends the search; the Certificate setting is not tried in its
// place.
QByteArray ServerSetup::certificatePem(QString &error) const
{
    if (!parseSettingsBool(serverValue(QStringLiteral("Https"), QStringLiteral("Enabled")), true)) {
        error = QStringLiteral("The server's encrypted connections (HTTPS) are switched off, so the apps on other "
                               "devices cannot connect.");
        return QByteArray();
    }
    const QString pkcs12 = resolvePath(serverValue(QStringLiteral("Https"), QStringLiteral("Pkcs12")));
    if (!pkcs12.isEmpty()) {
        QFile file(pkcs12);
        QSslKey key;
        QSslCertificate certificate;
        const QByteArray passphrase = serverValue(QStringLiteral("Https"), QStringLiteral("Pkcs12Passphrase")).toUtf8();
        if (file.open(QIODevice::ReadOnly)
            && QSslCertificate::importPkcs12(&file, &key, &certificate, nullptr, passphrase) && !certificate.isNull())
            return certificate.toPem();
        error = unreadableCertificate(pkcs12);
        return QByteArray();
    }
    const QString path = resolvePath(serverValue(QStringLiteral("Https"), QStringLiteral("Certificate")));
    if (path.isEmpty()) {
        error = QStringLiteral("The server's settings name no certificate.");
        return QByteArray();
    }
    // FixedString takes the path literally; read as a pattern, brackets or an asterisk in a folder
    // name would match something else.
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty()) {
        error = unreadableCertificate(path);
        return QByteArray();
    }
    return certificates.first().toPem();
}

QJsonObject ServerSetup::setupInfo() const
{
    QString certificateError;
    const QByteArray pem = certificatePem(certificateError);
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    // Hashed over the DER bytes, the form a TLS client receives, so line breaks or text round the
    // PEM block do not change it.
    const QString fingerprint = certificates.isEmpty() ? QString() : sha256Hex(certificates.first().toDer());
    const HttpsSettings https = httpsSettings();
    // No code for an address the server cannot listen on: the apps would look for it in vain.
    const QString addressError = addressProblem();
    if (!addressError.isEmpty())
        return QJsonObject{{QStringLiteral("codes"), QJsonArray()},
                           {QStringLiteral("fingerprint"), fingerprint},
                           {QStringLiteral("reason"), addressError}};
    QJsonObject info =
        setupCodeInfo(serviceName(), QSysInfo::machineHostName(), fingerprint.isEmpty() ? QString() : https.address,
                      https.port, fingerprint, usableAddresses());
    // insert replaces any reason already in the object, so the certificate's own error is the one
    // shown.
    if (fingerprint.isEmpty() && !certificateError.isEmpty())
        info.insert(QStringLiteral("reason"), certificateError);
    return info;
}
