// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "SelectableButton.h"

// One tab of the hub window's tab bar: a title on a capsule that is filled
// while the tab is the current one.
class TabPill : public SelectableButton {
    Q_OBJECT
public:
    TabPill(const QString& title, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
