// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hook set by setWriteFunction; null means writeAll calls ::write. It is atomic so that a
// store and a load on different threads are not a data race.
std::atomic<AtomicFile::WriteFunction> writeFunction{nullptr};

QString withReason(const QString& what, int error)
{
    // `error` is an errno value, so messages read like "cannot replace /d/f: " followed by the
    // system's text for that number.
    return what + QStringLiteral(": ") + qt_error_string(error);
}

AtomicFile::Result failed(const QString& error)
{
    return {AtomicFile::Status::failed, error};
}

QString folderOf(const QString& path)
{
    // Only the last slash counts: "/etc/x" gives "/etc", "/x" gives "/", "x" gives ".", and "a/b/"
    // gives "a/b".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Follows symbolic links at `path` until it names something that is not a
// link (or nothing yet), so that writing replaces the link's target.
std::optional<QString> finalPath(QString path, QString* error)
{
    // A cycle of links stops after 40 hops with ELOOP. The loop also ends when lstat fails, for
    // example for a name not created yet, and then returns the path reached so far.
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(native.constData(), buffer, sizeof buffer);
        // readlink adds no terminator, and a result that fills the whole buffer may be cut short,
        // so that case is reported as ENAMETOOLONG.
        if (length < 0 || length == ssize_t(sizeof buffer)) {
            *error = withReason(QStringLiteral("cannot read the link ") + path,
                                length < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        const QString target = QFile::decodeName(QByteArray(buffer, int(length)));
        // A relative target is resolved against the folder of the link itself: link "/d/l"
        // pointing to "sub/f" gives "/d/sub/f". No ".." is collapsed here.
        path = target.startsWith(QLatin1Char('/')) ? target
                                                   : folderOf(path) + QLatin1Char('/') + target;
    }
    *error = withReason(QStringLiteral("cannot follow the link ") + path, ELOOP);
    return std::nullopt;
}

// Writes every byte, going on after short writes and interruptions. Returns
// 0 or the error number.
int writeAll(int fd, const QByteArray& bytes)
{
    // Loaded once per call, so one write uses a single function from start to end.
    const AtomicFile::WriteFunction custom = writeFunction.load();
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = custom ? custom(fd, data, left) : ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write of zero bytes while bytes are still left would loop forever, so it is reported
        // as ENOSPC.
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= size_t(written);
    }
    return 0;
}

void syncFolder(const QString& folder)
{
    // Makes the rename durable. Some file systems refuse fsync on a folder;
    // the new file is in place either way, so the answer is not a failure.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped just as silently as a refused fsync.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct Temporary {
    // Already in native encoding, ready for open, rename and unlink.
    QByteArray path; // empty on failure
    QString error;
};

// Creates a file beside `target` with `mode`, fills it with `bytes` and syncs
// it. On failure nothing is left behind.
Temporary writeTemporary(const QString& target, const QByteArray& bytes, mode_t mode)
{
    const QString folder = folderOf(target);
    // mkpath also creates the parents and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("cannot create the folder ") + folder};

    // Target "/d/key" gives prefix "/d/.key" and names like "/d/.key.1a2b.tmp". A 32-bit random
    // number in hex has 1 to 8 digits, the shape removeStale matches.
    const QString prefix = folder + QStringLiteral("/.") + target.mid(folder.size() + 1);
    // O_EXCL makes a taken name fail with EEXIST instead of opening another process's file. After
    // 16 taken names in a row, EEXIST is reported.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray path = QFile::encodeName(
            prefix + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {{}, withReason(QStringLiteral("cannot create a file in ") + folder, errno)};

        // The file is still empty: setting its mode now only undoes the umask.
        int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
        if (error == 0)
            error = writeAll(fd, bytes);
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        // A close error counts only when nothing failed before; EINTR on close is not treated as a
        // failure.
        if (::close(fd) != 0 && errno != EINTR && error == 0)
            error = errno;
        if (error == 0)
            return {path, {}};
        ::unlink(path.constData());
        return {{}, withReason(QStringLiteral("cannot write ") + target, error)};
    }
    return {{}, withReason(QStringLiteral("cannot create a file in ") + folder, EEXIST)};
}

} // namespace

// The steps run in order: resolve links, write and sync a temporary in the target's folder, then
// rename it over the target. Within one folder, rename swaps the name in one step, so readers
// never see a partial file.
AtomicFile::Result AtomicFile::write(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QString error;
    const std::optional<QString> target = finalPath(path, &error);
    if (!target)
        return failed(error);

    const Temporary temporary = writeTemporary(*target, bytes, mode);
    if (temporary.path.isEmpty())
        return failed(temporary.error);

    if (::rename(temporary.path.constData(), QFile::encodeName(*target).constData()) != 0) {
        // Saved before unlink, which may change errno.
        const int reason = errno;
        ::unlink(temporary.path.constData());
        return failed(withReason(QStringLiteral("cannot replace ") + *target, reason));
    }
    syncFolder(folderOf(*target));
    return {Status::written, {}};
}

// `path` is not resolved through links. Any entry there, even a dangling link, makes the
// no-replace rename or the link fail with EEXIST.
AtomicFile::Result AtomicFile::writeNew(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const Temporary temporary = writeTemporary(path, bytes, mode);
    if (temporary.path.isEmpty())
        return failed(temporary.error);

    const QByteArray native = QFile::encodeName(path);
    int result = ::renameat2(AT_FDCWD, temporary.path.constData(), AT_FDCWD, native.constData(),
                             RENAME_NOREPLACE);
    // After a successful rename the temporary name is gone; after a successful link both names
    // remain, so the temporary must still be unlinked.
    bool linked = false;
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without no-replace renames: a hard link also refuses
        // to replace an existing name.
        result = ::link(temporary.path.constData(), native.constData());
        linked = true;
    }
    // Taken right after rename or link, before unlink can overwrite it; it is only read when
    // `result` is nonzero.
    const int reason = errno;
    if (result != 0 || linked)
        ::unlink(temporary.path.constData());
    // An existing entry gives the `exists` status rather than `failed`, so callers can tell the
    // two apart.
    if (result != 0 && reason == EEXIST)
        return {Status::exists, path + QStringLiteral(" exists")};
    if (result != 0)
        return failed(withReason(QStringLiteral("cannot create ") + path, reason));
    syncFolder(folderOf(path));
    return {Status::written, {}};
}

void AtomicFile::removeStale(const QString& path)
{
    QString error;
    // Resolved the same way as in write(), so the temporaries beside the real target are the ones
    // found.
    const std::optional<QString> target = finalPath(path, &error);
    if (!target)
        return;
    const QString folder = folderOf(*target);
    // The names writeTemporary() gives.
    const QRegularExpression ours(QLatin1String("^\\.") + QRegularExpression::escape(target->mid(folder.size() + 1))
                                  + QLatin1String("\\.[0-9a-f]{1,8}\\.tmp$"));
    // Files changed within the last staleAfterSeconds are kept, since another process may still be
    // writing them.
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-staleAfterSeconds);
    // NoSymLinks means a link that happens to carry a temporary's name is neither followed nor
    // removed.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (ours.match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() < staleBefore)
            QFile::remove(entry.filePath());
    }
}

void AtomicFile::setWriteFunction(WriteFunction function)
{
    // Takes effect for writes whose writeAll loads the hook after this store.
    writeFunction.store(function);
}
