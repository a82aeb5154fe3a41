// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QWidget>

// A short state word on a rounded, tinted background; its kind picks the
// colours. It keeps its ideal size.
class Pill : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor background;
        QColor text;
        friend bool operator==(const Colors&, const Colors&) = default;
    };

    // "problem" and "warn" in ember, "go" in blue, "ok" in mint; any other
    // kind looks like "plain".
    static Colors colorsFor(const QString& kind);

    Pill(const QString& text, const QString& kind, bool small = false, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setKind(const QString& kind);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sidePadding() const { return m_small ? 8 : 9; }

    QString m_text;
    QString m_kind;
    bool m_small;
};
