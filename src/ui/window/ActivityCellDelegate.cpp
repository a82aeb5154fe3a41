// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityCellDelegate.h"

#include "ActivityModel.h"
#include "Aurora.h"
#include "Pill.h"

#include <QPainter>

namespace {

QFont pillFont()
{
    return Aurora::font(11, QFont::DemiBold);
}

} // namespace

void ActivityCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Each cell first draws a hairline along its top edge, which makes the row dividers.
    painter->save();
    painter->setPen(QPen(Aurora::hairline, 1));
    painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    painter->restore();
    // Cells without a badge kind, that is every column but status, are drawn plainly with the
    // focus, hover and selection states taken out, so no highlight shows.
    if (!index.data(ActivityModel::KindRole).isValid()) {
        QStyleOptionViewItem plain = option;
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // A status with no text draws only the hairline.
    if (text.isEmpty())
        return;
    const Pill::Colors colors = Pill::colorsFor(index.data(ActivityModel::KindRole).toString());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(pillFont());
    const QFontMetrics metrics(pillFont());
    // The pill is the text plus 8 pixels each side, capped at the cell width less 4. Text 60 wide
    // in a 100 cell gives a 76 pill; in a 70 cell the pill is 66 and the text is elided to 50.
    const int width = std::min(metrics.horizontalAdvance(text) + 16, option.rect.width() - 4);
    const int height = metrics.height() + 4;
    // The pill sits 2 pixels in from the cell's left and is centred vertically.
    const QRectF box(option.rect.left() + 2, option.rect.center().y() - height / 2.0, width, height);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.background);
    // A radius of half the height gives the pill round ends.
    painter->drawRoundedRect(box, height / 2.0, height / 2.0);
    painter->setPen(colors.text);
    painter->drawText(box.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                      metrics.elidedText(text, Qt::ElideRight, int(box.width()) - 16));
    painter->restore();
}

QSize ActivityCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.data(ActivityModel::KindRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(pillFont());
    // Text width plus 20 covers the pill's 16 of padding and its margin; the status column sizes
    // to this hint.
    return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 20, metrics.height() + 8};
}
