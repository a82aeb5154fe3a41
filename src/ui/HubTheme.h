// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPalette>

class QPainter;
class QStyle;
class QWidget;

// The dark look of the Hub's windows, whatever the desktop theme: Qt's
// Fusion style with the Hub's own check box (HubStyle) and the Aurora
// palette, set on each Hub window and taken over by everything inside it. Standard dialogs keep the desktop's look.
namespace HubTheme {

QPalette palette();

// The one HubStyle the Hub's windows share.
QStyle* style();

// Gives a top-level window the theme; its children inherit it.
void applyTo(QWidget* window);

// Paints the window's backdrop, the window colour with a blue glow at the
// top and a cyan one at the lower corner, over `widget`, which may lie
// anywhere in its window: the glows keep their place in the window.
void paintBackdrop(QPainter& painter, const QWidget& widget);

// Gives a dialog opened over a Hub window back the desktop's look.
void useDesktopLook(QWidget* dialog);

} // namespace HubTheme
