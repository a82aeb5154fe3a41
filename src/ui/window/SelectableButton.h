// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FocusRing.h"

#include <QAbstractButton>
#include <QPen>

class QPainter;

// A button of the hub window's navigation (a sidebar item, a tab): a title
// that marks the current page while selected, on a rounded highlight that
// also follows the pointer and the keyboard's focus.
class SelectableButton : public QAbstractButton {
    Q_OBJECT
public:
    SelectableButton(const QString& title, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // The highlight in `box`, rounded by `radius`: `selectedFill` while
    // selected, the panel's colour while only `lit`, nothing otherwise;
    // outlined by `edge`.
    static void paintHighlight(QPainter& painter, const QRectF& box, qreal radius, bool selected, bool lit,
                               const QColor& selectedFill, const QPen& edge = Qt::NoPen);

protected:
    // Under the pointer or holding the focus.
    bool isLit() const { return underMouse() || FocusRing::shown(*this); }
    QColor titleColour() const;

private:
    bool m_selected;
};
