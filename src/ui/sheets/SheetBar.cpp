// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SheetBar.h"

#include "Aurora.h"
#include "HubLabel.h"

#include <QHBoxLayout>
#include <QPushButton>

// The error label gets stretch 1 and the stretch after it keeps the buttons at the right edge, so
// a long error wraps in the space the buttons leave and a hidden error leaves the buttons where
// they are.
SheetBar::SheetBar(QWidget* parent)
    : QWidget(parent)
    , m_error(new HubLabel(13, QFont::Normal, Aurora::ember))
    , m_buttons(new QHBoxLayout)
{
    // Starts hidden, so a new bar shows only its buttons until setError gets a non-empty text.
    m_error->hide();
    m_buttons->setSpacing(10);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_error, 1, Qt::AlignVCenter);
    layout->addStretch();
    layout->addLayout(m_buttons);
}

void SheetBar::addButton(QPushButton* button)
{
    m_buttons->addWidget(button);
}

void SheetBar::setError(const QString& error)
{
    m_error->setTextOrHide(error);
}
