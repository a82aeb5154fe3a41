// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SpaceAdvice.h"

#include "FolderPaths.h"
#include "FolderRules.h"
#include "Loc.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// This is 100 GB in decimal bytes; any less makes check add the recommendation.
constexpr qint64 recommendedFree = 100'000'000'000;

// "12.0 GB" reads "12 GB".
QString dropZeroFraction(QString text)
{
    // Every ".0 " is replaced, so "2.0 TB" becomes "2 TB" and "12.5 GB" is left as it is.
    return text.replace(QStringLiteral(".0 "), QStringLiteral(" "));
}

std::optional<qint64> freeBytes(const QString& path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail counts the blocks an unprivileged user may use, and multiplying by the fragment
    // size gives bytes. For example, 1,000,000 blocks of 4096 bytes is 4.096e9, shown as "4.1 GB".
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace

namespace SpaceAdvice {

Result unavailable()
{
    return {false, false, Loc::t(QStringLiteral("That drive isn't available. Plug it in, or choose another folder."))};
}

DriveProbe DriveProbe::system()
{
    const FolderRules::Probe folders = FolderRules::Probe::system({});
    return {folders.exists, folders.isEmpty, &SpaceAdvice::isMountPoint};
}

bool driveIsThere(const QString& path, const DriveProbe& probe)
{
    // A path that names no removable drive by its place counts as present.
    const std::optional<QString> drive = removableDrive(path);
    if (!drive)
        return true;
    // The folder that holds the users' or the drives' folders.
    const QString root = drive->startsWith(QLatin1String("/mnt/")) ? QStringLiteral("/mnt")
        : drive->startsWith(QLatin1String("/run/")) ? QStringLiteral("/run/media")
                                                    : QStringLiteral("/media");
    // This walks upward from the drive's folder and stops once the folder is shorter than `root`.
    // For "/media/ana/Disk" it tries that folder, then "/media/ana", then "/media".
    for (QString folder = *drive; folder.size() >= root.size(); folder = FolderPaths::parentOf(folder)) {
        if (probe.isMountPoint(folder))
            return true;
    }
    // With no mount found, an unplugged drive's leftover empty or missing folder gives false.
    return probe.exists(*drive) && !probe.isEmpty(*drive);
}

std::optional<QString> removableDrive(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The number of components up to and including the drive's folder.
    qsizetype depth = 0;
    // `depth` counts components: media/user/drive is 3, run/media/user/drive is 4 and mnt/drive is
    // 2. "/media/ana" has only 2 components, so it names no drive.
    if (parts.value(0) == QLatin1String("media"))
        depth = 3;
    else if (parts.value(0) == QLatin1String("run") && parts.value(1) == QLatin1String("media"))
        depth = 4;
    else if (parts.value(0) == QLatin1String("mnt"))
        depth = 2;
    if (depth == 0 || parts.size() < depth)
        return std::nullopt;
    // "/run/media/ana/Disk/Photos" keeps its first 4 components and becomes "/run/media/ana/Disk".
    return QLatin1Char('/') + parts.first(depth).join(QLatin1Char('/'));
}

bool isMountPoint(const QString& folder)
{
    struct stat self {};
    struct stat parent {};
    // A missing path or a file that is not a folder is never a mount point.
    if (::stat(QFile::encodeName(folder).constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (::stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) != 0)
        return false;
    // Another device than its parent's, or its own parent (the root).
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

Result check(const QString& path, const DriveProbe& probe)
{
    // The drive is checked first, so a missing drive is not reported with the free room of the
    // file system under its leftover folder.
    QString current = FolderPaths::normalize(path);
    if (!driveIsThere(current, probe))
        return unavailable();

    // The chosen folder may not exist yet, so the walk goes up to the nearest folder that does. It
    // stops at "/" or at an empty path.
    while (!QFileInfo::exists(current) && current != QLatin1String("/") && !current.isEmpty())
        current = FolderPaths::parentOf(current);

    const std::optional<qint64> capacity = freeBytes(current);
    // A statvfs failure and a negative result are both treated as an unreachable drive.
    if (!capacity || *capacity < 0)
        return unavailable();

    const QString line = Loc::tf(QStringLiteral("{0} free on this drive."), formatSize(*capacity));
    // 250e9 bytes gives "250 GB free on this drive." alone, while 40e9 bytes adds the
    // recommendation.
    if (*capacity >= recommendedFree)
        return {true, false, line};
    return {true, true, Loc::tf(QStringLiteral("{0} We recommend a drive with more room."), line)};
}

QString formatSize(qint64 bytes)
{
    const double gigabytes = double(bytes) / 1e9;
    // 1.5e12 gives "1.5 TB", 2e12 gives "2.0 TB" and then "2 TB", 12.34e9 gives "12.3 GB", and 5e8
    // falls to "500 MB".
    if (gigabytes >= 1000)
        return dropZeroFraction(QString::asprintf("%.1f TB", gigabytes / 1000));
    if (gigabytes >= 100)
        return QString::asprintf("%.0f GB", gigabytes);
    if (gigabytes >= 1)
        return dropZeroFraction(QString::asprintf("%.1f GB", gigabytes));
    return QString::asprintf("%.0f MB", double(bytes) / 1e6);
}

} // namespace SpaceAdvice
