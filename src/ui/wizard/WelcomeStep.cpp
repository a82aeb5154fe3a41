// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "WelcomeStep.h"

#include "Aurora.h"
#include "ConnectionPicture.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The title, text and time labels are rewritten by retranslate; the word mark and picture are
// fixed.
WelcomeStep::WelcomeStep(QWidget* parent)
    : QWidget(parent)
    , m_title(new HubLabel(24, QFont::DemiBold, Aurora::paper))
    , m_text(new HubLabel(15, QFont::Normal, Aurora::paperSoft))
    , m_time(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
{
    // The word mark is the product's name, the same in every language.
    auto* word = new HubLabel(30, QFont::Bold, Aurora::paper, false);
    // The name is two labels, bold "Pelorin" and light "Hub" in the bloom colour, so the halves
    // can differ in weight and colour.
    word->setText(QStringLiteral("Pelorin"));
    auto* hub = new HubLabel(30, QFont::Light, Aurora::bloom, false);
    hub->setText(QStringLiteral("Hub"));
    // Stretches on both sides centre the two halves of the word mark horizontally.
    auto* mark = new QHBoxLayout;
    mark->setSpacing(8);
    mark->addStretch();
    mark->addWidget(word);
    mark->addWidget(hub);
    mark->addStretch();

    // Centred to match the centred word mark and picture.
    for (HubLabel* label : {m_title, m_text, m_time})
        label->setAlignment(Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // This stretch and the one at the end share spare height, centring the column vertically.
    layout->addStretch();
    layout->addLayout(mark);
    layout->addSpacing(6);
    // Built with false, the picture leaves out the firewall and Local Network tags used on the
    // connect step.
    layout->addWidget(new ConnectionPicture(false));
    layout->addSpacing(6);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_time);
    layout->addStretch();
    // Only the three text labels follow language changes.
    connect(Loc::notifier(), &LocNotifier::changed, this, &WelcomeStep::retranslate);
    retranslate();
}

void WelcomeStep::retranslate()
{
    m_title->setText(Loc::t(QStringLiteral("Your photos, your computer")));
    m_text->setText(Loc::t(QStringLiteral(
        "Back up your phone's photos and videos on this computer, over your home Wi-Fi. No cloud, no account, no "
        "subscription.")));
    m_time->setText(Loc::t(QStringLiteral("Setup takes about a minute.")));
}
