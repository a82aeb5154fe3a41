// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "UpdatesCard.h"

#include "Aurora.h"
#include "Loc.h"
#include "QuietButton.h"
#include "SettingsLabels.h"
#include "UpdateView.h"
#include "Updates.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Only the button and the two switches are kept as members; the heading is made here and never
// changed, and adding any widget to the column makes it a child of the card.
UpdatesCard::UpdatesCard(Updates& updates, QWidget* parent)
    : Card(18, parent)
    , m_updates(updates)
    , m_check(SettingsLabels::quietButton(Loc::t(QStringLiteral("Check for Updates…"))))
    , m_autoCheck(new QCheckBox(Loc::t(QStringLiteral("Automatically check for updates"))))
    , m_autoInstall(new QCheckBox(Loc::t(QStringLiteral("Automatically install updates"))))
{
    // The static_cast takes for granted that Card installed a QVBoxLayout; nothing here checks it.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    // Stretch factor 1 gives the heading all spare width, which keeps the button at the right end
    // of the row.
    top->addWidget(SettingsLabels::heading(Loc::t(QStringLiteral("Updates"))), 1);
    top->addWidget(m_check);
    column->addLayout(top);
    for (QCheckBox* box : {m_autoCheck, m_autoInstall}) {
        box->setFont(Aurora::font(13));
        column->addWidget(box);
    }

    connect(m_check, &QPushButton::clicked, this, [this] { UpdateView::checkNow(m_updates); });
    // Each switch goes to the control first and is then read back, so the boxes show what the
    // control holds: if it ends up with another value, refresh sets the box back to it.
    connect(m_autoCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_updates.setAutoCheck(on);
        m_updates.readSwitches();
        refresh();
    });
    connect(m_autoInstall, &QCheckBox::toggled, this, [this](bool on) {
        m_updates.setAutoInstall(on);
        m_updates.readSwitches();
        refresh();
    });
    // Changes made outside the card reach it only through these two signals.
    connect(&m_updates, &Updates::canCheckChanged, this, &UpdatesCard::refresh);
    connect(&m_updates, &Updates::switchesChanged, this, &UpdatesCard::refresh);
    refresh();
}

void UpdatesCard::refresh()
{
    m_check->setEnabled(m_updates.canCheck());
    // Without the blockers, setChecked would emit toggled for a changed state, which would write
    // the value back to the control and re-enter refresh; the blockers lift when they leave scope.
    const QSignalBlocker checkBlocker(m_autoCheck);
    const QSignalBlocker installBlocker(m_autoInstall);
    m_autoCheck->setChecked(m_updates.autoCheck());
    m_autoInstall->setChecked(m_updates.autoInstall());
}
