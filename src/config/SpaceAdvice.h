// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <functional>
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

// The file-system questions of the drive rule; tests replace them.
struct DriveProbe {
    // Something (a file or a folder) is at the path.
    std::function<bool(const QString&)> exists;
    // The folder lists nothing; a folder that cannot be listed is not empty.
    std::function<bool(const QString&)> isEmpty;
    // The folder is the root of a mounted file system.
    std::function<bool(const QString&)> isMountPoint;

    static DriveProbe system();
};

// Whether the drive that `path` (normalised) names by its place is there.
// Only /media/<user>/<drive>, /run/media/<user>/<drive> and /mnt/<drive> name
// a drive (removableDrive()); every other path is on a drive that is there.
// A drive is there when a file system is mounted at its folder or at a
// folder above it up to /media, /run/media or /mnt (a data disk mounted at
// /mnt, a drive mounted straight at /media/<drive>), or when its folder is a
// plain folder that holds something. It is missing when its folder is
// missing, or is empty: what an unplugged drive leaves behind.
bool driveIsThere(const QString& path, const DriveProbe& probe);

// The advice for `path`: unavailable when the drive it names is not there
// (driveIsThere()) or when its drive cannot be queried; otherwise the free
// room of the nearest existing folder, with a recommendation under 100 GB.
Result check(const QString& path, const DriveProbe& probe = DriveProbe::system());

// The folder of the removable drive that `path` (normalised) names by its
// place alone: "/media/ana/Disk" for "/media/ana/Disk/Photos".
std::optional<QString> removableDrive(const QString& path);

// `folder` is the root of a mounted file system.
bool isMountPoint(const QString& folder);

// Bytes in decimal units: "1.5 TB", "2 TB", "250 GB", "12.3 GB", "500 MB".
QString formatSize(qint64 bytes);

} // namespace SpaceAdvice

Q_DECLARE_METATYPE(SpaceAdvice::Result)
