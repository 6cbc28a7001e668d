/*
 * Reads QR codes back from pictures with the external zbarimg program, for tests that compare a
 * symbol's bytes exactly; an image is first saved to a temporary folder and then read as a file.
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// What zbarimg reads of the QR code in a picture: exactly the symbol's bytes, or why not.
inline bool zbarAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

inline bool readQrCodeFile(const QString &path, QByteArray &bytes, QString &error)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("--nodbus"), QStringLiteral("-Sbinary"), path});
    // A program that cannot be started fails the wait, so the exit code is looked at only after a
    // normal end.
    if (!zbar.waitForFinished(60000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) {
        error = QString::fromLocal8Bit(zbar.readAllStandardError());
        return false;
    }
    bytes = zbar.readAllStandardOutput();
    return true;
}

inline bool readQrCode(const QImage &image, QByteArray &bytes, QString &error)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("code.png"));
    if (!image.save(path)) {
        error = QStringLiteral("cannot save ") + path;
        return false;
    }
    return readQrCodeFile(path, bytes, error);
}
