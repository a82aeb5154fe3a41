// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ConfigStore;

// Starting the Hub when the user logs in, through the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/pelorin-hub.desktop, which runs this program
// with "--login". Called on the main thread; the calls are synchronous.
class LaunchAtLogin {
public:
    // Writes (enabled) or removes (disabled) the autostart entry for the
    // running executable. Returns whether it was done; a missing entry counts
    // as removed. A failure is logged as "[LaunchAtLogin] failed to register:
    // <reason>" or "... unregister: ...".
    static bool set(bool enabled);
    // The same, with `program` as the executable the entry starts.
    static bool set(bool enabled, const QString& program);

    // The callers' rule: set(enabled), and only when that was done store
    // `enabled` as the configuration's launchAtLogin and save it. Returns
    // what set() returned.
    static bool apply(ConfigStore& config, bool enabled);

    // At start: when `enabled` (the configuration's launchAtLogin) and the
    // autostart entry starts another program than `program` (the Hub was
    // moved or installed elsewhere), writes the entry again for `program`.
    // A missing entry stays missing: the user removed it in the desktop's
    // settings. Returns whether the entry was rewritten.
    static bool followProgram(bool enabled, const QString& program);

    // $XDG_CONFIG_HOME/autostart/pelorin-hub.desktop.
    static QString entryPath();

    // The entry's text for `program`, or an empty text when the path holds a
    // control character that a desktop entry cannot carry.
    static QByteArray entry(const QString& program);

    // The value of the entry's Exec key that runs `arguments`: each argument
    // quoted where the Desktop Entry rules ask for it, "%" doubled, and the
    // value escaped as a desktop entry string.
    static QString execValue(const QStringList& arguments);
};
