// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The firewall verdict from the firewall's global state, its block-all and
// signed-software settings and its rule for the service.
#include "FirewallState.h"

#include <QTest>

using Global = FirewallState::Global;
using Rule = FirewallState::Rule;

// Each row of verdict_data fixes the four inputs of a FirewallState, and verdict() checks that
// state.verdict() gives the expected FirewallView.
class TestFirewallState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<Global>("global");
        QTest::addColumn<bool>("blockAll");
        QTest::addColumn<bool>("allowsSigned");
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<FirewallView>("expected");

        // Off wins over everything else.
        QTest::newRow("off, all else set") << Global::off << true << false << Rule::block << FirewallView::off;
        // Off needs nothing else: with no rule and no settings the verdict is still off, so off
        // depends on the global state alone in these rows.
        QTest::newRow("off") << Global::off << false << false << Rule::none << FirewallView::off;
        // Block-all mode wins over an allowing rule.
        QTest::newRow("block-all mode, allow rule")
            << Global::blockAll << false << true << Rule::allow << FirewallView::blockedAll;
        // Block-all is reached two ways: through the global blockAll mode with the flag false, or
        // through the flag with the global state on.
        QTest::newRow("on, block-all setting, allow rule")
            << Global::on << true << true << Rule::allow << FirewallView::blockedAll;
        // A blocking rule gives blockedApp only while block-all is not set, as the row above
        // shows.
        QTest::newRow("on, blocking rule") << Global::on << false << true << Rule::block << FirewallView::blockedApp;
        QTest::newRow("on, allowing rule") << Global::on << false << false << Rule::allow << FirewallView::on;
        QTest::newRow("on, no rule, signed software let in")
            << Global::on << false << true << Rule::none << FirewallView::on;
        // With no rule, allowsSigned alone decides: signed software let in gives on, and otherwise
        // the firewall will ask.
        QTest::newRow("on, no rule, signed software not let in")
            << Global::on << false << false << Rule::none << FirewallView::willAsk;
        // An unknown global state gives unknown even when every other input is set.
        QTest::newRow("no usable answer") << Global::unknown << true << true << Rule::block << FirewallView::unknown;
    }

    void verdict()
    {
        QFETCH(Global, global);
        QFETCH(bool, blockAll);
        QFETCH(bool, allowsSigned);
        QFETCH(Rule, rule);
        QFETCH(FirewallView, expected);
        // Designated initializers name each field, so a reordered struct cannot silently swap the
        // two bools.
        const FirewallState state{.global = global, .blockAll = blockAll, .allowsSigned = allowsSigned, .rule = rule};
        QCOMPARE(state.verdict(), expected);
    }
};

QTEST_GUILESS_MAIN(TestFirewallState)
#include "tst_firewallstate.moc"
