// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FirewallState.h"

FirewallView FirewallState::verdict() const
{
    // The global state decides first: unknown, off and blockAll return at once, so blockAll, rule
    // and allowsSigned matter only when on.
    switch (global) {
    case Global::unknown:
        return FirewallView::unknown;
    case Global::off:
        return FirewallView::off;
    case Global::blockAll:
        return FirewallView::blockedAll;
    case Global::on:
        break;
    }
    // The block-all setting overrides even an allowing rule.
    if (blockAll)
        return FirewallView::blockedAll;
    switch (rule) {
    case Rule::allow:
        return FirewallView::on;
    case Rule::block:
        return FirewallView::blockedApp;
    case Rule::none:
        break;
    }
    // Only Rule::none gets here: allowsSigned true gives on, false gives willAsk.
    return allowsSigned ? FirewallView::on : FirewallView::willAsk;
}
