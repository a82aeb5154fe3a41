// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairCase.h"

#include "Aurora.h"
#include "HubLabel.h"

#include <QPainter>
#include <QVBoxLayout>

PairCase::PairCase(QWidget* parent)
    : QFrame(parent)
    , m_title(new HubLabel(13, QFont::DemiBold, Aurora::paper))
    , m_text(new QLabel)
{
    m_text->setFont(Aurora::font(13));
    m_text->setWordWrap(true);
    // Rich text is needed because richText() returns HTML, with bold tags around the marked spans.
    m_text->setTextFormat(Qt::RichText);
    QPalette colours = m_text->palette();
    colours.setColor(QPalette::WindowText, Aurora::paperSoft);
    m_text->setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
}

void PairCase::setTexts(const QString& title, const QString& text)
{
    m_title->setText(title);
    // Only the body goes through richText; the title is shown as given, with no markers read.
    m_text->setText(richText(text));
}

QString PairCase::richText(const QString& marked)
{
    // Splitting on the marker puts marked spans at odd indices: "tap **Scan** now" gives ["tap ",
    // "Scan", " now"], which becomes "tap <b>Scan</b> now". "a **b" gives ["a ", "b"]; index 1 is
    // the last part, so it is written back as "**b".
    const QStringList parts = marked.split(QStringLiteral("**"));
    QString html;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Odd parts lie between a pair of markers; a lone marker at the end
        // leaves its text plain.
        const bool bold = i % 2 == 1 && i + 1 < parts.size();
        // Each part is escaped before any tag is added, so characters such as < in the text are
        // never read as markup.
        const QString text = parts[i].toHtmlEscaped();
        html += bold ? QStringLiteral("<b>%1</b>").arg(text) : (i % 2 == 1 ? QStringLiteral("**") + text : text);
    }
    return html;
}

void PairCase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Aurora::hairline, 1));
    painter.setBrush(Aurora::panel);
    // The half-pixel inset keeps the 1 px hairline wholly inside the widget, and a radius of 10
    // rounds the corners.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
