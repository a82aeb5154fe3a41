// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class QPainter;

// A profile's initial on a circle in the profile's own colour.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString& id, const QString& name, int size, QWidget* parent = nullptr);

    void setProfile(const QString& id, const QString& name);
    QSize sizeHint() const override { return {m_size, m_size}; }
    // Draws the avatar of a profile into `box`.
    static void paint(QPainter& painter, const QRectF& box, const QString& id, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
    QString m_name;
    int m_size;
};
