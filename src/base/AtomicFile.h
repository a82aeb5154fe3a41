// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The Hub's one way to write its files. A reader sees either the old file or
// the complete new one, never a part: the bytes go to a temporary file in the
// same folder, which is synced and then moved into place. The temporary file
// is created with `mode` (exactly, whatever the umask) before its first byte,
// so a file that holds a key is never readable by others, not even briefly.
// Nothing here throws; failures come back as a Result with a readable error.
class AtomicFile {
public:
    enum class Status {
        written,
        exists, // writeNew only: a file of that name is already there
        failed,
    };

    struct Result {
        Status status = Status::failed;
        QString error; // empty when written

        bool ok() const { return status == Status::written; }
    };

    // Replaces the file at `path` (creating its folder with parents). When
    // `path` is a symbolic link, the link's final target is replaced and the
    // link stays. On failure the old file is left as it was.
    static Result write(const QString& path, const QByteArray& bytes, mode_t mode);

    // Like write, but never replaces anything: when an entry named `path`
    // exists (a file, a folder, a link), nothing is written and the status is
    // `exists`. For files that must be created once, such as key files.
    static Result writeNew(const QString& path, const QByteArray& bytes, mode_t mode);

    // Removes the temporary files that writes of `path` (of its link's final
    // target, as write() does) left behind when the process died mid-write:
    // regular files named ".<name>.<hex>.tmp" beside it, last modified more
    // than staleAfter ago, so that a write under way in another process is
    // left alone. Failures are ignored: the files are only clutter.
    static void removeStale(const QString& path);
    static constexpr int staleAfterSeconds = 60;

    // Fault hook: the function that writes file contents, with the contract
    // of POSIX write(2). Tests install one that fails or writes short; nullptr
    // restores ::write. Not for use while writes run on other threads.
    using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
    static void setWriteFunction(WriteFunction function);
};
