// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConnectStep.h"

#include "Aurora.h"
#include "ConnectionPicture.h"
#include "HubModel.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "QuietButton.h"
#include "SetupWizardModel.h"
#include "Spinner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Every label and button starts without text, and refresh fills them all in, so they also follow a
// change of language.
ConnectStep::ConnectStep(SetupWizardModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new HubLabel(22, QFont::DemiBold, Aurora::paper))
    , m_picture(new ConnectionPicture(true))
    , m_startingRow(new QWidget)
    , m_spinner(new Spinner)
    , m_starting(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_failed(new HubLabel(14, QFont::Normal, Aurora::ember))
    , m_tryAgain(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_firewall(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_firewallSettings(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_localNetwork(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_address(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_keptKey(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
{
    // The spinner and its caption share a row, so one setVisible shows or hides both.
    auto* starting = new QHBoxLayout(m_startingRow);
    starting->setContentsMargins(0, 0, 0, 0);
    starting->setSpacing(10);
    starting->addWidget(m_spinner);
    starting->addWidget(m_starting, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_picture);
    layout->addSpacing(6);
    layout->addWidget(m_startingRow);
    layout->addWidget(m_failed);
    layout->addWidget(m_tryAgain, 0, Qt::AlignLeft);
    layout->addWidget(m_firewall);
    layout->addWidget(m_firewallSettings, 0, Qt::AlignLeft);
    layout->addWidget(m_localNetwork);
    layout->addWidget(m_address);
    layout->addWidget(m_keptKey);
    layout->addStretch();

    // Try again asks the hub to start the service again, and Open Network Settings asks the hub to
    // open the firewall settings.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_model.hub().startService(); });
    connect(m_firewallSettings, &QPushButton::clicked, this, [this] { m_model.hub().openFirewallSettings(); });
    // refresh runs on each model change and each language change, and once here so the step is
    // filled in before it is shown.
    connect(&m_model, &SetupWizardModel::changed, this, &ConnectStep::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &ConnectStep::refresh);
    refresh();
}

void ConnectStep::refresh()
{
    const ServerState state = m_model.hub().serviceState();
    const FirewallView firewall = m_model.firewall();
    const LocalNetworkState localNetwork = m_model.shownLocalNetwork();
    // Running is an equality with the running state, while failed is tested by kind alone, because
    // a failed state carries its own message.
    const bool running = state == ServerState::running();
    const bool failed = state.kind() == ServerState::Kind::failed;

    m_title->setText(Loc::t(QStringLiteral("Let your phone connect")));
    // The picture gets the same three readings as the text on every refresh.
    m_picture->setState(running, firewall, localNetwork);

    // Any state that is neither running nor failed counts as starting, and only then is the
    // spinner row shown.
    const bool starting = !running && !failed;
    m_startingRow->setVisible(starting);
    m_starting->setText(Loc::t(QStringLiteral("Starting the backup service…")));
    // When the service hasn't failed, an empty text is passed; when it has, the state's message is
    // filled into the sentence.
    m_failed->setTextOrHide(failed ? Loc::tf(QStringLiteral("The backup service didn't start: {0}"), state.message())
                                   : QString());
    m_tryAgain->setText(Loc::t(QStringLiteral("Try again")));
    // Try again is offered only after a failure.
    m_tryAgain->setVisible(failed);

    // With no verdict the step says what it did find: nothing in the way.
    const QString firewallLine = failed                           ? QString()
                                 : firewall == FirewallView::unknown
                                     ? Loc::t(QStringLiteral("Pelorin Hub found nothing blocking incoming connections."))
                                     : m_model.firewallText();
    // Either blocked verdict colours the firewall line ember and offers the settings button. A
    // failed service keeps the button hidden, just as it empties the firewall line.
    const bool blocked = firewall == FirewallView::blockedApp || firewall == FirewallView::blockedAll;
    m_firewall->setColor(blocked ? Aurora::ember : Aurora::paperSoft);
    m_firewall->setTextOrHide(firewallLine);
    m_firewallSettings->setText(Loc::t(QStringLiteral("Open Network Settings")));
    m_firewallSettings->setVisible(!failed && blocked);

    // Linux has no Local Network permission to turn off, so the reading is
    // shown only when it found the network usable.
    m_localNetwork->setTextOrHide(
        running && localNetwork == LocalNetworkState::allowed
            ? Loc::t(QStringLiteral("Local Network access is on for Pelorin Hub, so your phone can find this "
                                    "computer whenever its address changes."))
            : QString());
    // The address is given only while the service runs, taken from the model.
    m_address->setTextOrHide(
        running ? Loc::tf(QStringLiteral("Phones on this network will reach this computer at {0}."), m_model.address())
                : QString());
    // The kept-key note depends on the model alone, not on the service's state, so it can appear
    // while the service is still starting or has failed.
    m_keptKey->setTextOrHide(
        m_model.keptKey()
            ? Loc::t(QStringLiteral("This folder already has a Pelorin library, so Pelorin Hub is using its existing "
                                    "access key. Phones paired with it stay paired."))
            : QString());
}
