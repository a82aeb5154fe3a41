// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QAbstractButton>

// A pill (see Pill) that can be clicked.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    PillButton(const QString& text, const QString& kind, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_kind;
};
