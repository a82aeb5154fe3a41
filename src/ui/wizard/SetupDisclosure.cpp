// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupDisclosure.h"

#include "Aurora.h"

#include <QToolButton>
#include <QVBoxLayout>

// The content is placed in this widget's layout, which makes this widget its parent.
SetupDisclosure::SetupDisclosure(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_header(new QToolButton)
    , m_content(content)
{
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setAutoRaise(true);
    m_header->setFont(Aurora::font(13, QFont::DemiBold));
    m_header->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_header, 0, Qt::AlignLeft);
    layout->addWidget(m_content);
    // Hidden at the start to match m_open being false and the right arrow.
    m_content->hide();
    // Each click flips the open state through setOpen.
    connect(m_header, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
}

void SetupDisclosure::setTitle(const QString& title)
{
    m_header->setText(title);
}

bool SetupDisclosure::isOpen() const
{
    return m_open;
}

// Keeps the stored state, the arrow and the content's visibility together; setting the current
// state again changes nothing visible.
void SetupDisclosure::setOpen(bool open)
{
    m_open = open;
    m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(open);
}
