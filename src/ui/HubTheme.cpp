#include "HubTheme.h"

#include "Aurora.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// A style set on a window does not reach its children by itself; a style
// sheet on the window makes them inherit the window's style as its base.
// The sheet also gives tooltips the theme.
const char* const kSheet = "QToolTip { color: #EFF6FD; background-color: #0C1626; border: 1px solid #3A4658; }";

} // namespace

namespace HubTheme {

QPalette palette()
{
    QPalette colors;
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
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(QPalette::Disabled, role, Aurora::paperGhost);
    colors.setColor(QPalette::Disabled, QPalette::Window, Aurora::void1);
    colors.setColor(QPalette::Disabled, QPalette::Base, Aurora::void2);
    colors.setColor(QPalette::Disabled, QPalette::Button, Aurora::void2);
    return colors;
}

QStyle* style()
{
    static QStyle* const fusion = [] {
        QStyle* made = QStyleFactory::create(QStringLiteral("Fusion"));
        made->setParent(qApp);
        return made;
    }();
    return fusion;
}

void applyTo(QWidget* window)
{
    window->setStyle(style());
    window->setPalette(palette());
    window->setAutoFillBackground(true);
    window->setStyleSheet(QString::fromLatin1(kSheet));
}

void useDesktopLook(QWidget* dialog)
{
    dialog->setStyle(QApplication::style());
    dialog->setPalette(QApplication::palette());
}

} // namespace HubTheme
