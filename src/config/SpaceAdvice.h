#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the Hub says about the free room on a chosen folder's drive. The disk
// is queried: run check() in a background job.
namespace SpaceAdvice {

struct Result {
    bool usable = false;
    bool recommend = false; // suggest a bigger drive
    QString text;           // the advice line, translated

    friend bool operator==(const Result&, const Result&) = default;
};

// The answer for a drive that cannot be reached, translated now.
Result unavailable();

// The advice for `path`: unavailable when it lies on a removable drive that
// is not mounted (/media/<user>/<drive>, /run/media/<user>/<drive>,
// /mnt/<drive>; a drive mounted at /media/<drive> counts) or when its drive
// cannot be queried; otherwise the free room of the nearest existing folder,
// with a recommendation under 100 GB.
Result check(const QString& path);

// The mount folder of the removable drive that `path` (normalised) lies on,
// by its place alone: "/media/ana/Disk" for "/media/ana/Disk/Photos".
std::optional<QString> removableDrive(const QString& path);

// `folder` is the root of a mounted file system.
bool isMountPoint(const QString& folder);

// Bytes in decimal units: "1.5 TB", "2 TB", "250 GB", "12.3 GB", "500 MB".
QString formatSize(qint64 bytes);

} // namespace SpaceAdvice

Q_DECLARE_METATYPE(SpaceAdvice::Result)
