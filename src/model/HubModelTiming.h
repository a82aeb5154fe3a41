// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <chrono>

// The hub model's periods and limits. Tests pass short ones.
struct HubModelTiming {
    using ms = std::chrono::milliseconds;

    // Period of the tick that decides whether to read the profiles again.
    ms tick{5000};
    // Shortest time between two passes that nothing forced.
    ms spacing{30000};
    // How long an ordinary notice stays.
    ms noticeLifetime{5000};
    // How long Open Library waits for the profile's service to answer, and
    // the pause between two tries.
    ms openWait{12000};
    ms openRetry{500};
    // The firewall watch's pause after a verdict, while blocked and otherwise.
    ms firewallBlocked{3000};
    ms firewallOther{20000};
    // Longest look for the local network at the end of a pass.
    ms localNetworkLimit{2000};
};
