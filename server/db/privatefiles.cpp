/*
 * Creates files and folders with owner-only modes set at creation, and tightens the mode of a file
 * that already exists.
 */
#include "server/db/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

bool CreatePrivateFile(const QString &path)
{
    // A file already there counts as success and keeps its mode; MakeFilePrivate is what changes
    // it.
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    // Made with 0600 from the start, so there is no moment in which others could open it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        return false;
    file.close();
    return true;
}

bool MakeFilePrivate(const QString &path)
{
    return QFile::setPermissions(path, OwnerOnly);
}

bool MakePrivateFolder(const QString &path)
{
    QString current = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs to the nearest existing folder. Prepending puts parents first: with only /a present,
    // /a/b/c gives /a/b, then /a/b/c.
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &made : missing) {
        // A failed mkdir is accepted if the folder exists by now.
        if (!QDir().mkdir(made, OwnerFolder) && !QFileInfo(made).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}
