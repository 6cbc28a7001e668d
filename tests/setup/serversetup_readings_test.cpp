/*
 * Checks what ServerSetup and its helper functions read from a server's files: where backups go
 * and how old the newest is, why the last start failed, and which certificate the apps will meet.
 * Most of these tests write a settings file into a temporary data folder, load a fresh ServerSetup
 * from it and compare the answers. The sentences for the user are tested apart from the files,
 * with the backup details, the current time or the log text passed in. Relative paths in the
 * settings start at the data folder.
 */
#include "setup/serversetup.h"

#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QDir>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Readings : public ::testing::Test
{
protected:
    // Puts the data folder one level below the temporary folder, so that a setting such as
    // ../elsewhere still ends inside it and is removed with it.
    void SetUp() override { data = dir.filePath(QStringLiteral("Server")); }
    // Each call overwrites the settings file and destroys the previous ServerSetup, so a reference
    // from an earlier call must not be used after the next one. A failed load is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    ServerSetup &setup(const QByteArray &ini)
    {
        testsupport::writeFile(data + QStringLiteral("/VellartServer.ini"), ini);
        current = std::make_unique<ServerSetup>(data, QString());
        QString error;
        EXPECT_TRUE(current->load(error)) << error.toStdString();
        return *current;
    }
    // The content is no database: these tests look at file names, not at what is in the files.
    void backup(const QString &folder, const QString &name)
    {
        testsupport::writeFile(folder + QLatin1Char('/') + name, "x");
    }

    QTemporaryDir dir;
    QString data;
    // Owns the object that setup() last returned. A test may use it directly, but only after a
    // call of setup().
    std::unique_ptr<ServerSetup> current;
};

TEST_F(Readings, NewestBackupByNameOnly)
{
    const QString folder = dir.filePath(QStringLiteral("b"));
    // A folder that does not exist and an empty folder name both give an invalid time, without an
    // error.
    EXPECT_FALSE(newestBackupTime(folder).isValid());
    EXPECT_FALSE(newestBackupTime(QString()).isValid());
    backup(folder, QStringLiteral("VellartBackup-20240301-101500.sqlite"));
    // A number after the time is accepted, so a second backup made in the same second still
    // counts.
    backup(folder, QStringLiteral("VellartBackup-20240302-090000-2.sqlite"));
    backup(folder, QStringLiteral("VellartBackup-20240302-090000.sqlite"));
    // Month 13 and day 40 make no date, so this file is passed over although its name sorts after
    // the real ones. The next three are traps as well: no time in the name, a .tmp ending, and a
    // folder with a perfect name.
    backup(folder, QStringLiteral("VellartBackup-20991340-000000.sqlite"));
    backup(folder, QStringLiteral("VellartBackup-latest.sqlite"));
    backup(folder, QStringLiteral("VellartBackup-20990101-000000.sqlite.tmp"));
    QDir().mkpath(folder + QStringLiteral("/VellartBackup-20990101-000000.sqlite"));
    const QDateTime newest = newestBackupTime(folder);
    EXPECT_EQ(newest, QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::UTC));
    // Two QDateTime values are equal when they mean the same moment, whatever their zone, so that
    // the time is given in UTC has to be checked separately.
    EXPECT_EQ(newest.timeSpec(), Qt::UTC);
}

TEST_F(Readings, OwnFolderBesideTheSqliteFile)
{
    // Only a SQLite file on disk has a folder of its own for backups. The driver name is matched
    // in either letter case, and DatabaseName is relative to the database settings file:
    // conf/db.ini with db/vellart.sqlite gives conf/db/backups. A database in memory, another
    // driver or an empty name gives none.
    const struct
    {
        const char *databaseIni;
        const char *ownFolder; // relative to the data folder; "" for none
    } cases[] = {
        {"[Database]\nDriver=qsqlite\nDatabaseName=db/vellart.sqlite\n", "db/backups"},
        {"[Database]\nDriver=QSQLITE\nDatabaseName=:memory:\n", ""},
        {"[Database]\nDriver=QPSQL\nDatabaseName=vellart\n", ""},
        {"[Database]\nDriver=QSQLITE\nDatabaseName=\n", ""},
    };
    for (const auto &c : cases) {
        testsupport::writeFile(data + QStringLiteral("/conf/db.ini"), c.databaseIni);
        // The blanks around the value are deliberate; the path must be found without them.
        ServerSetup &s = setup("[Database]\nConfigFile= conf/db.ini \n");
        const QString expected = *c.ownFolder
                                     ? QDir::cleanPath(data + QStringLiteral("/conf/") + QString::fromUtf8(c.ownFolder))
                                     : QString();
        EXPECT_EQ(s.backupInfo().ownFolder, expected) << c.databaseIni;
    }
    // No database settings file: no own folder, and no error.
    EXPECT_TRUE(setup("[Database]\nConfigFile=missing.ini\n").backupInfo().ownFolder.isEmpty());
}

TEST_F(Readings, NewestOfBothFolders)
{
    // The settings below name no ConfigFile, so this file is found by its default name in the data
    // folder.
    testsupport::writeFile(data + QStringLiteral("/VellartDB.ini"),
                           "[Database]\nDriver=QSQLITE\nDatabaseName=v.sqlite\n");
    backup(data + QStringLiteral("/backups"), QStringLiteral("VellartBackup-20240105-000000.sqlite"));
    backup(dir.filePath(QStringLiteral("elsewhere")), QStringLiteral("VellartBackup-20240104-000000.sqlite"));
    const auto info = setup("[Backup]\nFolder=../elsewhere\n").backupInfo();
    EXPECT_EQ(info.folder, dir.filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(info.ownFolder, data + QStringLiteral("/backups"));
    // The own folder holds the backup of 5 January and the chosen one that of 4 January. The later
    // wins, although it is not in the folder the settings name.
    EXPECT_EQ(info.newest, QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC));
}

TEST_F(Readings, BackupSentences)
{
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    const QString existing = dir.path();
    const QString missing = dir.filePath(QStringLiteral("gone"));
    // These two times are one minute apart, and both are about seven and a half days before now.
    // Only this one is reported as too old, so the age is counted in calendar days: 2 March is
    // eight days before 10 March, 3 March is seven.
    const QDateTime eightDays(QDate(2024, 3, 2), QTime(23, 59), Qt::UTC);
    const QDateTime sevenDays(QDate(2024, 3, 3), QTime(0, 0), Qt::UTC);
    // The sentence shows the local date, so the expected text is built with the same conversion
    // and holds in each time zone.
    const QString eightLine = QStringLiteral("The newest backup is from %1.")
                                  .arg(eightDays.toLocalTime().toString(QStringLiteral("d MMMM yyyy")));
    // With no folder and no backup there is nothing to say. In the last case the folder is absent
    // as well, but the drive the server cannot use is the better explanation and is the one given.
    const struct
    {
        ServerSetup::BackupInfo info;
        bool usable;
        QString text;
    } cases[] = {
        {{QString(), QString(), QDateTime()}, true, QString()},
        {{existing, QString(), sevenDays}, true, QString()},
        {{existing, QString(), eightDays},
         true,
         eightLine + QStringLiteral(" That is more than a week ago: Database Backups in the desktop app says why.")},
        {{missing, QString(), QDateTime()},
         true,
         QStringLiteral("Backups are set to go to %1, and that folder is not there. There is no backup yet.")
             .arg(missing)},
        {{QStringLiteral("z:/Backups"), QString(), QDateTime()},
         false,
         QStringLiteral("Backups are set to go to z:/Backups, but the server cannot use that drive: Windows connects a "
                        "drive letter like Z: for you, not for the server. There is no backup yet.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backupStatusText(c.info, c.usable, now), c.text) << c.info.folder.toStdString();

    // An empty folder means none is set, so it is not a problem even if the drive test says no. A
    // folder that is set fails for either reason: not usable by the server, or not there.
    EXPECT_FALSE(backupFolderUnusable(QString(), false));
    EXPECT_TRUE(backupFolderUnusable(existing, false));
    EXPECT_FALSE(backupFolderUnusable(existing, true));
    EXPECT_TRUE(backupFolderUnusable(missing, true));
}

TEST_F(Readings, LastStartFailureFromTheLogTail)
{
    // A line with the program name and "starting (" begins a new run and cancels failures before
    // it. Within a run the last failure counts, and its text begins after the first marker on the
    // line, so a second marker stays in it. In the last case the capital S of "Starting" keeps
    // that line from counting as a new run.
    const struct
    {
        const char *log;
        const char *failure;
    } cases[] = {
        {"", ""},
        {"VellartServer 0.2.4 Beta (built x) starting (https=1, pid 1)\n"
         "12:00 critical start-up failed:  cannot open the database \n",
         "cannot open the database"},
        {"start-up failed: old\nVellartServer 0.2.4 Beta (built x) starting (pid 2)\nall well\n", ""},
        {"VellartServer 1 starting (a)\nstart-up failed: first\nx start-up failed: second start-up failed: z",
         "second start-up failed: z"},
        {"vellartserver 1 starting (a)\nstart-up failed: kept\nVellartServer 1 Starting (b)\n", "kept"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findLastStartFailure(QString::fromUtf8(c.log)), QString::fromUtf8(c.failure)) << c.log;

    // Without a LogFile setting the log is not looked for.
    EXPECT_TRUE(setup("[Server]\nName=x\n").logFilePath().isEmpty());
    EXPECT_TRUE(current->lastStartFailure().isEmpty());
    ServerSetup &s = setup("[Server]\nLogFile=logs/server.log\n");
    EXPECT_EQ(s.logFilePath(), data + QStringLiteral("/logs/server.log"));
    // The setting names a log that has not been written yet; that is no failure.
    EXPECT_TRUE(s.lastStartFailure().isEmpty());

    // Only the last 262144 bytes are read: a failure before them is not seen, one in them is.
    const QByteArray start = "VellartServer 0.2.4 Beta (built x) starting (pid 3)\n";
    // After the failure line come 262144 letters and a line end, one byte more than is read, so
    // the whole failure line falls outside the part looked at.
    QByteArray log = start + "start-up failed: early\n" + QByteArray(262144, 'x') + "\n";
    testsupport::writeFile(s.logFilePath(), log);
    EXPECT_TRUE(s.lastStartFailure().isEmpty());
    // Here the start line is out of reach and the failure is within it. A failure must therefore
    // count even when no start line is seen before it.
    log = start + QByteArray(300000, 'y') + "\nstart-up failed: cannot listen on HTTPS 10.0.0.9:8443: gone\n";
    testsupport::writeFile(s.logFilePath(), log);
    EXPECT_EQ(s.lastStartFailure(), QStringLiteral("cannot listen on HTTPS 10.0.0.9:8443: gone"));
}

TEST_F(Readings, StartFailureSentences)
{
    const QString addressSentence = QStringLiteral(
        "It did not start the last time: this PC did not have the address %1, which the server is set to "
        "use - the network was not ready yet, or the PC has another address now. Press Start the "
        "Server. If it does not start, choose the address again under Advanced.");
    // The address lies between the protocol and the port, so for ::1:8443 the colons inside the
    // address must survive. The ending about the address is matched in any of the letter cases
    // shown, but the beginning is not: a capital C leads to the general sentence that quotes the
    // log, as does a different reason.
    const struct
    {
        const char *failure;
        QString text;
    } cases[] = {
        {"", QString()},
        {"cannot listen on HTTPS 192.168.1.5:8443: The address is not available", addressSentence.arg("192.168.1.5")},
        {"cannot listen on HTTPS ::1:8443: ADDRESS IS NOT AVAILABLE", addressSentence.arg("::1")},
        {"cannot listen on HTTP 10.0.0.2:8080:: address is not available", addressSentence.arg("10.0.0.2")},
        {"cannot listen on HTTPS 0.0.0.0:8443: The bound address is already in use",
         QStringLiteral("It did not start the last time. Its log says: cannot listen on HTTPS 0.0.0.0:8443: The bound "
                        "address is already in use")},
        {"Cannot listen on HTTPS 1.2.3.4:1: address is not available",
         QStringLiteral("It did not start the last time. Its log says: Cannot listen on HTTPS 1.2.3.4:1: address is "
                        "not available")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startFailureText(QString::fromUtf8(c.failure)), c.text) << c.failure;
}

TEST_F(Readings, CertificateAndSetupInfo)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    const QByteArray pem = certs.certificate(certs.rsaCert).toPem();
    QString error;

    // The certificate named here is readable, so the empty result comes from HTTPS being off, and
    // that reason is the one reported.
    ServerSetup &off = setup("[Https]\nEnabled=no\nCertificate=" + certs.rsaCert.toUtf8() + "\n");
    EXPECT_TRUE(off.certificatePem(error).isEmpty());
    const QString offText =
        QStringLiteral("The server's encrypted connections (HTTPS) are switched off, so the apps on "
                       "other devices cannot connect.");
    EXPECT_EQ(error, offText);
    EXPECT_EQ(off.setupInfo().value(QStringLiteral("reason")).toString(), offText);
    EXPECT_FALSE(off.setupInfo().value(QStringLiteral("available")).toBool());

    EXPECT_TRUE(setup("[Https]\n").certificatePem(error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("The server's settings name no certificate."));

    // From the chain file only the certificate that rsaCert holds is given back, as the comparison
    // with its PEM text shows.
    EXPECT_EQ(setup("[Https]\nCertificate=" + certs.rsaChain.toUtf8() + "\n").certificatePem(error), pem);

    // The bundle wins over the PEM file; a wrong pass phrase makes it unreadable.
    const QByteArray both = "[Https]\nCertificate=" + certs.rsaCert.toUtf8() + "\nPkcs12=" + certs.pkcs12.toUtf8();
    // A bundle that cannot be opened is an error; the readable PEM file beside it is not used in
    // its place, which would hide the wrong pass phrase.
    EXPECT_TRUE(setup(both + "\nPkcs12Passphrase=wrong\n").certificatePem(error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("The server's certificate (%1) cannot be read.").arg(certs.pkcs12));
    EXPECT_EQ(setup(both + "\nPkcs12Passphrase=\"" + certs.pkcs12Passphrase.toUtf8() + "\"\n").certificatePem(error),
              pem);

    // A path with a pattern character is taken literally.
    const QString odd = dir.filePath(QStringLiteral("cert[1].pem"));
    QFile::copy(certs.rsaCert, odd);
    // The copy lies in the temporary folder, but a relative name is looked up in the data folder,
    // so nothing is found until the next copy is made there.
    EXPECT_EQ(setup("[Https]\nCertificate=cert[1].pem\n").certificatePem(error).size(), 0);
    QFile::copy(certs.rsaCert, data + QStringLiteral("/cert[1].pem"));
    ServerSetup &withOdd =
        setup("[Server]\nName=Shop\n[Https]\nCertificate=cert[1].pem\nAddress=127.0.0.1\nPort=9443\n");
    EXPECT_EQ(withOdd.certificatePem(error), pem);
    const QJsonObject info = withOdd.setupInfo();
    EXPECT_EQ(info.value(QStringLiteral("name")).toString(), QStringLiteral("Shop"));
    // The fingerprint is the SHA-256 of the certificate's DER bytes in lower-case hex without
    // separators. Hashing the PEM text instead would give another value.
    EXPECT_EQ(
        info.value(QStringLiteral("fingerprint")).toString(),
        QString::fromLatin1(
            QCryptographicHash::hash(certs.certificate(certs.rsaCert).toDer(), QCryptographicHash::Sha256).toHex()));

    EXPECT_TRUE(setup("[Https]\nCertificate=nothing.pem\n").certificatePem(error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("The server's certificate (%1) cannot be read.")
                         .arg(data + QStringLiteral("/nothing.pem")));
    // The reason in the setup information is the same sentence, with the full path, so both ways
    // of asking agree.
    EXPECT_EQ(current->setupInfo().value(QStringLiteral("reason")).toString(), error);
}

} // namespace
