// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QScrollArea>

// A frameless scroll area that scrolls vertically and lets the window's
// background show through: neither it nor its content paints a fill of its
// own. It is no Tab stop: the keyboard moves through its content, which it
// scrolls into view.
class ClearScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ClearScrollArea(QWidget* parent = nullptr);

    // Shows `content`, which grows to the area's width.
    void setContent(QWidget* content);
};
