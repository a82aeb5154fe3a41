// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConnectionPicture.h"

#include "Aurora.h"
#include "Loc.h"
#include "LocNotifier.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// These pixel sizes are used by both minimumSizeHint and paintEvent, so the height the widget asks
// for matches what it paints.
constexpr int nodeRadius = 28;
constexpr int nodeTop = 8;
constexpr int labelGap = 8;
constexpr int tagHeight = 24;

enum class Symbol { phone, wifi, computer };

// The symbol is drawn with a 2-pixel round-capped pen and no fill, placed relative to the node's
// centre. The Wi-Fi sign is three arcs of radius 4.5, 9 and 13.5 around a point 6 below the
// centre, each sweeping 90 degrees from 45 degrees (Qt counts in sixteenths), with a dot 5 below
// the centre.
void drawSymbol(QPainter& painter, Symbol symbol, const QPointF& centre)
{
    painter.setPen(QPen(Aurora::paper, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::phone:
        painter.drawRoundedRect(QRectF(centre.x() - 7, centre.y() - 12, 14, 24), 3, 3);
        painter.drawPoint(QPointF(centre.x(), centre.y() + 8));
        break;
    case Symbol::wifi:
        for (int ring = 1; ring <= 3; ++ring) {
            const qreal r = 4.5 * ring;
            painter.drawArc(QRectF(centre.x() - r, centre.y() + 6 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        }
        painter.drawPoint(QPointF(centre.x(), centre.y() + 5));
        break;
    case Symbol::computer:
        painter.drawRoundedRect(QRectF(centre.x() - 12, centre.y() - 10, 24, 16), 2, 2);
        painter.drawLine(QPointF(centre.x() - 6, centre.y() + 11), QPointF(centre.x() + 6, centre.y() + 11));
        break;
    }
}

// A filled shield 10 wide and 12 high: straight sides run down from the shoulders, and two
// quadratic curves meet in a point at the bottom centre.
void drawShield(QPainter& painter, const QPointF& topLeft, const QColor& color)
{
    QPainterPath shield;
    shield.moveTo(topLeft + QPointF(5, 0));
    shield.lineTo(topLeft + QPointF(10, 2));
    shield.lineTo(topLeft + QPointF(10, 6));
    shield.quadTo(topLeft + QPointF(10, 10.5), topLeft + QPointF(5, 12));
    shield.quadTo(topLeft + QPointF(0, 10.5), topLeft + QPointF(0, 6));
    shield.lineTo(topLeft + QPointF(0, 2));
    shield.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(shield);
}

// Off and on give mint, will-ask gives the soft colour, and both blocked verdicts give ember.
// Checking and unknown break out of the switch to the faint colour, as does any value outside the
// enum.
QColor firewallColor(FirewallView firewall)
{
    switch (firewall) {
    case FirewallView::off:
    case FirewallView::on:
        return Aurora::mint;
    case FirewallView::willAsk:
        return Aurora::paperSoft;
    case FirewallView::blockedApp:
    case FirewallView::blockedAll:
        return Aurora::ember;
    case FirewallView::checking:
    case FirewallView::unknown:
        break;
    }
    return Aurora::paperFaint;
}

// A rounded tag with an optional shield, centred on `centreX`.
void drawTag(QPainter& painter, qreal centreX, qreal top, const QString& text, const QColor& color, bool shield)
{
    const QFontMetricsF metrics(painter.font());
    // 12 on each side, and 16 more for the shield.
    const qreal width = std::ceil(metrics.horizontalAdvance(text)) + (shield ? 40 : 24);
    const QRectF box(centreX - width / 2, top, width, tagHeight);
    painter.setPen(QPen(Aurora::hairline, 1));
    painter.setBrush(Aurora::panel);
    // A radius of half the height makes a capsule.
    painter.drawRoundedRect(box, tagHeight / 2.0, tagHeight / 2.0);
    qreal textLeft = box.left() + 12;
    if (shield) {
        // The 12-high shield sits 6 below the top, which centres it in the 24-high tag.
        drawShield(painter, QPointF(textLeft, box.top() + 6), color);
        textLeft += 16;
    }
    painter.setPen(color);
    // The text box runs from textLeft to 12 short of the right edge, so a shield pushes the text
    // right without touching the right padding.
    painter.drawText(QRectF(textLeft, box.top(), box.right() - 12 - textLeft, tagHeight), Qt::AlignVCenter, text);
}

} // namespace

ConnectionPicture::ConnectionPicture(bool showsChecks, QWidget* parent)
    : QWidget(parent)
    , m_showsChecks(showsChecks)
{
    // The height is fixed at the size hint, while the width can grow with the wizard.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painting reads the translated names each time, so a change of language only needs a new
    // accessible name and a repaint.
    connect(Loc::notifier(), &LocNotifier::changed, this, &ConnectionPicture::retranslate);
    retranslate();
}

void ConnectionPicture::retranslate()
{
    setAccessibleName(Loc::t(QStringLiteral("Your phone, home Wi-Fi, this computer")));
    update();
}

void ConnectionPicture::setState(bool serverUp, FirewallView firewall, LocalNetworkState localNetwork)
{
    m_serverUp = serverUp;
    m_firewall = firewall;
    m_localNetwork = localNetwork;
    update();
}

QString ConnectionPicture::firewallWord(FirewallView firewall)
{
    switch (firewall) {
    case FirewallView::off:
        return Loc::t(QStringLiteral("Off"));
    case FirewallView::on:
    // Will-ask also reads "On"; only its colour sets it apart from on.
    case FirewallView::willAsk:
        return Loc::t(QStringLiteral("On"));
    case FirewallView::blockedApp:
    case FirewallView::blockedAll:
        return Loc::t(QStringLiteral("Blocked"));
    case FirewallView::checking:
        return Loc::t(QStringLiteral("Checking…"));
    // Unknown gives an empty word, and paintEvent then shows the tag as "Firewall" alone.
    case FirewallView::unknown:
        break;
    }
    return {};
}

QSize ConnectionPicture::sizeHint() const
{
    return {520, minimumSizeHint().height()};
}

QSize ConnectionPicture::minimumSizeHint() const
{
    // Circles plus the name line take 8 + 56 + 8 + 20 = 92. With checks, two tags of 24 plus 8
    // each add 64, for a height of 160; without them, it is 96.
    const int labels = nodeTop + 2 * nodeRadius + labelGap + 20;
    return {360, m_showsChecks ? labels + 2 * (tagHeight + 8) + 4 : labels + 4};
}

void ConnectionPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is capped at 560 wide and centred, with nodes at 16%, 50% and 84% of the span.
    // At a width of 520, the centres fall at 83.2, 260 and 436.8.
    const qreal span = qMin<qreal>(width(), 560);
    const qreal left = (width() - span) / 2;
    const qreal centreY = nodeTop + nodeRadius;
    const QPointF centres[] = {{left + span * 0.16, centreY}, {left + span * 0.5, centreY}, {left + span * 0.84, centreY}};

    for (int wire = 0; wire < 2; ++wire) {
        // Each wire starts and ends 6 pixels outside the circles it joins.
        const QPointF from = centres[wire] + QPointF(nodeRadius + 6, 0);
        const QPointF to = centres[wire + 1] - QPointF(nodeRadius + 6, 0);
        if (m_serverUp) {
            // Both ends of the wire share a y, so the gradient's rect is given 1 pixel of height.
            painter.setPen(QPen(QBrush(Aurora::irisBloom(QRectF(from, to + QPointF(0, 1)))), 2));
        } else {
            // While the server is down, the wires are dashed in the ghost colour instead of the
            // gradient.
            painter.setPen(QPen(Aurora::paperGhost, 2, Qt::DashLine));
        }
        painter.drawLine(from, to);
    }

    const Symbol symbols[] = {Symbol::phone, Symbol::wifi, Symbol::computer};
    const QString names[] = {Loc::t(QStringLiteral("Your phone")), Loc::t(QStringLiteral("Home Wi-Fi")),
                             Loc::t(QStringLiteral("This computer"))};
    painter.setFont(Aurora::font(13, QFont::DemiBold));
    for (int node = 0; node < 3; ++node) {
        const QRectF circle(centres[node] - QPointF(nodeRadius, nodeRadius), QSizeF(2 * nodeRadius, 2 * nodeRadius));
        painter.setPen(QPen(QBrush(Aurora::irisBloom(circle)), 2));
        painter.setBrush(Aurora::void2);
        painter.drawEllipse(circle);
        drawSymbol(painter, symbols[node], centres[node]);
        painter.setPen(Aurora::paperSoft);
        // Each name box is 32% of the span wide, centred on its node, so the three boxes don't
        // overlap.
        const QRectF label(centres[node].x() - span * 0.16, circle.bottom() + labelGap, span * 0.32, 20);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, names[node]);
    }

    if (!m_showsChecks)
        return;
    painter.setFont(Aurora::font(12, QFont::DemiBold));
    // Tags start at 8 + 56 + 8 + 24 = 96, which is 4 below the end of the 20-high name line.
    qreal top = nodeTop + 2 * nodeRadius + labelGap + 24;
    // The tag centre is kept at least 110 from the right edge; at a width of 360, the computer's
    // centre of 302.4 moves to 250.
    const qreal computerX = qMin(centres[2].x(), width() - 110.0);
    const QString word = firewallWord(m_firewall);
    const QString firewallTag = Loc::t(QStringLiteral("Firewall"));
    // With a word, the tag reads like "Firewall · Blocked"; with an empty word, only "Firewall".
    drawTag(painter, computerX, top, word.isEmpty() ? firewallTag : firewallTag + QStringLiteral(" · ") + word,
            firewallColor(m_firewall), true);
    top += tagHeight + 8;
    // The second row shows a tag only when the local network reads off, and then in ember without
    // a shield.
    if (m_localNetwork == LocalNetworkState::off)
        drawTag(painter, computerX, top, Loc::t(QStringLiteral("Local Network off")), Aurora::ember, false);
}
