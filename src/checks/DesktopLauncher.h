// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts desktop programs for the checks' "open settings" buttons: the
// program is looked up on PATH and started detached, without a shell.
// Tests pass their own functions.
struct DesktopLauncher {
    // The full path of a program on PATH, or empty.
    std::function<QString(const QString& program)> findExecutable;
    // Starts a program detached; false when it could not be started.
    std::function<bool(const QString& path, const QStringList& arguments)> startDetached;
    // The current desktops, from XDG_CURRENT_DESKTOP (e.g. "KDE", "GNOME").
    QStringList desktops;

    // QStandardPaths::findExecutable, QProcess::startDetached and this
    // session's XDG_CURRENT_DESKTOP.
    static DesktopLauncher system();
};
