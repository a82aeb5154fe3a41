// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FinishStep.h"

#include "Aurora.h"
#include "CheckBadge.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "SetupWizardModel.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The boxes and labels are made without a parent; the layout below gives them this widget as
// parent.
FinishStep::FinishStep(SetupWizardModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new HubLabel(22, QFont::DemiBold, Aurora::paper))
    , m_running(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_browse(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_launchAtLogin(new QCheckBox)
    , m_keepAwake(new QCheckBox)
    , m_keepAwakeCaption(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
{
    // Both check boxes get the same 14-point DemiBold font, so their labels match the other text
    // on the step.
    for (QCheckBox* box : {m_launchAtLogin, m_keepAwake})
        box->setFont(Aurora::font(14, QFont::DemiBold));
    // Indented under its check box's label.
    m_keepAwakeCaption->setContentsMargins(28, 0, 0, 0);

    // The content is laid out top to bottom, and the final stretch takes up spare height so
    // everything stays at the top.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new CheckBadge, 0, Qt::AlignLeft);
    layout->addWidget(m_title);
    layout->addWidget(m_running);
    layout->addWidget(m_browse);
    layout->addSpacing(10);
    layout->addWidget(m_launchAtLogin);
    layout->addWidget(m_keepAwake);
    layout->addWidget(m_keepAwakeCaption);
    layout->addStretch();

    // The boxes show the stored values: a change that did not go through
    // springs back at the refresh.
    connect(m_launchAtLogin, &QCheckBox::toggled, &m_model, &SetupWizardModel::setLaunchAtLogin);
    connect(m_keepAwake, &QCheckBox::toggled, &m_model, &SetupWizardModel::setKeepAwake);
    // Any model change re-runs refresh, which also sets each box back to what the model stores.
    connect(&m_model, &SetupWizardModel::changed, this, &FinishStep::refresh);
    // A language change re-runs the same refresh, so every text is looked up again in the new
    // language.
    connect(Loc::notifier(), &LocNotifier::changed, this, &FinishStep::refresh);
    // Fills the texts and box states once before the first model or language signal arrives.
    refresh();
}

// Rewrites every text and both box states from the model; it runs at construction, on each model
// change and on each language change.
void FinishStep::refresh()
{
    m_title->setText(Loc::t(QStringLiteral("You're all set")));
    m_running->setText(Loc::t(QStringLiteral("Pelorin Hub keeps running after you close this window, in the tray, and "
                                             "receives photos whenever your phone is on this network.")));
    m_browse->setText(Loc::t(QStringLiteral(
        "To browse the library, open Pelorin Hub, choose the profile in the sidebar and click Open Library. To add "
        "someone else, click + Add a profile; for a new phone of someone already there, open their profile and click "
        "Show Pairing QR Code.")));
    m_launchAtLogin->setText(Loc::t(QStringLiteral("Open Pelorin Hub when you log in")));
    m_keepAwake->setText(Loc::t(QStringLiteral("Keep this computer awake while it's plugged in")));
    // The caption depends on the model's isLaptop: a laptop also gets the sentence about the
    // closed lid.
    m_keepAwakeCaption->setText(
        m_model.isLaptop()
            ? Loc::t(QStringLiteral(
                  "So phones can back up overnight, even with the lid closed. The screen still turns off as usual."))
            : Loc::t(QStringLiteral("So phones can back up overnight. The screen still turns off as usual.")));
    // Without the blockers, setChecked would emit toggled and call the model's setter again from
    // inside its own changed signal; the blockers end with this function.
    const QSignalBlocker launchBlocker(m_launchAtLogin);
    const QSignalBlocker awakeBlocker(m_keepAwake);
    m_launchAtLogin->setChecked(m_model.launchAtLogin());
    m_keepAwake->setChecked(m_model.keepAwake());
}
