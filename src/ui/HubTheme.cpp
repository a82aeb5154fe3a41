// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubTheme.h"

#include "Aurora.h"
#include "HubAccessible.h"
#include "HubStyle.h"

#include <QApplication>
#include <QChildEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>
#include <QWidget>

namespace {

// A style set on a widget does not reach its children by itself: this
// filter, on the window and on every widget inside it, gives each child the
// Hub's style as it is added, before it is first drawn, and sees every click
// inside. Windows opened over a Hub window (dialogs) are left to the
// desktop.
class StyleSpreader final : public QObject {
public:
    using QObject::QObject;

    void adopt(QWidget* widget)
    {
        // The style is compared first, so a widget that already has it is not given it again.
        if (widget->style() != HubTheme::style())
            widget->setStyle(HubTheme::style());
        widget->installEventFilter(this);
        // Children that already exist are adopted here, and later ones through ChildAdded; windows
        // among them keep their own look.
        for (QObject* child : widget->children()) {
            if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
                adopt(inner);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click ends the keyboard's turn: focus rings hide until the next
        // Tab (FocusRing).
        if (event->type() == QEvent::MouseButtonPress)
            static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        // ChildAdded comes when a child gets this parent, before it is shown, so it is styled
        // before its first paint; adopt then reaches its own children.
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
                adopt(static_cast<QWidget*>(child));
        }
        // The filter never consumes an event, so the click and the new child go on as usual.
        return QObject::eventFilter(watched, event);
    }
};

StyleSpreader* spreader()
{
    // One filter serves the whole process and is owned by qApp, so every Hub window shares it.
    static StyleSpreader* const one = new StyleSpreader(qApp);
    return one;
}

} // namespace

namespace HubTheme {

QPalette palette()
{
    QPalette colors;
    // Active and Inactive get the same colours, so a window keeps its look when it loses the
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Window, Aurora::void1);
        colors.setColor(group, QPalette::WindowText, Aurora::paper);
        colors.setColor(group, QPalette::Base, Aurora::void2);
        colors.setColor(group, QPalette::AlternateBase, Aurora::void1);
        colors.setColor(group, QPalette::Text, Aurora::paper);
        colors.setColor(group, QPalette::PlaceholderText, Aurora::paperGhost);
        colors.setColor(group, QPalette::Button, Aurora::void2);
        colors.setColor(group, QPalette::ButtonText, Aurora::paper);
        colors.setColor(group, QPalette::BrightText, Aurora::bloom);
        colors.setColor(group, QPalette::Highlight, Aurora::iris);
        colors.setColor(group, QPalette::HighlightedText, Aurora::paper);
        colors.setColor(group, QPalette::Link, Aurora::bloom);
        colors.setColor(group, QPalette::LinkVisited, Aurora::bloom);
        colors.setColor(group, QPalette::ToolTipBase, Aurora::void2);
        colors.setColor(group, QPalette::ToolTipText, Aurora::paper);
        colors.setColor(group, QPalette::Light, Aurora::paperGhost);
        colors.setColor(group, QPalette::Midlight, Aurora::void2);
        colors.setColor(group, QPalette::Mid, Aurora::void2);
        colors.setColor(group, QPalette::Dark, Aurora::void1);
        colors.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled text turns ghost; disabled roles not set here keep QPalette's defaults.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(QPalette::Disabled, role, Aurora::paperGhost);
    colors.setColor(QPalette::Disabled, QPalette::Window, Aurora::void1);
    colors.setColor(QPalette::Disabled, QPalette::Base, Aurora::void2);
    colors.setColor(QPalette::Disabled, QPalette::Button, Aurora::void2);
    return colors;
}

QStyle* style()
{
    // The lambda runs only on the first call, and qApp owns the style from then on.
    static QStyle* const hub = [] {
        QStyle* made = new HubStyle;
        made->setParent(qApp);
        return made;
    }();
    return hub;
}

void applyTo(QWidget* window)
{
    // Children inherit this palette, and auto-fill paints the Window colour behind them.
    window->setPalette(palette());
    window->setAutoFillBackground(true);
    // The spreader gives the window and everything inside it the shared HubStyle, now and as
    // children are added.
    spreader()->adopt(window);
    HubAccessible::install();
}

void paintBackdrop(QPainter& painter, const QWidget& widget)
{
    const QWidget* window = widget.window();
    const QSizeF size = window->size();
    painter.save();
    // Shifting by the widget's place in its window turns the coordinates below into window
    // coordinates; for a widget at 100,40 the painter moves by -100,-40.
    painter.translate(-widget.mapTo(window, QPoint(0, 0)));
    const QRectF all(QPointF(0, 0), size);
    painter.fillRect(all, Aurora::void1);
    // In an 800 by 600 window the glow is centred at 120,0 with radius 480 and the bloom at
    // 800,600 with radius 400; only the part over the widget reaches the screen.
    QRadialGradient glow(QPointF(size.width() * 0.15, 0), size.width() * 0.6);
    QColor iris = Aurora::iris;
    iris.setAlpha(34);
    glow.setColorAt(0, iris);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(all, glow);
    QRadialGradient bloom(QPointF(size.width(), size.height()), size.width() * 0.5);
    QColor teal = Aurora::bloom;
    teal.setAlpha(20);
    bloom.setColorAt(0, teal);
    bloom.setColorAt(1, Qt::transparent);
    painter.fillRect(all, bloom);
    painter.restore();
}

void useDesktopLook(QWidget* dialog)
{
    // The application's style and palette are both set outright, so the dialog does not keep the
    // Aurora palette it would inherit from a Hub parent.
    dialog->setStyle(QApplication::style());
    dialog->setPalette(QApplication::palette());
}

} // namespace HubTheme
