// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NoTrayNotice.h"

#include "Aurora.h"
#include "Card.h"
#include "HubModel.h"
#include "LinkButton.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QLabel>
#include <QVBoxLayout>

NoTrayNotice::NoTrayNotice(HubModel& hub, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel)
    , m_quit(new LinkButton({}))
{
    m_text->setWordWrap(true);
    m_text->setFont(Aurora::font(13));
    auto* card = new Card(14);
    card->layout()->setSpacing(8);
    card->layout()->addWidget(m_text);
    card->layout()->addWidget(m_quit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 0);
    layout->addWidget(card);
    // The quit callback is moved into the lambda, which keeps it for as long as the connection
    // lives.
    connect(m_quit, &QPushButton::clicked, this, [quit = std::move(quit)] { quit(); });
    connect(Loc::notifier(), &LocNotifier::changed, this, &NoTrayNotice::retranslate);
    // Sets the first texts before the visibility check, so a notice shown later already has its
    // words.
    retranslate();
    // Hidden before it has a parent, never shown alone.
    if (!hub.trayMissing())
        hide();
    // After construction the notice follows the model: visible exactly while trayMissing() is
    // true.
    connect(&hub, &HubModel::trayMissingChanged, this, [this, &hub] { setVisible(hub.trayMissing()); });
}

void NoTrayNotice::retranslate()
{
    m_text->setText(Loc::t(QStringLiteral(
        "This desktop shows no tray icon. Pelorin Hub keeps running after you close this window: open it again from "
        "your applications menu. To quit, click Quit Pelorin Hub.")));
    m_quit->setText(Loc::t(QStringLiteral("Quit Pelorin Hub")));
    // The button's size hint depends on its text, so the layout has to recompute it after each
    // translation.
    m_quit->updateGeometry();
}
