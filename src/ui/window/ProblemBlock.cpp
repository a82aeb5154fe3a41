// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProblemBlock.h"

#include "Aurora.h"
#include "Glyph.h"
#include "HubLabel.h"
#include "QuietButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProblemBlock::ProblemBlock(const ProblemItem& item, std::function<void()> act, QWidget* parent)
    : QWidget(parent)
{
    auto* title = new HubLabel(13.5, QFont::DemiBold, Aurora::paper, false);
    title->setText(item.problem.title);
    auto* since = new HubLabel(12, QFont::Normal, Aurora::paperFaint, false);
    since->setTextOrHide(item.sinceText);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(title);
    heading->addWidget(since);
    // The stretch keeps the title and the start time together at the left edge.
    heading->addStretch();
    auto* description = new HubLabel(12.5, QFont::Normal, Aurora::paperSoft);
    description->setText(item.problem.description);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addLayout(heading);
    column->addWidget(description);
    // The button is made only when the problem has both a text and an action. Otherwise m_action
    // stays null, actionButton() returns null, and `act` is dropped without being used.
    if (item.problem.actionText && item.problem.action) {
        m_action = new QuietButton(*item.problem.actionText, {.color = Aurora::paper});
        column->addSpacing(4);
        column->addWidget(m_action, 0, Qt::AlignLeft);
        // A click runs the caller's `act`, not item.problem.action directly. ProfilePage passes a
        // callback that hands the action and its profile id to the hub.
        connect(m_action, &QPushButton::clicked, this, std::move(act));
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    // Top alignment keeps the marker level with the title line when the description wraps onto
    // several lines.
    layout->addWidget(new Glyph(Glyph::Shape::dot, Aurora::ember, 8), 0, Qt::AlignTop);
    layout->addLayout(column, 1);
}
