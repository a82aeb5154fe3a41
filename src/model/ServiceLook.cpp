// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServiceLook.h"

#include "Loc.h"

using namespace Qt::Literals::StringLiterals;

ServiceLook ServiceLook::of(ServerState::Kind state)
{
    // Starting, running and failed each get their own dot and headline. Stopped breaks to the
    // final return, which shares the failed headline but has its own dot, as does any value
    // outside the switch.
    switch (state) {
    case ServerState::Kind::starting: return {QColor(0xFF, 0x9F, 0x0A), Loc::t(u"Starting up…"_s)};
    case ServerState::Kind::running: return {QColor(0x30, 0xD1, 0x58), Loc::t(u"Ready for backups"_s)};
    case ServerState::Kind::failed: return {QColor(0xFF, 0x45, 0x3A), Loc::t(u"Backups are paused"_s)};
    case ServerState::Kind::stopped: break;
    }
    return {QColor(0x8E, 0x8E, 0x93), Loc::t(u"Backups are paused"_s)};
}
