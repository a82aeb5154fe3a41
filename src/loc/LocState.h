// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>
#include <QString>

// The current language ("en" or "es") as an observable property, for views
// that redraw when it changes. One shared instance, created on first use on
// the main thread; it follows Loc::notifier().
class LocState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)

public:
    static LocState* shared();

    QString current() const { return m_current; }

Q_SIGNALS:
    void currentChanged(const QString& current);

private:
    LocState();

    QString m_current;
};
