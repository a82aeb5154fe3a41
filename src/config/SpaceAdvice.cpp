#include "SpaceAdvice.h"

#include "FolderPaths.h"
#include "Loc.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

constexpr qint64 recommendedFree = 100'000'000'000;

// "12.0 GB" reads "12 GB".
QString dropZeroFraction(QString text)
{
    return text.replace(QStringLiteral(".0 "), QStringLiteral(" "));
}

std::optional<qint64> freeBytes(const QString& path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// A drive is mounted at its folder, or (for a drive mounted straight at
// /media/<drive> by the system's table) at the user's folder above it.
bool driveIsMounted(const QString& drive)
{
    static const QStringList roots{QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    for (QString folder = drive; !roots.contains(folder) && folder.size() > 1; folder = FolderPaths::parentOf(folder)) {
        if (SpaceAdvice::isMountPoint(folder))
            return true;
    }
    return false;
}

} // namespace

namespace SpaceAdvice {

Result unavailable()
{
    return {false, false, Loc::t(QStringLiteral("That drive isn't available. Plug it in, or choose another folder."))};
}

std::optional<QString> removableDrive(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The number of components up to and including the drive's folder.
    qsizetype depth = 0;
    if (parts.value(0) == QLatin1String("media"))
        depth = 3;
    else if (parts.value(0) == QLatin1String("run") && parts.value(1) == QLatin1String("media"))
        depth = 4;
    else if (parts.value(0) == QLatin1String("mnt"))
        depth = 2;
    if (depth == 0 || parts.size() < depth)
        return std::nullopt;
    return QLatin1Char('/') + parts.first(depth).join(QLatin1Char('/'));
}

bool isMountPoint(const QString& folder)
{
    struct stat self {};
    struct stat parent {};
    if (::stat(QFile::encodeName(folder).constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (::stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) != 0)
        return false;
    // Another device than its parent's, or its own parent (the root).
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

Result check(const QString& path)
{
    QString current = FolderPaths::normalize(path);
    if (const std::optional<QString> drive = removableDrive(current); drive && !driveIsMounted(*drive))
        return unavailable();

    while (!QFileInfo::exists(current) && current != QLatin1String("/") && !current.isEmpty())
        current = FolderPaths::parentOf(current);

    const std::optional<qint64> capacity = freeBytes(current);
    if (!capacity || *capacity < 0)
        return unavailable();

    const QString line = Loc::tf(QStringLiteral("{0} free on this drive."), formatSize(*capacity));
    if (*capacity >= recommendedFree)
        return {true, false, line};
    return {true, true, Loc::tf(QStringLiteral("{0} We recommend a drive with more room."), line)};
}

QString formatSize(qint64 bytes)
{
    const double gigabytes = double(bytes) / 1e9;
    if (gigabytes >= 1000)
        return dropZeroFraction(QString::asprintf("%.1f TB", gigabytes / 1000));
    if (gigabytes >= 100)
        return QString::asprintf("%.0f GB", gigabytes);
    if (gigabytes >= 1)
        return dropZeroFraction(QString::asprintf("%.1f GB", gigabytes));
    return QString::asprintf("%.0f MB", double(bytes) / 1e6);
}

} // namespace SpaceAdvice
