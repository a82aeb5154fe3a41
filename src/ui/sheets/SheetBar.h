// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubLabel;
class QHBoxLayout;
class QPushButton;

// The bottom row of a sheet: the last error in the warning colour on the
// left, the sheet's buttons on the right in the order added.
class SheetBar : public QWidget {
    Q_OBJECT
public:
    explicit SheetBar(QWidget* parent = nullptr);

    void addButton(QPushButton* button);
    // Empty hides the line.
    void setError(const QString& error);

private:
    HubLabel* m_error;
    QHBoxLayout* m_buttons;
};
