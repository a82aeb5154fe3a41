// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TopWindow.h"

#include "HubTheme.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TopWindow::TopWindow(const QString& titleText, QWidget* body)
    : QWidget(nullptr, Qt::Window)
    , m_titleText(titleText)
    , m_layout(new QVBoxLayout(this))
{
    // The window is deleted when it closes. A close refused through closeEvent's ignore keeps it
    // alive.
    setAttribute(Qt::WA_DeleteOnClose);
    HubTheme::applyTo(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The body is the last layout item and has stretch 1. addBanner relies on it staying last.
    m_layout->addWidget(body, 1);
    retitle();
    connect(Loc::notifier(), &LocNotifier::changed, this, &TopWindow::retitle);
}

void TopWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    HubTheme::paintBackdrop(painter, *this);
}

void TopWindow::retitle()
{
    setWindowTitle(Loc::t(m_titleText));
}

void TopWindow::addBanner(QWidget* banner)
{
    // Inserts just before the body, so banners stack above it in the order they were added.
    // Example: with only the body, count is 1 and the banner goes to index 0; the next banner goes
    // to index 1.
    m_layout->insertWidget(m_layout->count() - 1, banner);
}

void TopWindow::closeUnguarded()
{
    // The flag is never reset, so every later close also skips the guard.
    m_unguarded = true;
    close();
}

void TopWindow::placeCentred(const QSize& size)
{
    resize(size);
    // Centres the window on the screen's available geometry, and is skipped when there is no
    // screen.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TopWindow::closeEvent(QCloseEvent* event)
{
    // A false answer from the guard ignores the event, so the window stays open.
    if (!m_unguarded && m_guard && !m_guard(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
