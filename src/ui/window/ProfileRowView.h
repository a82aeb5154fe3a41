// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"
#include "ProfileRowState.h"

#include <QAbstractButton>

class Avatar;
class FittingNames;
class HubLabel;
class Pill;

// One profile on the overview: avatar, name, problem and state pills, the
// phones on one line and the library's count. The whole row is a button.
class ProfileRowView : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileRowView(QWidget* parent = nullptr);
    // Shows the profile and its row; the same again changes nothing.
    void setContent(const Profile& profile, const ProfileRowState& row);

    Pill* problemPill() const { return m_problems; }
    Pill* statePill() const { return m_state; }
    FittingNames* phones() const { return m_phones; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Profile m_profile;
    ProfileRowState m_row;
    bool m_shown = false;
    Avatar* m_avatar;
    HubLabel* m_name;
    Pill* m_problems;
    Pill* m_state;
    FittingNames* m_phones;
    HubLabel* m_count;
};
