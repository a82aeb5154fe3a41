// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include <functional>

// Draws a profile row of the sidebar as a sidebar item: the avatar and the
// name, the current profile's name brighter and semibold.
class ProfileNavDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `isCurrent` tells whether a profile id is the selected one.
    explicit ProfileNavDelegate(std::function<bool(const QString&)> isCurrent, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int rowHeight = 44;

private:
    std::function<bool(const QString&)> m_isCurrent;
};
