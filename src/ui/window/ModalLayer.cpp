// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ModalLayer.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

ModalLayer::ModalLayer(QWidget* parent)
    : QWidget(parent)
{
    // The box sits in the middle; the layout gives it the height its
    // wrapped lines need at its width.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    hide();
    parent->installEventFilter(this);
}

void ModalLayer::setBox(QWidget* box)
{
    if (m_box && m_box != box) {
        m_box->hide();
        m_box->deleteLater();
    }
    m_box = box;
    if (!box) {
        hide();
        return;
    }
    static_cast<QGridLayout*>(layout())->addWidget(box, 0, 0, Qt::AlignCenter);
    box->show();
    place();
    show();
    raise();
}

void ModalLayer::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalLayer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0x02, 0x06, 0x0E, 150));
}

void ModalLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
