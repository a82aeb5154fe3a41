// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileNavDelegate.h"

#include "Aurora.h"
#include "Avatar.h"
#include "NavItem.h"
#include "ProfileListModel.h"

#include <QPainter>

// isCurrent is asked for each row at paint time, so a change of selection shows only when that row
// is repainted.
ProfileNavDelegate::ProfileNavDelegate(std::function<bool(const QString&)> isCurrent, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_isCurrent(std::move(isCurrent))
{
}

void ProfileNavDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString id = index.data(ProfileListModel::IdRole).toString();
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool current = m_isCurrent(id);
    // Focus counts as hover only when it arrived from the keyboard. A row focused by a click is
    // highlighted only while the mouse is over it.
    const bool keyboardFocus = option.state.testFlag(QStyle::State_HasFocus)
                               && option.state.testFlag(QStyle::State_KeyboardFocusChange);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver) || keyboardFocus;
    // The 6-pixel side inset and 2-pixel top and bottom inset leave a gap between neighbouring
    // rows' backgrounds.
    const QRectF box = QRectF(option.rect).adjusted(6, 2, -6, -2);
    NavItem::paintBackground(*painter, box, current, hover);
    // The 26-pixel avatar sits 6 pixels inside the box, centred vertically: its top is the centre
    // minus 13.
    Avatar::paint(*painter, QRectF(box.left() + 6, box.center().y() - 13, 26, 26), id, name);
    // Font and pen are saved and restored so the changes here don't leak to whatever paints after
    // this row.
    painter->save();
    painter->setFont(Aurora::font(13, current ? QFont::DemiBold : QFont::Normal));
    painter->setPen(current ? Aurora::paper : Aurora::paperSoft);
    // The text starts 42 pixels in (a 6-pixel margin, the 26-pixel avatar and a 10-pixel gap) and
    // stops 6 pixels before the right edge.
    const QRectF text = box.adjusted(42, 0, -6, 0);
    // The name is elided to fit that width. The model's tooltip role still returns the full name.
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
    painter->restore();
}

QSize ProfileNavDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row gets the same height, rowHeight (44), whatever the length of the name.
    return {180, rowHeight};
}
