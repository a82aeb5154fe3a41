// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AdvancedSection.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "FoldButton.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "PathField.h"
#include "QuietButton.h"
#include "SettingsLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds the folded card: the header over a hidden content column holding the address field, the
// firewall part and the three service buttons. Each model signal that can change what the card
// shows leads to refresh, which also runs once at the end so the first paint already matches the
// model.
AdvancedSection::AdvancedSection(HubModel& hub, QWidget* parent)
    : Card(18, parent)
    , m_hub(hub)
    , m_header(new FoldButton(Loc::t(QStringLiteral("Advanced")),
                              Loc::t(QStringLiteral("Network address and the backup service"))))
    , m_content(new QWidget)
    , m_address(new PathField(hub.serverURL(), Loc::t(QStringLiteral("Computer address"))))
    , m_firewall(new QWidget)
    , m_warning(new HubLabel(15, QFont::DemiBold, Aurora::ember, false))
    , m_firewallText(SettingsLabels::caption({}))
    , m_openSettings(new AccentButton(Loc::t(QStringLiteral("Open Network Settings"))))
    , m_start(SettingsLabels::quietButton(Loc::t(QStringLiteral("Start Backup Service"))))
    , m_stop(SettingsLabels::quietButton(Loc::t(QStringLiteral("Stop Backup Service"))))
    , m_restart(SettingsLabels::quietButton(Loc::t(QStringLiteral("Restart Backup Service"))))
{
    // The header's text lines up with the other cards' titles; its own
    // inset keeps room for the focus ring.
    layout()->setContentsMargins(10, 10, 10, 18);
    layout()->addWidget(m_header);
    layout()->addWidget(m_content);
    // Hidden to match the header's unchecked start; the toggled connection below keeps the two in
    // step from then on.
    m_content->setVisible(false);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(8, 6, 8, 0);
    column->setSpacing(8);
    column->addWidget(SettingsLabels::eyebrow(Loc::t(QStringLiteral("COMPUTER ADDRESS"))));
    column->addWidget(m_address);
    column->addWidget(SettingsLabels::caption(
        Loc::t(QStringLiteral("What your phone connects to. It follows this computer's network address."))));

    // The firewall part has a widget of its own so that refresh can hide its eyebrow, verdict and
    // button together with one call.
    auto* firewall = new QVBoxLayout(m_firewall);
    firewall->setContentsMargins(0, 10, 0, 0);
    firewall->setSpacing(8);
    firewall->addWidget(SettingsLabels::eyebrow(Loc::t(QStringLiteral("FIREWALL"))));
    auto* verdict = new QHBoxLayout;
    verdict->setSpacing(8);
    // The glyph is shown only while the verdict is a block; refresh decides.
    m_warning->setText(QStringLiteral("⚠"));
    verdict->addWidget(m_warning, 0, Qt::AlignTop);
    verdict->addWidget(m_firewallText, 1);
    firewall->addLayout(verdict);
    firewall->addWidget(m_openSettings, 0, Qt::AlignLeft);
    column->addWidget(m_firewall);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(10);
    // All three buttons are always laid out; refresh shows either Start alone or Stop with
    // Restart, so the row never holds both groups.
    for (QuietButton* button : {m_start, m_stop, m_restart})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(m_header, &FoldButton::toggled, m_content, &QWidget::setVisible);
    connect(m_openSettings, &QPushButton::clicked, &m_hub, &HubModel::openFirewallSettings);
    connect(m_start, &QPushButton::clicked, &m_hub, &HubModel::startService);
    connect(m_stop, &QPushButton::clicked, &m_hub, &HubModel::stopService);
    // Restart: shutdown, a fresh count of restart attempts, start.
    connect(m_restart, &QPushButton::clicked, &m_hub, &HubModel::restartService);
    // Refresh rereads the address, the firewall and the service state every time, so any one of
    // these three signals is enough to bring the whole card up to date.
    connect(&m_hub, &HubModel::serviceStateChanged, this, &AdvancedSection::refresh);
    connect(&m_hub, &HubModel::firewallChanged, this, &AdvancedSection::refresh);
    connect(&m_hub, &HubModel::changed, this, &AdvancedSection::refresh);
    // Sets the visibility of the firewall part and the buttons before the card is first shown.
    refresh();
}

// Reads the header rather than the content's visibility, which is false whenever the card itself
// is hidden, even while the section is open.
bool AdvancedSection::isOpen() const
{
    return m_header->isChecked();
}

void AdvancedSection::refresh()
{
    m_address->setPath(m_hub.serverURL());

    // With checking or unknown the whole firewall part hides; with blockedApp or blockedAll it
    // shows the text in ember with the warning and Open Network Settings; any other verdict shows
    // only the text, in paperSoft.
    const FirewallView firewall = m_hub.firewall();
    const bool blocked = firewall == FirewallView::blockedApp || firewall == FirewallView::blockedAll;
    m_firewall->setVisible(firewall != FirewallView::checking && firewall != FirewallView::unknown);
    m_firewallText->setText(m_hub.firewallText());
    m_firewallText->setColor(blocked ? Aurora::ember : Aurora::paperSoft);
    m_warning->setVisible(blocked);
    m_openSettings->setVisible(blocked);

    // A starting service counts as up: while it starts the card offers Stop and Restart, not a
    // second Start.
    const bool up = m_hub.serviceState().isStartingOrRunning();
    m_start->setVisible(!up);
    m_stop->setVisible(up);
    m_restart->setVisible(up);
}
