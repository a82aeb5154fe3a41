// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilePickButton.h"

#include "Aurora.h"
#include "Avatar.h"
#include "FocusRing.h"
#include "FullWidthButton.h"
#include "HubLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int avatarSize = 28;
constexpr int pickRowHeight = 48;
constexpr qreal pickCornerRadius = 10;

} // namespace

// The row is one QPushButton; its avatar, name and chevron are only drawn on top of it.
ProfilePickButton::ProfilePickButton(const QString& id, const QString& name, QWidget* parent)
    : QPushButton(parent)
    , m_avatar(new Avatar(id, name, avatarSize))
    , m_name(new HubLabel(15, QFont::Medium, Aurora::paper, false))
{
    FullWidthButton::setUp(*this, name, Qt::StrongFocus);
    m_name->setText(name);
    // Clicks, hover and presses pass through the child labels to the button, so underMouse and
    // isDown in paintEvent see them.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* chevron = new HubLabel(17, QFont::Normal, Aurora::paperFaint, false);
    chevron->setText(QStringLiteral("›"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 14, 0);
    layout->setSpacing(12);
    layout->addWidget(m_avatar);
    layout->addWidget(m_name, 1);
    layout->addWidget(chevron);
}

QSize ProfilePickButton::sizeHint() const
{
    // The width comes from QPushButton; the height is always pickRowHeight, 48.
    return {QPushButton::sizeHint().width(), pickRowHeight};
}

void ProfilePickButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1.5-pixel focus ring's edges on pixel boundaries inside the
    // widget instead of clipping half of them.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, pickCornerRadius, pickCornerRadius);
    // The row lights on hover, while its focus ring is shown, and while pressed; otherwise it uses
    // the panel colour.
    const bool lit = underMouse() || FocusRing::shown(*this) || isDown();
    painter.fillPath(shape, lit ? Aurora::hairline : Aurora::panel);
    FullWidthButton::paintFocusRing(painter, *this, box, pickCornerRadius, QPen(Aurora::iris, 1.5));
}
