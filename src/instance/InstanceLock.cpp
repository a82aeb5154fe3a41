// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "InstanceLock.h"

#include "HubLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

// Letting release() close the descriptor allows the next copy to take the lock as soon as this
// object goes away.
InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // Resetting to -1 makes a second release() do nothing, as well as the destructor after an
        // explicit release.
        m_fd = -1;
    }
}

bool InstanceLock::acquire(const QString& appPath, int pid, Role role)
{
    if (m_fd >= 0)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());

    const QByteArray nativePath = QFile::encodeName(m_path);
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock.
    const int fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        qCWarning(hubLog).noquote().nospace()
            << "[Hub] couldn't open the lock file " << m_path << ": errno " << error;
        return true;
    }
    // LOCK_NB makes a lock held by another process fail at once instead of waiting; the descriptor
    // is closed so that it does not stay open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray text = QByteArray::number(pid) + '\n' + appPath.toUtf8() + '\n'
        + (role == Role::command ? "command\n" : "");
    // The record is rewritten only once the lock is held, and truncating first drops a longer
    // record left by an earlier holder; a failed truncate or write still keeps the lock.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    }
    m_fd = fd;
    return true;
}

std::optional<InstanceLock::Holder> InstanceLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseHolder(file.readAll());
}

std::optional<InstanceLock::Holder> InstanceLock::parseHolder(const QByteArray& text)
{
    // Example: "4321", newline, "/opt/hub", newline splits into "4321", "/opt/hub" and an empty
    // last piece, so command stays false; a text with no newline is a single piece and is
    // rejected.
    const QList<QByteArray> pieces = text.split('\n');
    if (pieces.size() < 2)
        return std::nullopt;

    // A decimal 32-bit integer with an optional sign and nothing else.
    const QByteArray& first = pieces[0];
    qsizetype at = (first.startsWith('+') || first.startsWith('-')) ? 1 : 0;
    if (at == first.size())
        return std::nullopt;
    for (qsizetype i = at; i < first.size(); ++i) {
        if (first[i] < '0' || first[i] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = first.toLongLong(&ok);
    // toLongLong fails beyond 64 bits; anything above INT_MAX, zero, or a negative value such as
    // "-5" is rejected, so a parsed pid is always a positive int.
    if (!ok || value > INT_MAX || value <= 0)
        return std::nullopt;

    const QString appPath = QString::fromUtf8(pieces[1]);
    if (appPath.isEmpty())
        return std::nullopt;
    return Holder{int(value), appPath, pieces.size() > 2 && pieces[2] == "command"};
}
