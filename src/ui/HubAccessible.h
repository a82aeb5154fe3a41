// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// What assistive technology reads where Qt's own accessibility would guess
// wrong: the Hub's windows are windows, the Home and Settings tabs are tabs
// in a tab list, and the pairing code is an image with a name.
namespace HubAccessible {

// Teaches Qt's accessibility these roles; once per process, from the first
// themed window on.
void install();

} // namespace HubAccessible
