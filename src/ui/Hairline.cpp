// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Hairline.h"

#include "Aurora.h"

#include <QFrame>

QFrame* makeHairline()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // Without auto-fill a bare QFrame paints nothing, so the Window colour set below would never
    // show.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Aurora::hairline);
    line->setPalette(colours);
    return line;
}
