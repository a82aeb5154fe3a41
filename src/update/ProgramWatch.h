// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <sys/types.h>

// Notices when the program file at `programPath` is replaced on disk: a
// package upgrade renames a new file over the old one, so the path then
// names another file (another device or inode) than it did at start.
// Watches the file and its folder; replaced() is emitted once. Main thread.
class ProgramWatch : public QObject {
    Q_OBJECT
public:
    explicit ProgramWatch(QString programPath, QObject* parent = nullptr);

    const QString& programPath() const { return m_path; }
    bool wasReplaced() const { return m_replaced; }

Q_SIGNALS:
    // A different file now stands at the program's path.
    void replaced();

private:
    void look();

    QString m_path;
    QFileSystemWatcher m_watcher;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_known = false;
    bool m_replaced = false;
};
