// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QHeaderView>

// The activity table's column titles: small capitals in a faint colour on
// the card, without the desktop's header buttons.
class ActivityHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ActivityHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
