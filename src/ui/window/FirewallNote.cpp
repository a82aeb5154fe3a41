// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FirewallNote.h"

#include "Aurora.h"
#include "Glyph.h"
#include "HubLabel.h"
#include "Loc.h"
#include "QuietButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The text label and the button are made in the initialiser list so that openButton() can hand the
// button to the owner; this constructor connects nothing to it.
FirewallNote::FirewallNote(const QString& text, QWidget* parent)
    : TintBox(Aurora::ember, parent)
    , m_text(new HubLabel(13, QFont::Normal, Aurora::paper))
    , m_open(new QuietButton(Loc::t(QStringLiteral("Open Network Settings")), {.color = Aurora::ember}))
{
    m_text->setText(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    // The warning symbol keeps to the top of the row, so it stays beside the first line when the
    // text column is taller.
    layout->addWidget(new Glyph(Glyph::Shape::warning, Aurora::ember, 18), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(m_text);
    // AlignLeft keeps the button at its own width instead of stretching it across the column.
    column->addWidget(m_open, 0, Qt::AlignLeft);
    // Stretch 1 gives the text column all the width the symbol leaves.
    layout->addLayout(column, 1);
}

void FirewallNote::setText(const QString& text)
{
    m_text->setText(text);
}

QString FirewallNote::text() const
{
    return m_text->text();
}
