// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Updates.h"

// An update control whose state a test sets: the real one needs the
// system's package manager, which this machine does not have. It counts
// what the interface asks of it.
class ScriptedUpdates : public Updates {
public:
    using Updates::Updates;

    bool canCheck() const override { return m_canCheck; }
    void setCanCheck(bool on)
    {
        m_canCheck = on;
        Q_EMIT canCheckChanged();
    }
    Progress progress() const override { return m_progress; }
    void setProgress(const Progress& progress)
    {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
    void checkNow() override { ++checks; }
    void install() override { ++installs; }

    int checks = 0;
    int installs = 0;

private:
    bool m_canCheck = false;
    Progress m_progress;
};
