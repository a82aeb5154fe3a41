// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ClearScrollArea.h"

ClearScrollArea::ClearScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
}

void ClearScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    // setWidget turns the content's fill on.
    content->setAutoFillBackground(false);
}
