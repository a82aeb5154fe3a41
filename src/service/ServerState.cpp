// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServerState.h"

// Text for logs and tests; only a failed state carries its message, so two failed states with
// different messages read differently.
QString ServerState::description() const
{
    switch (m_kind) {
    case Kind::stopped: return QStringLiteral("stopped");
    case Kind::starting: return QStringLiteral("starting");
    case Kind::running: return QStringLiteral("running");
    case Kind::failed: return QStringLiteral("failed: ") + m_message;
    }
    // Reached only for a value outside the four kinds, such as an integer cast to Kind; it gives
    // an empty text.
    return {};
}
