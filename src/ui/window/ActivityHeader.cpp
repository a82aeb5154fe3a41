// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityHeader.h"

#include "Aurora.h"

#include <QPainter>

ActivityHeader::ActivityHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setFont(Aurora::font(Aurora::captionPixels, QFont::DemiBold));
    // No background fill, so the card shows through behind the titles.
    viewport()->setAutoFillBackground(false);
}

QSize ActivityHeader::sizeHint() const
{
    // The height comes from the font plus 8, not from the style's header height; the width is the
    // base class's.
    return {QHeaderView::sizeHint().width(), fontMetrics().height() + 8};
}

void ActivityHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->setFont(font());
    painter->setPen(Aurora::paperGhost);
    // Without a model the section draws blank; titles are drawn left-aligned, 4 pixels in, with no
    // section button behind them.
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                  : QString();
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}
