// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubModel;
class TabPill;

// The row of tabs at the top of the hub window: Home and Settings.
class HubTabBar : public QWidget {
    Q_OBJECT
public:
    explicit HubTabBar(HubModel& hub, QWidget* parent = nullptr);
    TabPill* home() const { return m_home; }
    TabPill* settings() const { return m_settings; }

private:
    void follow();

    HubModel& m_hub;
    TabPill* m_home;
    TabPill* m_settings;
};
