// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class AccentButton;
class FoldButton;
class HubLabel;
class HubModel;
class PathField;
class QuietButton;

// The foldable section, folded at first: the address phones connect to, the
// firewall's verdict while there is one, and Start, Stop and Restart of the
// backup service by its state.
class AdvancedSection : public Card {
    Q_OBJECT
public:
    explicit AdvancedSection(HubModel& hub, QWidget* parent = nullptr);

    FoldButton* header() const { return m_header; }
    bool isOpen() const;
    QWidget* firewallPart() const { return m_firewall; }
    QuietButton* startButton() const { return m_start; }
    QuietButton* stopButton() const { return m_stop; }
    QuietButton* restartButton() const { return m_restart; }

private:
    void refresh();

    HubModel& m_hub;
    FoldButton* m_header;
    QWidget* m_content;
    PathField* m_address;
    QWidget* m_firewall;
    HubLabel* m_warning;
    HubLabel* m_firewallText;
    AccentButton* m_openSettings;
    QuietButton* m_start;
    QuietButton* m_stop;
    QuietButton* m_restart;
};
