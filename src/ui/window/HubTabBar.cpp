// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubTabBar.h"

#include "HubModel.h"
#include "Loc.h"
#include "TabPill.h"

#include <QHBoxLayout>

// Each pill starts selected from the model's current tab, so the bar is right before any
// tabChanged arrives.
HubTabBar::HubTabBar(HubModel& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_home(new TabPill(Loc::t(QStringLiteral("Home")), hub.tab() == HubTab::home, this))
    , m_settings(new TabPill(Loc::t(QStringLiteral("Settings")), hub.tab() == HubTab::settings, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 6);
    layout->setSpacing(6);
    // The stretches on both sides centre the two pills.
    layout->addStretch();
    layout->addWidget(m_home);
    layout->addWidget(m_settings);
    layout->addStretch();
    // Clicks only ask the model for a tab; the pills change their look in follow() when the model
    // reports the change, so the model alone decides the selected tab.
    connect(m_home, &TabPill::clicked, this, [this] { m_hub.setTab(HubTab::home); });
    connect(m_settings, &TabPill::clicked, this, [this] { m_hub.setTab(HubTab::settings); });
    connect(&m_hub, &HubModel::tabChanged, this, &HubTabBar::follow);
}

void HubTabBar::follow()
{
    m_home->setSelected(m_hub.tab() == HubTab::home);
    m_settings->setSelected(m_hub.tab() == HubTab::settings);
}
