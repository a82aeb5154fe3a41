// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

class QWidget;

// Whether a control draws its focus ring: it holds the focus and the
// keyboard put it there (Tab, Shift+Tab or a shortcut since the window's
// last click). A window that opens, or a click, focuses a control without
// a ring, so only one control looks current.
namespace FocusRing {

bool shown(const QWidget& widget);

} // namespace FocusRing
