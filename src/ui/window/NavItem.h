// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "SelectableButton.h"

// One item of the sidebar: a symbol and a title on a rounded highlight that
// marks the current item and follows the pointer.
class NavItem : public SelectableButton {
    Q_OBJECT
public:
    NavItem(const QString& title, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {180, 36}; }

    // The highlight behind an item, shared with the profile rows.
    static void paintBackground(QPainter& painter, const QRectF& box, bool selected, bool hover);

protected:
    void paintEvent(QPaintEvent* event) override;
};
