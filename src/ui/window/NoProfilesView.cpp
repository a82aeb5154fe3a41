// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NoProfilesView.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "QuietButton.h"
#include "WindowContext.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NoProfilesView::NoProfilesView(const WindowContext& context, QWidget* parent)
    : QWidget(parent)
{
    auto* title = new HubLabel(26, QFont::DemiBold, Aurora::paper);
    auto* text = new HubLabel(14, QFont::Normal, Aurora::paperSoft);
    text->setMaximumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(title);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    HubModel& hub = context.hub;
    // When setup is complete but there are no profiles, the setup folder is offered as the first
    // profile; otherwise the view leads into setup.
    if (context.hub.setupCompleted()) {
        title->setText(Loc::t(QStringLiteral("Whose photos are in this folder?")));
        // The storage path is shown in monospace, selectable and wrapped, so a long path can be
        // copied and does not widen the page.
        auto* folder = new QLabel(context.hub.storagePath());
        folder->setFont(Aurora::monospaceFont(13));
        folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        folder->setWordWrap(true);
        layout->addWidget(folder);
        text->setText(Loc::t(QStringLiteral(
            "Pelorin Hub now keeps a profile for each person, each with their own folder. This folder becomes the "
            "first profile. Nothing is moved, and the phone stays paired.")));
        // m_code is only created in this branch; in the other branch codeButton() stays null.
        m_code = new QuietButton(Loc::t(QStringLiteral("Show Pairing QR Code")), {.color = Aurora::paper});
        m_setUp = new AccentButton(Loc::t(QStringLiteral("Set Up Profiles")));
        buttons->addWidget(m_code);
        // Both buttons only set flags on the model; hub is captured by reference, so the model
        // must outlive the view.
        connect(m_code, &QPushButton::clicked, this, [&hub] { hub.setOneFolderCodeShown(true); });
        connect(m_setUp, &QPushButton::clicked, this, [&hub] { hub.setFirstProfileShown(true); });
    } else {
        title->setText(Loc::t(QStringLiteral("Pelorin Hub isn't set up yet")));
        text->setText(
            Loc::t(QStringLiteral("Setup names the first profile, chooses where its photos go and pairs the phone.")));
        m_setUp = new AccentButton(Loc::t(QStringLiteral("Set Up…")));
        // The wizard callback is copied into the lambda, and an empty callback makes the button do
        // nothing.
        connect(m_setUp, &QPushButton::clicked, this, [show = context.showSetupWizard] {
            if (show)
                show();
        });
    }
    // The set-up button comes last, after the QR code button when there is one, and the stretch
    // keeps the row to the left.
    buttons->addWidget(m_setUp);
    buttons->addStretch();
    layout->addWidget(text);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The final stretch keeps the content at the top when the page is taller than it needs.
    layout->addStretch();
}
