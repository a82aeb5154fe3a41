// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "QRCodeView.h"

#include "Aurora.h"
#include "HubLabel.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "QRCodeImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal cornerRadius = 8;

} // namespace

QRCodeView::QRCodeView(int edge, QWidget* parent)
    : QWidget(parent)
    , m_edge(edge)
    , m_fallback(new HubLabel(13, QFont::Normal, Aurora::paperFaint))
{
    setFixedSize(edge, edge);
    m_fallback->setAlignment(Qt::AlignCenter);
    m_fallback->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_fallback);
    connect(Loc::notifier(), &LocNotifier::changed, this, &QRCodeView::retranslate);
    retranslate();
}

void QRCodeView::retranslate()
{
    m_fallback->setText(Loc::t(QStringLiteral("Could not generate QR code")));
}

void QRCodeView::setPayload(const std::optional<QString>& payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    m_dark.clear();
    m_modules = 0;
    if (payload) {
        // The encoder's picture holds each module as a square of `scale`
        // pixels: its centre pixel tells the module.
        const QImage image = QRCodeImage::make(*payload);
        if (!image.isNull()) {
            m_modules = image.width() / QRCodeImage::scale;
            m_dark.reserve(size_t(m_modules) * size_t(m_modules));
            const int centre = QRCodeImage::scale / 2;
            for (int y = 0; y < m_modules; ++y) {
                for (int x = 0; x < m_modules; ++x)
                    m_dark.push_back(qGray(image.pixel(x * QRCodeImage::scale + centre,
                                                       y * QRCodeImage::scale + centre)) < 128);
            }
        }
    }
    m_fallback->setVisible(payload && m_modules == 0);
    update();
}

void QRCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    if (!hasCode()) {
        painter.fillPath(shape, Aurora::panel);
        painter.setPen(QPen(Aurora::hairline, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        return;
    }
    painter.fillPath(shape, Qt::white);
    // Modules on whole device pixels, without smoothing: crisp squares at
    // any scale factor that differ in width by at most one device pixel.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The scale from this widget's points to the pixels painted (the screen's
    // or, when rendered, the target's).
    const qreal ratio = painter.deviceTransform().m11();
    painter.scale(1 / ratio, 1 / ratio);
    const qreal step = m_edge * ratio / m_modules;
    auto edge = [step](int index) { return int(std::lround(index * step)); };
    for (int y = 0; y < m_modules; ++y) {
        for (int x = 0; x < m_modules; ++x) {
            if (m_dark[size_t(y) * size_t(m_modules) + size_t(x)])
                painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), Qt::black);
        }
    }
}
