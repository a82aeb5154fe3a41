// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QPushButton>

// A secondary action: a label on a clear capsule with a faint outline. The
// ghost form is smaller, without a visible outline.
class QuietButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        bool ghost = false;
        QColor color;
        int height = 40;
    };

    QuietButton(const QString& text, Look look, QWidget* parent = nullptr);

    // 1 when enabled, 0.4 when disabled.
    qreal opacity() const;
    // The label's colour: a ghost button in paper shows paperSoft.
    QColor labelColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sidePadding() const;

    Look m_look;
};
