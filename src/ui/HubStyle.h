// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QProxyStyle>

// Fusion with the Hub's own check box: Fusion outlines the box in a shade of
// the window colour, which on the Hub's near-black window leaves only the
// tick in view. Here the box is a rounded square outlined in the soft paper
// colour on the panel fill, filled with iris when checked, with a bloom ring
// while it has the keyboard focus.
class HubStyle : public QProxyStyle {
    Q_OBJECT
public:
    HubStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The box's outline colour for a state of the check box.
    static QColor outlineColor(QStyle::State state);
};
