// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// What ufw's two world-readable files say: whether it is enabled
// (/etc/ufw/ufw.conf, ENABLED) and what it does with incoming connections
// that no rule matches (/etc/default/ufw, DEFAULT_INPUT_POLICY). Its rules
// themselves are readable only by root.
struct UfwSettings {
    enum class Enabled {
        absent,     // no ufw.conf: ufw is not installed
        unreadable, // ufw.conf is there but says nothing usable
        no,
        yes,
    };

    Enabled enabled = Enabled::absent;
    // "ACCEPT", "DROP", "REJECT" as written, upper case; empty when unknown.
    QString inputPolicy;

    // Reads the two files; any thread (small files, read at once).
    static UfwSettings read(const QString& confPath, const QString& defaultsPath);

    friend bool operator==(const UfwSettings&, const UfwSettings&) = default;
};
