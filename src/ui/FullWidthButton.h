// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPen>
#include <QRectF>
#include <QString>

class QAbstractButton;
class QPainter;

// What the buttons that fill the width of their column share (a section's
// fold header, a row of a list to pick from): their set-up, and the ring
// that shows where the keyboard is.
namespace FullWidthButton {

// The name a screen reader says, the hand cursor, how the focus reaches it,
// and the whole width of the column at its own height.
void setUp(QAbstractButton& button, const QString& name, Qt::FocusPolicy focus);

// While `button` has the focus: a ring of `pen` around `box`, rounded by
// `radius`.
void paintFocusRing(QPainter& painter, const QAbstractButton& button, const QRectF& box, qreal radius,
                    const QPen& pen);

} // namespace FullWidthButton
