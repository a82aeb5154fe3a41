// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairingStep.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PairWaitModel.h"
#include "PairWaitView.h"
#include "PathField.h"
#include "ProfileText.h"
#include "SetupDisclosure.h"
#include "SetupWizardModel.h"

#include <QVBoxLayout>

// Builds the fixed parts; the pair-wait view is added to the code slot later, by refresh.
PairingStep::PairingStep(SetupWizardModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_setUpTitle(new HubLabel(22, QFont::DemiBold, Aurora::paper))
    , m_setUpText(new HubLabel(14, QFont::Normal, Aurora::paperSoft))
    , m_codeSlot(new QVBoxLayout)
    , m_manual(new HubLabel(13, QFont::Normal, Aurora::paperSoft))
    , m_address(new PathField(QString(), QString()))
    , m_key(new PathField(QString(), QString()))
{
    // The address and key fields sit on a widget of their own, which becomes the folding content
    // of "Can't scan it?".
    auto* manual = new QWidget;
    auto* details = new QVBoxLayout(manual);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    details->addWidget(m_manual);
    details->addWidget(m_address);
    details->addWidget(m_key);
    // Made here rather than in the initialiser list because it needs the finished manual widget.
    m_cantScan = new SetupDisclosure(manual);

    // The code slot is an empty sub-layout held in place between the text and the disclosure;
    // refresh adds the wait view to it.
    m_codeSlot->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_setUpTitle);
    layout->addWidget(m_setUpText);
    layout->addLayout(m_codeSlot);
    layout->addSpacing(8);
    layout->addWidget(m_cantScan);
    layout->addStretch();

    // The model's changed signal re-runs refresh, which can swap or remove the wait view.
    connect(&m_model, &SetupWizardModel::changed, this, &PairingStep::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &PairingStep::refresh);
    refresh();
}

// Derives everything from the model; with no profile the possessive is empty and hadPhones is
// false.
void PairingStep::refresh()
{
    const std::optional<Profile> profile = m_model.profile();
    const QString possessive = profile ? ProfileText::possessive(profile->name) : QString();
    const bool hadPhones = profile && m_model.hadPhones();

    m_setUpTitle->setTextOrHide(hadPhones ? Loc::tf(QStringLiteral("{0} profile is set up"), possessive) : QString());
    // Three cases: no earlier phones gives an empty string; a known phone is named; otherwise a
    // generic sentence.
    const std::optional<QString> phone = m_model.existingPhone();
    m_setUpText->setTextOrHide(
        !hadPhones ? QString()
        : phone    ? Loc::tf(QStringLiteral("{0} was already backing up to this folder, so it carries on by "
                                            "itself. No need to scan."),
                             ProfileText::phoneOf(profile->name, *phone))
                   : Loc::t(QStringLiteral("A phone that was already backing up to this folder carries on by itself. "
                                           "No need to scan.")));

    // A new pair-wait model (a new profile) gets a new view.
    PairWaitModel* pairModel = hadPhones ? nullptr : m_model.pairModel();
    // The view is rebuilt only when the shown model changes, including to null when the folder
    // already had phones; the old view is deleted, not reused. Refresh also reruns on
    // connectedNameChanged, so the disclosure hides once a phone pairs.
    if (pairModel != m_shownModel) {
        delete m_waitView;
        m_waitView = nullptr;
        m_shownModel = pairModel;
        if (pairModel) {
            m_waitView = new PairWaitView(*pairModel, QString());
            connect(pairModel, &PairWaitModel::connectedNameChanged, this, &PairingStep::refresh);
            m_codeSlot->addWidget(m_waitView);
        }
    }
    // The heading is set on every refresh, so a language change or a new profile name reaches the
    // existing view.
    if (m_waitView)
        m_waitView->setHeading(Loc::tf(QStringLiteral("Scan this to pair with {0} profile"), possessive));

    m_cantScan->setTitle(Loc::t(QStringLiteral("Can't scan it?")));
    // Once the phone is paired there is nothing left to type in.
    m_cantScan->setVisible(profile.has_value() && !(pairModel && pairModel->connectedName()));
    m_manual->setText(
        Loc::t(QStringLiteral("In the app, tap Enter Details Manually, then type this address and access key:")));
    m_address->setPath(m_model.address());
    // Until the model has the key, the field shows a translated "Reading…".
    m_key->setPath(m_model.key().value_or(Loc::t(QStringLiteral("Reading…"))));
    // Accessible names are set here rather than in the constructor so they follow language
    // changes.
    m_address->setAccessibleName(Loc::t(QStringLiteral("Address")));
    m_key->setAccessibleName(Loc::t(QStringLiteral("Access key")));
}
