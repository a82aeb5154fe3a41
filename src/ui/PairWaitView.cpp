// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairWaitView.h"

#include "Aurora.h"
#include "CheckBadge.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PairCase.h"
#include "PairWaitModel.h"
#include "PairingPayload.h"
#include "ProfileText.h"
#include "QRCodeView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The QR code is a square of this many pixels per side; the two widths below cap the instructions
// column and the status line.
constexpr int codeEdge = 200;
constexpr int instructionsWidth = 380;
constexpr int statusWidth = 420;

} // namespace

// Builds two panes, the waiting pane (heading, code, instructions, status) and the connected pane
// (badge, title, text); refresh keeps exactly one of them visible.
PairWaitView::PairWaitView(PairWaitModel& model, const QString& heading, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_heading(heading)
    , m_waiting(new QWidget)
    , m_headingLabel(new HubLabel(17, QFont::DemiBold, Aurora::paper))
    , m_code(new QRCodeView(codeEdge))
    , m_intro(new QLabel)
    , m_firstTime(new PairCase)
    , m_alreadySetUp(new PairCase)
    , m_pointCamera(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_status(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
    , m_connected(new QWidget)
    , m_badge(new CheckBadge)
    , m_connectedTitle(new HubLabel(20, QFont::DemiBold, Aurora::paper))
    , m_connectedText(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
{
    m_intro->setFont(Aurora::font(13));
    m_intro->setWordWrap(true);
    m_intro->setTextFormat(Qt::RichText);
    QPalette colours = m_intro->palette();
    colours.setColor(QPalette::WindowText, Aurora::paperSoft);
    // The intro is drawn in the softer paper colour and goes through PairCase::richText, so it
    // shows its bold markers as bold.
    m_intro->setPalette(colours);

    auto* instructions = new QWidget;
    instructions->setMaximumWidth(instructionsWidth);
    auto* steps = new QVBoxLayout(instructions);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(10);
    steps->addWidget(m_intro);
    steps->addWidget(m_firstTime);
    steps->addWidget(m_alreadySetUp);
    steps->addWidget(m_pointCamera);
    // The stretch keeps the intro, the two case boxes and the camera line packed at the top of the
    // column.
    steps->addStretch();

    auto* side = new QHBoxLayout;
    side->setSpacing(24);
    // The code keeps its fixed size at the top left, and the instructions column takes the free
    // width up to its maximum.
    side->addWidget(m_code, 0, Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(instructions, 1);
    side->addStretch();

    m_status->setMaximumWidth(statusWidth);
    auto* waiting = new QVBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(14);
    waiting->addWidget(m_headingLabel);
    waiting->addLayout(side);
    waiting->addWidget(m_status);

    auto* connected = new QVBoxLayout(m_connected);
    connected->setContentsMargins(0, 12, 0, 0);
    connected->setSpacing(12);
    connected->addWidget(m_badge, 0, Qt::AlignLeft);
    connected->addWidget(m_connectedTitle);
    connected->addWidget(m_connectedText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_waiting);
    layout->addWidget(m_connected);

    // All three model signals lead to the same full refresh, so every text always reflects the
    // model's current state.
    for (auto signal : {&PairWaitModel::keyChanged, &PairWaitModel::connectedNameChanged, &PairWaitModel::statusChanged})
        connect(&m_model, signal, this, &PairWaitView::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &PairWaitView::refresh);
    // Fills both panes once; after this only the connections above trigger refresh.
    refresh();
}

void PairWaitView::setHeading(const QString& heading)
{
    m_heading = heading;
    // The new heading is shown at once, but only while the waiting pane is the one in view.
    refresh();
}

void PairWaitView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The model waits only while this view is on screen; hideEvent stops it again.
    m_model.start();
}

void PairWaitView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model.stop();
}

void PairWaitView::refresh()
{
    const std::optional<QString> phone = m_model.connectedName();
    // Which pane shows depends only on whether the model has a connected phone name.
    m_connected->setVisible(phone.has_value());
    m_waiting->setVisible(!phone);
    if (phone) {
        m_connectedTitle->setText(
            Loc::tf(QStringLiteral("{0} is connected"), ProfileText::phoneOf(m_model.profile().name, *phone)));
        m_connectedText->setText(Loc::tf(QStringLiteral("It backs up into {0} whenever it's charging on home Wi-Fi."),
                                         m_model.profile().folder));
        // Returns early: the waiting pane's texts are left as they were and are refilled by the
        // first refresh that finds no phone.
        return;
    }
    m_headingLabel->setText(m_heading);
    const std::optional<QString> key = m_model.key();
    // A code is shown only once the model has a key; its payload is built from the main port, the
    // key and the LAN addresses. Without a key the view gets nullopt and shows its empty panel.
    // Because setPayload ignores an unchanged payload, repeated refreshes do not encode the code
    // again.
    m_code->setPayload(key ? std::optional<QString>(pairingPayload(m_model.mainPort(), *key, HubModel::lanAddresses()))
                           : std::nullopt);
    m_intro->setText(PairCase::richText(Loc::t(QStringLiteral("On the phone, open **Pelorin**, then:"))));
    // Each case box receives texts that are already translated; the bold markers in them are
    // turned into bold by PairCase.
    m_firstTime->setTexts(
        Loc::t(QStringLiteral("Setting it up for the first time?")),
        Loc::t(QStringLiteral("On the last setup step, “Scan the pairing QR code”, tap **Scan QR Code**.")));
    m_alreadySetUp->setTexts(
        Loc::t(QStringLiteral("Already set up?")),
        Loc::t(QStringLiteral("Go to **Settings → Advanced** and tap **Pair Again** (or **Pair With Computer**).")));
    m_pointCamera->setText(Loc::t(QStringLiteral("Then point the phone's camera at this code.")));
    m_status->setText(m_model.status());
}
