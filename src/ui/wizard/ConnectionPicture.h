// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FirewallView.h"
#include "LocalNetworkState.h"

#include <QWidget>

// Three nodes, "Your phone", "Home Wi-Fi" and "This computer", joined by
// wires that glow while the backup service is up. With the checks shown
// (the connect step), the computer carries a firewall tag with its status
// word, and a "Local Network off" tag when the local network is off; without
// them it is the welcome picture.
class ConnectionPicture : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPicture(bool showsChecks, QWidget* parent = nullptr);

    void setState(bool serverUp, FirewallView firewall, LocalNetworkState localNetwork);

    // The firewall tag's word, translated; empty for unknown.
    static QString firewallWord(FirewallView firewall);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    bool m_showsChecks;
    bool m_serverUp = true;
    FirewallView m_firewall = FirewallView::checking;
    LocalNetworkState m_localNetwork = LocalNetworkState::checking;
};
