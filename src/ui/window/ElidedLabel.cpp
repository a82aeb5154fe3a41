/*
 * Stores the full text apart from the shown text; setFullText and every resize run elide(), which
 * cuts the stored text to the label's current width.
 */
#include "ElidedLabel.h"

#include "Aurora.h"

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, qreal pixels, QFont::Weight weight, const QColor& color,
                         QWidget* parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setFont(Aurora::font(pixels, weight));
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::WindowText);
    // An ignored width lets layouts shrink the label below its text width, and the zero-width
    // minimum hint agrees with that.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_text = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_text, m_mode, width()));
}
