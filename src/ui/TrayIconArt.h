// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QIcon>

// The images of the tray: the Hub's icon and the small marks of its menu,
// painted at every size asked for.
namespace TrayIconArt {

// An arrow rising into a round badge in the theme's gradient; when `paused`,
// two bars on a grey badge. Legible on light and dark panels.
QIcon hubIcon(bool paused);

// A filled circle, for the menu's status row.
QIcon dot(const QColor& color);

// A warning triangle with an exclamation mark, filled or outlined.
QIcon warning(const QColor& color, bool filled);

} // namespace TrayIconArt
