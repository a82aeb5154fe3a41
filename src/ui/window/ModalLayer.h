// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

// A dimmed backdrop over the whole of its parent with one box centred on
// it. Clicks on the backdrop do nothing; the pages under it get none.
class ModalLayer : public QWidget {
    Q_OBJECT
public:
    explicit ModalLayer(QWidget* parent);
    // Shows `box` (taken over) centred on the backdrop; null hides the layer.
    void setBox(QWidget* box);
    QWidget* box() const { return m_box; }
    // Covers the parent again after it changed size.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_box = nullptr;
};
