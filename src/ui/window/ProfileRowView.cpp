// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileRowView.h"

#include "Aurora.h"
#include "Avatar.h"
#include "FittingNames.h"
#include "FocusRing.h"
#include "HubLabel.h"
#include "Loc.h"
#include "Pill.h"
#include "RowPills.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// The row starts blank. m_shown is false until the first setContent, so that first call always
// fills the widgets, even when its values equal the defaults.
ProfileRowView::ProfileRowView(QWidget* parent)
    : QAbstractButton(parent)
    , m_avatar(new Avatar({}, {}, 34))
    , m_name(new HubLabel(14, QFont::DemiBold, Aurora::paper, false))
    , m_problems(new Pill({}, QStringLiteral("problem"), true))
    , m_state(new Pill({}, QStringLiteral("plain"), true))
    , m_phones(new FittingNames({}, {}, {}))
    , m_count(new HubLabel(14, QFont::DemiBold, Aurora::paper, false))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The parts let mouse events pass through, so hover, press and click all reach the row button
    // itself.
    for (QWidget* part : std::initializer_list<QWidget*>{m_avatar, m_name, m_problems, m_state, m_phones, m_count})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* caption = new HubLabel(11.5, QFont::Normal, Aurora::paperFaint, false);
    caption->setText(Loc::t(QStringLiteral("photos & videos")));
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_name);
    top->addWidget(m_problems);
    top->addWidget(m_state);
    top->addStretch();
    auto* middle = new QVBoxLayout;
    middle->setSpacing(3);
    // Stretches above and below centre the name line and the phones vertically in the row.
    middle->addStretch();
    middle->addLayout(top);
    middle->addWidget(m_phones);
    middle->addStretch();
    // The library count and its caption sit right-aligned at the row's right end.
    auto* right = new QVBoxLayout;
    right->setSpacing(1);
    right->addWidget(m_count, 0, Qt::AlignRight);
    right->addWidget(caption, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    layout->addLayout(middle, 1);
    layout->addLayout(right);
}

void ProfileRowView::setContent(const Profile& profile, const ProfileRowState& row)
{
    // A repeat of the same profile and row returns at once. The m_shown check keeps the very first
    // call from being skipped.
    if (m_shown && profile == m_profile && row == m_row)
        return;
    m_shown = true;
    m_profile = profile;
    m_row = row;
    setAccessibleName(profile.name);
    m_avatar->setProfile(profile.id, profile.name);
    m_name->setText(profile.name);
    m_problems->setText(RowPills::problemText(row.problems));
    m_problems->setVisible(!row.problems.isEmpty());
    m_state->setText(row.stateText);
    m_state->setKind(RowPills::stateKind(row.stateKind));
    m_state->setVisible(!row.stateText.isEmpty());
    // When the profile is unavailable, the phone names and suffix are dropped and only the list
    // note shows.
    if (row.unavailable)
        m_phones->setContent({}, {}, row.listNote);
    else
        m_phones->setContent(row.phoneNames, row.lineSuffix, row.listNote);
    m_count->setText(row.countText);
}

QSize ProfileRowView::sizeHint() const
{
    // The row's size is exactly what its layout asks for.
    return layout()->sizeHint();
}

void ProfileRowView::paintEvent(QPaintEvent*)
{
    // The panel background is painted only when the row is hovered, shows a focus ring or is
    // pressed. Otherwise it stays transparent. WA_Hover makes Qt repaint on mouse enter and leave,
    // so this check runs again then.
    if (!underMouse() && !FocusRing::shown(*this) && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Aurora::panel);
    // The 2-pixel inset keeps neighbouring rows' highlights from touching.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
}
