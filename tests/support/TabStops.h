// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Walks a window's Tab order with real key presses, from `first` round to
// it again.
namespace TabStops {

struct Walk {
    // Every control the focus stopped at, in order.
    QList<QWidget*> stops;
    // The stops a screen reader could not name or tell the kind of.
    QStringList silent;
    // Tab came round to `first`.
    bool round = false;
};

inline Walk walk(QWidget* first, int most = 100)
{
    Walk walk;
    first->setFocus(Qt::TabFocusReason);
    QWidget* current = first;
    do {
        walk.stops << current;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(current);
        const QAccessible::Role role = read ? read->role() : QAccessible::NoRole;
        if (!read || read->text(QAccessible::Name).trimmed().isEmpty() || role == QAccessible::Client
            || role == QAccessible::Pane || role == QAccessible::NoRole)
            walk.silent << QStringLiteral("%1 (role %2)")
                               .arg(QString::fromLatin1(current->metaObject()->className()))
                               .arg(int(role));
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
    } while (current && current != first && walk.stops.size() < most);
    walk.round = current == first;
    return walk;
}

} // namespace TabStops
