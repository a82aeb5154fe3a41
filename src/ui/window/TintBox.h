// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QWidget>

// A rounded box tinted in one colour with a faint outline of it: the look of
// the notes and messages laid over or into the pages.
class TintBox : public QWidget {
    Q_OBJECT
public:
    explicit TintBox(const QColor& tint, QWidget* parent = nullptr);
    void setTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};
