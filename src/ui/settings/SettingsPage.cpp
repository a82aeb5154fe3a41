// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SettingsPage.h"

#include "AdvancedSection.h"
#include "Aurora.h"
#include "ClearScrollArea.h"
#include "HubLabel.h"
#include "HubVersion.h"
#include "LanguageCard.h"
#include "Loc.h"
#include "PhonesCard.h"
#include "ProfilesCard.h"
#include "SettingsText.h"
#include "StartupCard.h"
#include "Updates.h"
#include "UpdatesCard.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// Every card that changes the configuration gets the same HubModel, and the updates card the same
// Updates.
SettingsPage::SettingsPage(Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_updates(setup.updates)
    , m_scroll(new ClearScrollArea)
    , m_profiles(new ProfilesCard(setup.hub))
    , m_phones(new PhonesCard(setup.hub))
    , m_startup(new StartupCard(setup.hub, setup.isLaptop))
    , m_language(new LanguageCard)
    , m_updatesCard(new UpdatesCard(setup.updates))
    , m_advanced(new AdvancedSection(setup.hub))
    , m_version(new HubLabel(12, QFont::Normal, Aurora::paperFaint, false))
{
    m_version->setText(SettingsText::version(HubVersion::text()));
    m_version->setAlignment(Qt::AlignHCenter);
    // Selectable, so the version can be copied from the page.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* column = new QWidget;
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(22, 20, 22, 18);
    cards->setSpacing(14);
    // The cards stack top to bottom in this order, then the version line.
    for (QWidget* card : std::initializer_list<QWidget*>{m_profiles, m_phones, m_startup, m_language, m_updatesCard,
                                                         m_advanced})
        cards->addWidget(card);
    cards->addSpacing(4);
    cards->addWidget(m_version);
    // The stretch keeps the cards at the top when the column is shorter than the viewport.
    cards->addStretch();

    m_scroll->setContent(column);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Update switches are read again on each show, so changes made while the page was hidden
    // appear.
    m_updates.readSwitches();
    // The flag is cleared before scrolling, so later shows leave the scroll position alone.
    if (Loc::returnToLanguageCard()) {
        Loc::setReturnToLanguageCard(false);
        // Zero delay, so the new page's layout has settled before its geometry is read.
        QTimer::singleShot(0, this, &SettingsPage::centreLanguageCard);
    }
}

void SettingsPage::centreLanguageCard()
{
    // The card's rectangle in the scroll content's coordinates, the space the scroll bar's value
    // measures.
    const QRect card(m_language->mapTo(m_scroll->widget(), QPoint(0, 0)), m_language->size());
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // A card centred at y 900 in a 500 px viewport asks for 900 − 250 = 650; near the top or
    // bottom the value is clamped into the bar's range.
    bar->setValue(std::clamp(card.center().y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum()));
}
