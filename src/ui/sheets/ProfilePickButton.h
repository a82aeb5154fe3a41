// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPushButton>

class Avatar;
class HubLabel;

// One profile in the list of the whose-phone sheet: its avatar, its name
// and a chevron, on a row that lights up under the pointer or the focus.
class ProfilePickButton : public QPushButton {
    Q_OBJECT
public:
    ProfilePickButton(const QString& id, const QString& name, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Avatar* m_avatar;
    HubLabel* m_name;
};
