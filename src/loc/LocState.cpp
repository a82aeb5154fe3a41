// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocState.h"

#include "Loc.h"
#include "LocNotifier.h"

LocState* LocState::shared()
{
    static LocState state;
    return &state;
}

LocState::LocState()
    : m_current(Loc::current())
{
    // Re-reads Loc::current() on each notifier signal and emits currentChanged only when it
    // differs from the cached value, so views see one signal per real switch.
    connect(Loc::notifier(), &LocNotifier::changed, this, [this] {
        const QString now = Loc::current();
        if (now == m_current)
            return;
        m_current = now;
        Q_EMIT currentChanged(m_current);
    });
}
