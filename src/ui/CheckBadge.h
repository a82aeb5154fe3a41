// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

// A large check mark on a mint circle, for a step that went well.
class CheckBadge : public QWidget {
    Q_OBJECT
public:
    explicit CheckBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {58, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
