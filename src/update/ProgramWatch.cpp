// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProgramWatch.h"

#include "HubLog.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

namespace {

std::optional<struct stat> fileStatus(const QString& path)
{
    // A failing stat (missing file, no access) gives nothing, which callers take as an absent or
    // unknown file.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

} // namespace

ProgramWatch::ProgramWatch(QString programPath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(programPath))
{
    if (const auto status = fileStatus(m_path)) {
        m_device = status->st_dev;
        m_inode = status->st_ino;
        m_known = true;
    }
    // Without a starting device and inode nothing is watched, so replaced() is never emitted.
    if (!m_known) {
        qCWarning(hubLog).noquote() << "[Hub] can't watch the program file " + m_path;
        return;
    }
    m_watcher.addPath(m_path);
    // The folder is watched as well because a file renamed over the program ends the watch on the
    // old file; the folder's change then still reaches look().
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ProgramWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ProgramWatch::look);
}

void ProgramWatch::look()
{
    if (m_replaced)
        return;
    const auto status = fileStatus(m_path);
    // Gone for now (removed before the new file is moved in): the folder's
    // next change tells.
    if (!status || !S_ISREG(status->st_mode))
        return;
    if (status->st_dev == m_device && status->st_ino == m_inode) {
        // The same file written in place: keep watching it.
        if (!m_watcher.files().contains(m_path))
            m_watcher.addPath(m_path);
        return;
    }
    m_replaced = true;
    // After the single replaced() every watch is dropped, and m_replaced makes look() ignore
    // events still queued.
    m_watcher.removePaths(m_watcher.files() + m_watcher.directories());
    qCInfo(hubLog).noquote() << "[Hub] the program file was replaced: " + m_path;
    Q_EMIT replaced();
}
