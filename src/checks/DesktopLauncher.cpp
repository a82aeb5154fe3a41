// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DesktopLauncher.h"

#include <QProcess>
#include <QStandardPaths>

DesktopLauncher DesktopLauncher::system()
{
    // Each member wraps the real call, so tests can put fakes in its place; "ubuntu:GNOME" gives
    // two desktops, and an unset variable gives none.
    return {
        .findExecutable = [](const QString& program) { return QStandardPaths::findExecutable(program); },
        .startDetached = [](const QString& path, const QStringList& arguments) {
            // Runs the program directly, with no shell, so arguments are never split or expanded.
            return QProcess::startDetached(path, arguments);
        },
        .desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts),
    };
}
