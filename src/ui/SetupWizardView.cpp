// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupWizardView.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "ClearScrollArea.h"
#include "ConnectStep.h"
#include "FinishStep.h"
#include "FolderChoiceView.h"
#include "Hairline.h"
#include "HubField.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PairingStep.h"
#include "PersonStep.h"
#include "QuietButton.h"
#include "SetupRail.h"
#include "WelcomeStep.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Left and right margin shared by the header, every step page and the bottom bar, so their edges
// line up.
constexpr int sideMargin = 40;
// Caps the error label's width, so a long message cannot take the width that Back and Next sit in.
constexpr int errorWidth = 460;

// A step that may be taller than the window, in a frameless scroll area.
QWidget* scrolling(QWidget* step)
{
    // The step is padded inside a page, and that page becomes the scroll area's content, so the
    // margins scroll along with the step.
    auto* page = new QWidget;
    auto* padding = new QVBoxLayout(page);
    padding->setContentsMargins(sideMargin, 24, sideMargin, 24);
    padding->addWidget(step);
    auto* area = new ClearScrollArea;
    area->setContent(page);
    return area;
}

} // namespace

// m_model is declared first, so it is constructed before the step widgets that receive it here.
SetupWizardView::SetupWizardView(Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_model(setup.hub, FolderChoiceView::services(this), setup.isLaptop,
              setup.appActive, std::move(setup.readings))
    , m_title(new HubLabel(22, QFont::DemiBold, Aurora::paper, false))
    , m_rail(new SetupRail)
    , m_steps(new QStackedWidget)
    , m_person(new PersonStep(m_model))
    , m_connect(new ConnectStep(m_model))
    , m_pairing(new PairingStep(m_model))
    , m_finish(new FinishStep(m_model))
    , m_error(new HubLabel(13, QFont::Normal, Aurora::ember))
    , m_back(new QuietButton(QString(), {.color = Aurora::paper}))
    , m_next(new AccentButton(QString()))
{
    // The welcome step is not put in a scroll area, and it gets 12 instead of 24 as its top and
    // bottom padding.
    auto* welcome = new QWidget;
    auto* welcomePadding = new QVBoxLayout(welcome);
    welcomePadding->setContentsMargins(sideMargin, 12, sideMargin, 12);
    welcomePadding->addWidget(new WelcomeStep);
    // refresh() picks the page with setCurrentIndex(int(step)), so the order of the pages added
    // here has to follow SetupStep's order.
    m_steps->addWidget(welcome);
    for (QWidget* step : {static_cast<QWidget*>(m_person), static_cast<QWidget*>(m_connect),
                          static_cast<QWidget*>(m_pairing), static_cast<QWidget*>(m_finish)})
        m_steps->addWidget(scrolling(step));

    auto* header = new QVBoxLayout;
    header->setContentsMargins(sideMargin, 24, sideMargin, 16);
    header->setSpacing(12);
    header->addWidget(m_title);
    header->addWidget(m_rail);

    m_error->setMaximumWidth(errorWidth);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(sideMargin, 14, sideMargin, 18);
    bar->setSpacing(10);
    // Stretch factor 1 on the error label, plus the stretch after it, keeps Back and Next at the
    // right edge.
    bar->addWidget(m_error, 1, Qt::AlignVCenter);
    bar->addStretch();
    bar->addWidget(m_back);
    bar->addWidget(m_next);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(makeHairline());
    layout->addWidget(m_steps, 1);
    layout->addWidget(makeHairline());
    layout->addLayout(bar);

    // The buttons only ask the model to move. The view follows through the model's changed signal
    // and refresh().
    connect(m_back, &QPushButton::clicked, &m_model, &SetupWizardModel::goBack);
    connect(m_next, &QPushButton::clicked, &m_model, &SetupWizardModel::goNext);
    // Return and keypad Enter press Next only while it is enabled, so the keys obey the same
    // canAdvance() rule as the button.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_next->isEnabled())
                m_next->click();
        });
    }
    // onFinish is moved into the lambda, and an empty function is skipped.
    connect(&m_model, &SetupWizardModel::finished, this, [onFinish = std::move(setup.onFinish)] {
        if (onFinish)
            onFinish();
    });
    // After the initial appActive value from Setup, this keeps the model in step with the
    // application's active state.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_model.setAppActive(state == Qt::ApplicationActive); });
    connect(&m_model, &SetupWizardModel::changed, this, &SetupWizardView::refresh);
    // A language change refreshes as well, because refresh() sets every translated text.
    connect(Loc::notifier(), &LocNotifier::changed, this, &SetupWizardView::refresh);
    // The first refresh fills the texts and shows the model's starting step.
    refresh();
}

void SetupWizardView::refresh()
{
    const SetupStep step = m_model.step();
    m_title->setText(Loc::t(QStringLiteral("Set up Pelorin Hub")));
    m_rail->setCurrent(step);
    // The page switch and the focus move happen only when the step actually changes. Other
    // refreshes, such as a new error or language, therefore leave focus where it is.
    if (m_steps->currentIndex() != int(step)) {
        m_steps->setCurrentIndex(int(step));
        if (step == SetupStep::person)
            m_person->nameField()->setFocus();
    }
    m_error->setTextOrHide(m_model.error());
    m_back->setText(Loc::t(QStringLiteral("Back")));
    m_back->setEnabled(m_model.canGoBack());
    m_next->setText(m_model.nextText());
    m_next->setEnabled(m_model.canAdvance());
    // The width of a longer text.
    m_next->updateGeometry();
}
