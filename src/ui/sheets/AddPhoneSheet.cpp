// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AddPhoneSheet.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PairWaitModel.h"
#include "PairWaitView.h"
#include "ProfileText.h"
#include "QuietButton.h"
#include "SheetBar.h"
#include "SheetSizes.h"

#include <QVBoxLayout>

// The header declares m_model before m_view, so the model exists when the view takes *m_model; the
// button texts start empty and refresh fills them.
AddPhoneSheet::AddPhoneSheet(const Profile& profile, int mainPort, QWidget* parent)
    : HubSheet(parent)
    , m_model(std::make_unique<PairWaitModel>(profile, mainPort))
    , m_view(new PairWaitView(*m_model, QString()))
    , m_bar(new SheetBar)
    , m_done(new AccentButton(QString()))
    , m_close(new QuietButton(QString(), {.color = Aurora::paper}))
{
    m_bar->addButton(m_close);
    m_bar->addButton(m_done);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SheetSizes::sideMargin, SheetSizes::topMargin, SheetSizes::sideMargin,
                               SheetSizes::bottomMargin);
    layout->setSpacing(22);
    layout->addWidget(m_view);
    layout->addWidget(m_bar);

    // Both buttons only ask to be closed; the window deletes the sheet.
    connect(m_done, &QPushButton::clicked, this, &HubSheet::dismissed);
    connect(m_close, &QPushButton::clicked, this, &HubSheet::dismissed);
    connect(m_model.get(), &PairWaitModel::connectedNameChanged, this, &AddPhoneSheet::refresh);
    connect(Loc::notifier(), &LocNotifier::changed, this, &AddPhoneSheet::refresh);
    refresh();
    keepWidth(SheetSizes::codeSheetWidth);
}

AddPhoneSheet::~AddPhoneSheet()
{
    // The view goes before the model it shows; the wait ends with the sheet.
    m_model->stop();
    // The explicit delete is needed because child widgets are deleted only by the QWidget base
    // destructor, which runs after m_model's unique_ptr has already been destroyed.
    delete m_view;
}

void AddPhoneSheet::refresh()
{
    // The sheet counts as connected once the model reports a phone name.
    const bool connected = m_model->connectedName().has_value();
    m_view->setHeading(Loc::tf(QStringLiteral("Scan this to pair with {0} profile"),
                               ProfileText::possessive(m_model->profile().name)));
    m_done->setText(Loc::t(QStringLiteral("Done")));
    m_close->setText(Loc::t(QStringLiteral("Close")));
    m_done->setVisible(connected);
    m_close->setVisible(!connected);
    // Once connected, Done is the only visible button, so it serves Return and Escape both; before
    // that, Return has no button and Escape presses Close. The cast gives the ternary's two
    // branches one pointer type.
    QPushButton* close = connected ? static_cast<QPushButton*>(m_done) : m_close;
    setKeyButtons(connected ? m_done : nullptr, close);
}
