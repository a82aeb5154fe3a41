// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubAccessible.h"

#include "Loc.h"
#include "PathField.h"
#include "TabPill.h"

#include <QAccessibleWidget>

namespace {

// A tab of the window's tab bar: selected while its page shows; pressing it
// shows the page.
class TabAccessible final : public QAccessibleWidget {
public:
    explicit TabAccessible(TabPill* tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->isSelected();
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            tab()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TabPill* tab() const { return static_cast<TabPill*>(widget()); }
};

// The pairing code, read as an image named for what it is.
class CodeAccessible final : public QAccessibleWidget {
public:
    explicit CodeAccessible(QWidget* code)
        : QAccessibleWidget(code, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Loc::t(QStringLiteral("Pairing QR code"));
        return QAccessibleWidget::text(kind);
    }
};

// The path inside a path field, which the keyboard can select: read with
// the field's name, the path as its value.
class PathTextAccessible final : public QAccessibleWidget {
public:
    PathTextAccessible(QWidget* text, const PathField* field)
        : QAccessibleWidget(text, QAccessible::StaticText)
        , m_field(field)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return m_field->accessibleName();
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return m_field->path();
        return QAccessibleWidget::text(kind);
    }

private:
    const PathField* m_field;
};

QAccessibleInterface* roles(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("TopWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("HubTabBar"))
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    if (className == QLatin1String("TabPill"))
        return new TabAccessible(static_cast<TabPill*>(widget));
    if (className == QLatin1String("QRCodeView"))
        return new CodeAccessible(widget);
    if (className == QLatin1String("QLabel")) {
        if (const PathField* field = PathField::holding(widget))
            return new PathTextAccessible(widget, field);
    }
    return nullptr;
}

} // namespace

namespace HubAccessible {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(roles);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace HubAccessible
