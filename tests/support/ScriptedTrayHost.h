// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TrayHost.h"

// A tray host the test brings and takes away.
class ScriptedTrayHost : public TrayHost {
public:
    explicit ScriptedTrayHost(bool present = false)
        : m_present(present)
    {
    }

    bool present() const override { return m_present; }

    void set(bool present)
    {
        m_present = present;
        Q_EMIT changed();
    }

private:
    bool m_present;
};
