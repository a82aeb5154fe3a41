// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>

// Whether the desktop has a host that shows tray icons now. Hosts come and
// go while the Hub runs: a panel started after the Hub (as at login), one
// restarted, or closed. Tests pass their own.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool present() const = 0;
    // Whether the desktop has answered the first question about its hosts;
    // until then present() is false. The first answer fires changed().
    virtual bool answered() const { return true; }

Q_SIGNALS:
    // A host came or went (one of several, perhaps); present() tells
    // whether any is left.
    void changed();
};
