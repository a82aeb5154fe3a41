// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NoticeRow.h"

#include "Aurora.h"
#include "GlyphButton.h"
#include "HubLabel.h"
#include "Loc.h"

#include <QHBoxLayout>

// Both the tint and the leading glyph follow `warning`: ember with a warning sign when it is true,
// mint with a check mark when it is false.
NoticeRow::NoticeRow(const QString& text, bool warning, std::function<void()> close, QWidget* parent)
    : TintBox(warning ? Aurora::ember : Aurora::mint, parent)
    , m_text(new HubLabel(13, QFont::Normal, Aurora::paper))
    , m_close(new GlyphButton(Glyph::Shape::close, Aurora::paperSoft, 24))
{
    m_text->setText(text);
    // The text can be selected with the mouse, so a message can be copied out of the bar.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close->setAccessibleName(Loc::t(QStringLiteral("Close")));
    m_close->setToolTip(m_close->accessibleName());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(new Glyph(warning ? Glyph::Shape::warning : Glyph::Shape::check,
                                warning ? Aurora::ember : Aurora::mint, 16), 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignVCenter);
    // The row takes ownership of the callback by moving it into the lambda. An empty std::function
    // is checked before the call, so a row built without one shows a close button that does
    // nothing.
    connect(m_close, &GlyphButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
}

QString NoticeRow::text() const
{
    // The text is read back from the label, so it is whatever the constructor set.
    return m_text->text();
}
