// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPushButton>

// A card (see Card) that is a button as a whole: its outline brightens
// under the pointer and with the focus. It is at least `floor` tall.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    explicit CardButton(int floor, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

};
