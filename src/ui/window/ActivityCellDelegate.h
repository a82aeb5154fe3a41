// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QStyledItemDelegate>

// Draws the activity table's cells on a hairline: a cell that has a badge
// kind (ActivityModel::KindRole) as a small pill in the colours of that
// kind, nothing for an empty text; other cells as plain text.
class ActivityCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
