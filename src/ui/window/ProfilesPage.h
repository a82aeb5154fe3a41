// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QHash>
#include <QWidget>

class ActivityCard;
class Card;
class FirewallNote;
class Glyph;
class HubLabel;
class ProfileRowView;
class QPushButton;
struct WindowContext;

// The overview of every profile: the service's state, the firewall's
// verdict when it keeps phones out, a row per profile and the activity of
// them all.
class ProfilesPage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilesPage(const WindowContext& context, QWidget* parent = nullptr);

    QPushButton* startButton() const { return m_start; }
    QPushButton* codeButton() const { return m_code; }
    FirewallNote* firewallNote() const { return m_firewall; }
    ActivityCard* activity() const { return m_activity; }
    // The row of a profile, or null.
    ProfileRowView* rowOf(const QString& id) const { return m_rows.value(id); }

private:
    void followService();
    void followFirewall();
    void followPeople();
    void followRows();
    void followActivity();

    const WindowContext& m_context;
    Glyph* m_dot;
    HubLabel* m_word;
    HubLabel* m_headline;
    HubLabel* m_notRunning;
    HubLabel* m_previews;
    QPushButton* m_code;
    QPushButton* m_start;
    FirewallNote* m_firewall;
    Card* m_list;
    QHash<QString, ProfileRowView*> m_rows;
    ActivityCard* m_activity;
};
