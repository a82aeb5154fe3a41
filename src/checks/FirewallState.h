// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FirewallView.h"

// What a firewall tells about itself, reduced to the four facts the verdict
// is made from.
struct FirewallState {
    enum class Global {
        unknown,  // no usable answer
        off,
        on,
        blockAll, // on, in its block-everything mode
    };
    enum class Rule {
        none,  // no rule for the service, or none that could be read
        allow,
        block,
    };

    Global global = Global::unknown;
    // The separate "block all incoming connections" setting.
    bool blockAll = false;
    // The firewall lets signed software in by itself.
    bool allowsSigned = false;
    // Its rule for the backup service.
    Rule rule = Rule::none;

    // off and unknown as the global state says; when on: blockedAll for the
    // block-all mode or setting, else by the rule (allow: on, block:
    // blockedApp, none: on when signed software is let in, else willAsk).
    FirewallView verdict() const;
};
