// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DialogOverlay.h"

#include "AccentButton.h"
#include "Aurora.h"
#include "Card.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "QuietButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

DialogOverlay::DialogOverlay(HubModel& hub, QWidget* parent)
    : ModalLayer(parent)
    , m_hub(hub)
{
    // Both signals go to follow, which decides from the model's current state alone.
    connect(&m_hub, &HubModel::confirmChanged, this, &DialogOverlay::follow);
    connect(&m_hub, &HubModel::promptChanged, this, &DialogOverlay::follow);
    follow();
}

void DialogOverlay::follow()
{
    // A confirm takes precedence over a prompt when both are set.
    const std::optional<ConfirmRequest> confirm = m_hub.confirm();
    const std::optional<PromptRequest> prompt = m_hub.prompt();
    const QUuid wanted = confirm ? confirm->id : prompt ? prompt->id : QUuid();
    // The box is rebuilt only when the wanted request changes or the box's presence does not match
    // it, so the same prompt again keeps the text already typed.
    if (wanted == m_shown && (box() != nullptr) == !wanted.isNull())
        return;
    m_shown = wanted;
    // The pointers into the old card are cleared first, so accept never reads a field from a box
    // that is gone.
    m_field = nullptr;
    m_accept = nullptr;
    m_cancel = nullptr;
    m_title.clear();
    if (confirm)
        build(confirm->title, confirm->message, confirm->button, false, {}, 0);
    else if (prompt)
        build(prompt->title, prompt->message, prompt->button, true, prompt->initial, prompt->maxLength);
    else
        setBox(nullptr);
}

void DialogOverlay::build(const QString& title, const QString& message, const QString& button, bool withField,
                          const QString& initial, int maxLength)
{
    m_title = title;
    auto* card = new Card(22);
    card->setFixedWidth(440);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->setSpacing(12);
    auto* heading = new HubLabel(17, QFont::DemiBold, Aurora::paper);
    heading->setText(title);
    layout->addWidget(heading);
    auto* text = new HubLabel(13, QFont::Normal, Aurora::paperSoft);
    text->setTextOrHide(message);
    layout->addWidget(text);
    if (withField) {
        // The field's label is "Phone name" whatever the prompt asks.
        m_field = new HubField(Loc::t(QStringLiteral("Phone name")), maxLength);
        m_field->setPlaceholderText({});
        m_field->setText(initial);
        // The starting text is selected, so typing replaces it.
        m_field->selectAll();
        layout->addWidget(m_field);
    }
    m_cancel = new QuietButton(Loc::t(QStringLiteral("Cancel")), {.color = Aurora::paper});
    m_accept = new AccentButton(button);
    // Accept is at least 120 wide, wider if its text needs it.
    m_accept->setMinimumWidth(std::max(120, m_accept->sizeHint().width()));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &DialogOverlay::cancel);
    connect(m_accept, &QPushButton::clicked, this, &DialogOverlay::accept);
    setBox(card);
    if (m_field)
        m_field->setFocus();
    else
        m_accept->setFocus();
}

void DialogOverlay::accept()
{
    if (const std::optional<ConfirmRequest> confirm = m_hub.confirm()) {
        // The request is cleared before its action runs, so an action that opens a new request is
        // not wiped out afterwards; the local copy keeps the action callable.
        m_hub.setConfirm(std::nullopt);
        if (confirm->action)
            confirm->action();
    } else if (const std::optional<PromptRequest> prompt = m_hub.prompt()) {
        // The text is read before the prompt is cleared, because clearing runs follow, which drops
        // m_field; without a field the starting text is passed.
        const QString text = m_field ? m_field->text() : prompt->initial;
        m_hub.setPrompt(std::nullopt);
        if (prompt->action)
            prompt->action(text);
    }
}

void DialogOverlay::cancel()
{
    // Cancel clears whichever request is open, the confirm first, and never runs its action.
    if (m_hub.confirm())
        m_hub.setConfirm(std::nullopt);
    else
        m_hub.setPrompt(std::nullopt);
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Return and Enter accept, Escape cancels, and these keys are consumed; any other key goes to
    // ModalLayer.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Escape:
        cancel();
        break;
    default:
        ModalLayer::keyPressEvent(event);
        return;
    }
    event->accept();
}
