// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <optional>

// The per-user single-instance lock: an exclusive flock on hub.lock, which
// also records the running copy's pid and program path.
class InstanceLock {
public:
    // The running copy as the lock file describes it.
    struct Holder {
        int pid = 0;
        QString appPath;
        // A command of the command line acting on its own, which lets go as it ends.
        bool command = false;
        bool operator==(const Holder&) const = default;
    };
    enum class Role { hub, command };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock afterwards, or when the lock file
    // could not be opened at all (the copy then runs unprotected); false when
    // another process holds it.
    bool acquire(const QString& appPath, int pid, Role role = Role::hub);

    // Lets another process take the lock; harmless when not held.
    void release();

    // The running copy recorded in the lock file, if the file reads as one.
    std::optional<Holder> holder() const;

    // Reads lock-file text: "<pid>\n<appPath>\n", then "command\n" for a command.
    static std::optional<Holder> parseHolder(const QByteArray& text);

    QString path() const { return m_path; }
    bool isHeld() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};
