// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

class QFrame;

// A 1-pixel line in the hairline colour between parts of a view.
QFrame* makeHairline();
