// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocalNetworkNoteView.h"

#include "Aurora.h"
#include "GlyphButton.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "Loc.h"
#include "QuietButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The hide button is made in the initialiser list so that hideButton() can return it; the other
// parts are reached only through their connections.
LocalNetworkNoteView::LocalNetworkNoteView(HubModel& hub, QWidget* parent)
    : TintBox(Aurora::ember, parent)
    , m_hide(new GlyphButton(Glyph::Shape::close, Aurora::paperSoft, 24))
{
    auto* what = new HubLabel(13, QFont::Normal, Aurora::paper);
    what->setText(Loc::t(QStringLiteral(
        "Local Network access is off for Pelorin Hub, so if this computer is off for a few days or your router is "
        "reset, "
        "your phone won't be able to find it again by itself.")));
    auto* how = new HubLabel(12.5, QFont::Normal, Aurora::paperSoft);
    how->setText(Loc::t(QStringLiteral("In your network settings, allow Pelorin Hub to use the local network.")));
    auto* open = new QuietButton(Loc::t(QStringLiteral("Open Network Settings")), {.color = Aurora::ember});
    // The same translated word names the symbol-only button for screen readers and serves as its
    // tooltip, since the button shows no text.
    const QString hide = Loc::t(QStringLiteral("Hide"));
    m_hide->setAccessibleName(hide);
    m_hide->setToolTip(hide);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(what);
    column->addWidget(how);
    column->addWidget(open, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(this);
    // The right margin is 10 against 14 on the left, because the hide button already draws its
    // symbol 4 px inside its own edge.
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(12);
    layout->addWidget(new Glyph(Glyph::Shape::warning, Aurora::ember, 18), 0, Qt::AlignTop);
    layout->addLayout(column, 1);
    // The hide button keeps to the top, level with the first line, like the warning symbol on the
    // left.
    layout->addWidget(m_hide, 0, Qt::AlignTop);
    // Both buttons only call the model; hub is captured by reference, so the model must outlive
    // this note.
    connect(open, &QPushButton::clicked, this, [&hub] { hub.openLocalNetworkSettings(); });
    connect(m_hide, &GlyphButton::clicked, this, [&hub] { hub.hideLocalNetworkNote(); });
}
